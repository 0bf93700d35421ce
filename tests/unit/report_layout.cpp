// Where the backup list report puts its lines, page by page, and the same
// lines read back from the PDF it writes.
#include "window/Report.h"

#include "core/helpers/Helpers.h"
#include "support/pdf_text.h"
#include "support/temp_tree.h"

#include <QSizeF>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

ReportData sample(std::vector<std::string> entries)
{
    return {"2/3/2025 10:04:05", "Weekly", "C:\\PROJ\\P.DPR", "1/3/2025 9:00:00", std::move(entries),
            "237,567 Bytes in Project", "3 Files in Project"};
}

// Numbers start at 1 and are padded to two digits, so names(3) ends with U03.PAS.
std::vector<std::string> names(int count)
{
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "C:\\PROJ\\U%02d.PAS", i);
        out.push_back(name);
    }
    return out;
}

// Lines share one left edge, so a case has to state just the page, the height and the text.
ReportLine at(int page, int y, std::string text)
{
    return {page, kReportLeft, y, std::move(text)};
}

// Lines 1 to 6 of the first page for a line height of 10; line 5 is empty.
std::vector<ReportLine> heading()
{
    return {at(1, 10, "Backup Report: 2/3/2025 10:04:05 BY: Pelbury v1.1"), at(1, 20, "Set Name: Weekly"),
            at(1, 30, "Project Name: C:\\PROJ\\P.DPR"), at(1, 40, "Modified Date/Time: 1/3/2025 9:00:00"),
            at(1, 60, "File List:")};
}

// The two totals share one line with five blanks between them, which matters when the text is read
// back from a PDF.
const std::string kTotals = "237,567 Bytes in Project     3 Files in Project";

struct LayoutCase {
    const char* what;
    int entries;
    int pageHeight;
    // The heading is the same in each case and is put in front by the test.
    std::vector<ReportLine> after;   // the lines after the heading
};

} // namespace

TEST(ReportLayout, LinesStandAtTheirNumberTimesTheLineHeight)
{
    const auto e = names(14);
    std::vector<ReportLine> threePages;
    for (int i = 0; i < 3; ++i) threePages.push_back(at(1, 70 + 10 * i, e[i]));
    // Line 10 would start at the printable height: it begins page 2 instead.
    for (int i = 3; i < 12; ++i) threePages.push_back(at(2, 10 + 10 * (i - 3), e[i]));
    for (int i = 12; i < 14; ++i) threePages.push_back(at(3, 10 + 10 * (i - 12), e[i]));
    // One line stays empty between the last entry and the totals: entries at 10 and 20, a gap at
    // 30, totals at 40.
    threePages.push_back(at(3, 40, kTotals));

    const LayoutCase cases[] = {
        {"three entries on one page", 3, 1000, {at(1, 70, e[0]), at(1, 80, e[1]), at(1, 90, e[2]), at(1, 110, kTotals)}},
        {"an empty list", 0, 1000, {at(1, 80, kTotals)}},
        {"three pages, no heading after the first", 14, 100, threePages},
        {"a line whose top is on the page stays there", 4, 95,
         {at(1, 70, e[0]), at(1, 80, e[1]), at(1, 90, e[2]), at(2, 10, e[3]), at(2, 30, kTotals)}},
        {"totals that would start at the printable height begin a page", 3, 110,
         {at(1, 70, e[0]), at(1, 80, e[1]), at(1, 90, e[2]), at(2, 10, kTotals)}},
    };
    for (const LayoutCase& c : cases) {
        std::vector<ReportLine> expected = heading();
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(LayOutReport(sample(names(c.entries)), 10, c.pageHeight), expected) << c.what;
    }
}

TEST(ReportLayout, PdfPagesHoldTheLinesWhereTheLayoutPutsThem)
{
    const TempTree dir("pelbury-report");
    const std::string file = dir.host("report.pdf");
    // 720 units an inch: ten to a point. The printable area is 270 x 120 points.
    const QPageLayout page(QPageSize(QSizeF(300, 150), QPageSize::Point, {}, QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF(20, 15, 10, 15), QPageLayout::Point);
    const ReportData data = sample(names(40));
    const std::vector<ReportLine> drawn = PrintReportToFile(data, file, page, 720);

    // The line height depends on the font, so it is taken from the distance between the first two
    // lines and then fed to the layout. 1200 is the printable 120 points in units.
    const int h = drawn.at(1).y - drawn.at(0).y;
    EXPECT_EQ(drawn.at(0).y, h);
    EXPECT_EQ(drawn, LayOutReport(data, h, 1200));
    // Without several pages the test would not show that page breaks reach the PDF.
    ASSERT_GE(drawn.back().page, 3);

    const std::vector<PdfLine> read = PdfLines(file);
    // The counts must agree before the loop indexes both lists side by side.
    ASSERT_EQ(read.size(), drawn.size());
    EXPECT_EQ(PdfPages(read), drawn.back().page);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(read[i].page, drawn[i].page) << i;
        // Runs of blanks, such as the five in the totals line, are brought to one before comparing
        // with the text read back.
        EXPECT_EQ(read[i].text, OneBlank(drawn[i].text)) << i;
        // Layout positions count from the printable area in tenths of a point, while the PDF
        // counts from the page edge in points. So x = 50 would be expected at 20 + 5 = 25 points.
        EXPECT_NEAR(read[i].x, 20 + drawn[i].x / 10.0, 0.05) << i;
        EXPECT_NEAR(read[i].y, 15 + drawn[i].y / 10.0, 0.2) << i;
    }
}

TEST(ReportLayout, AFileThatCannotBeCreatedIsNamedAndNothingIsLeft)
{
    const TempTree dir("pelbury-report");
    // The directory `missing` is not made, so creating the file in it has to fail.
    const std::string file = dir.host("missing/report.pdf");
    try {
        PrintReportToFile(sample(names(3)), file, ReportPdfPage(), kReportPdfResolution);
        FAIL() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + file);
    }
    // Neither a partial report nor the absent directory may appear after the failure.
    EXPECT_TRUE(std::filesystem::is_empty(dir.root()));
}
