/*
 * Checks how the dataset list kept in a report's PropData attribute is read. Streams are built as
 * raw bytes from counted names (shortString, datasetsProperty) or taken from the fixture template.
 * Each test turns the bytes into hex before calling DatasetsFromPropData, which returns the
 * datasets read so far and fills an error string when it stops early. The last two tests go
 * through ParseTemplate and PrepareReport to show that the list names the bands' datasets, that a
 * Datasets element comes before it, and that an unreadable stream ends up as a report warning.
 */
#include "TestRegistry.h"

#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportPropData.h"
#include "printing/report/ReportXml.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace report;

namespace {

// Returns an empty array when the fixture cannot be opened, so a missing file shows up as a failed
// comparison later rather than failing here.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(KPB_FIXTURE_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The PropData of the fixture, as bytes.
QByteArray fixtureStream()
{
    const TemplateLoad load = ParseTemplate(fixture(QStringLiteral("propdata-datasets.fr3")), QStringLiteral("f.fr3"));
    // The attribute holds the stream as hex text; fromHex turns it back into the bytes that the
    // rows below cut and search.
    return QByteArray::fromHex(load.report.attributes.value(u"PropData").toLatin1());
}

// A one-byte counted name or identifier.
QByteArray shortString(const QByteArray& text)
{
    // The length goes in a single leading byte, so only texts shorter than 256 bytes are counted
    // correctly; "Datasets" becomes 9 bytes.
    return char(text.size()) + text;
}

// "Datasets" as a collection of one item naming `component` and `name`.
QByteArray datasetsProperty(const QByteArray& component, const QByteArray& name)
{
    // After the counted property name come the collection bytes and one item holding DataSet and
    // DataSetName, each a counted name, one byte and a counted value; the two trailing zero bytes
    // close what was opened.
    return shortString("Datasets") + '\x0E' + '\x01' + shortString("DataSet") + '\x07' + shortString(component) +
           shortString("DataSetName") + '\x06' + shortString(name) + '\0' + '\0';
}

} // namespace

using Datasets = QList<TemplateDataset>;
// Registering the element type lets QTest keep a QList of it in a data column.
Q_DECLARE_METATYPE(TemplateDataset)

class TstReportPropData : public QObject
{
    Q_OBJECT
private slots:
    // The dataset list read from a property stream, and what a stream that
    // is broken, hostile or too big gives: what was read before the fault,
    // a reason, and never a crash or a loop.
    void datasetsFromPropData_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Datasets>("datasets");
        QTest::addColumn<bool>("readToEnd");
        const Datasets both{{QStringLiteral("frxDBDataset1"), QStringLiteral("frxDsMain")},
                            {QStringLiteral("frxDBDataset2"), QStringLiteral("frxDsDetail")}};
        const Datasets first{both.first()};
        const QByteArray whole = fixtureStream();
        QTest::newRow("the fixture's stream") << whole << both << true;
        // With the last byte dropped the stream still counts as read to the end, so the reader
        // accepts a stream that stops right after the list.
        QTest::newRow("without the final 0") << whole.chopped(1) << both << true;
        // mid(9) skips the 9 bytes of the counted name "Datasets", so the stream starts at the
        // collection itself with no property name before it.
        QTest::newRow("the collection alone") << datasetsProperty("frxDBDataset1", "frxDsMain").mid(9) << first << true;
        // A stream that begins with the TPF0 signature, a class and a component name is read past
        // that header to its properties.
        QTest::newRow("a whole component")
            << QByteArray("TPF0") + shortString("TfrxReport") + shortString("frxReport1") +
                   datasetsProperty("frxDBDataset1", "frxDsMain") + '\0'
            << first << true;
        // This three-byte pattern is where the second item starts in the fixture; cutting 12 bytes
        // later ends the stream inside that item, so only the first dataset comes back and an
        // error is set.
        const qsizetype secondItem = whole.indexOf("\x02\x01\x01");
        QVERIFY(secondItem > 0);
        QTest::newRow("broken off in the second item") << whole.left(secondItem + 12) << first << false;
        // The four bytes after the value byte give a length far beyond the stream, so nothing is
        // read and the dataset property after it is never reached.
        QTest::newRow("a length past the end")
            << shortString("Name") + QByteArray("\x0C\xFF\xFF\xFF\x7F", 5) + datasetsProperty("a", "b") << Datasets{}
            << false;
        QTest::newRow("a negative wide length")
            << shortString("Name") + QByteArray("\x12\x00\x00\x00\x80", 5) << Datasets{} << false;
        QTest::newRow("an unknown value type") << shortString("Name") + '\x7F' << Datasets{} << false;
        // A hundred thousand repeated bytes, which the row treats as lists opened one inside
        // another; the reader has to stop with a reason instead of following them all.
        QTest::newRow("lists nested deeper than any file")
            << shortString("Name") + QByteArray(100000, '\x01') << Datasets{} << false;
        // Builds MaxTemplateDatasets + 10 items that carry only DataSetName, so each expected
        // dataset has an empty component.
        QByteArray many = shortString("Datasets") + '\x0E';
        Datasets allowed;
        for (int i = 0; i < MaxTemplateDatasets + 10; ++i) {
            many += '\x01' + shortString("DataSetName") + '\x06' + shortString("d" + QByteArray::number(i)) + '\0';
            if (i < MaxTemplateDatasets)
                allowed << TemplateDataset{QString(), QStringLiteral("d%1").arg(i)};
        }
        // Two zero bytes close the collection as in datasetsProperty, so the error can come only
        // from the count and not from a cut stream.
        many += QByteArray(2, '\0');
        QTest::newRow("more datasets than allowed") << many << allowed << false;
        // An empty stream yields no datasets and is not an error.
        QTest::newRow("empty") << QByteArray() << Datasets{} << true;
    }
    void datasetsFromPropData()
    {
        QFETCH(QByteArray, stream);
        QFETCH(Datasets, datasets);
        QFETCH(bool, readToEnd);
        QString error;
        // The function takes hex text as the attribute holds it, so each row's bytes are encoded
        // first.
        const Datasets read = DatasetsFromPropData(QString::fromLatin1(stream.toHex()), &error);
        QCOMPARE(read, datasets);
        // An empty error means the stream was read to its end; each row fixes which way it must
        // go.
        QCOMPARE(error.isEmpty(), readToEnd);
    }

    void notHex_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::newRow("letters") << QStringLiteral("0E01XYZ0");
        QTest::newRow("odd digits") << QStringLiteral("0E0");
        QTest::newRow("full-width digits") << QStringLiteral("０Ｅ");
        // 2 * MaxPropDataBytes + 2 hex digits would decode to MaxPropDataBytes + 1 bytes, one past
        // the limit.
        QTest::newRow("too big") << QString(2 * MaxPropDataBytes + 2, u'0');
    }
    void notHex()
    {
        QFETCH(QString, hex);
        QString error;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(DatasetsFromPropData(hex, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // The refusal must come within 5 seconds even for the oversized input.
        QVERIFY(clock.elapsed() < 5000);
    }

    // Bands that name their datasets by the components of a list kept only
    // in PropData print over those datasets, master and detail.
    void bandsNameDatasetsOnlyThere()
    {
        const TemplateLoad load = ParseTemplate(fixture(QStringLiteral("propdata-datasets.fr3")), QStringLiteral("f.fr3"));
        QVERIFY2(load.ok(), qPrintable(load.error));
        QCOMPARE(TemplateDatasets(load.report).size(), 2);
        ReportDataset orders{QStringLiteral("frxDsMain"), {QStringLiteral("ReceiptNO")}, {{QStringLiteral("S1")}}};
        ReportDataset lines{QStringLiteral("frxDsDetail"),
                            {QStringLiteral("ReceiptNO"), QStringLiteral("Product")},
                            {{QStringLiteral("S1"), QStringLiteral("木耳")}, {QStringLiteral("S1"), QStringLiteral("香菇")}}};
        // Linking lines to orders by ReceiptNO makes the detail band print each product under its
        // receipt.
        lines.masterName = orders.name;
        lines.linkFields = {{QStringLiteral("ReceiptNO"), QStringLiteral("ReceiptNO")}};
        PreparedDocument d;
        PrepareReport(load.report, {orders, lines}, PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QCOMPARE(d.pageCount(), 1);
        // One receipt row and two matching lines give the header text and both products on a
        // single page.
        QCOMPARE(d.pages.first().texts(), (QStringList{"单 S1", "木耳", "香菇"}));
    }

    // A list in a <Datasets> element comes first; a PropData that cannot be
    // read is said in a warning and the bands keep the names they give.
    void elementFirstAndBrokenStream()
    {
        QByteArray bytes = fixture(QStringLiteral("propdata-datasets.fr3"));
        QVERIFY(bytes.contains("<TfrxDataPage"));
        QByteArray withElement = bytes;
        // Inserting the element just before the data page puts it in the report root.
        withElement.replace("<TfrxDataPage", "<Datasets><item DataSet=\"frxDBDataset1\" DataSetName=\"Orders\"/>"
                                             "</Datasets><TfrxDataPage");
        const TemplateLoad element = ParseTemplate(withElement, QStringLiteral("f.fr3"));
        // The element's single entry replaces the two from PropData and brings its own
        // DataSetName.
        QCOMPARE(TemplateDatasets(element.report),
                 (Datasets{{QStringLiteral("frxDBDataset1"), QStringLiteral("Orders")}}));

        // A collection whose item never ends.
        const qsizetype from = bytes.indexOf("PropData=\"") + 10;
        // Replaces the whole value, up to its closing quote, with a collection whose item is
        // opened and never ended.
        bytes.replace(from, bytes.indexOf('"', from) - from, "0E01");
        const TemplateLoad broken = ParseTemplate(bytes, QStringLiteral("f.fr3"));
        // A broken stream does not stop the template from loading; it is reported when the report
        // is prepared.
        QVERIFY(broken.ok());
        PreparedDocument d;
        PrepareReport(broken.report, {}, PrepareOptions{}, d);
        // One warning says the PropData list was not read to its end, another that there is no
        // dataset frxDBDataset1, so the band kept the component name.
        QVERIFY2(d.warnings().join(u'\n').contains(QStringLiteral("报表的数据集列表（PropData）没有读完")),
                 qPrintable(d.warnings().join(u'\n')));
        QVERIFY2(d.warnings().join(u'\n').contains(QStringLiteral("没有数据集 frxDBDataset1")),
                 qPrintable(d.warnings().join(u'\n')));
    }
};

// Adds the class to the test registry so the runner picks it up.
KPB_REGISTER_TEST(TstReportPropData);
#include "tst_reportpropdata.moc"
