/*
 * Tests ADOHelper against a private copy of the delivered store, checking both the results and the
 * error boxes FakeUi records. TstADOHelper resets the fake and builds its own TempStore where a
 * store is needed. It covers Exists, updates and inserts, combo box binding, connection texts,
 * DecryptString, transactions and the refusal of unusable store files. The local encrypt helper
 * makes inputs for DecryptString, so round trips can be checked for any text, key and offset.
 * TstKeptStatements covers KeptCommand and KeptRows, statements reused across runs with new bound
 * values: their row counts, reports and survival across CloseConnections.
 */
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <unistd.h>

using TestSupport::Fake;
using TestSupport::TempStore;

namespace {
// The inverse of DecryptString, as the tool that writes connection passwords would do it.
QString encrypt(const QString& plain, const QString& key, int firstOffset)
{
    // The output starts with the first offset as two upper-case hex digits. Each character is
    // shifted by the previous output byte modulo 255, XORed with the next key character and
    // written as two hex digits. E.g. "a" with key "k" and offset 0x10: (0x61 + 0x10) % 255 =
    // 0x71, then 0x71 ^ 0x6B = 0x1A, giving "101A".
    QString out = QStringLiteral("%1").arg(firstOffset, 2, 16, QLatin1Char('0')).toUpper();
    int offset = firstOffset;
    int keyPosition = 0;
    for (QChar ch : plain) {
        // Runs 1, 2, … key.size(), then back to 1, so character i uses key character i %
        // key.size().
        keyPosition = keyPosition < key.size() ? keyPosition + 1 : 1;
        int t = (ch.unicode() + offset) % 255;
        int v = t ^ key.at(keyPosition - 1).unicode();
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        // The next shift is the byte just written, so each output byte depends on every one before
        // it.
        offset = v;
    }
    return out;
}
} // namespace

class TstADOHelper : public QObject
{
    Q_OBJECT

private slots:
    void init() { Fake().reset(); }

    void existsComparesAsAsked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("found");
        // The rows show the delivered tb_User holds UserName "admin" in lower case: with
        // ignoreCase any letter case matches it, while an exact comparison matches only "admin".
        QTest::newRow("capitals, ignoring case") << "UserName"
                                                 << "ADMIN" << true << true;
        QTest::newRow("mixed case, ignoring case") << "UserName"
                                                   << "aDmIn" << true << true;
        QTest::newRow("capitals, exact") << "UserName"
                                         << "ADMIN" << false << false;
        QTest::newRow("exact") << "UserName"
                               << "admin" << false << true;
        QTest::newRow("Chinese, ignoring case") << "RealName"
                                                << "管理员" << true << true;
        // The apostrophe and % rows find nothing, so the value is compared as literal text: it is
        // neither spliced into the SQL nor read as a LIKE pattern.
        QTest::newRow("apostrophe is a plain character") << "UserName"
                                                         << "'admin'" << true << false;
        QTest::newRow("wildcards mean themselves") << "UserName"
                                                   << "adm%" << true << false;
    }
    void existsComparesAsAsked()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, found);
        TempStore store;
        QVERIFY(store.isValid());
        QCOMPARE(ADOHelper::Exists(QStringLiteral("tb_User"), field, value, ignoreCase), found);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void existsFoldsOnlyAsciiLetters()
    {
        TempStore store;
        QVERIFY(store.exec(QStringLiteral("insert into tb_Payee(Name) values ('Ärger')")));
        // Only ASCII letters are folded, on both sides: "ÄRGER" lowers to "Ärger" and matches the
        // stored row, while "ärger" keeps its ä and misses it.
        QVERIFY(ADOHelper::Exists(QStringLiteral("tb_Payee"), QStringLiteral("Name"), QStringLiteral("ÄRGER"),
                                  true));
        QVERIFY(!ADOHelper::Exists(QStringLiteral("tb_Payee"), QStringLiteral("Name"),
                                   QStringLiteral("ärger"), true));
        QCOMPARE(ADOHelper::LowerAsciiLetters(QStringLiteral("ABC Ä z")), QStringLiteral("abc Ä z"));
    }

    void existsRefusesNamesThatAreNotIdentifiers()
    {
        TempStore store;
        // The table name carries a second statement. Exists refuses it with one report, and the
        // count below shows tb_User still holds its single delivered row.
        QVERIFY(!ADOHelper::Exists(QStringLiteral("tb_User; drop table tb_User"), QStringLiteral("UserName"),
                                   QStringLiteral("admin"), true));
        QCOMPARE(Fake().errorReports().size(), 1);
        QVERIFY(Fake().errorReports().first().startsWith(QStringLiteral("函数名：Exists\r异常类名：")));
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from tb_User")).toInt(), 1);
    }

    void execSqlCountsAffectedRows()
    {
        TempStore store;
        // ExecUpdate answers whether any row changed: the first call matches admin and is true,
        // the second matches nobody and is false.
        QVERIFY(ADOHelper::ExecUpdate(
            QStringLiteral(" update tb_User \n set RealName = ? \n where UserName = ? \n"),
            {QStringLiteral("老板"), QStringLiteral("admin")}));
        // No row matched: false, and nothing is reported.
        QVERIFY(!ADOHelper::ExecUpdate(
            QStringLiteral(" update tb_User \n set RealName = ? \n where UserName = ? \n"),
            {QStringLiteral("x"), QStringLiteral("nobody")}));
        QVERIFY(Fake().errorReports().isEmpty());
        QCOMPARE(store.scalar(QStringLiteral("select RealName from tb_User")).toString(),
                 QStringLiteral("老板"));
    }

    void failingStatementsReportAndGiveNeutralResults()
    {
        TempStore store;
        // Each of the four failing calls adds one Plain box, so the reports checked below line up
        // with the calls in order.
        QVERIFY(!ADOHelper::ExecSql(QStringLiteral(" insert into tb_Nothing(Name) values (?) \n"), {1}));
        QSqlQuery query;
        QVERIFY(!ADOHelper::GetQuery(query, QStringLiteral(" select Nope from tb_User \n")));
        QVERIFY(!query.isActive());
        QComboBox combo;
        // A failing bind gives 0 rows, the same count an empty table gives.
        QCOMPARE(ADOHelper::BindComboBox1(&combo, QStringLiteral(" select * from tb_Nothing \n"), {},
                                          QStringLiteral("Name")),
                 0);
        QVERIFY(ADOHelper::GetFieldList(QStringLiteral(" select x from tb_Nothing \n")).isEmpty());

        const QStringList reports = Fake().errorReports();
        QCOMPARE(reports.size(), 4);
        QVERIFY(reports.at(0).startsWith(QStringLiteral("函数名：ExecSql\r异常类名：")));
        QVERIFY(reports.at(0).contains(QStringLiteral("\r异常信息：")));
        QVERIFY(reports.at(0).contains(QStringLiteral("tb_Nothing"))); // the store's own message
        QVERIFY(reports.at(1).startsWith(QStringLiteral("函数名：GetQuery\r异常类名：")));
        QVERIFY(reports.at(2).startsWith(QStringLiteral("函数名：BindComboBox1\r异常类名：")));
        // GetFieldList's failure is reported under GetQuery's name, so its query runs through
        // GetQuery.
        QVERIFY(reports.at(3).startsWith(QStringLiteral("函数名：GetQuery\r异常类名：")));
        QCOMPARE(Fake().messages.first().caption, QStringLiteral("青川开票宝"));
    }

    void bindComboBox()
    {
        TempStore store;
        QComboBox combo;
        const int rows = ADOHelper::BindComboBox1(&combo, QStringLiteral(" select * from tb_PayType \n"), {},
                                                  QStringLiteral("Name"));
        // The delivered tb_PayType has four rows, and binding selects the first.
        QCOMPARE(rows, 4);
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.itemText(0), QStringLiteral("现金"));
        QCOMPARE(combo.currentIndex(), 0);

        // tb_Payee is empty in a fresh store, so rebinding clears the earlier items and leaves
        // nothing selected.
        QCOMPARE(ADOHelper::BindComboBox1(&combo, QStringLiteral(" select * from tb_Payee \n"), {},
                                          QStringLiteral("Name")),
                 0);
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentIndex(), -1);
    }

    void setComboBoxItemIndexIsCaseSensitive()
    {
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({QStringLiteral("Cash"), QStringLiteral("现金")});
        // Matching is exact: "cash" misses "Cash", so the index goes to -1 and the editable box
        // shows the text itself.
        ADOHelper::SetComboBoxItemIndex(&combo, QStringLiteral("现金"));
        QCOMPARE(combo.currentIndex(), 1);
        ADOHelper::SetComboBoxItemIndex(&combo, QStringLiteral("cash"));
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.currentText(), QStringLiteral("cash"));
    }

    void connectionTexts()
    {
        TempStore store;
        // For the access kind, the connection text is just the path of the copied Data.mdb.
        QCOMPARE(ADOHelper::GetConnString(QStringLiteral("access")), store.databaseFile());
        // Letter case counts for the access kind; "Access" looks for a section and finds no known kind.
        QCOMPARE(ADOHelper::GetConnString(QStringLiteral("Access")), QString());

        // The key is read from the copied configuration, and its length is checked before it is
        // used to encrypt.
        const QString key = IniHelper::Read(ConfigKeys::ConnPasswordKey);
        QCOMPARE(key.size(), 13);
        const QString section = QStringLiteral("mssql");
        QVERIFY(IniHelper::WriteIniString(section, QStringLiteral("DataSource"), QStringLiteral("srv")));
        QVERIFY(IniHelper::WriteIniString(section, QStringLiteral("Database"), QStringLiteral("db")));
        QVERIFY(IniHelper::WriteIniString(section, QStringLiteral("UserID"), QStringLiteral("sa")));
        // The password is stored encrypted with offset 0x5A, so the plain "s3cret!" in the
        // expected string shows GetConnString decrypts it with the configured key.
        QVERIFY(IniHelper::WriteIniString(section, QStringLiteral("Password"),
                                          encrypt(QStringLiteral("s3cret!"), key, 0x5A)));
        // The kind is asked as "MSSQL" while the values are written under section "mssql".
        QCOMPARE(ADOHelper::GetConnString(QStringLiteral("MSSQL")),
                 QStringLiteral("Provider= SQLOLEDB.1; PassWord = s3cret!;Persist Security Info = True; "
                                "User ID = sa; Initial Catalog = db; Data Source = srv;"));
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void decryptString_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("offset");
        QTest::newRow("short") << "abc" << 0x10;
        // The 31 characters outrun the 13-character key, so the key wraps around twice.
        QTest::newRow("longer than the key") << "a password longer than thirteen" << 0xF0;
        QTest::newRow("symbols") << "p@ss;wo'rd" << 0x01;
    }
    void decryptString()
    {
        QFETCH(QString, plain);
        QFETCH(int, offset);
        const QString key = QStringLiteral("QingChuanKPB!");
        QCOMPARE(ADOHelper::DecryptString(encrypt(plain, key, offset), key), plain);
    }

    void decryptStringRejectsBrokenInput()
    {
        // Both inputs are refused with an empty result, and each adds one report; "ZZ" is not hex.
        QCOMPARE(ADOHelper::DecryptString(QStringLiteral("12"), QStringLiteral("k")), QString());
        QCOMPARE(ADOHelper::DecryptString(QStringLiteral("12ZZ34"), QStringLiteral("k")), QString());
        QCOMPARE(Fake().errorReports().size(), 2);
        QVERIFY(
            Fake().errorReports().first().startsWith(QStringLiteral("函数名：DecryptString\r异常类名：")));
    }

    void oddValuesRoundTripInEveryTable_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << "O'Neil";
        QTest::newRow("percent and underscore") << "100% _done_";
        QTest::newRow("backslash") << "C:\\票据\\new";
        // If spliced into SQL, this value would end the statement and drop tb_User; the count of 2
        // below, the delivered row plus the inserted one, shows it never ran as SQL.
        QTest::newRow("comment and semicolon") << "x'; drop table tb_User; --";
        QTest::newRow("Chinese") << "青川县城关镇 · 收款";
        QTest::newRow("quotes") << "\"双引号\" and 'single'";
    }
    void oddValuesRoundTripInEveryTable()
    {
        QFETCH(QString, value);
        TempStore store;
        struct Target
        {
            const char* table;
            const char* column;
        };
        const Target targets[] = {
            {"tb_PayType", "Name"},
            {"tb_Accountant", "Name"},
            {"tb_Payee", "Name"},
            {"tb_Remark", "Name"},
            {"tb_ProductUnit", "Name"},
            {"tb_PayUnit", "Address"},
            {"tb_Product", "Name"},
            {"tb_User", "RealName"},
            {"tb_ReceiptMain", "PayUnit"},
            {"tb_ReceiptDetail", "Product"},
            {"tb_PrintSetting", "BottomRemark"},
        };
        for (const Target& t : targets) {
            const QString table = QString::fromLatin1(t.table);
            const QString column = QString::fromLatin1(t.column);
            QVERIFY2(ADOHelper::ExecInsert(
                         QStringLiteral(" insert into %1(%2) values (?) \n").arg(table, column), {value}),
                     t.table);
            QSqlQuery q;
            // Each table's newest row by ID is read back, so the check sees the row just inserted
            // even where the table held rows before.
            QVERIFY(ADOHelper::GetQuery(
                q, QStringLiteral(" select %2 from %1 order by ID desc limit 1 \n").arg(table, column)));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), value);
            QVERIFY(ADOHelper::Exists(table, column, value, false));
        }
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from tb_User")).toInt(), 2);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void nullTextIsStoredAsEmptyText()
    {
        TempStore store;
        // A null QString is bound as empty text, so exactly one row with Name = '' exists
        // afterwards.
        QVERIFY(
            ADOHelper::ExecInsert(QStringLiteral(" insert into tb_Payee(Name) values (?) \n"), {QString()}));
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from tb_Payee where Name = ''")).toInt(), 1);
    }

    void transactionRollsBackUnlessCommitted()
    {
        TempStore store;
        {
            // This transaction ends in its destructor without commit, and the count of 0 below
            // shows the insert was rolled back.
            DbTransaction work;
            QVERIFY(work.isActive());
            QVERIFY(
                ADOHelper::ExecInsert(QStringLiteral(" insert into tb_Payee(Name) values (?) \n"), {"甲"}));
        }
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from tb_Payee")).toInt(), 0);
        {
            DbTransaction work;
            QVERIFY(
                ADOHelper::ExecInsert(QStringLiteral(" insert into tb_Payee(Name) values (?) \n"), {"乙"}));
            QVERIFY(work.commit());
        }
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from tb_Payee")).toInt(), 1);
    }

    void missingStoreIsNeverCreated()
    {
        TempStore store;
        // Connections are closed first so the file can be removed. The checks then show that
        // neither CheckStore nor the failing insert, with its single report, makes a new empty
        // file.
        ADOHelper::CloseConnections();
        QVERIFY(QFile::remove(store.databaseFile()));
        QString reason;
        QVERIFY(!ADOHelper::CheckStore(&reason));
        QVERIFY(reason.contains(QStringLiteral("Data.mdb")));
        QVERIFY(!ADOHelper::ExecInsert(QStringLiteral(" insert into tb_Payee(Name) values (?) \n"), {"x"}));
        QCOMPARE(Fake().errorReports().size(), 1);
        QVERIFY(!QFile::exists(store.databaseFile()));
    }

    // A store that cannot be used is refused with a Chinese reason; SQLite's
    // own words may only follow it.
    void unusableStoreSaysWhyInChinese_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("foreign file")
            << "foreign file" << QStringLiteral("不是数据库文件，或文件已损坏（file is not a database）");
        QTest::newRow("folder in its place") << "folder" << QStringLiteral("数据库文件“");
        QTest::newRow("held by another program")
            << "held" << QStringLiteral("数据库正被其他程序使用，请稍后再试（database is locked）");
    }
    void unusableStoreSaysWhyInChinese()
    {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        TempStore store;
        ADOHelper::CloseConnections();
        const QString holder = QStringLiteral("another-program");
        {
            QSqlDatabase other;
            if (what == QLatin1String("foreign file")) {
                QFile file(store.databaseFile());
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                // 4096 bytes of 'x' carry no database header, so the file is taken as foreign.
                file.write(QByteArray(4096, 'x'));
            } else if (what == QLatin1String("folder")) {
                QVERIFY(QFile::remove(store.databaseFile()));
                QVERIFY(QDir().mkdir(store.databaseFile()));
            } else {
                // A separate connection under its own name holds an exclusive transaction, so the
                // program's check finds the database locked.
                other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
                other.setDatabaseName(store.databaseFile());
                QVERIFY(other.open());
                QVERIFY(QSqlQuery(other).exec(QStringLiteral("begin exclusive")));
            }
            QString reason;
            QVERIFY(!ADOHelper::CheckStore(&reason));
            QVERIFY2(reason.startsWith(expected), qPrintable(reason));
            if (what == QLatin1String("folder"))
                QVERIFY2(reason.endsWith(QStringLiteral("”是一个文件夹")), qPrintable(reason));
            if (other.isOpen())
                QSqlQuery(other).exec(QStringLiteral("rollback"));
        }
        // removeDatabase comes after the block, once other is destroyed, so no handle still refers
        // to the holder connection.
        QSqlDatabase::removeDatabase(holder);
    }

    void readOnlyDataFolderStillReads()
    {
        // Permission bits do not bind the superuser, so the read-only setup below would prove
        // nothing.
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        TempStore store;
        ADOHelper::CloseConnections();
        QFile::setPermissions(store.databaseFile(), QFile::ReadOwner);
        // The folder keeps read and execute, so existing files stay readable, but nothing in it
        // can be created or changed: the read succeeds, while the insert and the ini write fail.
        QFile::setPermissions(store.dataFolder(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(ADOHelper::Exists(QStringLiteral("tb_User"), QStringLiteral("UserName"),
                                  QStringLiteral("admin"), false));
        QVERIFY(!ADOHelper::ExecInsert(QStringLiteral(" insert into tb_Payee(Name) values (?) \n"), {"x"}));
        QVERIFY(!IniHelper::Write(ConfigKeys::WindowState, 1));
        // Write permission is restored so the temporary folder can be deleted when the store is
        // destroyed.
        QFile::setPermissions(store.dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// Statements run again and again with new values, as the lines of a receipt
// are stored and read: on the server they travel apart from the statement's
// text, and rows come back as the server's text.
class TstKeptStatements : public QObject
{
    Q_OBJECT

private slots:
    void init() { Fake().reset(); }

    void valuesArriveAsTheyWere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("price");
        QTest::addColumn<qlonglong>("index");
        QTest::newRow("apostrophe and backslash") << "O'Neil \\ C:\\票据" << 12.5 << 1LL;
        // "?" and "$1" inside a bound value must stay text. 0.1 + 0.2 and -0.005 have no exact
        // short decimal form, and 2147483647 is the largest 32-bit int.
        QTest::newRow("placeholders inside a value") << "? $1 $2 '?'" << 0.1 + 0.2 << 2LL;
        QTest::newRow("null text stored as empty") << QString() << -0.005 << 2147483647LL;
        QTest::newRow("line end and tab") << "甲\n乙\t丙" << 99999999.99 << -1LL;
    }
    void valuesArriveAsTheyWere()
    {
        QFETCH(QString, text);
        QFETCH(double, price);
        QFETCH(qlonglong, index);
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        // A "?" in quoted text of the statement is no placeholder.
        ADOHelper::KeptCommand insert(QStringLiteral(
            " insert into tb_ReceiptDetail (\"index\", ReceiptNO, Product, Price) values (?, ?, '?' || ?, ?) \n"));
        // The same command runs three times with only ReceiptNO changing, so it must accept new
        // values on every run; each run adds one row.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(insert.run({index, QStringLiteral("N%1").arg(i), text, price}), 1);
        QVERIFY(Fake().errorReports().isEmpty());
        QCOMPARE(store.column(QStringLiteral("select ReceiptNO from tb_ReceiptDetail order by ID")),
                 QStringList({QStringLiteral("N0"), QStringLiteral("N1"), QStringLiteral("N2")}));
        // The literal '?' is joined to the bound text, e.g. text "abc" stores "?abc", and a null
        // text stores just "?".
        QCOMPARE(store.scalar(QStringLiteral("select Product from tb_ReceiptDetail where ReceiptNO = 'N2'")).toString(),
                 QLatin1Char('?') + (text.isNull() ? QStringLiteral("") : text));
        // Exactly the same double: QCOMPARE would forgive the last digits.
        const double stored =
            store.scalar(QStringLiteral("select Price from tb_ReceiptDetail where ReceiptNO = 'N2'")).toDouble();
        QVERIFY2(stored == price, qPrintable(QString::number(stored, 'g', 17)));
        QCOMPARE(store.scalar(QStringLiteral("select \"index\" from tb_ReceiptDetail where ReceiptNO = 'N2'"))
                     .toLongLong(),
                 index);
    }

    void countsTheRowsItChanged()
    {
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        // Two rows named 甲 give the rename below two rows to change.
        for (const char* name : {"甲", "乙", "甲"})
            QVERIFY(store.exec(QStringLiteral("insert into tb_Payee (Name) values (?)"), {QString::fromUtf8(name)}));
        ADOHelper::KeptCommand rename(QStringLiteral(" update tb_Payee set Name = ? where Name = ? \n"));
        // run returns the changed row count: 2 for the two 甲 rows and 0 when nothing matches.
        // Deleting the two renamed rows also counts 2, which leaves only 乙.
        QCOMPARE(rename.run({QStringLiteral("丙"), QStringLiteral("甲")}), 2);
        QCOMPARE(rename.run({QStringLiteral("丁"), QStringLiteral("无")}), 0);
        QCOMPARE(ADOHelper::KeptCommand(QStringLiteral(" delete from tb_Payee where Name = ? \n")).run({QStringLiteral("丙")}),
                 2);
        QVERIFY(Fake().errorReports().isEmpty());
        QCOMPARE(store.column(QStringLiteral("select Name from tb_Payee")), QStringList{QStringLiteral("乙")});
    }

    void failuresAreReportedOnce_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("no such table") << " insert into tb_Nothing (Name) values (?) \n" << QVariantList{1};
        // An invalid QVariant is bound as NULL, which this column refuses.
        QTest::newRow("NULL in a column that takes none")
            << " insert into tb_Payee (Name) values (?) \n" << QVariantList{QVariant()};
    }
    void failuresAreReportedOnce()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, args);
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        ADOHelper::KeptCommand command(sql);
        // A failing run returns -1 and reports every time, so two runs leave exactly two reports,
        // both naming ExecSql and the error class QSqlError.
        QCOMPARE(command.run(args), -1);
        QCOMPARE(command.run(args), -1);
        const QStringList reports = Fake().errorReports();
        QCOMPARE(reports.size(), 2);
        QVERIFY2(reports.first().startsWith(QStringLiteral("函数名：ExecSql\r异常类名：QSqlError")), qPrintable(reports.first()));
        QVERIFY(reports.first().contains(QStringLiteral("\r异常信息：")));
        // The rows of a good statement still go in after them.
        QCOMPARE(ADOHelper::KeptCommand(QStringLiteral(" insert into tb_Payee (Name) values (?) \n")).run({QStringLiteral("甲")}),
                 1);
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from tb_Payee")).toInt(), 1);
    }

    void rowsReadAsTextNumberAndInteger()
    {
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        ADOHelper::KeptCommand insert(QStringLiteral(
            " insert into tb_ReceiptDetail (\"index\", ReceiptNO, Product, Price, Num) values (?, ?, ?, ?, ?) \n"));
        // The A1 rows mix an apostrophe in text, inexact and tiny doubles, a null text and the
        // 32-bit int maximum. The B2 row is there to be left out of the first read and found by
        // the second.
        QCOMPARE(insert.run({7, QStringLiteral("A1"), QStringLiteral("螺丝 'M8'"), 0.1 + 0.2, -1e-7}), 1);
        QCOMPARE(insert.run({2147483647LL, QStringLiteral("A1"), QString(), 123456789.99, 3.0}), 1);
        QCOMPARE(insert.run({1, QStringLiteral("B2"), QStringLiteral("别的"), 1.0, 1.0}), 1);

        ADOHelper::KeptRows rows(QStringLiteral(
            " select \"index\", Product, Price, Num, null from tb_ReceiptDetail where ReceiptNO = ? order by ID \n"));
        QVERIFY(rows.run({QStringLiteral("A1")}));
        QVERIFY(rows.next());
        // integer, text and number each read a column by index from the current row.
        QCOMPARE(rows.integer(0), 7);
        QCOMPARE(rows.text(1), QStringLiteral("螺丝 'M8'"));
        QVERIFY(rows.number(2) == 0.1 + 0.2); // exactly: QCOMPARE would forgive the last digits
        QVERIFY(rows.number(3) == -1e-7);
        // NULL reads as empty text and 0.
        QCOMPARE(rows.text(4), QString());
        QCOMPARE(rows.number(4), 0.0);
        QVERIFY(rows.next());
        QCOMPARE(rows.integer(0), 2147483647LL);
        QCOMPARE(rows.text(1), QString());
        QCOMPARE(rows.number(2), 123456789.99);
        // Num stored as 3.0 reads back as the text "3".
        QCOMPARE(rows.text(3), QStringLiteral("3"));
        // Past the last row, next stays false on repeated calls.
        QVERIFY(!rows.next());
        QVERIFY(!rows.next());

        // Run again, the rows are the new run's only.
        QVERIFY(rows.run({QStringLiteral("B2")}));
        QVERIFY(rows.next());
        QCOMPARE(rows.text(1), QStringLiteral("别的"));
        QVERIFY(!rows.next());
        // A run that matches nothing still succeeds, with no rows.
        QVERIFY(rows.run({QStringLiteral("none")}));
        QVERIFY(!rows.next());
        QVERIFY(Fake().errorReports().isEmpty());

        ADOHelper::KeptRows broken(QStringLiteral(" select Nope from tb_ReceiptDetail where ReceiptNO = ? \n"));
        // The bad column fails at run, not at construction: run is false, next stays false, and
        // the single report names GetQuery.
        QVERIFY(!broken.run({QStringLiteral("A1")}));
        QVERIFY(!broken.next());
        QCOMPARE(Fake().errorReports().size(), 1);
        QVERIFY(Fake().errorReports().first().startsWith(QStringLiteral("函数名：GetQuery\r异常类名：QSqlError")));
    }

    // What a command leaves on the connection lasts as long as it: a new
    // connection prepares anew, and a query not read to its end is no obstacle.
    void outlivesItsConnectionAndUnreadRows()
    {
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        const QString sql = QStringLiteral(" insert into tb_Payee (Name) values (?) \n");
        // A temporary command runs once. A command made after CloseConnections then keeps working
        // after a second close.
        QCOMPARE(ADOHelper::KeptCommand(sql).run({QStringLiteral("甲")}), 1);
        ADOHelper::CloseConnections();
        ADOHelper::KeptCommand insert(sql);
        QCOMPARE(insert.run({QStringLiteral("乙")}), 1);
        ADOHelper::CloseConnections();
        QCOMPARE(insert.run({QStringLiteral("丙")}), 1);
        {
            // half stays open on its first row while the insert runs, and the insert still
            // succeeds.
            QSqlQuery half;
            QVERIFY(ADOHelper::GetQuery(half, QStringLiteral(" select Name from tb_Payee order by ID \n")));
            QVERIFY(half.next());
            QCOMPARE(insert.run({QStringLiteral("丁")}), 1);
        }
        QVERIFY(Fake().errorReports().isEmpty());
        // All four rows arrive in run order, one from each run.
        QCOMPARE(store.column(QStringLiteral("select Name from tb_Payee order by ID")),
                 QStringList({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")}));
    }
};

KPB_REGISTER_TEST(TstADOHelper);
KPB_REGISTER_STORE_TEST(TstKeptStatements);
#include "tst_adohelper.moc"
