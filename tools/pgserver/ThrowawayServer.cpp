/*
 * Runs a private PostgreSQL server in a temporary folder and stops it again. start finds the
 * server programs, makes the folder and runs initdb into its cluster subfolder. launch then runs
 * postgres through setpriv, listening only on a Unix socket in the socket subfolder, and polls
 * until a session opens. halt stops the process, and relaunch starts the same cluster again while
 * the folder remains. settings, writeConfig and initDatabase describe this server to clients, or
 * create a database on it and fill it with the program's own setup.
 */
#include "ThrowawayServer.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"
#include "maintenance/ServerSession.h"
#include "maintenance/ServerSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace {

// The server refuses to run as root: then it runs as the system's postgres user.
struct RunAs
{
    // asRoot is set only when this process is root. uid and gid then hold the postgres account,
    // which is handed to setpriv.
    bool asRoot = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// If this process is not root, it succeeds and leaves who untouched. As root, it fills who from
// the postgres account, or fails with a reason when that account is missing.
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

// setpriv: the user to run as, and a signal when this process ends.
QStringList wrapped(const RunAs& who, const QString& program, const QStringList& args, bool dieWithParent)
{
    // For example, as root with dieWithParent, postgres in folder F gives: --reuid=U --regid=G
    // --init-groups --pdeathsig=INT -- F/postgres args. The "--" stops setpriv from reading the
    // program's own options.
    QStringList all;
    if (who.asRoot)
        all << QStringLiteral("--reuid=%1").arg(who.uid) << QStringLiteral("--regid=%1").arg(who.gid)
            << QStringLiteral("--init-groups");
    if (dieWithParent)
        all << QStringLiteral("--pdeathsig=INT");
    all << QStringLiteral("--") << program << args;
    return all;
}

} // namespace

QString ThrowawayServer::Programs()
{
    // The version 15 folder is tried first, then each folder under /usr/lib/postgresql in reverse
    // name order. For example, folders 16 and 15 give the order 15, 16, 15. The first folder with
    // both initdb and postgres executable wins, and the result is empty when no folder qualifies.
    QStringList folders{QStringLiteral("/usr/lib/postgresql/15/bin")};
    const QDir lib(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& version :
         lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        folders << lib.filePath(version + QStringLiteral("/bin"));
    for (const QString& folder : folders) {
        if (QFileInfo(folder + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(folder + QStringLiteral("/postgres")).isExecutable())
            return folder;
    }
    return QString();
}

ThrowawayServer::ThrowawayServer() = default;

ThrowawayServer::~ThrowawayServer()
{
    halt();
}

bool ThrowawayServer::isRunning() const
{
    // This is false before start and after halt, because halt resets m_process.
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString ThrowawayServer::socketFolder() const
{
    // The result is empty until start has made the temporary folder.
    return m_root ? m_root->path() + QStringLiteral("/socket") : QString();
}

bool ThrowawayServer::start(QString* why, Durability durability)
{
    // Any earlier server is stopped here. Replacing m_root below then drops the earlier
    // QTemporaryDir along with its cluster.
    halt();
    m_durability = durability;
    m_programs = Programs();
    if (m_programs.isEmpty()) {
        *why = QStringLiteral("PostgreSQL server programs (initdb, postgres; package postgresql-15) are not "
                              "installed");
        return false;
    }
    RunAs who;
    if (!runAs(&who, why))
        return false;
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kpb-pg-XXXXXX"));
    if (!m_root->isValid()) {
        *why = QStringLiteral("cannot make a temporary folder for the server");
        return false;
    }
    const QString root = m_root->path();
    QDir().mkpath(socketFolder());
    // initdb and the server run as postgres, so both folders must belong to that user before they
    // can write there.
    if (who.asRoot) {
        for (const QString& path : {root, socketFolder()}) {
            if (chown(QFile::encodeName(path).constData(), who.uid, who.gid) != 0) {
                *why = QStringLiteral("cannot hand %1 to the postgres user").arg(path);
                return false;
            }
        }
    }
    QProcess initdb;
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    // With trust authentication and User() as superuser, sessions on the socket need no password.
    // --no-sync skips flushing to disk, since the cluster is thrown away. dieWithParent is false
    // here because initdb is waited for.
    initdb.start(
        QStringLiteral("setpriv"),
        wrapped(who, m_programs + QStringLiteral("/initdb"),
                {QStringLiteral("-D"), root + QStringLiteral("/cluster"), QStringLiteral("-A"),
                 QStringLiteral("trust"), QStringLiteral("-U"), User(), QStringLiteral("-E"),
                 QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
                false));
    // This waits up to two minutes. A timeout, crash or nonzero exit fails, and the reason gives
    // the last 2000 characters of initdb's merged output.
    if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit ||
        initdb.exitCode() != 0) {
        *why = QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(initdb.readAll()).right(2000);
        return false;
    }
    return launch(why);
}

// relaunch also calls launch, so the run-as user is looked up again here rather than kept from
// start.
bool ThrowawayServer::launch(QString* why)
{
    RunAs who;
    if (!runAs(&who, why))
        return false;
    const QString root = m_root->path();
    const QString log = root + QStringLiteral("/server.log");
    m_process = std::make_unique<QProcess>();
    // Standard output truncates server.log and standard error appends to it, so each launch starts
    // a fresh log holding both streams.
    m_process->setStandardOutputFile(log);
    m_process->setStandardErrorFile(log, QIODevice::Append);
    // Only the socket, no TCP.
    QStringList args{QStringLiteral("-D"), root + QStringLiteral("/cluster"),
                     QStringLiteral("-k"), socketFolder(),
                     QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                     QStringLiteral("-c"), QStringLiteral("max_connections=40")};
    // With these settings the server no longer waits for disk writes. A crash can then lose or
    // corrupt the cluster, in exchange for speed.
    if (m_durability == Durability::Off)
        args << QStringLiteral("-c") << QStringLiteral("fsync=off") << QStringLiteral("-c")
             << QStringLiteral("synchronous_commit=off") << QStringLiteral("-c")
             << QStringLiteral("full_page_writes=off");
    m_process->start(QStringLiteral("setpriv"),
                     wrapped(who, m_programs + QStringLiteral("/postgres"), args, true));
    if (!m_process->waitForStarted(10000)) {
        *why = QStringLiteral("cannot start postgres: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    QString refused;
    // Polls every 100 ms for up to a minute. A server that exits early fails with the tail of its
    // log. The first session that opens on the postgres database means the server is ready, and
    // the last refusal is kept for the timeout message.
    while (waited.elapsed() < 60000) {
        if (m_process->state() != QProcess::Running) {
            QFile file(log);
            file.open(QIODevice::ReadOnly);
            *why = QStringLiteral("postgres ended at its start: ") +
                   QString::fromLocal8Bit(file.readAll()).right(2000);
            m_process.reset();
            return false;
        }
        ServerSession probe;
        if (probe.open(settings(QStringLiteral("postgres")), &refused))
            return true;
        QThread::msleep(100);
    }
    *why = QStringLiteral("the server did not answer within a minute: ") + refused;
    halt();
    return false;
}

void ThrowawayServer::halt()
{
    // A SIGINT is sent first. If the process has not ended after 20 seconds, it is killed and
    // given 5 more seconds.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // A fast shutdown: sessions still open are ended.
        ::kill(pid_t(m_process->processId()), SIGINT);
        if (!m_process->waitForFinished(20000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

bool ThrowawayServer::relaunch(QString* why)
{
    // A running server is left alone. Otherwise the cluster made by start is launched again, with
    // the durability start was given.
    if (isRunning())
        return true;
    if (!m_root || m_programs.isEmpty()) {
        *why = QStringLiteral("the server was never started");
        return false;
    }
    return launch(why);
}

ServerSettings ThrowawayServer::settings(const QString& database) const
{
    ServerSettings s;
    // The socket folder is both the data source and the host. PostgreSQL clients read a host that
    // starts with a slash as a socket folder.
    s.dataSource = socketFolder();
    s.host = socketFolder();
    s.database = database;
    s.user = User();
    s.sslMode = QStringLiteral("disable");
    return s;
}

void ThrowawayServer::writeConfig(const QString& config, const QString& database) const
{
    // Writes the same connection data that settings returns into the ini file at config, so a
    // program reading that file connects to this server's socket.
    const QString section = ConfigKeys::SectionPostgreSQL;
    IniHelper::WriteIniString(ConfigKeys::SectionMain, QString::fromLatin1(ConfigKeys::DatabaseKind.name),
                              QStringLiteral("postgresql"), config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgDataSource.name), socketFolder(),
                              config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgDatabase.name), database, config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgUserID.name), User(), config);
    IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgSslMode.name),
                              QStringLiteral("disable"), config);
}

bool ThrowawayServer::adminExec(const QString& sql, QString* why) const
{
    ServerSession admin;
    return admin.open(settings(QStringLiteral("postgres")), why) && admin.exec(sql, why);
}

bool ThrowawayServer::initDatabase(const QString& name, QString* why) const
{
    // name is placed into the statement as it is, so it must be a plain identifier.
    if (!adminExec(QStringLiteral("create database %1").arg(name), why))
        return false;
    // The tables and rows come from the program's own "db init", run from an
    // application folder of its own; the program's store is left as it was.
    QTemporaryDir app;
    QDir().mkpath(app.path() + QStringLiteral("/Data"));
    // The temporary folder gets Data/Config.ini pointing at the new database and becomes the
    // application folder while Init runs.
    writeConfig(app.path() + QStringLiteral("/Data/Config.ini"), name);
    const QString before = DataLocation::AppFolder();
    // Connections are closed on both sides of the folder switch, so Init starts with none open and
    // leaves none behind. The previous folder is restored whether Init succeeded or not.
    ADOHelper::CloseConnections();
    DataLocation::SetAppFolder(app.path());
    const ServerSetup::Result made = ServerSetup::Init();
    ADOHelper::CloseConnections();
    DataLocation::SetAppFolder(before);
    if (!made.ok)
        *why = QStringLiteral("db init on the throwaway server failed: ") + made.reason;
    return made.ok;
}
