#include "reference/NameLists.h"

#include "core/ADOHelper.h"

#include <QComboBox>
#include <QRegularExpression>

namespace GlobalHelper {

namespace {
bool isTableName(const QString& table)
{
    static const QRegularExpression pattern(QStringLiteral("^tb_[A-Za-z]+$"));
    return pattern.match(table).hasMatch();
}
} // namespace

void BindNameCombo(const QString& table, QComboBox* combo)
{
    if (!isTableName(table))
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

} // namespace GlobalHelper
