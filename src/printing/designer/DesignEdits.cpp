// The changes a designer makes, each one step on the undo stack.

#include "printing/designer/DesignCommands.h"
#include "printing/designer/DesignDocument.h"
#include "printing/designer/DesignNames.h"

#include <QRegularExpression>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

// Size in millimetres of a new object of each kind; a line gets zero height, so it starts out
// horizontal, and a value outside the enum falls back to the text size.
QSizeF newObjectSize(NewObject kind)
{
    switch (kind) {
    case NewObject::Text:
        return QSizeF(30, 6);
    case NewObject::Picture:
        return QSizeF(20, 20);
    case NewObject::Line:
        return QSizeF(30, 0);
    case NewObject::Rectangle:
        return QSizeF(30, 10);
    case NewObject::Barcode:
        return QSizeF(40, 15);
    }
    return QSizeF(30, 6);
}

// Runs the change on a copy of each object, skips refs that resolve to nothing and keeps only
// objects the copy differs from, so all changed objects go into one undo step. When nothing
// changed, nothing is pushed and the result is false. A non-negative mergeKey is shifted into the
// PropertyIdBase range so a run of edits with the same key can merge; -1 keeps the step on its
// own.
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
    // The whole selection shares one clamped offset; if that offset is under EpsilonMm on both
    // axes, as when the selection already touches the band edge in the direction of the move, no
    // step is made.
    const QPointF d = clampMove(m_selection, delta);
    if (std::abs(d.x()) < EpsilonMm && std::abs(d.y()) < EpsilonMm)
        return false;
    QList<ObjectsCommand::Entry> entries;
    for (const ObjectRef& ref : std::as_const(m_selection)) {
        const TemplateObject* o = object(ref);
        TemplateObject after = *o;
        after.setRectMm(o->rectMm().translated(d));
        entries.append({ref, *o, after});
    }
    // Keyboard moves share MoveRunId so a run of arrow-key presses can merge into one step; other
    // moves pass -1 and stay apart.
    m_undo->push(new ObjectsCommand(this, entries, QStringLiteral("移动"), keyboard ? MoveRunId : -1));
    return true;
}

bool DesignDocument::resizeSelection(const QSizeF& delta, bool keyboard)
{
    QList<ObjectsCommand::Entry> entries;
    // Each object is clamped on its own, so one object stopped by its band does not hold the
    // others back; objects left unchanged are dropped.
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
    // The clamp runs once here against the current rectangle, and the lambda only writes its
    // result.
    const QRectF r = clampRect(*o, rect, o->rectMm(), ref.band);
    return changeObjects(
        {ref}, [&](const ObjectRef&, TemplateObject& t) { t.setRectMm(r); }, QStringLiteral("位置和大小"));
}

// field picks what value sets: 0 (left) and 1 (top) move the rectangle and keep its size, 2
// (width) and any other value (height) keep its top-left corner. For example, (10, 5, 30 × 6) with
// field 2 and value 40 becomes (10, 5, 40 × 6) before clamping. Each object is clamped against its
// own current rectangle.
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

bool DesignDocument::renameObject(const ObjectRef& ref, const QString& wanted, QString* error)
{
    const TemplateObject* o = object(ref);
    if (!o)
        return false;
    // The name is trimmed and must be an identifier: a letter or underscore first, then letters,
    // digits or underscores. error is written only when the caller passes one.
    const QString name = wanted.trimmed();
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) {
        if (error)
            *error = QStringLiteral("名称只能由英文字母、数字和下划线组成，且不能以数字开头。");
        return false;
    }
    // The object's own name is not counted, so changing only its letter case, such as Memo1 to
    // memo1, is allowed.
    if (nameTaken(m_report, name, ref)) {
        if (error)
            *error = QStringLiteral("名称“%1”已被使用，请换一个名称。").arg(name);
        return false;
    }
    return changeObjects(
        {ref}, [&](const ObjectRef&, TemplateObject& t) { t.setName(name); }, QStringLiteral("改名"));
}

// The new height goes onto a copy of the band so that the band's own setter produces the attribute
// values; when they match the current ones, no step is made. The report's attributes go in
// unchanged as both before and after.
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

// Only master data bands have rows per page: the band's own value when positive, otherwise the
// report's script value. Any other band, or a bad index, gives 0.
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
    // A negative count becomes 0, which means not fixed, and 0 is refused while the script fixes
    // the row count.
    rows = std::max(0, rows);
    if (rows == 0 && scriptFixesRows())
        return false;
    const TemplateBand& b = page().bands.at(band);
    TemplateBand probe = b;
    probe.setRowsPerPage(rows);
    // A scratch template holding a copy of the report's attributes works out what
    // setScriptPageMaxRow writes, so the step carries the report's before and after next to the
    // band's. With 0 rows the report attributes stay as they are.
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

bool DesignDocument::setBandAttribute(int band, const QString& name, const QString& value, const QString& text)
{
    if (band < 0 || band >= page().bands.size())
        return false;
    const TemplateBand& b = page().bands.at(band);
    report::Attributes after = b.attributes;
    // An empty value takes the attribute away rather than storing it empty.
    if (value.isEmpty())
        after.remove(name);
    else
        after.set(name, value);
    if (after == b.attributes)
        return false;
    m_undo->push(new BandCommand(this, m_page, band, b.attributes, after, m_report.attributes, m_report.attributes,
                                 text, -1));
    return true;
}

ObjectRef DesignDocument::addObject(NewObject kind, int band, const QPointF& at)
{
    // A bad band index gives a default ObjectRef and adds nothing.
    if (band < 0 || band >= page().bands.size())
        return ObjectRef{};
    TemplateObject o;
    const QSizeF size = newObjectSize(kind);
    switch (kind) {
    case NewObject::Text:
        o.className = QStringLiteral("TfrxMemoView");
        break;
    case NewObject::Picture:
        o.className = QStringLiteral("TfrxPictureView");
        break;
    case NewObject::Line:
        o.className = QStringLiteral("TfrxLineView");
        break;
    case NewObject::Rectangle:
        o.className = QStringLiteral("TfrxShapeView");
        break;
    case NewObject::Barcode:
        o.className = QStringLiteral("TfrxBarCodeView");
        break;
    }
    // The name is the kind's prefix plus a number above any such name in the report, so with Memo1
    // and Memo5 present a new text object gets Memo6.
    o.setName(uniqueName(m_report, prefixOf(o)));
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
    case NewObject::Barcode:
        // The receipt's number, the one datum every receipt has.
        o.attributes.set(QStringLiteral("BarType"), QStringLiteral("bcCode128"));
        o.attributes.set(QStringLiteral("Expression"), QStringLiteral("<frxDsMain.\"ReceiptNO\">"));
        o.attributes.set(QStringLiteral("ShowText"), QStringLiteral("True"));
        o.attributes.set(QStringLiteral("Zoom"), QStringLiteral("1"));
        break;
    }
    // Snapped and inside the band.
    QRectF r = o.rectMm();
    // The top-left corner snaps to the nearest grid point, so an x of 2.6 grid steps lands on 3
    // steps.
    r.moveTopLeft(QPointF(std::round(at.x() / GridMm) * GridMm, std::round(at.y() / GridMm) * GridMm));
    const QSizeF bandSize = bandSizeMm(band);
    if (size.height() <= 0) // a line: its own length, on the band
        r.setWidth(std::min(r.width(), bandSize.width()));
    // A zero rectangle is the reference for the clamp, since the object has no earlier place.
    o.setRectMm(clampRect(o, r, QRectF(0, 0, 0, 0), band));
    // The object goes after the band's existing objects, so its index is the current count;
    // pushing runs the command's redo, which inserts the object under that ref.
    const ObjectRef ref{m_page, band, int(page().bands.at(band).objects.size())};
    // Indexed by int(kind), so these captions must stay in the order of NewObject's values.
    static const QString captions[] = {QStringLiteral("插入文本"), QStringLiteral("插入图片"),
                                       QStringLiteral("插入线条"), QStringLiteral("插入矩形"),
                                       QStringLiteral("插入条码")};
    m_undo->push(new StructureCommand(this, {{ref, o}}, true, captions[int(kind)]));
    return ref;
}

// Appends an empty band of a kind the table lists, as wide as the page's printable width, and
// returns its index, or -1 for a kind the table lacks.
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
    // For each kind: class name, name prefix, starting height in mm and the caption of the undo
    // step.
    static const Made made[] = {
        {report::BandKind::ReportTitle, "TfrxReportTitle", "ReportTitle", 30, u"插入报表标题"},
        {report::BandKind::PageHeader, "TfrxPageHeader", "PageHeader", 10, u"插入页眉"},
        {report::BandKind::Header, "TfrxHeader", "Header", 8, u"插入明细表头"},
        {report::BandKind::MasterData, "TfrxMasterData", "MasterData", 7, u"插入明细行"},
        {report::BandKind::Footer, "TfrxFooter", "Footer", 20, u"插入明细页脚"},
        {report::BandKind::GroupHeader, "TfrxGroupHeader", "GroupHeader", 8, u"插入分组头"},
        {report::BandKind::GroupFooter, "TfrxGroupFooter", "GroupFooter", 8, u"插入分组尾"},
        {report::BandKind::DetailData, "TfrxDetailData", "DetailData", 7, u"插入从明细行"},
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
    // top ends up as the lowest band bottom in pixels; firstMaster and lastMaster are the smallest
    // and largest Top of the master data bands, -1 when there are none.
    for (const TemplateBand& b : pg.bands) {
        top = std::max(top, b.topPx() + report::mmToPx(b.heightMm()));
        if (b.kind() == report::BandKind::MasterData) {
            if (firstMaster < 0 || b.topPx() < firstMaster)
                firstMaster = b.topPx();
            lastMaster = std::max(lastMaster, b.topPx());
        }
    }
    // A band placed last starts 20 pixels below that bottom. The offsets below fit a band around
    // the master data instead: with a master data band at Top 100, a new header gets 99, a group
    // header 99.5, a detail band 100.25, a group footer 100.5 and a footer 101.
    top += 20;
    // Group headers go between the data header and the line band, a detail
    // band and group footers between the line band and its footer.
    if (kind == report::BandKind::Header && firstMaster >= 0)
        top = firstMaster - 1;
    else if (kind == report::BandKind::GroupHeader && firstMaster >= 0)
        top = firstMaster - 0.5;
    else if (kind == report::BandKind::DetailData && lastMaster >= 0)
        top = lastMaster + 0.25;
    else if (kind == report::BandKind::GroupFooter && lastMaster >= 0)
        top = lastMaster + 0.5;
    else if (kind == report::BandKind::Footer && lastMaster >= 0)
        top = lastMaster + 1;
    TemplateBand band;
    band.className = QString::fromLatin1(m->className);
    band.attributes.set(QStringLiteral("Name"), uniqueName(m_report, QString::fromLatin1(m->prefix)));
    band.setHeightMm(m->heightMm);
    band.attributes.set(QStringLiteral("Left"), QStringLiteral("0"));
    // Top and Width are stored in pixels; Width is the paper width less the left and right
    // margins, converted from millimetres.
    band.attributes.setNumber(QStringLiteral("Top"), top);
    const QSizeF paper = pg.paperSizeMm();
    const report::PageMargins margins = pg.marginsMm();
    band.attributes.setNumber(QStringLiteral("Width"),
                              report::mmToPx(paper.width() - margins.left - margins.right));
    // Master and detail bands start bound to the frxDsDetail dataset, and a new group header gets
    // a condition so that it has something to group by.
    if (kind == report::BandKind::MasterData || kind == report::BandKind::DetailData) {
        band.attributes.set(QStringLiteral("DataSet"), QStringLiteral("frxDsDetail"));
        band.attributes.set(QStringLiteral("DataSetName"), QStringLiteral("frxDsDetail"));
    }
    if (kind == report::BandKind::GroupHeader)
        band.attributes.set(QStringLiteral("Condition"), QStringLiteral("<frxDsDetail.\"Product\">"));
    // The band is appended, so its index is the band count before the push.
    const int index = int(pg.bands.size());
    m_undo->push(new BandStructureCommand(this, m_page, index, band, true, QString::fromUtf16(m->caption)));
    return index;
}

bool DesignDocument::deleteSelection()
{
    // With no object selected but a band selected, the band itself is deleted; when objects are
    // selected, only the objects are deleted.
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

// The first selected object is the reference. Its rectangle is taken in page coordinates, and each
// other object's band origin is subtracted, so objects in different bands line up on the page.
// Rectangles are normalized, so a line with a negative width or height aligns by the extent it
// actually covers.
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
            // For example, a reference top at 40 mm on the page, a band starting at 30 mm and an
            // object top at 4 mm give a shift of 6, so the object's top becomes 10 in its band and
            // 40 on the page.
            shift.setY(target.top() - origin.y() - n.top());
            break;
        case Align::Bottom:
            shift.setY(target.bottom() - origin.y() - n.bottom());
            break;
        case Align::SameWidth:
            // Same width and same height keep the sign of the object's own size, so a line drawn
            // backwards stays backwards.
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
    // When every object is already aligned, no step is made.
    if (entries.isEmpty())
        return false;
    m_undo->push(new ObjectsCommand(this, entries, QStringLiteral("对齐"), -1));
    return true;
}

} // namespace designer
