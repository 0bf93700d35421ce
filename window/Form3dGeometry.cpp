// The frame form's sizes: the window around its client area, the caption's
// boxes and rectangles, and the hit test that keeps the frame from resizing.
#include "window/Form3dGeometry.h"

#include "window/Form3d.h"
#include "window/SysMetrics.h"

#include <QImage>

#include <algorithm>

namespace {

// The caption and menu-bar heights a form is designed with.
constexpr int kDesignCaption = 20;
constexpr int kDesignMenu = 18;

}  // namespace

const TSystemMetrics& form3d::metrics()
{
    Q_ASSERT(SystemMetrics);  // made with the application object
    return *SystemMetrics;
}

using form3d::metrics;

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
