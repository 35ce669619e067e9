#include "reference/ProductList.h"

#include "core/ADOHelper.h"
#include "core/Money.h"
#include "core/ProductIndex.h"
#include "core/StringGridModel.h"
#include "reference/NameLists.h"

#include <QGroupBox>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

namespace GlobalHelper {

QString PriceText(double price)
{
    return QString::number(price, 'f', 2);
}

namespace {

enum class PriceRead
{
    NotANumber,
    TooLarge,
    InRange,
};

PriceRead readPrice(const QString& text, double* price)
{
    static const QRegularExpression number(QStringLiteral("^-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!number.match(text).hasMatch())
        return PriceRead::NotANumber;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (std::isinf(value))
        return PriceRead::TooLarge; // more digits than a double holds
    if (!ok || !std::isfinite(value))
        return PriceRead::NotANumber;
    if (std::fabs(value) >= MaxAmount)
        return PriceRead::TooLarge;
    *price = value;
    return PriceRead::InRange;
}

} // namespace

bool PriceFromText(const QString& text, double* price)
{
    double value = 0;
    if (readPrice(text, &value) != PriceRead::InRange)
        return false;
    if (price)
        *price = value;
    return true;
}

bool PriceTooLarge(const QString& text)
{
    double value = 0;
    return readPrice(text, &value) == PriceRead::TooLarge;
}

bool PriceKeyAccepted(const QString& boxText, QChar key)
{
    if (key.isDigit() && key.unicode() < 128)
        return true;
    if (key == QLatin1Char('.'))
        return !boxText.contains(QLatin1Char('.'));
    if (key == QLatin1Char('-'))
        return boxText.isEmpty();
    return false;
}

void LoadProductList(StringGridModel* grid, QGroupBox* box)
{
    QVector<QStringList> rows;
    QSqlQuery query;
    if (ADOHelper::GetQuery(query, QStringLiteral(" select ID, Code, Name, Unit, Price, Remark \n"
                                                  " from tb_Product \n"
                                                  " order by ID desc \n"))) {
        while (query.next()) {
            rows.append({QString::number(rows.size() + 1), query.value(0).toString(),
                         query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                         PriceText(query.value(4).toDouble()), query.value(5).toString()});
        }
    }
    const qsizetype count = rows.size();
    grid->setRows(std::move(rows));
    if (box)
        box->setTitle(QStringLiteral("产品列表 （产品总数: ") + QString::number(count) +
                      QStringLiteral(" ）"));
}

bool InsertProduct(const QString& code, const QString& name, const QString& unit, const QString& priceText,
                   const QString& remark)
{
    double price = 0;
    if (!PriceFromText(priceText, &price))
        return false;
    return ADOHelper::ExecInsert(QStringLiteral(" insert into tb_Product(Code, Name, Unit, Price, Remark) \n"
                                                " values(?, ?, ?, ?, ?) \n"),
                                 {code, name, unit, price, remark});
}

AddResult AddProduct(const QString& code, const QString& name, const QString& unit, const QString& priceText,
                     const QString& remark)
{
    return AddUnlessExists(QStringLiteral("tb_Product"), name,
                           [&] { return InsertProduct(code, name, unit, priceText, remark); });
}

bool UpdateProduct(const QString& idText, const QString& code, const QString& name, const QString& unit,
                   const QString& priceText, const QString& remark)
{
    double price = 0;
    qlonglong id = 0;
    if (!PriceFromText(priceText, &price) || !IdFromText(idText, &id))
        return false;
    // The picker's index reads the product again, whatever the outcome.
    ProductIndex::NoteChanged(id);
    return ADOHelper::ExecUpdate(QStringLiteral(" update tb_Product \n"
                                                " set Code = ?, Name = ?, Unit = ?, Price = ?, Remark = ? \n"
                                                " where ID = ? \n"),
                                 {code, name, unit, price, remark, id});
}

bool DeleteProduct(const QString& idText)
{
    qlonglong id = 0;
    if (IdFromText(idText, &id))
        ProductIndex::NoteChanged(id);
    return DeleteById(QStringLiteral("tb_Product"), idText);
}

} // namespace GlobalHelper
