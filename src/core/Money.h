#pragma once

#include <QString>

// Money texts, strict number input and the two amount conversions of the
// receipt (capitals and the digit boxes). Pure functions, no store.
namespace GlobalHelper {

// Amounts of 10^12 yuan or more are refused at entry: the capitals end at 千亿.
inline constexpr double MaxAmount = 1e12;
// Typed numbers at or beyond this size are refused outright.
inline constexpr double MaxNumber = 1e15;

// The capitals of an amount that is written 0.00.
inline const QString ZeroCapitals = QStringLiteral("零元零角零分");

// Fixed notation, two decimals, '.', no separators. Rounds half away from zero
// on the shortest decimal text of the value (2.675 -> "2.68", not the binary
// 2.67499...); "-0.00" never appears.
QString FormatMoney(double value);

// The value FormatMoney writes, as a number (what the store keeps).
double RoundMoney(double value);

// Strict number of typed text: optional sign, ASCII digits, optional point and
// digits (".5" and "5." are numbers). Refuses empty text, "-", ".", letters,
// exponents, full-width or Chinese digits, inf/nan and |value| >= MaxNumber.
// The text is trimmed first. *value is left alone on failure.
bool ParseNumber(const QString& text, double* value);

// A typed price as the receipt keeps it: a number with more than two
// decimals rounded to the cent (0.125 -> "0.13"); anything else, a number of
// two decimals or fewer and text that is no number, unchanged.
QString PriceInCents(const QString& typed);

// "'<text>' 不是有效的数字"
QString NotANumberMessage(const QString& text);

// Capitals of the amount: every digit with its unit, zeros included
// (100 -> 壹佰零拾零元零角零分). A negative amount gets one "负" in front of
// the capitals of its absolute value. Empty for |amount| >= MaxAmount or a
// value that is not finite.
QString MoneyToCapitals(double amount);

// The place-th character of the text counted from the right (1 = last), "￥"
// just before the first character, empty beyond it (and for place < 1).
QString GetMoneyDigit(const QString& amountText, int place);

} // namespace GlobalHelper
