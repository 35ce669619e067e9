#pragma once

#include "core/StoreBackend.h"

#include <QProcessEnvironment>
#include <QString>

// The section [postgresql] of Config.ini: where the shared store of several
// desks lives.
struct ServerSettings
{
    QString dataSource; // as written: a host, host:port, or the folder of a Unix socket
    QString host;       // empty: the client library's default (the local socket)
    int port = 0;       // 0: the client library's default (5432)
    QString database;
    QString user;     // empty: the name of the system's user
    QString password; // decrypted; empty: the client library's password file (~/.pgpass)
    QString sslMode;  // disable, allow, prefer (the default), require, verify-ca, verify-full
    QString problem;  // why the section cannot be used; empty when it can

    static ServerSettings Configured();
    // Splits a DataSource into host and port; false and the reason when it is none of the three forms.
    static bool ParseDataSource(const QString& text, QString* host, int* port, QString* reason);

    // The server as messages name it: "host:port", the socket folder, or 本机.
    QString server() const;
    // 数据库服务器“…”上的数据库“…”
    QString place() const;
    // The connection for the server's own client programs (pg_dump,
    // pg_restore), given through their environment, never on a command line.
    // A password goes into the password file `passFile` (see writePassFile).
    QProcessEnvironment clientEnvironment(const QString& passFile) const;
    // Writes the password into a password file readable by its owner only;
    // false when there is none to write or it cannot be written.
    bool writePassFile(const QString& passFile) const;
};

namespace ServerStore {

std::shared_ptr<const StoreBackend> Make(const ServerSettings& settings);

// The statement with its "?" placeholders numbered $1, $2… as the server
// wants them; a "?" inside quoted text or a quoted name stays as it is.
QString NumberedParameters(const QString& sql);

// The key of the advisory lock that units taking the store for writing hold
// until they end (one for the whole database, as the file store has one writer).
constexpr qint64 WriterLockKey = 0x6B70625F77726974; // "kpb_writ"

} // namespace ServerStore
