#pragma once

#include "core/ADOHelper.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Running a statement on a given connection and handing the error back
// instead of showing it: the statistics work runs off the window's thread.
namespace StatSql {

inline bool Open(ADOHelper::KeptQuery& query, QSqlDatabase db, const QString& sql, const QVariantList& args,
                 QSqlError* error)
{
    if (!db.isOpen()) {
        *error = QSqlError(QString(), QStringLiteral("无法打开数据库"), QSqlError::ConnectionError);
        return false;
    }
    if (query.prepare(db, sql)) {
        ADOHelper::BindValues(*query, args);
        if (query->exec())
            return true;
    }
    *error = query.lastError();
    return false;
}

} // namespace StatSql
