#include "printing/report/ReportExpression.h"

#include <QRegularExpression>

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
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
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

TextPart compileExpression(const QString& written, const DatasetList& datasets, const QString& objectName,
                           QStringList* warnings)
{
    TextPart part;
    part.text = written;
    QString e = written.trimmed();

    static const QRegularExpression inlineFormat(QStringLiteral("^(.*?)\\s+#([nNdDbB].*)$"));
    static const QRegularExpression inlineAfterBracket(QStringLiteral("^(<[^<>]*>)\\s*#([nNdDbB].*)$"));
    QRegularExpressionMatch m = inlineAfterBracket.match(e);
    if (!m.hasMatch())
        m = inlineFormat.match(e);
    if (m.hasMatch()) {
        part.inlineFormat = DisplayFormat::fromInline(m.captured(2));
        e = m.captured(1).trimmed();
    }
    if (e.size() >= 2 && e.startsWith(QLatin1Char('<')) && e.endsWith(QLatin1Char('>')) &&
        e.count(QLatin1Char('<')) == 1)
        e = e.mid(1, e.size() - 2).trimmed();

    static const QList<std::pair<QLatin1String, TextPart::Kind>> specials = {
        {QLatin1String("Page#"), TextPart::Kind::Page},
        {QLatin1String("Page"), TextPart::Kind::Page},
        {QLatin1String("TotalPages#"), TextPart::Kind::TotalPages},
        {QLatin1String("TotalPages"), TextPart::Kind::TotalPages},
        {QLatin1String("Line#"), TextPart::Kind::Line},
        {QLatin1String("Line"), TextPart::Kind::Line},
        {QLatin1String("Date"), TextPart::Kind::Date},
        {QLatin1String("Time"), TextPart::Kind::Time},
    };
    for (const auto& [name, kind] : specials) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) {
            part.kind = kind;
            return part;
        }
    }

    static const QRegularExpression quotedField(QStringLiteral("^([A-Za-z_]\\w*)\\s*\\.\\s*\"([^\"]*)\"$"));
    static const QRegularExpression bareField(QStringLiteral("^([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)$"));
    m = quotedField.match(e);
    if (!m.hasMatch())
        m = bareField.match(e);
    if (m.hasMatch()) {
        const QString datasetName = m.captured(1);
        const QString fieldName = m.captured(2);
        part.dataset = datasetIndex(datasets, datasetName);
        if (part.dataset < 0) {
            part.kind = TextPart::Kind::Unknown;
            if (warnings)
                warnings->append(QStringLiteral("对象 %1：没有数据集 %2，[%3] 打印为空")
                                     .arg(objectName, datasetName, written));
            return part;
        }
        part.field = datasets.at(part.dataset).fieldIndex(fieldName);
        if (part.field < 0) {
            part.kind = TextPart::Kind::Unknown;
            if (warnings)
                warnings->append(QStringLiteral("对象 %1：数据集 %2 没有字段 %3，[%4] 打印为空")
                                     .arg(objectName, datasetName, fieldName, written));
            return part;
        }
        part.kind = TextPart::Kind::Field;
        return part;
    }

    part.kind = TextPart::Kind::Unknown;
    if (warnings)
        warnings->append(QStringLiteral("对象 %1：表达式 [%2] 无法计算（只认数据字段、Page#、TotalPages#、"
                                        "Line#、Date、Time），打印为空")
                             .arg(objectName, written));
    return part;
}

QString formatted(const QVariant& value, const TextPart& part, const DisplayFormat& format, bool hideZeros)
{
    if (hideZeros) {
        const std::optional<double> number = ToNumber(value);
        if (number && *number == 0)
            return QString();
    }
    return FormatValue(value, part.inlineFormat ? *part.inlineFormat : format);
}

} // namespace

CompiledText CompileText(const QString& text, const DatasetList& datasets, const QString& objectName,
                         const QString& open, const QString& close, QStringList* warnings)
{
    CompiledText compiled;
    if (open.isEmpty() || close.isEmpty()) {
        if (!text.isEmpty())
            compiled.parts.append(TextPart{TextPart::Kind::Literal, text, -1, -1, std::nullopt});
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
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            compiled.parts.append(TextPart{TextPart::Kind::Literal, literal, -1, -1, std::nullopt});
            literal.clear();
        }
        const QString written = text.mid(i + open.size(), end - i - open.size());
        compiled.parts.append(compileExpression(written, datasets, objectName, warnings));
        if (compiled.parts.last().kind == TextPart::Kind::TotalPages)
            compiled.usesTotalPages = true;
        i = end + close.size();
    }
    if (!literal.isEmpty())
        compiled.parts.append(TextPart{TextPart::Kind::Literal, literal, -1, -1, std::nullopt});
    return compiled;
}

QString Evaluate(const CompiledText& text, const DisplayFormat& format, bool hideZeros,
                 const EvalContext& context)
{
    QString out;
    for (const TextPart& part : text.parts) {
        switch (part.kind) {
        case TextPart::Kind::Literal:
            out += part.text;
            break;
        case TextPart::Kind::Field: {
            const ReportDataset& dataset = context.datasets->at(part.dataset);
            const int row = context.rows ? context.rows->value(part.dataset, 0) : 0;
            if (row >= 0 && row < dataset.rows.size())
                out += formatted(dataset.rows.at(row).value(part.field), part, format, hideZeros);
            break;
        }
        case TextPart::Kind::Page:
            out += formatted(context.page, part, format, hideZeros);
            break;
        case TextPart::Kind::TotalPages:
            out += TotalPagesMark;
            break;
        case TextPart::Kind::Line:
            out += formatted(context.line, part, format, hideZeros);
            break;
        case TextPart::Kind::Date: {
            const DisplayFormat& f = part.inlineFormat ? *part.inlineFormat : format;
            out += f.kind == DisplayFormat::Kind::DateTime && !f.formatStr.trimmed().isEmpty()
                       ? FormatDateTime(context.now, f.formatStr)
                       : context.now.date().toString(QStringLiteral("yyyy-MM-dd"));
            break;
        }
        case TextPart::Kind::Time: {
            const DisplayFormat& f = part.inlineFormat ? *part.inlineFormat : format;
            out += f.kind == DisplayFormat::Kind::DateTime && !f.formatStr.trimmed().isEmpty()
                       ? FormatDateTime(context.now, f.formatStr)
                       : context.now.time().toString(QStringLiteral("HH:mm:ss"));
            break;
        }
        case TextPart::Kind::Unknown:
            break;
        }
    }
    return out;
}

} // namespace report
