#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ServerSession;

// Setting up the server store of several desks: its tables on an empty
// database, and the rows of a file store copied in. Both work on the store
// of the section [postgresql] of Config.ini, in one transaction each: on a
// refusal or a failure nothing is changed.
namespace ServerSetup {

struct Result
{
    bool ok = false;
    QString reason; // for the user, when not ok
};

// Creates the program's tables, indexes and seed rows (data/schema-postgresql.sql,
// data/seed.sql). Refuses a database that holds tables already.
Result Init();

// What a store holds: the rows of each table (in the order of
// StoreFile::RequiredTables) and the sum of every receipt's TotalMoney in cents.
struct Census
{
    QList<qint64> rows;
    qint64 totalCents = 0;
    bool operator==(const Census&) const = default;
};

struct CopyResult : Result
{
    Census file, server;
};

// Copies every row of the file store `file` (a Data.mdb) into the server
// store, keys and all, replacing the seed rows there. Refuses a server store
// that holds receipts, and a file that is no sound store of the program.
// The counts of both sides are compared before the commit.
CopyResult CopyFrom(const QString& file);

// The rows of every table and the sum of TotalMoney on an open session.
bool Count(ServerSession& session, Census* census, QString* why);
// Lets the server hand out the keys after the highest stored in each table.
bool MoveKeysOn(ServerSession& session, QString* why);
// The columns of one of the program's tables on the server, in their order.
bool ColumnNames(ServerSession& session, const QString& table, QStringList* names, QString* why);
// How messages name a table: 收据, 收据明细…
QString TableCaption(const QString& table);

} // namespace ServerSetup
