#pragma once

// The expressions of templates: what stands between the brackets of a memo
// ("[IIF(<frxDsMain."TotalMoney"> > 0, '收讫', '')]"), a group's condition, a
// highlight's condition or a barcode's expression. A small interpreter of
// its own, never a script engine: nothing a template says can reach a file,
// a process or the store.
//
// The language, in the format's Pascal flavour:
// - constants: numbers (12, 3.5, 1e3), texts in single quotes ('it''s'),
//   character codes (#13#10, joined to texts beside them), True, False;
// - data: <frxDsMain."ReceiptNO">, frxDsMain."ReceiptNO", frxDsMain.ReceiptNO
//   (dataset and field names in any letter case); the report's variables by
//   name (<店名>, 店名, <Shop name>); Page#, TotalPages#, Line# (also without
//   the #), Date, Time, Now; Value where the caller gives one (a highlight);
// - operators, in Pascal's order of precedence: not and unary minus; * / div
//   mod and; + - or xor; = <> < > <= >=. Word operators in any letter case;
// - functions (names in any case): IIF, SUM, COUNT, MIN, MAX, AVG, Copy,
//   Length, Trim, UpperCase, LowerCase, FormatFloat, FormatDateTime,
//   IntToStr, FloatToStr, DateToStr, Now, Date, Time.
//
// Values are QVariants: invalid (empty), double, QString, bool, QDateTime,
// QDate, QTime, or whatever a dataset holds. Text that reads as a number
// counts as that number in arithmetic and comparisons (12 + '3' is 15), as
// the format's variants do; text + anything else joins the two as text
// ('No.' + 5 is "No.5", where the format would stop with an error). An
// empty value counts as 0 or as empty text, whichever the other side is.
// and, or and not work on truth values (and on whole numbers bit by bit);
// and and or stop as soon as the left side decides.
//
// What cannot be computed is an error, never a crash: a name nobody knows,
// a function with the wrong number of arguments, a bracket never closed, a
// division by zero, a number beyond a double, text where a number must be.
// The work an expression can cause is bounded (its length, the depth of its
// nesting, its size with the variables it uses written out, the length of
// the texts it makes), as the text of a template is not to be trusted.

#include "printing/report/ReportData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace report {

struct ReportTemplate;
class AggregateRegistry;

// Bounds of one expression, far beyond what any template writes.
inline constexpr int MaxExpressionLength = 10000; // characters
inline constexpr int MaxExpressionDepth = 200;    // nesting, variables written out included
inline constexpr int MaxExpressionNodes = 4000;   // constants, names, operators and calls
inline constexpr int MaxExpressionText = 100000;  // characters of any text it makes
// Expressions one preparation compiles, far beyond any receipt's hundred or so.
inline constexpr int MaxExpressionsPerReport = 20000;

// Stands in for the part's page count until the part is complete.
inline constexpr QChar TotalPagesMark = QChar(0xE000);

// The report's variables, as the root's <Variables> list holds them:
// <item Name="店名" Value="&#39;青川五金&#39;"/>. Each value is an expression
// (a text in quotes for a fixed text); an item whose name begins with a blank
// and that has no value is a category, a heading of the designer's list only.
struct ReportVariable
{
    QString name;
    QString value;
};

struct VariableList
{
    QList<ReportVariable> items;

    int indexOf(QStringView name) const; // letter case ignored; -1 when none
    static VariableList fromTemplate(const ReportTemplate& report);
};

// What an expression may refer to while it is compiled.
struct CompileScope
{
    const DatasetList* datasets = nullptr;
    const VariableList* variables = nullptr;
    // Where SUM, COUNT, MIN, MAX and AVG keep their running values; without
    // one they are an error.
    AggregateRegistry* aggregates = nullptr;
    // The band the expression's object lies in: the aggregates without a
    // band name total over the band it relates to, and start again after it
    // printed.
    int ownerBand = -1;
    // `Value` names the value the caller puts into EvalContext::value (a
    // highlight's condition).
    bool knowsValue = false;
    // Counts down with each memo expression compiled (CompileText); none
    // are compiled once it reaches 0. Unbounded without one.
    int* expressionsLeft = nullptr;
};

// What an expression sees while it is evaluated.
struct EvalContext
{
    const DatasetList* datasets = nullptr;
    const QList<int>* rows = nullptr; // current row of each dataset
    int page = 1;                     // within the part
    int line = 0;                     // running number of the data row
    QDateTime now;
    const AggregateRegistry* aggregates = nullptr; // the registry the expression was compiled with
    const QVariant* value = nullptr;               // `Value`
};

class Expression
{
public:
    Expression() = default;

    // `error` receives why the text is not an expression (in Chinese); the
    // result is then null. Aggregates are registered with the scope's registry.
    static Expression compile(const QString& text, const CompileScope& scope, QString* error);

    bool isNull() const { return !m_program; }
    // The value, or an invalid QVariant with the reason in `error`.
    QVariant evaluate(const EvalContext& context, QString* error) const;
    bool usesTotalPages() const;

    struct Program; // the compiled nodes, known to ReportEvaluator.cpp only

private:
    std::shared_ptr<const Program> m_program;
    int m_root = -1;
};

// Truth of a condition: True, a number other than 0, the text "True"; False,
// 0, empty, the text "False" (letter case ignored). `ok` is false for
// anything else. A value as text is PlainText (ReportFormat.h).
bool IsTrue(const QVariant& value, bool* ok = nullptr);
// The order of the comparison operators (-1, 0, 1): moments by time, numbers
// (and text that reads as one beside a number) by value, else as text.
int CompareValues(const QVariant& a, const QVariant& b);

} // namespace report
