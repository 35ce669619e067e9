#include "reference/NameLists.h"

#include "core/ADOHelper.h"
#include "core/StringGridModel.h"

#include <QGroupBox>
#include <QRegularExpression>
#include <QSqlQuery>

namespace GlobalHelper {

bool IdFromText(const QString& idText, qlonglong* id)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(idText).hasMatch())
        return false;
    bool ok = false;
    const qlonglong value = idText.toLongLong(&ok);
    if (ok && id)
        *id = value;
    return ok;
}

void LoadNameList(const QString& table, StringGridModel* grid, QGroupBox* box)
{
    QVector<QStringList> rows;
    QSqlQuery query;
    if (IsTableName(table) && ADOHelper::GetQuery(query, QStringLiteral(" select ID, Name \n from ") + table +
                                                             QStringLiteral(" \n order by ID desc \n"))) {
        while (query.next()) {
            rows.append(
                {QString::number(rows.size() + 1), query.value(0).toString(), query.value(1).toString()});
        }
    }
    const qsizetype count = rows.size();
    grid->setRows(std::move(rows));
    if (box)
        box->setTitle(QStringLiteral("记录总数: ") + QString::number(count));
}

bool InsertName(const QString& table, const QString& name)
{
    if (!IsTableName(table))
        return false;
    return ADOHelper::ExecInsert(
        QStringLiteral(" insert into ") + table + QStringLiteral("(Name) \n values(?) \n"), {name});
}

AddResult AddName(const QString& table, const QString& name)
{
    return AddUnlessExists(table, name, [&] { return InsertName(table, name); });
}

bool InsertPayUnit(const QString& name, const QString& phone, const QString& address)
{
    return ADOHelper::ExecInsert(QStringLiteral(" insert into tb_PayUnit(Name, Phone, Address) \n"
                                                " values(?, ?, ?) \n"),
                                 {name, phone, address});
}

AddResult AddPayUnit(const QString& name, const QString& phone, const QString& address)
{
    return AddUnlessExists(QStringLiteral("tb_PayUnit"), name,
                           [&] { return InsertPayUnit(name, phone, address); });
}

bool UpdateName(const QString& table, const QString& idText, const QString& name)
{
    qlonglong id = 0;
    if (!IsTableName(table) || !IdFromText(idText, &id))
        return false;
    return ADOHelper::ExecUpdate(QStringLiteral(" update ") + table +
                                     QStringLiteral(" \n set Name = ? \n where ID = ? \n"),
                                 {name, id});
}

bool DeleteById(const QString& table, const QString& idText)
{
    qlonglong id = 0;
    if (!IsTableName(table) || !IdFromText(idText, &id))
        return false;
    return ADOHelper::ExecDelete(
        QStringLiteral(" delete from ") + table + QStringLiteral(" \n where ID = ? \n"), {id});
}

} // namespace GlobalHelper
