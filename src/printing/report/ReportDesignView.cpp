/*
 * Renders the designer's view of a template page. LayoutDesign ranks the page's bands by print
 * order and stacks them from the top margin, each below a caption strip; DrawDesignPage then
 * paints paper, margin box, captions and band outlines, calls the optional beneathObjects
 * callback, and finally draws each visible object at its band's top-left corner.
 * DrawTemplateObject compiles an object's style against the band's font and hands it to the shared
 * DrawItem renderer. Unknown objects get a hatched placeholder, and empty pictures or barcodes
 * that cannot be shown yet get a crossed box. All coordinates are millimetres.
 */
#include "printing/report/ReportDesignView.h"

#include "printing/report/ReportBarcode.h"
#include "printing/report/ReportRenderer.h"

#include <QPainter>

#include <algorithm>

namespace report {

void DrawTemplateObject(QPainter& painter, const TemplateObject& object, const FontSpec& inherited,
                        const QPointF& bandOriginMm)
{
    // The object's rectangle is stored relative to its band, so it is moved by the band origin
    // taken from the layout.
    const QRectF r = object.rectMm().translated(bandOriginMm);
    // Unknown objects are not styled at all: a grey hatched box labelled with their class name in
    // small grey Arial takes their place.
    if (object.kind() == ObjectKind::Unknown) {
        painter.save();
        QPen pen(QColor(0x80, 0x80, 0x80));
        pen.setWidthF(0.2);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::BDiagPattern));
        // normalized() lets a rectangle stored with a negative width or height still draw and
        // label correctly.
        painter.drawRect(r.normalized());
        painter.restore();
        ObjectStyle label;
        label.emMm = 2.5;
        label.font = MapFont(QStringLiteral("Arial"));
        label.textColor = QColor(0x60, 0x60, 0x60);
        DrawItem(painter, label, r.normalized(), object.className);
        return;
    }
    const ObjectStyle style = CompileStyle(object, inherited);
    QString text;
    // Memo text is shown as written, bracketed expressions included, because nothing is evaluated
    // in the design view.
    if (object.kind() == ObjectKind::Memo) {
        text = object.text();
    } else if (object.kind() == ObjectKind::Barcode) {
        // Its own text when that is data; an expression's value is known only when it prints.
        text = object.attributes.value(u"Text");
        // A barcode's text is kept only when it is literal data its symbology accepts: an
        // Expression attribute, a '[' in the text or any encoding problem clears it, and the
        // cleared text brings up the crossed box below.
        if (!object.attributes.value(u"Expression").trimmed().isEmpty() || text.contains(u'[') ||
            !BarcodeProblem(style, text).isEmpty())
            text.clear();
    }
    DrawItem(painter, style, r, text);
    // The dotted cross is drawn on top of whatever DrawItem produced, for pictures without an
    // image and for barcodes left without text.
    if ((object.kind() == ObjectKind::Picture && style.image.isNull()) ||
        (object.kind() == ObjectKind::Barcode && text.isEmpty())) {
        // An empty picture shows where it is.
        painter.save();
        QPen pen(QColor(0xA0, 0xA0, 0xA0));
        pen.setWidthF(0.2);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(r);
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
        painter.restore();
    }
}

namespace {

// Ranks for LayoutDesign's sort: title first, then page and column headers, then all body bands,
// then column footer and summary, then page footer. Bands of equal rank are ordered by their top
// position.
int printOrder(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return 0;
    case BandKind::PageHeader:
        return 1;
    case BandKind::ColumnHeader:
        return 1;
    case BandKind::Header:
    case BandKind::MasterData:
    case BandKind::DetailData:
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
    case BandKind::Child:
    case BandKind::Footer:
    case BandKind::Overlay:
    case BandKind::Unsupported:
        return 2; // in the order the template places them
    case BandKind::ColumnFooter:
    case BandKind::ReportSummary:
        return 3;
    case BandKind::PageFooter:
        return 4;
    }
    // Reached only for a value outside the enumeration, which is then placed among the body bands.
    return 2;
}

// Each band kind gets a fixed caption; a group header adds its condition, and an unsupported band
// shows its class name followed by a fixed suffix.
QString bandCaption(const TemplateBand& band)
{
    switch (band.kind()) {
    case BandKind::ReportTitle:
        return QStringLiteral("报表标题");
    case BandKind::ReportSummary:
        return QStringLiteral("报表合计");
    case BandKind::PageHeader:
        return QStringLiteral("页眉");
    case BandKind::PageFooter:
        return QStringLiteral("页脚");
    case BandKind::Header:
        return QStringLiteral("明细表头");
    case BandKind::Footer:
        return QStringLiteral("明细页脚");
    case BandKind::MasterData:
        return QStringLiteral("明细行");
    case BandKind::Child:
        return QStringLiteral("子区域");
    case BandKind::DetailData:
        return QStringLiteral("从明细行");
    case BandKind::GroupHeader:
        return QStringLiteral("分组头：") + band.condition();
    case BandKind::GroupFooter:
        return QStringLiteral("分组尾");
    case BandKind::ColumnHeader:
        return QStringLiteral("栏头");
    case BandKind::ColumnFooter:
        return QStringLiteral("栏尾");
    case BandKind::Overlay:
        return QStringLiteral("背景层");
    case BandKind::Unsupported:
        break;
    }
    return band.className + QStringLiteral("，不打印");
}

} // namespace

DesignLayout LayoutDesign(const TemplatePage& page, double captionMm)
{
    DesignLayout layout;
    const QSizeF paper = page.paperSizeMm();
    const PageMargins m = page.marginsMm();
    QList<int> order;
    for (int i = 0; i < page.bands.size(); ++i)
        order << i;
    // Sorting indexes leaves page.bands untouched and lets DesignBand.band point back into it;
    // stable_sort with the topPx tie-break keeps body bands in template position.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TemplateBand& x = page.bands.at(a);
        const TemplateBand& y = page.bands.at(b);
        const int ox = printOrder(x.kind()), oy = printOrder(y.kind());
        if (ox != oy)
            return ox < oy;
        return x.topPx() < y.topPx();
    });
    // Every band spans the printable width between the left and right margins.
    const double width = paper.width() - m.left - m.right;
    double y = m.top;
    for (int index : order) {
        DesignBand band;
        band.band = index;
        // Each band takes its caption height and then its own height: top margin 10, caption 4.5
        // and a 20 mm band put the caption at 10 to 14.5, the band at 14.5 to 34.5, and the next
        // caption at 34.5.
        band.captionMm = QRectF(m.left, y, width, captionMm);
        y += captionMm;
        band.rectMm = QRectF(m.left, y, width, page.bands.at(index).heightMm());
        y += band.rectMm.height();
        layout.bands << band;
    }
    // The page is never shorter than the paper and grows past it when the stacked bands plus the
    // bottom margin need more.
    layout.pageMm = QSizeF(paper.width(), std::max(paper.height(), y + m.bottom));
    return layout;
}

void DrawDesignPage(QPainter& painter, const TemplatePage& page, const DesignLayout& layout,
                    const std::function<void(QPainter&)>& beneathObjects)
{
    painter.save();
    // The white background covers layout.pageMm, which may be taller than the paper.
    painter.fillRect(QRectF(QPointF(0, 0), layout.pageMm), Qt::white);
    const QSizeF paper = page.paperSizeMm();
    const PageMargins m = page.marginsMm();
    QPen margin(QColor(0x9d, 0xb4, 0xc8));
    margin.setWidthF(0.15);
    margin.setStyle(Qt::DashLine);
    painter.setPen(margin);
    painter.setBrush(Qt::NoBrush);
    // The dashed rectangle marks the printable area of the real paper, not of the extended page.
    painter.drawRect(
        QRectF(m.left, m.top, paper.width() - m.left - m.right, paper.height() - m.top - m.bottom));

    ObjectStyle caption;
    caption.font = MapFont(QStringLiteral("黑体"));
    caption.emMm = 2.6;
    caption.textColor = QColor(0x1d, 0x4d, 0x4d);
    caption.vAlign = Qt::AlignVCenter;
    caption.wordWrap = false;
    for (const DesignBand& d : layout.bands) {
        const TemplateBand& band = page.bands.at(d.band);
        // Unsupported bands get a different caption colour from all other kinds.
        painter.fillRect(d.captionMm, band.kind() == BandKind::Unsupported ? QColor(0xf3, 0xe3, 0xe3)
                                                                           : QColor(0xe1, 0xee, 0xee));
        // The caption reads name, kind caption and height to one decimal; hidden bands, and master
        // data bands with a dataset or row limit, get extra notes appended.
        QString title = QStringLiteral("%1  %2  高 %3 mm")
                            .arg(band.name(), bandCaption(band), QString::number(band.heightMm(), 'f', 1));
        if (!band.visible())
            title += QStringLiteral("  （平时隐藏）");
        if (band.kind() == BandKind::MasterData) {
            const QString data = band.dataSetName();
            if (!data.isEmpty())
                title += QStringLiteral("  数据集 ") + data;
            if (band.rowsPerPage() > 0)
                title += QStringLiteral("  每页 %1 行").arg(band.rowsPerPage());
        }
        DrawItem(painter, caption, d.captionMm, title);
        QPen outline(QColor(0x9d, 0xb4, 0xc8));
        outline.setWidthF(0.15);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(d.rectMm);
    }
    // The callback runs after outlines and before objects, inside its own save and restore so
    // changes it makes to the painter do not reach the objects.
    if (beneathObjects) {
        painter.save();
        beneathObjects(painter);
        painter.restore();
    }
    // A second pass draws objects only after every caption and outline, so an object reaching past
    // its band is drawn over its neighbours' captions, not under them.
    for (const DesignBand& d : layout.bands) {
        const TemplateBand& band = page.bands.at(d.band);
        // The band's font is worked out once and passed to each of its objects as what they
        // inherit.
        const FontSpec font = BandFont(page, band);
        for (const TemplateObject& object : band.objects) {
            // Objects marked invisible are left out of the design view entirely.
            if (object.visible())
                DrawTemplateObject(painter, object, font, d.rectMm.topLeft());
        }
    }
    painter.restore();
}

} // namespace report
