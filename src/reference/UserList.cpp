#include "reference/UserList.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/PasswordHash.h"
#include "core/StringGridModel.h"
#include "reference/NameLists.h"

#include <QSqlQuery>

namespace GlobalHelper {

void LoadUserList(StringGridModel* grid)
{
    QVector<QStringList> rows;
    QSqlQuery query;
    if (ADOHelper::GetQuery(query, QStringLiteral(" select ID, UserName, RealName, Power, Status \n"
                                                  " from tb_User \n"
                                                  " order by ID asc \n"))) {
        while (query.next()) {
            rows.append({QString::number(rows.size() + 1), query.value(0).toString(),
                         query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toString()});
        }
    }
    grid->setRows(std::move(rows));
}

bool InsertUser(const QString& userName, const QString& realName, const QString& password,
                const QString& power, const QString& status)
{
    return ADOHelper::ExecInsert(
        QStringLiteral(" insert into tb_User(UserName, RealName, PWD, Power, Status) \n"
                       " values(?, ?, ?, ?, ?) \n"),
        {userName, realName, PasswordHash::Hash(password), power, status});
}

AddUserResult AddUser(const QString& userName, const QString& realName, const QString& password,
                      const QString& power, const QString& status)
{
    DbTransaction unit(DbTransaction::Lock::Immediate);
    if (!unit.isActive())
        return AddUserResult::Failed;
    if (UserNameExists(userName))
        return AddUserResult::UserNameTaken;
    if (RealNameExists(realName))
        return AddUserResult::RealNameTaken;
    if (!InsertUser(userName, realName, password, power, status) || !unit.commit())
        return AddUserResult::Failed;
    return AddUserResult::Added;
}

bool UpdateUser(const QString& idText, const QString& userName, const QString& realName,
                const QString& password, const QString& power, const QString& status)
{
    qlonglong id = 0;
    if (!IdFromText(idText, &id))
        return false;
    return ADOHelper::ExecUpdate(
        QStringLiteral(" update tb_User \n"
                       " set UserName = ?, RealName = ?, PWD = ?, Power = ?, Status = ? \n"
                       " where ID = ? \n"),
        {userName, realName, PasswordHash::Hash(password), power, status, id});
}

bool DeleteUser(const QString& idText)
{
    return DeleteById(QStringLiteral("tb_User"), idText);
}

bool UserHasPassword(const QString& idText)
{
    qlonglong id = 0;
    if (!IdFromText(idText, &id))
        return false;
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, QStringLiteral(" select PWD \n from tb_User \n where ID = ? \n"), {id}))
        return false;
    return query.next() && !query.value(0).toString().isEmpty();
}

bool UserNameExists(const QString& userName)
{
    return ADOHelper::Exists(QStringLiteral("tb_User"), QStringLiteral("UserName"), userName, true);
}

bool RealNameExists(const QString& realName)
{
    return ADOHelper::Exists(QStringLiteral("tb_User"), QStringLiteral("RealName"), realName, true);
}

bool IsTopAdmin(const QString& userName)
{
    return ADOHelper::LowerAsciiLetters(userName) == QLatin1String("admin");
}

UserRowRights UserRowPermissions(const QString& level, const QString& loggedInName,
                                 const QString& selectedName)
{
    if (level == PowerAdmin) {
        if (IsTopAdmin(loggedInName)) {
            // admin manages everyone but may not demote, disable or delete itself.
            if (IsTopAdmin(selectedName))
                return {false, true, false};
            return {true, true, true};
        }
        if (IsTopAdmin(selectedName))
            return {false, false, false};
        return {true, true, true};
    }
    if (level == PowerUser) {
        if (selectedName == loggedInName)
            return {false, true, false};
        return {false, false, false};
    }
    return {false, false, false};
}

} // namespace GlobalHelper
