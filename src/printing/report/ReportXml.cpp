#include "printing/report/ReportXml.h"

#include "core/ErrorText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <iconv.h>

#include <optional>

namespace report {

namespace {

// ---------------------------------------------------------------------------
// Decoding

std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Strict: nullopt when any byte is no character of the encoding.
std::optional<QString> decodeWithIconv(const QByteArray& bytes, const char* encoding)
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1) || inLeft != 0)
        return std::nullopt;
    out.resize(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

QString decodeSingleByte(const QByteArray& bytes)
{
    if (auto text = decodeWithIconv(bytes, "WINDOWS-1252"))
        return *text;
    return QString::fromLatin1(bytes);
}

bool declaresWesternCodePage(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(200).toLower();
    const qsizetype end = head.indexOf("?>");
    const QByteArray declaration = end > 0 ? head.left(end) : QByteArray();
    return declaration.contains("encoding=\"windows-125") || declaration.contains("encoding=\"iso-8859") ||
           declaration.contains("encoding='windows-125") || declaration.contains("encoding='iso-8859");
}

// ---------------------------------------------------------------------------
// Reading

const QStringList PageClasses = {QStringLiteral("TfrxReportPage"), QStringLiteral("TfrxDMPPage")};
const QStringList BandClasses = {
    QStringLiteral("TfrxReportTitle"),   QStringLiteral("TfrxReportSummary"),
    QStringLiteral("TfrxPageHeader"),    QStringLiteral("TfrxPageFooter"),
    QStringLiteral("TfrxHeader"),        QStringLiteral("TfrxFooter"),
    QStringLiteral("TfrxMasterData"),    QStringLiteral("TfrxDetailData"),
    QStringLiteral("TfrxSubdetailData"), QStringLiteral("TfrxDataBand4"),
    QStringLiteral("TfrxDataBand5"),     QStringLiteral("TfrxDataBand6"),
    QStringLiteral("TfrxGroupHeader"),   QStringLiteral("TfrxGroupFooter"),
    QStringLiteral("TfrxChild"),         QStringLiteral("TfrxColumnHeader"),
    QStringLiteral("TfrxColumnFooter"),  QStringLiteral("TfrxOverlay"),
    QStringLiteral("TfrxNullBand"),
};

Attributes readAttributes(const QXmlStreamReader& xml)
{
    Attributes attributes;
    const QXmlStreamAttributes list = xml.attributes();
    attributes.items().reserve(list.size());
    for (const QXmlStreamAttribute& a : list)
        attributes.items().append({a.qualifiedName().toString(), a.value().toString()});
    return attributes;
}

// Reads the element the reader stands on, up to and including its end.
XmlNode readNode(QXmlStreamReader& xml)
{
    XmlNode node;
    node.name = xml.name().toString();
    node.attributes = readAttributes(xml);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            node.children.append(readNode(xml));
        else if (token == QXmlStreamReader::Characters && !xml.isWhitespace())
            node.text += xml.text();
        else if (token == QXmlStreamReader::EndElement)
            break;
    }
    return node;
}

TemplateObject toObject(XmlNode&& node)
{
    TemplateObject object;
    object.className = std::move(node.name);
    object.attributes = std::move(node.attributes);
    object.children = std::move(node.children);
    return object;
}

TemplateBand readBand(QXmlStreamReader& xml)
{
    TemplateBand band;
    band.className = xml.name().toString();
    band.attributes = readAttributes(xml);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            band.objects.append(toObject(readNode(xml)));
        else if (token == QXmlStreamReader::EndElement)
            break;
    }
    return band;
}

TemplatePage readPage(QXmlStreamReader& xml)
{
    TemplatePage page;
    page.className = xml.name().toString();
    page.attributes = readAttributes(xml);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (BandClasses.contains(xml.name()))
                page.bands.append(readBand(xml));
            else
                page.otherChildren.append(readNode(xml));
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    return page;
}

QString readerProblem(const QXmlStreamReader& xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("文件不完整，在结尾处被截断");
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("不是有效的 XML（%1）").arg(xml.errorString());
    default:
        return ErrorText::WithDetail(QStringLiteral("模板内容有误"), xml.errorString());
    }
}

// ---------------------------------------------------------------------------
// Writing

// Attributes whose values are numbers: written with a dot whatever the file had.
bool isNumericAttribute(const QString& name)
{
    static const QStringList numeric = {
        QStringLiteral("Left"),
        QStringLiteral("Top"),
        QStringLiteral("Width"),
        QStringLiteral("Height"),
        QStringLiteral("PaperWidth"),
        QStringLiteral("PaperHeight"),
        QStringLiteral("LeftMargin"),
        QStringLiteral("RightMargin"),
        QStringLiteral("TopMargin"),
        QStringLiteral("BottomMargin"),
        QStringLiteral("Frame.Width"),
        QStringLiteral("GapX"),
        QStringLiteral("GapY"),
        QStringLiteral("LineSpacing"),
        QStringLiteral("CharSpacing"),
        QStringLiteral("ParagraphGap"),
        QStringLiteral("ColumnWidth"),
        QStringLiteral("Curve"),
        QStringLiteral("Frame.ShadowWidth"),
    };
    return numeric.contains(name, Qt::CaseInsensitive);
}

QString cleanForXml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r')
            out.append(c);
    }
    return out;
}

void writeAttributes(QXmlStreamWriter& w, const Attributes& attributes)
{
    static const QRegularExpression commaNumber(QStringLiteral("^\\s*-?\\d+,\\d+\\s*$"));
    for (const Attribute& a : attributes.items()) {
        QString value = cleanForXml(a.value);
        if (isNumericAttribute(a.name) && commaNumber.match(value).hasMatch())
            value.replace(QLatin1Char(','), QLatin1Char('.'));
        w.writeAttribute(a.name, value);
    }
}

void writeNode(QXmlStreamWriter& w, const XmlNode& node)
{
    w.writeStartElement(node.name);
    writeAttributes(w, node.attributes);
    for (const XmlNode& child : node.children)
        writeNode(w, child);
    if (!node.text.isEmpty())
        w.writeCharacters(cleanForXml(node.text));
    w.writeEndElement();
}

} // namespace

QString DecodeTemplateText(const QByteArray& source, bool* usedFallback)
{
    if (usedFallback)
        *usedFallback = false;
    QByteArray bytes = source;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16)(bytes);
    if (auto text = decodeUtf8(bytes))
        return *text;
    if (usedFallback)
        *usedFallback = true;
    // Quotes are ASCII and never part of a GB18030 or single-byte character,
    // so each quoted run can be decoded on its own.
    const bool western = declaresWesternCodePage(bytes);
    QString text;
    text.reserve(bytes.size());
    const QList<QByteArray> runs = bytes.split('"');
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i > 0)
            text.append(QLatin1Char('"'));
        const QByteArray& run = runs.at(i);
        if (auto utf8 = decodeUtf8(run)) {
            text.append(*utf8);
            continue;
        }
        std::optional<QString> decoded;
        if (!western)
            decoded = decodeWithIconv(run, "GB18030");
        text.append(decoded ? *decoded : decodeSingleByte(run));
    }
    return text;
}

TemplateLoad ParseTemplate(const QByteArray& bytes, const QString& path)
{
    TemplateLoad load;
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    auto broken = [&](int line, const QString& problem) {
        load.status = TemplateLoad::Status::Broken;
        load.line = line;
        load.report = ReportTemplate();
        load.error = line > 0 ? QStringLiteral("模板文件“%1”第 %2 行：%3").arg(shown).arg(line).arg(problem)
                              : QStringLiteral("模板文件“%1”：%2").arg(shown, problem);
        return load;
    };
    if (bytes.trimmed().isEmpty())
        return broken(0, QStringLiteral("文件是空的，不是报表模板"));

    const QString text = DecodeTemplateText(bytes, &load.usedFallbackDecoding);
    QXmlStreamReader xml(text);
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (sawRoot) {
            xml.raiseError(QStringLiteral("有不止一个根元素"));
            break;
        }
        sawRoot = true;
        if (xml.name() != QLatin1String("TfrxReport"))
            return broken(int(xml.lineNumber()),
                          QStringLiteral("根元素是 <%1>，不是 <TfrxReport>，这不是报表模板").arg(xml.name()));
        load.report.attributes = readAttributes(xml);
        bool pageSeen = false;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType inner = xml.readNext();
            if (inner == QXmlStreamReader::StartElement) {
                if (PageClasses.contains(xml.name())) {
                    load.report.pages.append(readPage(xml));
                    pageSeen = true;
                } else if (pageSeen) {
                    load.report.nodesAfterPages.append(readNode(xml));
                } else {
                    load.report.nodesBeforePages.append(readNode(xml));
                }
            } else if (inner == QXmlStreamReader::EndElement) {
                break;
            }
        }
    }
    if (xml.hasError())
        return broken(int(xml.lineNumber()), readerProblem(xml));
    if (!sawRoot)
        return broken(int(xml.lineNumber()), QStringLiteral("没有找到 <TfrxReport>，这不是报表模板"));
    return load;
}

TemplateLoad LoadTemplateFile(const QString& path)
{
    TemplateLoad load;
    if (!QFileInfo::exists(path)) {
        load.status = TemplateLoad::Status::NotFound;
        load.error = QStringLiteral("模板文件“%1”不存在").arg(QDir::toNativeSeparators(path));
        return load;
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    load.status = TemplateLoad::Status::Broken;
    // A folder, a pipe or a device is no template; reading a pipe would wait for ever.
    if (const QString problem = ErrorText::NotAFileReason(path); !problem.isEmpty()) {
        load.error = QStringLiteral("“%1”不是模板文件：%2").arg(shown, problem);
        return load;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.error = QStringLiteral("模板文件“%1”无法打开：%2").arg(shown, ErrorText::FileReason(file));
        return load;
    }
    return ParseTemplate(file.readAll(), path);
}

QByteArray WriteTemplate(const ReportTemplate& report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("TfrxReport"));
    writeAttributes(w, report.attributes);
    for (const XmlNode& node : report.nodesBeforePages)
        writeNode(w, node);
    for (const TemplatePage& page : report.pages) {
        w.writeStartElement(page.className);
        writeAttributes(w, page.attributes);
        for (const TemplateBand& band : page.bands) {
            w.writeStartElement(band.className);
            writeAttributes(w, band.attributes);
            for (const TemplateObject& object : band.objects) {
                w.writeStartElement(object.className);
                writeAttributes(w, object.attributes);
                for (const XmlNode& child : object.children)
                    writeNode(w, child);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        for (const XmlNode& node : page.otherChildren)
            writeNode(w, node);
        w.writeEndElement();
    }
    for (const XmlNode& node : report.nodesAfterPages)
        writeNode(w, node);
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

bool SaveTemplateFile(const ReportTemplate& report, const QString& path, QString* error)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入模板文件“%1”：%2").arg(shown, ErrorText::FileReason(file));
        return false;
    }
    const QByteArray bytes = WriteTemplate(report);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入模板文件“%1”：%2").arg(shown, ErrorText::FileReason(file));
        return false;
    }
    return true;
}

} // namespace report
