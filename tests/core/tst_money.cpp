/*
 * Checks the money helpers from GlobalHelper: the fixed two-decimal text of FormatMoney, the
 * rounding of typed prices by PriceInCents, the strict reading of ParseNumber, the capital amount
 * text of MoneyToCapitals and the column picking of GetMoneyDigit. Each _data slot lists rows that
 * the slot of the same name fetches and compares. digitColumns feeds FormatMoney's text into
 * GetMoneyDigit, so both must agree on the two-decimal layout.
 */
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/Money.h"

#include <QTest>

using namespace GlobalHelper;

class TstMoney : public QObject
{
    Q_OBJECT

private slots:
    // Rounding is half away from zero on the decimal value as written: 2.675 is held in binary as
    // slightly less than 2.675, so plain rounding of the double would give 2.67, yet the row
    // expects 2.68; 1.005 likewise must give 1.01.
    void formatMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1234.0 << "1234.00";
        QTest::newRow("one decimal") << 1234.5 << "1234.50";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("below half a cent") << 0.004 << "0.00";
        QTest::newRow("half a cent up") << 0.005 << "0.01";
        QTest::newRow("0.125 half away from zero") << 0.125 << "0.13";
        QTest::newRow("2.675 on its decimal value") << 2.675 << "2.68";
        QTest::newRow("1.005 on its decimal value") << 1.005 << "1.01";
        QTest::newRow("negative half") << -0.005 << "-0.01";
        // A negative that rounds to zero prints without its sign, as does -0.0.
        QTest::newRow("negative rounds to zero") << -0.004 << "0.00";
        QTest::newRow("negative zero") << -0.0 << "0.00";
        QTest::newRow("negative") << -12.5 << "-12.50";
        // Rounding 999.995 up carries through every nine into a new digit.
        QTest::newRow("carry through nines") << 999.995 << "1000.00";
        QTest::newRow("product of a cent price") << 3 * 0.1 << "0.30";
        // Neither group separators nor exponent notation may appear, up to 1e14.
        QTest::newRow("no separators") << 1234567.89 << "1234567.89";
        QTest::newRow("largest amount") << 999999999999.99 << "999999999999.99";
        QTest::newRow("no exponent") << 1e14 << "100000000000000.00";
    }
    void formatMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatMoney(value), text);
    }

    // Only a price with more than two decimals changes.
    void priceInCents_data()
    {
        // Rounding follows FormatMoney: "-0.145" goes away from zero to "-0.15". "1.500" counts as
        // three decimals and is rewritten as "1.50" though its value is unchanged, while "12.5" is
        // not padded, and text that is not a number comes back untouched.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("three decimals") << "0.125"
                                        << "0.13";
        QTest::newRow("four decimals, down") << "2.0049"
                                             << "2.00";
        QTest::newRow("negative") << "-0.145"
                                  << "-0.15";
        QTest::newRow("trailing zeros") << "1.500"
                                        << "1.50";
        QTest::newRow("blanks around") << " 0.125 "
                                       << "0.13";
        QTest::newRow("two decimals as typed") << "12.5"
                                               << "12.5";
        QTest::newRow("whole as typed") << "3"
                                        << "3";
        QTest::newRow("no number as typed") << "1.2.345"
                                            << "1.2.345";
        QTest::newRow("minus alone as typed") << "-"
                                              << "-";
        QTest::newRow("empty") << ""
                               << "";
    }
    void priceInCents()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(PriceInCents(typed), kept);
    }

    // Accepted: an optional sign, ASCII digits with at most one point that may lead or trail but
    // not stand alone, blanks around, and values below 10^15, the limit itself failing. Refused:
    // exponents of any size, inf and nan, separators, hex, inner blanks, doubled signs and
    // non-ASCII digits such as Chinese or full-width ones.
    void parseNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "3" << true << 3.0;
        QTest::newRow("decimal") << "12.50" << true << 12.5;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("negative") << "-2.5" << true << -2.5;
        QTest::newRow("plus sign") << "+7" << true << 7.0;
        QTest::newRow("blanks trimmed") << "  42 " << true << 42.0;
        QTest::newRow("just below the limit") << "999999999999999" << true << 999999999999999.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("minus alone") << "-" << false << 0.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("digits and letters") << "12a" << false << 0.0;
        QTest::newRow("exponent") << "1e400" << false << 0.0;
        QTest::newRow("small exponent") << "1e3" << false << 0.0;
        QTest::newRow("60 digits") << QString(60, QLatin1Char('9')) << false << 0.0;
        QTest::newRow("the limit itself") << "1000000000000000" << false << 0.0;
        QTest::newRow("Chinese digits") << "三" << false << 0.0;
        QTest::newRow("capital Chinese digits") << "壹佰" << false << 0.0;
        QTest::newRow("full-width digits") << "１２" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("thousands separator") << "1,234" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("sign twice") << "--1" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
        QTest::newRow("inner blank") << "1 2" << false << 0.0;
    }
    void parseNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // A sentinel that no row expects, so the failure branch can tell whether ParseNumber wrote
        // through the pointer.
        double parsed = -777;
        QCOMPARE(ParseNumber(text, &parsed), ok);
        if (ok)
            QCOMPARE(parsed, value);
        else
            QCOMPARE(parsed, -777.0); // untouched on failure
    }

    void notANumberMessageQuotesTheText()
    {
        // The text is quoted as given, even when it is a well-formed exponent that ParseNumber
        // refuses.
        QCOMPARE(NotANumberMessage(QStringLiteral("1e400")), QStringLiteral("'1e400' 不是有效的数字"));
    }

    // Every place from the highest non-zero digit down to 分 is written, zeros included with their
    // units (100 gives 壹佰零拾零元零角零分). Amounts are rounded first, so anything reaching 10^12 in
    // either sign gives an empty string, and a negative that rounds to zero gets no 负.
    void capitals_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("zero") << 0.0 << "零元零角零分";
        QTest::newRow("below a cent") << 0.004 << "零元零角零分";
        QTest::newRow("half") << 0.5 << "零元伍角零分";
        QTest::newRow("ten") << 10.0 << "壹拾零元零角零分";
        QTest::newRow("hundred, zeros kept") << 100.0 << "壹佰零拾零元零角零分";
        QTest::newRow("1005 with 千") << 1005.0 << "壹千零佰零拾伍元零角零分";
        QTest::newRow("worked example") << 1234.56 << "壹千贰佰叁拾肆元伍角陆分";
        QTest::newRow("millions") << 1234567.89 << "壹佰贰拾叁万肆千伍佰陆拾柒元捌角玖分";
        // The units repeat under 亿: after 壹亿 come eight zero places through 元.
        QTest::newRow("one 亿") << 100000000.0 << "壹亿零千零佰零拾零万零千零佰零拾零元零角零分";
        QTest::newRow("ten 亿 with 十") << 1000000000.0 << "壹十零亿零千零佰零拾零万零千零佰零拾零元零角零分";
        QTest::newRow("largest amount")
            << 999999999999.99 << "玖千玖佰玖十玖亿玖千玖佰玖拾玖万玖千玖佰玖拾玖元玖角玖分";
        QTest::newRow("rounded half away") << 2.675 << "贰元陆角捌分";
        QTest::newRow("negative, one 负") << -12.5 << "负壹拾贰元伍角零分";
        QTest::newRow("negative below a cent") << -0.004 << "零元零角零分";
        QTest::newRow("10^12 refused") << 1e12 << "";
        // 999999999999.996 rounds to 10^12, so it is refused although the value itself is below
        // the limit.
        QTest::newRow("rounds up to 10^12") << 999999999999.996 << "";
        QTest::newRow("negative 10^12 refused") << -1e12 << "";
    }
    void capitals()
    {
        QFETCH(double, amount);
        QFETCH(QString, capitals);
        QCOMPARE(MoneyToCapitals(amount), capitals);
    }

    void capitalsUseTheUnusualUnitForms()
    {
        // 千 (U+5343) for thousands and 十 (U+5341) for ten 亿; 拾 (U+62FE) only at places 1 and 5.
        const QString text = MoneyToCapitals(1010101010.0);
        // 1010101010 reads 壹十零亿壹千零佰壹拾零万壹千零佰壹拾零元零角零分, giving no 仟, one 十 and two 拾.
        QVERIFY(!text.contains(QChar(0x4EDF))); // 仟
        QCOMPARE(text.count(QChar(0x5341)), 1);
        QCOMPARE(text.count(QChar(0x62FE)), 2);
        // ZeroCapitals has to stay equal to what MoneyToCapitals writes for zero.
        QCOMPARE(ZeroCapitals, MoneyToCapitals(0));
    }

    // GetMoneyDigit counts places from the right end of the text starting at 1; the place just
    // past the left end yields ￥ and places beyond it yield empty text. For "1234.56", place 3 is
    // the point, place 8 is ￥ and places 9 and 10 are empty; a minus sign is picked like any
    // character.
    void digitColumns_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QStringList>("columns"); // Money1 .. Money9
        QTest::newRow("worked example") << 1234.56 << QStringList{"6", "5", "4", "3", "2", "1", "￥", "", ""};
        QTest::newRow("zero") << 0.0 << QStringList{"0", "0", "0", "￥", "", "", "", "", ""};
        QTest::newRow("seven integer digits, no yuan sign")
            << 1234567.89 << QStringList{"9", "8", "7", "6", "5", "4", "3", "2", "1"};
        QTest::newRow("six integer digits, sign in Money9")
            << 123456.78 << QStringList{"8", "7", "6", "5", "4", "3", "2", "1", "￥"};
        // "87654321.00" has eleven characters, so its leading 8 at place 11 falls outside the nine
        // columns.
        QTest::newRow("eight integer digits keep the last seven")
            << 87654321.0 << QStringList{"0", "0", "1", "2", "3", "4", "5", "6", "7"};
        QTest::newRow("negative picked as text")
            << -12.5 << QStringList{"0", "5", "2", "1", "-", "￥", "", "", ""};
    }
    void digitColumns()
    {
        QFETCH(double, amount);
        QFETCH(QStringList, columns);
        // Place 3 is the point in every two-decimal text, so the nine columns take places 1, 2 and
        // 4 to 10.
        const int places[9] = {1, 2, 4, 5, 6, 7, 8, 9, 10};
        const QString text = FormatMoney(amount);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(GetMoneyDigit(text, places[i]), columns.at(i));
    }

    void moneyDigitOutsideTheText()
    {
        // Places below 1 give empty text; an empty text still has ￥ at place 1, the place just
        // past its end.
        QCOMPARE(GetMoneyDigit(QStringLiteral("1.00"), 0), QString());
        QCOMPARE(GetMoneyDigit(QStringLiteral("1.00"), -3), QString());
        QCOMPARE(GetMoneyDigit(QStringLiteral("1.00"), 3), QStringLiteral("."));
        QCOMPARE(GetMoneyDigit(QString(), 1), QStringLiteral("￥"));
    }
};

KPB_REGISTER_TEST(TstMoney);
#include "tst_money.moc"
