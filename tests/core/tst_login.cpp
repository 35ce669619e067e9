/*
 * Drives the login dialog against a temporary store and checks what a sign-in leaves behind. Each
 * test creates a TempStore, may add users through addUser, shows a TfrmLogin and works its name
 * box, password box and pictures with simulated keys and clicks. It then checks the dialog result,
 * the session values in GlobalHelper and the boxes recorded by Fake. init resets Fake before every
 * test, so message checks see only that test's boxes.
 */
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/PasswordHash.h"
#include "core/ufrmLogin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using TestSupport::Fake;
using TestSupport::TempStore;

class TstLogin : public QObject
{
    Q_OBJECT

    static void addUser(TempStore& store, const QString& name, const QString& real, const QString& password,
                        const QString& power, const QString& status)
    {
        // The password goes through PasswordHash::Hash, which returns an empty string for an empty
        // password (see storedPasswordsAreSaltedHashes), so users added with QString() keep an
        // empty PWD.
        QVERIFY(store.exec(QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) "
                                          "values (?, ?, ?, ?, ?)"),
                           {name, real, PasswordHash::Hash(password), power, status}));
    }

private slots:
    void initTestCase() { KPB_SKIP_WITHOUT_SERVER(); }
    void init() { Fake().reset(); }

    // admin is not added here yet is listed first, so it comes with the store; zhang is left out
    // because only users with StatusValid are offered, giving exactly two entries.
    void listOffersOnlyActiveUsers()
    {
        TempStore store;
        addUser(store, QStringLiteral("zhang"), QStringLiteral("张三"), QString(), GlobalHelper::PowerUser,
                GlobalHelper::StatusInvalid);
        addUser(store, QStringLiteral("li"), QStringLiteral("李四"), QString(), GlobalHelper::PowerUser,
                GlobalHelper::StatusValid);
        TfrmLogin login;
        login.show();
        QCOMPARE(login.cbUserName->count(), 2);
        QCOMPARE(login.cbUserName->itemText(0), QStringLiteral("admin"));
        QCOMPARE(login.cbUserName->itemText(1), QStringLiteral("li"));
        QCOMPARE(login.cbUserName->currentIndex(), 0);
        // Focus can only be seen while the window is active, so a run where the dialog never
        // becomes active passes this check.
        QVERIFY(login.edtPWD->hasFocus() || !login.isActiveWindow());
        QCOMPARE(login.edtPWD->placeholderText(), QStringLiteral("初始密码为空"));
    }

    // The rows fix the matching rules: the name matches regardless of case and the stored spelling
    // becomes the session name, the password is trimmed but the name is not, password case counts,
    // and an empty stored password accepts only empty or blank input.
    void login_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("sessionName");
        QTest::newRow("admin, empty password") << "admin"
                                               << "" << true << "admin";
        QTest::newRow("name in capitals keeps the stored name") << "ADMIN"
                                                                << "" << true << "admin";
        QTest::newRow("blanks around the password are trimmed") << "admin"
                                                                << "   " << true << "admin";
        QTest::newRow("blanks around the name are not") << " admin"
                                                        << "" << false << "";
        QTest::newRow("any password for an empty one fails") << "admin"
                                                             << "x" << false << "";
        // Typed "  Pa55 word " trims to the stored "Pa55 word", and the session takes the stored
        // "Wang" although "wang" was typed.
        QTest::newRow("hashed password") << "wang"
                                         << "  Pa55 word " << true << "Wang";
        QTest::newRow("password letter case counts") << "wang"
                                                     << "pa55 word" << false << "";
        QTest::newRow("empty entry for a password") << "wang"
                                                    << "" << false << "";
        QTest::newRow("disabled user with the right password") << "zhao"
                                                               << "secret" << false << "";
        QTest::newRow("unknown user") << "nobody"
                                      << "" << false << "";
        QTest::newRow("quote in the name") << "o'brien"
                                           << "" << false << "";
    }
    void login()
    {
        QFETCH(QString, typedName);
        QFETCH(QString, typedPassword);
        QFETCH(bool, accepted);
        QFETCH(QString, sessionName);
        TempStore store;
        addUser(store, QStringLiteral("Wang"), QStringLiteral("王五"), QStringLiteral("Pa55 word"),
                GlobalHelper::PowerUser, GlobalHelper::StatusValid);
        addUser(store, QStringLiteral("zhao"), QStringLiteral("赵六"), QStringLiteral("secret"),
                GlobalHelper::PowerAdmin, GlobalHelper::StatusInvalid);

        TfrmLogin login;
        login.show();
        login.cbUserName->setEditText(typedName);
        login.edtPWD->setText(typedPassword);
        // Return in the password box submits what both boxes hold; on failure the dialog must stay
        // open with the password cleared and exactly one hint captioned 提示.
        QTest::keyClick(login.edtPWD, Qt::Key_Return);

        QCOMPARE(login.result() == QDialog::Accepted, accepted);
        // Checked on both outcomes: a refused login must leave CurrentUserName empty, which is
        // what every failure row expects.
        QCOMPARE(GlobalHelper::CurrentUserName, sessionName);
        if (accepted) {
            QVERIFY(Fake().messages.isEmpty());
            QVERIFY(!GlobalHelper::CurrentPower.isEmpty());
            QVERIFY(!GlobalHelper::CurrentRealName.isEmpty());
        } else {
            QCOMPARE(Fake().texts(UiSeam::BoxKind::Hint), QStringList{TfrmLogin::LoginFailedMessage});
            QCOMPARE(Fake().messages.first().caption, QStringLiteral("提示"));
            QVERIFY(login.edtPWD->text().isEmpty());
            QVERIFY(login.isVisible());
        }
    }

    void storedPasswordsAreSaltedHashes()
    {
        const QString a = PasswordHash::Hash(QStringLiteral("same"));
        const QString b = PasswordHash::Hash(QStringLiteral("same"));
        QVERIFY(a.startsWith(QStringLiteral("$argon2id$")));
        // Two hashes of the same text differ because each is salted, so a stored value has to be
        // checked with Verify rather than compared as a string.
        QVERIFY(a != b);
        QVERIFY(PasswordHash::Verify(a, QStringLiteral("same")));
        QVERIFY(!PasswordHash::Verify(a, QStringLiteral("Same")));
        QCOMPARE(PasswordHash::Hash(QString()), QString());
        // A clear-text value in the store is never taken as a password.
        QVERIFY(!PasswordHash::Verify(QStringLiteral("same"), QStringLiteral("same")));
    }

    // admin is selected by default and the password box starts empty, so Enter in the name box
    // alone signs in; power and real name then come from the store's admin row.
    void enterFromTheNameBoxLogsIn()
    {
        TempStore store;
        TfrmLogin login;
        login.show();
        QTest::keyClick(login.cbUserName, Qt::Key_Enter);
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QCOMPARE(GlobalHelper::CurrentPower, QStringLiteral("管理员"));
        QCOMPARE(GlobalHelper::CurrentRealName, QStringLiteral("管理员"));
    }

    void escapeAndCloseEndWithoutSession()
    {
        // Each dialog lives in its own block, so it is destroyed before the next is built; neither
        // Escape nor the exit picture may set a session name.
        TempStore store;
        {
            TfrmLogin login;
            login.show();
            QTest::keyClick(login.cbUserName, Qt::Key_Escape);
            QCOMPARE(login.result(), int(QDialog::Rejected));
            QVERIFY(!login.isVisible());
        }
        {
            TfrmLogin login;
            login.show();
            login.imgExit->click();
            QCOMPARE(login.result(), int(QDialog::Rejected));
        }
        QVERIFY(GlobalHelper::CurrentUserName.isEmpty());
    }

    void clickOnTheLoginPicture()
    {
        TempStore store;
        TfrmLogin login;
        login.show();
        login.edtPWD->setText(QStringLiteral("wrong"));
        // The refused attempt clears the password box, so the second click submits an empty
        // password for the preselected admin and is accepted.
        login.imgLogin->click();
        QCOMPARE(Fake().texts(UiSeam::BoxKind::Hint).size(), 1);
        login.imgLogin->click(); // empty password now
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    void panelIsCentred()
    {
        TempStore store;
        TfrmLogin login;
        login.show();
        login.resize(1001, 801);
        // Integer division drops the odd pixel: a panel 400 wide sits at (1001 - 400) / 2 = 300.
        QCOMPARE(login.spnlLoginUI->x(), (1001 - login.spnlLoginUI->width()) / 2);
        QCOMPARE(login.spnlLoginUI->y(), (801 - login.spnlLoginUI->height()) / 2);
    }
};

KPB_REGISTER_STORE_TEST(TstLogin);
#include "tst_login.moc"
