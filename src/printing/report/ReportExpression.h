#pragma once

// Memo texts with expressions in brackets: "NO.[frxDsMain."ReceiptNO"]",
// "第[Page#]页", "[IIF(<frxDsMain."TotalMoney"> > 0, '已收', '')]". Each
// expression may end in a format tag after a blank ("[<x> #n%2.2n]", "[Date
// #dyyyy年m月d日]", see DisplayFormat::fromInline); the memo's own display
// format applies to the others. The language is that of ReportEvaluator.h.
//
// What cannot be computed prints empty and is reported, naming the object:
// once when the text is compiled (a name nobody knows, a wrong call), and
// once per different reason when it is evaluated (a division by zero). A
// bracket that never closes leaves the rest of the text as it is written,
// with a warning. Past the scope's count of expressions the rest of a text
// is left out, with a warning.

#include "printing/report/ReportEvaluator.h"
#include "printing/report/ReportFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace report {

struct TextPart
{
    enum class Kind
    {
        Literal,
        Expression,
        Unknown, // could not be compiled: prints empty
    };
    Kind kind = Kind::Literal;
    QString text; // the literal, or the expression as written
    Expression expression;
    std::optional<DisplayFormat> inlineFormat;

    static TextPart literal(const QString& text) { return TextPart{Kind::Literal, text, {}, std::nullopt}; }
};

struct CompiledText
{
    QList<TextPart> parts;
    QString objectName; // for the warnings of evaluation
    bool usesTotalPages = false;
    bool isLiteral() const
    {
        return parts.isEmpty() || (parts.size() == 1 && parts[0].kind == TextPart::Kind::Literal);
    }
};

// Splits a memo's text and compiles its expressions. `warnings` receives one
// line per expression the engine cannot compute, naming the object. The
// memo's `format` gives the separators of inline format tags.
CompiledText CompileText(const QString& text, const CompileScope& scope, const QString& objectName,
                         const QString& openDelimiter, const QString& closeDelimiter,
                         const DisplayFormat& format, QStringList* warnings);

// The text with its expressions' values, each under its inline format or
// else `format`. Errors of evaluation go to `warnings` (when given).
QString Evaluate(const CompiledText& text, const DisplayFormat& format, bool hideZeros,
                 const EvalContext& context, QStringList* warnings = nullptr);

} // namespace report
