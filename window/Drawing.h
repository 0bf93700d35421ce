// Drawing in the platform's pixel conventions, for the components that paint
// themselves the old way (the 3-D frame, the percent meter).
#pragma once

class QColor;
class QPainter;
class QPoint;

namespace drawing {

// A line from a to b leaves out b, as the platform's line calls do. Only
// horizontal and vertical lines are drawn here.
void lineTo(QPainter& c, QPoint a, QPoint b, const QColor& colour);
// One-pixel outline of the pixels from (l, t) to just before (r, b).
void outline(QPainter& c, int l, int t, int r, int b, const QColor& colour);
// A solid triangle `rows` high centred on column cx, pointing down or up,
// its wide row at y.
void triangle(QPainter& c, int cx, int y, int rows, bool down, const QColor& colour);

}  // namespace drawing
