/*
 * Holds one slot per aggregate, created by add during compilation; the index add returns is the
 * one value later reads. resolve binds each slot to the band it totals over, rowShown feeds each
 * printed row of a band into the slots over it, and bandShown resets the slots whose object lies
 * in a band unless they are running totals. running and setRunning copy the slots' values out and
 * back by index.
 */
#include "printing/report/ReportAggregates.h"

#include "printing/report/ReportFormat.h"

namespace report {

int AggregateRegistry::add(AggregateKind kind, const Expression& argument, const QString& bandName,
                           int ownerBand, int flags)
{
    Slot slot;
    slot.kind = kind;
    slot.argument = argument;
    slot.bandName = bandName;
    slot.ownerBand = ownerBand;
    slot.flags = flags;
    m_slots.append(slot);
    // The new slot's index: 0 for the first aggregate, then 1, 2 …
    return int(m_slots.size()) - 1;
}

void AggregateRegistry::resolve(const std::function<int(const QString& name)>& bandByName,
                                const std::function<int(int ownerBand)>& relatedBand)
{
    for (Slot& slot : m_slots)
        slot.band = slot.bandName.isEmpty() ? relatedBand(slot.ownerBand) : bandByName(slot.bandName);
}

void AggregateRegistry::take(Slot& slot, const QVariant& value, QString* error)
{
    // COUNT counts every row, even one whose value is empty or invalid.
    if (slot.kind == AggregateKind::Count) {
        ++slot.values.count;
        return;
    }
    if (!value.isValid() || value.isNull())
        return;
    if (slot.kind == AggregateKind::Min || slot.kind == AggregateKind::Max) {
        // Ordered as the comparison operators order them: dates, texts too.
        const int order = slot.values.extreme.isValid() ? CompareValues(value, slot.values.extreme) : 0;
        // The first non-empty value becomes the extreme; later ones replace it only when strictly
        // smaller (MIN) or larger (MAX), so ties keep the earlier value.
        if (!slot.values.extreme.isValid() || (slot.kind == AggregateKind::Min ? order < 0 : order > 0))
            slot.values.extreme = value;
        ++slot.values.count;
        return;
    }
    const std::optional<double> number = ToNumber(value);
    // A value that is not a number leaves SUM and AVG untouched and reports the first 40
    // characters of its text.
    if (!number) {
        if (error)
            *error = QStringLiteral("“%1”不是数字，不能合计").arg(PlainText(value).left(40));
        return;
    }
    ++slot.values.count;
    slot.values.sum += *number;
}

void AggregateRegistry::rowShown(int band, const EvalContext& context, QStringList* errors)
{
    for (Slot& slot : m_slots) {
        // Slots over other bands are skipped, and so is every slot when the band is negative.
        if (slot.band != band || band < 0)
            continue;
        QString error;
        const QVariant value = slot.argument.isNull() ? QVariant() : slot.argument.evaluate(context, &error);
        // A row whose expression failed to evaluate is not taken.
        if (error.isEmpty())
            take(slot, value, &error);
        if (!error.isEmpty() && errors && !errors->contains(error))
            errors->append(error);
    }
}

void AggregateRegistry::bandShown(int band)
{
    for (Slot& slot : m_slots) {
        // Only slots owned by this band start again; running totals keep their values.
        if (slot.ownerBand == band && !(slot.flags & RunningTotal))
            slot.values = Values();
    }
}

QVariant AggregateRegistry::value(int slot, QString* error) const
{
    // An index that add never returned gives an invalid value with a reason.
    if (slot < 0 || slot >= m_slots.size()) {
        *error = QStringLiteral("合计函数无法计算");
        return QVariant();
    }
    const Slot& s = m_slots.at(slot);
    if (s.band < 0) {
        *error = s.bandName.isEmpty() ? QStringLiteral("没有可以合计的数据区域")
                                      : QStringLiteral("没有数据区域 %1").arg(s.bandName);
        return QVariant();
    }
    const Values& v = s.values;
    switch (s.kind) {
    case AggregateKind::Sum:
        return v.sum;
    case AggregateKind::Count:
        return double(v.count);
    case AggregateKind::Min:
    case AggregateKind::Max:
        return v.extreme;
    case AggregateKind::Avg:
        // The mean of the values taken: three values summing to 12 give 4; no values give an
        // invalid result.
        return v.count > 0 ? QVariant(v.sum / double(v.count)) : QVariant();
    }
    return QVariant();
}

AggregateRegistry::Running AggregateRegistry::running() const
{
    Running running;
    running.reserve(m_slots.size());
    for (const Slot& slot : m_slots)
        running.append(slot.values);
    return running;
}

void AggregateRegistry::setRunning(const Running& running)
{
    // Copies up to the shorter of the two lists; any further slots keep their current values.
    for (qsizetype i = 0; i < m_slots.size() && i < running.size(); ++i)
        m_slots[i].values = running.at(i);
}

} // namespace report
