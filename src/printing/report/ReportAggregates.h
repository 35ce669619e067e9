#pragma once

// The running values of SUM, COUNT, MIN, MAX and AVG. Compiling an
// expression registers each aggregate it holds (with the band it totals
// over and the band its object lies in); the preparer then tells the
// registry of every data row it prints and of every band it has printed:
//
//   registry.resolve(bandByName, relatedBand);   // once the bands are known
//   for each row of MasterData1:  registry.rowShown(masterIndex, context); place the band …
//   after placing any band:       registry.bandShown(bandIndex);
//
// A row adds the value of the aggregate's expression, computed at that row,
// to every aggregate over that band. An aggregate starts again after the
// band its object lies in has printed (a footer's total is that of the rows
// since the footer last printed), unless its flags hold 2 (a running total).
// Empty values are left out of SUM, MIN, MAX and AVG; COUNT counts rows.
// Without rows SUM and COUNT are 0 and MIN, MAX and AVG are empty.

#include "printing/report/ReportEvaluator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace report {

enum class AggregateKind
{
    Sum,
    Count,
    Min,
    Max,
    Avg,
};

class AggregateRegistry
{
public:
    // Running totals are kept rather than started again after their band.
    static constexpr int RunningTotal = 2;

    void clear() { m_slots.clear(); }
    bool isEmpty() const { return m_slots.isEmpty(); }

    // Gives each aggregate the index of the band it totals over: the band
    // of its name, or the band its object's band relates to when it names
    // none (-1: none; using it is then an error).
    void resolve(const std::function<int(const QString& name)>& bandByName,
                 const std::function<int(int ownerBand)>& relatedBand);

    // A row of `band` is printed: every aggregate over it takes its value.
    // Errors of the aggregates' expressions go to `errors`, once each.
    void rowShown(int band, const EvalContext& context, QStringList* errors = nullptr);
    // `band` has printed: the aggregates of its objects start again.
    void bandShown(int band);

    // The value of the aggregate registered as `slot`; invalid with the
    // reason in `error` when it totals over no band.
    QVariant value(int slot, QString* error) const;

    // The running values of all aggregates, kept aside and put back: a page
    // footer, placed once the pages are known, totals the rows of its page.
    struct Values
    {
        double sum = 0;
        qint64 count = 0;
        QVariant extreme;
    };
    using Running = QList<Values>;
    Running running() const;
    void setRunning(const Running& running);

private:
    friend class Expression;
    struct Slot
    {
        AggregateKind kind = AggregateKind::Sum;
        Expression argument; // null for COUNT
        QString bandName;    // as written; empty for the related band
        int ownerBand = -1;
        int band = -1;
        int flags = 0;
        Values values; // count: rows (COUNT) or values taken (the others); extreme: MIN, MAX
    };
    // Called by Expression::compile.
    int add(AggregateKind kind, const Expression& argument, const QString& bandName, int ownerBand,
            int flags);
    void take(Slot& slot, const QVariant& value, QString* error);

    QList<Slot> m_slots;
};

} // namespace report
