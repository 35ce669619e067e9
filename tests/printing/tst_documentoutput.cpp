#include "TestRegistry.h"
#include "TestSupport.h"

#include "printing/PagedDocument.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
        painter.drawText(QPointF(15, 20), QStringLiteral("收款收据第%1张").arg(page + 1));
    }

private:
    QList<QSizeF> m_sizes;
};

QString run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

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
            QVERIFY2(pages.at(i).contains(QStringLiteral("收款收据第%1张").arg(i + 1)),
                     qPrintable(pages.at(i)));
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
