#include "window/Percent.h"

#include "window/Drawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using drawing::lineTo;

namespace {

// A rectangle between two corners covers the pixels from the smaller
// coordinate up to just before the larger one: filled with `brush`, outlined
// one pixel wide with `pen`. Equal coordinates give nothing.
void rectangle(QPainter& c, QPoint p1, QPoint p2, const QColor& pen, const QColor& brush)
{
    const int l = std::min(p1.x(), p2.x()), r = std::max(p1.x(), p2.x());
    const int t = std::min(p1.y(), p2.y()), b = std::max(p1.y(), p2.y());
    if (r <= l || b <= t) return;
    const QRect area(l, t, r - l, b - t);
    c.fillRect(area, pen);
    if (area.width() > 2 && area.height() > 2) c.fillRect(area.adjusted(1, 1, -1, -1), brush);
}

// Rounds to the nearest integer, an exact half to the even neighbour.
int roundHalfEven(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

}  // namespace

TPERCENT::TPERCENT(QWidget* owner) : QWidget(owner)
{
    resize(90, 20);
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted
    setMouseTracking(true);                 // moves are reported without a button held
}

void TPERCENT::setPercentShaded(int value)
{
    percentShaded_ = static_cast<std::int16_t>(std::clamp(value, 0, 100));
    repaint();
}

void TPERCENT::setPercentColor(const QColor& value)
{
    percentColor_ = value;
    repaint();
}

void TPERCENT::setFont(const QFont& value)
{
    font_ = value;
    repaint();
}

void TPERCENT::setShowPercent(bool value)
{
    showPercent_ = value;
    repaint();
}

void TPERCENT::setCaption(std::string_view value)
{
    caption_ = value;
    repaint();
}

void TPERCENT::Paint(QPainter& canvas, int W, int H)
{
    const int P = percentShaded_;
    isHorizontal_ = W >= H;

    canvas.save();
    canvas.setClipRect(QRect(0, 0, W, H), canvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);

    // Sunken frame: gray on the left and top, white on the right and bottom.
    const QColor gray(128, 128, 128), white(255, 255, 255), black(0, 0, 0);
    lineTo(canvas, {0, H}, {0, 0}, gray);
    lineTo(canvas, {0, 0}, {W - 1, 0}, gray);
    lineTo(canvas, {W - 1, 0}, {W - 1, H - 1}, white);
    lineTo(canvas, {W - 1, H - 1}, {0, H - 1}, white);

    rectangle(canvas, {1, 1}, {W - 1, H - 1}, black, white);

    if (isHorizontal_) {
        const int right = roundHalfEven((W - 4) * (P / 100.0)) + 2;
        rectangle(canvas, {2, 2}, {right, H - 2}, percentColor_, percentColor_);
    } else {
        const int top = roundHalfEven((H - 4) * ((100 - P) / 100.0)) + 2;
        rectangle(canvas, {2, H - 2}, {W - 2, top}, percentColor_, percentColor_);
    }

    QString text;
    if (showPercent_) {
        surfaceFont_ = font_;
        surfaceFontApplied_ = true;
        text = QString::number(P) + QLatin1Char('%');
    } else {
        text = QString::fromStdString(caption_.str());
    }
    canvas.setFont(surfaceFontApplied_ ? surfaceFont_ : QWidget::font());
    const QFontMetrics fm = canvas.fontMetrics();
    const int x = (W - fm.horizontalAdvance(text)) / 2;
    const int y = (H - fm.height()) / 2;
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setPen(palette().color(QPalette::WindowText));
    canvas.drawText(x, y + fm.ascent(), text);

    canvas.restore();
}

void TPERCENT::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    Paint(canvas, width(), height());
}

void TPERCENT::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) clicked_ = true;
    const QPoint p = event->position().toPoint();
    if (onMouseDown_) onMouseDown_(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TPERCENT::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // A click is a left press and release both over the control.
    if (event->button() == Qt::LeftButton && clicked_) {
        clicked_ = false;
        if (rect().contains(p) && onClick_) onClick_(this);
    }
    if (onMouseUp_) onMouseUp_(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TPERCENT::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is no click of its own.
    clicked_ = false;
    if (event->button() == Qt::LeftButton && onDblClick_) onDblClick_(this);
    const QPoint p = event->position().toPoint();
    if (onMouseDown_) onMouseDown_(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TPERCENT::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (onMouseMove_) onMouseMove_(this, Qt::NoButton, event->modifiers(), p.x(), p.y());
}
