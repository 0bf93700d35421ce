#include "components/Form3d.h"

#include "components/SysMetrics.h"

#include <QCursor>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace {

// Read once by each constructor, so a change affects only forms created afterwards.
bool g_defaultClassic = false;

// The caption and menu-bar heights a form is designed with.
constexpr int kDesignCaption = 20;
constexpr int kDesignMenu = 18;

const TSystemMetrics& metrics()
{
    Q_ASSERT(SystemMetrics);  // made with the application object
    return *SystemMetrics;
}

// A line from a to b leaves out b, as the platform's line calls do. Only
// horizontal and vertical lines are drawn here.
void lineTo(QPainter& c, QPoint a, QPoint b, const QColor& colour)
{
    if (a.x() == b.x() && a.y() != b.y()) {
        const int lo = a.y() < b.y() ? a.y() : b.y() + 1;
        const int hi = a.y() < b.y() ? b.y() - 1 : a.y();
        c.fillRect(QRect(a.x(), lo, 1, hi - lo + 1), colour);
    } else if (a.y() == b.y() && a.x() != b.x()) {
        const int lo = a.x() < b.x() ? a.x() : b.x() + 1;
        const int hi = a.x() < b.x() ? b.x() - 1 : a.x();
        c.fillRect(QRect(lo, a.y(), hi - lo + 1, 1), colour);
    }
}

// One-pixel outline of the pixels from (l, t) to just before (r, b).
void outline(QPainter& c, int l, int t, int r, int b, const QColor& colour)
{
    if (r <= l || b <= t) return;
    c.fillRect(QRect(l, t, r - l, 1), colour);
    c.fillRect(QRect(l, b - 1, r - l, 1), colour);
    c.fillRect(QRect(l, t, 1, b - t), colour);
    c.fillRect(QRect(r - 1, t, 1, b - t), colour);
}

// A solid triangle `rows` high centred on column cx, pointing down or up,
// its wide row at y.
void triangle(QPainter& c, int cx, int y, int rows, bool down, const QColor& colour)
{
    for (int k = 0; k < rows; ++k) {
        const int half = rows - 1 - k;
        c.fillRect(QRect(cx - half, down ? y + k : y - k, 2 * half + 1, 1), colour);
    }
}

// The system-menu bar: a white bar with a black outline and a shadow.
void systemMenuBar(QPainter& c, const QRect& box, int margin, const TFrameColors& col)
{
    const int l = box.x() + margin, r = box.x() + box.width() - margin - 1;
    const int t = box.y() + box.height() / 2 - 2;
    if (r - l < 3) return;
    c.fillRect(QRect(l + 1, t + 1, r - l, 3), col.BtnShadow);
    outline(c, l, t, r, t + 3, Qt::black);
    c.fillRect(QRect(l + 1, t + 1, r - l - 2, 1), Qt::white);
}

}  // namespace

TForm3D::TForm3D(QWidget* parent) : QMainWindow(parent), classic_(g_defaultClassic)
{
    ApplyBorderStyle();
}

void TForm3D::setDefaultClassicLook(bool on) { g_defaultClassic = on; }
bool TForm3D::defaultClassicLook() { return g_defaultClassic; }

QPalette TForm3D::ClassicPalette()
{
    const QColor silver(192, 192, 192), gray(128, 128, 128), white(255, 255, 255), black(0, 0, 0);
    QPalette p(black, silver, white, gray, gray, black, white, white, silver);
    p.setColor(QPalette::Highlight, QColor(0, 0, 128));
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Midlight, silver);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, gray);
    return p;
}

bool TForm3D::classicLookRequested(const QStringList& arguments)
{
    // Both tests are exact: --classic=1 or a value of "true" does not ask for the classic look.
    return arguments.contains(QStringLiteral("--classic"))
        || qEnvironmentVariable("PELBURY_CLASSIC") == QLatin1String("1");
}

void TForm3D::setClientSize(int w, int h)
{
    clientSize_ = QSize(w, h);
    CreateFormWindow();
}

void TForm3D::setClassicLook(bool on)
{
    classic_ = on;
    // The flags come before the size. On a visible window a change of flags already sizes it
    // through the Show event; the call below also covers a hidden window and unchanged flags.
    ApplyBorderStyle();
    CreateFormWindow();
    update();
}

void TForm3D::setBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    ApplyBorderStyle();
    CreateFormWindow();
    update();
}

QRect TForm3D::clientRect() const
{
    QRect r = contentsRect();
    if (QWidget* bar = menuWidget(); bar && !bar->isHidden()) {
        // As the window's layout places its menu bar.
        int h = bar->heightForWidth(r.width());
        if (h < 0) h = bar->sizeHint().height();
        r.setTop(r.top() + std::clamp(h, bar->minimumHeight(), bar->maximumHeight()));
    }
    return r;
}

// The thick frame of a sizeable window: fixed in size all the same. In the
// classic look the window manager draws nothing and the form paints it all.
void TForm3D::ApplyBorderStyle()
{
    Qt::WindowFlags flags = Qt::Window;
    if (classic_) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
        if (borderIcons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    }
    // Setting flags hides the window, so unchanged flags must return here or each call would hide
    // and reshow it for nothing. A form that was hidden stays hidden.
    if (windowFlags() == flags) return;
    const bool shown = isVisible();
    setWindowFlags(flags);  // hides the window
    if (shown) show();
}

int TForm3D::HeightCorrection(const TSystemMetrics& m, bool hasMainMenu)
{
    return m.CYCaption - kDesignCaption + (hasMainMenu ? m.CYMenu - kDesignMenu : 0);
}

void TForm3D::CreateFormWindow()
{
    const TSystemMetrics& m = metrics();
    const bool menu = HasMainMenu();
    if (!clientSize_.isValid()) clientSize_ = clientRect().size();

    const TWindowsVersion version = GetWindowsVersion();
    // The frame is ours to paint only where the window manager leaves it alone.
    IsWin310 = version.Major == 3 && version.Minor == 10 && classic_;
    if (IsWin310) {
        MeasureCaptionButtons();
    } else {
        LeftButtonsWidth = 0;
        RightButtonsWidth = 0;
    }

    // Every menu bar is as high as the platform's, whatever its font, so the
    // client area keeps its size.
    if (QWidget* bar = menuWidget()) {
        bar->setFixedHeight(m.CYMenu);
        bar->installEventFilter(this);
    }
    if (IsWin310) {
        setContentsMargins(m.CXFrame, m.CYFrame + m.CYCaption - 1, m.CXFrame, m.CYFrame);
    } else {
        setContentsMargins(0, 0, 0, 0);
    }
    if (isMaximized()) return;

    QSize outer;
    if (IsWin310) {
        // Frame, caption and menu bar as designed, then taller by what the
        // platform's caption and menu bar need beyond the design.
        const int designed = clientSize_.height() + 2 * m.CYFrame + kDesignCaption - 1 + (menu ? kDesignMenu : 0);
        outer = QSize(clientSize_.width() + 2 * m.CXFrame, designed + HeightCorrection(m, menu));
    } else {
        // The window manager's frame and caption lie outside the window.
        outer = QSize(clientSize_.width(), clientSize_.height() + (menu ? m.CYMenu : 0));
    }
    setFixedSize(outer);
}

void TForm3D::MeasureCaptionButtons()
{
    LeftButtonsWidth = 0;
    if (borderIcons_ & biSystemMenu) LeftButtonsWidth += BitmapWidth(obmClose) / 2;
    RightButtonsWidth = 0;
    if (borderIcons_ & biMinimize) RightButtonsWidth += BitmapWidth(obmReduce);
    if (borderIcons_ & biMaximize) RightButtonsWidth += BitmapWidth(obmZoom);
}

int TForm3D::BitmapWidth(int number)
{
    return LoadPlatformBitmap(number, TFrameColors{}).width();
}

// The caption bitmaps, drawn at the size of the platform's caption boxes: the
// system-menu bitmap holds two boxes side by side (a window's and a document
// window's); each other bitmap is one box whose first column is the line
// between it and the caption.
QImage TForm3D::LoadPlatformBitmap(int number, const TFrameColors& col)
{
    const TSystemMetrics& m = metrics();
    const int s = m.CXSize, h = m.CYSize;
    if (s < 4 || h < 4) return {};
    const bool pressed = number == obmReduceD || number == obmZoomD || number == obmRestoreD;
    switch (number) {
    case obmClose: {
        QImage img(2 * s, h, QImage::Format_RGB32);
        img.fill(col.BtnFace);
        QPainter p(&img);
        systemMenuBar(p, QRect(0, 0, s, h), std::max(2, s / 5), col);
        systemMenuBar(p, QRect(s, 0, s, h), std::max(3, s / 3), col);
        return img;
    }
    case obmReduce: case obmZoom: case obmRestore:
    case obmReduceD: case obmZoomD: case obmRestoreD: {
        QImage img(s, h, QImage::Format_RGB32);
        img.fill(col.BtnFace);
        QPainter p(&img);
        p.fillRect(QRect(0, 0, 1, h), col.WindowFrame);
        if (pressed) {
            p.fillRect(QRect(1, 0, s - 1, 1), col.BtnShadow);
            p.fillRect(QRect(1, 0, 1, h), col.BtnShadow);
        } else {
            p.fillRect(QRect(1, 0, s - 3, 1), col.BtnHighlight);
            p.fillRect(QRect(1, 0, 1, h - 2), col.BtnHighlight);
            p.fillRect(QRect(1, h - 2, s - 1, 2), col.BtnShadow);
            p.fillRect(QRect(s - 2, 0, 2, h), col.BtnShadow);
        }
        const int shift = pressed ? 1 : 0;
        const int cx = 1 + (s - 1) / 2 - 1 + shift, cy = h / 2 - 1 + shift;
        const int rows = std::max(2, (s - 1) / 4);
        const QColor ink = Qt::black;
        if (number == obmReduce || number == obmReduceD) {
            triangle(p, cx, cy - rows / 2, rows, true, ink);
        } else if (number == obmZoom || number == obmZoomD) {
            triangle(p, cx, cy + rows / 2, rows, false, ink);
        } else {
            const int small = std::max(2, rows - 1);
            triangle(p, cx, cy - 1, small, false, ink);
            triangle(p, cx, cy + 1, small, true, ink);
        }
        return img;
    }
    default:
        return {};
    }
}

int TForm3D::KeepFrameFromSizing(int hitCode)
{
    switch (hitCode) {
    case htSize: case htLeft: case htRight: case htTop: case htTopLeft:
    case htTopRight: case htBottom: case htBottomLeft: case htBottomRight:
        return htNowhere;
    default:
        return hitCode;
    }
}

int TForm3D::NCHitTest(QPoint pos) const
{
    return KeepFrameFromSizing(DefaultHitTest(pos));
}

// What the platform answers for a point of the window: the sizing frame's
// edges and corners (a corner reaches one caption box along each edge), the
// caption's boxes, the caption, the menu bar, the client area.
int TForm3D::DefaultHitTest(QPoint pos) const
{
    if (!rect().contains(pos)) return htNowhere;
    if (clientRect().contains(pos)) return htClient;
    if (IsWin310) {
        const TSystemMetrics& m = metrics();
        const int x = pos.x(), y = pos.y(), W = width(), H = height();
        const bool nearLeft = x < m.CXSize, nearRight = x >= W - m.CXSize;
        const bool nearTop = y < m.CYSize, nearBottom = y >= H - m.CYSize;
        if (x < m.CXFrame) return nearTop ? htTopLeft : nearBottom ? htBottomLeft : htLeft;
        if (x >= W - m.CXFrame) return nearTop ? htTopRight : nearBottom ? htBottomRight : htRight;
        if (y < m.CYFrame) return nearLeft ? htTopLeft : nearRight ? htTopRight : htTop;
        if (y >= H - m.CYFrame) return nearLeft ? htBottomLeft : nearRight ? htBottomRight : htBottom;
        if (y < m.CYFrame + m.CYCaption - 1) {
            for (int box : {htSysMenu, htReduce, htZoom})
                if (CaptionButtonRect(box).contains(pos)) return box;
            return htCaption;
        }
    }
    return htMenu;
}

QRect TForm3D::CaptionRect() const
{
    const TSystemMetrics& m = metrics();
    const int l = m.CXFrame + LeftButtonsWidth + 1, t = m.CYFrame;
    const int r = width() - m.CXFrame - RightButtonsWidth, b = m.CYFrame + m.CYCaption - 2;
    return QRect(l, t, r - l, b - t);
}

QRect TForm3D::CaptionButtonRect(int hitCode) const
{
    const TSystemMetrics& m = metrics();
    const int zoom = borderIcons_ & biMaximize ? BitmapWidth(obmZoom) : 0;
    const int reduce = borderIcons_ & biMinimize ? BitmapWidth(obmReduce) : 0;
    const int right = width() - m.CXFrame;
    switch (hitCode) {
    case htSysMenu:
        return borderIcons_ & biSystemMenu ? QRect(m.CXFrame, m.CYFrame, m.CXSize + 1, m.CYSize) : QRect();
    case htZoom:
        return zoom ? QRect(right - zoom, m.CYFrame, zoom, m.CYSize) : QRect();
    case htReduce:
        return reduce ? QRect(right - zoom - reduce, m.CYFrame, reduce, m.CYSize) : QRect();
    default:
        return {};
    }
}

TFrameColors TForm3D::FrameColors() const
{
    const QPalette& pal = palette();
    TFrameColors c;
    c.BtnFace = pal.color(QPalette::Button);
    c.BtnShadow = pal.color(QPalette::Dark);
    c.BtnHighlight = pal.color(QPalette::Light);
    c.WindowFrame = pal.color(QPalette::Shadow);
    // The palette has no caption colours; these are the classic ones.
    c.ActiveCaption = QColor(0, 0, 128);
    c.CaptionText = QColor(255, 255, 255);
    c.InactiveCaption = QColor(255, 255, 255);
    c.InactiveCaptionText = QColor(0, 0, 0);
    return c;
}

// The platform's font for window captions, bold as the system font is.
QFont TForm3D::CaptionFont() const
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    f.setBold(true);
    return f;
}

void TForm3D::PaintFrame(QPainter& c, TFrameMode mode) const
{
    const TSystemMetrics& m = metrics();
    const TFrameColors col = FrameColors();
    const int W = width(), H = height();
    // The form has no scroll bars of its own: its client area is fixed and
    // holds its controls.
    const int hs = 0;
    int ch = clientRect().height();
    if (ch > 0) ++ch;

    c.save();
    if (mode == TFrameMode::Full) {
        // A raised bevel of button face...
        lineTo(c, {0, H - 1}, {0, 0}, col.BtnShadow);
        lineTo(c, {0, 0}, {W, 0}, col.BtnShadow);
        lineTo(c, {0, H - 1}, {W - 1, H - 1}, col.WindowFrame);
        lineTo(c, {W - 1, H - 1}, {W - 1, -1}, col.WindowFrame);
        lineTo(c, {1, H - 2}, {1, 1}, col.BtnHighlight);
        lineTo(c, {1, 1}, {W - 1, 1}, col.BtnHighlight);
        lineTo(c, {1, H - 2}, {W - 2, H - 2}, col.BtnShadow);
        lineTo(c, {W - 2, H - 2}, {W - 2, 0}, col.BtnShadow);
        for (int i = 2; i <= m.CXFrame - 1; ++i) outline(c, i, i, W - i, H - i, col.BtnFace);
        // ...around a sunken edge enclosing the caption and the menu bar.
        const int fx = m.CXFrame, fy = m.CYFrame;
        const int bottom = H - fy - ch - hs;
        lineTo(c, {fx - 1, bottom - 1}, {fx - 1, fy - 1}, col.BtnShadow);
        lineTo(c, {fx - 1, fy - 1}, {W - fx, fy - 1}, col.BtnShadow);
        lineTo(c, {fx - 1, bottom}, {W - fx, bottom}, col.BtnHighlight);
        lineTo(c, {W - fx, bottom}, {W - fx, fy - 1}, col.BtnHighlight);
    }

    const QRect cr = CaptionRect();
    const bool active = mode == TFrameMode::Active || (mode == TFrameMode::Full && isActiveWindow());
    const QColor background = active ? col.ActiveCaption : col.InactiveCaption;
    const QColor text = active ? col.CaptionText : col.InactiveCaptionText;
    c.fillRect(cr, background);

    c.setFont(CaptionFont());
    const QFontMetrics fm = c.fontMetrics();
    const QString caption = windowTitle();
    const int width = fm.horizontalAdvance(caption);
    const int centre = (cr.x() + cr.x() + cr.width()) / 2;
    const int y = cr.y() + (m.CYCaption - 1 - fm.height()) / 2;
    // Centred, unless too wide: then from its left end, one pixel in.
    const int x = width > cr.width() ? cr.x() + 1 : centre - width / 2;
    c.setClipRect(cr, c.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    c.setPen(text);
    c.drawText(x, y + fm.ascent(), caption);
    c.restore();
}

void TForm3D::PaintCaptionControls(QPainter& c) const
{
    const TSystemMetrics& m = metrics();
    const TFrameColors col = FrameColors();
    if (borderIcons_ & biSystemMenu) {
        const QImage box = LoadPlatformBitmap(obmClose, col);
        const int half = box.width() / 2;
        c.drawImage(QPoint(m.CXFrame, m.CYFrame), box, QRect(0, 0, half, box.height()));
        c.fillRect(QRect(m.CXFrame + half, m.CYFrame, 1, m.CYSize), col.WindowFrame);
    }
    const bool down = pressedInside_;
    if (borderIcons_ & biMinimize) {
        const bool held = down && pressedButton_ == htReduce;
        c.drawImage(CaptionButtonRect(htReduce).topLeft(), LoadPlatformBitmap(held ? obmReduceD : obmReduce, col));
    }
    if (borderIcons_ & biMaximize) {
        const bool held = down && pressedButton_ == htZoom;
        const int bitmap = isMaximized() ? (held ? obmRestoreD : obmRestore) : (held ? obmZoomD : obmZoom);
        c.drawImage(CaptionButtonRect(htZoom).topLeft(), LoadPlatformBitmap(bitmap, col));
    }
    if (HasMainMenu()) {
        c.fillRect(QRect(m.CXFrame, m.CYFrame + m.CYCaption - m.CYBorder - 1, width() - 2 * m.CXFrame, m.CYBorder),
                   col.WindowFrame);
    }
}

QMenu* TForm3D::SystemMenu()
{
    // One menu, owned by the form, is refilled at each call, because the enabled states are worked
    // out from the window's state at that moment. Clearing it deletes the actions it owns, so
    // callers must not keep them.
    if (!systemMenu_) systemMenu_ = new QMenu(this);
    systemMenu_->clear();
    const bool maximized = isMaximized();
    systemMenu_->addAction(QStringLiteral("&Restore"), this, [this] { showNormal(); })->setEnabled(maximized);
    systemMenu_->addAction(QStringLiteral("&Move"), this, [this] {
        // Once the menu has let go of the mouse.
        QMetaObject::invokeMethod(this, [this] { BeginMove(); }, Qt::QueuedConnection);
    })->setEnabled(!maximized);
    systemMenu_->addAction(QStringLiteral("&Size"))->setEnabled(false);  // the frame never resizes
    systemMenu_->addAction(QStringLiteral("Mi&nimize"), this, [this] { showMinimized(); })
        ->setEnabled(bool(borderIcons_ & biMinimize));
    systemMenu_->addAction(QStringLiteral("Ma&ximize"), this, [this] { ToggleMaximized(); })
        ->setEnabled(bool(borderIcons_ & biMaximize) && !maximized);
    systemMenu_->addSeparator();
    systemMenu_->addAction(QStringLiteral("&Close\tAlt+F4"), this, [this] { close(); });
    return systemMenu_;
}

void TForm3D::ToggleMaximized()
{
    if (isMaximized()) {
        showNormal();  // the state change fixes the size again
        return;
    }
    // The fixed size has to be lifted first, since the size limits would otherwise keep the window
    // from growing to the screen.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showMaximized();
}

// Starts a move that needs no button held. The pointer is put at the caption's centre and its
// distance from the window's corner kept: with the window at (100, 50) and the grip at (300, 64)
// the offset is (200, 14), so a pointer at (310, 70) puts the window at (110, 56). Tracking makes
// moves arrive without a pressed button. EndMove must follow to release both grabs.
void TForm3D::BeginMove()
{
    moving_ = true;
    moveOrigin_ = pos();
    const QPoint grip = mapToGlobal(CaptionRect().center());
    QCursor::setPos(grip);
    dragOffset_ = grip - pos();
    wasTracking_ = hasMouseTracking();
    setMouseTracking(true);
    grabMouse(Qt::SizeAllCursor);
    grabKeyboard();
}

void TForm3D::EndMove()
{
    moving_ = false;
    releaseMouse();
    releaseKeyboard();
    setMouseTracking(wasTracking_);
}

bool TForm3D::event(QEvent* e)
{
    // Sized before the base class handles the event; this is also how a form that was only
    // constructed gets its size.
    if (e->type() == QEvent::Show) CreateFormWindow();
    return QMainWindow::event(e);
}

void TForm3D::changeEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ActivationChange:
        // Only the caption bar changes with activation.
        if (IsWin310 && !isMinimized()) {
            // The mode is held only during the repaint. That works because repaint() paints before
            // it returns; with update() the paint would come after the reset and draw the whole
            // frame.
            captionOnly_ = isActiveWindow() ? TFrameMode::Active : TFrameMode::Inactive;
            repaint(CaptionRect());
            captionOnly_.reset();
        }
        break;
    case QEvent::WindowTitleChange:
        if (IsWin310) repaint(HasMainMenu() ? CaptionRect() : rect());
        break;
    case QEvent::WindowStateChange:
        // Back from maximised or minimised, the size is fixed again, as ToggleMaximized removed
        // the limits.
        if (IsWin310 && !isMaximized() && !isMinimized()) CreateFormWindow();
        update();
        break;
    default:
        break;
    }
    QMainWindow::changeEvent(e);
}

void TForm3D::paintEvent(QPaintEvent* e)
{
    if (!IsWin310 || isMinimized()) {
        QMainWindow::paintEvent(e);
        return;
    }
    QPainter canvas(this);
    // The short path is taken only if the damaged area lies wholly within the caption; anything
    // larger needs the full frame even during an activation.
    if (captionOnly_ && CaptionRect().contains(e->rect())) {
        PaintFrame(canvas, *captionOnly_);
        return;
    }
    PaintCaptionControls(canvas);
    PaintFrame(canvas, TFrameMode::Full);
}

// The sunken edge's bottom line runs along the menu bar's last row; it is
// drawn over the bar once the bar has painted itself.
bool TForm3D::eventFilter(QObject* watched, QEvent* e)
{
    QWidget* bar = menuWidget();
    if (IsWin310 && bar && watched == bar && e->type() == QEvent::Paint) {
        // Called directly, not sent, as sending would come back into this filter. The cast reaches
        // event(), which is public in QObject but protected in QWidget.
        static_cast<QObject*>(bar)->event(e);
        QPainter canvas(bar);
        // Shifts window coordinates onto the bar: with the bar at (4, 24), window point (4, 24)
        // falls on its own (0, 0).
        canvas.translate(-bar->pos());
        PaintFrame(canvas, TFrameMode::Full);
        // The bar has already painted; letting the event through would paint it again over the
        // frame.
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TForm3D::mousePressEvent(QMouseEvent* e)
{
    // During a menu move any button drops the window where it is, and the press does nothing else.
    if (moving_) {
        EndMove();
        return;
    }
    if (!IsWin310 || e->button() != Qt::LeftButton) {
        QMainWindow::mousePressEvent(e);
        return;
    }
    const TSystemMetrics& m = metrics();
    switch (const int code = NCHitTest(e->position().toPoint())) {
    case htCaption:
        // The window system is asked to do the move first; only if it refuses does the form follow
        // the pointer itself, until the button is released.
        if (!windowHandle() || !windowHandle()->startSystemMove()) {
            dragging_ = true;
            dragOffset_ = e->globalPosition().toPoint() - pos();
        }
        return;
    case htSysMenu:
        SystemMenu()->popup(mapToGlobal(QPoint(m.CXFrame, m.CYFrame + m.CYSize)));
        return;
    case htReduce:
    case htZoom:
        // A press only arms the box. The action waits for the release, so sliding off the box
        // before letting go cancels it.
        pressedButton_ = code;
        pressedInside_ = true;
        repaint(CaptionButtonRect(code));
        return;
    default:
        QMainWindow::mousePressEvent(e);
    }
}

void TForm3D::mouseMoveEvent(QMouseEvent* e)
{
    // Both kinds of move share dragOffset_, the pointer's distance from the window's corner.
    if (moving_ || dragging_) {
        move(e->globalPosition().toPoint() - dragOffset_);
        return;
    }
    if (pressedButton_ != htNowhere) {
        const QRect box = CaptionButtonRect(pressedButton_);
        const bool inside = box.contains(e->position().toPoint());
        // Repaints only when the pointer crosses the box's edge, not at each movement.
        if (inside != pressedInside_) {
            pressedInside_ = inside;
            repaint(box);
        }
        return;
    }
    QMainWindow::mouseMoveEvent(e);
}

void TForm3D::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragging_) {
        dragging_ = false;
        return;
    }
    if (pressedButton_ != htNowhere) {
        // The code is kept in a local because the members are cleared before the repaint, which
        // must no longer find the box held down.
        const int box = pressedButton_;
        const bool inside = CaptionButtonRect(box).contains(e->position().toPoint());
        pressedButton_ = htNowhere;
        pressedInside_ = false;
        repaint(CaptionButtonRect(box));
        if (inside) {
            if (box == htReduce) {
                showMinimized();
            } else {
                // Only htReduce and htZoom are ever armed, so this is the maximise box.
                ToggleMaximized();
            }
        }
        return;
    }
    QMainWindow::mouseReleaseEvent(e);
}

void TForm3D::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (IsWin310 && e->button() == Qt::LeftButton && (borderIcons_ & biMaximize)
        && NCHitTest(e->position().toPoint()) == htCaption) {
        ToggleMaximized();
        return;
    }
    // The base class passes a double click on to mousePressEvent, so the second of two quick
    // clicks on a caption box still counts as a press.
    QMainWindow::mouseDoubleClickEvent(e);
}

// Handles keys only during a menu move, when the keyboard is grabbed: Escape returns to the
// starting position, Enter keeps the current one, arrows shift by 8 pixels and other keys are
// swallowed.
void TForm3D::keyPressEvent(QKeyEvent* e)
{
    if (!moving_) {
        QMainWindow::keyPressEvent(e);
        return;
    }
    constexpr int step = 8;
    switch (e->key()) {
    case Qt::Key_Escape:
        move(moveOrigin_);
        EndMove();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        EndMove();
        break;
    case Qt::Key_Left: move(pos() + QPoint(-step, 0)); break;
    case Qt::Key_Right: move(pos() + QPoint(step, 0)); break;
    case Qt::Key_Up: move(pos() + QPoint(0, -step)); break;
    case Qt::Key_Down: move(pos() + QPoint(0, step)); break;
    default: break;
    }
}
