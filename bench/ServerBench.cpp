/*
 * Repeats the desk's measurements on a PostgreSQL store. RunOnServer starts a throwaway server,
 * moves the program's layer onto it, and copies in the file store. It then opens a PgBare session
 * of its own as the floor and pins both server sessions to one CPU. Each block prepares its floor
 * statements before measure times it against the program's call, and appends a row prefixed by
 * onServer. The blocks share state and must run in order: the clock is fixed for the month view
 * and reset after it, and the receipt number saved in the save block is the one the opening block
 * loads.
 */
#include "ServerBench.h"
#include "SyntheticStore.h"

#include "ThrowawayServer.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "core/ProductIndex.h"
#include "core/ServerStore.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptNumbering.h"
#include "desk/ReceiptStore.h"
#include "maintenance/ServerSetup.h"
#include "statistics/ReceiptStat.h"
#include "statistics/SaleStat.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <vector>

#include <sched.h>

namespace Bench {

namespace {

// The one database name passed to initDatabase, writeConfig and settings, so that all three name
// the same database.
const QString Database = QStringLiteral("kpb_bench");

// The floor on the server: statements prepared once on a connection of its
// own, run with their values as text, every value of every row read.
class PgBare
{
public:
    // Both key arrays end in null as libpq requires, and sslmode is fixed to disable. Any failure
    // to connect ends the process with code 2 through fail.
    explicit PgBare(const ServerSettings& s)
    {
        const QByteArray host = s.host.toUtf8(), database = s.database.toUtf8(), user = s.user.toUtf8();
        const char* keys[] = {"host", "dbname", "user", "sslmode", nullptr};
        const char* values[] = {host.constData(), database.constData(), user.constData(), "disable", nullptr};
        m_conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail("connect", nullptr);
        // Values are sent as the bytes of toUtf8, so the session must read them as UTF-8.
        PQsetClientEncoding(m_conn, "UTF8");
    }
    ~PgBare() { PQfinish(m_conn); }
    int backendPid() const { return PQbackendPID(m_conn); }
    PgBare(const PgBare&) = delete;
    PgBare& operator=(const PgBare&) = delete;

    // The statement's name; its "?" become $1, $2… as the server wants them.
    QByteArray prepare(const QString& sql)
    {
        // Each prepare takes a fresh name (floor1, floor2, …), because a session cannot prepare a
        // second statement under a name it already holds.
        const QByteArray name = "floor" + QByteArray::number(++m_statements);
        const QByteArray text = ServerStore::NumberedParameters(sql).toUtf8();
        // No parameter types are given, so the server infers them from the statement.
        PGresult* r = PQprepare(m_conn, name.constData(), text.constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            fail(text.constData(), r);
        PQclear(r);
        return name;
    }
    // Sends every argument as text and returns the number of rows.
    int run(const QByteArray& statement, const QVariantList& args = {})
    {
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
        texts.reserve(args.size());
        for (const QVariant& v : args) {
            // The empty slot keeps positions aligned with args; the second loop turns it into a
            // null pointer, which libpq sends as SQL NULL.
            if (v.isNull()) {
                texts.emplace_back();
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Double:
                // Seventeen significant digits let a double come back exactly, for example 0.1 is
                // sent as "0.10000000000000001".
                texts.push_back(QByteArray::number(v.toDouble(), 'g', 17));
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                texts.push_back(QByteArray::number(v.toLongLong()));
                break;
            default:
                // Strings and every other type go as their string form in UTF-8.
                texts.push_back(v.toString().toUtf8());
            }
        }
        // The pointers are taken only once texts is complete, so each one points into its final
        // element.
        for (size_t i = 0; i < texts.size(); ++i)
            values.push_back(args.at(qsizetype(i)).isNull() ? nullptr : texts[i].constData());
        // Parameter lengths and formats are null and the result format is 0, so everything travels
        // as text, as the floor's comment describes.
        PGresult* r = PQexecPrepared(m_conn, statement.constData(), int(values.size()), values.data(),
                                     nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        // Both statuses are accepted because the same path runs queries and inserts.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            fail(statement.constData(), r);
        const int rows = PQntuples(r);
        const int columns = PQnfields(r);
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < columns; ++c)
                m_bytes += std::char_traits<char>::length(PQgetvalue(r, row, c));
        }
        PQclear(r);
        return rows;
    }
    void exec(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            fail(sql, r);
        PQclear(r);
    }

private:
    // Prints the result's message when there is one and the connection's otherwise, then exits
    // with 2, as Bare does.
    [[noreturn]] void fail(const char* what, PGresult* r)
    {
        std::fprintf(stderr, "libpq: %s: %s\n", what, r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn));
        std::exit(2);
    }

    PGconn* m_conn = nullptr;
    int m_statements = 0;
    size_t m_bytes = 0; // of the values read, so that reading them is not left out
};

// The server processes of the two sessions, ours and the floor's, share one
// CPU and the bench runs on the others, so that the round trips of each side
// cross between CPUs alike. Left to the scheduler, the two were placed
// differently from run to run, and the ratio of a row under a millisecond
// swung between 0.97 and 2.52 on a machine of two CPUs.
void placeSessions(const std::vector<pid_t>& serverProcesses)
{
    cpu_set_t allowed;
    // Reads the CPUs this process may use; with fewer than two there is nothing to split.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) {
        std::printf("sessions left where the system puts them (one CPU)\n");
        return;
    }
    // Takes the highest allowed CPU for the server: with CPUs {0,1} the server gets 1 and the
    // bench gets 0.
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            last = cpu;
    }
    cpu_set_t server;
    CPU_ZERO(&server);
    CPU_SET(last, &server);
    cpu_set_t bench = allowed;
    CPU_CLR(last, &bench);
    // Both server processes share that one CPU. The first refusal stops the placement, and the
    // bench's own affinity is then left unchanged.
    for (const pid_t pid : serverProcesses) {
        if (sched_setaffinity(pid, sizeof server, &server) != 0) {
            std::printf("sessions left where the system puts them (cannot place process %d)\n", int(pid));
            return;
        }
    }
    // Pid 0 applies the remaining CPUs to the calling thread.
    sched_setaffinity(0, sizeof bench, &bench);
    std::printf("the two sessions' server processes on CPU %d, the bench on the other %d\n", last,
                CPU_COUNT(&bench));
}

QString onServer(const QString& name)
{
    return QStringLiteral("PostgreSQL: ") + name;
}

} // namespace

// Each failure during setup prints its reason and returns false before any row is added. The
// timings of setup are printed, not added as rows.
bool RunOnServer(const Options& o, qint64 receipts, std::vector<Row>& rows)
{
    QElapsedTimer clock;
    clock.start();
    ThrowawayServer server;
    QString why;
    // Durable as a shop's server: a commit waits for the disk, as the file
    // store's does.
    if (!server.start(&why, ThrowawayServer::Durability::On) || !server.initDatabase(Database, &why)) {
        std::fprintf(stderr, "cannot set up the server: %s\n", qPrintable(why));
        return false;
    }
    std::printf("throwaway server in %s, database made by db init in %.1f s\n",
                qPrintable(server.socketFolder()), clock.elapsed() / 1000.0);
    // The program moves onto the server store; the file it leaves is copied in.
    const QString file = DataLocation::DatabaseFile();
    // The layer's connections are closed before the config is rewritten, so that it next opens on
    // the server. file was taken before the switch and still names the file store.
    ADOHelper::CloseConnections();
    server.writeConfig(DataLocation::ConfigFile(), Database);
    clock.restart();
    // The program's own copy moves the file store's rows into the server database.
    const ServerSetup::CopyResult copied = ServerSetup::CopyFrom(file);
    if (!copied.ok) {
        std::fprintf(stderr, "db copy: %s\n", qPrintable(copied.reason));
        return false;
    }
    std::printf("db copy of the file store to the server in %.1f s\n", clock.elapsed() / 1000.0);
    // The floor's session is opened only after the copy, so it sees the copied tables.
    PgBare bare(server.settings(Database));
    clock.restart();
    // Gathers planner statistics for the freshly copied tables before anything is timed.
    bare.exec("vacuum analyze");
    std::printf("vacuum analyze in %.1f s\n", clock.elapsed() / 1000.0);
    // Confirms that the layer really reopened on the server before anything is measured against
    // it.
    if (!ADOHelper::CheckStore() || ADOHelper::StoreKind() != StoreBackend::Kind::Server) {
        std::fprintf(stderr, "the program's layer is not on the server store\n");
        return false;
    }
    {
        QSqlQuery session;
        // The layer's own server process id, paired with the floor's for placeSessions.
        if (!ADOHelper::GetQuery(session, QStringLiteral("select pg_backend_pid()")) || !session.next()) {
            std::fprintf(stderr, "the program's session on the server is not known\n");
            return false;
        }
        placeSessions({pid_t(session.value(0).toInt()), pid_t(bare.backendPid())});
    }

    // The product search on the pinyin index read from the server; the floor
    // is the server's own search of the same text.
    ProductIndex::Current().StartLoading();
    // Waiting for the whole index keeps loading out of the search timings.
    ProductIndex::Current().WaitLoaded();
    for (const QString& typed : {QStringLiteral("ab"), QStringLiteral("ls"), QStringLiteral("xh")}) {
        ProductSearchModel model;
        // The same pattern fills both placeholders, one for Code and one for Name.
        const QString pattern = ADOHelper::ContainsPattern(typed);
        // Prepared again on each pass, so each typed text gets its own statement names.
        const QByteArray count = bare.prepare(countProductsSql());
        const QByteArray page = bare.prepare(firstProductsSql());
        const auto [ours, floor] = measure(
            o.runs, [&] { model.search(typed); },
            [&] {
                bare.run(count, {pattern, pattern});
                bare.run(page, {pattern, pattern, ProductSearchModel::PageSize});
            });
        rows.push_back(
            {onServer(
                 QStringLiteral("product search \"%1\" over %2 products (%3 found; count + first %4 rows)")
                     .arg(typed)
                     .arg(o.products)
                     .arg(model.productCount())
                     .arg(ProductSearchModel::PageSize)),
             ours, floor});
    }

    // The receipt list: first screen of 全部单据, sorted by 总金额, 当月单据.
    const QByteArray countAll = bare.prepare(CountReceiptsSql);
    {
        ReceiptListModel model;
        const QByteArray page = bare.prepare(FirstScreenSql);
        const auto [ours, floor] = measure(
            o.runs, [&] { model.reload(); },
            [&] {
                bare.run(countAll);
                bare.run(page, {ReceiptListModel::FirstPageSize});
            });
        rows.push_back(
            {onServer(QStringLiteral("receipt list 全部单据, first screen (count + %1 rows), %2 receipts")
                          .arg(ReceiptListModel::FirstPageSize)
                          .arg(model.receiptCount())),
             ours, floor});
    }
    {
        ReceiptListModel model;
        const QByteArray page = bare.prepare(SortedScreenSql);
        const auto [ours, floor] = measure(
            o.runs, [&] { model.sort(3, Qt::DescendingOrder); },
            [&] {
                bare.run(countAll);
                bare.run(page, {ReceiptListModel::FirstPageSize});
            });
        rows.push_back(
            {onServer(
                 QStringLiteral("receipt list sorted by 总金额 from the header, first screen, %1 receipts")
                     .arg(model.receiptCount())),
             ours, floor});
    }
    {
        // The newest synthetic receipt has index receipts - 1. Fixing the clock to its date makes
        // "this month" the month of the synthetic data rather than of today.
        const QDateTime newest = receiptDate(receipts - 1);
        Clock::SetFixedNow(newest);
        const std::optional<DateBounds> bounds = ListBounds(ReceiptListFilter::ThisMonth, newest.date());
        ReceiptListModel model;
        model.setFilter(ReceiptListFilter::ThisMonth);
        const QByteArray count = bare.prepare(CountPeriodSql);
        const QByteArray page = bare.prepare(PeriodScreenSql);
        const auto [ours, floor] = measure(
            o.runs, [&] { model.reload(); },
            [&] {
                // bounds is read without a check, so ListBounds must give a range for ThisMonth.
                bare.run(count, {bounds->from, bounds->to});
                bare.run(page, {bounds->from, bounds->to, ReceiptListModel::FirstPageSize});
            });
        // The clock is released right after timing, so later blocks run on the real time.
        Clock::SetFixedNow(QDateTime());
        rows.push_back(
            {onServer(
                 QStringLiteral("receipt list 当月单据, first screen (count + %1 rows), %2 of %3 receipts")
                     .arg(ReceiptListModel::FirstPageSize)
                     .arg(model.receiptCount())
                     .arg(receipts)),
             ours, floor});
    }

    // Saving a 50-line receipt: one transaction, the commit included.
    useSaveNumbering();
    // lastSaved carries the last number the program saved into the opening block. bareNumber
    // counts the floor's own receipts.
    QString lastSaved;
    int bareNumber = 0;
    {
        const QByteArray find = bare.prepare(ReceiptStore::Sql::FindHeader());
        const QByteArray insertHeader = bare.prepare(ReceiptStore::Sql::InsertHeader);
        const QByteArray insertLine = bare.prepare(ReceiptStore::Sql::InsertLine);
        const auto [ours, floor] = measure(
            o.runs, [&] { lastSaved = saveNextReceipt(); },
            [&] {
                // Padded to seven digits, for example F0000001. The F prefix keeps the floor's
                // numbers apart from the S numbers of the program's saves.
                const Receipt r =
                    fiftyLines(QStringLiteral("F%1").arg(++bareNumber, 7, 10, QLatin1Char('0')));
                // An explicit transaction makes the floor pay for the commit too, as the program's
                // save does.
                bare.exec("begin");
                bare.run(find, {r.header.receiptNO});
                // The arguments follow the placeholders of InsertHeader, with an empty remark
                // last.
                bare.run(insertHeader,
                         {r.header.receiptNO, ReceiptStore::DateText(r.header.date), r.header.payUnit,
                          r.header.payUnitPhone, r.header.payUnitAddress, r.header.payType,
                          r.header.accountant, r.header.payee, r.header.totalMoney.toDouble(),
                          r.header.totalMoneyBig, QStringLiteral("")});
                int index = 0;
                for (const ReceiptLine& l : r.lines) {
                    QVariantList v{++index,
                                   r.header.receiptNO,
                                   l.product,
                                   l.unit,
                                   l.price.toDouble(),
                                   l.quantity.toDouble(),
                                   l.subTotal.toDouble(),
                                   QStringLiteral("")};
                    // The same nine digit places that addReceipts binds, in the same order, after
                    // the eight line values.
                    for (int place : {10, 9, 8, 7, 6, 5, 4, 2, 1})
                        v << GlobalHelper::GetMoneyDigit(l.subTotal, place);
                    bare.run(insertLine, v);
                }
                bare.exec("commit");
            });
        rows.push_back({onServer(QStringLiteral(
                            "saving a 50-line receipt (SaveNewReceipt, one transaction, commit included)")),
                        ours, floor});
        // What a save does besides the statements: the desk's next running
        // number written to its Config.ini, as the save writes it.
        std::vector<double> writes;
        // The number is read once and the same value written on every run, so each write does the
        // same work. The median is printed and not added as a row.
        const QString next = GlobalHelper::GetReceiptNOBeginNum();
        for (int i = 0; i < o.runs; ++i)
            writes.push_back(elapsedMs([&] {
                IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, next, IniHelper::Durability::InPlace);
            }));
        std::printf("of a save, writing the next running number to Config.ini: %.2f ms (median)\n",
                    median(writes));
    }

    // Opening a stored 50-line receipt.
    {
        std::optional<Receipt> loaded;
        const QByteArray header = bare.prepare(ReceiptStore::Sql::LoadHeader());
        const QByteArray lines = bare.prepare(ReceiptStore::Sql::LoadLines());
        const auto [ours, floor] = measure(
            o.runs, [&] { loaded = ReceiptStore::LoadReceipt(lastSaved); },
            [&] {
                bare.run(header, {lastSaved});
                bare.run(lines, {lastSaved});
            });
        // Checked after timing: an opened receipt without its 50 lines makes the run fail.
        if (!loaded || loaded->lines.size() != 50) {
            std::fprintf(stderr, "the saved receipt did not open with its 50 lines\n");
            return false;
        }
        rows.push_back(
            {onServer(QStringLiteral("opening a stored 50-line receipt (LoadReceipt)")), ours, floor});
    }

    // 收据统计 over the last year until the first screen of the grid, and
    // 销量统计 over every receipt, as their windows run them.
    const QDate newest = dayOfReceipt(receipts);
    // An invalid date means no receipt has that key, so there is nothing to take statistics over.
    if (!newest.isValid()) {
        std::fprintf(stderr, "statistics: no receipts\n");
        return false;
    }
    {
        // year covers 365 days ending on the newest receipt's day. run is the bound the first
        // screen fixes, and the floor's statements and arguments are built from it.
        const StatFilter year = lastDays(newest, 365);
        const StatFilter run = bounded(year);
        ReceiptStatModel model;
        const QByteArray maxId = bare.prepare(ReceiptStat::MaxIdSql());
        QVariantList countArgs;
        const QByteArray count = bare.prepare(ReceiptStat::CountSql(run, &countArgs));
        QVariantList pageArgs;
        const QByteArray page =
            bare.prepare(ReceiptStat::PageSql(run, nullptr, ReceiptStat::FirstPageSize, &pageArgs));
        const auto [ours, floor] = measure(
            o.runs, [&] { model.reload(year); },
            [&] {
                bare.run(maxId);
                bare.run(count, countArgs);
                bare.run(page, pageArgs);
            });
        rows.push_back(
            {onServer(QStringLiteral("收据统计 one year (%1 of %2 receipts), first screen of %3 rows")
                          .arg(model.receiptCount())
                          .arg(receipts)
                          .arg(model.rowCount())),
             ours, floor});
    }
    {
        int products = 0;
        QVariantList args;
        const QByteArray group = bare.prepare(SaleStat::GroupSql(StatFilter(), &args));
        const auto [ours, floor] = measure(
            std::min(o.runs, 5), [&] { products = readSales(); }, [&] { bare.run(group, args); });
        rows.push_back({onServer(QStringLiteral("销量统计 over all %1 receipts (%2 result lines)")
                                     .arg(receipts)
                                     .arg(products)),
                        ours, floor});
    }
    // Closes the layer's connections before the function returns.
    ADOHelper::CloseConnections();
    return true;
}

} // namespace Bench
