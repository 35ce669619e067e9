#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/DataLocation.h"
#include "core/WindowRegistry.h"
#include "desk/ufrmMain.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/ProgramEnd.h"
#include "maintenance/ufrmDatabaseBackup.h"
#include "maintenance/ufrmDatabaseRestore.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace MaintenanceTest;
using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;

namespace {

const QDateTime Moment(QDate(2026, 3, 7), QTime(9, 5, 2));

// A restore window as an administrator would use it, the answer to the question queued.
struct Restoring
{
    TfrmDatabaseRestore window;
    int ends = 0;

    Restoring(const QString& power, const QString& path, bool yes)
    {
        GlobalHelper::CurrentPower = power;
        ProgramEnd::SetHandler([this] { ++ends; });
        if (yes)
            Fake().yesNoAnswers.enqueue(true);
        window.show();
        window.edtPath->setText(path);
    }
};

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Fake().reset();
        WindowRegistry::Clear();
    }
    void cleanup()
    {
        WindowRegistry::Clear();
        ProgramEnd::SetHandler({});
    }

    void ordinaryUserIsRefusedWithoutAQuestion()
    {
        TempStore store;
        QTemporaryDir backups;
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        const QByteArray before = fileBytes(store.databaseFile());
        FixedNow now(Moment);
        Restoring r(GlobalHelper::PowerUser, backup.file, true);

        r.window.btnRestoreClick();

        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示：只有管理员才能还原数据 09:05:02"));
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
        ADOHelper::CloseConnections();
        const QByteArray before = fileBytes(store.databaseFile());
        Restoring r(GlobalHelper::PowerAdmin, backup.file, false);

        r.window.btnRestoreClick();

        QCOMPARE(Fake().questions, QStringList{TfrmDatabaseRestore::Question});
        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示："));
        QVERIFY(Fake().messages.isEmpty());
        QCOMPARE(r.ends, 0);
        QCOMPARE(fileBytes(store.databaseFile()), before);
    }

    void noFileChosen_data()
    {
        QTest::addColumn<QString>("path");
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
            QVERIFY(writeBytes(bad, goodBytes.left(goodBytes.size() / 2)));
        } else if (kind == "foreign") {
            QVERIFY(writeBytes(bad, QByteArray()));
            StoreFile::Handle other;
            QVERIFY(other.open(bad, false, nullptr));
            QVERIFY(other.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"
                               "CREATE TABLE tb_User (ID INTEGER PRIMARY KEY);"));
        } else {
            // A page of the receipts' number index overwritten with noise.
            QByteArray damaged = goodBytes;
            const qint64 page = countIn(good.file, "select rootpage from sqlite_master "
                                                   "where name = 'ux_ReceiptMain_ReceiptNO'");
            QVERIFY(page > 1);
            const int pageSize = int(countIn(good.file, "pragma page_size"));
            for (int i = 8; i < pageSize; ++i)
                damaged[int((page - 1) * pageSize + i)] = char(i * 31 + 7);
            QVERIFY(writeBytes(bad, damaged));
        }

        ADOHelper::CloseConnections();
        const QByteArray before = fileBytes(store.databaseFile());
        const QStringList dataFolder = entriesOf(store.dataFolder());
        Restoring r(GlobalHelper::PowerAdmin, bad, true);

        r.window.btnRestoreClick();

        QCOMPARE(r.window.lblMsg->text(), QStringLiteral("提示：还原数据失败！"));
        const QStringList errors = Fake().texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(reason), qPrintable(errors.first()));
        QCOMPARE(r.ends, 0);
        QCOMPARE(fileBytes(store.databaseFile()), before);
        QCOMPARE(entriesOf(store.dataFolder()), dataFolder);
        // The program goes on with its store.
        QCOMPARE(store.scalar("select count(*) from tb_ReceiptMain where ReceiptNO like 'R%'").toInt(), 1500);
    }

    // The store is replaced, the replaced one kept until the next start, and
    // the run ends without the backup of the closing main window.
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
        new TfrmDatabaseBackup(&main);
        main.show();
        GlobalHelper::BackupFolder = backups.path();

        Restoring r(GlobalHelper::PowerAdmin, QStringLiteral("  ") + backup.file + QStringLiteral(" "), true);
        r.window.btnRestoreClick();

        QCOMPARE(Fake().texts(Kind::Hint),
                 QStringList{QStringLiteral("提示：还原数据成功，请重新运行程序！")});
        QCOMPARE(r.ends, 1);
        main.close();
        QCOMPARE(entriesOf(backups.path()).size(), 1); // no backup at this close
        QCOMPARE(fileBytes(DatabaseRestore::ReplacedStoreFile()), replaced);
        QCOMPARE(fileBytes(store.databaseFile()), fileBytes(backup.file));
        QCOMPARE(QFile::permissions(store.databaseFile()) & 0x7077, shared); // owner, group, others
        QCOMPARE(entriesOf(store.dataFolder()),
                 QStringList({"Config.ini", "Data.mdb", "Data.mdb.before-restore", "Template"}));

        // The next start opens the restored data and lets the replaced store go.
        QVERIFY(ADOHelper::CheckStore());
        QCOMPARE(store.scalar("select count(*) from tb_ReceiptMain where ReceiptNO like 'BEFORE%'").toInt(),
                 3);
        QCOMPARE(store.scalar("select count(*) from tb_ReceiptMain where ReceiptNO like 'AFTER%'").toInt(),
                 0);
        DatabaseRestore::ForgetReplacedStore();
        QVERIFY(!QFileInfo::exists(DatabaseRestore::ReplacedStoreFile()));
    }

    // The backups of the folder are offered newest first; a pick fills the path box.
    void pickFromTheList()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        QStringList made;
        for (int hour : {8, 10, 9})
            made << DatabaseBackup::Backup(store.databaseFile(), backups.path(),
                                           QDateTime(QDate(2026, 3, 7), QTime(hour, 0)))
                        .file;
        TfrmDatabaseRestore window;
        window.show();

        QCOMPARE(window.sgBackups->rowCount(), 3);
        QCOMPARE(window.sgBackups->item(0, 0)->text(), QStringLiteral("2026-03-07 10:00:00"));
        QCOMPARE(window.sgBackups->item(2, 0)->text(), QStringLiteral("2026-03-07 08:00:00"));
        QCOMPARE(window.sgBackups->item(1, 1)->text(),
                 DatabaseBackup::SizeText(QFileInfo(made.at(2)).size()));
        QVERIFY(window.edtPath->text().isEmpty());
        window.sgBackups->selectRow(1);
        QCOMPARE(window.edtPath->text(), made.at(2));

        Fake().fileAnswers.enqueue(QStringLiteral(" /media/usb/Data_2026_01_01_08：00：00.bak "));
        window.imgSelectClick();
        QCOMPARE(window.edtPath->text(), QStringLiteral("/media/usb/Data_2026_01_01_08：00：00.bak"));
        window.imgSelectClick(); // cancelled: the box keeps its text
        QCOMPARE(window.edtPath->text(), QStringLiteral("/media/usb/Data_2026_01_01_08：00：00.bak"));
    }
};

KPB_REGISTER_TEST(TestRestore);
#include "tst_restore.moc"
