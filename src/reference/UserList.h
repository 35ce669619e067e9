#pragma once

#include <QString>

class StringGridModel;

// Shared operations on tb_User and the rules of who may change which account.
namespace GlobalHelper {

// Lists the accounts oldest first as 序号 / ID / 用户名 / 真实姓名 / 用户权限 / 状态.
// Passwords never leave the store.
void LoadUserList(StringGridModel* grid);

// True when a row was written or removed. The password is stored as its
// hash (an empty password as empty text). An ID text that is no whole number
// is a failure and never reaches the store.
bool InsertUser(const QString& userName, const QString& realName, const QString& password,
                const QString& power, const QString& status);

enum class AddUserResult
{
    Added,
    UserNameTaken,
    RealNameTaken,
    Failed,
};
// 增加 of the user window: refused when the user name, or else the full name,
// is stored (A-Z letter case ignored). The look-ups and the insert are one
// unit of work, so two programs adding the same account store it once.
AddUserResult AddUser(const QString& userName, const QString& realName, const QString& password,
                      const QString& power, const QString& status);
bool UpdateUser(const QString& idText, const QString& userName, const QString& realName,
                const QString& password, const QString& power, const QString& status);
bool DeleteUser(const QString& idText);
// Whether the account has a password stored (false when the ID text is no
// whole number or names no account).
bool UserHasPassword(const QString& idText);

// Whether an account has the user name / full name, ignoring the case of A-Z.
bool UserNameExists(const QString& userName);
bool RealNameExists(const QString& realName);

// "admin" in any letter case: the highest administrator.
bool IsTopAdmin(const QString& userName);

// What the user window lets the logged-in user do with a clicked account.
struct UserRowRights
{
    bool powerAndStatus = false; // the level and status boxes
    bool update = false;         // 修改
    bool remove = false;         // 删除

    bool operator==(const UserRowRights&) const = default;
};

// The rights for the logged-in level and user name over the selected account.
// Names are compared exactly, except that "admin" is recognised in any letter
// case; a level other than "管理员" or "普通用户" grants nothing.
UserRowRights UserRowPermissions(const QString& level, const QString& loggedInName,
                                 const QString& selectedName);

} // namespace GlobalHelper
