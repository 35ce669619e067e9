#include "statistics/StatChart.h"

#include "core/GridLook.h"
#include "core/Money.h"
#include "core/PlainText.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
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

namespace {

const QColor Palette[] = {QColor(0x2b, 0x6c, 0xb0), QColor(0xe0, 0x7a, 0x1f), QColor(0x2f, 0x9e, 0x44),
                          QColor(0xc9, 0x2a, 0x2a), QColor(0x7b, 0x4f, 0xc2), QColor(0x1b, 0x99, 0x9f),
                          QColor(0xd9, 0x48, 0x8f), QColor(0x8c, 0x6d, 0x1f), QColor(0x4c, 0x5c, 0x96),
                          QColor(0x5f, 0x8f, 0x2f), QColor(0xb3, 0x5c, 0x1e), QColor(0x6a, 0x75, 0x82)};
constexpr int PaletteSize = sizeof(Palette) / sizeof(Palette[0]);

} // namespace

QColor PointColour(int index)
{
    return Palette[((index % PaletteSize) + PaletteSize) % PaletteSize];
}

QColor RestColour()
{
    return QColor(0xa6, 0xb0, 0xbb);
}

QString HoverText(const ChartData& data, int index)
{
    if (index < 0 || index >= data.values.size())
        return QString();
    return data.labels.value(index) + QStringLiteral("：") + GlobalHelper::FormatMoney(data.values.at(index));
}

namespace {

QColor colourOf(const ChartData& data, int index)
{
    return index == data.restIndex ? RestColour() : PointColour(index);
}

// The category under the pointer becomes the chart's tool tip, which the
// view shows as it shows any item's.
void showHover(QChart* chart, bool on, const QString& text)
{
    chart->setToolTip(on ? PlainText::ToolTip(text) : QString());
}

// The category names under the plot and each value beside its bar or point,
// painted by one item as plain text. A chart's own labels read their text as
// HTML, cannot print amounts with two decimals and hide the first and the last
// category of a long axis while letting the others overlap; here each row of
// texts turns upright when it does not fit side by side, and is thinned (the
// first and the last kept) when even upright texts would overlap.
class ChartMarks : public QGraphicsObject
{
public:
    // `clearance`: the room between a point and its value (a marker's radius and more).
    ChartMarks(QChart* chart, QAbstractSeries* series, const ChartData& data, double clearance)
        : QGraphicsObject(chart), m_chart(chart), m_series(series), m_values(data.values),
          m_clearance(clearance)
    {
        setZValue(10);
        const QFontMetricsF names(m_nameFont);
        const QFontMetricsF amounts(m_valueFont);
        for (int i = 0; i < data.values.size(); ++i) {
            const QString name = names.elidedText(data.labels.value(i), Qt::ElideRight, MaxNameWidth);
            m_names.add(name, names);
            m_amounts.add(GlobalHelper::FormatMoney(data.values.at(i)), amounts);
        }
        m_names.height = names.height();
        m_amounts.height = amounts.height();
        QObject::connect(chart, &QChart::plotAreaChanged, this, [this] { relayout(); });
        relayout();
    }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(QColor(0x33, 0x4e, 0x68));
        painter->setFont(m_nameFont);
        const double top = m_plot.bottom() + Gap + 2;
        for (int i : m_names.shown)
            drawText(painter, m_names, i, QPointF(m_points.at(i).x(), top), true);
        painter->setPen(QColor(0x1b, 0x1b, 0x1b));
        painter->setFont(m_valueFont);
        for (int i : m_amounts.shown) {
            const bool up = m_values.at(i) >= 0;
            const QPointF at = m_points.at(i) + QPointF(0, up ? -m_clearance : m_clearance);
            drawText(painter, m_amounts, i, at, !up);
        }
    }

    StatChart::DrawnTexts drawn() const
    {
        StatChart::DrawnTexts texts;
        for (int i : m_names.shown) {
            texts.categories << m_names.texts.at(i);
            texts.categoryX << m_points.at(i).x();
        }
        texts.categoryWidth = m_names.upright ? m_names.thickness : m_names.widest;
        for (int i : m_amounts.shown)
            texts.values << m_amounts.texts.at(i);
        return texts;
    }

private:
    static constexpr double Gap = 4;
    static constexpr double MaxNameWidth = 150;

    struct Row
    {
        QStringList texts;
        double widest = 0;
        double height = 0;    // of a line of the font
        double thickness = 0; // of the inked texts: what upright neighbours must keep apart
        bool upright = false;
        QList<int> shown;

        void add(const QString& text, const QFontMetricsF& metrics)
        {
            texts << text;
            widest = std::max(widest, metrics.horizontalAdvance(text));
            thickness = std::max(thickness, metrics.tightBoundingRect(text).height());
        }
    };

    // Side by side when the widest text fits its slot; else upright, every
    // step-th text so that upright texts never touch, the last one kept.
    static void place(Row& row, double slot)
    {
        row.shown.clear();
        const int n = static_cast<int>(row.texts.size());
        if (n == 0 || slot <= 0)
            return;
        row.upright = row.widest + Gap > slot;
        const int step = row.upright ? std::max(1, int(std::ceil((row.thickness + Gap) / slot))) : 1;
        for (int i = 0; i < n; i += step)
            row.shown << i;
        if (row.shown.constLast() != n - 1) {
            if (n - 1 - row.shown.constLast() < step && row.shown.size() > 1)
                row.shown.removeLast();
            if (n - 1 - row.shown.constLast() >= step)
                row.shown << n - 1;
        }
    }

    // A text of the row centred on x with its near edge at the point (below it
    // when `below`, else above); upright texts read upwards.
    static void drawText(QPainter* painter, const Row& row, int i, const QPointF& at, bool below)
    {
        const QString& text = row.texts.at(i);
        const double w = row.widest;
        const double h = row.height;
        if (!row.upright) {
            const QRectF box(at.x() - w / 2, below ? at.y() : at.y() - h, w, h);
            painter->drawText(box, Qt::AlignHCenter | (below ? Qt::AlignTop : Qt::AlignBottom), text);
            return;
        }
        painter->save();
        painter->translate(at);
        painter->rotate(-90);
        const QRectF box = below ? QRectF(-w, -h / 2, w, h) : QRectF(0, -h / 2, w, h);
        painter->drawText(box, (below ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        painter->restore();
    }

    void relayout()
    {
        prepareGeometryChange();
        m_plot = m_chart->plotArea();
        m_bounds = m_chart->rect();
        const int n = static_cast<int>(m_values.size());
        m_points.resize(n);
        for (int i = 0; i < n; ++i)
            m_points[i] = m_chart->mapToPosition(QPointF(i, m_values.at(i)), m_series);
        const double slot = n > 0 ? m_plot.width() / n : 0;
        place(m_names, slot);
        place(m_amounts, slot);
        // Nothing is written on a category without an amount.
        m_amounts.shown.removeIf([this](int i) { return m_values.at(i) == 0; });
        // Room under the plot for the names and above it for the values; the
        // plot's width, which decides the rest, does not change with it.
        const QMargins wanted(
            6, int(std::ceil((m_amounts.upright ? m_amounts.widest : m_amounts.height) + m_clearance)), 6,
            int(std::ceil((m_names.upright ? m_names.widest : m_names.height) + 2 * Gap)));
        if (m_chart->margins() != wanted)
            m_chart->setMargins(wanted);
        update();
    }

    QChart* m_chart;
    QAbstractSeries* m_series;
    QVector<double> m_values;
    double m_clearance;
    QFont m_nameFont = GridLook::UiFont(12);
    QFont m_valueFont = GridLook::UiFont(11);
    Row m_names;
    Row m_amounts;
    QVector<QPointF> m_points;
    QRectF m_plot;
    QRectF m_bounds;
};

// The x axis places the categories; its own labels stay hidden (the marks
// write the names), so it is given numbers, never the stored names.
QBarCategoryAxis* categoryAxis(int count)
{
    auto* axis = new QBarCategoryAxis;
    QStringList keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        keys << QString::number(i + 1);
    axis->append(keys);
    axis->setLabelsVisible(false);
    axis->setGridLineVisible(false);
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

void colourPoints(QXYSeries* series, const ChartData& data)
{
    for (int i = 0; i < data.values.size(); ++i)
        series->setPointConfiguration(i, QXYSeries::PointConfiguration::Color, colourOf(data, i));
}

// The categories along the bottom, the values up the left, the texts on both.
void attachAxes(QChart* chart, QAbstractSeries* series, const ChartData& data, double clearance)
{
    QBarCategoryAxis* x = categoryAxis(static_cast<int>(data.values.size()));
    QValueAxis* y = valueAxis(data);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    new ChartMarks(chart, series, data, clearance);
}

// The room between a bar's end or a point's centre and its value.
constexpr double BarClearance = 4;
constexpr double PointClearance = 10; // markers of 12 pixels

// The category under the pointer on a line, area or point series.
int categoryAt(const QPointF& point, const ChartData& data)
{
    return std::clamp(static_cast<int>(std::lround(point.x())), 0, static_cast<int>(data.values.size()) - 1);
}

} // namespace

void Draw(QChart* chart, ShowStyle style, const ChartData& data)
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    for (QGraphicsItem* item : chart->childItems()) {
        if (dynamic_cast<ChartMarks*>(item))
            delete item;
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
        // One set per colour, each holding the bars of its colour and nothing
        // in the other categories: every bar has its own colour while the
        // chart's items grow with the bars, not with their square.
        auto* series = new QStackedBarSeries;
        series->setName(SeriesName);
        const int colours = std::min(n, PaletteSize);
        const int sets = colours + (data.restIndex >= 0 ? 1 : 0);
        QVector<QList<qreal>> heights(sets, QList<qreal>(n, 0.0));
        for (int i = 0; i < n; ++i)
            heights[i == data.restIndex ? colours : i % PaletteSize][i] = data.values.at(i);
        for (int s = 0; s < sets; ++s) {
            auto* set = new QBarSet(QString::number(s + 1));
            set->append(heights.at(s));
            const QColor colour = s == colours ? RestColour() : PointColour(s);
            set->setColor(colour);
            set->setBorderColor(colour.darker(120));
            series->append(set);
        }
        series->setBarWidth(0.7);
        series->setLabelsVisible(false);
        QObject::connect(
            series, &QAbstractBarSeries::hovered, series,
            [chart, data](bool on, int index, QBarSet*) { showHover(chart, on, HoverText(data, index)); });
        chart->addSeries(series);
        attachAxes(chart, series, data, BarClearance);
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
        const QFont font = GridLook::UiFont(11);
        const QFontMetricsF metrics(font);
        for (int i = 0; i < n; ++i) {
            // A slice cannot show a share of nothing or less.
            const double value = data.values.at(i);
            if (value <= 0)
                continue;
            const QString name = metrics.elidedText(data.labels.at(i), Qt::ElideRight, 180);
            QPieSlice* slice = series->append(
                PlainText::Html(name + QStringLiteral(" ") + GlobalHelper::FormatMoney(value)), value);
            slice->setColor(colourOf(data, i));
            slice->setBorderColor(Qt::white);
            slice->setLabelFont(font);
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
        QObject::connect(series, &QXYSeries::hovered, series, [chart, data](const QPointF& point, bool on) {
            showHover(chart, on, HoverText(data, categoryAt(point, data)));
        });
        chart->addSeries(series);
        attachAxes(chart, series, data, PointClearance);
        // Colours once the points have their place on the axes.
        colourPoints(series, data);
        return;
    }
    case ShowStyle::Area: {
        auto* upper = new QLineSeries;
        for (int i = 0; i < n; ++i)
            upper->append(i, data.values.at(i));
        colourPoints(upper, data);
        auto* series = new QAreaSeries(upper);
        series->setName(SeriesName);
        QColor fill = PointColour(0);
        fill.setAlpha(110);
        series->setBrush(fill);
        series->setPen(QPen(PointColour(0).darker(110), 2));
        series->setPointsVisible(true);
        QObject::connect(series, &QAreaSeries::hovered, series, [chart, data](const QPointF& point, bool on) {
            showHover(chart, on, HoverText(data, categoryAt(point, data)));
        });
        chart->addSeries(series);
        attachAxes(chart, series, data, PointClearance);
        return;
    }
    }
}

DrawnTexts Drawn(const QChart* chart)
{
    for (QGraphicsItem* item : chart->childItems()) {
        if (const auto* marks = dynamic_cast<const ChartMarks*>(item))
            return marks->drawn();
    }
    return {};
}

} // namespace StatChart
