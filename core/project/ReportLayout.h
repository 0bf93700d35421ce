// The backup list report, free of any window: which lines it prints and
// where each one stands. The Print command and `pelbury report` share it.
//
// Everything is in the printer's device units. A line numbered n on its page
// has its top n line heights below the top of the printable area, 5 units
// from its left edge; the line height is what the surface's own default font
// gives a sample text. The program chooses no font.
#pragma once

#include <string>
#include <vector>

// What the report prints, read at the moment of printing.
struct ReportData {
    std::string dateTime;   // now, as a backup set's date line has it
    std::string setName;
    std::string project;    // the project field's text
    std::string modified;   // the date field's text
    std::vector<std::string> entries;   // in list order
    std::string totBytes;   // the two totals panels' texts
    std::string totFiles;
};

// One text output: page (from 1), left and top of the line.
struct ReportLine {
    int page = 1;
    int x = 0;
    int y = 0;
    std::string text;
    bool operator==(const ReportLine&) const = default;
};

inline constexpr int kReportLeft = 5;
inline constexpr const char* kReportSample = "This is a test";

// The report's lines in order for a line height and a printable height: the
// heading at lines 1 to 6, one entry a line from line 7, the totals after one
// empty line. An entry whose top would reach the printable height starts the
// next page as its line 1, and the entries go on from there; the heading is
// not repeated. So does the totals line when its top would reach it.
std::vector<ReportLine> LayOutReport(const ReportData& data, int lineHeight, int pageHeight);
