#include "core/ProductIndex.h"

#include "core/ADOHelper.h"
#include "core/DataLocation.h"
#include "core/PinyinIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace {

// Changes this program made, numbered in the order they were made. An index
// has read the store as it stood after a given number; whatever came later is
// read again.
struct NotedChanges
{
    std::mutex mutex;
    quint64 last = 0;
    std::vector<std::pair<quint64, qint64>> changes; // number, product ID

    quint64 now()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return last;
    }
    // The IDs changed after `after`; `after` becomes the latest number.
    std::vector<qint64> since(quint64* after)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<qint64> ids;
        for (const auto& [number, id] : changes) {
            if (number > *after && std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        *after = last;
        return ids;
    }
    void forgetUpTo(quint64 number)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::erase_if(changes, [number](const auto& change) { return change.first <= number; });
    }
};

NotedChanges& noted()
{
    static NotedChanges changes;
    return changes;
}

const QString AllProducts = QStringLiteral(" select ID, Code, Name \n from tb_Product \n order by ID \n");
const QString OneProduct = QStringLiteral(" select Code, Name \n from tb_Product \n where ID = ? \n");

// The products after the newest key read, and those of the keys still missing below it.
QString productsAfterAndMissing(std::size_t missing)
{
    QString sql = QStringLiteral(" select ID, Code, Name \n from tb_Product \n where ID > ?");
    if (missing > 0) {
        sql += QStringLiteral(" or ID in (?");
        sql += QStringLiteral(", ?").repeated(qsizetype(missing) - 1);
        sql += QLatin1Char(')');
    }
    return sql + QStringLiteral(" \n order by ID \n");
}

// A key skipped is looked for this many keys below a newer one at most: a
// larger jump is no run of units still open. How long a missing key is
// looked for is the age at which the whole list is read again.
constexpr qint64 RecentKeys = 256;

} // namespace

struct ProductIndex::Data
{
    using Clock = std::chrono::steady_clock;
    // A key below the newest read that no row had: a unit of another
    // program may hold it and commit after the newer row was read (keys are
    // handed out at insert, rows are seen at commit), or its product is gone.
    struct Missing
    {
        qint64 id;
        Clock::time_point noticed;
    };

    PinyinIndex index;
    std::vector<qint64> ids; // by position
    qint64 maxId = 0;
    // False once an entry was added out of the order of IDs (a changed product read again).
    bool inIdOrder = true;
    quint64 changesRead = 0; // NotedChanges numbers up to this one are in
    QElapsedTimer age;
    std::vector<Missing> missing;

    void add(qint64 id, const QString& code, const QString& name)
    {
        if (id <= maxId)
            inIdOrder = false;
        index.add(code, name);
        ids.push_back(id);
        maxId = std::max(maxId, id);
    }
    // Rows of ID, Code, Name, the whole list in the order of IDs.
    void addRows(QSqlQuery& query)
    {
        while (query.next())
            add(query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString());
    }
    // The keys missing among the newest of the whole list just read (in the order of IDs).
    void noteRecentGaps()
    {
        const Clock::time_point now = Clock::now();
        auto read = ids.rbegin();
        for (qint64 id = maxId - 1; id >= std::max<qint64>(1, maxId - RecentKeys + 1); --id) {
            while (read != ids.rend() && *read > id)
                ++read;
            if (read == ids.rend() || *read != id)
                missing.push_back({id, now});
        }
    }
    // Rows of ID, Code, Name in the order of IDs: products after maxId (the
    // keys they skip are noted as missing) and missing ones that appeared.
    void catchUpRows(QSqlQuery& query)
    {
        const Clock::time_point now = Clock::now();
        while (query.next()) {
            const qint64 id = query.value(0).toLongLong();
            if (id <= maxId) {
                if (std::erase_if(missing, [id](const Missing& m) { return m.id == id; }) == 0)
                    continue;
            } else {
                for (qint64 skipped = std::max(maxId, id - RecentKeys) + 1; skipped < id; ++skipped)
                    missing.push_back({skipped, now});
            }
            add(id, query.value(1).toString(), query.value(2).toString());
        }
    }
    // Missing keys looked for once more after they grew old are left to the
    // next reading of the whole list, and so are all but the newest few.
    void forgetOldMissing()
    {
        const Clock::time_point oldest = Clock::now() - std::chrono::seconds(RefreshSeconds);
        std::erase_if(missing, [oldest](const Missing& m) { return m.noticed < oldest; });
        if (missing.size() > std::size_t(RecentKeys)) {
            std::sort(missing.begin(), missing.end(),
                      [](const Missing& a, const Missing& b) { return a.id > b.id; });
            missing.resize(std::size_t(RecentKeys));
        }
    }
    void remove(qint64 id)
    {
        std::erase_if(missing, [id](const Missing& m) { return m.id == id; });
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id) {
                index.remove(static_cast<int>(i));
                ids[i] = 0;
            }
        }
    }
};

struct ProductIndex::Loading
{
    std::future<std::unique_ptr<Data>> result;
    std::unique_ptr<QThread> thread;

    ~Loading()
    {
        if (thread)
            thread->wait();
    }
};

ProductIndex::ProductIndex(const QString& file) : m_file(file) {}

ProductIndex::~ProductIndex() = default;

ProductIndex& ProductIndex::Current()
{
    static std::unique_ptr<ProductIndex> current;
    // A reading under way ends before the program does.
    [[maybe_unused]] static const bool ended = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { current.reset(); });
        return true;
    }();
    const QString file = DataLocation::DatabaseFile();
    if (!current || current->m_file != file)
        current.reset(new ProductIndex(file));
    return *current;
}

// Runs on the loading thread.
std::unique_ptr<ProductIndex::Data> ProductIndex::Load(const QString& file)
{
    auto data = std::make_unique<Data>();
    data->changesRead = noted().now();
    data->age.start();
    bool ok = false;
    {
        // This thread's own connection, to the store the index belongs to.
        QSqlDatabase db = ADOHelper::Connection();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (db.isValid() && DataLocation::DatabaseFile() == file && query.exec(AllProducts)) {
            data->addRows(query);
            data->noteRecentGaps();
            ok = true;
        }
    }
    ADOHelper::CloseConnections();
    if (!ok)
        return nullptr;
    return data;
}

void ProductIndex::StartLoading()
{
    if (m_loading)
        return;
    if (m_data && m_data->age.elapsed() < RefreshSeconds * 1000)
        return;
    auto loading = std::make_unique<Loading>();
    auto promise = std::make_shared<std::promise<std::unique_ptr<Data>>>();
    loading->result = promise->get_future();
    loading->thread.reset(QThread::create([promise, file = m_file] { promise->set_value(Load(file)); }));
    loading->thread->start(QThread::LowPriority);
    m_loading = std::move(loading);
}

void ProductIndex::WaitLoaded()
{
    if (!m_loading)
        return;
    std::unique_ptr<Data> data = m_loading->result.get();
    m_loading.reset();
    TakeLoaded(std::move(data));
}

void ProductIndex::TakeLoaded(std::unique_ptr<Data> data)
{
    if (!data)
        return; // the index in use stays; without one, the next search reads the store itself
    if (m_data) {
        // Keys still missing from the index in use may be in units still
        // open: they are looked for as long as they would have been.
        for (const Data::Missing& m : m_data->missing) {
            if (!std::binary_search(data->ids.begin(), data->ids.end(), m.id) &&
                std::none_of(data->missing.begin(), data->missing.end(),
                             [&m](const Data::Missing& n) { return n.id == m.id; }))
                data->missing.push_back(m);
        }
    }
    m_data = std::move(data);
    noted().forgetUpTo(m_data->changesRead);
}

bool ProductIndex::Reread(qint64 id)
{
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, OneProduct, {id}))
        return false;
    m_data->remove(id);
    if (query.next())
        m_data->add(id, query.value(0).toString(), query.value(1).toString());
    return true;
}

bool ProductIndex::CatchUp()
{
    if (m_loading && m_loading->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        WaitLoaded();
    if (!m_data) {
        // The first search waits for the reading started with the window;
        // when that failed, the store is read here, where errors are reported.
        StartLoading();
        WaitLoaded();
        if (!m_data) {
            auto data = std::make_unique<Data>();
            data->changesRead = noted().now();
            data->age.start();
            QSqlQuery query;
            if (!ADOHelper::GetQuery(query, AllProducts))
                return false;
            data->addRows(query);
            data->noteRecentGaps();
            m_data = std::move(data);
        }
    }
    // What this program changed since the index read the store.
    for (qint64 id : noted().since(&m_data->changesRead)) {
        if (!Reread(id))
            return false;
    }
    // What anyone added since: the newest keys, and the keys missing below
    // them, by their primary key.
    QVariantList args{m_data->maxId};
    for (const Data::Missing& m : m_data->missing)
        args << m.id;
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, productsAfterAndMissing(m_data->missing.size()), args))
        return false;
    m_data->catchUpRows(query);
    m_data->forgetOldMissing();
    StartLoading(); // only when the index has grown old
    return true;
}

bool ProductIndex::Match(const QString& typed, QVector<qint64>* ids)
{
    ids->clear();
    if (!CatchUp())
        return false;
    const Pinyin::Query query(typed);
    const std::vector<PinyinIndex::Hit> hits = m_data->index.match(query, PinyinIndex::Order::LastToFirst);
    ids->reserve(static_cast<qsizetype>(hits.size()));
    for (const PinyinIndex::Hit& hit : hits)
        ids->append(m_data->ids[hit.position]);
    if (!m_data->inIdOrder) {
        // Newest first within each rank, whatever order the entries were read in.
        std::size_t begin = 0;
        while (begin < hits.size()) {
            std::size_t end = begin;
            while (end < hits.size() && hits[end].rank == hits[begin].rank)
                ++end;
            std::sort(ids->begin() + begin, ids->begin() + end, std::greater<qint64>());
            begin = end;
        }
    }
    return true;
}

void ProductIndex::NoteChanged(qint64 id)
{
    NotedChanges& changes = noted();
    const std::lock_guard<std::mutex> lock(changes.mutex);
    changes.changes.emplace_back(++changes.last, id);
}

int ProductIndex::Count() const
{
    if (!m_data)
        return 0;
    return static_cast<int>(
        std::count_if(m_data->ids.begin(), m_data->ids.end(), [](qint64 id) { return id; }));
}

std::size_t ProductIndex::MemoryBytes() const
{
    if (!m_data)
        return 0;
    return m_data->index.memoryBytes() + m_data->ids.capacity() * sizeof(qint64);
}
