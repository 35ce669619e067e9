// What is where on the page on view, and what of it is selected.

#include "printing/designer/DesignDocument.h"

#include <QLineF>

#include <algorithm>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

namespace {

// Grows each object's rectangle in objectsIn so a line with zero width or height still intersects
// a rubber-band area.
constexpr double Epsilon = 1e-6;

bool isLine(const TemplateObject& object)
{
    return object.kind() == report::ObjectKind::Line;
}

} // namespace

// ---------------------------------------------------------------------------
// Hit tests

ObjectRef DesignDocument::objectAt(const QPointF& at, double tolerance) const
{
    // Drawn last is on top: bands in view order, objects in file order.
    for (auto d = m_layout.bands.crbegin(); d != m_layout.bands.crend(); ++d) {
        const TemplateBand& band = page().bands.at(d->band);
        // Objects are walked from last to first, so within a band the topmost drawn object wins.
        for (int i = int(band.objects.size()) - 1; i >= 0; --i) {
            const TemplateObject& o = band.objects.at(i);
            const QRectF r = o.rectMm().translated(d->rectMm.topLeft());
            bool hit = false;
            if (isLine(o)) {
                // The line runs from the rectangle's top-left by its signed width and height, so
                // the rectangle is not normalized here and the line keeps its direction.
                const QLineF line(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
                const QPointF v = line.p2() - line.p1();
                const double length2 = QPointF::dotProduct(v, v);
                // Projects the point onto the segment, clamped to its ends; a zero-length line
                // measures from its start. Line (0,0)-(10,0) and point (5,2): t is 0.5, nearest is
                // (5,0), distance 2, a hit when the tolerance is at least 2.
                double t = length2 > 0 ? QPointF::dotProduct(at - line.p1(), v) / length2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const QPointF nearest = line.p1() + t * v;
                hit = QLineF(nearest, at).length() <= tolerance;
            } else {
                // Any other object is hit inside its rectangle grown by half the tolerance on
                // every side.
                hit = r.normalized()
                          .adjusted(-tolerance / 2, -tolerance / 2, tolerance / 2, tolerance / 2)
                          .contains(at);
            }
            if (hit)
                return ObjectRef{m_page, d->band, i};
        }
    }
    // A default ObjectRef when nothing is under the point.
    return ObjectRef{};
}

int DesignDocument::bandAt(const QPointF& at) const
{
    for (const report::DesignBand& d : m_layout.bands) {
        // The first band in layout order whose body or caption holds the point; -1 when none does.
        if (d.rectMm.contains(at) || d.captionMm.contains(at))
            return d.band;
    }
    return -1;
}

QList<ObjectRef> DesignDocument::objectsIn(const QRectF& area) const
{
    QList<ObjectRef> found;
    const QRectF a = area.normalized();
    for (const report::DesignBand& d : m_layout.bands) {
        const TemplateBand& band = page().bands.at(d.band);
        for (int i = 0; i < band.objects.size(); ++i) {
            QRectF r = band.objects.at(i).rectMm().translated(d.rectMm.topLeft()).normalized();
            // A straight line has no area but still lies somewhere.
            r.adjust(-Epsilon, -Epsilon, Epsilon, Epsilon);
            if (a.intersects(r))
                found << ObjectRef{m_page, d.band, i};
        }
    }
    return found;
}

// ---------------------------------------------------------------------------
// Selection

void DesignDocument::setSelection(const QList<ObjectRef>& objects)
{
    QList<ObjectRef> valid;
    for (const ObjectRef& ref : objects) {
        // Keeps only references on the page on view that resolve to an object, each once.
        if (ref.page == m_page && object(ref) && !valid.contains(ref))
            valid << ref;
    }
    // An unchanged object selection still goes ahead when a band is selected, so that the band
    // selection is cleared.
    if (valid == m_selection && m_selectedBand < 0)
        return;
    m_selection = valid;
    m_selectedBand = -1;
    // Only the changing selection calls bump m_run; setSelectionQuietly leaves it as it is.
    ++m_run;
    emit selectionChanged();
}

void DesignDocument::setSelectionQuietly(int pageIndex, const QList<ObjectRef>& objects, int band)
{
    // The page switches only to a different, valid index, and its layout is rebuilt for it.
    if (pageIndex != m_page && pageIndex >= 0 && pageIndex < m_report.pages.size()) {
        m_page = pageIndex;
        m_layout = report::LayoutDesign(page());
    }
    QList<ObjectRef> valid;
    for (const ObjectRef& ref : objects) {
        // Unlike setSelection, duplicates are not dropped here.
        if (ref.page == m_page && object(ref))
            valid << ref;
    }
    // A band stays selected only when no objects are selected and its index is within the page's
    // bands.
    if (!valid.isEmpty() || band >= page().bands.size())
        band = -1;
    if (valid == m_selection && m_selectedBand == band)
        return;
    m_selection = valid;
    m_selectedBand = band;
    emit selectionChanged();
}

void DesignDocument::selectBand(int band)
{
    // An out-of-range band means no band is selected.
    if (band < 0 || band >= page().bands.size())
        band = -1;
    if (band == m_selectedBand && m_selection.isEmpty())
        return;
    m_selection.clear();
    m_selectedBand = band;
    ++m_run;
    emit selectionChanged();
}

void DesignDocument::clearSelection()
{
    if (m_selection.isEmpty() && m_selectedBand < 0)
        return;
    m_selection.clear();
    m_selectedBand = -1;
    ++m_run;
    emit selectionChanged();
}

void DesignDocument::selectAll()
{
    QList<ObjectRef> all;
    // Every object in every band of the layout; setSelection then emits only if this differs from
    // the current selection.
    for (const report::DesignBand& d : m_layout.bands) {
        for (int i = 0; i < page().bands.at(d.band).objects.size(); ++i)
            all << ObjectRef{m_page, d.band, i};
    }
    setSelection(all);
}

} // namespace designer
