#include "maintenance/ServerDump.h"

#include "core/ErrorText.h"
#include "core/ServerStore.h"
#include "maintenance/ServerSession.h"
#include "maintenance/ServerSetup.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace ServerDump {

namespace {

// No row of the program comes near this; a longer line is no row of ours,
// and reading it whole could take all the memory there is.
constexpr qsizetype MostLineBytes = 1 << 20;

const QByteArray ArchiveMagic = QByteArrayLiteral("PGDMP");

using LineSink = std::function<bool(const QByteArray& line, QString* why)>;

// The last line a client program wrote to its error output, without the
// program's name in front: what it says of its failure.
QString lastComplaint(const QByteArray& errors)
{
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = QString::fromUtf8(it->trimmed());
        if (line.isEmpty())
            continue;
        static const QRegularExpression name(QStringLiteral("^pg_(dump|restore): (error: )?"));
        return line.remove(name);
    }
    return QString();
}

enum class Run
{
    Done,
    Refused, // the output was not what it should be: `why` says why
    NotRun,  // the program is missing or could not start: `why` says why
    Failed,  // the program ended with an error: `why` holds its own words
};

// Runs one of the server's client programs with the connection of the
// settings in its environment (the password in a password file that only
// this user can read, for as long as the program runs). Its output is
// handed on line by line as it comes; `progress` is called between reads so
// that a window stays painted.
Run runClient(const ServerSettings& settings, const char* name, const QStringList& args,
              const LineSink& output, const LineSink& errorLine, const std::function<void()>& progress,
              QString* why)
{
    const QString program = QStandardPaths::findExecutable(QLatin1String(name));
    if (program.isEmpty()) {
        *why = QStringLiteral("找不到数据库服务器的客户端程序 %1（请安装 postgresql-client）").arg(QLatin1String(name));
        return Run::NotRun;
    }
    QTemporaryDir secrets;
    const QString passFile = settings.password.isEmpty() ? QString() : secrets.filePath(QStringLiteral("pgpass"));
    if (!passFile.isEmpty() && (!secrets.isValid() || !settings.writePassFile(passFile))) {
        *why = QStringLiteral("无法为 %1 写入临时的密码文件").arg(QLatin1String(name));
        return Run::NotRun;
    }

    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(settings.clientEnvironment(passFile));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(30000)) {
        *why = QStringLiteral("无法运行 %1：%2").arg(QLatin1String(name), process.errorString());
        return Run::NotRun;
    }

    QByteArray errors, pendingError;
    QString refused;
    const auto takeLines = [&](bool atEnd) {
        process.setReadChannel(QProcess::StandardOutput);
        while (refused.isEmpty() && (process.canReadLine() || (atEnd && process.bytesAvailable() > 0) ||
                                     process.bytesAvailable() > MostLineBytes)) {
            // Never a buffer of the longest line for each line: the line as it is, measured after.
            QByteArray line = process.canReadLine() || atEnd ? process.readLine() : QByteArray();
            if (line.endsWith('\n'))
                line.chop(1);
            if (line.isNull() || line.size() > MostLineBytes)
                refused = QStringLiteral("备份文件中有一行数据超过 1 MB，不是本程序的备份，无法还原。");
            else if (output && !output(line, &refused) && refused.isEmpty())
                refused = QStringLiteral("备份文件的内容无法读取");
        }
        const QByteArray more = process.readAllStandardError();
        errors += more;
        if (errors.size() > MostLineBytes)
            errors = errors.right(MostLineBytes);
        pendingError += more;
        qsizetype end;
        while ((end = pendingError.indexOf('\n')) >= 0) {
            if (errorLine)
                errorLine(pendingError.left(end), nullptr);
            pendingError.remove(0, end + 1);
        }
    };
    while (refused.isEmpty() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        takeLines(false);
        if (progress)
            progress();
    }
    if (!refused.isEmpty()) {
        process.kill();
        process.waitForFinished(-1);
        *why = refused;
        return Run::Refused;
    }
    process.waitForFinished(-1);
    takeLines(true);
    // A program that failed tells why its output stopped short, better than the last line can.
    const bool failed = process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
    if (!refused.isEmpty() && !failed) {
        *why = refused;
        return Run::Refused;
    }
    if (failed) {
        *why = lastComplaint(errors);
        if (why->isEmpty())
            *why = QStringLiteral("%1 exit code %2").arg(QLatin1String(name)).arg(process.exitCode());
        return Run::Failed;
    }
    return Run::Done;
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// An identifier as pg_restore writes it: bare (folded to lower case by the
// server), or in double quotes with "" for a quote.
QString identifier(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return text.toLower();
}

} // namespace

bool IsArchive(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) && in.read(ArchiveMagic.size()) == ArchiveMagic;
}

bool Dump(const ServerSettings& settings, const QString& target, const StoreFile::Progress& progress,
          QString* why)
{
    const qint64 tables = StoreFile::RequiredTables().size();
    qint64 dumped = 0;
    const auto report = [&] {
        if (progress)
            progress(StoreFile::Stage::Copying, qMin(dumped, tables), tables);
    };
    // --verbose tells of each table as its rows are written.
    const LineSink tellTable = [&](const QByteArray& line, QString*) {
        if (line.contains("dumping contents of table"))
            ++dumped;
        return true;
    };
    const Run run = runClient(settings, "pg_dump",
                              {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target,
                               QStringLiteral("--verbose"), QStringLiteral("--no-password"),
                               // A restore at another desk holds the tables for a moment; longer means a hang.
                               QStringLiteral("--lock-wait-timeout=60s")},
                              {}, tellTable, report, why);
    if (run != Run::Done) {
        *why = QStringLiteral("pg_dump 无法备份%1：%2")
                   .arg(settings.place(), run == Run::Failed ? ErrorText::ServerReason(QString(), *why) : *why);
        return false;
    }

    // The archive is read back: its list of contents names the rows of
    // every table of the program.
    QSet<QString> withRows;
    static const QRegularExpression dataEntry(QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA \\S+ (\\S+) "));
    const LineSink listed = [&](const QByteArray& line, QString*) {
        const QRegularExpressionMatch match = dataEntry.match(QString::fromUtf8(line));
        if (match.hasMatch())
            withRows.insert(match.captured(1).toLower());
        return true;
    };
    QString listWhy;
    const Run listRun = runClient(settings, "pg_restore", {QStringLiteral("--list"), target}, listed, {}, report, &listWhy);
    if (listRun != Run::Done) {
        *why = listRun == Run::NotRun ? listWhy : ErrorText::WithDetail(QStringLiteral("备份文件写好后无法读回"), listWhy);
        return false;
    }
    for (const QString& table : StoreFile::RequiredTables()) {
        if (!withRows.contains(table.toLower())) {
            *why = QStringLiteral("备份文件中没有数据表 %1 的数据（服务器上的数据库不是本程序建立的？）").arg(table);
            return false;
        }
    }
    return true;
}

RowReader::RowReader(const QHash<QString, QStringList>& tables)
    : m_tables(tables)
{
}

bool RowReader::take(const QByteArray& line, Event* event, QString* why)
{
    ++m_line;
    *event = Event();
    if (m_table.isEmpty() && !m_skipping) {
        if (line.startsWith("SET client_encoding")) {
            static const QRegularExpression value(QStringLiteral("'([^']*)'"));
            const QString encoding = value.match(QString::fromUtf8(line)).captured(1);
            if (encoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) != 0) {
                *why = QStringLiteral("所选备份文件的字符编码是 %1，不是 UTF8，无法还原。").arg(encoding);
                return false;
            }
            return true;
        }
        if (!line.startsWith("COPY "))
            return true;
        static const QRegularExpression header(QStringLiteral(
            "^COPY (?:(?:\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*)\\.)?(\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*) "
            "\\(([^()]*)\\) FROM stdin;$"));
        const QRegularExpressionMatch match = header.match(QString::fromUtf8(line));
        const QString table = match.hasMatch() ? identifier(match.captured(1)) : QString();
        if (!m_tables.contains(table)) {
            // Rows of a table the program does not have: read past them.
            m_skipping = true;
            return true;
        }
        if (m_rows.contains(table)) {
            *why = QStringLiteral("所选备份文件中数据表 %1 的数据出现了两次，无法还原。").arg(table);
            return false;
        }
        QStringList offered;
        for (const QString& name : match.captured(2).split(QLatin1Char(',')))
            offered << identifier(name);
        QStringList missing;
        m_pick.clear();
        for (const QString& column : m_tables.value(table)) {
            const qsizetype at = offered.indexOf(column);
            if (at < 0)
                missing << column;
            m_pick << int(at);
        }
        if (!missing.isEmpty()) {
            *why = QStringLiteral("所选文件的数据表 %1 缺少 %2 列，无法还原。")
                       .arg(table, missing.join(QStringLiteral("、")));
            return false;
        }
        m_fields = int(offered.size());
        m_table = table;
        m_rows.insert(table, 0);
        event->kind = Event::TableStart;
        event->table = table;
        return true;
    }

    if (line == "\\.") {
        if (!m_skipping) {
            event->kind = Event::TableEnd;
            event->table = m_table;
        }
        m_table.clear();
        m_skipping = false;
        return true;
    }
    if (m_skipping)
        return true;

    // COPY's text form escapes tabs inside values: every tab parts two values.
    const QList<QByteArray> fields = line.split('\t');
    qint64& rows = m_rows[m_table];
    ++rows;
    if (fields.size() != m_fields) {
        *why = QStringLiteral("所选文件的数据表 %1 中第 %2 条记录有 %3 个值，应有 %4 个，无法还原。")
                   .arg(m_table)
                   .arg(rows)
                   .arg(fields.size())
                   .arg(m_fields);
        return false;
    }
    const QStringList& columns = m_tables.value(m_table);
    QByteArray row;
    for (int i = 0; i < m_pick.size(); ++i) {
        const QByteArray& field = fields.at(m_pick.at(i));
        if (field == "\\N") {
            *why = QStringLiteral("所选文件的数据表 %1 中有 %2 列为空值（NULL）的记录，无法还原。")
                       .arg(m_table, columns.at(i));
            return false;
        }
        if (i > 0)
            row += '\t';
        row += field;
    }
    event->kind = Event::Row;
    event->table = m_table;
    event->row = row;
    return true;
}

bool RowReader::finish(QString* why) const
{
    if (!m_table.isEmpty() || m_skipping) {
        *why = QStringLiteral("所选备份文件不完整（数据在中途结束），无法还原。");
        return false;
    }
    for (const QString& table : StoreFile::RequiredTables()) {
        if (m_tables.contains(table.toLower()) && !m_rows.contains(table.toLower())) {
            *why = QStringLiteral("所选文件中没有数据表 %1 的数据，不是本程序的服务器备份，无法还原。").arg(table);
            return false;
        }
    }
    return true;
}

QString TemporaryTable(const QString& table)
{
    return QStringLiteral("kpb_restore_") + table.toLower();
}

bool LoadRows(ServerSession& session, const QString& archive, const StoreFile::Progress& progress, QString* why)
{
    if (!IsArchive(archive)) {
        *why = QStringLiteral("所选文件不是数据库服务器的备份文件（pg_dump 以自定义格式写成的 *.dump 文件），无法还原。");
        return false;
    }
    QHash<QString, QStringList> tables;
    for (const QString& table : StoreFile::RequiredTables()) {
        QStringList columns;
        if (!ServerSetup::ColumnNames(session, table, &columns, why))
            return false;
        for (QString& column : columns)
            column = column.toLower();
        tables.insert(table.toLower(), columns);
        if (!session.exec(QStringLiteral("create temporary table %1 (like %2) on commit drop")
                              .arg(TemporaryTable(table), table),
                          why)) {
            *why = QStringLiteral("无法在服务器上准备还原：%1").arg(*why);
            return false;
        }
    }

    RowReader reader(tables);
    const qint64 tableCount = tables.size();
    qint64 tablesRead = 0;
    bool copying = false;
    const LineSink intoServer = [&](const QByteArray& line, QString* refused) {
        RowReader::Event event;
        if (!reader.take(line, &event, refused))
            return false;
        QString serverWhy;
        switch (event.kind) {
        case RowReader::Event::None:
            return true;
        case RowReader::Event::TableStart: {
            QStringList names;
            for (const QString& column : tables.value(event.table))
                names << quotedName(column);
            copying = session.beginCopy(TemporaryTable(event.table), names, &serverWhy);
            if (!copying)
                *refused = QStringLiteral("无法在服务器上准备还原：%1").arg(serverWhy);
            return copying;
        }
        case RowReader::Event::Row:
            if (session.putRow(event.row, &serverWhy))
                return true;
            *refused = QStringLiteral("无法把数据表 %1 的数据送到服务器：%2").arg(event.table, serverWhy);
            return false;
        case RowReader::Event::TableEnd:
            copying = false;
            ++tablesRead;
            if (session.endCopy(&serverWhy))
                return true;
            // The server read every value into its column: one that does not fit stops here.
            *refused = QStringLiteral("所选文件的数据表 %1 中有不能使用的值，无法还原：%2").arg(event.table, serverWhy);
            return false;
        }
        return true;
    };
    const auto report = [&] {
        if (progress)
            progress(StoreFile::Stage::Copying, tablesRead, tableCount);
    };
    // Text only: pg_restore reads the archive and connects to nothing.
    const Run read = runClient(ServerSettings(), "pg_restore",
                               {QStringLiteral("--data-only"), QStringLiteral("--file=-"), archive}, intoServer,
                               {}, report, why);
    if (copying) {
        QString ignored;
        session.endCopy(&ignored);
    }
    if (read == Run::Failed)
        *why = ErrorText::WithDetail(QStringLiteral("所选备份文件已损坏或无法读取，无法还原"), *why);
    if (read != Run::Done)
        return false;
    return reader.finish(why);
}

} // namespace ServerDump
