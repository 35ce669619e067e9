#include "printing/report/ReportPreparer.h"

#include "core/Clock.h"
#include "printing/report/ReportAggregates.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportFormat.h"
#include "printing/report/ReportTextLayout.h"

#include <algorithm>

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
             int scriptRows, VariableList variables)
        : m_datasets(datasets), m_options(options), m_doc(document), m_scriptRows(scriptRows),
          m_variables(std::move(variables))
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
    };
    struct Band
    {
        const TemplateBand* source = nullptr;
        BandKind kind = BandKind::Unsupported;
        QString name;
        double heightMm = 0;
        bool visible = true;
        bool startNewPage = false;
        bool keepTogether = false;
        bool stretched = false;
        bool keepFooter = false;
        int child = -1;
        int header = -1; // of a master band
        int footer = -1; // of a master band
        QList<Object> objects;
    };

    void compile(const TemplatePage& page);
    Object compileObject(const TemplateObject& object, const FontSpec& font, int band);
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
    // A band's texts as they print here, and its height with them.
    struct Filled
    {
        QStringList texts; // of its objects; empty for other kinds
        double heightMm = 0;
    };
    Filled fill(int band) const;
    TextFit fit(int style, const QSizeF& frame, const QString& text) const;
    double heightOf(int band) const;
    double roomOfAPage() const;
    int boundedRowsPerPage(const Band& master, int rows);
    void place(int band, BandRole role, int row);
    void showBand(int band, BandRole role);
    void showChildren(int parent, int depth = 0);
    double childChainHeight(int parent) const;
    void runMaster(int master);

    const DatasetList& m_datasets;
    const PrepareOptions& m_options;
    PreparedDocument& m_doc;
    const int m_scriptRows;
    const VariableList m_variables;
    AggregateRegistry m_aggregates; // of the template page being prepared
    int m_expressionsLeft = MaxExpressionsPerReport;
    QDateTime m_now;
    QList<int> m_rows;
    int m_line = 0;

    // The template page being prepared.
    QList<Band> m_bands;
    QList<int> m_masters;
    int m_title = -1, m_summary = -1, m_pageHeader = -1, m_pageFooter = -1;
    QSizeF m_paper;
    PageMargins m_margins;
    double m_contentWidth = 0;
    bool m_printFooterFirst = true, m_printFooterLast = true;
    int m_reprintHeader = -1;

    // The page being filled.
    QString m_pageName;
    int m_firstPage = -1; // of this part in the document
    int m_page = -1;
    int m_pageInPart = 0;
    double m_y = 0;
    double m_bottom = 0;
    bool m_bodyPlaced = false;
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
    } else {
        o.alwaysDraw = true;
    }
    for (const QString& w : std::as_const(warnings))
        m_doc.addWarning(w);
    o.style = int(m_doc.styles.size());
    m_doc.styles.append(style);
    return o;
}

void Preparer::compile(const TemplatePage& page)
{
    m_bands.clear();
    m_masters.clear();
    m_aggregates.clear();
    m_pageTotals.clear();
    m_title = m_summary = m_pageHeader = m_pageFooter = -1;
    m_reprintHeader = -1;
    m_pageName = page.name();
    m_paper = page.paperSizeMm();
    m_margins = page.marginsMm();
    m_contentWidth = m_paper.width() - m_margins.left - m_margins.right;

    if (page.attributes.integer(u"Columns", 1) > 1)
        m_doc.addWarning(QStringLiteral("页面 %1：分栏打印不支持，按一栏打印").arg(page.name()));
    for (const XmlNode& node : page.otherChildren) {
        if (node.name.startsWith(QLatin1String("Tfrx")))
            m_doc.addWarning(QStringLiteral("页面 %1：区域之外的对象 %2（%3）未打印")
                                 .arg(page.name(), node.attributes.value(u"Name"), node.name));
    }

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
        band.keepFooter = t->attributes.boolean(u"KeepFooter", false);
        if (band.kind == BandKind::Unsupported) {
            m_doc.addWarning(QStringLiteral("区域 %1（%2）不支持，已略过").arg(band.name, t->className));
        } else {
            const FontSpec font = BandFont(page, *t);
            for (const TemplateObject& object : t->objects) {
                if (object.kind() == ObjectKind::Unknown) {
                    m_doc.addWarning(
                        QStringLiteral("对象 %1（%2）无法绘制，已略过").arg(object.name(), object.className));
                    continue;
                }
                if (!object.visible())
                    continue;
                band.objects.append(compileObject(object, font, int(m_bands.size())));
            }
        }
        const int index = int(m_bands.size());
        m_bands.append(band);
        switch (band.kind) {
        case BandKind::ReportTitle:
            if (m_title < 0)
                m_title = index;
            break;
        case BandKind::ReportSummary:
            if (m_summary < 0)
                m_summary = index;
            break;
        case BandKind::PageHeader:
            if (m_pageHeader < 0)
                m_pageHeader = index;
            break;
        case BandKind::PageFooter:
            if (m_pageFooter < 0) {
                m_pageFooter = index;
                m_printFooterFirst = t->attributes.boolean(u"PrintOnFirstPage", true);
                m_printFooterLast = t->attributes.boolean(u"PrintOnLastPage", true);
            }
            break;
        case BandKind::MasterData:
            m_masters << index;
            break;
        default:
            break;
        }
    }

    // Children by name; a data header belongs to the master below it, a
    // data footer to the master above it.
    for (Band& band : m_bands) {
        const QString child = band.source->childName();
        if (child.isEmpty())
            continue;
        for (int i = 0; i < m_bands.size(); ++i) {
            if (m_bands[i].kind == BandKind::Child &&
                m_bands[i].name.compare(child, Qt::CaseInsensitive) == 0) {
                band.child = i;
                break;
            }
        }
    }
    for (int i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i].kind == BandKind::Header) {
            for (int master : std::as_const(m_masters)) {
                if (m_bands[master].source->topPx() > m_bands[i].source->topPx() &&
                    m_bands[master].header < 0) {
                    m_bands[master].header = i;
                    break;
                }
            }
        } else if (m_bands[i].kind == BandKind::Footer) {
            for (auto it = m_masters.crbegin(); it != m_masters.crend(); ++it) {
                if (m_bands[*it].source->topPx() < m_bands[i].source->topPx() && m_bands[*it].footer < 0) {
                    m_bands[*it].footer = i;
                    break;
                }
            }
        }
    }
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

// A data band totals its own rows, its header and footer those of their data
// band, a child those of its parent's; any other band (title, summary, page
// header and footer) those of the page's first data band.
int Preparer::relatedDataBand(int band, int depth) const
{
    if (band < 0 || band >= m_bands.size() || depth > 16)
        return -1;
    switch (m_bands[band].kind) {
    case BandKind::MasterData:
        return band;
    case BandKind::Header:
    case BandKind::Footer:
        for (int master : m_masters) {
            if (m_bands[master].header == band || m_bands[master].footer == band)
                return master;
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
    if (m_page >= 0 && m_pageFooter >= 0 && !m_aggregates.isEmpty()) {
        // The page footer totals the rows of its own page.
        m_pageTotals.insert(m_page, m_aggregates.running());
        m_aggregates.bandShown(m_pageFooter);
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
    m_bodyPlaced = false;
}

void Preparer::newPage()
{
    addPage();
    if (stopped())
        return;
    if (m_pageHeader >= 0 && m_bands[m_pageHeader].visible)
        place(m_pageHeader, BandRole::PageHeader, 0);
    if (m_reprintHeader >= 0)
        place(m_reprintHeader, BandRole::DataHeader, 0);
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
    for (const Object& o : band.objects)
        filled.texts << (o.kind == ItemKind::Text ? Evaluate(o.text, o.format, o.hideZeros, now, &errors)
                                                  : QString());
    for (const QString& error : std::as_const(errors))
        m_doc.addWarning(error);
    if (band.stretched) {
        for (qsizetype i = 0; i < band.objects.size(); ++i) {
            const Object& o = band.objects.at(i);
            if (o.kind != ItemKind::Text || o.stretch == StretchMode::None || filled.texts.at(i).isEmpty())
                continue;
            filled.heightMm = std::max(
                filled.heightMm, o.rectMm.top() + fit(o.style, o.rectMm.size(), filled.texts.at(i)).heightMm);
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

void Preparer::place(int index, BandRole role, int row)
{
    if (stopped() || m_page < 0)
        return;
    const Band& band = m_bands.at(index);
    if (role == BandRole::Data && !m_aggregates.isEmpty()) {
        QStringList errors;
        m_aggregates.rowShown(index, context(), &errors);
        for (const QString& error : std::as_const(errors))
            m_doc.addWarning(QStringLiteral("区域 %1：合计出错（%2）").arg(band.name, error));
    }
    const Filled filled = fill(index);
    if ((m_placed += 1 + band.objects.size()) > MaxPreparedItems) {
        stop(QStringLiteral("生成的对象超过 %1 个，已停止，没有打印任何一页；请检查区域的高度与行数")
                 .arg(MaxPreparedItems));
        return;
    }
    PreparedPage& page = m_doc.pages[m_page];
    const int bandIndex = int(page.bands.size());
    page.bands.append(
        PreparedBand{band.name, role, row, QRectF(m_margins.left, m_y, m_contentWidth, filled.heightMm)});
    for (qsizetype i = 0; i < band.objects.size(); ++i) {
        const Object& o = band.objects.at(i);
        PreparedItem item;
        item.style = o.style;
        item.band = bandIndex;
        item.rectMm = o.rectMm.translated(m_margins.left, m_y);
        if (o.kind == ItemKind::Text) {
            item.text = filled.texts.at(i);
            if (item.text.isEmpty() && !o.alwaysDraw)
                continue;
        } else if (!o.alwaysDraw) {
            continue;
        }
        const ObjectStyle& style = m_doc.styles.at(o.style);
        if (band.stretched && o.stretch == StretchMode::MaxHeight)
            item.rectMm.setBottom(m_y + filled.heightMm);
        if (!item.text.isEmpty()) {
            if (band.stretched && o.stretch == StretchMode::ActualHeight) {
                const double needed = fit(o.style, item.rectMm.size(), item.text).heightMm;
                item.rectMm.setHeight(std::max(item.rectMm.height(), needed));
            }
            if (style.clipped && fit(o.style, item.rectMm.size(), item.text).cut) {
                const QString shown = item.text.size() > 24 ? item.text.left(23) + u'…' : item.text;
                m_doc.addWarning(QStringLiteral("文本超出：对象 %1 放不下“%2”，超出的部分没有打印")
                                     .arg(style.name, shown));
            }
        }
        page.items.append(item);
    }
    m_y += filled.heightMm;
    if (role != BandRole::PageHeader && role != BandRole::PageFooter)
        m_bodyPlaced = true;
    m_aggregates.bandShown(index);
}

void Preparer::showBand(int index, BandRole role)
{
    if (index < 0 || !m_bands[index].visible)
        return;
    const Band& band = m_bands[index];
    if (band.startNewPage && m_bodyPlaced)
        newPage();
    ensureRoom(heightOf(index) + (band.keepTogether ? childChainHeight(index) : 0));
    place(index, role, 0);
    showChildren(index);
}

void Preparer::showChildren(int parent, int depth)
{
    const int child = m_bands[parent].child;
    if (child < 0 || child == parent || depth > 16 || !m_bands[child].visible || stopped())
        return;
    ensureRoom(heightOf(child));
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
    for (int band : {m_pageHeader, m_pageFooter, m_reprintHeader}) {
        if (band >= 0 && m_bands[band].visible)
            room -= m_bands[band].heightMm;
    }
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

void Preparer::runMaster(int index)
{
    const Band& master = m_bands[index];
    if (!master.visible || stopped())
        return;
    const QString datasetName = master.source->dataSetName();
    int dataset = -1;
    int rowCount = 0;
    if (datasetName.isEmpty()) {
        rowCount = std::max(0, master.source->rowCount());
    } else {
        dataset = datasetIndex(m_datasets, datasetName);
        if (dataset < 0)
            m_doc.addWarning(QStringLiteral("区域 %1：没有数据集 %2，未打印").arg(master.name, datasetName));
        else
            rowCount = int(m_datasets.at(dataset).rows.size());
    }
    if (rowCount == 0)
        return;

    const int child = master.child;
    const bool hasFooter = master.footer >= 0 && m_bands[master.footer].visible;

    if (master.header >= 0 && m_bands[master.header].visible) {
        const Band& header = m_bands[master.header];
        ensureRoom(header.heightMm + master.heightMm);
        place(master.header, BandRole::DataHeader, 0);
        if (header.source->attributes.boolean(u"ReprintOnNewPage", false))
            m_reprintHeader = master.header;
    }
    int fixed = master.source->rowsPerPage();
    if (fixed <= 0)
        fixed = m_scriptRows;
    if (fixed > 0)
        fixed = boundedRowsPerPage(master, fixed);
    int previousRowPage = -1;
    for (int i = 0; i < rowCount && !stopped(); ++i) {
        m_line = i + 1;
        if (dataset >= 0)
            m_rows[dataset] = i;
        if (fixed > 0 && i > 0 && i % fixed == 0)
            newPage();
        else if (master.startNewPage && i > 0)
            newPage();
        const bool withChildren = fixed <= 0;
        const double height = heightOf(index);
        const double children = withChildren && master.keepTogether ? childChainHeight(index) : 0;
        if (master.keepFooter && withChildren && hasFooter && i == rowCount - 1 &&
            previousRowPage == m_page) {
            // The last row goes with the footer rather than leave it alone.
            const double tail =
                height + childChainHeight(index) + heightOf(master.footer) + childChainHeight(master.footer);
            if (!fits(tail))
                newPage();
        }
        ensureRoom(height + children);
        place(index, BandRole::Data, m_line);
        previousRowPage = m_page;
        if (withChildren)
            showChildren(index);
    }
    if (fixed > 0 && child >= 0 && child != index) {
        const int onLastPage = rowCount % fixed;
        for (int k = onLastPage == 0 ? fixed : onLastPage; k < fixed && !stopped(); ++k) {
            ensureRoom(m_bands[child].heightMm);
            place(child, BandRole::BlankRow, 0);
        }
    }
    m_reprintHeader = -1;
    if (hasFooter)
        showBand(master.footer, BandRole::Footer);
}

void Preparer::preparePage(const TemplatePage& page)
{
    compile(page);
    if (!page.printIfEmpty()) {
        bool anyData = m_masters.isEmpty();
        for (int master : std::as_const(m_masters)) {
            const QString name = m_bands[master].source->dataSetName();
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
    const bool titleFirst = page.titleBeforeHeader();
    if (m_title >= 0 && titleFirst)
        showBand(m_title, BandRole::ReportTitle);
    if (m_pageHeader >= 0 && m_bands[m_pageHeader].visible &&
        m_bands[m_pageHeader].source->attributes.boolean(u"PrintOnFirstPage", true))
        place(m_pageHeader, BandRole::PageHeader, 0);
    if (m_title >= 0 && !titleFirst)
        showBand(m_title, BandRole::ReportTitle);
    for (int master : std::as_const(m_masters))
        runMaster(master);
    if (m_summary >= 0)
        showBand(m_summary, BandRole::Summary);
    if (stopped())
        return;

    // Page footers at the foot of every page of this template page.
    const QList<std::pair<int, int>> spots = m_footerSpots;
    m_footerSpots.clear();
    if (m_page >= 0 && !m_aggregates.isEmpty())
        m_pageTotals.insert(m_page, m_aggregates.running());
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const auto [pageIndex, footer] = spots.at(i);
        if ((i == 0 && !m_printFooterFirst) || (i == spots.size() - 1 && !m_printFooterLast))
            continue;
        m_page = pageIndex;
        m_pageInPart = m_doc.pages.at(pageIndex).pageInPart;
        if (m_pageTotals.contains(pageIndex))
            m_aggregates.setRunning(m_pageTotals.value(pageIndex));
        m_y = m_paper.height() - m_margins.bottom - m_bands[footer].heightMm;
        place(footer, BandRole::PageFooter, 0);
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
    Preparer preparer(datasets, options, document, report.scriptPageMaxRow(),
                      VariableList::fromTemplate(report));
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
