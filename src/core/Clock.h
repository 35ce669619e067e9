#pragma once

#include <QDateTime>

// The one source of "now" for numbers, dates, filters and backups, so that
// tests can stand at any moment (23:59:59, the last day of a month...).
namespace Clock {

QDateTime Now();
QDate Today();

// Fixes "now" at the given moment; an invalid moment returns to the system clock.
void SetFixedNow(const QDateTime& moment);

} // namespace Clock
