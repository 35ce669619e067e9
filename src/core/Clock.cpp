/*
 * Now gives the moment fixed by SetFixedNow while it is valid, otherwise the system clock; Today
 * takes its date.
 */
#include "core/Clock.h"

namespace {
QDateTime& fixedNow()
{
    static QDateTime moment;
    return moment;
}
} // namespace

namespace Clock {

QDateTime Now()
{
    if (fixedNow().isValid())
        return fixedNow();
    return QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

void SetFixedNow(const QDateTime& moment)
{
    fixedNow() = moment;
}

} // namespace Clock
