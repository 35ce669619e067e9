#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;

// Session values and the operations the windows share. Further shared
// operations of this unit live in the same namespace beside what they serve:
// money in core/Money.h, the name-list editors in reference, receipt numbers
// in desk.
namespace GlobalHelper {

// Set once by the login; read by the permission rules and the title bar.
extern QString CurrentUserName;
extern QString CurrentRealName;
extern QString CurrentPower;
// Loaded by the main window from the settings.
extern QString BackupFolder;

inline const QString PowerAdmin = QStringLiteral("管理员");
inline const QString PowerUser = QStringLiteral("普通用户");
inline const QString StatusValid = QStringLiteral("有效");
inline const QString StatusInvalid = QStringLiteral("失效");

void ClearSession();

// Opens the folder in the desktop's file browser; where nothing can open it
// (no launcher, no file browser) a box names the folder, so that the user
// can go there by hand (at once, or when the desktop has given up).
void OpenFolder(const QString& folder);

// True when the table has a row whose Name equals the name, ignoring the letter case of A-Z.
bool NameExists(const QString& table, const QString& name);

enum class AddResult
{
    Added,
    Exists, // the name is stored already; nothing written
    Failed, // reported by the data layer, or no row written
};

// Runs insert unless NameExists(table, name). The look-up and the insert are
// one unit of work on the store, so a name is stored once even when another
// program adds it at the same moment.
AddResult AddUnlessExists(const QString& table, const QString& name, const std::function<bool()>& insert);

// Only the program's own tb_ table names may reach a statement's text: a
// table name cannot be bound.
bool IsTableName(const QString& table);

// Fills the box with the Name of every row of a name table in the store's
// order and selects the first: the entry boxes of the desk and the filters
// of the statistics read the reference lists through it.
void BindNameCombo(const QString& table, QComboBox* combo);
// The names the line grid offers for 单位 and 明细备注.
QStringList GetProductUnitNames();
QStringList GetRemarkNames();

// Fills the box with the names of the active users, in the store's order, and
// selects the first.
void BindValidUserNames(QComboBox* combo);

struct LoginUser
{
    QString userName;
    QString realName;
    QString power;
};

// Looks up an active user by name (letter case ignored) and checks the
// password (trimmed, compared exactly). True and the stored values on success.
bool CheckLogin(const QString& userName, const QString& password, LoginUser* user);

} // namespace GlobalHelper
