#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QComboBox;

// The only road from the windows to the store. Statements are written with
// "?" placeholders and every value travels beside them as a bound parameter.
// A failure shows the error report ("函数名：…\r异常类名：…\r异常信息：…")
// and yields the operation's neutral result.
namespace ADOHelper {

inline const QString KindAccess = QStringLiteral("access");

// The connection text of a database kind. "access" (exactly) yields the path
// of the local store; "mssql", "sybase_oledb" and "sybase_odbc" are built from
// the section of Config.ini named after the kind.
QString GetConnString(const QString& kind);

// Opens the query on the statement with its values. Returns false (after the
// error report) when it fails; the query then holds no result.
bool GetQuery(QSqlQuery& query, const QString& sql, const QVariantList& args = {},
              const QString& kind = KindAccess);

// True when the statement affected at least one row.
bool ExecSql(const QString& sql, const QVariantList& args = {}, const QString& kind = KindAccess);
bool ExecInsert(const QString& sql, const QVariantList& args = {}, const QString& kind = KindAccess);
bool ExecUpdate(const QString& sql, const QVariantList& args = {}, const QString& kind = KindAccess);
bool ExecDelete(const QString& sql, const QVariantList& args = {}, const QString& kind = KindAccess);

// True when a row of the table has the value in the field. With ignoreCase
// only the letters A-Z are folded, on both sides.
bool Exists(const QString& table, const QString& field, const QString& value, bool ignoreCase);

// The first column of every row.
QStringList GetFieldList(const QString& sql, const QVariantList& args = {}, const QString& kind = KindAccess);

// Fills the combo box with the named field of every row, selects the first
// item and returns the number of rows.
int BindComboBox1(QComboBox* combo, const QString& sql, const QVariantList& args, const QString& fieldName,
                  const QString& kind = KindAccess);

// Selects the first item equal to the text (letter case counts); otherwise
// selects nothing and shows the text in an editable box.
void SetComboBoxItemIndex(QComboBox* combo, const QString& text);

// Decrypts a text of hexadecimal pairs written with the connection password key.
QString DecryptString(const QString& source, const QString& key);

void ShowDoneBox(const QString& message);
void ShowHintBox(const QString& message);
void ShowErrorBox(const QString& message);
bool ShowConfirmBox(const QString& message);

// Shows the data layer's error report for an operation.
void ShowErrorReport(const QString& operation, const QString& errorClass, const QString& message);
// The same for an error of the store, with the store's own message.
void ShowSqlErrorReport(const QString& operation, const QSqlError& error);

// The store's connection for the calling thread, opened on first use and kept.
// Opening never creates the file: a missing store is an error.
QSqlDatabase Connection();
// Opens the store and checks that it holds the program's tables. On failure
// returns false and, when asked, the reason; no report is shown.
bool CheckStore(QString* reason = nullptr);
// Closes every connection of this thread (before the file is replaced, and in tests).
void CloseConnections();

// Only A-Z become a-z; every other character stays as it is.
QString LowerAsciiLetters(const QString& text);

// The LIKE pattern of a contained text: %text% with \, % and _ escaped by
// '\' (the statement says "escape '\'").
QString ContainsPattern(const QString& text);

} // namespace ADOHelper

// One unit of work on the store: rolled back when it goes out of scope
// unless commit() succeeded.
class DbTransaction
{
public:
    enum class Lock
    {
        OnFirstWrite, // others may write until this unit writes
        // The store is taken for writing at once (waiting for another program
        // to finish its own unit): what is read inside cannot change before
        // the commit. For a look-up followed by the write it decides.
        Immediate,
    };

    explicit DbTransaction(Lock lock = Lock::OnFirstWrite);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    bool m_active = false;
};
