#include "core/PageCache.h"

#include "core/ADOHelper.h"

#include <QStringList>

namespace PageCacheDetail {

bool QueryByKeys(QSqlQuery& query, const QString& select, const QVector<qint64>& ids, int first, int last)
{
    QStringList marks;
    QVariantList args;
    for (int r = first; r < last; ++r) {
        marks << QStringLiteral("?");
        args << ids.at(r);
    }
    return ADOHelper::GetQuery(query,
                               select + QStringLiteral(" where ID in (") + marks.join(QLatin1Char(',')) +
                                   QStringLiteral(") \n"),
                               args);
}

} // namespace PageCacheDetail
