#include "core/StoreBackend.h"

#include "core/ConfigKeys.h"
#include "core/FileStore.h"
#include "core/IniHelper.h"
#include "core/ServerStore.h"

namespace {

// A DatabaseKind this program does not have: nothing opens, and the reason says why.
class Unknown final : public StoreBackend
{
public:
    explicit Unknown(QString name) : m_name(std::move(name)) {}
    Kind kind() const override { return Kind::File; }
    QString kindName() const override { return m_name; }
    QString place() const override { return QStringLiteral("数据库类型“%1”").arg(m_name); }
    bool open(const QString&, QString* errorClass, QString* reason) const override
    {
        *errorClass = QStringLiteral("EDatabaseKind");
        *reason = QStringLiteral("Config.ini 中的数据库类型 DatabaseKind“%1”在本机不可用"
                                 "（可用 access：本机的数据库文件，或 postgresql：数据库服务器）")
                      .arg(m_name);
        return false;
    }
    bool reachable(const QSqlDatabase&) const override { return false; }
    bool beginImmediate(QSqlDatabase&, QSqlError*) const override { return false; }
    bool holdsProgramTables(QSqlDatabase&, QString*) const override { return false; }
    std::function<void()> interrupter(const QSqlDatabase&) const override { return {}; }
    bool keepsStatements() const override { return false; }

private:
    QString m_name;
};

QSqlError notRun()
{
    return QSqlError(QString(), QStringLiteral("这种数据库的语句经由驱动执行"), QSqlError::StatementError);
}

} // namespace

bool StoreBackend::prepareStatement(const QSqlDatabase&, const QByteArray&, const QString&, QSqlError* error) const
{
    *error = notRun();
    return false;
}

int StoreBackend::runCommand(const QSqlDatabase&, const QByteArray&, const QVariantList&, QSqlError* error) const
{
    *error = notRun();
    return -1;
}

std::unique_ptr<StoreRows> StoreBackend::runQuery(const QSqlDatabase&, const QByteArray&, const QVariantList&,
                                                  QSqlError* error) const
{
    *error = notRun();
    return nullptr;
}

std::shared_ptr<const StoreBackend> StoreBackend::Configured()
{
    const QString kind = IniHelper::Read(ConfigKeys::DatabaseKind).trimmed();
    if (kind.isEmpty() || kind.compare(QLatin1String("access"), Qt::CaseInsensitive) == 0)
        return FileStore::Make();
    if (kind.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0)
        return ServerStore::Make(ServerSettings::Configured());
    return std::make_shared<Unknown>(kind);
}
