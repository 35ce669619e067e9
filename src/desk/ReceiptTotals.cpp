#include "desk/ReceiptTotals.h"

#include "core/ADOHelper.h"
#include "core/Money.h"

#include <QLineEdit>
#include <QTableWidget>

#include <cmath>

namespace GlobalHelper {

namespace {

QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

QString tooLargeMessage(const QString& what)
{
    return what + QStringLiteral("超出范围：金额必须小于 1000000000000（一万亿）元。");
}

} // namespace

bool CalcReceiptTotal(QTableWidget* grid, int row, int column, QLineEdit* totalBox)
{
    if (!grid || !totalBox)
        return false;
    const bool onLine = row >= 0 && row < grid->rowCount();
    const QString quantityText = onLine ? cellText(grid, row, LineColQuantity) : QString();
    const QString priceText = onLine ? cellText(grid, row, LineColPrice) : QString();

    // A lone minus is a negative price on its way in.
    if (priceText == QStringLiteral("-"))
        return true;

    // The line's quantity and price are computed first. When they are refused
    // the line loses its amount: an amount of numbers it no longer shows
    // would be saved as if it were theirs.
    QString newAmount;
    QString refusal;
    const bool recompute = onLine && (column == LineColQuantity || column == LineColPrice) &&
                           !quantityText.isEmpty() && !priceText.isEmpty();
    if (recompute) {
        double quantity = 0;
        double price = 0;
        if (!ParseNumber(quantityText, &quantity)) {
            refusal = NotANumberMessage(quantityText);
        } else if (!ParseNumber(priceText, &price)) {
            refusal = NotANumberMessage(priceText);
        } else {
            // The price counts as the receipt keeps it, in cents.
            const double amount = RoundMoney(price) * quantity;
            if (!std::isfinite(amount) || std::fabs(amount) >= MaxAmount)
                refusal = tooLargeMessage(QStringLiteral("第 %1 行的金额").arg(row + 1));
            else
                newAmount = FormatMoney(amount);
        }
    }

    // The total is the sum of the amounts as shown, already rounded to cents.
    const auto sum = [&](double* total) {
        *total = 0;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString shown = (recompute && r == row) ? newAmount : cellText(grid, r, LineColAmount);
            if (shown.isEmpty())
                continue;
            double amount = 0;
            if (!ParseNumber(shown, &amount)) {
                ADOHelper::ShowErrorBox(NotANumberMessage(shown));
                return false;
            }
            *total += RoundMoney(amount);
        }
        return true;
    };
    double total = 0;
    if (!sum(&total))
        return false;
    if (refusal.isEmpty() && std::fabs(total) >= MaxAmount) {
        refusal = tooLargeMessage(QStringLiteral("收款总额"));
        if (!recompute) {
            ADOHelper::ShowErrorBox(refusal);
            return false;
        }
        newAmount.clear(); // the line that tipped it over gives its amount up
        if (!sum(&total))
            return false;
    }

    if (recompute) {
        QTableWidgetItem* item = grid->item(row, LineColAmount);
        if (!item) {
            item = new QTableWidgetItem();
            grid->setItem(row, LineColAmount, item);
        }
        item->setText(newAmount);
    }
    totalBox->setText(FormatMoney(total));
    if (!refusal.isEmpty()) {
        ADOHelper::ShowErrorBox(refusal);
        return false;
    }
    return true;
}

bool CalcReceiptTotal(QTableWidget* grid, QLineEdit* totalBox)
{
    if (!grid)
        return false;
    return CalcReceiptTotal(grid, grid->currentRow(), grid->currentColumn(), totalBox);
}

} // namespace GlobalHelper
