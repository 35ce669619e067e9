/*
 * Exercises the report preparer on band layout: grouping, master/detail links, bands printed on
 * every page, shifting and aligning objects, splitting stretched bands over pages, and
 * KeepTogether and AllowSplit. Fixtures are built as XML strings, by pageXml from a list of Band
 * records or by titleTemplate from memo snippets. They are parsed with ParseTemplate and prepared
 * with PrepareReport against the rows of salesData. Each check then reads the PreparedDocument
 * back: page texts in print order, item rectangles in millimetres found by style name, band counts
 * by role, and the warnings or failure text. Data-driven slots pair a *_data table with the slot
 * of the same name through QFETCH.
 */
#include "TestRegistry.h"

#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportModel.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportTextLayout.h"
#include "printing/report/ReportXml.h"

#include <QFile>
#include <QTest>

using namespace report;

namespace {

// Orders S1 and S2 with their lines; the lines of category A total 3, of
// B 12 (3 in S1, 9 in S2), of C 6.
DatasetList salesData(bool linked = true)
{
    // The master dataset: two orders keyed by ReceiptNO, each with a different PayUnit, which
    // keepTogetherWithDetails groups on.
    ReportDataset orders{QStringLiteral("frxDsMain"),
                         {QStringLiteral("ReceiptNO"), QStringLiteral("PayUnit")},
                         {{QStringLiteral("S1"), QStringLiteral("甲店")}, {QStringLiteral("S2"), QStringLiteral("乙店")}}};
    // Detail rows; the key column is spelled receiptno, in another case than the ReceiptNO named
    // by the link and by the nested group condition.
    ReportDataset lines{QStringLiteral("frxDsDetail"),
                        {QStringLiteral("receiptno"), QStringLiteral("Product"), QStringLiteral("Category"),
                         QStringLiteral("SubTotal")},
                        {}};
    // Order, product and category of each line, in print order; SubTotal is appended from the
    // counter below.
    const char* rows[][3] = {{"S1", "a1", "A"}, {"S1", "a2", "A"}, {"S1", "b1", "B"},
                             {"S2", "b2", "B"}, {"S2", "b3", "B"}, {"S2", "c1", "C"}};
    // Pre-incremented for each row, so SubTotal runs from 1 for a1 to 6 for c1, and any sum over a
    // run of rows is the sum of their positions, e.g. b1 + b2 = 3 + 4 = 7 on the second page of
    // everyPage.
    double subtotal = 0;
    for (const auto& row : rows)
        lines.rows << QVariantList{QString::fromLatin1(row[0]), QString::fromLatin1(row[1]),
                                   QString::fromLatin1(row[2]), ++subtotal};
    if (linked) {
        // The master is named in upper case while the dataset is frxDsMain; the linked
        // expectations in masterDetail need the link to resolve anyway. Without linked, the detail
        // has no master, and masterDetail expects a warning and every line under each order.
        lines.masterName = QStringLiteral("FRXDSMAIN");
        lines.linkFields = {{QStringLiteral("ReceiptNO"), QStringLiteral("ReceiptNO")}};
    }
    return {orders, lines};
}

// One band of a fixture: its class, name and height, the text of the one
// memo it holds, and more attributes.
struct Band
{
    // Element name of the band, such as TfrxMasterData, written as both its opening and closing
    // tag.
    QString kind;
    // Band name; the memo inside it is named mm followed by this name.
    QString name;
    QString text;
    // Raw attributes pasted into the band's opening tag, so the caller must write them
    // XML-escaped, as in the &quot; of the group conditions.
    QString extra = {};
    // Used for both the band and its memo. A 10 mm band lets a 50 mm page with 5 mm margins hold
    // exactly four.
    double heightMm = 10;
};

QString px(double mm)
{
    // Template positions and sizes are written in pixels, so every millimetre value goes through
    // mmToPx before it is formatted.
    return formatNumber(mmToPx(mm));
}

// A page 100 mm wide and `heightMm` high with 5 mm margins (a hair more, as
// band heights in pixels round up); the bands are stacked in the order
// given. `loose` goes onto the page outside any band.
QByteArray pageXml(const QList<Band>& bands, double heightMm, const QString& loose = QString())
{
    QString body;
    // Pixel Top of the next band, advanced by 100 before each use, so the bands get 100, 200, …
    // and keep the list's order whatever their heights.
    int top = 0;
    for (const Band& b : bands) {
        // Placeholders: %1 kind, %2 name, %3 height in pixels for band and memo alike, %4 top, %5
        // extra attributes, %6 the memo text escaped for an attribute.
        body += QStringLiteral("<%1 Name=\"%2\" Height=\"%3\" Top=\"%4\" Width=\"340\" %5>"
                               "<TfrxMemoView Name=\"mm%2\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"%3\" "
                               "Text=\"%6\"/></%1>")
                    .arg(b.kind, b.name, px(b.heightMm), QString::number(top += 100), b.extra,
                         b.text.toHtmlEscaped());
    }
    // Adding 0.001 mm to the paper height keeps a page of exactly n bands from overflowing through
    // the rounding of pixel heights; e.g. 90 mm leaves 80 mm inside the margins, room for eight 10
    // mm bands. Placeholder %2 puts the loose objects before the bands inside the page element.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                          "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"%1\" LeftMargin=\"5\" "
                          "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">%2%3</TfrxReportPage></TfrxReport>")
        .arg(formatNumber(heightMm + 0.001), loose, body)
        .toUtf8();
}

ReportTemplate parse(const QByteArray& bytes)
{
    // A parse failure is only logged and the report is still returned, so a broken fixture shows
    // up as a wrong comparison further on rather than stopping here.
    const TemplateLoad load = ParseTemplate(bytes, QStringLiteral("fixture.fr3"));
    if (!load.ok())
        qWarning("%s", qPrintable(load.error));
    return load.report;
}

QList<QStringList> pageTexts(const PreparedDocument& d)
{
    QList<QStringList> pages;
    // One list per page, in print order; every page-layout expectation compares against this
    // shape.
    for (const PreparedPage& page : d.pages)
        pages << page.texts();
    return pages;
}

// Attribute fragments that bind a data band to the detail or the master dataset.
const QString Lines = QStringLiteral("DataSet=\"frxDsDetail\" DataSetName=\"frxDsDetail\"");
const QString Orders = QStringLiteral("DataSet=\"frxDsMain\" DataSetName=\"frxDsMain\"");
// Memo expression printing the current line's product.
const QString Product = QStringLiteral("[frxDsDetail.\"Product\"]");

// A header on Category, a data band of lines, and a footer with the category and its SUM over the
// MasterData1 rows. headerExtra is appended to the header's attributes and switches on
// StartNewPage, KeepTogether or ReprintOnNewPage.
QList<Band> groupedList(const QString& headerExtra)
{
    return {
        {QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"),
         QStringLiteral("组：[frxDsDetail.\"Category\"]"),
         QStringLiteral("Condition=\"frxDsDetail.&quot;Category&quot;\" ") + headerExtra},
        {QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), Product, Lines},
        {QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"),
         QStringLiteral("[frxDsDetail.\"Category\"]小计 [SUM(<frxDsDetail.\"SubTotal\">, MasterData1)]")},
    };
}


// A report title 20 mm high and 90 mm wide on a page of `paperHeight` with
// 5 mm margins, holding the objects given as XML.
QByteArray titleTemplate(const QString& objects, const QString& bandExtra = QStringLiteral("Stretched=\"True\""),
                         double paperHeight = 297)
{
    // Placeholders: %1 paper height, %2 the 20 mm band height in pixels, %3 band attributes, %4
    // the objects. A 100 mm page less 5 mm margins leaves the band 90 mm wide.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                          "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"%1\" LeftMargin=\"5\" "
                          "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">"
                          "<TfrxReportTitle Name=\"Title\" Height=\"%2\" Top=\"0\" Width=\"340\" %3>%4"
                          "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
        .arg(formatNumber(paperHeight), px(20), bandExtra, objects)
        .toUtf8();
}

// A memo at (left, top), width × height millimetres.
QString memo(const QString& name, double left, double top, double width, double height, const QString& text,
             const QString& extra = QString())
{
    // Positions are given in millimetres and converted with px. Newlines in the text become &#10;
    // because XML attribute normalisation would turn a literal line break into a space.
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" "
                          "Text=\"%6\" %7/>")
        .arg(name, px(left), px(top), px(width), px(height), text.toHtmlEscaped().replace(u'\n', QStringLiteral("&#10;")),
             extra);
}

const PreparedItem* itemNamed(const PreparedDocument& d, int page, const QString& name)
{
    // Matches on the item's style name, which carries the template object's name, and returns the
    // first match on that page or null. pages.at requires the page to exist, and the pointer is
    // valid only while d lives unchanged.
    for (const PreparedItem& item : d.pages.at(page).items) {
        if (d.styleOf(item).name == name)
            return &item;
    }
    return nullptr;
}

bool near(double a, double b)
{
    // A tolerance of 0.001 mm absorbs the millimetre–pixel round trips.
    return qAbs(a - b) < 1e-3;
}

QString numberedLines(int count)
{
    QStringList lines;
    // Lines 行1 … 行count joined with \n, so printed text split on \n can be compared line by line.
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("行%1").arg(i);
    return lines.join(u'\n');
}

} // namespace

// Lets QTest store QList<Band> in a data column.
Q_DECLARE_METATYPE(Band)

class TstReportBands : public QObject
{
    Q_OBJECT
private slots:
    // Groups of lines by their category: a header where the category
    // changes, a footer with the group's sum and its last row after it.
    void groups_data()
    {
        QTest::addColumn<QList<Band>>("bands");
        QTest::addColumn<double>("paperHeight");
        QTest::addColumn<QList<QStringList>>("pages");
        QTest::addColumn<QString>("warning");

        // Texts of each group: its header, its lines, and its footer with the category's sum (A
        // 1+2, B 3+4+5, C 6).
        const QStringList a{"组：A", "a1", "a2", "A小计 3"};
        const QStringList b{"组：B", "b1", "b2", "b3", "B小计 12"};
        const QStringList c{"组：C", "c1", "C小计 6"};
        // 200 mm leaves 190 mm inside the margins, room for all eleven bands.
        QTest::newRow("one page") << groupedList(QString()) << 200.0 << QList<QStringList>{a + b + c}
                                  << QString();
        QTest::newRow("each group on a new page")
            << groupedList(QStringLiteral("StartNewPage=\"True\"")) << 200.0 << QList<QStringList>{a, b, c}
            << QString();
        // Eight bands a page: the group of B would break after b3.
        QTest::newRow("breaking") << groupedList(QString()) << 90.0
                                  << QList<QStringList>{a + b.mid(0, 4), QStringList{"B小计 12"} + c}
                                  << QString();
        // On a 90 mm page group A takes 4 of the 8 slots and group B needs 5, so B moves whole to
        // page 2, where B and C together fill exactly 8.
        QTest::newRow("kept together") << groupedList(QStringLiteral("KeepTogether=\"True\"")) << 90.0
                                       << QList<QStringList>{a, b + c} << QString();
        // Four bands a page; a header never stays alone at a page's foot.
        QTest::newRow("header not reprinted")
            << groupedList(QString()) << 50.0
            << QList<QStringList>{a, b.mid(0, 4), QStringList{"B小计 12"} + c} << QString();
        // With ReprintOnNewPage, the header of the group in progress opens each new page: page 3
        // starts with 组：B before B's footer, and C's repeated header pushes C's footer to a fourth
        // page.
        QTest::newRow("header reprinted")
            << groupedList(QStringLiteral("ReprintOnNewPage=\"True\"")) << 50.0
            << QList<QStringList>{a, b.mid(0, 4), {"组：B", "B小计 12", "组：C", "c1"}, {"组：C", "C小计 6"}}
            << QString();

        // An outer group on the order number wraps the category group. This splits B by order into
        // 3 (S1) and 9 (S2), and COUNT(MasterData1) gives 3 lines for each order.
        QList<Band> nested = groupedList(QString());
        nested.prepend({QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader0"),
                        QStringLiteral("单 [frxDsDetail.\"ReceiptNO\"]"),
                        QStringLiteral("Condition=\"&lt;frxDsDetail.&quot;ReceiptNO&quot;&gt;\"")});
        // The outer footer goes after the inner one, so it closes each order after the last
        // category footer.
        nested.append({QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter0"),
                       QStringLiteral("[frxDsDetail.\"ReceiptNO\"] 共 [COUNT(MasterData1)] 行")});
        QTest::newRow("nested groups")
            << nested << 297.0
            << QList<QStringList>{{"单 S1", "组：A", "a1", "a2", "A小计 3", "组：B", "b1", "B小计 3", "S1 共 3 行",
                                   "单 S2", "组：B", "b2", "b3", "B小计 9", "组：C", "c1", "C小计 6", "S2 共 3 行"}}
            << QString();

        // The condition names an unknown dataset. The header prints once with the first row's A,
        // no further group breaks occur, and the single footer at the end shows the last row's C
        // with the sum 1+…+6 = 21.
        QList<Band> broken = groupedList(QString());
        broken[0].extra = QStringLiteral("Condition=\"Nobody.&quot;Knows&quot;\"");
        QTest::newRow("condition that cannot be computed")
            << broken << 200.0
            << QList<QStringList>{{"组：A", "a1", "a2", "b1", "b2", "b3", "c1", "C小计 21"}}
            << QStringLiteral("分组头 GroupHeader1：条件“Nobody.\"Knows\"”无法计算");
        QList<Band> alone = groupedList(QString());
        // Index 1 is the data band; without it the header has nothing to group, and the result is
        // one page with no text.
        alone.removeAt(1);
        QTest::newRow("group without data") << alone << 200.0 << QList<QStringList>{{}}
                                            << QStringLiteral("分组头 GroupHeader1 之下没有数据区域");
    }
    // Runs one row: builds the page from the bands, prepares it with the linked sales data and
    // compares every page's texts.
    void groups()
    {
        QFETCH(QList<Band>, bands);
        QFETCH(double, paperHeight);
        QFETCH(QList<QStringList>, pages);
        QFETCH(QString, warning);
        PreparedDocument d;
        PrepareReport(parse(pageXml(bands, paperHeight)), salesData(), PrepareOptions{}, d);
        QCOMPARE(pageTexts(d), pages);
        // An empty expected warning demands no warnings at all; otherwise the expected text need
        // only appear somewhere in the joined warnings.
        if (warning.isEmpty())
            QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        else
            QVERIFY2(d.warnings().join(u'\n').contains(warning), qPrintable(d.warnings().join(u'\n')));
    }

    // Orders with their lines under them: the lines of each order through
    // the link of the datasets, or all lines with a warning when there is
    // none; each level counts its own lines and totals its own rows.
    void masterDetail_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("warning");
        // Line# restarts in each order's details. The detail footers sum 1+2+3 = 6 and 4+5+6 = 15,
        // and the outer footer counts the 2 orders.
        QTest::newRow("linked") << true
                                << QStringList{"1 单 S1", "品名", "1. a1", "2. a2", "3. b1", "共 3 行 6", "2 单 S2",
                                               "品名", "1. b2", "2. b3", "3. c1", "共 3 行 15", "共 2 单"}
                                << QString();
        // Without a link each order lists all six lines, numbered 1 to 6 and summing to 21.
        QStringList all{"品名", "1. a1", "2. a2", "3. b1", "4. b2", "5. b3", "6. c1", "共 6 行 21"};
        QTest::newRow("no link") << false
                                 << QStringList{"1 单 S1"} + all + QStringList{"2 单 S2"} + all +
                                        QStringList{"共 2 单"}
                                 << QStringLiteral("区域 DetailData1：数据集 frxDsDetail 与 frxDsMain 之间没有关联");
    }
    void masterDetail()
    {
        QFETCH(bool, linked);
        QFETCH(QStringList, texts);
        QFETCH(QString, warning);
        // From the expected texts, Header1 and Footer1 surround the detail rows of each order, and
        // Footer2 prints once after the master rows.
        const QList<Band> bands{
            {QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"),
             QStringLiteral("[Line#] 单 [frxDsMain.\"ReceiptNO\"]"), Orders},
            {QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), QStringLiteral("品名")},
            {QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), QStringLiteral("[Line#]. ") + Product,
             Lines},
            {QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"),
             QStringLiteral("共 [COUNT(DetailData1)] 行 [SUM(<frxDsDetail.\"SubTotal\">)]")},
            {QStringLiteral("TfrxFooter"), QStringLiteral("Footer2"), QStringLiteral("共 [COUNT(MasterData1)] 单")},
        };
        PreparedDocument d;
        PrepareReport(parse(pageXml(bands, 297)), salesData(linked), PrepareOptions{}, d);
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(d.pages.first().texts(), texts);
        // Both orders print as data bands either way. Detail rows number 6 when each order takes
        // its three lines, and 12 when each takes all six.
        QCOMPARE(d.pages.first().count(BandRole::Data), 2);
        QCOMPARE(d.pages.first().count(BandRole::Detail), linked ? 6 : 12);
        // With no link the warning list must match exactly, including the suffix saying that every
        // row of frxDsDetail was printed under each row.
        if (warning.isEmpty())
            QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        else
            QCOMPARE(d.warnings(), QStringList{warning + QStringLiteral("，每行之下打印了 frxDsDetail 的全部行")});
    }

    // Bands of every page: column header and footer, the overlay, objects
    // outside any band, data headers and footers printed on every page.
    // Six rows; four 10 mm bands fit on a 50 mm page.
    void everyPage_data()
    {
        QTest::addColumn<QList<Band>>("bands");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QList<QStringList>>("pages");

        // The same data band of lines is shared by every row of this table.
        const Band row{QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), Product, Lines};
        // The expectations show this sum restarting on each page in footers printed on every page
        // (3, 7, 11), but covering all rows (21) in a footer printed once.
        const QString sum = QStringLiteral("[SUM(<frxDsDetail.\"SubTotal\">, MasterData1)]");
        // Column header and footer take two of the four slots, leaving two rows a page; Page#
        // gives 1 to 3.
        QTest::newRow("column header and footer")
            << QList<Band>{{QStringLiteral("TfrxColumnHeader"), QStringLiteral("ColumnHeader1"),
                            QStringLiteral("栏 [Page#]")},
                           row,
                           {QStringLiteral("TfrxColumnFooter"), QStringLiteral("ColumnFooter1"),
                            QStringLiteral("栏计 ") + sum}}
            << QString()
            << QList<QStringList>{{"栏 1", "a1", "a2", "栏计 3"}, {"栏 2", "b1", "b2", "栏计 7"},
                                  {"栏 3", "b3", "c1", "栏计 11"}};
        // The overlay takes no slot, so four rows fit on the first page. Behind the rows it comes
        // first in the page's items, and with PrintOnTop it comes last.
        QTest::newRow("overlay behind")
            << QList<Band>{row, {QStringLiteral("TfrxOverlay"), QStringLiteral("Overlay1"), QStringLiteral("样张")}}
            << QString()
            << QList<QStringList>{{"样张", "a1", "a2", "b1", "b2"}, {"样张", "b3", "c1"}};
        QTest::newRow("overlay on top")
            << QList<Band>{row,
                           {QStringLiteral("TfrxOverlay"), QStringLiteral("Overlay1"), QStringLiteral("样张"),
                            QStringLiteral("PrintOnTop=\"True\"")}}
            << QString()
            << QList<QStringList>{{"a1", "a2", "b1", "b2", "样张"}, {"b3", "c1", "样张"}};
        // The loose memo takes no band space either and is repeated on every page with that page's
        // Page#.
        QTest::newRow("objects outside the bands")
            << QList<Band>{row}
            << QStringLiteral("<TfrxMemoView Name=\"Loose\" Left=\"0\" Top=\"0\" Width=\"40\" Height=\"20\" "
                              "Text=\"第[Page#]页\"/>")
            << QList<QStringList>{{"第1页", "a1", "a2", "b1", "b2"}, {"第2页", "b3", "c1"}};
        // ReprintOnNewPage repeats header and footer on each page, leaving two rows between them.
        QTest::newRow("data header and footer on every page")
            << QList<Band>{{QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), QStringLiteral("品名"),
                            QStringLiteral("ReprintOnNewPage=\"True\"")},
                           row,
                           {QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), QStringLiteral("小计 ") + sum,
                            QStringLiteral("ReprintOnNewPage=\"True\"")}}
            << QString()
            << QList<QStringList>{{"品名", "a1", "a2", "小计 3"},
                                  {"品名", "b1", "b2", "小计 7"},
                                  {"品名", "b3", "c1", "小计 11"}};
        // Printed once, the header and footer take a slot only where they appear: three rows under
        // the header on page 1, and three rows and the footer on page 2.
        QTest::newRow("data header once")
            << QList<Band>{{QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), QStringLiteral("品名")}, row,
                           {QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), QStringLiteral("小计 ") + sum}}
            << QString()
            << QList<QStringList>{{"品名", "a1", "a2", "b1"}, {"b2", "b3", "c1", "小计 21"}};
    }
    void everyPage()
    {
        QFETCH(QList<Band>, bands);
        QFETCH(QString, loose);
        QFETCH(QList<QStringList>, pages);
        PreparedDocument d;
        // Every row of this table uses a 50 mm page, 40 mm inside the margins.
        PrepareReport(parse(pageXml(bands, 50, loose)), salesData(), PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QCOMPARE(pageTexts(d), pages);
        if (!loose.isEmpty()) {
            // Where it stands on the page, inside the margins.
            const PreparedItem& item = d.pages.at(1).items.first();
            // Index 1 is the second page, so Page# reads 2, and the loose memo is the page's first
            // item.
            QCOMPARE(item.text, QStringLiteral("第2页"));
            // Left=0 and Top=0 on the page land at the 5 mm margins.
            QVERIFY(qAbs(item.rectMm.left() - 5) < 1e-6 && qAbs(item.rectMm.top() - 5) < 1e-6);
        }
    }

    // However many groups a template stacks over a band, a bounded number
    // group its rows, and the warning says so.
    void tooManyGroups()
    {
        // MaxGroupLevels + 8 headers, all on Product and each 10 mm high, stacked over the data
        // band.
        QList<Band> bands;
        for (int i = 0; i < MaxGroupLevels + 8; ++i)
            bands << Band{QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader%1").arg(i),
                          QStringLiteral("组%1").arg(i), QStringLiteral("Condition=\"frxDsDetail.&quot;Product&quot;\"")};
        // Extra attributes bind the band to the lines, and its height is 1 mm.
        bands << Band{QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), Product, Lines, 1};
        PreparedDocument d;
        PrepareReport(parse(pageXml(bands, 297)), salesData(), PrepareOptions{}, d);
        // Preparation may stop with a failure, but only one whose text contains 超过; any other
        // failure fails the test.
        QVERIFY2(d.failure().isEmpty() || d.failure().contains(QStringLiteral("超过")), qPrintable(d.failure()));
        QVERIFY2(d.warnings().contains(QStringLiteral("区域 MasterData1 之上的分组有 %1 层，只按最内的 %2 层分组")
                                           .arg(MaxGroupLevels + 8)
                                           .arg(MaxGroupLevels)),
                 qPrintable(d.warnings().join(u'\n')));
        // Six distinct products make each row a group of its own at each of the MaxGroupLevels
        // kept levels, so headers are summed over however many pages were made.
        int headers = 0;
        for (const PreparedPage& page : d.pages)
            headers += page.count(BandRole::GroupHeader);
        QCOMPARE(headers, MaxGroupLevels * 6); // every row is a group of its own at every level
    }

    // A band a page break repeats, or a band of the page, that has grown
    // taller than the page prints whole where it stands: breaking it would
    // break the page again, without end.
    void repeatedBandsNeverSplit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extra");
        QTest::newRow("data header on every page") << "TfrxHeader" << "ReprintOnNewPage=\"True\"";
        QTest::newRow("data footer on every page") << "TfrxFooter" << "ReprintOnNewPage=\"True\"";
        QTest::newRow("page header") << "TfrxPageHeader" << "";
        QTest::newRow("page footer") << "TfrxPageFooter" << "";
        QTest::newRow("column footer") << "TfrxColumnFooter" << "";
    }
    // Forty lines at actual height make the repeated band far taller than the 50 mm inside a 60 mm
    // page.
    void repeatedBandsNeverSplit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, extra);
        const QString tall = memo(QStringLiteral("Tall"), 0, 0, 60, 5, numberedLines(40),
                                  QStringLiteral("StretchMode=\"smActualHeight\""));
        // %5 puts the repeated band above the data band (Top 10) or, for a data footer, below it
        // (Top 200). %2 gives both bands their 6 mm height, and %6 binds the data band to the
        // lines.
        const QByteArray xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"60\" LeftMargin=\"5\" "
                           "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">"
                           "<%1 Name=\"Repeated\" Top=\"%5\" Height=\"%2\" Width=\"340\" Stretched=\"True\" %3>%4</%1>"
                           "<TfrxMasterData Name=\"MasterData1\" Top=\"100\" Height=\"%2\" Width=\"340\" %6>"
                           "<TfrxMemoView Name=\"Row\" Width=\"200\" Height=\"20\" Text=\"[frxDsDetail.&quot;Product&quot;]\"/>"
                           "</TfrxMasterData></TfrxReportPage></TfrxReport>")
                .arg(kind, px(6), extra, tall, kind == QLatin1String("TfrxFooter") ? QStringLiteral("200") : QStringLiteral("10"),
                     Lines)
                .toUtf8();
        PreparedDocument d;
        PrepareReport(parse(xml), salesData(), PrepareOptions{}, d);
        QVERIFY2(d.failure().isEmpty(), qPrintable(d.failure()));
        // At most 20 pages: a repeated band that split each time it printed would keep breaking
        // pages.
        QVERIFY(d.pageCount() >= 1 && d.pageCount() <= 20);
        // Rows gathered over all pages must be the six lines, each once and in order, whatever the
        // repeated band does.
        QStringList rows;
        for (const PreparedPage& page : d.pages) {
            for (const PreparedItem& item : page.items) {
                if (d.styleOf(item).name == QLatin1String("Row"))
                    rows << item.text;
            }
        }
        QCOMPARE(rows, (QStringList{"a1", "a2", "b1", "b2", "b3", "c1"}));
    }

    // A memo that grows with its text moves the objects below it as their
    // ShiftMode says, and the band grows to hold both.
    void shifting_data()
    {
        QTest::addColumn<QString>("shiftMode");
        QTest::addColumn<double>("belowLeft");
        QTest::addColumn<bool>("moves");
        // An empty ShiftMode leaves the default, under which Below moves even though at left 50 it
        // lies beside Grows (0–40 mm) rather than under it.
        QTest::newRow("always, beside") << "" << 50.0 << true;
        // At left 50, Below (50–80 mm) does not overlap Grows horizontally, so smWhenOverlapped
        // leaves it in place.
        QTest::newRow("when overlapped, beside") << "smWhenOverlapped" << 50.0 << false;
        // At left 20, Below spans 20–50 mm and overlaps Grows, so it moves.
        QTest::newRow("when overlapped, under") << "smWhenOverlapped" << 20.0 << true;
        QTest::newRow("never") << "smDontShift" << 20.0 << false;
    }
    void shifting()
    {
        QFETCH(QString, shiftMode);
        QFETCH(double, belowLeft);
        QFETCH(bool, moves);
        // The attribute is written only when a mode is given, so the default row carries no
        // ShiftMode at all.
        const QString extra = shiftMode.isEmpty() ? QString() : QStringLiteral("ShiftMode=\"%1\"").arg(shiftMode);
        const QString objects =
            memo(QStringLiteral("Grows"), 0, 0, 40, 5, numberedLines(6), QStringLiteral("StretchMode=\"smActualHeight\"")) +
            memo(QStringLiteral("Below"), belowLeft, 8, 30, 5, QStringLiteral("下"), extra) +
            memo(QStringLiteral("Beside"), 70, 0, 20, 5, QStringLiteral("旁"), QStringLiteral("StretchMode=\"smMaxHeight\""));
        PreparedDocument d;
        PrepareReport(parse(titleTemplate(objects)), salesData(), PrepareOptions{}, d);
        QCOMPARE(d.pageCount(), 1);
        const PreparedItem* grows = itemNamed(d, 0, QStringLiteral("Grows"));
        const PreparedItem* below = itemNamed(d, 0, QStringLiteral("Below"));
        const PreparedItem* beside = itemNamed(d, 0, QStringLiteral("Beside"));
        QVERIFY(grows && below && beside);
        // Grows started 5 mm high; whatever it gained is the distance shifted objects must move.
        const double growth = grows->rectMm.height() - 5;
        QVERIFY2(growth > 10, qPrintable(QString::number(growth))); // six lines need far more than 5 mm
        // Below's page top is the 5 mm margin plus its own 8 mm, plus the growth when it moves;
        // its height never changes.
        QCOMPARE(near(below->rectMm.top(), 5 + 8 + (moves ? growth : 0)), true);
        QCOMPARE(near(below->rectMm.height(), 5), true);
        // The band's top is at the 5 mm margin, which the Beside check below relies on.
        const double bandHeight = d.pages.first().bands.first().rectMm.height();
        // The band grows to the largest of its own 20 mm, Grows' bottom at 5 + growth, and Below's
        // bottom at 8 + 5 + growth when it moved. E.g. growth 15 with a move gives max(20, 20, 28)
        // = 28.
        QCOMPARE(near(bandHeight, std::max({20.0, 5 + growth, moves ? 13 + growth : 0.0})), true);
        // smMaxHeight reaches down to the band's bottom.
        QCOMPARE(near(beside->rectMm.bottom(), 5 + bandHeight), true);
    }

    // Objects aligned to their band (Align) and memos as wide as their text (AutoWidth).
    void alignAndAutoWidth_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QRectF>("rect"); // in the band, millimetres
        // Without Align the memo keeps its 20×5 mm place at (30, 4) in the 90×20 mm band.
        QTest::newRow("none") << "" << QRectF(30, 4, 20, 5);
        QTest::newRow("left") << "Align=\"baLeft\"" << QRectF(0, 4, 20, 5);
        // baRight puts it flush with the band's right edge at 90 − 20 = 70, baCenter at (90 − 20)
        // / 2 = 35, and baBottom at 20 − 5 = 15; baWidth and baClient stretch it over the band.
        QTest::newRow("right") << "Align=\"baRight\"" << QRectF(70, 4, 20, 5);
        QTest::newRow("center") << "Align=\"baCenter\"" << QRectF(35, 4, 20, 5);
        QTest::newRow("width") << "Align=\"baWidth\"" << QRectF(0, 4, 90, 5);
        QTest::newRow("bottom") << "Align=\"baBottom\"" << QRectF(30, 15, 20, 5);
        QTest::newRow("client") << "Align=\"baClient\"" << QRectF(0, 0, 90, 20);
        // A negative width marks the auto-width rows, and the left edge then names what must stay
        // put: 30 the left edge, 50 the right edge (30 + 20), 40 the centre (30 + 10).
        QTest::newRow("auto width, left") << "AutoWidth=\"True\"" << QRectF(30, 4, -1, 5);
        QTest::newRow("auto width, right") << "AutoWidth=\"True\" HAlign=\"haRight\"" << QRectF(50, 4, -1, 5);
        QTest::newRow("auto width, centre") << "AutoWidth=\"True\" HAlign=\"haCenter\"" << QRectF(40, 4, -1, 5);
    }
    void alignAndAutoWidth()
    {
        QFETCH(QString, extra);
        QFETCH(QRectF, rect);
        PreparedDocument d;
        // Empty band attributes leave the title unstretched, so the band stays 20 mm for baBottom
        // and baClient.
        PrepareReport(parse(titleTemplate(memo(QStringLiteral("M"), 30, 4, 20, 5, QStringLiteral("12"), extra),
                                          QString())),
                      salesData(), PrepareOptions{}, d);
        const PreparedItem* item = itemNamed(d, 0, QStringLiteral("M"));
        QVERIFY(item);
        // Moves page coordinates back by the 5 mm margins into band coordinates.
        const QRectF got = item->rectMm.translated(-5, -5);
        if (rect.width() < 0) {
            // As wide as "12" needs, on the side its alignment keeps.
            const double width = NaturalWidthMm(d.styleOf(*item), QStringLiteral("12"));
            // The two characters must measure between 1 and 10 mm, well under the 20 mm the
            // template gave the memo.
            QVERIFY(width > 1 && width < 10);
            QVERIFY2(near(got.width(), width), qPrintable(QString::number(got.width())));
            if (rect.left() == 30)
                QVERIFY(near(got.left(), 30));
            else if (rect.left() == 50)
                QVERIFY(near(got.right(), 50));
            else
                QVERIFY(near(got.center().x(), 40));
        } else {
            QVERIFY2(near(got.left(), rect.left()) && near(got.top(), rect.top()) &&
                         near(got.width(), rect.width()) && near(got.height(), rect.height()),
                     qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.left()).arg(got.top()).arg(got.width()).arg(got.height())));
        }
    }

    // A memo too long for one page: the lines that fit on each page print
    // there, in order, each once, and its frame goes on with it.
    void bandContinuesOnNextPage()
    {
        // Sixty lines at actual height on an 80 mm page, 70 mm inside the margins, span several
        // pages. Rule, at smMaxHeight, follows the band's height on each page.
        const QString objects =
            memo(QStringLiteral("Long"), 0, 2, 40, 5, numberedLines(60), QStringLiteral("StretchMode=\"smActualHeight\"")) +
            memo(QStringLiteral("Rule"), 50, 0, 10, 20, QString(),
                 QStringLiteral("StretchMode=\"smMaxHeight\" Frame.Typ=\"15\""));
        PreparedDocument d;
        PrepareReport(parse(titleTemplate(objects, QStringLiteral("Stretched=\"True\""), 80)), salesData(),
                      PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        // At least three pages, so a middle page, which is continued from one page and onto the
        // next, is checked too.
        QVERIFY2(d.pageCount() >= 3, qPrintable(QString::number(d.pageCount())));
        QStringList printed;
        for (int p = 0; p < d.pageCount(); ++p) {
            const PreparedItem* text = itemNamed(d, p, QStringLiteral("Long"));
            const PreparedItem* rule = itemNamed(d, p, QStringLiteral("Rule"));
            QVERIFY(text && rule);
            // 75 mm is the 80 mm page less its bottom margin; neither piece may run past it.
            QVERIFY(text->rectMm.bottom() <= 75 + 1e-6 && rule->rectMm.bottom() <= 75 + 1e-6);
            // FitText reports no cut, so each page's piece holds only the lines its rectangle can
            // show.
            QVERIFY(!FitText(d.styleOf(*text), text->rectMm.size(), text->text).cut);
            // Continued pieces start at the top margin, not at the memo's 2 mm offset.
            if (p > 0)
                QVERIFY(near(text->rectMm.top(), 5) && near(rule->rectMm.top(), 5));
            // Joined over all pages, the pieces must give back the sixty lines, none lost or
            // doubled.
            printed += text->text.split(u'\n');
        }
        QCOMPARE(printed, numberedLines(60).split(u'\n'));
    }

    // KeepTogether counts the detail rows under the rows it keeps: a group
    // (header, its orders, their lines, its footer) or an order with its
    // lines moves to a new page when it fits one, rather than break.
    void keepTogetherWithDetails_data()
    {
        QTest::addColumn<QList<Band>>("bands");
        QTest::addColumn<QList<QStringList>>("pages");
        const QString keep = QStringLiteral("KeepTogether=\"True\" ");
        // Detail rows are 6 mm high, so an order's three lines add 18 mm.
        const Band detail{QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), Product, Lines, 6};
        const Band order{QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"),
                         QStringLiteral("单 [frxDsMain.\"ReceiptNO\"]"), Orders};
        // A title of the given height, which sets the room left on the first page.
        auto title = [](double height) {
            return Band{QStringLiteral("TfrxReportTitle"), QStringLiteral("ReportTitle1"), QStringLiteral("标题"),
                        QString(), height};
        };
        // 30 mm left under the title; a group is 48 mm high with its lines.
        QTest::newRow("group header")
            << QList<Band>{title(40),
                           {QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"),
                            QStringLiteral("组：[frxDsMain.\"PayUnit\"]"),
                            keep + QStringLiteral("Condition=\"frxDsMain.&quot;PayUnit&quot;\"")},
                           order, detail,
                           {QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), QStringLiteral("组尾")}}
            << QList<QStringList>{{"标题"},
                                  {"组：甲店", "单 S1", "a1", "a2", "b1", "组尾"},
                                  {"组：乙店", "单 S2", "b2", "b3", "c1", "组尾"}};
        // 25 mm left under the title; an order is 28 mm high with its lines.
        Band kept = order;
        // KeepTogether is set on the master band itself rather than on a group header.
        kept.extra = keep + Orders;
        // 25 mm is less than 28 mm, so order S1 with its lines moves to page 2, where both orders
        // (56 mm) fit in 70.
        QTest::newRow("master band") << QList<Band>{title(45), kept, detail}
                                     << QList<QStringList>{{"标题"},
                                                           {"单 S1", "a1", "a2", "b1", "单 S2", "b2", "b3", "c1"}};
        // Unkept, the order starts under the title: 45 + 10 + 6 + 6 = 67 mm, and b1 would need 73
        // mm of the 70, so it goes to page 2.
        QTest::newRow("master band not kept")
            << QList<Band>{title(45), order, detail}
            << QList<QStringList>{{"标题", "单 S1", "a1", "a2"}, {"b1", "单 S2", "b2", "b3", "c1"}};
    }
    void keepTogetherWithDetails()
    {
        QFETCH(QList<Band>, bands);
        QFETCH(QList<QStringList>, pages);
        PreparedDocument d;
        // An 80 mm page leaves 70 mm inside the margins for every row.
        PrepareReport(parse(pageXml(bands, 80)), salesData(), PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QCOMPARE(pageTexts(d), pages);
    }

    // A band that may split begins under the title and goes on over the
    // next page; one that may not moves whole to the next page. Either way
    // each line prints once, in order, and the rule beside the note goes on
    // with it.
    void allowSplit_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("splits");
        QTest::newRow("AllowSplit=True") << QStringLiteral("AllowSplit=\"True\"") << true;
        QTest::newRow("AllowSplit=False") << QStringLiteral("AllowSplit=\"False\"") << false;
        // With the attribute removed the expected result matches False, so a band without it does
        // not split.
        QTest::newRow("no AllowSplit") << QString() << false;
    }

    void allowSplit()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, splits);
        // The macro must expand to a string literal, which is joined with the file name at compile
        // time.
        QFile file(QStringLiteral(KPB_FIXTURE_DIR "/allow-split.fr3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every AllowSplit="True" in the fixture is replaced with the row's attribute, or deleted
        // when that is empty.
        const QByteArray bytes =
            file.readAll().replace("AllowSplit=\"True\"", attribute.toUtf8());
        // One order with only ReceiptNO, so the band holding the note prints once.
        const DatasetList data{{QStringLiteral("frxDsMain"), {QStringLiteral("ReceiptNO")}, {{QStringLiteral("S1")}}}};
        PreparedDocument d;
        PrepareReport(parse(bytes), data, PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QCOMPARE(d.pageCount(), 2);
        QStringList printed;
        for (int p = 0; p < d.pageCount(); ++p) {
            const PreparedItem* note = itemNamed(d, p, QStringLiteral("mmNote"));
            const PreparedItem* rule = itemNamed(d, p, QStringLiteral("mmRule"));
            // The note is on the second page always and on the first only when the band splits;
            // the rule appears exactly where the note does.
            QCOMPARE(bool(note), p == 1 || splits);
            QCOMPARE(bool(rule), bool(note));
            if (!note)
                continue;
            QVERIFY(note->rectMm.bottom() <= 75 + 1e-6 && rule->rectMm.bottom() <= 75 + 1e-6);
            QVERIFY(!FitText(d.styleOf(*note), note->rectMm.size(), note->text).cut);
            // On the first page the band starts at 35 mm, under what precedes it; on the next page
            // it starts at the top margin.
            QVERIFY(near(note->rectMm.top(), p == 0 ? 35 : 5));
            QVERIFY(near(rule->rectMm.top(), note->rectMm.top()));
            QVERIFY(rule->rectMm.bottom() >= note->rectMm.bottom() - 1e-6);
            // \r is stripped before splitting, so lines compare alike whether the text ends them
            // with \r\n or \n.
            printed += QString(note->text).remove(u'\r').split(u'\n');
        }
        // Each of the twelve lines must print once, in order, over the two pages.
        QCOMPARE(printed, numberedLines(12).split(u'\n'));
        // A line goes on where the page ends; a barcode, which cannot be cut,
        // goes whole to the next page.
        const PreparedItem* side = itemNamed(d, 1, QStringLiteral("lnSide"));
        // The barcode must be on page 2 and absent from page 1 in every case, at its full 15 mm.
        const PreparedItem* code = itemNamed(d, 1, QStringLiteral("bcOrder"));
        QVERIFY(side && code && !itemNamed(d, 0, QStringLiteral("bcOrder")));
        QVERIFY(near(code->rectMm.height(), 15));
        // Split: the side line runs 35–75 mm on page 1 and its remaining 10 mm from the top of
        // page 2, and the barcode starts at the top of page 2. Whole: the band starts at 5 mm on
        // page 2, so the line keeps its 50 mm and the barcode sits 30 mm into the band, at 35 mm.
        if (splits) {
            const PreparedItem* above = itemNamed(d, 0, QStringLiteral("lnSide"));
            QVERIFY(above && near(above->rectMm.top(), 35) && near(above->rectMm.bottom(), 75));
            QVERIFY(near(side->rectMm.top(), 5) && near(side->rectMm.height(), 10));
            QVERIFY(near(code->rectMm.top(), 5));
        } else {
            QVERIFY(!itemNamed(d, 0, QStringLiteral("lnSide")));
            QVERIFY(near(side->rectMm.top(), 5) && near(side->rectMm.height(), 50));
            QVERIFY(near(code->rectMm.top(), 35));
        }
        // The end memo lands on the second page in either case.
        QVERIFY(itemNamed(d, 1, QStringLiteral("mmEnd")));
        QVERIFY(!itemNamed(d, 0, QStringLiteral("mmEnd")));
    }

    // A line taller than a whole page ends with a warning, not a loop.
    void lineTallerThanAPage()
    {
        // Two one-character lines in a font set so large that one line is taller than the 50 mm
        // inside a 60 mm page.
        const QString objects = memo(QStringLiteral("Huge"), 0, 0, 90, 5, QStringLiteral("大\n字"),
                                     QStringLiteral("StretchMode=\"smActualHeight\" Font.Height=\"-400\""));
        PreparedDocument d;
        PrepareReport(parse(titleTemplate(objects, QStringLiteral("Stretched=\"True\""), 60)), salesData(),
                      PrepareOptions{}, d);
        // Preparation must stop within two pages and warn that Title's content does not fit even
        // on one page.
        QVERIFY(d.pageCount() <= 2);
        QVERIFY2(d.warnings().join(u'\n').contains(QStringLiteral("区域 Title 的内容在一页上也放不下")),
                 qPrintable(d.warnings().join(u'\n')));
    }
};

// Registers the class with the project's test runner; the moc include supplies the Q_OBJECT code
// for a class defined in this .cpp file.
KPB_REGISTER_TEST(TstReportBands);
#include "tst_reportbands.moc"
