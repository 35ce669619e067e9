#include "TestRegistry.h"

#include "core/AppStartup.h"

#include <QDateTime>
#include <QTest>

#include <ctime>

// The time zone is named for the C library once, never changed.
class TstAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void pinsTheZoneOnlyWhenNoneIsNamed_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("none named") << false << QByteArray() << QByteArray(":/etc/localtime");
        // Empty means UTC to the C library: kept.
        QTest::newRow("empty") << true << QByteArray("") << QByteArray("");
        QTest::newRow("a zone of its own") << true << QByteArray("Asia/Shanghai") << QByteArray("Asia/Shanghai");
    }
    void pinsTheZoneOnlyWhenNoneIsNamed()
    {
        QFETCH(bool, named);
        QFETCH(QByteArray, zone);
        QFETCH(QByteArray, after);
        const bool wasNamed = qEnvironmentVariableIsSet("TZ");
        const QByteArray was = qgetenv("TZ");
        if (named)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        ::tzset();
        const QDateTime summer(QDate(2026, 7, 6), QTime(14, 5, 9));
        const QDateTime winter(QDate(2026, 1, 6), QTime(14, 5, 9));
        const qint64 summerUtc = summer.toMSecsSinceEpoch(), winterUtc = winter.toMSecsSinceEpoch();

        AppStartup::PinLocalTimeZone();
        const bool nowNamed = qEnvironmentVariableIsSet("TZ");
        const QByteArray now = qgetenv("TZ");
        const qint64 summerAfter = QDateTime(QDate(2026, 7, 6), QTime(14, 5, 9)).toMSecsSinceEpoch();
        const qint64 winterAfter = QDateTime(QDate(2026, 1, 6), QTime(14, 5, 9)).toMSecsSinceEpoch();

        if (wasNamed)
            qputenv("TZ", was);
        else
            qunsetenv("TZ");
        ::tzset();
        QVERIFY(nowNamed);
        QCOMPARE(now, after);
        // The same zone as before: a local time is the same moment.
        QCOMPARE(summerAfter, summerUtc);
        QCOMPARE(winterAfter, winterUtc);
    }
};

KPB_REGISTER_TEST(TstAppStartup);
#include "tst_appstartup.moc"
