/*
 * Splits a memo's text into literal parts and bracketed expressions, and later evaluates those
 * parts back into one string. CompileText walks the text: closingAt finds the matching closing
 * delimiter, formatTagAt separates an inline format tag, and compileExpression compiles what is
 * left. The optional counter in the scope is shared by every text compiled with it and limits how
 * many expressions get compiled. Evaluate appends the parts in their written order. A literal is
 * copied, an expression's value is formatted, and a part that failed to compile adds nothing.
 */
#include "printing/report/ReportExpression.h"

namespace report {

namespace {

// The end of the expression opened at `from` (just after the opening
// delimiter): nested brackets and quoted texts are skipped. -1 when it never ends.
qsizetype closingAt(const QString& text, qsizetype from, const QString& open, const QString& close)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside a quoted text no delimiter counts, so a "]" in 'a]b' does not end the expression.
        // A doubled quote, as in 'it''s', closes and reopens at once, which leaves the state
        // right.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        // The closing delimiter is tested before the opening one, so when both are the same string
        // it always closes. With "[" and "]", starting just after the first bracket of "[x[1]]",
        // the inner "[" raises depth to 1, the first "]" lowers it to 0, and the second "]" is
        // returned at index 5.
        if (QStringView(text).mid(i).startsWith(close)) {
            if (depth == 0)
                return i;
            --depth;
            i += close.size() - 1;
        } else if (QStringView(text).mid(i).startsWith(open)) {
            ++depth;
            i += open.size() - 1;
        }
    }
    return -1;
}

// Where the format tag of an expression begins ("#n…", "#d…", "#b…" after a
// blank or a closing angle bracket, outside quotes), -1 when it has none.
qsizetype formatTagAt(const QString& e)
{
    QChar quote;
    // The character before i decides both the quote state and whether a blank or '>' leads the
    // '#'. The i + 1 < size test makes sure a letter follows. Only n, d and b qualify, so codes
    // such as #13 and names like Page# are never taken as a tag. For "<x> #n%2.2n" the result is
    // 4.
    for (qsizetype i = 1; i + 1 < e.size(); ++i) {
        const QChar c = e.at(i - 1);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (e.at(i) == QLatin1Char('#') && (c.isSpace() || c == QLatin1Char('>')) &&
                 QStringLiteral("nNdDbB").contains(e.at(i + 1)))
            return i;
    }
    return -1;
}

QString shortened(const QString& written)
{
    QString s = written.simplified();
    // Whitespace runs collapse to one blank, and anything over 60 characters becomes 59 characters
    // plus an ellipsis.
    return s.size() > 60 ? s.left(59) + QChar(0x2026) : s;
}

TextPart compileExpression(const QString& written, const CompileScope& scope, const QString& objectName,
                           const DisplayFormat& format, QStringList* warnings)
{
    TextPart part;
    // The full text, tag included, is kept for warnings. Only the part before the tag is compiled,
    // trimmed so the blank that led the tag goes too.
    part.text = written;
    QString e = written;
    const qsizetype tag = formatTagAt(e);
    if (tag >= 0) {
        // The memo's format is the base, so the tag inherits its separators.
        part.inlineFormat = DisplayFormat::fromInline(e.mid(tag + 1), format);
        e.truncate(tag);
    }
    QString error;
    part.expression = Expression::compile(e.trimmed(), scope, &error);
    part.kind = part.expression.isNull() ? TextPart::Kind::Unknown : TextPart::Kind::Expression;
    if (part.expression.isNull() && warnings)
        warnings->append(QStringLiteral("对象 %1：表达式 [%2] 无法计算（%3），打印为空")
                             .arg(objectName, shortened(written), error));
    return part;
}

QString formatted(const QVariant& value, const TextPart& part, const DisplayFormat& format, bool hideZeros)
{
    if (hideZeros) {
        // Any value that converts to 0 is blanked, including the texts "0" and "0.00". A value
        // that does not convert is formatted normally.
        const std::optional<double> number = ToNumber(value);
        if (number && *number == 0)
            return QString();
    }
    return FormatValue(value, part.inlineFormat ? *part.inlineFormat : format);
}

} // namespace

CompiledText CompileText(const QString& text, const CompileScope& scope, const QString& objectName,
                         const QString& open, const QString& close, const DisplayFormat& format,
                         QStringList* warnings)
{
    CompiledText compiled;
    compiled.objectName = objectName;
    // Without both delimiters the whole text is one literal. An empty text gives no parts, which
    // isLiteral counts as literal.
    if (open.isEmpty() || close.isEmpty()) {
        if (!text.isEmpty())
            compiled.parts.append(TextPart::literal(text));
        return compiled;
    }
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!QStringView(text).mid(i).startsWith(open)) {
            literal += text.at(i++);
            continue;
        }
        const qsizetype end = closingAt(text, i + open.size(), open, close);
        if (end < 0) { // never closed: the rest is text
            if (warnings)
                warnings->append(
                    QStringLiteral("对象 %1：“%2”没有闭合，其后的文字照原样打印").arg(objectName, open));
            literal += text.mid(i);
            break;
        }
        // The pending literal is flushed first, so parts stay in written order and the text before
        // a bracket survives the stop below.
        if (!literal.isEmpty()) {
            compiled.parts.append(TextPart::literal(literal));
            literal.clear();
        }
        // The counter is decremented before the test, so a count of N admits exactly N
        // expressions. Once negative it stays negative, and every later text stops at its first
        // bracket.
        if (scope.expressionsLeft && --*scope.expressionsLeft < 0) {
            if (warnings)
                warnings->append(QStringLiteral("模板的表达式超过 %1 个，其后的表达式与文字没有打印")
                                     .arg(MaxExpressionsPerReport));
            return compiled;
        }
        const QString written = text.mid(i + open.size(), end - i - open.size());
        compiled.parts.append(compileExpression(written, scope, objectName, format, warnings));
        compiled.usesTotalPages =
            compiled.usesTotalPages || compiled.parts.last().expression.usesTotalPages();
        i = end + close.size();
    }
    if (!literal.isEmpty())
        compiled.parts.append(TextPart::literal(literal));
    return compiled;
}

QString Evaluate(const CompiledText& text, const DisplayFormat& format, bool hideZeros,
                 const EvalContext& context, QStringList* warnings)
{
    QString out;
    for (const TextPart& part : text.parts) {
        switch (part.kind) {
        case TextPart::Kind::Literal:
            out += part.text;
            break;
        case TextPart::Kind::Expression: {
            QString error;
            const QVariant value = part.expression.evaluate(context, &error);
            // An evaluation error drops only this part; the rest still prints. A warning is added
            // on every failing call.
            if (!error.isEmpty()) {
                if (warnings)
                    warnings->append(QStringLiteral("对象 %1：表达式 [%2] 计算出错（%3），打印为空")
                                         .arg(text.objectName, shortened(part.text), error));
                break;
            }
            out += formatted(value, part, format, hideZeros);
            break;
        }
        // Already warned when compiled; prints nothing.
        case TextPart::Kind::Unknown:
            break;
        }
    }
    return out;
}

} // namespace report
