#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

// The rows of a query as the store answered them, all at once.
class StoreRows
{
public:
    virtual ~StoreRows() = default;
    virtual int count() const = 0;
    virtual int columns() const = 0;
    // A value as the store writes it as text (UTF-8); null for NULL.
    virtual const char* value(int row, int column) const = 0;
};

// What lies below the data layer: the store the settings choose. Either the
// embedded SQLite file Data/Data.mdb (the default, one desk) or a PostgreSQL
// database on a server that several desks share. ADOHelper and DbTransaction
// reach the store only through this interface; the SQL texts in which the
// two differ live in StoreSql.
class StoreBackend
{
public:
    enum class Kind
    {
        File,   // [Main] DatabaseKind=access (or absent)
        Server, // [Main] DatabaseKind=postgresql
    };

    virtual ~StoreBackend() = default;

    virtual Kind kind() const = 0;
    // The kind's name as Config.ini spells it ("access", "postgresql").
    virtual QString kindName() const = 0;
    // Where the store is, for messages: 数据库文件“…” or 数据库服务器“…”上的数据库“…”.
    virtual QString place() const = 0;

    // Opens a connection registered under the name. On failure returns false
    // with the error's class and a reason a user reads (Chinese first);
    // nothing stays registered under the name.
    virtual bool open(const QString& connectionName, QString* errorClass, QString* reason) const = 0;
    // Whether an open connection still reaches the store. A connection the
    // server dropped while nothing ran is found out here, without a round trip.
    virtual bool reachable(const QSqlDatabase& db) const = 0;
    // Begins a unit of work that has the store for writing at once: every
    // other unit that asks the same waits until this one has ended.
    virtual bool beginImmediate(QSqlDatabase& db, QSqlError* error) const = 0;
    // Whether the open store holds the program's tables; else the reason.
    virtual bool holdsProgramTables(QSqlDatabase& db, QString* reason) const = 0;
    // Stops the statement running on the connection; callable from any thread
    // while the connection works on its own.
    virtual std::function<void()> interrupter(const QSqlDatabase& db) const = 0;
    // Whether prepared statements are worth keeping per connection: preparing
    // costs a round trip to a server, nothing in an embedded file.
    virtual bool keepsStatements() const = 0;

    // Whether statements go to the store through prepareStatement,
    // runCommand and runQuery rather than the driver's prepared query: those
    // that return no rows (insert, update, delete), and small queries read
    // whole. The server's driver writes every value into the text of an
    // EXECUTE that the server parses anew, and turns every value it reads
    // into a QVariant; for the lines of a receipt that cost more than the
    // commit.
    virtual bool runsStatements() const { return false; }
    // Prepares the statement ("?" placeholders) under the name on the
    // connection, for the connection's life. False with the error.
    virtual bool prepareStatement(const QSqlDatabase& db, const QByteArray& name, const QString& sql,
                                  QSqlError* error) const;
    // Runs the statement prepared under the name with the values in order:
    // the rows it affected, or -1 with the error.
    virtual int runCommand(const QSqlDatabase& db, const QByteArray& name, const QVariantList& args,
                           QSqlError* error) const;
    // Runs the query prepared under the name with the values in order: all
    // its rows at once, or null with the error.
    virtual std::unique_ptr<StoreRows> runQuery(const QSqlDatabase& db, const QByteArray& name,
                                                const QVariantList& args, QSqlError* error) const;

    // The store the settings choose now ([Main] DatabaseKind), made anew.
    static std::shared_ptr<const StoreBackend> Configured();
};
