// The frame form itself: its look, its system menu and its events.
#include "window/Form3d.h"

#include "window/Form3dGeometry.h"
#include "window/SysMetrics.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

using form3d::metrics;

namespace {

bool g_defaultClassic = false;

}  // namespace

TForm3D::TForm3D(QWidget* parent) : QMainWindow(parent), classic_(g_defaultClassic)
{
    ApplyBorderStyle();
}

void TForm3D::setDefaultClassicLook(bool on) { g_defaultClassic = on; }
bool TForm3D::defaultClassicLook() { return g_defaultClassic; }

bool TForm3D::classicLookRequested(const QStringList& arguments)
{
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
    if (windowFlags() == flags) return;
    const bool shown = isVisible();
    setWindowFlags(flags);  // hides the window
    if (shown) show();
}

QMenu* TForm3D::SystemMenu()
{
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
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showMaximized();
}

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
    if (e->type() == QEvent::Show) CreateFormWindow();
    return QMainWindow::event(e);
}

void TForm3D::changeEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ActivationChange:
        // Only the caption bar changes with activation.
        if (IsWin310 && !isMinimized()) {
            captionOnly_ = isActiveWindow() ? TFrameMode::Active : TFrameMode::Inactive;
            repaint(CaptionRect());
            captionOnly_.reset();
        }
        break;
    case QEvent::WindowTitleChange:
        if (IsWin310) repaint(HasMainMenu() ? CaptionRect() : rect());
        break;
    case QEvent::WindowStateChange:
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
        static_cast<QObject*>(bar)->event(e);
        QPainter canvas(bar);
        canvas.translate(-bar->pos());
        PaintFrame(canvas, TFrameMode::Full);
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TForm3D::mousePressEvent(QMouseEvent* e)
{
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
    if (moving_ || dragging_) {
        move(e->globalPosition().toPoint() - dragOffset_);
        return;
    }
    if (pressedButton_ != htNowhere) {
        const QRect box = CaptionButtonRect(pressedButton_);
        const bool inside = box.contains(e->position().toPoint());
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
        const int box = pressedButton_;
        const bool inside = CaptionButtonRect(box).contains(e->position().toPoint());
        pressedButton_ = htNowhere;
        pressedInside_ = false;
        repaint(CaptionButtonRect(box));
        if (inside) {
            if (box == htReduce) {
                showMinimized();
            } else {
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
    QMainWindow::mouseDoubleClickEvent(e);
}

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
