/*
 * Draws the design view. The page is rendered into a cached image (m_page) at the current
 * pixels-per-millimetre, and the cache is rebuilt only after a zoom, grid or document change. Each
 * paint copies that image onto the desk colour, then draws the band and object selection, the
 * hover frame, the rubber band and the insert-tool ghost over it in widget pixels. updateSize
 * keeps the widget's fixed size in step with the zoom and the viewport and places m_origin, which
 * toPage and toWidget use for every conversion. A selection change only repaints, because nothing
 * of the selection is in the cached image.
 */
#include "printing/designer/DesignCanvas.h"

#include "printing/report/ReportDesignView.h"
#include "printing/report/ReportStyle.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using report::ObjectRef;
using report::TemplateObject;

namespace designer {

namespace {

const QColor Desk(0x8a, 0x96, 0xa3);
const QColor SelectionBlue(0x1e, 0x6f, 0xd9);
const QColor HoverBlue(0x7f, 0xb2, 0xf0);

} // namespace

DesignCanvas::DesignCanvas(DesignDocument* document, QWidget* parent) : QWidget(parent), m_doc(document)
{
    // paintEvent fills the whole exposed rectangle with the desk colour first, so Qt does not need
    // to clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers mouseMoveEvent with no button held, which feeds the hover frame, the
    // cursor shape and mouseMovedTo.
    setMouseTracking(true);
    // A document change can alter the page size as well as its contents, so both the cached image
    // and the widget size are redone.
    connect(m_doc, &DesignDocument::changed, this, [this] {
        invalidatePage();
        updateSize();
    });
    // The selection is painted over the cached page on every paint, so a plain repaint is enough
    // here.
    connect(m_doc, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateSize();
}

void DesignCanvas::setViewportSize(const QSize& size)
{
    m_viewport = size;
    updateSize();
}

void DesignCanvas::updateSize()
{
    const QSize page = sizeAt(m_zoom);
    const QSize size = page.expandedTo(m_viewport);
    // The page is centred across any width left over and always starts Gap pixels from the top;
    // for example, a 1000 px viewport and an 842 px page (gaps included) give x = 24 + 79 = 103,
    // using integer division.
    m_origin = QPointF(Gap + (size.width() - page.width()) / 2, Gap);
    setFixedSize(size);
    update();
}

double DesignCanvas::pixelsPerMm() const
{
    // logicalDpiX / 25.4 converts dots per inch to pixels per millimetre; at 96 dpi and zoom 1
    // this is about 3.78.
    return m_zoom * logicalDpiX() / 25.4;
}

QSize DesignCanvas::sizeAt(double zoom) const
{
    // Computed from the argument rather than m_zoom, so callers can ask for the size at a zoom
    // before switching to it. For example, a 210 mm width at 96 dpi and zoom 1 gives ceil(793.7) =
    // 794, plus 48 = 842.
    const double perMm = zoom * logicalDpiX() / 25.4;
    const QSizeF page = m_doc->layout().pageMm;
    return QSize(int(std::ceil(page.width() * perMm)) + 2 * Gap,
                 int(std::ceil(page.height() * perMm)) + 2 * Gap);
}

void DesignCanvas::setZoom(double zoom)
{
    // After clamping, a request equal to the current zoom does nothing and emits nothing, so
    // repeated steps at either limit stay silent.
    zoom = std::clamp(zoom, 0.2, 8.0);
    if (std::abs(zoom - m_zoom) < 1e-9)
        return;
    m_zoom = zoom;
    invalidatePage();
    updateSize();
    emit zoomChanged(m_zoom);
}

QPointF DesignCanvas::toPage(const QPointF& widget) const
{
    // This is the inverse of toWidget: subtract the page origin, then divide by the scale.
    return (widget - m_origin) / pixelsPerMm();
}

QPointF DesignCanvas::toWidget(const QPointF& pageMm) const
{
    return m_origin + pageMm * pixelsPerMm();
}

QRectF DesignCanvas::toWidget(const QRectF& pageMm) const
{
    // Only the top-left corner gets the origin offset; the size is just scaled.
    return QRectF(toWidget(pageMm.topLeft()), pageMm.size() * pixelsPerMm());
}

void DesignCanvas::setShowGrid(bool show)
{
    if (show == m_showGrid)
        return;
    m_showGrid = show;
    invalidatePage();
}

void DesignCanvas::setInsertTool(std::optional<NewObject> tool)
{
    m_tool = tool;
    setCursor(m_tool ? Qt::CrossCursor : Qt::ArrowCursor);
    update();
    emit insertToolChanged();
}

double DesignCanvas::snap(double mm) const
{
    // Rounds to the nearest multiple of GridMm only while snapping is on; halves round away from
    // zero.
    return m_snap ? std::round(mm / GridMm) * GridMm : mm;
}

void DesignCanvas::invalidatePage()
{
    // Rendering waits for the next paintEvent, so several changes before a paint cost a single
    // render.
    m_pageValid = false;
    update();
}

// ---------------------------------------------------------------------------
// Drawing

void DesignCanvas::renderPage()
{
    const double perMm = pixelsPerMm();
    const qreal ratio = devicePixelRatioF();
    const QSizeF pageMm = m_doc->layout().pageMm;
    const QSize size(int(std::ceil(pageMm.width() * perMm)), int(std::ceil(pageMm.height() * perMm)));
    // The image is allocated in device pixels, and its ratio is set so that painting in logical
    // units stays sharp on high-DPI screens.
    m_page = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
    m_page.setDevicePixelRatio(ratio);
    m_page.fill(Qt::white);
    QPainter p(&m_page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // From here on, drawing coordinates are millimetres on the page.
    p.scale(perMm, perMm);
    const report::TemplatePage& page = m_doc->page();
    // DrawDesignPage calls this back to paint beneath the objects. The transform is reset because
    // drawGrid multiplies by the scale itself.
    report::DrawDesignPage(p, page, m_doc->layout(), [this](QPainter& under) {
        if (!m_showGrid)
            return;
        under.resetTransform();
        drawGrid(under);
    });

    // What the paper does not show but the designer must: hidden objects
    // faintly, and the place of every text or picture without a frame.
    QPen outline(QColor(0xa8, 0xb6, 0xc4));
    // A cosmetic pen stays one pixel wide in spite of the millimetre scale.
    outline.setCosmetic(true);
    outline.setWidth(1);
    outline.setStyle(Qt::DotLine);
    for (const report::DesignBand& d : m_doc->layout().bands) {
        const report::TemplateBand& band = page.bands.at(d.band);
        const report::FontSpec font = report::BandFont(page, band);
        for (const TemplateObject& o : band.objects) {
            // Invisible objects are drawn again here at 35% opacity, offset by their band's
            // position on the page.
            if (!o.visible()) {
                p.setOpacity(0.35);
                report::DrawTemplateObject(p, o, font, d.rectMm.topLeft());
                p.setOpacity(1);
            }
            const report::ObjectKind kind = o.kind();
            if (kind != report::ObjectKind::Memo && kind != report::ObjectKind::Picture)
                continue;
            // Objects whose Frame.Typ attribute is 15 get no dotted outline.
            if ((o.attributes.value(u"Frame.Typ").trimmed() == QLatin1String("15")))
                continue;
            p.setPen(outline);
            p.setBrush(Qt::NoBrush);
            p.drawRect(o.rectMm().translated(d.rectMm.topLeft()).normalized());
        }
    }
    p.end();
    m_pageValid = true;
}

void DesignCanvas::drawGrid(QPainter& painter)
{
    const double perMm = pixelsPerMm();
    // The finest step of the snap grid that still leaves room between dots.
    double step = GridMm;
    // Takes the first step whose on-screen spacing reaches 7 px, or 10 mm if none does. For
    // example, at 3.78 px/mm: 0.5 mm gives 1.9 px, 1 mm gives 3.8 px, 2.5 mm gives 9.45 px, so the
    // step is 2.5.
    for (double s : {0.5, 1.0, 2.5, 5.0, 10.0}) {
        step = s;
        if (s * perMm >= 7)
            break;
    }
    QList<QPointF> fine, coarse;
    for (const report::DesignBand& d : m_doc->layout().bands) {
        const QRectF r = d.rectMm;
        // The epsilon keeps a band whose size is an exact multiple of the step from losing its
        // last row to rounding. Counting from 1 puts no dots on a band's top or left edge.
        const int columns = int(std::floor(r.width() / step + 1e-6));
        const int rows = int(std::floor(r.height() / step + 1e-6));
        for (int j = 1; j <= rows; ++j) {
            for (int i = 1; i <= columns; ++i) {
                const double xMm = i * step, yMm = j * step;
                const QPointF at((r.left() + xMm) * perMm, (r.top() + yMm) * perMm);
                // A dot is major when both offsets are multiples of 5 mm, measured from the band's
                // corner, so the coarse pattern restarts in each band.
                const bool major = std::fmod(xMm + 1e-6, 5.0) < 1e-3 && std::fmod(yMm + 1e-6, 5.0) < 1e-3;
                (major ? coarse : fine) << at;
            }
        }
    }
    // Antialiasing is off so that one-pixel dots stay crisp rather than smeared.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(0xcc, 0xd6, 0xe0));
    pen.setWidth(1);
    painter.setPen(pen);
    painter.drawPoints(fine.constData(), int(fine.size()));
    pen.setColor(QColor(0x9c, 0xad, 0xbf));
    pen.setWidth(1);
    painter.setPen(pen);
    painter.drawPoints(coarse.constData(), int(coarse.size()));
}

QList<QPointF> DesignCanvas::handlePoints(const ObjectRef& ref) const
{
    const TemplateObject* o = m_doc->object(ref);
    if (!o)
        return {};
    const QRectF r = m_doc->objectPageRect(ref);
    // Line ends come from the unnormalised rectangle, so handle 0 stays the start point even when
    // the width or height is negative.
    if (isLine(o))
        return {toWidget(r.topLeft()), toWidget(QPointF(r.x() + r.width(), r.y() + r.height()))};
    // Boxes use the normalised rectangle. Even indexes are the corners and odd indexes are the
    // edge midpoints, matching the cursor table in updateCursor.
    const QRectF w = toWidget(r.normalized());
    const double cx = w.center().x(), cy = w.center().y();
    return {w.topLeft(),     QPointF(cx, w.top()),    w.topRight(),   QPointF(w.right(), cy),
            w.bottomRight(), QPointF(cx, w.bottom()), w.bottomLeft(), QPointF(w.left(), cy)};
}

void DesignCanvas::drawSelection(QPainter& painter)
{
    const QList<ObjectRef>& selection = m_doc->selection();
    painter.setRenderHint(QPainter::Antialiasing, false);

    // A selected band gets a thick frame inset 1 px on its caption, a dashed outline and a 24×6 px
    // grip centred on its lower edge.
    const int band = m_doc->selectedBand();
    if (band >= 0) {
        QPen pen(SelectionBlue);
        pen.setWidth(2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toWidget(m_doc->bandCaptionMm(band)).toRect().adjusted(1, 1, -1, -1));
        pen.setWidth(1);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        const QRect r = toWidget(m_doc->bandRectMm(band)).toRect();
        painter.drawRect(r);
        // The grip of the lower edge.
        painter.setPen(SelectionBlue);
        painter.setBrush(Qt::white);
        painter.drawRect(QRect(r.center().x() - 12, r.bottom() - 3, 24, 6));
    }

    // The hover frame shows only while idle with no insert tool, and only for an unselected
    // object, using the same pixel tolerance as clicks.
    if (m_hover && m_mode == Mode::None && !m_tool) {
        const ObjectRef under = m_doc->objectAt(m_hoverPage, GripPixels / pixelsPerMm());
        if (under.isValid() && !selection.contains(under)) {
            QPen pen(HoverBlue);
            pen.setWidth(1);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(
                toWidget(m_doc->objectPageRect(under).normalized()).toRect().adjusted(-1, -1, 1, 1));
        }
    }

    for (qsizetype i = 0; i < selection.size(); ++i) {
        const ObjectRef& ref = selection.at(i);
        const TemplateObject* o = m_doc->object(ref);
        if (!o)
            continue;
        QPen pen(SelectionBlue);
        pen.setWidth(1);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRect r = toWidget(m_doc->objectPageRect(ref).normalized()).toRect().adjusted(-2, -2, 2, 2);
        if (!isLine(o))
            painter.drawRect(r);
        const bool single = selection.size() == 1;
        const QList<QPointF> handles = handlePoints(ref);
        for (int h = 0; h < handles.size(); ++h) {
            // With several objects selected, the edge midpoints are skipped; lines have only
            // handles 0 and 1, so both are kept.
            if (!single && h % 2 == 1 && !isLine(o))
                continue; // several selected: corners only
            const QPointF c = handles.at(h);
            // The box is centred on the rounded point; with HandleSize 7 it spans from 3 px before
            // to 3 px after it.
            QRect box(int(std::lround(c.x())) - HandleSize / 2, int(std::lround(c.y())) - HandleSize / 2,
                      HandleSize, HandleSize);
            painter.setPen(SelectionBlue);
            // The first selected, to which the others align, has filled handles.
            painter.setBrush(i == 0 && !single ? QBrush(SelectionBlue) : QBrush(Qt::white));
            painter.drawRect(box);
        }
    }

    // m_rubber is kept in page millimetres and converted here.
    if (m_mode == Mode::Rubber && !m_rubber.isNull()) {
        QPen pen(SelectionBlue);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(QColor(0x1e, 0x6f, 0xd9, 30));
        painter.drawRect(toWidget(m_rubber.normalized()));
    }

    if (m_tool && m_hover) {
        const int band = m_doc->bandAt(m_hoverPage);
        if (band >= 0) {
            const QRectF inBand = m_doc->bandRectMm(band);
            QPointF at = m_hoverPage - inBand.topLeft();
            // The offset within the band is clamped at zero and snapped exactly as mousePressEvent
            // does when placing, so the ghost shows where the object will land.
            at = QPointF(snap(std::max(0.0, at.x())), snap(std::max(0.0, at.y())));
            const QSizeF size = newObjectSize(*m_tool);
            QPen pen(SelectionBlue);
            pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            painter.setBrush(QColor(0x1e, 0x6f, 0xd9, 25));
            const QRectF ghost(at + inBand.topLeft(), size);
            // A new object with no height is shown as a horizontal line rather than an empty box.
            if (size.height() <= 0)
                painter.drawLine(toWidget(ghost.topLeft()), toWidget(ghost.topRight()));
            else
                painter.drawRect(toWidget(ghost));
        }
    }
}

void DesignCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Desk);
    // The page is re-rendered lazily, only when something has invalidated it.
    if (!m_pageValid)
        renderPage();
    const QPoint origin = m_origin.toPoint();
    // Dividing out the device pixel ratio gives the page size in widget pixels, which the shadow
    // and the hint text need.
    const QSize logical = (QSizeF(m_page.size()) / m_page.devicePixelRatio()).toSize();
    // The translucent rectangle offset by 4 px forms the page's drop shadow.
    painter.fillRect(QRect(origin + QPoint(4, 4), logical), QColor(0, 0, 0, 60));
    painter.drawImage(origin, m_page);
    // An empty page gets a hint on how to add bands.
    if (m_doc->page().bands.isEmpty()) {
        painter.setPen(QColor(0x52, 0x60, 0x6d));
        painter.drawText(QRect(origin, logical).adjusted(20, 40, -20, 0),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("这一页还没有区域。\n请从菜单“插入 → "
                                        "区域”加入报表标题、明细行等，再在区域里放置文本、图片和线条。"));
    }
    drawSelection(painter);
}

} // namespace designer
