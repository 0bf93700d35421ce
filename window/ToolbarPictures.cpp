#include "window/ToolbarPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 18;

void page(QPainter& p, QColor fill = Qt::white)
{
    QPolygon sheet({{4, 1}, {11, 1}, {14, 4}, {14, 16}, {4, 16}});
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawPolygon(sheet);
    p.drawLine(11, 1, 11, 4);
    p.drawLine(11, 4, 14, 4);
}

void folder(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(230, 200, 60));
    p.drawPolygon(QPolygon({{1, 4}, {6, 4}, {7, 6}, {15, 6}, {15, 15}, {1, 15}}));
    p.setBrush(QColor(250, 225, 110));
    p.drawPolygon(QPolygon({{1, 15}, {4, 8}, {17, 8}, {15, 15}}));
}

void disk(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(40, 60, 150));
    p.drawRect(2, 2, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(5, 2, 7, 5);
    p.setBrush(QColor(180, 180, 180));
    p.drawRect(5, 10, 7, 5);
}

// A disc `d` pixels wide at (x, x), a bold letter in its middle.
void badge(QPainter& p, int x, int d, QColor fill, const char* family, int px, QColor ink, const char* letter)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawEllipse(x, x, d, d);
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(x, x, d + 1, d + 1), Qt::AlignCenter, letter);
}

void draw(QPainter& p, Picture pic)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (pic) {
    case Picture::New:
        page(p);
        p.setPen(QPen(QColor(220, 160, 0), 2));
        p.drawLine(7, 8, 11, 12);
        p.drawLine(11, 8, 7, 12);
        p.drawLine(9, 7, 9, 13);
        break;
    case Picture::Open:
        folder(p);
        break;
    case Picture::Save:
        disk(p);
        break;
    case Picture::Start:
        disk(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 150, 0));
        p.drawPolygon(QPolygon({{9, 6}, {17, 11}, {9, 16}}));
        break;
    case Picture::Delphi:
        badge(p, 2, 13, QColor(200, 40, 40), "Liberation Serif", 12, Qt::white, "D");
        break;
    case Picture::Append:
        page(p);
        p.setPen(QPen(QColor(0, 140, 0), 2));
        p.drawLine(9, 7, 9, 14);
        p.drawLine(6, 10, 12, 10);
        break;
    case Picture::Delete:
        page(p);
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(6, 7, 12, 13);
        p.drawLine(12, 7, 6, 13);
        break;
    case Picture::Print:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(5, 1, 8, 6);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(1, 7, 16, 7);
        p.setBrush(Qt::white);
        p.drawRect(4, 12, 10, 5);
        p.setPen(QColor(0, 160, 0));
        p.drawPoint(14, 9);
        break;
    case Picture::Help:
        badge(p, 1, 15, QColor(250, 240, 120), "Liberation Sans", 13, QColor(0, 0, 160), "?");
        break;
    }
}

// The classic disabled look: the glyph's shape in dark grey with a white
// highlight one pixel down and right.
QPixmap disabledFrom(const QPixmap& normal)
{
    QImage mask = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shape(mask.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb c = mask.pixel(x, y);
            if (qAlpha(c) > 0 && qGray(c) < 192) shape.setPixel(x, y, qRgba(128, 128, 128, 255));
        }
    QPixmap out(normal.size());
    out.fill(Qt::transparent);
    QPainter p(&out);
    QImage highlight = shape;
    for (int y = 0; y < highlight.height(); ++y)
        for (int x = 0; x < highlight.width(); ++x)
            if (qAlpha(highlight.pixel(x, y))) highlight.setPixel(x, y, qRgba(255, 255, 255, 255));
    p.drawImage(1, 1, highlight);
    p.drawImage(0, 0, shape);
    return out;
}

} // namespace

QIcon toolbarPicture(Picture pic)
{
    QPixmap normal(kSize, kSize);
    normal.fill(Qt::transparent);
    {
        QPainter p(&normal);
        draw(p, pic);
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabledFrom(normal), QIcon::Disabled);
    return icon;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.scale(size / 18.0, size / 18.0);
        draw(p, Picture::Save);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(9, 9, 8, 8);
        icon.addPixmap(pm);
    }
    return icon;
}
