// The backup list report drawn page by page on a printer's surface or into
// a PDF file. The Print command and `pelbury report` share it; which lines
// it prints and where is core/project/ReportLayout.h.
#pragma once

#include "core/project/ReportLayout.h"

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
