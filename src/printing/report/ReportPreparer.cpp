#include "printing/report/ReportPreparer.h"

#include "core/Clock.h"
#include "printing/report/ReportAggregates.h"
#include "printing/report/ReportBarcode.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportFormat.h"
#include "printing/report/ReportPropData.h"
#include "printing/report/ReportRichText.h"
#include "printing/report/ReportTextLayout.h"

#include <algorithm>
#include <numeric>

namespace report {

namespace {

constexpr double Epsilon = 1e-6;

// One text of one object in a frame of one size: lines repeat their
// figures, and every part repeats the whole receipt.
struct FitKey
{
    int style = -1;
    qint64 width = 0, height = 0; // ten-thousandths of a millimetre
    QString text;
    bool operator==(const FitKey&) const = default;
};
size_t qHash(const FitKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.style, key.width, key.height, key.text);
}

class Preparer
{
public:
    Preparer(const DatasetList& datasets, const PrepareOptions& options, PreparedDocument& document,
             int scriptRows, VariableList variables, QList<TemplateDataset> templateDatasets)
        : m_datasets(datasets), m_options(options), m_doc(document), m_scriptRows(scriptRows),
          m_variables(std::move(variables)), m_templateDatasets(std::move(templateDatasets))
    {
        m_rows.fill(0, datasets.size());
        m_now = options.now.isValid() ? options.now : Clock::Now();
    }

    void preparePage(const TemplatePage& page);
    void finish();

private:
    struct Object
    {
        int style = -1;
        ItemKind kind = ItemKind::Text;
        QRectF rectMm;
        CompiledText text;
        DisplayFormat format;
        bool hideZeros = false;
        bool alwaysDraw = false; // a frame, a fill or ruled lines: drawn even without text
        StretchMode stretch = StretchMode::None;
        // How it moves when an object above it grows: always, only when the
        // two overlap side by side, or never.
        enum class Shift
        {
            Always,
            WhenOverlapped,
            Never,
        } shift = Shift::Always;
        // Where it stands in its band whatever its own place says (baLeft …).
        enum class Align
        {
            None,
            Left,
            Right,
            Center,
            Width,
            Bottom,
            Client,
        } align = Align::None;
        bool autoWidth = false;
        // A memo printed in another colour or font style while its condition holds.
        Expression highlight;
        int highlightStyle = -1;
    };
    struct Band
    {
        const TemplateBand* source = nullptr;
        BandKind kind = BandKind::Unsupported;
        QString name;
        QString dataSet; // the name of the dataset it runs over
        double heightMm = 0;
        bool visible = true;
        bool startNewPage = false;
        bool keepTogether = false;
        bool allowSplit = false; // begins where it stands and goes on over the next page
        bool stretched = false;
        bool keepFooter = false;
        bool reprint = false; // ReprintOnNewPage of a header or a group header
        int child = -1;
        int header = -1; // of a data band
        int footer = -1; // of a data band
        // Of a data band: its level (1 for a master), the data band it runs
        // under, those that run under each of its rows, and its groups'
        // headers, the outermost first.
        int level = 0;
        int parentData = -1;
        QList<int> details;
        QList<int> groups;
        // Of a group header: its footer and its condition.
        int groupFooter = -1;
        Expression condition;
        QList<Object> objects;
    };
    // A band printed again on every new page while its data runs.
    struct Repeated
    {
        int band = -1;
        BandRole role = BandRole::DataHeader;
    };

    void compile(const TemplatePage& page);
    void compileObjects(Band& band, const TemplatePage& page, const TemplateBand& source, int index);
    void relate();
    Object compileObject(const TemplateObject& object, const FontSpec& font, int band);
    void compileHighlight(Object& o, const TemplateObject& object, const ObjectStyle& style, int band,
                          QStringList* warnings);
    // The band an aggregate without a band name totals over (-1: none).
    int relatedDataBand(int band, int depth = 0) const;
    EvalContext context() const;
    bool stopped() const { return !m_doc.failure().isEmpty(); }
    void stop(const QString& reason);
    void addPage();
    void newPage();
    bool fits(double height) const { return m_y + height <= m_bottom + Epsilon; }
    void ensureRoom(double height)
    {
        if (!fits(height) && m_bodyPlaced)
            newPage();
    }
    // Room for a band and `extra` below it, unless the band may split: it
    // then begins here and what does not fit goes on over the next page.
    void ensureRoomFor(int band, double extra = 0)
    {
        ensureRoom(m_bands.at(band).allowSplit ? 0 : heightOf(band) + extra);
    }
    // A band's texts as they print here, and its height with them.
    struct Filled
    {
        QStringList texts;   // of its objects; empty for other kinds
        QList<QRectF> rects; // of its objects, from the band's top-left corner
        QList<bool> absent;  // objects left out here (of a band split across pages); empty: none
        double heightMm = 0;
    };
    Filled fill(int band) const;
    TextFit fit(int style, const QSizeF& frame, const QString& text) const;
    double heightOf(int band) const;
    double roomOfAPage() const;
    int boundedRowsPerPage(const Band& master, int rows);
    void place(int band, BandRole role, int row, bool background = false);
    void placeFilled(int band, BandRole role, int row, const Filled& filled, bool background);
    // A band taller than the room left: what fits here, the rest on the next pages.
    void placeSplit(int band, BandRole role, int row, Filled filled);
    void showBand(int band, BandRole role);
    void showChildren(int parent, int depth = 0);
    double childChainHeight(int parent) const;
    // The rows a data band prints here: its dataset's, those of the master's
    // current row under a master, or RowCount rows without a dataset.
    // `quiet`: what cannot be found is said when the band prints, not here.
    QList<int> rowsOf(int band, int* dataset, bool quiet = false);
    void runData(int band, int depth = 0);
    QStringList groupValues(const Band& data) const;
    void openGroup(const Band& data, int group, const QList<int>& rows, qsizetype at, int dataset);
    void closeGroup(const Band& data, int group);
    // The height of the group that starts at rows[at]: its header, its rows and its footer.
    double groupHeight(const Band& data, int group, const QList<int>& rows, qsizetype at, int dataset);
    // The height of what the detail bands print under the current row of a data band.
    double detailsHeight(int band, int depth = 0);
    void finishPages(int firstPage);

    const DatasetList& m_datasets;
    const PrepareOptions& m_options;
    PreparedDocument& m_doc;
    const int m_scriptRows;
    const VariableList m_variables;
    const QList<TemplateDataset> m_templateDatasets; // the report's own list
    AggregateRegistry m_aggregates; // of the template page being prepared
    int m_expressionsLeft = MaxExpressionsPerReport;
    QDateTime m_now;
    QList<int> m_rows;
    int m_line = 0;

    // The template page being prepared.
    QList<Band> m_bands;
    QList<int> m_masters;   // data bands that run on their own, in order
    QList<int> m_dataBands; // all data bands
    int m_title = -1, m_summary = -1, m_pageHeader = -1, m_pageFooter = -1;
    int m_columnHeader = -1, m_columnFooter = -1, m_overlay = -1;
    int m_pageObjects = -1; // the objects placed on the page outside any band
    QSizeF m_paper;
    PageMargins m_margins;
    double m_contentWidth = 0;
    bool m_printFooterFirst = true, m_printFooterLast = true;
    QList<Repeated> m_repeatedHeaders; // under the page header of every new page
    QList<int> m_repeatedFooters;      // at the foot of every page a data band leaves

    // The page being filled.
    QString m_pageName;
    int m_firstPage = -1; // of this part in the document
    int m_page = -1;
    int m_pageInPart = 0;
    double m_y = 0;
    double m_bottom = 0;
    bool m_bodyPlaced = false;
    bool m_breakingPage = false; // placing what a new page repeats
    bool m_usesTotalPages = false;
    qsizetype m_placed = 0; // bands and items of the whole document
    mutable QHash<FitKey, TextFit> m_fits;
    QList<std::pair<int, int>> m_footerSpots;            // (document page, footer band) of this part
    QHash<int, AggregateRegistry::Running> m_pageTotals; // aggregates as each page ended
};

Preparer::Object Preparer::compileObject(const TemplateObject& object, const FontSpec& font, int band)
{
    QStringList warnings;
    ObjectStyle style = CompileStyle(object, font, &warnings);
    Object o;
    o.kind = style.kind;
    o.rectMm = object.rectMm();
    o.stretch = style.stretch;
    const QString shift = object.attributes.value(u"ShiftMode");
    if (shift.compare(u"smWhenOverlapped", Qt::CaseInsensitive) == 0)
        o.shift = Object::Shift::WhenOverlapped;
    else if (shift.compare(u"smDontShift", Qt::CaseInsensitive) == 0)
        o.shift = Object::Shift::Never;
    static const std::pair<QLatin1String, Object::Align> aligns[] = {
        {QLatin1String("baLeft"), Object::Align::Left},     {QLatin1String("baRight"), Object::Align::Right},
        {QLatin1String("baCenter"), Object::Align::Center}, {QLatin1String("baWidth"), Object::Align::Width},
        {QLatin1String("baBottom"), Object::Align::Bottom}, {QLatin1String("baClient"), Object::Align::Client},
    };
    const QString align = object.attributes.value(u"Align");
    for (const auto& [name, value] : aligns) {
        if (align.compare(name, Qt::CaseInsensitive) == 0)
            o.align = value;
    }
    o.autoWidth = style.kind == ItemKind::Text && object.attributes.boolean(u"AutoWidth", false);
    const QString key = object.name().toLower();
    if (style.kind == ItemKind::Picture) {
        const auto picture = m_options.pictures.constFind(key);
        if (picture != m_options.pictures.constEnd())
            style.image = *picture;
        o.alwaysDraw = !style.image.isNull() || style.frameSides || style.fill.isValid();
    } else if (style.kind == ItemKind::Text) {
        o.format = DisplayFormat::fromAttributes(object.attributes);
        const auto text = m_options.memoTexts.constFind(key);
        if (text != m_options.memoTexts.constEnd()) {
            o.text.parts.append(TextPart::literal(*text));
        } else {
            QString open = QStringLiteral("["), close = QStringLiteral("]");
            const QString delimiters = object.attributes.value(u"ExpressionDelimiters");
            if (delimiters.contains(QLatin1Char(','))) {
                open = delimiters.section(QLatin1Char(','), 0, 0);
                close = delimiters.section(QLatin1Char(','), 1);
            }
            if (!object.attributes.boolean(u"AllowExpressions", true))
                open.clear();
            const CompileScope scope{&m_datasets, &m_variables, &m_aggregates, band, false, &m_expressionsLeft};
            o.text = CompileText(object.text(), scope, object.name(), open, close, o.format, &warnings);
            m_usesTotalPages = m_usesTotalPages || o.text.usesTotalPages;
        }
        o.hideZeros = object.attributes.boolean(u"HideZeros", false);
        o.alwaysDraw = style.frameSides || style.fill.isValid() || style.underlines;
        compileHighlight(o, object, style, band, &warnings);
    } else if (style.kind == ItemKind::Barcode) {
        // The data: an expression, else the text (with expressions in brackets).
        const QString expression = object.attributes.value(u"Expression").trimmed();
        const CompileScope scope{&m_datasets, &m_variables, &m_aggregates, band, false, &m_expressionsLeft};
        o.text = expression.isEmpty()
                     ? CompileText(object.attributes.value(u"Text"), scope, object.name(), QStringLiteral("["),
                                   QStringLiteral("]"), o.format, &warnings)
                     : CompileText(QLatin1Char('[') + expression + QLatin1Char(']'), scope, object.name(),
                                   QStringLiteral("["), QStringLiteral("]"), o.format, &warnings);
        m_usesTotalPages = m_usesTotalPages || o.text.usesTotalPages;
        o.alwaysDraw = style.frameSides || style.fill.isValid();
    } else {
        o.alwaysDraw = true;
    }
    for (const QString& w : std::as_const(warnings))
        m_doc.addWarning(w);
    o.style = int(m_doc.styles.size());
    m_doc.styles.append(style);
    return o;
}

// Highlight.Condition, with Value the memo's text; Highlight.Font.Color,
// Highlight.Font.Style and Highlight.Color say how it then looks.
void Preparer::compileHighlight(Object& o, const TemplateObject& object, const ObjectStyle& style, int band,
                                QStringList* warnings)
{
    const QString condition = object.attributes.value(u"Highlight.Condition").trimmed();
    if (condition.isEmpty())
        return;
    const CompileScope scope{&m_datasets, &m_variables, nullptr, band, true};
    QString error;
    o.highlight = Expression::compile(condition, scope, &error);
    if (o.highlight.isNull()) {
        warnings->append(QStringLiteral("对象 %1：突出显示的条件“%2”无法计算（%3）").arg(object.name(), condition, error));
        return;
    }
    ObjectStyle lit = style;
    const Attributes& a = object.attributes;
    lit.textColor = parseDelphiColor(a.value(u"Highlight.Font.Color"), style.textColor);
    if (!lit.textColor.isValid())
        lit.textColor = style.textColor;
    lit.fontStyle = a.integer(u"Highlight.Font.Style", style.fontStyle) & 15;
    if (a.contains(u"Highlight.Color"))
        lit.fill = parseDelphiColor(a.value(u"Highlight.Color"), QColor());
    o.highlightStyle = int(m_doc.styles.size());
    m_doc.styles.append(lit);
}

void Preparer::compileObjects(Band& band, const TemplatePage& page, const TemplateBand& source, int index)
{
    const FontSpec font = BandFont(page, source);
    for (const TemplateObject& object : source.objects) {
        if (object.kind() == ObjectKind::Unknown) {
            m_doc.addWarning(QStringLiteral("对象 %1（%2）无法绘制，已略过").arg(object.name(), object.className));
            continue;
        }
        if (!object.visible())
            continue;
        band.objects.append(compileObject(object, font, index));
    }
}

void Preparer::compile(const TemplatePage& page)
{
    m_bands.clear();
    m_masters.clear();
    m_dataBands.clear();
    m_aggregates.clear();
    m_pageTotals.clear();
    m_title = m_summary = m_pageHeader = m_pageFooter = -1;
    m_columnHeader = m_columnFooter = m_overlay = m_pageObjects = -1;
    m_repeatedHeaders.clear();
    m_repeatedFooters.clear();
    m_pageName = page.name();
    m_paper = page.paperSizeMm();
    m_margins = page.marginsMm();
    m_contentWidth = m_paper.width() - m_margins.left - m_margins.right;

    if (page.attributes.integer(u"Columns", 1) > 1)
        m_doc.addWarning(QStringLiteral("页面 %1：分栏打印不支持，按一栏打印").arg(page.name()));

    // Bands in the order the designer stacks them.
    QList<const TemplateBand*> sorted;
    for (const TemplateBand& band : page.bands)
        sorted << &band;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TemplateBand* a, const TemplateBand* b) { return a->topPx() < b->topPx(); });

    for (const TemplateBand* t : std::as_const(sorted)) {
        Band band;
        band.source = t;
        band.kind = t->kind();
        band.name = t->name();
        band.heightMm = std::max(0.0, t->heightMm());
        band.visible = t->visible();
        band.startNewPage = t->attributes.boolean(u"StartNewPage", false);
        band.keepTogether =
            t->attributes.boolean(u"KeepTogether", false) || t->attributes.boolean(u"KeepChild", false);
        band.stretched = t->attributes.boolean(u"Stretched", false);
        band.allowSplit = t->attributes.boolean(u"AllowSplit", false);
        band.keepFooter = t->attributes.boolean(u"KeepFooter", false);
        band.reprint = t->attributes.boolean(u"ReprintOnNewPage", false);
        band.level = t->dataLevel();
        band.dataSet = t->dataSetName();
        // A band may name the dataset component of the report's list rather than the dataset.
        if (!band.dataSet.isEmpty() && datasetIndex(m_datasets, band.dataSet) < 0) {
            for (const TemplateDataset& listed : m_templateDatasets) {
                if (!listed.name.isEmpty() && listed.component.compare(band.dataSet, Qt::CaseInsensitive) == 0) {
                    band.dataSet = listed.name;
                    break;
                }
            }
        }
        const int index = int(m_bands.size());
        if (band.kind == BandKind::Unsupported)
            m_doc.addWarning(QStringLiteral("区域 %1（%2）不支持，已略过").arg(band.name, t->className));
        else
            compileObjects(band, page, *t, index);
        m_bands.append(band);
        auto first = [index](int& slot) {
            if (slot < 0)
                slot = index;
        };
        switch (band.kind) {
        case BandKind::ReportTitle:
            first(m_title);
            break;
        case BandKind::ReportSummary:
            first(m_summary);
            break;
        case BandKind::PageHeader:
            first(m_pageHeader);
            break;
        case BandKind::PageFooter:
            if (m_pageFooter < 0) {
                m_pageFooter = index;
                m_printFooterFirst = t->attributes.boolean(u"PrintOnFirstPage", true);
                m_printFooterLast = t->attributes.boolean(u"PrintOnLastPage", true);
            }
            break;
        case BandKind::ColumnHeader:
            first(m_columnHeader);
            break;
        case BandKind::ColumnFooter:
            first(m_columnFooter);
            break;
        case BandKind::Overlay:
            first(m_overlay);
            break;
        default:
            break;
        }
    }

    // Objects on the page itself print on every page, where they stand.
    TemplateBand loose;
    for (const XmlNode& node : page.otherChildren) {
        if (node.isElement() && node.name.startsWith(QLatin1String("Tfrx")))
            loose.objects.append(TemplateObject{node.name, node.attributes, node.children});
    }
    if (!loose.objects.isEmpty()) {
        Band band;
        band.kind = BandKind::Overlay;
        m_pageObjects = int(m_bands.size());
        compileObjects(band, page, loose, m_pageObjects);
        m_bands.append(band);
    }

    relate();
    m_aggregates.resolve(
        [this](const QString& name) {
            for (int i = 0; i < m_bands.size(); ++i) {
                if (m_bands[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            }
            return -1;
        },
        [this](int band) { return relatedDataBand(band); });
}

// Children by name. Going down the page: data headers and group headers
// belong to the data band below them; a data band runs under the nearest
// data band above it of a lower level; a data footer belongs to the nearest
// data band above it that has none, a group footer to the innermost group
// still without one.
void Preparer::relate()
{
    for (Band& band : m_bands) {
        const QString child = band.source ? band.source->childName() : QString();
        if (child.isEmpty())
            continue;
        for (int i = 0; i < m_bands.size(); ++i) {
            if (m_bands[i].kind == BandKind::Child && m_bands[i].name.compare(child, Qt::CaseInsensitive) == 0) {
                band.child = i;
                break;
            }
        }
    }
    QList<int> pendingGroups;
    int pendingHeader = -1;
    for (int i = 0; i < m_bands.size(); ++i) {
        Band& band = m_bands[i];
        switch (band.kind) {
        case BandKind::Header:
            if (pendingHeader < 0)
                pendingHeader = i;
            break;
        case BandKind::GroupHeader:
            pendingGroups << i;
            break;
        case BandKind::MasterData:
        case BandKind::DetailData:
            for (auto it = m_dataBands.crbegin(); it != m_dataBands.crend(); ++it) {
                if (band.kind == BandKind::DetailData && m_bands[*it].level < band.level) {
                    band.parentData = *it;
                    break;
                }
            }
            if (band.parentData >= 0)
                m_bands[band.parentData].details << i;
            else
                m_masters << i;
            band.header = std::exchange(pendingHeader, -1);
            band.groups = std::exchange(pendingGroups, {});
            if (band.groups.size() > MaxGroupLevels) {
                m_doc.addWarning(QStringLiteral("区域 %1 之上的分组有 %2 层，只按最内的 %3 层分组")
                                     .arg(band.name)
                                     .arg(band.groups.size())
                                     .arg(MaxGroupLevels));
                band.groups = band.groups.mid(band.groups.size() - MaxGroupLevels);
            }
            m_dataBands << i;
            break;
        case BandKind::Footer:
            for (auto it = m_dataBands.crbegin(); it != m_dataBands.crend(); ++it) {
                if (m_bands[*it].footer < 0) {
                    m_bands[*it].footer = i;
                    break;
                }
            }
            break;
        case BandKind::GroupFooter: {
            bool placed = false;
            for (auto it = m_dataBands.crbegin(); it != m_dataBands.crend() && !placed; ++it) {
                const QList<int>& groups = m_bands[*it].groups;
                for (auto g = groups.crbegin(); g != groups.crend() && !placed; ++g) {
                    if (m_bands[*g].groupFooter < 0) {
                        m_bands[*g].groupFooter = i;
                        placed = true;
                    }
                }
            }
            if (!placed)
                m_doc.addWarning(QStringLiteral("分组尾 %1 没有对应的分组头，未打印").arg(band.name));
            break;
        }
        default:
            break;
        }
    }
    for (int group : std::as_const(pendingGroups))
        m_doc.addWarning(QStringLiteral("分组头 %1 之下没有数据区域，未打印").arg(m_bands[group].name));
    for (int data : std::as_const(m_dataBands)) {
        for (int group : std::as_const(m_bands[data].groups)) {
            Band& header = m_bands[group];
            const QString condition = header.source->condition().trimmed();
            QString error;
            if (!condition.isEmpty()) {
                const CompileScope scope{&m_datasets, &m_variables, nullptr, group, false};
                header.condition = Expression::compile(condition, scope, &error);
            }
            if (header.condition.isNull())
                m_doc.addWarning(QStringLiteral("分组头 %1：条件“%2”无法计算，全部行作为一组%3")
                                     .arg(header.name, condition,
                                          error.isEmpty() ? QString() : u'（' + error + u'）'));
        }
    }
}

// A data band totals its own rows; its header and footer, its groups'
// headers and footers those of their data band, a child those of its
// parent's; any other band (title, summary, page header and footer) those
// of the page's first data band.
int Preparer::relatedDataBand(int band, int depth) const
{
    if (band < 0 || band >= m_bands.size() || depth > 16)
        return -1;
    switch (m_bands[band].kind) {
    case BandKind::MasterData:
    case BandKind::DetailData:
        return band;
    case BandKind::Header:
    case BandKind::Footer:
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
        for (int data : m_dataBands) {
            const Band& d = m_bands[data];
            if (d.header == band || d.footer == band)
                return data;
            for (int group : d.groups) {
                if (group == band || m_bands[group].groupFooter == band)
                    return data;
            }
        }
        return -1;
    case BandKind::Child:
        for (int parent = 0; parent < m_bands.size(); ++parent) {
            if (m_bands[parent].child == band && parent != band)
                return relatedDataBand(parent, depth + 1);
        }
        return -1;
    default:
        return m_masters.isEmpty() ? -1 : m_masters.first();
    }
}

EvalContext Preparer::context() const
{
    EvalContext context;
    context.datasets = &m_datasets;
    context.rows = &m_rows;
    context.page = m_pageInPart;
    context.line = m_line;
    context.now = m_now;
    context.aggregates = &m_aggregates;
    return context;
}

void Preparer::stop(const QString& reason)
{
    m_doc.fail(QStringLiteral("页面 %1：%2").arg(m_pageName, reason));
    m_page = -1;
}

void Preparer::addPage()
{
    if (stopped())
        return;
    if (m_doc.pages.size() >= MaxPreparedPages) {
        stop(QStringLiteral("生成的页数超过 %1 页，已停止，没有打印任何一页；请检查区域的高度与行数")
                 .arg(MaxPreparedPages));
        return;
    }
    if (m_page >= 0 && (m_pageFooter >= 0 || m_columnFooter >= 0) && !m_aggregates.isEmpty()) {
        // Page and column footers total the rows of their own page.
        m_pageTotals.insert(m_page, m_aggregates.running());
        for (int footer : {m_pageFooter, m_columnFooter}) {
            if (footer >= 0)
                m_aggregates.bandShown(footer);
        }
    }
    PreparedPage page;
    page.sizeMm = m_paper;
    page.part = m_doc.partCount() - 1;
    page.pageInPart = ++m_pageInPart;
    m_doc.pages.append(page);
    m_page = int(m_doc.pages.size()) - 1;
    if (m_firstPage < 0)
        m_firstPage = m_page;
    m_y = m_margins.top;
    m_bottom = m_paper.height() - m_margins.bottom;
    if (m_pageFooter >= 0 && m_bands[m_pageFooter].visible) {
        m_bottom -= m_bands[m_pageFooter].heightMm;
        m_footerSpots.append({m_page, m_pageFooter});
    }
    if (m_columnFooter >= 0 && m_bands[m_columnFooter].visible)
        m_bottom -= m_bands[m_columnFooter].heightMm;
    for (int footer : std::as_const(m_repeatedFooters))
        m_bottom -= m_bands[footer].heightMm;
    m_bodyPlaced = false;
}

void Preparer::newPage()
{
    if (stopped())
        return;
    m_breakingPage = true;
    // The footers repeated on every page close the page being left, in the
    // room kept for them.
    for (int footer : std::as_const(m_repeatedFooters))
        place(footer, BandRole::Footer, 0);
    addPage();
    if (!stopped()) {
        if (m_pageHeader >= 0 && m_bands[m_pageHeader].visible)
            place(m_pageHeader, BandRole::PageHeader, 0);
        if (m_columnHeader >= 0 && m_bands[m_columnHeader].visible)
            place(m_columnHeader, BandRole::ColumnHeader, 0);
        for (const Repeated& repeated : std::as_const(m_repeatedHeaders))
            place(repeated.band, repeated.role, 0);
    }
    m_breakingPage = false;
    m_bodyPlaced = false;
}

Preparer::Filled Preparer::fill(int index) const
{
    const Band& band = m_bands.at(index);
    Filled filled;
    filled.heightMm = band.heightMm;
    const EvalContext now = context();
    QStringList errors;
    filled.texts.reserve(band.objects.size());
    filled.rects.reserve(band.objects.size());
    for (const Object& o : band.objects) {
        filled.texts << (o.kind == ItemKind::Text || o.kind == ItemKind::Barcode
                             ? Evaluate(o.text, o.format, o.hideZeros, now, &errors)
                             : QString());
        filled.rects << o.rectMm;
    }
    for (const QString& error : std::as_const(errors))
        m_doc.addWarning(error);
    const qsizetype count = band.objects.size();
    for (qsizetype i = 0; i < count; ++i) {
        const Object& o = band.objects.at(i);
        if (!o.autoWidth || filled.texts.at(i).isEmpty())
            continue;
        // The text keeps its side: a right-aligned one its right edge.
        QRectF& r = filled.rects[i];
        const double width = NaturalWidthMm(m_doc.styles.at(o.style), filled.texts.at(i));
        const Qt::Alignment h = m_doc.styles.at(o.style).hAlign;
        const double left = h & Qt::AlignRight     ? r.right() - width
                            : h & Qt::AlignHCenter ? r.center().x() - width / 2
                                                   : r.left();
        r = QRectF(left, r.top(), width, r.height());
    }
    if (band.stretched) {
        // Objects grow to hold their texts, top to bottom; an object below
        // one that grew moves down with it (ShiftMode), and the band grows
        // to hold what grew or moved.
        QList<qsizetype> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return band.objects.at(a).rectMm.top() < band.objects.at(b).rectMm.top();
        });
        QList<double> growth(count, 0.0);
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype j = order.at(k);
            const Object& o = band.objects.at(j);
            QRectF& r = filled.rects[j];
            double shift = 0;
            if (o.shift != Object::Shift::Never) {
                for (qsizetype m = 0; m < k; ++m) {
                    const qsizetype i = order.at(m);
                    const QRectF& above = band.objects.at(i).rectMm;
                    if (growth.at(i) <= Epsilon || above.bottom() > o.rectMm.top() + Epsilon)
                        continue;
                    if (o.shift == Object::Shift::WhenOverlapped &&
                        (above.right() <= o.rectMm.left() + Epsilon || above.left() >= o.rectMm.right() - Epsilon))
                        continue;
                    shift = std::max(shift, growth.at(i));
                }
            }
            r.translate(0, shift);
            const bool grows =
                o.kind == ItemKind::Text && o.stretch != StretchMode::None && !filled.texts.at(j).isEmpty();
            if (grows)
                r.setHeight(std::max(r.height(), fit(o.style, r.size(), filled.texts.at(j)).heightMm));
            growth[j] = r.bottom() - o.rectMm.bottom();
            if (grows || shift > Epsilon)
                filled.heightMm = std::max(filled.heightMm, r.bottom());
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (band.objects.at(i).stretch == StretchMode::MaxHeight)
                filled.rects[i].setBottom(filled.heightMm);
        }
    }
    for (qsizetype i = 0; i < count; ++i) {
        QRectF& r = filled.rects[i];
        switch (band.objects.at(i).align) {
        case Object::Align::None:
            break;
        case Object::Align::Left:
            r.moveLeft(0);
            break;
        case Object::Align::Right:
            r.moveRight(m_contentWidth);
            break;
        case Object::Align::Center:
            r.moveLeft((m_contentWidth - r.width()) / 2);
            break;
        case Object::Align::Width:
            r.setLeft(0);
            r.setRight(m_contentWidth);
            break;
        case Object::Align::Bottom:
            r.moveBottom(filled.heightMm);
            break;
        case Object::Align::Client:
            r = QRectF(0, 0, m_contentWidth, filled.heightMm);
            break;
        }
    }
    return filled;
}

TextFit Preparer::fit(int style, const QSizeF& frame, const QString& text) const
{
    const FitKey key{style, qRound64(frame.width() * 1e4), qRound64(frame.height() * 1e4), text};
    auto found = m_fits.constFind(key);
    if (found == m_fits.constEnd())
        found = m_fits.insert(key, FitText(m_doc.styles.at(style), frame, text));
    return *found;
}

double Preparer::heightOf(int index) const
{
    return m_bands.at(index).stretched ? fill(index).heightMm : m_bands.at(index).heightMm;
}

void Preparer::place(int index, BandRole role, int row, bool background)
{
    if (stopped() || m_page < 0)
        return;
    const Band& band = m_bands.at(index);
    if ((role == BandRole::Data || role == BandRole::Detail) && !m_aggregates.isEmpty()) {
        QStringList errors;
        m_aggregates.rowShown(index, context(), &errors);
        for (const QString& error : std::as_const(errors))
            m_doc.addWarning(QStringLiteral("区域 %1：合计出错（%2）").arg(band.name, error));
    }
    const Filled filled = fill(index);
    // Bands of the page itself, and those a page break repeats, are never
    // split: breaking them would break the page again.
    const bool ofThePage = role == BandRole::PageHeader || role == BandRole::PageFooter ||
                           role == BandRole::ColumnHeader || role == BandRole::ColumnFooter ||
                           role == BandRole::Overlay || m_breakingPage;
    if ((band.stretched || band.allowSplit) && !ofThePage && filled.heightMm > m_bottom - m_y + Epsilon)
        placeSplit(index, role, row, filled);
    else
        placeFilled(index, role, row, filled, background);
    m_aggregates.bandShown(index);
}

void Preparer::placeSplit(int index, BandRole role, int row, Filled rest)
{
    const Band& band = m_bands.at(index);
    const qsizetype count = rest.texts.size();
    rest.absent.resize(count, false);
    for (;;) {
        const double room = std::max(0.0, m_bottom - m_y);
        const bool pageWasEmpty = !m_bodyPlaced;
        Filled here = rest, next = rest;
        here.absent.fill(true);
        next.absent.fill(true);
        bool progress = false, more = false;
        for (qsizetype i = 0; i < count; ++i) {
            if (rest.absent.at(i))
                continue;
            const Object& o = band.objects.at(i);
            const QRectF r = rest.rects.at(i);
            const QString& text = rest.texts.at(i);
            if (r.bottom() <= room + Epsilon) {
                here.absent[i] = false;
                progress = true;
                continue;
            }
            if (r.top() >= room - Epsilon) {
                next.absent[i] = false;
                next.rects[i] = r.translated(0, -room);
                more = true;
                continue;
            }
            // It crosses the page's foot. A picture or a code cannot be cut:
            // it goes whole to the top of the next page (unless no page holds it).
            if ((o.kind == ItemKind::Picture || o.kind == ItemKind::Barcode) &&
                r.height() <= roomOfAPage() + Epsilon) {
                next.absent[i] = false;
                next.rects[i] = QRectF(r.left(), 0, r.width(), r.height());
                more = true;
                continue;
            }
            // Of a text the lines that fit stay here, the others go on at the
            // top of the next page; a frame that reaches to the band's bottom,
            // and a line or a shape, go on with them.
            here.absent[i] = false;
            here.rects[i] = QRectF(r.left(), r.top(), r.width(), room - r.top());
            progress = true;
            QString others;
            if (o.kind == ItemKind::Text && !text.isEmpty() && m_doc.styles.at(o.style).rotation % 180 == 0) {
                const auto split = SplitText(m_doc.styles.at(o.style), r.width(), room - r.top(), text);
                here.texts[i] = split.first;
                others = split.second;
                progress = !split.first.isEmpty();
            }
            const bool drawn = o.kind == ItemKind::Line || o.kind == ItemKind::Shape;
            if (!others.isEmpty() || o.stretch == StretchMode::MaxHeight || drawn) {
                const double needed = others.isEmpty() ? 0 : fit(o.style, r.size(), others).heightMm;
                next.absent[i] = false;
                next.texts[i] = others;
                next.rects[i] = QRectF(r.left(), 0, r.width(), std::max(needed, r.bottom() - room));
                more = more || !others.isEmpty() || drawn;
            }
        }
        if (!progress) {
            if (pageWasEmpty) {
                m_doc.addWarning(QStringLiteral("区域 %1 的内容在一页上也放不下，没有打印完").arg(band.name));
                return;
            }
            // Nothing of it fits the little room left here: it begins on the next page.
            newPage();
            if (stopped())
                return;
            continue;
        }
        double bottom = 0, nextBottom = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (!here.absent.at(i))
                bottom = std::max(bottom, here.rects.at(i).bottom());
            if (!next.absent.at(i))
                nextBottom = std::max(nextBottom, next.rects.at(i).bottom());
        }
        here.heightMm = more ? room : std::min(room, bottom);
        // Frames that reach the band's bottom go on to the bottom of what goes on.
        for (qsizetype i = 0; i < count; ++i) {
            if (!next.absent.at(i) && band.objects.at(i).stretch == StretchMode::MaxHeight)
                next.rects[i].setBottom(nextBottom);
        }
        placeFilled(index, role, row, here, false);
        if (!more || stopped())
            return;
        newPage();
        if (stopped())
            return;
        rest = next;
    }
}

void Preparer::placeFilled(int index, BandRole role, int row, const Filled& filled, bool background)
{
    const Band& band = m_bands.at(index);
    if ((m_placed += 1 + band.objects.size()) > MaxPreparedItems) {
        stop(QStringLiteral("生成的对象超过 %1 个，已停止，没有打印任何一页；请检查区域的高度与行数")
                 .arg(MaxPreparedItems));
        return;
    }
    PreparedPage& page = m_doc.pages[m_page];
    const int bandIndex = int(page.bands.size());
    qsizetype behind = 0; // where the next item of a background goes
    page.bands.append(
        PreparedBand{band.name, role, row, QRectF(m_margins.left, m_y, m_contentWidth, filled.heightMm)});
    for (qsizetype i = 0; i < band.objects.size(); ++i) {
        if (!filled.absent.isEmpty() && filled.absent.at(i))
            continue;
        const Object& o = band.objects.at(i);
        PreparedItem item;
        item.style = o.style;
        item.band = bandIndex;
        item.rectMm = filled.rects.at(i).translated(m_margins.left, m_y);
        const ObjectStyle& style = m_doc.styles.at(o.style);
        if (o.kind == ItemKind::Barcode) {
            item.text = filled.texts.at(i);
            const QString problem = BarcodeProblem(style, item.text);
            if (!problem.isEmpty()) {
                m_doc.addWarning(QStringLiteral("条码 %1：%2，未打印").arg(style.name, problem));
                item.text.clear();
            }
            if (item.text.isEmpty() && !o.alwaysDraw)
                continue;
        } else if (o.kind == ItemKind::Text) {
            item.text = filled.texts.at(i);
            if (!o.highlight.isNull()) {
                EvalContext now = context();
                // The condition reads the text as the memo shows it, without its formatting tags.
                const QVariant value = style.textTags ? ParseTextTags(item.text).text : item.text;
                now.value = &value;
                QString error;
                const QVariant holds = o.highlight.evaluate(now, &error);
                bool ok = true;
                if (error.isEmpty() && IsTrue(holds, &ok) && ok)
                    item.style = o.highlightStyle;
                if (!error.isEmpty())
                    m_doc.addWarning(QStringLiteral("对象 %1：突出显示的条件出错（%2）").arg(style.name, error));
            }
            if (item.text.isEmpty() && !o.alwaysDraw && item.style == o.style)
                continue;
        } else if (!o.alwaysDraw) {
            continue;
        }
        if (o.kind == ItemKind::Text && !item.text.isEmpty() && style.clipped &&
            fit(o.style, item.rectMm.size(), item.text).cut) {
            const QString shown = item.text.size() > 24 ? item.text.left(23) + u'…' : item.text;
            m_doc.addWarning(
                QStringLiteral("文本超出：对象 %1 放不下“%2”，超出的部分没有打印").arg(style.name, shown));
        }
        if (background)
            page.items.insert(behind++, item);
        else
            page.items.append(item);
    }
    m_y += filled.heightMm;
    if (role != BandRole::PageHeader && role != BandRole::PageFooter && role != BandRole::ColumnHeader &&
        role != BandRole::ColumnFooter && role != BandRole::Overlay)
        m_bodyPlaced = true;
}

void Preparer::showBand(int index, BandRole role)
{
    if (index < 0 || !m_bands[index].visible)
        return;
    const Band& band = m_bands[index];
    if (band.startNewPage && m_bodyPlaced)
        newPage();
    ensureRoomFor(index, band.keepTogether ? childChainHeight(index) : 0);
    place(index, role, 0);
    showChildren(index);
}

void Preparer::showChildren(int parent, int depth)
{
    const int child = m_bands[parent].child;
    if (child < 0 || child == parent || depth > 16 || !m_bands[child].visible || stopped())
        return;
    ensureRoomFor(child);
    place(child, BandRole::Child, 0);
    showChildren(child, depth + 1);
}

double Preparer::childChainHeight(int parent) const
{
    double height = 0;
    int child = m_bands[parent].child;
    for (int depth = 0; child >= 0 && depth <= 16 && m_bands[child].visible; ++depth) {
        height += m_bands[child].heightMm;
        child = m_bands[child].child;
    }
    return height;
}

double Preparer::roomOfAPage() const
{
    double room = m_paper.height() - m_margins.top - m_margins.bottom;
    for (int band : {m_pageHeader, m_pageFooter, m_columnHeader, m_columnFooter}) {
        if (band >= 0 && m_bands[band].visible)
            room -= m_bands[band].heightMm;
    }
    for (const Repeated& repeated : m_repeatedHeaders)
        room -= m_bands[repeated.band].heightMm;
    for (int footer : m_repeatedFooters)
        room -= m_bands[footer].heightMm;
    return room;
}

// Rows of a fixed-row page, no more than a page holds (a page of rows of no
// height holds as many as anyone prints).
int Preparer::boundedRowsPerPage(const Band& master, int rows)
{
    int fit = MaxRowsPerPage;
    if (master.heightMm > Epsilon)
        fit = int(
            std::clamp(std::floor((roomOfAPage() + Epsilon) / master.heightMm), 1.0, double(MaxRowsPerPage)));
    if (rows <= fit)
        return rows;
    m_doc.addWarning(
        QStringLiteral("区域 %1：每页 %2 行放不下，按每页 %3 行打印").arg(master.name).arg(rows).arg(fit));
    return fit;
}

QList<int> Preparer::rowsOf(int index, int* dataset, bool quiet)
{
    const Band& band = m_bands[index];
    *dataset = -1;
    QList<int> rows;
    const QString& name = band.dataSet;
    if (name.isEmpty()) {
        const int count = std::clamp(band.source->rowCount(), 0, MaxPreparedItems);
        for (int i = 0; i < count; ++i)
            rows << i;
        return rows;
    }
    *dataset = datasetIndex(m_datasets, name);
    if (*dataset < 0) {
        if (!quiet)
            m_doc.addWarning(QStringLiteral("区域 %1：没有数据集 %2，未打印").arg(band.name, name));
        return rows;
    }
    const ReportDataset& data = m_datasets.at(*dataset);
    const int masterSet =
        band.parentData >= 0 ? datasetIndex(m_datasets, m_bands[band.parentData].dataSet) : -1;
    QList<std::pair<int, int>> link; // (field here, field of the master)
    if (masterSet >= 0 && masterSet != *dataset) {
        const ReportDataset& master = m_datasets.at(masterSet);
        if (data.masterName.compare(master.name, Qt::CaseInsensitive) == 0) {
            for (const auto& [here, there] : data.linkFields)
                link.append({data.fieldIndex(here), master.fieldIndex(there)});
        }
        const bool usable = !link.isEmpty() && std::all_of(link.cbegin(), link.cend(), [](const auto& pair) {
            return pair.first >= 0 && pair.second >= 0;
        });
        if (!usable) {
            if (!quiet)
                m_doc.addWarning(QStringLiteral("区域 %1：数据集 %2 与 %3 之间没有关联，每行之下打印了 %2 的全部行")
                                 .arg(band.name, data.name, master.name));
            link.clear();
        }
    }
    const QVariantList* current = nullptr;
    if (!link.isEmpty()) {
        const int masterRow = m_rows.at(masterSet);
        const ReportDataset& master = m_datasets.at(masterSet);
        if (masterRow < 0 || masterRow >= master.rows.size())
            return rows;
        current = &master.rows.at(masterRow);
    }
    for (int r = 0; r < data.rows.size(); ++r) {
        const QVariantList& row = data.rows.at(r);
        const bool belongs = std::all_of(link.cbegin(), link.cend(), [&](const auto& pair) {
            return CompareValues(row.value(pair.first), current->value(pair.second)) == 0;
        });
        if (belongs)
            rows << r;
    }
    return rows;
}

QStringList Preparer::groupValues(const Band& data) const
{
    QStringList values;
    const EvalContext now = context();
    for (int group : data.groups) {
        const Expression& condition = m_bands[group].condition;
        QString error;
        values << (condition.isNull() ? QString() : PlainText(condition.evaluate(now, &error)));
        if (!error.isEmpty())
            m_doc.addWarning(QStringLiteral("分组头 %1：%2").arg(m_bands[group].name, error));
    }
    return values;
}

double Preparer::groupHeight(const Band& data, int group, const QList<int>& rows, qsizetype at, int dataset)
{
    const int dataIndex = int(&data - m_bands.constData());
    const int savedRow = dataset >= 0 ? m_rows[dataset] : 0;
    const int savedLine = m_line;
    double height = 0;
    for (int g = group; g < data.groups.size(); ++g)
        height += heightOf(data.groups[g]) + childChainHeight(data.groups[g]);
    const QStringList values = groupValues(data).mid(0, group + 1);
    for (qsizetype k = at; k < rows.size(); ++k) {
        if (dataset >= 0)
            m_rows[dataset] = rows.at(k);
        m_line = int(k) + 1;
        if (k > at && groupValues(data).mid(0, group + 1) != values)
            break;
        height += heightOf(dataIndex) + childChainHeight(dataIndex) + detailsHeight(dataIndex);
    }
    for (int g = group; g < data.groups.size(); ++g) {
        const int footer = m_bands[data.groups[g]].groupFooter;
        if (footer >= 0 && m_bands[footer].visible)
            height += m_bands[footer].heightMm + childChainHeight(footer);
    }
    if (dataset >= 0)
        m_rows[dataset] = savedRow;
    m_line = savedLine;
    return height;
}

double Preparer::detailsHeight(int index, int depth)
{
    double height = 0;
    if (depth > 8 || stopped())
        return height;
    const int savedLine = m_line;
    for (int detail : m_bands[index].details) {
        const Band& band = m_bands[detail];
        if (!band.visible)
            continue;
        int dataset = -1;
        const QList<int> rows = rowsOf(detail, &dataset, true);
        if (rows.isEmpty())
            continue;
        const int savedRow = dataset >= 0 ? m_rows[dataset] : 0;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            m_line = int(k) + 1;
            if (dataset >= 0)
                m_rows[dataset] = rows.at(k);
            height += heightOf(detail) + childChainHeight(detail) + detailsHeight(detail, depth + 1);
        }
        if (dataset >= 0)
            m_rows[dataset] = savedRow;
        for (int around : {band.header, band.footer}) {
            if (around >= 0 && m_bands[around].visible)
                height += m_bands[around].heightMm;
        }
    }
    m_line = savedLine;
    return height;
}

void Preparer::openGroup(const Band& data, int group, const QList<int>& rows, qsizetype at, int dataset)
{
    const int index = data.groups.at(group);
    const Band& header = m_bands[index];
    if (!header.visible)
        return;
    // A new group starts on a new page, but the first shares the page with what came before it.
    if (header.startNewPage && at > 0 && m_bodyPlaced)
        newPage();
    // A header never stays alone at the foot of a page: its first row goes with it.
    const int dataIndex = int(&data - m_bands.constData());
    double needed = heightOf(index) + childChainHeight(index) + heightOf(dataIndex);
    if (header.keepTogether) {
        const double whole = groupHeight(data, group, rows, at, dataset);
        if (whole <= roomOfAPage() + Epsilon)
            needed = whole;
    }
    ensureRoom(needed);
    place(index, BandRole::GroupHeader, 0);
    showChildren(index);
    if (header.reprint)
        m_repeatedHeaders.append({index, BandRole::GroupHeader});
}

void Preparer::closeGroup(const Band& data, int group)
{
    const int index = data.groups.at(group);
    // A footer pushed onto a new page still has its group's header above it.
    const int footer = m_bands[index].groupFooter;
    if (footer >= 0)
        showBand(footer, BandRole::GroupFooter);
    m_repeatedHeaders.removeIf([index](const Repeated& r) { return r.band == index; });
}

void Preparer::runData(int index, int depth)
{
    const Band& data = m_bands[index];
    if (!data.visible || stopped() || depth > 8)
        return;
    int dataset = -1;
    const QList<int> rows = rowsOf(index, &dataset);
    if (rows.isEmpty())
        return;
    auto setRow = [&](qsizetype k) {
        m_line = int(k) + 1;
        if (dataset >= 0)
            m_rows[dataset] = rows.at(k);
    };
    const int savedLine = m_line;
    const int child = data.child;
    const bool hasFooter = data.footer >= 0 && m_bands[data.footer].visible;
    const BandRole role = data.kind == BandKind::MasterData ? BandRole::Data : BandRole::Detail;
    const qsizetype repeatedHeaders = m_repeatedHeaders.size();

    setRow(0);
    if (data.header >= 0 && m_bands[data.header].visible) {
        ensureRoom(heightOf(data.header) + heightOf(index));
        place(data.header, BandRole::DataHeader, 0);
        if (m_bands[data.header].reprint)
            m_repeatedHeaders.append({data.header, BandRole::DataHeader});
    }
    const bool footerEveryPage = hasFooter && m_bands[data.footer].reprint;
    if (footerEveryPage) {
        m_repeatedFooters.append(data.footer);
        m_bottom -= m_bands[data.footer].heightMm;
    }
    int fixed = 0;
    if (data.kind == BandKind::MasterData) {
        fixed = data.source->rowsPerPage();
        if (fixed <= 0)
            fixed = m_scriptRows;
        if (fixed > 0)
            fixed = boundedRowsPerPage(data, fixed);
    }
    QStringList groups;
    int previousRowPage = -1;
    for (qsizetype i = 0; i < rows.size() && !stopped(); ++i) {
        setRow(i);
        if (!data.groups.isEmpty()) {
            const QStringList values = groupValues(data);
            qsizetype changed = 0;
            if (i > 0) {
                while (changed < values.size() && values.at(changed) == groups.at(changed))
                    ++changed;
                // The footers of the groups that end show the last row of their group.
                setRow(i - 1);
                for (qsizetype g = values.size() - 1; g >= changed; --g)
                    closeGroup(data, int(g));
                setRow(i);
            }
            groups = values;
            for (qsizetype g = changed; g < values.size() && !stopped(); ++g)
                openGroup(data, int(g), rows, i, dataset);
        }
        if (fixed > 0 && i > 0 && i % fixed == 0)
            newPage();
        else if (data.startNewPage && i > 0)
            newPage();
        const bool withChildren = fixed <= 0;
        double children = withChildren && data.keepTogether ? childChainHeight(index) : 0;
        if (data.keepTogether && !data.details.isEmpty()) {
            // The row goes with the rows of its details when they all fit a page.
            const double details = detailsHeight(index);
            if (heightOf(index) + children + details <= roomOfAPage() + Epsilon)
                children += details;
        }
        if (data.keepFooter && withChildren && hasFooter && i == rows.size() - 1 && previousRowPage == m_page) {
            // The last row goes with the footer rather than leave it alone.
            const double tail =
                heightOf(index) + childChainHeight(index) + heightOf(data.footer) + childChainHeight(data.footer);
            if (!fits(tail))
                newPage();
        }
        ensureRoomFor(index, children);
        place(index, role, m_line);
        previousRowPage = m_page;
        if (withChildren)
            showChildren(index);
        for (int detail : data.details) {
            runData(detail, depth + 1);
            setRow(i);
        }
    }
    for (qsizetype g = data.groups.size() - 1; g >= 0 && !groups.isEmpty(); --g)
        closeGroup(data, int(g));
    if (fixed > 0 && child >= 0 && child != index) {
        const int onLastPage = int(rows.size() % fixed);
        for (int k = onLastPage == 0 ? fixed : onLastPage; k < fixed && !stopped(); ++k) {
            ensureRoom(m_bands[child].heightMm);
            place(child, BandRole::BlankRow, 0);
        }
    }
    m_repeatedHeaders.resize(std::min(m_repeatedHeaders.size(), repeatedHeaders));
    if (footerEveryPage) {
        m_repeatedFooters.removeAll(data.footer);
        m_bottom += m_bands[data.footer].heightMm;
    }
    if (hasFooter)
        showBand(data.footer, BandRole::Footer);
    m_line = savedLine;
}

void Preparer::preparePage(const TemplatePage& page)
{
    compile(page);
    if (!page.printIfEmpty()) {
        bool anyData = m_masters.isEmpty();
        for (int master : std::as_const(m_masters)) {
            const QString& name = m_bands[master].dataSet;
            const int dataset = name.isEmpty() ? -1 : datasetIndex(m_datasets, name);
            if (name.isEmpty() ? m_bands[master].source->rowCount() > 0
                               : dataset >= 0 && !m_datasets.at(dataset).rows.isEmpty())
                anyData = true;
        }
        if (!anyData)
            return;
    }
    addPage();
    if (stopped())
        return;
    const int firstPage = m_page;
    const bool titleFirst = page.titleBeforeHeader();
    if (m_title >= 0 && titleFirst)
        showBand(m_title, BandRole::ReportTitle);
    if (m_pageHeader >= 0 && m_bands[m_pageHeader].visible &&
        m_bands[m_pageHeader].source->attributes.boolean(u"PrintOnFirstPage", true))
        place(m_pageHeader, BandRole::PageHeader, 0);
    if (m_title >= 0 && !titleFirst)
        showBand(m_title, BandRole::ReportTitle);
    if (m_columnHeader >= 0 && m_bands[m_columnHeader].visible)
        place(m_columnHeader, BandRole::ColumnHeader, 0);
    for (int master : std::as_const(m_masters))
        runData(master);
    if (m_summary >= 0)
        showBand(m_summary, BandRole::Summary);
    if (stopped())
        return;
    finishPages(firstPage);
}

// What every page of this template page gets once its pages are known:
// the page and column footers at the foot, totalling their own page, and
// the background.
void Preparer::finishPages(int firstPage)
{
    const QList<std::pair<int, int>> spots = m_footerSpots;
    m_footerSpots.clear();
    if (m_page >= 0 && !m_aggregates.isEmpty())
        m_pageTotals.insert(m_page, m_aggregates.running());
    auto onPage = [this](int pageIndex) {
        m_page = pageIndex;
        m_pageInPart = m_doc.pages.at(pageIndex).pageInPart;
        if (m_pageTotals.contains(pageIndex))
            m_aggregates.setRunning(m_pageTotals.value(pageIndex));
    };
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const auto [pageIndex, footer] = spots.at(i);
        if ((i == 0 && !m_printFooterFirst) || (i == spots.size() - 1 && !m_printFooterLast))
            continue;
        onPage(pageIndex);
        m_y = m_paper.height() - m_margins.bottom - m_bands[footer].heightMm;
        place(footer, BandRole::PageFooter, 0);
    }
    const int pageCount = int(m_doc.pages.size());
    for (int p = firstPage; p < pageCount && !stopped(); ++p) {
        onPage(p);
        if (m_columnFooter >= 0 && m_bands[m_columnFooter].visible) {
            m_y = m_paper.height() - m_margins.bottom - m_bands[m_columnFooter].heightMm;
            if (m_pageFooter >= 0 && m_bands[m_pageFooter].visible)
                m_y -= m_bands[m_pageFooter].heightMm;
            place(m_columnFooter, BandRole::ColumnFooter, 0);
        }
        if (m_overlay >= 0 && m_bands[m_overlay].visible) {
            m_y = m_margins.top;
            place(m_overlay, BandRole::Overlay, 0,
                  !m_bands[m_overlay].source->attributes.boolean(u"PrintOnTop", false));
        }
        if (m_pageObjects >= 0) {
            m_y = m_margins.top;
            place(m_pageObjects, BandRole::Overlay, 0, true);
        }
    }
    if (!m_doc.pages.isEmpty())
        m_pageInPart = m_doc.pages.last().pageInPart;
}

void Preparer::finish()
{
    if (!m_usesTotalPages || m_firstPage < 0)
        return;
    const QString total = QString::number(m_doc.pages.size() - m_firstPage);
    for (qsizetype p = m_firstPage; p < m_doc.pages.size(); ++p) {
        for (PreparedItem& item : m_doc.pages[p].items)
            item.text.replace(TotalPagesMark, total);
    }
}

} // namespace

void PrepareReport(const ReportTemplate& report, const DatasetList& datasets, const PrepareOptions& options,
                   PreparedDocument& document)
{
    document.beginPart();
    if (!document.failure().isEmpty())
        return;
    QString listError;
    QList<TemplateDataset> listed = TemplateDatasets(report, &listError);
    if (!listError.isEmpty())
        document.addWarning(QStringLiteral("报表的数据集列表（PropData）没有读完：%1").arg(listError));
    Preparer preparer(datasets, options, document, report.scriptPageMaxRow(), VariableList::fromTemplate(report),
                      std::move(listed));
    for (const TemplatePage& source : report.pages) {
        const QString paper = source.paperProblem();
        if (!paper.isEmpty()) {
            document.fail(QStringLiteral("页面 %1：%2").arg(source.name(), paper));
            return;
        }
        if (options.portrait) {
            TemplatePage page = source;
            page.setLandscape(!*options.portrait);
            preparer.preparePage(page);
        } else {
            preparer.preparePage(source);
        }
        if (!document.failure().isEmpty())
            return;
    }
    preparer.finish();
}

} // namespace report
