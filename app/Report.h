// The backup list report, free of any window: which lines it prints, where
// each one stands, and drawing them page by page on a printer's surface. The
// Print command and `pelbury report` share it.
//
// Everything is in the printer's device units. A line numbered n on its page
// has its top n line heights below the top of the printable area, 5 units
// from its left edge; the line height is what the surface's own default font
// gives a sample text. The program chooses no font.
#pragma once


#include <QPageLayout>

#include <stdexcept>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

// Raised when a printer cannot begin, go on with or finish the document.
class EPrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// The height the painter's current font gives the sample text.
int ReportLineHeight(const QPainter& painter);

// Draws the report on a document already begun on `device`, measuring the
// line height first; begins a new page of `device` where the layout says.
// Returns the lines as drawn. Throws EPrinter when a new page cannot begin.
std::vector<ReportLine> DrawReport(const ReportData& data, QPainter& painter, QPagedPaintDevice& device);

// Prints the whole report once on the chosen printer: begins the document,
// draws it and ends it, which sends it to the printer's queue. A printer set
// to PDF output writes its file under a temporary name and renames it over
// the file only when complete. Returns the lines as drawn. Throws EPrinter
// naming the printer, or EFCreateError / EFWriteError naming the file.
std::vector<ReportLine> PrintReport(const ReportData& data, QPrinter& printer);

// The same report written to a PDF file of the given page and resolution.
std::vector<ReportLine> PrintReportToFile(const ReportData& data, const std::string& fileName,
                                          const QPageLayout& page, int resolution);

// A PDF page standing in for a printer's paper: A4, or Letter where the
// system measures in inches, with the unprintable border of a common laser
// printer (a quarter inch) left outside the printable area.
QPageLayout ReportPdfPage();
inline constexpr int kReportPdfResolution = 1200;

// Writes the report into PDF file `file` as `pelbury report` does, on
// ReportPdfPage() at kReportPdfResolution, with an application object of its
// own when none is there (no window opens). Throws as PrintReportToFile does.
void WriteReportPdf(const ReportData& data, const std::string& file);
