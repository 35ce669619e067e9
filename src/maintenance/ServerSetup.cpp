/*
 * Sets up the server store in two ways. Init refuses a database that has any tables, then runs the
 * schema script, the seed script and the key moves in one transaction. CopyFrom checks the file
 * and snapshots it in one SQLite read transaction. Under a server transaction it then locks the
 * tables, refuses a database that already has receipts, replaces the seed rows with the file's
 * rows through copyTable, and moves the keys on. It commits only when the server's census equals
 * the file's. Any failure either rolls back or leaves the transaction uncommitted.
 */
#include "maintenance/ServerSetup.h"

#include "core/ADOHelper.h"
#include "core/ServerStore.h"
#include "core/StoreSchema.h"
#include "maintenance/ServerSession.h"
#include "maintenance/StoreFile.h"

#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

namespace ServerSetup {

namespace {

// Builds a refusal. ok keeps its default of false.
Result failed(const QString& reason)
{
    Result r;
    r.reason = reason;
    return r;
}

// The server of the settings; false and the reason when there is none to use.
bool openServer(ServerSession& session, QString* why)
{
    // Only a configured server store can be set up, and this is checked before any connection is
    // made.
    if (ADOHelper::StoreKind() != StoreBackend::Kind::Server) {
        *why = QStringLiteral("Config.ini 的 [Main] 中 DatabaseKind 不是 postgresql：没有要设置的数据库服务器");
        return false;
    }
    const ServerSettings settings = ServerSettings::Configured();
    if (session.open(settings, why))
        return true;
    *why = QStringLiteral("无法使用%1：%2").arg(settings.place(), *why);
    return false;
}

// The tables of the database's own schemas, of whatever program.
bool tableCount(ServerSession& session, qint64* count, QString* why)
{
    QString value;
    // Counts ordinary and partitioned tables, views, materialized views and foreign tables in
    // every non-system schema, so tables of any program make Init refuse.
    if (!session.value(QStringLiteral("select count(*) from pg_catalog.pg_class c "
                                      "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                      "where c.relkind in ('r', 'p', 'v', 'm', 'f') "
                                      "and n.nspname <> 'information_schema' and n.nspname !~ '^pg_'"),
                       {}, &value, why))
        return false;
    *count = value.toLongLong();
    return true;
}

// A statement on a file store of ours, finalized when it goes out of scope.
class FileStatement
{
public:
    // When prepare fails the statement stays null. step then returns SQLITE_ERROR, and callers
    // take the reason from sqlite3_errmsg.
    FileStatement(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no special case here.
    ~FileStatement() { sqlite3_finalize(m_statement); }
    FileStatement(const FileStatement&) = delete;
    FileStatement& operator=(const FileStatement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Appends one count per table in StoreFile::RequiredTables order, the same order Count uses, and
// does not clear census first.
bool countFile(sqlite3* db, Census* census, QString* why)
{
    for (const QString& table : StoreFile::RequiredTables()) {
        FileStatement count(db, QStringLiteral("select count(*) from \"%1\"").arg(table));
        if (count.step() != SQLITE_ROW) {
            *why = QStringLiteral("无法读取本地数据库的数据表 %1：%2")
                       .arg(table, QString::fromUtf8(sqlite3_errmsg(db)));
            return false;
        }
        census->rows << sqlite3_column_int64(count.get(), 0);
    }
    // The amount is rounded before the cast because the cast truncates. 12.34 * 100 is 1233.9999…
    // in floating point, which casts to 1233 instead of 1234. coalesce gives 0 when there are no
    // receipts.
    FileStatement total(db, QStringLiteral("select coalesce(sum(cast(round(TotalMoney * 100) as integer)), 0) "
                                           "from tb_ReceiptMain"));
    if (total.step() != SQLITE_ROW) {
        *why = QStringLiteral("无法读取本地数据库的总金额：%1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    census->totalCents = sqlite3_column_int64(total.get(), 0);
    return true;
}

// One column of a server table and the kind of its values.
struct Column
{
    QString name;
    enum Kind
    {
        Whole,
        Number,
        Text,
    } kind;
};

// Appends the server's columns in declared order from the current schema. The name is lowered
// because the server stores unquoted names in lower case, so tb_ReceiptMain is found as
// tb_receiptmain. No columns is reported as no such table.
bool serverColumns(ServerSession& session, const QString& table, QList<Column>* columns, QString* why)
{
    QList<QStringList> rows;
    if (!session.query(QStringLiteral("select column_name, data_type from information_schema.columns "
                                      "where table_schema = current_schema() and table_name = $1 "
                                      "order by ordinal_position"),
                       {table.toLower()}, &rows, why))
        return false;
    for (const QStringList& row : std::as_const(rows)) {
        const QString& type = row.at(1);
        // bigint and integer are Whole and double precision is Number. Every other type, smallint
        // and numeric included, is copied as text.
        columns->append({row.at(0), type == QLatin1String("bigint") || type == QLatin1String("integer")
                                        ? Column::Whole
                                    : type == QLatin1String("double precision") ? Column::Number
                                                                                 : Column::Text});
    }
    if (columns->isEmpty()) {
        *why = QStringLiteral("服务器上的数据库中没有数据表 %1（请先用“kaipiaobao db init”建立）").arg(table);
        return false;
    }
    return true;
}

// Quoting keeps the server's lower-case names exact in COPY. In the SQLite select they still
// match, because SQLite compares column names without regard to case.
QString quotedName(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Streams the rows of one table of the file into the server's table; empty
// text when done, else the reason naming the table, the row and the column.
QString copyTable(sqlite3* file, ServerSession& session, const QString& table)
{
    QList<Column> columns;
    QString why;
    if (!serverColumns(session, table, &columns, &why))
        return why;
    QStringList fileColumns;
    {
        FileStatement info(file, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        while (info.step() == SQLITE_ROW)
            fileColumns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)))
                               .toLower();
    }
    QStringList names, missing;
    // The server's columns drive the copy. File columns the server lacks are ignored. Server
    // columns the file lacks stop the copy before anything is written, and all of them are named
    // at once.
    for (const Column& c : std::as_const(columns)) {
        if (!fileColumns.contains(c.name.toLower()))
            missing << c.name;
        names << quotedName(c.name);
    }
    if (!missing.isEmpty())
        return QStringLiteral("本地数据库的数据表 %1 缺少 %2 列，无法复制。").arg(table, missing.join(QStringLiteral("、")));

    // Columns are selected in the server's order, so column i of each row matches columns.at(i).
    FileStatement rows(file, QStringLiteral("select %1 from \"%2\" order by rowid").arg(names.join(QStringLiteral(", ")), table));
    if (!rows.get())
        return QStringLiteral("无法读取本地数据库的数据表 %1：%2").arg(table, QString::fromUtf8(sqlite3_errmsg(file)));
    // From here the connection is in copy mode until endCopy.
    if (!session.beginCopy(table, names, &why))
        return QStringLiteral("无法写入服务器上的数据表 %1：%2").arg(table, why);
    QByteArray line;
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
        line.clear();
        for (int i = 0; i < columns.size(); ++i) {
            const Column& c = columns.at(i);
            const int type = sqlite3_column_type(rows.get(), i);
            // A NULL fails in every kind. Text takes any other value as text, Number takes a real
            // or an integer, and Whole takes only an integer. So 5.0 stored as a real in a Whole
            // column is refused.
            const bool fits = c.kind == Column::Text     ? type != SQLITE_NULL
                              : c.kind == Column::Number ? type == SQLITE_FLOAT || type == SQLITE_INTEGER
                                                         : type == SQLITE_INTEGER;
            if (!fits) {
                const QString what = c.kind == Column::Text     ? QStringLiteral("为空值（NULL）")
                                     : c.kind == Column::Number ? QStringLiteral("不是数字")
                                                                : QStringLiteral("不是整数");
                // The copy is ended to leave copy mode. Its own reason is replaced by the message
                // naming the record, which uses the value of the first selected column.
                session.endCopy(&why);
                return QStringLiteral("本地数据库的数据表 %1 中第 %2 条记录的 %3 列%4，无法复制。")
                    .arg(table, QString::number(sqlite3_column_int64(rows.get(), 0)), c.name, what);
            }
            if (i > 0)
                line += '\t';
            // Reals get 17 significant digits so they read back unchanged: 0.1 is written as
            // 0.10000000000000001.
            if (c.kind == Column::Whole)
                line += QByteArray::number(sqlite3_column_int64(rows.get(), i));
            else if (c.kind == Column::Number)
                line += QByteArray::number(sqlite3_column_double(rows.get(), i), 'g', 17);
            else
                line += ServerSession::CopyField(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), i)),
                                      sqlite3_column_bytes(rows.get(), i)));
        }
        if (!session.putRow(line, &why))
            return QStringLiteral("无法写入服务器上的数据表 %1：%2").arg(table, why);
    }
    // Only SQLITE_DONE means every row was read. Any other code is a read error.
    if (rc != SQLITE_DONE) {
        session.endCopy(&why);
        return QStringLiteral("无法读取本地数据库的数据表 %1：%2").arg(table, QString::fromUtf8(sqlite3_errmsg(file)));
    }
    // The server can reject the rows only once it sees the end of the copy, so a failure may first
    // show up here.
    if (!session.endCopy(&why))
        return QStringLiteral("无法写入服务器上的数据表 %1：%2").arg(table, why);
    return QString();
}

} // namespace

// Looked up by lower-case name. An unknown table is named as given.
QString TableCaption(const QString& table)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("tb_receiptmain"), QStringLiteral("收据")},
        {QStringLiteral("tb_receiptdetail"), QStringLiteral("收据明细")},
        {QStringLiteral("tb_user"), QStringLiteral("用户")},
        {QStringLiteral("tb_product"), QStringLiteral("产品")},
        {QStringLiteral("tb_payunit"), QStringLiteral("交款单位")},
        {QStringLiteral("tb_paytype"), QStringLiteral("付款方式")},
        {QStringLiteral("tb_accountant"), QStringLiteral("会计")},
        {QStringLiteral("tb_payee"), QStringLiteral("收款人")},
        {QStringLiteral("tb_remark"), QStringLiteral("备注")},
        {QStringLiteral("tb_productunit"), QStringLiteral("产品单位")},
        {QStringLiteral("tb_printsetting"), QStringLiteral("打印设置")},
    };
    return captions.value(table.toLower(), table);
}

// names is cleared first, so it holds exactly this table's columns.
bool ColumnNames(ServerSession& session, const QString& table, QStringList* names, QString* why)
{
    QList<Column> columns;
    if (!serverColumns(session, table, &columns, why))
        return false;
    names->clear();
    for (const Column& column : std::as_const(columns))
        *names << column.name;
    return true;
}

// Uses the same table order and the same rounding as countFile, so the two censuses compare member
// by member.
bool Count(ServerSession& session, Census* census, QString* why)
{
    census->rows.clear();
    for (const QString& table : StoreFile::RequiredTables()) {
        QString value;
        if (!session.value(QStringLiteral("select count(*) from %1").arg(table), {}, &value, why))
            return false;
        census->rows << value.toLongLong();
    }
    QString total;
    if (!session.value(QStringLiteral("select coalesce(sum(round(TotalMoney * 100)::bigint), 0) from tb_ReceiptMain"),
                       {}, &total, why))
        return false;
    census->totalCents = total.toLongLong();
    return true;
}

// setval with is_called false makes the next key exactly max + 1. With a highest ID of 41, the
// next insert gets 42, and an empty table starts at 1. The aggregate yields one row, so setval
// runs once per table.
bool MoveKeysOn(ServerSession& session, QString* why)
{
    for (const QString& table : StoreFile::RequiredTables()) {
        if (!session.exec(QStringLiteral("select setval(pg_get_serial_sequence($1, 'id'), "
                                         "coalesce(max(ID), 0) + 1, false) from %1")
                              .arg(table),
                          why, {table.toLower()}))
            return false;
    }
    return true;
}

Result Init()
{
    ServerSession session;
    QString why;
    if (!openServer(session, &why))
        return failed(why);
    qint64 tables = 0;
    if (!tableCount(session, &tables, &why))
        return failed(QStringLiteral("无法读取服务器上的数据库：%1").arg(why));
    // Any table at all, even one of another program, stops Init before anything changes.
    if (tables > 0)
        return failed(QStringLiteral("服务器上的数据库“%1”中已有 %2 个数据表，没有做任何改动"
                                     "（只在空的数据库中建立数据表）")
                          .arg(ServerSettings::Configured().database)
                          .arg(tables));
    const QByteArray schema = StoreSchemaScript(QStringLiteral("schema-postgresql.sql"));
    const QByteArray seed = StoreSchemaScript(QStringLiteral("seed.sql"));
    if (schema.isEmpty() || seed.isEmpty())
        return failed(QStringLiteral("程序中缺少建立数据表的语句"));
    // The scripts go through exec without values, so each may hold many statements. If any step
    // fails, nothing is committed.
    if (!session.exec(QStringLiteral("begin"), &why) || !session.exec(QString::fromUtf8(schema), &why) ||
        !session.exec(QString::fromUtf8(seed), &why) || !MoveKeysOn(session, &why) ||
        !session.exec(QStringLiteral("commit"), &why))
        return failed(QStringLiteral("无法在服务器上建立数据表：%1").arg(why));
    Result done;
    done.ok = true;
    return done;
}

// The path is made absolute so every message names the full file.
CopyResult CopyFrom(const QString& chosen)
{
    CopyResult result;
    const QString file = QFileInfo(chosen).absoluteFilePath();
    QString why;
    if (!QFileInfo(file).isFile()) {
        result.reason = QStringLiteral("找不到本地数据库文件“%1”").arg(file);
        return result;
    }
    // The file is checked before the server is touched.
    if (!StoreFile::IsSoundStore(file, &why)) {
        result.reason = QStringLiteral("无法复制“%1”：%2").arg(file, why);
        return result;
    }
    ServerSession session;
    if (!openServer(session, &why)) {
        result.reason = why;
        return result;
    }
    StoreFile::Handle source;
    if (!source.open(file, true, &why)) {
        result.reason = QStringLiteral("所选文件无法作为数据库打开：%1").arg(why);
        return result;
    }
    source.distrust();
    // One read transaction: every table from the same moment of the file.
    if (!source.exec("BEGIN; SELECT count(*) FROM sqlite_master;", &why) ||
        !countFile(source.get(), &result.file, &why)) {
        result.reason = why;
        return result;
    }

    // Every later server failure rolls back the server transaction. The rollback's own reason is
    // dropped.
    const auto fail = [&](const QString& reason) {
        session.exec(QStringLiteral("rollback"), nullptr);
        result.reason = reason;
        return result;
    };
    if (!session.exec(QStringLiteral("begin"), &why))
        return fail(QStringLiteral("无法写入服务器上的数据库：%1").arg(why));
    // No desk writes while the rows move in.
    QStringList tables;
    // The same list and order serve the lock, the deletes and the copies.
    for (const QString& table : StoreFile::RequiredTables())
        tables << table;
    // Exclusive mode still allows plain reads but blocks writers until the transaction ends. A
    // missing table makes the lock fail, hence the hint about db init.
    if (!session.exec(QStringLiteral("lock table %1 in exclusive mode").arg(tables.join(QStringLiteral(", "))), &why))
        return fail(QStringLiteral("无法使用服务器上的数据表（请先用“kaipiaobao db init”建立）：%1").arg(why));
    QString receipts;
    if (!session.value(QStringLiteral("select count(*) from tb_ReceiptMain"), {}, &receipts, &why))
        return fail(QStringLiteral("无法读取服务器上的数据库：%1").arg(why));
    // The check comes after the lock, so no receipt can arrive between the check and the copy.
    if (receipts.toLongLong() > 0)
        return fail(QStringLiteral("服务器上的数据库中已有 %1 张收据，没有复制（只复制到还没有收据的数据库）")
                        .arg(receipts));
    // The seed rows of db init give way to those of the file.
    for (const QString& table : std::as_const(tables)) {
        // The deletes are in the transaction, so a rollback brings the seed rows back.
        if (!session.exec(QStringLiteral("delete from %1").arg(table), &why))
            return fail(QStringLiteral("无法写入服务器上的数据表 %1：%2").arg(table, why));
    }
    for (const QString& table : std::as_const(tables)) {
        // copyTable returns empty text on success.
        why = copyTable(source.get(), session, table);
        if (!why.isEmpty())
            return fail(why);
    }
    // Count runs inside the same uncommitted transaction, so it sees exactly the rows just copied.
    if (!MoveKeysOn(session, &why) || !Count(session, &result.server, &why))
        return fail(QStringLiteral("无法写入服务器上的数据库：%1").arg(why));
    // Equality covers each table's row count in order and the cent total. One row fewer anywhere,
    // or one cent off, rolls the copy back.
    if (!(result.server == result.file))
        return fail(QStringLiteral("复制后服务器上的记录数或总金额与本地数据库不符，已放弃复制"));
    if (!session.exec(QStringLiteral("commit"), &why))
        return fail(QStringLiteral("无法写入服务器上的数据库：%1").arg(why));
    result.ok = true;
    return result;
}

} // namespace ServerSetup
