#include "core/StoreSchema.h"

#include <QFile>

QByteArray StoreSchemaScript(const QString& name)
{
    Q_INIT_RESOURCE(StoreSchema);
    QFile file(QStringLiteral(":/store/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
