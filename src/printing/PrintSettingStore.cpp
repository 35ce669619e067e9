#include "printing/PrintSettingStore.h"

#include "core/ADOHelper.h"

#include <QSqlQuery>

namespace PrintSettingStore {

std::optional<Row> Load()
{
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, QStringLiteral(" select * \n"
                                                   " from tb_PrintSetting \n"
                                                   " where id = 1")) ||
        !query.next())
        return std::nullopt;
    Row row;
    row.logo = query.value(QStringLiteral("Logo")).toString();
    row.qrCode = query.value(QStringLiteral("QRCode")).toString();
    row.receiptTitle = query.value(QStringLiteral("ReceiptTitle")).toString();
    row.bottomRemark = query.value(QStringLiteral("BottomRemark")).toString();
    return row;
}

bool Save(const Row& row)
{
    return ADOHelper::ExecUpdate(
        QStringLiteral(" update tb_PrintSetting \n"
                       " set Logo = ?, QRCode = ?, ReceiptTitle = ?, BottomRemark = ? \n"
                       " where id = 1 \n"),
        {row.logo, row.qrCode, row.receiptTitle, row.bottomRemark});
}

} // namespace PrintSettingStore
