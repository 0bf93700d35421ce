// The frame form's painting: its colours and caption font, the caption
// bitmaps, the frame and the caption bar.
#include "window/Form3d.h"

#include "window/Drawing.h"
#include "window/Form3dGeometry.h"
#include "window/SysMetrics.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>

using drawing::lineTo;
using drawing::outline;
using drawing::triangle;
using form3d::metrics;

namespace {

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
