#pragma once

#include <QString>

// The SQL texts in which the two stores differ, each written once for each
// store, side by side; every other statement is written once for both.
// Texts are compared with the letters A-Z folded and nothing else, as the
// file store's NOCASE collation does; the server's text columns use the
// collation "C", in which lower() folds A-Z only, and its look-ups have
// indexes on lower(...).
namespace StoreSql {

// The column equals the bound text, A-Z folded (one "?").
QString NoCaseEquals(const QString& column);
// Two columns equal, A-Z folded (a join).
QString NoCaseSame(const QString& left, const QString& right);
// The column as a key that sorts, groups and compares with A-Z folded.
QString NoCaseKey(const QString& column);
// A bound text ("?") as a key compared with NoCaseKey of a column.
QString BoundNoCaseKey();
// The column contains the bound pattern of ADOHelper::ContainsPattern, A-Z folded.
QString Contains(const QString& column);

} // namespace StoreSql
