// Mouse drags: the model follows the mouse, and the end of the drag makes
// one undo step of what it did.

#include "printing/designer/DesignCommands.h"
#include "printing/designer/DesignDocument.h"

#include <QUndoStack>

#include <algorithm>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

// Snapshots every selected object as it stands, so each later drag call works from these start
// states rather than from the last position; a drag still running is first cancelled, which puts
// its objects back. An m_dragBand of -1 means no band height has been touched yet.
void DesignDocument::beginDrag()
{
    if (m_dragging)
        endDrag(false);
    m_dragging = true;
    m_dragObjects.clear();
    for (const ObjectRef& ref : std::as_const(m_selection))
        m_dragObjects.append({ref, *object(ref)});
    m_dragBand = -1;
}

// The delta is the whole offset since the drag began, not one step. One clamped offset is applied
// to every dragged object so the group keeps its shape, and that applied offset is returned (a
// null point when nothing is being dragged).
QPointF DesignDocument::dragMove(const QPointF& delta)
{
    if (!m_dragging || m_dragObjects.isEmpty())
        return QPointF();
    QList<std::pair<int, QRectF>> rects;
    for (const auto& [ref, before] : std::as_const(m_dragObjects))
        rects.append({ref.band, before.rectMm()});
    const QPointF d = clampMove(rects, delta);
    for (const auto& [ref, before] : std::as_const(m_dragObjects)) {
        if (TemplateObject* o = m_report.object(ref))
            o->setRectMm(before.rectMm().translated(d));
    }
    modelChanged();
    return d;
}

// Only an object captured when the drag began is resized; the requested rectangle is clamped
// against that object's start rectangle.
void DesignDocument::dragResize(const ObjectRef& ref, const QRectF& rect)
{
    if (!m_dragging)
        return;
    for (const auto& [dragged, before] : std::as_const(m_dragObjects)) {
        if (!(dragged == ref))
            continue;
        if (TemplateObject* o = m_report.object(ref))
            o->setRectMm(clampRect(before, rect, before.rectMm(), ref.band));
    }
    modelChanged();
}

QRectF DesignDocument::dragStartRect(const ObjectRef& ref) const
{
    for (const auto& [dragged, before] : m_dragObjects) {
        if (dragged == ref)
            return before.rectMm();
    }
    return QRectF();
}

// The band's attributes are saved the first time this band's height changes in the drag, so
// endDrag can put them back; the height never goes below minimumBandHeight.
void DesignDocument::dragBandHeight(int band, double heightMm)
{
    if (!m_dragging || band < 0 || band >= page().bands.size())
        return;
    if (m_dragBand != band) {
        m_dragBand = band;
        m_dragBandAttributes = page().bands.at(band).attributes;
    }
    m_report.pages[m_page].bands[band].setHeightMm(std::max(heightMm, minimumBandHeight(band)));
    modelChanged();
}

void DesignDocument::endDrag(bool commit)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // The model goes back to where the drag began; the step then makes the change.
    QList<ObjectsCommand::Entry> entries;
    for (const auto& [ref, before] : std::as_const(m_dragObjects)) {
        TemplateObject* o = m_report.object(ref);
        if (!o)
            continue;
        // Only objects that really changed become entries, but every dragged object is reset to
        // its start state.
        if (!(*o == before))
            entries.append({ref, before, *o});
        *o = before;
    }
    m_dragObjects.clear();
    report::Attributes bandAfter;
    const int band = m_dragBand;
    if (band >= 0) {
        bandAfter = page().bands.at(band).attributes;
        m_report.pages[m_page].bands[band].attributes = m_dragBandAttributes;
        m_dragBand = -1;
    }
    ++m_run;
    // At most one step is pushed, and moved or resized objects take precedence over a band height;
    // a cancelled drag, or one that changed nothing, only tells the views to redraw the restored
    // model.
    if (commit && !entries.isEmpty())
        m_undo->push(new ObjectsCommand(this, entries, QStringLiteral("移动"), -1));
    else if (commit && band >= 0 && !(bandAfter == m_dragBandAttributes))
        m_undo->push(new BandCommand(this, m_page, band, m_dragBandAttributes, bandAfter, m_report.attributes,
                                     m_report.attributes, QStringLiteral("区域高度"), -1));
    else
        modelChanged();
}

} // namespace designer
