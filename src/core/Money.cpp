#include "core/Money.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>

namespace GlobalHelper {

namespace {

const QString Digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Units from place -2 (分) to place 11; the thousands are 千 and ten 亿 is 十.
const QString Units = QStringLiteral("分角元拾佰千万拾佰千亿十佰千");

// Absolute value rounded half away from zero on its shortest decimal text,
// as integer digits and two decimals ("1234.50").
std::string roundedAbsolute(double value)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
    std::string whole = text;
    std::string fraction;
    if (const auto point = text.find('.'); point != std::string::npos) {
        whole = text.substr(0, point);
        fraction = text.substr(point + 1);
    }
    const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
    fraction.resize(2, '0');
    std::string digits = whole + fraction;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits.insert(digits.begin(), '1');
    }
    return digits.substr(0, digits.size() - 2) + '.' + digits.substr(digits.size() - 2);
}

} // namespace

QString FormatMoney(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    const std::string text = roundedAbsolute(value);
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    return QString::fromLatin1((value < 0 && !zero) ? "-" + text : text);
}

double RoundMoney(double value)
{
    return FormatMoney(value).toDouble();
}

bool ParseNumber(const QString& text, double* value)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok); // the C locale: '.' and no group separators
    if (!ok || !std::isfinite(v) || std::fabs(v) >= MaxNumber)
        return false;
    if (value)
        *value = v;
    return true;
}

QString PriceInCents(const QString& typed)
{
    const QString t = typed.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    double value = 0;
    if (point < 0 || t.size() - point - 1 <= 2 || !ParseNumber(t, &value))
        return typed;
    return FormatMoney(value);
}

QString NotANumberMessage(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的数字").arg(text);
}

QString MoneyToCapitals(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= MaxAmount)
        return QString();
    const QString t = FormatMoney(std::fabs(amount));
    QString result;
    int place = -2;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.'))
            continue;
        if (place > 11) // rounding reached 10^12
            return QString();
        result.prepend(Digits.at(c.digitValue()) + QString(Units.at(place + 2)));
        ++place;
    }
    if (FormatMoney(amount).startsWith(QLatin1Char('-')))
        result.prepend(QStringLiteral("负"));
    return result;
}

QString GetMoneyDigit(const QString& amountText, int place)
{
    const qsizetype length = amountText.size();
    if (place < 1)
        return QString();
    if (place <= length)
        return QString(amountText.at(length - place));
    if (place == length + 1)
        return QStringLiteral("￥");
    return QString();
}

} // namespace GlobalHelper
