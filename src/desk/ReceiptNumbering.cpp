/*
 * Builds receipt numbers from the ini settings: the custom prefix, then yyMMdd of Clock::Today()
 * when ReceiptNOPreDate reads true, then the stored running number. Nothing is cached; each call
 * reads the ini again. Advancing parses the running number as ASCII digits no greater than
 * MaxBeginNum, adds one and pads to the old width.
 */
#include "desk/ReceiptNumbering.h"

#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/IniHelper.h"

namespace GlobalHelper {

bool TextToBool(const QString& text, bool* value)
{
    const QString t = text.trimmed();
    // Words are checked before numbers, and the text is trimmed first, so " 2 " reads as true and
    // " false" as false.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    int number = 0;
    // Empty text is rejected here, before integer parsing is tried.
    if (t.isEmpty() || !IniHelper::ParseIniInteger(t, &number))
        return false;
    *value = number != 0;
    return true;
}

bool ReadReceiptNOPreDate(bool* value)
{
    return TextToBool(IniHelper::Read(ConfigKeys::ReceiptNOPreDate), value);
}

QString ReceiptNODatePart()
{
    bool withDate = false;
    if (!ReadReceiptNOPreDate(&withDate))
        withDate = false; // absent or unreadable: no date prefix
    return withDate ? Clock::Today().toString(QStringLiteral("yyMMdd")) : QString();
}

QString GetNextReceiptNO()
{
    return IniHelper::Read(ConfigKeys::ReceiptNOPreCustom) + ReceiptNODatePart() + GetReceiptNOBeginNum();
}

QString GetReceiptNOBeginNum()
{
    return IniHelper::Read(ConfigKeys::ReceiptNOBeginNum);
}

namespace {

// The value of a text of ASCII digits, or -1 when it is not one or exceeds MaxBeginNum.
qint64 beginNumValue(const QString& text)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
        // Checked after each digit, so a long digit string is rejected before the qint64 can
        // overflow.
        if (value > MaxBeginNum)
            return -1;
    }
    return value;
}

} // namespace

bool IsValidBeginNum(const QString& text)
{
    return beginNumValue(text) >= 0;
}

QString NextBeginNum(const QString& text)
{
    const qint64 value = beginNumValue(text);
    if (value < 0)
        return QString();
    // For example, "0099" is 99, becomes 100 and is padded to "0100"; a value with more digits
    // than the text, such as "99" to "100", widens.
    return QString::number(value + 1).rightJustified(text.size(), QLatin1Char('0'));
}

bool IncReceiptNOBeginNum()
{
    const QString next = NextBeginNum(GetReceiptNOBeginNum());
    // An invalid stored number leaves the ini file unchanged.
    if (next.isEmpty())
        return false;
    return IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, next, IniHelper::Durability::InPlace);
}

} // namespace GlobalHelper
