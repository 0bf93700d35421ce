#include "window/Drawing.h"

#include <QColor>
#include <QPainter>
#include <QPoint>
#include <QRect>

void drawing::lineTo(QPainter& c, QPoint a, QPoint b, const QColor& colour)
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

void drawing::outline(QPainter& c, int l, int t, int r, int b, const QColor& colour)
{
    if (r <= l || b <= t) return;
    c.fillRect(QRect(l, t, r - l, 1), colour);
    c.fillRect(QRect(l, b - 1, r - l, 1), colour);
    c.fillRect(QRect(l, t, 1, b - t), colour);
    c.fillRect(QRect(r - 1, t, 1, b - t), colour);
}

void drawing::triangle(QPainter& c, int cx, int y, int rows, bool down, const QColor& colour)
{
    for (int k = 0; k < rows; ++k) {
        const int half = rows - 1 - k;
        c.fillRect(QRect(cx - half, down ? y + k : y - k, 2 * half + 1, 1), colour);
    }
}
