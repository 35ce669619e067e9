#include "printing/designer/DesignCanvas.h"

#include "printing/report/ReportDesignView.h"
#include "printing/report/ReportStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using report::ObjectRef;
using report::TemplateObject;

namespace designer {

namespace {

const QColor Desk(0x8a, 0x96, 0xa3);
const QColor SelectionBlue(0x1e, 0x6f, 0xd9);
const QColor HoverBlue(0x7f, 0xb2, 0xf0);
constexpr int HandleSize = 7;
constexpr int GripPixels = 4; // how near a band's lower edge the mouse must be

bool isLine(const TemplateObject* o)
{
    return o && o->kind() == report::ObjectKind::Line;
}

} // namespace

DesignCanvas::DesignCanvas(DesignDocument* document, QWidget* parent) : QWidget(parent), m_doc(document)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    connect(m_doc, &DesignDocument::changed, this, [this] {
        invalidatePage();
        updateSize();
    });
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
    m_origin = QPointF(Gap + (size.width() - page.width()) / 2, Gap);
    setFixedSize(size);
    update();
}

double DesignCanvas::pixelsPerMm() const
{
    return m_zoom * logicalDpiX() / 25.4;
}

QSize DesignCanvas::sizeAt(double zoom) const
{
    const double perMm = zoom * logicalDpiX() / 25.4;
    const QSizeF page = m_doc->layout().pageMm;
    return QSize(int(std::ceil(page.width() * perMm)) + 2 * Gap,
                 int(std::ceil(page.height() * perMm)) + 2 * Gap);
}

void DesignCanvas::setZoom(double zoom)
{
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
    return (widget - m_origin) / pixelsPerMm();
}

QPointF DesignCanvas::toWidget(const QPointF& pageMm) const
{
    return m_origin + pageMm * pixelsPerMm();
}

QRectF DesignCanvas::toWidget(const QRectF& pageMm) const
{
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
    return m_snap ? std::round(mm / GridMm) * GridMm : mm;
}

void DesignCanvas::invalidatePage()
{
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
    m_page = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
    m_page.setDevicePixelRatio(ratio);
    m_page.fill(Qt::white);
    QPainter p(&m_page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(perMm, perMm);
    const report::TemplatePage& page = m_doc->page();
    report::DrawDesignPage(p, page, m_doc->layout(), [this](QPainter& under) {
        if (!m_showGrid)
            return;
        under.resetTransform();
        drawGrid(under);
    });

    // What the paper does not show but the designer must: hidden objects
    // faintly, and the place of every text or picture without a frame.
    QPen outline(QColor(0xa8, 0xb6, 0xc4));
    outline.setCosmetic(true);
    outline.setWidth(1);
    outline.setStyle(Qt::DotLine);
    for (const report::DesignBand& d : m_doc->layout().bands) {
        const report::TemplateBand& band = page.bands.at(d.band);
        const report::FontSpec font = report::BandFont(page, band);
        for (const TemplateObject& o : band.objects) {
            if (!o.visible()) {
                p.setOpacity(0.35);
                report::DrawTemplateObject(p, o, font, d.rectMm.topLeft());
                p.setOpacity(1);
            }
            const report::ObjectKind kind = o.kind();
            if (kind != report::ObjectKind::Memo && kind != report::ObjectKind::Picture)
                continue;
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
    for (double s : {0.5, 1.0, 2.5, 5.0, 10.0}) {
        step = s;
        if (s * perMm >= 7)
            break;
    }
    QList<QPointF> fine, coarse;
    for (const report::DesignBand& d : m_doc->layout().bands) {
        const QRectF r = d.rectMm;
        const int columns = int(std::floor(r.width() / step + 1e-6));
        const int rows = int(std::floor(r.height() / step + 1e-6));
        for (int j = 1; j <= rows; ++j) {
            for (int i = 1; i <= columns; ++i) {
                const double xMm = i * step, yMm = j * step;
                const QPointF at((r.left() + xMm) * perMm, (r.top() + yMm) * perMm);
                const bool major = std::fmod(xMm + 1e-6, 5.0) < 1e-3 && std::fmod(yMm + 1e-6, 5.0) < 1e-3;
                (major ? coarse : fine) << at;
            }
        }
    }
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
    if (isLine(o))
        return {toWidget(r.topLeft()), toWidget(QPointF(r.x() + r.width(), r.y() + r.height()))};
    const QRectF w = toWidget(r.normalized());
    const double cx = w.center().x(), cy = w.center().y();
    return {w.topLeft(),     QPointF(cx, w.top()),    w.topRight(),   QPointF(w.right(), cy),
            w.bottomRight(), QPointF(cx, w.bottom()), w.bottomLeft(), QPointF(w.left(), cy)};
}

void DesignCanvas::drawSelection(QPainter& painter)
{
    const QList<ObjectRef>& selection = m_doc->selection();
    painter.setRenderHint(QPainter::Antialiasing, false);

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
            if (!single && h % 2 == 1 && !isLine(o))
                continue; // several selected: corners only
            const QPointF c = handles.at(h);
            QRect box(int(std::lround(c.x())) - HandleSize / 2, int(std::lround(c.y())) - HandleSize / 2,
                      HandleSize, HandleSize);
            painter.setPen(SelectionBlue);
            // The first selected, to which the others align, has filled handles.
            painter.setBrush(i == 0 && !single ? QBrush(SelectionBlue) : QBrush(Qt::white));
            painter.drawRect(box);
        }
    }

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
            at = QPointF(snap(std::max(0.0, at.x())), snap(std::max(0.0, at.y())));
            const QSizeF size = newObjectSize(*m_tool);
            QPen pen(SelectionBlue);
            pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            painter.setBrush(QColor(0x1e, 0x6f, 0xd9, 25));
            const QRectF ghost(at + inBand.topLeft(), size);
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
    if (!m_pageValid)
        renderPage();
    const QPoint origin = m_origin.toPoint();
    const QSize logical = (QSizeF(m_page.size()) / m_page.devicePixelRatio()).toSize();
    painter.fillRect(QRect(origin + QPoint(4, 4), logical), QColor(0, 0, 0, 60));
    painter.drawImage(origin, m_page);
    if (m_doc->page().bands.isEmpty()) {
        painter.setPen(QColor(0x52, 0x60, 0x6d));
        painter.drawText(QRect(origin, logical).adjusted(20, 40, -20, 0),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         QStringLiteral("这一页还没有区域。\n请从菜单“插入 → "
                                        "区域”加入报表标题、明细行等，再在区域里放置文本、图片和线条。"));
    }
    drawSelection(painter);
}

// ---------------------------------------------------------------------------
// Mouse

bool DesignCanvas::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // What a narrow cell cannot show: the object's name and its whole text.
    const auto* help = static_cast<QHelpEvent*>(event);
    const ObjectRef under = m_doc->objectAt(toPage(help->pos()), GripPixels / pixelsPerMm());
    const TemplateObject* o = m_doc->object(under);
    if (!o) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QString tip = QStringLiteral("<b>%1</b>").arg(o->name().toHtmlEscaped());
    QString text = o->text();
    if (text.size() > 300)
        text = text.left(300) + QStringLiteral("…");
    if (!text.isEmpty())
        tip += QStringLiteral("<br>") + text.toHtmlEscaped()
                                            .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
                                            .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

int DesignCanvas::handleAt(const QPointF& widget) const
{
    if (m_doc->selection().size() != 1)
        return -1;
    const QList<QPointF> handles = handlePoints(m_doc->selection().first());
    for (int h = 0; h < handles.size(); ++h) {
        const QPointF d = handles.at(h) - widget;
        if (std::abs(d.x()) <= HandleSize / 2 + 2 && std::abs(d.y()) <= HandleSize / 2 + 2)
            return h;
    }
    return -1;
}

int DesignCanvas::bandEdgeAt(const QPointF& widget) const
{
    for (const report::DesignBand& d : m_doc->layout().bands) {
        // Mostly inside the band: just below it is the next band's caption.
        const QRectF r = toWidget(d.rectMm);
        if (widget.x() >= r.left() && widget.x() <= r.right() && widget.y() >= r.bottom() - GripPixels &&
            widget.y() <= r.bottom() + 1.5)
            return d.band;
    }
    return -1;
}

void DesignCanvas::updateCursor(const QPointF& widget)
{
    if (m_tool) {
        setCursor(Qt::CrossCursor);
        return;
    }
    const int handle = handleAt(widget);
    if (handle >= 0) {
        if (isLine(m_doc->object(m_doc->selection().first()))) {
            setCursor(Qt::SizeAllCursor);
            return;
        }
        static const Qt::CursorShape shapes[] = {
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        setCursor(shapes[handle]);
        return;
    }
    const QPointF page = toPage(widget);
    const ObjectRef under = m_doc->objectAt(page, GripPixels / pixelsPerMm());
    if (under.isValid()) {
        setCursor(m_doc->selection().contains(under) ? Qt::SizeAllCursor : Qt::PointingHandCursor);
        return;
    }
    if (bandEdgeAt(widget) >= 0) {
        setCursor(Qt::SizeVerCursor);
        return;
    }
    setCursor(Qt::ArrowCursor);
}

void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    m_doc->endKeyboardRun();
    const QPointF widget = event->position();
    const QPointF page = toPage(widget);
    m_pressWidget = widget;
    m_pressPage = page;
    m_pressShift = event->modifiers() & Qt::ShiftModifier;
    m_mode = Mode::None;

    if (event->button() == Qt::RightButton) {
        const ObjectRef under = m_doc->objectAt(page, GripPixels / pixelsPerMm());
        if (under.isValid() && !m_doc->selection().contains(under))
            m_doc->setSelection({under});
        else if (!under.isValid() && m_doc->bandAt(page) >= 0)
            m_doc->selectBand(m_doc->bandAt(page));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    if (m_tool) {
        const int band = m_doc->bandAt(page);
        if (band < 0)
            return;
        const QPointF inBand = page - m_doc->bandRectMm(band).topLeft();
        const NewObject tool = *m_tool;
        setInsertTool(std::nullopt);
        const ObjectRef ref = m_doc->addObject(
            tool, band, QPointF(snap(std::max(0.0, inBand.x())), snap(std::max(0.0, inBand.y()))));
        if (ref.isValid())
            emit objectPlaced(ref);
        return;
    }

    m_handle = handleAt(widget);
    if (m_handle >= 0) {
        m_pressRef = m_doc->selection().first();
        m_doc->beginDrag();
        m_mode = Mode::Resize;
        return;
    }
    const ObjectRef under = m_doc->objectAt(page, GripPixels / pixelsPerMm());
    const int edge = bandEdgeAt(widget);
    if (edge >= 0 && !(under.isValid() && m_doc->selection().contains(under))) {
        m_band = edge;
        m_bandStartHeight = m_doc->page().bands.at(edge).heightMm();
        m_doc->selectBand(edge);
        m_doc->beginDrag();
        m_mode = Mode::BandHeight;
        return;
    }
    if (under.isValid()) {
        QList<ObjectRef> selection = m_doc->selection();
        if (m_pressShift) {
            if (selection.contains(under))
                selection.removeAll(under);
            else
                selection << under;
            m_doc->setSelection(selection);
            return;
        }
        if (!selection.contains(under))
            m_doc->setSelection({under});
        m_pressRef = under;
        m_mode = Mode::PendingMove;
        return;
    }
    if (!m_pressShift) {
        const int band = m_doc->bandAt(page);
        if (band >= 0)
            m_doc->selectBand(band);
        else
            m_doc->clearSelection();
    }
    m_mode = Mode::Rubber;
    m_rubber = QRectF(page, QSizeF());
}

QRectF DesignCanvas::resizedRect(const QRectF& start, int handle, const QPointF& d, bool line) const
{
    if (line) {
        QPointF a = start.topLeft();
        QPointF b(start.x() + start.width(), start.y() + start.height());
        QPointF& moving = handle == 0 ? a : b;
        const QPointF& fixed = handle == 0 ? b : a;
        moving = QPointF(snap(moving.x() + d.x()), snap(moving.y() + d.y()));
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier) {
            // Straight across or straight down.
            if (std::abs(moving.x() - fixed.x()) >= std::abs(moving.y() - fixed.y()))
                moving.setY(fixed.y());
            else
                moving.setX(fixed.x());
        }
        return QRectF(a, QSizeF(b.x() - a.x(), b.y() - a.y()));
    }
    const QRectF n = start.normalized();
    double left = n.left(), top = n.top(), right = n.right(), bottom = n.bottom();
    if (handle == 0 || handle == 6 || handle == 7)
        left = std::min(snap(left + d.x()), right - GridMm);
    if (handle == 2 || handle == 3 || handle == 4)
        right = std::max(snap(right + d.x()), left + GridMm);
    if (handle == 0 || handle == 1 || handle == 2)
        top = std::min(snap(top + d.y()), bottom - GridMm);
    if (handle == 4 || handle == 5 || handle == 6)
        bottom = std::max(snap(bottom + d.y()), top + GridMm);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF widget = event->position();
    const QPointF page = toPage(widget);
    m_hover = true;
    m_hoverPage = page;
    emit mouseMovedTo(page);
    const QPointF delta = page - m_pressPage;

    switch (m_mode) {
    case Mode::None:
        updateCursor(widget);
        update();
        return;
    case Mode::PendingMove:
        if ((widget - m_pressWidget).manhattanLength() < QApplication::startDragDistance())
            return;
        m_doc->beginDrag();
        m_mode = Mode::Move;
        [[fallthrough]];
    case Mode::Move: {
        QPointF d = delta;
        if (m_snap) {
            // The object under the mouse lands on the grid; the others keep their distance to it.
            const QRectF start = m_doc->dragStartRect(m_pressRef).normalized();
            d = QPointF(snap(start.left() + d.x()) - start.left(), snap(start.top() + d.y()) - start.top());
        }
        m_doc->dragMove(d);
        return;
    }
    case Mode::Resize: {
        const QRectF start = m_doc->dragStartRect(m_pressRef);
        m_doc->dragResize(m_pressRef, resizedRect(start, m_handle, delta, isLine(m_doc->object(m_pressRef))));
        return;
    }
    case Mode::BandHeight:
        m_doc->dragBandHeight(m_band, snap(m_bandStartHeight + delta.y()));
        return;
    case Mode::Rubber:
        m_rubber = QRectF(m_pressPage, page);
        update();
        return;
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Mode mode = m_mode;
    m_mode = Mode::None;
    switch (mode) {
    case Mode::None:
        break;
    case Mode::PendingMove:
        // A plain click on one of several selected objects selects it alone.
        if (m_doc->selection().size() > 1)
            m_doc->setSelection({m_pressRef});
        break;
    case Mode::Move:
    case Mode::Resize:
    case Mode::BandHeight:
        m_doc->endDrag(true);
        break;
    case Mode::Rubber: {
        const QRectF r = m_rubber.normalized();
        m_rubber = QRectF();
        if (r.width() * pixelsPerMm() < 3 && r.height() * pixelsPerMm() < 3)
            break;
        QList<ObjectRef> found = m_doc->objectsIn(r);
        if (m_pressShift) {
            QList<ObjectRef> selection = m_doc->selection();
            for (const ObjectRef& ref : std::as_const(found)) {
                if (!selection.contains(ref))
                    selection << ref;
            }
            found = selection;
        }
        if (!found.isEmpty())
            m_doc->setSelection(found);
        break;
    }
    }
    m_doc->endKeyboardRun();
    updateCursor(event->position());
    update();
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_tool)
        return;
    const ObjectRef under = m_doc->objectAt(toPage(event->position()), GripPixels / pixelsPerMm());
    if (!under.isValid())
        return;
    m_mode = Mode::None;
    m_doc->setSelection({under});
    emit objectActivated(under);
}

void DesignCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const int steps = event->angleDelta().y();
    if (steps != 0)
        emit zoomStepRequested(steps > 0 ? 1 : -1, event->position().toPoint());
    event->accept();
}

void DesignCanvas::leaveEvent(QEvent* event)
{
    m_hover = false;
    emit mouseMovedTo(QPointF(qQNaN(), qQNaN()));
    update();
    QWidget::leaveEvent(event);
}

void DesignCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuWanted(event->globalPos());
}

void DesignCanvas::cancelGesture()
{
    if (m_mode == Mode::Move || m_mode == Mode::Resize || m_mode == Mode::BandHeight)
        m_doc->endDrag(false);
    m_mode = Mode::None;
    m_rubber = QRectF();
    update();
}

// ---------------------------------------------------------------------------
// Keys

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    QPointF direction;
    switch (event->key()) {
    case Qt::Key_Left:
        direction = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        direction = QPointF(1, 0);
        break;
    case Qt::Key_Up:
        direction = QPointF(0, -1);
        break;
    case Qt::Key_Down:
        direction = QPointF(0, 1);
        break;
    case Qt::Key_Escape:
        if (m_tool || m_mode != Mode::None) {
            setInsertTool(std::nullopt);
            cancelGesture();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_doc->selection().isEmpty()) {
            emit objectActivated(m_doc->selection().first());
            return;
        }
        event->ignore();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_doc->selection().isEmpty() || m_mode != Mode::None) {
        event->ignore();
        return;
    }
    if (mods == Qt::ControlModifier)
        m_doc->moveSelection(direction * NudgeMm, true);
    else if (mods == (Qt::ControlModifier | Qt::ShiftModifier))
        m_doc->moveSelection(direction * FineNudgeMm, true);
    else if (mods == Qt::ShiftModifier)
        m_doc->resizeSelection(QSizeF(direction.x(), direction.y()) * NudgeMm, true);
    else
        event->ignore();
}

// ---------------------------------------------------------------------------
// Rulers

DesignRuler::DesignRuler(Qt::Orientation orientation, DesignCanvas* canvas, DesignDocument* document,
                         QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_canvas(canvas), m_doc(document),
      m_mouse(qQNaN(), qQNaN())
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(Thickness);
    else
        setFixedWidth(Thickness);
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
        spans.append({margins.left, width - margins.left - margins.right});
        p.fillRect(QRectF(QPointF(pixelOf(0), 0), QPointF(pixelOf(margins.left), height())),
                   QColor(0xd9, 0xe1, 0xe8));
        p.fillRect(QRectF(QPointF(pixelOf(width - margins.right), 0), QPointF(pixelOf(width), height())),
                   QColor(0xd9, 0xe1, 0xe8));
    } else {
        for (const report::DesignBand& d : m_doc->layout().bands) {
            spans.append({d.rectMm.top(), d.rectMm.height()});
            p.fillRect(QRectF(QPointF(0, pixelOf(d.captionMm.top())),
                              QPointF(width(), pixelOf(d.captionMm.bottom()))),
                       QColor(0xd9, 0xe1, 0xe8));
        }
    }

    // The selected objects' extent.
    for (const report::ObjectRef& ref : m_doc->selection()) {
        const QRectF r = m_doc->objectPageRect(ref).normalized();
        const QColor shade(0x1e, 0x6f, 0xd9, 45);
        if (horizontal)
            p.fillRect(QRectF(QPointF(pixelOf(r.left()), 0), QPointF(pixelOf(r.right()), height())), shade);
        else
            p.fillRect(QRectF(QPointF(0, pixelOf(r.top())), QPointF(width(), pixelOf(r.bottom()))), shade);
    }

    double step = 1; // a tick every step, with room between them
    for (double s : {1.0, 2.0, 5.0, 10.0}) {
        step = s;
        if (s * perMm >= 4)
            break;
    }
    const int length = horizontal ? width() : height();
    p.setPen(QColor(0x5b, 0x6b, 0x7c));
    for (const Span& span : spans) {
        const int count = int(std::floor(span.lengthMm / step + 1e-6));
        for (int i = 0; i <= count; ++i) {
            const double mm = i * step;
            const double at = pixelOf(span.fromMm + mm);
            if (at < -20 || at > length + 20)
                continue;
            const bool ten = std::fmod(mm + 1e-6, 10.0) < 1e-3;
            const bool five = std::fmod(mm + 1e-6, 5.0) < 1e-3;
            const int tick = ten ? Thickness - 4 : five ? 8 : 4;
            if (horizontal)
                p.drawLine(QPointF(at, height() - tick), QPointF(at, height()));
            else
                p.drawLine(QPointF(width() - tick, at), QPointF(width(), at));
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
        const double at = pixelOf(horizontal ? m_mouse.x() : m_mouse.y());
        if (horizontal)
            p.drawLine(QPointF(at, 0), QPointF(at, height()));
        else
            p.drawLine(QPointF(0, at), QPointF(width(), at));
    }
    p.setPen(QColor(0xb6, 0xc2, 0xcf));
    if (horizontal)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());
}

} // namespace designer
