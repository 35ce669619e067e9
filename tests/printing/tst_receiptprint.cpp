/*
 * Exercises receipt printing end to end against a temporary store. Each test saves receipts
 * through ReceiptStore and writes print settings with IniHelper before reading them back with
 * ReceiptPrintSettings::Read(). It then builds a prepared document with ReceiptPrintJob and checks
 * the parts, pages, captions, pictures and warnings. The output is checked by turning PDFs into
 * text with the poppler tools, by driving the main window and the preview through the Fake UI
 * seam, and, when the program file is known, by running its print command as a child process and
 * judging its exit status and stderr. init() resets the Fake seam before every test, so recorded
 * dialogs and messages belong to one test only.
 */
#include "PrintTestUtil.h"
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "core/SearchFileHelper.h"
#include "desk/ReceiptList.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptStore.h"
#include "printing/ReceiptPrintJob.h"
#include "printing/report/ReportXml.h"
#include "printing/ufrmPreview.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <sys/stat.h>

#include <sys/resource.h>

using TestSupport::Fake;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;

namespace {

// Template name used by most tests; TemplatePath turns it into the file in the template folder,
// and partsAndCaptions shows it lays lines out eight rows to a page.
const QString HalfSheet = QStringLiteral("二等分（固定行数）");

// A receipt of `lines` lines of 2 × 61.25 each.
QString storeReceipt(const QString& number, int lines)
{
    // Returns the stored number only when SaveNewReceipt reports Saved and an empty string
    // otherwise, so a test that compares the result with the number it asked for catches a failed
    // save.
    Receipt r;
    r.header.receiptNO = number;
    r.header.date = QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30));
    r.header.payUnit = QStringLiteral("青川县乔庄镇供销社");
    r.header.payType = QStringLiteral("现金");
    r.header.accountant = QStringLiteral("王会计");
    r.header.payee = QStringLiteral("李收款");
    for (int i = 1; i <= lines; ++i)
        r.lines << ReceiptLine{QStringLiteral("木耳%1").arg(i), QStringLiteral("斤"),     QStringLiteral("2"),
                               QStringLiteral("61.25"),         QStringLiteral("122.50"), QString()};
    // The total follows the lines: 10 lines give 122.5 × 10 = 1225, which the PDF tests expect as
    // 1,225.00 and as its capitals.
    r.header.totalMoney = GlobalHelper::FormatMoney(122.5 * lines);
    const ReceiptStore::SaveOutcome out = ReceiptStore::SaveNewReceipt(r);
    return out.result == ReceiptStore::SaveResult::Saved ? out.receiptNO : QString();
}

// Forty characters, each once, so that a lost one is missed.
const QString LongProduct =
    QStringLiteral("青川黑木耳特级干货野生椴木春耳精选礼盒装五百克每箱共计二十盒整批发货甲乙丙丁");
// Like LongProduct, long enough that any template has to wrap or shrink it, so a clipped character
// shows up as a missing substring.
const QString LongPayUnit =
    QStringLiteral("四川省广元市青川县乔庄镇供销合作社第一分社农副产品收购门市部经营组东南西北");
const QString LongRemark =
    QStringLiteral("春季订货合同第三批次余款含运费与包装费用已由对方单位通过银行转账结清无误子丑寅");
const QString LongUnit = QStringLiteral("立方米每小时");
const QString LargestAmount = QStringLiteral("999999999999.99");
// Two unit prices that make up the largest amount, each its own figure on paper.
const QString LargestPrice = QStringLiteral("987654321098.76");
// LargestPrice plus OtherPrice is 987,654,321,098.76 + 12,345,678,901.23 = 999,999,999,999.99, so
// the two lines add up exactly to LargestAmount.
const QString OtherPrice = QStringLiteral("12345678901.23");

// The largest total the desk stores (or its negative), with the longest
// names, in two lines.
QString storeLargestReceipt(const QString& number, bool negative)
{
    Receipt r;
    r.header.receiptNO = number;
    r.header.date = QDateTime(QDate(2026, 12, 28), QTime(10, 20, 30));
    r.header.payUnit = LongPayUnit;
    r.header.payUnitPhone = QStringLiteral("0839-7201234");
    r.header.payUnitAddress = QStringLiteral("青川县乔庄镇建设路");
    r.header.payType = QStringLiteral("转账");
    r.header.accountant = QStringLiteral("王会计");
    r.header.payee = QStringLiteral("李收款");
    r.header.remark = LongRemark;
    // The sign goes on quantity, line amount and total but never on the unit price, so a negative
    // receipt still prints positive prices.
    const QString sign = negative ? QStringLiteral("-") : QString();
    r.lines << ReceiptLine{LongProduct,         LongUnit,  sign + QStringLiteral("1"), LargestPrice,
                           sign + LargestPrice, LongRemark}
            << ReceiptLine{QStringLiteral("木耳"),     QStringLiteral("斤"),
                           sign + QStringLiteral("1"), OtherPrice,
                           sign + OtherPrice,          QString()};
    r.header.totalMoney = sign + LargestAmount;
    const ReceiptStore::SaveOutcome out = ReceiptStore::SaveNewReceipt(r);
    return out.result == ReceiptStore::SaveResult::Saved ? out.receiptNO : QString();
}

// pdftotext ends every page with a form feed; splitting on it gives one string per page, and
// SkipEmptyParts drops the empty piece after the last feed, as well as any page that has no text
// at all.
QStringList pdfPages(const QString& pdf)
{
    return PrintTest::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
        .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

// Reads the "Pages:" line of pdfinfo; the 6 skips that label. The result is -1 when no such line
// appears, for example when the file was never written, and 0 when the number cannot be parsed.
int pdfPageCount(const QString& pdf)
{
    const QString info = PrintTest::run(QStringLiteral("pdfinfo"), {pdf});
    const qsizetype at = info.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? -1 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

// The x of the first word of a page's text layer that equals `word`, in points.
double wordLeft(const QString& pdf, const QString& word)
{
    // With -bbox, pdftotext writes an HTML page whose word elements carry their box in points;
    // only page 1 is asked for.
    const QString html = PrintTest::run(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    // The word is escaped so that it matches literally, and only the first exact match is used;
    // the result is -1 when the word is not on page 1.
    const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// pdftotext breaks text into words and lines wherever the layout puts them, so comparisons are
// made on text with all whitespace removed.
QString squeezed(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

#ifdef KPB_PROGRAM_FILE
// The program copied beside a store's Data folder and run there as a shop
// runs it: no display, no Qt diagnostics asked for. Its exit status (-1
// when it did not end) and what it said on stderr.
std::pair<int, QString> runPrintCommand(const TempStore& store, const QStringList& args)
{
    // The binary is copied into the store's app folder only once and reused by later calls; it
    // gets owner read and execute permission.
    const QString program = store.appFolder() + QStringLiteral("/kaipiaobao");
    if (!QFile::exists(program)) {
        QFile::copy(QStringLiteral(KPB_PROGRAM_FILE), program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    }
    QProcess process;
    process.setWorkingDirectory(store.appFolder());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the platform, display and logging variables makes the child start as it would in a
    // shop without a display, so anything Qt prints about that ends up in the stderr being
    // checked.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // Qt would say so, in English
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    process.setProcessEnvironment(env);
    process.start(program, QStringList{QStringLiteral("print")} + args);
    // Waits up to 60 seconds; on timeout the result is -1 with empty text, and the QProcess
    // destructor ends the child.
    if (!process.waitForFinished(60000))
        return {-1, QString()};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}
#endif

// Prints into a PDF file instead of a printer, remembering what the dialog was given.
class PdfPrinterUi : public TestSupport::FakeUi
{
public:
    // File the printer output is redirected to; set before the seam is installed.
    QString path;
    // Stays -1 until the dialog is reached, so a test can tell that the dialog was never shown.
    int presetCopies = -1;
    // Calls the base first so that FakeUi keeps its own bookkeeping, which the copies test reads
    // as printerDialogs. It reads the copy count the job preset before switching the printer to
    // PDF output, and returning true acts as the user confirming the dialog.
    bool choosePrinter(QWidget* parent, QPrinter* printer) override
    {
        FakeUi::choosePrinter(parent, printer);
        presetCopies = printer->copyCount();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return true;
    }
};

// Installs another seam for one test, then gives the runner's back.
class SeamSwap
{
public:
    // Saves the seam that is current, installs the given one, and puts the saved one back in the
    // destructor, so an early return from a failed QVERIFY still restores it. It must be declared
    // after the seam it installs, so that it is destroyed first.
    explicit SeamSwap(UiSeam* seam) : m_previous(&Ui()) { SetUi(seam); }
    ~SeamSwap() { SetUi(m_previous); }

private:
    UiSeam* m_previous;
};

// Collects each item drawn with the mmLian style as "part:pageInPart:text"; for example, the
// caption on the first page of the first part reads "0:1:①存根联". The part is counted from 0 and the
// page within the part from 1.
QStringList captionsOf(const report::PreparedDocument& d)
{
    QStringList captions;
    for (const report::PreparedPage& page : d.pages) {
        for (const report::PreparedItem& item : page.items) {
            if (d.styleOf(item).name == QLatin1String("mmLian"))
                captions << QStringLiteral("%1:%2:%3").arg(page.part).arg(page.pageInPart).arg(item.text);
        }
    }
    return captions;
}

// Makes row 0 current through the model index, so the window's commands act on the first listed
// receipt.
void selectFirstReceipt(TfrmMain& w)
{
    w.gbList->sgList->setCurrentIndex(w.gbList->sgListModel->index(0, 1));
}

} // namespace

// Each slot builds its own TempStore, so the receipts and settings of one test are not seen by the
// next.
class TstReceiptPrint : public QObject
{
    Q_OBJECT
private slots:
    // A skip in initTestCase skips every test in the class; pdfinfo is used as well and is
    // expected from the same package.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
    }
    // Clears what the Fake seam recorded and logs in as an administrator, so the window commands
    // are allowed and every check of messages starts from an empty list.
    void init()
    {
        Fake().reset();
        GlobalHelper::CurrentUserName = QStringLiteral("admin");
        GlobalHelper::CurrentRealName = QStringLiteral("管理员");
        GlobalHelper::CurrentPower = QStringLiteral("管理员");
    }

    // One preparation per enabled part, each starting on a new page with its
    // caption; the second and third part do not depend on each other.
    void partsAndCaptions_data()
    {
        QTest::addColumn<bool>("lian2");
        QTest::addColumn<bool>("lian3");
        QTest::addColumn<bool>("lian1Stored");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("first only") << false << false << true << QStringList{QStringLiteral("①存根联")};
        QTest::newRow("all three") << true << true << true
                                   << QStringList{QStringLiteral("①存根联"), QStringLiteral("②客户联"),
                                                  QStringLiteral("③财务联")};
        QTest::newRow("first and third")
            << false << true << true << QStringList{QStringLiteral("①存根联"), QStringLiteral("③财务联")};
        QTest::newRow("first not stored")
            << false << false << false << QStringList{QStringLiteral("① 存根联")};
    }
    void partsAndCaptions()
    {
        QFETCH(bool, lian2);
        QFETCH(bool, lian3);
        QFETCH(bool, lian1Stored);
        QFETCH(QStringList, captions);
        TempStore store;
        QVERIFY(store.isValid());
        const QString number = storeReceipt(QStringLiteral("P0001"), 10);
        IniHelper::Write(ConfigKeys::isLian2, lian2);
        IniHelper::Write(ConfigKeys::isLian3, lian3);
        IniHelper::Write(ConfigKeys::Lian1, QStringLiteral("①存根联"));
        IniHelper::Write(ConfigKeys::Lian2, QStringLiteral("②客户联"));
        IniHelper::Write(ConfigKeys::Lian3, QStringLiteral("③财务联"));
        // Lian1 is removed by editing the ini text itself. The (?m) flag makes ^ match at the
        // start of every line, so only the Lian1 line goes; the file is then written back
        // truncated and flushed when it goes out of scope.
        if (!lian1Stored) {
            QFile config(store.configFile());
            QVERIFY(config.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(config.readAll());
            config.close();
            text.remove(QRegularExpression(QStringLiteral("(?m)^Lian1=.*\\n")));
            QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
            config.write(text.toUtf8());
        }
        // Settings are read after all the writes above; reading them earlier would build with the
        // old parts and captions.
        const ReceiptDocument built = ReceiptPrintJob::Build(number, ReceiptPrintJob::TemplatePath(HalfSheet),
                                                             ReceiptPrintSettings::Read());
        QCOMPARE(built.templateState, ReceiptDocument::TemplateState::Loaded);
        QVERIFY(built.receiptFound);
        const report::PreparedDocument& d = *built.document;
        QCOMPARE(d.partCount(), captions.size());
        // For example, three parts give 3 × 2 = 6 pages.
        QCOMPARE(d.pageCount(), 2 * captions.size()); // 10 lines on 8-row pages
        QStringList expected;
        for (int part = 0; part < captions.size(); ++part)
            expected << QStringLiteral("%1:1:%2").arg(part).arg(captions.at(part));
        QCOMPARE(captionsOf(d), expected);
        for (int page = 0; page < d.pageCount(); ++page) {
            // Two pages per part, so page 3 belongs to part 1 (3 / 2 = 1).
            QCOMPARE(d.pages.at(page).part, page / 2);
            // Data rows are numbered from 1 across the receipt: an even page holds rows 1 to 8 and
            // an odd page holds the 2 rows left over.
            const QList<int> rows = page % 2 == 0 ? QList<int>{1, 2, 3, 4, 5, 6, 7, 8} : QList<int>{9, 10};
            QCOMPARE(d.pages.at(page).dataRows(), rows);
        }
        QVERIFY(Fake().messages.isEmpty());
    }

    // A template without the caption object still gets one preparation per part, all alike.
    void partsWithoutCaptionObject()
    {
        // No caption keys are written, so only the mmLian object being gone separates this case
        // from the defaults.
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("P0002"), 3);
        report::TemplateLoad load = report::LoadTemplateFile(ReceiptPrintJob::TemplatePath(HalfSheet));
        QVERIFY(load.ok());
        const report::ObjectRef caption = load.report.findObject(u"mmLian");
        QVERIFY(caption.isValid());
        // The ObjectRef gives page, band and object indexes, so the caption is removed from its
        // own band in place before the copy is saved beside the delivered templates.
        load.report.pages[caption.page].bands[caption.band].objects.removeAt(caption.object);
        const QString path = DataLocation::TemplateFolder() + QStringLiteral("/无联.fr3");
        QVERIFY(report::SaveTemplateFile(load.report, path));
        IniHelper::Write(ConfigKeys::isLian2, true);
        IniHelper::Write(ConfigKeys::isLian3, true);

        const ReceiptDocument built = ReceiptPrintJob::Build(number, path, ReceiptPrintSettings::Read());
        const report::PreparedDocument& d = *built.document;
        // Three lines fit on one page, and with all three parts enabled there are three pages
        // whose texts are the same.
        QCOMPARE(d.pageCount(), 3);
        QVERIFY(captionsOf(d).isEmpty());
        QCOMPARE(d.pages.at(1).texts(), d.pages.at(0).texts());
        QCOMPARE(d.pages.at(2).texts(), d.pages.at(0).texts());
        QVERIFY(d.pages.at(0).texts().contains(number));
    }

    // The stored receipt through the real job and a standard template into a
    // PDF whose text layer says what is on which page.
    void pdfThroughTheRealJob()
    {
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("NO20260315001"), 10);
        // A stored number that differs from the requested one would break every contains check
        // below, so it is pinned first.
        QCOMPARE(number, QStringLiteral("NO20260315001"));
        IniHelper::Write(ConfigKeys::isLian2, true);
        IniHelper::Write(ConfigKeys::isLian3, true);
        const QStringList captions{QStringLiteral("①存根联"), QStringLiteral("②客户联"),
                                   QStringLiteral("③财务联")};
        IniHelper::Write(ConfigKeys::Lian1, captions.at(0));
        IniHelper::Write(ConfigKeys::Lian2, captions.at(1));
        IniHelper::Write(ConfigKeys::Lian3, captions.at(2));
        const ReceiptDocument built = ReceiptPrintJob::Build(number, ReceiptPrintJob::TemplatePath(HalfSheet),
                                                             ReceiptPrintSettings::Read());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        QString error;
        QVERIFY2(DocumentOutput::WritePdf(*built.document, pdf, &error), qPrintable(error));

        const QStringList pages = pdfPages(pdf);
        // Three parts of two pages each: 10 lines do not fit the eight rows of one page.
        QCOMPARE(pages.size(), 6);
        // The whole capitals: 角 and 户 share their glyphs with radicals,
        // which the text layer must not name instead.
        const QString capitals = GlobalHelper::MoneyToCapitals(1225.00);
        QVERIFY(capitals.contains(QStringLiteral("角")));
        for (int part = 0; part < 3; ++part) {
            const QString first = squeezed(pages.at(2 * part));
            const QString second = squeezed(pages.at(2 * part + 1));
            QVERIFY2(first.contains(number), qPrintable(first));
            QVERIFY2(first.contains(captions.at(part)), qPrintable(first));
            // The total is printed only on the last page of a part, so the capitals must be
            // missing from the first page and present on the second.
            QVERIFY2(!first.contains(capitals), qPrintable(first));
            QVERIFY2(second.contains(capitals), qPrintable(second));
            // The footer's figure uses thousands separators: 1225 is printed as 1,225.00.
            QVERIFY2(second.contains(QStringLiteral("1,225.00")), qPrintable(second));
            // Each part's first page names its own caption and none of the others.
            for (int other = 0; other < 3; ++other) {
                if (other != part)
                    QVERIFY(!first.contains(captions.at(other)));
            }
        }
    }

    // Copies apply to the whole document; nothing, 0 or less is one copy.
    // The printer dialog starts with that count.
    void copies_data()
    {
        // The stored copies text as written to the ini, and the copy count expected from it.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("copies");
        QTest::newRow("2") << QStringLiteral("2") << 2;
        QTest::newRow("0") << QStringLiteral("0") << 1;
        QTest::newRow("empty") << QString() << 1;
        QTest::newRow("-3") << QStringLiteral("-3") << 1;
    }
    void copies()
    {
        QFETCH(QString, stored);
        QFETCH(int, copies);
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("C0001"), 10);
        IniHelper::Write(ConfigKeys::PrintCopiesText, stored);
        IniHelper::Write(ConfigKeys::isLian3, true);
        const ReceiptDocument built = ReceiptPrintJob::Build(number, ReceiptPrintJob::TemplatePath(HalfSheet),
                                                             ReceiptPrintSettings::Read());
        // Only parts one and three are enabled, and 10 lines take two pages per part: 2 × 2 = 4
        // pages.
        QCOMPARE(built.document->pageCount(), 4);

        QTemporaryDir dir;
        PdfPrinterUi printer;
        printer.path = dir.filePath(QStringLiteral("printed.pdf"));
        SeamSwap swap(&printer);
        // The parent is null; the Fake seam's printer dialog is replaced by PdfPrinterUi, so the
        // printing lands in printer.path.
        QVERIFY(TfrmPreview::PrintDocument(nullptr, *built.document, built.printOptions, number));
        QCOMPARE(printer.printerDialogs, 1);
        QCOMPARE(printer.presetCopies, copies);
        // Copies repeat the whole four-page document, so 2 copies give 8 pages in the PDF.
        QCOMPARE(pdfPageCount(printer.path), 4 * copies);
        const QStringList pages = pdfPages(printer.path);
        // Index 4 × copies − 2 is the first page of the last part in the last copy: with 2 copies,
        // index 6 must carry the third caption, and with 1 copy, index 2 must.
        QVERIFY(pages.size() == 4 * copies &&
                squeezed(pages.at(4 * copies - 2)).contains(QStringLiteral("③财务联")));
    }

    // The calibration offset moves what the printer gets and nothing else.
    void calibrationOnlyOnThePrinter()
    {
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("K0001"), 1);
        // 10 mm to the right and 2.5 mm up (negative Y); only the X shift is measured below.
        IniHelper::Write(ConfigKeys::PrintOffsetX, QStringLiteral("10"));
        IniHelper::Write(ConfigKeys::PrintOffsetY, QStringLiteral("-2.5"));
        const ReceiptDocument built = ReceiptPrintJob::Build(number, ReceiptPrintJob::TemplatePath(HalfSheet),
                                                             ReceiptPrintSettings::Read());
        // The offsets reach printOptions unchanged; the document itself does not carry them.
        QCOMPARE(built.printOptions.offsetXMm, 10.0);
        QCOMPARE(built.printOptions.offsetYMm, -2.5);

        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        // The saved PDF is written without the offset and serves as the reference position.
        QVERIFY(DocumentOutput::WritePdf(*built.document, saved));
        PdfPrinterUi printer;
        printer.path = dir.filePath(QStringLiteral("printed.pdf"));
        SeamSwap swap(&printer);
        QVERIFY(TfrmPreview::PrintDocument(nullptr, *built.document, built.printOptions, number));
        // The difference in x of the receipt number between the printed and the saved PDF must be
        // 10 mm in points: 10 × 72 / 25.4 ≈ 28.35, within half a point.
        const double shift = wordLeft(printer.path, number) - wordLeft(saved, number);
        QVERIFY2(qAbs(shift - 10 * 72 / 25.4) < 0.5, qPrintable(QString::number(shift)));
    }

    // The logo comes from the settings row's path when the file is a picture;
    // a missing file prints nothing and says nothing.
    void logoPicture_data()
    {
        // How the Logo path is prepared: a real PNG, a path with no file, a file that is not an
        // image, or an empty path.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<int>("warnings");
        QTest::newRow("picture") << QStringLiteral("png") << true << 0;
        QTest::newRow("missing file") << QStringLiteral("missing") << false << 0;
        QTest::newRow("not a picture") << QStringLiteral("text") << false << 1;
        QTest::newRow("empty path") << QString() << false << 0;
    }
    void logoPicture()
    {
        QFETCH(QString, kind);
        QFETCH(bool, printed);
        QFETCH(int, warnings);
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("L0001"), 1);
        QTemporaryDir dir;
        QString path;
        if (kind == QLatin1String("png")) {
            path = dir.filePath(QStringLiteral("logo.png"));
            QImage logo(64, 20, QImage::Format_RGB32);
            logo.fill(Qt::darkCyan);
            QVERIFY(logo.save(path));
        } else if (kind == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("gone.png"));
        } else if (kind == QLatin1String("text")) {
            path = dir.filePath(QStringLiteral("logo.png"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        // The Logo column of settings row 1 is set directly; the empty-path case stores an empty
        // string.
        QVERIFY(store.exec(QStringLiteral("update tb_PrintSetting set Logo = ? where id = 1"), {path}));
        const ReceiptDocument built = ReceiptPrintJob::Build(number, ReceiptPrintJob::TemplatePath(HalfSheet),
                                                             ReceiptPrintSettings::Read());
        const report::PreparedDocument& d = *built.document;
        int pictures = 0;
        // Only the first page is searched for PicLogo items. A printed logo keeps the pixel size
        // of the 64 × 20 source picture.
        for (const report::PreparedItem& item : d.pages.first().items) {
            if (d.styleOf(item).name == QLatin1String("PicLogo")) {
                ++pictures;
                QCOMPARE(d.styleOf(item).image.size(), QSize(64, 20));
            }
        }
        QCOMPARE(pictures, printed ? 1 : 0);
        // Only a file that exists but cannot be read as a picture produces a warning; a missing
        // file or an empty path produces none.
        QCOMPARE(d.warnings().size(), warnings);
        QVERIFY(Fake().messages.isEmpty());
    }

    // The list's commands: the image-5 button and 预览选中收据 preview, the
    // image-2 button and 打印选中收据 print; the preview saves a PDF.
    void mainWindowCommands()
    {
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("M0001"), 3);
        auto w = std::make_unique<TfrmMain>();
        w->show();
        selectFirstReceipt(*w);

        // Both buttons show the same caption, so the check has to go through their object names to
        // tell the print and preview commands apart.
        QCOMPARE(w->btnPrintReceipt->text(), QStringLiteral("打印收据"));
        QCOMPARE(w->btnPreviewReceipt->text(), QStringLiteral("打印收据"));
        QStringList entries;
        for (const QAction* a : w->gbList->pmList->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // Only the first four entries of the list's context menu are fixed: print, preview, a
        // separator, edit.
        QCOMPARE(entries.mid(0, 4),
                 (QStringList{QStringLiteral("打印选中收据(&P)"), QStringLiteral("预览选中收据(&V)"),
                              QStringLiteral("-"), QStringLiteral("修改选中收据(&E)")}));

        QTemporaryDir dir;
        QStringList shown;
        // Runs in place of the preview's modal loop: it records the number shown on the first
        // page, queues a file name for the save dialog, and presses save.
        Fake().onDialog = [&](QDialog* dialog) {
            auto* preview = qobject_cast<TfrmPreview*>(dialog);
            QVERIFY(preview);
            // dynamic_cast on a reference throws if the preview holds some other document type,
            // rather than yielding null.
            const auto& d = dynamic_cast<const report::PreparedDocument&>(preview->document());
            shown << d.pages.first().texts().filter(number);
            // The name is queued without an extension, and the saved file appears with .pdf added.
            Fake().fileAnswers.enqueue(dir.filePath(QStringLiteral("存档")));
            preview->btnSavePdf->click();
        };
        w->btnPreviewReceipt->click();
        // The Fake seam logs each run dialog by its caption, so exactly one preview must have run.
        QCOMPARE(Fake().dialogsRun, QList<QString>{TfrmPreview::Caption});
        QCOMPARE(shown, QStringList{number});
        const QString saved = dir.filePath(QStringLiteral("存档.pdf"));
        QVERIFY(QFile::exists(saved));
        QVERIFY(squeezed(pdfPages(saved).value(0)).contains(number));

        // The menu entry opens a second preview and no printer dialog; the callback is still
        // installed and saves again to the same name.
        w->gbList->mnPreviewReceipt->trigger();
        QCOMPARE(Fake().dialogsRun.size(), 2);
        QCOMPARE(Fake().printerDialogs, 0);

        w->btnPrintReceipt->click(); // the printer dialog is cancelled
        w->gbList->mnPrintReceipt->trigger();
        // One printer dialog from the button and one from the menu, with no further preview.
        QCOMPARE(Fake().printerDialogs, 2);
        QCOMPARE(Fake().dialogsRun.size(), 2);
        QVERIFY(Fake().messages.isEmpty());
    }

    // A template deleted after the box was filled: an empty preview that says
    // so (page 0 of 0), no printer, no box. A broken one: its message, nothing else.
    void missingAndBrokenTemplateFromTheWindow()
    {
        TempStore store;
        storeReceipt(QStringLiteral("T0001"), 3);
        auto w = std::make_unique<TfrmMain>();
        w->show();
        selectFirstReceipt(*w);
        // The path is taken from the box's current entry after the window has filled the box, so
        // the window still lists a file that no longer exists.
        const QString path = ReceiptPrintJob::TemplatePath(w->cbTemplate->currentText());
        QVERIFY(QFile::remove(path));

        int pages = -1;
        QString status, counter;
        Fake().onDialog = [&](QDialog* dialog) {
            auto* preview = qobject_cast<TfrmPreview*>(dialog);
            pages = preview->document().pageCount();
            status = preview->lblWarnings->text();
            counter =
                QString::number(preview->edtPage->value()) + QLatin1Char(' ') + preview->lblPageCount->text();
        };
        w->btnPreviewReceipt->click();
        QCOMPARE(pages, 0);
        // An empty document must show a page number of 0, not 1.
        QCOMPARE(counter, QStringLiteral("0 / 0")); // not page 1 of none
        QVERIFY2(status.contains(QStringLiteral("不存在")), qPrintable(status));
        // With no template the print command does not reach the printer dialog and raises no
        // message box; the preview warning is the only report.
        w->btnPrintReceipt->click();
        QCOMPARE(Fake().printerDialogs, 0);
        QVERIFY(Fake().messages.isEmpty());

        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The page element is never closed, so parsing fails at the closing tag on the fourth line
        // of this text, which the error must name together with the file name.
        broken.write("<?xml version=\"1.0\"?>\n<TfrxReport>\n  <TfrxReportPage Name=\"P\">\n</TfrxReport>\n");
        broken.close();
        Fake().dialogsRun.clear();
        w->btnPreviewReceipt->click();
        w->gbList->mnPrintReceipt->trigger();
        QVERIFY(Fake().dialogsRun.isEmpty());
        QCOMPARE(Fake().printerDialogs, 0);
        const QStringList errors = Fake().texts(Kind::Error);
        // One error for the preview and one for the print command, and neither opens a dialog.
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.first().contains(QFileInfo(path).fileName()) &&
                     errors.first().contains(QStringLiteral("第 4 行")),
                 qPrintable(errors.first()));
    }

    // An entry of the box prints the file it was listed from: "x.FR3.fr3"
    // is listed as "x.fr3", which names no file of its own.
    void templateBoxEntryPrintsItsOwnFile()
    {
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("B0001"), 3);
        // The file name has two extensions of different case; the box lists it as x.fr3.
        const QString file = DataLocation::TemplateFolder() + QStringLiteral("/x.FR3.fr3");
        QVERIFY(QFile::copy(ReceiptPrintJob::TemplatePath(HalfSheet), file));
        auto w = std::make_unique<TfrmMain>();
        w->show();
        selectFirstReceipt(*w);
        const int entry = w->cbTemplate->findText(QStringLiteral("x.fr3"));
        QVERIFY(entry >= 0);
        w->cbTemplate->setCurrentIndex(entry);

        QStringList shown;
        QString note;
        Fake().onDialog = [&](QDialog* dialog) {
            auto* preview = qobject_cast<TfrmPreview*>(dialog);
            QVERIFY(preview);
            const auto& d = dynamic_cast<const report::PreparedDocument&>(preview->document());
            // A preview of an empty document would otherwise fail on pages.first(), and the shown
            // list catches that case.
            if (d.pageCount() > 0)
                shown << d.pages.first().texts().filter(number);
            note = preview->lblWarnings->text();
        };
        w->btnPreviewReceipt->click();
        QCOMPARE(Fake().dialogsRun, QList<QString>{TfrmPreview::Caption});
        QCOMPARE(shown, QStringList{number});
        QVERIFY2(!note.contains(QStringLiteral("不存在")), qPrintable(note));
        // Choosing the entry must open the listed file and must not lead to a file named after the
        // entry plus .fr3.
        QVERIFY(!QFile::exists(DataLocation::TemplateFolder() + QStringLiteral("/x.fr3.fr3")));
    }

    // The template box lists the folder, restores the stored index, stores
    // the user's pick; the refresh image selects the first again.
    void templateBox()
    {
        TempStore store;
        const QStringList names =
            SearchFileHelper::SearchFileNames(DataLocation::TemplateFolder(), true, QStringLiteral(".fr3"));
        // The store's template folder starts with seven templates.
        QCOMPARE(names.size(), 7);
        IniHelper::Write(ConfigKeys::ReceiptTemplateIndex, 3);
        auto w = std::make_unique<TfrmMain>();
        // Before show() the box already shows the stored index, taken from a fixed list rather
        // than the folder.
        QCOMPARE(w->cbTemplate->currentText(),
                 QStringLiteral("三等分（固定行数）")); // before the folder is read
        w->show();
        QStringList items;
        for (int i = 0; i < w->cbTemplate->count(); ++i)
            items << w->cbTemplate->itemText(i);
        QCOMPARE(items, names);
        QCOMPARE(w->cbTemplate->currentIndex(), 3);

        w->cbTemplate->setFocus();
        QTest::keyClick(w->cbTemplate, Qt::Key_Down);
        // Moving the selection with the keyboard stores the new index at once.
        QCOMPARE(w->cbTemplate->currentIndex(), 4);
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptTemplateIndex), 4);

        QFile::copy(ReceiptPrintJob::TemplatePath(names.first()),
                    DataLocation::TemplateFolder() + QStringLiteral("/新模板.fr3"));
        // Refreshing after a copy lists eight files and selects the first, but does not store that
        // choice: the stored index stays 4.
        w->imgRefreshTemplate->click();
        QCOMPARE(w->cbTemplate->count(), 8);
        QCOMPARE(w->cbTemplate->currentIndex(), 0);
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptTemplateIndex), 4);

        // A stored index outside the list falls back to the first entry instead of leaving the box
        // without a selection.
        IniHelper::Write(ConfigKeys::ReceiptTemplateIndex, 99);
        auto again = std::make_unique<TfrmMain>();
        again->show();
        QCOMPARE(again->cbTemplate->currentIndex(), 0);
    }

    // The preview's own commands: zoom in steps, paging, the status line.
    void previewWindow()
    {
        TempStore store;
        const QString number = storeReceipt(QStringLiteral("V0001"), 10);
        // Two parts of two pages each give the four pages the counter must show.
        IniHelper::Write(ConfigKeys::isLian2, true);
        const ReceiptDocument built = ReceiptPrintJob::Build(number, ReceiptPrintJob::TemplatePath(HalfSheet),
                                                             ReceiptPrintSettings::Read());
        // A warning added after the build must still reach the preview's warnings label.
        built.document->addWarning(QStringLiteral("对象 mmX：表达式 [Foo] 无法计算"));
        TfrmPreview preview(built.document, built.printOptions, number);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.lblPageCount->text(), QStringLiteral("/ 4"));

        preview.setZoom(1.0);
        preview.btnZoomIn->click();
        // Zoom moves in steps of 0.25: 1.0 → 1.25, then two steps down to 0.75, then Ctrl+Plus
        // back to 1.0.
        QCOMPARE(preview.zoom(), 1.25);
        preview.btnZoomOut->click();
        preview.btnZoomOut->click();
        QCOMPARE(preview.zoom(), 0.75);
        QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(preview.zoom(), 1.0);

        preview.btnLast->click();
        // currentPage counts from 0 while the status line counts from 1: page 3 is shown as page 4
        // of 4.
        QCOMPARE(preview.currentPage(), 3);
        QVERIFY2(preview.lblStatus->text().contains(QStringLiteral("第 4 页，共 4 页")),
                 qPrintable(preview.lblStatus->text()));
        preview.btnPrior->click();
        QCOMPARE(preview.currentPage(), 2);
        QTest::keyClick(&preview, Qt::Key_PageDown);
        QCOMPARE(preview.currentPage(), 3);
        QTest::keyClick(&preview, Qt::Key_Home);
        QCOMPARE(preview.currentPage(), 0);
        QVERIFY(preview.lblWarnings->text().contains(QStringLiteral("[Foo]")));

        // What the window draws is the page: the receipt number's red is there.
        const QImage shot = preview.scrPages->viewport()->grab().toImage();
        // Every second pixel in both directions is sampled, and a pixel counts when red is above
        // 200 while green and blue stay below 80; more than 10 such pixels show that the page was
        // drawn.
        int red = 0;
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
            }
        }
        QVERIFY(red > 10);
    }

    // The largest figures and the longest names the desk stores print whole
    // on every delivered template, capitals included, and nothing is
    // reported cut.
    void largestReceiptPrintsWhole_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("negative");
        // Every delivered template is tried twice, with a positive and with a negative receipt; a
        // negative row is named after the template plus 负数.
        for (const QString& name : TfrmMain::StandardTemplates) {
            QTest::newRow(qPrintable(name)) << name << false;
            QTest::newRow(qPrintable(name + QStringLiteral(" 负数"))) << name << true;
        }
    }
    void largestReceiptPrintsWhole()
    {
        QFETCH(QString, templateName);
        QFETCH(bool, negative);
        TempStore store;
        // A save under another number would make the number check below meaningless.
        const QString number = storeLargestReceipt(QStringLiteral("NO20261228999"), negative);
        QCOMPARE(number, QStringLiteral("NO20261228999"));
        const ReceiptDocument built = ReceiptPrintJob::Build(
            number, ReceiptPrintJob::TemplatePath(templateName), ReceiptPrintSettings::Read());
        QCOMPARE(built.templateState, ReceiptDocument::TemplateState::Loaded);
        // No warning means that no text was reported cut and no expression failed.
        QVERIFY2(built.document->warnings().isEmpty(), qPrintable(built.document->warnings().join(u'\n')));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("largest.pdf"));
        QVERIFY(DocumentOutput::WritePdf(*built.document, pdf));
        // In the order of drawing, the lines of a wrapped text follow each other.
        const QString printed = squeezed(
            PrintTest::run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}));

        // The capitals are computed from the signed total, e.g. −999,999,999,999.99 for the
        // negative receipt.
        const double total = (negative ? -1 : 1) * LargestAmount.toDouble();
        QStringList expected{number, LongPayUnit, GlobalHelper::MoneyToCapitals(total),
                             (negative ? QStringLiteral("-") : QString()) +
                                 QStringLiteral("999,999,999,999.99")};
        // Templates without detail lines print only the header and footer, so only the remark is
        // expected. The others must also show the line texts and both unit prices; the prices
        // carry no sign, so they match in both cases.
        if (templateName.contains(QStringLiteral("无明细")))
            expected << LongRemark;
        else
            expected << LongProduct << LongUnit << LongRemark << QStringLiteral("987,654,321,098.76")
                     << QStringLiteral("12,345,678,901.23");
        for (const QString& text : std::as_const(expected))
            QVERIFY2(printed.contains(text), qPrintable(text + QStringLiteral(" ∉ ") + printed));
    }

    // Whatever the number of lines, the footer never stands alone on a page
    // of the flowing templates, and every page carries the receipt number.
    void footerAndNumberOnEveryPage_data()
    {
        QTest::addColumn<QString>("templateName");
        // Templates without detail lines have no line band to flow, so they are left out.
        for (const QString& name : TfrmMain::StandardTemplates) {
            if (!name.contains(QStringLiteral("无明细")))
                QTest::newRow(qPrintable(name)) << name;
        }
    }
    void footerAndNumberOnEveryPage()
    {
        QFETCH(QString, templateName);
        TempStore store;
        // The template is loaded once and prepared fifty times with a growing number of rows.
        const report::TemplateLoad load =
            report::LoadTemplateFile(ReceiptPrintJob::TemplatePath(templateName));
        QVERIFY(load.ok());
        // Fifty lines are stored once; each round keeps only the first n detail rows and calls
        // Prepare directly, without going through Build.
        const QString number = storeReceipt(QStringLiteral("F0001"), 50);
        report::DatasetList all;
        QVERIFY(ReceiptPrintJob::ReadDatasets(number, all));
        const int detail = report::datasetIndex(all, u"frxDsDetail");
        // Only templates whose names contain 自适应 must keep at least one data row with the footer
        // on the last page; the others only need the footer there once.
        const bool flowing = templateName.contains(QStringLiteral("自适应"));
        for (int lines = 1; lines <= 50; ++lines) {
            report::DatasetList datasets = all;
            datasets[detail].rows = all.at(detail).rows.mid(0, lines);
            ReceiptDocument built;
            ReceiptPrintJob::Prepare(load.report, datasets, ReceiptPrintSettings::Read(), built);
            const report::PreparedDocument& d = *built.document;
            QVERIFY(d.pageCount() > 0);
            const report::PreparedPage& last = d.pages.last();
            QCOMPARE(last.count(report::BandRole::Footer), 1);
            if (flowing)
                QVERIFY2(!last.dataRows().isEmpty(), qPrintable(QStringLiteral("%1 行").arg(lines)));
            for (int p = 0; p < d.pageCount(); ++p)
                QVERIFY2(d.pages.at(p).texts().contains(number),
                         qPrintable(QStringLiteral("%1 行，第 %2 页").arg(lines).arg(p + 1)));
            QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        }
    }

#ifdef KPB_PROGRAM_FILE
    // kaipiaobao print: without a window or a login, from the program's own
    // Data folder. Whatever it says is Chinese, one line for a failure (the
    // system's own words only as a detail); no line of Qt or a library.
    void printCommand_data()
    {
        // prepare names a setup step or template files to copy; status is the expected exit code,
        // written says whether the PDF exists afterwards, and said is text stderr must contain.
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("said");
        const QString receipt = QStringLiteral("--receipt");
        const QString templateName = QStringLiteral("--template");
        const QString templateFile = QStringLiteral("--template-file");
        const QString pdf = QStringLiteral("--pdf");
        const QString x1 = QStringLiteral("X0001");
        // The rows show the exit codes: 0 printed, 2 bad arguments, 3 the store cannot be used, 4
        // the template cannot be used, 5 the PDF cannot be written, 6 no such receipt.
        QTest::newRow("printed") << QString() << QStringList{receipt, x1, templateName, HalfSheet} << 0
                                 << true << QString();
        // No template argument, so the stored choice is used, and a lower-case number still prints
        // the receipt X0001.
        QTest::newRow("remembered template")
            << QString() << QStringList{receipt, QStringLiteral("x0001")} << 0 << true << QString();
        QTest::newRow("listed name of x.FR3.fr3")
            << QStringLiteral("x.FR3.fr3") << QStringList{receipt, x1, templateName, QStringLiteral("x.fr3")}
            << 0 << true << QString();
        // An unknown receipt exits with 6 but a PDF is still written, and the message names the
        // number.
        QTest::newRow("no such receipt") << QString() << QStringList{receipt, QStringLiteral("NONE")} << 6
                                         << true << QStringLiteral("NONE");
        QTest::newRow("no such template")
            << QString() << QStringList{receipt, x1, templateName, QStringLiteral("无此模板")} << 4 << false
            << QStringLiteral("无此模板.fr3");
        // Two files that are both listed as x.fr3 make the name ambiguous, and the message points
        // to --template-file.
        QTest::newRow("two files listed under one name")
            << QStringLiteral("x.fr3.fr3 x.FR3.fr3")
            << QStringList{receipt, x1, templateName, QStringLiteral("x.fr3")} << 4 << false << templateFile;
        // A name containing a path is refused as an argument error, even when it leads to a listed
        // template.
        QTest::newRow("path given as a name")
            << QString() << QStringList{receipt, x1, templateName, QStringLiteral("../../x")} << 2 << false
            << templateFile;
        QTest::newRow("path to a listed template given as a name")
            << QString() << QStringList{receipt, x1, templateName, QStringLiteral("../Template/") + HalfSheet}
            << 2 << false << templateFile;
        QTest::newRow("empty template name")
            << QString() << QStringList{receipt, x1, templateName, QString()} << 2 << false << templateName;
        QTest::newRow("empty template file")
            << QString() << QStringList{receipt, x1, templateFile, QString()} << 2 << false << templateFile;
        QTest::newRow("empty receipt number")
            << QString() << QStringList{receipt, QString()} << 2 << false << receipt;
        QTest::newRow("no receipt argument")
            << QString() << QStringList{templateName, HalfSheet} << 2 << false << receipt;
        // The path is relative to the working directory, the app folder, so this points at the
        // store's ini file, which is not a template.
        QTest::newRow("broken template file")
            << QString() << QStringList{receipt, x1, templateFile, QStringLiteral("Data/Config.ini")} << 4
            << false << QStringLiteral("Config.ini");
        QTest::newRow("missing template file")
            << QString() << QStringList{receipt, x1, templateFile, QStringLiteral("无此文件.fr3")} << 4
            << false << QStringLiteral("不存在");
        QTest::newRow("folder as template file")
            << QString() << QStringList{receipt, x1, templateFile, QStringLiteral("Data")} << 4 << false
            << QStringLiteral("不是模板文件");
        // A FIFO, a folder and a device are refused by what kind of file they are; the run must
        // still end within runPrintCommand's wait.
        QTest::newRow("pipe as template file")
            << QStringLiteral("pipe.fr3")
            << QStringList{receipt, x1, templateFile, QStringLiteral("pipe.fr3")} << 4 << false
            << QStringLiteral("不是模板文件");
        QTest::newRow("device as template file")
            << QString() << QStringList{receipt, x1, templateFile, QStringLiteral("/dev/null")} << 4 << false
            << QStringLiteral("不是模板文件");
        // Output failures exit with 5, and their message names the file or says that the path is a
        // folder.
        QTest::newRow("unwritable output")
            << QString() << QStringList{receipt, x1, pdf, QStringLiteral("/no/such/dir/x.pdf")} << 5 << false
            << QStringLiteral("x.pdf");
        QTest::newRow("folder as output")
            << QString() << QStringList{receipt, x1, pdf, QStringLiteral("Data")} << 5 << false
            << QStringLiteral("这是一个文件夹");
        // The file store: another file in its place, a writer holding the whole file; the
        // server store: a database without the receipt tables, another desk holding the table.
        const bool onServer = TestSupport::OnServer();
        // The expected message depends on the kind of store the suite runs against.
        QTest::newRow("store that is no database")
            << QStringLiteral("foreign store") << QStringList{receipt, x1} << 3 << false
            << (onServer ? QStringLiteral("数据库中没有收据数据表") : QStringLiteral("不是数据库文件"));
        QTest::newRow("store held by another program")
            << QStringLiteral("held store") << QStringList{receipt, x1} << 3 << false
            << (onServer ? QStringLiteral("数据正被其他电脑使用") : QStringLiteral("数据库正被其他程序使用"));
    }
    void printCommand()
    {
        QFETCH(QString, prepare);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(bool, written);
        QFETCH(QString, said);
        TempStore store;
        storeReceipt(QStringLiteral("X0001"), 3);
        // Unless a row gives its own --pdf, output goes to out.pdf in the app folder, so written
        // can be checked at one known path.
        const QString pdf = store.appFolder() + QStringLiteral("/out.pdf");
        if (!args.contains(QStringLiteral("--pdf")))
            args << QStringLiteral("--pdf") << pdf;

        // Kept alive across the child's run so that the lock or transaction holds while the
        // command tries the store.
        std::unique_ptr<TestSupport::OtherSession> holder;
        if (prepare == QLatin1String("pipe.fr3")) {
            // The FIFO is created with owner read and write; mkfifo returns 0 on success.
            QCOMPARE(::mkfifo(QFile::encodeName(store.appFolder() + QStringLiteral("/pipe.fr3")).constData(),
                              0600),
                     0);
        } else if (prepare == QLatin1String("foreign store")) {
            if (TestSupport::OnServer()) {
                QVERIFY(store.exec(QStringLiteral("drop table tb_ReceiptDetail")));
                QVERIFY(store.exec(QStringLiteral("drop table tb_ReceiptMain")));
            } else {
                // Connections are closed before the database file is overwritten with 4096 bytes
                // of 'x', so the program finds a file that is not a database.
                ADOHelper::CloseConnections();
                QFile file(store.databaseFile());
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(QByteArray(4096, 'x'));
            }
        } else if (prepare == QLatin1String("held store")) {
            holder = std::make_unique<TestSupport::OtherSession>(QStringLiteral("print-command-holder"));
            QVERIFY2(holder->isOpen(), qPrintable(holder->problem()));
            if (TestSupport::OnServer()) {
                // On the server an open transaction takes an access exclusive lock on the main
                // receipt table; on the file store an exclusive transaction holds the whole file.
                QVERIFY(holder->exec(QStringLiteral("begin")));
                QVERIFY2(holder->exec(QStringLiteral("lock table tb_ReceiptMain in access exclusive mode")),
                         qPrintable(holder->problem()));
            } else {
                QVERIFY(holder->exec(QStringLiteral("begin exclusive")));
            }
        } else {
            // Any other prepare value is a space-separated list of file names, each a copy of
            // HalfSheet in the template folder.
            for (const QString& name : prepare.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                QVERIFY(QFile::copy(ReceiptPrintJob::TemplatePath(HalfSheet),
                                    DataLocation::TemplateFolder() + QLatin1Char('/') + name));
        }

        // The test's own connections are closed so that only the deliberate holder stands between
        // the child and the store.
        ADOHelper::CloseConnections();
        const auto [exitCode, err] = runPrintCommand(store, args);
        // The lock is released as soon as the child has ended, before any assertion can return
        // early.
        holder.reset();
        QCOMPARE(exitCode, status);
        QCOMPARE(QFile::exists(pdf), written);
        // A success may print notes but no line of its own that reports a failure, and the PDF's
        // first page must carry the receipt.
        if (status == 0) {
            QVERIFY2(!err.contains(QStringLiteral("kaipiaobao print:")), qPrintable(err));
            QVERIFY(squeezed(pdfPages(pdf).value(0)).contains(QStringLiteral("X0001")));
        } else {
            QVERIFY2(err.contains(said), qPrintable(err));
        }

        const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString lead = QStringLiteral("kaipiaobao print: ");
        // A failure must produce exactly one line with the program's prefix.
        const QStringList own = lines.filter(QRegularExpression(QStringLiteral("^kaipiaobao print: ")));
        if (status != 0)
            QCOMPARE(own.size(), 1);
        // Every line except usage lines must carry the prefix and at least one Han character. Once
        // option names such as --template-file are removed, PrintTest::englishWords must find no
        // English words other than PDF and XML.
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("用法：")))
                continue;
            QVERIFY2(line.startsWith(lead), qPrintable(line));
            const QString text = line.mid(lead.size());
            QVERIFY2(QRegularExpression(QStringLiteral("\\p{Han}")).match(text).hasMatch(), qPrintable(line));
            QString shown = text;
            shown.remove(QRegularExpression(QStringLiteral("--[a-z-]+")));
            QVERIFY2(PrintTest::englishWords(shown, {QStringLiteral("PDF"), QStringLiteral("XML")}).isEmpty(),
                     qPrintable(line));
        }
    }

    // A template with variables, IIF, FormatFloat, format tags and sums over
    // its line band, printed by the command: the computed texts are on the
    // pages, and nothing is reported.
    void printCommandComputesExpressions()
    {
        TempStore store;
        // Ten lines of 122.50 make 1,225.00, spread over two pages.
        QCOMPARE(storeReceipt(QStringLiteral("E0001"), 10), QStringLiteral("E0001"));
        ADOHelper::CloseConnections();
        const QString pdf = store.appFolder() + QStringLiteral("/out.pdf");
        // The template comes from the fixture folder and is passed by file, not by a name in the
        // template folder.
        const auto [exitCode, err] = runPrintCommand(
            store, {QStringLiteral("--receipt"), QStringLiteral("E0001"), QStringLiteral("--template-file"),
                    QStringLiteral(KPB_FIXTURE_DIR "/expressions.fr3"), QStringLiteral("--pdf"), pdf});
        QCOMPARE(exitCode, 0);
        // Not even a note is allowed: every expression must evaluate.
        QVERIFY2(err.trimmed().isEmpty(), qPrintable(err));
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        // Page sums: six lines on the first page give 6 × 122.50 = 735.00, and the four on the
        // second give 490.00.
        for (const QString& text :
             {QStringLiteral("青川五金店"), QStringLiteral("单号：E0001"),
              QStringLiteral("日期：2026年3月15日"), QStringLiteral("现金已收讫"), QStringLiteral("6.木耳6"),
              QStringLiteral("122.50"), QStringLiteral("本页小计：735.00"), QStringLiteral("第1页/共2页")})
            QVERIFY2(squeezed(pages.at(0)).contains(text), qPrintable(text + u'\n' + pages.at(0)));
        // 1,225.00 with tax shows as ¥1,384.25, which equals 1,225.00 × 1.13.
        for (const QString& text : {QStringLiteral("合计：1,225.00元，共10行"), QStringLiteral("大额"),
                                    QStringLiteral("含税：¥1,384.25"), QStringLiteral("本页小计：490.00"),
                                    QStringLiteral("第2页/共2页")})
            QVERIFY2(squeezed(pages.at(1)).contains(text), qPrintable(text + u'\n' + pages.at(1)));
    }

    // Pictures a library cannot read: the job's own Chinese warning, and no
    // line the library or Qt would write on its own.
    void printCommandKeepsLibraryLinesOut()
    {
        TempStore store;
        storeReceipt(QStringLiteral("X0001"), 3);
        const QString png = store.appFolder() + QStringLiteral("/logo.png");
        const QString jpeg = store.appFolder() + QStringLiteral("/code.jpg");
        // One red image is encoded once as PNG and once as JPEG.
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (const auto& [path, format] : {std::pair{png, "PNG"}, std::pair{jpeg, "JPEG"}}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only the first half of the encoded bytes is written, so each file is recognised as
            // its format but cannot be decoded.
            file.write(bytes.left(bytes.size() / 2)); // cut off in the middle
        }
        // The PNG becomes the logo and the JPEG the QR code of settings row 1.
        QVERIFY(store.exec(QStringLiteral("update tb_PrintSetting set Logo = ?, QRCode = ? where id = 1"),
                           {png, jpeg}));
        ADOHelper::CloseConnections();
        const auto [exitCode, err] = runPrintCommand(
            store, {QStringLiteral("--receipt"), QStringLiteral("X0001"), QStringLiteral("--template"),
                    HalfSheet, QStringLiteral("--pdf"), store.appFolder() + QStringLiteral("/out.pdf")});
        QCOMPARE(exitCode, 0);
        const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly two lines, the logo warning and then the QR code warning, each prefixed by the
        // program; nothing the image plugins or Qt print themselves may appear.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("kaipiaobao print: 提示：LOGO 图片")),
                 qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("kaipiaobao print: 提示：二维码图片")),
                 qPrintable(lines.at(1)));
    }
    // Hostile templates through kaipiaobao print: a one-line reason and a
    // non-zero status, or a sane document, in bounded time and memory.
    void printCommandHostileTemplates_data()
    {
        // "Element.Attribute=value" or "-Element.Attribute" (the page, a band or an object by name),
        // "script.PageMaxRow=n"
        QTest::addColumn<QStringList>("edits");
        // status is the expected exit code, said the text stderr must contain, and maxPages the
        // most pages a successful PDF may have.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("maxPages");
        const QString billion = QStringLiteral("1000000000");
        // A huge rows-per-page value still prints, at most two pages, and the warning repeats the
        // value.
        QTest::newRow("rows per page 100000") << QStringList{QStringLiteral("MasterData1.RowsPerPage=100000")}
                                              << 0 << QStringLiteral("100000") << 2;
        QTest::newRow("a billion rows per page")
            << QStringList{QStringLiteral("MasterData1.RowsPerPage=") + billion} << 0 << billion << 2;
        QTest::newRow("the script's billion") << QStringList{QStringLiteral("-MasterData1.RowsPerPage"),
                                                             QStringLiteral("script.PageMaxRow=") + billion}
                                              << 0 << billion << 2;
        // With the dataset removed and a billion rows asked for, the job refuses with status 4 and
        // a message about pages instead of laying them out.
        QTest::newRow("a billion rows")
            << QStringList{QStringLiteral("-MasterData1.DataSet"), QStringLiteral("-MasterData1.DataSetName"),
                           QStringLiteral("MasterData1.RowCount=") + billion}
            << 4 << QStringLiteral("页") << 0;
        // A 20-wide receipt number that may not shrink still prints on one page, with a note that
        // the text is cut.
        QTest::newRow("a number cut") << QStringList{QStringLiteral("mmReceiptNO.Width=20"),
                                                     QStringLiteral("mmReceiptNO.ShrinkToFit=False")}
                                      << 0 << QStringLiteral("文本超出：对象 mmReceiptNO") << 1;
        // Zero, negative or absurd paper sizes are refused with status 4, quoting the value given.
        QTest::newRow("paper width 0")
            << QStringList{QStringLiteral("Page1.PaperWidth=0")} << 4 << QStringLiteral("纸张宽度“0”") << 0;
        QTest::newRow("paper height 0")
            << QStringList{QStringLiteral("Page1.PaperHeight=0")} << 4 << QStringLiteral("纸张高度“0”") << 0;
        QTest::newRow("negative paper width")
            << QStringList{QStringLiteral("Page1.PaperWidth=-241")} << 4 << QStringLiteral("“-241”") << 0;
        QTest::newRow("paper height 1e9")
            << QStringList{QStringLiteral("Page1.PaperHeight=1e9")} << 4 << QStringLiteral("“1e9”") << 0;
    }
    void printCommandHostileTemplates()
    {
        QFETCH(QStringList, edits);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(int, maxPages);
        TempStore store;
        storeReceipt(QStringLiteral("X0001"), 3);
        ADOHelper::CloseConnections();
        report::TemplateLoad load = report::LoadTemplateFile(ReceiptPrintJob::TemplatePath(HalfSheet));
        QVERIFY(load.ok());
        for (const QString& edit : std::as_const(edits)) {
            // A leading '-' removes the attribute instead of setting it.
            const bool removal = edit.startsWith(QLatin1Char('-'));
            const QString e = removal ? edit.mid(1) : edit;
            // For example, MasterData1.RowsPerPage=100000 gives element MasterData1, attribute
            // RowsPerPage and value 100000; a removal has an empty value.
            const QString element = e.section(QLatin1Char('.'), 0, 0);
            const QString attribute = e.section(QLatin1Char('.'), 1).section(QLatin1Char('='), 0, 0);
            const QString value = e.section(QLatin1Char('='), 1);
            // script edits change the PageMaxRow value in the template's script instead of an
            // attribute.
            if (element == QLatin1String("script")) {
                QVERIFY(load.report.setScriptPageMaxRow(value.toInt()));
                continue;
            }
            report::TemplatePage& page = load.report.pages[0];
            report::TemplateBand* band = page.findBand(element);
            // The page by name comes first, then a band on the first page, then any object the
            // report finds by that name.
            report::Attributes& a = element == page.name() ? page.attributes
                                    : band                 ? band->attributes
                                           : load.report.object(load.report.findObject(element))->attributes;
            if (removal)
                QVERIFY(a.remove(attribute));
            else
                a.set(attribute, value);
        }
        const QString file = store.appFolder() + QStringLiteral("/敌意模板.fr3");
        QVERIFY(report::SaveTemplateFile(load.report, file));

        const QString program = store.appFolder() + QStringLiteral("/kaipiaobao");
        // The copy must succeed, so the program is placed fresh for each row; unlike
        // runPrintCommand, the child inherits the test's environment.
        QVERIFY(QFile::copy(QStringLiteral(KPB_PROGRAM_FILE), program));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        const QString pdf = store.appFolder() + QStringLiteral("/out.pdf");
        QProcess process;
        process.setWorkingDirectory(store.appFolder());
        // Wall time is measured from just before start; the limit of 10 seconds is far below the
        // 60-second wait.
        QElapsedTimer clock;
        clock.start();
        process.start(program, {QStringLiteral("print"), QStringLiteral("--receipt"), QStringLiteral("X0001"),
                                QStringLiteral("--template-file"), file, QStringLiteral("--pdf"), pdf});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // RUSAGE_CHILDREN reports the largest resident size among children the test has waited
        // for. On Linux ru_maxrss is in kilobytes, so the limit is 500 × 1024 KB = 500 MiB.
        struct rusage usage = {};
        getrusage(RUSAGE_CHILDREN, &usage);
        QVERIFY2(usage.ru_maxrss < 500 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // A crash would end abnormally even when it leaves a matching exit code.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), status);
        QVERIFY2(err.contains(said), qPrintable(err));
        if (status == 0) {
            // A successful run must give at least one page and no more than the row allows.
            const int pages = pdfPageCount(pdf);
            QVERIFY2(pages >= 1 && pages <= maxPages, qPrintable(QString::number(pages)));
        } else {
            // A refusal writes no PDF and reports exactly one line of its own.
            QVERIFY(!QFile::exists(pdf));
            QCOMPARE(err.count(QStringLiteral("kaipiaobao print:")), 1);
        }
    }
#endif
};

KPB_REGISTER_STORE_TEST(TstReceiptPrint);
#include "tst_receiptprint.moc"
