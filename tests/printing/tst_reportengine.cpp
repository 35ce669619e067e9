/*
 * Tests the report engine end to end on a small receipt template written inline as XML. Each test
 * parses the template, often adjusts it, prepares it against in-memory datasets and then checks
 * the prepared pages, their bands, items, texts, warnings and failure message. Other tests cover
 * loading and saving template files, decoding bytes that are not valid UTF-8, display formats,
 * embedded pictures, font mapping and drawing. The helpers in the anonymous namespace give every
 * test the same layout: fixture, then parse, then prepare with receipt data.
 */
#include "PrintTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "printing/PagedDocument.h"
#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportFormat.h"
#include "printing/report/ReportPicture.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportDesignView.h"
#include "printing/report/ReportRenderer.h"
#include "printing/report/ReportXml.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace report;

namespace {

// Writes a length given in millimetres as the template's own unit, so the fixture can state band
// heights such as 35 mm or 7 mm directly.
QString px(double mm)
{
    return formatNumber(mmToPx(mm));
}

// A receipt like the model layout: 218 × 130 mm, 5 mm margins, a 35 mm
// title, 7 mm line rows with a blank child row, a 25 mm footer. `master`
// adds attributes to the line band; `script` is the report's script.
QByteArray fixture(const QString& master, const QString& script = QString(),
                   const QString& page = QStringLiteral("Orientation=\"poPortrait\""),
                   const QString& titleObjects = QString(), const QString& productAttributes = QString())
{
    // Slots, in argument order: %1 the escaped script, %2 the page attributes, %3 the title
    // height, %4 the height shared by the line band and its child, %5 extra line-band attributes,
    // %6 the footer height, %7 extra title objects, %8 extra attributes of the product memo. The
    // paper is 218 × 130 mm with 5 mm margins, which leaves 120 mm of height. The title takes 35
    // of that, so 85 mm remain on page one for 7 mm rows, and the footer needs 25 mm.
    const QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<TfrxReport ScriptLanguage=\"PascalScript\" ScriptText.Text=\"%1\">\n"
            "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\n"
            "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"218\" PaperHeight=\"130\" LeftMargin=\"5\" "
            "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\" %2>\n"
            "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"%3\" Top=\"20\" Width=\"786\">\n"
            "      <TfrxMemoView Name=\"mmNo\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" "
            "Text=\"NO.[frxDsMain.&#34;ReceiptNO&#34;]\"/>\n"
            "      <TfrxMemoView Name=\"mmLian\" Left=\"400\" Top=\"0\" Width=\"200\" Height=\"20\" "
            "Text=\"\"/>\n"
            "      %7\n"
            "    </TfrxReportTitle>\n"
            "    <TfrxMasterData Name=\"MasterData1\" Height=\"%4\" Top=\"200\" Width=\"786\" "
            "DataSet=\"frxDsDetail\" DataSetName=\"frxDsDetail\" KeepTogether=\"True\" %5>\n"
            "      <TfrxMemoView Name=\"mmProduct\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"26\" "
            "Frame.Typ=\"15\" %8 "
            "Text=\"[Line#]. [frxDsDetail.&#34;Product&#34;]\"/>\n"
            "    </TfrxMasterData>\n"
            "    <TfrxChild Name=\"Child1\" Height=\"%4\" Top=\"300\" Width=\"786\" Visible=\"False\">\n"
            "      <TfrxMemoView Name=\"mmBlank\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"26\" "
            "Frame.Typ=\"15\"/>\n"
            "    </TfrxChild>\n"
            "    <TfrxFooter Name=\"Footer1\" Height=\"%6\" Top=\"400\" Width=\"786\">\n"
            "      <TfrxMemoView Name=\"mmBig\" Left=\"0\" Top=\"0\" Width=\"500\" Height=\"26\" "
            "Text=\"[frxDsMain.&#34;TotalMoneyBig&#34;]\"/>\n"
            "    </TfrxFooter>\n"
            "  </TfrxReportPage>\n"
            "</TfrxReport>\n")
            .arg(script.toHtmlEscaped(), page, px(35), px(7), master, px(25), titleObjects,
                 productAttributes);
    return text.toUtf8();
}

// Logs a failed parse but still returns whatever report came back, so a broken fixture shows up as
// the log line followed by failing comparisons rather than as an exception.
ReportTemplate parse(const QByteArray& bytes)
{
    const TemplateLoad load = ParseTemplate(bytes, QStringLiteral("fixture.fr3"));
    if (!load.ok())
        qWarning("%s", qPrintable(load.error));
    return load.report;
}

// Builds three datasets: a one-row setting, a one-row main record whose big-money text the footer
// prints, and `lines` detail rows. Detail row i has ID i, and its product is either the same
// `product` for every row or a numbered default name. With lines = 0 the detail dataset is empty
// but still present.
DatasetList receipt(int lines, const QString& product = QString())
{
    ReportDataset setting{
        QStringLiteral("frxDsSetting"), {QStringLiteral("ReceiptTitle")}, {{QStringLiteral("收 款 收 据")}}};
    ReportDataset main{QStringLiteral("frxDsMain"),
                       {QStringLiteral("ReceiptNO"), QStringLiteral("TotalMoney"),
                        QStringLiteral("TotalMoneyBig"), QStringLiteral("ReceiptDate")},
                       {{QStringLiteral("S0001"), 1234.5, QStringLiteral("壹千贰佰叁拾肆元伍角零分"),
                         QStringLiteral("2016-07-06 14:05:09")}}};
    ReportDataset detail{
        QStringLiteral("frxDsDetail"), {QStringLiteral("ID"), QStringLiteral("Product")}, {}};
    // IDs start at 1, so the printed "[Line#]. product" text of the last row reads "N. <name>N",
    // which fixedRows checks.
    for (int i = 1; i <= lines; ++i)
        detail.rows << QVariantList{i, product.isEmpty() ? QStringLiteral("木耳%1").arg(i) : product};
    return {setting, main, detail};
}

// Wraps the out-parameter API so that each test gets a fresh document by value.
PreparedDocument prepare(const ReportTemplate& t, const DatasetList& data, const PrepareOptions& options = {})
{
    PreparedDocument document;
    PrepareReport(t, data, options, document);
    return document;
}

// Inclusive on both ends: range(9, 16) holds eight numbers, and from > to gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list << i;
    return list;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that the slot of the
// same name runs once per row.
class TstReportEngine : public QObject
{
    Q_OBJECT
private slots:
    // The fixed-row rule: N rows a page, a new page before row N + 1, the
    // last page filled with blank rows, title once, footer once at the end;
    // declared on the line band or by the script's PageMaxRow.
    void fixedRows_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<QList<int>>>("rows");
        QTest::addColumn<int>("blanks");

        // The line band names the hidden Child1 as its blank-row source and fixes 8 rows a page.
        // The other variants give the count only through the script.
        const QString attribute = QStringLiteral("Child=\"frxRprt1.Child1\" RowsPerPage=\"8\"");
        const QString childOnly = QStringLiteral("Child=\"frxRprt1.Child1\"");
        // PageMaxRow given as a declared initial value; the next script sets it by assignment in
        // the body. Both must give 8 rows.
        const QString declared =
            QStringLiteral("var\r\n  PageLine: Integer;\r\n  PageMaxRow: Integer = 8;\r\nbegin\r\nend.");
        const QString assigned =
            QStringLiteral("var PageMaxRow: Integer;\r\nbegin\r\n  PageMaxRow := 8;\r\nend.");
        // Worked case: 3 lines with 8 rows a page leave 5 blank rows. Title 35 + 8 × 7 = 56, plus
        // footer 25, makes 116 mm, which fits the 120 mm page, so everything is on one page.
        QTest::newRow("3 lines") << attribute << QString() << 3 << QList<QList<int>>{range(1, 3)} << 5;
        QTest::newRow("8 lines") << attribute << QString() << 8 << QList<QList<int>>{range(1, 8)} << 0;
        QTest::newRow("9 lines") << attribute << QString() << 9 << QList<QList<int>>{range(1, 8), {9}} << 7;
        QTest::newRow("10 lines") << attribute << QString() << 10 << QList<QList<int>>{range(1, 8), {9, 10}}
                                  << 6;
        QTest::newRow("16 lines") << attribute << QString() << 16
                                  << QList<QList<int>>{range(1, 8), range(9, 16)} << 0;
        QTest::newRow("script's initial value")
            << childOnly << declared << 10 << QList<QList<int>>{range(1, 8), {9, 10}} << 6;
        QTest::newRow("script's assignment")
            << childOnly << assigned << 3 << QList<QList<int>>{range(1, 3)} << 5;
        // RowsPerPage="5" on the band wins over the script's 8: 6 lines give rows 1–5, then {6}
        // with 4 blanks.
        QTest::newRow("attribute before script")
            << QStringLiteral("Child=\"frxRprt1.Child1\" RowsPerPage=\"5\"") << declared << 6
            << QList<QList<int>>{range(1, 5), {6}} << 4;
    }
    void fixedRows()
    {
        QFETCH(QString, master);
        QFETCH(QString, script);
        QFETCH(int, lines);
        QFETCH(QList<QList<int>>, rows);
        QFETCH(int, blanks);

        // fixture's third argument keeps its default here, so the page carries
        // Orientation="poPortrait".
        const PreparedDocument d = prepare(parse(fixture(master, script)), receipt(lines));
        QCOMPARE(d.pageCount(), rows.size());
        for (int p = 0; p < d.pageCount(); ++p) {
            const PreparedPage& page = d.pages.at(p);
            const bool last = p == d.pageCount() - 1;
            QCOMPARE(page.dataRows(), rows.at(p));
            QCOMPARE(page.count(BandRole::BlankRow), last ? blanks : 0);
            QCOMPARE(page.count(BandRole::ReportTitle), p == 0 ? 1 : 0);
            QCOMPARE(page.count(BandRole::Footer), last ? 1 : 0);
            QCOMPARE(page.count(BandRole::Child), 0); // no blank row after a line
        }
        // The blank rows follow the last line without a gap, the footer follows them.
        const PreparedPage& last = d.pages.last();
        // The last page's bands end with the blanks and then the footer, so the first blank sits
        // blanks + 1 from the end. With no blanks (8 or 16 lines) this index is the footer itself,
        // and the loop only checks that the footer touches the last data row.
        const qsizetype firstBlank = last.bands.size() - blanks - 1;
        // A Data band just before the blanks shows that no band is inserted between the last line
        // and the fill.
        QCOMPARE(last.bands.at(firstBlank - 1).role, BandRole::Data);
        for (qsizetype i = firstBlank; i < last.bands.size(); ++i) {
            QCOMPARE(last.bands.at(i).role,
                     i + 1 < last.bands.size() ? BandRole::BlankRow : BandRole::Footer);
            // Each band's top must equal the previous bottom to within rounding, so blank rows and
            // the footer stack with no gap.
            QVERIFY(qAbs(last.bands.at(i).rectMm.top() - last.bands.at(i - 1).rectMm.bottom()) < 1e-9);
        }
        QVERIFY(last.texts().contains(QStringLiteral("壹千贰佰叁拾肆元伍角零分")));
        QVERIFY(last.texts().contains(QStringLiteral("%1. 木耳%1").arg(lines)));
    }

    // Without a fixed row count the rows fill each page as far as they fit
    // (85 mm under the title: 12 rows; a whole page: 17), the footer follows.
    void flowRows()
    {
        // No RowsPerPage, no script: rows flow by height alone. 85 / 7 leaves 12 rows under the
        // title and 120 / 7 gives 17 on a full page, so 30 lines split 12 + 17 + 1. The last page
        // then holds 7 + 25 mm.
        const PreparedDocument d = prepare(parse(fixture(QString())), receipt(30));
        QCOMPARE(d.pageCount(), 3);
        QCOMPARE(d.pages.at(0).dataRows(), range(1, 12));
        QCOMPARE(d.pages.at(1).dataRows(), range(13, 29));
        QCOMPARE(d.pages.at(2).dataRows(), QList<int>{30});
        QCOMPARE(d.pages.at(2).count(BandRole::Footer), 1);
        QCOMPARE(d.pages.at(2).count(BandRole::BlankRow), 0);
    }

    // The setting replaces the template's orientation: width and height swap
    // once and the margins turn; the template itself is left as it was.
    void orientation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QSizeF>("paper");
        // Rows pair the template's stored orientation with the requested one. The paper swaps
        // exactly when they disagree, so a matching request keeps 218 × 130.
        QTest::newRow("portrait kept") << QStringLiteral("poPortrait") << true << QSizeF(218, 130);
        QTest::newRow("portrait turned") << QStringLiteral("poPortrait") << false << QSizeF(130, 218);
        QTest::newRow("landscape turned") << QStringLiteral("poLandscape") << true << QSizeF(130, 218);
        QTest::newRow("landscape kept") << QStringLiteral("poLandscape") << false << QSizeF(218, 130);
    }
    void orientation()
    {
        QFETCH(QString, stored);
        QFETCH(bool, portrait);
        QFETCH(QSizeF, paper);
        const QString page = QStringLiteral("Orientation=\"%1\"").arg(stored);
        // RowsPerPage without a Child attribute; with 3 lines one page is enough either way.
        const ReportTemplate t = parse(fixture(QStringLiteral("RowsPerPage=\"8\""), QString(), page));
        // A copy taken before preparing, so the later comparison proves that PrepareReport changed
        // nothing in the template it was given.
        const ReportTemplate before = t;
        PrepareOptions options;
        options.portrait = portrait;
        const PreparedDocument d = prepare(t, receipt(3), options);
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(d.pageSizeMm(0), paper);
        QCOMPARE(t, before);

        // Distinct margins 1–4 make any turn visible. Turning once must change them, and turning
        // back must restore both the margins and the paper size exactly.
        TemplatePage turned = t.pages.first();
        turned.attributes.set(QStringLiteral("LeftMargin"), QStringLiteral("1"));
        turned.attributes.set(QStringLiteral("TopMargin"), QStringLiteral("2"));
        turned.attributes.set(QStringLiteral("RightMargin"), QStringLiteral("3"));
        turned.attributes.set(QStringLiteral("BottomMargin"), QStringLiteral("4"));
        const PageMargins m = turned.marginsMm();
        turned.setLandscape(!turned.landscape());
        QVERIFY(turned.marginsMm() != m);
        turned.setLandscape(!turned.landscape());
        QCOMPARE(turned.marginsMm(), m);
        QCOMPARE(turned.paperSizeMm(), QSizeF(218, 130));
    }

    // What the engine cannot compute prints empty and says so once, by object.
    void unknownExpressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("warningNames");
        // The texts are XML attribute content, so &#34;, &lt;, &gt; and &#39; stand for the quote,
        // angle-bracket and apostrophe characters that the engine sees.
        QTest::newRow("unknown field") << QStringLiteral("A[frxDsMain.&#34;Nope&#34;]B")
                                       << QStringLiteral("AB") << QStringLiteral("Nope");
        QTest::newRow("unknown dataset") << QStringLiteral("A[frxDsOther.&#34;X&#34;]B")
                                         << QStringLiteral("AB") << QStringLiteral("frxDsOther");
        QTest::newRow("unknown function")
            << QStringLiteral("A[IIX(&lt;Line#&gt; &gt; 1, &#39;x&#39;, &#39;y&#39;)]B")
            << QStringLiteral("AB") << QStringLiteral("IIX");
        // A bare name in brackets is read as a variable. The fixture declares none, so it is
        // reported like an unknown field.
        QTest::newRow("variable") << QStringLiteral("[ShopName]!") << QStringLiteral("!")
                                  << QStringLiteral("ShopName");
        // Angle-bracketed fields, lower-case dataset and field names, and the page counters must
        // all resolve: S0001 comes from the main row, and one page gives 1/1.
        QTest::newRow("known forms, no warning")
            << QStringLiteral(
                   "[&lt;frxDsMain.&#34;ReceiptNO&#34;&gt;]/[frxdsmain.receiptno]/[Page#]/[TotalPages#]")
            << QStringLiteral("S0001/S0001/1/1") << QString();
    }
    void unknownExpressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QFETCH(QString, warningNames);
        // The memo goes into the title at Top 40, below the title's own memos. The page argument
        // is an empty string, so the page has no Orientation attribute.
        const QString memo = QStringLiteral("<TfrxMemoView Name=\"mmOdd\" Left=\"0\" Top=\"40\" "
                                            "Width=\"300\" Height=\"20\" Text=\"%1\"/>")
                                 .arg(text);
        const PreparedDocument d = prepare(
            parse(fixture(QStringLiteral("RowsPerPage=\"8\""), QString(), QString(), memo)), receipt(1));
        QVERIFY2(d.pages.first().texts().contains(printed), qPrintable(d.pages.first().texts().join(u'|')));
        const QStringList warnings = d.warnings();
        // An empty warningNames means no warning at all. Otherwise exactly one warning must name
        // both the memo and the unresolved name, not one per occurrence.
        if (warningNames.isEmpty()) {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        } else {
            QCOMPARE(warnings.size(), 1);
            QVERIFY(warnings.first().contains(QStringLiteral("mmOdd")));
            QVERIFY(warnings.first().contains(warningNames));
        }
    }

    // Files that are not templates: a message naming the file and the line, nothing prepared.
    void brokenTemplates_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        const QByteArray good = fixture(QString());
        // The expected line is where the parser gives up, counted from 1.
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary junk\n") << 1;
        QTest::newRow("wrong root") << QByteArray("<?xml version=\"1.0\"?>\n<Report>\n</Report>\n") << 2;
        QTest::newRow("truncated") << good.left(good.indexOf("<TfrxChild")) << 13;
        QTest::newRow("tags crossed") << QByteArray("<TfrxReport>\n<TfrxReportPage>\n</TfrxReport>\n") << 3;
        QTest::newRow("empty") << QByteArray("  \n") << 0;
        QTest::newRow("two roots") << QByteArray("<TfrxReport>\n</TfrxReport>\n<TfrxReport/>\n") << 3;
    }
    void brokenTemplates()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        // The file name is Chinese so that the test also checks that non-ASCII paths are reported
        // intact in the message.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("坏模板.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const TemplateLoad load = LoadTemplateFile(path);
        QCOMPARE(load.status, TemplateLoad::Status::Broken);
        QVERIFY2(load.error.contains(QStringLiteral("坏模板.fr3")), qPrintable(load.error));
        QCOMPARE(load.line, line);
        // The Chinese "第 N 行" form is the line reference the message must contain.
        if (line > 0)
            QVERIFY2(load.error.contains(QStringLiteral("第 %1 行").arg(line)), qPrintable(load.error));
        // The message must contain no English words other than "XML".
        QVERIFY2(PrintTest::englishWords(load.error, {QStringLiteral("XML")}).isEmpty(),
                 qPrintable(load.error));
        QVERIFY(load.report.pages.isEmpty());

        // A path that does not exist is a distinct status, NotFound, rather than Broken.
        QCOMPARE(LoadTemplateFile(dir.filePath(QStringLiteral("没有.fr3"))).status,
                 TemplateLoad::Status::NotFound);
    }

    // A folder, a pipe or a device given as a template is no template (and
    // is never read: a pipe would wait for ever); a missing file is missing.
    void noTemplateFiles_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << QStringLiteral("是一个文件夹");
        QTest::newRow("pipe") << "pipe" << QStringLiteral("不是普通文件");
        QTest::newRow("device") << "device" << QStringLiteral("不是普通文件");
    }
    void noTemplateFiles()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Each row puts a different non-regular file at the template path. The device row uses
        // /dev/null, which exists on any POSIX system.
        QString path = dir.filePath(QStringLiteral("模板.fr3"));
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (what == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            path = QStringLiteral("/dev/null");
        const TemplateLoad load = LoadTemplateFile(path);
        QCOMPARE(load.status, TemplateLoad::Status::Broken);
        // The message must say "not a template file", give the kind-specific reason, and show the
        // path with native separators.
        QVERIFY2(load.error.contains(QStringLiteral("不是模板文件")) && load.error.contains(reason) &&
                     load.error.contains(QDir::toNativeSeparators(path)),
                 qPrintable(load.error));
        // Must not claim the file is missing ("不存在"), because the path does exist.
        QVERIFY(!load.error.contains(QStringLiteral("不存在")));
        QVERIFY(load.report.pages.isEmpty());
    }

    // A save that cannot be done says why in Chinese, the system's words after it.
    void saveFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder of that name")
            << QStringLiteral("模板.fr3") << QStringLiteral("这是一个文件夹");
        QTest::newRow("no such folder")
            << QStringLiteral("无此目录/模板.fr3") << QStringLiteral("文件或文件夹不存在");
    }
    void saveFailuresSayWhy()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Created for both rows. The first row's target then is this folder, while the second
        // row's path goes through a folder that does not exist.
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("模板.fr3"))));
        QString error;
        // SaveTemplateFile reports failure by returning false and filling the error string through
        // the pointer.
        QVERIFY(!SaveTemplateFile(parse(fixture(QString())), dir.filePath(where), &error));
        QVERIFY2(error.startsWith(QStringLiteral("无法写入模板文件")) && error.contains(reason),
                 qPrintable(error));
        // With no allowed words, the whole message, system part included, must be free of English
        // words.
        QVERIFY2(PrintTest::englishWords(error).isEmpty(), qPrintable(error));
    }

    // A load and a save keep what the engine does not know: attributes,
    // objects, bands, the script, the datasets list; numbers written with a
    // comma are read as numbers and written with a dot.
    void roundTripKeepsTheUnknown()
    {
        // The script holds quotes, an ampersand, an angle bracket, CR LF and a tab, which stresses
        // escaping in an attribute value.
        const QString script =
            QStringLiteral("var\r\n  s: String = 'a \"b\" & <c>';\r\nbegin\r\n\tShowMessage(s);\r\nend.");
        // Line breaks and tabs go in as numeric character references. XML normalises literal ones
        // in attribute values to spaces, so without this the script would not read back as
        // written. The source also mixes in things the engine does not know: a version, a zoom
        // option, a Datasets and Variables list, a group header, a chart with a child element, a
        // Future.Option attribute, and decimal commas.
        const QByteArray source =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<TfrxReport Version=\"4.15.6\" ScriptText.Text=\"%1\" PreviewOptions.Zoom=\"1\">\n"
                "  <Datasets><item DataSet=\"frxDsMain\" DataSetName=\"frxDsMain\"/></Datasets>\n"
                "  <Variables><item Name=\" 客户\"/><item Name=\"Shop\" "
                "Value=\"&#39;青川&#39;\"/></Variables>\n"
                "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\n"
                "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"218,5\" PaperHeight=\"130\" "
                "Future.Option=\"7\">\n"
                "    <TfrxGroupHeader Name=\"GroupHeader1\" Height=\"20\" Top=\"10\" Condition=\"x\"/>\n"
                "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"132,28355\" Top=\"40\">\n"
                "      <TfrxMemoView Name=\"Memo1\" Left=\"18,89765\" Top=\"3,7795\" Width=\"75,59\" "
                "Height=\"18,9\" "
                "Highlight.Condition=\"Value&lt;&#39;b&#39;\" Text=\"行一&#13;&#10;行二\"/>\n"
                "      <TfrxChartView Name=\"Chart1\" Left=\"100\" Top=\"0\" SeriesType=\"stBar\">\n"
                "        <Extra Kind=\"x\">payload</Extra>\n"
                "      </TfrxChartView>\n"
                "    </TfrxReportTitle>\n"
                "  </TfrxReportPage>\n"
                "</TfrxReport>\n")
                .arg(script.toHtmlEscaped()
                         .replace(u'\r', QStringLiteral("&#13;"))
                         .replace(u'\n', QStringLiteral("&#10;"))
                         .replace(u'\t', QStringLiteral("&#9;")))
                .toUtf8();
        // The first load comes from memory; the second, after the save, from a file, so both parse
        // paths are exercised.
        const TemplateLoad first = ParseTemplate(source, QStringLiteral("a.fr3"));
        QVERIFY2(first.ok(), qPrintable(first.error));
        QCOMPARE(first.report.script(), script);
        const TemplatePage& page = first.report.pages.first();
        QCOMPARE(page.paperSizeMm(), QSizeF(218.5, 130));
        // Bands keep file order: index 0 is GroupHeader1 and index 1 is the title, whose first
        // object is Memo1.
        const TemplateObject& memo = page.bands.at(1).objects.at(0);
        QCOMPARE(memo.text(), QStringLiteral("行一\r\n行二"));
        // Left 18.89765 units reads as 5 mm, and the title height 132.28355 as 35 mm, which
        // implies about 3.78 units per millimetre.
        QVERIFY(qAbs(memo.rectMm().left() - 5.0) < 1e-4);
        QVERIFY(qAbs(page.bands.at(1).heightMm() - 35.0) < 1e-4);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.fr3"));
        QString error;
        QVERIFY2(SaveTemplateFile(first.report, path, &error), qPrintable(error));
        const TemplateLoad second = LoadTemplateFile(path);
        QVERIFY2(second.ok(), qPrintable(second.error));
        QCOMPARE(second.report.script(), script);
        // The nodes before the pages (Datasets, Variables, data page) must survive a save and load
        // unchanged.
        QCOMPARE(second.report.nodesBeforePages, first.report.nodesBeforePages);
        QCOMPARE(second.report.pages.first().bands.at(0), page.bands.at(0));
        const TemplateObject& chart = second.report.pages.first().bands.at(1).objects.at(1);
        QCOMPARE(chart.attributes.value(u"SeriesType"), QStringLiteral("stBar"));
        QCOMPARE(chart.children.first().text, QStringLiteral("payload"));
        QCOMPARE(second.report.pages.first().attributes.value(u"Future.Option"), QStringLiteral("7"));
        // Commas became dots; everything else is the same text.
        QCOMPARE(second.report.pages.first().attributes.value(u"PaperWidth"), QStringLiteral("218.5"));
        // Decimal commas are written back with a dot.
        QCOMPARE(second.report.pages.first().bands.at(1).objects.at(0).attributes.value(u"Left"),
                 QStringLiteral("18.89765"));
        QCOMPARE(
            second.report.pages.first().bands.at(1).objects.at(0).attributes.value(u"Highlight.Condition"),
            QStringLiteral("Value<'b'"));
        // Expected result of the round trip: the first load with commas turned into dots in the
        // three places that had them (page, title band and memo attributes). The whole report must
        // then be equal.
        ReportTemplate dotted = first.report;
        for (Attribute& a : dotted.pages[0].attributes.items())
            a.value.replace(u',', u'.');
        for (Attribute& a : dotted.pages[0].bands[1].attributes.items())
            a.value.replace(u',', u'.');
        for (Attribute& a : dotted.pages[0].bands[1].objects[0].attributes.items())
            a.value.replace(u',', u'.');
        QCOMPARE(second.report, dotted);

        // Preparing it says what it skips and still prints the rest.
        const PreparedDocument d = prepare(second.report, receipt(0));
        // receipt(0) gives no detail rows, yet the unknown bands and objects must not stop the
        // title from printing.
        QCOMPARE(d.pageCount(), 1);
        QVERIFY(d.pages.first().texts().contains(QStringLiteral("行一\r\n行二")));
        // Memo1's second line does not fit its height.
        QCOMPARE(d.warnings().size(), 3);
        // The three warnings are the skipped group header, the skipped chart, and Memo1's two
        // lines in a 5 mm box. The text-overflow warning uses the Chinese wording "文本超出：对象"
        // followed by the object name.
        QVERIFY(d.warnings().join(u'\n').contains(QStringLiteral("GroupHeader1")));
        QVERIFY(d.warnings().join(u'\n').contains(QStringLiteral("Chart1")));
        QVERIFY(d.warnings().join(u'\n').contains(QStringLiteral("文本超出：对象 Memo1")));
    }

    // Files that say UTF-8 but hold GB18030 or Windows-1252 bytes in some attributes.
    void fallbackDecoding()
    {
        // Assembled from raw bytes so that invalid UTF-8 reaches the parser despite the
        // encoding="utf-8" declaration.
        QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n"
                           "<TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Height=\"40\">\n"
                           "<TfrxMemoView Name=\"M\" Font.Name=\"";
        bytes += QByteArray("\xCB\xCE\xCC\xE5"); // 宋体 in GB18030
        bytes += "\" Text=\"";
        bytes += QStringLiteral("收款人").toUtf8();
        bytes += "\" Hint=\"caf";
        bytes += QByteArray("\xE9"); // é in Windows-1252
        bytes += "\"/>\n</TfrxReportTitle></TfrxReportPage></TfrxReport>\n";
        const TemplateLoad load = ParseTemplate(bytes, QStringLiteral("old.fr3"));
        QVERIFY2(load.ok(), qPrintable(load.error));
        // The load must succeed and also flag that it had to fall back. Each attribute is decoded
        // on its own, so the valid UTF-8 Text keeps its characters.
        QVERIFY(load.usedFallbackDecoding);
        const TemplateObject& memo = load.report.pages.first().bands.first().objects.first();
        QCOMPARE(memo.attributes.value(u"Font.Name"), QStringLiteral("宋体"));
        QCOMPARE(memo.text(), QStringLiteral("收款人"));
        QCOMPARE(memo.attributes.value(u"Hint"), QStringLiteral("café"));
    }

    // Display formats are interpreted, never handed to printf.
    void displayFormats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // The data tag is also the format string. Each row gives kind, format string, value and
        // the exact text expected.
        QTest::newRow("%2.2n") << "fkNumeric"
                               << "%2.2n" << QVariant(1234567.5) << "1,234,567.50";
        QTest::newRow("%2.2n small") << "fkNumeric"
                                     << "%2.2n" << QVariant(3.0) << "3.00";
        QTest::newRow("%2.2n negative") << "fkNumeric"
                                        << "%2.2n" << QVariant(-1234.5) << "-1,234.50";
        // -0.004 rounds to zero and must print without a minus sign.
        QTest::newRow("%2.2n no minus zero") << "fkNumeric"
                                             << "%2.2n" << QVariant(-0.004) << "0.00";
        QTest::newRow("%2.2n text") << "fkNumeric"
                                    << "%2.2n" << QVariant(QStringLiteral("12.5")) << "12.50";
        QTest::newRow("%.1f") << "fkNumeric"
                              << "%.1f" << QVariant(1234.56) << "1234.6";
        QTest::newRow("%5d") << "fkNumeric"
                             << "No.%5d" << QVariant(42) << "No.   42";
        // Unsupported conversions in the string must not reach a printf-style call; the test
        // expects just "7".
        QTest::newRow("%s %n %x") << "fkNumeric"
                                  << "%s%n%x" << QVariant(7) << "7";
        QTest::newRow("picture") << "fkNumeric"
                                 << "#,##0.00 元" << QVariant(9876.5) << "9,876.50 元";
        // Picture with sections positive;negative;zero: -2.25 takes the second section, prints its
        // magnitude in brackets and rounds to one place as 2.3.
        QTest::newRow("picture sections") << "fkNumeric"
                                          << "0.0;(0.0);零" << QVariant(-2.25) << "(2.3)";
        // "%%" gives a literal percent sign, and the value is formatted only once: the expected
        // text has one "1.00".
        QTest::newRow("%% and %n%n") << "fkNumeric"
                                     << "%n%%%n" << QVariant(1.0) << "1.00%";
        // A value that is not numeric comes out unchanged instead of as 0 or an error.
        QTest::newRow("not a number") << "fkNumeric"
                                      << "%2.2n" << QVariant(QStringLiteral("现金")) << "现金";
        QTest::newRow("Chinese date")
            << "fkDateTime"
            << "yyyy 年 MM 月 dd 日" << QVariant(QStringLiteral("2016-07-06 14:05:09"))
            << "2016 年 07 月 06 日";
        QTest::newRow("m after h is minutes")
            << "fkDateTime"
            << "yyyy-mm-dd hh:mm:ss" << QVariant(QStringLiteral("2016-07-06 14:05:09"))
            << "2016-07-06 14:05:09";
        // "n" stands for minutes, a quoted run is literal, and single letters do not pad: 4:05 on
        // 6 July becomes 6/7/16 4:05.
        QTest::newRow("n and quotes")
            << "fkDateTime"
            << "d/m/yy h:nn 'at' \"yyyy\"" << QVariant(QStringLiteral("2016-07-06 04:05:09"))
            << "6/7/16 4:05 at yyyy";
        // With kind fkText the format string is ignored and the value is printed plainly.
        QTest::newRow("no format") << "fkText"
                                   << "%2.2n" << QVariant(3.0) << "3";
        // A boolean format lists the false text, then the true text; value 1 picks the second.
        QTest::newRow("boolean") << "fkBoolean"
                                 << "否,是" << QVariant(1) << "是";
    }
    void displayFormats()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        Attributes a;
        a.set(QStringLiteral("DisplayFormat.Kind"), kind);
        a.set(QStringLiteral("DisplayFormat.FormatStr"), format);
        // DisplayFormat is built from the same attributes a memo would carry, so this covers the
        // path from template attributes to text.
        QCOMPARE(FormatValue(value, DisplayFormat::fromAttributes(a)), text);
    }

    // A picture embedded by the designer reads back through a file as the
    // same pixels, transparency and all; it is stored as a PNG in the
    // format's own layout ("Data", binary, size, class name, the PNG file),
    // and no picture means no Picture.PropData at all.
    void pictureRoundTrip_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("logo") << QSize(120, 40) << false;
        QTest::newRow("transparent") << QSize(33, 21) << true;
        QTest::newRow("photo") << QSize(2400, 1000) << false;
    }
    void pictureRoundTrip()
    {
        QFETCH(QSize, size);
        QFETCH(bool, transparent);
        // A red rectangle over a solid or fully transparent background, so both colour and alpha
        // must survive.
        QImage image(size, QImage::Format_ARGB32);
        image.fill(transparent ? Qt::transparent : QColor(0x10, 0x60, 0xa0));
        {
            QPainter p(&image);
            p.fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2),
                       QColor(0xd0, 0x20, 0x20));
        }
        // The fixture's first object is reused and turned into a picture view; the rest of the
        // template is unchanged.
        ReportTemplate t = parse(fixture(QString()));
        const ObjectRef ref{0, 0, 0};
        TemplateObject* object = t.object(ref);
        object->className = QStringLiteral("TfrxPictureView");
        object->setPictureData(EncodePictureData(image));
        // Written to bytes and parsed again, so the picture passes through the serialized
        // attribute and not only through memory.
        const TemplateLoad back = ParseTemplate(WriteTemplate(t), QStringLiteral("p.fr3"));
        QVERIFY2(back.ok(), qPrintable(back.error));
        const QByteArray data = back.report.object(ref)->pictureData();
        QCOMPARE(data.mid(0, 6), QByteArray("\x04"
                                            "Data\x0A"));
        // Bytes 6–9 form a little-endian 32-bit count that must equal everything after the 10-byte
        // header.
        const quint32 size32 = quint8(data.at(6)) | quint8(data.at(7)) << 8 | quint8(data.at(8)) << 16 |
                               quint32(quint8(data.at(9))) << 24;
        QCOMPARE(qsizetype(size32), data.size() - 10);
        // After the header comes the class name and then the standard PNG signature, so the
        // payload is a PNG file.
        QCOMPARE(data.mid(10, 18), QByteArray("\x09TPngImage\x89PNG\r\n\x1a\n"));
        const QImage decoded = DecodePictureData(data);
        QCOMPARE(decoded.size(), size);
        // Converted to the source's format, so equality means every pixel, alpha included,
        // matches.
        QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), image);

        object = t.object(ref);
        // An empty picture removes the attribute instead of leaving an empty value.
        object->setPictureData(QByteArray());
        QVERIFY(!object->attributes.contains(u"Picture.PropData"));
    }

    // Prepared pages and the design view go through one renderer: a memo
    // without expressions comes out pixel for pixel alike.
    void designViewDrawsLikeThePage()
    {
        // A fixed text with no brackets, so the prepared item and the template object should hold
        // the same text, font, alignment and frame.
        const QString memo = QStringLiteral(
            "<TfrxMemoView Name=\"mmFixed\" Left=\"40\" Top=\"60\" Width=\"260\" Height=\"40\" "
            "Frame.Typ=\"15\" "
            "Font.Name=\"黑体\" Font.Height=\"-19\" Font.Style=\"1\" Font.Color=\"255\" HAlign=\"haCenter\" "
            "VAlign=\"vaCenter\" Text=\"收款收据 Receipt\"/>");
        const ReportTemplate t =
            parse(fixture(QStringLiteral("RowsPerPage=\"8\""), QString(), QString(), memo));
        const PreparedDocument d = prepare(t, receipt(1));
        // The object's rectangle is relative to the page's printable area; adding the 5 mm left
        // and top margins gives its place on the paper.
        const QRectF where = t.pages.first().bands.first().objects.last().rectMm().translated(5, 5);

        // Draws at 4 pixels per millimetre on a white page-sized image and keeps only the memo's
        // rectangle plus 2 pixels around it, so the frame lines are compared too.
        const auto render = [&](const std::function<void(QPainter&)>& draw) {
            QImage image(QSize(218 * 4, 130 * 4), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.scale(4, 4);
            draw(painter);
            painter.end();
            return image.copy(
                QRectF(where.topLeft() * 4, where.size() * 4).toAlignedRect().adjusted(-2, -2, 2, 2));
        };
        const QImage page = render([&](QPainter& p) {
            for (const PreparedItem& item : d.pages.first().items) {
                // Only the mmFixed item is drawn, so other prepared items cannot differ from the
                // design drawing.
                if (d.styleOf(item).name == QLatin1String("mmFixed"))
                    DrawItem(p, d.styleOf(item), item.rectMm, item.text);
            }
        });
        const TemplatePage& tp = t.pages.first();
        const QImage design = render([&](QPainter& p) {
            DrawTemplateObject(p, tp.bands.first().objects.last(), BandFont(tp, tp.bands.first()),
                               QPointF(5, 5));
        });
        // Both sides must give identical pixels. The count below then shows that the comparison is
        // not two blank images.
        QCOMPARE(page, design);
        int red = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Counts strongly red pixels (red > 180, green < 90); over 100 of them mean the
                // coloured text was really drawn.
                red += c.red() > 180 && c.green() < 90 ? 1 : 0;
            }
        }
        QVERIFY2(red > 100, "the red bold text is drawn inside its frame");
    }

    // Latin fonts of a template are drawn with their metric twins, so a label
    // is as wide as its author saw it, and Chinese in such a memo still finds
    // its glyphs.
    void latinFontsKeepTheirWidths_data()
    {
        QTest::addColumn<QString>("templateFont");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("ems"); // "DINHEIRO :" in the original font
        QTest::newRow("Arial") << QStringLiteral("Arial") << QStringLiteral("Liberation Sans") << 5.445;
        QTest::newRow("Times New Roman")
            << QStringLiteral("Times New Roman") << QStringLiteral("Liberation Serif") << 5.290;
        QTest::newRow("Courier New") << QStringLiteral("Courier New") << QStringLiteral("Liberation Mono")
                                     << 6.0;
        QTest::newRow("Arial Narrow")
            << QStringLiteral("arial narrow") << QStringLiteral("Liberation Sans Narrow") << 4.463;
    }
    void latinFontsKeepTheirWidths()
    {
        QFETCH(QString, templateFont);
        QFETCH(QString, family);
        QFETCH(double, ems);
        // The data table holds the expected replacement family and the label's width in ems in the
        // template's font; the mapping is matched case-insensitively, as the "arial narrow" row
        // shows.
        const MappedFont mapped = MapFont(templateFont);
        QCOMPARE(mapped.family, family);

        QFont font;
        font.setFamilies({mapped.family});
        // At 1000 px per em with no hinting and design metrics, the sum of advances divided by
        // 1000 is the width in ems. The test allows 2% deviation, for example 5.445 ± 0.109.
        font.setPixelSize(1000);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QRawFont raw = QRawFont::fromFont(font);
        QCOMPARE(raw.familyName(), family);
        const QString label = QStringLiteral("DINHEIRO :");
        const QList<quint32> glyphs = raw.glyphIndexesForString(label);
        // The width comes from glyph advances, not from layout, so kerning and shaping are left
        // out.
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        double width = 0;
        for (const QPointF& a : advances)
            width += a.x();
        QVERIFY2(qAbs(width / 1000 - ems) < 0.02 * ems, qPrintable(QString::number(width / 1000)));

        // A Chinese word in that font is drawn, not left blank.
        ObjectStyle style;
        style.font = mapped;
        // A 40 × 10 mm box drawn at 10 pixels per millimetre fills the whole 400 × 100 image.
        style.emMm = 5;
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(10, 10);
        // A Latin-only family has no Chinese glyphs, so ink here shows that another font supplied
        // them.
        DrawItem(painter, style, QRectF(0, 0, 40, 10), QStringLiteral("收款"));
        painter.end();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        // More than 200 dark pixels count as drawn glyphs; a blank or boxed-out result stays below
        // that.
        QVERIFY2(ink > 200, qPrintable(QString::number(ink)));
    }

    // Whatever still has to be cut says so, naming the object; text that
    // fits, that may run over its frame, or that shrinks into it says nothing.
    void cutTextIsReported_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reported");
        // A long Chinese text that cannot fit a 60-unit frame on one line or in one 20-unit-high
        // box.
        const QString longText = QStringLiteral("青川县乔庄镇供销合作社第一分社农副产品收购门市部");
        QTest::newRow("fits") << QStringLiteral("Width=\"300\" Height=\"20\" WordWrap=\"False\"")
                              << QStringLiteral("收款") << false;
        QTest::newRow("too wide") << QStringLiteral("Width=\"60\" Height=\"20\" WordWrap=\"False\"")
                                  << longText << true;
        QTest::newRow("too tall") << QStringLiteral("Width=\"60\" Height=\"20\" WordWrap=\"True\"")
                                  << longText << true;
        // Clipped="False" lets the text run over its frame, so nothing is lost and nothing is
        // reported.
        QTest::newRow("runs over, not clipped")
            << QStringLiteral("Width=\"60\" Height=\"20\" WordWrap=\"False\" Clipped=\"False\"") << longText
            << false;
        // ShrinkToFit can bring the text into 225 units wide but not into 60, which the last row
        // reports.
        QTest::newRow("shrinks into its frame")
            << QStringLiteral("Width=\"225\" Height=\"20\" WordWrap=\"False\" ShrinkToFit=\"True\"")
            << longText << false;
        QTest::newRow("shrinks into two lines")
            << QStringLiteral("Width=\"120\" Height=\"26\" WordWrap=\"True\" ShrinkToFit=\"True\"")
            << longText << false;
        QTest::newRow("beyond what shrinking can do")
            << QStringLiteral("Width=\"60\" Height=\"20\" WordWrap=\"False\" ShrinkToFit=\"True\"")
            << longText << true;
    }
    void cutTextIsReported()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, text);
        QFETCH(bool, reported);
        // Attributes go before Text, so each row can set width, height and wrapping on its own.
        const QString memo =
            QStringLiteral("<TfrxMemoView Name=\"mmOdd\" Left=\"0\" Top=\"40\" %1 Text=\"%2\"/>")
                .arg(attributes, text);
        const PreparedDocument d = prepare(
            parse(fixture(QStringLiteral("RowsPerPage=\"8\""), QString(), QString(), memo)), receipt(1));
        QVERIFY(d.pages.first().texts().contains(text));
        // Only overflow warnings are counted when a cut is expected; when none is expected, no
        // warning of any kind may appear.
        const QStringList cut = d.warnings().filter(QStringLiteral("文本超出"));
        if (reported) {
            QCOMPARE(cut.size(), 1);
            QVERIFY2(cut.first().contains(QStringLiteral("mmOdd")), qPrintable(cut.first()));
        } else {
            QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        }
    }

    // A text too large for its fixed frame keeps its beginning whatever the
    // alignment: what is cut is its end.
    void cutAtTheEnd_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::newRow("centred line") << QStringLiteral("HAlign=\"haCenter\" WordWrap=\"False\"");
        QTest::newRow("right-aligned line") << QStringLiteral("HAlign=\"haRight\" WordWrap=\"False\"");
        QTest::newRow("centred lines") << QStringLiteral("VAlign=\"vaCenter\" WordWrap=\"True\"");
        QTest::newRow("lines at the bottom") << QStringLiteral("VAlign=\"vaBottom\" WordWrap=\"True\"");
    }
    void cutAtTheEnd()
    {
        QFETCH(QString, attributes);
        // The check reads the text back from a PDF, so it needs an external text extractor.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        const QString text = QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥");
        const QString memo = QStringLiteral("<TfrxMemoView Name=\"mmOdd\" Left=\"0\" Top=\"40\" Width=\"80\" "
                                            "Height=\"20\" %1 Text=\"%2\"/>")
                                 .arg(attributes, text);
        const PreparedDocument d = prepare(
            parse(fixture(QStringLiteral("RowsPerPage=\"8\""), QString(), QString(), memo)), receipt(1));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cut.pdf"));
        QVERIFY(DocumentOutput::WritePdf(d, pdf));
        // All whitespace is removed before matching, so the line breaks that the extractor inserts
        // do not split the characters being searched for.
        const QString printed = PrintTest::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                                    .remove(QRegularExpression(QStringLiteral("\\s+")));
        // The first four characters must be printed and the last four must not, for every
        // alignment: the cut always takes the end.
        QVERIFY2(printed.contains(text.left(4)), qPrintable(printed));
        QVERIFY2(!printed.contains(text.right(4)), qPrintable(printed));
    }

    // A stretching line band grows to hold its longest cell, a cell stretched
    // to the band's height ends with it, and the next row starts there. The
    // fixed-row rule still counts lines: blank rows fill up to N rows.
    void stretchingBand_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("blanks");
        QTest::newRow("flowing") << QStringLiteral("Stretched=\"True\"") << 3 << 0;
        QTest::newRow("fixed rows") << QStringLiteral(
                                           "Stretched=\"True\" Child=\"frxRprt1.Child1\" RowsPerPage=\"6\"")
                                    << 2 << 4;
    }
    void stretchingBand()
    {
        QFETCH(QString, master);
        QFETCH(int, lines);
        QFETCH(int, blanks);
        // Long enough to wrap to several lines in the 200-unit product cell, which forces the band
        // to grow.
        const QString product = QStringLiteral("青川黑木耳特级干货野生椴木春耳精选礼盒");
        const PreparedDocument d =
            prepare(parse(fixture(master, QString(), QString(), QString(),
                                  QStringLiteral("StretchMode=\"smMaxHeight\" WordWrap=\"True\""))),
                    receipt(lines, product));
        // A growing band must hold its text, so no overflow warning may appear.
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QCOMPARE(d.pageCount(), 1);
        const PreparedPage& page = d.pages.first();
        QCOMPARE(page.dataRows(), range(1, lines));
        QCOMPARE(page.count(BandRole::BlankRow), blanks);
        // Bands must stack with no gap however much a row grows; -1 marks the first band, which
        // has nothing above it.
        double previousBottom = -1;
        for (qsizetype b = 0; b < page.bands.size(); ++b) {
            const PreparedBand& band = page.bands.at(b);
            if (previousBottom >= 0)
                QVERIFY(qAbs(band.rectMm.top() - previousBottom) < 1e-9);
            previousBottom = band.rectMm.bottom();
            // Blank fill rows do not grow: they keep the template's 7 mm even when the data rows
            // above them are taller.
            if (band.role == BandRole::BlankRow)
                QVERIFY(qAbs(band.rectMm.height() - 7) < 1e-3);
            if (band.role != BandRole::Data)
                continue;
            // Taller than the template's 7 mm shows that the wrapped product made the band grow.
            QVERIFY2(band.rectMm.height() > 8, qPrintable(QString::number(band.rectMm.height())));
            int cells = 0;
            for (const PreparedItem& item : page.items) {
                if (item.band == b) {
                    ++cells;
                    // smMaxHeight stretches the cell to the band's full height, so both bottoms
                    // match exactly.
                    QCOMPARE(item.rectMm.bottom(), band.rectMm.bottom());
                    QCOMPARE(item.text, QStringLiteral("%1. %2").arg(band.row).arg(product));
                }
            }
            // Each data band has exactly one item, the product cell, carrying its own row number.
            QCOMPARE(cells, 1);
        }
    }

    // A line band that keeps its footer takes its last line onto the next
    // page rather than leave the footer alone there.
    void footerKeepsTheLastLine_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<QList<int>>>("rows");
        const QString keep = QStringLiteral("KeepFooter=\"True\"");
        // 12 rows fill page one to 119 mm, leaving 1 mm, which is too little for the 25 mm footer.
        // Keeping the footer moves row 12 over with it.
        QTest::newRow("kept, 12 lines") << keep << 12 << QList<QList<int>>{range(1, 11), {12}};
        QTest::newRow("kept, 5 lines") << keep << 5 << QList<QList<int>>{range(1, 5)};
        QTest::newRow("kept, 20 lines") << keep << 20 << QList<QList<int>>{range(1, 12), range(13, 20)};
        // Page two would hold rows 13–29 with no room for the footer, so row 29 moves with it,
        // leaving page two at 16 rows.
        QTest::newRow("kept, 29 lines") << keep << 29 << QList<QList<int>>{range(1, 12), range(13, 28), {29}};
        // Without the attribute the footer stands alone on page two, so page two has no data rows.
        QTest::newRow("not kept, 12 lines") << QString() << 12 << QList<QList<int>>{range(1, 12), {}};
    }
    void footerKeepsTheLastLine()
    {
        QFETCH(QString, master);
        QFETCH(int, lines);
        QFETCH(QList<QList<int>>, rows);
        // The master is the only attribute on the line band; there is no Child or RowsPerPage, so
        // rows flow by height.
        const PreparedDocument d = prepare(parse(fixture(master)), receipt(lines));
        QCOMPARE(d.pageCount(), rows.size());
        for (int p = 0; p < d.pageCount(); ++p)
            QCOMPARE(d.pages.at(p).dataRows(), rows.at(p));
        QCOMPARE(d.pages.last().count(BandRole::Footer), 1);
    }

    // Rows per page beyond what the page holds are bounded by the page and
    // said so; a template that would make more pages than any receipt needs
    // stops with a reason and leaves no pages behind.
    void boundedByThePage_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("withoutData"); // RowCount counts the rows
        QTest::addColumn<double>("heightMm");  // of the line band and its child
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("said");
        // Every row is set up so that the line band and its child get the height given in the
        // table, before preparing.
        const QString child = QStringLiteral("Child=\"frxRprt1.Child1\" ");
        const QString billion = QStringLiteral("1000000000");
        // Far more rows per page than 120 mm can hold: the page limits the count, the warning
        // quotes the requested number, and the test expects two pages with the footer on the last.
        QTest::newRow("100000 rows per page") << child + QStringLiteral("RowsPerPage=\"100000\"") << QString()
                                              << false << 7.0 << 2 << QStringLiteral("100000");
        QTest::newRow("a billion rows per page") << child + QStringLiteral("RowsPerPage=\"%1\"").arg(billion)
                                                 << QString() << false << 7.0 << 2 << billion;
        QTest::newRow("the script's billion")
            << child << QStringLiteral("var\r\n  PageMaxRow: Integer = %1;\r\nbegin\r\nend.").arg(billion)
            << false << 7.0 << 2 << billion;
        // With zero-height rows any number fits in height, yet the request must be bounded, finish
        // quickly and give one page.
        QTest::newRow("a billion rows per page of no height")
            << child + QStringLiteral("RowsPerPage=\"%1\"").arg(billion) << QString() << false << 0.0 << 1
            << billion;
        // Without a dataset, RowCount decides how many rows are printed. A billion rows must stop
        // with a failure mentioning pages ("页") and no pages at all, even when the rows have no
        // height.
        QTest::newRow("a billion rows") << QStringLiteral("RowCount=\"%1\"").arg(billion) << QString() << true
                                        << 7.0 << 0 << QStringLiteral("页");
        QTest::newRow("a billion rows of no height") << QStringLiteral("RowCount=\"%1\"").arg(billion)
                                                     << QString() << true << 0.0 << 0 << QStringLiteral("页");
    }
    void boundedByThePage()
    {
        QFETCH(QString, master);
        QFETCH(QString, script);
        QFETCH(bool, withoutData);
        QFETCH(double, heightMm);
        QFETCH(int, pages);
        QFETCH(QString, said);
        ReportTemplate t = parse(fixture(master, script));
        // Both bands are set alike so that the blank child rows have the same height as the lines.
        for (const char* name : {"MasterData1", "Child1"}) {
            TemplateBand* band = t.pages[0].findBand(QString::fromLatin1(name));
            band->setHeightMm(heightMm);
            if (withoutData) {
                band->attributes.remove(u"DataSet");
                band->attributes.remove(u"DataSetName");
            }
        }
        // The time limit shows the bound is applied early rather than after laying out the
        // requested rows one by one.
        QElapsedTimer clock;
        clock.start();
        const PreparedDocument d = prepare(t, receipt(3));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(d.pageCount(), pages);
        // Zero pages is the failure case; its reason must carry the expected text, and nothing is
        // checked on the pages.
        if (pages == 0) {
            QVERIFY2(d.failure().contains(said), qPrintable(d.failure()));
        } else {
            QVERIFY(d.failure().isEmpty());
            QCOMPARE(d.pages.first().dataRows(), range(1, 3));
            QCOMPARE(d.pages.last().count(BandRole::Footer), 1);
            QVERIFY2(d.warnings().join(u'\n').contains(said), qPrintable(d.warnings().join(u'\n')));
        }
    }

    // Paper that cannot exist is a template error naming the value; nothing
    // is prepared.
    void impossiblePaper_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        // Each row sets a single page attribute to a value that cannot describe real paper; the
        // last row's 5 + 215 mm of margins exceed the 218 mm width.
        QTest::newRow("width 0") << QStringLiteral("PaperWidth") << QStringLiteral("0");
        QTest::newRow("height 0") << QStringLiteral("PaperHeight") << QStringLiteral("0");
        QTest::newRow("negative width") << QStringLiteral("PaperWidth") << QStringLiteral("-218");
        QTest::newRow("height 1e9") << QStringLiteral("PaperHeight") << QStringLiteral("1e9");
        QTest::newRow("width not a number") << QStringLiteral("PaperWidth") << QStringLiteral("宽");
        QTest::newRow("negative margin") << QStringLiteral("LeftMargin") << QStringLiteral("-5");
        QTest::newRow("margins wider than the paper")
            << QStringLiteral("RightMargin") << QStringLiteral("215");
    }
    void impossiblePaper()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        ReportTemplate t = parse(fixture(QString()));
        // The value is set after parsing, so it is preparation that must refuse it, not the
        // parser.
        t.pages[0].attributes.set(attribute, value);
        // Tried in both orientations, because turning the page swaps width, height and margins,
        // and the error must be found either way.
        for (const bool portrait : {true, false}) {
            PrepareOptions options;
            options.portrait = portrait;
            const PreparedDocument d = prepare(t, receipt(3), options);
            QCOMPARE(d.pageCount(), 0);
            // The failure must quote the bad value in Chinese quotation marks and name the page it
            // is on.
            QVERIFY2(d.failure().contains(QStringLiteral("“%1”").arg(value)), qPrintable(d.failure()));
            QVERIFY2(d.failure().contains(QStringLiteral("Page1")), qPrintable(d.failure()));
        }
    }
};

KPB_REGISTER_TEST(TstReportEngine);
#include "tst_reportengine.moc"
