/*
 * Tests the markup a memo can carry when its tags are on, from parsing to printed output.
 * ParseTextTags turns tagged source into plain text plus runs of style bits and colour, which
 * describe flattens into one string per row for comparison. The layout checks measure through
 * NaturalWidthMm, FitText and SplitText with tag reading switched on or off in taggedStyle. The
 * PDF test builds a one-memo report with memoReport and fills its field from noteData. It then
 * prepares and writes the report, reads the text back with pdftotext and counts red pixels on a
 * drawn page.
 */
#include "PrintTestUtil.h"
#include "TestRegistry.h"

#include "printing/PagedDocument.h"
#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportFonts.h"
#include "printing/report/ReportModel.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportRichText.h"
#include "printing/report/ReportTextLayout.h"
#include "printing/report/ReportXml.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace report;

namespace {

// Runs as "text|styles|colour" joined by ';', styles as the letters b i u s.
QString describe(const RichText& rich)
{
    QStringList parts;
    // Each run becomes its text, style letters and colour name; a bold italic red "c" gives
    // "c|bi|#ff0000", and a run with no colour leaves the last part empty.
    for (const TextRun& run : rich.runs) {
        QString styles;
        const char* letters = "bius";
        for (int k = 0; k < 4; ++k) {
            // Bit k of fontStyle maps to the k-th letter, so bit 0 is b, bit 1 i, bit 2 u and bit
            // 3 s.
            if (run.format.fontStyle & (1 << k))
                styles += QLatin1Char(letters[k]);
        }
        parts << QStringLiteral("%1|%2|%3")
                     .arg(rich.text.mid(run.from, run.to - run.from), styles,
                          run.format.color.isValid() ? run.format.color.name() : QString());
    }
    return parts.join(u';');
}

ObjectStyle taggedStyle(bool tags = true)
{
    // With textTags false the same markup is measured as literal characters, which the layout test
    // compares against.
    ObjectStyle s;
    s.font = MapFont(QStringLiteral("Arial"));
    s.emMm = 4;
    s.textTags = tags;
    return s;
}

// A memo on a title band of a page 120 × 80 mm, with data of one row.
ReportTemplate memoReport(const QString& memoAttributes)
{
    // The attributes go into the element as given, so callers pass text through attribute first;
    // the page is 120 × 80 mm with 5 mm margins.
    const QByteArray xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"120\" PaperHeight=\"80\" LeftMargin=\"5\" "
                       "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">"
                       "<TfrxReportTitle Name=\"Title\" Height=\"200\" Top=\"0\" Width=\"416\">"
                       "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"120\" "
                       "Font.Name=\"Arial\" Font.Height=\"-16\" %1/>"
                       "</TfrxReportTitle></TfrxReportPage></TfrxReport>")
            .arg(memoAttributes)
            .toUtf8();
    const TemplateLoad load = ParseTemplate(xml, QStringLiteral("fixture.fr3"));
    // A template that fails to parse is only warned about; the report it returns then fails later
    // checks.
    if (!load.ok())
        qWarning("%s", qPrintable(load.error));
    return load.report;
}

DatasetList noteData(const QString& note)
{
    // One dataset, frxDsMain, with a single Note field and one row holding note, for memos that
    // print [frxDsMain."Note"].
    return {ReportDataset{QStringLiteral("frxDsMain"), {QStringLiteral("Note")}, {{note}}}};
}

// The attribute text of a memo: its markup escaped as the XML file holds it.
QString attribute(QString text)
{
    // Ampersands are escaped first; if they were escaped last, the &lt; made for "<" would turn
    // into &amp;lt;.
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
}

// The red pixels of the first page drawn at 8 dots a millimetre.
int redPixels(const PreparedDocument& d)
{
    // At 8 dots a millimetre a 120 × 80 mm page becomes a 960 × 640 image.
    const double dotsPerMm = 8;
    const QSizeF size = d.pageSizeMm(0);
    QImage image(QSize(int(size.width() * dotsPerMm), int(size.height() * dotsPerMm)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DocumentOutput::BeginPageTransform(painter, dotsPerMm);
    d.drawPage(painter, 0);
    painter.end();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as red when red is above 200 and green and blue are below 80, so
            // black text and grey edges are left out.
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    return red;
}

} // namespace

class TstReportTextTags : public QObject
{
    Q_OBJECT
private slots:
    // What the tags of a memo make of its text.
    void parse_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("base");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        // Without tags the whole text is one run with no style and no colour.
        QTest::newRow("no tags") << "合计 12.50" << 0 << "合计 12.50" << "合计 12.50||";
        QTest::newRow("bold") << "<b>合计</b>：12" << 0 << "合计：12" << "合计|b|;：12||";
        QTest::newRow("letter case") << "<B>a</B><I>b</I>" << 0 << "ab" << "a|b|;b|i|";
        QTest::newRow("nested") << "<b>a<i>b<u>c</u></i>d</b>e" << 0 << "abcde"
                                << "a|b|;b|bi|;c|biu|;d|b|;e||";
        QTest::newRow("strike") << "x<s>y</s>" << 0 << "xy" << "x||;y|s|";
        // A tag left open runs to the end of the text, and <br> becomes a newline inside that run.
        QTest::newRow("unclosed runs to the end") << "a<u>b<br>c" << 0 << "ab\nc" << "a||;b\nc|u|";
        // Closing tags with nothing open are removed and change no format.
        QTest::newRow("stray closing tag dropped") << "a</b>b</font>c" << 0 << "abc" << "abc||";
        // An empty bold pair adds no run, so the text around it stays one run.
        QTest::newRow("tags that change nothing") << "a<b></b>b" << 0 << "ab" << "ab||";
        QTest::newRow("line breaks") << "a<br>b<br/>c<BR />d" << 0 << "a\nb\nc\nd" << "a\nb\nc\nd||";
        QTest::newRow("colour in quotes") << "<font color=\"#FF0000\">红</font>黑" << 0 << "红黑"
                                          << "红||#ff0000;黑||";
        QTest::newRow("colour names and quotes")
            << "<font color='blue'>a</font><FONT COLOR = green>b</FONT>" << 0 << "ab"
            << "a||#0000ff;b||#008000";
        QTest::newRow("nested colours")
            << "<font color=red>a<font color=blue>b</font>c</font>d" << 0 << "abcd"
            << "a||#ff0000;b||#0000ff;c||#ff0000;d||";
        // Formats need not nest: </b> ends the bold while the colour opened outside it continues
        // up to </font>.
        QTest::newRow("colour and style")
            << "<b><font color=red>a</b>b</font>" << 0 << "ab" << "a|b|#ff0000;b||#ff0000";
        // Tags outside the supported set stay in the text exactly as written.
        QTest::newRow("a picture is text") << "<img src=\"/dev/zero\">x" << 0 << "<img src=\"/dev/zero\">x"
                                           << "<img src=\"/dev/zero\">x||";
        QTest::newRow("a script is text") << "<script>alert(1)</script>" << 0 << "<script>alert(1)</script>"
                                          << "<script>alert(1)</script>||";
        // A font tag with any attribute but colour stays as text, while its later </font> is
        // dropped as a stray closing tag.
        QTest::newRow("font with other attributes is text")
            << "<font size=5>x</font>" << 0 << "<font size=5>x" << "<font size=5>x||";
        QTest::newRow("colour that is none is text") << "<font color=nocolour>x" << 0 << "<font color=nocolour>x"
                                                     << "<font color=nocolour>x||";
        QTest::newRow("malformed tags are text") << "a <b c> < b> <b" << 0 << "a <b c> < b> <b"
                                                 << "a <b c> < b> <b||";
        QTest::newRow("comparison is text") << "1 < 2 and 3 > 2" << 0 << "1 < 2 and 3 > 2"
                                            << "1 < 2 and 3 > 2||";
        // A tag whose attribute value runs this long is not read as a tag at all.
        QTest::newRow("a tag too long is text")
            << "<font color=\"" + QString(80, u'x') + "\">y" << 0 << "<font color=\"" + QString(80, u'x') + "\">y"
            << "<font color=\"" + QString(80, u'x') + "\">y||";
        // Only the four basic entities are decoded; &nbsp; and numeric references stay as they
        // are.
        QTest::newRow("entities") << "&lt;b&gt;x&amp;&quot;&nbsp;&#60;" << 0 << "<b>x&\"&nbsp;&#60;"
                                  << "<b>x&\"&nbsp;&#60;||";
        // Base 1 sets the bold bit for the whole memo, so the stray </b> cannot clear it and the
        // italic run adds to it.
        QTest::newRow("over a bold memo") << "a</b>b<i>c</i>" << 1 << "abc" << "ab|b|;c|bi|";
        QTest::newRow("empty") << "" << 0 << "" << "";
    }
    void parse()
    {
        QFETCH(QString, source);
        QFETCH(int, base);
        QFETCH(QString, text);
        QFETCH(QString, runs);
        const RichText rich = ParseTextTags(source, base);
        QCOMPARE(rich.text, text);
        QCOMPARE(describe(rich), runs);
    }

    // A hostile memo of many tags is read in one pass and laid out promptly.
    void manyTags()
    {
        // 100000 copies of "<b>x</b>y" give 200000 characters in 200000 alternating runs.
        QString source;
        for (int i = 0; i < 100000; ++i)
            source += QStringLiteral("<b>x</b>y");
        // The thousand unclosed font tags carry red to the end, so the picture text forms the
        // 200001st run, in red.
        for (int i = 0; i < 1000; ++i)
            source += QStringLiteral("<font color=red>");
        const QString picture = QStringLiteral("<img src=\"/dev/zero\">");
        source += picture;
        QElapsedTimer timer;
        timer.start();
        const RichText rich = ParseTextTags(source);
        QCOMPARE(rich.text.size(), 200000 + picture.size());
        QCOMPARE(rich.runs.size(), 200001);
        QCOMPARE(rich.runs.last().format.color, QColor(Qt::red));
        // A 100 × 20 mm box holds far less than this text, so the fit has to report a cut.
        const TextFit fit = FitText(taggedStyle(), QSizeF(100, 20), source);
        QVERIFY(fit.cut);
        // The limit covers parsing and fitting together.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    }

    // Bold glyphs take their own room; a line break makes a line.
    void layout()
    {
        const double plain = NaturalWidthMm(taggedStyle(), QStringLiteral("mmmmmmmm"));
        const double bold = NaturalWidthMm(taggedStyle(), QStringLiteral("<b>mmmmmmmm</b>"));
        // Bold must measure more than 2% wider than the same letters plain.
        QVERIFY2(bold > plain * 1.02, qPrintable(QStringLiteral("%1 %2").arg(bold).arg(plain)));
        // With tags off the seven characters of markup are measured too, so the text comes out
        // wider than the bold one.
        QCOMPARE(NaturalWidthMm(taggedStyle(false), QStringLiteral("<b>mmmmmmmm</b>")) > bold, true);

        const double one = FitText(taggedStyle(), QSizeF(100, 50), QStringLiteral("一行")).heightMm;
        const double two = FitText(taggedStyle(), QSizeF(100, 50), QStringLiteral("一<br>行")).heightMm;
        // The break must make the fitted height more than 1.5 times that of one line.
        QVERIFY2(two > one * 1.5, qPrintable(QStringLiteral("%1 %2").arg(two).arg(one)));
        // With tags off the markup stays on one line, so the height equals that of a single line.
        QCOMPARE(FitText(taggedStyle(false), QSizeF(100, 50), QStringLiteral("一<br>行")).heightMm, one);
    }

    // A memo split over two pages keeps the formats of each part.
    void splitKeepsFormats()
    {
        const ObjectStyle s = taggedStyle();
        const QString source = QStringLiteral("<b>第一行</b><br><i>第二 &lt;行&gt;</i><br><font color=red>三");
        // One line of text plus half a millimetre lets the split keep only the first line.
        const double oneLine = FitText(s, QSizeF(100, 50), QStringLiteral("一")).heightMm;
        const auto [head, tail] = SplitText(s, 100, oneLine + 0.5, source);
        // SplitText returns tagged source for each part, so both are parsed again here; the head
        // keeps its bold.
        QCOMPARE(describe(ParseTextTags(head)), QStringLiteral("第一行|b|"));
        // The tail reopens the italic and red that were open at the cut and keeps the escaped
        // angle brackets, which parse back to <行>.
        QCOMPARE(describe(ParseTextTags(tail)), QStringLiteral("第二 <行>|i|;\n||;三||#ff0000"));
    }

    // Through the engine to PDF: the tags format the text and never print;
    // what is not ours prints as written.
    void printsToPdf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("tags");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("red");
        // The columns are the memo text, the Note field value, whether AllowHTMLTags is set, the
        // lines expected in the PDF text, and whether red must show.
        QTest::newRow("tags") << "<b>合计</b> <font color=\"#ff0000\">红字</font><br>第二行 <u>下划</u>"
                              << QString() << true << QStringList{"合计 红字", "第二行 下划"} << true;
        QTest::newRow("a picture prints as text")
            << "图 <img src=\"/dev/zero\"> &amp; <i>斜</i>" << QString() << true
            << QStringList{"图 <img src=\"/dev/zero\"> & 斜"} << false;
        // Tags that arrive through a field value format the printed text just like tags written in
        // the memo.
        QTest::newRow("tags from a field") << "备注：[frxDsMain.\"Note\"]" << "<font color=red>急</font><br>件"
                                           << true << QStringList{"备注：急", "件"} << true;
        // Without the attribute the markup prints literally, and the red font tag gives no red.
        QTest::newRow("without the attribute") << "<b>合计</b> <font color=red>红</font>" << QString() << false
                                               << QStringList{"<b>合计</b> <font color=red>红</font>"}
                                               << false;
    }
    void printsToPdf()
    {
        // The PDF text is read with the external pdftotext tool, so the test is skipped where it
        // is missing.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        QFETCH(QString, text);
        QFETCH(QString, note);
        QFETCH(bool, tags);
        QFETCH(QStringList, lines);
        QFETCH(bool, red);
        // AllowHTMLTags="True" is added only for rows that turn tags on.
        const QString attributes = QStringLiteral("Text=\"%1\"%2")
                                       .arg(attribute(text), tags ? QStringLiteral(" AllowHTMLTags=\"True\"")
                                                                  : QString());
        PreparedDocument d;
        QElapsedTimer timer;
        timer.start();
        PrepareReport(memoReport(attributes), noteData(note), PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tags.pdf"));
        QString error;
        QVERIFY2(DocumentOutput::WritePdf(d, path, &error), qPrintable(error));
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // -layout keeps each printed line on its own output line, and "-" sends the text to
        // standard output.
        QStringList read = PrintTest::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path,
                                                                        QStringLiteral("-")})
                               .split(u'\n');
        // Collapsing spaces and dropping blank lines makes the comparison ignore the spacing
        // pdftotext chooses.
        for (QString& line : read)
            line = line.simplified();
        read.removeAll(QString());
        QCOMPARE(read, lines);
        // More than 20 red pixels means coloured text was drawn; the threshold keeps a few stray
        // pixels from deciding the row.
        QCOMPARE(redPixels(d) > 20, red);
    }
};

// Registers the class with the test runner.
KPB_REGISTER_TEST(TstReportTextTags);
#include "tst_reporttexttags.moc"
