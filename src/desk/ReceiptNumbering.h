#pragma once

#include <QString>

// The receipt-number rule of Config.ini: custom prefix + optional date
// (yyMMdd) + running number of fixed width. Read anew at every generation.
namespace GlobalHelper {

// The running number is advanced as a 32-bit integer: this is the largest
// that can still be advanced (to 2147483647, which is then spent).
inline constexpr qint64 MaxBeginNum = 2147483646;

// The number the next new receipt gets; advances nothing. The date part uses
// Clock::Today() when ReceiptNOPreDate reads true (absent, empty or
// unconvertible text means off).
QString GetNextReceiptNO();
// The date part alone (empty when the date prefix is off).
QString ReceiptNODatePart();
// ReceiptNOBeginNum as stored.
QString GetReceiptNOBeginNum();

// Non-empty ASCII digits worth at most MaxBeginNum.
bool IsValidBeginNum(const QString& text);
// The running number after the text: +1, zero-padded to the same width
// ("009" -> "010", "9999999" -> "10000000", "2147483646" -> "2147483647").
// Empty when the text is not a valid running number.
QString NextBeginNum(const QString& text);
// True when the text is a running number that can still be advanced.
inline bool CanAdvanceBeginNum(const QString& text)
{
    return !NextBeginNum(text).isEmpty();
}

// Stores NextBeginNum of the stored running number; false (nothing written)
// when it cannot be advanced or the file cannot be written.
bool IncReceiptNOBeginNum();

// The platform's text-to-Boolean rule: "True"/"False" in any letter case, or
// an integer (non-zero = true). False when the text converts to neither.
bool ReadReceiptNOPreDate(bool* value);
// Same rule on a given text.
bool TextToBool(const QString& text, bool* value);

} // namespace GlobalHelper
