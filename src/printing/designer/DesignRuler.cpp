/*
 * Draws a millimetre ruler along one edge of the design canvas and repaints it when the document,
 * its selection, the canvas zoom, or the canvas's place or size changes. Page millimetres become
 * ruler pixels through the canvas's own toWidget mapping, shifted by where the canvas lies
 * relative to the ruler in the window. The horizontal ruler shades the side margins and counts
 * across the printable width; the vertical ruler shades each band caption and counts again from
 * each band's top. Selected objects are shaded, and the point given to setMouse is drawn as a red
 * line.
 */
#include "printing/designer/DesignRuler.h"

#include "printing/designer/DesignCanvas.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace designer {

DesignRuler::DesignRuler(Qt::Orientation orientation, DesignCanvas* canvas, DesignDocument* document,
                         QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_canvas(canvas), m_doc(document),
      m_mouse(qQNaN(), qQNaN())
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(Thickness);
    else
        setFixedWidth(Thickness);
    // The pixel mapping depends on the canvas's offset from the ruler, so moves and resizes of the
    // canvas must trigger a repaint too; the event still goes on to the base filter.
    canvas->installEventFilter(this);
    connect(document, &DesignDocument::changed, this, qOverload<>(&QWidget::update));
    connect(document, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    connect(canvas, &DesignCanvas::zoomChanged, this, qOverload<>(&QWidget::update));
}

QSize DesignRuler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(200, Thickness) : QSize(Thickness, 200);
}

void DesignRuler::setMouse(const QPointF& pageMm)
{
    m_mouse = pageMm;
    update();
}

bool DesignRuler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

void DesignRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool horizontal = m_orientation == Qt::Horizontal;
    p.fillRect(rect(), QColor(0xee, 0xf2, 0xf6));
    // Where page millimetres fall on this ruler.
    const QPoint canvasOrigin = m_canvas->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    const double perMm = m_canvas->pixelsPerMm();
    // The same millimetre value is passed as both x and y so one lambda serves both orientations;
    // only the coordinate along this ruler is kept.
    const auto pixelOf = [&](double pageMm) {
        const QPointF at = m_canvas->toWidget(QPointF(pageMm, pageMm));
        return horizontal ? canvasOrigin.x() + at.x() : canvasOrigin.y() + at.y();
    };
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);

    // The spans the ruler counts: the band width across, each band down.
    struct Span
    {
        double fromMm, lengthMm;
    };
    QList<Span> spans;
    const report::PageMargins margins = m_doc->page().marginsMm();
    if (horizontal) {
        const double width = m_doc->page().paperSizeMm().width();
        // The count starts at the left margin, so 0 sits at the band's left edge; a 210 mm paper
        // with 10 mm margins gives a span of 190 mm starting at 10.
        spans.append({margins.left, width - margins.left - margins.right});
        p.fillRect(QRectF(QPointF(pixelOf(0), 0), QPointF(pixelOf(margins.left), height())),
                   QColor(0xd9, 0xe1, 0xe8));
        p.fillRect(QRectF(QPointF(pixelOf(width - margins.right), 0), QPointF(pixelOf(width), height())),
                   QColor(0xd9, 0xe1, 0xe8));
    } else {
        // Each band gets its own span starting at its top, so the vertical count restarts at 0 in
        // every band.
        for (const report::DesignBand& d : m_doc->layout().bands) {
            spans.append({d.rectMm.top(), d.rectMm.height()});
            p.fillRect(QRectF(QPointF(0, pixelOf(d.captionMm.top())),
                              QPointF(width(), pixelOf(d.captionMm.bottom()))),
                       QColor(0xd9, 0xe1, 0xe8));
        }
    }

    // The selected objects' extent.
    for (const report::ObjectRef& ref : m_doc->selection()) {
        // Normalized because an object's width or height can be negative, which would otherwise
        // shade an inverted rectangle.
        const QRectF r = m_doc->objectPageRect(ref).normalized();
        const QColor shade(0x1e, 0x6f, 0xd9, 45);
        if (horizontal)
            p.fillRect(QRectF(QPointF(pixelOf(r.left()), 0), QPointF(pixelOf(r.right()), height())), shade);
        else
            p.fillRect(QRectF(QPointF(0, pixelOf(r.top())), QPointF(width(), pixelOf(r.bottom()))), shade);
    }

    // Takes the smallest of 1, 2, 5 and 10 mm whose ticks lie at least 4 pixels apart, keeping 10
    // when none does; at 3 px/mm, 1 mm gives 3 px and 2 mm gives 6 px, so the step is 2.
    double step = 1; // a tick every step, with room between them
    for (double s : {1.0, 2.0, 5.0, 10.0}) {
        step = s;
        if (s * perMm >= 4)
            break;
    }
    const int length = horizontal ? width() : height();
    p.setPen(QColor(0x5b, 0x6b, 0x7c));
    for (const Span& span : spans) {
        // The 1e-6 stops rounding from losing the last tick; a 190 mm span with a 2 mm step gives
        // 95, so 96 ticks are drawn from 0 to 190.
        const int count = int(std::floor(span.lengthMm / step + 1e-6));
        for (int i = 0; i <= count; ++i) {
            const double mm = i * step;
            const double at = pixelOf(span.fromMm + mm);
            // Ticks more than 20 pixels beyond either end are skipped; the slack lets a label
            // beside a tick just off the edge still show.
            if (at < -20 || at > length + 20)
                continue;
            // Millimetres count from the span's start, so a tick is long (18 px) every 10 mm,
            // medium (8 px) every 5 mm and short (4 px) otherwise; the epsilon absorbs
            // floating-point error in the multiples.
            const bool ten = std::fmod(mm + 1e-6, 10.0) < 1e-3;
            const bool five = std::fmod(mm + 1e-6, 5.0) < 1e-3;
            const int tick = ten ? Thickness - 4 : five ? 8 : 4;
            if (horizontal)
                p.drawLine(QPointF(at, height() - tick), QPointF(at, height()));
            else
                p.drawLine(QPointF(width() - tick, at), QPointF(width(), at));
            // Every 10 mm except 0 is labelled; on the vertical ruler the text is turned by -90
            // degrees to run along it, and save and restore keep that transform from reaching
            // later ticks.
            if (ten && mm > 0) {
                const QString label = QString::number(int(std::lround(mm)));
                if (horizontal) {
                    p.drawText(QRectF(at + 2, 0, 30, 12), Qt::AlignLeft | Qt::AlignTop, label);
                } else {
                    p.save();
                    p.translate(1, at - 2);
                    p.rotate(-90);
                    p.drawText(QRectF(0, 0, 30, 12), Qt::AlignLeft | Qt::AlignTop, label);
                    p.restore();
                }
            }
        }
    }

    if (!std::isnan(m_mouse.x())) {
        p.setPen(QColor(0xd9, 0x30, 0x25));
        // The mouse point's x or y is used depending on the orientation.
        const double at = pixelOf(horizontal ? m_mouse.x() : m_mouse.y());
        if (horizontal)
            p.drawLine(QPointF(at, 0), QPointF(at, height()));
        else
            p.drawLine(QPointF(0, at), QPointF(width(), at));
    }
    // A border line along the edge that faces the canvas.
    p.setPen(QColor(0xb6, 0xc2, 0xcf));
    if (horizontal)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());
}

} // namespace designer
