/*
 * Tests the pinyin lookup that finds products by typed letters. TestPinyin checks the
 * per-character readings of PinyinTable, the rank Pinyin::Query gives a code and name, and that a
 * PinyinIndex answers each case with the same rank and reports entries by position in rank order.
 * TestProductIndex runs against a store: ProductIndex::Current is loaded with StartLoading, told
 * of edits and deletions through NoteChanged, and must find rows that become visible out of key
 * order, with Match returning ids newest first within a rank.
 */
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/PinyinIndex.h"
#include "core/PinyinMatch.h"
#include "core/PinyinTable.h"
#include "core/ProductIndex.h"

#include <QTest>

#include <string>

// Registers Rank with the meta-type system so it can serve as a QTest column type and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Pinyin::Rank)

namespace {

// Joins a character's readings with single blanks in table order, converting each stored syllable
// as Latin-1; a character whose count is zero yields an empty string.
QString syllables(char32_t c)
{
    const PinyinTable::Readings r = PinyinTable::Of(c);
    QStringList out;
    for (int i = 0; i < r.count; ++i) {
        const std::string_view s = PinyinTable::Syllable(r.syllables[i]);
        out << QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestPinyin : public QObject
{
    Q_OBJECT

private slots:
    void readings_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("expected");
        // The most common reading first; the others after it, without tones.
        QTest::newRow("single") << QStringLiteral("银") << QStringLiteral("yin");
        QTest::newRow("行: xing first, hang next")
            << QStringLiteral("行") << QStringLiteral("xing hang heng");
        QTest::newRow("重: zhong, chong") << QStringLiteral("重") << QStringLiteral("zhong chong tong");
        QTest::newRow("长: zhang, chang (simplified form)")
            << QStringLiteral("长") << QStringLiteral("zhang chang");
        QTest::newRow("乐: le, yue (simplified form)") << QStringLiteral("乐") << QStringLiteral("le yue");
        // ü is stored as v, so 绿 reads lv before lu.
        QTest::newRow("ü written v") << QStringLiteral("绿") << QStringLiteral("lv lu");
        QTest::newRow("女") << QStringLiteral("女") << QStringLiteral("nv ru");
        QTest::newRow("a letter has none") << QStringLiteral("A") << QString();
        QTest::newRow("an extension B character") << QString::fromUcs4(U"\U00020000") << QStringLiteral("he");
    }
    void readings()
    {
        QFETCH(QString, character);
        QFETCH(QString, expected);
        // toUcs4 turns the surrogate pair of an extension B character into one code point, so the
        // size check holds for every row and syllables gets the whole character.
        const QList<uint> codes = character.toUcs4();
        QCOMPARE(codes.size(), 1);
        QCOMPARE(syllables(codes.first()), expected);
    }

    void noCharacterKeepsMoreThanTheBound()
    {
        // 敦 has seven readings in the dictionaries; the four most common stay.
        QCOMPARE(PinyinTable::MaxReadings(), 4);
        QCOMPARE(PinyinTable::Of(U'敦').count, 4);
        // The first syllable shows that the cap kept the most common reading at the front.
        QCOMPARE(syllables(U'敦').section(QLatin1Char(' '), 0, 0), QStringLiteral("dun"));
    }

    // Ranks seen here, best first by the index's ordering: Code when the typed text equals the
    // code ignoring case, Initials when the code or name matches from its start by initials,
    // letters or typed characters, Full when full syllables match from the start with only the
    // last one begun, Contained when a match starts at a later character, and None.
    void match_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Pinyin::Rank>("rank");
        using R = Pinyin::Rank;
        const QString none;
        // Initials, from the start and further in.
        QTest::newRow("initials") << none << QStringLiteral("木耳") << QStringLiteral("me") << R::Initials;
        QTest::newRow("initials, one")
            << none << QStringLiteral("木耳") << QStringLiteral("m") << R::Initials;
        QTest::newRow("initials of a part")
            << none << QStringLiteral("黑木耳") << QStringLiteral("me") << R::Contained;
        // Two characters give at most two initials, and mer is no run of full syllables of 木耳, so
        // nothing matches.
        QTest::newRow("initials too long")
            << none << QStringLiteral("木耳") << QStringLiteral("mer") << R::None;
        // Full pinyin and its beginnings.
        QTest::newRow("full") << none << QStringLiteral("木耳") << QStringLiteral("muer") << R::Full;
        QTest::newRow("full, begun") << none << QStringLiteral("木耳") << QStringLiteral("mu") << R::Full;
        // Only the last syllable may be begun: lv is whole, ch begins cha.
        QTest::newRow("full, last syllable begun")
            << none << QStringLiteral("绿茶") << QStringLiteral("lvch") << R::Full;
        QTest::newRow("full of a part")
            << none << QStringLiteral("黑木耳") << QStringLiteral("muer") << R::Contained;
        // uer starts inside the syllable mu, and a match further in has to start at a character.
        QTest::newRow("a part within a syllable does not count")
            << none << QStringLiteral("黑木耳") << QStringLiteral("uer") << R::None;
        // A run of initials cannot be followed by full syllables, so y for 银 then hang for 行 gives
        // None.
        QTest::newRow("initials then full do not mix")
            << none << QStringLiteral("银行") << QStringLiteral("yhang") << R::None;
        // ü as v or u.
        QTest::newRow("ü typed v") << none << QStringLiteral("绿茶") << QStringLiteral("lvcha") << R::Full;
        QTest::newRow("ü typed u") << none << QStringLiteral("绿茶") << QStringLiteral("lucha") << R::Full;
        QTest::newRow("ü typed ü") << none << QStringLiteral("绿茶") << QStringLiteral("lücha") << R::Full;
        // u stands for ü only inside a character's reading; the Latin V of Valve matches only v.
        QTest::newRow("u is no v of a Latin word")
            << none << QStringLiteral("Valve") << QStringLiteral("ua") << R::None;
        QTest::newRow("女 by nu") << none << QStringLiteral("女装") << QStringLiteral("nuzh") << R::Full;
        // Polyphones: any reading of each character counts.
        QTest::newRow("银行 yh") << none << QStringLiteral("银行") << QStringLiteral("yh") << R::Initials;
        QTest::newRow("银行 yx") << none << QStringLiteral("银行") << QStringLiteral("yx") << R::Initials;
        QTest::newRow("银行 yinhang")
            << none << QStringLiteral("银行") << QStringLiteral("yinhang") << R::Full;
        QTest::newRow("银行 yinxing")
            << none << QStringLiteral("银行") << QStringLiteral("yinxing") << R::Full;
        QTest::newRow("重庆 cq") << none << QStringLiteral("重庆") << QStringLiteral("cq") << R::Initials;
        QTest::newRow("重庆 zq") << none << QStringLiteral("重庆") << QStringLiteral("zq") << R::Initials;
        QTest::newRow("重庆 chongqing")
            << none << QStringLiteral("重庆") << QStringLiteral("chongqing") << R::Full;
        QTest::newRow("长沙 cs") << none << QStringLiteral("长沙") << QStringLiteral("cs") << R::Initials;
        QTest::newRow("长沙 zs") << none << QStringLiteral("长沙") << QStringLiteral("zs") << R::Initials;
        QTest::newRow("长沙 changsha")
            << none << QStringLiteral("长沙") << QStringLiteral("changsha") << R::Full;
        QTest::newRow("音乐 yy") << none << QStringLiteral("音乐") << QStringLiteral("yy") << R::Initials;
        QTest::newRow("音乐 yl") << none << QStringLiteral("音乐") << QStringLiteral("yl") << R::Initials;
        QTest::newRow("音乐 yinyue") << none << QStringLiteral("音乐") << QStringLiteral("yinyue") << R::Full;
        QTest::newRow("every combination: 重庆银行 cqyh")
            << none << QStringLiteral("重庆银行") << QStringLiteral("cqyh") << R::Initials;
        // 行 is read as x in 银行 and as h in 分行 within the same query.
        QTest::newRow("every combination: 中国银行重庆分行 zgyxcqfh")
            << none << QStringLiteral("中国银行重庆分行") << QStringLiteral("zgyxcqfh") << R::Initials;
        QTest::newRow("every combination: chongqingyinhang")
            << none << QStringLiteral("重庆银行") << QStringLiteral("chongqingyinhang") << R::Full;
        // Mixed names: letters, digits and signs match themselves.
        QTest::newRow("A4纸 70克 by a4z")
            << none << QStringLiteral("A4纸 70克") << QStringLiteral("a4z") << R::Initials;
        // The blank between 纸 and 70 is passed over, letting a4z70k run across it.
        QTest::newRow("A4纸 70克 by a4z70k")
            << none << QStringLiteral("A4纸 70克") << QStringLiteral("a4z70k") << R::Initials;
        QTest::newRow("A4纸 70克 by a4zhi")
            << none << QStringLiteral("A4纸 70克") << QStringLiteral("a4zhi") << R::Full;
        // 70k starts after A4纸, so the match counts as Contained.
        QTest::newRow("A4纸 70克 by 70k")
            << none << QStringLiteral("A4纸 70克") << QStringLiteral("70k") << R::Contained;
        // m3*1 starts after 螺丝; the asterisk matches itself.
        QTest::newRow("signs") << none << QStringLiteral("螺丝M3*10") << QStringLiteral("m3*1")
                               << R::Contained;
        QTest::newRow("characters typed as themselves")
            << none << QStringLiteral("A4纸 70克") << QStringLiteral("A4纸") << R::Initials;
        QTest::newRow("a typed character within")
            << none << QStringLiteral("黑木耳") << QStringLiteral("木耳") << R::Contained;
        // A typed character followed by full pinyin ranks Full, while typed characters alone from
        // the start rank Initials.
        QTest::newRow("a typed character and pinyin")
            << none << QStringLiteral("黑木耳") << QStringLiteral("黑mu") << R::Full;
        // Latin letters ignore case; full-width forms count as plain ones.
        QTest::newRow("Latin upper typed lower")
            << none << QStringLiteral("TABLE 80") << QStringLiteral("tab") << R::Initials;
        QTest::newRow("Latin lower typed upper")
            << none << QStringLiteral("cable") << QStringLiteral("ABL") << R::Contained;
        QTest::newRow("pinyin typed upper")
            << none << QStringLiteral("木耳") << QStringLiteral("ME") << R::Initials;
        // Full-width ａ４Ｚ is compared as a4z.
        QTest::newRow("full-width typed")
            << none << QStringLiteral("A4纸") << QStringLiteral("ａ４Ｚ") << R::Initials;
        // Blanks in the typed text are dropped, so " m e " acts as me.
        QTest::newRow("blanks typed")
            << none << QStringLiteral("木耳") << QStringLiteral(" m e ") << R::Initials;
        // The code.
        QTest::newRow("code exact") << QStringLiteral("ME01") << QStringLiteral("木耳")
                                    << QStringLiteral("me01") << R::Code;
        // A code that only begins with the typed text ranks Initials; one that holds it further in
        // ranks Contained.
        QTest::newRow("code begun") << QStringLiteral("ME01") << QStringLiteral("香菇")
                                    << QStringLiteral("me0") << R::Initials;
        QTest::newRow("code within") << QStringLiteral("XME01") << QStringLiteral("香菇")
                                     << QStringLiteral("me0") << R::Contained;
        // No match.
        QTest::newRow("no match") << QStringLiteral("P1") << QStringLiteral("木耳") << QStringLiteral("xg")
                                  << R::None;
        // m fits 木 but no reading of 耳 begins with v.
        QTest::newRow("no match by a letter not in any reading")
            << none << QStringLiteral("木耳") << QStringLiteral("mv") << R::None;
        // Text of only blanks matches nothing, whatever the code and name.
        QTest::newRow("nothing typed")
            << QStringLiteral("P1") << QStringLiteral("木耳") << QStringLiteral("  ") << R::None;
    }
    void match()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(Pinyin::Rank, rank);
        QCOMPARE(Pinyin::Query(typed).rank(code, name), rank);
        // The index answers alike.
        PinyinIndex index;
        index.add(QString(), QStringLiteral("丁"));
        index.add(code, name);
        const auto hits = index.match(Pinyin::Query(typed), PinyinIndex::Order::FirstToLast);
        if (rank == Pinyin::Rank::None) {
            QVERIFY(hits.empty());
        } else {
            QCOMPARE(hits.size(), std::size_t(1));
            QCOMPARE(hits.front().position, 1);
            QCOMPARE(hits.front().rank, rank);
        }
    }

    void hostileNamesEndInTime()
    {
        // Each 和 reads he, huo or hu: a name of thousands of them must not
        // make the matcher try every way of spelling it.
        const QString name(5000, QChar(u'和'));
        QElapsedTimer clock;
        clock.start();
        // No reading of 和 contains x, so the answer is None only after the forty huo are found to
        // lead nowhere; the elapsed time is printed if the 2000 ms bound is missed.
        const Pinyin::Query typed(QString(QStringLiteral("huo")).repeated(40) + QStringLiteral("x"));
        QCOMPARE(typed.rank(QString(), name), Pinyin::Rank::None);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    // Hits are ordered by rank, Code then Initials then Full then Contained, and within a rank by
    // position, ascending for FirstToLast and descending for LastToFirst: with me, LastToFirst
    // gives 1, then 4 before 2, then 3, then 7 before 0.
    void indexRanksThenKeepsOrder()
    {
        PinyinIndex index;
        index.add(QStringLiteral("A1"), QStringLiteral("黑木耳"));     // 0: contained
        index.add(QStringLiteral("ME"), QStringLiteral("香菇"));       // 1: code exact
        index.add(QStringLiteral("B2"), QStringLiteral("木耳"));       // 2: initials
        index.add(QStringLiteral("B3"), QStringLiteral("梅"));         // 3: full, begun
        index.add(QStringLiteral("B4"), QStringLiteral("木耳 500克")); // 4: initials
        index.add(QStringLiteral("B5"), QStringLiteral("无关"));       // 5: none
        index.add(QStringLiteral("B6"), QStringLiteral("银耳"));       // 6: none
        index.add(QStringLiteral("B7"), QStringLiteral("干木耳"));     // 7: contained
        const Pinyin::Query typed(QStringLiteral("me"));
        const auto positions = [](const std::vector<PinyinIndex::Hit>& hits) {
            QList<int> out;
            for (const auto& h : hits)
                out << h.position;
            return out;
        };
        QCOMPARE(positions(index.match(typed, PinyinIndex::Order::FirstToLast)),
                 QList<int>({1, 2, 4, 3, 0, 7}));
        QCOMPARE(positions(index.match(typed, PinyinIndex::Order::LastToFirst)),
                 QList<int>({1, 4, 2, 3, 7, 0}));
        // After removing position 4 the other entries keep their positions, so 7 is still reported
        // as 7.
        index.remove(4);
        QCOMPARE(positions(index.match(typed, PinyinIndex::Order::LastToFirst)), QList<int>({1, 2, 3, 7, 0}));
        QVERIFY(index.memoryBytes() > 0);
    }
};

// The picker's index of the store's products.
class TestProductIndex : public TestSupport::StoreTestCase
{
    Q_OBJECT

    void addProduct(const QString& code, const QString& name)
    {
        QVERIFY(
            store->exec(QStringLiteral("insert into tb_Product (Code, Name) values (?, ?)"), {code, name}));
    }
    qint64 idOf(const QString& name)
    {
        return store->scalar(QStringLiteral("select ID from tb_Product where Name = ?"), {name}).toLongLong();
    }
    // A failed Match is returned as {-1}, kept apart from the empty list of a search that finds
    // nothing.
    QVector<qint64> match(const QString& typed)
    {
        QVector<qint64> ids;
        if (!ProductIndex::Current().Match(typed, &ids))
            return {-1};
        return ids;
    }

private slots:
    // Within a rank the newest ID comes first: 木耳菜 and 木耳 both match me by initials, b before a,
    // and 黑木耳 trails as Contained. After 木耳 is renamed and passed to NoteChanged it keeps its
    // place by ID, meg finds only 木耳干 and Count shows no duplicate; a deleted row passed to
    // NoteChanged drops out.
    void newestFirstWithinARankWhateverTheReadingOrder()
    {
        addProduct(QStringLiteral("A"), QStringLiteral("木耳"));
        addProduct(QStringLiteral("B"), QStringLiteral("木耳菜"));
        addProduct(QStringLiteral("C"), QStringLiteral("黑木耳"));
        ProductIndex::Current().StartLoading();
        const qint64 a = idOf(QStringLiteral("木耳"));
        const qint64 b = idOf(QStringLiteral("木耳菜"));
        const qint64 c = idOf(QStringLiteral("黑木耳"));
        QCOMPARE(match(QStringLiteral("me")), (QVector<qint64>{b, a, c}));
        QCOMPARE(ProductIndex::Current().Count(), 3);

        // The oldest is changed here and read again after the others.
        QVERIFY(store->exec(QStringLiteral("update tb_Product set Name = '木耳干' where ID = ?"), {a}));
        ProductIndex::NoteChanged(a);
        QCOMPARE(match(QStringLiteral("me")), (QVector<qint64>{b, a, c}));
        QCOMPARE(match(QStringLiteral("meg")), (QVector<qint64>{a}));
        QCOMPARE(ProductIndex::Current().Count(), 3);

        // Removed here: gone from the index.
        QVERIFY(store->exec(QStringLiteral("delete from tb_Product where ID = ?"), {b}));
        ProductIndex::NoteChanged(b);
        QCOMPARE(match(QStringLiteral("me")), (QVector<qint64>{a, c}));
        QCOMPARE(ProductIndex::Current().Count(), 2);
        QVERIFY(TestSupport::Fake().errorReports().isEmpty());
    }

    // Keys are handed out at insert but rows are seen at commit: a product
    // that appears after one with a higher key (another desk's unit committed
    // later, or a key written by hand) is found by the next search all the
    // same, long before the whole list is read again.
    void aLowerKeyAppearingLaterIsFound_data()
    {
        QTest::addColumn<bool>("secondSession");
        // Whether the newer product was caught up with, or came in a first reading of the whole list.
        QTest::addColumn<bool>("caughtUp");
        QTest::newRow("committed later by another desk, caught up") << true << true;
        QTest::newRow("committed later by another desk, whole list read") << true << false;
        QTest::newRow("written later with its key, caught up") << false << true;
        QTest::newRow("written later with its key, whole list read") << false << false;
    }
    void aLowerKeyAppearingLaterIsFound()
    {
        QFETCH(bool, secondSession);
        QFETCH(bool, caughtUp);
        if (secondSession && !TestSupport::OnServer())
            QSKIP("only a server hands out keys to units of several desks at once");
        addProduct(QStringLiteral("A"), QStringLiteral("木耳"));
        const qint64 first = idOf(QStringLiteral("木耳"));
        // Searching now loads the index with only A, so F and S must be caught up with; otherwise
        // the first reading of the list happens at the next search, with A and F.
        if (caughtUp)
            QCOMPARE(match(QStringLiteral("me")), QVector<qint64>{first});

        std::unique_ptr<TestSupport::OtherSession> slow;
        // The slow desk opens a transaction and inserts S, taking a key before F is inserted here,
        // so F has the higher key while S stays unseen until the commit.
        if (secondSession) {
            slow = std::make_unique<TestSupport::OtherSession>(QStringLiteral("slow-desk"));
            QVERIFY2(slow->isOpen(), qPrintable(slow->problem()));
            QVERIFY(slow->exec(QStringLiteral("begin")));
            QVERIFY(slow->exec(QStringLiteral("insert into tb_Product (Code, Name) values (?, ?)"),
                               {QStringLiteral("S"), QStringLiteral("木耳慢")}));
            addProduct(QStringLiteral("F"), QStringLiteral("木耳快"));
        } else {
            // Without a second session the same order is made with explicit keys: F at first + 2
            // now, S at first + 1 later.
            QVERIFY(store->exec(
                QStringLiteral("insert into tb_Product (ID, Code, Name) values (?, 'F', '木耳快')"),
                {first + 2}));
        }
        const qint64 fast = idOf(QStringLiteral("木耳快"));
        QCOMPARE(match(QStringLiteral("me")), (QVector<qint64>{fast, first}));

        if (secondSession)
            QVERIFY(slow->exec(QStringLiteral("commit")));
        else
            QVERIFY(store->exec(
                QStringLiteral("insert into tb_Product (ID, Code, Name) values (?, 'S', '木耳慢')"),
                {first + 1}));
        const qint64 late = idOf(QStringLiteral("木耳慢"));
        QVERIFY2(first < late && late < fast,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(first).arg(late).arg(fast)));
        // S lies between the others by key, so it is reported between them although it became
        // visible last.
        QCOMPARE(match(QStringLiteral("me")), (QVector<qint64>{fast, late, first}));
        // mem reaches a third syllable only in 木耳慢.
        QCOMPARE(match(QStringLiteral("mem")), QVector<qint64>{late});
        QCOMPARE(ProductIndex::Current().Count(), 3);
        // Found once: later searches neither lose it nor add it twice.
        QCOMPARE(match(QStringLiteral("me")), (QVector<qint64>{fast, late, first}));
        QCOMPARE(ProductIndex::Current().Count(), 3);
        QVERIFY(TestSupport::Fake().errorReports().isEmpty());
    }

    // While the second TempStore exists the search returns nothing, so the first store's indexed
    // 木耳 is not carried over to it.
    void anotherStoreHasItsOwnIndex()
    {
        addProduct(QStringLiteral("A"), QStringLiteral("木耳"));
        QCOMPARE(match(QStringLiteral("me")).size(), 1);
        TestSupport::TempStore other;
        QCOMPARE(match(QStringLiteral("me")), QVector<qint64>{});
    }

    void aStoreThatCannotBeReadIsReported()
    {
        // With the table gone Match fails, seen here as {-1}, and exactly one error report is
        // recorded.
        QVERIFY(store->exec(QStringLiteral("drop table tb_Product")));
        QCOMPARE(match(QStringLiteral("me")), QVector<qint64>{-1});
        QCOMPARE(TestSupport::Fake().errorReports().size(), 1);
    }
};

KPB_REGISTER_TEST(TestPinyin);
KPB_REGISTER_STORE_TEST(TestProductIndex);

#include "tst_pinyin.moc"
