#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// Shared operations on the plain name tables (tb_PayType, tb_Accountant,
// tb_Payee, tb_Remark, tb_ProductUnit) and on tb_PayUnit's names.
namespace GlobalHelper {

// Fills the box with the Name of every row in the store's order and selects the first.
void BindNameCombo(const QString& table, QComboBox* combo);

QStringList GetProductUnitNames();
QStringList GetRemarkNames();

} // namespace GlobalHelper
