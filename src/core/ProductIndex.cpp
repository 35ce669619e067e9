#include "core/ProductIndex.h"

#include "core/ADOHelper.h"
#include "core/DataLocation.h"
#include "core/PinyinIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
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
const QString ProductsAfter =
    QStringLiteral(" select ID, Code, Name \n from tb_Product \n where ID > ? \n order by ID \n");
const QString OneProduct = QStringLiteral(" select Code, Name \n from tb_Product \n where ID = ? \n");

} // namespace

struct ProductIndex::Data
{
    PinyinIndex index;
    std::vector<qint64> ids; // by position
    qint64 maxId = 0;
    // False once an entry was added out of the order of IDs (a changed product read again).
    bool inIdOrder = true;
    quint64 changesRead = 0; // NotedChanges numbers up to this one are in
    QElapsedTimer age;

    void add(qint64 id, const QString& code, const QString& name)
    {
        if (id <= maxId)
            inIdOrder = false;
        index.add(code, name);
        ids.push_back(id);
        maxId = std::max(maxId, id);
    }
    // Rows of ID, Code, Name.
    void addRows(QSqlQuery& query)
    {
        while (query.next())
            add(query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString());
    }
    void remove(qint64 id)
    {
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
            m_data = std::move(data);
        }
    }
    // What this program changed since the index read the store.
    for (qint64 id : noted().since(&m_data->changesRead)) {
        if (!Reread(id))
            return false;
    }
    // What anyone added since: the newest keys only.
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, ProductsAfter, {m_data->maxId}))
        return false;
    m_data->addRows(query);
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
