/*
 * Tests the database restore, both through the restore window an administrator uses and through
 * DatabaseRestore::Restore called directly. Most tests build a temporary store, back it up with
 * DatabaseBackup::Backup, then damage, alter or pad that file and close the program's connections
 * before restoring. Each test checks the message label, the fake dialog records, how often the
 * program-end handler ran, and the bytes and listings of the store file and its Data folder. The
 * helpers read a file's schema and rows through StoreFile::Handle, so a restored store can be
 * compared with its backup or with the delivered store.
 */
#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/DataLocation.h"
#include "core/WindowRegistry.h"
#include "desk/ReceiptStore.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/ProgramEnd.h"
#include "maintenance/ufrmDatabaseBackup.h"
#include "maintenance/ufrmDatabaseRestore.h"

#include <QLabel>
#include <QLineEdit>
#include <QStorageInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace MaintenanceTest;
using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;

namespace {

// Fixed instant for backup names and for FixedNow. It gives the 09:05:02 at the end of the
// window's messages, and one hour later it gives the 10:05:02 in the name
// currentStoreIsBackedUpFirst expects.
const QDateTime Moment(QDate(2026, 3, 7), QTime(9, 5, 2));

// A restore window as an administrator would use it, the answer to the question queued.
struct Restoring
{
    TfrmDatabaseRestore window;
    // Number of times the program-end handler ran. Tests expect 1 after a successful restore and 0
    // after any refusal.
    int ends = 0;

    // Sets the session's rights before the window is shown. That is why the PowerUser case is
    // refused even with a yes queued.
    Restoring(const QString& power, const QString& path, bool yes)
    {
        GlobalHelper::CurrentPower = power;
        // The handler captures this, so it must not outlive the object. cleanup replaces it with
        // an empty handler after every test.
        ProgramEnd::SetHandler([this] { ++ends; });
        // With no answer queued, answeringNoChangesNothing expects the restore to stop after its
        // question.
        if (yes)
            Fake().yesNoAnswers.enqueue(true);
        window.show();
        // Set after show, so the test's path replaces whatever the window puts in the box when it
        // opens.
        window.edtPath->setText(path);
    }
};

// The objects of a store file's schema: "type name: sql", sorted.
QStringList schemaOf(const QString& file)
{
    StoreFile::Handle db;
    QStringList objects;
    // A file that cannot be opened yields an empty list.
    if (!db.open(file, true, nullptr))
        return objects;
    sqlite3_stmt* statement = nullptr;
    // Sorting by type and name makes two files with the same objects compare equal whatever order
    // they were created in.
    sqlite3_prepare_v2(db.get(), "select type, name, sql from sqlite_master order by type, name", -1,
                       &statement, nullptr);
    // Automatic indexes have no sql text; the null pointer becomes an empty QString.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        objects
            << QStringLiteral("%1 %2: %3")
                   .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2))));
    }
    sqlite3_finalize(statement);
    return objects;
}

// Every row of the program's tables, column by column, in the order of their keys.
QStringList rowsOf(const QString& file)
{
    StoreFile::Handle db;
    QStringList rows;
    if (!db.open(file, true, nullptr))
        return rows;
    // Only the program's required tables are read, so extra tables such as the notes of a hostile
    // file never reach the comparison.
    for (const QString& table : StoreFile::RequiredTables()) {
        sqlite3_stmt* statement = nullptr;
        // Orders by the first column, the key, so two stores with the same rows in a different
        // physical order give equal lists.
        const QByteArray sql = QStringLiteral("select * from %1 order by 1").arg(table).toUtf8();
        sqlite3_prepare_v2(db.get(), sql.constData(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList values{table};
            // Each value is written as name=value, and a NULL gets a NULL prefix. That way a NULL
            // Name gives "Name=NULL" while an empty string gives "Name=", and the two do not
            // compare equal.
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                values << QString::fromUtf8(sqlite3_column_name(statement, c)) + QLatin1Char('=') +
                              QString::fromUtf8(sqlite3_column_type(statement, c) == SQLITE_NULL ? "NULL"
                                                                                                 : "") +
                              QString::fromUtf8(
                                  reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
            // One entry per row, such as "tb_Remark|ID=1|Name=x", with the table name first so
            // rows of different tables never collide.
            rows << values.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
    }
    return rows;
}

// Runs statements on a file outside the program's connections.
bool alter(const QString& file, const char* sql)
{
    StoreFile::Handle db;
    QString why;
    // The file is opened for writing, and exec may run several statements at once. On failure the
    // SQLite reason is logged, so a failing QVERIFY(alter(...)) shows why.
    if (!db.open(file, false, &why) || !db.exec(sql, &why)) {
        qWarning("%s", qPrintable(why));
        return false;
    }
    return true;
}

// The stages a restore reported, in order, each once.
struct StageLog
{
    QList<StoreFile::Stage> stages;
    // The lambda captures this, so the log must live until Restore returns.
    StoreFile::Progress callback()
    {
        return [this](StoreFile::Stage stage, qint64, qint64) {
            // Repeated progress calls within one stage are collapsed to one entry. A stage that
            // comes back after another is recorded again.
            if (stages.isEmpty() || stages.last() != stage)
                stages << stage;
        };
    }
};

} // namespace

// Qt Test runs init before and cleanup after each private slot, and once per row for slots that
// have a _data companion.
class TestRestore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Clears the queued answers and recorded questions and messages, so one test's dialogs
        // never leak into the next.
        Fake().reset();
        WindowRegistry::Clear();
    }
    void cleanup()
    {
        WindowRegistry::Clear();
        // Drops the handler that captured a Restoring that no longer exists.
        ProgramEnd::SetHandler({});
    }

    void ordinaryUserIsRefusedWithoutAQuestion()
    {
        TempStore store;
        QTemporaryDir backups;
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        const QByteArray before = fileBytes(store.databaseFile());
        // Pins the clock so the refusal message ends in 09:05:02.
        FixedNow now(Moment);
        Restoring r(GlobalHelper::PowerUser, backup.file, true);

        r.window.btnRestoreClick();

        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示：只有管理员才能还原数据 09:05:02"));
        // The rights check comes before the question: a user without rights is never asked.
        QVERIFY(Fake().questions.isEmpty());
        QCOMPARE(r.ends, 0);
        QCOMPARE(fileBytes(store.databaseFile()), before);
    }

    void answeringNoChangesNothing()
    {
        TempStore store;
        QTemporaryDir backups;
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(addReceipts(store, QStringLiteral("N"), 2));
        // Closes the program's connections so the bytes read next are the file on disk the restore
        // would replace.
        ADOHelper::CloseConnections();
        const QByteArray before = fileBytes(store.databaseFile());
        Restoring r(GlobalHelper::PowerAdmin, backup.file, false);

        r.window.btnRestoreClick();

        QCOMPARE(Fake().questions, QStringList{TfrmDatabaseRestore::Question});
        // After a declined question the label shows only the prefix, with no time.
        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示："));
        QVERIFY(Fake().messages.isEmpty());
        QCOMPARE(r.ends, 0);
        QCOMPARE(fileBytes(store.databaseFile()), before);
    }

    void noFileChosen_data()
    {
        QTest::addColumn<QString>("path");
        // A path of blanks counts as no choice, like a missing file or a folder.
        QTest::newRow("empty") << "   ";
        QTest::newRow("missing") << "/no/such/Data_2026_03_07_09：05：02.bak";
        QTest::newRow("a folder") << "/tmp";
    }
    void noFileChosen()
    {
        QFETCH(QString, path);
        TempStore store;
        FixedNow now(Moment);
        Restoring r(GlobalHelper::PowerAdmin, path, true);
        r.window.btnRestoreClick();
        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示：请选择备份文件进行还原 09:05:02"));
        QCOMPARE(r.ends, 0);
    }

    void badFileLeavesTheStoreUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each row names a kind of bad file and a phrase its single error message must contain.
        QTest::newRow("empty file") << "empty" << QStringLiteral("空文件");
        QTest::newRow("text file") << "text" << QStringLiteral("不是数据库文件");
        QTest::newRow("truncated backup") << "truncated" << QStringLiteral("损坏");
        QTest::newRow("another program's store") << "foreign" << QStringLiteral("缺少数据表");
        QTest::newRow("failing integrity check") << "corrupt" << QStringLiteral("完整性检查未通过");
    }
    void badFileLeavesTheStoreUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TempStore store;
        QVERIFY(addReceipts(store, QStringLiteral("R"), 1500)); // pages enough to damage one in the middle
        QTemporaryDir backups;
        const auto good = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(good.ok);
        const QByteArray goodBytes = fileBytes(good.file);
        const QString bad = backups.filePath("bad.bak");

        if (kind == "empty") {
            QVERIFY(writeBytes(bad, QByteArray()));
        } else if (kind == "text") {
            QVERIFY(writeBytes(bad, QStringLiteral("收款收据\r\n第一行\r\n").toUtf8()));
        } else if (kind == "truncated") {
            // Half a backup keeps a valid header but loses pages.
            QVERIFY(writeBytes(bad, goodBytes.left(goodBytes.size() / 2)));
        } else if (kind == "foreign") {
            // An empty file opened as a store becomes a new database with a tb_User table but
            // without the other required tables.
            QVERIFY(writeBytes(bad, QByteArray()));
            StoreFile::Handle other;
            QVERIFY(other.open(bad, false, nullptr));
            QVERIFY(other.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"
                               "CREATE TABLE tb_User (ID INTEGER PRIMARY KEY);"));
        } else {
            // A page of the receipts' number index overwritten with noise.
            QByteArray damaged = goodBytes;
            // Pages are numbered from 1, so the page starts at byte (page - 1) * pageSize; page 5
            // with 4096-byte pages starts at 16384.
            const qint64 page = countIn(good.file, "select rootpage from sqlite_master "
                                                   "where name = 'ux_ReceiptMain_ReceiptNO'");
            // Page 1 holds the file header, so the damaged page must lie beyond it.
            QVERIFY(page > 1);
            const int pageSize = int(countIn(good.file, "pragma page_size"));
            // The rest of the page is filled with a byte pattern that wraps through char; the file
            // still opens, and only the integrity check catches it.
            for (int i = 8; i < pageSize; ++i)
                damaged[int((page - 1) * pageSize + i)] = char(i * 31 + 7);
            QVERIFY(writeBytes(bad, damaged));
        }

        ADOHelper::CloseConnections();
        const QByteArray before = fileBytes(store.databaseFile());
        // A listing before the restore proves afterwards that no temporary or side file was left
        // in Data.
        const QStringList dataFolder = entriesOf(store.dataFolder());
        Restoring r(GlobalHelper::PowerAdmin, bad, true);

        r.window.btnRestoreClick();

        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示：还原数据失败！"));
        const QStringList errors = Fake().texts(Kind::Error);
        // Exactly one error box, not one per failed step.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(reason), qPrintable(errors.first()));
        QCOMPARE(r.ends, 0);
        QCOMPARE(fileBytes(store.databaseFile()), before);
        QCOMPARE(entriesOf(store.dataFolder()), dataFolder);
        // The program goes on with its store.
        QCOMPARE(store.scalar("select count(*) from tb_ReceiptMain where ReceiptNO like 'R%'").toInt(), 1500);
    }

    // The store is replaced, the replaced one kept until a login succeeds on
    // the new one, and the run ends without the backup of the closing main
    // window (the store was backed up before the swap instead).
    void goodRestoreReplacesTheStore()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        QVERIFY(addReceipts(store, QStringLiteral("BEFORE"), 3));
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(backup.ok);
        QVERIFY(addReceipts(store, QStringLiteral("AFTER"), 2));
        const QFile::Permissions shared =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(store.databaseFile(), shared));
        const QByteArray replaced = fileBytes(store.databaseFile());
        TfrmMain main;
        // The backup window lives as a child of the main window; the test expects the main
        // window's close to make no backup after a restore.
        new TfrmDatabaseBackup(&main);
        main.show();
        GlobalHelper::BackupFolder = backups.path();

        // Blanks around the path are trimmed before the file is used.
        Restoring r(GlobalHelper::PowerAdmin, QStringLiteral("  ") + backup.file + QStringLiteral(" "), true);
        r.window.btnRestoreClick();

        QCOMPARE(Fake().texts(Kind::Hint),
                 QStringList{QStringLiteral("提示：还原数据成功，请重新运行程序！")});
        QCOMPARE(r.ends, 1);
        const QStringList afterRestore = entriesOf(backups.path());
        QCOMPARE(afterRestore.size(), 2); // the backup chosen, and the store it replaced
        main.close();
        QCOMPARE(entriesOf(backups.path()), afterRestore); // no backup at this close
        // The replaced store is kept byte for byte until ForgetReplacedStore.
        QCOMPARE(fileBytes(DatabaseRestore::ReplacedStoreFile()), replaced);
        QCOMPARE(rowsOf(store.databaseFile()), rowsOf(backup.file));
        // Masking with 0x7077 keeps the owner, group and other bits and drops the User bits, which
        // depend on who runs the test.
        QCOMPARE(QFile::permissions(store.databaseFile()) & 0x7077, shared); // owner, group, others
        QCOMPARE(
            entriesOf(store.dataFolder()),
            QStringList({"Config.ini", "Data.mdb", "Data.mdb.before-restore", "Data.mdb.lock", "Template"}));

        // The next start opens the restored data; a login lets the replaced store go.
        QVERIFY(ADOHelper::CheckStore());
        QCOMPARE(store.scalar("select count(*) from tb_ReceiptMain where ReceiptNO like 'BEFORE%'").toInt(),
                 3);
        QCOMPARE(store.scalar("select count(*) from tb_ReceiptMain where ReceiptNO like 'AFTER%'").toInt(),
                 0);
        DatabaseRestore::ForgetReplacedStore();
        QVERIFY(!QFileInfo::exists(DatabaseRestore::ReplacedStoreFile()));
    }

    // A restore brings rows, never code: triggers, views, indexes, tables and
    // columns of the chosen file stay behind, and the program's own schema
    // holds the rows.
    void restoreBringsRowsNeverCode()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        QVERIFY(addReceipts(store, QStringLiteral("KEEP"), 3));
        QVERIFY(store.exec(
            QStringLiteral("insert into tb_PayUnit (Name, Phone) values ('青川县木鱼镇', '0839')")));
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(backup.ok);
        // The restore accepts a file whatever its name.
        const QString chosen = backups.filePath("hostile.bak");
        QVERIFY(QFile::rename(backup.file, chosen));
        QVERIFY(
            alter(chosen,
                  "CREATE TRIGGER wipe_users AFTER INSERT ON tb_ReceiptMain BEGIN DELETE FROM tb_User; END;"
                  "CREATE TRIGGER times_ten AFTER INSERT ON tb_ReceiptDetail BEGIN "
                  "  UPDATE tb_ReceiptDetail SET SubTotal = SubTotal * 10, Price = Price * 10 "
                  "  WHERE ID = new.ID; "
                  "  UPDATE tb_ReceiptMain SET TotalMoney = TotalMoney * 10 WHERE ReceiptNO = new.ReceiptNO; "
                  "END;"
                  "CREATE VIEW v_users AS SELECT UserName, PWD FROM tb_User;"
                  "CREATE INDEX ix_extra ON tb_Product (Remark);"
                  "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x');"
                  "ALTER TABLE tb_PayUnit ADD COLUMN Fax TEXT DEFAULT '0838';"));
        // Counted before the restore; the backup came from this same store, so the restored store
        // should hold the same number of users.
        const qint64 users = countIn(store.databaseFile(), "select count(*) from tb_User");
        ADOHelper::CloseConnections();

        Restoring r(GlobalHelper::PowerAdmin, chosen, true);
        r.window.btnRestoreClick();
        QCOMPARE(Fake().texts(Kind::Error), QStringList());
        QCOMPARE(r.ends, 1);

        // The restored store's objects must match the delivered store exactly. The file's trigger,
        // view, index, notes table and Fax column are all absent.
        QCOMPARE(schemaOf(store.databaseFile()),
                 schemaOf(TestSupport::DeliveredDataFolder() + QStringLiteral("/Data.mdb")));
        QCOMPARE(
            countIn(store.databaseFile(), "select count(*) from tb_ReceiptMain where ReceiptNO like 'KEEP%'"),
            3);
        // The row survives even though its table in the file had an extra column.
        QCOMPARE(countIn(store.databaseFile(), "select count(*) from tb_PayUnit where Name = '青川县木鱼镇'"),
                 1);

        // The next receipt is stored as typed, and nobody loses the login.
        Receipt receipt;
        receipt.header.receiptNO = QStringLiteral("AFTER0001");
        receipt.header.date = Moment;
        receipt.header.totalMoney = QStringLiteral("100.00");
        receipt.lines << ReceiptLine{QStringLiteral("螺丝"),  QStringLiteral("个"),     QStringLiteral("2"),
                                     QStringLiteral("50.00"), QStringLiteral("100.00"), QString()};
        // Saving fires inserts on both receipt tables, where the file's triggers sat. Had they
        // come along, TotalMoney would read 1000, SubTotal 1000, Price 500, and tb_User would be
        // empty.
        QCOMPARE(ReceiptStore::SaveNewReceipt(receipt).result, ReceiptStore::SaveResult::Saved);
        QCOMPARE(
            store.scalar("select TotalMoney from tb_ReceiptMain where ReceiptNO = 'AFTER0001'").toDouble(),
            100.0);
        QCOMPARE(
            store.scalar("select SubTotal from tb_ReceiptDetail where ReceiptNO = 'AFTER0001'").toDouble(),
            100.0);
        QCOMPARE(store.scalar("select Price from tb_ReceiptDetail where ReceiptNO = 'AFTER0001'").toDouble(),
                 50.0);
        QCOMPARE(countIn(store.databaseFile(), "select count(*) from tb_User"), users);
    }

    void refusedFile_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("a column missing") << QByteArray("ALTER TABLE tb_ReceiptMain DROP COLUMN TotalMoney;")
                                          << QStringList{"tb_ReceiptMain", "TotalMoney"};
        // The old tb_Payee stays behind as a table named old; the new one lacks Name.
        QTest::newRow("a column of a name table missing")
            << QByteArray(
                   "ALTER TABLE tb_Payee RENAME TO old; CREATE TABLE tb_Payee (ID INTEGER PRIMARY KEY);")
            << QStringList{"tb_Payee", "Name"};
        QTest::newRow("money that is no number")
            << QByteArray("UPDATE tb_ReceiptMain SET TotalMoney = '十元' WHERE ReceiptNO = 'R1';")
            << QStringList{"tb_ReceiptMain", "TotalMoney"};
        // A fractional line position is refused even though SQLite stores it without complaint.
        QTest::newRow("a line position that is no whole number")
            << QByteArray("INSERT INTO tb_ReceiptDetail ([index], ReceiptNO, Price, Num, SubTotal) "
                          "VALUES (1.5, 'R1', 1, 1, 1);")
            << QStringList{"tb_ReceiptDetail", "index"};
        QTest::newRow("a text that is binary")
            << QByteArray("UPDATE tb_User SET RealName = x'00ff';") << QStringList{"tb_User", "RealName"};
        // The recreated table keeps the column but allows NULL in it.
        QTest::newRow("an empty value (NULL)")
            << QByteArray("ALTER TABLE tb_Remark RENAME TO old; "
                          "CREATE TABLE tb_Remark (ID INTEGER PRIMARY KEY, Name TEXT); "
                          "INSERT INTO tb_Remark VALUES (1, NULL);")
            << QStringList{"tb_Remark", "Name"};
        // With the unique index gone, the test expects 'r1' to be refused as a second receipt
        // number R1, so the check ignores letter case.
        QTest::newRow("receipt numbers twice")
            << QByteArray("DROP INDEX ux_ReceiptMain_ReceiptNO; "
                          "INSERT INTO tb_ReceiptMain (ReceiptNO, ReceiptDate) VALUES ('r1', '2026-03-07');")
            << QStringList{"tb_ReceiptMain", "ReceiptNO"};
        // tb_ProductUnit exists by name but as a view; only the table name is expected in the
        // error.
        QTest::newRow("a view in the place of a table")
            << QByteArray(
                   "DROP TABLE tb_ProductUnit; CREATE VIEW tb_ProductUnit AS SELECT 1 AS ID, 'x' AS Name;")
            << QStringList{"tb_ProductUnit"};
    }
    // A file the program cannot take whole is refused with the table and
    // column it stumbled on; the store and the Data folder stay as they were.
    void refusedFile()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QStringList, named);
        TempStore store;
        QVERIFY(addReceipts(store, QStringLiteral("R"), 3));
        QTemporaryDir backups;
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(backup.ok);
        // The change is made to the backup file, not to the store.
        QVERIFY(alter(backup.file, sql.constData()));
        ADOHelper::CloseConnections();
        const QByteArray before = fileBytes(store.databaseFile());
        const QStringList dataFolder = entriesOf(store.dataFolder());

        Restoring r(GlobalHelper::PowerAdmin, backup.file, true);
        r.window.btnRestoreClick();

        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示：还原数据失败！"));
        const QStringList errors = Fake().texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        // Every expected name must appear in the one error text.
        for (const QString& name : named)
            QVERIFY2(errors.first().contains(name), qPrintable(errors.first()));
        QCOMPARE(r.ends, 0);
        QCOMPARE(fileBytes(store.databaseFile()), before);
        QCOMPARE(entriesOf(store.dataFolder()), dataFolder);
    }

    void journalOfTheChosenFile_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rows only in its write-ahead log") << "wal";
        QTest::newRow("a write cut short, its rollback journal beside it") << "rollback";
    }
    // The chosen file is read with its journal, as SQLite would read it in
    // place; nothing appears beside it, and nothing but the store in Data/.
    void journalOfTheChosenFile()
    {
        QFETCH(QString, journal);
        TempStore store;
        // Enough rows that the rollback case's five-page cache must write uncommitted pages into
        // the file itself.
        QVERIFY(addReceipts(store, QStringLiteral("OLD"), 1500));
        ADOHelper::CloseConnections();
        QTemporaryDir source;
        QTemporaryDir chosenFolder;
        const QString original = source.filePath("Data.mdb");
        QVERIFY(QFile::copy(store.databaseFile(), original));
        // Named like a backup, with full-width colons, to match real backup names.
        const QString chosen = chosenFolder.filePath("Data_2026_03_07_09：05：02.bak");
        {
            StoreFile::Handle writer;
            QVERIFY(writer.open(original, false, nullptr));
            if (journal == "wal") {
                // With automatic checkpoints off, the WAL rows and the new RealName exist only in
                // the -wal file.
                QVERIFY(writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                    "INSERT INTO tb_ReceiptMain (ReceiptNO, ReceiptDate) "
                                    "VALUES ('WAL1', '2026-03-07'), ('WAL2', '2026-03-07');"
                                    "UPDATE tb_User SET RealName = '日志中的名字';"));
            } else {
                // A small cache: the uncommitted change spills into the file itself.
                QVERIFY(writer.exec("PRAGMA cache_size = 5; BEGIN;"
                                    "UPDATE tb_ReceiptMain SET PayUnit = '未提交的修改', TotalMoney = 99;"
                                    "DELETE FROM tb_User;"));
            }
            // The pair as a crash or a copy made while the program ran leaves it.
            const QString side = journal == "wal" ? QStringLiteral("-wal") : QStringLiteral("-journal");
            // The side file must hold something, or the case would test nothing.
            QVERIFY(QFileInfo(original + side).size() > 0);
            // Both copies are made while the writer is still open. This keeps the WAL unmerged in
            // one case and the journal hot in the other.
            QVERIFY(QFile::copy(original, chosen));
            QVERIFY(QFile::copy(original + side, chosen + side));
        }
        // Snapshot of the chosen folder to show later that the restore left no -shm or other file
        // beside it and rolled nothing back in place.
        const QStringList besideChosen = entriesOf(chosenFolder.path());
        const QByteArray chosenBytes = fileBytes(chosen);
        QTemporaryDir backups;
        useBackupFolder(backups.path());

        // Called directly, without the window, so no question or rights check is involved.
        const DatabaseRestore::Result result = DatabaseRestore::Restore(chosen);
        QVERIFY2(result.ok, qPrintable(result.reason));

        QCOMPARE(entriesOf(chosenFolder.path()), besideChosen);
        QCOMPARE(fileBytes(chosen), chosenBytes);
        // Only the store and the kept replaced store in Data: no journal or WAL copied beside
        // them.
        QCOMPARE(
            entriesOf(store.dataFolder()),
            QStringList({"Config.ini", "Data.mdb", "Data.mdb.before-restore", "Data.mdb.lock", "Template"}));
        const QString file = store.databaseFile();
        QCOMPARE(countIn(file, "select count(*) from tb_ReceiptMain where ReceiptNO like 'OLD%'"), 1500);
        if (journal == "wal") {
            QCOMPARE(countIn(file, "select count(*) from tb_ReceiptMain where ReceiptNO like 'WAL%'"), 2);
            QCOMPARE(countIn(file, "select count(*) from tb_User where RealName = '日志中的名字'"), 1);
        } else {
            QCOMPARE(countIn(file, "select count(*) from tb_ReceiptMain where PayUnit = '未提交的修改'"), 0);
            // The uncommitted TotalMoney of 99 is undone; all 1500 receipts keep the 10 that
            // addReceipts stored.
            QCOMPARE(countIn(file, "select count(*) from tb_ReceiptMain where TotalMoney = 10"), 1500);
            QCOMPARE(countIn(file, "select count(*) from tb_User where UserName = 'admin'"), 1);
        }
    }

    // A journal beside the chosen file that cannot be read: refused, nothing changed.
    void unreadableJournal()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(backup.ok);
        // WAL mode is recorded in the file, so its -wal is read alongside it.
        QVERIFY(alter(backup.file, "PRAGMA journal_mode = WAL;"));
        QVERIFY(QDir().mkdir(backup.file + QStringLiteral("-wal"))); // unreadable as a file, even for root
        ADOHelper::CloseConnections();
        const QByteArray before = fileBytes(store.databaseFile());
        const QStringList dataFolder = entriesOf(store.dataFolder());

        const DatabaseRestore::Result result = DatabaseRestore::Restore(backup.file);
        QVERIFY(!result.ok);
        // The reason must mention the journal.
        QVERIFY2(result.reason.contains(QStringLiteral("日志")), qPrintable(result.reason));
        QCOMPARE(fileBytes(store.databaseFile()), before);
        QCOMPARE(entriesOf(store.dataFolder()), dataFolder);
    }

    void refusedBeforeAnyWork_data()
    {
        // True writes the first 100 bytes of a real store (the SQLite header size), false a few
        // archive bytes.
        QTest::addColumn<bool>("storeHeader"); // the first bytes are a store's, else an archive's
        QTest::addColumn<qint64>(
            "beyondFree"); // its size: that much more than the disk has free; else 256 MB
        QTest::addColumn<QStringList>("said");
        // -1 means no disk check: a 256 MB file whose first bytes are no database.
        QTest::newRow("a large file that is no database")
            << false << qint64(-1) << QStringList{QStringLiteral("不是数据库文件")};
        // 4 GiB more than the Data folder's disk has free.
        QTest::newRow("more than the disk has room for")
            << true << (qint64(4) << 30)
            << QStringList{QStringLiteral("磁盘空间不足"), QStringLiteral("可用")};
    }
    // A large file is refused from its first bytes, and a file the disk has
    // no room for from its size (with what is needed and what is free):
    // nothing of it is copied anywhere.
    void refusedBeforeAnyWork()
    {
        QFETCH(bool, storeHeader);
        QFETCH(qint64, beyondFree);
        QFETCH(QStringList, said);
        TempStore store;
        QTemporaryDir folder;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        const QString chosen = folder.filePath("Data_2026_03_07_09：05：02.bak");
        {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(storeHeader ? fileBytes(store.databaseFile()).left(100)
                                   : QByteArray("PK\x03\x04 an archive"));
            // Sparse: it takes no room.
            const qint64 size = beyondFree < 0
                                    ? qint64(256) << 20
                                    : QStorageInfo(store.dataFolder()).bytesAvailable() + beyondFree;
            // resize extends the file without writing data; a file system that cannot do this
            // skips the row rather than fill the disk.
            if (!file.resize(size))
                QSKIP("this file system takes no sparse file of that size");
        }
        // The reason must also give the file's size as StoreFile::SizeText writes it.
        if (beyondFree >= 0)
            said << StoreFile::SizeText(QFileInfo(chosen).size());
        ADOHelper::CloseConnections();
        const QStringList dataFolder = entriesOf(store.dataFolder());
        StageLog log;

        const DatabaseRestore::Result result = DatabaseRestore::Restore(chosen, log.callback());

        QVERIFY(!result.ok);
        for (const QString& words : said)
            QVERIFY2(result.reason.contains(words), qPrintable(result.reason));
        // No stage was reported, so the refusal came before any copying or checking.
        QVERIFY(log.stages.isEmpty());
        QCOMPARE(entriesOf(store.dataFolder()), dataFolder);
        // The current store was not backed up either, since the backup folder stays empty.
        QCOMPARE(entriesOf(backups.path()), QStringList());
    }

    // Before the swap the current store goes to the backup folder as an
    // ordinary backup: what this session saved is kept.
    void currentStoreIsBackedUpFirst()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(backup.ok);
        QVERIFY(addReceipts(store, QStringLiteral("SESSION"), 4));
        ADOHelper::CloseConnections();
        // One hour on, so the safety backup is named 10:05:02 and does not collide with the
        // 09:05:02 backup.
        FixedNow now(Moment.addSecs(3600));

        const DatabaseRestore::Result result = DatabaseRestore::Restore(backup.file);
        QVERIFY2(result.ok, qPrintable(result.reason));

        const QString saved = backups.filePath(QStringLiteral("Data_2026_03_07_10：05：02.bak"));
        QCOMPARE(entriesOf(backups.path()),
                 QStringList({QFileInfo(backup.file).fileName(), QFileInfo(saved).fileName()}));
        // The safety backup holds the session's receipts that the restored store lacks.
        QCOMPARE(countIn(saved, "select count(*) from tb_ReceiptMain where ReceiptNO like 'SESSION%'"), 4);
        QCOMPARE(countIn(store.databaseFile(),
                         "select count(*) from tb_ReceiptMain where ReceiptNO like 'SESSION%'"),
                 0);
        QVERIFY(QFileInfo::exists(DatabaseRestore::ReplacedStoreFile()));
    }

    // The backups of the folder are offered newest first; a pick fills the path box.
    void pickFromTheList()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        QStringList made;
        // Made out of order: made.at(2) is the 09:00 backup, which sorts into row 1 between 10:00
        // and 08:00.
        for (int hour : {8, 10, 9})
            made << DatabaseBackup::Backup(store.databaseFile(), backups.path(),
                                           QDateTime(QDate(2026, 3, 7), QTime(hour, 0)))
                        .file;
        TfrmDatabaseRestore window;
        window.show();

        QCOMPARE(window.sgBackups->rowCount(), 3);
        QCOMPARE(window.sgBackups->item(0, 0)->text(), QStringLiteral("2026-03-07 10:00:00"));
        QCOMPARE(window.sgBackups->item(2, 0)->text(), QStringLiteral("2026-03-07 08:00:00"));
        // Column 1 shows the file's size as StoreFile::SizeText writes it.
        QCOMPARE(window.sgBackups->item(1, 1)->text(), StoreFile::SizeText(QFileInfo(made.at(2)).size()));
        QVERIFY(window.edtPath->text().isEmpty());
        // Selecting a row fills the path box with that backup's full path.
        window.sgBackups->selectRow(1);
        QCOMPARE(window.edtPath->text(), made.at(2));

        // The fake file dialog's answer is padded with blanks, and the box must show it trimmed.
        Fake().fileAnswers.enqueue(QStringLiteral(" /media/usb/Data_2026_01_01_08：00：00.bak "));
        window.imgSelectClick();
        QCOMPARE(window.edtPath->text(), QStringLiteral("/media/usb/Data_2026_01_01_08：00：00.bak"));
        window.imgSelectClick(); // cancelled: the box keeps its text
        QCOMPARE(window.edtPath->text(), QStringLiteral("/media/usb/Data_2026_01_01_08：00：00.bak"));
    }
};

KPB_REGISTER_TEST(TestRestore);
#include "tst_restore.moc"
