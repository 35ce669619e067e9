#pragma once

#include "core/ServerStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct pg_conn;

// A connection of its own to the server store through the client library,
// for the bulk work the desks' connections are not made for: copying a file
// store in, restoring a backup. Statements take their values as parameters;
// rows go in as COPY streams. Closed when it goes out of scope. Reasons are
// written for the user (ErrorText::ServerReason).
class ServerSession
{
public:
    ServerSession() = default;
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    bool open(const ServerSettings& settings, QString* why);
    // Runs statements; `params` are bound to $1, $2… (then only one statement).
    bool exec(const QString& sql, QString* why, const QStringList& params = {});
    // The rows of a query, every value as text.
    bool query(const QString& sql, const QStringList& params, QList<QStringList>* rows, QString* why);
    // The first value of the first row.
    bool value(const QString& sql, const QStringList& params, QString* value, QString* why);

    // COPY table (columns) FROM STDIN: then putRow for each row, then endCopy.
    bool beginCopy(const QString& table, const QStringList& columns, QString* why);
    // One row in COPY's text form (CopyField values joined by tabs), without its line end.
    bool putRow(const QByteArray& row, QString* why);
    bool endCopy(QString* why);

    // A value in COPY's text form: backslash, tab and line ends escaped.
    static QByteArray CopyField(const QString& text);

private:
    // The result (a PGresult) of one statement with its values bound.
    void* run(const QString& sql, const QStringList& params);
    bool finish(void* result, QString* why);

    pg_conn* m_conn = nullptr;
};
