#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/ServerStore.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::TempStore;

// What only the server store has: its settings and its connections.
class TstServerStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KPB_SKIP_WITHOUT_SERVER(); }

    void dataSourceForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("empty: the local socket") << "" << true << "" << 0;
        QTest::newRow("socket folder") << "/var/run/postgresql" << true << "/var/run/postgresql" << 0;
        QTest::newRow("host") << "books.shop.lan" << true << "books.shop.lan" << 0;
        QTest::newRow("host:port") << "192.168.1.20:5433" << true << "192.168.1.20" << 5433;
        QTest::newRow("IPv6 with port") << "[fe80::1]:5432" << true << "fe80::1" << 5432;
        QTest::newRow("port out of range") << "server:70000" << false << "" << 0;
        QTest::newRow("blank inside") << "my server" << false << "" << 0;
        QTest::newRow("connection text") << "host=a user=b" << false << "" << 0;
    }
    void dataSourceForms()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString gotHost, why;
        int gotPort = -1;
        QCOMPARE(ServerSettings::ParseDataSource(text, &gotHost, &gotPort, &why), ok);
        if (ok) {
            QCOMPARE(gotHost, host);
            QCOMPARE(gotPort, port);
        } else {
            QVERIFY(why.contains(QStringLiteral("DataSource")));
        }
    }

    // Opening a session costs the server a process: one desk keeps one
    // connection for statement after statement.
    void oneConnectionServesStatementAfterStatement()
    {
        if (!TestSupport::OnServer())
            QSKIP("only on the server store");
        TempStore store;
        QVERIFY(store.isValid());
        QCOMPARE(ADOHelper::StoreKind(), StoreBackend::Kind::Server);
        QSet<qint64> sessions;
        for (int i = 0; i < 5; ++i) {
            QSqlQuery query;
            QVERIFY(ADOHelper::GetQuery(query, QStringLiteral(" select pg_backend_pid() \n")));
            QVERIFY(query.next());
            sessions << query.value(0).toLongLong();
        }
        QCOMPARE(sessions.size(), 1);
        QVERIFY(TestSupport::Fake().errorReports().isEmpty());
    }
};

KPB_REGISTER_STORE_TEST(TstServerStore);
#include "tst_serverstore.moc"
