/*
 * Runs the program's "db" command as a child process against the throwaway server and checks its
 * exit status, its output and the server's contents. Each test starts from the StoreTestCase
 * store. useOtherDatabase can point that store's settings at a fresh database, and runDb closes
 * this process's connections before every run. The refused test is table-driven: a prepare tag
 * picks a setup, a watcher session snapshots the database, and the run must exit with the given
 * status, print nothing on stdout, write one Chinese line on stderr and leave the snapshot
 * unchanged. cleanup closes the watcher first, then the store, then drops any extra database.
 */
#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/IniHelper.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace MaintenanceTest;
using TestSupport::OtherSession;
using TestSupport::TempStore;
using TestSupport::TestServer;

namespace {

// Every table of the database the session is on, with its rows and, for
// the receipts, the sum of their totals: what a refused command must leave.
QStringList contentsOf(OtherSession& session)
{
    // Only the current schema's tables are listed, ordered by name so two snapshots compare as
    // plain lists; the catalog gives unquoted names folded to lower case, which is why the check
    // below looks for "tb_receiptmain".
    const QStringList tables = session.column(QStringLiteral(
        "select table_name from information_schema.tables where table_schema = current_schema() "
        "order by table_name"));
    QStringList contents;
    // Each entry reads like "tb_user=1"; the name is quoted so the folded name is counted as
    // listed.
    for (const QString& table : tables)
        contents << table + QLatin1Char('=') +
                        session.column(QStringLiteral("select count(*) from \"%1\"").arg(table)).value(0);
    // The total is added only when the receipts table exists, so an empty database snapshots as an
    // empty list; coalesce turns the sum of no rows into 0 rather than null.
    if (tables.contains(QStringLiteral("tb_receiptmain")))
        contents << QStringLiteral("total=") +
                        session
                            .column(QStringLiteral("select coalesce(sum(TotalMoney), 0) from tb_ReceiptMain"))
                            .value(0);
    return contents;
}

// Receipts written into the delivered file store (the source of a copy), outside the program.
bool addFileReceipts(const QString& file, const QList<std::pair<QString, double>>& receipts)
{
    // A connection of its own name keeps the program's and the test's default connections
    // untouched; it can be removed at the end only after the inner block has destroyed the last
    // handle to it.
    const QString name = QStringLiteral("db-command-source");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // ok starts as the result of open and every later step is and-ed onto it, so after the
        // first failure nothing more is prepared or run, though the loop still walks the list.
        ok = db.open();
        // Running index of the detail rows across all receipts, 1, 2, 3, …; each receipt gets one
        // detail whose price and subtotal equal its total.
        int line = 0;
        for (const auto& [number, total] : receipts) {
            QSqlQuery q(db);
            // The comma expression binds both values and then uses exec's result as the last
            // operand.
            ok = ok &&
                 q.prepare(QStringLiteral(
                     "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayUnit, "
                     "TotalMoney) values (?, '2026-03-07 09:05:02', '青川县乔庄镇供销社', ?)")) &&
                 (q.addBindValue(number), q.addBindValue(total), q.exec());
            QSqlQuery d(db);
            ok = ok &&
                 d.prepare(
                     QStringLiteral("insert into tb_ReceiptDetail (\"index\", ReceiptNO, Product, Price, "
                                    "Num, SubTotal) values (?, ?, '木耳', ?, 1, ?)")) &&
                 (d.addBindValue(++line), d.addBindValue(number), d.addBindValue(total),
                  d.addBindValue(total), d.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The settings file without one of its sections.
bool removeSection(const QString& config, const QString& section)
{
    QFile file(config);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // With m, ^ matches at each line start, and with s, . spans newlines; the lazy match runs from
    // the header to just before the next header or the end. For example, "[A]\nx=1\n[B]\n" with
    // section A leaves "[B]\n".
    text.remove(QRegularExpression(QStringLiteral("(?ms)^\\[%1\\]\\n.*?(?=^\\[|\\z)").arg(section)));
    return writeBytes(config, text.toUtf8());
}

} // namespace

// "kaipiaobao db": setting up a server store, run as a shop runs it against
// the throwaway server. A refusal is one Chinese line on stderr, a status
// that says its kind, and no change to the server's database.
class TstDatabaseCommand : public TestSupport::StoreTestCase
{
    Q_OBJECT

    std::unique_ptr<OtherSession> watcher;
    // Name of the database made by useOtherDatabase; empty when the test uses the default one, and
    // cleanup drops it only when set.
    QString extraDatabase;

    // Points the store's settings at a database of its own with the given contents.
    void useOtherDatabase(TestServer::Contents contents)
    {
        QString why;
        // An empty name with why filled means the server refused; a failed QVERIFY2 returns from
        // this helper only.
        extraDatabase = TestServer::Get().createDatabase(&why, contents);
        QVERIFY2(!extraDatabase.isEmpty(), qPrintable(why));
        // Closed before the settings are rewritten, so later queries from this process reconnect
        // to the new database.
        ADOHelper::CloseConnections();
        TestServer::Get().writeConfig(store->configFile(), extraDatabase);
    }

    Outcome runDb(const QStringList& args, const QByteArray& input = QByteArray())
    {
        // No connection of this process stays open while the program runs, and later queries here
        // reconnect with the settings as they then stand.
        ADOHelper::CloseConnections();
        return run(*store, QStringList{QStringLiteral("db")} + args, QString(), input);
    }

    // One line of the command on stderr, Chinese first.
    static void checkOneChineseLine(const Outcome& outcome, const QString& said)
    {
        // Empty lines are dropped, so the trailing newline does not count as a second line.
        const QStringList lines = outcome.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), "nothing said");
        const QString lead = QStringLiteral("kaipiaobao db: ");
        QVERIFY2(lines.first().startsWith(lead), qPrintable(outcome.err));
        // A usage mistake may be followed by the usage, in Chinese too; nothing else follows.
        static const QRegularExpression commandWords(
            QStringLiteral("kaipiaobao db (init|copy|password)|--from"));
        static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
        // Each line is copied because remove changes it. For example, "用法：kaipiaobao db copy
        // --from 文件" passes: it names the command, and with the command words taken out no run of
        // three Latin letters is left.
        for (QString line : lines.mid(1)) {
            QVERIFY2(line.contains(QStringLiteral("kaipiaobao db ")) && !line.startsWith(lead),
                     qPrintable(outcome.err));
            QVERIFY2(!line.remove(commandWords).contains(english), qPrintable(outcome.err));
        }
        // The expected fragment is looked for only in the first line, after the program-name
        // prefix.
        const QString text = lines.first().mid(lead.size());
        QVERIFY2(text.contains(said), qPrintable(outcome.err));
        // Chinese from the start, or after the name of what it is about.
        static const QRegularExpression chineseFirst(QStringLiteral("^(Config\\.ini |db [a-z]+ )?\\p{Han}"));
        QVERIFY2(chineseFirst.match(text).hasMatch(), qPrintable(outcome.err));
    }

private slots:
    // Skipped test by test, never in initTestCase: Qt 6.4 carries a skip of
    // initTestCase over to the classes the runner starts after this one.
    void init()
    {
        if (!TestSupport::OnServer())
            QSKIP("the db commands set up a server store: they run in the server run "
                  "(KPB_TEST_STORE=postgresql)");
#ifndef KPB_PROGRAM_FILE
        QSKIP("the program is not at hand");
#endif
        // The base init runs only after both skips, so no store is set up for a skipped row.
        StoreTestCase::init();
        // Reset for every row so cleanup never drops a database left from an earlier row.
        extraDatabase.clear();
    }
    void cleanup()
    {
        // The watcher's session goes first, so none of this process's sessions stays on the
        // database while the store is torn down and the extra database dropped.
        watcher.reset();
        StoreTestCase::cleanup();
        if (!extraDatabase.isEmpty())
            TestServer::Get().dropDatabase(extraDatabase);
    }

    void refused_data()
    {
        // prepare is a tag picking the setup (empty for none). status is the exit code: 2 in these
        // rows for usage mistakes, 3 for settings the program cannot use, and 4 for what the store
        // or the copy refuses.
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        const QStringList init{QStringLiteral("init")};
        const QStringList copy{QStringLiteral("copy"), QStringLiteral("--from"),
                               QStringLiteral("Data/Data.mdb")};
        // The default server database already holds the program's 11 tables, a count the message
        // must state.
        QTest::newRow("init on the program's tables")
            << QString() << init << 4 << QStringLiteral("中已有 11 个数据表，没有做任何改动");
        QTest::newRow("init beside another program's table")
            << QStringLiteral("foreign table") << init << 4
            << QStringLiteral("中已有 1 个数据表，没有做任何改动");
        QTest::newRow("copy into a store holding receipts")
            << QStringLiteral("server receipt") << copy << 4 << QStringLiteral("已有 1 张收据，没有复制");
        // The insert into tb_PrintSetting is made to fail; the unchanged snapshot then shows the
        // tables written before it did not stay.
        QTest::newRow("copy failing at the last table")
            << QStringLiteral("last table fails") << copy << 4
            << QStringLiteral("无法写入服务器上的数据表 tb_PrintSetting：");
        // 4096 bytes of 'x' in place of the file store.
        QTest::newRow("copy of a file that is no store")
            << QStringLiteral("foreign file") << copy << 4 << QStringLiteral("Data.mdb");
        QTest::newRow("copy of a missing file")
            << QString()
            << QStringList{QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("无.mdb")} << 4
            << QStringLiteral("找不到本地数据库文件");
        QTest::newRow("init on an unknown kind")
            << QStringLiteral("kind oracle") << init << 3 << QStringLiteral("oracle");
        QTest::newRow("copy on an unknown kind")
            << QStringLiteral("kind oracle") << copy << 3 << QStringLiteral("oracle");
        QTest::newRow("init on the file store")
            << QStringLiteral("kind access") << init << 3 << QStringLiteral("不是 postgresql");
        QTest::newRow("init without the server section")
            << QStringLiteral("no section") << init << 3 << QStringLiteral("没有设置数据库名 Database");
        QTest::newRow("copy without the server section")
            << QStringLiteral("no section") << copy << 3 << QStringLiteral("没有设置数据库名 Database");
        // 70000 is past 65535, the largest port.
        QTest::newRow("init with a port out of range")
            << QStringLiteral("DataSource=shop:70000") << init << 3 << QStringLiteral("不在 1 到 65535 之间");
        QTest::newRow("init with an unknown SslMode")
            << QStringLiteral("SslMode=sometimes") << init << 3 << QStringLiteral("“sometimes”不认识");
        QTest::newRow("init on a database that is not there")
            << QStringLiteral("Database=kpb_none") << init << 3 << QStringLiteral("服务器上没有这个数据库");
        QTest::newRow("init with an argument")
            << QString() << QStringList{QStringLiteral("init"), QStringLiteral("now")} << 2
            << QStringLiteral("不接受参数 now");
        QTest::newRow("copy without a file")
            << QString() << QStringList{QStringLiteral("copy")} << 2 << QStringLiteral("缺少 --from");
        QTest::newRow("unknown command") << QString() << QStringList{QStringLiteral("drop")} << 2
                                         << QStringLiteral("不认识的命令 db drop");
    }
    void refused()
    {
        QFETCH(QString, prepare);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        // Changes to the data come before the snapshot so that they are part of it; settings edits
        // come after it.
        if (prepare == QLatin1String("foreign table")) {
            useOtherDatabase(TestServer::Contents::Nothing);
            // Runs against the new empty database, leaving one table the program does not own.
            QVERIFY(store->exec(QStringLiteral("create table stock (id integer)")));
        } else if (prepare == QLatin1String("server receipt")) {
            // One server receipt with prefix "S" makes the store non-empty; one file receipt gives
            // the copy something to copy.
            QVERIFY(addReceipts(*store, QStringLiteral("S"), 1));
            QVERIFY(addFileReceipts(store->databaseFile(), {{QStringLiteral("F1"), 10.5}}));
        } else if (prepare == QLatin1String("last table fails")) {
            QVERIFY(addFileReceipts(store->databaseFile(),
                                    {{QStringLiteral("F1"), 10.5}, {QStringLiteral("F2"), 2}}));
            QVERIFY(store->failInsert(QStringLiteral("copy_fault"), QStringLiteral("tb_PrintSetting"),
                                      QString(), QStringLiteral("打印设置写入中断")));
        } else if (prepare == QLatin1String("foreign file")) {
            // Overwrites the file store with bytes no database reader accepts.
            QVERIFY(writeBytes(store->databaseFile(), QByteArray(4096, 'x')));
        }
        // What the database holds, seen from a session of its own that the
        // settings below do not touch.
        watcher = std::make_unique<OtherSession>(QStringLiteral("db-command-watcher"));
        QVERIFY2(watcher->isOpen(), qPrintable(watcher->problem()));
        const QStringList before = contentsOf(*watcher);
        if (prepare.startsWith(QLatin1String("kind "))) {
            // mid(5) drops "kind ", so "kind oracle" writes "oracle" as the database kind.
            IniHelper::WriteIniString(ConfigKeys::SectionMain,
                                      QString::fromLatin1(ConfigKeys::DatabaseKind.name), prepare.mid(5),
                                      store->configFile());
        } else if (prepare == QLatin1String("no section")) {
            QVERIFY(removeSection(store->configFile(), ConfigKeys::SectionPostgreSQL));
        } else if (prepare.contains(QLatin1Char('='))) {
            // "DataSource=shop:70000" splits at the first '=' into key DataSource and value
            // "shop:70000"; section 1 onward keeps any later '=' in the value.
            IniHelper::WriteIniString(ConfigKeys::SectionPostgreSQL, prepare.section(QLatin1Char('='), 0, 0),
                                      prepare.section(QLatin1Char('='), 1), store->configFile());
        }

        const Outcome outcome = runDb(args);
        QCOMPARE(outcome.status, status);
        QVERIFY2(outcome.out.isEmpty(), qPrintable(outcome.out));
        checkOneChineseLine(outcome, said);
        // The refused command must leave every table's row count, and the receipt total, as they
        // were.
        QCOMPARE(contentsOf(*watcher), before);
    }

    void initMakesTheTablesOfAnEmptyDatabase()
    {
        useOtherDatabase(TestServer::Contents::Nothing);
        const Outcome outcome = runDb({QStringLiteral("init")});
        QCOMPARE(outcome.status, 0);
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
        // The server is named by the test server's socket folder, the database by the name it was
        // created with.
        QCOMPARE(outcome.out, QStringLiteral("已在数据库服务器“%1”上的数据库“%2”中建立数据表。\n")
                                  .arg(TestServer::Get().socketFolder(), extraDatabase));
        QString reason;
        // Checked in this process through the settings useOtherDatabase wrote.
        QVERIFY2(ADOHelper::CheckStore(&reason), qPrintable(reason));
        // The seed holds exactly one user.
        QCOMPARE(store->column(QStringLiteral("select UserName from tb_User")),
                 QStringList{QStringLiteral("admin")});
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from tb_ReceiptMain")).toInt(), 0);
        // The keys go on after the seed rows.
        QVERIFY(store->exec(QStringLiteral("insert into tb_User (UserName) values ('clerk')")));
    }

    // A good file store copied: both sides counted and summed, and equal;
    // the server holds what the file held.
    void copyOfAGoodStoreCountsBothSides()
    {
        const QList<std::pair<QString, double>> receipts{
            {QStringLiteral("F1"), 12.5}, {QStringLiteral("F2"), 100.25}, {QStringLiteral("F3"), 0.05}};
        QVERIFY(addFileReceipts(store->databaseFile(), receipts));
        // The file's product count is read before the copy; both columns of the product row must
        // show it.
        const qint64 fileProducts = countIn(store->databaseFile(), "select count(*) from tb_Product");
        const Outcome outcome =
            runDb({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("Data/Data.mdb")});
        QCOMPARE(outcome.status, 0);
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
        const QStringList lines = outcome.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A header, 11 table rows, the total line and the closing message.
        QCOMPARE(lines.size(), 1 + 11 + 1 + 1);
        QCOMPARE(lines.first(), QStringLiteral("数据表\t本地数据库\t数据库服务器"));
        QCOMPARE(lines.at(1), QStringLiteral("收据（tb_ReceiptMain）\t3\t3"));
        QCOMPARE(lines.at(2), QStringLiteral("收据明细（tb_ReceiptDetail）\t3\t3"));
        QCOMPARE(lines.at(4), QStringLiteral("产品（tb_Product）\t%1\t%1").arg(fileProducts));
        // Every table row has three cells, and the server count equals the file count.
        for (const QString& line : lines.mid(1, 11)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            QCOMPARE(cells.size(), 3);
            QCOMPARE(cells.at(2), cells.at(1));
        }
        // 12.5 + 100.25 + 0.05 = 112.80, shown with two decimals on both sides.
        QCOMPARE(lines.at(12), QStringLiteral("总金额合计\t112.80\t112.80"));
        QVERIFY2(lines.at(13).startsWith(QStringLiteral("已把“")), qPrintable(lines.at(13)));

        QCOMPARE(store->column(QStringLiteral("select ReceiptNO from tb_ReceiptMain order by ReceiptNO")),
                 (QStringList{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")}));
        // QCOMPARE on doubles compares fuzzily, so the sum need not be bit-exact.
        QCOMPARE(store->scalar(QStringLiteral("select sum(TotalMoney) from tb_ReceiptMain")).toDouble(),
                 112.8);
        // New rows take keys after the copied ones.
        QVERIFY(addReceipts(*store, QStringLiteral("N"), 1));
    }

    void password_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // A colon and a backslash must come through; said stays empty because no error is
        // expected.
        QTest::newRow("written") << QStringList() << QByteArray("s3cret:pass\\word\n") << 0 << QString();
        // Empty standard input is a usage mistake, status 2.
        QTest::newRow("nothing read") << QStringList() << QByteArray() << 2 << QStringLiteral("没有读到密码");
        QTest::newRow("beyond ASCII")
            << QStringList() << QByteArray("密码\n") << 2 << QStringLiteral("只能由英文字母、数字和符号组成");
        // A password given as an argument is refused even when standard input holds one too.
        QTest::newRow("given as an argument")
            << QStringList{QStringLiteral("secret")} << QByteArray("secret\n") << 2
            << QStringLiteral("不接受参数 secret");
    }
    void password()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, said);
        const Outcome outcome = runDb(QStringList{QStringLiteral("password")} + args, input);
        QCOMPARE(outcome.status, status);
        // A refusal puts nothing on stdout.
        if (status != 0) {
            QVERIFY(outcome.out.isEmpty());
            checkOneChineseLine(outcome, said);
            return;
        }
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
        QVERIFY(outcome.out.startsWith(QStringLiteral("Password=")) &&
                outcome.out.endsWith(QLatin1Char('\n')));
        // mid(9) skips the nine characters of "Password=", and trimmed drops the newline.
        const QString written = outcome.out.mid(9).trimmed();
        QVERIFY(!written.contains(QStringLiteral("s3cret")));
        // Decrypting with the key read from the settings must give back the typed password without
        // its newline.
        QCOMPARE(ADOHelper::DecryptString(written, IniHelper::Read(ConfigKeys::ConnPasswordKey)),
                 QString::fromUtf8(input).trimmed());
    }
};

// Registers the class with the store test runner.
KPB_REGISTER_STORE_TEST(TstDatabaseCommand);
#include "tst_dbcommand.moc"
