#include "core/project/ReportLayout.h"

#include "resources/version.h"

std::vector<ReportLine> LayOutReport(const ReportData& data, int lineHeight, int pageHeight)
{
    std::vector<ReportLine> lines;
    lines.reserve(data.entries.size() + 7);
    int page = 1;
    int n = 0;
    auto print = [&](const std::string& text) { lines.push_back({page, kReportLeft, n * lineHeight, text}); };
    // Only these lines may start a new page. A line whose top is past the
    // printable height would not show on paper at all.
    auto printBreaking = [&](const std::string& text) {
        if (n * lineHeight >= pageHeight) {
            ++page;
            n = 1;
        }
        print(text);
    };

    for (const std::string& heading : {"Backup Report: " + data.dateTime + " BY: " PELBURY_TITLE,
                                       "Set Name: " + data.setName, "Project Name: " + data.project,
                                       "Modified Date/Time: " + data.modified, std::string(), std::string("File List:")}) {
        ++n;
        if (!heading.empty()) print(heading);
    }
    for (const std::string& entry : data.entries) {
        ++n;
        printBreaking(entry);
    }
    n += 2;
    printBreaking(data.totBytes + "     " + data.totFiles);
    return lines;
}
