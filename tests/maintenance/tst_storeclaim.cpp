#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/StoreLock.h"
#include "core/WindowRegistry.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/ProgramEnd.h"
#include "maintenance/ufrmDatabaseRestore.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace MaintenanceTest;
using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;
using Mode = StoreLock::Mode;
using Result = StoreLock::Result;

namespace {

const QDateTime Moment(QDate(2026, 3, 7), QTime(9, 5, 2));


// Whether somebody else than this process holds a claim on the store.
bool claimedElsewhere()
{
    const bool held = StoreLock::Process().isLocked();
    const Mode mode = StoreLock::Process().mode();
    StoreLock::Process().unlock();
    StoreLock probe;
    const bool busy = probe.lock(Mode::Exclusive) == Result::InUse;
    probe.unlock();
    if (held)
        StoreLock::Process().lock(mode);
    return busy;
}

} // namespace

class TestStoreClaim : public QObject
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

    // Claims meet as programs do: shared beside shared, exclusive alone; a
    // shared claim that cannot become exclusive stays shared.
    void claims()
    {
        TempStore store; // holds the shared claim of this process
        StoreLock other;
        QCOMPARE(other.lock(Mode::Shared), Result::Locked);
        QString why;
        QCOMPARE(StoreLock::Process().lock(Mode::Exclusive, &why), Result::InUse);
        QCOMPARE(why, StoreLock::InUseMessage);
        QVERIFY(StoreLock::Process().isLocked());
        QCOMPARE(StoreLock::Process().mode(), Mode::Shared);
        StoreLock third;
        QCOMPARE(third.lock(Mode::Exclusive), Result::InUse); // the process still holds its shared claim

        other.unlock();
        QCOMPARE(StoreLock::Process().lock(Mode::Exclusive), Result::Locked);
        QCOMPARE(third.lock(Mode::Shared, &why), Result::InUse);
        QCOMPARE(why, StoreLock::RestoringMessage);
        QCOMPARE(StoreLock::Process().lock(Mode::Shared), Result::Locked);
        QCOMPARE(third.lock(Mode::Shared), Result::Locked);
        QVERIFY(QFileInfo(StoreLock::LockFile()).isFile());
        QCOMPARE(QFileInfo(StoreLock::LockFile()).path(), store.dataFolder());
    }

    void restoreWhileAnotherCopyRuns_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("restorer");
        QTest::newRow("a second claim, the restore window") << "claim"
                                                            << "window";
        QTest::newRow("a second claim, the restore command") << "claim"
                                                             << "command";
        QTest::newRow("a second running program, the restore window") << "program"
                                                                      << "window";
        QTest::newRow("a second running program, the restore command") << "program"
                                                                       << "command";
    }
    // While another copy of the program has the store, a restore is refused
    // and changes nothing; once that copy has ended, the restore goes ahead.
    void restoreWhileAnotherCopyRuns()
    {
        QFETCH(QString, other);
        QFETCH(QString, restorer);
#ifndef KPB_PROGRAM_FILE
        if (other == "program" || restorer == "command")
            QSKIP("the program is not at hand");
#else
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(backup.ok);
        QVERIFY(addReceipts(store, QStringLiteral("SESSION"), 2));
        ADOHelper::CloseConnections();
        if (restorer == "command")
            StoreLock::Process().unlock(); // this process is no copy of the program then

        StoreLock claim;
        QProcess running;
        if (other == "claim") {
            QCOMPARE(claim.lock(Mode::Shared), Result::Locked);
        } else {
            QVERIFY(start(running, store, {}));
            // The program waits at its login with the store open.
            QElapsedTimer waited;
            waited.start();
            while (!claimedElsewhere() && waited.elapsed() < 30000 && running.state() == QProcess::Running)
                QTest::qWait(100);
            QVERIFY2(claimedElsewhere(), "the program took no claim on the store");
        }
        const QByteArray before = fileBytes(store.databaseFile());
        const QStringList backupsBefore = entriesOf(backups.path());

        auto restore = [&]() -> QString {
            if (restorer == "command") {
                const Outcome outcome = run(store, {QStringLiteral("restore"), backup.file});
                return outcome.status == 0 ? QString()
                                           : QString::number(outcome.status) + QLatin1Char(' ') + outcome.err;
            }
            int ends = 0;
            ProgramEnd::SetHandler([&ends] { ++ends; });
            GlobalHelper::CurrentPower = GlobalHelper::PowerAdmin;
            Fake().reset();
            Fake().yesNoAnswers.enqueue(true);
            TfrmDatabaseRestore window;
            window.show();
            window.edtPath->setText(backup.file);
            window.btnRestoreClick();
            return ends == 1 ? QString()
                             : window.lblMsg->text() + QLatin1Char(' ') + Fake().texts(Kind::Error).join(' ');
        };

        const QString refused = restore();
        QVERIFY2(refused.contains(QStringLiteral("当前数据正被其他程序使用")), qPrintable(refused));
        if (restorer == "command")
            QVERIFY2(refused.startsWith(QStringLiteral("3 ")) && refused.count(QLatin1Char('\n')) == 1,
                     qPrintable(refused));
        else
            QVERIFY2(refused.startsWith(QStringLiteral("提示：还原数据失败！")), qPrintable(refused));
        QCOMPARE(fileBytes(store.databaseFile()), before);
        QCOMPARE(entriesOf(backups.path()), backupsBefore);

        claim.unlock();
        if (running.state() == QProcess::Running) {
            running.kill();
            QVERIFY(running.waitForFinished(10000));
        }
        const QString done = restore();
        QVERIFY2(done.isEmpty(), qPrintable(done));
        QCOMPARE(countIn(store.databaseFile(),
                         "select count(*) from tb_ReceiptMain where ReceiptNO like 'SESSION%'"),
                 0);
#endif
    }

#ifdef KPB_PROGRAM_FILE
    void commandsWhileARestoreRuns_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("print") << QStringList{"print", "--receipt", "X0001", "--pdf", "out.pdf"};
        QTest::newRow("backup") << QStringList{"backup"};
        QTest::newRow("restore") << QStringList{"restore", "Data/Data.mdb"};
    }
    // While a restore has the store to itself, the commands refuse to touch it.
    void commandsWhileARestoreRuns()
    {
        QFETCH(QStringList, args);
        TempStore store;
        QTemporaryDir backups;
        useBackupFolder(backups.path());
        ADOHelper::CloseConnections();
        QCOMPARE(StoreLock::Process().lock(Mode::Exclusive), Result::Locked); // as a restore holds it
        const QByteArray before = fileBytes(store.databaseFile());

        const Outcome outcome = run(store, args);

        QCOMPARE(outcome.status, 3);
        QVERIFY2(outcome.err.contains(args.first() == "restore" ? QStringLiteral("当前数据正被其他程序使用")
                                                                : QStringLiteral("当前数据正在还原")),
                 qPrintable(outcome.err));
        QCOMPARE(fileBytes(store.databaseFile()), before);
        QCOMPARE(entriesOf(backups.path()), QStringList());
        QVERIFY(!QFileInfo::exists(store.appFolder() + QStringLiteral("/out.pdf")));
    }

    void backupCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("configured"); // DatabaseBackupPath
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>(
            "where"); // the folder of the backup, relative to the app's; or what stderr says
        QTest::newRow("the folder of the settings, relative to the program")
            << QStringList{"backup"} << QStringLiteral("备份") << 0 << QStringLiteral("备份");
        QTest::newRow("--to, relative to the current folder")
            << QStringList{"backup", "--to", "U盘备份"} << QStringLiteral("/no/such/folder") << 0
            << QStringLiteral("work/U盘备份");
        QTest::newRow("a file where the folder should be") << QStringList{"backup", "--to", "Data/Config.ini"}
                                                           << QString() << 4 << QStringLiteral("不是文件夹");
        QTest::newRow("a missing drive") << QStringList{"backup"} << QStringLiteral("/no/such/drive/备份")
                                         << 4 << QStringLiteral("无法创建备份目录");
        QTest::newRow("an unknown argument")
            << QStringList{"backup", "--from", "x"} << QString() << 2 << QStringLiteral("不认识的参数");
    }
    // kaipiaobao backup: one backup as the 备份 button makes it, its path on stdout.
    void backupCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, configured);
        QFETCH(int, status);
        QFETCH(QString, where);
        TempStore store;
        QVERIFY(addReceipts(store, QStringLiteral("B"), 3));
        ADOHelper::CloseConnections();
        IniHelper::WriteIniString("Main", "DatabaseBackupPath", configured);
        QVERIFY(QDir().mkpath(store.appFolder() + QStringLiteral("/work")));
        if (args.contains("Data/Config.ini"))
            args.replace(args.indexOf("Data/Config.ini"), store.configFile());
        const QByteArray before = fileBytes(store.databaseFile());

        const Outcome outcome = run(store, args, store.appFolder() + QStringLiteral("/work"));

        QCOMPARE(outcome.status, status);
        QCOMPARE(fileBytes(store.databaseFile()), before);
        if (status != 0) {
            QVERIFY2(outcome.err.contains(where) && outcome.err.count(QLatin1Char('\n')) >= 1,
                     qPrintable(outcome.err));
            QVERIFY(outcome.out.isEmpty());
            return;
        }
        const QString file = outcome.out.trimmed();
        QCOMPARE(QFileInfo(file).path(), QDir::cleanPath(store.appFolder() + QLatin1Char('/') + where));
        QVERIFY2(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral(
                     "^Data_\\d{4}_\\d{2}_\\d{2}_\\d{2}：\\d{2}：\\d{2}(\\(\\d+\\))?\\.bak$"))),
                 qPrintable(file));
        QCOMPARE(countIn(file, "select count(*) from tb_ReceiptMain where ReceiptNO like 'B%'"), 3);
        QVERIFY(outcome.err.isEmpty());
    }

    void restoreCommand_data()
    {
        QTest::addColumn<QByteArray>("sql"); // run on the backup before it is restored
        QTest::addColumn<QString>("file");   // "backup", "text" or a path
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("a backup") << QByteArray() << "backup" << 0 << QStringLiteral("还原数据成功");
        QTest::newRow("a backup with a trigger")
            << QByteArray(
                   "CREATE TRIGGER wipe AFTER INSERT ON tb_ReceiptMain BEGIN DELETE FROM tb_User; END;")
            << "backup" << 0 << QStringLiteral("还原数据成功");
        QTest::newRow("a column missing")
            << QByteArray("ALTER TABLE tb_ReceiptMain DROP COLUMN TotalMoney;") << "backup" << 4
            << QStringLiteral("tb_ReceiptMain 缺少 TotalMoney 列");
        QTest::newRow("no database") << QByteArray() << "text" << 4 << QStringLiteral("不是数据库文件");
        QTest::newRow("no such file")
            << QByteArray() << "/no/such/file.bak" << 4 << QStringLiteral("找不到文件");
        QTest::newRow("no file named") << QByteArray() << "" << 2 << QStringLiteral("缺少要还原的文件");
    }
    // kaipiaobao restore FILE: as the window restores, with every check; on a
    // refusal one Chinese line on stderr and the store unchanged byte for byte.
    void restoreCommand()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QString, said);
        TempStore store;
        QTemporaryDir backups;
        IniHelper::Write(ConfigKeys::DatabaseBackupPath, backups.path());
        QVERIFY(addReceipts(store, QStringLiteral("OLD"), 2));
        const auto backup = DatabaseBackup::Backup(store.databaseFile(), backups.path(), Moment);
        QVERIFY(backup.ok);
        if (!sql.isEmpty()) {
            StoreFile::Handle db;
            QVERIFY(db.open(backup.file, false, nullptr));
            QVERIFY(db.exec(sql.constData()));
        }
        if (file == "backup")
            file = backup.file;
        if (file == "text") {
            file = backups.filePath("收据.bak");
            QVERIFY(writeBytes(file, "收款收据\r\n"));
        }
        QVERIFY(addReceipts(store, QStringLiteral("NEW"), 3));
        ADOHelper::CloseConnections();
        StoreLock::Process().unlock(); // this process is no copy of the program
        const QByteArray before = fileBytes(store.databaseFile());
        const QStringList dataFolder = entriesOf(store.dataFolder());
        const QStringList backupsBefore = entriesOf(backups.path());

        const Outcome outcome =
            run(store, file.isEmpty() ? QStringList{"restore"} : QStringList{"restore", file});

        QCOMPARE(outcome.status, status);
        if (status != 0) {
            QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
            QVERIFY2(outcome.err.startsWith(QStringLiteral("kaipiaobao restore: ")), qPrintable(outcome.err));
            QCOMPARE(fileBytes(store.databaseFile()), before);
            QCOMPARE(entriesOf(store.dataFolder()), dataFolder);
            QCOMPARE(entriesOf(backups.path()), backupsBefore);
            return;
        }
        QVERIFY2(outcome.out.contains(said), qPrintable(outcome.out));
        QCOMPARE(
            countIn(store.databaseFile(), "select count(*) from tb_ReceiptMain where ReceiptNO like 'OLD%'"),
            2);
        QCOMPARE(
            countIn(store.databaseFile(), "select count(*) from tb_ReceiptMain where ReceiptNO like 'NEW%'"),
            0);
        QCOMPARE(countIn(store.databaseFile(), "select count(*) from sqlite_master where type = 'trigger'"),
                 0);
        QCOMPARE(fileBytes(DatabaseRestore::ReplacedStoreFile()), before);
        // The store it replaced went into the backup folder, and the command says where.
        QStringList added = entriesOf(backups.path());
        for (const QString& name : backupsBefore)
            added.removeAll(name);
        QCOMPARE(added.size(), 1);
        QVERIFY2(outcome.out.contains(added.first()), qPrintable(outcome.out));
        QCOMPARE(countIn(backups.filePath(added.first()),
                         "select count(*) from tb_ReceiptMain where ReceiptNO like 'NEW%'"),
                 3);
    }
#endif
};

KPB_REGISTER_TEST(TestStoreClaim);
#include "tst_storeclaim.moc"
