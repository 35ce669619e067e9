#include "printing/report/ReportXml.h"

#include "core/ErrorText.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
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

// Real templates nest a few levels (report, page, band, object, the
// object's own parts); a hostile file can nest without end, and every walk
// of the tree (this reader, the writer, copies) goes down it.
constexpr int MaxDepth = 200;

bool isXmlSpace(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; });
}

// Reads the content of the element the reader stands on (at `depth`), up to
// and including its end. `element` reads each child element, the reader on
// its start; comments and text runs go to `other`. Runs of white space
// alone are the file's layout and not kept.
template <typename OnElement, typename OnOther>
void readContent(QXmlStreamReader& xml, int depth, OnElement element, OnOther other)
{
    QString text;
    const auto flush = [&] {
        if (!isXmlSpace(text))
            other(XmlNode{{}, {}, {}, text, XmlNode::Kind::Text});
        text.clear();
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            flush();
            if (depth >= MaxDepth) {
                xml.raiseError(QStringLiteral("元素嵌套超过 %1 层，不是正常的报表模板").arg(MaxDepth));
                return;
            }
            element(depth + 1);
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::Comment:
            flush();
            other(XmlNode{{}, {}, {}, xml.text().toString(), XmlNode::Kind::Comment});
            break;
        case QXmlStreamReader::EndElement:
            flush();
            return;
        default:
            break;
        }
    }
}

// Reads the element the reader stands on, up to and including its end.
XmlNode readNode(QXmlStreamReader& xml, int depth)
{
    XmlNode node;
    node.name = xml.name().toString();
    node.attributes = readAttributes(xml);
    readContent(
        xml, depth, [&](int d) { node.children.append(readNode(xml, d)); },
        [&](XmlNode&& other) { node.children.append(std::move(other)); });
    if (node.children.size() == 1 && node.children.first().kind == XmlNode::Kind::Text) {
        node.text = node.children.first().text;
        node.children.clear();
    }
    return node;
}

TemplateObject toObject(XmlNode&& node)
{
    TemplateObject object;
    object.className = std::move(node.name);
    object.attributes = std::move(node.attributes);
    object.children = std::move(node.children);
    if (!node.text.isEmpty())
        object.children.append(XmlNode{{}, {}, {}, std::move(node.text), XmlNode::Kind::Text});
    return object;
}

TemplateBand readBand(QXmlStreamReader& xml, int depth)
{
    TemplateBand band;
    band.className = xml.name().toString();
    band.attributes = readAttributes(xml);
    readContent(
        xml, depth, [&](int d) { band.objects.append(toObject(readNode(xml, d))); },
        [&](XmlNode&& other) {
            other.after = int(band.objects.size());
            band.otherChildren.append(std::move(other));
        });
    return band;
}

TemplatePage readPage(QXmlStreamReader& xml, int depth)
{
    TemplatePage page;
    page.className = xml.name().toString();
    page.attributes = readAttributes(xml);
    const auto keep = [&](XmlNode&& other) {
        other.after = int(page.bands.size());
        page.otherChildren.append(std::move(other));
    };
    readContent(
        xml, depth,
        [&](int d) {
            if (BandClasses.contains(xml.name()))
                page.bands.append(readBand(xml, d));
            else
                keep(readNode(xml, d));
        },
        keep);
    return page;
}

void readReport(QXmlStreamReader& xml, ReportTemplate& report)
{
    report.attributes = readAttributes(xml);
    const auto keep = [&](XmlNode&& other) {
        if (report.pages.isEmpty()) {
            report.nodesBeforePages.append(std::move(other));
        } else {
            other.after = int(report.pages.size());
            report.nodesAfterPages.append(std::move(other));
        }
    };
    readContent(
        xml, 1,
        [&](int d) {
            if (PageClasses.contains(xml.name()))
                report.pages.append(readPage(xml, d));
            else
                keep(readNode(xml, d));
        },
        keep);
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
    switch (node.kind) {
    case XmlNode::Kind::Comment:
        w.writeComment(cleanForXml(node.text));
        return;
    case XmlNode::Kind::Text:
        w.writeCharacters(cleanForXml(node.text));
        return;
    case XmlNode::Kind::Element:
        break;
    }
    w.writeStartElement(node.name);
    writeAttributes(w, node.attributes);
    for (const XmlNode& child : node.children)
        writeNode(w, child);
    if (!node.text.isEmpty())
        w.writeCharacters(cleanForXml(node.text));
    w.writeEndElement();
}

// Writes `count` parts through `writePart`, with each kept node where it
// stood among them.
void writeAmong(QXmlStreamWriter& w, qsizetype count, const QList<XmlNode>& kept,
                const std::function<void(qsizetype)>& writePart)
{
    const auto place = [](const XmlNode* node) {
        return node->after < 0 ? std::numeric_limits<qsizetype>::max() : qsizetype(node->after);
    };
    QList<const XmlNode*> order;
    order.reserve(kept.size());
    for (const XmlNode& node : kept)
        order.append(&node);
    std::stable_sort(order.begin(), order.end(),
                     [&](const XmlNode* a, const XmlNode* b) { return place(a) < place(b); });
    qsizetype next = 0;
    for (qsizetype i = 0; i < count; ++i) {
        for (; next < order.size() && place(order.at(next)) <= i; ++next)
            writeNode(w, *order.at(next));
        writePart(i);
    }
    for (; next < order.size(); ++next)
        writeNode(w, *order.at(next));
}

void writeBand(QXmlStreamWriter& w, const TemplateBand& band)
{
    w.writeStartElement(band.className);
    writeAttributes(w, band.attributes);
    writeAmong(w, band.objects.size(), band.otherChildren, [&](qsizetype i) {
        const TemplateObject& object = band.objects.at(i);
        w.writeStartElement(object.className);
        writeAttributes(w, object.attributes);
        for (const XmlNode& child : object.children)
            writeNode(w, child);
        w.writeEndElement();
    });
    w.writeEndElement();
}

void writePage(QXmlStreamWriter& w, const TemplatePage& page)
{
    w.writeStartElement(page.className);
    writeAttributes(w, page.attributes);
    writeAmong(w, page.bands.size(), page.otherChildren,
               [&](qsizetype i) { writeBand(w, page.bands.at(i)); });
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
        if (token == QXmlStreamReader::Comment) {
            load.report.outsideRoot.append(
                XmlNode{{}, {}, {}, xml.text().toString(), XmlNode::Kind::Comment, sawRoot ? 1 : 0});
            continue;
        }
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
        readReport(xml, load.report);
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
    const auto tooLarge = [&](qint64 size) {
        load.error = QStringLiteral("模板文件“%1”太大（%2 MB），超过 %3 MB 的上限，不是正常的收据模板")
                         .arg(shown)
                         .arg(double(size) / (1024 * 1024), 0, 'f', 1)
                         .arg(MaxTemplateFileBytes / (1024 * 1024));
        return load;
    };
    if (file.size() > MaxTemplateFileBytes)
        return tooLarge(file.size());
    // The file may have grown since its size was asked.
    const QByteArray bytes = file.read(MaxTemplateFileBytes + 1);
    if (bytes.size() > MaxTemplateFileBytes)
        return tooLarge(bytes.size());
    load = ParseTemplate(bytes, path);
    load.digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return load;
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
    const auto outside = [&](int after) {
        for (const XmlNode& node : report.outsideRoot) {
            if ((node.after == 0) == (after == 0))
                writeNode(w, node);
        }
    };
    outside(0);
    w.writeStartElement(QStringLiteral("TfrxReport"));
    writeAttributes(w, report.attributes);
    for (const XmlNode& node : report.nodesBeforePages)
        writeNode(w, node);
    writeAmong(w, report.pages.size(), report.nodesAfterPages,
               [&](qsizetype i) { writePage(w, report.pages.at(i)); });
    w.writeEndElement();
    outside(1);
    w.writeEndDocument();
    return bytes;
}

bool SaveTemplateFile(const ReportTemplate& report, const QString& path, QString* error)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A template made read-only stays as it is, also for a user (root, say)
    // whom the system would let replace it. A replaced one keeps its mode;
    // a new one is the owner's alone.
    const QByteArray native = QFile::encodeName(path);
    struct stat existing = {};
    const bool exists = ::stat(native.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return fail(QStringLiteral("无法写入模板文件“%1”：%2，不是模板文件，没有保存。")
                        .arg(shown, S_ISDIR(existing.st_mode) ? QStringLiteral("这是一个文件夹")
                                                              : QStringLiteral("这是管道、设备或套接字")));
    if (exists &&
        ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.constData(), W_OK) != 0))
        return fail(
            QStringLiteral("模板文件“%1”是只读文件，没有保存。要修改它，请先取消它的只读属性。").arg(shown));
    const mode_t mode = exists ? (existing.st_mode & 0777) : (S_IRUSR | S_IWUSR);

    const QByteArray bytes = WriteTemplate(report);
    if (bytes.size() > MaxTemplateFileBytes)
        return fail(QStringLiteral("模板太大（%1 MB），超过 %2 MB 的上限，没有保存。请换用较小的图片。")
                        .arg(double(bytes.size()) / (1024 * 1024), 0, 'f', 1)
                        .arg(MaxTemplateFileBytes / (1024 * 1024)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("无法写入模板文件“%1”：%2").arg(shown, ErrorText::FileReason(file)));
    if (::fchmod(file.handle(), mode) != 0)
        return fail(QStringLiteral("无法写入模板文件“%1”：%2").arg(shown, ErrorText::SystemReason(errno)));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("无法写入模板文件“%1”：%2").arg(shown, ErrorText::FileReason(file)));
    return true;
}

} // namespace report
