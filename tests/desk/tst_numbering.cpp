/*
 * Tests the receipt number rule and the window that edits it. The rule is a custom prefix, an
 * optional date part and a running number, read from three config keys. Each test opens a
 * TempStore for its own config and, where the date matters, a FixedNow that fixes the clock, so
 * numbers repeat. Building a number never advances the running number; IncReceiptNOBeginNum does,
 * writing only when NextBeginNum gives a successor. The window loads the stored rule when shown,
 * previews the number as boxes change, and saves only a running number that can be advanced.
 */
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/ConfigKeys.h"
#include "core/IniHelper.h"
#include "core/MessageLine.h"
#include "core/WindowRegistry.h"
#include "desk/ReceiptNumbering.h"
#include "desk/ufrmReceiptNO.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace GlobalHelper;
using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;

namespace {
// Writes the three keys as raw strings, so tests can store texts the window itself would not save,
// such as "true", "yes" or "abc".
void setRule(const QString& prefix, const QString& preDate, const QString& beginNum)
{
    IniHelper::Write(ConfigKeys::ReceiptNOPreCustom, prefix);
    IniHelper::Write(ConfigKeys::ReceiptNOPreDate, preDate);
    IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, beginNum);
}
} // namespace

class TstNumbering : public QObject
{
    Q_OBJECT

private slots:
    // Clears what the fake UI recorded before each test function and data row.
    void init() { Fake().reset(); }

    void nextNumberFollowsTheRule_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("preDate");
        QTest::addColumn<QString>("beginNum");
        QTest::addColumn<QString>("number");
        // The date key counts as on for "-1", "true" and any non-zero integer, and as off for "0",
        // "FALSE", an unreadable text or an empty one; when on, the fixed date adds 160706 between
        // prefix and running number.
        QTest::newRow("running number only") << ""
                                             << "0"
                                             << "0000001"
                                             << "0000001";
        QTest::newRow("prefix, date and number") << "A"
                                                 << "-1"
                                                 << "0000001"
                                                 << "A1607060000001";
        QTest::newRow("date as True") << ""
                                      << "true"
                                      << "01"
                                      << "16070601";
        QTest::newRow("date as False") << "B"
                                       << "FALSE"
                                       << "7"
                                       << "B7";
        QTest::newRow("date as any non-zero integer") << ""
                                                      << "5"
                                                      << "9"
                                                      << "1607069";
        QTest::newRow("date text unreadable: off") << "X"
                                                   << "yes"
                                                   << "1"
                                                   << "X1";
        QTest::newRow("date text empty: off") << "X"
                                              << ""
                                              << "1"
                                              << "X1";
        // The running number is used as stored, even when it is not a number.
        QTest::newRow("running number as stored") << ""
                                                  << "0"
                                                  << "abc"
                                                  << "abc";
    }
    void nextNumberFollowsTheRule()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, preDate);
        QFETCH(QString, beginNum);
        QFETCH(QString, number);
        TempStore store;
        // The date part comes from this fixed time, not from the real clock.
        FixedNow now(QDateTime(QDate(2016, 7, 6), QTime(23, 59, 59)));
        setRule(prefix, preDate, beginNum);
        QCOMPARE(GetNextReceiptNO(), number);
        // GetNextReceiptNO only reads, so the stored running number is still the one written by
        // setRule.
        QCOMPARE(GetReceiptNOBeginNum(), beginNum); // generating advances nothing
    }

    void absentDateKeyMeansOff()
    {
        TempStore store;
        QFile file(store.configFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file holds a prefix and a running number but no date key at all.
        file.write("[Main]\nReceiptNOPreCustom=Q\nReceiptNOBeginNum=0042\n");
        file.close();
        bool value = true;
        // A missing key makes ReadReceiptNOPreDate return false, and the number below then has no
        // date part.
        QVERIFY(!ReadReceiptNOPreDate(&value));
        QCOMPARE(GetNextReceiptNO(), QStringLiteral("Q0042"));
    }

    void advancing_data()
    {
        QTest::addColumn<QString>("beginNum");
        QTest::addColumn<QString>("next"); // empty: cannot be advanced
        // NextBeginNum adds one and keeps the width of the zero padding; the width grows only when
        // the carry runs out of digits, as 999 goes to 1000.
        QTest::newRow("same width") << "0000001"
                                    << "0000002";
        QTest::newRow("carry keeps the width") << "009"
                                               << "010";
        QTest::newRow("width grows") << "999"
                                     << "1000";
        QTest::newRow("9999999") << "9999999"
                                 << "10000000";
        QTest::newRow("single zero") << "0"
                                     << "1";
        QTest::newRow("long zero padding") << "000000000000042"
                                           << "000000000000043";
        // 2147483647 is the largest 32-bit signed int: 2147483646 can still advance once, to it,
        // but 2147483647 itself and any longer number cannot.
        QTest::newRow("below the limit") << "2147483645"
                                         << "2147483646";
        QTest::newRow("the limit advances once") << "2147483646"
                                                 << "2147483647";
        QTest::newRow("beyond the limit") << "2147483647"
                                          << "";
        QTest::newRow("far beyond") << "99999999999999999999"
                                    << "";
        // Empty text, letters, inner blanks, a sign or full-width digits all give an empty result,
        // meaning no successor.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letters") << "12a"
                                 << "";
        QTest::newRow("blank inside") << "1 2"
                                      << "";
        QTest::newRow("sign") << "-1"
                              << "";
        QTest::newRow("full-width digits") << "１２"
                                           << "";
    }
    void advancing()
    {
        QFETCH(QString, beginNum);
        QFETCH(QString, next);
        QCOMPARE(NextBeginNum(beginNum), next);

        TempStore store;
        setRule(QString(), QStringLiteral("0"), beginNum);
        // The return value says whether it advanced; the next check shows the stored value is
        // untouched when it could not.
        QCOMPARE(IncReceiptNOBeginNum(), !next.isEmpty());
        // Nothing is written when it cannot be advanced.
        QCOMPARE(GetReceiptNOBeginNum(), next.isEmpty() ? beginNum : next);
    }

    void validRunningNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // IsValidBeginNum agrees with the advancing rows: 2147483646 passes, 2147483647 fails, and
        // empty text, a leading blank or a non-ASCII digit also fail.
        QTest::newRow("padded") << "0000001" << true;
        QTest::newRow("limit") << "2147483646" << true;
        QTest::newRow("over") << "2147483647" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank around") << " 1" << false;
        QTest::newRow("Chinese digit") << "一" << false;
    }
    void validRunningNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidBeginNum(text), valid);
    }

    // --- the window "收据单号" ---

    void windowLoadsTheRuleAndPreviews()
    {
        TempStore store;
        FixedNow now(QDateTime(QDate(2016, 7, 6), QTime(9, 0)));
        // Prefix A with the date on, so both check boxes should load checked.
        setRule(QStringLiteral("A"), QStringLiteral("-1"), QStringLiteral("0000001"));
        TfrmReceiptNO w;
        w.show();
        // Showing the window registers it under its title.
        QCOMPARE(WindowRegistry::Find(QStringLiteral("收据单号")), &w);
        QCOMPARE(w.windowTitle(), QStringLiteral("收据单号"));
        // The date box shows the date part from the fixed clock.
        QCOMPARE(w.edtNOPreDate->text(), QStringLiteral("160706"));
        QVERIFY(w.chkNOPreCustom->isChecked());
        QVERIFY(w.chkNOPreDate->isChecked());
        QCOMPARE(w.lblPreview->text(), QStringLiteral("A1607060000001"));

        // Unchecking a part disables its box and drops that part from the preview at once;
        // checking the prefix again brings it back.
        w.chkNOPreDate->click();
        QVERIFY(!w.edtNOPreDate->isEnabled());
        QCOMPARE(w.lblPreview->text(), QStringLiteral("A0000001"));
        w.chkNOPreCustom->click();
        QVERIFY(!w.edtNOPreCustom->isEnabled());
        QCOMPARE(w.lblPreview->text(), QStringLiteral("0000001"));
        w.chkNOPreCustom->click();
        // The preview trims the prefix, so the blanks around B do not reach it.
        w.edtNOPreCustom->setText(QStringLiteral("  B  "));
        QCOMPARE(w.lblPreview->text(), QStringLiteral("B0000001"));
    }

    void windowSavesTheTrimmedRule()
    {
        TempStore store;
        FixedNow now(QDateTime(QDate(2016, 7, 6), QTime(9, 0)));
        // No prefix and the date off, so each click below checks its box.
        setRule(QString(), QStringLiteral("0"), QStringLiteral("0000001"));
        TfrmReceiptNO w;
        w.show();
        QSignalSpy saved(&w, &TfrmReceiptNO::receiptNOSaved);
        w.chkNOPreCustom->click();
        w.edtNOPreCustom->clear();
        // keyClicks types as the keyboard does, so trimming is checked on typed text as well as on
        // setText.
        QTest::keyClicks(w.edtNOPreCustom, QStringLiteral("  A "));
        w.chkNOPreDate->click();
        w.edtBeginNum->setText(QStringLiteral(" 0000100 "));
        w.btnSave->click();

        // One save emits receiptNOSaved once; the newly checked date is stored as "-1", and the
        // prefix and running number are stored trimmed.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 保存成功！"));
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOPreCustom), QStringLiteral("A"));
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOPreDate), QStringLiteral("-1"));
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOBeginNum), QStringLiteral("0000100"));
        // The fixed date 160706 sits between A and 0000100.
        QCOMPARE(GetNextReceiptNO(), QStringLiteral("A1607060000100"));
        QVERIFY(w.isVisible()); // the window stays open
    }

    void uncheckedOrEmptyPrefixStoresNone()
    {
        TempStore store;
        setRule(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("1"));
        TfrmReceiptNO w;
        w.show();
        // The stored prefix A makes the box start checked, so this click unchecks it.
        w.chkNOPreCustom->click(); // unchecked: the box's "A" is not stored
        w.btnSave->click();
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOPreCustom), QString());
        // The date key keeps "0" because its box was never touched.
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOPreDate), QStringLiteral("0"));

        w.chkNOPreCustom->click(); // checked but empty
        // A blank prefix is stored empty, the same as an unchecked one.
        w.edtNOPreCustom->setText(QStringLiteral("   "));
        w.btnSave->click();
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOPreCustom), QString());
        w.hide();
        // Showing again reloads the rule; with the stored prefix empty, its box comes back
        // unchecked.
        w.show(); // reloads: shows unchecked
        QVERIFY(!w.chkNOPreCustom->isChecked());
    }

    void windowRefusesARunningNumberThatCannotAdvance_data()
    {
        QTest::addColumn<QString>("beginNum");
        // Each text here is one the window must refuse to save, since it could not be advanced.
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("beyond the limit") << "2147483647";
        QTest::newRow("beyond the integers") << "99999999999";
    }
    void windowRefusesARunningNumberThatCannotAdvance()
    {
        QFETCH(QString, beginNum);
        TempStore store;
        setRule(QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("0000007"));
        TfrmReceiptNO w;
        w.show();
        QSignalSpy saved(&w, &TfrmReceiptNO::receiptNOSaved);
        // Unchecking the prefix before the refused save lets the test see that the prefix key also
        // kept its stored "A".
        w.chkNOPreCustom->click();
        w.edtBeginNum->setText(beginNum);
        w.btnSave->click();
        QCOMPARE(saved.count(), 0);
        // A refusal shows BadBeginNumMessage and emits no signal.
        QCOMPARE(w.lblMsg->text(), TfrmReceiptNO::BadBeginNumMessage);
        // Nothing of the rule was written.
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOPreCustom), QStringLiteral("A"));
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOBeginNum), QStringLiteral("0000007"));
    }

    void windowTakesTheLargestRunningNumber()
    {
        TempStore store;
        // No rule is written first: a fresh store still takes the largest number that can advance.
        TfrmReceiptNO w;
        w.show();
        w.edtBeginNum->setText(QStringLiteral("2147483646"));
        w.btnSave->click();
        QCOMPARE(w.lblMsg->text(), TfrmReceiptNO::SavedMessage);
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptNOBeginNum), QStringLiteral("2147483646"));
    }

    void runningNumberBoxTakesOnlyDigits()
    {
        TempStore store;
        setRule(QString(), QStringLiteral("0"), QStringLiteral("12"));
        TfrmReceiptNO w;
        w.show();
        w.edtBeginNum->setFocus();
        // Puts the cursor after "12" so typed digits append.
        w.edtBeginNum->end(false);
        // Letters, minus, dot and blank are dropped; only 3 and 4 go in.
        QTest::keyClicks(w.edtBeginNum, QStringLiteral("a3-b.4 "));
        // A key press with no key code but with text stands for input-method input; the box
        // rejects that character too.
        QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("五"));
        QApplication::sendEvent(w.edtBeginNum, &chinese);
        QCOMPARE(w.edtBeginNum->text(), QStringLiteral("1234"));
        QTest::keyClick(w.edtBeginNum, Qt::Key_Backspace);
        QCOMPARE(w.edtBeginNum->text(), QStringLiteral("123"));
        // Empty prefix and date off, so the preview is just the running number.
        QCOMPARE(w.lblPreview->text(), QStringLiteral("123"));
    }

    void messageReturnsToRestOnTheFifthTickWithoutRestart()
    {
        TempStore store;
        setRule(QString(), QStringLiteral("0"), QStringLiteral("1"));
        TfrmReceiptNO w;
        w.show();
        // Stopping the timer keeps real ticks out; each tmrAutoHideMsgTimer call below is one tick
        // of the countdown.
        w.tmrAutoHideMsg->stop(); // ticks are driven by hand
        w.tmrAutoHideMsg->tag = TagTimer::Countdown;
        w.tmrAutoHideMsgTimer();
        w.tmrAutoHideMsgTimer();
        // Saving after two ticks shows a new message, but the count goes on from those two.
        w.btnSave->click(); // a new message does not restart the count
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 保存成功！"));
        w.tmrAutoHideMsgTimer();
        w.tmrAutoHideMsgTimer();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 保存成功！"));
        w.tmrAutoHideMsgTimer();
        // The fifth tick from the first returns the label to its rest text.
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示:"));
    }

    void escapeHidesAndShowingReloads()
    {
        TempStore store;
        setRule(QString(), QStringLiteral("0"), QStringLiteral("5"));
        TfrmReceiptNO w;
        w.show();
        // Edited but not saved: Escape hides the window, and showing it again reloads 5 from the
        // store.
        w.edtBeginNum->setText(QStringLiteral("999")); // not saved
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        w.show();
        QCOMPARE(w.edtBeginNum->text(), QStringLiteral("5"));
    }
};

// Registers the class with the test registry; the moc include follows because Q_OBJECT is in this
// file.
KPB_REGISTER_TEST(TstNumbering);
#include "tst_numbering.moc"
