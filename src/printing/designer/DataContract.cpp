#include "printing/designer/DataContract.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/Money.h"
#include "printing/ReceiptPrintJob.h"

#include <QSqlQuery>

namespace designer {

const QList<ContractDataset>& DataContract()
{
    static const QList<ContractDataset> contract = {
        {QStringLiteral("frxDsMain"),
         QStringLiteral("收据"),
         {
             {QStringLiteral("ID"), QStringLiteral("编号")},
             {QStringLiteral("ReceiptNO"), QStringLiteral("收据编号")},
             {QStringLiteral("ReceiptDate"), QStringLiteral("开票日期")},
             {QStringLiteral("PayUnit"), QStringLiteral("交款单位")},
             {QStringLiteral("PayUnitPhone"), QStringLiteral("交款单位电话")},
             {QStringLiteral("PayUnitAddress"), QStringLiteral("交款单位地址")},
             {QStringLiteral("PayType"), QStringLiteral("付款方式")},
             {QStringLiteral("Accountant"), QStringLiteral("会计")},
             {QStringLiteral("Payee"), QStringLiteral("收款人")},
             {QStringLiteral("TotalMoney"), QStringLiteral("合计金额")},
             {QStringLiteral("TotalMoneyBig"), QStringLiteral("合计金额（大写）")},
             {QStringLiteral("Remark"), QStringLiteral("收据备注")},
         }},
        {QStringLiteral("frxDsDetail"),
         QStringLiteral("收据明细"),
         {
             {QStringLiteral("ID"), QStringLiteral("编号")},
             {QStringLiteral("index"), QStringLiteral("行序号")},
             {QStringLiteral("ReceiptNO"), QStringLiteral("收据编号")},
             {QStringLiteral("Product"), QStringLiteral("名称及规格")},
             {QStringLiteral("ProUnit"), QStringLiteral("单位")},
             {QStringLiteral("Price"), QStringLiteral("单价")},
             {QStringLiteral("Num"), QStringLiteral("数量")},
             {QStringLiteral("SubTotal"), QStringLiteral("金额")},
             {QStringLiteral("Remark"), QStringLiteral("备注")},
             {QStringLiteral("Money9"), QStringLiteral("金额：百万位")},
             {QStringLiteral("Money8"), QStringLiteral("金额：十万位")},
             {QStringLiteral("Money7"), QStringLiteral("金额：万位")},
             {QStringLiteral("Money6"), QStringLiteral("金额：千位")},
             {QStringLiteral("Money5"), QStringLiteral("金额：百位")},
             {QStringLiteral("Money4"), QStringLiteral("金额：十位")},
             {QStringLiteral("Money3"), QStringLiteral("金额：元位")},
             {QStringLiteral("Money2"), QStringLiteral("金额：角位")},
             {QStringLiteral("Money1"), QStringLiteral("金额：分位")},
         }},
        {QStringLiteral("frxDsSetting"),
         QStringLiteral("打印设置"),
         {
             {QStringLiteral("id"), QStringLiteral("编号")},
             {QStringLiteral("Logo"), QStringLiteral("Logo 图片路径")},
             {QStringLiteral("QRCode"), QStringLiteral("二维码图片路径")},
             {QStringLiteral("ReceiptTitle"), QStringLiteral("收据标题")},
             {QStringLiteral("BottomRemark"), QStringLiteral("下方备注")},
             {QStringLiteral("RightRemark"), QStringLiteral("右侧竖排备注")},
         }},
    };
    return contract;
}

const QList<SpecialValue>& SpecialValues()
{
    static const QList<SpecialValue> values = {
        {QStringLiteral("[Page#]"), QStringLiteral("页码")},
        {QStringLiteral("[TotalPages#]"), QStringLiteral("总页数")},
        {QStringLiteral("[Line#]"), QStringLiteral("明细行号")},
        {QStringLiteral("[Date]"), QStringLiteral("打印日期")},
        {QStringLiteral("[Time]"), QStringLiteral("打印时间")},
    };
    return values;
}

QString FieldExpression(const QString& dataset, const QString& field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
}

namespace {

struct SampleLine
{
    const char16_t* product;
    const char16_t* unit;
    double num;
    double price;
    const char16_t* remark;
};

const SampleLine SampleLines[] = {
    {u"青川黑木耳（特级）", u"斤", 2, 61.25, u""},
    {u"唐家河香菇", u"箱", 3, 128.00, u"礼盒装"},
    {u"七佛贡茶", u"盒", 1, 368.50, u""},
};

void setField(report::ReportDataset& dataset, QVariantList& row, const QString& field, const QVariant& value)
{
    const int i = dataset.fieldIndex(field);
    if (i >= 0)
        row[i] = value;
}

// Money1 … Money9: the places 1, 2, 4, 5 … 10 of the amount text (the point is place 3).
constexpr int DigitPlaces[9] = {1, 2, 4, 5, 6, 7, 8, 9, 10};

} // namespace

void FillSampleReceipt(report::ReportDataset& head, report::ReportDataset& lines)
{
    const QString number = QStringLiteral("示例0001");
    head.rows.clear();
    lines.rows.clear();
    double total = 0;
    int index = 0;
    for (const SampleLine& l : SampleLines) {
        QVariantList row(lines.fields.size());
        const double amount = GlobalHelper::RoundMoney(l.num * l.price);
        const QString amountText = GlobalHelper::FormatMoney(amount);
        total += amount;
        ++index;
        setField(lines, row, QStringLiteral("ID"), index);
        setField(lines, row, QStringLiteral("index"), index);
        setField(lines, row, QStringLiteral("ReceiptNO"), number);
        setField(lines, row, QStringLiteral("Product"), QString::fromUtf16(l.product));
        setField(lines, row, QStringLiteral("ProUnit"), QString::fromUtf16(l.unit));
        setField(lines, row, QStringLiteral("Num"), l.num);
        setField(lines, row, QStringLiteral("Price"), l.price);
        setField(lines, row, QStringLiteral("SubTotal"), amount);
        setField(lines, row, QStringLiteral("Remark"), QString::fromUtf16(l.remark));
        for (int k = 0; k < 9; ++k)
            setField(lines, row, QStringLiteral("Money%1").arg(k + 1),
                     GlobalHelper::GetMoneyDigit(amountText, DigitPlaces[k]));
        lines.rows << row;
    }
    total = GlobalHelper::RoundMoney(total);
    QVariantList row(head.fields.size());
    setField(head, row, QStringLiteral("ID"), 1);
    setField(head, row, QStringLiteral("ReceiptNO"), number);
    setField(head, row, QStringLiteral("ReceiptDate"), Clock::Now());
    setField(head, row, QStringLiteral("PayUnit"), QStringLiteral("青川县示例商贸有限公司"));
    setField(head, row, QStringLiteral("PayUnitPhone"), QStringLiteral("0839-7200000"));
    setField(head, row, QStringLiteral("PayUnitAddress"), QStringLiteral("四川省广元市青川县乔庄镇"));
    setField(head, row, QStringLiteral("PayType"), QStringLiteral("现金"));
    setField(head, row, QStringLiteral("Accountant"), QStringLiteral("王会计"));
    setField(head, row, QStringLiteral("Payee"), QStringLiteral("李收款"));
    setField(head, row, QStringLiteral("TotalMoney"), total);
    setField(head, row, QStringLiteral("TotalMoneyBig"), GlobalHelper::MoneyToCapitals(total));
    setField(head, row, QStringLiteral("Remark"), QStringLiteral("示例数据，仅供预览"));
    head.rows << row;
}

PreviewData ReadPreviewData()
{
    PreviewData data;
    QSqlQuery newest;
    if (!ADOHelper::GetQuery(newest, QStringLiteral(" select ReceiptNO \n from tb_ReceiptMain \n"
                                                    " order by ID desc \n limit 1 \n"))) {
        data.failed = true;
        return data;
    }
    if (newest.next())
        data.receiptNO = newest.value(0).toString();
    newest.finish();
    if (!ReceiptPrintJob::ReadDatasets(data.receiptNO, data.datasets)) {
        data.failed = true;
        return data;
    }
    const int head = report::datasetIndex(data.datasets, u"frxDsMain");
    const int lines = report::datasetIndex(data.datasets, u"frxDsDetail");
    if (head >= 0 && lines >= 0 && data.datasets.at(head).rows.isEmpty()) {
        data.sample = true;
        data.receiptNO.clear();
        FillSampleReceipt(data.datasets[head], data.datasets[lines]);
    }
    return data;
}

} // namespace designer
