/*
 * Builds the designer's tool icons by painting vector shapes with QPainter on a 24 × 24 unit
 * canvas, rather than loading image files. Make paints the same drawing at two device pixel ratios
 * so the icon stays sharp on dense screens, and draw picks the shapes for each kind. Paired kinds
 * (undo and redo, the four align kinds, same width and height, zoom in and out) reuse one drawing,
 * mirrored, rotated or with one stroke added. Ink and Grey are the two shared colours.
 */
#include "printing/designer/DesignIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace DesignIcons {

namespace {

// Ink is used for the main strokes, Grey for guide bars and frames.
const QColor Ink(0x2b, 0x6c, 0xb0);
const QColor Grey(0x7b, 0x8b, 0x9a);

// Draws two short strokes from the tip, each 4 units back along the direction from `from` and 3
// units to one side; when the two points coincide there is no direction, so nothing is drawn.
void arrowHead(QPainter& p, QPointF tip, QPointF from)
{
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return;
    const QPointF u = d / length, n(-u.y(), u.x());
    p.drawLine(tip, tip - u * 4 + n * 3);
    p.drawLine(tip, tip - u * 4 - n * 3);
}

// Two blocks lined up against a bar: the bar on the left (vertical) or top.
void alignBlocks(QPainter& p, bool vertical, bool far)
{
    // The picture is drawn for a bar on the left. Shifting by 24 and turning a quarter turn moves
    // the bar to the top, and mirroring x to 24 − x moves it to the far side, so all four align
    // kinds share one drawing.
    p.save();
    if (!vertical) {
        p.translate(24, 0);
        p.rotate(90);
    }
    if (far) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(Grey, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 3), QPointF(4, 21));
    p.setPen(QPen(Ink, 1.6));
    p.setBrush(QColor(0xd6, 0xe6, 0xf7));
    p.drawRect(QRectF(6.5, 5, 13, 5));
    p.drawRect(QRectF(6.5, 14, 8, 5));
    // Restoring hands the caller back its own pen, brush and transform.
    p.restore();
}

void draw(QPainter& p, Kind kind)
{
    // Default pen with round caps and joins; cases that need another pen set their own.
    QPen pen(Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::Undo:
    case Kind::Redo: {
        p.save();
        // Redo is undo mirrored, with x becoming 24 − x.
        if (kind == Kind::Redo) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        QPainterPath path;
        path.moveTo(5, 9);
        path.lineTo(15, 9);
        path.cubicTo(22, 9, 22, 20, 15, 20);
        path.lineTo(9, 20);
        p.drawPath(path);
        // The head sits at the path's start and points left, since `from` lies to its right.
        arrowHead(p, QPointF(5, 9), QPointF(10, 9));
        p.restore();
        break;
    }
    case Kind::Text: {
        p.drawRect(QRectF(3, 3, 18, 18));
        QFont font;
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case Kind::Picture: {
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        QPainterPath hills;
        hills.moveTo(4, 19);
        hills.lineTo(10, 11);
        hills.lineTo(14, 16);
        hills.lineTo(16, 13);
        hills.lineTo(20, 19);
        p.drawPath(hills);
        p.drawEllipse(QRectF(14.5, 6.5, 3.5, 3.5));
        break;
    }
    case Kind::Line:
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    case Kind::Rectangle:
        p.setBrush(QColor(0xd6, 0xe6, 0xf7));
        p.drawRect(QRectF(3, 6, 18, 12));
        break;
    case Kind::Copy:
        p.drawRoundedRect(QRectF(3, 3, 12, 14), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(9, 7, 12, 14), 1.5, 1.5);
        break;
    case Kind::Paste:
        p.drawRoundedRect(QRectF(4, 5, 16, 16), 2, 2);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(8, 2.5, 8, 5), 1.5, 1.5);
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(14, 16));
        break;
    case Kind::AlignLeft:
        alignBlocks(p, true, false);
        break;
    case Kind::AlignRight:
        alignBlocks(p, true, true);
        break;
    case Kind::AlignTop:
        alignBlocks(p, false, false);
        break;
    case Kind::AlignBottom:
        alignBlocks(p, false, true);
        break;
    case Kind::SameWidth:
    case Kind::SameHeight: {
        p.save();
        // Same height is same width turned a quarter turn, so the two bars lie horizontal.
        if (kind == Kind::SameHeight) {
            p.translate(24, 0);
            p.rotate(90);
        }
        p.setPen(QPen(Grey, 1.6));
        p.drawLine(QPointF(4, 3), QPointF(4, 21));
        p.drawLine(QPointF(20, 3), QPointF(20, 21));
        p.setPen(pen);
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        arrowHead(p, QPointF(6, 12), QPointF(18, 12));
        arrowHead(p, QPointF(18, 12), QPointF(6, 12));
        p.restore();
        break;
    }
    case Kind::Grid:
        p.setPen(QPen(Ink, 2.4, Qt::SolidLine, Qt::RoundCap));
        // A 3 × 3 grid of dots at 5, 12 and 19 units on each axis.
        for (int y = 5; y <= 19; y += 7) {
            for (int x = 5; x <= 19; x += 7)
                p.drawPoint(QPointF(x, y));
        }
        break;
    case Kind::Snap:
        p.setPen(QPen(Grey, 2.2, Qt::SolidLine, Qt::RoundCap));
        for (int y = 5; y <= 19; y += 7) {
            for (int x = 5; x <= 19; x += 7)
                p.drawPoint(QPointF(x, y));
        }
        p.setPen(QPen(Ink, 1.8));
        p.setBrush(QColor(0xd6, 0xe6, 0xf7));
        // Snap is the dot grid with a block lying on its dots.
        p.drawRect(QRectF(5, 5, 14, 7));
        break;
    case Kind::ZoomIn:
    case Kind::ZoomOut:
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        // The vertical stroke turns the minus into a plus.
        if (kind == Kind::ZoomIn)
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
        break;
    case Kind::FitWidth:
        p.setPen(QPen(Grey, 1.6));
        p.drawRect(QRectF(6, 3, 12, 18));
        p.setPen(pen);
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
        arrowHead(p, QPointF(2, 12), QPointF(10, 12));
        arrowHead(p, QPointF(22, 12), QPointF(14, 12));
        break;
    }
}

} // namespace

// Each pixmap is 24 × 24 logical units, so at ratio 2 it has 48 × 48 pixels while the drawing
// coordinates stay the same. The painter ends before the pixmap goes into the icon, so painting is
// finished.
QIcon Make(Kind kind)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(24, 24) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, kind);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace DesignIcons
