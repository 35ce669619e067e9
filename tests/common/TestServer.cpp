/*
 * Keeps one TestServer per executable in a function-local static, which Get creates on first call
 * and StopIfStarted destroys. The constructor starts a ThrowawayServer and builds the template
 * database; if either step fails it halts the server and keeps the reason in m_problem.
 * createDatabase then copies the template (or template1) under numbered names, dropDatabase
 * force-drops them, and goAway and comeBack halt and relaunch the same server.
 */
#include "TestServer.h"

#include <memory>

namespace TestSupport {

namespace {

const QString TemplateDatabase = QStringLiteral("kpb_seed");

std::unique_ptr<TestServer>& instance()
{
    static std::unique_ptr<TestServer> server;
    return server;
}

} // namespace

bool OnServer()
{
    return qEnvironmentVariable("KPB_TEST_STORE") == QLatin1String("postgresql");
}

QString ServerMissing()
{
    // Only the absence of server programs yields a reason; the file store, or a run with the
    // programs found, gives an empty string.
    if (!OnServer() || !ThrowawayServer::Programs().isEmpty())
        return QString();
    return QStringLiteral("PostgreSQL server programs (initdb, postgres; package postgresql-15) are not "
                          "installed: the tests on the server store are skipped");
}

TestServer& TestServer::Get()
{
    std::unique_ptr<TestServer>& server = instance();
    if (!server)
        server.reset(new TestServer);
    return *server;
}

void TestServer::StopIfStarted()
{
    instance().reset();
}

TestServer::TestServer()
{
    // Every test database is a copy of one the program's "db init" made.
    if (!m_server.start(&m_problem) || !m_server.initDatabase(TemplateDatabase, &m_problem))
        m_server.halt();
}

void TestServer::writeConfig(const QString& config, const QString& database) const
{
    m_server.writeConfig(config, database);
}

QString TestServer::createDatabase(QString* why, Contents contents)
{
    // The reason comes from the constructor's failed start or template build.
    if (!isRunning()) {
        *why = m_problem;
        return QString();
    }
    // The counter is incremented before use, so names run kpb_t1, kpb_t2 and so on, unique within
    // one executable run.
    const QString name = QStringLiteral("kpb_t%1").arg(++m_databases);
    // Copying template1 gives a database without the program's tables.
    const QString from = contents == Contents::ProgramTables ? TemplateDatabase : QStringLiteral("template1");
    if (!m_server.adminExec(QStringLiteral("create database %1 template %2").arg(name, from), why))
        return QString();
    return name;
}

void TestServer::dropDatabase(const QString& name)
{
    // Any failure reason is discarded, so dropping is best effort.
    QString why;
    if (isRunning() && !name.isEmpty())
        m_server.adminExec(QStringLiteral("drop database if exists %1 with (force)").arg(name), &why);
}

bool TestServer::goAway()
{
    // Returns false when the server is already down, so nothing was halted.
    if (!isRunning())
        return false;
    m_server.halt();
    return true;
}

bool TestServer::comeBack(QString* why)
{
    return m_server.relaunch(why);
}

} // namespace TestSupport
