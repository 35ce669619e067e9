#pragma once

#include <QString>
#include <QVector>

#include <cstddef>
#include <memory>

// The products of the store as the picker searches them: code and name of
// each in a PinyinIndex, held in memory and read once per start on a thread
// of its own, so that no store column has to be kept in step by every
// program that writes products.
//
// Every search first catches up, cheaply: products added since (by this desk
// or by another program on the same store) are read by their key; products
// this program changed or removed (NoteChanged) are read again. What another
// program changed or removed is caught by reading the whole list again in the
// background once the index is older than RefreshSeconds; until then the
// caller checks the rows it shows against the store (ProductSearchModel).
class ProductIndex
{
public:
    static constexpr int RefreshSeconds = 120;

    // An index of the store file of its own (the benchmark times a reading).
    explicit ProductIndex(const QString& file);
    ~ProductIndex();
    ProductIndex(const ProductIndex&) = delete;
    ProductIndex& operator=(const ProductIndex&) = delete;

    // The index of the store the program uses now; another store (a test's)
    // gets an index of its own.
    static ProductIndex& Current();

    // Starts reading the products in the background, unless that is under
    // way or done less than RefreshSeconds ago.
    void StartLoading();
    // Waits for the reading under way, if any, and takes its result.
    void WaitLoaded();

    // The IDs of the products whose code or name matches the typed text
    // (Pinyin::Query), best rank first, newest first within a rank. False
    // after an error report.
    bool Match(const QString& typed, QVector<qint64>* ids);

    // This program changed or removed the product: the next search reads it again.
    static void NoteChanged(qint64 id);

    // Products indexed, and the bytes the index holds for them.
    int Count() const;
    std::size_t MemoryBytes() const;

private:
    struct Data;
    struct Loading;

    static std::unique_ptr<Data> Load(const QString& file);
    void TakeLoaded(std::unique_ptr<Data> data);
    bool CatchUp();
    bool Reread(qint64 id);

    QString m_file;
    std::unique_ptr<Data> m_data;
    std::unique_ptr<Loading> m_loading;
};
