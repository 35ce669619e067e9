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
    if (slot.kind == AggregateKind::Count) {
        ++slot.count;
        return;
    }
    if (!value.isValid() || value.isNull())
        return;
    if (slot.kind == AggregateKind::Min || slot.kind == AggregateKind::Max) {
        // Ordered as the comparison operators order them: dates, texts too.
        const int order = slot.extreme.isValid() ? CompareValues(value, slot.extreme) : 0;
        if (!slot.extreme.isValid() || (slot.kind == AggregateKind::Min ? order < 0 : order > 0))
            slot.extreme = value;
        ++slot.count;
        return;
    }
    const std::optional<double> number = ToNumber(value);
    if (!number) {
        if (error)
            *error = QStringLiteral("“%1”不是数字，不能合计").arg(PlainText(value).left(40));
        return;
    }
    ++slot.count;
    slot.sum += *number;
}

void AggregateRegistry::rowShown(int band, const EvalContext& context, QStringList* errors)
{
    for (Slot& slot : m_slots) {
        if (slot.band != band || band < 0)
            continue;
        QString error;
        const QVariant value = slot.argument.isNull() ? QVariant() : slot.argument.evaluate(context, &error);
        if (error.isEmpty())
            take(slot, value, &error);
        if (!error.isEmpty() && errors && !errors->contains(error))
            errors->append(error);
    }
}

void AggregateRegistry::bandShown(int band)
{
    for (Slot& slot : m_slots) {
        if (slot.ownerBand == band && !(slot.flags & RunningTotal)) {
            slot.sum = 0;
            slot.count = 0;
            slot.extreme = QVariant();
        }
    }
}

QVariant AggregateRegistry::value(int slot, QString* error) const
{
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
    switch (s.kind) {
    case AggregateKind::Sum:
        return s.sum;
    case AggregateKind::Count:
        return double(s.count);
    case AggregateKind::Min:
    case AggregateKind::Max:
        return s.extreme;
    case AggregateKind::Avg:
        return s.count > 0 ? QVariant(s.sum / double(s.count)) : QVariant();
    }
    return QVariant();
}

} // namespace report
