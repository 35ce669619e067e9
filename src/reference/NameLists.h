#pragma once

#include "core/GlobalHelper.h"

#include <QString>
#include <QStringList>

class QGroupBox;
class StringGridModel;

// The editors' operations on the plain name tables (tb_PayType, tb_Accountant,
// tb_Payee, tb_Remark, tb_ProductUnit) and on tb_PayUnit's names. Reading the
// names into the boxes of other windows is core's (GlobalHelper.h).
namespace GlobalHelper {

// Lists the table newest first as 序号 / ID / Name and sets the group box
// caption to "记录总数: " + the number of rows.
void LoadNameList(const QString& table, StringGridModel* grid, QGroupBox* box);

// True when a row was written or removed. The ID is the text of the grid's
// hidden ID column; a text that is no whole number is a failure and never
// reaches the store.
bool InsertName(const QString& table, const QString& name);
// 增加 of a name-list editor: the name unless it is stored (A-Z letter case ignored).
AddResult AddName(const QString& table, const QString& name);
// The same for a paying party with its phone and address.
bool InsertPayUnit(const QString& name, const QString& phone, const QString& address);
AddResult AddPayUnit(const QString& name, const QString& phone, const QString& address);
bool UpdateName(const QString& table, const QString& idText, const QString& name);
bool DeleteById(const QString& table, const QString& idText);

// The row key held in an ID text; false when the text is no whole number.
bool IdFromText(const QString& idText, qlonglong* id);

} // namespace GlobalHelper
