/*
 * Runs the program's backup command as a separate process against a temporary store, then checks
 * its exit status and what the next start reports. Each data row first sets a backup folder in the
 * settings and points any --to argument into the store's application folder. After the run,
 * ProgramStart::AfterLogin is called and the hint boxes collected by the fake UI are read. A
 * failed scheduled run must leave exactly one hint, and only the first time. A success, or a
 * failure run by hand, leaves none.
 */
#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/IniHelper.h"
#include "maintenance/ProgramStart.h"

#include <QRegularExpression>
#include <QTest>

using namespace MaintenanceTest;
using TestSupport::Fake;
using TestSupport::TempStore;

// The backup the timer runs (kaipiaobao backup --scheduled): one of the
// automatic backups, and a failure told at the next start as a failed
// close-backup is.
class TstScheduledBackup : public QObject
{
    Q_OBJECT

private slots:
    // Clears the fake UI's collected boxes so that hints from one row never count toward the next.
    void init() { Fake().reset(); }

#ifdef KPB_PROGRAM_FILE
    void scheduled_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // at the next start; empty: nothing
        QTest::newRow("scheduled, done") << QStringList{"backup", "--scheduled"} << 0 << QString();
        // --to names the store's settings file, which is a file and not a folder, so the backup
        // exits with status 4 and the hint must say so.
        QTest::newRow("scheduled, failed") << QStringList{"backup", "--scheduled", "--to", "Data/Config.ini"} << 4
                                           << QStringLiteral("定时备份（");
        // At a terminal the technician reads the failure at once.
        QTest::newRow("by hand, failed") << QStringList{"backup", "--to", "Data/Config.ini"} << 4 << QString();
    }
    void scheduled()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, told);
        TempStore store;
        // Closes this process's database connections before the command runs as a separate process
        // on the same store.
        ADOHelper::CloseConnections();
        IniHelper::WriteIniString("Main", "DatabaseBackupPath", QStringLiteral("备份"));
        // Turns the relative target into a path inside the temporary store; for example
        // "Data/Config.ini" becomes the application folder followed by "/Data/Config.ini".
        const qsizetype to = args.indexOf(QStringLiteral("--to"));
        if (to >= 0)
            args[to + 1] = store.appFolder() + QLatin1Char('/') + args.at(to + 1);

        const Outcome outcome = run(store, args);
        QCOMPARE(outcome.status, status);
        if (status == 0) {
            // On success the command prints the written file's path. The name must carry the
            // timestamp, the automatic-backup marker, an optional "(n)" counter and .bak, and the
            // file must lie in the configured folder under the application folder.
            QVERIFY2(QFileInfo(outcome.out.trimmed()).fileName().contains(QRegularExpression(
                         QStringLiteral("^Data_\\d{4}_\\d{2}_\\d{2}_\\d{2}：\\d{2}：\\d{2}_自动(\\(\\d+\\))?\\.bak$"))),
                     qPrintable(outcome.out));
            QCOMPARE(QFileInfo(outcome.out.trimmed()).path(), store.appFolder() + QStringLiteral("/备份"));
        }

        ProgramStart::AfterLogin();
        const QStringList hints = Fake().texts(UiSeam::BoxKind::Hint);
        if (told.isEmpty()) {
            QCOMPARE(hints, QStringList());
        } else {
            QCOMPARE(hints.size(), 1);
            QVERIFY2(hints.first().startsWith(told), qPrintable(hints.first()));
            QVERIFY2(hints.first().contains(QStringLiteral("不是文件夹")), qPrintable(hints.first()));
            // Told once.
            Fake().reset();
            ProgramStart::AfterLogin();
            QCOMPARE(Fake().texts(UiSeam::BoxKind::Hint), QStringList());
        }
    }
#endif
};

KPB_REGISTER_TEST(TstScheduledBackup);
#include "tst_scheduledbackup.moc"
