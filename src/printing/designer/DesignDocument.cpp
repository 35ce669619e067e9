/*
 * Implements the file side of DesignDocument: loading, saving and comparing the file on disk by
 * SHA-256 digest. It also covers the page on view, lookups of bands and objects on the current
 * layout, and the clamps that keep geometry inside bands. modelChanged() rebuilds m_layout from
 * the current page, and commands call it after every model change, so band rectangles follow the
 * latest state. setReport resets the selection, the undo stack and the page. Loading, saving and
 * switching pages each raise m_run, so keyboard steps on either side of them never merge.
 */
#include "printing/designer/DesignDocument.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUndoStack>

#include <algorithm>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

namespace {

bool isLine(const TemplateObject& object)
{
    return object.kind() == report::ObjectKind::Line;
}

// SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileDigest(const QString& path)
{
    // A file that cannot be opened or read gives an empty digest instead of a partial one.
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

} // namespace

// ---------------------------------------------------------------------------

DesignDocument::DesignDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this))
{
    // The document starts on an empty report with its layout, so page() and layout() are usable
    // before any open().
    m_report = report::ReportTemplate::makeEmpty();
    m_layout = report::LayoutDesign(page());
    // The modified signal follows the stack's clean state. setClean() in save() and setReport()
    // therefore reports unmodified.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit modifiedChanged(!clean); });
}

DesignDocument::~DesignDocument() = default;

report::TemplateLoad::Status DesignDocument::open(const QString& path, QString* error)
{
    report::TemplateLoad load = report::LoadTemplateFile(path);
    if (error)
        *error = load.error;
    switch (load.status) {
    // A broken file leaves the document as it was; only `error` is filled.
    case report::TemplateLoad::Status::Broken:
        return load.status;
    case report::TemplateLoad::Status::NotFound:
        // A missing file gives an empty report under that path. m_onDisk stays false from
        // setReport, so diskState() reports Unchanged while the file is missing and Changed once
        // someone creates it.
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
    // A report without a page gets one to design on. The copy kept in m_madePage lets save() tell
    // whether that page was touched.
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
    // The suffix test is case-sensitive: "Bill.fr3" gives "Bill", while "Bill.FR3" stays as it is.
    if (name.endsWith(QLatin1String(".fr3")))
        name.chop(4);
    return name;
}

bool DesignDocument::save(QString* error)
{
    report::ReportTemplate written = m_report;
    // A made page that is still as it was made is not written, so the file keeps having no page.
    if (m_madePage && written.pages.size() == 1 && written.pages.first() == *m_madePage)
        written.pages.clear();
    if (!report::SaveTemplateFile(written, m_path, error))
        return false;
    m_onDisk = true;
    // The digest is taken from what is now on disk, for diskState() to compare against.
    m_diskDigest = fileDigest(m_path);
    m_undo->setClean();
    ++m_run;
    return true;
}

DesignDocument::DiskState DesignDocument::diskState() const
{
    // Missing and never on disk counts as Unchanged, while missing after a read or write counts as
    // Deleted. A file present but never read or written here counts as Changed. Otherwise the
    // digests decide.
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
    // setReport always leaves at least one page, so the range is valid. With 3 pages, 5 becomes 2.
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
    // A band absent from the layout gives a null rectangle, and bandSizeMm then gives an empty
    // size.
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
    // Page rectangles exist only for the page on view, since the layout belongs to it. An object
    // at (5,2) in a band whose top-left is (0,30) stands at (5,32).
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
    // The band's font comes first, and then the object's own attributes override it.
    return report::BandFont(p, p.bands.at(ref.band)).overriddenBy(o->attributes);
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
    // Each rectangle narrows these wide limits. For an object at left 3, dxMin becomes -3. An
    // object at left -2 gives 0: it cannot move further out and is not pulled in. In a band 100
    // wide, an object whose right edge is 90 limits dxMax to 10.
    double dxMin = -1e9, dxMax = 1e9, dyMin = -1e9, dyMax = 1e9;
    for (const auto& [bandIndex, rect] : bandRects) {
        const QRectF r = rect.normalized();
        const QSizeF band = bandSizeMm(bandIndex);
        dxMin = std::max(dxMin, std::min(0.0, -r.left()));
        dxMax = std::min(dxMax, std::max(0.0, band.width() - r.right()));
        dyMin = std::max(dyMin, std::min(0.0, -r.top()));
        dyMax = std::min(dyMax, std::max(0.0, band.height() - r.bottom()));
    }
    // With no rectangles, the limits are still ±1e9, so the answer is no move.
    if (bandRects.isEmpty())
        return QPointF();
    // When rectangles disagree and dxMin exceeds dxMax, std::max keeps the clamp's bounds ordered
    // and dxMin wins.
    return QPointF(std::clamp(delta.x(), dxMin, std::max(dxMin, dxMax)),
                   std::clamp(delta.y(), dyMin, std::max(dyMin, dyMax)));
}

QRectF DesignDocument::clampRect(const TemplateObject& o, const QRectF& wanted, const QRectF& current,
                                 int band) const
{
    const QSizeF size = bandSizeMm(band);
    const QRectF now = current.normalized();
    // The bounds grow to hold `current`, so an object already outside is not pulled in. A zero
    // rectangle at the origin leaves exactly the band.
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
    // Width and height are at least the grid, and x and y are clamped so the far edge stays in. In
    // a band 100 wide, x 95 with width 10 becomes x 90.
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
        // Only objects that fit in the current height, within 0.01, count. With height 20 and
        // bottoms at 12 and 25, the least height is 12.
        if (bottom <= now + 0.01)
            least = std::max(least, bottom);
    }
    return least;
}

} // namespace designer
