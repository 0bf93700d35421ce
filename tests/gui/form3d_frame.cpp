// The frame form: metrics, sizing, the painted frame and caption, the hit
// test that keeps the frame from resizing, and the classic caption's boxes.
#include "window/Form3d.h"
#include "window/SysMetrics.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// classicPalette() puts these exact values into the form's palette, so a test can compare a
// painted pixel for equality instead of by nearness.
const QColor kFace(192, 192, 192), kShadow(128, 128, 128), kHighlight(255, 255, 255), kFrame(0, 0, 0);
// Magenta is none of the four frame colours. paint() fills the image with it first, so a pixel
// that is still magenta was not drawn on.
const QColor kBackdrop(255, 0, 255);

// Exposes the frame's own operations to the tests.
struct Frame : TForm3D {
    using TForm3D::TForm3D;
    using TForm3D::TFrameMode;
    using TForm3D::BitmapWidth;
    using TForm3D::CaptionButtonRect;
    using TForm3D::CaptionFont;
    using TForm3D::CaptionRect;
    using TForm3D::DefaultHitTest;
    using TForm3D::FrameColors;
    using TForm3D::HeightCorrection;
    using TForm3D::KeepFrameFromSizing;
    using TForm3D::NCHitTest;
    using TForm3D::PaintFrame;
    using TForm3D::obmClose;
    using TForm3D::obmReduce;
    using TForm3D::obmZoom;
    // The using-declarations above open the base's members to the tests. These three accessors
    // return copies of its data instead, so a test can read the state but not alter it.
    bool win310() const { return IsWin310; }
    int leftButtons() const { return LeftButtonsWidth; }
    int rightButtons() const { return RightButtonsWidth; }
};

QPalette classicPalette()
{
    // Only four roles are replaced and the rest keep the application's values. That is why the
    // caption tests ask FrameColors() for their colours instead of naming fixed ones.
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Button, kFace);
    p.setColor(QPalette::Dark, kShadow);
    p.setColor(QPalette::Light, kHighlight);
    p.setColor(QPalette::Shadow, kFrame);
    return p;
}

// The main window's arrangement: a menu bar, a client area of 469 x 332.
std::unique_ptr<Frame> mainWindow(bool classic, bool menu = true)
{
    auto form = std::make_unique<Frame>();
    form->setPalette(classicPalette());
    form->setWindowTitle("Pelbury");
    if (menu) form->menuBar()->addMenu("&File");
    form->setCentralWidget(new QWidget);
    form->setClassicLook(classic);
    // The client size is set last, once the menu bar, the central widget and the look around it
    // are in place. The form is returned unshown, so a test that depends on the layout or on real
    // paint events has to show it first.
    form->setClientSize(469, 332);
    return form;
}

// Calls PaintFrame directly on an image of the whole window, so no paint event is needed and the
// form need not be shown. Child widgets such as the menu bar do not appear here, whereas grab() in
// a later test does include them.
QImage paint(const Frame& form, Frame::TFrameMode mode)
{
    QImage img(form.size(), QImage::Format_RGB32);
    img.fill(kBackdrop);
    QPainter p(&img);
    form.PaintFrame(p, mode);
    return img;
}

// The box of pixels inside `area` that differ from `background`.
QRect ink(const QImage& img, const QRect& area, const QColor& background)
{
    // Starts as a null rectangle, and uniting that with a one-pixel rectangle gives just that
    // pixel. Pixels at (3,5) and (7,6), for example, give a box from (3,5) that is 5 wide and 2
    // high. An area with nothing drawn leaves it null, which isEmpty() reports.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
}

// Replaces the metrics for one test, restoring the real ones afterwards.
struct MetricsOverride {
    // Both members are initialised before the constructor's body runs, so they take the real
    // pointer and a copy of the real values. A test then changes just the fields it cares about
    // and the originals stay untouched.
    TSystemMetrics* saved = SystemMetrics;
    TSystemMetrics custom = *SystemMetrics;
    explicit MetricsOverride(const std::function<void(TSystemMetrics&)>& change)
    {
        change(custom);
        // The global now points into this object, so a form that uses the changed metrics has to
        // be destroyed before the override is.
        SystemMetrics = &custom;
    }
    ~MetricsOverride() { SystemMetrics = saved; }
};

}  // namespace

TEST(SystemMetrics, HoldsEachMetricInItsField)
{
    // An assertion, not an expectation, because the next line dereferences the pointer.
    ASSERT_NE(SystemMetrics, nullptr) << "made with the application object";
    const TSystemMetrics& m = *SystemMetrics;
    // Each row ties a field, as a pointer to member, to the index that should supply its value.
    // Two fields exchanged in the structure's filling are caught wherever their metrics differ,
    // and the name says which one failed.
    const struct { std::int16_t TSystemMetrics::*field; int index; const char* name; } fields[] = {
        {&TSystemMetrics::CXBorder, sm::CXBORDER, "CXBorder"},
        {&TSystemMetrics::CYBorder, sm::CYBORDER, "CYBorder"},
        {&TSystemMetrics::CXFrame, sm::CXFRAME, "CXFrame"},
        {&TSystemMetrics::CYFrame, sm::CYFRAME, "CYFrame"},
        {&TSystemMetrics::CXDlgFrame, sm::CXDLGFRAME, "CXDlgFrame"},
        {&TSystemMetrics::CYDlgFrame, sm::CYDLGFRAME, "CYDlgFrame"},
        {&TSystemMetrics::CYMenu, sm::CYMENU, "CYMenu"},
        {&TSystemMetrics::CYCaption, sm::CYCAPTION, "CYCaption"},
        {&TSystemMetrics::CXSize, sm::CXSIZE, "CXSize"},
        {&TSystemMetrics::CYSize, sm::CYSIZE, "CYSize"},
        {&TSystemMetrics::CXHScroll, sm::CXHSCROLL, "CXHScroll"},
        {&TSystemMetrics::CYHScroll, sm::CYHSCROLL, "CYHScroll"},
        {&TSystemMetrics::CXVScroll, sm::CXVSCROLL, "CXVScroll"},
        {&TSystemMetrics::CYVScroll, sm::CYVSCROLL, "CYVScroll"},
        {&TSystemMetrics::CXHThumb, sm::CXHTHUMB, "CXHThumb"},
        {&TSystemMetrics::CYVThumb, sm::CYVTHUMB, "CYVThumb"},
        {&TSystemMetrics::CXFullScreen, sm::CXFULLSCREEN, "CXFullScreen"},
        {&TSystemMetrics::CYFullScreen, sm::CYFULLSCREEN, "CYFullScreen"},
        {&TSystemMetrics::CXMin, sm::CXMIN, "CXMin"},
        {&TSystemMetrics::CYMin, sm::CYMIN, "CYMin"},
        {&TSystemMetrics::CXMinTrack, sm::CXMINTRACK, "CXMinTrack"},
        {&TSystemMetrics::CYMinTrack, sm::CYMINTRACK, "CYMinTrack"},
        {&TSystemMetrics::CXCursor, sm::CXCURSOR, "CXCursor"},
        {&TSystemMetrics::CYCursor, sm::CYCURSOR, "CYCursor"},
        {&TSystemMetrics::CXIcon, sm::CXICON, "CXIcon"},
        {&TSystemMetrics::CYIcon, sm::CYICON, "CYIcon"},
        {&TSystemMetrics::CXDoubleClk, sm::CXDOUBLECLK, "CXDoubleClk"},
        {&TSystemMetrics::CYDoubleClk, sm::CYDOUBLECLK, "CYDoubleClk"},
        {&TSystemMetrics::CXIconSpacing, sm::CXICONSPACING, "CXIconSpacing"},
        {&TSystemMetrics::CYIconSpacing, sm::CYICONSPACING, "CYIconSpacing"},
    };
    // The table above has 30 rows, one for each 16-bit field. A field added to the structure stops
    // the build here until this count is raised, which is the moment to add its row as well.
    static_assert(sizeof(TSystemMetrics) == 30 * sizeof(std::int16_t));
    for (const auto& f : fields) {
        EXPECT_EQ(m.*f.field, QuerySystemMetric(f.index)) << f.name;
        // An index outside the table answers 0, as checked below, so a positive value also shows
        // that the index is known.
        EXPECT_GT(m.*f.field, 0) << f.name;
    }
    EXPECT_EQ(m.CYCaption, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_EQ(m.CYSize, m.CYCaption - 2) << "caption boxes fill the caption bar";
    EXPECT_EQ(QuerySystemMetric(0), 0) << "an index outside the table";
}

TEST(SystemMetrics, WindowsVersionIs310)
{
    const TWindowsVersion v = GetWindowsVersion();
    EXPECT_EQ(v.Major, 3);
    EXPECT_EQ(v.Minor, 10);
}

TEST(Form3D, ClassicLookIsRequestedByOptionOrEnvironment)
{
    // The last row settles the order of precedence: the option on the command line wins over an
    // environment that says "0". Without the option, "0" means the same as an unset variable.
    const struct { QStringList args; const char* env; bool classic; } cases[] = {
        {{"pelbury"}, nullptr, false},
        {{"pelbury", "--classic"}, nullptr, true},
        {{"pelbury"}, "1", true},
        {{"pelbury"}, "0", false},
        {{"pelbury", "--classic"}, "0", true},
    };
    for (const auto& c : cases) {
        // The variable belongs to the whole process, so each case sets or removes it explicitly.
        // Otherwise the value of the case before would decide a row that expects it to be unset.
        if (c.env) qputenv("PELBURY_CLASSIC", c.env); else qunsetenv("PELBURY_CLASSIC");
        EXPECT_EQ(TForm3D::classicLookRequested(c.args), c.classic) << c.args.join(' ').toStdString() << " env "
                                                                    << (c.env ? c.env : "unset");
    }
    qunsetenv("PELBURY_CLASSIC");

    // The default is shared by all forms and read by a newly made one, hence a fresh temporary
    // after each change. It ends as false, so later tests do not inherit the classic look.
    TForm3D::setDefaultClassicLook(true);
    EXPECT_TRUE(Frame().classicLook());
    TForm3D::setDefaultClassicLook(false);
    EXPECT_FALSE(Frame().classicLook());
}

TEST(Form3D, ClientAreaKeepsItsSizeInBothLooks)
{
    const TSystemMetrics& m = *SystemMetrics;
    // In the window manager's look only the menu bar adds to the client area. The classic look
    // adds the frame on both sides and a caption of CYCaption - 1 rows. With a frame of 4, a
    // caption of 20 and a menu of 18, the window is 469 + 8 = 477 wide and 332 + 8 + 19 + 18 = 377
    // high, and the client area starts at (4, 41).
    const struct { bool classic, menu; QSize window; QPoint client; } cases[] = {
        {false, true, {469, 332 + m.CYMenu}, {0, m.CYMenu}},
        {false, false, {469, 332}, {0, 0}},
        {true, true, {469 + 2 * m.CXFrame, 332 + 2 * m.CYFrame + m.CYCaption - 1 + m.CYMenu},
         {m.CXFrame, m.CYFrame + m.CYCaption - 1 + m.CYMenu}},
        {true, false, {469 + 2 * m.CXFrame, 332 + 2 * m.CYFrame + m.CYCaption - 1},
         {m.CXFrame, m.CYFrame + m.CYCaption - 1}},
    };
    for (const auto& c : cases) {
        auto form = mainWindow(c.classic, c.menu);
        form->show();
        // Forces the pending layout now, so the geometry can be read without waiting for the event
        // loop.
        form->layout()->activate();
        const char* look = c.classic ? "classic" : "window manager's";
        EXPECT_EQ(form->size(), c.window) << look << (c.menu ? " with menu" : " without menu");
        EXPECT_EQ(form->minimumSize(), form->maximumSize()) << look << ": no edge resizes it";
        EXPECT_EQ(form->centralWidget()->geometry(), QRect(c.client, QSize(469, 332))) << look;
        EXPECT_EQ(form->clientRect(), form->centralWidget()->geometry()) << look;
        EXPECT_EQ(form->win310(), c.classic) << look;
        EXPECT_EQ(bool(form->windowFlags() & Qt::FramelessWindowHint), c.classic) << look;
    }

    // Switching the look of a shown window keeps its client area.
    auto form = mainWindow(false);
    form->show();
    // Going to classic, back and to classic again covers both directions, and also a switch to
    // classic on a window that has had that look before. Qt hides a window when its flags change,
    // so the visibility check shows that the switch brings it back.
    for (bool classic : {true, false, true}) {
        form->setClassicLook(classic);
        form->layout()->activate();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->centralWidget()->size(), QSize(469, 332)) << "after switching to classic " << classic;
    }
}

TEST(Form3D, TallerCaptionAndMenuMakeTheWindowTaller)
{
    // The correction is measured from a caption of 20 and a menu of 18, and the menu counts only
    // if there is one. So 24/20 gives 4 + 2 = 6 with a menu and 4 without, and 19/17 gives -1 - 1
    // = -2.
    const struct { int caption, menu; bool hasMenu; int correction; } cases[] = {
        {20, 18, true, 0}, {24, 20, true, 6}, {24, 20, false, 4}, {19, 17, true, -2},
    };
    for (const auto& c : cases) {
        TSystemMetrics m = *SystemMetrics;
        m.CYCaption = static_cast<std::int16_t>(c.caption);
        m.CYMenu = static_cast<std::int16_t>(c.menu);
        EXPECT_EQ(Frame::HeightCorrection(m, c.hasMenu), c.correction) << c.caption << "/" << c.menu;
    }

    // Builds a whole window under changed metrics, to show that the real height follows the same
    // arithmetic as HeightCorrection. The form is declared after the override and so is destroyed
    // first, while the changed metrics are still in force.
    auto heightWith = [](int caption, int menu) {
        MetricsOverride o([&](TSystemMetrics& m) {
            m.CYCaption = static_cast<std::int16_t>(caption);
            m.CYMenu = static_cast<std::int16_t>(menu);
            // Keeps the box sizes in step with the caption, as the real metrics do: CYSize is
            // CYCaption - 2.
            m.CYSize = m.CXSize = static_cast<std::int16_t>(caption - 2);
        });
        auto form = mainWindow(true);
        form->show();
        form->layout()->activate();
        EXPECT_EQ(form->centralWidget()->size(), QSize(469, 332)) << caption << "/" << menu;
        return form->height();
    };
    EXPECT_EQ(heightWith(24, 20) - heightWith(20, 18), 6);
}

TEST(Form3D, MeasuresTheCaptionBoxes)
{
    const int close = Frame::BitmapWidth(Frame::obmClose), reduce = Frame::BitmapWidth(Frame::obmReduce);
    const int zoom = Frame::BitmapWidth(Frame::obmZoom);
    // The close bitmap holds two boxes, and the form uses the width of one, hence close / 2 in the
    // table. These are assertions because the expected widths below are built from them.
    ASSERT_EQ(close, 2 * SystemMetrics->CXSize) << "two boxes side by side";
    ASSERT_EQ(reduce, SystemMetrics->CXSize);
    EXPECT_EQ(Frame::BitmapWidth(1), 0) << "no such bitmap";
    using B = TForm3D;
    // The system menu takes room on the left, minimise and maximise on the right, each
    // independently of the others. With boxes 18 wide, the main window has 18 on both sides, and
    // adding maximise makes the right side 36. In the last row the icons are set but both widths
    // are 0, since the form draws no caption of its own in that look.
    const struct { TForm3D::TBorderIcons icons; bool classic; int left, right; } cases[] = {
        {B::biSystemMenu | B::biMinimize, true, close / 2, reduce},  // the main window
        {B::biSystemMenu | B::biMinimize | B::biMaximize, true, close / 2, reduce + zoom},
        {B::biMinimize | B::biMaximize, true, 0, reduce + zoom},
        {B::biSystemMenu, true, close / 2, 0},
        {{}, true, 0, 0},
        {B::biSystemMenu | B::biMinimize, false, 0, 0},  // the window manager's caption
    };
    for (const auto& c : cases) {
        auto form = mainWindow(c.classic);
        form->setBorderIcons(c.icons);
        EXPECT_EQ(form->leftButtons(), c.left) << int(c.icons) << (c.classic ? " classic" : "");
        EXPECT_EQ(form->rightButtons(), c.right) << int(c.icons) << (c.classic ? " classic" : "");
    }
}

TEST(Form3D, PaintsARaisedBevelAroundASunkenEdge)
{
    auto form = mainWindow(true);
    const TSystemMetrics& m = *SystemMetrics;
    // The table tells apart the rings at 0, 1, 2 and CXFrame - 1. In a frame thinner than four
    // pixels the last would fall on one of the others, and the expected colours would contradict
    // each other.
    ASSERT_GE(m.CXFrame, 4) << "the table below assumes a frame of at least four pixels";
    const QImage img = paint(*form, Frame::TFrameMode::Full);
    const int W = form->width(), H = form->height(), f = m.CXFrame, g = m.CYFrame;
    const int edge = form->clientRect().top() - 1;  // the sunken edge's bottom line
    // Halfway between the sunken edge and the bottom of the window, so the row lies well below the
    // caption and menu. In a window 377 high with the edge at 40, this is 40 + 337 / 2 = 208.
    const int mid = edge + (H - edge) / 2;           // a row beside the client area
    // The sunken edge encloses the caption and menu only. At the same column, CXFrame - 1, the
    // pixel is therefore shadow above the edge's bottom line, highlight on it and plain face
    // colour below it.
    const struct { int x, y; QColor colour; const char* what; } cases[] = {
        {0, 0, kShadow, "outer top-left"},            {100, 0, kShadow, "outer top"},
        {0, 100, kShadow, "outer left"},              {W - 1, 0, kFrame, "outer top-right"},
        {W - 1, 100, kFrame, "outer right"},          {0, H - 1, kFrame, "outer bottom-left"},
        {100, H - 1, kFrame, "outer bottom"},         {W - 1, H - 1, kFrame, "outer bottom-right"},
        {1, 1, kHighlight, "second ring top-left"},   {100, 1, kHighlight, "second ring top"},
        {1, 100, kHighlight, "second ring left"},     {1, H - 2, kShadow, "second ring bottom-left"},
        {W - 2, 1, kShadow, "second ring top-right"}, {W - 2, 100, kShadow, "second ring right"},
        {100, H - 2, kShadow, "second ring bottom"},  {2, 2, kFace, "face ring"},
        {2, mid, kFace, "face ring left"},            {100, H - 3, kFace, "face ring bottom"},
        {f - 1, mid, kFace, "innermost ring beside the client"},
        {f - 1, g - 1, kShadow, "sunken edge top-left"}, {100, g - 1, kShadow, "sunken edge top"},
        {f - 1, g + 5, kShadow, "sunken edge left"},  {f - 1, edge - 1, kShadow, "sunken edge left, lowest"},
        {W - f, g - 1, kFace, "sunken edge top-right stays face"},
        {W - f, g + 5, kHighlight, "sunken edge right"}, {100, edge, kHighlight, "sunken edge bottom"},
        {f - 1, edge, kHighlight, "sunken edge bottom-left"}, {W - f, edge, kHighlight, "sunken edge bottom-right"},
        {f - 1, edge + 1, kFace, "below the sunken edge"},
        {100, edge + 1, kBackdrop, "the client area is left alone"},
    };
    for (const auto& c : cases) EXPECT_EQ(img.pixelColor(c.x, c.y), c.colour) << c.what << " at " << c.x << "," << c.y;
}

TEST(Form3D, CaptionRectangleSitsBetweenTheBoxes)
{
    const TSystemMetrics& m = *SystemMetrics;
    using B = TForm3D;
    const struct { TForm3D::TBorderIcons icons; const char* what; } cases[] = {
        {B::biSystemMenu | B::biMinimize, "system menu and minimise"},
        {B::biSystemMenu | B::biMinimize | B::biMaximize, "all boxes"},
        {{}, "no boxes"},
    };
    for (const auto& c : cases) {
        auto form = mainWindow(true);
        form->setBorderIcons(c.icons);
        const int W = form->width();
        // Both corners are inclusive, and one column is left free on each side for the line next
        // to the boxes. With a window 477 wide, a frame of 4, a caption of 20 and boxes of 18, the
        // rectangle runs from (23, 4) to (454, 21). Row 22 stays free for the line between caption
        // and menu bar.
        const QRect expected(QPoint(m.CXFrame + form->leftButtons() + 1, m.CYFrame),
                             QPoint(W - m.CXFrame - form->rightButtons() - 1, m.CYFrame + m.CYCaption - 3));
        if (!c.icons) {
            EXPECT_EQ(expected.left(), m.CXFrame + 1);
            EXPECT_EQ(expected.right(), W - m.CXFrame - 1);
        }
        // Without a title, what is measured is the background fill alone, and no letter can reach
        // the corner pixel that is checked.
        form->setWindowTitle("");
        const QImage img = paint(*form, Frame::TFrameMode::Active);
        EXPECT_EQ(ink(img, img.rect(), kBackdrop), expected) << c.what;
        EXPECT_EQ(img.pixelColor(expected.topLeft()), form->FrameColors().ActiveCaption) << c.what;
    }
}

TEST(Form3D, CaptionTextIsCentredOrStartsAtTheLeftWhenTooWide)
{
    const TSystemMetrics& m = *SystemMetrics;
    auto form = mainWindow(true);
    const QRect cr = form->CaptionRect();
    const QFontMetrics fm(form->CaptionFont());
    const TFrameColors colours = form->FrameColors();
    // The text is centred vertically in CYCaption - 1 rows. A font 15 high in a caption of 20
    // starts (19 - 15) / 2 = 2 rows below the top of the rectangle.
    const int top = cr.top() + (m.CYCaption - 1 - fm.height()) / 2;

    form->setWindowTitle("Pelbury - Nightly");
    QImage img = paint(*form, Frame::TFrameMode::Active);
    QRect text = ink(img, cr, colours.ActiveCaption);
    const int width = fm.horizontalAdvance(form->windowTitle());
    // The middle of the caption less half the text width, in whole pixels. A rectangle that starts
    // at 23 and is 432 wide has its middle at (46 + 432) / 2 = 239, so text 100 wide starts at
    // 189. The checks below allow a little slack, because the ink of a letter need not fill its
    // advance width exactly.
    const int left = (cr.left() + cr.left() + cr.width()) / 2 - width / 2;
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), left - 1);
    EXPECT_LE(text.right(), left + width);
    EXPECT_LE(std::abs((text.left() + text.right() + 1) / 2 - (cr.left() + cr.right() + 1) / 2), 2) << "centred";
    EXPECT_GE(text.top(), top);
    EXPECT_LT(text.bottom(), top + fm.height());

    form->setWindowTitle(QString("Pelbury - a backup set with a very long name ").repeated(4));
    // The width depends on the font in use, so this confirms that the title really is too long
    // before the left-aligned case is judged.
    ASSERT_GT(fm.horizontalAdvance(form->windowTitle()), cr.width());
    img = paint(*form, Frame::TFrameMode::Active);
    text = ink(img, cr, colours.ActiveCaption);
    EXPECT_GE(text.left(), cr.left() + 1) << "one pixel in from the left end";
    EXPECT_LE(text.left(), cr.left() + 3);
    EXPECT_GE(text.right(), cr.right() - 4) << "runs to the right end";
    // Measured over the whole image against the backdrop, so any letter drawn past the caption
    // rectangle would enlarge the box and fail here.
    EXPECT_EQ(ink(img, img.rect(), kBackdrop), cr) << "cut at the caption rectangle";
}

TEST(Form3D, CaptionColoursFollowActivation)
{
    auto form = mainWindow(true);
    const TFrameColors c = form->FrameColors();
    const QRect cr = form->CaptionRect();
    const struct { Frame::TFrameMode mode; QColor background, text; bool frame; const char* what; } cases[] = {
        {Frame::TFrameMode::Active, c.ActiveCaption, c.CaptionText, false, "active"},
        {Frame::TFrameMode::Inactive, c.InactiveCaption, c.InactiveCaptionText, false, "inactive"},
        {Frame::TFrameMode::Full, c.InactiveCaption, c.InactiveCaptionText, true, "full, window not active"},
    };
    for (const auto& k : cases) {
        const QImage img = paint(*form, k.mode);
        // The two corners are used because the text does not reach them, so they show the plain
        // background.
        EXPECT_EQ(img.pixelColor(cr.topLeft()), k.background) << k.what;
        EXPECT_EQ(img.pixelColor(cr.bottomRight()), k.background) << k.what;
        // Smoothed letters have blended edge pixels, so it is enough that one pixel has the exact
        // text colour.
        bool textSeen = false;
        for (int y = cr.top(); y <= cr.bottom(); ++y)
            for (int x = cr.left(); x <= cr.right(); ++x) textSeen |= img.pixelColor(x, y) == k.text;
        EXPECT_TRUE(textSeen) << k.what << ": caption text in its colour";
        // Compares two truth values, so it fails both when the frame is missing in full mode and
        // when it is drawn in a caption-only mode.
        EXPECT_EQ(img.pixelColor(0, 0) != kBackdrop, k.frame) << k.what << ": the frame is drawn only in full";
    }
}

TEST(Form3D, FrameEdgesNeverResize)
{
    for (int code = 0; code <= 20; ++code) {
        // The codes that would let the user resize are htSize and the unbroken range from htLeft
        // to htBottomRight. Those must become htNowhere, and every other code from 0 to 20 must
        // come back unchanged.
        const bool sizing = code == Frame::htSize || (code >= Frame::htLeft && code <= Frame::htBottomRight);
        EXPECT_EQ(Frame::KeepFrameFromSizing(code), sizing ? Frame::htNowhere : code) << "code " << code;
    }

    auto form = mainWindow(true);
    const TSystemMetrics& m = *SystemMetrics;
    const int W = form->width(), H = form->height();
    const QPoint reduce = form->CaptionButtonRect(Frame::htReduce).center();
    // Each point has two expected codes: the plain hit test's, and the one the window finally
    // answers. They differ just on the edges and corners. The point at H - 5 lies four rows above
    // the last one and still counts as the corner, so with a frame of 4 the corner reaches beyond
    // the frame's own thickness.
    const struct { QPoint at; int platform, answer; const char* what; } cases[] = {
        {{0, H / 2}, Frame::htLeft, Frame::htNowhere, "left edge"},
        {{W - 1, H / 2}, Frame::htRight, Frame::htNowhere, "right edge"},
        {{W / 2, 0}, Frame::htTop, Frame::htNowhere, "top edge"},
        {{W / 2, H - 1}, Frame::htBottom, Frame::htNowhere, "bottom edge"},
        {{0, 0}, Frame::htTopLeft, Frame::htNowhere, "top-left corner"},
        {{W - 1, 2}, Frame::htTopRight, Frame::htNowhere, "top-right corner"},
        {{2, H - 5}, Frame::htBottomLeft, Frame::htNowhere, "bottom-left corner"},
        {{W - 1, H - 1}, Frame::htBottomRight, Frame::htNowhere, "bottom-right corner"},
        {{m.CXFrame + 3, m.CYFrame + 3}, Frame::htSysMenu, Frame::htSysMenu, "system-menu box"},
        {reduce, Frame::htReduce, Frame::htReduce, "minimise box"},
        {{W / 2, m.CYFrame + 3}, Frame::htCaption, Frame::htCaption, "caption"},
        {{W / 2, m.CYFrame + m.CYCaption + 2}, Frame::htMenu, Frame::htMenu, "menu bar"},
        {{W / 2, H / 2}, Frame::htClient, Frame::htClient, "client area"},
        {{-1, 5}, Frame::htNowhere, Frame::htNowhere, "outside"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(form->DefaultHitTest(c.at), c.platform) << c.what;
        EXPECT_EQ(form->NCHitTest(c.at), c.answer) << c.what;
    }
}

namespace {

// Records the area of each paint event the watched widget receives. Returning false lets the event
// go on to the widget, so watching does not change what is painted.
struct PaintLog : QObject {
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
        return false;
    }
};

}  // namespace

TEST(Form3D, ActivationRepaintsOnlyTheCaption)
{
    auto form = mainWindow(true);
    form->show();
    // Lets the first full paint happen before the filter is installed, or it would be logged too.
    QCoreApplication::processEvents();
    PaintLog log;
    form->installEventFilter(&log);
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(form.get(), &activation);
    // No events are processed between sending the change and this check, so the form has to
    // repaint at once. A repaint merely scheduled with update() would not have arrived yet, and
    // the log would be empty.
    ASSERT_EQ(log.rects.size(), 1u);
    EXPECT_EQ(log.rects[0], form->CaptionRect());
}

TEST(Form3D, ShownClassicWindowDrawsItsCaptionBoxesAndTheEdgeBelowTheMenu)
{
    auto form = mainWindow(true);
    form->show();
    QCoreApplication::processEvents();
    const TSystemMetrics& m = *SystemMetrics;
    // grab() draws the window together with its children, so this shows whether the sunken edge
    // survives on top of the menu bar, which paint() cannot tell.
    const QImage img = form->grab().toImage();
    const int edge = form->clientRect().top() - 1;
    const QRect box = form->CaptionButtonRect(Frame::htSysMenu);
    const QRect reduce = form->CaptionButtonRect(Frame::htReduce);
    // The boxes and the caption are separated by single black columns, which are the outermost
    // column of each box's own rectangle. The minimise box's highlight therefore begins one pixel
    // in from its left side.
    const struct { QPoint at; QColor colour; const char* what; } cases[] = {
        {{100, edge}, kHighlight, "sunken edge drawn over the menu bar's last row"},
        {{m.CXFrame + 1, m.CYFrame + 1}, kFace, "system-menu box"},
        {{box.right(), m.CYFrame + 3}, kFrame, "line between the box and the caption"},
        {{reduce.left(), m.CYFrame + 3}, kFrame, "line between the caption and the minimise box"},
        {{reduce.left() + 1, m.CYFrame + 1}, kHighlight, "minimise box raised"},
        {{100, m.CYFrame + m.CYCaption - 2}, kFrame, "line between caption and menu bar"},
        {form->CaptionRect().topLeft(),
         form->isActiveWindow() ? form->FrameColors().ActiveCaption : form->FrameColors().InactiveCaption,
         "caption in the colour of the window's activation"},
        {{0, 0}, kShadow, "frame"},
    };
    for (const auto& c : cases) EXPECT_EQ(img.pixelColor(c.at), c.colour) << c.what;
}

TEST(Form3D, MinimiseBoxMinimises)
{
    auto form = mainWindow(true);
    form->show();
    QCoreApplication::processEvents();
    const QRect reduce = form->CaptionButtonRect(Frame::htReduce);

    // Released off the box: nothing happens.
    QTest::mousePress(form.get(), Qt::LeftButton, {}, reduce.center());
    // The press is on the box but the release is over the client area, so the box has to decide on
    // release, by where the pointer is then.
    QTest::mouseMove(form.get(), QPoint(100, form->height() / 2));
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(100, form->height() / 2));
    EXPECT_FALSE(form->isMinimized());

    QTest::mouseClick(form.get(), Qt::LeftButton, {}, reduce.center());
    EXPECT_TRUE(form->isMinimized());
}

TEST(Form3D, SystemMenuBoxOpensTheSystemMenu)
{
    auto form = mainWindow(true);
    form->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, form->CaptionButtonRect(Frame::htSysMenu).center());
    // The menu must open without blocking, since the click has to return before it can be
    // inspected. findChild prefers the match closest to the form, so a menu that is its direct
    // child comes before the File menu, which hangs under the menu bar.
    auto* menu = form->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList items, enabled;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        items << a->text();
        if (a->isEnabled()) enabled << a->text();
    }
    EXPECT_EQ(items, QStringList({"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "&Close\tAlt+F4"}));
    // Restore, Size and Maximize are listed but disabled, which suits a window that is in its
    // normal state, fixed in size and without a maximise box.
    EXPECT_EQ(enabled, QStringList({"&Move", "Mi&nimize", "&Close\tAlt+F4"}));

    // Runs the action itself without a click, so it also works after the menu has closed, as long
    // as the menu object still exists. A text that matches no item does nothing, and the check
    // after the call then fails.
    auto trigger = [&](const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) a->trigger();
    };
    trigger("Mi&nimize");
    EXPECT_TRUE(form->isMinimized());
    form->showNormal();
    trigger("&Close\tAlt+F4");
    EXPECT_FALSE(form->isVisible());
}

TEST(Form3D, DraggingTheCaptionMovesTheWindow)
{
    auto form = mainWindow(true);
    form->move(50, 60);
    form->show();
    QCoreApplication::processEvents();
    // Read back after showing, so the expected position is relative to where the window really is,
    // whatever move() led to.
    const QPoint start = form->pos();
    const QPoint grip(form->width() / 2, SystemMetrics->CYFrame + 3);
    QTest::mousePress(form.get(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(form.get(), grip + QPoint(30, 20));
    // Positions are relative to the window, which has already moved, so this release maps to a
    // point further along on the screen. The expected position still is one offset of (30, 20), so
    // the release must not move the window again.
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, grip + QPoint(30, 20));
    EXPECT_EQ(form->pos(), start + QPoint(30, 20));

    // A press on the frame's edge neither moves nor resizes it.
    const QSize size = form->size();
    const QPoint moved = form->pos();
    // Dragging the left edge 40 pixels outwards would widen or shift an ordinary window. Here the
    // edge counts as htNowhere, so position and size must both stay.
    QTest::mousePress(form.get(), Qt::LeftButton, {}, QPoint(0, form->height() / 2));
    QTest::mouseMove(form.get(), QPoint(-40, form->height() / 2));
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(-40, form->height() / 2));
    EXPECT_EQ(form->pos(), moved);
    EXPECT_EQ(form->size(), size);
}

TEST(Form3D, SystemMenuMoveFollowsTheKeysUntilEnterOrEscape)
{
    auto form = mainWindow(true);
    form->move(100, 100);
    form->show();
    QCoreApplication::processEvents();
    const QPoint start = form->pos();
    auto beginMove = [&] {
        QTest::mouseClick(form.get(), Qt::LeftButton, {}, form->CaptionButtonRect(Frame::htSysMenu).center());
        auto* menu = form->findChild<QMenu*>();
        // A failed assertion leaves just this lambda, not the test, so the key presses that follow
        // would still run.
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == "&Move") a->trigger();
        QCoreApplication::processEvents();  // the move starts once the menu has closed
    };
    beginMove();
    QTest::keyClick(form.get(), Qt::Key_Right);
    QTest::keyClick(form.get(), Qt::Key_Down);
    QTest::keyClick(form.get(), Qt::Key_Return);
    // One arrow key moves the window 8 pixels, so Right and then Down give (8, 8).
    EXPECT_EQ(form->pos(), start + QPoint(8, 8));
    QTest::keyClick(form.get(), Qt::Key_Right);
    EXPECT_EQ(form->pos(), start + QPoint(8, 8)) << "keys no longer move it once Enter ended the move";

    beginMove();
    QTest::keyClick(form.get(), Qt::Key_Left);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    // Escape returns to where this second move began, not to where the test started. Left had
    // taken the window to (0, 8), and it goes back to (8, 8).
    EXPECT_EQ(form->pos(), start + QPoint(8, 8)) << "Escape puts it back";
}

TEST(Form3D, MaximiseBoxMaximisesAndRestores)
{
    auto form = mainWindow(true);
    form->setBorderIcons(TForm3D::biSystemMenu | TForm3D::biMinimize | TForm3D::biMaximize);
    form->show();
    QCoreApplication::processEvents();
    const QSize normal = form->size();
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, form->CaptionButtonRect(Frame::htZoom).center());
    EXPECT_TRUE(form->isMaximized());
    // The box is located afresh, because it sits at the right end of the caption and has moved
    // with the width of the maximised window.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, form->CaptionButtonRect(Frame::htZoom).center());
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->size(), normal);
    // Maximising needs a window that may grow, so restoring has to bring back the equal minimum
    // and maximum as well as the old size.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed in size again";
}
