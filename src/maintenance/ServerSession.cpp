/*
 * Wraps one libpq connection shared by every method through m_conn, which the destructor frees.
 * open connects from the settings. exec, query and value send statements, either as a plain script
 * or with text parameters through run, and finish turns each result into success or a reason for
 * the user and then frees it. Bulk loading goes beginCopy, then putRow for each row, then endCopy;
 * CopyField prepares the values for those rows.
 */
#include "maintenance/ServerSession.h"

#include "core/ErrorText.h"

#include <libpq-fe.h>

#include <vector>

namespace {

// Takes the SQLSTATE only from a result. The message comes from the result, or from the connection
// when there is no result or the result's message trims to empty.
QString reasonOf(const PGresult* result, const PGconn* conn)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    return ErrorText::ServerReason(state ? QString::fromLatin1(state) : QString(),
                                   message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed()
                                                     : message);
}

} // namespace

// A failed open has already freed and cleared the connection, so only a connection that is still
// open is finished here.
ServerSession::~ServerSession()
{
    if (m_conn)
        PQfinish(m_conn);
}

// why must not be null, because every failure writes to it. A settings problem is reported before
// any connection attempt.
bool ServerSession::open(const ServerSettings& settings, QString* why)
{
    if (!settings.problem.isEmpty()) {
        *why = settings.problem;
        return false;
    }
    const QByteArray host = settings.host.toUtf8();
    // A port of zero or less is left out rather than sent as 0.
    const QByteArray port = settings.port > 0 ? QByteArray::number(settings.port) : QByteArray();
    const QByteArray database = settings.database.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray sslMode = settings.sslMode.toUtf8();
    std::vector<const char*> keys, values;
    // Empty values are skipped, so libpq falls back on its defaults for those keywords.
    const auto add = [&](const char* key, const QByteArray& value) {
        if (!value.isEmpty()) {
            keys.push_back(key);
            values.push_back(value.constData());
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("password", password);
    add("sslmode", sslMode);
    add("connect_timeout", QByteArrayLiteral("10"));
    add("application_name", QByteArrayLiteral("kaipiaobao"));
    // PQconnectdbParams needs both arrays to end with a null entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(m_conn) == CONNECTION_OK) {
        PQsetClientEncoding(m_conn, "UTF8");
        return true;
    }
    *why = ErrorText::ServerReason(QString(), QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    // libpq allocates a connection object even when connecting fails, so it is freed and the
    // pointer reset, which leaves the session closed.
    PQfinish(m_conn);
    m_conn = nullptr;
    return false;
}

// Always clears the result. A null handle counts as a fatal error. why may be null, and it is then
// left alone.
bool ServerSession::finish(void* handle, QString* why)
{
    PGresult* result = static_cast<PGresult*>(handle);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && why)
        *why = reasonOf(result, m_conn);
    PQclear(result);
    return ok;
}

// Values go as text with types inferred by the server, and results come back as text. The caller
// must pass the result to finish.
void* ServerSession::run(const QString& sql, const QStringList& params)
{
    const QByteArray text = sql.toUtf8();
    std::vector<QByteArray> bytes;
    std::vector<const char*> values;
    for (const QString& p : params)
        bytes.push_back(p.toUtf8());
    // Pointers are taken only once bytes is complete, so growing the vector cannot move an array
    // that a pointer already refers to.
    for (const QByteArray& b : bytes)
        values.push_back(b.constData());
    return PQexecParams(m_conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
}

bool ServerSession::exec(const QString& sql, QString* why, const QStringList& params)
{
    if (!m_conn)
        return false;
    // Without values, a script of several statements (the schema) runs as it is.
    if (params.isEmpty())
        return finish(PQexec(m_conn, sql.toUtf8().constData()), why);
    return finish(run(sql, params), why);
}

// Rows are appended to what rows already holds. A NULL arrives as an empty string.
bool ServerSession::query(const QString& sql, const QStringList& params, QList<QStringList>* rows, QString* why)
{
    if (!m_conn)
        return false;
    PGresult* result = static_cast<PGresult*>(run(sql, params));
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(result); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(result); ++c)
                row << QString::fromUtf8(PQgetvalue(result, r, c));
            rows->append(row);
        }
    }
    return finish(result, why);
}

// An empty result still returns true with an empty value. For example, select count(*) always
// yields one row, so value holds its digits.
bool ServerSession::value(const QString& sql, const QStringList& params, QString* value, QString* why)
{
    QList<QStringList> rows;
    if (!query(sql, params, &rows, why))
        return false;
    *value = rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
    return true;
}

bool ServerSession::beginCopy(const QString& table, const QStringList& columns, QString* why)
{
    if (!m_conn)
        return false;
    const QByteArray text =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult* result = PQexec(m_conn, text.constData());
    // In COPY_IN the connection takes only copy data until endCopy.
    if (PQresultStatus(result) == PGRES_COPY_IN) {
        PQclear(result);
        return true;
    }
    return finish(result, why);
}

bool ServerSession::putRow(const QByteArray& row, QString* why)
{
    // Each row is followed by a newline, COPY's row terminator. A return of 1 means the data was
    // queued.
    if (PQputCopyData(m_conn, row.constData(), int(row.size())) == 1 && PQputCopyData(m_conn, "\n", 1) == 1)
        return true;
    *why = reasonOf(nullptr, m_conn);
    return false;
}

bool ServerSession::endCopy(QString* why)
{
    if (PQputCopyEnd(m_conn, nullptr) != 1) {
        *why = reasonOf(nullptr, m_conn);
        return false;
    }
    bool ok = true;
    // Every pending result is drained so the connection accepts the next statement. Only the first
    // failure's reason is kept.
    while (PGresult* result = PQgetResult(m_conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            if (ok)
                *why = reasonOf(result, m_conn);
            ok = false;
        }
        PQclear(result);
    }
    return ok;
}

// Works on UTF-8 bytes, which is sound because no byte of a multibyte sequence equals these ASCII
// characters. For example, a<tab>b becomes a\tb. A text of backslash-N comes out as two
// backslashes and N, so it is not read as NULL.
QByteArray ServerSession::CopyField(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}
