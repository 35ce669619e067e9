#pragma once

#include "ThrowawayServer.h"

#include <QString>

// The store-level tests run once on the embedded file and once on a
// PostgreSQL server (KPB_TEST_STORE=postgresql). For the second run one
// ThrowawayServer serves the whole test executable, started on first use and
// stopped when the executable ends.
namespace TestSupport {

// True when this run uses the server store.
bool OnServer();

// Empty when the server store can be used in this run (or the run is on the
// file store); else why not. Only missing server programs are a reason to
// skip; a server that is there but fails makes the tests fail.
QString ServerMissing();

class TestServer
{
public:
    // The server of this executable, started on first use.
    static TestServer& Get();
    // Stops it, when it was started (the runner calls this at the end).
    static void StopIfStarted();

    bool isRunning() const { return m_server.isRunning(); }
    // Why it is not running (empty when it is).
    QString problem() const { return m_problem; }
    QString socketFolder() const { return m_server.socketFolder(); }
    static QString User() { return ThrowawayServer::User(); }

    // A new database holding the program's tables and seed rows, made from a
    // template prepared once by "db init", or an empty one; its name, or
    // empty (and why).
    enum class Contents
    {
        ProgramTables,
        Nothing,
    };
    QString createDatabase(QString* why, Contents contents = Contents::ProgramTables);
    // Points a Config.ini at the database of this server (DatabaseKind and [postgresql]).
    void writeConfig(const QString& config, const QString& database) const;
    // Drops it, ending whatever is still connected to it.
    void dropDatabase(const QString& name);

    // The server going away as a shop's server does (a fast shutdown: the
    // sessions of the program are ended), and coming back on the same
    // cluster; its databases are kept.
    bool goAway();
    bool comeBack(QString* why);

private:
    TestServer();

    ThrowawayServer m_server;
    QString m_problem;
    int m_databases = 0;
};

} // namespace TestSupport

// Skips the current test (or class, in initTestCase) when the run is on the
// server store and the server programs are not installed.
#define KPB_SKIP_WITHOUT_SERVER()                                                                            \
    do {                                                                                                     \
        if (const QString missing = TestSupport::ServerMissing(); !missing.isEmpty())                        \
            QSKIP(qPrintable(missing));                                                                      \
    } while (false)
