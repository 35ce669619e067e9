#include "printing/designer/DesignDocument.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLineF>
#include <QRegularExpression>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <functional>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

namespace {

constexpr double Epsilon = 1e-6;

// Undo steps that can merge: a run of keyboard moves, of keyboard resizes.
constexpr int MoveRunId = 1;
constexpr int ResizeRunId = 2;
// Property edits merge by a key of their own above these: one range for each
// kind of command, as only commands of one kind can merge.
constexpr int PropertyIdBase = 100;
constexpr int BandIdBase = 1000;

bool isLine(const TemplateObject& object)
{
    return object.kind() == report::ObjectKind::Line;
}

bool lessRef(const ObjectRef& a, const ObjectRef& b)
{
    return std::tie(a.page, a.band, a.object) < std::tie(b.page, b.band, b.object);
}

// ---------------------------------------------------------------------------
// Commands

// Objects that change in place: before and after of each.
class ObjectsCommand : public QUndoCommand
{
public:
    struct Entry
    {
        ObjectRef ref;
        TemplateObject before, after;
    };
    ObjectsCommand(DesignDocument* doc, QList<Entry> entries, const QString& text, int id)
        : QUndoCommand(text), m_doc(doc), m_entries(std::move(entries)), m_id(id), m_run(doc->run()),
          m_selection(doc->selection())
    {
        // Undo and redo show the change selected as it was made (all of an alignment, say).
        if (m_selection.isEmpty()) {
            for (const Entry& e : std::as_const(m_entries))
                m_selection << e.ref;
        }
    }
    int id() const override { return m_id; }
    void redo() override { apply(true); }
    void undo() override { apply(false); }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const ObjectsCommand*>(other);
        if (next->m_run != m_run || next->m_entries.size() != m_entries.size())
            return false;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (!(next->m_entries.at(i).ref == m_entries.at(i).ref))
                return false;
        }
        bool same = true;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            m_entries[i].after = next->m_entries.at(i).after;
            same = same && m_entries.at(i).after == m_entries.at(i).before;
        }
        // Moved there and back: nothing left to undo.
        setObsolete(same);
        return true;
    }

private:
    void apply(bool forward)
    {
        for (const Entry& e : std::as_const(m_entries)) {
            if (TemplateObject* object = m_doc->model().object(e.ref))
                *object = forward ? e.after : e.before;
        }
        m_doc->setSelectionQuietly(m_selection.isEmpty() ? m_doc->pageIndex() : m_selection.first().page,
                                   m_selection);
        m_doc->modelChanged();
    }

    DesignDocument* m_doc;
    QList<Entry> m_entries;
    int m_id;
    int m_run;
    QList<ObjectRef> m_selection;
};

// A band's attributes, and the report's (the script) with them.
class BandCommand : public QUndoCommand
{
public:
    BandCommand(DesignDocument* doc, int page, int band, report::Attributes before, report::Attributes after,
                report::Attributes reportBefore, report::Attributes reportAfter, const QString& text, int id)
        : QUndoCommand(text), m_doc(doc), m_page(page), m_band(band), m_before(std::move(before)),
          m_after(std::move(after)), m_reportBefore(std::move(reportBefore)),
          m_reportAfter(std::move(reportAfter)), m_id(id), m_run(doc->run())
    {
    }
    int id() const override { return m_id; }
    void redo() override { apply(true); }
    void undo() override { apply(false); }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const BandCommand*>(other);
        if (next->m_run != m_run || next->m_page != m_page || next->m_band != m_band)
            return false;
        m_after = next->m_after;
        m_reportAfter = next->m_reportAfter;
        setObsolete(m_after == m_before && m_reportAfter == m_reportBefore);
        return true;
    }

private:
    void apply(bool forward)
    {
        report::ReportTemplate& model = m_doc->model();
        if (m_page < model.pages.size() && m_band < model.pages.at(m_page).bands.size())
            model.pages[m_page].bands[m_band].attributes = forward ? m_after : m_before;
        model.attributes = forward ? m_reportAfter : m_reportBefore;
        m_doc->setSelectionQuietly(m_page, {}, m_band);
        m_doc->modelChanged();
    }

    DesignDocument* m_doc;
    int m_page, m_band;
    report::Attributes m_before, m_after, m_reportBefore, m_reportAfter;
    int m_id;
    int m_run;
};

// What the file holds between the parts (comments, text, objects placed on
// the page between bands) keeps its place when a part comes or goes.
void partRemoved(QList<report::XmlNode>& kept, int index)
{
    for (report::XmlNode& node : kept) {
        if (node.after > index)
            --node.after;
    }
}

void partInserted(QList<report::XmlNode>& kept, int index)
{
    for (report::XmlNode& node : kept) {
        if (node.after >= index)
            ++node.after;
    }
}

// Objects that come (add, paste) or go (delete). Refs are the places the
// objects have while they exist, in ascending order, all on one page.
class StructureCommand : public QUndoCommand
{
public:
    struct Entry
    {
        ObjectRef ref;
        TemplateObject object;
    };
    StructureCommand(DesignDocument* doc, QList<Entry> entries, bool adds, const QString& text)
        : QUndoCommand(text), m_doc(doc), m_entries(std::move(entries)), m_adds(adds)
    {
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return lessRef(a.ref, b.ref); });
        QList<QList<report::XmlNode>> now;
        for (const TemplateBand& band : doc->report().pages.at(m_entries.first().ref.page).bands)
            now << band.otherChildren;
        QList<QList<report::XmlNode>> changed = now;
        if (adds) {
            for (const Entry& e : std::as_const(m_entries))
                partInserted(changed[e.ref.band], e.ref.object);
        } else {
            for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
                partRemoved(changed[it->ref.band], it->ref.object);
        }
        m_keptWith = adds ? changed : now;
        m_keptWithout = adds ? now : changed;
    }
    void redo() override { m_adds ? insert() : remove(); }
    void undo() override { m_adds ? remove() : insert(); }

private:
    void insert()
    {
        report::ReportTemplate& model = m_doc->model();
        QList<ObjectRef> refs;
        for (const Entry& e : std::as_const(m_entries)) {
            QList<TemplateObject>& objects = model.pages[e.ref.page].bands[e.ref.band].objects;
            objects.insert(std::min<qsizetype>(e.ref.object, objects.size()), e.object);
            refs << e.ref;
        }
        keep(m_keptWith);
        m_doc->setSelectionQuietly(m_entries.first().ref.page, refs);
        m_doc->modelChanged();
    }
    void remove()
    {
        report::ReportTemplate& model = m_doc->model();
        for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
            model.pages[it->ref.page].bands[it->ref.band].objects.removeAt(it->ref.object);
        keep(m_keptWithout);
        m_doc->setSelectionQuietly(m_entries.first().ref.page, {});
        m_doc->modelChanged();
    }
    void keep(const QList<QList<report::XmlNode>>& kept)
    {
        QList<TemplateBand>& bands = m_doc->model().pages[m_entries.first().ref.page].bands;
        for (qsizetype b = 0; b < bands.size() && b < kept.size(); ++b)
            bands[b].otherChildren = kept.at(b);
    }

    DesignDocument* m_doc;
    QList<StructureCommand::Entry> m_entries;
    bool m_adds;
    // What each band of the page keeps between its objects, with and without these objects.
    QList<QList<report::XmlNode>> m_keptWith, m_keptWithout;
};

// A band that comes or goes with its objects.
class BandStructureCommand : public QUndoCommand
{
public:
    BandStructureCommand(DesignDocument* doc, int page, int index, TemplateBand band, bool adds,
                         const QString& text)
        : QUndoCommand(text), m_doc(doc), m_page(page), m_index(index), m_band(std::move(band)), m_adds(adds)
    {
        const QList<report::XmlNode>& now = doc->report().pages.at(page).otherChildren;
        QList<report::XmlNode> changed = now;
        adds ? partInserted(changed, index) : partRemoved(changed, index);
        m_keptWith = adds ? changed : now;
        m_keptWithout = adds ? now : changed;
    }
    void redo() override { m_adds ? insert() : remove(); }
    void undo() override { m_adds ? remove() : insert(); }

private:
    void insert()
    {
        report::TemplatePage& page = m_doc->model().pages[m_page];
        page.bands.insert(m_index, m_band);
        page.otherChildren = m_keptWith;
        m_doc->setSelectionQuietly(m_page, {}, m_index);
        m_doc->modelChanged();
    }
    void remove()
    {
        report::TemplatePage& page = m_doc->model().pages[m_page];
        page.bands.removeAt(m_index);
        page.otherChildren = m_keptWithout;
        m_doc->setSelectionQuietly(m_page, {}, -1);
        m_doc->modelChanged();
    }

    DesignDocument* m_doc;
    int m_page, m_index;
    TemplateBand m_band;
    bool m_adds;
    // What the page keeps between its bands, with and without this band.
    QList<report::XmlNode> m_keptWith, m_keptWithout;
};

// What "复制" took: objects with the band they came from. Shared by every
// designer of the session, so copies go from one template to the next.
struct Clipboard
{
    QList<TemplateObject> objects;
    QString bandName;
};

Clipboard& clipboard()
{
    static Clipboard c;
    return c;
}

QString prefixOf(const TemplateObject& object)
{
    switch (object.kind()) {
    case report::ObjectKind::Memo:
        return QStringLiteral("Memo");
    case report::ObjectKind::Picture:
        return QStringLiteral("Picture");
    case report::ObjectKind::Line:
        return QStringLiteral("Line");
    case report::ObjectKind::Shape:
        return QStringLiteral("Shape");
    case report::ObjectKind::Unknown:
        break;
    }
    QString name = object.className;
    if (name.startsWith(QLatin1String("Tfrx")))
        name = name.mid(4);
    if (name.endsWith(QLatin1String("View")))
        name.chop(4);
    return name.isEmpty() ? QStringLiteral("Object") : name;
}

// SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// Every Name the report holds: pages, bands and objects, the data page,
// dialog pages and their controls, and whatever else carries one.
QStringList componentNames(const report::ReportTemplate& r)
{
    QStringList names;
    const auto add = [&](const report::Attributes& attributes) {
        if (attributes.contains(u"Name"))
            names << attributes.value(u"Name");
    };
    const std::function<void(const QList<report::XmlNode>&)> nodes = [&](const QList<report::XmlNode>& list) {
        for (const report::XmlNode& node : list) {
            add(node.attributes);
            nodes(node.children);
        }
    };
    add(r.attributes);
    nodes(r.nodesBeforePages);
    nodes(r.nodesAfterPages);
    for (const report::TemplatePage& page : r.pages) {
        add(page.attributes);
        nodes(page.otherChildren);
        for (const TemplateBand& band : page.bands) {
            add(band.attributes);
            nodes(band.otherChildren);
            for (const TemplateObject& o : band.objects) {
                add(o.attributes);
                nodes(o.children);
            }
        }
    }
    return names;
}

} // namespace

// ---------------------------------------------------------------------------

DesignDocument::DesignDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this))
{
    m_report = report::ReportTemplate::makeEmpty();
    m_layout = report::LayoutDesign(page());
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

DesignDocument::~DesignDocument() = default;

report::TemplateLoad::Status DesignDocument::open(const QString& path, QString* error)
{
    report::TemplateLoad load = report::LoadTemplateFile(path);
    if (error)
        *error = load.error;
    switch (load.status) {
    case report::TemplateLoad::Status::Broken:
        return load.status;
    case report::TemplateLoad::Status::NotFound:
        setReport(report::ReportTemplate::makeEmpty(), path);
        return load.status;
    case report::TemplateLoad::Status::Ok:
        break;
    }
    setReport(load.report, path);
    m_onDisk = true;
    m_diskDigest = load.digest;
    return load.status;
}

void DesignDocument::setReport(const report::ReportTemplate& report, const QString& path)
{
    m_report = report;
    m_madePage.reset();
    if (m_report.pages.isEmpty()) {
        m_report.pages << report::ReportTemplate::makeEmpty().pages.first();
        m_madePage = m_report.pages.first();
    }
    m_path = path;
    m_onDisk = false;
    m_diskDigest.clear();
    m_page = 0;
    m_selection.clear();
    m_selectedBand = -1;
    m_undo->clear();
    m_undo->setClean();
    ++m_run;
    modelChanged();
    emit selectionChanged();
}

QString DesignDocument::templateName() const
{
    QString name = QFileInfo(m_path).fileName();
    if (name.endsWith(QLatin1String(".fr3")))
        name.chop(4);
    return name;
}

bool DesignDocument::save(QString* error)
{
    report::ReportTemplate written = m_report;
    if (m_madePage && written.pages.size() == 1 && written.pages.first() == *m_madePage)
        written.pages.clear();
    if (!report::SaveTemplateFile(written, m_path, error))
        return false;
    m_onDisk = true;
    m_diskDigest = fileDigest(m_path);
    m_undo->setClean();
    ++m_run;
    return true;
}

DesignDocument::DiskState DesignDocument::diskState() const
{
    if (!QFileInfo::exists(m_path))
        return m_onDisk ? DiskState::Deleted : DiskState::Unchanged;
    if (!m_onDisk)
        return DiskState::Changed;
    return fileDigest(m_path) == m_diskDigest ? DiskState::Unchanged : DiskState::Changed;
}

bool DesignDocument::isModified() const
{
    return !m_undo->isClean();
}

// ---------------------------------------------------------------------------
// The page on view

void DesignDocument::setPageIndex(int index)
{
    index = std::clamp(index, 0, int(m_report.pages.size()) - 1);
    if (index == m_page)
        return;
    m_page = index;
    m_selection.clear();
    m_selectedBand = -1;
    ++m_run;
    modelChanged();
    emit selectionChanged();
}

const report::TemplatePage& DesignDocument::page() const
{
    return m_report.pages.at(m_page);
}

void DesignDocument::modelChanged()
{
    m_layout = report::LayoutDesign(page());
    emit changed();
}

QRectF DesignDocument::bandRectMm(int band) const
{
    for (const report::DesignBand& d : m_layout.bands) {
        if (d.band == band)
            return d.rectMm;
    }
    return QRectF();
}

QRectF DesignDocument::bandCaptionMm(int band) const
{
    for (const report::DesignBand& d : m_layout.bands) {
        if (d.band == band)
            return d.captionMm;
    }
    return QRectF();
}

QSizeF DesignDocument::bandSizeMm(int band) const
{
    return bandRectMm(band).size();
}

const TemplateObject* DesignDocument::object(const ObjectRef& ref) const
{
    return m_report.object(ref);
}

QRectF DesignDocument::objectPageRect(const ObjectRef& ref) const
{
    const TemplateObject* o = object(ref);
    if (!o || ref.page != m_page)
        return QRectF();
    return o->rectMm().translated(bandRectMm(ref.band).topLeft());
}

report::FontSpec DesignDocument::objectFont(const ObjectRef& ref) const
{
    const TemplateObject* o = object(ref);
    if (!o)
        return report::FontSpec();
    const report::TemplatePage& p = m_report.pages.at(ref.page);
    return report::BandFont(p, p.bands.at(ref.band)).overriddenBy(o->attributes);
}

// ---------------------------------------------------------------------------
// Hit tests

ObjectRef DesignDocument::objectAt(const QPointF& at, double tolerance) const
{
    // Drawn last is on top: bands in view order, objects in file order.
    for (auto d = m_layout.bands.crbegin(); d != m_layout.bands.crend(); ++d) {
        const TemplateBand& band = page().bands.at(d->band);
        for (int i = int(band.objects.size()) - 1; i >= 0; --i) {
            const TemplateObject& o = band.objects.at(i);
            const QRectF r = o.rectMm().translated(d->rectMm.topLeft());
            bool hit = false;
            if (isLine(o)) {
                const QLineF line(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
                const QPointF v = line.p2() - line.p1();
                const double length2 = QPointF::dotProduct(v, v);
                double t = length2 > 0 ? QPointF::dotProduct(at - line.p1(), v) / length2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const QPointF nearest = line.p1() + t * v;
                hit = QLineF(nearest, at).length() <= tolerance;
            } else {
                hit = r.normalized()
                          .adjusted(-tolerance / 2, -tolerance / 2, tolerance / 2, tolerance / 2)
                          .contains(at);
            }
            if (hit)
                return ObjectRef{m_page, d->band, i};
        }
    }
    return ObjectRef{};
}

int DesignDocument::bandAt(const QPointF& at) const
{
    for (const report::DesignBand& d : m_layout.bands) {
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
        if (ref.page == m_page && object(ref) && !valid.contains(ref))
            valid << ref;
    }
    if (valid == m_selection && m_selectedBand < 0)
        return;
    m_selection = valid;
    m_selectedBand = -1;
    ++m_run;
    emit selectionChanged();
}

void DesignDocument::setSelectionQuietly(int pageIndex, const QList<ObjectRef>& objects, int band)
{
    if (pageIndex != m_page && pageIndex >= 0 && pageIndex < m_report.pages.size()) {
        m_page = pageIndex;
        m_layout = report::LayoutDesign(page());
    }
    QList<ObjectRef> valid;
    for (const ObjectRef& ref : objects) {
        if (ref.page == m_page && object(ref))
            valid << ref;
    }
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
    for (const report::DesignBand& d : m_layout.bands) {
        for (int i = 0; i < page().bands.at(d.band).objects.size(); ++i)
            all << ObjectRef{m_page, d.band, i};
    }
    setSelection(all);
}

// ---------------------------------------------------------------------------
// Geometry rules

QPointF DesignDocument::clampMove(const QList<ObjectRef>& refs, const QPointF& delta) const
{
    QList<std::pair<int, QRectF>> rects;
    for (const ObjectRef& ref : refs) {
        if (const TemplateObject* o = object(ref))
            rects.append({ref.band, o->rectMm()});
    }
    return clampMove(rects, delta);
}

QPointF DesignDocument::clampMove(const QList<std::pair<int, QRectF>>& bandRects, const QPointF& delta) const
{
    double dxMin = -1e9, dxMax = 1e9, dyMin = -1e9, dyMax = 1e9;
    for (const auto& [bandIndex, rect] : bandRects) {
        const QRectF r = rect.normalized();
        const QSizeF band = bandSizeMm(bandIndex);
        dxMin = std::max(dxMin, std::min(0.0, -r.left()));
        dxMax = std::min(dxMax, std::max(0.0, band.width() - r.right()));
        dyMin = std::max(dyMin, std::min(0.0, -r.top()));
        dyMax = std::min(dyMax, std::max(0.0, band.height() - r.bottom()));
    }
    if (bandRects.isEmpty())
        return QPointF();
    return QPointF(std::clamp(delta.x(), dxMin, std::max(dxMin, dxMax)),
                   std::clamp(delta.y(), dyMin, std::max(dyMin, dyMax)));
}

QRectF DesignDocument::clampRect(const TemplateObject& o, const QRectF& wanted, const QRectF& current,
                                 int band) const
{
    const QSizeF size = bandSizeMm(band);
    const QRectF now = current.normalized();
    const double minX = std::min(0.0, now.left());
    const double minY = std::min(0.0, now.top());
    const double maxX = std::max(size.width(), now.right());
    const double maxY = std::max(size.height(), now.bottom());
    if (isLine(o)) {
        // Both ends inside; the line keeps its direction.
        QPointF a = wanted.topLeft();
        QPointF b(wanted.x() + wanted.width(), wanted.y() + wanted.height());
        const auto fit = [&](QPointF p) {
            return QPointF(std::clamp(p.x(), minX, maxX), std::clamp(p.y(), minY, maxY));
        };
        a = fit(a);
        b = fit(b);
        return QRectF(a, QSizeF(b.x() - a.x(), b.y() - a.y()));
    }
    QRectF r = wanted.normalized();
    double w = std::clamp(r.width(), GridMm, maxX - minX);
    double h = std::clamp(r.height(), GridMm, maxY - minY);
    double x = std::clamp(r.x(), minX, maxX - w);
    double y = std::clamp(r.y(), minY, maxY - h);
    return QRectF(x, y, w, h);
}

double DesignDocument::minimumBandHeight(int band) const
{
    const TemplateBand& b = page().bands.at(band);
    const double now = b.heightMm();
    double least = GridMm;
    for (const TemplateObject& o : b.objects) {
        const double bottom = o.rectMm().normalized().bottom();
        if (bottom <= now + 0.01)
            least = std::max(least, bottom);
    }
    return least;
}

// ---------------------------------------------------------------------------
// Changes

bool DesignDocument::changeObjects(const QList<ObjectRef>& refs, const ObjectChange& change,
                                   const QString& text, int mergeKey)
{
    QList<ObjectsCommand::Entry> entries;
    for (const ObjectRef& ref : refs) {
        const TemplateObject* o = object(ref);
        if (!o)
            continue;
        TemplateObject after = *o;
        change(ref, after);
        if (after == *o)
            continue;
        entries.append({ref, *o, after});
    }
    if (entries.isEmpty())
        return false;
    m_undo->push(new ObjectsCommand(this, entries, text, mergeKey >= 0 ? PropertyIdBase + mergeKey : -1));
    return true;
}

bool DesignDocument::moveSelection(const QPointF& delta, bool keyboard)
{
    const QPointF d = clampMove(m_selection, delta);
    if (std::abs(d.x()) < Epsilon && std::abs(d.y()) < Epsilon)
        return false;
    QList<ObjectsCommand::Entry> entries;
    for (const ObjectRef& ref : std::as_const(m_selection)) {
        const TemplateObject* o = object(ref);
        TemplateObject after = *o;
        after.setRectMm(o->rectMm().translated(d));
        entries.append({ref, *o, after});
    }
    m_undo->push(new ObjectsCommand(this, entries, QStringLiteral("移动"), keyboard ? MoveRunId : -1));
    return true;
}

bool DesignDocument::resizeSelection(const QSizeF& delta, bool keyboard)
{
    QList<ObjectsCommand::Entry> entries;
    for (const ObjectRef& ref : std::as_const(m_selection)) {
        const TemplateObject* o = object(ref);
        const QRectF now = o->rectMm();
        QRectF wanted(now.topLeft(), now.size() + delta);
        TemplateObject after = *o;
        after.setRectMm(clampRect(*o, wanted, now, ref.band));
        if (after == *o)
            continue;
        entries.append({ref, *o, after});
    }
    if (entries.isEmpty())
        return false;
    m_undo->push(new ObjectsCommand(this, entries, QStringLiteral("改变大小"), keyboard ? ResizeRunId : -1));
    return true;
}

bool DesignDocument::setObjectRect(const ObjectRef& ref, const QRectF& rect)
{
    const TemplateObject* o = object(ref);
    if (!o)
        return false;
    const QRectF r = clampRect(*o, rect, o->rectMm(), ref.band);
    return changeObjects(
        {ref}, [&](const ObjectRef&, TemplateObject& t) { t.setRectMm(r); }, QStringLiteral("位置和大小"));
}

bool DesignDocument::setGeometry(const QList<ObjectRef>& refs, int field, double value, int mergeKey)
{
    return changeObjects(
        refs,
        [&](const ObjectRef& ref, TemplateObject& t) {
            const QRectF now = t.rectMm();
            QRectF wanted = now;
            switch (field) {
            case 0:
                wanted.moveLeft(value);
                break;
            case 1:
                wanted.moveTop(value);
                break;
            case 2:
                wanted.setWidth(value);
                break;
            default:
                wanted.setHeight(value);
                break;
            }
            t.setRectMm(clampRect(t, wanted, now, ref.band));
        },
        QStringLiteral("位置和大小"), mergeKey);
}

bool DesignDocument::nameTaken(const QString& name, const ObjectRef& except) const
{
    const TemplateObject* own = object(except);
    const qsizetype mine = own && own->name().compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    const QStringList names = componentNames(m_report);
    const qsizetype uses = std::count_if(names.cbegin(), names.cend(), [&](const QString& n) {
        return n.compare(name, Qt::CaseInsensitive) == 0;
    });
    return uses > mine;
}

QString DesignDocument::uniqueName(const QString& prefix) const
{
    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d+)$"));
    int highest = 0;
    for (const QString& name : componentNames(m_report)) {
        const QRegularExpressionMatch m = numbered.match(name);
        if (m.hasMatch() && m.captured(1).compare(prefix, Qt::CaseInsensitive) == 0)
            highest = std::max(highest, m.captured(2).toInt());
    }
    QString name;
    do
        name = prefix + QString::number(++highest);
    while (nameTaken(name, ObjectRef{}));
    return name;
}

bool DesignDocument::renameObject(const ObjectRef& ref, const QString& wanted, QString* error)
{
    const TemplateObject* o = object(ref);
    if (!o)
        return false;
    const QString name = wanted.trimmed();
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) {
        if (error)
            *error = QStringLiteral("名称只能由英文字母、数字和下划线组成，且不能以数字开头。");
        return false;
    }
    if (nameTaken(name, ref)) {
        if (error)
            *error = QStringLiteral("名称“%1”已被使用，请换一个名称。").arg(name);
        return false;
    }
    return changeObjects(
        {ref}, [&](const ObjectRef&, TemplateObject& t) { t.setName(name); }, QStringLiteral("改名"));
}

bool DesignDocument::setBandHeight(int band, double heightMm, int mergeKey)
{
    if (band < 0 || band >= page().bands.size())
        return false;
    const TemplateBand& b = page().bands.at(band);
    report::Attributes after = b.attributes;
    TemplateBand probe = b;
    probe.setHeightMm(std::max(heightMm, minimumBandHeight(band)));
    after = probe.attributes;
    if (after == b.attributes)
        return false;
    m_undo->push(new BandCommand(this, m_page, band, b.attributes, after, m_report.attributes,
                                 m_report.attributes, QStringLiteral("区域高度"),
                                 mergeKey >= 0 ? BandIdBase + mergeKey : -1));
    return true;
}

int DesignDocument::rowsPerPage(int band) const
{
    if (band < 0 || band >= page().bands.size())
        return 0;
    const TemplateBand& b = page().bands.at(band);
    if (b.kind() != report::BandKind::MasterData)
        return 0;
    return b.rowsPerPage() > 0 ? b.rowsPerPage() : m_report.scriptPageMaxRow();
}

bool DesignDocument::setRowsPerPage(int band, int rows, int mergeKey)
{
    if (band < 0 || band >= page().bands.size() ||
        page().bands.at(band).kind() != report::BandKind::MasterData)
        return false;
    rows = std::max(0, rows);
    if (rows == 0 && scriptFixesRows())
        return false;
    const TemplateBand& b = page().bands.at(band);
    TemplateBand probe = b;
    probe.setRowsPerPage(rows);
    report::ReportTemplate reportProbe;
    reportProbe.attributes = m_report.attributes;
    if (rows > 0)
        reportProbe.setScriptPageMaxRow(rows);
    if (probe.attributes == b.attributes && reportProbe.attributes == m_report.attributes)
        return false;
    m_undo->push(new BandCommand(this, m_page, band, b.attributes, probe.attributes, m_report.attributes,
                                 reportProbe.attributes, QStringLiteral("每页行数"),
                                 mergeKey >= 0 ? BandIdBase + mergeKey : -1));
    return true;
}

ObjectRef DesignDocument::addObject(NewObject kind, int band, const QPointF& at)
{
    if (band < 0 || band >= page().bands.size())
        return ObjectRef{};
    TemplateObject o;
    QSizeF size;
    switch (kind) {
    case NewObject::Text:
        o.className = QStringLiteral("TfrxMemoView");
        size = QSizeF(30, 6);
        break;
    case NewObject::Picture:
        o.className = QStringLiteral("TfrxPictureView");
        size = QSizeF(20, 20);
        break;
    case NewObject::Line:
        o.className = QStringLiteral("TfrxLineView");
        size = QSizeF(30, 0);
        break;
    case NewObject::Rectangle:
        o.className = QStringLiteral("TfrxShapeView");
        size = QSizeF(30, 10);
        break;
    }
    o.setName(uniqueName(prefixOf(o)));
    o.setRectMm(QRectF(at, size));
    o.attributes.set(QStringLiteral("ShowHint"), QStringLiteral("False"));
    switch (kind) {
    case NewObject::Text:
        o.attributes.set(QStringLiteral("VAlign"), QStringLiteral("vaCenter"));
        o.setText(QString());
        break;
    case NewObject::Picture:
        o.attributes.set(QStringLiteral("Center"), QStringLiteral("True"));
        o.attributes.set(QStringLiteral("KeepAspectRatio"), QStringLiteral("True"));
        o.attributes.set(QStringLiteral("Stretched"), QStringLiteral("True"));
        break;
    case NewObject::Line:
        o.attributes.set(QStringLiteral("Color"), QStringLiteral("0"));
        o.attributes.set(QStringLiteral("Frame.Color"), QStringLiteral("0"));
        o.attributes.set(QStringLiteral("Frame.Typ"), QStringLiteral("4"));
        o.attributes.set(QStringLiteral("Frame.Width"), QStringLiteral("1"));
        break;
    case NewObject::Rectangle:
        o.attributes.set(QStringLiteral("Frame.Width"), QStringLiteral("1"));
        break;
    }
    // Snapped and inside the band.
    QRectF r = o.rectMm();
    r.moveTopLeft(QPointF(std::round(at.x() / GridMm) * GridMm, std::round(at.y() / GridMm) * GridMm));
    const QSizeF bandSize = bandSizeMm(band);
    if (size.height() <= 0) // a line: its own length, on the band
        r.setWidth(std::min(r.width(), bandSize.width()));
    o.setRectMm(clampRect(o, r, QRectF(0, 0, 0, 0), band));
    const ObjectRef ref{m_page, band, int(page().bands.at(band).objects.size())};
    static const QString captions[] = {QStringLiteral("插入文本"), QStringLiteral("插入图片"),
                                       QStringLiteral("插入线条"), QStringLiteral("插入矩形")};
    m_undo->push(new StructureCommand(this, {{ref, o}}, true, captions[int(kind)]));
    return ref;
}

int DesignDocument::addBand(report::BandKind kind)
{
    struct Made
    {
        report::BandKind kind;
        const char* className;
        const char* prefix;
        double heightMm;
        const char16_t* caption;
    };
    static const Made made[] = {
        {report::BandKind::ReportTitle, "TfrxReportTitle", "ReportTitle", 30, u"插入报表标题"},
        {report::BandKind::PageHeader, "TfrxPageHeader", "PageHeader", 10, u"插入页眉"},
        {report::BandKind::Header, "TfrxHeader", "Header", 8, u"插入明细表头"},
        {report::BandKind::MasterData, "TfrxMasterData", "MasterData", 7, u"插入明细行"},
        {report::BandKind::Footer, "TfrxFooter", "Footer", 20, u"插入明细页脚"},
        {report::BandKind::ReportSummary, "TfrxReportSummary", "ReportSummary", 15, u"插入报表合计"},
        {report::BandKind::PageFooter, "TfrxPageFooter", "PageFooter", 10, u"插入页脚"},
    };
    const Made* m = nullptr;
    for (const Made& candidate : made) {
        if (candidate.kind == kind)
            m = &candidate;
    }
    if (!m)
        return -1;
    const report::TemplatePage& pg = page();
    // Where the band goes among the others: a data header just above the
    // first line band, a data footer just below the last, anything else last.
    double top = 0, firstMaster = -1, lastMaster = -1;
    for (const TemplateBand& b : pg.bands) {
        top = std::max(top, b.topPx() + report::mmToPx(b.heightMm()));
        if (b.kind() == report::BandKind::MasterData) {
            if (firstMaster < 0 || b.topPx() < firstMaster)
                firstMaster = b.topPx();
            lastMaster = std::max(lastMaster, b.topPx());
        }
    }
    top += 20;
    if (kind == report::BandKind::Header && firstMaster >= 0)
        top = firstMaster - 1;
    else if (kind == report::BandKind::Footer && lastMaster >= 0)
        top = lastMaster + 1;
    TemplateBand band;
    band.className = QString::fromLatin1(m->className);
    band.attributes.set(QStringLiteral("Name"), uniqueName(QString::fromLatin1(m->prefix)));
    band.setHeightMm(m->heightMm);
    band.attributes.set(QStringLiteral("Left"), QStringLiteral("0"));
    band.attributes.setNumber(QStringLiteral("Top"), top);
    const QSizeF paper = pg.paperSizeMm();
    const report::PageMargins margins = pg.marginsMm();
    band.attributes.setNumber(QStringLiteral("Width"),
                              report::mmToPx(paper.width() - margins.left - margins.right));
    if (kind == report::BandKind::MasterData) {
        band.attributes.set(QStringLiteral("DataSet"), QStringLiteral("frxDsDetail"));
        band.attributes.set(QStringLiteral("DataSetName"), QStringLiteral("frxDsDetail"));
    }
    const int index = int(pg.bands.size());
    m_undo->push(new BandStructureCommand(this, m_page, index, band, true, QString::fromUtf16(m->caption)));
    return index;
}

bool DesignDocument::deleteSelection()
{
    if (m_selection.isEmpty() && m_selectedBand >= 0) {
        const int band = m_selectedBand;
        m_undo->push(new BandStructureCommand(this, m_page, band, page().bands.at(band), false,
                                              QStringLiteral("删除区域")));
        return true;
    }
    if (m_selection.isEmpty())
        return false;
    QList<StructureCommand::Entry> entries;
    for (const ObjectRef& ref : std::as_const(m_selection))
        entries.append({ref, *object(ref)});
    m_undo->push(new StructureCommand(this, entries, false, QStringLiteral("删除")));
    return true;
}

bool DesignDocument::copySelection()
{
    if (m_selection.isEmpty())
        return false;
    Clipboard& c = clipboard();
    c.objects.clear();
    QList<ObjectRef> refs = m_selection;
    std::sort(refs.begin(), refs.end(), lessRef);
    for (const ObjectRef& ref : refs)
        c.objects << *object(ref);
    c.bandName = page().bands.at(refs.first().band).name();
    return true;
}

bool DesignDocument::canPaste() const
{
    return !clipboard().objects.isEmpty() && !page().bands.isEmpty();
}

bool DesignDocument::paste()
{
    if (!canPaste())
        return false;
    const Clipboard& c = clipboard();
    int band = -1;
    if (!m_selection.isEmpty())
        band = m_selection.first().band;
    else if (m_selectedBand >= 0)
        band = m_selectedBand;
    else if (const TemplateBand* from = page().findBand(c.bandName))
        band = int(from - page().bands.constData());
    else
        band = m_layout.bands.first().band;

    // Copies placed over their originals move a little, so both show.
    bool overlaps = false;
    for (const TemplateObject& copy : c.objects) {
        for (const TemplateObject& there : page().bands.at(band).objects)
            overlaps = overlaps || (there.rectMm() == copy.rectMm() && there.className == copy.className);
    }
    const QPointF shift = overlaps ? QPointF(2, 2) : QPointF();

    QList<StructureCommand::Entry> entries;
    const int first = int(page().bands.at(band).objects.size());
    QStringList given;
    for (const TemplateObject& copy : c.objects) {
        TemplateObject o = copy;
        // Names stay unique also among the copies placed now.
        QString name = uniqueName(prefixOf(o));
        while (given.contains(name, Qt::CaseInsensitive)) {
            const QString prefix = prefixOf(o);
            name = prefix + QString::number(name.mid(prefix.size()).toInt() + 1);
        }
        given << name;
        o.setName(name);
        const QRectF r = o.rectMm();
        o.setRectMm(clampRect(o, r.translated(shift), QRectF(0, 0, 0, 0), band));
        entries.append({ObjectRef{m_page, band, first + int(entries.size())}, o});
    }
    m_undo->push(new StructureCommand(this, entries, true, QStringLiteral("粘贴")));
    return true;
}

bool DesignDocument::align(Align how)
{
    if (m_selection.size() < 2)
        return false;
    const ObjectRef primary = m_selection.first();
    const QRectF target = objectPageRect(primary).normalized();
    QList<ObjectsCommand::Entry> entries;
    for (qsizetype i = 1; i < m_selection.size(); ++i) {
        const ObjectRef ref = m_selection.at(i);
        const TemplateObject* o = object(ref);
        const QRectF now = o->rectMm();
        const QRectF n = now.normalized();
        const QPointF origin = bandRectMm(ref.band).topLeft();
        QPointF shift;
        QSizeF size = now.size();
        switch (how) {
        case Align::Left:
            shift.setX(target.left() - origin.x() - n.left());
            break;
        case Align::Right:
            shift.setX(target.right() - origin.x() - n.right());
            break;
        case Align::Top:
            shift.setY(target.top() - origin.y() - n.top());
            break;
        case Align::Bottom:
            shift.setY(target.bottom() - origin.y() - n.bottom());
            break;
        case Align::SameWidth:
            size.setWidth(now.width() < 0 ? -target.width() : target.width());
            break;
        case Align::SameHeight:
            size.setHeight(now.height() < 0 ? -target.height() : target.height());
            break;
        }
        TemplateObject after = *o;
        after.setRectMm(clampRect(*o, QRectF(now.topLeft() + shift, size), now, ref.band));
        if (!(after == *o))
            entries.append({ref, *o, after});
    }
    if (entries.isEmpty())
        return false;
    m_undo->push(new ObjectsCommand(this, entries, QStringLiteral("对齐"), -1));
    return true;
}

// ---------------------------------------------------------------------------
// Mouse drags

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
    if (commit && !entries.isEmpty())
        m_undo->push(new ObjectsCommand(this, entries, QStringLiteral("移动"), -1));
    else if (commit && band >= 0 && !(bandAfter == m_dragBandAttributes))
        m_undo->push(new BandCommand(this, m_page, band, m_dragBandAttributes, bandAfter, m_report.attributes,
                                     m_report.attributes, QStringLiteral("区域高度"), -1));
    else
        modelChanged();
}

} // namespace designer
