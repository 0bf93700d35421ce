// pelbury report SOURCE --pdf FILE: the Print command's report, on PDF pages.
#include "cli/Commands.h"

#include "cli/Sources.h"
#include "core/project/BackupSet.h"
#include "core/project/ReportLayout.h"
#include "platform/dos/dos.h"
#include "resources/strings.h"

#include <QDateTime>

namespace cli {

int reportCommand(const std::vector<std::string>& args, const CommandContext& context)
{
    std::optional<std::string> source, pdf;
    std::optional<bool> complete;
    OptionTable table("report", {"report SOURCE --pdf FILE [OPTION]...",
                                 "Write the report Print makes of a project's list or a backup set (.dbb) to\n"
                                 "FILE as a PDF, page by page as a printer would get it.",
                                 "report ledger.dbb --pdf ledger.pdf"});
    table.source(source, "report takes one project or backup set")
        .value("--pdf", "FILE", pdf, "--pdf needs a file name", "the PDF file to write")
        .toggle("complete", 'c', complete, "every file the compiler reads")
        .parse(args);
    if (!source) throw UsageError("report needs a project file (.DPR) or a backup set (.dbb)");
    if (!pdf || pdf->empty()) throw UsageError("report needs --pdf FILE");

    // The texts the window would show for this list.
    const std::string sourcePath = dos::fromArgument(*source);
    RequireMappedDrive(sourcePath);
    if (dos::hasDrive(*pdf)) RequireMappedDrive(dos::expand(*pdf));
    ReportData data;
    data.dateTime = DateTimeToStr(QDateTime::currentDateTime());
    const bool set = dos::equalsNoCase(dos::extensionPart(sourcePath), ".dbb");
    ListOptions options = set ? ListOptions{} : StoredListOptions();
    if (complete) options.complete = *complete;
    const LoadedList loaded = LoadSource(*source, sourcePath, options, warnMissing);
    data.project = loaded.projectFile;
    data.setName = loaded.fromSet ? loaded.setName : LoadStr(998);
    data.modified = loaded.fromSet ? loaded.date : DateAndTimeText(QDateTime::currentDateTime());
    data.entries = loaded.entries.items();
    const ListTotals totals = TotalsOf(loaded.entries);
    data.totBytes = totals.bytes;
    data.totFiles = totals.files;

    const std::string file = dos::hasDrive(*pdf) ? dos::toHost(*pdf) : *pdf;
    if (file.empty()) throw CommandFailed("Cannot create file " + *pdf);
    try {
        context.writeReport(data, file);
    } catch (const std::exception& e) {
        throw CommandFailed(e.what());
    }
    return Done;
}

} // namespace cli
