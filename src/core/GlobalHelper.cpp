#include "core/GlobalHelper.h"

#include "core/ADOHelper.h"
#include "core/StoreSql.h"
#include "core/PasswordHash.h"
#include "core/UiSeam.h"

#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>

namespace GlobalHelper {

QString CurrentUserName;
QString CurrentRealName;
QString CurrentPower;
QString BackupFolder;

void ClearSession()
{
    CurrentUserName.clear();
    CurrentRealName.clear();
    CurrentPower.clear();
    BackupFolder.clear();
}

void OpenFolder(const QString& folder)
{
    Ui().openFolder(folder, [folder] {
        ADOHelper::ShowHintBox(QStringLiteral("无法打开文件管理器，请手动打开这个文件夹：\r%1")
                                   .arg(QDir::toNativeSeparators(folder)));
    });
}

bool NameExists(const QString& table, const QString& name)
{
    return ADOHelper::Exists(table, QStringLiteral("Name"), name, true);
}

AddResult AddUnlessExists(const QString& table, const QString& name, const std::function<bool()>& insert)
{
    // Taken for writing before the look-up: another program's add of the same
    // name waits here until this one is committed, then finds the name.
    DbTransaction unit(DbTransaction::Lock::Immediate);
    if (!unit.isActive())
        return AddResult::Failed;
    if (NameExists(table, name))
        return AddResult::Exists;
    if (!insert() || !unit.commit())
        return AddResult::Failed;
    return AddResult::Added;
}

bool IsTableName(const QString& table)
{
    static const QRegularExpression pattern(QStringLiteral("^tb_[A-Za-z]+$"));
    return pattern.match(table).hasMatch();
}

void BindNameCombo(const QString& table, QComboBox* combo)
{
    if (!IsTableName(table))
        return;
    ADOHelper::BindComboBox1(combo, QStringLiteral(" select * \n from ") + table + QStringLiteral(" \n"), {},
                             QStringLiteral("Name"));
}

QStringList GetProductUnitNames()
{
    return ADOHelper::GetFieldList(QStringLiteral(" select Name \n from tb_ProductUnit \n"));
}

QStringList GetRemarkNames()
{
    return ADOHelper::GetFieldList(QStringLiteral(" select Name \n from tb_Remark \n"));
}

void BindValidUserNames(QComboBox* combo)
{
    ADOHelper::BindComboBox1(combo, QStringLiteral(" select UserName \n from tb_User \n where Status = ? \n"),
                             {StatusValid}, QStringLiteral("UserName"));
}

bool CheckLogin(const QString& userName, const QString& password, LoginUser* user)
{
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query,
                             QStringLiteral(" select UserName, RealName, Power, PWD \n"
                                            " from tb_User \n"
                                            " where ") +
                                 StoreSql::NoCaseEquals(QStringLiteral("UserName")) +
                                 QStringLiteral(" \n"
                                                " and   Status = ? \n"
                                                " order by ID \n"),
                             {userName, StatusValid}))
        return false;
    const QString entered = password.trimmed();
    while (query.next()) {
        if (!PasswordHash::Verify(query.value(3).toString(), entered))
            continue;
        if (user) {
            user->userName = query.value(0).toString();
            user->realName = query.value(1).toString();
            user->power = query.value(2).toString();
        }
        return true;
    }
    return false;
}

} // namespace GlobalHelper
