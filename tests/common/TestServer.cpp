#include "TestServer.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"
#include "core/ServerStore.h"
#include "maintenance/ServerSession.h"
#include "maintenance/ServerSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

namespace {

const QString TemplateDatabase = QStringLiteral("kpb_seed");

// The folder of initdb and postgres; PostgreSQL 15 first.
QString serverPrograms()
{
    QStringList folders{QStringLiteral("/usr/lib/postgresql/15/bin")};
    const QDir lib(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        folders << lib.filePath(version + QStringLiteral("/bin"));
    for (const QString& folder : folders) {
        if (QFileInfo(folder + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(folder + QStringLiteral("/postgres")).isExecutable())
            return folder;
    }
    return QString();
}

// The server refuses to run as root: then it runs as the system's postgres user.
struct RunAs
{
    bool asRoot = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

bool runAs(RunAs* who, QString* why)
{
    if (geteuid() != 0)
        return true;
    const passwd* pw = getpwnam("postgres");
    if (!pw) {
        *why = QStringLiteral("running as root, but there is no system user postgres to run the server as");
        return false;
    }
    who->asRoot = true;
    who->uid = pw->pw_uid;
    who->gid = pw->pw_gid;
    return true;
}

// setpriv: the user to run as, and a signal when the test executable ends.
QStringList wrapped(const RunAs& who, const QString& program, const QStringList& args, bool dieWithParent)
{
    QStringList all;
    if (who.asRoot)
        all << QStringLiteral("--reuid=%1").arg(who.uid) << QStringLiteral("--regid=%1").arg(who.gid)
            << QStringLiteral("--init-groups");
    if (dieWithParent)
        all << QStringLiteral("--pdeathsig=INT");
    all << QStringLiteral("--") << program << args;
    return all;
}

std::unique_ptr<TestServer>& instance()
{
    static std::unique_ptr<TestServer> server;
    return server;
}

std::unique_ptr<QTemporaryDir>& rootFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

std::unique_ptr<QProcess>& serverProcess()
{
    static std::unique_ptr<QProcess> process;
    return process;
}

ServerSettings adminSettings(const QString& socket, const QString& database)
{
    ServerSettings s;
    s.dataSource = socket;
    s.host = socket;
    s.database = database;
    s.user = TestServer::User();
    s.sslMode = QStringLiteral("disable");
    return s;
}

} // namespace

bool OnServer()
{
    return qEnvironmentVariable("KPB_TEST_STORE") == QLatin1String("postgresql");
}

QString ServerMissing()
{
    if (!OnServer() || !serverPrograms().isEmpty())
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
    if (!start()) {
        stop();
        return;
    }
    if (!prepareTemplate())
        stop();
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start()
{
    const QString programs = serverPrograms();
    if (programs.isEmpty()) {
        m_problem = ServerMissing();
        return false;
    }
    RunAs who;
    if (!runAs(&who, &m_problem))
        return false;
    rootFolder() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kpb-pg-XXXXXX"));
    if (!rootFolder()->isValid()) {
        m_problem = QStringLiteral("cannot make a temporary folder for the server");
        return false;
    }
    m_root = rootFolder()->path();
    QDir().mkpath(socketFolder());
    if (who.asRoot) {
        for (const QString& path : {m_root, socketFolder()}) {
            if (chown(QFile::encodeName(path).constData(), who.uid, who.gid) != 0) {
                m_problem = QStringLiteral("cannot hand %1 to the postgres user").arg(path);
                return false;
            }
        }
    }
    const QString cluster = m_root + QStringLiteral("/cluster");
    m_programs = programs;

    QProcess initdb;
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    initdb.start(QStringLiteral("setpriv"),
                 wrapped(who, programs + QStringLiteral("/initdb"),
                         {QStringLiteral("-D"), cluster, QStringLiteral("-A"), QStringLiteral("trust"),
                          QStringLiteral("-U"), User(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                          QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
                         false));
    if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        m_problem = QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(initdb.readAll()).right(2000);
        return false;
    }
    return launch();
}

bool TestServer::launch()
{
    RunAs who;
    if (!runAs(&who, &m_problem))
        return false;
    const QString programs = m_programs;
    const QString cluster = m_root + QStringLiteral("/cluster");
    m_problem.clear();
    auto& process = serverProcess();
    process = std::make_unique<QProcess>();
    process->setStandardOutputFile(m_root + QStringLiteral("/server.log"));
    process->setStandardErrorFile(m_root + QStringLiteral("/server.log"), QIODevice::Append);
    // Only the socket, no TCP; durability is of no use to a throwaway server.
    process->start(QStringLiteral("setpriv"),
                   wrapped(who, programs + QStringLiteral("/postgres"),
                           {QStringLiteral("-D"), cluster, QStringLiteral("-k"), socketFolder(),
                            QStringLiteral("-c"), QStringLiteral("listen_addresses="), QStringLiteral("-c"),
                            QStringLiteral("fsync=off"), QStringLiteral("-c"),
                            QStringLiteral("synchronous_commit=off"), QStringLiteral("-c"),
                            QStringLiteral("full_page_writes=off"), QStringLiteral("-c"),
                            QStringLiteral("max_connections=40")},
                           true));
    if (!process->waitForStarted(10000)) {
        m_problem = QStringLiteral("cannot start postgres: ") + process->errorString();
        return false;
    }
    m_pid = process->processId();

    QElapsedTimer waited;
    waited.start();
    QString why;
    while (waited.elapsed() < 60000) {
        if (process->state() != QProcess::Running) {
            QFile log(m_root + QStringLiteral("/server.log"));
            log.open(QIODevice::ReadOnly);
            m_problem = QStringLiteral("postgres ended at its start: ") + QString::fromLocal8Bit(log.readAll()).right(2000);
            m_pid = 0;
            return false;
        }
        ServerSession probe;
        if (probe.open(adminSettings(socketFolder(), QStringLiteral("postgres")), &why))
            return true;
        QThread::msleep(100);
    }
    m_problem = QStringLiteral("the server did not answer within a minute: ") + why;
    return false;
}

bool TestServer::adminExec(const QString& sql, QString* why)
{
    ServerSession admin;
    return admin.open(adminSettings(socketFolder(), QStringLiteral("postgres")), why) && admin.exec(sql, why);
}

bool TestServer::prepareTemplate()
{
    if (!adminExec(QStringLiteral("create database %1").arg(TemplateDatabase), &m_problem))
        return false;
    // The tables and rows come from the program's own "db init".
    QTemporaryDir app;
    QDir().mkpath(app.path() + QStringLiteral("/Data"));
    writeConfig(app.path() + QStringLiteral("/Data/Config.ini"), TemplateDatabase);
    const QString before = DataLocation::AppFolder();
    ADOHelper::CloseConnections();
    DataLocation::SetAppFolder(app.path());
    const ServerSetup::Result made = ServerSetup::Init();
    ADOHelper::CloseConnections();
    DataLocation::SetAppFolder(before);
    if (!made.ok) {
        m_problem = QStringLiteral("db init on the test server failed: ") + made.reason;
        return false;
    }
    return true;
}

void TestServer::writeConfig(const QString& config, const QString& database) const
{
    const QString section = ConfigKeys::SectionPostgreSQL;
    IniHelper::WriteIniString(ConfigKeys::SectionMain, QString::fromLatin1(ConfigKeys::DatabaseKind.name),
                              QStringLiteral("postgresql"), config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgDataSource.name), socketFolder(), config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgDatabase.name), database, config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgUserID.name), User(), config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgSslMode.name), QStringLiteral("disable"),
                              config);
}

QString TestServer::createDatabase(QString* why, Contents contents)
{
    if (!isRunning()) {
        *why = m_problem;
        return QString();
    }
    const QString name = QStringLiteral("kpb_t%1").arg(++m_databases);
    const QString from = contents == Contents::ProgramTables ? TemplateDatabase : QStringLiteral("template1");
    if (!adminExec(QStringLiteral("create database %1 template %2").arg(name, from), why))
        return QString();
    return name;
}

void TestServer::dropDatabase(const QString& name)
{
    QString why;
    if (isRunning() && !name.isEmpty())
        adminExec(QStringLiteral("drop database if exists %1 with (force)").arg(name), &why);
}

bool TestServer::goAway()
{
    if (!isRunning())
        return false;
    endProcess();
    return true;
}

bool TestServer::comeBack(QString* why)
{
    if (isRunning())
        return true;
    if (m_root.isEmpty() || m_programs.isEmpty()) {
        *why = m_problem.isEmpty() ? QStringLiteral("the server was never started") : m_problem;
        return false;
    }
    if (launch())
        return true;
    *why = m_problem;
    return false;
}

void TestServer::endProcess()
{
    auto& process = serverProcess();
    if (process && process->state() != QProcess::NotRunning) {
        // A fast shutdown: sessions still open are ended.
        ::kill(pid_t(process->processId()), SIGINT);
        if (!process->waitForFinished(20000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
    m_pid = 0;
}

void TestServer::stop()
{
    endProcess();
    rootFolder().reset();
    m_root.clear();
}

} // namespace TestSupport
