/*
 * Checks that report objects behave as they print: barcodes, prepared from a one-row dataset, are
 * read back by zbarimg; barcodes that cannot be drawn only leave a warning; paper numbers give
 * page sizes; and memo highlights switch on with their condition. Each case builds template XML,
 * loads it with ParseTemplate, runs PrepareReport into a PreparedDocument, and then checks its
 * pages and warnings. Barcode cases go further: they paint the first page into an image and decode
 * it with the external reader.
 */
#include "PrintTestUtil.h"
#include "TestRegistry.h"

#include "printing/PagedDocument.h"
#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportBarcode.h"
#include "printing/report/ReportModel.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportXml.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// One dataset, frxDsMain, with one row whose two fields are what the barcode expressions and the
// field highlight condition refer to.
DatasetList receiptData()
{
    return {ReportDataset{QStringLiteral("frxDsMain"),
                          {QStringLiteral("ReceiptNO"), QStringLiteral("Barcode")},
                          {{QStringLiteral("S20160706-001"), QStringLiteral("6901234567892")}}}};
}

// One title band 60 mm high on a page 120 × 80 mm with 5 mm margins, holding `objects`.
ReportTemplate titleWith(const QString& objects)
{
    // The band height is 60 mm given in pixels. `objects` is inserted verbatim, so callers must
    // pass well-formed XML with quotes and brackets already escaped.
    const QByteArray xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"120\" PaperHeight=\"80\" LeftMargin=\"5\" "
                       "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">"
                       "<TfrxReportTitle Name=\"Title\" Height=\"%1\" Top=\"0\" Width=\"416\">%2</TfrxReportTitle>"
                       "</TfrxReportPage></TfrxReport>")
            .arg(formatNumber(mmToPx(60)), objects)
            .toUtf8();
    const TemplateLoad load = ParseTemplate(xml, QStringLiteral("fixture.fr3"));
    // A failed parse is only logged, and the test's own checks then report the failure.
    if (!load.ok())
        qWarning("%s", qPrintable(load.error));
    return load.report;
}

// The name is fixed as BarCode1 because the expected warnings in barcodeProblems name that object.
// The attributes are appended raw.
QString barcode(const QString& attributes)
{
    return QStringLiteral("<TfrxBarCodeView Name=\"BarCode1\" Left=\"19\" Top=\"8\" Width=\"340\" Height=\"150\" "
                          "Font.Name=\"Arial\" Font.Height=\"-12\" %1/>")
        .arg(attributes);
}

// What zbarimg reads on the first page, drawn at 12 dots a millimetre.
QStringList decoded(const PreparedDocument& d, const QString& folder)
{
    // At 12 dots a millimetre, the 120 × 80 mm page from titleWith becomes a 1440 × 960 image.
    const double dotsPerMm = 12;
    const QSizeF size = d.pageSizeMm(0);
    QImage image(QSize(int(size.width() * dotsPerMm), int(size.height() * dotsPerMm)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // With antialiasing off, bar edges stay pure black on white and carry no grey fringe.
    painter.setRenderHint(QPainter::Antialiasing, false);
    DocumentOutput::BeginPageTransform(painter, dotsPerMm);
    d.drawPage(painter, 0);
    // Painting must end before the image is saved, so that the saved file holds the finished page.
    painter.end();
    const QString file = folder + QStringLiteral("/page.png");
    image.save(file);
    // With -q and --raw the reader prints only the data, one symbol per line. Empty lines are
    // skipped, so a page with no symbol gives an empty list.
    return PrintTest::run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file})
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Data-driven cases for barcodes, paper sizes and highlights, each prepared through the same
// template and dataset helpers.
class TstReportObjects : public QObject
{
    Q_OBJECT
private slots:
    // Each kind of barcode, drawn as it prints, reads back as its data.
    void barcodesReadBack_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("data");
        // Field references are XML-escaped angle brackets and quotes, which the parser turns back
        // into the expression text.
        QTest::newRow("Code 128 from a field")
            << "BarType=\"bcCode128\" Expression=\"&lt;frxDsMain.&quot;ReceiptNO&quot;&gt;\""
            << "S20160706-001";
        QTest::newRow("Code 128, text with an expression")
            << "BarType=\"bcCode128B\" Text=\"NO-[frxDsMain.&quot;ReceiptNO&quot;]\"" << "NO-S20160706-001";
        QTest::newRow("Code 39") << "BarType=\"bcCode39\" CalcCheckSum=\"False\" Text=\"KPB-42\"" << "KPB-42";
        QTest::newRow("EAN-13 from a field")
            << "BarType=\"bcCodeEAN13\" Expression=\"frxDsMain.Barcode\"" << "6901234567892";
        // Twelve digits are given and the engine appends the check digit. The odd positions
        // 6+0+2+4+6+8=26 and the even positions (9+1+3+5+7+9)×3=102 sum to 128, so the check digit
        // is 2.
        QTest::newRow("EAN-13, check digit computed") << "BarType=\"bcCodeEAN13\" Text=\"690123456789\""
                                                      << "6901234567892";
        // The check digit is appended: 9·3+6+3·3+8+5·3+0+7·3=86, so it is 4.
        QTest::newRow("EAN-8") << "BarType=\"bcCodeEAN8\" Text=\"9638507\"" << "96385074";
        // The reader gives UPC-A in its EAN-13 form, with a 0 before it.
        QTest::newRow("UPC-A") << "BarType=\"bcCodeUPC_A\" Text=\"03600029145\"" << "0036000291452";
        // With CalcCheckSum off, the eight digits are encoded as given, and they are read back
        // unchanged.
        QTest::newRow("Interleaved 2 of 5") << "BarType=\"bcCode_2_5_interleaved\" CalcCheckSum=\"False\" "
                                               "Text=\"12345678\""
                                            << "12345678";
        // Literal text and a bracketed field expression are joined. The 90° turn checks that
        // rotated drawing still decodes.
        QTest::newRow("QR code, turned") << "BarType=\"bcCodeQR\" Rotation=\"90\" Text=\"https://qc.example/"
                                            "[frxDsMain.&quot;ReceiptNO&quot;]\""
                                         << "https://qc.example/S20160706-001";
        QTest::newRow("Code 128, zoomed, turned upside down")
            << "BarType=\"bcCode128\" Zoom=\"2\" Rotation=\"180\" Text=\"A1\"" << "A1";
    }
    void barcodesReadBack()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, data);
        PreparedDocument d;
        // Default options; receiptData supplies the row the expressions read.
        PrepareReport(titleWith(barcode(attributes)), receiptData(), PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QCOMPARE(d.pageCount(), 1);
        QTemporaryDir dir;
        // Exactly one symbol must decode, and it must equal the expected data.
        QCOMPARE(decoded(d, dir.path()), QStringList{data});
    }

    // Data a barcode cannot hold, or a kind this engine does not draw:
    // nothing prints in its place, and a warning says why.
    void barcodeProblems_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("warning");
        QTest::newRow("letters in EAN-13") << "BarType=\"bcCodeEAN13\" Text=\"ABC\""
                                           << "条码 BarCode1：“ABC”无法编码";
        // This number's own check digit is 0, but the digits give 2, so the engine rejects it
        // rather than correcting it.
        QTest::newRow("wrong check digit") << "BarType=\"bcCodeEAN13\" Text=\"6901234567890\""
                                           << "条码 BarCode1：“6901234567890”无法编码";
        QTest::newRow("unknown kind") << "BarType=\"bcCodePostNet\" Text=\"12345\""
                                      << "条码 BarCode1：条码类型 bcCodePostNet 不支持";
        // 5000 characters is past the 4000-character limit quoted in the warning.
        QTest::newRow("too long") << QStringLiteral("BarType=\"bcCodeQR\" Text=\"%1\"").arg(QString(5000, u'9'))
                                  << "条码 BarCode1：数据超过 4000 个字符";
    }
    void barcodeProblems()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, warning);
        PreparedDocument d;
        PrepareReport(titleWith(barcode(attributes)), receiptData(), PrepareOptions{}, d);
        QCOMPARE(d.pageCount(), 1);
        // The warning is matched as a substring of all warnings joined, so other warnings may
        // appear as well.
        QVERIFY2(d.warnings().join(u'\n').contains(warning), qPrintable(d.warnings().join(u'\n')));
        QTemporaryDir dir;
        // Nothing must decode, which shows no barcode was drawn in the object's place.
        QCOMPARE(decoded(d, dir.path()), QStringList());
    }

    // Sheets given by their paper number alone; a size the file gives wins.
    void paperSizeCodes_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("A4") << "PaperSize=\"9\"" << QSizeF(210, 297);
        QTest::newRow("A5 landscape") << "PaperSize=\"11\" Orientation=\"poLandscape\"" << QSizeF(210, 148);
        QTest::newRow("Letter") << "PaperSize=\"1\"" << QSizeF(215.9, 279.4);
        // This number takes its size from PaperWidth and PaperHeight.
        QTest::newRow("custom") << "PaperSize=\"256\" PaperWidth=\"80\" PaperHeight=\"200\"" << QSizeF(80, 200);
        // An explicit width and height override the A4 size of code 9.
        QTest::newRow("size given") << "PaperSize=\"9\" PaperWidth=\"100\" PaperHeight=\"50\"" << QSizeF(100, 50);
        QTest::newRow("unknown number") << "PaperSize=\"999\"" << QSizeF(210, 297);
    }
    void paperSizeCodes()
    {
        QFETCH(QString, attributes);
        QFETCH(QSizeF, size);
        // The page gives no explicit size unless the row adds one. The memo gives the title band
        // content, so one page is prepared.
        const QByteArray xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                                              "<TfrxReportPage Name=\"Page1\" %1><TfrxReportTitle Name=\"T\" "
                                              "Height=\"20\"><TfrxMemoView Name=\"M\" Width=\"50\" Height=\"20\" "
                                              "Text=\"x\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>")
                                   .arg(attributes)
                                   .toUtf8();
        const TemplateLoad load = ParseTemplate(xml, QStringLiteral("fixture.fr3"));
        QVERIFY2(load.ok(), qPrintable(load.error));
        // The size is checked on the loaded template and again on the prepared page.
        QCOMPARE(load.report.pages.first().paperSizeMm(), size);
        QCOMPARE(load.report.pages.first().paperProblem(), QString());
        PreparedDocument d;
        PrepareReport(load.report, receiptData(), PrepareOptions{}, d);
        QCOMPARE(d.pageCount(), 1);
        QCOMPARE(d.pageSizeMm(0), size);
    }

    // A memo whose highlight condition holds prints in its colours and style.
    // Value is the text as the memo shows it: without the tags it reads.
    void highlight_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("lit");
        QTest::addColumn<QString>("warning");
        // With HTML tags read, the condition's Value is the memo text with its tags removed.
        const QString tags = QStringLiteral("AllowHTMLTags=\"True\"");
        QTest::newRow("value above") << "Value &gt; 100" << "150" << QString() << true << QString();
        QTest::newRow("value below") << "Value &gt; 200" << "150" << QString() << false << QString();
        // The condition compares a dataset field rather than the memo's own value.
        QTest::newRow("a field") << "&lt;frxDsMain.&quot;ReceiptNO&quot;&gt; = &#39;S20160706-001&#39;" << "150"
                                 << QString() << true << QString();
        // An unknown name cannot be computed, so the highlight stays off and a warning names the
        // condition.
        QTest::newRow("cannot be computed") << "Nobody &gt; 1" << "150" << QString() << false
                                            << "对象 Amount：突出显示的条件“Nobody > 1”无法计算";
        QTest::newRow("bold number below") << "Value &lt; 200" << "&lt;b&gt;150&lt;/b&gt;" << tags << true
                                           << QString();
        QTest::newRow("coloured text equal")
            << "Value = &#39;欠款 150&#39;" << "&lt;font color=&quot;red&quot;&gt;欠款&lt;/font&gt; &lt;i&gt;150&lt;/i&gt;"
            << tags << true << QString();
        // Without AllowHTMLTags the tags are plain text, so Value includes them.
        QTest::newRow("tags not read are text") << "Value = &#39;&lt;b&gt;150&lt;/b&gt;&#39;"
                                                << "&lt;b&gt;150&lt;/b&gt;" << QString() << true << QString();
    }
    void highlight()
    {
        QFETCH(QString, condition);
        QFETCH(QString, text);
        QFETCH(QString, extra);
        QFETCH(bool, lit);
        QFETCH(QString, warning);
        // The test expects font colour 255 to come out as red, fill 65535 as yellow, and style 1
        // as fontStyle 1.
        const QString memo = QStringLiteral(
            "<TfrxMemoView Name=\"Amount\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"%2\" %3 "
            "Highlight.Condition=\"%1\" Highlight.Font.Color=\"255\" Highlight.Font.Style=\"1\" "
            "Highlight.Color=\"65535\"/>")
                                 .arg(condition, text, extra);
        PreparedDocument d;
        PrepareReport(titleWith(memo), receiptData(), PrepareOptions{}, d);
        // An empty expected warning means no warning at all is allowed.
        if (warning.isEmpty())
            QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        else
            QVERIFY2(d.warnings().join(u'\n').contains(warning), qPrintable(d.warnings().join(u'\n')));
        // The single memo must be the only prepared item, so the style checked is its own.
        QCOMPARE(d.pages.first().items.size(), 1);
        const ObjectStyle& style = d.styleOf(d.pages.first().items.first());
        // A lit memo must show all three highlight properties, and an unlit one none of them, with
        // fontStyle 0.
        QCOMPARE(style.textColor == QColor(Qt::red), lit);
        QCOMPARE(style.fontStyle, lit ? 1 : 0);
        QCOMPARE(style.fill == QColor(Qt::yellow), lit);
    }
};

KPB_REGISTER_TEST(TstReportObjects);
#include "tst_reportobjects.moc"
