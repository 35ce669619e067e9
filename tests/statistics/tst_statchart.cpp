#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/Money.h"
#include "statistics/StatChart.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPieSeries>
#include <QPieSlice>
#include <QTest>
#include <QTextDocument>
#include <QXYSeries>

#include <memory>

Q_DECLARE_METATYPE(ShowStyle)

namespace {

// A chart drawn in a view of the given size, laid out as on the screen.
class ShownChart
{
public:
    ShownChart(ShowStyle style, const ChartData& data, const QSize& size = QSize(1150, 520))
    {
        auto* chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        m_view.setChart(chart);
        StatChart::Draw(chart, style, data);
        m_view.resize(size);
        m_view.show();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QChart* chart() const { return m_view.chart(); }
    int items() const { return static_cast<int>(m_view.scene()->items().size()); }

    // Every text the chart shows: its own text items and what it writes itself.
    QStringList texts() const
    {
        QStringList all;
        for (QGraphicsItem* item : m_view.scene()->items()) {
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                all << text->toPlainText();
        }
        const StatChart::DrawnTexts drawn = StatChart::Drawn(chart());
        return all + drawn.categories + drawn.values;
    }

private:
    QChartView m_view;
};

void everyChartStyle()
{
    QTest::addColumn<ShowStyle>("style");
    QTest::newRow("bar") << ShowStyle::Bar;
    QTest::newRow("pie") << ShowStyle::Pie;
    QTest::newRow("line") << ShowStyle::Line;
    QTest::newRow("area") << ShowStyle::Area;
    QTest::newRow("point") << ShowStyle::Point;
}

ChartData sample(int count)
{
    ChartData data;
    for (int i = 0; i < count; ++i) {
        data.labels << QStringLiteral("产品%1").arg(i);
        data.values << 100.0 + i;
    }
    return data;
}

// Rests the pointer on the first category of the chart's series.
void hoverFirst(QChart* chart)
{
    QAbstractSeries* series = chart->series().value(0);
    if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
        emit bars->hovered(true, 0, bars->barSets().value(0));
    else if (auto* xy = qobject_cast<QXYSeries*>(series))
        emit xy->hovered(QPointF(0, 0), true);
    else if (auto* area = qobject_cast<QAreaSeries*>(series))
        emit area->hovered(QPointF(0, 0), true);
}

} // namespace

// The charts of both statistics windows as drawn: what they write, how
// their size grows, how they show stored names.
class TestStatChart : public QObject
{
    Q_OBJECT

private slots:
    // Names from the store stay as they stand in every style: on the axis,
    // in slices and legends, and under the pointer.
    void namesShownLiterally_data()
    {
        QTest::addColumn<ShowStyle>("style");
        QTest::addColumn<QString>("name");
        const QList<std::pair<const char*, ShowStyle>> styles{{"bar", ShowStyle::Bar},
                                                              {"pie", ShowStyle::Pie},
                                                              {"line", ShowStyle::Line},
                                                              {"area", ShowStyle::Area},
                                                              {"point", ShowStyle::Point}};
        const QList<std::pair<const char*, QString>> names{
            {"bold", QStringLiteral("<b>粗体</b>")},
            {"image", QStringLiteral("<img src=\"/dev/zero\">")},
            {"entity", QStringLiteral("&amp;")},
            {"comment", QStringLiteral("甲<br><!--")}};
        for (const auto& [styleName, style] : styles) {
            for (const auto& [what, name] : names)
                QTest::newRow(QByteArray(styleName).append(", ").append(what).constData()) << style << name;
        }
    }
    void namesShownLiterally()
    {
        QFETCH(ShowStyle, style);
        QFETCH(QString, name);
        ChartData data;
        data.labels = QStringList{name, QStringLiteral("乙")};
        data.values = {12, 30};
        const ShownChart shown(style, data);
        const QStringList texts = shown.texts();
        const QString expected = style == ShowStyle::Pie ? name + QStringLiteral(" 12.00") : name;
        QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
        // Nothing shows the name read as markup.
        QTextDocument markup;
        markup.setHtml(name);
        const QString read = markup.toPlainText();
        for (const QString& text : texts) {
            QVERIFY2(!text.contains(QChar::ObjectReplacementCharacter), qPrintable(text));
            if (read != name && !read.isEmpty() && text.contains(read))
                QVERIFY2(text.contains(name), qPrintable(text));
        }
        if (style != ShowStyle::Pie) {
            hoverFirst(shown.chart());
            QCOMPARE(TestSupport::toolTipShown(shown.chart()->toolTip()), name + QStringLiteral("：12.00"));
        }
    }

    // The values as the grids write amounts: two decimals.
    void valuesWithTwoDecimals_data() { everyChartStyle(); }
    void valuesWithTwoDecimals()
    {
        QFETCH(ShowStyle, style);
        ChartData data;
        data.labels = QStringList{"甲", "乙", "丙", "丁"};
        data.values = {8569.2, 1000, 5757970, 12761.5};
        const ShownChart shown(style, data);
        const QStringList amounts{"8569.20", "1000.00", "5757970.00", "12761.50"};
        if (style == ShowStyle::Pie) {
            const QStringList texts = shown.texts();
            for (int i = 0; i < 4; ++i)
                QVERIFY2(texts.contains(data.labels.at(i) + QLatin1Char(' ') + amounts.at(i)),
                         qPrintable(texts.join(QLatin1Char('|'))));
            return;
        }
        QCOMPARE(StatChart::Drawn(shown.chart()).values, amounts);
    }

    // A chart's items grow with its categories, not with their square.
    void itemsGrowWithTheCategories_data() { everyChartStyle(); }
    void itemsGrowWithTheCategories()
    {
        QFETCH(ShowStyle, style);
        const int few = ShownChart(style, sample(StatChart::MaxCategories / 2)).items();
        const int many = ShownChart(style, sample(StatChart::MaxCategories)).items();
        QVERIFY2(many <= few * 2 + 20, qPrintable(QStringLiteral("%1 -> %2 items").arg(few).arg(many)));
    }

    // The first and the last day of a 62-day chart are named; names that
    // would overlap are thinned, the first and the last kept.
    void categoryNames_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("thinned");
        QTest::newRow("62 days, window size") << 1150 << QDate(2016, 1, 1) << QDate(2016, 3, 2) << false;
        QTest::newRow("62 days, narrow") << 500 << QDate(2016, 1, 1) << QDate(2016, 3, 2) << true;
        QTest::newRow("60 months, narrow") << 600 << QDate(2011, 1, 1) << QDate(2015, 12, 31) << true;
        QTest::newRow("3 days") << 1150 << QDate(2016, 1, 1) << QDate(2016, 1, 3) << false;
    }
    void categoryNames()
    {
        QFETCH(int, width);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, thinned);
        const ChartData data = StatChart::ReceiptTotals({{from, 5}, {to, 7}}, from, to);
        const ShownChart shown(ShowStyle::Bar, data, QSize(width, 520));
        const StatChart::DrawnTexts drawn = StatChart::Drawn(shown.chart());
        QVERIFY(!drawn.categories.isEmpty());
        QCOMPARE(drawn.categories.constFirst(), data.labels.constFirst());
        QCOMPARE(drawn.categories.constLast(), data.labels.constLast());
        QCOMPARE(drawn.categories.size() < data.labels.size(), thinned);
        for (int i = 1; i < drawn.categoryX.size(); ++i)
            QVERIFY2(drawn.categoryX.at(i) - drawn.categoryX.at(i - 1) >= drawn.categoryWidth,
                     qPrintable(drawn.categories.at(i)));
    }

    // The rest of the products keeps a category of its own in every style,
    // also beside a product called 其他.
    void restBesideAProductCalledOthers_data() { everyChartStyle(); }
    void restBesideAProductCalledOthers()
    {
        QFETCH(ShowStyle, style);
        QVector<SaleStat::Line> lines;
        for (int i = 0; i < StatChart::TopProducts + 5; ++i)
            lines.append({QStringLiteral("产品%1").arg(i), QStringLiteral("个"), 1, 1000.0 - i});
        lines[3].product = QStringLiteral("其他");
        const ChartData data = StatChart::SaleAmounts(lines);
        const ShownChart shown(style, data);
        if (style == ShowStyle::Pie) {
            const auto* pie = qobject_cast<QPieSeries*>(shown.chart()->series().value(0));
            QVERIFY(pie);
            QCOMPARE(pie->count(), StatChart::TopProducts + 1);
            // Each slice is named once (its label ends with the amount).
            QStringList names;
            for (const QPieSlice* slice : pie->slices())
                names << slice->label().section(QLatin1Char(' '), 0, -2);
            QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
            return;
        }
        const StatChart::DrawnTexts drawn = StatChart::Drawn(shown.chart());
        QCOMPARE(drawn.values.size(), StatChart::TopProducts + 1);
        QCOMPARE(drawn.values.constLast(), GlobalHelper::FormatMoney(data.values.constLast()));
        // Every point lies on the plot, the last one included.
        const QRectF plot = shown.chart()->plotArea();
        QAbstractSeries* series = shown.chart()->series().value(0);
        for (int i = 0; i < data.values.size(); ++i) {
            const QPointF at = shown.chart()->mapToPosition(QPointF(i, data.values.at(i)), series);
            QVERIFY2(at.x() > plot.left() && at.x() < plot.right(), qPrintable(data.labels.at(i)));
        }
    }
};

KPB_REGISTER_TEST(TestStatChart);
#include "tst_statchart.moc"
