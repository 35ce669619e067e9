/*
 * Implements the designer's undo steps: objects edited in place, a band's and the report's
 * attributes, objects added or removed, and bands added or removed. Each step writes into the
 * model through DesignDocument::model(), restores a selection with setSelectionQuietly, and then
 * calls modelChanged() so the layout is rebuilt and views redraw. Object and band edits merge only
 * with later edits of the same run and the same targets, and they become obsolete once they end
 * where they began. The two structure steps are built before their change is applied. The
 * constructor works out the XML nodes kept between parts, both with and without the change, so
 * redo and undo only swap stored lists.
 */
#include "printing/designer/DesignCommands.h"

#include "printing/designer/DesignDocument.h"

#include <algorithm>
#include <tuple>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

// The tuples compare in order, page first, then band, then object: {0,1,5} comes before {0,2,0}.
bool lessRef(const ObjectRef& a, const ObjectRef& b)
{
    return std::tie(a.page, a.band, a.object) < std::tie(b.page, b.band, b.object);
}

namespace {

// What the file holds between the parts (comments, text, objects placed on
// the page between bands) keeps its place when a part comes or goes.
void partRemoved(QList<report::XmlNode>& kept, int index)
{
    // Only the arithmetic on `after` happens here. Removing part 2 turns after 4 into 3 and leaves
    // after 2 and below as they are.
    for (report::XmlNode& node : kept) {
        if (node.after > index)
            --node.after;
    }
}

// Inserting at 2 turns after 2 into 3 and leaves after 1, so nodes at the insertion index move up
// with the part that was there.
void partInserted(QList<report::XmlNode>& kept, int index)
{
    for (report::XmlNode& node : kept) {
        if (node.after >= index)
            ++node.after;
    }
}

} // namespace

// ---------------------------------------------------------------------------

ObjectsCommand::ObjectsCommand(DesignDocument* doc, QList<Entry> entries, const QString& text, int id)
    : QUndoCommand(text), m_doc(doc), m_entries(std::move(entries)), m_id(id), m_run(doc->run()),
      m_selection(doc->selection())
{
    // Undo and redo show the change selected as it was made (all of an alignment, say).
    if (m_selection.isEmpty()) {
        // When nothing was selected, the changed objects themselves become the selection that undo
        // and redo restore.
        for (const Entry& e : std::as_const(m_entries))
            m_selection << e.ref;
    }
}

bool ObjectsCommand::mergeWith(const QUndoCommand* other)
{
    // QUndoStack only offers a merge when the ids are equal, and each kind of command has its own
    // id range, so the other command is an ObjectsCommand.
    const auto* next = static_cast<const ObjectsCommand*>(other);
    // A merge needs the same keyboard run and the same refs in the same order. Otherwise the new
    // step stays separate.
    if (next->m_run != m_run || next->m_entries.size() != m_entries.size())
        return false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!(next->m_entries.at(i).ref == m_entries.at(i).ref))
            return false;
    }
    bool same = true;
    // This step keeps its own `before` values and takes the later `after` values. If every object
    // is back at its `before`, the step is marked obsolete and the stack drops it.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        m_entries[i].after = next->m_entries.at(i).after;
        same = same && m_entries.at(i).after == m_entries.at(i).before;
    }
    // Moved there and back: nothing left to undo.
    setObsolete(same);
    return true;
}

void ObjectsCommand::apply(bool forward)
{
    for (const Entry& e : std::as_const(m_entries)) {
        // A ref that no longer resolves to an object is skipped rather than written.
        if (TemplateObject* object = m_doc->model().object(e.ref))
            *object = forward ? e.after : e.before;
    }
    // The page passed on is that of the first remembered ref. The current page is used only when
    // there is no ref at all.
    m_doc->setSelectionQuietly(m_selection.isEmpty() ? m_doc->pageIndex() : m_selection.first().page,
                               m_selection);
    m_doc->modelChanged();
}

// ---------------------------------------------------------------------------

BandCommand::BandCommand(DesignDocument* doc, int page, int band, report::Attributes before,
                         report::Attributes after, report::Attributes reportBefore,
                         report::Attributes reportAfter, const QString& text, int id)
    : QUndoCommand(text), m_doc(doc), m_page(page), m_band(band), m_before(std::move(before)),
      m_after(std::move(after)), m_reportBefore(std::move(reportBefore)),
      m_reportAfter(std::move(reportAfter)), m_id(id), m_run(doc->run())
{
}

bool BandCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = static_cast<const BandCommand*>(other);
    // This merges only within one run and for the same page and band. The first step's before
    // values survive, so one undo returns to the start of the run.
    if (next->m_run != m_run || next->m_page != m_page || next->m_band != m_band)
        return false;
    m_after = next->m_after;
    m_reportAfter = next->m_reportAfter;
    setObsolete(m_after == m_before && m_reportAfter == m_reportBefore);
    return true;
}

void BandCommand::apply(bool forward)
{
    report::ReportTemplate& model = m_doc->model();
    // The band's attributes are written only while that page and band index exist. The report
    // attributes are always written.
    if (m_page < model.pages.size() && m_band < model.pages.at(m_page).bands.size())
        model.pages[m_page].bands[m_band].attributes = forward ? m_after : m_before;
    model.attributes = forward ? m_reportAfter : m_reportBefore;
    m_doc->setSelectionQuietly(m_page, {}, m_band);
    m_doc->modelChanged();
}

// ---------------------------------------------------------------------------

StructureCommand::StructureCommand(DesignDocument* doc, QList<Entry> entries, bool adds, const QString& text)
    : QUndoCommand(text), m_doc(doc), m_entries(std::move(entries)), m_adds(adds)
{
    // Entries are kept in ascending order. Insertion then goes low to high, so each index is
    // already final. Removal goes high to low, so lower indices stay valid. With objects 1 and 3
    // of a band, 3 goes first on removal and 1 goes first on insertion.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return lessRef(a.ref, b.ref); });
    QList<QList<report::XmlNode>> now;
    // This snapshots every band of the first entry's page while the model is still unchanged. It
    // needs at least one entry.
    for (const TemplateBand& band : doc->report().pages.at(m_entries.first().ref.page).bands)
        now << band.otherChildren;
    QList<QList<report::XmlNode>> changed = now;
    if (adds) {
        // Each shift is applied in the same order that insert() and remove() use, so the index
        // seen here matches the list at that moment.
        for (const Entry& e : std::as_const(m_entries))
            partInserted(changed[e.ref.band], e.ref.object);
    } else {
        for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
            partRemoved(changed[it->ref.band], it->ref.object);
    }
    m_keptWith = adds ? changed : now;
    m_keptWithout = adds ? now : changed;
}

void StructureCommand::insert()
{
    report::ReportTemplate& model = m_doc->model();
    QList<ObjectRef> refs;
    for (const Entry& e : std::as_const(m_entries)) {
        QList<TemplateObject>& objects = model.pages[e.ref.page].bands[e.ref.band].objects;
        // An index past the end of the list appends the object.
        objects.insert(std::min<qsizetype>(e.ref.object, objects.size()), e.object);
        refs << e.ref;
    }
    keep(m_keptWith);
    m_doc->setSelectionQuietly(m_entries.first().ref.page, refs);
    m_doc->modelChanged();
}

void StructureCommand::remove()
{
    report::ReportTemplate& model = m_doc->model();
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        model.pages[it->ref.page].bands[it->ref.band].objects.removeAt(it->ref.object);
    keep(m_keptWithout);
    m_doc->setSelectionQuietly(m_entries.first().ref.page, {});
    m_doc->modelChanged();
}

// Only bands present both on the page and in the stored list are written.
void StructureCommand::keep(const QList<QList<report::XmlNode>>& kept)
{
    QList<TemplateBand>& bands = m_doc->model().pages[m_entries.first().ref.page].bands;
    for (qsizetype b = 0; b < bands.size() && b < kept.size(); ++b)
        bands[b].otherChildren = kept.at(b);
}

// ---------------------------------------------------------------------------

BandStructureCommand::BandStructureCommand(DesignDocument* doc, int page, int index, TemplateBand band,
                                           bool adds, const QString& text)
    : QUndoCommand(text), m_doc(doc), m_page(page), m_index(index), m_band(std::move(band)), m_adds(adds)
{
    const QList<report::XmlNode>& now = doc->report().pages.at(page).otherChildren;
    QList<report::XmlNode> changed = now;
    // Bands are the parts of the page, so the page's own kept nodes shift around the band's index.
    adds ? partInserted(changed, index) : partRemoved(changed, index);
    m_keptWith = adds ? changed : now;
    m_keptWithout = adds ? now : changed;
}

void BandStructureCommand::insert()
{
    report::TemplatePage& page = m_doc->model().pages[m_page];
    page.bands.insert(m_index, m_band);
    page.otherChildren = m_keptWith;
    m_doc->setSelectionQuietly(m_page, {}, m_index);
    m_doc->modelChanged();
}

void BandStructureCommand::remove()
{
    report::TemplatePage& page = m_doc->model().pages[m_page];
    page.bands.removeAt(m_index);
    page.otherChildren = m_keptWithout;
    // -1 leaves no band selected, as the removed index may now name another band or none.
    m_doc->setSelectionQuietly(m_page, {}, -1);
    m_doc->modelChanged();
}

} // namespace designer
