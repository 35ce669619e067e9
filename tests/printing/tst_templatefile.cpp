/*
 * Tests how template files are read and written and how the designer saves them. TstTemplateFile
 * feeds ParseTemplate and LoadTemplateFile templates built from strings by smallTemplate, memo and
 * nested, and checks the limits on nesting and size. It decodes embedded pictures built byte by
 * byte with dataProperty, encodes pictures through the picture editor and reads them back with
 * readEmbedded, and checks that WriteTemplate keeps comments and order. TstDesignerFile drives
 * DesignDocument and TfrmDesigner on temporary files. Every dialog goes through Fake(), which init
 * clears before each test row, so queued answers and recorded questions start out empty.
 */
#include "PrintTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "printing/designer/DesignCanvas.h"
#include "printing/designer/DesignDocument.h"
#include "printing/designer/DesignProperties.h"
#include "printing/report/ReportPicture.h"
#include "printing/report/ReportStyle.h"
#include "printing/report/ReportXml.h"
#include "printing/ufrmDesigner.h"
#include "printing/ufrmPictureEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <sys/stat.h>

using designer::DesignDocument;
using report::ObjectRef;
using report::TemplateLoad;
using TestSupport::Fake;

namespace {

// A file that cannot be opened reads as empty, which the callers treat as having no content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the whole array was written; Truncate drops any longer old content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    // Keeps the permission bits together with set-user-id, set-group-id and sticky, and gives 0
    // when stat fails, a value no row expects after a save.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A template of one page with a title band holding `title` and a line band
// holding `lines`; `report` goes into the root after the page, `page` into
// the page after the bands.
QByteArray smallTemplate(const QString& title, const QString& lines = QString(),
                         const QString& page = QString(), const QString& report = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<TfrxReport ScriptLanguage=\"PascalScript\">\n"
                          "<TfrxDataPage Name=\"Data\" Height=\"1000\" Width=\"1000\"/>\n"
                          "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\n"
                          "<TfrxReportTitle Name=\"ReportTitle1\" Height=\"100\" Top=\"20\" Width=\"718\">\n"
                          "%1\n"
                          "</TfrxReportTitle>\n"
                          "<TfrxMasterData Name=\"MasterData1\" Height=\"30\" Top=\"150\" Width=\"718\" "
                          "DataSetName=\"frxDsDetail\">\n"
                          "%2\n"
                          "</TfrxMasterData>\n"
                          "%3\n"
                          "</TfrxReportPage>\n"
                          "%4\n"
                          "</TfrxReport>\n")
        .arg(title, lines, page, report)
        .toUtf8();
}

QString memo(const QString& name, int left = 0)
{
    // Name and Text carry the same value, so a marker in a written file can find the object by its
    // quoted name.
    return QStringLiteral(
               "<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"0\" Width=\"100\" Height=\"20\" Text=\"%1\"/>")
        .arg(name)
        .arg(left);
}

// `depth` elements, each inside the one before.
QString nested(int depth)
{
    // For example, depth 2 gives <a><a></a></a>.
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
}

// Pixels of a made-up picture: one colour with a block of another.
QImage sampleImage(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0xc0));
    // The block starts a quarter of the way in and is half the size, so for 24 × 16 it covers x 6
    // to 17 and y 4 to 11; the centre is red and the corner keeps the fill colour.
    QPainter(&image).fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2), Qt::red);
    return image;
}

QByteArray fileOf(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The bytes are whatever Qt's writer makes for the format; JPEG loses detail, which the layout
    // test allows for.
    image.save(&buffer, format);
    return bytes;
}

QByteArray uint32Bytes(quint32 value)
{
    QByteArray out;
    // Low byte first: 300 gives 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
    return out;
}

QByteArray shortString(const QByteArray& text)
{
    // One count byte, so only names shorter than 256 bytes fit.
    return char(text.size()) + text;
}

// Picture.PropData in the format's own layout: "Data", binary, size, then `picture`.
QByteArray dataProperty(const QByteArray& picture, bool binaryMark = true)
{
    // With the mark the header is 10 bytes (5 for the counted "Data", 1 mark, 4 size), which
    // readEmbedded relies on; without the mark there are 9.
    return shortString("Data") + (binaryMark ? QByteArray(1, 0x0A) : QByteArray()) +
           uint32Bytes(quint32(picture.size())) + picture;
}

// The class, how large the picture is, and the picture: what the embedded picture holds.
struct Embedded
{
    // The counted class name from the start of the picture.
    QByteArray className;
    // Everything after the class name, which may still begin with a 4-byte size.
    QByteArray graphic;
};

Embedded readEmbedded(const QByteArray& data)
{
    // Anything but the full 10-byte header with the mark gives an empty result, which then fails
    // the class name comparison.
    if (!data.startsWith(shortString("Data") + '\x0A') || data.size() < 10)
        return {};
    const QByteArray picture = data.mid(10);
    // Bytes 6 to 9 hold the size low byte first; the top byte is widened to quint32 before its
    // shift by 24, so its high bit does not land in a signed int.
    const quint32 size = quint8(data.at(6)) | quint8(data.at(7)) << 8 | quint8(data.at(8)) << 16 |
                         quint32(quint8(data.at(9))) << 24;
    // A size that does not match the remaining bytes means the picture is not in the layout
    // expected.
    if (size != quint32(picture.size()))
        return {};
    // The picture starts with its class name as a counted string; the rest is the graphic.
    const int nameLength = quint8(picture.at(0));
    return {picture.mid(1, nameLength), picture.mid(1 + nameLength)};
}

// Whether the markers stand in `text` one after the other.
bool inOrder(const QString& text, const QStringList& markers)
{
    qsizetype from = 0;
    for (const QString& marker : markers) {
        // Each search starts where the previous marker ended, so reversed or overlapping markers
        // fail.
        const qsizetype at = text.indexOf(marker, from);
        if (at < 0)
            return false;
        from = at + marker.size();
    }
    return true;
}

} // namespace

// Reading and writing template files: hostile files, embedded pictures, and
// what the engine keeps without using it.
class TstTemplateFile : public QObject
{
    Q_OBJECT
private slots:
    // Nesting without end is a broken template named with its line, not a
    // crash; what real templates nest reads as before.
    void deepNesting_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("readable");
        // Twenty levels inside a memo still read; five hundred and more are refused.
        QTest::newRow("object parts") << 20 << true;
        QTest::newRow("hundreds") << 500 << false;
        QTest::newRow("hundred thousand") << 100000 << false;
    }
    void deepNesting()
    {
        QFETCH(int, depth);
        QFETCH(bool, readable);
        const QByteArray bytes =
            smallTemplate(QStringLiteral("<TfrxMemoView Name=\"m\">%1</TfrxMemoView>").arg(nested(depth)));
        const TemplateLoad load = report::ParseTemplate(bytes, QStringLiteral("deep.fr3"));
        QCOMPARE(load.ok(), readable);
        if (!readable) {
            QCOMPARE(load.line, 6);
            // The message names the file, the line in the form "第 6 行", and the nesting.
            QVERIFY2(load.error.contains(QStringLiteral("deep.fr3")) &&
                         load.error.contains(QStringLiteral("第 6 行")) &&
                         load.error.contains(QStringLiteral("嵌套")),
                     qPrintable(load.error));
        }
    }

    // A file larger than a template can be is refused by its size, before it is read.
    void sizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writing a real template first means only its size, not its content, can cause the
        // refusal.
        QVERIFY(file.write(smallTemplate(memo(QStringLiteral("m")))) > 0);
        QVERIFY(file.resize(report::MaxTemplateFileBytes + 1)); // sparse: no disk taken
        file.close();
        const TemplateLoad load = report::LoadTemplateFile(path);
        // Broken, not NotFound, marks a file that exists but is refused.
        QCOMPARE(load.status, TemplateLoad::Status::Broken);
        QVERIFY2(load.error.contains(QStringLiteral("big.fr3")) &&
                     load.error.contains(QStringLiteral("太大")) &&
                     load.error.contains(
                         QStringLiteral("%1 MB").arg(report::MaxTemplateFileBytes / (1024 * 1024))),
                 qPrintable(load.error));

        // Just under the limit it is read (and found to be no template past its end).
        QVERIFY(file.resize(report::MaxTemplateFileBytes));
        QVERIFY(!report::LoadTemplateFile(path).error.contains(QStringLiteral("太大")));
    }

#ifdef KPB_PROGRAM_FILE
    // The print command meets such files with one line and a failure status, in its own time.
    void printCommandRefusesHostileFiles_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("said");
        QTest::newRow("nested") << 100000 << qint64(0) << QStringLiteral("嵌套");
        // Depth 1 keeps the nesting harmless, so only the size can cause the refusal; size 0 in
        // the other row means no resize.
        QTest::newRow("too large") << 1 << report::MaxTemplateFileBytes + 1 << QStringLiteral("太大");
    }
    void printCommandRefusesHostileFiles()
    {
        QFETCH(int, depth);
        QFETCH(qint64, size);
        QFETCH(QString, said);
        TestSupport::TempStore store;
        QVERIFY(store.isValid());
        const QString path = store.appFolder() + QStringLiteral("/hostile.fr3");
        // The nesting goes into the title band; in the large row the file is then grown past the
        // limit.
        QVERIFY(writeAll(path, smallTemplate(nested(depth))));
        if (size > 0)
            QVERIFY(QFile(path).resize(size));
        QProcess process;
        QVERIFY(PrintTest::runPrintCommand(process, store.appFolder(),
                                           {QStringLiteral("--receipt"), QStringLiteral("X0001"),
                                            QStringLiteral("--template-file"), path, QStringLiteral("--pdf"),
                                            store.appFolder() + QStringLiteral("/out.pdf")},
                                           10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Exit code 4 is what the command gives for these refusals; checking it after a normal
        // exit means a crash cannot pass.
        QCOMPARE(process.exitCode(), 4);
        // Only lines with the command's own prefix count; exactly one must name both the reason
        // and the file.
        const QStringList lines = QString::fromUtf8(process.readAllStandardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .filter(QStringLiteral("kaipiaobao print:"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(said) && lines.first().contains(QStringLiteral("hostile.fr3")),
                 qPrintable(lines.first()));
    }
#endif

    // Pictures as the format's own designer embeds them, built byte by byte
    // from the layout it is known to write, and the shorter form of our
    // earlier files: each prints, with no warning.
    void embeddedPictureLayouts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("exact");
        const QImage image = sampleImage(QSize(24, 16));
        const QByteArray png = fileOf(image, "PNG");
        const QByteArray jpeg = fileOf(image, "JPEG");
        const QByteArray bmp = fileOf(image, "BMP");
        // Puts the byte count before the bytes, low byte first, the form that the JPEG and bitmap
        // rows use and one PNG row uses.
        const auto sized = [](const QByteArray& bytes) { return uint32Bytes(quint32(bytes.size())) + bytes; };
        QTest::newRow("PNG") << dataProperty(shortString("TPngImage") + png) << true;
        // The same PNG with a leading size is accepted too, so the decoder tells both forms apart.
        QTest::newRow("PNG with its size") << dataProperty(shortString("TPngImage") + sized(png)) << true;
        QTest::newRow("older PNG class") << dataProperty(shortString("TPNGObject") + png) << true;
        // JPEG is lossy, so its row compares pixels within a tolerance rather than exactly.
        QTest::newRow("JPEG") << dataProperty(shortString("TJPEGImage") + sized(jpeg)) << false;
        QTest::newRow("bitmap") << dataProperty(shortString("TBitmap") + sized(bmp)) << true;
        // A zero byte after the picture, as at the end of a property list, does not stop it being
        // read.
        QTest::newRow("list end after it") << dataProperty(shortString("TPngImage") + png) + '\0' << true;
        // The size follows "Data" directly, with no mark byte between.
        QTest::newRow("no binary mark") << dataProperty(shortString("TBitmap") + sized(bmp), false) << true;
        // The earlier short form has no "Data" header, just the class and the sized bytes.
        QTest::newRow("earlier short form") << shortString("TBitmap") + sized(bmp) << true;
    }
    void embeddedPictureLayouts()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, exact);
        const QByteArray bytes = smallTemplate(
            QStringLiteral(
                "<TfrxPictureView Name=\"PicLogo\" Left=\"0\" Top=\"0\" Width=\"90\" Height=\"60\" "
                "Picture.PropData=\"%1\"/>")
                .arg(QString::fromLatin1(data.toHex().toUpper())));
        const TemplateLoad load = report::ParseTemplate(bytes, QStringLiteral("logo.fr3"));
        QVERIFY2(load.ok(), qPrintable(load.error));
        const report::TemplateObject* logo = load.report.object(load.report.findObject(u"PicLogo"));
        QVERIFY(logo);
        QStringList warnings;
        // CompileStyle decodes the picture; any trouble decoding it would show as a warning.
        const report::ObjectStyle style = report::CompileStyle(*logo, report::FontSpec(), &warnings);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        QCOMPARE(style.image.size(), QSize(24, 16));
        const QImage expected = sampleImage(QSize(24, 16));
        const QImage got = style.image.convertToFormat(QImage::Format_RGB32);
        if (exact) {
            QCOMPARE(got, expected);
        } else {
            // One point in the fill and one in the red block; the three channel differences summed
            // must stay under 60.
            for (const QPoint at : {QPoint(1, 1), QPoint(12, 8)}) {
                const QColor a = got.pixelColor(at), b = expected.pixelColor(at);
                QVERIFY(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                            std::abs(a.blue() - b.blue()) <
                        60);
            }
        }
    }

    // What the designer embeds from a file: the format's own layout, PNG
    // and JPEG in their own compression (the file's bytes when nothing has
    // to change), other kinds as PNG, and no more pixels than the frame
    // shows at 300 dpi.
    void embeddedPictureFromFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSizeF>("frameMm");
        QTest::addColumn<int>("stretch");
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<bool>("fileAsItIs");
        QTest::addColumn<QSize>("stored");
        using P = designer::DesignProperties;
        // The columns are the encoding of the picture file, its pixel size, the frame in mm, the
        // stretch mode, the class expected in the template, whether the stored bytes are the
        // file's own, and the stored pixel size.
        QTest::newRow("small PNG") << "PNG" << QSize(60, 30) << QSizeF(40, 20) << int(P::KeepAspect)
                                   << QByteArray("TPngImage") << true << QSize(60, 30);
        QTest::newRow("small JPEG") << "JPEG" << QSize(60, 30) << QSizeF(40, 20) << int(P::Fill)
                                    << QByteArray("TJPEGImage") << true << QSize(60, 30);
        // A bitmap is stored again as PNG, so its bytes change while its size does not.
        QTest::newRow("bitmap") << "BMP" << QSize(60, 30) << QSizeF(40, 20) << int(P::Fill)
                                << QByteArray("TPngImage") << false << QSize(60, 30);
        // 40 × 30 mm at 300 dpi: 472.4 × 354.3 pixels.
        QTest::newRow("photo kept in proportion")
            << "JPEG" << QSize(4000, 3000) << QSizeF(40, 30) << int(P::KeepAspect) << QByteArray("TJPEGImage")
            << false << QSize(473, 355);
        // The 20 mm width at 300 dpi is 236.2 pixels, stored as 237; the height follows the 4:1
        // ratio, 59.25, stored as 60.
        QTest::newRow("wide PNG in a tall frame")
            << "PNG" << QSize(4000, 1000) << QSizeF(20, 60) << int(P::KeepAspect) << QByteArray("TPngImage")
            << false << QSize(237, 60);
        // Fill needs the 60 mm height, 708.7 pixels; scaling the whole picture by that keeps 4:1
        // and gives 2835 × 709.
        QTest::newRow("PNG stretched to fill") << "PNG" << QSize(4000, 1000) << QSizeF(20, 60) << int(P::Fill)
                                               << QByteArray("TPngImage") << false << QSize(2835, 709);
        // The EXIF turn is applied to the pixels, so 60 × 30 is stored as 30 × 60 and the file
        // bytes change.
        QTest::newRow("JPEG turned by its EXIF")
            << "JPEG turned" << QSize(60, 30) << QSizeF(40, 20) << int(P::Fill) << QByteArray("TJPEGImage")
            << false << QSize(30, 60);
        // Original size keeps every pixel and the file's bytes, however large.
        QTest::newRow("original size untouched")
            << "PNG" << QSize(4000, 1000) << QSizeF(20, 60) << int(P::OriginalSize) << QByteArray("TPngImage")
            << true << QSize(4000, 1000);
    }
    void embeddedPictureFromFile()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(QSizeF, frameMm);
        QFETCH(int, stretch);
        QFETCH(QByteArray, className);
        QFETCH(bool, fileAsItIs);
        QFETCH(QSize, stored);
        QTemporaryDir dir;
        const QString path =
            dir.filePath(QStringLiteral("logo.") + format.section(QLatin1Char(' '), 0, 0).toLower());
        QByteArray file;
        file = fileOf(sampleImage(size), format.section(QLatin1Char(' '), 0, 0).toLatin1().constData());
        if (format.endsWith(QLatin1String(" turned"))) {
            // As a camera writes it: the pixels as taken, and an EXIF
            // orientation (6: turn a quarter clockwise) right after the start.
            const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08"
                                               "\x00\x01"
                                               "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                                               "\x00\x00\x00\x00",
                                               26);
            // The EXIF payload is the "Exif" identifier and two zero bytes, then the TIFF data.
            const QByteArray exif = QByteArray("Exif\x00\x00", 6) + tiff;
            QByteArray segment("\xFF\xE1");
            // The segment length is big-endian and counts its own two bytes and the payload, not
            // the FF E1 marker.
            segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
            // Offset 2 is just after the two-byte start marker of the JPEG.
            file.insert(2, segment);
        }
        QVERIFY(writeAll(path, file));

        report::TemplateObject picture;
        picture.className = QStringLiteral("TfrxPictureView");
        picture.setName(QStringLiteral("PicLogo"));
        // The frame starts at 5, 5 mm with the row's size, from which the editor decides how many
        // pixels to keep.
        picture.setRectMm(QRectF(QPointF(5, 5), frameMm));
        TfrmPictureEditor editor(picture);
        QVERIFY(editor.LoadFile(path));
        // The stretch mode is set by its index, so the combo box order must match the enum values.
        editor.cbStretch->setCurrentIndex(stretch);
        // ApplyTo writes the picture and its stretch mode back into the object.
        editor.ApplyTo(picture);

        const QByteArray data = picture.pictureData();
        const Embedded embedded = readEmbedded(data);
        QCOMPARE(embedded.className, className);
        // Only the JPEG class carries a 4-byte size before its bytes here, and that size must
        // equal the length that follows.
        const bool sized = className == "TJPEGImage";
        const QByteArray graphic = sized ? embedded.graphic.mid(4) : embedded.graphic;
        if (sized)
            QCOMPARE(embedded.graphic.left(4), uint32Bytes(quint32(graphic.size())));
        // The stored graphic equals the file byte for byte exactly when nothing had to change.
        QCOMPARE(graphic == file, fileAsItIs);
        const QImage back = report::DecodePictureData(data);
        QCOMPARE(back.size(), stored);
        const QPoint middle(stored.width() / 2, stored.height() / 2);
        // The centre of the stored picture is still inside the red block, whatever scaling was
        // applied.
        QVERIFY(back.pixelColor(middle).red() > 200 && back.pixelColor(middle).blue() < 60);
    }

    // Comments, text between child elements and the order of what the
    // engine does not use itself come back out of a saved file as they were.
    void roundTripKeepsOrderTextAndComments_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("markers");
        // b starts 200 to the right, so it sits beside a rather than on it.
        const QString a = memo(QStringLiteral("mmA")), b = memo(QStringLiteral("mmB"), 200);
        QTest::newRow("text between child elements")
            << smallTemplate(QStringLiteral("<TfrxRichView Name=\"rich\"><Rich>lead<b>bold</b>tail</Rich>"
                                            "</TfrxRichView>"))
            << QStringList{QStringLiteral("<Rich>lead<b>bold</b>tail</Rich>")};
        QTest::newRow("text of an object") << smallTemplate(QStringLiteral("<TfrxBarCodeView Name=\"bc\">"
                                                                           "payload</TfrxBarCodeView>"))
                                           << QStringList{QStringLiteral(">payload</TfrxBarCodeView>")};
        QTest::newRow("comment between objects")
            << smallTemplate(a + QStringLiteral("<!-- 单号 -->") + b)
            << QStringList{QStringLiteral("\"mmA\""), QStringLiteral("<!-- 单号 -->"),
                           QStringLiteral("\"mmB\"")};
        QTest::newRow("comment inside an object")
            << smallTemplate(QStringLiteral("<TfrxMemoView Name=\"mmC\"><!--c--><Formats/></TfrxMemoView>"))
            << QStringList{QStringLiteral("\"mmC\""), QStringLiteral("<!--c-->"), QStringLiteral("<Formats")};
        // Puts a memo directly on the page, between the title band and the master band, with a
        // comment after it.
        QTest::newRow("memo on the page between bands")
            << QByteArray(smallTemplate(a).replace(
                   "<TfrxMasterData", "<TfrxMemoView Name=\"mmLoose\"/>\n<!--x-->\n<TfrxMasterData"))
            << QStringList{QStringLiteral("ReportTitle1"), QStringLiteral("mmLoose"),
                           QStringLiteral("<!--x-->"), QStringLiteral("MasterData1")};
        // A dialog page and a second report page follow Page1 through the fourth placeholder.
        QTest::newRow("dialog page between report pages")
            << smallTemplate(
                   a, QString(), QString(),
                   QStringLiteral("<TfrxDialogPage Name=\"DialogPage1\"><TfrxMemoControl Name=\"Memo1\"/>"
                                  "</TfrxDialogPage>"
                                  "<TfrxReportPage Name=\"Page2\"/>"))
            << QStringList{QStringLiteral("\"Page1\""), QStringLiteral("\"DialogPage1\""),
                           QStringLiteral("\"Page2\"")};
        // Comments before and after the root element sit outside the report and must still be
        // written.
        QTest::newRow("comments around the root")
            << QByteArray(smallTemplate(a)
                              .replace("<TfrxReport ", "<!-- 三等分 -->\n<TfrxReport ")
                              .append("<!-- 完 -->\n"))
            << QStringList{QStringLiteral("<!-- 三等分 -->"), QStringLiteral("<TfrxReport"),
                           QStringLiteral("</TfrxReport>"), QStringLiteral("<!-- 完 -->")};
    }
    void roundTripKeepsOrderTextAndComments()
    {
        QFETCH(QByteArray, source);
        QFETCH(QStringList, markers);
        // Checking the markers on the source first means a later failure comes from writing, not
        // from the row.
        QVERIFY2(inOrder(QString::fromUtf8(source), markers), "the fixture itself");
        const TemplateLoad first = report::ParseTemplate(source, QStringLiteral("a.fr3"));
        QVERIFY2(first.ok(), qPrintable(first.error));
        const QByteArray written = report::WriteTemplate(first.report);
        QVERIFY2(inOrder(QString::fromUtf8(written), markers), written.constData());
        const TemplateLoad second = report::ParseTemplate(written, QStringLiteral("b.fr3"));
        QVERIFY2(second.ok(), qPrintable(second.error));
        // The file written once reads back equal to the first parse.
        QCOMPARE(second.report, first.report);
        // Writing again gives the same bytes, so repeated saves of an unchanged template do not
        // drift.
        QCOMPARE(report::WriteTemplate(second.report), written);
    }
};

// The designer's side of the same file: what it saves over, under which
// names and modes, and what Esc gives up.
class TstDesignerFile : public QObject
{
    Q_OBJECT
private slots:
    // Clears queued answers, recorded questions and messages, so each row starts from the fake's
    // defaults.
    void init() { Fake().reset(); }

    // A file that changed or went away since it was opened (or last saved)
    // here is not overwritten or made again without asking.
    void saveAsksAboutTheFileOnDisk_data()
    {
        QTest::addColumn<QString>("meanwhile"); // "none", "changed", "deleted"
        QTest::addColumn<int>("answer");        // UiSeam::Answer; for a deletion Yes or No
        QTest::addColumn<QString>("question");  // with %1 for the file
        QTest::addColumn<QString>("onDisk");    // "ours", "theirs", "none"
        QTest::addColumn<bool>("stillModified");
        using A = UiSeam::Answer;
        const QString changed = TfrmDesigner::ChangedOnDiskQuestion;
        const QString deleted = TfrmDesigner::DeletedQuestion;
        // With the file unchanged no question is asked and the save writes ours.
        QTest::newRow("unchanged") << "none" << int(A::Yes) << QString() << "ours" << false;
        QTest::newRow("changed, overwrite") << "changed" << int(A::Yes) << changed << "ours" << false;
        // No reloads the file from disk and drops ours; Cancel leaves the work unsaved and the
        // file as the other designer wrote it.
        QTest::newRow("changed, reload") << "changed" << int(A::No) << changed << "theirs" << false;
        QTest::newRow("changed, not now") << "changed" << int(A::Cancel) << changed << "theirs" << true;
        QTest::newRow("deleted, make again") << "deleted" << int(A::Yes) << deleted << "ours" << false;
        // For a deleted file, No leaves it deleted and the work unsaved.
        QTest::newRow("deleted, leave it") << "deleted" << int(A::No) << deleted << "none" << true;
    }
    void saveAsksAboutTheFileOnDisk()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, onDisk);
        QFETCH(bool, stillModified);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        QVERIFY(writeAll(path, smallTemplate(memo(QStringLiteral("mmA")))));

        // Two designers on one file, as two copies of the program have them.
        DesignDocument other;
        QCOMPARE(other.open(path), TemplateLoad::Status::Ok);
        DesignDocument doc;
        // Both documents record the file as it is now, so a later save by other counts as a change
        // for doc.
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        TfrmDesigner w(&doc);

        QByteArray theirs;
        if (meanwhile == QLatin1String("changed")) {
            other.setSelection({other.report().findObject(u"mmA")});
            // Moving mmA down by 2 mm gives other a change to save.
            QVERIFY(other.moveSelection(QPointF(0, 2)));
            QVERIFY(other.save());
            theirs = readAll(path);
        } else if (meanwhile == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(path));
        }
        doc.setSelection({doc.report().findObject(u"mmA")});
        // doc moves mmA sideways by 3, so what it saves differs from the other designer's file.
        QVERIFY(doc.moveSelection(QPointF(3, 0)));
        // Snapshot of the work this designer would write, compared with the file afterwards.
        const report::ReportTemplate ours = doc.report();

        const auto given = UiSeam::Answer(answer);
        // Both queues get the answer because a changed file is asked about with yes, no or cancel
        // and a deleted one with yes or no; the row expects just its own question.
        Fake().yesNoCancelAnswers.enqueue(given);
        Fake().yesNoAnswers.enqueue(given == UiSeam::Answer::Yes);
        // Save reports success only when ours ends up on disk and nothing is left unsaved.
        QCOMPARE(w.Save(), !stillModified && onDisk == QLatin1String("ours"));
        const QStringList asked =
            question.isEmpty() ? QStringList() : QStringList{question.arg(QDir::toNativeSeparators(path))};
        QCOMPARE(Fake().questions, asked);
        QCOMPARE(doc.isModified(), stillModified);
        if (onDisk == QLatin1String("none")) {
            QVERIFY(!QFile::exists(path));
        } else if (onDisk == QLatin1String("theirs")) {
            QCOMPARE(readAll(path), theirs);
            if (!stillModified) // reloaded: the other designer's work on view
                QCOMPARE(doc.report(), other.report());
        } else {
            const TemplateLoad saved = report::LoadTemplateFile(path);
            QVERIFY2(saved.ok(), qPrintable(saved.error));
            QCOMPARE(saved.report, ours);
        }

        // Saved here: the next save asks nothing.
        if (onDisk == QLatin1String("ours")) {
            Fake().questions.clear();
            doc.setSelection({doc.report().findObject(u"mmA")});
            QVERIFY(doc.moveSelection(QPointF(1, 0)));
            QVERIFY(w.Save());
            QVERIFY(Fake().questions.isEmpty());
        }
    }

    // A new template is made without a question, unless someone made the file meanwhile.
    void newTemplateMadeMeanwhile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("新模板.fr3"));
        DesignDocument doc;
        // A missing file opens as NotFound and is recorded as unchanged, so a first save would
        // need no question.
        QCOMPARE(doc.open(path), TemplateLoad::Status::NotFound);
        QCOMPARE(doc.diskState(), DesignDocument::DiskState::Unchanged);
        QVERIFY(writeAll(path, smallTemplate(memo(QStringLiteral("mmA")))));
        // A file appearing at that path counts as a change on disk.
        QCOMPARE(doc.diskState(), DesignDocument::DiskState::Changed);
        TfrmDesigner w(&doc);
        QVERIFY(!w.Save()); // the fake answers Cancel
        QCOMPARE(Fake().questions.size(), 1);
        // The file made meanwhile keeps its content.
        QVERIFY(readAll(path).contains("mmA"));
    }

    // Every name in the file counts: the data page, dialog pages and their controls.
    void namesCountEverywhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the data page") << QStringLiteral("Data");
        QTest::newRow("a dialog page") << QStringLiteral("DialogPage1");
        // The file spells it Memo2; this lowercase row shows that names are compared without
        // regard to case.
        QTest::newRow("a dialog control") << QStringLiteral("memo2");
        QTest::newRow("a memo on the page") << QStringLiteral("mmLoose");
        QTest::newRow("a band") << QStringLiteral("MasterData1");
    }
    void namesCountEverywhere()
    {
        QFETCH(QString, name);
        // Memo1 in the title band, mmLoose on the page and a dialog page holding Memo2, next to
        // the Data page and MasterData1 from smallTemplate.
        QByteArray bytes = smallTemplate(
            memo(QStringLiteral("Memo1")), QString(), QStringLiteral("<TfrxMemoView Name=\"mmLoose\"/>"),
            QStringLiteral("<TfrxDialogPage Name=\"DialogPage1\">"
                           "<TfrxMemoControl Name=\"Memo2\"/></TfrxDialogPage>"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        QVERIFY(writeAll(path, bytes));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        const ObjectRef first = doc.report().findObject(u"Memo1");
        QString error;
        // Each name is already taken somewhere in the file, so the rename fails and the error
        // names it.
        QVERIFY(!doc.renameObject(first, name, &error));
        QVERIFY2(error.contains(name), qPrintable(error));
        QCOMPARE(doc.object(first)->name(), QStringLiteral("Memo1"));
        // A refused rename leaves the document unmodified.
        QVERIFY(!doc.isModified());

        // A new text is named past every name of its kind in the file.
        const ObjectRef added = doc.addObject(designer::NewObject::Text, 0, QPointF(50, 2));
        // Memo1 and the dialog's Memo2 are taken, so the next text is named Memo3.
        QCOMPARE(doc.object(added)->name(), QStringLiteral("Memo3"));
    }

    // A read-only template is refused and left alone (whoever runs the
    // program); a saved one keeps its mode; a new one is the owner's alone.
    void saveKeepsModes_data()
    {
        QTest::addColumn<int>("mode"); // 0: no file yet
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("after");
        // Read-only files are refused even for their owner, and their modes stay as they were.
        QTest::newRow("read-only") << 0444 << false << 0444;
        QTest::newRow("owner read-only") << 0400 << false << 0400;
        QTest::newRow("shared with the group") << 0640 << true << 0640;
        QTest::newRow("readable by all") << 0644 << true << 0644;
        // A new file gets 0600, readable and writable by its owner only.
        QTest::newRow("new file") << 0 << true << 0600;
        // The set-group-id bit is dropped while the permission bits are kept.
        QTest::newRow("set-group-id dropped") << 02660 << true << 0660;
    }
    void saveKeepsModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, saved);
        QFETCH(int, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        const QByteArray before = smallTemplate(memo(QStringLiteral("mmA")));
        DesignDocument doc;
        if (mode) {
            QVERIFY(writeAll(path, before));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
            QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        } else {
            QCOMPARE(doc.open(path), TemplateLoad::Status::NotFound);
            // A new document has no band yet, and the text below is added to band 0.
            doc.addBand(report::BandKind::ReportTitle);
        }
        // Adding a text makes the document modified, so Save has something to write.
        const ObjectRef added = doc.addObject(designer::NewObject::Text, 0, QPointF(50, 2));
        QVERIFY(added.isValid());
        TfrmDesigner w(&doc);
        QCOMPARE(w.Save(), saved);
        QCOMPARE(int(modeOf(path)), after);
        if (saved) {
            // A successful save shows no message box and leaves nothing unsaved.
            QVERIFY(Fake().messages.isEmpty());
            QVERIFY(!doc.isModified());
        } else {
            // A refused save leaves the bytes as they were, shows one error that mentions
            // read-only, and keeps the work unsaved.
            QCOMPARE(readAll(path), before);
            QCOMPARE(Fake().texts(UiSeam::BoxKind::Error).size(), 1);
            QVERIFY2(Fake().texts(UiSeam::BoxKind::Error).first().contains(QStringLiteral("只读")),
                     qPrintable(Fake().texts(UiSeam::BoxKind::Error).first()));
            QVERIFY(doc.isModified());
        }
    }

    // A folder or a pipe where the template was is not replaced by a file.
    void saveRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("folder") << false;
        QTest::newRow("pipe") << true;
    }
    void saveRefusesWhatIsNoFile()
    {
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        DesignDocument doc;
        // The path is free when opened; the folder or pipe appears only afterwards.
        QCOMPARE(doc.open(path), TemplateLoad::Status::NotFound);
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a.fr3")));
        QString error;
        QVERIFY(!doc.save(&error));
        // The error says the path is not a template file.
        QVERIFY2(error.contains(QStringLiteral("不是模板文件")), qPrintable(error));
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The path is still the pipe or folder made above.
        QCOMPARE(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
    }

    // A file with no report page is designed on an empty one, which is not
    // saved into it unless something was put there.
    void noReportPageStaysWithout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        QVERIFY(writeAll(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>"
                               "<TfrxDataPage Name=\"Data\"/><TfrxDialogPage Name=\"DialogPage1\"/>"
                               "</TfrxReport>\n"));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        // The designer offers one empty page to design on.
        QCOMPARE(doc.report().pages.size(), 1);
        QVERIFY(doc.save());
        TemplateLoad saved = report::LoadTemplateFile(path);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        // Saving straight away writes no report page into the file.
        QVERIFY(saved.report.pages.isEmpty());
        QVERIFY(!readAll(path).contains("TfrxReportPage"));

        // Once a band is added the page has content and is written.
        QVERIFY(doc.addBand(report::BandKind::ReportTitle) >= 0);
        QVERIFY(doc.save());
        saved = report::LoadTemplateFile(path);
        QCOMPARE(saved.report.pages.size(), 1);
        QCOMPARE(saved.report.pages.first().bands.size(), 1);
    }

    // Esc in a field of the panel or the tool bar, or in an open list,
    // gives that up and stays in the designer; only on the design view does
    // it ask about closing.
    void escapeLeavesTheFieldFirst_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("name") << QStringLiteral("name");
        QTest::newRow("left") << QStringLiteral("left");
        QTest::newRow("zoom") << QStringLiteral("zoom");
        QTest::newRow("open list") << QStringLiteral("list");
    }
    void escapeLeavesTheFieldFirst()
    {
        QFETCH(QString, field);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        QVERIFY(writeAll(path, smallTemplate(memo(QStringLiteral("mmA")))));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        TfrmDesigner w(&doc);
        w.resize(2000, 900); // the whole tool bar on view
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const ObjectRef ref = doc.report().findObject(u"mmA");
        doc.setSelection({ref});
        QVERIFY(doc.moveSelection(QPointF(1, 0))); // closing now would ask
        // The object and the undo count are kept to show that Esc changes neither the object nor
        // the history.
        const report::TemplateObject before = *doc.object(ref);
        const int steps = doc.undoStack()->count();

        QWidget* target = nullptr;
        if (field == QLatin1String("name")) {
            target = w.properties->edtName;
        } else if (field == QLatin1String("left")) {
            target = w.properties->edtLeft;
        } else if (field == QLatin1String("zoom")) {
            target = w.cbZoom;
        } else {
            // In the list row the alignment box gets focus and opens its popup, and that popup is
            // what receives the key.
            w.properties->cbHAlign->setFocus();
            w.properties->cbHAlign->showPopup();
            QTRY_VERIFY(QApplication::activePopupWidget());
            target = QApplication::activePopupWidget();
        }
        if (field != QLatin1String("list")) {
            // Each field gets focus and has "99" typed over its whole text, so Esc has an edit to
            // give up.
            target->setFocus();
            QTRY_VERIFY(target->hasFocus());
            QLineEdit* edit = qobject_cast<QLineEdit*>(target);
            if (!edit)
                edit = target->findChild<QLineEdit*>();
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(target, QStringLiteral("99"));
        }
        QTest::keyClick(target, Qt::Key_Escape);
        // Any open popup must be closed before the checks.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QVERIFY2(Fake().questions.isEmpty(), qPrintable(Fake().questions.join(QLatin1Char('|'))));
        QVERIFY(w.isVisible());
        // The object, undo history and fields keep the values from before the typing.
        QCOMPARE(*doc.object(ref), before);
        QCOMPARE(doc.undoStack()->count(), steps);
        QCOMPARE(w.properties->edtName->text(), QStringLiteral("mmA"));
        QVERIFY(std::abs(w.properties->edtLeft->value() - before.rectMm().left()) < 1e-3);
        QVERIFY(!w.cbZoom->currentText().contains(QStringLiteral("99")));

        // The list closed, the next Esc leaves its box; back on the design
        // view, Esc is about closing.
        if (field == QLatin1String("list")) {
            // In the list row the first Esc only closed the popup; a second one leaves the box,
            // still without a question.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(Fake().questions.isEmpty());
        }
        // Focus goes back to the design view once the field is given up.
        QTRY_VERIFY(w.canvas->hasFocus());
        QTest::keyClick(w.canvas, Qt::Key_Escape);
        // Esc on the design view asks the save question, because a change is still unsaved.
        QCOMPARE(Fake().questions, QStringList{TfrmDesigner::SaveQuestion});
        QVERIFY(w.isVisible()); // the fake answers Cancel
    }
};

// Both classes are registered with the test runner.
KPB_REGISTER_TEST(TstTemplateFile);
KPB_REGISTER_TEST(TstDesignerFile);
#include "tst_templatefile.moc"
