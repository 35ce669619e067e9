#include "core/StoreSql.h"

#include "core/ADOHelper.h"

namespace StoreSql {

namespace {

// One text per store: the embedded file's, then the server's.
struct Text
{
    const char* file;
    const char* server;
};

// SQLite's NOCASE folds A-Z; so does lower() in the server's collation "C".
// A bound value has the database's own collation, so it is put in "C" first.
constexpr Text NoCaseEqualsText{"%1 = ? collate nocase", "lower(%1) = lower(cast(? as text) collate \"C\")"};
constexpr Text NoCaseSameText{"%1 = %2 collate nocase", "lower(%1) = lower(%2)"};
constexpr Text NoCaseKeyText{"%1 collate nocase", "lower(%1)"};
constexpr Text BoundNoCaseKeyText{"?", "lower(cast(? as text) collate \"C\")"};
// SQLite's LIKE folds A-Z by itself; the server's ILIKE does so in "C".
constexpr Text ContainsText{"%1 like ? escape '\\'", "%1 ilike ? escape '\\'"};

QString pick(const Text& text)
{
    return QString::fromUtf8(ADOHelper::StoreKind() == StoreBackend::Kind::Server ? text.server : text.file);
}

} // namespace

QString NoCaseEquals(const QString& column)
{
    return pick(NoCaseEqualsText).arg(column);
}

QString NoCaseSame(const QString& left, const QString& right)
{
    return pick(NoCaseSameText).arg(left, right);
}

QString NoCaseKey(const QString& column)
{
    return pick(NoCaseKeyText).arg(column);
}

QString BoundNoCaseKey()
{
    return pick(BoundNoCaseKeyText);
}

QString Contains(const QString& column)
{
    return pick(ContainsText).arg(column);
}

} // namespace StoreSql
