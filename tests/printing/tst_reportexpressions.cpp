/*
 * Tests the report expression language, from compiling and evaluating single expressions up to the
 * expressions inside the bands of a prepared report. Helpers build a fixed receipt dataset list, a
 * variable list and an evaluation context whose page, line and clock are frozen, so every row can
 * compare exact text. Each expression is compiled against a scope of datasets, variables and an
 * optional aggregate registry. It is then evaluated against a context that points at the datasets
 * and holds one current row index per dataset. The band tests generate a small template XML, parse
 * it, prepare it, and collect the printed texts by band role.
 */
#include "TestRegistry.h"

#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportAggregates.h"
#include "printing/report/ReportEvaluator.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportFormat.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportXml.h"

#include <QFile>
#include <QTest>

using namespace report;

namespace {

// Builds three datasets in a fixed order: main, detail and setting. The row lists passed to
// contextFor use the same order, so index 1 is always the frxDsDetail row. `lines` sets how many
// detail rows are made; aggregatesInBands and fixtureTemplate ask for 10.
DatasetList receiptData(int lines = 3)
{
    // One receipt row. Its empty Remark is what the "empty + text" and "= ''" rows rely on. Its
    // TotalMoney of 1234.5 is above 1000, which is why IIF picks the first branch.
    ReportDataset main{QStringLiteral("frxDsMain"),
                       {QStringLiteral("ReceiptNO"), QStringLiteral("TotalMoney"),
                        QStringLiteral("ReceiptDate"), QStringLiteral("PayType"), QStringLiteral("Remark")},
                       {{QStringLiteral("S0001"), 1234.5, QStringLiteral("2016-07-06 14:05:09"),
                         QStringLiteral("现金"), QString()}}};
    // Columns only here; the loop below fills the rows.
    ReportDataset detail{QStringLiteral("frxDsDetail"),
                         {QStringLiteral("Product"), QStringLiteral("ProUnit"), QStringLiteral("Num"),
                          QStringLiteral("Price"), QStringLiteral("SubTotal"), QStringLiteral("ReceiptDate")},
                         {}};
    // The products are deliberately not in order. Row i takes products[(i - 1) % 3], giving b, a,
    // c, b, …, so MIN and MAX of Product differ from the first and last rows: MAX over three rows
    // is c, while row 0 alone gives b.
    const QStringList products{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
    // Row i has Num 2, Price i/2 and SubTotal i, so Num * Price equals SubTotal (for i = 3, 2 ×
    // 1.5 = 3). Its day is i % 9 + 1, a single digit after "0": i = 1 gives 2016-07-02, i = 9
    // gives 2016-07-01 and i = 10 gives 2016-07-02 again.
    for (int i = 1; i <= lines; ++i)
        detail.rows << QVariantList{products.value((i - 1) % 3),
                                    QStringLiteral("斤"),
                                    2.0,
                                    i / 2.0,
                                    double(i),
                                    QStringLiteral("2016-07-0%1 08:00:00").arg(i % 9 + 1)};
    // A third dataset with a single row, matching the three-entry row lists used by every
    // evaluation here.
    ReportDataset setting{
        QStringLiteral("frxDsSetting"), {QStringLiteral("ReceiptTitle")}, {{QStringLiteral("收 款 收 据")}}};
    return {main, detail, setting};
}

// Each variable holds expression text, not a value. Texts must therefore be quoted ('…') to print
// as text, and a value of 8 is the number 8. The list also holds the failure cases: an empty
// expression, a self-reference, a two-variable cycle and a reference to a missing field.
VariableList receiptVariables()
{
    VariableList v;
    // Worked values for the expression rows: 含税 is 1234.5 × 1.13 = 1394.985, and 税额 is 1394.985 −
    // 1234.5 = 160.485. These show a variable's value being computed through another variable and
    // a field.
    v.items = {
        {QStringLiteral("店名"), QStringLiteral("'青川五金'")},
        {QStringLiteral("Shop name"), QStringLiteral("'Qingchuan'")},
        {QStringLiteral("含税"), QStringLiteral("<frxDsMain.\"TotalMoney\"> * 1.13")},
        {QStringLiteral("税额"), QStringLiteral("<含税> - <frxDsMain.\"TotalMoney\">")},
        {QStringLiteral("数字"), QStringLiteral("8")},
        {QStringLiteral("空"), QString()},
        {QStringLiteral("循环"), QStringLiteral("<循环> + 1")},
        {QStringLiteral("甲"), QStringLiteral("<乙>")},
        {QStringLiteral("乙"), QStringLiteral("<甲>")},
        {QStringLiteral("坏"), QStringLiteral("<frxDsMain.\"Nope\">")},
    };
    return v;
}

// The context stores only pointers to `data` and `rows`, so both must outlive every evaluation
// made with it. Each caller keeps them as locals in the same scope for that reason.
EvalContext contextFor(const DatasetList& data, const QList<int>& rows)
{
    EvalContext context;
    context.datasets = &data;
    context.rows = &rows;
    // Page, line and clock are fixed so that Page#, Line#, Now, Date and Time print the values
    // listed in expressions_data. For example, Date + 1 gives 2020-01-03.
    context.page = 2;
    context.line = 3;
    context.now = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
    return context;
}

// The expression prints `printed` on the first row of receiptData(), and
// fails for a reason that contains `error` (none when it is empty).
void checkEvaluation(const QString& expression, const VariableList& variables, const QString& printed,
                     const QString& error)
{
    // A fresh dataset list per call, so a row that mutates nothing still cannot see the state of
    // an earlier row.
    const DatasetList data = receiptData();
    // No aggregate registry and owner band -1. Because of this, any SUM, COUNT and the like here
    // must fail with the "aggregate without a registry" reason.
    const CompileScope scope{&data, &variables, nullptr, -1, false};
    QString reason;
    // A compile failure leaves `e` null with its reason in `reason`. The same string then receives
    // any evaluation failure, so one check below covers both stages.
    const Expression e = Expression::compile(expression, scope, &reason);
    // Row 0 of each of the three datasets is current.
    const QList<int> rows{0, 0, 0};
    // A null expression prints the empty string, so every failing row expects "" as its printed
    // text.
    const QString text = e.isNull() ? QString() : PlainText(e.evaluate(contextFor(data, rows), &reason));
    QCOMPARE(text, printed);
    // An empty expected error means any reason at all fails the row. Otherwise the check is a
    // substring match, so a row names only the distinctive part of the reason.
    if (error.isEmpty())
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
    else
        QVERIFY2(reason.contains(error), qPrintable(reason));
}

// Band heights in the generated XML are written in pixels, converted from millimetres. Tops and
// page sizes are written as plain numbers.
QString px(double mm)
{
    return formatNumber(mmToPx(mm));
}

// A page 101 mm high with 5 mm margins: a 10 mm title, 10 mm rows of
// frxDsDetail, a 10 mm footer and summary, a 10 mm page footer; 7 rows fit
// on the first page, 8 on the next. Each band holds one memo.
QByteArray bandsTemplate(const QString& title, const QString& row, const QString& footer,
                         const QString& summary, const QString& pageFooter)
{
    // Each band holds one memo named "mm" plus the band name, 300 wide and 20 high, filling the
    // band's 10 mm height. `extra` carries attributes such as the data band's DataSet binding.
    auto band = [](const QString& kind, const QString& name, int top, const QString& text,
                   const QString& extra = QString()) {
        // The memo text is HTML-escaped. Without that, quotes and angle brackets in expressions
        // such as <frxDsMain."X"> would break the XML attribute.
        return QStringLiteral("<%1 Name=\"%2\" Height=\"%3\" Top=\"%4\" Width=\"340\" %5>"
                              "<TfrxMemoView Name=\"mm%2\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"20\" "
                              "Text=\"%6\"/></%1>")
            .arg(kind, name, px(10), QString::number(top), extra, text.toHtmlEscaped());
    };
    // Layout arithmetic: 101 − 2 × 5 leaves 91 mm. The first page loses 10 mm to the title and 10
    // mm to the page footer, leaving 71 mm for seven 10 mm rows. Later pages lose only the page
    // footer, leaving 81 mm for eight rows. With 10 rows, page 2 holds rows 8–10 plus footer and
    // summary (50 mm). The band Tops 10 … 400 only order the bands.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
               "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"101\" LeftMargin=\"5\" "
               "RightMargin=\"5\" TopMargin=\"5\" BottomMargin=\"5\">%1%2%3%4%5</TfrxReportPage>"
               "</TfrxReport>")
        .arg(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title"), 10, title),
             band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, row,
                  QStringLiteral("DataSet=\"frxDsDetail\" DataSetName=\"frxDsDetail\"")),
             band(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 200, footer),
             band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 300, summary),
             band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 400, pageFooter))
        .toUtf8();
}

// On a parse error this only warns and still returns the report. A broken template then shows up
// as wrong page counts or texts in the caller's checks.
ReportTemplate parse(const QByteArray& bytes)
{
    const TemplateLoad load = ParseTemplate(bytes, QStringLiteral("fixture.fr3"));
    if (!load.ok())
        qWarning("%s", qPrintable(load.error));
    return load.report;
}

// The texts printed by the bands of one role, through the document.
QStringList textsOf(const PreparedDocument& d, BandRole role)
{
    QStringList texts;
    for (const PreparedPage& page : d.pages) {
        for (const PreparedItem& item : page.items) {
            // `item.band` indexes the bands of the same page, so roles are looked up page by page.
            // Texts come out in page order and then in item order.
            if (page.bands.at(item.band).role == role)
                texts << item.text;
        }
    }
    return texts;
}

// Both ends are inclusive: numbers(1, 10) gives "1" … "10", the per-row SubTotals of a ten-row
// report.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

} // namespace

// Qt test class. Each `_data` slot fills a table, and the slot of the same name runs once per row.
class TstReportExpressions : public QObject
{
    Q_OBJECT
private slots:
    // Every operator, function, name and error of the language, one value
    // or one reason each. The current row has ReceiptNO S0001, TotalMoney
    // 1234.5 and ReceiptDate 2016-07-06 14:05:09; page 2, line 3, and now
    // is 2020-01-02 03:04:05.
    void expressions_data()
    {
        // "printed" is the plain text of the result; it is empty whenever compiling or evaluating
        // fails.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("error"); // a part of the reason; empty: none

        // `none` stands for "no error" in the last column, and for "no text" where it fills the
        // printed column.
        const QString none;
        // Data, constants and the engine's own values.
        QTest::newRow("field in angle brackets") << "<frxDsMain.\"ReceiptNO\">"
                                                 << "S0001" << none;
        QTest::newRow("field bare") << "frxDsMain.\"ReceiptNO\""
                                    << "S0001" << none;
        // Dataset and field names match without regard to case and without quotes, both in the
        // bare form and inside angle brackets.
        QTest::newRow("field bare, no quotes, any case") << "FRXDSMAIN.receiptno"
                                                         << "S0001" << none;
        QTest::newRow("field in angle brackets, any case") << "<frxdsmain.\"RECEIPTNO\">"
                                                           << "S0001" << none;
        QTest::newRow("number") << "3.5"
                                << "3.5" << none;
        QTest::newRow("exponent") << "1e3"
                                  << "1000" << none;
        QTest::newRow("quoted text") << "'it''s'"
                                     << "it's" << none;
        // A # followed by a number inserts the character with that code, joined to the quoted
        // texts next to it: 'a', #65 and 'b' make "aAb".
        QTest::newRow("character codes") << "'a'#65'b'"
                                         << "aAb" << none;
        // The square-bracket form belongs to memo texts. Given as a whole expression it is
        // rejected, so the printed column is `none` and the reason is checked instead.
        QTest::newRow("Page#") << "[Page#]" << none << "不是表达式";
        QTest::newRow("Page# bare") << "Page#"
                                    << "2" << none;
        QTest::newRow("<Line#>") << "<Line#>"
                                 << "3" << none;
        QTest::newRow("Line") << "line"
                              << "3" << none;
        // The value is the TotalPagesMark placeholder text rather than a number, because the page
        // count is not known while a single expression is evaluated.
        QTest::newRow("TotalPages# waits for the count")
            << "<TotalPages#>" << QString(TotalPagesMark) << none;
        QTest::newRow("Now") << "Now"
                             << "2020-01-02 03:04:05" << none;
        QTest::newRow("Date") << "Date"
                              << "2020-01-02" << none;
        QTest::newRow("Date()") << "date()"
                                << "2020-01-02" << none;
        QTest::newRow("Time") << "Time"
                              << "03:04:05" << none;
        // Boolean results print as True or False whatever case the source used.
        QTest::newRow("True") << "TRUE"
                              << "True" << none;

        // Operators, with Pascal's precedence.
        QTest::newRow("* before +") << "1 + 2 * 3"
                                    << "7" << none;
        QTest::newRow("parentheses") << "(1 + 2) * 3"
                                     << "9" << none;
        // Unary minus binds tighter than *: -2 * -(1 − 4) is -2 × 3 = -6.
        QTest::newRow("unary minus") << "-2 * -(1 - 4)"
                                     << "-6" << none;
        QTest::newRow("division") << "10 / 4"
                                  << "2.5" << none;
        // div is whole-number division (7 div 2 = 3), unlike / which gives 2.5 for 10 / 4.
        QTest::newRow("div") << "7 div 2"
                             << "3" << none;
        QTest::newRow("mod") << "7 MOD 3"
                             << "1" << none;
        QTest::newRow("text + text") << "'收' + '据'"
                                     << "收据" << none;
        QTest::newRow("text + number") << "'No.' + 5"
                                       << "No.5" << none;
        // With + and one side a number, a numeric text is read as a number: '3' + 4 is 7. With
        // both sides text, the texts are joined instead ('3' + '4' is "34").
        QTest::newRow("number + numeric text") << "'3' + 4"
                                               << "7" << none;
        QTest::newRow("numeric texts join") << "'3' + '4'"
                                            << "34" << none;
        QTest::newRow("field arithmetic") << "<frxDsMain.\"TotalMoney\"> * 2 - 0.5"
                                          << "2468.5" << none;
        // In binary doubles 0.1 + 0.2 is slightly above 0.3. The printed text must still be
        // exactly 0.3.
        QTest::newRow("sum that binary floats spoil") << "0.1 + 0.2"
                                                      << "0.3" << none;
        // An empty field acts as empty text, so adding 'x' gives "x" rather than a failure.
        QTest::newRow("empty + text") << "<frxDsMain.\"Remark\"> + 'x'"
                                      << "x" << none;
        QTest::newRow("date + days") << "Date + 1"
                                     << "2020-01-03" << none;
        QTest::newRow("= is lowest") << "1 + 2 = 3"
                                     << "True" << none;
        QTest::newRow("<>") << "1 <> 1"
                            << "False" << none;
        QTest::newRow("< and <=") << "(2 < 3) and (3 <= 3)"
                                  << "True" << none;
        QTest::newRow("> and >=") << "(2 > 3) or (2 >= 3)"
                                  << "False" << none;
        QTest::newRow("texts compare") << "'b' > 'a'"
                                       << "True" << none;
        // Numeric text against a number compares as numbers: 10 > 9 is True, whereas as texts "10"
        // sorts before "9".
        QTest::newRow("number and numeric text compare") << "'10' > 9"
                                                         << "True" << none;
        QTest::newRow("stored date against a text") << "<frxDsMain.\"ReceiptDate\"> < '2016-12-31'"
                                                    << "True" << none;
        QTest::newRow("moment against a moment") << "Now > Date"
                                                 << "True" << none;
        QTest::newRow("not, any case") << "NOT (1 = 1) Or True"
                                       << "True" << none;
        // The right side would fail with division by zero. Getting False with no reason shows that
        // and skips it once the left side is false.
        QTest::newRow("and stops early") << "(1 > 2) and (1 / 0 > 1)"
                                         << "False" << none;
        // On two whole numbers, and works bit by bit: 6 is 110 and 3 is 011 in binary, giving 010,
        // which is 2.
        QTest::newRow("and on whole numbers") << "6 and 3"
                                              << "2" << none;
        QTest::newRow("xor") << "True xor False"
                             << "True" << none;
        QTest::newRow("word operator inside a name") << "<frxDsMain.\"Remark\"> = ''"
                                                     << "True" << none;

        // Functions, names in any case.
        QTest::newRow("IIF") << "IIF(<frxDsMain.\"TotalMoney\"> > 1000, '大额', '小额')"
                             << "大额" << none;
        // Only the chosen branch is evaluated. The untaken 1 / 0 raises no division-by-zero
        // reason.
        QTest::newRow("IIF computes one side only") << "iif(1 > 2, 1 / 0, 'ok')"
                                                    << "ok" << none;
        // A text that reads True counts as a condition. A text such as 'x' does not; see
        // "condition that is no truth" below.
        QTest::newRow("IIF on a text condition") << "IIF('True', 1, 2)"
                                                 << "1" << none;
        QTest::newRow("Copy") << "Copy('青川开票宝', 3, 2)"
                              << "开票" << none;
        // Copy is 1-based. A start of 0 is treated like 1, so two characters from 'abc' give "ab";
        // Copy('青川开票宝', 3, 2) takes the third and fourth characters.
        QTest::newRow("Copy from 0") << "copy('abc', 0, 2)"
                                     << "ab" << none;
        // The count is far beyond a 32-bit integer, yet the result is clipped to what remains
        // after the start: "bc".
        QTest::newRow("Copy a huge count") << "Copy('abc', 2, 100000000000000)"
                                           << "bc" << none;
        QTest::newRow("Copy past the end") << "Copy('abc', 5, 1)"
                                           << "" << none;
        QTest::newRow("Copy a negative count") << "Copy('abc', 1, -1)"
                                               << "" << none;
        QTest::newRow("Copy of a number") << "Copy(12345, 2, 3)"
                                          << "234" << none;
        QTest::newRow("Length") << "Length('青川 ')"
                                << "3" << none;
        QTest::newRow("Trim") << "'[' + Trim('  a b  ') + ']'"
                              << "[a b]" << none;
        QTest::newRow("UpperCase") << "UpperCase('abc' + frxDsMain.ReceiptNO)"
                                   << "ABCS0001" << none;
        QTest::newRow("LowerCase") << "LOWERCASE('ABC')"
                                   << "abc" << none;
        // Pictures follow the #/0 digit style: # drops a digit that is not needed, and 0 keeps it.
        // That is why FormatFloat('#', 0) prints nothing and FormatFloat('#.##', 0.5) prints ".5".
        QTest::newRow("FormatFloat grouped") << "FormatFloat('#,##0.00', 1234567.5)"
                                             << "1,234,567.50" << none;
        QTest::newRow("FormatFloat fixed") << "FormatFloat('0.00', 3)"
                                           << "3.00" << none;
        QTest::newRow("FormatFloat # of zero") << "FormatFloat('#', 0)"
                                               << "" << none;
        QTest::newRow("FormatFloat #.##") << "FormatFloat('#.##', 0.5)"
                                          << ".5" << none;
        // Characters that are neither digits nor separators print as they are. 2.25 with one
        // decimal rounds up to 2.3.
        QTest::newRow("FormatFloat literal text") << "FormatFloat('¥0.0元', 2.25)"
                                                  << "¥2.3元" << none;
        QTest::newRow("FormatFloat quoted literal") << "FormatFloat('\"#\"0', 7)"
                                                    << "#7" << none;
        // Sections are separated by ';' and apply to positive, negative and zero values. The
        // negative section prints the absolute value, so −5 gives (5.00).
        QTest::newRow("FormatFloat negative section") << "FormatFloat('0.00;(0.00);零', -5)"
                                                      << "(5.00)" << none;
        QTest::newRow("FormatFloat zero section") << "FormatFloat('0.00;(0.00);零', 0)"
                                                  << "零" << none;
        QTest::newRow("FormatFloat of a field") << "FormatFloat('#,##0.00', <frxDsMain.\"TotalMoney\">)"
                                                << "1,234.50" << none;
        QTest::newRow("FormatDateTime of a stored date")
            << "FormatDateTime('yyyy-mm-dd hh:nn:ss', <frxDsMain.\"ReceiptDate\">)"
            << "2016-07-06 14:05:09" << none;
        QTest::newRow("FormatDateTime m and d alone")
            << "FormatDateTime('yyyy年m月d日', <frxDsMain.\"ReceiptDate\">)"
            << "2016年7月6日" << none;
        QTest::newRow("FormatDateTime mm after hh is minutes")
            << "FormatDateTime('hh:mm', <frxDsMain.\"ReceiptDate\">)"
            << "14:05" << none;
        QTest::newRow("FormatDateTime letters in any case")
            << "FormatDateTime('YY/MM/DD', <frxDsMain.\"ReceiptDate\">)"
            << "16/07/06" << none;
        // Lowercase am/pm in the format prints lowercase; AM/PM prints uppercase. Both switch to a
        // 12-hour clock, so 14:05 prints as 2:05.
        QTest::newRow("FormatDateTime am/pm") << "FormatDateTime('h:nn am/pm', <frxDsMain.\"ReceiptDate\">)"
                                              << "2:05 pm" << none;
        QTest::newRow("FormatDateTime AM/PM") << "FormatDateTime('h:nn AM/PM', Now)"
                                              << "3:04 AM" << none;
        QTest::newRow("FormatDateTime a/p") << "FormatDateTime('hA/P', <frxDsMain.\"ReceiptDate\">)"
                                            << "2P" << none;
        QTest::newRow("FormatDateTime ampm") << "FormatDateTime('h ampm', <frxDsMain.\"ReceiptDate\">)"
                                             << "2 下午" << none;
        // A number counts as a serial count of days: 42557 is the date 2016-07-06, the same day as
        // the stored ReceiptDate.
        QTest::newRow("FormatDateTime of a serial") << "FormatDateTime('yyyy-mm-dd', 42557)"
                                                    << "2016-07-06" << none;
        QTest::newRow("IntToStr") << "IntToStr(42)"
                                  << "42" << none;
        // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, so the joined texts
        // read "24".
        QTest::newRow("IntToStr rounds half to even") << "IntToStr(2.5) + IntToStr(3.5)"
                                                      << "24" << none;
        QTest::newRow("FloatToStr") << "FloatToStr(1234.5)"
                                    << "1234.5" << none;
        // Large and very small magnitudes switch to exponent form with an uppercase E. Values down
        // to 0.00005 in the row below still print in fixed form.
        QTest::newRow("FloatToStr large") << "FloatToStr(1e20)"
                                          << "1E20" << none;
        QTest::newRow("FloatToStr small") << "FloatToStr(-0.0000015)"
                                          << "-1.5E-6" << none;
        QTest::newRow("FloatToStr fixed down to 0.00001") << "FloatToStr(0.00005)"
                                                          << "0.00005" << none;
        QTest::newRow("DateToStr") << "DateToStr(<frxDsMain.\"ReceiptDate\">)"
                                   << "2016/7/6" << none;

        // Variables.
        QTest::newRow("variable bare") << "店名"
                                       << "青川五金" << none;
        QTest::newRow("variable in angle brackets") << "<店名> + '店'"
                                                    << "青川五金店" << none;
        QTest::newRow("variable name with a blank") << "Shop name"
                                                    << "Qingchuan" << none;
        QTest::newRow("variable name with a blank, in brackets") << "<shop NAME> + '!'"
                                                                 << "Qingchuan!" << none;
        // The variable's text is compiled as an expression, so its value is 1234.5 × 1.13 rather
        // than the text itself.
        QTest::newRow("variable holding an expression") << "<含税>"
                                                        << "1394.985" << none;
        QTest::newRow("variable using a variable") << "<税额>"
                                                   << "160.485" << none;
        QTest::newRow("variable holding a number") << "<数字> * 2"
                                                   << "16" << none;
        QTest::newRow("variable holding nothing") << "<空>"
                                                  << "" << none;
        // Both the direct self-reference and the two-variable cycle 甲 → 乙 → 甲 must end in a reason
        // instead of recursing without end.
        QTest::newRow("variable using itself") << "<循环>"
                                               << ""
                                               << "引用了它自己";
        QTest::newRow("variables using each other") << "<甲>"
                                                    << ""
                                                    << "引用了它自己";
        // A variable whose expression cannot be compiled fails the expression that uses it, and
        // the reason names the variable.
        QTest::newRow("variable that cannot be computed") << "<坏>"
                                                          << ""
                                                          << "变量 坏";

        // What cannot be computed.
        QTest::newRow("unknown function") << "Foo(1)"
                                          << ""
                                          << "不认识的函数 Foo";
        QTest::newRow("unknown name") << "Nobody + 1"
                                      << ""
                                      << "不认识的名称 Nobody";
        QTest::newRow("unknown name in angle brackets") << "<Nobody>"
                                                        << ""
                                                        << "不认识的名称 <Nobody>";
        QTest::newRow("unknown field") << "<frxDsMain.\"Nope\">"
                                       << ""
                                       << "没有字段 Nope";
        QTest::newRow("unknown dataset") << "frxDsOther.\"X\""
                                         << ""
                                         << "没有数据集 frxDsOther";
        QTest::newRow("too few arguments") << "Copy('a', 1)"
                                           << ""
                                           << "需要 3 个参数，这里有 2 个";
        QTest::newRow("too many arguments") << "IIF(1, 2, 3, 4)"
                                            << ""
                                            << "需要 3 个参数，这里有 4 个";
        QTest::newRow("function without its arguments") << "Copy"
                                                        << ""
                                                        << "缺少参数";
        QTest::newRow("unclosed parenthesis") << "(1 + 2"
                                              << ""
                                              << "括号没有闭合";
        QTest::newRow("unclosed call") << "Length('a'"
                                       << ""
                                       << "括号没有闭合";
        QTest::newRow("unclosed quote") << "'abc"
                                        << ""
                                        << "引号没有闭合";
        QTest::newRow("unclosed angle bracket") << "<frxDsMain.\"ReceiptNO\""
                                                << ""
                                                << "尖括号 < 没有闭合";
        QTest::newRow("incomplete") << "1 +"
                                    << ""
                                    << "不完整";
        QTest::newRow("left over") << "1 2"
                                   << ""
                                   << "多出了内容";
        QTest::newRow("empty") << "  "
                               << ""
                               << "空的";
        QTest::newRow("division by zero") << "1 / 0"
                                          << ""
                                          << "除数为零";
        QTest::newRow("div by zero") << "5 div 0"
                                     << ""
                                     << "除数为零";
        QTest::newRow("mod by zero") << "5 mod (1 - 1)"
                                     << ""
                                     << "除数为零";
        QTest::newRow("text in arithmetic") << "'a' * 2"
                                            << ""
                                            << "“a”不是数字";
        QTest::newRow("condition that is no truth") << "IIF('x', 1, 2)"
                                                    << ""
                                                    << "不是真假值";
        QTest::newRow("not of a text") << "not 'x'"
                                       << ""
                                       << "不是真假值";
        // The literal itself overflows a double, so this fails while reading the number. The row
        // below instead overflows during multiplication and reports a different reason.
        QTest::newRow("number beyond a double") << "1e400"
                                                << ""
                                                << "超出范围";
        QTest::newRow("result beyond a double") << "1e300 * 1e300"
                                                << ""
                                                << "超出数字的范围";
        QTest::newRow("date that is no date") << "FormatDateTime('yyyy', 'abc')"
                                              << ""
                                              << "不是日期";
        QTest::newRow("integer beyond range") << "IntToStr(1e300)"
                                              << ""
                                              << "超出整数的范围";
        // The scope built by checkEvaluation has no registry, so aggregate functions are refused
        // at compile time.
        QTest::newRow("aggregate without a registry") << "SUM(1)"
                                                      << ""
                                                      << "不能用合计函数";
    }
    void expressions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, printed);
        QFETCH(QString, error);
        checkEvaluation(expression, receiptVariables(), printed, error);
    }

    // The text of a template is hostile: whatever it nests or repeats, the
    // work stays bounded and ends in a value or a reason.
    void bounds_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("error");
        // Wraps a 1 in `depth` pairs of parentheses. The value stays 1, so only the limits decide
        // the outcome.
        auto nested = [](int depth) {
            return QString(depth, QLatin1Char('(')) + QStringLiteral("1") + QString(depth, QLatin1Char(')'));
        };
        // 5000 copies of "1", joined by '+' or ',' below to make flat but very long expressions.
        QStringList ones(5000, QStringLiteral("1"));
        QTest::newRow("150 parentheses") << nested(150) << "1" << QString();
        // The nesting limit lies between 150 and 300 levels. 150 parentheses or minus signs
        // evaluate, while 300 parentheses or nots are refused.
        QTest::newRow("300 parentheses") << nested(300) << ""
                                         << "嵌套太深";
        // At this size the text is refused for its length, with a reason distinct from the nesting
        // one at 300.
        QTest::newRow("100000 parentheses") << nested(100000) << ""
                                            << "太长";
        QTest::newRow("150 minus signs")
            << QString(150, QLatin1Char('-')) + QStringLiteral("1") << "1" << QString();
        QTest::newRow("300 nots") << QStringLiteral("not ").repeated(300) + QStringLiteral("True") << ""
                                  << "嵌套太深";
        // The chain has no parentheses, yet the expected reason is the nesting one, so a long run
        // of + is bounded by the same depth limit.
        QTest::newRow("5000 additions") << ones.join(QLatin1Char('+')) << ""
                                        << "嵌套太深";
        // A single call with 4500 arguments is refused as too large. The reason is not the
        // argument-count error, even though IIF takes three.
        QTest::newRow("4500 arguments")
            << QStringLiteral("IIF(") + ones.mid(0, 4500).join(QLatin1Char(',')) + u')' << ""
            << "表达式太大";
        // Each 'c' prints a whole date and time, so 9000 of them would produce text many times
        // longer than the format itself. The result must be refused rather than built.
        QTest::newRow("9000 moments in one format")
            << QStringLiteral("FormatDateTime('") + QString(9000, QLatin1Char('c')) +
                   QStringLiteral("', Now)")
            << ""
            << "文字太长";
        // V0 is V1 + V1, V1 is V2 + V2, and so on down to V30 = 'x'. Expanding V0 fully would give
        // 2^30, over a billion, copies of 'x'. The expected reason shows the size is bounded
        // before that.
        QTest::newRow("variables that double 30 times") << "<V0>"
                                                        << ""
                                                        << "表达式太大";
        // 9990 characters of quoted text stay within the text limit and print in full. This shows
        // the limits do not reject ordinary long literals.
        QTest::newRow("a long quoted text")
            << QStringLiteral("'") + QString(9990, QLatin1Char('x')) + QStringLiteral("'")
            << QString(9990, u'x') << QString();
    }
    void bounds()
    {
        QFETCH(QString, expression);
        QFETCH(QString, printed);
        QFETCH(QString, error);
        // Built here rather than in bounds_data, because only the doubling row refers to these
        // variables and the other rows ignore them.
        VariableList doubling;
        for (int i = 0; i < 30; ++i)
            doubling.items.append({QStringLiteral("V%1").arg(i), QStringLiteral("<V%1> + <V%1>").arg(i + 1)});
        // V30 ends the chain with a plain text value, so each level only doubles the size and
        // never cycles.
        doubling.items.append({QStringLiteral("V30"), QStringLiteral("'x'")});
        checkEvaluation(expression, doubling, printed, error);
    }

    // Memo texts: each bracket under its format tag or the memo's format.
    void memoTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatStr"); // the memo's numeric format; empty: none
        QTest::addColumn<QString>("decimal");   // DisplayFormat.DecimalSeparator; "-": not given
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("warning");
        const QString none;
        const QString notGiven = QStringLiteral("-");
        // Inline tags follow an expression inside the brackets. #n%2,2f is a fixed format with a
        // comma in place of the point, so 1234.5 prints 1234,50. The n forms group thousands
        // instead.
        QTest::newRow("#n%2,2f: a comma for the point")
            << "[<frxDsMain.\"TotalMoney\"> #n%2,2f]" << none << notGiven << "1234,50" << none;
        QTest::newRow("#n%2.2n") << "[<frxDsMain.\"TotalMoney\"> #n%2.2n]" << none << notGiven << "1,234.50"
                                 << none;
        QTest::newRow("#n%2,2n: comma and point swap")
            << "[<frxDsMain.\"TotalMoney\"> #n%2,2n]" << none << notGiven << "1.234,50" << none;
        QTest::newRow("#n picture") << "[frxDsMain.\"TotalMoney\" #n#,##0.00元]" << none << notGiven
                                    << "1,234.50元" << none;
        QTest::newRow("#d dd/mm/yyyy")
            << "[<frxDsMain.\"ReceiptDate\"> #ddd/mm/yyyy]" << none << notGiven << "06/07/2016" << none;
        QTest::newRow("#d Chinese date")
            << "[frxDsMain.\"ReceiptDate\" #dyyyy年m月d日]" << none << notGiven << "2016年7月6日" << none;
        QTest::newRow("#d on Date") << "[Date #dyyyy.mm.dd]" << none << notGiven << "2020.01.02" << none;
        // #b takes two texts, first for false and second for true; TotalMoney > 0 is true, so it
        // prints "是".
        QTest::newRow("#b") << "[<frxDsMain.\"TotalMoney\"> > 0 #b否,是]" << none << notGiven << "是" << none;
        QTest::newRow("tag right after an angle bracket")
            << "[<Line#>#n%3.1f]" << none << notGiven << "3.0" << none;
        QTest::newRow("a tag inside quotes is text")
            << "['a #n' + 'b']" << none << notGiven << "a #nb" << none;
        // The memo's own numeric format applies to every bracket without a tag. Line# 3 under
        // %2.2n prints 3.00, and a tag overrides it for its bracket only.
        QTest::newRow("memo format for each bracket") << "[<frxDsMain.\"TotalMoney\">]/[Line#]"
                                                      << "%2.2n" << notGiven << "1,234.50/3.00" << none;
        QTest::newRow("tag over the memo format") << "[<frxDsMain.\"TotalMoney\">]/[Line# #n%d]"
                                                  << "%2.2n" << notGiven << "1,234.50/3" << none;
        // When a decimal separator is given, memoTexts also sets a blank thousand separator. That
        // is why these rows group with a space; a blank decimal separator falls back to the point.
        QTest::newRow("memo's decimal separator") << "[<frxDsMain.\"TotalMoney\">]"
                                                  << "%2.2n"
                                                  << ","
                                                  << "1 234,50" << none;
        QTest::newRow("blank decimal separator is the usual one") << "[<frxDsMain.\"TotalMoney\">]"
                                                                  << "%2.2n"
                                                                  << ""
                                                                  << "1 234.50" << none;
        QTest::newRow("memo's separators under a tag")
            << "[<frxDsMain.\"TotalMoney\"> #n#,##0.00]" << none << ","
            << "1 234,50" << none;
        QTest::newRow("expressions among text")
            << "合计：[FormatFloat('#,##0.00', <frxDsMain.\"TotalMoney\">)]元（[IIF(<frxDsMain.\"PayType\"> "
               "= "
               "'现金', '已收', '未收')]）"
            << none << notGiven << "合计：1,234.50元（已收）" << none;
        // A failing bracket prints nothing while the text around it stays. Each case must add
        // exactly one warning naming the memo mmTotal.
        QTest::newRow("unknown function prints empty") << "A[Foo(1)]B" << none << notGiven << "AB"
                                                       << "无法计算（不认识的函数 Foo）";
        QTest::newRow("division by zero prints empty") << "A[1 / (Line# - 3)]B" << none << notGiven << "AB"
                                                       << "计算出错（除数为零）";
        // An unclosed [ leaves the whole memo text as written, with a warning instead of an
        // evaluation.
        QTest::newRow("unclosed bracket stays text") << "合计 [1 + 2" << none << notGiven << "合计 [1 + 2"
                                                     << "“[”没有闭合";
    }
    void memoTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatStr);
        QFETCH(QString, decimal);
        QFETCH(QString, printed);
        QFETCH(QString, warning);
        // The memo's format is built from attributes named as in a template. A format string is
        // set only when the row gives one, and both separators only when the decimal column is not
        // "-".
        Attributes attributes;
        if (!formatStr.isEmpty()) {
            attributes.set(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
            attributes.set(QStringLiteral("DisplayFormat.FormatStr"), formatStr);
        }
        if (decimal != QLatin1String("-")) {
            attributes.set(QStringLiteral("DisplayFormat.DecimalSeparator"), decimal);
            attributes.set(QStringLiteral("DisplayFormat.ThousandSeparator"), QStringLiteral(" "));
        }
        const DisplayFormat format = DisplayFormat::fromAttributes(attributes);
        const DatasetList data = receiptData();
        const VariableList variables = receiptVariables();
        const CompileScope scope{&data, &variables, nullptr, -1, false};
        QStringList warnings;
        // The memo name is passed only so that warnings can name it. "[" and "]" mark the
        // expression brackets within the text, and compile warnings go into the same list that
        // evaluation adds to.
        const CompiledText compiled = CompileText(text, scope, QStringLiteral("mmTotal"), QStringLiteral("["),
                                                  QStringLiteral("]"), format, &warnings);
        const QList<int> rows{0, 0, 0};
        // Evaluate prints each bracket under its tag or, failing that, under `format`. Failures
        // print empty and add to `warnings`.
        QString out = Evaluate(compiled, format, false, contextFor(data, rows), &warnings);
        // Blanks used as thousand separators are compared as ordinary spaces, so a non-breaking
        // space in the output still matches the expected "1 234,50".
        out.replace(QChar(0x00A0), QLatin1Char(' '));
        QCOMPARE(out, printed);
        if (warning.isEmpty()) {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        } else {
            // A warning row expects exactly one warning, so a failure must not be reported once at
            // compile time and again at evaluation.
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().contains(QStringLiteral("mmTotal")), qPrintable(warnings.first()));
            QVERIFY2(warnings.first().contains(warning), qPrintable(warnings.first()));
        }
    }

    // The registry by itself: three rows, then the owner band prints and one
    // more row comes. Rows: SubTotal 1, 2, 3; Product b, a, c.
    void aggregateRegistry_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("afterThree");
        QTest::addColumn<QString>("afterOneMore");
        QTest::addColumn<QString>("error");
        const QString none;
        // Values after the three rows 1, 2, 3, and after the owner band prints and row 0 (SubTotal
        // 1) comes again: SUM goes 6, then 1.
        QTest::newRow("SUM") << "SUM(<frxDsDetail.\"SubTotal\">, MasterData1)"
                             << "6"
                             << "1" << none;
        QTest::newRow("SUM, any case, band in any case") << "sum(<frxDsDetail.\"SubTotal\">, masterdata1)"
                                                         << "6"
                                                         << "1" << none;
        QTest::newRow("SUM of the related band") << "SUM(<frxDsDetail.\"SubTotal\">)"
                                                 << "6"
                                                 << "1" << none;
        // A third argument of 2 makes the total run on across the owner band: 1 + 2 + 3 = 6, then
        // 6 + 1 = 7 instead of starting over.
        QTest::newRow("SUM running total") << "SUM(<frxDsDetail.\"SubTotal\">, MasterData1, 2)"
                                           << "6"
                                           << "7" << none;
        // Num × Price equals SubTotal on each row, so the sum is 6 and adding 1 gives 7. After the
        // restart it is 1 + 1 = 2.
        QTest::newRow("SUM of an expression")
            << "SUM(<frxDsDetail.\"Num\"> * <frxDsDetail.\"Price\">, MasterData1) + 1"
            << "7"
            << "2" << none;
        QTest::newRow("COUNT") << "COUNT(MasterData1)"
                               << "3"
                               << "1" << none;
        QTest::newRow("COUNT of the related band") << "COUNT()"
                                                   << "3"
                                                   << "1" << none;
        QTest::newRow("MIN") << "MIN(<frxDsDetail.\"SubTotal\">, MasterData1)"
                             << "1"
                             << "1" << none;
        // Texts compare as texts: among b, a and c the largest is c. After the restart only row 0,
        // b, has been seen.
        QTest::newRow("MAX of texts") << "MAX(<frxDsDetail.\"Product\">, MasterData1)"
                                      << "c"
                                      << "b" << none;
        // The three rows carry days 2, 3 and 4 of July, so the minimum is 7-2. Row 0 again after
        // the restart gives 7-2 too.
        QTest::newRow("MIN of dates")
            << "FormatDateTime('m-d', MIN(<frxDsDetail.\"ReceiptDate\">, MasterData1))"
            << "7-2"
            << "7-2" << none;
        QTest::newRow("AVG") << "AVG(<frxDsDetail.\"SubTotal\">, MasterData1)"
                             << "2"
                             << "1" << none;
        QTest::newRow("aggregate in a condition") << "IIF(COUNT(MasterData1) > 2, 'many', 'few')"
                                                  << "many"
                                                  << "few" << none;
        // The band named Other resolves to index 2, which never gets a row. MAX and SUM over no
        // rows are both 0.
        QTest::newRow("band without rows") << "MAX(<frxDsDetail.\"SubTotal\">, Other) + SUM(1, Other)"
                                           << "0"
                                           << "0" << none;
        QTest::newRow("unknown band") << "SUM(<frxDsDetail.\"SubTotal\">, Nowhere)"
                                      << ""
                                      << ""
                                      << "没有数据区域 Nowhere";
        // The text b cannot be summed. The row still prints 0, and the reason is collected from
        // rowShown rather than from compiling.
        QTest::newRow("text to sum") << "SUM(<frxDsDetail.\"Product\">, MasterData1)"
                                     << "0"
                                     << "0"
                                     << "“b”不是数字";
        // An aggregate inside another aggregate is refused at compile time, so `e` is null and
        // both values print empty.
        QTest::newRow("nested") << "SUM(SUM(1, MasterData1), MasterData1)"
                                << ""
                                << ""
                                << "不能套在";
        QTest::newRow("COUNT of an expression") << "COUNT(<frxDsDetail.\"SubTotal\">)"
                                                << ""
                                                << ""
                                                << "数据区域的名称";
        QTest::newRow("unclosed") << "SUM(1, MasterData1"
                                  << ""
                                  << ""
                                  << "括号没有闭合";
    }
    void aggregateRegistry()
    {
        QFETCH(QString, expression);
        QFETCH(QString, afterThree);
        QFETCH(QString, afterOneMore);
        QFETCH(QString, error);
        const DatasetList data = receiptData();
        const VariableList variables;
        AggregateRegistry registry;
        // Band indexes: rows are shown on band 0 and the expression belongs to band 1. Band 2 is a
        // band that gets no rows.
        const int masterBand = 0, ownerBand = 1, otherBand = 2;
        const CompileScope scope{&data, &variables, &registry, ownerBand, false};
        QString reason;
        const Expression e = Expression::compile(expression, scope, &reason);
        // Maps band names from expressions to indexes, with MasterData1 matched in any case and
        // Other only exactly, and -1 for unknown names. The second function gives each owner band
        // its related data band, used by SUM and COUNT without a band name. It must run after
        // compiling, so that every aggregate already registered gets its band.
        registry.resolve(
            [&](const QString& name) {
                return name.compare(QLatin1String("MasterData1"), Qt::CaseInsensitive) == 0 ? masterBand
                       : name == QLatin1String("Other")                                     ? otherBand
                                                                                            : -1;
            },
            [&](int owner) { return owner == ownerBand ? masterBand : -1; });
        // Index 1 is frxDsDetail; the loop below moves it to stand for each shown row.
        QList<int> rows{0, 0, 0};
        EvalContext context = contextFor(data, rows);
        context.aggregates = &registry;
        QStringList errors;
        // Reads the aggregate's current value. Evaluation failures are kept in `errors` rather
        // than failing the row on the spot.
        auto valueNow = [&] {
            QString why;
            const QString text = e.isNull() ? QString() : PlainText(e.evaluate(context, &why));
            if (!why.isEmpty())
                errors << why;
            return text;
        };
        // Each rowShown adds the current detail row to every aggregate over band 0, which is why
        // rows[1] must be set before the call.
        for (int row = 0; row < 3; ++row) {
            rows[1] = row;
            registry.rowShown(masterBand, context, &errors);
        }
        QCOMPARE(valueNow(), afterThree);
        // Showing a band resets only the aggregates whose owner it is. After band 0, the SUM still
        // reads 6.
        registry.bandShown(masterBand); // not the owner: nothing starts again
        // The owner band has printed, so non-running aggregates start over while the running one
        // keeps its total.
        registry.bandShown(ownerBand);
        rows[1] = 0;
        registry.rowShown(masterBand, context, &errors);
        QCOMPARE(valueNow(), afterOneMore);
        // The compile reason goes after rowShown and evaluation errors. For expressions that
        // failed to compile it is normally the only one, as `e` is null.
        if (!reason.isEmpty())
            errors << reason;
        if (error.isEmpty()) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        } else {
            QVERIFY(!errors.isEmpty());
            QVERIFY2(errors.first().contains(error), qPrintable(errors.join(u'\n')));
        }
    }

    // Aggregates in the bands of a prepared report: 10 rows whose SubTotal
    // is 1 … 10, rows 1–7 on the first page and 8–10 on the second.
    void aggregatesInBands_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("printed"); // by the band's memo, in document order

        // Without a band name, SUM and COUNT use the data band related to the band they sit in;
        // these rows name MasterData1 only to check the same result.
        const QString sum = QStringLiteral("[SUM(<frxDsDetail.\"SubTotal\">, MasterData1)]");
        QStringList running;
        // Running totals of 1 … 10: 1, 3, 6, 10, 15, 21, 28, 36, 45, 55.
        for (int i = 1, total = 0; i <= 10; ++i)
            running << QString::number(total += i);
        QTest::newRow("footer") << "footer" << sum << QStringList{"55"};
        QTest::newRow("footer, its own band") << "footer"
                                              << "[SUM(<frxDsDetail.\"SubTotal\">)]" << QStringList{"55"};
        QTest::newRow("footer, the other four")
            << "footer"
            << "[COUNT(MasterData1)] [AVG(<frxDsDetail.\"SubTotal\">)] [MIN(<frxDsDetail.\"SubTotal\">)] "
               "[MAX(<frxDsDetail.\"SubTotal\">)]"
            << QStringList{"10 5.5 1 10"};
        QTest::newRow("footer, formatted")
            << "footer"
            << "合计：[SUM(<frxDsDetail.\"SubTotal\">) #n%2.2n] 元" << QStringList{"合计：55.00 元"};
        QTest::newRow("row: its own value") << "row" << sum << numbers(1, 10);
        QTest::newRow("row: running total") << "row"
                                            << "[SUM(<frxDsDetail.\"SubTotal\">, MasterData1, 2)]" << running;
        // The page footer resets with its page. Rows 1–7 give 28 and rows 8–10 give 8 + 9 + 10 =
        // 27, while the running form gives 28 and then 55.
        QTest::newRow("page footer: its page") << "pageFooter" << sum << QStringList{"28", "27"};
        QTest::newRow("page footer: running")
            << "pageFooter"
            << "[SUM(<frxDsDetail.\"SubTotal\">, MasterData1, 2)]" << QStringList{"28", "55"};
        QTest::newRow("page footer: rows of its page")
            << "pageFooter"
            << "[COUNT(MasterData1)]/[Page#]" << QStringList{"7/1", "3/2"};
        QTest::newRow("summary") << "summary"
                                 << "[SUM(<frxDsDetail.\"SubTotal\">)]" << QStringList{"55"};
        // The title prints before any row has been shown, so COUNT is still 0.
        QTest::newRow("title, before any row") << "title"
                                               << "[COUNT(MasterData1)]" << QStringList{"0"};
    }
    void aggregatesInBands()
    {
        QFETCH(QString, band);
        QFETCH(QString, text);
        QFETCH(QStringList, printed);
        const QString filler = QStringLiteral("x");
        // Only the band under test gets the row's text. Every other memo prints a plain "x" with
        // no brackets, so no other expression can add warnings.
        auto textFor = [&](const QString& which) { return which == band ? text : filler; };
        const ReportTemplate t =
            parse(bandsTemplate(textFor(QStringLiteral("title")), textFor(QStringLiteral("row")),
                                textFor(QStringLiteral("footer")), textFor(QStringLiteral("summary")),
                                textFor(QStringLiteral("pageFooter"))));
        const DatasetList data = receiptData(10);
        PreparedDocument d;
        // Preparation collects warnings in the document instead of failing, so an empty warning
        // list shows every bracket compiled and evaluated.
        PrepareReport(t, data, PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        QCOMPARE(d.pageCount(), 2);
        // Confirms the first page holds seven data rows, the split that the per-page sums 28 and
        // 27 rely on.
        QCOMPARE(d.pages.at(0).dataRows(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
        // The page footer is the fallback for any band string not matched earlier.
        const BandRole role = band == QLatin1String("title")     ? BandRole::ReportTitle
                              : band == QLatin1String("row")     ? BandRole::Data
                              : band == QLatin1String("footer")  ? BandRole::Footer
                              : band == QLatin1String("summary") ? BandRole::Summary
                                                                 : BandRole::PageFooter;
        QCOMPARE(textsOf(d, role), printed);
    }

    // However many expressions a template holds, a preparation compiles a
    // bounded number of them and says so once.
    void tooManyExpressions()
    {
        // Title, footer and summary each get half the limit, while the row and page footer get
        // none.
        const QString many = QStringLiteral("[1]").repeated(MaxExpressionsPerReport / 2);
        const QString filler = QStringLiteral("x");
        // The title's half and the footer's half use up the whole limit before [2][3] and the
        // summary are compiled. So the footer prints only its ones, and the summary prints no item
        // at all.
        const ReportTemplate t =
            parse(bandsTemplate(many, filler, many + QStringLiteral("[2][3]"), many, filler));
        PreparedDocument d;
        PrepareReport(t, receiptData(1), PrepareOptions{}, d);
        const QStringList footer = textsOf(d, BandRole::Footer);
        QCOMPARE(footer.size(), 1);
        QCOMPARE(footer.first(), QString(MaxExpressionsPerReport / 2, QLatin1Char('1')));
        QCOMPARE(textsOf(d, BandRole::Summary), QStringList());
        // Only one warning about the limit is expected, however many brackets are left over.
        QCOMPARE(d.warnings().filter(QStringLiteral("表达式超过")).size(), 1);
    }

    // A template of the format's own making with variables, IIF,
    // FormatFloat, an inline format and sums in its footers, prepared in two
    // parts: each part totals its own rows.
    void fixtureTemplate()
    {
        // The fixture is read from the directory given by KPB_FIXTURE_DIR, and a failed open or
        // parse stops the test at once.
        QFile file(QStringLiteral(KPB_FIXTURE_DIR "/expressions.fr3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const TemplateLoad load = ParseTemplate(file.readAll(), file.fileName());
        QVERIFY2(load.ok(), qPrintable(load.error));
        DatasetList data = receiptData(10);
        // Column 1 of the main row is TotalMoney. With 1225, the amount including tax is 1225 ×
        // 1.13 = 1384.25, and IIF picks its "大额" branch.
        data[0].rows[0][1] = 1225.0;             // TotalMoney
        // Columns 3 and 4 are Price and SubTotal, so all ten lines cost 122.50 and the total is
        // 1225.00. A first page of six lines gives 735.00 and a second of four gives 490.00.
        for (QVariantList& row : data[1].rows) { // 2 × 61.25 = 122.50 a line
            row[3] = 61.25;
            row[4] = 122.5;
        }
        PreparedDocument d;
        PrepareReport(load.report, data, PrepareOptions{}, d);
        // The second preparation appends to the same document. Its pages follow the first part's,
        // while page numbers, page counts and sums start again for that part.
        PrepareReport(load.report, data, PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        // Two parts of two pages each, so part p covers pages 2p and 2p + 1.
        QCOMPARE(d.pageCount(), 4);
        for (int part = 0; part < 2; ++part) {
            // Each part's pages are checked for the same texts, so a sum that carried over from
            // the first part would show up in the second.
            const QStringList first = d.pages.at(part * 2).texts();
            const QStringList second = d.pages.at(part * 2 + 1).texts();
            for (const QString& expected :
                 {QStringLiteral("青川五金店"), QStringLiteral("单号：S0001"),
                  QStringLiteral("日期：2016年7月6日"), QStringLiteral("现金已收讫"), QStringLiteral("1. b"),
                  QStringLiteral("122.50"), QStringLiteral("本页小计：735.00"),
                  QStringLiteral("第1页/共2页")})
                QVERIFY2(first.contains(expected), qPrintable(expected + u'|' + first.join(u'|')));
            // The second page of each part ends the part, with row 10, the grand total with a row
            // count of 10, the total including tax and the last subtotal.
            for (const QString& expected :
                 {QStringLiteral("10. b"), QStringLiteral("合计：1,225.00 元，共 10 行"),
                  QStringLiteral("含税：¥1,384.25"), QStringLiteral("大额"),
                  QStringLiteral("本页小计：490.00"), QStringLiteral("第2页/共2页")})
                QVERIFY2(second.contains(expected), qPrintable(expected + u'|' + second.join(u'|')));
        }
    }
};

// Hands the class to the test registry. The generated moc file included after it is needed because
// this Q_OBJECT class is declared in a source file.
KPB_REGISTER_TEST(TstReportExpressions);
#include "tst_reportexpressions.moc"
