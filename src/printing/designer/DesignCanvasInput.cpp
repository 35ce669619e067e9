// The canvas's side of the mouse and the keys: what lies under the pointer
// (handles, band edges, objects), the gestures it starts (moving, resizing,
// a band's height, the rubber band, placing a new object) and the nudges of
// the arrow keys, all turned into calls on the DesignDocument.

#include "printing/designer/DesignCanvas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using report::ObjectRef;
using report::TemplateObject;

namespace designer {

// ---------------------------------------------------------------------------
// Mouse

bool DesignCanvas::event(QEvent* event)
{
    // Only tooltip events are handled here; all others go to QWidget.
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // What a narrow cell cannot show: the object's name and its whole text.
    const auto* help = static_cast<QHelpEvent*>(event);
    const ObjectRef under = m_doc->objectAt(toPage(help->pos()), GripPixels / pixelsPerMm());
    const TemplateObject* o = m_doc->object(under);
    // With no object under the pointer, any tooltip left from an earlier object is hidden and the
    // event is consumed.
    if (!o) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QString tip = QStringLiteral("<b>%1</b>").arg(o->name().toHtmlEscaped());
    QString text = o->text();
    // Long texts are cut to 300 characters plus an ellipsis.
    if (text.size() > 300)
        text = text.left(300) + QStringLiteral("…");
    // The text is escaped before line breaks become <br>, so the tags work as markup while any <
    // or & in the text shows literally. CRLF is replaced before lone LF so each CRLF yields one
    // break.
    if (!text.isEmpty())
        tip += QStringLiteral("<br>") + text.toHtmlEscaped()
                                            .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
                                            .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

int DesignCanvas::handleAt(const QPointF& widget) const
{
    // Handles are live only with exactly one object selected, although drawSelection also shows
    // corner handles for several.
    if (m_doc->selection().size() != 1)
        return -1;
    const QList<QPointF> handles = handlePoints(m_doc->selection().first());
    for (int h = 0; h < handles.size(); ++h) {
        const QPointF d = handles.at(h) - widget;
        // The hit zone extends HandleSize/2 + 2 = 5 px either way from the handle's centre, a
        // little beyond the drawn box.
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
        // The zone runs from GripPixels above a band's lower edge to 1.5 px below it. Bands are
        // checked in layout order and the first match wins.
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
        // A line end can move in any direction, hence the all-directions cursor.
        if (isLine(m_doc->object(m_doc->selection().first()))) {
            setCursor(Qt::SizeAllCursor);
            return;
        }
        // Indexed by handle, clockwise from the top-left. Corners 0 and 4 get the falling
        // diagonal, 2 and 6 the rising one, 1 and 5 vertical, 3 and 7 horizontal.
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
    // Shift is recorded at the press; the release of a rubber band reads it there.
    m_pressShift = event->modifiers() & Qt::ShiftModifier;
    m_mode = Mode::None;

    // The right button only adjusts the selection. An unselected object becomes the sole
    // selection, while a click on a member keeps a multiple selection; empty space inside a band
    // selects that band. The menu itself comes from contextMenuEvent.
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

    // The insert tool works once: it is cleared before the object is added. A click outside every
    // band leaves the tool armed.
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

    // Handles win over everything else under the pointer.
    m_handle = handleAt(widget);
    if (m_handle >= 0) {
        m_pressRef = m_doc->selection().first();
        m_doc->beginDrag();
        m_mode = Mode::Resize;
        return;
    }
    const ObjectRef under = m_doc->objectAt(page, GripPixels / pixelsPerMm());
    const int edge = bandEdgeAt(widget);
    // A band edge wins over an object unless that object is selected, so a selected object lying
    // on the edge can still be dragged.
    if (edge >= 0 && !(under.isValid() && m_doc->selection().contains(under))) {
        m_band = edge;
        // The starting height is kept because each move sets the height from the total vertical
        // travel.
        m_bandStartHeight = m_doc->page().bands.at(edge).heightMm();
        m_doc->selectBand(edge);
        m_doc->beginDrag();
        m_mode = Mode::BandHeight;
        return;
    }
    if (under.isValid()) {
        QList<ObjectRef> selection = m_doc->selection();
        // Shift toggles the object's membership in the selection and starts no drag.
        if (m_pressShift) {
            if (selection.contains(under))
                selection.removeAll(under);
            else
                selection << under;
            m_doc->setSelection(selection);
            return;
        }
        // Pressing on a member keeps the whole selection so it can be moved together; a release
        // without a drag narrows it to that object.
        if (!selection.contains(under))
            m_doc->setSelection({under});
        m_pressRef = under;
        // beginDrag is deferred until the pointer travels the system drag distance, so a plain
        // click opens no drag.
        m_mode = Mode::PendingMove;
        return;
    }
    // With Shift the existing selection stays, and the rubber band adds to it.
    if (!m_pressShift) {
        const int band = m_doc->bandAt(page);
        if (band >= 0)
            m_doc->selectBand(band);
        else
            m_doc->clearSelection();
    }
    m_mode = Mode::Rubber;
    // The rubber band starts with zero size at the press point.
    m_rubber = QRectF(page, QSizeF());
}

QRectF DesignCanvas::resizedRect(const QRectF& start, int handle, const QPointF& d, bool line) const
{
    // A line moves one end by the snapped delta. With Shift, read live, the end lines up with the
    // other end along whichever axis is already closer. The result stays unnormalised to keep the
    // start-to-end order.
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
    // Each handle moves only its own edges. Every moved edge is snapped and held at least GridMm
    // from the opposite one, so the box cannot collapse or turn inside out; dragging the left edge
    // past the right one stops it at right − GridMm.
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
    // Every gesture applies the total travel since the press to the starting state rather than
    // adding up per-event steps.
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
        // The first real move is applied in the same event that starts the drag.
        [[fallthrough]];
    case Mode::Move: {
        QPointF d = delta;
        if (m_snap) {
            // The object under the mouse lands on the grid; the others keep their distance to it.
            const QRectF start = m_doc->dragStartRect(m_pressRef).normalized();
            // The delta is corrected so the pressed object's top-left corner lands on the grid;
            // the same delta then moves all selected objects.
            d = QPointF(snap(start.left() + d.x()) - start.left(), snap(start.top() + d.y()) - start.top());
        }
        m_doc->dragMove(d);
        return;
    }
    case Mode::Resize: {
        const QRectF start = m_doc->dragStartRect(m_pressRef);
        // Each event recomputes from the rectangle at the drag's start, so snapping does not
        // drift.
        m_doc->dragResize(m_pressRef, resizedRect(start, m_handle, delta, isLine(m_doc->object(m_pressRef))));
        return;
    }
    case Mode::BandHeight:
        // The new height is the starting height plus the vertical travel, snapped.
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
    // The mode is reset before acting, so calls made below see the canvas as idle.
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
        // endDrag(true) keeps the result; cancelGesture passes false instead.
        m_doc->endDrag(true);
        break;
    case Mode::Rubber: {
        const QRectF r = m_rubber.normalized();
        m_rubber = QRectF();
        // A rubber band under 3 px in both directions counts as a click, so the selection made at
        // the press stays.
        if (r.width() * pixelsPerMm() < 3 && r.height() * pixelsPerMm() < 3)
            break;
        QList<ObjectRef> found = m_doc->objectsIn(r);
        // With Shift, new finds are appended after the existing selection, so its first object
        // remains the one the others align to.
        if (m_pressShift) {
            QList<ObjectRef> selection = m_doc->selection();
            for (const ObjectRef& ref : std::as_const(found)) {
                if (!selection.contains(ref))
                    selection << ref;
            }
            found = selection;
        }
        // An empty result leaves the selection made at the press: the band, or nothing.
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
    // The press of a double-click may have set PendingMove; clearing it keeps the release from
    // narrowing the selection.
    m_mode = Mode::None;
    m_doc->setSelection({under});
    emit objectActivated(under);
}

void DesignCanvas::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Without Ctrl the event is ignored, so it propagates to the parent.
        event->ignore();
        return;
    }
    // Only the sign of the vertical delta counts, giving one zoom step per event regardless of its
    // size.
    const int steps = event->angleDelta().y();
    if (steps != 0)
        emit zoomStepRequested(steps > 0 ? 1 : -1, event->position().toPoint());
    event->accept();
}

void DesignCanvas::leaveEvent(QEvent* event)
{
    m_hover = false;
    // A NaN point tells listeners that the mouse has left the page.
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
    // Only these modes called beginDrag, so only they have a drag to abandon; PendingMove and
    // Rubber have nothing to undo.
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
    // Other modifiers, such as the keypad flag on arrow keys, are masked off so the exact
    // comparisons below still match.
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
        // Escape cancels an armed tool or a running gesture; otherwise it is ignored and passes to
        // the parent.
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
    // Arrows do nothing with an empty selection or during a mouse gesture, and are passed on.
    if (m_doc->selection().isEmpty() || m_mode != Mode::None) {
        event->ignore();
        return;
    }
    // Ctrl moves by NudgeMm, Ctrl+Shift by FineNudgeMm and Shift resizes by NudgeMm; a plain arrow
    // is ignored and passes to the parent.
    if (mods == Qt::ControlModifier)
        m_doc->moveSelection(direction * NudgeMm, true);
    else if (mods == (Qt::ControlModifier | Qt::ShiftModifier))
        m_doc->moveSelection(direction * FineNudgeMm, true);
    else if (mods == Qt::ShiftModifier)
        m_doc->resizeSelection(QSizeF(direction.x(), direction.y()) * NudgeMm, true);
    else
        event->ignore();
}

} // namespace designer
