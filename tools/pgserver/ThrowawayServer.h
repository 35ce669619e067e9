#pragma once

#include "core/ServerStore.h"

#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

// A PostgreSQL server of its own for one process (a test executable, the
// benchmark): a cluster made with initdb in a temporary folder, reached only
// through a Unix socket in that folder (no TCP port, so runs beside each
// other never collide). The server is the process's child and is told to
// stop when the process ends, also when it dies. The cluster is thrown away
// with the folder.
class ThrowawayServer
{
public:
    // Off: nothing is flushed to disk (tests); On: as a shop's server runs,
    // every commit waits for its log to reach the disk (timings of commits).
    enum class Durability
    {
        Off,
        On
    };

    // The folder of initdb and postgres (PostgreSQL 15 first); empty when
    // the server programs are not installed.
    static QString Programs();
    // The cluster's superuser.
    static QString User() { return QStringLiteral("postgres"); }

    ThrowawayServer();
    ~ThrowawayServer(); // stops the server and removes the cluster
    ThrowawayServer(const ThrowawayServer&) = delete;
    ThrowawayServer& operator=(const ThrowawayServer&) = delete;

    // initdb into a new temporary folder, then starts the server and waits
    // until it answers; false and why not.
    bool start(QString* why, Durability durability = Durability::Off);
    bool isRunning() const;
    QString socketFolder() const;

    // The settings of a database of this server, as the superuser.
    ServerSettings settings(const QString& database) const;
    // Points a Config.ini at a database of this server (DatabaseKind and [postgresql]).
    void writeConfig(const QString& config, const QString& database) const;
    // Runs statements as the superuser on the database postgres.
    bool adminExec(const QString& sql, QString* why) const;
    // Creates the database and fills it with the program's own "db init".
    bool initDatabase(const QString& name, QString* why) const;

    // A fast shutdown, as a shop's server goes away (the sessions are ended);
    // the cluster stays.
    void halt();
    // Starts the server again on the same cluster.
    bool relaunch(QString* why);

private:
    bool launch(QString* why);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<QProcess> m_process;
    QString m_programs;
    Durability m_durability = Durability::Off;
};
