#pragma once

#include "core/StoreBackend.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QComboBox;

// The only road from the windows to the store. Statements are written with
// "?" placeholders and every value travels beside them as a bound parameter.
// A failure shows the error report ("函数名：…\r异常类名：…\r异常信息：…")
// and yields the operation's neutral result.
namespace ADOHelper {

inline const QString KindAccess = QStringLiteral("access");
inline const QString KindPostgreSQL = QStringLiteral("postgresql");

// The connection text of a database kind. "access" (exactly) yields the path
// of the local store; "postgresql" the connection text of the client library
// (host=… port=… dbname=… user=… password=… sslmode=…) from the section
// [postgresql]; "mssql", "sybase_oledb" and "sybase_odbc" are built from the
// section of Config.ini named after the kind.
QString GetConnString(const QString& kind);

// The store the settings choose ([Main] DatabaseKind), as the data layer
// uses it now. Read again after CloseConnections() or when the Data folder moves.
std::shared_ptr<const StoreBackend> Store();
StoreBackend::Kind StoreKind();
// One line saying that the store cannot be used, naming the file or the
// server and the database, with the reason CheckStore gave.
QString UnusableStoreMessage(const QString& reason);

// The operations below take the kind of the store they mean; empty means the
// store the settings choose, and any other kind than that one is refused with
// the error report.

// Opens the query on the statement with its values. Returns false (after the
// error report) when it fails; the query then holds no result.
bool GetQuery(QSqlQuery& query, const QString& sql, const QVariantList& args = {},
              const QString& kind = QString());

// True when the statement affected at least one row.
bool ExecSql(const QString& sql, const QVariantList& args = {}, const QString& kind = QString());
bool ExecInsert(const QString& sql, const QVariantList& args = {}, const QString& kind = QString());
bool ExecUpdate(const QString& sql, const QVariantList& args = {}, const QString& kind = QString());
bool ExecDelete(const QString& sql, const QVariantList& args = {}, const QString& kind = QString());

// True when a row of the table has the value in the field. With ignoreCase
// only the letters A-Z are folded, on both sides.
bool Exists(const QString& table, const QString& field, const QString& value, bool ignoreCase);

// The first column of every row.
QStringList GetFieldList(const QString& sql, const QVariantList& args = {}, const QString& kind = QString());

// Fills the combo box with the named field of every row, selects the first
// item and returns the number of rows.
int BindComboBox1(QComboBox* combo, const QString& sql, const QVariantList& args, const QString& fieldName,
                  const QString& kind = QString());

// Selects the first item equal to the text (letter case counts); otherwise
// selects nothing and shows the text in an editable box.
void SetComboBoxItemIndex(QComboBox* combo, const QString& text);

// Decrypts a text of hexadecimal pairs written with the connection password key.
QString DecryptString(const QString& source, const QString& key);
// The inverse: what DecryptString turns back into `plain` with the key. The
// first pair is a starting value of 0 to 255 that makes equal passwords
// look different.
QString EncryptString(const QString& plain, const QString& key, int start);

void ShowDoneBox(const QString& message);
void ShowHintBox(const QString& message);
void ShowErrorBox(const QString& message);
bool ShowConfirmBox(const QString& message);

// Shows the data layer's error report for an operation.
void ShowErrorReport(const QString& operation, const QString& errorClass, const QString& message);
// The same for an error of the store, with the store's own message.
void ShowSqlErrorReport(const QString& operation, const QSqlError& error);

// The store's connection for the calling thread, opened on first use and kept.
// Opening never creates the file: a missing store is an error. A connection
// that no longer reaches the server is opened anew, unless a unit of work
// (DbTransaction) is under way on it: that unit fails as a whole.
QSqlDatabase Connection();
// The same; when it cannot be opened, the error report for the operation is
// shown and the connection given back is invalid.
QSqlDatabase ReportedConnection(const QString& operation);
// Opens the store and checks that it holds the program's tables. On failure
// returns false and, when asked, the reason; no report is shown.
bool CheckStore(QString* reason = nullptr);
// Closes every connection of this thread (before the file is replaced, and in
// tests) and reads the store's settings anew at the next use.
void CloseConnections();

// A statement prepared on a connection of this thread. A server store keeps
// the statement prepared when the object ends, and the next KeptQuery of the
// same text on the connection takes it up again: one round trip to the
// server instead of three. While one is in use, another of the same text is
// prepared anew. For the file store it is a plain prepared query.
class KeptQuery
{
public:
    KeptQuery() = default;
    KeptQuery(const QSqlDatabase& db, const QString& sql, bool forwardOnly = true) { prepare(db, sql, forwardOnly); }
    ~KeptQuery();
    KeptQuery(const KeptQuery&) = delete;
    KeptQuery& operator=(const KeptQuery&) = delete;

    // False when the statement cannot be prepared; lastError() says why.
    bool prepare(const QSqlDatabase& db, const QString& sql, bool forwardOnly = true);
    bool isPrepared() const { return m_prepared; }
    QSqlError lastError() const { return m_query ? m_query->lastError() : QSqlError(); }

    QSqlQuery& operator*() { return *m_query; }
    QSqlQuery* operator->() { return m_query.get(); }
    const QSqlQuery* operator->() const { return m_query.get(); }

    // Gives the statement back (kept, on a server) before the object ends.
    void release();

private:

    std::unique_ptr<QSqlQuery> m_query;
    QString m_key; // empty when the statement is not to be kept
    quint64 m_generation = 0;
    bool m_prepared = false;
};

// A statement that returns no rows (insert, update, delete), run again and
// again with new values, as the lines of a receipt are stored. A server
// keeps it prepared on the connection and takes the values beside it; the
// file store keeps the prepared query while the object lives.
class KeptCommand
{
public:
    explicit KeptCommand(QString sql) : m_sql(std::move(sql)) {}

    // The rows the statement affected, or -1 after the error report for the operation.
    int run(const QVariantList& args, const QString& operation = QStringLiteral("ExecSql"));

private:
    QString m_sql;
    KeptQuery m_query;       // the file store
    quint64 m_generation = 0; // of the connection m_query was prepared on
};

// How a query's rows come from a server: one by one as they are read (any
// number, little memory), or all in one answer, for a result bounded and
// read to its end such as one receipt's lines or one screen of a list. The
// file store reads rows one by one either way.
enum class Rows
{
    OneByOne,
    AllAtOnce,
};

// The rows of a small query read to its end, such as one receipt and its
// lines. A server keeps the query prepared on the connection and answers
// with all rows at once, read as its text; the file store keeps the
// prepared query while the object lives.
class KeptRows
{
public:
    explicit KeptRows(QString sql);
    ~KeptRows();
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

    // False after the error report for the operation; then there are no rows.
    bool run(const QVariantList& args, const QString& operation = QStringLiteral("GetQuery"));
    // Moves to the next row (the first after run); false after the last.
    bool next();
    // The current row's value; NULL and a column that is not there read as
    // empty text and 0.
    QString text(int column) const;
    double number(int column) const;
    qint64 integer(int column) const;

private:
    QString m_sql;
    KeptQuery m_query;                 // the file store
    quint64 m_generation = 0;          // of the connection m_query was prepared on
    std::unique_ptr<StoreRows> m_rows; // a server's answer
    int m_row = -1;
};

// Runs the statement with the values on this thread's connection, kept
// prepared on a server. False after the error report for the operation.
bool RunKept(KeptQuery& query, const QString& sql, const QVariantList& args = {},
             const QString& operation = QStringLiteral("GetQuery"), Rows rows = Rows::OneByOne);

// Binds the values in order; a null text is bound as empty text (texts are never NULL in the store).
void BindValues(QSqlQuery& query, const QVariantList& args);

// Only A-Z become a-z; every other character stays as it is.
QString LowerAsciiLetters(const QString& text);

// The LIKE pattern of a contained text: %text% with \, % and _ escaped by
// '\' (the statement says "escape '\'").
QString ContainsPattern(const QString& text);

} // namespace ADOHelper

// One unit of work on the store: rolled back when it goes out of scope
// unless commit() succeeded. A unit that cannot begin shows the error report.
// On a server a lost connection ends the unit (the server rolls it back);
// the connection is opened anew only after it, at the next use.
class DbTransaction
{
public:
    enum class Lock
    {
        OnFirstWrite, // others may write until this unit writes
        // The store is taken for writing at once (waiting for another program
        // to finish its own unit): what is read inside cannot change before
        // the commit by another such unit. For a look-up followed by the
        // write it decides. On a server every such unit holds one advisory
        // lock of the database until it ends.
        Immediate,
        // The unit looks up, then writes: on the file store as Immediate (a
        // reader there cannot wait to become the writer); on a server as
        // OnFirstWrite, where the rows' own locks and the unique indexes
        // decide and desks do not wait for each other's whole unit.
        Writing,
    };

    explicit DbTransaction(Lock lock = Lock::OnFirstWrite);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    bool m_active = false;
    QString m_connection;
};
