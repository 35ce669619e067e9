/*
 * Keeps one SQL connection per thread to the store the settings choose through StoreBackend, and
 * reopens it when the backend finds it unreachable outside a unit of work. Plain helpers such as
 * GetQuery, ExecSql, Exists and BindComboBox1 prepare, bind and run a statement, and turn any
 * failure into an error report through Ui() with an empty or false result. KeptQuery, KeptCommand
 * and KeptRows reuse prepared statements: idle QSqlQuery objects are pooled in a thread-local
 * cache for stores that keep statements, and named statements are prepared once per connection on
 * stores that run statements themselves. DbTransaction counts unitsUnderWay while it is open,
 * which stops openConnection from swapping the connection under it. A generation number in the
 * cache ties every kept query to the connection it was prepared on.
 */
#include "core/ADOHelper.h"

#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/ErrorText.h"
#include "core/IniHelper.h"
#include "core/UiSeam.h"

#include "core/ServerStore.h"
#include "core/StoreSql.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>

#include <charconv>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace ADOHelper {

namespace {

// The name comes from the thread id, so each thread gets a QSqlDatabase connection of its own; a
// Qt connection may only be used from the thread that created it.
QString connectionName()
{
    // Asked before every statement: made once per thread.
    static thread_local const QString name =
        QStringLiteral("kpb-store-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    return name;
}

// Gives the error class shown in reports; UnknownError and NoError fall back to the bare name.
QString sqlErrorClass(const QSqlError& error)
{
    switch (error.type()) {
    case QSqlError::ConnectionError:
        return QStringLiteral("QSqlError(ConnectionError)");
    case QSqlError::StatementError:
        return QStringLiteral("QSqlError(StatementError)");
    case QSqlError::TransactionError:
        return QStringLiteral("QSqlError(TransactionError)");
    case QSqlError::UnknownError:
    case QSqlError::NoError:
        break;
    }
    return QStringLiteral("QSqlError");
}

// Table and column names cannot be bound; they come from the program's own
// code, and this keeps anything else out of the statement text.
bool isIdentifier(const QString& name)
{
    // Accepts a plain name or one in square brackets, e.g. Receipt or [Receipt], but rejects a.b,
    // a b and anything holding quotes.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\[[A-Za-z_][A-Za-z0-9_]*\\]|[A-Za-z_][A-Za-z0-9_]*)$"));
    return pattern.match(name).hasMatch();
}

// Carries the class and message of a failed open or statement up to the catch that reports them;
// what() holds only a fixed placeholder.
struct StoreError : std::runtime_error
{
    QString errorClass;
    QString message;
    StoreError(QString cls, QString msg)
        : std::runtime_error("store"), errorClass(std::move(cls)), message(std::move(msg))
    {
    }
};

// The store the settings choose, read once for the Data folder in use.
struct ChosenStore
{
    QMutex mutex;
    QString configFile;
    // Shared, so a caller keeps the backend it got even after Store() replaces it for another Data
    // folder.
    std::shared_ptr<const StoreBackend> store;
};

// A function-local static, so it is built on first use.
ChosenStore& chosen()
{
    static ChosenStore c;
    return c;
}

// Units of work under way on this thread's connection.
thread_local int unitsUnderWay = 0;

// Statements a server store prepared on this thread's connection, kept for
// its life while no KeptQuery uses them; the least recently used go first.
struct KeptStatements
{
    // When the pool holds this many idle queries, the least recently used one is dropped to make
    // room.
    static constexpr int Most = 200;
    QString connection;
    // A KeptQuery remembers the generation it was prepared under; on release, a different
    // generation means the connection changed, and the query is destroyed instead of kept.
    quint64 generation = 0; // a new one for every connection
    // Keyed by 'f' or 's' followed by the SQL text; see KeptQuery::prepare.
    QHash<QString, std::shared_ptr<QSqlQuery>> idle;
    QStringList order; // least recently used first
    // The names of the statements KeptCommand and KeptRows prepared, by
    // their text: the program's own few, never dropped before the connection.
    QHash<QString, QByteArray> statements;

    // Bumping the generation marks every query prepared before as stale, including those held by
    // KeptCommand and KeptRows.
    void clear()
    {
        idle.clear();
        order.clear();
        statements.clear();
        connection.clear();
        ++generation;
    }
    // For the connection: what was kept for another one goes.
    void serve(const QString& name)
    {
        // Any change of connection empties the cache, so a statement prepared on connection A is
        // never handed to a query on connection B.
        if (connection != name) {
            clear();
            connection = name;
        }
    }
};
// One cache per thread, matching the one connection per thread.
thread_local KeptStatements kept;

// Removes the connection of this thread, the statements kept for it first.
void dropConnection(const QString& name)
{
    // The cache is emptied while the connection still exists, so no kept query outlives it.
    if (kept.connection == name || name == connectionName())
        kept.clear();
    if (QSqlDatabase::contains(name)) {
        {
            // Held in an inner block so this handle is destroyed before removeDatabase; otherwise
            // Qt reports the connection as still in use.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// Reuses the thread's open connection when a unit of work is under way or the backend finds it
// reachable; otherwise it drops the connection and opens a new one. Throws StoreError when the
// backend cannot open.
QSqlDatabase openConnection()
{
    const QString name = connectionName();
    const std::shared_ptr<const StoreBackend> store = Store();
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // Within a unit a connection is never swapped: what went before it
        // would be lost without a word.
        if (db.isOpen() && (unitsUnderWay > 0 || store->reachable(db)))
            return db;
        // The local handle is released before dropConnection for the same reason as the inner
        // block there.
        db = QSqlDatabase();
        dropConnection(name);
    }
    QString errorClass, reason;
    if (!store->open(name, &errorClass, &reason))
        throw StoreError(errorClass, reason);
    // store->open registers the connection under name; it is only fetched here, without being
    // opened again.
    return QSqlDatabase::database(name, false);
}

// Always builds a fresh forward-only QSqlQuery on the thread's connection. Returns false when
// prepare or exec fails, with the error left in query.lastError(), and lets StoreError from
// openConnection pass through.
bool prepareAndExec(QSqlQuery& query, const QString& sql, const QVariantList& args)
{
    query = QSqlQuery(openConnection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    BindValues(query, args);
    return query.exec();
}

// An empty kind accepts whatever store is configured; any other kind must equal the store's
// kindName, or StoreError EDatabaseKind is thrown.
void requireStore(const QString& kind)
{
    if (!kind.isEmpty() && kind != Store()->kindName())
        throw StoreError(QStringLiteral("EDatabaseKind"), QStringLiteral("不支持的数据库类型：%1").arg(kind));
}

// A value of a connection text of the client library, quoted where it must be.
QString connValue(const QString& value)
{
    // Values without whitespace, quote or backslash go out as they are. Others are wrapped in
    // single quotes, with backslash and quote escaped, e.g. my pass becomes 'my pass' and O'Neil
    // becomes 'O\'Neil'.
    static const QRegularExpression plain(QStringLiteral("^[^\\s'\\\\]+$"));
    if (plain.match(value).hasMatch())
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// Only A to Z are folded, so other letters stay as written, unlike QString::toLower.
QString LowerAsciiLetters(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return result;
}

// Escapes backslash, percent and underscore and wraps the result in percent signs, e.g. 50%_off
// becomes %50\%\_off%. The text only matches literally where the LIKE uses backslash as its escape
// character.
QString ContainsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void ShowErrorReport(const QString& operation, const QString& errorClass, const QString& message)
{
    Ui().showErrorReport(operation, errorClass, message);
}

void ShowSqlErrorReport(const QString& operation, const QSqlError& error)
{
    ShowErrorReport(operation, sqlErrorClass(error), ErrorText::SqlReason(error));
}

// Rebuilds the backend when none has been chosen yet or the config file path has changed since the
// last choice; the mutex guards the shared choice across threads.
std::shared_ptr<const StoreBackend> Store()
{
    ChosenStore& c = chosen();
    const QString configFile = DataLocation::ConfigFile();
    QMutexLocker lock(&c.mutex);
    if (!c.store || c.configFile != configFile) {
        c.store = StoreBackend::Configured();
        c.configFile = configFile;
    }
    return c.store;
}

StoreBackend::Kind StoreKind()
{
    return Store()->kind();
}

// For the file store the file path is added to the message, unless the reason already contains it.
QString UnusableStoreMessage(const QString& reason)
{
    const std::shared_ptr<const StoreBackend> store = Store();
    if (store->kind() == StoreBackend::Kind::File) {
        // A missing store's reason names the file already.
        const QString file = QDir::toNativeSeparators(DataLocation::DatabaseFile());
        return reason.contains(file) ? QStringLiteral("无法打开数据库：%1").arg(reason)
                                     : QStringLiteral("无法打开数据库文件“%1”：%2").arg(file, reason);
    }
    return QStringLiteral("无法使用%1：%2").arg(store->place(), reason);
}

// Swallows StoreError and returns an invalid QSqlDatabase, which callers test with isValid.
QSqlDatabase Connection()
{
    try {
        return openConnection();
    } catch (const StoreError&) {
        return QSqlDatabase();
    }
}

// Same as Connection, but the failure is reported under operation first.
QSqlDatabase ReportedConnection(const QString& operation)
{
    try {
        return openConnection();
    } catch (const StoreError& e) {
        ShowErrorReport(operation, e.errorClass, e.message);
        return QSqlDatabase();
    }
}

// True only when a connection opens and the backend finds the program's tables in it. Otherwise
// reason receives the cause, and a store without the tables is closed and forgotten, so the next
// call chooses again.
bool CheckStore(QString* reason)
{
    try {
        QSqlDatabase db = openConnection();
        QString why;
        if (!Store()->holdsProgramTables(db, &why)) {
            // Releases this handle so CloseConnections can remove the connection.
            db = QSqlDatabase();
            CloseConnections();
            if (reason)
                *reason = why;
            return false;
        }
        return true;
    } catch (const StoreError& e) {
        if (reason)
            *reason = e.message;
        return false;
    }
}

// Drops only this thread's connection, and makes the next Store() read the settings again.
void CloseConnections()
{
    dropConnection(connectionName());
    ChosenStore& c = chosen();
    QMutexLocker lock(&c.mutex);
    c.store.reset();
}

KeptQuery::~KeptQuery()
{
    release();
}

// Returns the query to the idle pool instead of destroying it. This happens only when it was
// prepared under a key and the cache still serves the same generation; a second idle query for a
// key already pooled is simply destroyed.
void KeptQuery::release()
{
    std::unique_ptr<QSqlQuery> query = std::move(m_query);
    if (!query || m_key.isEmpty() || !m_prepared)
        return;
    // Kept only for the connection it was prepared on, while that is open.
    if (kept.generation != m_generation || kept.idle.contains(m_key))
        return;
    // finish releases the result set but keeps the prepared statement for the next exec.
    query->finish();
    // At Most entries the oldest key in order goes, e.g. returning a 201st query pushes out the
    // least recently used one.
    if (kept.idle.size() >= KeptStatements::Most)
        kept.idle.remove(kept.order.takeFirst());
    kept.idle.insert(m_key, std::shared_ptr<QSqlQuery>(query.release()));
    kept.order.removeOne(m_key);
    kept.order.append(m_key);
}

// Any query already held goes back to the pool first. When the backend keeps statements, a pooled
// query with the same key is taken out and used without preparing again; otherwise a new query is
// prepared on db.
bool KeptQuery::prepare(const QSqlDatabase& db, const QString& sql, bool forwardOnly)
{
    release();
    m_key.clear();
    m_prepared = false;
    if (Store()->keepsStatements() && db.isOpen()) {
        kept.serve(db.connectionName());
        m_generation = kept.generation;
        // The prefix keeps forward-only and scrollable queries of the same text apart, because a
        // pooled query keeps the direction it was prepared with.
        m_key = (forwardOnly ? QLatin1Char('f') : QLatin1Char('s')) + sql;
        if (const auto it = kept.idle.find(m_key); it != kept.idle.end()) {
            m_query = std::make_unique<QSqlQuery>(std::move(*it.value()));
            kept.idle.erase(it);
            kept.order.removeOne(m_key);
            m_prepared = true;
            return true;
        }
    }
    m_query = std::make_unique<QSqlQuery>(db);
    m_query->setForwardOnly(forwardOnly);
    m_prepared = m_query->prepare(sql);
    return m_prepared;
}

bool RunKept(KeptQuery& query, const QString& sql, const QVariantList& args, const QString& operation, Rows rows)
{
    const QSqlDatabase db = ReportedConnection(operation);
    if (!db.isValid())
        return false;
    // The server's driver asks for rows one by one only for a query that
    // reads forward only: each comes in an answer of its own.
    const bool forwardOnly = rows == Rows::OneByOne || Store()->kind() == StoreBackend::Kind::File;
    if (query.prepare(db, sql, forwardOnly)) {
        BindValues(*query, args);
        if (query->exec())
            return true;
    }
    ShowSqlErrorReport(operation, query.lastError());
    return false;
}

namespace {

// The name of the statement prepared on the server's connection, prepared
// now when it is not yet; empty after the error report for the operation.
QByteArray preparedOnServer(const QSqlDatabase& db, const StoreBackend& store, const QString& sql,
                            const QString& operation)
{
    // Names are cached by SQL text for this connection, so a hit returns the existing name without
    // a round trip.
    kept.serve(db.connectionName());
    if (const auto it = kept.statements.constFind(sql); it != kept.statements.cend())
        return it.value();
    // Never a name used before on this thread: a connection served before
    // may still hold its statements.
    static thread_local quint64 named = 0;
    // Names count up per thread, e.g. kpb_statement_1 and then kpb_statement_2, and are never
    // reused, even after the cache is cleared.
    const QByteArray name = QByteArrayLiteral("kpb_statement_") + QByteArray::number(++named);
    QSqlError error;
    if (!store.prepareStatement(db, name, sql, &error)) {
        ShowSqlErrorReport(operation, error);
        return QByteArray();
    }
    kept.statements.insert(sql, name);
    return name;
}

// The file store's prepared query of a KeptCommand or KeptRows, prepared
// anew on a new connection; false after the error report.
bool preparedOnFile(KeptQuery& query, quint64* generation, const QSqlDatabase& db, const QString& sql,
                    const QString& operation)
{
    // Prepares again only when the query is not yet prepared or the generation has moved, meaning
    // the connection was replaced.
    if (query.isPrepared() && *generation == kept.generation)
        return true;
    *generation = kept.generation;
    if (query.prepare(db, sql))
        return true;
    ShowSqlErrorReport(operation, query.lastError());
    return false;
}

} // namespace

// Returns the count of affected rows, or -1 after a report. Server stores run the named statement
// through the backend; other stores bind and execute the kept QSqlQuery.
int KeptCommand::run(const QVariantList& args, const QString& operation)
{
    const QSqlDatabase db = ReportedConnection(operation);
    if (!db.isValid())
        return -1;
    const std::shared_ptr<const StoreBackend> store = Store();
    if (store->runsStatements()) {
        const QByteArray name = preparedOnServer(db, *store, m_sql, operation);
        if (name.isEmpty())
            return -1;
        QSqlError error;
        const int affected = store->runCommand(db, name, args, &error);
        // A negative count from the backend means failure, and it is passed on as it is.
        if (affected < 0)
            ShowSqlErrorReport(operation, error);
        return affected;
    }
    if (!preparedOnFile(m_query, &m_generation, db, m_sql, operation))
        return -1;
    BindValues(*m_query, args);
    if (!m_query->exec()) {
        ShowSqlErrorReport(operation, m_query->lastError());
        return -1;
    }
    return m_query->numRowsAffected();
}

KeptRows::KeptRows(QString sql) : m_sql(std::move(sql)) {}

KeptRows::~KeptRows() = default;

// The previous result is cleared first, so next() and text() never read rows of an earlier run. On
// server stores the whole result arrives in m_rows; otherwise rows are read from m_query as next()
// advances.
bool KeptRows::run(const QVariantList& args, const QString& operation)
{
    m_rows.reset();
    m_row = -1;
    const QSqlDatabase db = ReportedConnection(operation);
    if (!db.isValid())
        return false;
    const std::shared_ptr<const StoreBackend> store = Store();
    if (store->runsStatements()) {
        const QByteArray name = preparedOnServer(db, *store, m_sql, operation);
        if (name.isEmpty())
            return false;
        QSqlError error;
        m_rows = store->runQuery(db, name, args, &error);
        if (!m_rows)
            ShowSqlErrorReport(operation, error);
        return m_rows != nullptr;
    }
    if (!preparedOnFile(m_query, &m_generation, db, m_sql, operation))
        return false;
    BindValues(*m_query, args);
    if (!m_query->exec()) {
        ShowSqlErrorReport(operation, m_query->lastError());
        return false;
    }
    return true;
}

// With m_rows the cursor starts at -1 and stops at count, e.g. two rows give true, true, false,
// and false after that. Without m_rows, only an active prepared query moves.
bool KeptRows::next()
{
    if (m_rows) {
        if (m_row < m_rows->count())
            ++m_row;
        return m_row < m_rows->count();
    }
    return m_query.isPrepared() && m_query->isActive() && m_query->next();
}

// Server values arrive as bytes and are read as UTF-8.
QString KeptRows::text(int column) const
{
    if (m_rows)
        return QString::fromUtf8(m_rows->value(m_row, column));
    return m_query.isPrepared() ? m_query->value(column).toString() : QString();
}

namespace {

// A number the server wrote as text: in the C locale whatever the desk's,
// a double as the shortest text that reads back as the same. NULL is 0.
template <typename Number>
Number serverNumber(const char* value)
{
    // from_chars stops at the first character it cannot read, so 12x reads as 12, while abc fails
    // and gives 0.
    Number number = 0;
    if (value && std::from_chars(value, value + std::strlen(value), number).ec != std::errc())
        number = 0;
    return number;
}

} // namespace

double KeptRows::number(int column) const
{
    if (m_rows)
        return serverNumber<double>(m_rows->value(m_row, column));
    return m_query.isPrepared() ? m_query->value(column).toDouble() : 0;
}

qint64 KeptRows::integer(int column) const
{
    if (m_rows)
        return serverNumber<qint64>(m_rows->value(m_row, column));
    return m_query.isPrepared() ? m_query->value(column).toLongLong() : 0;
}

// Binds by position: value i goes to the i-th placeholder of the statement.
void BindValues(QSqlQuery& query, const QVariantList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& value = args.at(i);
        // Texts are never NULL in this store; an untouched box gives a null QString.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, value);
    }
}

// For Access the result is the database file path. For PostgreSQL it is a libpq keyword text built
// from ServerSettings. For mssql and the two Sybase sections it is a driver text built from the
// ini section of that name. Any other kind gives an empty string.
QString GetConnString(const QString& kind)
{
    if (kind == KindAccess)
        return DataLocation::DatabaseFile();

    // Every kind except Access is matched lower-cased.
    const QString section = kind.toLower();
    if (section == KindPostgreSQL) {
        const ServerSettings s = ServerSettings::Configured();
        QStringList parts;
        // Host, user and password are left out when empty, and port when not positive; dbname and
        // sslmode are always written, e.g. host=srv dbname=kp sslmode=require.
        if (!s.host.isEmpty())
            parts << QStringLiteral("host=") + connValue(s.host);
        if (s.port > 0)
            parts << QStringLiteral("port=%1").arg(s.port);
        parts << QStringLiteral("dbname=") + connValue(s.database);
        if (!s.user.isEmpty())
            parts << QStringLiteral("user=") + connValue(s.user);
        if (!s.password.isEmpty())
            parts << QStringLiteral("password=") + connValue(s.password);
        parts << QStringLiteral("sslmode=") + connValue(s.sslMode);
        return parts.join(QLatin1Char(' '));
    }
    const QString ds = IniHelper::ReadIniString(section, QStringLiteral("DataSource"), QString());
    const QString db = IniHelper::ReadIniString(section, QStringLiteral("Database"), QString());
    const QString uid = IniHelper::ReadIniString(section, QStringLiteral("UserID"), QString());
    QString pwd = IniHelper::ReadIniString(section, QStringLiteral("Password"), QString());
    // A blank password stays empty; any other is decrypted with the key read under
    // ConnPasswordKey.
    if (!pwd.trimmed().isEmpty())
        pwd = DecryptString(pwd, IniHelper::Read(ConfigKeys::ConnPasswordKey));
    else
        pwd.clear();

    if (section == QLatin1String("mssql"))
        return QStringLiteral("Provider= SQLOLEDB.1; PassWord = ") + pwd +
               QStringLiteral(";Persist Security Info = True; User ID = ") + uid +
               QStringLiteral("; Initial Catalog = ") + db + QStringLiteral("; Data Source = ") + ds +
               QStringLiteral(";");
    if (section == QLatin1String("sybase_oledb"))
        return QStringLiteral("Provider=Sybase.ASEOLEDBProvider;Data Source=") + ds +
               QStringLiteral(";Password=") + pwd + QStringLiteral(";User ID=") + uid +
               QStringLiteral(";Connect Timeout=60;");
    if (section == QLatin1String("sybase_odbc"))
        return QStringLiteral("prodiver={Sybase ASE ODBC Driver};dsn=") + ds + QStringLiteral(";uid=") + uid +
               QStringLiteral(";pwd=") + pwd;
    return QString();
}

// On success the query is positioned before its first row. On any failure it is reset to an empty
// QSqlQuery and the error is reported under GetQuery.
bool GetQuery(QSqlQuery& query, const QString& sql, const QVariantList& args, const QString& kind)
{
    try {
        requireStore(kind);
        if (!prepareAndExec(query, sql, args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        return true;
    } catch (const StoreError& e) {
        query = QSqlQuery();
        ShowErrorReport(QStringLiteral("GetQuery"), e.errorClass, e.message);
        return false;
    }
}

// True only when at least one row was affected, so an update that matches no row gives false
// without any report.
bool ExecSql(const QString& sql, const QVariantList& args, const QString& kind)
{
    try {
        requireStore(kind);
        QSqlQuery query;
        if (!prepareAndExec(query, sql, args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        return query.numRowsAffected() > 0;
    } catch (const StoreError& e) {
        ShowErrorReport(QStringLiteral("ExecSql"), e.errorClass, e.message);
        return false;
    }
}

// The three differ only by name, and each goes through ExecSql.
bool ExecInsert(const QString& sql, const QVariantList& args, const QString& kind)
{
    return ExecSql(sql, args, kind);
}
bool ExecUpdate(const QString& sql, const QVariantList& args, const QString& kind)
{
    return ExecSql(sql, args, kind);
}
bool ExecDelete(const QString& sql, const QVariantList& args, const QString& kind)
{
    return ExecSql(sql, args, kind);
}

// Table and field names are checked before being pasted into the text, and the value is always
// bound. Returns true when any row matches, and false both on no match and after a reported
// failure.
bool Exists(const QString& table, const QString& field, const QString& value, bool ignoreCase)
{
    if (!isIdentifier(table) || !isIdentifier(field)) {
        ShowErrorReport(QStringLiteral("Exists"), QStringLiteral("EInvalidName"),
                        QStringLiteral("无效的表名或字段名：%1.%2").arg(table, field));
        return false;
    }
    QStringList lines;
    lines << QStringLiteral(" select ") + field << QStringLiteral(" from ") + table;
    QVariantList args;
    if (ignoreCase) {
        // A-Z folded only, like LowerAsciiLetters, in the form the store's
        // indexes of such look-ups serve.
        lines << QStringLiteral(" where ") + StoreSql::NoCaseEquals(field) + QStringLiteral(" ");
        args << value;
    } else {
        lines << QStringLiteral(" where ") + field + QStringLiteral(" = ? ");
        args << value;
    }
    // A single row is enough to answer.
    lines << QStringLiteral(" limit 1 ");
    try {
        QSqlQuery query;
        if (!prepareAndExec(query, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        return query.next();
    } catch (const StoreError& e) {
        ShowErrorReport(QStringLiteral("Exists"), e.errorClass, e.message);
        return false;
    }
}

QStringList GetFieldList(const QString& sql, const QVariantList& args, const QString& kind)
{
    QStringList list;
    QSqlQuery query;
    if (GetQuery(query, sql, args, kind)) {
        while (query.next())
            list << query.value(0).toString();
    }
    return list;
}

// Fills combo with the named column of every row and selects the first item, or none when there
// are no rows. Returns the item count, or 0 after a report, and leaves combo untouched when the
// query or the field lookup fails.
int BindComboBox1(QComboBox* combo, const QString& sql, const QVariantList& args, const QString& fieldName,
                  const QString& kind)
{
    try {
        requireStore(kind);
        QSqlQuery query;
        if (!prepareAndExec(query, sql, args))
            throw StoreError(sqlErrorClass(query.lastError()), ErrorText::SqlReason(query.lastError()));
        const int field = query.record().indexOf(fieldName);
        if (field < 0)
            throw StoreError(QStringLiteral("EDatabaseError"),
                             QStringLiteral("找不到字段：%1").arg(fieldName));
        QStringList items;
        while (query.next())
            items << query.value(field).toString();
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(items.isEmpty() ? -1 : 0);
        return static_cast<int>(items.size());
    } catch (const StoreError& e) {
        ShowErrorReport(QStringLiteral("BindComboBox1"), e.errorClass, e.message);
        return 0;
    }
}

// Clearing the selection first means a text that is not found leaves nothing selected, unless the
// box is editable, where the text is typed in instead. The match is exact and case-sensitive.
void SetComboBoxItemIndex(QComboBox* combo, const QString& text)
{
    if (!combo) {
        ShowErrorReport(QStringLiteral("SetComboBoxItemIndex"), QStringLiteral("EAccessViolation"),
                        QStringLiteral("没有可选择的下拉框"));
        return;
    }
    combo->setCurrentIndex(-1);
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(text);
}

// The source is a run of hex pairs. The first pair is the starting offset; each following pair is
// a character shifted by the previous pair's value and XORed with the cycling key, and it yields
// one character.
QString DecryptString(const QString& source, const QString& key)
{
    auto pairAt = [&source](int position, bool* ok) { // position is 1-based
        return source.mid(position - 1, 2).toInt(ok, 16);
    };
    const auto fail = [] {
        ShowErrorReport(QStringLiteral("DecryptString"), QStringLiteral("EConvertError"),
                        QStringLiteral("密文不是有效的十六进制文本"));
        return QString();
    };
    // At least the offset pair and one data pair are needed.
    if (source.size() < 4 || key.isEmpty())
        return fail();

    const int keyLength = static_cast<int>(key.size());
    int keyPosition = 0;
    bool ok = false;
    int offset = pairAt(1, &ok);
    if (!ok || source.mid(0, 2).size() != 2)
        return fail();
    QString result;
    int position = 3;
    do {
        if (position + 1 > source.size())
            return fail();
        const int v = pairAt(position, &ok);
        if (!ok)
            return fail();
        // The key position cycles 1 to keyLength, e.g. 1, 2, 3, 1 with a three-character key.
        keyPosition = keyPosition < keyLength ? keyPosition + 1 : 1;
        int t = v ^ key.at(keyPosition - 1).unicode();
        // Undoes the shift of EncryptString, which wraps past 255 by subtracting 255. For example,
        // offset 16 and t 5 give 5 + 255 - 16 = 244, and encrypting 244 with offset 16 gives 260 -
        // 255 = 5.
        t = t <= offset ? t + 255 - offset : t - offset;
        result.append(QChar(t));
        // Chaining: the raw value of this pair becomes the next character's offset.
        offset = v;
        position += 2;
    } while (position < source.size());
    return result;
}

// Mirrors DecryptString: start is written as the first pair, then each character is shifted by the
// offset, XORed with the key character and written as an upper-case pair, which becomes the next
// offset. Returns empty on an empty key, a start outside 0 to 255, or any character outside 1 to
// 255 or key character above 255.
QString EncryptString(const QString& plain, const QString& key, int start)
{
    if (key.isEmpty() || start < 0 || start > 255)
        return QString();
    const auto pair = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); };
    QString result = pair(start);
    int offset = start;
    int keyPosition = 0;
    for (QChar c : plain) {
        const int code = c.unicode();
        const int k = key.at(keyPosition).unicode();
        // Each pair holds one byte: only the characters 1 to 255 can be written.
        if (code < 1 || code > 255 || k > 255)
            return QString();
        keyPosition = (keyPosition + 1) % int(key.size());
        // For example, code 65 with offset 240 gives 305, which is above 255, so t is 50.
        const int t = code + offset <= 255 ? code + offset : code + offset - 255;
        const int v = t ^ k;
        result += pair(v);
        offset = v;
    }
    return result;
}

// The four boxes go through Ui() with fixed titles; ShowConfirmBox returns the user's yes or no.
void ShowDoneBox(const QString& message)
{
    Ui().showMessage(UiSeam::BoxKind::Done, QStringLiteral("完成"), message);
}
void ShowHintBox(const QString& message)
{
    Ui().showMessage(UiSeam::BoxKind::Hint, QStringLiteral("提示"), message);
}
void ShowErrorBox(const QString& message)
{
    Ui().showMessage(UiSeam::BoxKind::Error, QStringLiteral("错误"), message);
}
bool ShowConfirmBox(const QString& message)
{
    return Ui().askYesNo(QStringLiteral("确认"), message);
}

} // namespace ADOHelper

// Opens a transaction on this thread's connection. On any failure it reports under ExecSql and
// stays inactive, so commit returns false and the destructor does nothing.
DbTransaction::DbTransaction(Lock lock)
{
    QSqlDatabase db;
    try {
        db = ADOHelper::openConnection();
    } catch (const ADOHelper::StoreError& e) {
        ADOHelper::ShowErrorReport(QStringLiteral("ExecSql"), e.errorClass, e.message);
        return;
    }
    QSqlError error;
    if (lock == Lock::Writing)
        lock = ADOHelper::Store()->kind() == StoreBackend::Kind::File ? Lock::Immediate : Lock::OnFirstWrite;
    if (lock == Lock::Immediate) {
        m_active = ADOHelper::Store()->beginImmediate(db, &error);
    } else {
        m_active = db.transaction();
        if (!m_active)
            error = db.lastError();
    }
    if (!m_active) {
        ADOHelper::ShowErrorReport(QStringLiteral("ExecSql"), QStringLiteral("QSqlError(TransactionError)"),
                                   ErrorText::SqlReason(error));
        return;
    }
    m_connection = db.connectionName();
    // Counted only once the transaction is open, so openConnection keeps this connection until
    // commit or destruction.
    ++ADOHelper::unitsUnderWay;
}

// A transaction that was never committed is rolled back when the object goes out of scope.
DbTransaction::~DbTransaction()
{
    if (!m_active)
        return;
    QSqlDatabase::database(m_connection, false).rollback();
    --ADOHelper::unitsUnderWay;
}

// On success the object becomes inactive and the count drops. On failure it stays active, so the
// destructor still rolls back.
bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.commit()) {
        ADOHelper::ShowErrorReport(QStringLiteral("ExecSql"), QStringLiteral("QSqlError(TransactionError)"),
                                   ErrorText::SqlReason(db.lastError()));
        return false; // the destructor rolls back
    }
    m_active = false;
    --ADOHelper::unitsUnderWay;
    return true;
}
