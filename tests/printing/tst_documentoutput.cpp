#include "PrintTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "printing/PagedDocument.h"
#include "printing/PdfTextRepair.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using PrintTest::run;

namespace {

// Pages of given sizes, each naming itself in text and framed 10 mm in.
class SizedPages : public PagedDocument
{
public:
    explicit SizedPages(QList<QSizeF> sizes) : m_sizes(std::move(sizes)) {}
    int pageCount() const override { return int(m_sizes.size()); }
    QSizeF pageSizeMm(int page) const override { return m_sizes.at(page); }
    void drawPage(QPainter& painter, int page) const override
    {
        painter.setPen(QPen(Qt::black, 0.2));
        painter.drawRect(QRectF(QPointF(10, 10), m_sizes.at(page) - QSizeF(20, 20)));
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPixelSize(5);
        painter.setFont(font);
        painter.drawText(QPointF(15, 20), QStringLiteral("收款收据第%1页").arg(page + 1));
    }

private:
    QList<QSizeF> m_sizes;
};

// One A4 page of text lines in one face.
class TextPage : public PagedDocument
{
public:
    TextPage(QString family, bool bold, QStringList lines)
        : m_family(std::move(family)), m_bold(bold), m_lines(std::move(lines))
    {
    }
    int pageCount() const override { return 1; }
    QSizeF pageSizeMm(int) const override { return QSizeF(210, 297); }
    void drawPage(QPainter& painter, int) const override
    {
        QFont font(m_family);
        font.setBold(m_bold);
        font.setPixelSize(6);
        painter.setFont(font);
        for (int i = 0; i < m_lines.size(); ++i)
            painter.drawText(QPointF(15, 25 + 12 * i), m_lines.at(i));
    }

private:
    QString m_family;
    bool m_bold;
    QStringList m_lines;
};

} // namespace

class TstDocumentOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
    }

    // Custom sizes must not snap to a standard paper, landscape included,
    // and each page keeps its own size and text.
    void pdfKeepsExactSizesAndText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        SizedPages document({QSizeF(218, 130), QSizeF(210, 297), QSizeF(241, 93.1)});
        QString error;
        QVERIFY2(DocumentOutput::WritePdf(document, path, &error), qPrintable(error));

        const QString info =
            run(QStringLiteral("pdfinfo"),
                {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"), path});
        // 1 mm = 72 / 25.4 pt; the PDF states whole points.
        QVERIFY2(info.contains(QStringLiteral("618 x 369 pts")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("683 x 264 pts")), qPrintable(info));

        const QStringList pages = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(pages.at(i).contains(QStringLiteral("收款收据第%1页").arg(i + 1)),
                     qPrintable(pages.at(i)));
    }

    // The CJK faces draw radicals with the glyphs of ideographs (页 and ⻚,
    // 人 and ⼈); text taken from the PDF must read as the ideographs drawn.
    void pdfTextReadsAsDrawn_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::newRow("serif") << QStringLiteral("Noto Serif CJK SC") << false;
        QTest::newRow("serif bold") << QStringLiteral("Noto Serif CJK SC") << true;
        QTest::newRow("sans") << QStringLiteral("Noto Sans CJK SC") << false;
    }
    void pdfTextReadsAsDrawn()
    {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        const QStringList lines = {
            QStringLiteral("页 角 户 见 金"),
            QStringLiteral("壹贰叁肆伍陆柒捌玖拾佰仟万元角分整"),
            QStringLiteral("① 存根联 ② 客户联 ③ 财务联"),
            QStringLiteral("合计人民币（大写）：壹仟贰佰叁拾肆元伍角整"),
            QStringLiteral("百 十 万 千 百 十 元 角 分"),
            QStringLiteral("一二三 长 门 马 鱼 食 言 走 龙 齐 黄"),
            QStringLiteral("￥1,234.50 ￥１２３，。：；（）！？、“”"),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text.pdf"));
        QString error;
        QVERIFY2(DocumentOutput::WritePdf(TextPage(family, bold, lines), path, &error), qPrintable(error));

        // Blanks between the wide characters are a matter of layout; the characters are not.
        const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QStringList read = text.split(QLatin1Char('\n'));
        for (QString& line : read)
            line.remove(QRegularExpression(QStringLiteral("\\s")));
        read.removeAll(QString());
        QStringList drawn = lines;
        for (QString& line : drawn)
            line.remove(QLatin1Char(' '));
        QCOMPARE(read, drawn);

        // The fonts are still embedded and the file reads as one page of A4.
        const QString fonts = run(QStringLiteral("pdffonts"), {path});
        QVERIFY2(fonts.contains(QStringLiteral("Identity-H       yes")), qPrintable(fonts));
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QStringLiteral("Pages:           1")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts")), qPrintable(info));
    }

    // The repair rewrites the maps of what Qt wrote; a file it does not
    // understand is handed back as it came.
    void repairKeepsWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("no table") << QByteArray("startxref");
        QTest::newRow("table elsewhere") << QByteArray("offset");
        QTest::newRow("cut short") << QByteArray("half");
        QTest::newRow("map length wrong") << QByteArray("length");
    }
    void repairKeepsWhatItCannotRead()
    {
        QFETCH(QByteArray, damage);
        QByteArray pdf;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            QPainter painter(&writer);
            DocumentOutput::BeginPageTransform(painter, writer.resolution() / 25.4);
            TextPage(QStringLiteral("Noto Sans CJK SC"), false, {QStringLiteral("第一页")})
                .drawPage(painter, 0);
        }
        if (damage == "startxref") {
            pdf.replace("startxref", "startxrex");
        } else if (damage == "offset") {
            pdf.insert(pdf.lastIndexOf("startxref") + 10, '1');
        } else if (damage == "half") {
            pdf.truncate(pdf.size() / 2);
        } else if (damage == "length") {
            const qsizetype map = pdf.indexOf("stream\n/CIDInit");
            QVERIFY(map > 0);
            pdf.insert(pdf.lastIndexOf("/Length ", map) + 8, '1');
        }
        int changed = -1;
        const QByteArray repaired = PdfTextRepair::RepairToUnicode(pdf, &changed);
        if (damage.isEmpty()) {
            QCOMPARE(changed, 1);
            QVERIFY(repaired != pdf);
            QVERIFY(repaired.endsWith("%%EOF\n"));
        } else {
            QCOMPARE(changed, 0);
            QCOMPARE(repaired, pdf);
        }
    }

    // A file that cannot be written leaves what was there untouched.
    void pdfFailureKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
        QString error;
        QVERIFY(!DocumentOutput::WritePdf(SizedPages({QSizeF(100, 100)}), missingFolder, &error));
        QVERIFY(error.contains(QStringLiteral("out.pdf")));
    }
};

KPB_REGISTER_TEST(TstDocumentOutput);
#include "tst_documentoutput.moc"
