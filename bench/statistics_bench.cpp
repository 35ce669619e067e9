// 收据统计 and 销量统计 against the same statements run bare, and the
// exports against libxlsxwriter writing the same cells from memory.

#include "BenchSupport.h"
#include "SyntheticStore.h"

#include "core/ADOHelper.h"
#include "statistics/GridExport.h"
#include "statistics/ReceiptStat.h"
#include "statistics/SaleStat.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace Bench;

// Rebinds a prepared statement with the values the statistics code produced for its own
// placeholders, so the bare run executes the same SQL with the same arguments. Placeholders are
// numbered from 1, hence i + 1. Strings go through Bare::bindText, doubles are bound as doubles,
// and every other type is bound as a 64-bit integer taken from toLongLong.
void bindAll(Bare& bare, sqlite3_stmt* s, const QVariantList& args)
{
    // The reset comes first so that a statement drained on the previous run can be stepped again
    // from its first row; each placeholder is then bound again below.
    sqlite3_reset(s);
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        if (v.typeId() == QMetaType::QString)
            bare.bindText(s, i + 1, v.toString());
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(s, i + 1, v.toDouble());
        else
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
    }
}

// Peak resident memory while work runs, sampled every few milliseconds.
long peakRssDuring(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    // The peak starts at the resident size before the work, so work that ends before the sampler's
    // first wake-up still reports at least that much.
    std::atomic<long> peak{memoryKb("VmRSS")};
    // The sampler reads VmRSS every 5 ms until done is set, so a spike shorter than that interval
    // can go unseen.
    std::thread sampler([&] {
        while (!done.load()) {
            peak = std::max(peak.load(), memoryKb("VmRSS"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    work();
    // done must be set before the join; otherwise the sampler never leaves its loop and join
    // blocks for good.
    done = true;
    sampler.join();
    // One last sample after the join covers memory that grew during the final interval.
    return std::max(peak.load(), memoryKb("VmRSS"));
}

// Each block times our code against a bare floor through measure and appends one labelled row with
// both results to c.rows. Nothing is measured when there is no receipt.
void statistics(Context& c)
{
    const QDate newest = dayOfReceipt(c.receipts);
    if (!newest.isValid()) {
        std::fprintf(stderr, "statistics: no receipts\n");
        return;
    }
    // The heavy cases run at most 5 times, whatever the options ask for: runs = 20 gives 5, and
    // runs = 3 gives 3.
    const int heavyRuns = std::min(c.options.runs, 5);

    // 收据统计 over the last year until the first screen of the grid.
    {
        // The model reloads from the 365-day filter itself, while the bare statements are built
        // from bounded(year).
        const StatFilter year = lastDays(newest, 365);
        const StatFilter run = bounded(year);
        ReceiptStatModel model;
        // The floor replays the three statements the first screen needs: the largest id, the
        // count, and the first page of FirstPageSize rows. Each is drained to its last row.
        sqlite3_stmt* maxId = c.bare.prepare(ReceiptStat::MaxIdSql());
        QVariantList countArgs;
        // CountSql and PageSql fill their argument lists in placeholder order; bindAll binds them
        // before every floor run.
        sqlite3_stmt* count = c.bare.prepare(ReceiptStat::CountSql(run, &countArgs));
        QVariantList pageArgs;
        sqlite3_stmt* page =
            c.bare.prepare(ReceiptStat::PageSql(run, nullptr, ReceiptStat::FirstPageSize, &pageArgs));
        const auto [ours, floor] = measure(
            c.options.runs, [&] { model.reload(year); },
            [&] {
                c.bare.drain(maxId);
                bindAll(c.bare, count, countArgs);
                c.bare.drain(count);
                bindAll(c.bare, page, pageArgs);
                c.bare.drain(page);
            });
        // The statements are finalized only after measure, because its lambdas step them on every
        // run.
        sqlite3_finalize(maxId);
        sqlite3_finalize(count);
        sqlite3_finalize(page);
        // The label reports the receipts counted by the model, the total in the store, and the
        // grid rows after the last reload.
        c.rows.push_back(
            {QStringLiteral("收据统计 one year (%1 of %2 receipts), first screen of %3 rows (limit 300 ms)")
                 .arg(model.receiptCount())
                 .arg(c.receipts)
                 .arg(model.rowCount()),
             ours, floor});
    }

    // 销量统计 over every receipt: the grouping of all lines.
    {
        // This is set by each of our runs; the value from the last run goes into the label.
        int products = 0;
        QVariantList args;
        // An empty StatFilter puts no bounds on the grouping, so it covers every receipt.
        sqlite3_stmt* group = c.bare.prepare(SaleStat::GroupSql(StatFilter(), &args));
        const auto [ours, floor] = measure(
            heavyRuns,
            [&] { products = readSales(); },
            [&] { c.bare.drain(group); });
        sqlite3_finalize(group);
        c.rows.push_back(
            {QStringLiteral("销量统计 over all %1 receipts (%2 result lines)").arg(c.receipts).arg(products),
             ours, floor});
    }

    // Holds the export files. QTemporaryDir deletes the directory and its contents when out goes
    // out of scope at the end of the function.
    QTemporaryDir out;
    // At least `rows` receipts: whole days back from the newest, down to the
    // day of the receipt that many places before it.
    const auto filterOf = [&](qint64 rows) {
        // Example: with 250000 receipts and rows = 100000, the range starts on the day of receipt
        // 150001. The max with 1 keeps the index valid when rows exceeds the total. Because whole
        // days are taken, the count can come out somewhat higher than rows.
        const QDate first = dayOfReceipt(std::max<qint64>(1, c.receipts - rows + 1));
        StatFilter f;
        f.from = first;
        f.to = newest;
        return bounded(f);
    };
    // Counts through the program's own Qt connection, binding the arguments by position. A failed
    // query, or one with no row, gives 0.
    const auto countOf = [&](const StatFilter& f) {
        QVariantList args;
        QSqlQuery q(ADOHelper::Connection());
        q.prepare(ReceiptStat::CountSql(f, &args));
        for (int i = 0; i < args.size(); ++i)
            q.bindValue(i, args.at(i));
        return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
    };

    // .xlsx of 100,000 rows and a few more.
    {
        const StatFilter f = filterOf(100000);
        // This is the real count under the widened filter, and it is the number printed in the
        // labels.
        const qint64 rows = countOf(f);
        const GridExport::Grid grid = ReceiptStat::ResultGrid(f);
        const QString ourFile = out.filePath(QStringLiteral("ours.xlsx"));
        // Our export. A failure is printed to stderr and the run goes on.
        const auto exportOurs = [&] {
            StatProgress progress;
            QString error;
            if (GridExport::Write(GridExport::Kind::Excel, ourFile, grid, &progress, &error) !=
                GridExport::Result::Written)
                std::fprintf(stderr, "xlsx: %s\n", qPrintable(error));
        };
        // Memory first, before the floor holds its cells in memory.
        malloc_trim(0);
        const long before = memoryKb("VmRSS");
        const long peak = peakRssDuring(exportOurs);
        std::printf("resident memory during the %lld-row .xlsx export: peak %.1f MB (%.1f MB before it)\n",
                    rows, peak / 1024.0, before / 1024.0);

        // The floor: the same cells, read beforehand, written by libxlsxwriter alone.
        struct Cell
        {
            QByteArray text;
            double number = 0;
            bool isNumber = false;
        };
        std::vector<std::vector<Cell>> cells;
        cells.reserve(static_cast<size_t>(rows));
        QSqlError error;
        // Reads the rows of f once, before any timing, into cells. The callback returns true for
        // every row.
        ReceiptStat::ForEachRow(
            ADOHelper::Connection(), f,
            [&](const QStringList& r) {
                std::vector<Cell> row;
                for (int col = 0; col < r.size(); ++col) {
                    Cell cell;
                    const GridExport::CellType type = grid.columns.at(col).type;
                    cell.isNumber = type != GridExport::CellType::Text;
                    if (cell.isNumber)
                        cell.number = r.at(col).toDouble();
                    else
                        cell.text = r.at(col).toUtf8();
                    row.push_back(std::move(cell));
                }
                cells.push_back(std::move(row));
                return true;
            },
            &error);
        const QByteArray floorFile = QFile::encodeName(out.filePath(QStringLiteral("floor.xlsx")));
        const auto [ours, floor] = measure(heavyRuns, exportOurs, [&] {
            // constant_memory makes libxlsxwriter stream rows to disk in order, which the
            // row-by-row loop below keeps to.
            lxw_workbook_options options{};
            options.constant_memory = LXW_TRUE;
            lxw_workbook* book = workbook_new_opt(floorFile.constData(), &options);
            lxw_worksheet* sheet = workbook_add_worksheet(book, "收据统计");
            lxw_format* bold = workbook_add_format(book);
            format_set_bold(bold);
            lxw_format* money = workbook_add_format(book);
            format_set_num_format(money, "0.00");
            // Row 0 holds the captions in bold. Data rows start at 1, because r is incremented
            // before each row is written.
            for (int col = 0; col < grid.columns.size(); ++col)
                worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(col),
                                       grid.columns.at(col).caption.toUtf8().constData(), bold);
            lxw_row_t r = 0;
            for (const auto& row : cells) {
                ++r;
                for (size_t col = 0; col < row.size(); ++col) {
                    const Cell& cell = row[col];
                    // Numbers in column 9 get the "0.00" format and all other numbers none. Empty
                    // text cells are skipped rather than written.
                    if (cell.isNumber)
                        worksheet_write_number(sheet, r, static_cast<lxw_col_t>(col), cell.number,
                                               col == 9 ? money : nullptr);
                    else if (!cell.text.isEmpty())
                        worksheet_write_string(sheet, r, static_cast<lxw_col_t>(col), cell.text.constData(),
                                               nullptr);
                }
            }
            // Writes the file and frees the workbook together with its sheet and formats; this
            // runs on every floor run.
            workbook_close(book);
        });
        c.rows.push_back(
            {QStringLiteral(".xlsx export of %1 rows (floor: libxlsxwriter, cells in memory)").arg(rows),
             ours, floor});
    }

    // .docx and .html of 10,000 rows and a few more; their floor is reading the rows bare.
    {
        const StatFilter f = filterOf(10000);
        const qint64 rows = countOf(f);
        const GridExport::Grid grid = ReceiptStat::ResultGrid(f);
        QVariantList args;
        // A limit of 1 << 30 (1,073,741,824) rows makes the page query return every row of f. This
        // one statement is the floor for both formats.
        sqlite3_stmt* all = c.bare.prepare(ReceiptStat::PageSql(f, nullptr, 1 << 30, &args));
        // Word and Html are measured the same way, into ours.docx and ours.html. The name also
        // goes into the error line and the label.
        for (const auto& [kind, name] :
             {std::pair{GridExport::Kind::Word, "docx"}, {GridExport::Kind::Html, "html"}}) {
            const QString file = out.filePath(QStringLiteral("ours.") + QLatin1String(name));
            const auto [ours, floor] = measure(
                heavyRuns,
                [&] {
                    StatProgress progress;
                    QString error;
                    if (GridExport::Write(kind, file, grid, &progress, &error) != GridExport::Result::Written)
                        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
                },
                [&] {
                    bindAll(c.bare, all, args);
                    c.bare.drain(all);
                });
            c.rows.push_back(
                {QStringLiteral(".%1 export of %2 rows (limit 2 s; floor: reading the rows bare)")
                     .arg(QLatin1String(name))
                     .arg(rows),
                 ours, floor});
        }
        // Finalized only after both formats have used it.
        sqlite3_finalize(all);
    }
}

// A namespace-scope object constructed before main runs, with the area name and the function that
// measures it.
const AreaRegistrar reg("statistics", statistics);

} // namespace
