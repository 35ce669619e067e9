#include "core/ServerStore.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/ErrorText.h"
#include "core/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <poll.h>

#include <memory>
#include <vector>

namespace {

const QStringList SslModes = {QStringLiteral("disable"), QStringLiteral("allow"),    QStringLiteral("prefer"),
                              QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

PGconn* connectionOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by the struct behind the client library's typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.data());
}

// The server's error as the driver words it ("…(23505)" with the state),
// so that a command's error reads as a query's.
QSqlError commandError(PGconn* conn, const PGresult* result)
{
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn));
    QString state;
    if (result) {
        state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message += QStringLiteral("(%1)").arg(state);
    }
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), message, QSqlError::StatementError, state);
}

// A value as the server reads it from text; false for a type the program
// never binds. A null text is empty text: texts are never NULL in the store.
bool parameterText(const QVariant& value, QByteArray* text, bool* isNull)
{
    *isNull = false;
    switch (value.typeId()) {
    case QMetaType::QString:
        *text = value.toString().toUtf8();
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
        *isNull = value.isNull();
        *text = QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        *isNull = value.isNull();
        *text = QByteArray::number(value.toULongLong());
        return true;
    case QMetaType::Double: {
        *isNull = value.isNull();
        const double v = value.toDouble();
        if (qIsNaN(v))
            *text = QByteArrayLiteral("NaN");
        else if (qIsInf(v))
            *text = v > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        else
            *text = QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::Bool:
        *isNull = value.isNull();
        *text = value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        return true;
    case QMetaType::UnknownType:
        *isNull = true;
        return true;
    default:
        return false;
    }
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

class ServerRows final : public StoreRows
{
public:
    explicit ServerRows(Result result) : m_result(std::move(result)) {}
    int count() const override { return PQntuples(m_result.get()); }
    int columns() const override { return PQnfields(m_result.get()); }
    const char* value(int row, int column) const override
    {
        if (row < 0 || row >= count() || column < 0 || column >= columns() ||
            PQgetisnull(m_result.get(), row, column))
            return nullptr;
        return PQgetvalue(m_result.get(), row, column);
    }

private:
    Result m_result;
};

class Server final : public StoreBackend
{
public:
    explicit Server(ServerSettings settings) : m_settings(std::move(settings)) {}

    Kind kind() const override { return Kind::Server; }
    QString kindName() const override { return QStringLiteral("postgresql"); }
    QString place() const override { return m_settings.place(); }

    bool open(const QString& name, QString* errorClass, QString* reason) const override
    {
        *errorClass = QStringLiteral("QSqlError(ConnectionError)");
        if (!m_settings.problem.isEmpty()) {
            *reason = m_settings.problem;
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            *reason = QStringLiteral("缺少连接 PostgreSQL 数据库服务器的驱动（软件包 libqt6sql6-psql）");
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!m_settings.host.isEmpty())
            db.setHostName(m_settings.host);
        if (m_settings.port > 0)
            db.setPort(m_settings.port);
        db.setDatabaseName(m_settings.database);
        if (!m_settings.user.isEmpty())
            db.setUserName(m_settings.user);
        if (!m_settings.password.isEmpty())
            db.setPassword(m_settings.password);
        // A server that does not answer is given up after a while, and one
        // that went away while the desk was idle is noticed by the system.
        db.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=10;application_name=kaipiaobao;"
                                            "keepalives_idle=30;keepalives_interval=10;keepalives_count=3")
                                 .arg(m_settings.sslMode));
        if (!db.open()) {
            const QSqlError error = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            *reason = ErrorText::SqlReason(error);
            return false;
        }
        // A unit waiting for another desk's gives up with a message instead
        // of waiting for ever.
        QSqlQuery(db).exec(QStringLiteral("set lock_timeout = '10s'"));
        return true;
    }

    bool reachable(const QSqlDatabase& db) const override
    {
        PGconn* conn = connectionOf(db);
        if (!conn || PQstatus(conn) != CONNECTION_OK)
            return false;
        if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
            return true;
        // A server that ended the session has said so on the socket: its
        // last words, then the end of the stream. A socket with nothing to
        // read is a session still there, found out with one look (this runs
        // before every statement); else what is there is read, never
        // waiting, while there is more, as one read can stop after the words.
        // The session is also gone when the server has since come back: the
        // next statement would fail.
        for (int read = 0; read < 8; ++read) {
            pollfd waiting{PQsocket(conn), POLLIN, 0};
            if (::poll(&waiting, 1, 0) <= 0 || (waiting.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                break;
            if (PQconsumeInput(conn) == 0 || PQstatus(conn) != CONNECTION_OK)
                return false;
        }
        return PQstatus(conn) == CONNECTION_OK;
    }

    bool beginImmediate(QSqlDatabase& db, QSqlError* error) const override
    {
        if (!db.transaction()) {
            *error = db.lastError();
            return false;
        }
        QSqlQuery lock(db);
        if (lock.prepare(QStringLiteral("select pg_advisory_xact_lock(?)"))) {
            lock.bindValue(0, ServerStore::WriterLockKey);
            if (lock.exec())
                return true;
        }
        *error = lock.lastError();
        lock = QSqlQuery();
        db.rollback();
        return false;
    }

    bool holdsProgramTables(QSqlDatabase& db, QString* reason) const override
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select count(*) from information_schema.tables "
                                  "where table_schema = current_schema() and table_name in "
                                  "('tb_receiptmain','tb_receiptdetail','tb_user','tb_printsetting')")) &&
            q.next() && q.value(0).toInt() == 4)
            return true;
        *reason = q.lastError().isValid()
                      ? ErrorText::SqlReason(q.lastError())
                      : QStringLiteral("数据库中没有收据数据表（请先用“kaipiaobao db init”建立）");
        return false;
    }

    std::function<void()> interrupter(const QSqlDatabase& db) const override
    {
        PGconn* conn = connectionOf(db);
        if (!conn)
            return {};
        std::shared_ptr<PGcancel> cancel(PQgetCancel(conn), PQfreeCancel);
        if (!cancel)
            return {};
        return [cancel] {
            char message[256];
            PQcancel(cancel.get(), message, sizeof message);
        };
    }

    bool keepsStatements() const override { return true; }

    bool runsStatements() const override { return true; }

    bool prepareStatement(const QSqlDatabase& db, const QByteArray& name, const QString& sql,
                          QSqlError* error) const override
    {
        PGconn* conn = connectionOf(db);
        if (!conn) {
            *error = commandError(nullptr, nullptr);
            return false;
        }
        const Result result(
            PQprepare(conn, name.constData(), ServerStore::NumberedParameters(sql).toUtf8().constData(), 0, nullptr),
            PQclear);
        if (PQresultStatus(result.get()) == PGRES_COMMAND_OK)
            return true;
        *error = commandError(conn, result.get());
        return false;
    }

    int runCommand(const QSqlDatabase& db, const QByteArray& name, const QVariantList& args,
                   QSqlError* error) const override
    {
        const Result result = execPrepared(db, name, args, PGRES_COMMAND_OK, error);
        return result ? QByteArray(PQcmdTuples(result.get())).toInt() : -1;
    }

    std::unique_ptr<StoreRows> runQuery(const QSqlDatabase& db, const QByteArray& name, const QVariantList& args,
                                        QSqlError* error) const override
    {
        Result result = execPrepared(db, name, args, PGRES_TUPLES_OK, error);
        if (!result)
            return nullptr;
        return std::make_unique<ServerRows>(std::move(result));
    }

private:
    // Runs the prepared statement with the values as text; the answer when
    // it has the status, else null with the error.
    static Result execPrepared(const QSqlDatabase& db, const QByteArray& name, const QVariantList& args,
                               ExecStatusType expected, QSqlError* error)
    {
        PGconn* conn = connectionOf(db);
        if (!conn) {
            *error = commandError(nullptr, nullptr);
            return Result(nullptr, PQclear);
        }
        std::vector<QByteArray> texts(size_t(args.size()));
        std::vector<const char*> values(size_t(args.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            bool isNull = false;
            const QVariant& arg = args.at(qsizetype(i));
            if (!parameterText(arg, &texts[i], &isNull)) {
                *error = QSqlError(QStringLiteral("QPSQL: Unable to bind value"),
                                   QStringLiteral("不支持的参数类型：%1").arg(QString::fromLatin1(arg.typeName())),
                                   QSqlError::StatementError);
                return Result(nullptr, PQclear);
            }
            values[i] = isNull ? nullptr : texts[i].constData();
        }
        // Like the driver's own statements, this drops what is left unread
        // of a query before it.
        Result result(PQexecPrepared(conn, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0),
                      PQclear);
        if (PQresultStatus(result.get()) != expected) {
            *error = commandError(conn, result.get());
            return Result(nullptr, PQclear);
        }
        return result;
    }

    ServerSettings m_settings;
};

} // namespace

ServerSettings ServerSettings::Configured()
{
    ServerSettings s;
    const QString section = ConfigKeys::SectionPostgreSQL;
    const auto read = [&section](const ConfigKeys::ConnectionKey& key) {
        return IniHelper::ReadIniString(section, QString::fromLatin1(key.name), QString::fromUtf8(key.defaultValue))
            .trimmed();
    };
    s.dataSource = read(ConfigKeys::PgDataSource);
    s.database = read(ConfigKeys::PgDatabase);
    s.user = read(ConfigKeys::PgUserID);
    const QString password = read(ConfigKeys::PgPassword);
    s.sslMode = read(ConfigKeys::PgSslMode).toLower();
    if (s.sslMode.isEmpty())
        s.sslMode = QString::fromUtf8(ConfigKeys::PgSslMode.defaultValue);

    QString why;
    if (!ParseDataSource(s.dataSource, &s.host, &s.port, &why))
        s.problem = why;
    else if (s.database.isEmpty())
        s.problem = QStringLiteral("Config.ini 的 [postgresql] 中没有设置数据库名 Database");
    else if (!SslModes.contains(s.sslMode))
        s.problem = QStringLiteral("Config.ini 的 [postgresql] 中 SslMode 的值“%1”不认识（可用 %2）")
                        .arg(s.sslMode, SslModes.join(QStringLiteral("、")));
    if (!password.isEmpty()) {
        s.password = ADOHelper::DecryptString(password, IniHelper::Read(ConfigKeys::ConnPasswordKey));
        if (s.password.isEmpty() && s.problem.isEmpty())
            s.problem = QStringLiteral("Config.ini 的 [postgresql] 中的密码 Password 无法解密");
    }
    return s;
}

bool ServerSettings::ParseDataSource(const QString& text, QString* host, int* port, QString* reason)
{
    host->clear();
    *port = 0;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('/'))) {
        *host = t; // the local socket, in the client library's folder or in this one
        return true;
    }
    static const QRegularExpression form(
        QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([^:\\[\\]/\\s]+))(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) {
        *reason = QStringLiteral("Config.ini 的 [postgresql] 中 DataSource 的值“%1”不是服务器名、"
                                 "“服务器名:端口”或套接字所在的文件夹")
                      .arg(t);
        return false;
    }
    *host = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
        const int value = m.captured(3).toInt();
        if (value < 1 || value > 65535) {
            *reason = QStringLiteral("Config.ini 的 [postgresql] 中 DataSource 的端口“%1”不在 1 到 65535 之间")
                          .arg(m.captured(3));
            return false;
        }
        *port = value;
    }
    return true;
}

QString ServerSettings::server() const
{
    QString name = host.isEmpty() ? QStringLiteral("本机") : QDir::toNativeSeparators(host);
    if (host.contains(QLatin1Char(':')))
        name = QLatin1Char('[') + name + QLatin1Char(']');
    return port > 0 ? name + QLatin1Char(':') + QString::number(port) : name;
}

QString ServerSettings::place() const
{
    return QStringLiteral("数据库服务器“%1”上的数据库“%2”").arg(server(), database);
}

QProcessEnvironment ServerSettings::clientEnvironment(const QString& passFile) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only what the settings say: nothing of a shell's own connection.
    for (const char* name : {"PGHOST", "PGHOSTADDR", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD",
                             "PGPASSFILE", "PGSERVICE", "PGSERVICEFILE", "PGOPTIONS", "PGSSLMODE"})
        env.remove(QString::fromLatin1(name));
    if (!host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), host);
    if (port > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(port));
    env.insert(QStringLiteral("PGDATABASE"), database);
    if (!user.isEmpty())
        env.insert(QStringLiteral("PGUSER"), user);
    env.insert(QStringLiteral("PGSSLMODE"), sslMode);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("kaipiaobao"));
    if (!password.isEmpty() && !passFile.isEmpty())
        env.insert(QStringLiteral("PGPASSFILE"), passFile);
    // Their messages in English, of which the program makes its Chinese reasons.
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C.UTF-8"));
    return env;
}

bool ServerSettings::writePassFile(const QString& passFile) const
{
    if (password.isEmpty())
        return false;
    QString escaped = password;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
    QFile file(passFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.write(QByteArrayLiteral("*:*:*:*:") + escaped.toUtf8() + '\n') > 0 && file.flush();
}

namespace ServerStore {

std::shared_ptr<const StoreBackend> Make(const ServerSettings& settings)
{
    return std::make_shared<Server>(settings);
}

QString NumberedParameters(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + sql.size() / 8);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace ServerStore
