#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/DataLocation.h"
#include "core/WindowRegistry.h"
#include "desk/ufrmMain.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/ProgramEnd.h"
#include "maintenance/ufrmDatabaseBackup.h"
#include "maintenance/ufrmDatabaseRestore.h"
#include "maintenance/ufrmHelp.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace MaintenanceTest;
using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;

namespace {
const QDateTime Moment(QDate(2026, 3, 7), QTime(9, 5, 2));
} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Fake().reset();
        WindowRegistry::Clear();
        ProgramEnd::SetHandler([] {});
    }
    void cleanup()
    {
        WindowRegistry::Clear();
        ProgramEnd::SetHandler({});
    }

    void fileName_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("name");
        QTest::newRow("morning") << Moment << QStringLiteral("Data_2026_03_07_09：05：02.bak");
        QTest::newRow("evening, 24-hour clock") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))
                                                << QStringLiteral("Data_2026_12_31_23：59：59.bak");
    }
    // The backup window names the file after the moment and says so in its message line.
    void fileName()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, name);
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        FixedNow now(moment);
        TfrmDatabaseBackup window;

        window.btnBackupClick();

        QCOMPARE(entriesOf(backups.path()), QStringList{name});
        QCOMPARE(window.lblMsg->text(), QStringLiteral("提示：备份数据成功 ") + moment.toString("HH:mm:ss"));
        QString why;
        QVERIFY2(StoreFile::IsSoundStore(backups.filePath(name), &why), qPrintable(why));
    }

    // The folder is created on first use, one level only.
    void createsTheLastFolderLevel()
    {
        TempStore store;
        QTemporaryDir parent;
        FixedNow now(Moment);
        QVERIFY(DatabaseBackup::Backup(store.databaseFile(), parent.filePath("备份"), Moment).ok);
        QCOMPARE(entriesOf(parent.filePath("备份")).size(), 1);
        QVERIFY(!DatabaseBackup::Backup(store.databaseFile(), parent.filePath("a/b"), Moment).ok);
        QVERIFY(!QFileInfo::exists(parent.filePath("a")));
    }

    void secondBackupInTheSameSecondFails()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        FixedNow now(Moment);
        TfrmDatabaseBackup window;
        window.btnBackupClick();
        const QByteArray first = fileBytes(backups.filePath(entriesOf(backups.path()).value(0)));
        QVERIFY(addReceipts(store, QStringLiteral("X"), 3));

        window.btnBackupClick();

        QCOMPARE(window.lblMsg->text(), QStringLiteral("提示：备份数据失败 09:05:02"));
        QCOMPARE(entriesOf(backups.path()).size(), 1); // nothing half-made beside it
        QCOMPARE(fileBytes(backups.filePath(entriesOf(backups.path()).value(0))), first);
        QVERIFY(Fake().messages.isEmpty());
    }

    // Another connection is in the middle of writing: the copy holds the last
    // committed state, passes the integrity check, and the writer goes on.
    void backupWhileAnotherConnectionWrites()
    {
        TempStore store;
        QVERIFY(addReceipts(store, QStringLiteral("C"), 200));
        const qint64 committed = store.scalar("select count(*) from tb_ReceiptMain").toLongLong();
        ADOHelper::CloseConnections();

        StoreFile::Handle writer;
        QVERIFY(writer.open(store.databaseFile(), false, nullptr));
        QVERIFY(writer.exec("BEGIN IMMEDIATE;"
                            "INSERT INTO tb_ReceiptMain (ReceiptNO, ReceiptDate) VALUES ('U1', '2026-03-07');"
                            "DELETE FROM tb_ReceiptMain WHERE ReceiptNO LIKE 'C1%';"
                            "UPDATE tb_User SET RealName = 'half-written';"));

        QTemporaryDir backups;
        const DatabaseBackup::Result result =
            DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QString why;
        QVERIFY2(StoreFile::IsSoundStore(result.file, &why), qPrintable(why));
        QCOMPARE(countIn(result.file, "select count(*) from tb_ReceiptMain"), committed);
        QCOMPARE(countIn(result.file, "select count(*) from tb_User where RealName = 'half-written'"), 0);

        QVERIFY(writer.exec("COMMIT;")); // the backup held nothing back
        QCOMPARE(countIn(store.databaseFile(), "select count(*) from tb_ReceiptMain where ReceiptNO = 'U1'"),
                 1);
    }

    void unusableFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file where the folder should be") << "file";
        QTest::newRow("missing parent, as on a missing drive") << "missing";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("no folder set") << "empty";
    }
    // The failure is told in the window, nothing is left behind, and the close
    // of the main window still ends without a box.
    void unusableFolder()
    {
        QFETCH(QString, kind);
        TempStore store;
        QTemporaryDir root;
        QString folder = root.filePath("backups");
        if (kind == "file") {
            QVERIFY(writeBytes(folder, "not a folder"));
        } else if (kind == "missing") {
            folder = root.filePath("no-such-drive/backups");
        } else if (kind == "read-only") {
            QVERIFY(QDir().mkdir(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
                QSKIP("the user may write into read-only folders here");
        } else {
            folder.clear();
        }
        const QStringList before = entriesOf(root.path());
        useBackupFolder(folder);
        FixedNow now(Moment);
        TfrmDatabaseBackup window;

        window.btnBackupClick();
        QCOMPARE(window.lblMsg->text(), QStringLiteral("提示：备份数据失败 09:05:02"));
        QVERIFY(!window.lblReason->text().isEmpty());

        TfrmMain main;
        main.show();
        GlobalHelper::BackupFolder = folder;
        QVERIFY(main.close());
        QCOMPARE(entriesOf(root.path()), before);
        if (QFileInfo(folder).isDir())
            QCOMPARE(entriesOf(folder), QStringList());
        QCOMPARE(Fake().messages.size(), 0);
        if (kind == "read-only")
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Every close of the main window adds one backup, silently; a run ended by
    // a restore adds none.
    void closingTheMainWindowAddsOneBackup()
    {
        TempStore store;
        QTemporaryDir backups;
        IniHelper::Write(ConfigKeys::DatabaseBackupPath, backups.path());
        GlobalHelper::CurrentPower = GlobalHelper::PowerAdmin;
        FixedNow now(Moment);
        TfrmMain main;
        new TfrmDatabaseBackup(&main);
        main.show(); // loads the folder from the settings

        QVERIFY(main.close());
        QCOMPARE(entriesOf(backups.path()), QStringList{QStringLiteral("Data_2026_03_07_09：05：02.bak")});
        QVERIFY(Fake().messages.isEmpty());
        main.close(); // the application's own closing of windows comes too late for a second one
        QCOMPARE(entriesOf(backups.path()).size(), 1);

        FixedNow later(Moment.addSecs(60));
        TfrmMain ended;
        ended.show();
        ProgramEnd::EndNow();
        ended.close();
        QCOMPARE(entriesOf(backups.path()).size(), 1);
    }

    // Cancelling the chooser changes nothing; a chosen folder is used and stored at once.
    void folderChooser()
    {
        TempStore store;
        QTemporaryDir chosen;
        useBackupFolder(QStringLiteral("/old/folder"));
        TfrmDatabaseBackup window;
        window.show();
        const QByteArray settings = fileBytes(store.configFile());

        window.imgSelectClick();
        QCOMPARE(GlobalHelper::BackupFolder, QStringLiteral("/old/folder"));
        QCOMPARE(window.edtPath->text(), QStringLiteral("/old/folder"));
        QCOMPARE(fileBytes(store.configFile()), settings);

        Fake().folderAnswers.enqueue(chosen.path());
        window.imgSelectClick();
        QCOMPARE(GlobalHelper::BackupFolder, chosen.path());
        QCOMPARE(window.edtPath->text(), chosen.path());
        QCOMPARE(IniHelper::Read(ConfigKeys::DatabaseBackupPath), chosen.path());
        FixedNow now(Moment);
        window.btnBackupClick();
        QCOMPARE(entriesOf(chosen.path()).size(), 1);
    }

    // The backup window tells how many backups there are and how much room they take.
    void listsAndCountsBackups()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        for (int day : {5, 7, 6})
            QVERIFY(DatabaseBackup::Backup(store.databaseFile(), backups.path(),
                                           QDateTime(QDate(2026, 3, day), QTime(9, 5, 2)))
                        .ok);
        QVERIFY(writeBytes(backups.filePath("other.bak"), QByteArray(1000, 'x')));
        {
            QFile other(backups.filePath("other.bak"));
            QVERIFY(other.open(QIODevice::ReadWrite));
            QVERIFY(other.setFileTime(QDateTime(QDate(2026, 3, 6), QTime(12, 0)),
                                      QFileDevice::FileModificationTime));
        }
        QVERIFY(writeBytes(backups.filePath("notes.txt"), "x"));

        const QList<DatabaseBackup::Entry> list = DatabaseBackup::ListBackups(backups.path());
        QStringList names;
        for (const DatabaseBackup::Entry& entry : list)
            names << QFileInfo(entry.file).fileName();
        QCOMPARE(names,
                 QStringList({QStringLiteral("Data_2026_03_07_09：05：02.bak"), QStringLiteral("other.bak"),
                              QStringLiteral("Data_2026_03_06_09：05：02.bak"),
                              QStringLiteral("Data_2026_03_05_09：05：02.bak")}));
        const qint64 storeSize = QFileInfo(store.databaseFile()).size();
        QCOMPARE(list.first().size, storeSize);

        TfrmDatabaseBackup window;
        window.show();
        QVERIFY2(window.lblSummary->text().contains(QStringLiteral("共有 4 个备份文件")),
                 qPrintable(window.lblSummary->text()));
        QVERIFY(window.lblSummary->text().contains(DatabaseBackup::SizeText(3 * storeSize + 1000)));
    }

    void openFolder()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.filePath("not-yet"));
        TfrmDatabaseBackup window;
        window.btnOpenClick();
        QCOMPARE(Fake().texts(Kind::Hint), QStringList{QStringLiteral("尚未备份，目录不存在！")});
        QVERIFY(Fake().openedFolders.isEmpty());

        useBackupFolder(backups.path());
        window.btnOpenClick();
        QCOMPARE(Fake().openedFolders, QStringList{backups.path()});
        QCOMPARE(Fake().messages.size(), 1);

        // Nothing on this desktop can open a folder: a box names it.
        Fake().folderOpens = false;
        window.btnOpenClick();
        const QStringList hints = Fake().texts(Kind::Hint);
        QCOMPARE(hints.size(), 2);
        QVERIFY2(hints.last().contains(QDir::toNativeSeparators(backups.path())), qPrintable(hints.last()));
    }

    // 系统功能 offers the four entries in order; 打开备份目录 opens the folder.
    void systemMenu()
    {
        TempStore store;
        QTemporaryDir backups;
        IniHelper::Write(ConfigKeys::DatabaseBackupPath, backups.path());
        TfrmMain main;
        new TfrmDatabaseBackup(&main);
        new TfrmDatabaseRestore(&main);
        QWidget users;
        WindowRegistry::Register(QStringLiteral("用户管理"), &users);
        main.show();

        QStringList captions;
        QAction* openFolder = nullptr;
        for (QAction* action : main.mnSystem->actions()) {
            if (action->isSeparator())
                continue;
            QVERIFY(action->isVisible());
            captions << action->text();
            if (action->text() == QStringLiteral("打开备份目录"))
                openFolder = action;
        }
        QCOMPARE(captions, QStringList({QStringLiteral("用户管理"), QStringLiteral("备份数据"),
                                        QStringLiteral("还原数据"), QStringLiteral("打开备份目录")}));
        openFolder->trigger();
        QCOMPARE(Fake().openedFolders, QStringList{backups.path()});
        main.mnSystem->actions().at(2)->trigger();
        QVERIFY(WindowRegistry::Find(QStringLiteral("备份数据"))->isVisible());
    }

    // Made before the login, they are adopted by the main window and end with it.
    void windowsMadeBeforeTheLogin()
    {
        TempStore store;
        MaintenanceWindows::CreateBeforeLogin();
        QPointer<QWidget> help = WindowRegistry::Find(QStringLiteral("帮助"));
        QPointer<QWidget> backup = WindowRegistry::Find(QStringLiteral("备份数据"));
        QPointer<QWidget> restore = WindowRegistry::Find(QStringLiteral("还原数据"));
        QVERIFY(qobject_cast<TfrmHelp*>(help.data()));
        QVERIFY(qobject_cast<TfrmDatabaseBackup*>(backup.data()));
        QVERIFY(qobject_cast<TfrmDatabaseRestore*>(restore.data()));
        {
            TfrmMain main;
            MaintenanceWindows::AdoptBy(&main);
            QCOMPARE(backup->parentWidget(), &main);
            QVERIFY(backup->isWindow());
        }
        QVERIFY(!help && !backup && !restore);
        MaintenanceWindows::DestroyRemaining();
    }
};

KPB_REGISTER_TEST(TestBackup);
#include "tst_backup.moc"
