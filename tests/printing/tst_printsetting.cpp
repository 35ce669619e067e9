#include "PrintTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/ConfigKeys.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "core/MessageLine.h"
#include "core/WindowRegistry.h"
#include "printing/PrintCalibration.h"
#include "printing/ufrmPrintSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using PrintTest::run;
using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using TestSupport::TypeKeys;

namespace {

const QDateTime Now(QDate(2026, 5, 6), QTime(9, 30, 15));

// The fake dialogs, also keeping what each file dialog was opened with, and
// sending an accepted printer dialog's pages to a PDF file.
class RecordingUi : public TestSupport::FakeUi
{
public:
    struct FileDialog
    {
        QString caption;
        QString filter;
    };
    QList<FileDialog> fileDialogs;
    QString printerFile;

    QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) override
    {
        fileDialogs.append({caption, filter});
        return FakeUi::chooseOpenFile(parent, caption, folder, filter);
    }
    bool choosePrinter(QWidget* parent, QPrinter* printer) override
    {
        const bool accepted = FakeUi::choosePrinter(parent, printer);
        if (accepted) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printerFile);
        }
        return accepted;
    }
};

// Installs a seam for the life of the object, then puts the previous one back.
class InstalledUi
{
public:
    explicit InstalledUi(UiSeam* seam) : m_previous(&Ui()) { SetUi(seam); }
    ~InstalledUi() { SetUi(m_previous); }

private:
    UiSeam* m_previous;
};

void setMain(const QString& key, const QString& value)
{
    IniHelper::WriteIniString(ConfigKeys::SectionMain, key, value);
}

// The stored text of a key; "<absent>" when there is none.
QString storedMain(const QString& key)
{
    return IniHelper::ReadIniString(ConfigKeys::SectionMain, key, QStringLiteral("<absent>"));
}

QString storedColumn(TempStore& store, const QString& column)
{
    return store.scalar(QStringLiteral("select %1 from tb_PrintSetting where id = 1").arg(column)).toString();
}

QString makePicture(const QString& path)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image.save(path, "PNG") ? path : QString();
}

// Top-left corner in points of the first word of the page that begins with `start`.
QPointF wordAt(const QString& pdf, const QString& start)
{
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(3).startsWith(start))
            return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return QPointF(-1, -1);
}

bool dark(const QImage& image, double xMm, double yMm, double dotsPerMm)
{
    return qGray(image.pixel(int(xMm * dotsPerMm), int(yMm * dotsPerMm))) < 160;
}

} // namespace

class TstPrintSetting : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Fake().reset();
        WindowRegistry::Clear();
    }
    void cleanup() { WindowRegistry::Clear(); }

    // Stored values come back as they were saved; landscape and a third
    // part without the second stay so through a save without changes.
    void opensWithWhatIsStored()
    {
        TempStore store;
        const QString logo = makePicture(store.dataFolder() + QStringLiteral("/logo.png"));
        const QString gone = store.dataFolder() + QStringLiteral("/gone.png");
        QVERIFY(store.exec(
            QStringLiteral("update tb_PrintSetting set Logo = ?, QRCode = ?, ReceiptTitle = ?, "
                           "BottomRemark = ? where id = 1"),
            {logo, gone, QStringLiteral("王's 小店"), QStringLiteral("地址：青川路1号\n电话：123")}));
        setMain(QStringLiteral("isPortrait"), QStringLiteral("0"));
        setMain(QStringLiteral("PrintCopies"), QStringLiteral("3"));
        setMain(QStringLiteral("isLian2"), QStringLiteral("0"));
        setMain(QStringLiteral("isLian3"), QStringLiteral("1"));
        setMain(QStringLiteral("Lian1"), QStringLiteral("甲联"));

        TfrmPrintSetting w;
        QCOMPARE(WindowRegistry::Find(QStringLiteral("打印设置")), &w);
        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置"));
        QVERIFY(w.rbtnLandscape->isChecked());
        QVERIFY(!w.rbtnPortrait->isChecked());
        QCOMPARE(w.edtPrintCopies->text(), QStringLiteral("3"));
        QVERIFY(!w.chkLian2->isChecked());
        QVERIFY(!w.edtLian2->isEnabled());
        QVERIFY(w.chkLian3->isChecked());
        QVERIFY(w.edtLian3->isEnabled());
        QCOMPARE(w.edtLian1->text(), QStringLiteral("甲联"));
        QCOMPARE(w.edtLogo->text(), logo);
        QVERIFY(!w.imgLogo->pixmap().isNull());
        QCOMPARE(w.edtQRCode->text(), gone); // a path without a file: shown, no picture, no message
        QVERIFY(w.imgQRCode->pixmap().isNull());
        QVERIFY(Fake().messages.isEmpty());
        QCOMPARE(w.edtRecepitTitle->text(), QStringLiteral("王's 小店"));
        QCOMPARE(w.mmBottomRemark->toPlainText(), QStringLiteral("地址：青川路1号\n电话：123"));

        // The first part cannot be dropped; the others switch their captions.
        w.show();
        w.pgcSetting->setCurrentIndex(1);
        QTest::mouseClick(w.chkLian1, Qt::LeftButton);
        QVERIFY(w.chkLian1->isChecked());
        QVERIFY(w.edtLian1->isEnabled());
        w.chkLian2->click();
        QVERIFY(w.edtLian2->isEnabled());
        w.chkLian2->click();
        QVERIFY(!w.edtLian2->isEnabled());

        w.edtLian2->setText(QStringLiteral("乙联"));
        w.btnSaveLian->click();
        QCOMPARE(storedMain(QStringLiteral("isPortrait")), QStringLiteral("0"));
        QCOMPARE(storedMain(QStringLiteral("isLian2")), QStringLiteral("0"));
        QCOMPARE(storedMain(QStringLiteral("isLian3")), QStringLiteral("1"));
        QCOMPARE(storedMain(QStringLiteral("PrintCopies")), QStringLiteral("3"));
        QCOMPARE(storedMain(QStringLiteral("Lian1")), QStringLiteral("甲联"));
        QCOMPARE(storedMain(QStringLiteral("Lian2")), QStringLiteral("乙联")); // disabled, saved as well
    }

    // Nothing stored: the window's own defaults, the part captions without a blank.
    void opensWithItsDefaults()
    {
        TempStore store;
        QFile config(store.configFile());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("[Main]\nReceiptNOPreDate=0\nReceiptNOBeginNum=1\n");
        config.close();

        TfrmPrintSetting w;
        QCOMPARE(w.pgcSetting->count(), 3);
        QCOMPARE(w.pgcSetting->tabText(0), QStringLiteral("基本信息"));
        QCOMPARE(w.pgcSetting->tabText(1), QStringLiteral("多联打印"));
        QCOMPARE(w.pgcSetting->tabText(2), QStringLiteral("打印校准"));
        QCOMPARE(w.edtPrintCopies->text(), QStringLiteral("1"));
        QVERIFY(w.rbtnPortrait->isChecked());
        QVERIFY(!w.chkLian2->isChecked() && !w.chkLian3->isChecked());
        QCOMPARE(w.edtLian1->text(), QStringLiteral("①存根联"));
        QCOMPARE(w.edtLian2->text(), QStringLiteral("②客户联"));
        QCOMPARE(w.edtLian3->text(), QStringLiteral("③财务联"));
        QCOMPARE(w.edtRecepitTitle->text(), QStringLiteral("收 款 收 据")); // the delivered row
        QCOMPARE(w.edtOffsetX->value(), 0.0);
        QCOMPARE(w.edtOffsetY->value(), 0.0);

        w.btnSaveLian->click();
        QCOMPARE(storedMain(QStringLiteral("isPortrait")), QStringLiteral("1"));
        QCOMPARE(storedMain(QStringLiteral("PrintCopies")), QStringLiteral("1"));
        QCOMPARE(storedMain(QStringLiteral("Lian1")), QStringLiteral("①存根联"));
        QCOMPARE(storedMain(QStringLiteral("Lian3")), QStringLiteral("③财务联"));
    }

    // Only 0-9 and Backspace reach the copies box, by no road around the
    // keys; an emptied box is saved empty.
    void copiesBoxTakesOnlyDigits()
    {
        TempStore store;
        FixedNow now(Now);
        TfrmPrintSetting w;
        w.show();
        w.pgcSetting->setCurrentIndex(1);
        w.edtPrintCopies->setFocus();
        w.edtPrintCopies->clear();
        TypeKeys(w.edtPrintCopies, QStringLiteral("a1-2.b3 五４"));
        QCOMPARE(w.edtPrintCopies->text(), QStringLiteral("123"));

        QApplication::clipboard()->setText(QStringLiteral("99"));
        QTest::keyClick(w.edtPrintCopies, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w.edtPrintCopies, Qt::Key_Insert, Qt::ShiftModifier);
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("7"));
        QApplication::sendEvent(w.edtPrintCopies, &composed);
        if (QApplication::clipboard()->supportsSelection()) {
            QApplication::clipboard()->setText(QStringLiteral("88"), QClipboard::Selection);
            QTest::mouseClick(w.edtPrintCopies, Qt::MiddleButton);
        }
        QCOMPARE(w.edtPrintCopies->text(), QStringLiteral("123"));
        QTest::keyClick(w.edtPrintCopies, Qt::Key_Backspace);
        QCOMPARE(w.edtPrintCopies->text(), QStringLiteral("12"));

        w.edtPrintCopies->selectAll();
        QTest::keyClick(w.edtPrintCopies, Qt::Key_Backspace);
        QTest::keyClick(w.edtPrintCopies, Qt::Key_Return); // Enter presses this tab's 保存
        QCOMPARE(storedMain(QStringLiteral("PrintCopies")), QString());
        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置 提示: 保存成功 09:30:15"));
    }

    // Enter saves the tab in front, and only that one.
    void enterSavesTheTabInFront()
    {
        TempStore store;
        TfrmPrintSetting w;
        w.show();
        w.edtRecepitTitle->setFocus();
        w.edtRecepitTitle->setText(QStringLiteral("收款凭证"));
        w.edtLian1->setText(QStringLiteral("不存"));
        QTest::keyClick(w.edtRecepitTitle, Qt::Key_Return);
        QCOMPARE(storedColumn(store, QStringLiteral("ReceiptTitle")), QStringLiteral("收款凭证"));
        QCOMPARE(storedMain(QStringLiteral("Lian1")), QStringLiteral("① 存根联")); // as delivered

        w.pgcSetting->setCurrentIndex(1);
        w.edtRecepitTitle->setText(QStringLiteral("不存"));
        QTest::keyClick(w.edtLian1, Qt::Key_Return);
        QCOMPARE(storedMain(QStringLiteral("Lian1")), QStringLiteral("不存"));
        QCOMPARE(storedColumn(store, QStringLiteral("ReceiptTitle")), QStringLiteral("收款凭证"));
    }

    // The picture dialog drops single quotes from the picked path; a click
    // on a preview or on its button opens it.
    void pickedPathLosesItsQuotes()
    {
        TempStore store;
        RecordingUi ui;
        InstalledUi installed(&ui);
        const QString quoted = makePicture(store.dataFolder() + QStringLiteral("/shop's logo.png"));
        const QString qrCode = makePicture(store.dataFolder() + QStringLiteral("/qr.png"));
        QVERIFY(!quoted.isEmpty() && !qrCode.isEmpty());
        TfrmPrintSetting w;
        w.show();

        ui.fileAnswers.enqueue(quoted);
        QTest::mouseClick(w.imgLogo, Qt::LeftButton);
        QCOMPARE(ui.fileDialogs.size(), 1);
        QCOMPARE(ui.fileDialogs.at(0).caption, QStringLiteral("选择 Logo 图片"));
        for (const QString& mask :
             {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.bmp")})
            QVERIFY2(ui.fileDialogs.at(0).filter.contains(mask), qPrintable(ui.fileDialogs.at(0).filter));
        const QString unquoted = store.dataFolder() + QStringLiteral("/shops logo.png");
        QCOMPARE(w.edtLogo->text(), unquoted);
        QCOMPARE(w.logoPath(), unquoted);
        QVERIFY(w.imgLogo->pixmap().isNull()); // no file of that name

        ui.fileAnswers.enqueue(qrCode);
        w.imgSelectQRCode->click();
        QCOMPARE(ui.fileDialogs.size(), 2);
        QCOMPARE(ui.fileDialogs.at(1).caption, QStringLiteral("选择 Logo 图片"));
        QCOMPARE(w.edtQRCode->text(), qrCode);
        QVERIFY(!w.imgQRCode->pixmap().isNull());

        w.btnSaveBase->click();
        QCOMPARE(storedColumn(store, QStringLiteral("Logo")), unquoted);
        QCOMPARE(storedColumn(store, QStringLiteral("QRCode")), qrCode);
    }

    // A cancelled dialog puts the remembered path back into the box.
    void cancelledDialogShowsTheRememberedPath()
    {
        TempStore store;
        RecordingUi ui;
        InstalledUi installed(&ui);
        const QString logo = makePicture(store.dataFolder() + QStringLiteral("/logo.png"));
        TfrmPrintSetting w;
        w.show();

        // Nothing remembered yet: the typed text stays.
        w.edtLogo->setText(QStringLiteral("手写的路径"));
        w.imgSelectLogo->click();
        QCOMPARE(w.edtLogo->text(), QStringLiteral("手写的路径"));

        ui.fileAnswers.enqueue(logo);
        w.imgSelectLogo->click();
        w.btnSaveBase->click();
        QCOMPARE(storedColumn(store, QStringLiteral("Logo")), logo);

        w.edtLogo->setText(QStringLiteral("  乱写  "));
        w.imgSelectLogo->click(); // cancelled
        QCOMPARE(ui.fileDialogs.size(), 3);
        QCOMPARE(w.edtLogo->text(), logo);
        QVERIFY(!w.imgLogo->pixmap().isNull());
        w.btnSaveBase->click();
        QCOMPARE(storedColumn(store, QStringLiteral("Logo")), logo);
    }

    // The first tab stores trimmed texts, quotes and line breaks as typed.
    void firstTabStoresTrimmedTexts()
    {
        TempStore store;
        FixedNow now(Now);
        TfrmPrintSetting w;
        w.edtLogo->setText(QStringLiteral("  /图片/店's.png  "));
        w.edtRecepitTitle->setText(QStringLiteral("  王's 小店  "));
        w.mmBottomRemark->setPlainText(QStringLiteral("  地址：'青川'路\n电话：1\n  "));
        w.btnSaveBase->click();

        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置 提示: 保存成功 09:30:15"));
        QCOMPARE(storedColumn(store, QStringLiteral("Logo")), QStringLiteral("/图片/店's.png"));
        QCOMPARE(w.logoPath(), QStringLiteral("/图片/店's.png"));
        QCOMPARE(storedColumn(store, QStringLiteral("ReceiptTitle")), QStringLiteral("王's 小店"));
        QCOMPARE(storedColumn(store, QStringLiteral("BottomRemark")),
                 QStringLiteral("地址：'青川'路\n电话：1"));
        QCOMPARE(storedColumn(store, QStringLiteral("RightRemark")), QString()); // not this window's
        QVERIFY(Fake().messages.isEmpty());
    }

    // Without the settings row the first tab keeps its initial texts, and
    // saving it reports the failure without making a row.
    void missingRowFailsToSave()
    {
        TempStore store;
        FixedNow now(Now);
        QVERIFY(store.exec(QStringLiteral("delete from tb_PrintSetting")));
        TfrmPrintSetting w;
        QCOMPARE(w.edtRecepitTitle->text(), QStringLiteral("收 款 收 据"));
        QCOMPARE(w.mmBottomRemark->toPlainText(), QStringLiteral(" "));
        QVERIFY(w.edtLogo->text().isEmpty());

        w.btnSaveBase->click();
        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置 提示: 保存失败 09:30:15"));
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from tb_PrintSetting")).toInt(), 0);
        QVERIFY(Fake().messages.isEmpty());
    }

    // The caption returns at the countdown's next 0; a save switches the
    // timer on but does not restart the count.
    void captionReturnsOnItsCountdown()
    {
        TempStore store;
        FixedNow now(Now);
        TfrmPrintSetting w;
        w.tmrAutoHideMsg->stop();
        w.btnSaveLian->click();
        QVERIFY(w.tmrAutoHideMsg->isActive());
        QCOMPARE(w.tmrAutoHideMsg->interval(), 1000);

        w.tmrAutoHideMsg->stop(); // ticks are driven by hand from here
        w.tmrAutoHideMsg->tag = TagTimer::Countdown;
        w.tmrAutoHideMsgTimer();
        w.tmrAutoHideMsgTimer();
        w.btnSaveLian->click();
        const QString message = QStringLiteral("打印设置 提示: 保存成功 09:30:15");
        QCOMPARE(w.windowTitle(), message);
        w.tmrAutoHideMsgTimer();
        w.tmrAutoHideMsgTimer();
        QCOMPARE(w.windowTitle(), message);
        w.tmrAutoHideMsgTimer();
        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置"));
        QCOMPARE(w.tmrAutoHideMsg->tag, TagTimer::Countdown);
    }

    // The menu bar's 打印设置 shows the window; Escape hides it, and showing
    // it again keeps what was typed.
    void menuShowsAndEscapeHides()
    {
        TempStore store;
        GlobalHelper::CurrentUserName = QStringLiteral("admin");
        GlobalHelper::CurrentPower = GlobalHelper::PowerAdmin;
        TfrmMain main;
        auto* w = new TfrmPrintSetting(&main);
        main.show();
        QVERIFY(main.mniPrintSetting->isVisible());
        main.mniPrintSetting->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(!w->isModal());

        w->edtRecepitTitle->setText(QStringLiteral("未保存"));
        w->edtRecepitTitle->setFocus();
        QTest::keyClick(w->edtRecepitTitle, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        main.mniPrintSetting->trigger();
        QVERIFY(w->isVisible());
        QCOMPARE(w->edtRecepitTitle->text(), QStringLiteral("未保存"));
    }

    // Stored offsets are shown when they are numbers within ±50 mm, else 0;
    // typed offsets are stored as plain numbers.
    void offsetsShownAndSaved_data()
    {
        QTest::addColumn<QString>("storedX");
        QTest::addColumn<QString>("storedY");
        QTest::addColumn<double>("shownX");
        QTest::addColumn<double>("shownY");
        QTest::newRow("numbers") << "1.5"
                                 << "-0.5" << 1.5 << -0.5;
        QTest::newRow("no numbers") << "abc"
                                    << "" << 0.0 << 0.0;
        QTest::newRow("beyond the limit") << "80"
                                          << "-50" << 0.0 << -50.0;
        QTest::newRow("comma") << "1,5"
                               << " 2 " << 0.0 << 2.0;
    }
    void offsetsShownAndSaved()
    {
        QFETCH(QString, storedX);
        QFETCH(QString, storedY);
        QFETCH(double, shownX);
        QFETCH(double, shownY);
        TempStore store;
        setMain(QStringLiteral("PrintOffsetX"), storedX);
        setMain(QStringLiteral("PrintOffsetY"), storedY);
        TfrmPrintSetting w;
        QCOMPARE(w.edtOffsetX->value(), shownX);
        QCOMPARE(w.edtOffsetY->value(), shownY);
        const PrintCalibration::Offsets read = PrintCalibration::Stored();
        QCOMPARE(read.xMm, shownX);
        QCOMPARE(read.yMm, shownY);

        w.show();
        w.pgcSetting->setCurrentIndex(2);
        w.edtOffsetX->setFocus();
        w.edtOffsetX->selectAll();
        QTest::keyClicks(w.edtOffsetX, QStringLiteral("-2.3"));
        w.edtOffsetY->selectAll();
        QTest::keyClicks(w.edtOffsetY, QStringLiteral("0"));
        QTest::keyClick(w.edtOffsetY, Qt::Key_Return); // this tab's 保存
        QCOMPARE(storedMain(QStringLiteral("PrintOffsetX")), QStringLiteral("-2.3"));
        QCOMPARE(storedMain(QStringLiteral("PrintOffsetY")), QStringLiteral("0"));
    }

    // Letters do not get into the boxes; a number beyond ±50 mm or a box
    // left with no number saves nothing.
    void badOffsetsRefused()
    {
        TempStore store;
        FixedNow now(Now);
        setMain(QStringLiteral("PrintOffsetX"), QStringLiteral("1.5"));
        TfrmPrintSetting w;
        w.show();
        w.pgcSetting->setCurrentIndex(2);
        w.edtOffsetX->setFocus();
        w.edtOffsetX->selectAll();
        QTest::keyClicks(w.edtOffsetX, QStringLiteral("abc"));
        QVERIFY(!w.edtOffsetX->text().contains(QStringLiteral("abc")));
        w.edtOffsetX->selectAll();
        QTest::keyClicks(w.edtOffsetX, QStringLiteral("999"));
        w.btnSaveOffset->click();
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("打印设置 提示: 偏移须为 -50 到 50 之间的毫米数，未保存 09:30:15"));
        QCOMPARE(storedMain(QStringLiteral("PrintOffsetX")), QStringLiteral("1.5"));

        w.edtOffsetX->selectAll();
        QTest::keyClicks(w.edtOffsetX, QStringLiteral("-"));
        w.btnSaveOffset->click();
        QCOMPARE(w.windowTitle(),
                 QStringLiteral("打印设置 提示: 偏移须为 -50 到 50 之间的毫米数，未保存 09:30:15"));
        QCOMPARE(storedMain(QStringLiteral("PrintOffsetX")), QStringLiteral("1.5"));
        QCOMPARE(storedMain(QStringLiteral("PrintOffsetY")), QStringLiteral("<absent>"));
    }

    // A number is taken as typed, never cut to fit ("60" is not 6.0): beyond
    // ±50 mm it is refused with the message and nothing is stored; within,
    // it is stored as typed.
    void typedOffsets_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("60") << "60" << QString();
        QTest::newRow("-50.5") << "-50.5" << QString();
        QTest::newRow("999") << "999" << QString();
        QTest::newRow("50") << "50"
                            << "50";
        QTest::newRow("-50") << "-50"
                             << "-50";
        QTest::newRow("12.5") << "12.5"
                              << "12.5";
    }
    void typedOffsets()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TempStore store;
        FixedNow now(Now);
        setMain(QStringLiteral("PrintOffsetX"), QStringLiteral("1.5"));
        TfrmPrintSetting w;
        w.show();
        w.pgcSetting->setCurrentIndex(2);
        w.edtOffsetX->setFocus();
        w.edtOffsetX->selectAll();
        QTest::keyClicks(w.edtOffsetX, typed);
        QCOMPARE(w.edtOffsetX->text(), typed + QStringLiteral(" mm")); // no key dropped
        QTest::keyClick(w.edtOffsetX, Qt::Key_Return);
        if (stored.isEmpty()) {
            QCOMPARE(w.windowTitle(),
                     QStringLiteral("打印设置 提示: 偏移须为 -50 到 50 之间的毫米数，未保存 09:30:15"));
            QCOMPARE(storedMain(QStringLiteral("PrintOffsetX")), QStringLiteral("1.5"));
        } else {
            QCOMPARE(w.windowTitle(), QStringLiteral("打印设置 提示: 保存成功 09:30:15"));
            QCOMPARE(storedMain(QStringLiteral("PrintOffsetX")), stored);
        }
    }

    // The arrows stop at the limit.
    void offsetArrowsStopAtTheLimit()
    {
        TempStore store;
        setMain(QStringLiteral("PrintOffsetX"), QStringLiteral("49.9"));
        setMain(QStringLiteral("PrintOffsetY"), QStringLiteral("-49.9"));
        TfrmPrintSetting w;
        w.show();
        w.pgcSetting->setCurrentIndex(2);
        w.edtOffsetX->setFocus();
        QTest::keyClick(w.edtOffsetX, Qt::Key_Up);
        QTest::keyClick(w.edtOffsetX, Qt::Key_Up);
        QCOMPARE(w.edtOffsetX->value(), 50.0);
        w.edtOffsetY->setFocus();
        QTest::keyClick(w.edtOffsetY, Qt::Key_Down);
        QTest::keyClick(w.edtOffsetY, Qt::Key_Down);
        QCOMPARE(w.edtOffsetY->value(), -50.0);
    }

    // The calibration page goes through the printer dialog, on A4 unless
    // another paper is chosen, moved by the stored offsets. Printed to a
    // file, its text reads as drawn (水, not the radical ⽔).
    void calibrationPagePrintsWithTheStoredOffsets()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils is not installed");
        TempStore store;
        FixedNow now(Now);
        RecordingUi ui;
        InstalledUi installed(&ui);
        QTemporaryDir dir;
        TfrmPrintSetting w;
        w.show();
        w.pgcSetting->setCurrentIndex(2);

        ui.printerFile = dir.filePath(QStringLiteral("cancelled.pdf"));
        w.btnPrintCalibration->click(); // the dialog is cancelled
        QCOMPARE(ui.printerDialogs, 1);
        QVERIFY(!QFile::exists(ui.printerFile));
        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置"));

        ui.printerFile = dir.filePath(QStringLiteral("plain.pdf"));
        ui.printerAnswers.enqueue(true);
        w.btnPrintCalibration->click();
        const QPointF plain = wordAt(ui.printerFile, QStringLiteral("打印校准"));

        PrintCalibration::Save({10.0, -5.0});
        ui.printerFile = dir.filePath(QStringLiteral("moved.pdf"));
        ui.printerAnswers.enqueue(true);
        w.btnPrintCalibration->click();
        QCOMPARE(ui.printerDialogs, 3);
        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置 提示: 校准页已送往打印机 09:30:15"));

        const QString info = run(QStringLiteral("pdfinfo"), {ui.printerFile});
        QVERIFY2(info.contains(QStringLiteral("595 x 842 pts")), qPrintable(info));
        const QString text = run(QStringLiteral("pdftotext"), {ui.printerFile, QStringLiteral("-")});
        for (const QString& expected : {QStringLiteral("(20, 20)"), QStringLiteral("(190, 277)"),
                                        QStringLiteral("水平 +10.0 mm"), QStringLiteral("垂直 -5.0 mm")})
            QVERIFY2(text.contains(expected), qPrintable(text));

        // 10 mm right and 5 mm up, in points.
        const QPointF moved = wordAt(ui.printerFile, QStringLiteral("打印校准"));
        QVERIFY(plain.x() > 0 && moved.x() > 0);
        QVERIFY2(std::abs(moved.x() - plain.x() - 10 * 72 / 25.4) < 0.5,
                 qPrintable(QString::number(moved.x())));
        QVERIFY2(std::abs(moved.y() - plain.y() + 5 * 72 / 25.4) < 0.5,
                 qPrintable(QString::number(moved.y())));
    }

    // Rulers and crosses stand where they say, on tall and on short paper.
    void calibrationPageGeometry_data()
    {
        QTest::addColumn<QSizeF>("paper");
        QTest::addColumn<QList<QPointF>>("crosses");
        QTest::newRow("A4") << QSizeF(210, 297)
                            << QList<QPointF>{{20, 20}, {190, 20}, {20, 277}, {190, 277}, {105, 149}};
        QTest::newRow("third of a form")
            << QSizeF(241, 93.1) << QList<QPointF>{{20, 20}, {221, 20}, {20, 73}, {221, 73}};
    }
    void calibrationPageGeometry()
    {
        QFETCH(QSizeF, paper);
        QFETCH(QList<QPointF>, crosses);
        const CalibrationPage page(paper, {});
        QList<QPointF> listed;
        for (const CalibrationPage::Cross& c : page.crosses())
            listed << QPointF(c.xMm, c.yMm);
        QCOMPARE(listed, crosses);

        const double dotsPerMm = 10;
        QImage image(QSize(int(paper.width() * dotsPerMm), int(paper.height() * dotsPerMm)),
                     QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        DocumentOutput::BeginPageTransform(painter, dotsPerMm);
        page.drawPage(painter, 0);
        painter.end();

        for (const QPointF& c : crosses) {
            QVERIFY(dark(image, c.x(), c.y(), dotsPerMm));
            QVERIFY(dark(image, c.x() + 4, c.y(), dotsPerMm));
            QVERIFY(dark(image, c.x(), c.y() - 4, dotsPerMm));
            // The quarter away from the label is empty.
            const double dx = c.x() > paper.width() / 2 + 1 ? 4 : -4;
            const double dy = c.y() < paper.height() / 2 ? 4 : -4;
            QVERIFY(!dark(image, c.x() + dx, c.y() + dy, dotsPerMm));
        }
        // Ticks of 5 mm at every centimetre, 3.5 mm at every half, 2 mm between.
        QVERIFY(dark(image, 50, 4.5, dotsPerMm) && !dark(image, 50, 5.3, dotsPerMm));
        QVERIFY(dark(image, 55, 3, dotsPerMm) && !dark(image, 55, 4.2, dotsPerMm));
        QVERIFY(dark(image, 51, 1.5, dotsPerMm) && !dark(image, 51, 2.6, dotsPerMm));
        QVERIFY(!dark(image, 50.5, 1, dotsPerMm));
        QVERIFY(dark(image, 4.5, 60, dotsPerMm) && !dark(image, 5.3, 60, dotsPerMm));
        QVERIFY(dark(image, 1.5, 61, dotsPerMm) && !dark(image, 2.6, 61, dotsPerMm));
        QVERIFY(!dark(image, paper.width() - 40, paper.height() / 2, dotsPerMm)); // white between
    }
};

KPB_REGISTER_TEST(TstPrintSetting);
#include "tst_printsetting.moc"
