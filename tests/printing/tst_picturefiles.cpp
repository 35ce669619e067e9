#include "PrintTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "printing/report/ReportXml.h"
#include "printing/ufrmPictureEditor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::Fake;
using Kind = UiSeam::BoxKind;

class TstPictureFiles : public QObject
{
    Q_OBJECT
private slots:
    void init() { Fake().reset(); }

    // A file the designer's picture editor cannot read is reported with a
    // Chinese reason (the reader's own words only after it) and changes nothing.
    void unreadablePictureFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QTest::newRow("no picture") << QByteArray("只是一段文字\n") << QStringLiteral("图片格式不受支持");
        QTest::newRow("cut off") << png.left(png.size() / 2) << QStringLiteral("图片数据已损坏或不完整");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("文件不存在");
    }
    void unreadablePictureFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        if (!bytes.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const report::TemplateLoad load = report::LoadTemplateFile(
            TestSupport::DeliveredDataFolder() + QStringLiteral("/Template/三等分（固定行数）.fr3"));
        QVERIFY(load.ok());
        const report::ObjectRef logo = load.report.findObject(u"PicLogo");
        QVERIFY(logo.isValid());
        TfrmPictureEditor editor(*load.report.object(logo));
        const QString before = editor.edtFile->text();
        QVERIFY(!editor.LoadFile(path));
        QCOMPARE(editor.edtFile->text(), before);
        const QStringList errors = Fake().texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(reason), qPrintable(errors.first()));
        QString said = errors.first();
        said.remove(QDir::toNativeSeparators(path));
        QVERIFY2(PrintTest::englishWords(said).isEmpty(), qPrintable(errors.first()));
    }
};

KPB_REGISTER_TEST(TstPictureFiles);
#include "tst_picturefiles.moc"
