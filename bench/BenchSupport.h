#pragma once
// What every part of kpb_bench shares: the console dialog seam, the timing
// rule (ours and the floor alternate run by run; medians), the bare SQLite
// floor, the table of rows, and the areas that add their own rows.

#include "core/ConsoleUiSeam.h"

#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace Bench {

// Error boxes go to the console; any of them makes the figures worthless.
class ConsoleUi : public ConsoleUiSeam
{
public:
    int reports = 0;
    void showMessage(BoxKind, const QString& caption, const QString& text) override
    {
        ++reports;
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(QString(text).replace('\r', ' ')));
    }
};

struct Options
{
    int receipts = 1000000;
    int lines = 2;
    int products = 100000;
    int runs = 9;
    // --store postgresql: the desk's rows on a throwaway PostgreSQL server
    // instead of the file store (ServerBench.h).
    bool onServer = false;
};

double median(std::vector<double> v);
double elapsedMs(const std::function<void()>& work);
// Milliseconds of one call of ours and of the floor: medians over the runs,
// after one warm-up each. The two alternate run by run, so that whatever else
// the machine does at the time weighs on both alike.
std::pair<double, double> measure(int runs, const std::function<void()>& ours,
                                  const std::function<void()>& floor);
// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unknown.
long memoryKb(const char* field);
// Copies the delivered Data folder (Data.mdb, Config.ini, Template/) to `to`.
bool copyDelivered(const QString& to);

// ---- the bare floor ------------------------------------------------------

class Bare
{
public:
    explicit Bare(const QString& file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Bare() { sqlite3_close_v2(m_db); }

    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* s = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &s, nullptr) !=
            SQLITE_OK)
            fail(text.constData());
        return s;
    }
    // Steps to the end, reading every column as the program's layer would.
    int drain(sqlite3_stmt* s)
    {
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(s);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                    (void)sqlite3_column_text(s, c);
                else
                    (void)sqlite3_column_double(s, c);
            }
            ++rows;
        }
        if (rc != SQLITE_DONE)
            fail("step");
        sqlite3_reset(s);
        return rows;
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    void bindText(sqlite3_stmt* s, int i, const QString& v)
    {
        const QByteArray b = v.toUtf8();
        sqlite3_bind_text(s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }

private:
    [[noreturn]] void fail(const char* what)
    {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(m_db));
        std::exit(2);
    }
    sqlite3* m_db = nullptr;
};

struct Row
{
    QString name;
    double ours, floor;
};

inline void printTable(const std::vector<Row>& rows)
{
    std::printf("\n| Measurement | ours (ms) | floor (ms) | ratio |\n|---|---:|---:|---:|\n");
    for (const Row& r : rows)
        std::printf("| %s | %.2f | %.2f | %.2f |\n", qPrintable(r.name), r.ours, r.floor,
                    r.floor > 0 ? r.ours / r.floor : 0.0);
}

// The synthetic store as the main run leaves it when the areas run: the
// program's layer points at it, receipts B000000000… of `lines` lines each.
struct Context
{
    Options options;
    QString databaseFile;
    qint64 receipts = 0;
    Bare& bare;
    std::vector<Row>& rows;
    ConsoleUi& ui;
};

// Each area's file registers its rows; they run in the order of their names
// after the receipt desk's rows, on the full store.
using Area = std::function<void(Context&)>;
std::vector<std::pair<QString, Area>>& Areas();
struct AreaRegistrar
{
    AreaRegistrar(const char* name, Area area)
    {
        Areas().emplace_back(QString::fromUtf8(name), std::move(area));
    }
};

} // namespace Bench
