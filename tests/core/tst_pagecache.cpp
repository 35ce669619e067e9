#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/PageCache.h"

#include <QTest>

namespace {

// Pages of two rows, three of them kept.
using Cache = PageCache<QString, 2, 3>;

const QString Select = QStringLiteral(" select ID, Name \n from tb_ProductUnit \n");

QString readName(const QSqlQuery& query)
{
    return query.value(1).toString();
}

} // namespace

// The texts of a lazy list kept page by page: which pages stay, which go
// first, and what is read again from the store.
class TestPageCache : public TestSupport::StoreTestCase
{
    Q_OBJECT

    QVector<qint64> ids; // rows 0..9, stored as "u0".."u9"

    // The row's text: "f…" while its filed page is kept, "u…" once read again.
    template <typename C> QString at(C& cache, int row)
    {
        const QString* text = cache.at(row, ids, Select, readName);
        return text ? *text : QStringLiteral("(none)");
    }

    static QVector<QString> filed(int first, int count)
    {
        QVector<QString> texts;
        for (int i = first; i < first + count; ++i)
            texts << QStringLiteral("f%1").arg(i);
        return texts;
    }

private slots:
    void init()
    {
        StoreTestCase::init();
        QVERIFY(store->exec(QStringLiteral("delete from tb_ProductUnit")));
        ids.clear();
        for (int i = 0; i < 10; ++i) {
            QVERIFY(store->exec(QStringLiteral("insert into tb_ProductUnit (Name) values (?)"),
                                {QStringLiteral("u%1").arg(i)}));
            ids << store->scalar(QStringLiteral("select max(ID) from tb_ProductUnit")).toLongLong();
        }
    }

    void dropsTheLeastRecentlyUsedPage()
    {
        Cache cache;
        cache.file(0, filed(0, 10)); // pages 0..4; 2, 3 and 4 stay
        QCOMPARE(at(cache, 4), QStringLiteral("f4"));
        QCOMPARE(at(cache, 0), QStringLiteral("u0")); // read again; page 3 goes, untouched longest
        QCOMPARE(at(cache, 9), QStringLiteral("f9"));
        QCOMPARE(at(cache, 6), QStringLiteral("u6")); // page 2 goes now
        QCOMPARE(at(cache, 5), QStringLiteral("u5")); // and page 0
        QCOMPARE(at(cache, 8), QStringLiteral("f8"));
    }

    void keepsNoPageWithAGap()
    {
        PageCache<QString, 4, 3> cache;
        cache.file(1, filed(1, 1)); // its page was never begun
        QCOMPARE(at(cache, 1), QStringLiteral("u1"));
        cache.file(4, filed(4, 2));
        cache.file(7, filed(7, 1)); // row 6 was not filed
        QCOMPARE(at(cache, 6), QStringLiteral("u6"));
        QCOMPARE(at(cache, 7), QStringLiteral("u7"));
        cache.file(8, filed(8, 1));
        cache.file(9, filed(9, 1)); // continues where the page ends
        QCOMPARE(at(cache, 9), QStringLiteral("f9"));
    }

    void rowsThatAreGoneOrOutOfRange()
    {
        QVERIFY(store->exec(QStringLiteral("delete from tb_ProductUnit where Name = 'u3'")));
        Cache cache;
        QCOMPARE(at(cache, 3), QString()); // deleted meanwhile: empty, not another row's
        QCOMPARE(at(cache, 2), QStringLiteral("u2"));
        QCOMPARE(at(cache, 10), QStringLiteral("(none)"));
        QCOMPARE(at(cache, -1), QStringLiteral("(none)"));
    }
};

KPB_REGISTER_TEST(TestPageCache);
#include "tst_pagecache.moc"
