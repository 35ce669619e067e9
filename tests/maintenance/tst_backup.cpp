/*
 * Tests the database backup feature from end to end: the manual backup of the backup window, the
 * automatic backup made when the main window closes, the thinning of old automatic backups, the
 * cleanup of leftover temporary files, and how the backup folder is read from the settings and
 * chosen. Each test builds a throwaway store with TempStore, points the settings and the session
 * at a temporary folder, pins the clock with FixedNow, and then drives the real windows and
 * DatabaseBackup calls. Boxes, opened folders and chooser answers pass through Fake, which init
 * resets, so tests can assert on what a user would have seen. Backup files are checked by name, by
 * integrity through StoreFile, and by row counts read over a separate handle.
 */
#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/DataLocation.h"
#include "core/WindowRegistry.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/ProgramEnd.h"
#include "maintenance/ProgramStart.h"
#include "maintenance/ufrmDatabaseBackup.h"
#include "maintenance/ufrmDatabaseRestore.h"
#include "maintenance/ufrmHelp.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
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
// The pinned moment most tests run at. Its stamp appears in file names as 2026_03_07_09：05：02,
// with full-width colons, while messages show 09:05:02.
const QDateTime Moment(QDate(2026, 3, 7), QTime(9, 5, 2));
} // namespace

// Each slot runs between init and cleanup, so windows, registrations and end handlers never carry
// over from one test to the next.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Clears queued chooser answers, recorded boxes and opened folders left by the previous
        // test.
        Fake().reset();
        WindowRegistry::Clear();
        // A do-nothing end handler, so tests that end the program, for example through
        // ProgramEnd::EndNow, do not stop the test run itself.
        ProgramEnd::SetHandler([] {});
    }
    void cleanup()
    {
        WindowRegistry::Clear();
        // Puts back an empty handler once the test is done, so the no-op handler does not outlive
        // the test.
        ProgramEnd::SetHandler({});
    }

    void fileName_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("name");
        // Expected name: Data_, then year_month_day_hour：minute：second with full-width colons,
        // then .bak.
        QTest::newRow("morning") << Moment << QStringLiteral("Data_2026_03_07_09：05：02.bak");
        // 23:59:59 stays 23 in the name, so the stamp must use the 24-hour clock.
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
        // Both the settings and the session folder are set, so the window finds the folder
        // whichever one it reads.
        useBackupFolder(backups.path());
        // Pins the clock for this scope, so the file name and the time in the message are known in
        // advance.
        FixedNow now(moment);
        TfrmDatabaseBackup window;

        window.btnBackupClick();

        // Exactly one entry, so the click left no temporary or side file behind.
        QCOMPARE(entriesOf(backups.path()), QStringList{name});
        QCOMPARE(window.lblMsg->text(), QStringLiteral("提示：备份数据成功 ") + moment.toString("HH:mm:ss"));
        QString why;
        // The copy must open as a sound store; why carries the reason into the failure message.
        QVERIFY2(StoreFile::IsSoundStore(backups.filePath(name), &why), qPrintable(why));
    }

    // The folder is created on first use, one level only.
    void createsTheLastFolderLevel()
    {
        TempStore store;
        QTemporaryDir parent;
        FixedNow now(Moment);
        // The last level, 备份, does not exist yet and is created by Backup.
        QVERIFY(DatabaseBackup::Backup(store.databaseFile(), parent.filePath("备份"), Moment).ok);
        QCOMPARE(entriesOf(parent.filePath("备份")).size(), 1);
        // Two levels are missing here, so Backup fails instead of creating both; the next check
        // proves that not even the first level was made.
        QVERIFY(!DatabaseBackup::Backup(store.databaseFile(), parent.filePath("a/b"), Moment).ok);
        QVERIFY(!QFileInfo::exists(parent.filePath("a")));
    }

    // Two backups in one second (two desks sharing the folder, or two
    // clicks): the second takes the next free name, and both are kept.
    void sameSecondTakesTheNextFreeName()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        FixedNow now(Moment);
        TfrmDatabaseBackup window;
        // A shown main window is needed for the close-time backups. Showing it reloads the folder
        // from the settings, so the session folder is set again right after.
        TfrmMain main;
        main.show();
        GlobalHelper::BackupFolder = backups.path();

        window.btnBackupClick();
        // Three receipts are committed between the two clicks, so the second file can be told
        // apart from the first by its row count.
        QVERIFY(addReceipts(store, QStringLiteral("X"), 3));
        window.btnBackupClick();
        // The second click in the same second still reports success.
        QCOMPARE(window.lblMsg->text(), QStringLiteral("提示：备份数据成功 09:05:02"));
        // Called twice with no window. Each call adds an automatic backup with the _自动 mark, and
        // the second one takes the next free name.
        TfrmDatabaseBackup::BackupOnClose(nullptr);
        TfrmDatabaseBackup::BackupOnClose(nullptr);

        // Sorted by name: '(' sorts before '.', so each (2) name comes before its plain one.
        QCOMPARE(entriesOf(backups.path()),
                 QStringList({QStringLiteral("Data_2026_03_07_09：05：02(2).bak"),
                              QStringLiteral("Data_2026_03_07_09：05：02.bak"),
                              QStringLiteral("Data_2026_03_07_09：05：02_自动(2).bak"),
                              QStringLiteral("Data_2026_03_07_09：05：02_自动.bak")}));
        // The first manual backup was made before the receipts were added, so it holds none of
        // them.
        QCOMPARE(countIn(backups.filePath("Data_2026_03_07_09：05：02.bak"),
                         "select count(*) from tb_ReceiptMain"),
                 0);
        QCOMPARE(countIn(backups.filePath("Data_2026_03_07_09：05：02(2).bak"),
                         "select count(*) from tb_ReceiptMain"),
                 3);
        for (const QString& name : entriesOf(backups.path())) {
            QString why;
            QVERIFY2(StoreFile::IsSoundStore(backups.filePath(name), &why), qPrintable(why));
        }
        // Every backup here, the close ones included, ends without any box.
        QVERIFY(Fake().messages.isEmpty());
    }

    // Another connection is in the middle of writing: the copy holds the last
    // committed state, passes the integrity check, and the writer goes on.
    void backupWhileAnotherConnectionWrites()
    {
        TempStore store;
        // 200 receipts are committed through the program's connection; the count read back is the
        // committed state the copy must match.
        QVERIFY(addReceipts(store, QStringLiteral("C"), 200));
        const qint64 committed = store.scalar("select count(*) from tb_ReceiptMain").toLongLong();
        // Closes the program's connections, so the raw handle below is the only connection writing
        // the file.
        ADOHelper::CloseConnections();

        StoreFile::Handle writer;
        QVERIFY(writer.open(store.databaseFile(), false, nullptr));
        // BEGIN IMMEDIATE takes the write lock, and the three statements stay uncommitted: one
        // insert, a delete of every C1… receipt and an update of every user.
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
        // The copy shows the committed count, not that count plus U1 minus the deleted C1 rows, so
        // nothing of the open transaction got in.
        QCOMPARE(countIn(result.file, "select count(*) from tb_ReceiptMain"), committed);
        QCOMPARE(countIn(result.file, "select count(*) from tb_User where RealName = 'half-written'"), 0);

        // Committing after the backup proves the backup left no lock that blocks the writer.
        QVERIFY(writer.exec("COMMIT;")); // the backup held nothing back
        QCOMPARE(countIn(store.databaseFile(), "select count(*) from tb_ReceiptMain where ReceiptNO = 'U1'"),
                 1);
    }

    void unusableFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        // Each row pairs a broken folder with a phrase that the first line of the reason must
        // contain.
        QTest::newRow("a file where the folder should be") << "file" << QStringLiteral("不是文件夹");
        QTest::newRow("missing parent, as on a missing drive")
            << "missing" << QStringLiteral("文件或文件夹不存在");
        QTest::newRow("read-only folder") << "read-only" << QStringLiteral("没有访问权限");
        // An empty setting is reported as a missing folder setting instead of being tried as a
        // path.
        QTest::newRow("no folder set") << "empty" << QStringLiteral("没有设置备份目录");
    }
    // The failure is told in the window, nothing is left behind, and the close
    // of the main window still ends without a box.
    void unusableFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        TempStore store;
        QTemporaryDir root;
        QString folder = root.filePath("backups");
        if (kind == "file") {
            // A plain file takes the folder's name, so the path exists but is not a folder.
            QVERIFY(writeBytes(folder, "not a folder"));
        } else if (kind == "missing") {
            // Two levels are missing, and only the last level is ever created, so this path cannot
            // be made.
            folder = root.filePath("no-such-drive/backups");
        } else if (kind == "read-only") {
            QVERIFY(QDir().mkdir(folder));
            // The owner may read and search the folder but not write into it.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            // A user who can still write here, such as the superuser, would make the backup
            // succeed, so the row is skipped.
            if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
                QSKIP("the user may write into read-only folders here");
        } else {
            folder.clear();
        }
        // Snapshot of the root, used later to show that neither the click nor the close left any
        // file behind.
        const QStringList before = entriesOf(root.path());
        useBackupFolder(folder);
        FixedNow now(Moment);
        TfrmDatabaseBackup window;

        window.btnBackupClick();
        QCOMPARE(window.lblMsg->text(), QStringLiteral("提示：备份数据失败 09:05:02"));
        // A Chinese reason first; the system's own words may follow on a line of their own.
        QVERIFY2(window.lblReason->text().split(QLatin1Char('\r')).first().contains(said),
                 qPrintable(window.lblReason->text()));

        TfrmMain main;
        main.show();
        // Set again after show, which loads the folder from the settings, so the close uses the
        // same broken folder.
        GlobalHelper::BackupFolder = folder;
        // The close still goes through; a failed close backup must not keep the program from
        // ending.
        QVERIFY(main.close());
        QCOMPARE(entriesOf(root.path()), before);
        // In the read-only row the folder exists, and it must stay empty.
        if (QFileInfo(folder).isDir())
            QCOMPARE(entriesOf(folder), QStringList());
        // No box at all: the click reports through the window's labels, and the close stays
        // silent.
        QCOMPARE(Fake().messages.size(), 0);
        // Gives back write permission, so the temporary folder can be removed when root goes out
        // of scope.
        if (kind == "read-only")
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Every close of the main window adds one backup, silently; a run ended by
    // a restore adds none.
    void closingTheMainWindowAddsOneBackup()
    {
        TempStore store;
        QTemporaryDir backups;
        // Only the settings are written here; main.show fills in the session folder.
        IniHelper::Write(ConfigKeys::DatabaseBackupPath, backups.path());
        GlobalHelper::CurrentPower = GlobalHelper::PowerAdmin;
        FixedNow now(Moment);
        TfrmMain main;
        // Owned by main and deleted with it.
        new TfrmDatabaseBackup(&main);
        main.show(); // loads the folder from the settings

        // The close returns true and leaves exactly one file, with the _自动 mark.
        QVERIFY(main.close());
        QCOMPARE(entriesOf(backups.path()),
                 QStringList{QStringLiteral("Data_2026_03_07_09：05：02_自动.bak")});
        QVERIFY(Fake().messages.isEmpty());
        // A second close of the same window adds nothing.
        main.close(); // the application's own closing of windows comes too late for a second one
        QCOMPARE(entriesOf(backups.path()).size(), 1);

        // A minute later, so any new backup would get a name of its own and would show up in the
        // count.
        FixedNow later(Moment.addSecs(60));
        TfrmMain ended;
        ended.show();
        // Marks the run as ended, as a restore does, so the close that follows must not make a
        // backup.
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
        // Raw bytes of the settings file, used later to show that the cancelled chooser wrote
        // nothing.
        const QByteArray settings = fileBytes(store.configFile());

        // No answer is queued, so the fake chooser returns as if the user cancelled.
        window.imgSelectClick();
        QCOMPARE(GlobalHelper::BackupFolder, QStringLiteral("/old/folder"));
        QCOMPARE(window.edtPath->text(), QStringLiteral("/old/folder"));
        QCOMPARE(fileBytes(store.configFile()), settings);

        // Queues the folder that the next chooser call returns.
        Fake().folderAnswers.enqueue(chosen.path());
        window.imgSelectClick();
        QCOMPARE(GlobalHelper::BackupFolder, chosen.path());
        QCOMPARE(window.edtPath->text(), chosen.path());
        // The choice is written to the settings at once, not when the window closes.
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
        // The three days are backed up out of order, so the list order cannot come from the order
        // of creation.
        for (int day : {5, 7, 6})
            QVERIFY(DatabaseBackup::Backup(store.databaseFile(), backups.path(),
                                           QDateTime(QDate(2026, 3, day), QTime(9, 5, 2)))
                        .ok);
        // A foreign .bak file still counts as a backup. Its modification time of 6 March 12:00
        // places it between the backups of 7 and 6 March.
        QVERIFY(writeBytes(backups.filePath("other.bak"), QByteArray(1000, 'x')));
        {
            QFile other(backups.filePath("other.bak"));
            QVERIFY(other.open(QIODevice::ReadWrite));
            QVERIFY(other.setFileTime(QDateTime(QDate(2026, 3, 6), QTime(12, 0)),
                                      QFileDevice::FileModificationTime));
        }
        // A file that is not .bak, left out of both the list and the summary.
        QVERIFY(writeBytes(backups.filePath("notes.txt"), "x"));

        const QList<DatabaseBackup::Entry> list = DatabaseBackup::ListBackups(backups.path());
        QStringList names;
        for (const DatabaseBackup::Entry& entry : list)
            names << QFileInfo(entry.file).fileName();
        // Newest first. The three Data files were all written just now, so they are ordered by the
        // moment in their names; other.bak is ordered by its modification time.
        QCOMPARE(names,
                 QStringList({QStringLiteral("Data_2026_03_07_09：05：02.bak"), QStringLiteral("other.bak"),
                              QStringLiteral("Data_2026_03_06_09：05：02.bak"),
                              QStringLiteral("Data_2026_03_05_09：05：02.bak")}));
        const qint64 storeSize = QFileInfo(store.databaseFile()).size();
        // Each entry's size is the file's size on disk, and a fresh backup of an unchanged store
        // is as large as the store.
        QCOMPARE(list.first().size, storeSize);

        TfrmDatabaseBackup window;
        window.show();
        QVERIFY2(window.lblSummary->text().contains(QStringLiteral("共有 4 个备份文件")),
                 qPrintable(window.lblSummary->text()));
        // The four files are the three store copies and the 1000-byte file, summed and then
        // formatted by StoreFile::SizeText.
        QVERIFY(window.lblSummary->text().contains(StoreFile::SizeText(3 * storeSize + 1000)));
    }

    void openFolder()
    {
        TempStore store;
        QTemporaryDir backups;
        // The folder does not exist yet, so the button says so in a hint box and opens nothing.
        useBackupFolder(backups.filePath("not-yet"));
        TfrmDatabaseBackup window;
        window.btnOpenClick();
        QCOMPARE(Fake().texts(Kind::Hint), QStringList{QStringLiteral("尚未备份，目录不存在！")});
        QVERIFY(Fake().openedFolders.isEmpty());

        useBackupFolder(backups.path());
        window.btnOpenClick();
        // The folder now exists and is handed to the desktop to open.
        QCOMPARE(Fake().openedFolders, QStringList{backups.path()});
        // Still only the hint box from the first click, so a successful open shows no box.
        QCOMPARE(Fake().messages.size(), 1);

        // Nothing on this desktop can open a folder: a box names it.
        Fake().folderOpens = false;
        window.btnOpenClick();
        const QStringList hints = Fake().texts(Kind::Hint);
        QCOMPARE(hints.size(), 2);
        // The box names the folder with native separators, so the user can open it by hand.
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
        // Registered under 用户管理, so the menu lists that entry first.
        QWidget users;
        WindowRegistry::Register(QStringLiteral("用户管理"), &users);
        main.show();

        QStringList captions;
        QAction* openFolder = nullptr;
        // Separators are skipped, and every other entry must be visible.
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
        // The index counts separators too; the check below proves it reaches the 备份数据 entry and
        // shows that window.
        main.mnSystem->actions().at(2)->trigger();
        QVERIFY(WindowRegistry::Find(QStringLiteral("备份数据"))->isVisible());
    }

    void automaticBackupsAreThinnedOut_data()
    {
        QTest::addColumn<QStringList>(
            "rule"); // newest, days, months as Config.ini holds them; empty: defaults
        QTest::addColumn<QList<QDateTime>>("automatic");
        QTest::addColumn<QList<QDateTime>>("kept"); // besides the one the close takes
        // Each automatic backup is taken on the hour, so the names differ by hour.
        const auto at = [](int year, int month, int day, int hour) {
            return QDateTime(QDate(year, month, day), QTime(hour, 0));
        };

        // A close every evening for fifteen months, and three earlier today.
        QList<QDateTime> daily;
        // A backup every evening at 18:00, from 1 December 2024 up to 6 March 2026.
        for (QDate day(2024, 12, 1); day < Moment.date(); day = day.addDays(1))
            daily << QDateTime(day, QTime(18, 0));
        // Three earlier closes today, all before the moment of 09:05:02.
        daily << at(2026, 3, 7, 7) << at(2026, 3, 7, 8) << at(2026, 3, 7, 9);
        // Today's three stay among the newest ten, together with the new backup the close itself
        // makes.
        QList<QDateTime> kept{at(2026, 3, 7, 7), at(2026, 3, 7, 8), at(2026, 3, 7, 9)};
        // The newest ten with the new one, each day of the last thirty (6 February on), each month of the
        // last twelve.
        for (QDate day(2026, 2, 6); day < Moment.date(); day = day.addDays(1))
            kept << QDateTime(day, QTime(18, 0));
        // Months 4 to 13 count on from January 2025. For 13 the year is 2025 + 12/12 = 2026 and
        // the month is 12 % 12 + 1 = 1, so the range runs from April 2025 to January 2026.
        for (int month = 4; month <= 13; ++month) {
            const QDate first(2025 + (month - 1) / 12, (month - 1) % 12 + 1, 1);
            // The kept backup of each month is the one from its last evening, the newest in that
            // month. February and March 2026 are already covered by the daily rule.
            kept << QDateTime(first.addDays(first.daysInMonth() - 1), QTime(18, 0));
        }
        QTest::newRow("the rule as delivered") << QStringList() << daily << kept;

        // Newest two: the new backup and 7 March 8:00. Three days: 7, 6 and 5 March, each keeping
        // its latest, so 6 March 20:00 stays and 6 March 10:00 goes. Two months: March, and
        // February, whose latest backup of 27 February stays; 4 March, 10 February and 31 January
        // go.
        QTest::newRow("two, three days, two months")
            << QStringList{"2", "3", "2"}
            << QList<QDateTime>{at(2026, 3, 7, 8),   at(2026, 3, 6, 20), at(2026, 3, 6, 10),
                                at(2026, 3, 5, 10),  at(2026, 3, 4, 10), at(2026, 2, 27, 10),
                                at(2026, 2, 10, 10), at(2026, 1, 31, 10)}
            << QList<QDateTime>{at(2026, 3, 7, 8), at(2026, 3, 6, 20), at(2026, 3, 5, 10),
                                at(2026, 2, 27, 10)};
        // With only the newest kept, 7 March 8:00 and the year-old backup are removed.
        QTest::newRow("only the newest one")
            << QStringList{"1", "0", "0"}
            << QList<QDateTime>{at(2026, 3, 7, 8), at(2025, 3, 6, 20), at(2026, 3, 8, 10)}
            << QList<QDateTime>{at(2026, 3, 8, 10)}; // dated after now: a clock set wrong, not an old backup
    }
    // The close of the main window thins out the automatic backups by the
    // rule; manual backups and files of other names are never touched, and
    // the 备份 button removes nothing.
    void automaticBackupsAreThinnedOut()
    {
        QFETCH(QStringList, rule);
        QFETCH(QList<QDateTime>, automatic);
        QFETCH(QList<QDateTime>, kept);
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        // An empty rule leaves these keys out of Config.ini, so the defaults apply.
        if (!rule.isEmpty()) {
            IniHelper::WriteIniString("Main", "AutoBackupKeepNewest", rule.at(0));
            IniHelper::WriteIniString("Main", "AutoBackupKeepDays", rule.at(1));
            IniHelper::WriteIniString("Main", "AutoBackupKeepMonths", rule.at(2));
        }
        const QString autoName = QStringLiteral("Data_%1_自动.bak");
        for (const QDateTime& when : automatic)
            QVERIFY(writeBytes(backups.filePath(autoName.arg(DatabaseBackup::TimeStamp(when))), "x"));
        // These are manual names, a (2) duplicate, a wrong extension, an impossible date of 30
        // February, a Latin mark and foreign names; none of them may be removed.
        const QStringList others{QStringLiteral("Data_2025_01_15_12：00：00.bak"),
                                 QStringLiteral("Data_2025_01_15_12：00：00(2).bak"),
                                 QStringLiteral("Data_2024_06_01_08：00：00.bak"),
                                 QStringLiteral("Data_2024_06_01_08：00：00_自动.bak.txt"),
                                 QStringLiteral("Data_2024_02_30_08：00：00_自动.bak"),
                                 QStringLiteral("Data_2024_06_01_08：00：00_auto.bak"),
                                 QStringLiteral("收据备份.bak"),
                                 QStringLiteral("notes.txt")};
        for (const QString& name : others)
            QVERIFY(writeBytes(backups.filePath(name), "x"));
        QStringList expected = others;
        for (const QDateTime& when : kept)
            expected << autoName.arg(DatabaseBackup::TimeStamp(when));
        // The backup the close itself makes always stays.
        expected << autoName.arg(DatabaseBackup::TimeStamp(Moment));

        FixedNow now(Moment);
        TfrmMain main;
        auto* window = new TfrmDatabaseBackup(&main);
        main.show();
        // Made before the close; as a manual backup it is left alone by the thinning.
        window->btnBackupClick(); // a manual backup removes nothing
        const QString manual = QFileInfo(DatabaseBackup::BackupFileName(backups.path(), Moment)).fileName();
        // One more file than before and none gone, so the click removed nothing.
        QCOMPARE(entriesOf(backups.path()).size(), automatic.size() + others.size() + 1);
        QVERIFY(main.close());

        // The manual backup joins the expected names after the close; the list is sorted because
        // entriesOf returns names in order.
        expected << manual;
        expected.sort();
        QCOMPARE(entriesOf(backups.path()), expected);
    }

    // The rule is shown and set in the backup window and kept in Config.ini.
    void retentionIsSetInTheWindow()
    {
        TempStore store;
        TfrmDatabaseBackup window;
        window.show();
        // With nothing in Config.ini the defaults are ten newest, thirty days and twelve months.
        QCOMPARE(window.spnKeepNewest->value(), 10);
        QCOMPARE(window.spnKeepDays->value(), 30);
        QCOMPARE(window.spnKeepMonths->value(), 12);

        // Each change is written to Config.ini at once, as the reads just below show.
        window.spnKeepNewest->setValue(5);
        window.spnKeepDays->setValue(0);
        window.spnKeepMonths->setValue(24);
        QCOMPARE(IniHelper::ReadIniString("Main", "AutoBackupKeepNewest", QString()), QStringLiteral("5"));
        QCOMPARE(IniHelper::ReadIniString("Main", "AutoBackupKeepDays", QString()), QStringLiteral("0"));
        QCOMPARE(IniHelper::ReadIniString("Main", "AutoBackupKeepMonths", QString()), QStringLiteral("24"));

        IniHelper::WriteIniString("Main", "AutoBackupKeepNewest", "0"); // at least one always stays
        window.hide();
        // Showing the window again reads the settings anew: the stored 0 shows as 1, and the
        // months value comes back as 24.
        window.show();
        QCOMPARE(window.spnKeepNewest->value(), 1);
        QCOMPARE(window.spnKeepMonths->value(), 24);
    }

    // What crashed backups and restores left is counted in the backup window,
    // then removed by the next backup or start: only the program's own names,
    // and none that a running copy is still writing.
    void leftovers()
    {
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        IniHelper::Write(ConfigKeys::DatabaseBackupPath, backups.path());
        // Temporary names from interrupted backups: a dot, the backup stem, a six-letter token and
        // .part, with their -journal files.
        const QStringList left{
            QStringLiteral(".Data_2026_03_06_18：00：00.AbCdEf.part"),
            QStringLiteral(".Data_2026_03_06_18：00：00_自动.x1Y2z3.part"),
            QStringLiteral(".Data_2026_03_06_18：00：00_自动.x1Y2z3.part-journal"),
            QStringLiteral(".Data_2026_03_05_18：00：00.QwErTy.part-journal"), // its part already gone
        };
        // Restore leftovers in the store's Data folder, with and without the leading dot,
        // including -wal and -shm files.
        const QStringList leftInData{
            QStringLiteral("Data.mdb.restore.AbCdEf.part"),
            QStringLiteral("Data.mdb.restore.AbCdEf.part-wal"),
            QStringLiteral("Data.mdb.restore.AbCdEf.part-shm"),
            QStringLiteral(".Data.mdb.restore.Zz9Yy8.part"),
            QStringLiteral(".Data.mdb.source.Zz9Yy8.part"),
        };
        // Names close to the pattern that do not match it, so they must survive every cleanup.
        const QStringList alike{
            QStringLiteral(".Data_2026_03_06_18：00：00.AbCdEf.part.bak"),
            QStringLiteral("Data_2026_03_06_18：00：00.AbCdEf.part"),
            QStringLiteral(".Data_yesterday.AbCdEf.part"),
            QStringLiteral("收据.part"),
        };
        for (const QString& name : left + alike)
            QVERIFY(writeBytes(backups.filePath(name), QByteArray(1000, 'x')));
        for (const QString& name : leftInData)
            QVERIFY(writeBytes(store.dataFolder() + QLatin1Char('/') + name, QByteArray(1000, 'x')));
        const QStringList dataBefore = entriesOf(store.dataFolder());
        // One being written right now by another copy of the program.
        StoreFile::PartFile running;
        // A part file that another copy of the program is writing right now; it must be neither
        // counted nor removed.
        QVERIFY(running.create(backups.path(), QStringLiteral(".Data_2026_03_07_09：05：01"), nullptr));

        TfrmDatabaseBackup window;
        window.show();
        // Nine leftovers of 1000 bytes each, four in the backup folder and five beside the store:
        // 9000 bytes shown as 8.8 KB. The running part is not in the count.
        QVERIFY2(window.lblSummary->text().contains(
                     QStringLiteral("9 个未完成的备份或还原留下的临时文件（共 8.8 KB）")),
                 qPrintable(window.lblSummary->text()));

        FixedNow now(Moment);
        // Besides making its copy, the backup clears the leftovers in both folders.
        window.btnBackupClick();
        QStringList remaining = alike;
        // What stays: the look-alikes, the running part and the new backup.
        remaining << QFileInfo(running.path()).fileName()
                  << QFileInfo(DatabaseBackup::BackupFileName(backups.path(), Moment)).fileName();
        remaining.sort();
        QCOMPARE(entriesOf(backups.path()), remaining);
        QStringList dataAfter = dataBefore;
        for (const QString& name : leftInData)
            dataAfter.removeAll(name);
        QCOMPARE(entriesOf(store.dataFolder()), dataAfter);
        // Worked out again on request, the summary no longer mentions temporary files.
        window.RefreshSummary();
        QVERIFY(!window.lblSummary->text().contains(QStringLiteral("临时文件")));

        // The start does the same.
        for (const QString& name : left)
            QVERIFY(writeBytes(backups.filePath(name), "x"));
        // Leftovers written again are also cleared at the start, before any login.
        ProgramStart::BeforeLogin();
        QCOMPARE(entriesOf(backups.path()), remaining);
    }

    void backupFolderSetting_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("folder"); // relative to the program's folder; "~" the default
        QTest::addColumn<bool>("noted");
        QTest::newRow("relative") << QStringLiteral("备份") << QStringLiteral("备份") << false;
        // Backslashes become slashes, and the path is resolved against the program's folder.
        QTest::newRow("relative, written on Windows")
            << QStringLiteral("..\\共享\\备份") << QStringLiteral("../共享/备份") << false;
        // A drive letter has no meaning here, so the default folder in the home folder is used and
        // the window notes the ignored setting.
        QTest::newRow("a drive letter, as brought from Windows")
            << QStringLiteral("D:\\青川开票宝（备份目录）") << QStringLiteral("~") << true;
        QTest::newRow("a drive letter, forward slashes")
            << QStringLiteral("E:/备份") << QStringLiteral("~") << true;
        QTest::newRow("a network share") << QStringLiteral("\\\\server\\共享") << QStringLiteral("~") << true;
        // An empty setting falls back to the default without a note.
        QTest::newRow("empty") << QString() << QStringLiteral("~") << false;
    }
    // A relative backup folder lies in the program's folder, whatever folder
    // the program was started from; a Windows path falls back to the default
    // folder, and the backup window says so.
    void backupFolderSetting()
    {
        QFETCH(QString, configured);
        QFETCH(QString, folder);
        QFETCH(bool, noted);
        TempStore store;
        IniHelper::WriteIniString("Main", "DatabaseBackupPath", configured);
        // The default folder lies in the home folder. Relative paths are joined to the program's
        // folder and cleaned, so ../ climbs out of it.
        const QString expected = folder == QLatin1String("~")
                                     ? QDir::homePath() + QStringLiteral("/青川开票宝（备份目录）")
                                     : QDir::cleanPath(store.appFolder() + QLatin1Char('/') + folder);
        QTemporaryDir elsewhere;
        const QString started = QDir::currentPath();
        // Started from an unrelated folder, so a path resolved against the working folder would
        // land there instead.
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        TfrmMain main;
        auto* window = new TfrmDatabaseBackup(&main);
        main.show();
        // The working folder is restored before any check, since a failing check returns early.
        QDir::setCurrent(started);

        QCOMPARE(GlobalHelper::BackupFolder, expected);
        window->show();
        QCOMPARE(window->edtPath->text(), expected);
        // isVisibleTo tells whether the note would show inside the window, whatever the screen.
        QCOMPARE(window->lblNote->isVisibleTo(window), noted);
        if (noted)
            QVERIFY2(window->lblNote->text().contains(configured) &&
                         window->lblNote->text().contains(QStringLiteral("默认")),
                     qPrintable(window->lblNote->text()));
        // Nothing was created in the working folder.
        QCOMPARE(entriesOf(elsewhere.path()), QStringList());
    }

    void chooserStart_data()
    {
        QTest::addColumn<QString>("desktop"); // as user-dirs.dirs names it; empty: no such file
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("start");
        // user-dirs.dirs names $HOME/桌面 and that folder exists, so the chooser starts there.
        QTest::newRow("named and there") << QStringLiteral("$HOME/桌面") << true << QStringLiteral("桌面");
        // Named but never created, so the chooser falls back to the home folder.
        QTest::newRow("named, never made") << QStringLiteral("$HOME/桌面") << false << QString();
        QTest::newRow("not named, no Desktop folder") << QString() << false << QString();
        // No file names a desktop, so an existing Desktop folder in the home folder is used.
        QTest::newRow("not named, a Desktop folder") << QString() << true << QStringLiteral("Desktop");
    }
    // The folder chooser opens in the desktop folder the system names when
    // it exists, else in the home folder, with nothing typed in.
    void chooserStart()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, made);
        QFETCH(QString, start);
        TempStore store;
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // HOME and the XDG config folder point into the temporary home, so the desktop lookup
        // reads only the files made here.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
        QVERIFY(QDir().mkpath(home.filePath(".config")));
        if (!desktop.isEmpty())
            QVERIFY(writeBytes(home.filePath(".config/user-dirs.dirs"),
                               QStringLiteral("XDG_DESKTOP_DIR=\"%1\"\n").arg(desktop).toUtf8()));
        if (made)
            QVERIFY(QDir().mkdir(
                home.filePath(desktop.isEmpty() ? QStringLiteral("Desktop") : QStringLiteral("桌面"))));

        TfrmDatabaseBackup window;
        window.imgSelectClick();
        // The environment is restored before the check, so a failing check leaves no later test
        // with the temporary home.
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);

        // Exactly one chooser was opened, in the expected folder.
        QCOMPARE(Fake().folderStarts, QStringList{start.isEmpty() ? home.path() : home.filePath(start)});
    }

    // A close-backup that fails is told at the next start, once, after the login.
    void failedCloseBackupIsToldAtTheNextStart()
    {
        TempStore store;
        QTemporaryDir root;
        // A file where the folder should be makes the close backup fail.
        QVERIFY(writeBytes(root.filePath("backups"), "a file where the folder should be"));
        IniHelper::Write(ConfigKeys::DatabaseBackupPath, root.filePath("backups"));
        {
            FixedNow now(Moment);
            TfrmMain main;
            new TfrmDatabaseBackup(&main);
            main.show();
            // The close still returns true despite the failed backup.
            QVERIFY(main.close());
        }
        QVERIFY(Fake().messages.isEmpty()); // nobody to see it at the close

        // Nothing is shown before the login.
        ProgramStart::BeforeLogin();
        QVERIFY(Fake().messages.isEmpty());
        ProgramStart::AfterLogin();
        const QStringList told = Fake().texts(Kind::Hint);
        QCOMPARE(told.size(), 1);
        // The hint names the time of the failed close, says that the automatic backup failed, and
        // gives the reason.
        QVERIFY2(told.first().contains(QStringLiteral("2026-03-07 09:05:02")) &&
                     told.first().contains(QStringLiteral("自动备份数据失败")) &&
                     told.first().contains(QStringLiteral("不是文件夹")),
                 qPrintable(told.first()));

        ProgramStart::AfterLogin(); // told once
        // The second call shows nothing new, so the failure is told only once.
        QCOMPARE(Fake().texts(Kind::Hint).size(), 1);
    }

    // Made before the login, they are adopted by the main window and end with it.
    void windowsMadeBeforeTheLogin()
    {
        TempStore store;
        // Created without a parent and registered by name, so Find can reach them.
        MaintenanceWindows::CreateBeforeLogin();
        // A QPointer clears itself when its window is deleted; the check after the block relies on
        // that.
        QPointer<QWidget> help = WindowRegistry::Find(QStringLiteral("帮助"));
        QPointer<QWidget> backup = WindowRegistry::Find(QStringLiteral("备份数据"));
        QPointer<QWidget> restore = WindowRegistry::Find(QStringLiteral("还原数据"));
        QVERIFY(qobject_cast<TfrmHelp*>(help.data()));
        QVERIFY(qobject_cast<TfrmDatabaseBackup*>(backup.data()));
        QVERIFY(qobject_cast<TfrmDatabaseRestore*>(restore.data()));
        {
            TfrmMain main;
            // Gives the windows main as their parent while they stay separate top-level windows.
            MaintenanceWindows::AdoptBy(&main);
            QCOMPARE(backup->parentWidget(), &main);
            QVERIFY(backup->isWindow());
        }
        // All three were deleted together with main at the end of the block.
        QVERIFY(!help && !backup && !restore);
        // Handles any windows that were not adopted; here all three have already gone with main.
        MaintenanceWindows::DestroyRemaining();
    }
};

// Hands the class to the shared test registry; the moc include below supplies the meta-object code
// for this file's Q_OBJECT class.
KPB_REGISTER_TEST(TestBackup);
#include "tst_backup.moc"
