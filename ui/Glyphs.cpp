// Drawing the glyphs on a 16-pixel square.
#include "ui/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace docreg {

namespace {

// Turns a glyph value into an icon by painting it in code: glyphIcon makes a transparent square,
// draw picks the shapes for the glyph, and the finished pixmap becomes the icon. Coordinates are
// pixels from the square's top-left corner, so another size constant would crop or pad the shapes,
// not scale them.
const int kSize = 16;
const QColor kInk(0x20, 0x20, 0x20);
const QColor kPostInk(0x10, 0x80, 0x10);
const QColor kCancelInk(0xc0, 0x20, 0x20);

void triangle(QPainter& painter, QPointF a, QPointF b, QPointF c) {
    painter.drawPolygon(QPolygonF({a, b, c}));
}

void draw(QPainter& painter, Glyph glyph) {
    // The starting state is a solid fill without outline, so a shape covers just the coordinates
    // given; the stroked glyphs set their own pen first.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    switch (glyph) {
    case Glyph::First:
        painter.drawRect(QRectF(4, 3, 2, 10));
        triangle(painter, {12, 3}, {12, 13}, {6.5, 8});
        break;
    case Glyph::Prior:
        triangle(painter, {10.5, 3}, {10.5, 13}, {5, 8});
        break;
    case Glyph::Next:
        triangle(painter, {5.5, 3}, {5.5, 13}, {11, 8});
        break;
    case Glyph::Last:
        // First mirrored about x = 8: the bar's 4 to 6 becomes 10 to 12, and the tip's 6.5 becomes
        // 9.5.
        triangle(painter, {4, 3}, {4, 13}, {9.5, 8});
        painter.drawRect(QRectF(10, 3, 2, 10));
        break;
    case Glyph::Insert:
        painter.drawRect(QRectF(7, 3, 2, 10));
        painter.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Glyph::Delete:
        painter.drawRect(QRectF(3, 7, 10, 2));
        break;
    case Glyph::Edit:
        triangle(painter, {3, 11}, {13, 11}, {8, 5});
        break;
    case Glyph::Post:
        painter.setPen(QPen(kPostInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
        break;
    case Glyph::Cancel:
        painter.setPen(QPen(kCancelInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        painter.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    case Glyph::Refresh: {
        painter.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc
        // starts at the top, runs 270 degrees through the left and the bottom, and leaves the
        // upper right quarter open.
        painter.drawArc(QRectF(3.5, 3.5, 9, 9), 90 * 16, 270 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kInk);
        // The arrowhead sits on the arc's start at (8, 3.5) and points right, into the open
        // quarter.
        triangle(painter, {8, 1}, {8, 6.5}, {11.5, 3.75});
        break;
    }
    case Glyph::CurrentRow:
        triangle(painter, {5, 4}, {5, 12}, {10, 8});
        break;
    case Glyph::EditingRow:
        painter.drawRect(QRectF(7.5, 3, 1, 10));
        painter.drawRect(QRectF(5.5, 3, 5, 1));
        painter.drawRect(QRectF(5.5, 12, 5, 1));
        break;
    case Glyph::InsertingRow:
        painter.setPen(QPen(kInk, 1.4));
        painter.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        painter.drawLine(QPointF(4, 5.5), QPointF(12, 10.5));
        painter.drawLine(QPointF(4, 10.5), QPointF(12, 5.5));
        break;
    }
}

} // namespace

QIcon glyphIcon(Glyph glyph) {
    QPixmap pixmap(kSize, kSize);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, glyph);
    painter.end();
    return QIcon(pixmap);
}

} // namespace docreg
