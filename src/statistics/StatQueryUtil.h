#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Running a statement on a given connection and handing the error back
// instead of showing it: the statistics work runs off the window's thread.
namespace StatSql {

inline bool Open(QSqlQuery& query, QSqlDatabase db, const QString& sql, const QVariantList& args,
                 QSqlError* error)
{
    if (!db.isOpen()) {
        query = QSqlQuery();
        *error = QSqlError(QString(), QStringLiteral("无法打开数据库文件"), QSqlError::ConnectionError);
        return false;
    }
    query = QSqlQuery(db);
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        for (int i = 0; i < args.size(); ++i) {
            const QVariant& v = args.at(i);
            // Texts are never NULL in this store.
            query.bindValue(i, v.typeId() == QMetaType::QString && v.toString().isNull()
                                   ? QVariant(QStringLiteral(""))
                                   : v);
        }
        if (query.exec())
            return true;
    }
    *error = query.lastError();
    query = QSqlQuery();
    return false;
}

} // namespace StatSql
