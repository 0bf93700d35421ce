#include "window/Report.h"

#include "core/helpers/Helpers.h"
#include "resources/version.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cstdint>
#include <optional>

int ReportLineHeight(const QPainter& painter)
{
    return painter.fontMetrics().size(Qt::TextSingleLine, QString::fromLatin1(kReportSample)).height();
}

std::vector<ReportLine> DrawReport(const ReportData& data, QPainter& painter, QPagedPaintDevice& device)
{
    // The surface's own font, but without ligatures: a PDF would otherwise
    // hold "fi" as one glyph, and its text would not be found by searching.
    QFont font = painter.font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    painter.setFont(font);
    const std::vector<ReportLine> lines = LayOutReport(data, ReportLineHeight(painter), device.height());
    // Text is placed by its baseline; a line's top is its font's ascent above.
    const int ascent = painter.fontMetrics().ascent();
    int page = 1;
    for (const ReportLine& line : lines) {
        if (line.page != page) {
            if (!device.newPage()) throw EPrinter("Cannot begin page " + std::to_string(line.page) + " of the report");
            page = line.page;
        }
        painter.drawText(line.x, line.y + ascent, QString::fromStdString(line.text));
    }
    return lines;
}

std::vector<ReportLine> PrintReportToFile(const ReportData& data, const std::string& fileName,
                                          const QPageLayout& page, int resolution)
{
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) throw EFCreateError("Cannot create file " + fileName);
    QPdfWriter writer(&file);
    writer.setResolution(resolution);
    writer.setPageLayout(page);
    writer.setCreator(QStringLiteral(PELBURY_TITLE));
    writer.setTitle(QStringLiteral("Backup Report"));
    QPainter painter;
    if (!painter.begin(&writer)) throw EFCreateError("Cannot create file " + fileName);
    std::vector<ReportLine> lines = DrawReport(data, painter, writer);
    painter.end();
    // Until here the file itself is untouched; a failed write leaves it so.
    if (!file.commit()) throw EFWriteError("Cannot write file " + fileName);
    return lines;
}

std::vector<ReportLine> PrintReport(const ReportData& data, QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (printer.outputFileName().isEmpty()) throw EPrinter("No printer is installed and no file was chosen");
        return PrintReportToFile(data, printer.outputFileName().toStdString(), printer.pageLayout(),
                                 printer.resolution());
    }
    const std::string failed = "Cannot print on printer " + printer.printerName().toStdString();
    QPainter painter;
    if (!painter.begin(&printer)) throw EPrinter(failed);
    std::vector<ReportLine> lines;
    try {
        lines = DrawReport(data, painter, printer);
    } catch (...) {
        // Nothing of a broken document reaches the printer.
        printer.abort();
        painter.end();
        throw;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) throw EPrinter(failed);
    return lines;
}

QPageLayout ReportPdfPage()
{
    const QPageSize::PageSizeId size =
        QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
    return QPageLayout(QPageSize(size), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18), QPageLayout::Point);
}

void WriteReportPdf(const ReportData& data, const std::string& file)
{
    // Fonts and the PDF writer need the application object.
    std::optional<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
        static char name[] = "pelbury", platform[] = "-platform", offscreen[] = "offscreen";
        static char* argv[] = {name, platform, offscreen, nullptr};
        static int argc = 3;
        app.emplace(argc, argv);
    }
    PrintReportToFile(data, file, ReportPdfPage(), kReportPdfResolution);
}
