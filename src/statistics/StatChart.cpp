#include "statistics/StatChart.h"

#include "core/GridLook.h"
#include "desk/Money.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace StatChart {

QStringList ShowStyleNames()
{
    return {QStringLiteral("数值显示"), QStringLiteral("条型图表"), QStringLiteral("饼型图表"),
            QStringLiteral("折线图表"), QStringLiteral("区域图表"), QStringLiteral("点型图表")};
}

ChartData ReceiptTotals(const QVector<QPair<QDate, double>>& days, const std::optional<QDate>& from,
                        const std::optional<QDate>& to)
{
    ChartData data;
    QDate first = from.value_or(QDate());
    QDate last = to.value_or(QDate());
    if (!first.isValid() || !last.isValid()) {
        if (days.isEmpty())
            return data;
        first = days.constFirst().first;
        last = days.constLast().first;
    }
    if (first > last)
        return data;
    const bool sameYear = first.year() == last.year();
    if (first.daysTo(last) + 1 <= MaxDailyDays) {
        const QString format = sameYear ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd");
        int at = 0;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            double sum = 0;
            while (at < days.size() && days.at(at).first < d)
                ++at;
            while (at < days.size() && days.at(at).first == d)
                sum += days.at(at++).second;
            data.labels << d.toString(format);
            data.values << GlobalHelper::RoundMoney(sum);
        }
        return data;
    }
    int at = 0;
    for (QDate m(first.year(), first.month(), 1); m <= last; m = m.addMonths(1)) {
        const QDate next = m.addMonths(1);
        double sum = 0;
        while (at < days.size() && days.at(at).first < m)
            ++at;
        while (at < days.size() && days.at(at).first < next)
            sum += days.at(at++).second;
        data.labels << m.toString(QStringLiteral("yyyy-MM"));
        data.values << GlobalHelper::RoundMoney(sum);
    }
    return data;
}

ChartData SaleAmounts(const QVector<SaleStat::Line>& lines)
{
    ChartData data;
    const int shown = std::min<int>(TopProducts, static_cast<int>(lines.size()));
    for (int i = 0; i < shown; ++i) {
        const SaleStat::Line& l = lines.at(i);
        // A name sold in two units gets its unit, so that the two bars differ.
        bool twice = false;
        for (int k = 0; k < shown && !twice; ++k)
            twice = k != i && lines.at(k).product == l.product;
        data.labels << (twice ? QStringLiteral("%1（%2）").arg(l.product, l.unit) : l.product);
        data.values << GlobalHelper::RoundMoney(l.amount);
    }
    if (lines.size() > shown) {
        double rest = 0;
        for (int i = shown; i < lines.size(); ++i)
            rest += GlobalHelper::RoundMoney(lines.at(i).amount);
        data.labels << OthersLabel;
        data.values << GlobalHelper::RoundMoney(rest);
    }
    return data;
}

QColor PointColour(int index)
{
    static const QColor palette[] = {
        QColor(0x2b, 0x6c, 0xb0), QColor(0xe0, 0x7a, 0x1f), QColor(0x2f, 0x9e, 0x44),
        QColor(0xc9, 0x2a, 0x2a), QColor(0x7b, 0x4f, 0xc2), QColor(0x1b, 0x99, 0x9f),
        QColor(0xd9, 0x48, 0x8f), QColor(0x8c, 0x6d, 0x1f), QColor(0x4c, 0x5c, 0x96),
        QColor(0x5f, 0x8f, 0x2f), QColor(0xb3, 0x5c, 0x1e), QColor(0x6a, 0x75, 0x82)};
    constexpr int count = sizeof(palette) / sizeof(palette[0]);
    return palette[((index % count) + count) % count];
}

namespace {

QString valueText(double v)
{
    return GlobalHelper::FormatMoney(v);
}

QBarCategoryAxis* categoryAxis(const ChartData& data)
{
    auto* axis = new QBarCategoryAxis;
    axis->append(data.labels);
    axis->setLabelsFont(GridLook::UiFont(12));
    axis->setLabelsAngle(data.labels.size() > 12 ? -90 : 0);
    axis->setGridLineVisible(false);
    axis->setTruncateLabels(false);
    return axis;
}

QValueAxis* valueAxis(const ChartData& data)
{
    double low = 0;
    double high = 0;
    for (double v : data.values) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (high <= low)
        high = low + 1;
    auto* axis = new QValueAxis;
    // Room above the highest point for its value.
    axis->setRange(low < 0 ? low * 1.15 : 0, high * 1.15);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLabelsFont(GridLook::UiFont(12));
    return axis;
}

void colourPoints(QXYSeries* series, int count)
{
    for (int i = 0; i < count; ++i) {
        series->setPointConfiguration(i, QXYSeries::PointConfiguration::Color, PointColour(i));
    }
}

// Each point's value beside it (an area series is no QXYSeries, but labels alike).
template <typename Series> void labelPoints(Series* series)
{
    series->setPointLabelsVisible(true);
    series->setPointLabelsFormat(QStringLiteral("@yPoint"));
    series->setPointLabelsFont(GridLook::UiFont(11));
    series->setPointLabelsClipping(false);
}

// The categories along the bottom, the values up the left.
void attachAxes(QChart* chart, QAbstractSeries* series, const ChartData& data)
{
    QBarCategoryAxis* x = categoryAxis(data);
    QValueAxis* y = valueAxis(data);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

} // namespace

void Draw(QChart* chart, ShowStyle style, const ChartData& data)
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(QString());
    chart->legend()->setVisible(false);
    chart->legend()->setFont(GridLook::UiFont(12));
    if (style == ShowStyle::Numbers || data.values.isEmpty())
        return;
    const int n = static_cast<int>(data.values.size());

    switch (style) {
    case ShowStyle::Numbers:
        return;
    case ShowStyle::Bar: {
        // One set per bar, each holding only its own category: every bar gets
        // its own colour while the bars stay full width.
        auto* series = new QStackedBarSeries;
        series->setName(SeriesName);
        for (int i = 0; i < n; ++i) {
            auto* set = new QBarSet(data.labels.at(i));
            for (int k = 0; k < n; ++k)
                set->append(k == i ? data.values.at(i) : 0.0);
            set->setColor(PointColour(i));
            set->setBorderColor(PointColour(i).darker(120));
            set->setLabelColor(QColor(0x1b, 0x1b, 0x1b));
            set->setLabelFont(GridLook::UiFont(11));
            series->append(set);
        }
        series->setBarWidth(0.7);
        series->setLabelsVisible(true);
        series->setLabelsFormat(QStringLiteral("@value"));
        series->setLabelsPrecision(14);
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        series->setLabelsAngle(n > 12 ? -90 : 0);
        chart->addSeries(series);
        attachAxes(chart, series, data);
        return;
    }
    case ShowStyle::Pie: {
        auto* series = new QPieSeries;
        series->setName(SeriesName);
        double sum = 0;
        int slices = 0;
        for (double v : data.values) {
            if (v > 0) {
                sum += v;
                ++slices;
            }
        }
        for (int i = 0; i < n; ++i) {
            // A slice cannot show a share of nothing or less.
            const double value = data.values.at(i);
            if (value <= 0)
                continue;
            QPieSlice* slice =
                series->append(data.labels.at(i) + QStringLiteral(" ") + valueText(value), value);
            slice->setColor(PointColour(i));
            slice->setBorderColor(Qt::white);
            slice->setLabelFont(GridLook::UiFont(11));
            // Thin slices keep their value for the pointer, so that labels never pile up.
            const bool wide = value >= sum * 0.025;
            slice->setLabelVisible(wide);
            QObject::connect(slice, &QPieSlice::hovered, slice, [slice, wide](bool on) {
                slice->setLabelVisible(wide || on);
                slice->setExploded(on);
            });
        }
        series->setPieSize(0.68);
        chart->addSeries(series);
        // A legend of every slice while it fits beside the pie; beyond that the
        // labels of the wide slices and the pointer tell them apart.
        chart->legend()->setVisible(slices <= 18);
        chart->legend()->setAlignment(Qt::AlignRight);
        chart->legend()->setFont(GridLook::UiFont(slices > 12 ? 11 : 12));
        return;
    }
    case ShowStyle::Line:
    case ShowStyle::Point: {
        QXYSeries* series = style == ShowStyle::Line ? static_cast<QXYSeries*>(new QLineSeries)
                                                     : static_cast<QXYSeries*>(new QScatterSeries);
        series->setName(SeriesName);
        for (int i = 0; i < n; ++i)
            series->append(i, data.values.at(i));
        if (style == ShowStyle::Line) {
            series->setPointsVisible(true);
            series->setPen(QPen(QColor(0x6a, 0x75, 0x82), 2));
        } else {
            auto* scatter = static_cast<QScatterSeries*>(series);
            scatter->setMarkerSize(12);
            scatter->setBorderColor(Qt::white);
        }
        labelPoints(series);
        chart->addSeries(series);
        attachAxes(chart, series, data);
        // Colours once the points have their place on the axes.
        colourPoints(series, n);
        return;
    }
    case ShowStyle::Area: {
        auto* upper = new QLineSeries;
        for (int i = 0; i < n; ++i)
            upper->append(i, data.values.at(i));
        colourPoints(upper, n);
        auto* series = new QAreaSeries(upper);
        series->setName(SeriesName);
        QColor fill = PointColour(0);
        fill.setAlpha(110);
        series->setBrush(fill);
        series->setPen(QPen(PointColour(0).darker(110), 2));
        series->setPointsVisible(true);
        labelPoints(series);
        chart->addSeries(series);
        attachAxes(chart, series, data);
        return;
    }
    }
}

} // namespace StatChart
