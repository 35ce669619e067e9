// Measures the receipt desk against the floor: the same statements run bare
// through the SQLite C API with prepared statements, in the same process, on
// the same file. Every figure is the median of --runs repetitions.

#include "BenchSupport.h"
#include "ServerBench.h"
#include "SyntheticStore.h"

#include "core/ADOHelper.h"
#include "core/AppStartup.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "core/PinyinIndex.h"
#include "core/ProductIndex.h"
#include "core/StoreLock.h"
#include "core/UiSeam.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptNumbering.h"
#include "desk/ReceiptStore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Bench;

int main(int argc, char** argv)
{
    // Printed pages need fonts, hence a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppStartup::PinLocalTimeZone(); // as the program does at its start
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); i += 2) {
        // A figure without its value reads as 0, and is refused below.
        const QString value = i + 1 < args.size() ? args.at(i + 1) : QString();
        const int v = value.toInt();
        if (args.at(i) == QLatin1String("--store") &&
            (value == QLatin1String("sqlite") || value == QLatin1String("postgresql")))
            o.onServer = value == QLatin1String("postgresql");
        else if (args.at(i) == QLatin1String("--receipts"))
            o.receipts = v;
        else if (args.at(i) == QLatin1String("--lines"))
            o.lines = v;
        else if (args.at(i) == QLatin1String("--products"))
            o.products = v;
        else if (args.at(i) == QLatin1String("--runs"))
            o.runs = v;
        else {
            std::fprintf(stderr, "usage: kpb_bench [--store sqlite|postgresql] [--receipts N] [--lines L] "
                                 "[--products P] [--runs R]\n");
            return 1;
        }
    }
    if (o.receipts < 1 || o.lines < 0 || o.products < 1 || o.runs < 1) {
        std::fprintf(stderr, "all figures must be positive\n");
        return 1;
    }

    ConsoleUi ui;
    SetUi(&ui);
    QTemporaryDir dir;
    if (!dir.isValid() || !copyDelivered(dir.path() + QStringLiteral("/Data"))) {
        std::fprintf(stderr, "cannot copy the delivered data folder\n");
        return 1;
    }
    DataLocation::SetAppFolder(dir.path());
    const QString file = DataLocation::DatabaseFile();
    // As the program holds it: the store is in use.
    StoreLock::Process().lock(StoreLock::Mode::Shared);
    std::printf("store: %s\nreceipts %d, lines per receipt %d, products %d, runs %d\n", qPrintable(file),
                o.receipts, o.lines, o.products, o.runs);
    if (!ADOHelper::CheckStore())
        return 1;
    ADOHelper::ExecDelete(QStringLiteral("delete from tb_Product"));

    std::vector<Row> rows;
    QElapsedTimer clock;
    if (o.onServer) {
        // The same synthetic store, built in the file and copied onto the server.
        clock.start();
        if (!addProducts(o.products))
            return 1;
        for (qint64 from = 0; from < o.receipts; from += 50000) {
            if (!addReceipts(from, std::min<qint64>(o.receipts, from + 50000), o.lines))
                return 1;
        }
        std::printf("built %d products and %d receipts in the file store in %.1f s\n", o.products, o.receipts,
                    clock.elapsed() / 1000.0);
        if (!RunOnServer(o, o.receipts, rows))
            return 1;
        printTable(rows);
        std::printf("error reports during the run: %d\n", ui.reports);
        return ui.reports == 0 ? 0 : 4;
    }

    Bare bare(file);

    // Product search.
    clock.start();
    if (!addProducts(o.products))
        return 1;
    std::printf("built %d products in %.1f s\n", o.products, clock.elapsed() / 1000.0);
    // The pinyin index the product search uses, read on a thread of its
    // own, and its memory.
    {
        const long rssBefore = memoryKb("VmRSS");
        ProductIndex index(file);
        const double firstMs = elapsedMs([&] {
            index.StartLoading();
            index.WaitLoaded();
        });
        const long rssAfter = memoryKb("VmRSS");
        std::printf(
            "pinyin index of %d products: read and keyed in %.0f ms; it holds %.1f MB (resident memory "
            "grew %.1f MB)\n",
            index.Count(), firstMs, index.MemoryBytes() / 1048576.0, (rssAfter - rssBefore) / 1024.0);
        QStringList codes, names;
        {
            QSqlQuery q(ADOHelper::Connection());
            q.exec(IndexReadSql);
            while (q.next()) {
                codes << q.value(1).toString();
                names << q.value(2).toString();
            }
        }
        const double keysMs = elapsedMs([&] {
            PinyinIndex keys;
            for (qsizetype i = 0; i < names.size(); ++i)
                keys.add(codes.at(i), names.at(i));
        });
        std::printf("pinyin keys alone for %lld names: %.0f ms\n", static_cast<long long>(names.size()),
                    keysMs);

        sqlite3_stmt* read = bare.prepare(IndexReadSql);
        const auto [ours, floor] = measure(
            o.runs,
            [&] {
                ProductIndex fresh(file);
                fresh.StartLoading();
                fresh.WaitLoaded();
            },
            [&] { bare.drain(read); });
        sqlite3_finalize(read);
        rows.push_back(
            {QStringLiteral("pinyin index of %1 products, read and keyed on its own thread (floor: "
                            "the bare read of ID, Code, Name)")
                 .arg(index.Count()),
             ours, floor});
    }

    // The product search: "ab" within a fifth of the names and codes; "ls"
    // the initials of 螺丝, from the start of a tenth of the names; "xh" those
    // of 型号, within every name. The floor is the store's own search of
    // the same text (LIKE over Code and Name).
    for (const QString& typed : {QStringLiteral("ab"), QStringLiteral("ls"), QStringLiteral("xh")}) {
        ProductSearchModel model;
        const QString pattern = ADOHelper::ContainsPattern(typed);
        sqlite3_stmt* count = bare.prepare(countProductsSql());
        sqlite3_stmt* page = bare.prepare(firstProductsSql());
        const auto [ours, floor] = measure(
            o.runs, [&] { model.search(typed); },
            [&] {
                bare.bindText(count, 1, pattern);
                bare.bindText(count, 2, pattern);
                bare.drain(count);
                bare.bindText(page, 1, pattern);
                bare.bindText(page, 2, pattern);
                sqlite3_bind_int(page, 3, ProductSearchModel::PageSize);
                bare.drain(page);
            });
        sqlite3_finalize(count);
        sqlite3_finalize(page);
        rows.push_back(
            {QStringLiteral("product search \"%1\" over %2 products (%3 found; count + first %4 rows)")
                 .arg(typed)
                 .arg(o.products)
                 .arg(model.productCount())
                 .arg(ProductSearchModel::PageSize),
             ours, floor});
    }

    // Receipt list, first screen of 全部单据, at 100,000 and at the full size.
    std::vector<int> sizes;
    if (o.receipts > 100000)
        sizes.push_back(100000);
    sizes.push_back(o.receipts);
    qint64 built = 0;
    for (int size : sizes) {
        clock.restart();
        for (qint64 from = built; from < size; from += 50000) {
            if (!addReceipts(from, std::min<qint64>(size, from + 50000), o.lines))
                return 1;
        }
        built = size;
        std::printf("built %d receipts in %.1f s\n", size, clock.elapsed() / 1000.0);

        ReceiptListModel model;
        sqlite3_stmt* count = bare.prepare(CountReceiptsSql);
        sqlite3_stmt* page = bare.prepare(FirstScreenSql);
        const auto [ours, floor] = measure(
            o.runs, [&] { model.reload(); },
            [&] {
                bare.drain(count);
                sqlite3_bind_int(page, 1, ReceiptListModel::FirstPageSize);
                bare.drain(page);
            });
        sqlite3_finalize(count);
        sqlite3_finalize(page);
        rows.push_back({QStringLiteral("receipt list 全部单据, first screen (count + %1 rows), %2 receipts")
                            .arg(ReceiptListModel::FirstPageSize)
                            .arg(model.receiptCount()),
                        ours, floor});
    }

    // The whole list sorted by 总金额 (a column without an index) from its header.
    {
        ReceiptListModel model;
        sqlite3_stmt* count = bare.prepare(CountReceiptsSql);
        sqlite3_stmt* page = bare.prepare(SortedScreenSql);
        const auto [ours, floor] = measure(
            o.runs, [&] { model.sort(3, Qt::DescendingOrder); },
            [&] {
                bare.drain(count);
                sqlite3_bind_int(page, 1, ReceiptListModel::FirstPageSize);
                bare.drain(page);
            });
        sqlite3_finalize(count);
        sqlite3_finalize(page);
        rows.push_back(
            {QStringLiteral("receipt list sorted by 总金额 from the header, first screen, %1 receipts")
                 .arg(model.receiptCount()),
             ours, floor});
    }

    // The same under 当月单据, standing on the day of the newest receipt.
    {
        const QDateTime newest = receiptDate(built - 1);
        Clock::SetFixedNow(newest);
        const std::optional<DateBounds> bounds = ListBounds(ReceiptListFilter::ThisMonth, newest.date());
        ReceiptListModel model;
        model.setFilter(ReceiptListFilter::ThisMonth);
        sqlite3_stmt* count = bare.prepare(CountPeriodSql);
        sqlite3_stmt* page = bare.prepare(PeriodScreenSql);
        const auto [ours, floor] = measure(
            o.runs, [&] { model.reload(); },
            [&] {
                bare.bindText(count, 1, bounds->from);
                bare.bindText(count, 2, bounds->to);
                bare.drain(count);
                bare.bindText(page, 1, bounds->from);
                bare.bindText(page, 2, bounds->to);
                sqlite3_bind_int(page, 3, ReceiptListModel::FirstPageSize);
                bare.drain(page);
            });
        sqlite3_finalize(count);
        sqlite3_finalize(page);
        Clock::SetFixedNow(QDateTime());
        rows.push_back(
            {QStringLiteral("receipt list 当月单据, first screen (count + %1 rows), %2 of %3 receipts")
                 .arg(ReceiptListModel::FirstPageSize)
                 .arg(model.receiptCount())
                 .arg(built),
             ours, floor});
    }

    // Saving a 50-line receipt: one transaction.
    useSaveNumbering();
    QString lastSaved;
    int bareNumber = 0;
    sqlite3_stmt* find = bare.prepare(ReceiptStore::Sql::FindHeader());
    sqlite3_stmt* insertHeader = bare.prepare(ReceiptStore::Sql::InsertHeader);
    sqlite3_stmt* insertLine = bare.prepare(ReceiptStore::Sql::InsertLine);
    const auto [oursSave, floorSave] = measure(
        o.runs,
        [&] { lastSaved = saveNextReceipt(); },
        [&] {
            const Receipt r = fiftyLines(QStringLiteral("F%1").arg(++bareNumber, 7, 10, QLatin1Char('0')));
            bare.exec("begin");
            bare.bindText(find, 1, r.header.receiptNO);
            bare.drain(find);
            const QStringList h{r.header.receiptNO,      ReceiptStore::DateText(r.header.date),
                                r.header.payUnit,        r.header.payUnitPhone,
                                r.header.payUnitAddress, r.header.payType,
                                r.header.accountant,     r.header.payee};
            for (int k = 0; k < h.size(); ++k)
                bare.bindText(insertHeader, k + 1, h.at(k));
            sqlite3_bind_double(insertHeader, 9, r.header.totalMoney.toDouble());
            bare.bindText(insertHeader, 10, r.header.totalMoneyBig);
            bare.bindText(insertHeader, 11, QString());
            bare.drain(insertHeader);
            int index = 0;
            for (const ReceiptLine& l : r.lines) {
                sqlite3_bind_int(insertLine, 1, ++index);
                bare.bindText(insertLine, 2, r.header.receiptNO);
                bare.bindText(insertLine, 3, l.product);
                bare.bindText(insertLine, 4, l.unit);
                sqlite3_bind_double(insertLine, 5, l.price.toDouble());
                sqlite3_bind_double(insertLine, 6, l.quantity.toDouble());
                sqlite3_bind_double(insertLine, 7, l.subTotal.toDouble());
                bare.bindText(insertLine, 8, l.remark);
                int k = 9;
                for (int place : {10, 9, 8, 7, 6, 5, 4, 2, 1})
                    bare.bindText(insertLine, k++, GlobalHelper::GetMoneyDigit(l.subTotal, place));
                bare.drain(insertLine);
            }
            bare.exec("commit");
        });
    sqlite3_finalize(find);
    sqlite3_finalize(insertHeader);
    sqlite3_finalize(insertLine);
    rows.push_back(
        {QStringLiteral("saving a 50-line receipt (SaveNewReceipt, one transaction)"), oursSave, floorSave});

    // Opening a stored 50-line receipt.
    {
        std::optional<Receipt> loaded;
        sqlite3_stmt* header = bare.prepare(ReceiptStore::Sql::LoadHeader());
        sqlite3_stmt* lines = bare.prepare(ReceiptStore::Sql::LoadLines());
        const auto [ours, floor] = measure(
            o.runs, [&] { loaded = ReceiptStore::LoadReceipt(lastSaved); },
            [&] {
                bare.bindText(header, 1, lastSaved);
                bare.drain(header);
                bare.bindText(lines, 1, lastSaved);
                bare.drain(lines);
            });
        sqlite3_finalize(header);
        sqlite3_finalize(lines);
        if (!loaded || loaded->lines.size() != 50)
            return 3;
        rows.push_back({QStringLiteral("opening a stored 50-line receipt (LoadReceipt)"), ours, floor});
    }

    // Scrolling the whole list to its end.
    clock.restart();
    long rssAfter = 0;
    {
        ReceiptListModel model;
        model.reload();
        model.fetchAll();
        std::printf("scrolled the list to its end: %d rows in %.1f s\n", model.rowCount(),
                    clock.elapsed() / 1000.0);
        rssAfter = memoryKb("VmRSS");
    }

    // The other areas' rows, on the full store.
    {
        auto areas = Areas();
        std::sort(areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Context context{o, file, built, bare, rows, ui};
        for (const auto& [name, area] : areas) {
            std::printf("area %s\n", qPrintable(name));
            area(context);
        }
    }

    printTable(rows);
    std::printf(
        "\nresident memory after scrolling %d receipts to the end: %.1f MB (peak of the whole run %.1f MB)\n",
        o.receipts, rssAfter / 1024.0, memoryKb("VmHWM") / 1024.0);
    std::printf("error reports during the run: %d\n", ui.reports);
    ADOHelper::CloseConnections();
    return ui.reports == 0 ? 0 : 4;
}
