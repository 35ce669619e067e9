#pragma once

#include "maintenance/StoreFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ServerSession;
struct ServerSettings;

// Backups of the server store are the server's own archives, written by
// pg_dump in its custom format. A restore takes rows from such an archive
// and nothing else: pg_restore only turns the archive into text, which the
// program reads for the rows of its own tables; none of that text is ever
// run on the server, so an archive from a stranger cannot bring statements,
// functions or triggers with it.
namespace ServerDump {

// "PGDMP": the first bytes of an archive in the custom format.
bool IsArchive(const QString& file);

// Writes the server store of `settings` into `target` as a custom-format
// archive and checks that it can be read back. Progress counts the tables
// dumped.
bool Dump(const ServerSettings& settings, const QString& target, const StoreFile::Progress& progress,
          QString* why);

// Reads what pg_restore writes of an archive's rows: for each table a line
// "COPY schema.table (column, …) FROM stdin;", its rows in COPY's text form,
// and a line "\.". Only the program's tables and columns are taken; the rows
// come out with the program's columns in the program's order, still in
// COPY's text form. Every other line is passed over.
class RowReader
{
public:
    // The program's tables and their columns (lower case), in the order
    // rows of them are handed on.
    explicit RowReader(const QHash<QString, QStringList>& tables);

    struct Event
    {
        enum Kind
        {
            None,       // nothing to do for this line
            TableStart, // rows of `table` follow
            Row,        // `row` belongs to `table`
            TableEnd,
        } kind = None;
        QString table;
        QByteArray row;
    };

    // One line without its line end; false and the reason when the text is
    // not what pg_restore writes of an archive of this program.
    bool take(const QByteArray& line, Event* event, QString* why);
    // At the end of the text: false and the reason when a table is missing
    // or the last one stopped halfway.
    bool finish(QString* why) const;

    qint64 rowsOf(const QString& table) const { return m_rows.value(table); }

private:
    QHash<QString, QStringList> m_tables;
    QHash<QString, qint64> m_rows;
    QString m_table;       // the table whose rows are being read; empty outside one
    bool m_skipping = false; // rows of a table that is not the program's
    QList<int> m_pick;     // for each column of the program, its field in the row
    int m_fields = 0;
    qint64 m_line = 0;
};

// Reads the rows of the archive into temporary tables named
// TemporaryTable(table), made like the program's tables, on the open
// session inside its transaction. The server checks every value against its
// column. Progress counts the tables read.
bool LoadRows(ServerSession& session, const QString& archive, const StoreFile::Progress& progress,
              QString* why);
QString TemporaryTable(const QString& table);

} // namespace ServerDump
