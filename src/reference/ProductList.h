#pragma once

#include "core/GlobalHelper.h"

#include <QChar>
#include <QString>

class QGroupBox;
class StringGridModel;

// Shared operations on tb_Product.
namespace GlobalHelper {

// A price as the lists show it: fixed notation, two decimals, a point.
QString PriceText(double price);

// The number in a typed price: optional minus, digits, at most one point and
// at least one digit, less than 10^12 either way. False for a lone "-" or ".",
// for a price of 10^12 or more and for anything else.
bool PriceFromText(const QString& text, double* price);
// A price that is a number but of 10^12 or more: as on a receipt line, where
// the amount in capitals ends below 10^12, it is refused.
bool PriceTooLarge(const QString& text);

// The key filter of the price box: whether a typed character may join the
// box's current text. Only digits, the point and the minus sign are taken; a
// second point never; a minus sign only into an empty box.
bool PriceKeyAccepted(const QString& boxText, QChar key);

// Lists the products newest first as 序号 / ID / 助记码 / 产品名称 / 单位 /
// 单价 / 备注 and sets the caption "产品列表 （产品总数: n ）".
void LoadProductList(StringGridModel* grid, QGroupBox* box);

// True when a row was written or removed. A price text that is no number, or
// an ID text that is no whole number, is a failure and never reaches the store.
bool InsertProduct(const QString& code, const QString& name, const QString& unit, const QString& priceText,
                   const QString& remark);
// 增加: the product unless its name is stored (A-Z letter case ignored).
AddResult AddProduct(const QString& code, const QString& name, const QString& unit, const QString& priceText,
                     const QString& remark);
bool UpdateProduct(const QString& idText, const QString& code, const QString& name, const QString& unit,
                   const QString& priceText, const QString& remark);
bool DeleteProduct(const QString& idText);

} // namespace GlobalHelper
