#include "core/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

namespace Icons {

namespace {

void draw(QPainter& p, Kind kind, const QColor& c)
{
    QPen pen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::Add:
        p.drawEllipse(QRectF(2, 2, 20, 20));
        p.drawLine(QPointF(12, 7), QPointF(12, 17));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        break;
    case Kind::Edit: {
        QPainterPath pencil;
        pencil.moveTo(5, 19);
        pencil.lineTo(6, 14);
        pencil.lineTo(16, 4);
        pencil.lineTo(20, 8);
        pencil.lineTo(10, 18);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.drawLine(QPointF(14, 6), QPointF(18, 10));
        p.drawLine(QPointF(4, 21), QPointF(20, 21));
        break;
    }
    case Kind::Delete:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(9, 6), QPointF(10, 3));
        p.drawLine(QPointF(10, 3), QPointF(14, 3));
        p.drawLine(QPointF(14, 3), QPointF(15, 6));
        p.drawRoundedRect(QRectF(6, 6, 12, 15), 2, 2);
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case Kind::Clean:
        p.drawRoundedRect(QRectF(4, 12, 16, 8), 2, 2);
        p.drawLine(QPointF(12, 12), QPointF(15, 3));
        p.drawLine(QPointF(8, 20), QPointF(9, 16));
        p.drawLine(QPointF(12, 20), QPointF(12, 16));
        p.drawLine(QPointF(16, 20), QPointF(15, 16));
        break;
    case Kind::Refresh: {
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(19, 3);
        head.lineTo(19.5, 9);
        head.lineTo(13.5, 8);
        p.drawPath(head);
        break;
    }
    case Kind::Print:
        p.drawRect(QRectF(7, 3, 10, 6));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case Kind::Preview:
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.drawLine(QPointF(14, 14), QPointF(21, 21));
        break;
    case Kind::Save:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.drawRect(QRectF(7, 3, 9, 6));
        p.drawRect(QRectF(7, 13, 10, 8));
        break;
    case Kind::Close:
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
        break;
    case Kind::Login:
        p.drawLine(QPointF(3, 12), QPointF(15, 12));
        p.drawLine(QPointF(11, 8), QPointF(15, 12));
        p.drawLine(QPointF(11, 16), QPointF(15, 12));
        p.drawLine(QPointF(14, 3), QPointF(20, 3));
        p.drawLine(QPointF(20, 3), QPointF(20, 21));
        p.drawLine(QPointF(20, 21), QPointF(14, 21));
        break;
    }
}

} // namespace

QIcon Make(Kind kind, const QColor& colour)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, kind, colour);
        p.end();
        icon.addPixmap(pixmap, QIcon::Normal);
        QPixmap disabled(pixmap.size());
        disabled.setDevicePixelRatio(scale);
        disabled.fill(Qt::transparent);
        QPainter d(&disabled);
        d.setRenderHint(QPainter::Antialiasing);
        draw(d, kind, QColor(0xa0, 0xa8, 0xb0));
        d.end();
        icon.addPixmap(disabled, QIcon::Disabled);
    }
    return icon;
}

QToolButton* FolderButton(QWidget* parent, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    return button;
}

} // namespace Icons
