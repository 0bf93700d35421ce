// The percent meter's pixels, its value rule, its immediate repaint and its events.
#include "window/Percent.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QColor kGray(128, 128, 128), kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(255, 0, 0);
const QColor kBackdrop(255, 0, 255);  // shows any pixel the meter leaves alone

QImage render(TPERCENT& meter, int W, int H)
{
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(kBackdrop);
    QPainter p(&img);
    meter.Paint(p, W, H);
    return img;
}

// A meter with no text on it, so the bar's pixels can be read alone.
void silence(TPERCENT& meter)
{
    // Turning the percentage off lets the caption through, so both have to be cleared.
    meter.setShowPercent(false);
    meter.setCaption("");
}

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// `base` with `text` drawn as the meter places it: top-left corner at
// ((W - width) div 2, (H - height) div 2) in `font`.
QImage withText(QImage base, const QFont& font, const QString& text, const QColor& colour)
{
    QPainter p(&base);
    p.setFont(font);
    const QFontMetrics fm = p.fontMetrics();
    // Integer division truncates toward zero, which matters once the text is wider than the image:
    // a difference of -3 gives -1, not -2.
    const int x = (base.width() - fm.horizontalAdvance(text)) / 2;
    const int y = (base.height() - fm.height()) / 2;
    p.setPen(colour);
    // drawText takes the baseline, not the top, hence the added ascent.
    p.drawText(x, y + fm.ascent(), text);
    return base;
}

}  // namespace

TEST(PercentMeter, StartsWithItsDefaults)
{
    TPERCENT meter;
    EXPECT_EQ(meter.PercentShaded(), 0);
    EXPECT_EQ(meter.Width(), 90);
    EXPECT_EQ(meter.Height(), 20);
    EXPECT_EQ(meter.PercentColor(), kRed);
    EXPECT_TRUE(meter.ShowPercent());
    EXPECT_EQ(meter.Caption(), "");
    // A 90 by 20 meter is wider than tall, but the orientation is worked out in Paint from the
    // size given there.
    EXPECT_FALSE(meter.IsHorizontal());  // nothing painted yet
}

TEST(PercentMeter, KeepsTheValueWithinZeroToHundred)
{
    const struct { int set, stored; } cases[] = {
        {-5, 0}, {-32768, 0}, {0, 0}, {37, 37}, {100, 100}, {101, 100}, {250, 100}, {70000, 100},
    };
    TPERCENT meter;
    for (const auto& c : cases) {
        meter.setPercentShaded(c.set);
        EXPECT_EQ(meter.PercentShaded(), c.stored) << "set " << c.set;
    }
}

TEST(PercentMeter, CaptionKeepsAtMost255Characters)
{
    TPERCENT meter;
    meter.setCaption(std::string(300, 'x'));
    EXPECT_EQ(meter.Caption(), std::string(255, 'x'));
}

TEST(PercentMeter, DrawsTheSunkenFrameAndTheWell)
{
    TPERCENT meter;
    silence(meter);
    meter.setPercentShaded(50);
    const QImage img = render(meter, 349, 21);
    // At 349 by 21 the outermost ring is the frame: the left column owns both left corners, the
    // right column both right ones, and the top edge stops at W-2 = 347. The next ring is the
    // black outline, leaving columns 2 to 346 and rows 2 to 18 inside. At 50% the bar ends at
    // column 173, so x = 300 probes the bare well.
    const struct { int x, y; QColor colour; const char* what; } cases[] = {
        {0, 0, kGray, "top-left corner"},          {0, 20, kGray, "bottom-left corner"},
        {0, 10, kGray, "left edge"},               {347, 0, kGray, "top edge up to W-2"},
        {348, 0, kWhite, "top-right corner"},      {348, 10, kWhite, "right edge"},
        {348, 20, kWhite, "bottom-right corner"},  {1, 20, kWhite, "bottom edge"},
        {1, 1, kBlack, "well outline top-left"},   {347, 19, kBlack, "well outline bottom-right"},
        {200, 1, kBlack, "well outline top"},      {1, 10, kBlack, "well outline left"},
        {300, 10, kWhite, "inside of the well"},   {347, 10, kBlack, "well outline right"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(img, c.x, c.y), c.colour) << c.what;
}

// The well's inside is W - 4 wide and starts at column 2, so the last bar column is 1 + round((W -
// 4) * P / 100), a half going to the even neighbour. For W = 9 at 50%, 5 x 0.5 = 2.5 becomes 2 and
// the bar covers columns 2 and 3; for W = 11, 3.5 becomes 4 and it ends at column 5.
TEST(PercentMeter, HorizontalBarRoundsHalvesToEven)
{
    // last: the bar's last column, or -1 when the bar is empty.
    const struct { int W, H, P, last; } cases[] = {
        {349, 21, 50, 173},  // 345 x 0.5 = 172.5 goes to 172
        {349, 21, 0, -1},
        {349, 21, 100, 346},  // fills the well's inside exactly
        {349, 21, 1, 4},      // 3.45 goes to 3
        {9, 6, 50, 3},        // 2.5 goes to 2
        {11, 6, 50, 5},       // 3.5 goes to 4
        {9, 6, 10, 1},        // 0.5 goes to 0: nothing shown
        {10, 10, 50, 4},      // a square meter is horizontal
    };
    for (const auto& c : cases) {
        TPERCENT meter;
        silence(meter);
        meter.setPercentShaded(c.P);
        const QImage img = render(meter, c.W, c.H);
        EXPECT_TRUE(meter.IsHorizontal());
        for (int y = 2; y <= c.H - 3; ++y) {
            if (c.last >= 2) {
                EXPECT_EQ(at(img, 2, y), kRed) << c.W << "x" << c.H << " at " << c.P << "%, row " << y;
                EXPECT_EQ(at(img, c.last, y), kRed) << c.W << "x" << c.H << " at " << c.P << "%, row " << y;
            }
            // The column after the bar is white well, unless the bar is full: at 100% of 349,
            // column 347 is already the black outline. The max with 2 moves the probe into the
            // well when the bar is empty, where last + 1 would be 0.
            const QColor after = c.last + 1 <= c.W - 3 ? kWhite : kBlack;
            EXPECT_EQ(at(img, std::max(c.last + 1, 2), y), after)
                << c.W << "x" << c.H << " at " << c.P << "%, row " << y;
        }
        EXPECT_EQ(at(img, std::max(c.last, 2), 1), kBlack) << "the bar stays inside the outline";
        EXPECT_EQ(at(img, std::max(c.last, 2), c.H - 2), kBlack) << "the bar stays inside the outline";
    }
}

// Here the rounding applies to the empty part above the bar: top = 2 + round((H - 4) * (100 - P) /
// 100). For H = 9 at 50%, 2.5 empty rows become 2, so the bar starts at row 4 and fills three
// rows, one more than a horizontal bar gets from the same length.
TEST(PercentMeter, TallMeterFillsFromTheBottom)
{
    // top: the bar's first row, or -1 when the bar is empty.
    const struct { int W, H, P, top; } cases[] = {
        {20, 100, 25, 74},  // 96 x 0.75 = 72, plus 2
        {20, 100, 0, -1},
        {20, 100, 100, 2},
        {6, 9, 50, 4},   // 2.5 goes to 2
        {6, 11, 50, 6},  // 3.5 goes to 4
    };
    for (const auto& c : cases) {
        TPERCENT meter;
        silence(meter);
        meter.setPercentShaded(c.P);
        const QImage img = render(meter, c.W, c.H);
        EXPECT_FALSE(meter.IsHorizontal());
        const int bottom = c.H - 3;
        for (int x = 2; x <= c.W - 3; ++x) {
            if (c.top >= 0) {
                EXPECT_EQ(at(img, x, bottom), kRed) << c.H << " high at " << c.P << "%, column " << x;
                EXPECT_EQ(at(img, x, c.top), kRed) << c.H << " high at " << c.P << "%, column " << x;
                EXPECT_EQ(at(img, x, c.top - 1), c.top > 2 ? kWhite : kBlack) << c.H << " high at " << c.P;
            } else {
                EXPECT_EQ(at(img, x, bottom), kWhite) << c.H << " high at " << c.P << "%, column " << x;
            }
        }
        EXPECT_EQ(at(img, c.W - 2, bottom), kBlack) << "the bar stays inside the outline";
    }
}

TEST(PercentMeter, CentresThePercentageInItsFont)
{
    QFont font("Liberation Sans");
    font.setPixelSize(15);
    font.setBold(true);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    const struct { int W, H, P; QString shown; } cases[] = {
        {349, 21, 0, "0%"}, {349, 21, 33, "33%"}, {90, 20, 100, "100%"}, {91, 25, 7, "7%"},
    };
    for (const auto& c : cases) {
        TPERCENT meter;
        silence(meter);
        meter.setPercentShaded(c.P);
        // The expected picture is the meter's own textless rendering with the text added, so frame
        // and bar must come out identical as well. It has to be taken before the percentage is
        // switched on.
        const QImage bare = render(meter, c.W, c.H);
        meter.setFont(font);
        meter.setShowPercent(true);
        EXPECT_EQ(render(meter, c.W, c.H), withText(bare, font, c.shown, text)) << c.shown.toStdString();
    }
}

TEST(PercentMeter, EmptyCaptionWritesNothing)
{
    TPERCENT meter;
    silence(meter);
    const QImage img = render(meter, 349, 21);
    for (int x = 2; x <= 346; ++x)
        for (int y = 2; y <= 18; ++y) ASSERT_EQ(at(img, x, y), kWhite) << x << "," << y;
}

TEST(PercentMeter, CaptionUsesTheSurfaceFontNotTheMeterFont)
{
    QFont big("Liberation Sans");
    big.setPixelSize(18);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    TPERCENT meter;
    meter.setPercentShaded(40);
    meter.setFont(big);
    silence(meter);
    const QImage bare = render(meter, 120, 30);

    meter.setCaption("Copying");
    // The qualified call reads the widget's own font, which is expected to stay apart from the one
    // given to setFont. That one has been assigned but not yet used for drawing.
    EXPECT_EQ(render(meter, 120, 30), withText(bare, meter.QWidget::font(), "Copying", text))
        << "before any percentage was drawn the surface holds its own font";

    meter.setShowPercent(true);
    // The picture is thrown away; what counts is the effect on later calls. Each render uses a new
    // QImage and QPainter, so the font has to be remembered by the meter and not by the painter.
    render(meter, 120, 30);  // applies the meter's font to the surface
    meter.setShowPercent(false);
    EXPECT_EQ(render(meter, 120, 30), withText(bare, big, "Copying", text))
        << "the surface keeps the font last applied to it";
}

TEST(PercentMeter, TextWiderThanTheMeterStartsLeftOfItAndIsClipped)
{
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    const QString caption = "A caption much wider than this small meter";
    TPERCENT meter;
    silence(meter);
    const QImage bare = render(meter, 60, 20);
    meter.setCaption(caption.toStdString());
    EXPECT_EQ(render(meter, 60, 20), withText(bare, meter.QWidget::font(), caption, text));

    // Painted into a larger surface, nothing lands outside the meter.
    QImage big(100, 40, QImage::Format_RGB32);
    big.fill(kBackdrop);
    {
        QPainter p(&big);
        // The meter now covers x 20 to 79 and y 10 to 29. There is surface left on each side, so
        // Paint has to clip the text itself.
        p.translate(20, 10);
        meter.Paint(p, 60, 20);
    }
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (x < 20 || x >= 80 || y < 10 || y >= 30) {
                ASSERT_EQ(at(big, x, y), kBackdrop) << x << "," << y;
            }
}

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

TEST(PercentMeter, EverySetterRepaintsAtOnce)
{
    TPERCENT meter;
    meter.show();
    // Handles the paint caused by show() before the counter is attached, so it is not counted.
    QCoreApplication::processEvents();
    PaintCounter counter;
    meter.installEventFilter(&counter);
    // The second entry sets the value already stored: a setter that returned early on an unchanged
    // value would fail here.
    const struct { const char* name; std::function<void()> set; } setters[] = {
        {"PercentShaded", [&] { meter.setPercentShaded(42); }},
        {"PercentShaded, same value", [&] { meter.setPercentShaded(42); }},
        {"PercentColor", [&] { meter.setPercentColor(QColor(0, 0, 255)); }},
        {"ShowPercent", [&] { meter.setShowPercent(false); }},
        {"Font", [&] { meter.setFont(QFont("Liberation Serif")); }},
        {"Caption", [&] { meter.setCaption("Busy"); }},
    };
    for (const auto& s : setters) {
        counter.paints = 0;
        s.set();
        // No events are processed between the setter and this check. A setter that just called
        // update() would leave the count at 0, because that merely queues a paint; a count of 2
        // would mean redundant painting.
        EXPECT_EQ(counter.paints, 1) << s.name << " must paint before returning, without the event loop";
    }
}

TEST(PercentMeter, ReportsMouseEvents)
{
    TPERCENT meter;
    meter.show();
    QCoreApplication::processEvents();
    std::vector<std::string> log;
    auto mouse = [&](const char* what) {
        // The label is captured by value because mouse() has returned by the time the handler
        // runs, while the log is shared by reference. An entry reads as handler, button number and
        // position.
        return [&log, what](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            log.push_back(std::string(what) + " " + std::to_string(int(b)) + " " + std::to_string(x) + ","
                          + std::to_string(y));
        };
    };
    meter.setOnClick([&](QObject* sender) { log.push_back(sender == &meter ? "click" : "click from elsewhere"); });
    meter.setOnDblClick([&](QObject*) { log.push_back("dblclick"); });
    meter.setOnMouseDown(mouse("down"));
    meter.setOnMouseUp(mouse("up"));
    meter.setOnMouseMove(mouse("move"));

    QTest::mouseMove(&meter, QPoint(5, 6));
    QTest::mouseClick(&meter, Qt::LeftButton, {}, QPoint(10, 11));
    QTest::mouseClick(&meter, Qt::RightButton, {}, QPoint(12, 13));
    // The button numbers are Qt's: 0 for none, 1 for left, 2 for right. The click is reported
    // before the release that completes it, and the right button yields no click.
    const std::vector<std::string> expected = {
        "move 0 5,6", "down 1 10,11", "click", "up 1 10,11", "down 2 12,13", "up 2 12,13",
    };
    EXPECT_EQ(log, expected);

    log.clear();
    QTest::mouseDClick(&meter, Qt::LeftButton, {}, QPoint(3, 4));
    // A simulated double click also includes ordinary presses and releases, so just the double
    // click entries are counted.
    EXPECT_EQ(std::count(log.begin(), log.end(), "dblclick"), 1);
}
