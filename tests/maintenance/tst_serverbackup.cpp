/*
 * Tests two layers of the server store's backup. The first is the reader that filters pg_restore's
 * plain-text output down to rows of the program's own tables. The second is the full backup and
 * restore through pg_dump archives. The reader takes one line at a time through take(), which
 * yields an event or a refusal reason, and is closed with finish(). The server tests fill a store,
 * take an archive with DatabaseBackup::Backup, change or damage things, call
 * DatabaseRestore::Restore and compare row snapshots. Restore first saves the current store, and
 * GlobalHelper::BackupFolder points that saved backup into the test's folder; cleanup clears the
 * setting after each test.
 */
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/IniHelper.h"
#include "core/GlobalHelper.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/ServerDump.h"
#include "maintenance/ufrmDatabaseBackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::TempStore;

namespace {

// What a restore must bring back exactly: every row of the tables a test touches.
QStringList snapshot(TempStore& store)
{
    // Each row is flattened to one string joined by '|', ordered by ID, with the four tables in a
    // fixed order. Any row a restore drops, adds or alters therefore changes the list.
    QStringList rows;
    rows << store.column(QStringLiteral("select ID || '|' || ReceiptNO || '|' || PayUnit || '|' || Remark || '|' || "
                                        "TotalMoney from tb_ReceiptMain order by ID"));
    rows << store.column(QStringLiteral("select ID || '|' || ReceiptNO || '|' || Product || '|' || SubTotal "
                                        "from tb_ReceiptDetail order by ID"));
    rows << store.column(QStringLiteral("select ID || '|' || Name from tb_Payee order by ID"));
    rows << store.column(QStringLiteral("select ID || '|' || UserName from tb_User order by ID"));
    return rows;
}

// Inserts a header row and one detail row that share the receipt number; the detail's Product
// reuses the payer text. Because of &&, the detail is not inserted when the header insert fails,
// and the result is false if either fails.
bool addReceipt(TempStore& store, const QString& number, const QString& payer, const QString& remark, double total)
{
    return store.exec(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayUnit, TotalMoney, "
                                     "TotalMoneyBig, Remark) values (?, '2016-07-06', ?, ?, '', ?)"),
                      {number, payer, total, remark}) &&
           store.exec(QStringLiteral("insert into tb_ReceiptDetail (ReceiptNO, Product, SubTotal) values (?, ?, ?)"),
                      {number, payer, total});
}

} // namespace

// The reading of what pg_restore writes of an archive: rows of the
// program's tables and columns only, in the program's order.
class TstServerDumpReader : public QObject
{
    Q_OBJECT

private:
    // Builds the column map the reader is given: every required table in lower case with id and
    // name. tb_payunit is then given id, name and phone, which is the column order rows must be
    // handed on in. insert replaces any entry already under that key.
    static QHash<QString, QStringList> tables()
    {
        QHash<QString, QStringList> all;
        for (const QString& table : StoreFile::RequiredTables())
            all.insert(table.toLower(), {QStringLiteral("id"), QStringLiteral("name")});
        all.insert(QStringLiteral("tb_payunit"),
                   {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("phone")});
        return all;
    }
    // Every program table but tb_PayUnit, empty.
    static QStringList otherTables()
    {
        // Adds one empty COPY block (a header, then the "\." terminator) per required table other
        // than tb_PayUnit, so finish() sees those tables present. The comparison ignores case.
        QStringList lines;
        for (const QString& table : StoreFile::RequiredTables()) {
            if (table.compare(QLatin1String("tb_PayUnit"), Qt::CaseInsensitive) != 0)
                lines << QStringLiteral("COPY public.%1 (id, name) FROM stdin;").arg(table.toLower())
                      << QStringLiteral("\\.");
        }
        return lines;
    }

private slots:
    void readsRowsOfTheProgramOnly_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("rows");  // tb_payunit's, as handed on
        QTest::addColumn<QString>("refusal");   // empty: read to the end

        const QString head = QStringLiteral("COPY public.tb_payunit (id, name, phone) FROM stdin;");
        QTest::newRow("rows, escapes kept for the server")
            << QStringList{QStringLiteral("SET client_encoding = 'UTF8';"), head, QStringLiteral("1\t乔庄供销社\t0839"),
                           QStringLiteral("2\ta\\tb\\\\c\t\\N\\x"), QStringLiteral("\\.")}
            << QStringList{QStringLiteral("1\t乔庄供销社\t0839"), QStringLiteral("2\ta\\tb\\\\c\t\\N\\x")} << QString();
        // Columns are matched by name without regard to case or quotes. "secret" is not in the map
        // and is dropped, and the rest are reordered to id, name, phone, so "0839\tx\t供销社\t7"
        // comes out as "7\t供销社\t0839".
        QTest::newRow("columns of its own dropped, order of the program")
            << QStringList{QStringLiteral("COPY public.tb_payunit (phone, secret, \"Name\", id) FROM stdin;"),
                           QStringLiteral("0839\tx\t供销社\t7"), QStringLiteral("\\.")}
            << QStringList{QStringLiteral("7\t供销社\t0839")} << QString();
        // Everything inside a block for an unknown table is skipped up to its terminator,
        // including a line that looks like a tb_payunit header. That line is therefore neither
        // taken as a header nor counted as a second appearance.
        QTest::newRow("a table of another program is passed over, fake header and all")
            << QStringList{QStringLiteral("COPY public.evil (a) FROM stdin;"), head, QStringLiteral("9\tx\ty"),
                           QStringLiteral("\\."), head, QStringLiteral("1\t好\t1"), QStringLiteral("\\.")}
            << QStringList{QStringLiteral("1\t好\t1")} << QString();
        // Statements outside COPY blocks are neither handed on nor refused.
        QTest::newRow("statements are never taken")
            << QStringList{QStringLiteral("DROP TABLE tb_payunit;"), QStringLiteral("CREATE FUNCTION f() ..."),
                           head, QStringLiteral("1\t好\t1"), QStringLiteral("\\.")}
            << QStringList{QStringLiteral("1\t好\t1")} << QString();
        // The remaining rows each expect a refusal. The cases are: a header lacking a mapped
        // column, \N in a mapped column, a row with fewer values than the header, a table's second
        // header, a client encoding other than UTF8, input ending inside a block, and required
        // tables absent.
        QTest::newRow("a column missing")
            << QStringList{QStringLiteral("COPY public.tb_payunit (id, name) FROM stdin;")} << QStringList()
            << QStringLiteral("缺少 phone 列");
        QTest::newRow("an empty value")
            << QStringList{head, QStringLiteral("1\t\\N\t1")} << QStringList() << QStringLiteral("name 列为空值");
        QTest::newRow("too few values")
            << QStringList{head, QStringLiteral("1\t好")} << QStringList() << QStringLiteral("有 2 个值，应有 3 个");
        QTest::newRow("the same table twice")
            << QStringList{head, QStringLiteral("\\."), head} << QStringList() << QStringLiteral("出现了两次");
        QTest::newRow("another encoding")
            << QStringList{QStringLiteral("SET client_encoding = 'LATIN1';")} << QStringList()
            << QStringLiteral("LATIN1");
        // The row before the cut has already been handed on when the refusal comes. It comes from
        // finish(), because no terminator closed the block.
        QTest::newRow("stops halfway")
            << QStringList{head, QStringLiteral("1\t好\t1")} << QStringList{QStringLiteral("1\t好\t1")}
            << QStringLiteral("不完整");
        // For this row the other tables are not prepended, so finish() refuses for the tables that
        // never appeared.
        QTest::newRow("a table missing")
            << QStringList{QStringLiteral("COPY public.tb_payunit (id, name, phone) FROM stdin;"), QStringLiteral("\\.")}
            << QStringList() << QStringLiteral("没有数据表");
    }
    void readsRowsOfTheProgramOnly()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, rows);
        QFETCH(QString, refusal);
        // The other tables are there, empty, unless the row is about a missing one.
        if (QString::fromLatin1(QTest::currentDataTag()) != QLatin1String("a table missing"))
            lines = otherTables() + lines;
        ServerDump::RowReader reader(tables());
        QStringList handedOn;
        QString why;
        bool ok = true;
        // Stops at the first refused line and collects only Row events of tb_payunit. finish()
        // runs only when every line was accepted, so it never overwrites the reason a take() gave.
        for (const QString& line : std::as_const(lines)) {
            ServerDump::RowReader::Event event;
            ok = reader.take(line.toUtf8(), &event, &why);
            if (!ok)
                break;
            if (event.kind == ServerDump::RowReader::Event::Row && event.table == QLatin1String("tb_payunit"))
                handedOn << QString::fromUtf8(event.row);
        }
        if (ok)
            ok = reader.finish(&why);
        QCOMPARE(handedOn, rows);
        if (refusal.isEmpty()) {
            QVERIFY2(ok, qPrintable(why));
            // rowsOf counts the rows handed on for a table, so it must match the rows expected for
            // tb_payunit.
            QCOMPARE(reader.rowsOf(QStringLiteral("tb_payunit")), qint64(rows.size()));
        } else {
            QVERIFY(!ok);
            QVERIFY2(why.contains(refusal), qPrintable(why));
        }
    }
};

// Backup and restore of the server store through the server's own archives.
class TstServerBackup : public QObject
{
    Q_OBJECT

private slots:
    // Skips the whole class when no test server is available. init then skips each test when the
    // store under test is not on the server.
    void initTestCase() { KPB_SKIP_WITHOUT_SERVER(); }
    void init()
    {
        if (!TestSupport::OnServer())
            QSKIP("only a server store is backed up by pg_dump");
    }
    // Restores set this folder, so it is cleared after each test to keep it from reaching the
    // next.
    void cleanup() { GlobalHelper::BackupFolder.clear(); }

    void backupAndRestoreBringBackTheRows()
    {
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        // Values that COPY's text form has to escape come back as they were.
        QVERIFY(addReceipt(store, QStringLiteral("NO001"), QStringLiteral("乔庄供销社"),
                           QStringLiteral("第一行\n\t第二行 \\ 完"), 1234.5));
        QVERIFY(addReceipt(store, QStringLiteral("NO002"), QStringLiteral("利州建材"), QString(), 0.01));
        QVERIFY(store.exec(QStringLiteral("insert into tb_Payee (Name) values ('张三')")));
        const QStringList before = snapshot(store);

        QTemporaryDir folder;
        // A fixed moment makes the archive's file name predictable; the name uses full-width
        // colons in the time part.
        const QDateTime now(QDate(2016, 7, 6), QTime(9, 5, 2));
        const DatabaseBackup::Result backup = DatabaseBackup::Backup(QString(), folder.path(), now);
        QVERIFY2(backup.ok, qPrintable(backup.reason));
        QCOMPARE(QFileInfo(backup.file).fileName(), QStringLiteral("Data_2016_07_06_09：05：02.dump"));
        QVERIFY(ServerDump::IsArchive(backup.file));
        // The same moment taken as Kind::Automatic differs only by the automatic suffix, so both
        // files exist side by side.
        const DatabaseBackup::Result automatic =
            DatabaseBackup::Backup(QString(), folder.path(), now, {}, DatabaseBackup::Kind::Automatic);
        QVERIFY2(automatic.ok, qPrintable(automatic.reason));
        QCOMPARE(QFileInfo(automatic.file).fileName(), QStringLiteral("Data_2016_07_06_09：05：02_自动.dump"));
        const QList<DatabaseBackup::Entry> listed = DatabaseBackup::ListBackups(folder.path());
        QCOMPARE(listed.size(), 2);
        // ListBackups returns both files and puts the automatic one first.
        QCOMPARE(listed.at(0).kind, DatabaseBackup::Kind::Automatic);

        // Work after the backup: gone after the restore, but kept in the backup the restore takes first.
        QVERIFY(addReceipt(store, QStringLiteral("NO003"), QStringLiteral("后来"), QString(), 9));
        QVERIFY(store.exec(QStringLiteral("delete from tb_Payee")));
        const QStringList changed = snapshot(store);

        // Points the backup that the restore takes before replacing the data into the temporary
        // folder.
        GlobalHelper::BackupFolder = folder.path();
        const DatabaseRestore::Result restored = DatabaseRestore::Restore(backup.file);
        QVERIFY2(restored.ok, qPrintable(restored.reason));
        QCOMPARE(snapshot(store), before);
        // The backup taken before the restore is itself a server archive.
        QVERIFY(QFileInfo(restored.savedBackup).fileName().endsWith(QLatin1String(".dump")));

        // The server's counters go on after the restored keys.
        QVERIFY(addReceipt(store, QStringLiteral("NO004"), QStringLiteral("新"), QString(), 1));
        // The new receipt's ID must exceed every restored ID, so the restore moved the server's ID
        // counters past the restored keys.
        QVERIFY(store.scalar(QStringLiteral("select ID from tb_ReceiptMain where ReceiptNO = 'NO004'")).toLongLong() >
                store.scalar(QStringLiteral("select max(ID) from tb_ReceiptMain where ReceiptNO <> 'NO004'"))
                    .toLongLong());

        // The backup taken before the restore holds the work the restore replaced.
        const DatabaseRestore::Result back = DatabaseRestore::Restore(restored.savedBackup);
        QVERIFY2(back.ok, qPrintable(back.reason));
        QCOMPARE(snapshot(store), changed);
        // Neither restore may have produced an error report through the fake UI.
        QVERIFY(TestSupport::Fake().errorReports().isEmpty());
    }

    // The close of the main window backs up the server as it backs up the
    // file, and thins out the older automatic backups by the same rule.
    void closingTheMainWindowBacksUpTheServer()
    {
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        QTemporaryDir backups;
        // Keeps only the newest automatic backup, with no extra days or months kept, so each close
        // leaves at most one automatic backup in this folder.
        IniHelper::Write(ConfigKeys::DatabaseBackupPath, backups.path());
        DatabaseBackup::Retention rule;
        rule.newest = 1;
        rule.days = 0;
        rule.months = 0;
        rule.store();
        const QDateTime first(QDate(2026, 3, 7), QTime(9, 5, 2));
        // Closes a main window twice, the second time one minute after the first, each under a
        // fixed clock. The later backup is the only one the rule keeps.
        for (const QDateTime& moment : {first, first.addSecs(60)}) {
            TestSupport::FixedNow now(moment);
            TfrmMain main;
            // The backup form is parented to the main window and destroyed with it.
            new TfrmDatabaseBackup(&main);
            main.show();
            QVERIFY(main.close());
        }
        QCOMPARE(QDir(backups.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("Data_2026_03_07_09：06：02_自动.dump")});
        // Neither close may have shown a message.
        QVERIFY(TestSupport::Fake().messages.isEmpty());
    }

    // An archive may hold whatever its maker put in the database; only the
    // rows of the program's tables come back.
    void restoreBringsRowsNeverCode()
    {
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        QVERIFY(store.exec(QStringLiteral("insert into tb_Payee (Name) values ('留下')")));
        // Plants things an archive may carry beyond the program's rows: a foreign table, an extra
        // column with a default, and a trigger on tb_Remark whose body inserts into that table.
        // All of them end up in the archive.
        QVERIFY(store.exec(QStringLiteral("create table evil (note text)")));
        QVERIFY(store.exec(QStringLiteral("insert into evil values ('x')")));
        QVERIFY(store.exec(QStringLiteral("alter table tb_Payee add column Hidden text default 'h'")));
        QVERIFY(store.runBeforeInsert(QStringLiteral("planted"), QStringLiteral("tb_Remark"), QString(),
                                      QStringLiteral("insert into evil values ('fired')")));
        QTemporaryDir folder;
        const DatabaseBackup::Result backup =
            DatabaseBackup::Backup(QString(), folder.path(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        QVERIFY2(backup.ok, qPrintable(backup.reason));

        // Removes everything planted and empties tb_Payee before restoring, so anything found
        // afterwards came from the archive.
        QVERIFY(store.dropTrigger(QStringLiteral("planted"), QStringLiteral("tb_Remark")));
        QVERIFY(store.exec(QStringLiteral("drop table evil")));
        QVERIFY(store.exec(QStringLiteral("alter table tb_Payee drop column Hidden")));
        QVERIFY(store.exec(QStringLiteral("delete from tb_Payee")));
        // Counts the functions in the public schema now, so the restore can be shown to add none.
        const qint64 functions = store.scalar(QStringLiteral("select count(*) from pg_proc p join pg_namespace n "
                                                             "on n.oid = p.pronamespace where n.nspname = 'public'"))
                                     .toLongLong();

        GlobalHelper::BackupFolder = folder.path();
        const DatabaseRestore::Result restored = DatabaseRestore::Restore(backup.file);
        QVERIFY2(restored.ok, qPrintable(restored.reason));
        // Only the payee row comes back. The foreign table, the extra column and the user trigger
        // stay absent, and the function count is unchanged.
        QCOMPARE(store.column(QStringLiteral("select Name from tb_Payee")), QStringList{QStringLiteral("留下")});
        QVERIFY(store.scalar(QStringLiteral("select to_regclass('evil') is null")).toBool());
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from information_schema.columns "
                                             "where table_name = 'tb_payee' and column_name = 'hidden'"))
                     .toInt(),
                 0);
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from pg_trigger where not tgisinternal")).toInt(), 0);
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from pg_proc p join pg_namespace n "
                                             "on n.oid = p.pronamespace where n.nspname = 'public'"))
                     .toLongLong(),
                 functions);
    }

    void restoreRefusesWhatIsNoArchiveOfTheProgram_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a backup of the store file") << "bak" << "*.bak";
        QTest::newRow("text") << "text" << "不是数据库服务器的备份文件";
        QTest::newRow("an archive cut short") << "cut" << "已损坏";
        QTest::newRow("a value the column cannot take") << "value" << "不能使用的值";
    }
    void restoreRefusesWhatIsNoArchiveOfTheProgram()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TempStore store;
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        QVERIFY(addReceipt(store, QStringLiteral("NO001"), QStringLiteral("乔庄"), QString(), 5));
        QTemporaryDir folder, elsewhere;
        // The refused file lies outside the backup folder but carries the name a server backup
        // would have.
        const QString file = elsewhere.filePath(QStringLiteral("Data_2020_01_02_03：04：05.dump"));
        if (kind == QLatin1String("bak")) {
            // A copy of the delivered data file under a .dump name, which must be refused with a
            // reason naming *.bak.
            QVERIFY(QFile::copy(TestSupport::DeliveredDataFolder() + QStringLiteral("/Data.mdb"), file));
        } else if (kind == QLatin1String("text")) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Plain COPY text that is not an archive.
            out.write("COPY tb_Payee (ID, Name) FROM stdin;\n1\tx\n\\.\n");
        } else {
            if (kind == QLatin1String("value")) {
                // Text in a money column: the archive is sound, the value is not.
                QVERIFY(store.exec(QStringLiteral("alter table tb_ReceiptDetail alter column SubTotal type text")));
                QVERIFY(store.exec(QStringLiteral("update tb_ReceiptDetail set SubTotal = '五元'")));
            }
            const DatabaseBackup::Result made =
                DatabaseBackup::Backup(QString(), folder.path(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
            QVERIFY2(made.ok, qPrintable(made.reason));
            if (kind == QLatin1String("value")) {
                QVERIFY(store.exec(QStringLiteral("update tb_ReceiptDetail set SubTotal = '5'")));
                QVERIFY(store.exec(QStringLiteral("alter table tb_ReceiptDetail alter column SubTotal type double "
                                                  "precision using SubTotal::double precision")));
            }
            QFile in(made.file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray bytes = in.readAll();
            // Truncates the archive to half its bytes.
            if (kind == QLatin1String("cut"))
                bytes.truncate(bytes.size() / 2);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            // The archive is removed from the backup folder, so the folder is empty before the
            // restore and the final count sees only what the restore wrote.
            QVERIFY(QFile::remove(made.file));
        }
        QVERIFY(store.exec(QStringLiteral("insert into tb_Payee (Name) values ('留下')")));
        const QStringList before = snapshot(store);

        GlobalHelper::BackupFolder = folder.path();
        const DatabaseRestore::Result restored = DatabaseRestore::Restore(file);
        QVERIFY(!restored.ok);
        QVERIFY2(restored.reason.contains(reason), qPrintable(restored.reason));
        // A refused restore leaves every row as it was and writes no backup of the store into the
        // folder.
        QCOMPARE(snapshot(store), before);
        // Refused before anything was done: no backup of the store was needed.
        QCOMPARE(DatabaseBackup::ListBackups(folder.path()).size(), 0);
    }
};

KPB_REGISTER_TEST(TstServerDumpReader);
KPB_REGISTER_STORE_TEST(TstServerBackup);
#include "tst_serverbackup.moc"
