#include "printing/PdfTextRepair.h"

#include <QFontDatabase>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRawFont>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

constexpr char16_t FirstRadical = 0x2E80; // CJK Radicals Supplement
constexpr char16_t LastRadical = 0x2FDF;  // end of the Kangxi Radicals block
constexpr qsizetype MaxInflatedMap = 64 * 1024 * 1024;

bool IsRadical(char16_t c)
{
    return c >= FirstRadical && c <= LastRadical;
}

// ---------------------------------------------------------------- the faces

quint16 Be16(const QByteArray& data, qsizetype at)
{
    return quint16((quint8(data.at(at)) << 8) | quint8(data.at(at + 1)));
}

// Name ID 6 of the font's naming table: what the PDF writer puts in /BaseFont.
QString PostScriptNameOf(const QRawFont& font)
{
    const QByteArray table = font.fontTable("name");
    if (table.size() < 6)
        return {};
    const int count = Be16(table, 2);
    const qsizetype storage = Be16(table, 4);
    QString macName;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        const int platform = Be16(table, record);
        const int encoding = Be16(table, record + 2);
        if (Be16(table, record + 6) != 6)
            continue;
        const qsizetype length = Be16(table, record + 8);
        const qsizetype at = storage + Be16(table, record + 10);
        if (at + length > table.size())
            continue;
        const QByteArray bytes = table.mid(at, length);
        if (platform == 0 || platform == 3) {
            QString name;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                name += QChar(Be16(bytes, k));
            return name;
        }
        if (platform == 1 && encoding == 0 && macName.isEmpty())
            macName = QString::fromLatin1(bytes);
    }
    return macName;
}

std::optional<QRawFont> FindFace(const QString& postScriptName)
{
    auto inFamily = [&](const QString& family) -> std::optional<QRawFont> {
        const QStringList styles = QFontDatabase::styles(family);
        for (const QString& style : styles) {
            const QRawFont raw = QRawFont::fromFont(QFontDatabase::font(family, style, 12));
            if (raw.isValid() && PostScriptNameOf(raw) == postScriptName)
                return raw;
        }
        return std::nullopt;
    };
    // PostScript names are mostly the family without blanks, a hyphen and the style.
    const QString familyKey = postScriptName.section(QLatin1Char('-'), 0, 0).toLower();
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (QString(family).remove(QLatin1Char(' ')).toLower() == familyKey) {
            if (auto raw = inFamily(family))
                return raw;
        }
    }
    // Radicals only matter in the East Asian faces.
    for (const auto system : {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese,
                              QFontDatabase::Japanese, QFontDatabase::Korean}) {
        const QStringList candidates = QFontDatabase::families(system);
        for (const QString& family : candidates) {
            if (auto raw = inFamily(family))
                return raw;
        }
    }
    return std::nullopt;
}

// For every radical of the face, the ideograph drawn with the same glyph.
// Of several such ideographs the first of the unified block wins, then the
// first of Extension A.
QHash<char16_t, char16_t> SharedGlyphs(const QRawFont& face)
{
    QString ideographs;
    ideographs.reserve(0x9FFF - 0x4E00 + 1 + 0x4DBF - 0x3400 + 1);
    for (int c = 0x4E00; c <= 0x9FFF; ++c)
        ideographs += QChar(c);
    for (int c = 0x3400; c <= 0x4DBF; ++c)
        ideographs += QChar(c);
    const QList<quint32> glyphs = face.glyphIndexesForString(ideographs);
    QHash<quint32, char16_t> ideographOfGlyph;
    for (qsizetype i = 0; i < glyphs.size() && i < ideographs.size(); ++i) {
        if (glyphs.at(i) != 0 && !ideographOfGlyph.contains(glyphs.at(i)))
            ideographOfGlyph.insert(glyphs.at(i), ideographs.at(i).unicode());
    }
    QString radicals;
    for (int c = FirstRadical; c <= LastRadical; ++c)
        radicals += QChar(c);
    const QList<quint32> radicalGlyphs = face.glyphIndexesForString(radicals);
    QHash<char16_t, char16_t> map;
    for (qsizetype i = 0; i < radicalGlyphs.size() && i < radicals.size(); ++i) {
        const auto found = ideographOfGlyph.constFind(radicalGlyphs.at(i));
        if (radicalGlyphs.at(i) != 0 && found != ideographOfGlyph.cend())
            map.insert(radicals.at(i).unicode(), *found);
    }
    return map;
}

struct FaceRadicals
{
    bool installed = false;
    QHash<char16_t, char16_t> toIdeograph;
};

FaceRadicals RadicalsOfFace(const QString& postScriptName)
{
    static QMutex mutex;
    static QHash<QString, FaceRadicals> known;
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(postScriptName);
    if (found != known.cend())
        return *found;
    FaceRadicals entry;
    if (const auto face = FindFace(postScriptName)) {
        entry.installed = true;
        entry.toIdeograph = SharedGlyphs(*face);
    }
    known.insert(postScriptName, entry);
    return entry;
}

// ---------------------------------------------------------------- the ToUnicode maps

struct Token
{
    enum Kind
    {
        Hex,
        Word,
        Open,
        Close,
        Other,
    };
    Kind kind = Other;
    QByteArray bytes; // decoded bytes of Hex, the text of Word
};

bool IsPdfSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsPdfDelimiter(char c)
{
    return IsPdfSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}' || c == '/' || c == '%';
}

class Lexer
{
public:
    explicit Lexer(const QByteArray& data) : m_data(data) {}

    std::optional<Token> next()
    {
        const qsizetype size = m_data.size();
        for (;;) {
            while (m_at < size && IsPdfSpace(m_data.at(m_at)))
                ++m_at;
            if (m_at >= size)
                return std::nullopt;
            if (m_data.at(m_at) != '%')
                break;
            while (m_at < size && m_data.at(m_at) != '\n' && m_data.at(m_at) != '\r')
                ++m_at;
        }
        const char c = m_data.at(m_at);
        Token token;
        if (c == '<') {
            if (m_at + 1 < size && m_data.at(m_at + 1) == '<') {
                m_at += 2;
                return token;
            }
            const qsizetype close = m_data.indexOf('>', m_at + 1);
            if (close < 0) {
                m_at = size;
                return token;
            }
            QByteArray digits;
            bool hex = true;
            for (qsizetype i = m_at + 1; i < close; ++i) {
                const char d = m_data.at(i);
                if (IsPdfSpace(d))
                    continue;
                hex = hex && std::isxdigit(static_cast<unsigned char>(d));
                digits += d;
            }
            m_at = close + 1;
            if (hex && !digits.isEmpty() && digits.size() % 2 == 0) {
                token.kind = Token::Hex;
                token.bytes = QByteArray::fromHex(digits);
            }
            return token;
        }
        if (c == '[' || c == ']') {
            ++m_at;
            token.kind = c == '[' ? Token::Open : Token::Close;
            return token;
        }
        if (c == '(') {
            int depth = 0;
            for (; m_at < size; ++m_at) {
                const char s = m_data.at(m_at);
                if (s == '\\') {
                    ++m_at;
                } else if (s == '(') {
                    ++depth;
                } else if (s == ')' && --depth == 0) {
                    ++m_at;
                    break;
                }
            }
            return token;
        }
        if (IsPdfDelimiter(c)) { // '>', ')', '{', '}', a name's slash
            ++m_at;
            if (c == '/') {
                while (m_at < size && !IsPdfDelimiter(m_data.at(m_at)))
                    ++m_at;
            }
            return token;
        }
        const qsizetype start = m_at;
        while (m_at < size && !IsPdfDelimiter(m_data.at(m_at)))
            ++m_at;
        token.kind = Token::Word;
        token.bytes = m_data.mid(start, m_at - start);
        return token;
    }

private:
    const QByteArray& m_data;
    qsizetype m_at = 0;
};

std::optional<QString> Utf16BE(const QByteArray& bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text;
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        text += QChar(Be16(bytes, i));
    return text;
}

// Two-byte codes (the writer's Identity-H fonts) to the text each stands for.
using CodeMap = QMap<quint16, QString>;

std::optional<CodeMap> ParseToUnicode(const QByteArray& cmap)
{
    enum class Block
    {
        None,
        Char,
        Range
    } block = Block::None;
    CodeMap map;
    Lexer lexer(cmap);
    auto nextHex = [&lexer]() -> std::optional<QByteArray> {
        const auto token = lexer.next();
        if (!token || token->kind != Token::Hex)
            return std::nullopt;
        return token->bytes;
    };
    while (const auto token = lexer.next()) {
        if (token->kind == Token::Word) {
            if (token->bytes == "beginbfchar")
                block = Block::Char;
            else if (token->bytes == "beginbfrange")
                block = Block::Range;
            else if (token->bytes == "endbfchar" || token->bytes == "endbfrange")
                block = Block::None;
            continue;
        }
        // Anything but a code is skipped: the writer has been seen to leave
        // stray bytes in a block when a map needs many of them.
        if (block == Block::None || token->kind != Token::Hex)
            continue;
        const QByteArray low = token->bytes;
        if (low.size() != 2)
            return std::nullopt;
        if (block == Block::Char) {
            const auto target = nextHex();
            const auto text = target ? Utf16BE(*target) : std::nullopt;
            if (!text)
                return std::nullopt;
            map.insert(Be16(low, 0), *text);
            continue;
        }
        const auto high = nextHex();
        if (!high || high->size() != 2 || Be16(*high, 0) < Be16(low, 0))
            return std::nullopt;
        const int first = Be16(low, 0);
        const int last = Be16(*high, 0);
        const auto target = lexer.next();
        if (!target)
            return std::nullopt;
        if (target->kind == Token::Hex) {
            auto base = Utf16BE(target->bytes);
            if (!base || base->isEmpty() || base->back().unicode() + (last - first) > 0xFFFF)
                return std::nullopt;
            for (int code = first; code <= last; ++code) {
                QString text = *base;
                text.back() = QChar(base->back().unicode() + (code - first));
                map.insert(quint16(code), text);
            }
            continue;
        }
        if (target->kind != Token::Open)
            return std::nullopt;
        int code = first;
        for (auto item = lexer.next(); item && item->kind != Token::Close; item = lexer.next()) {
            const auto text = item->kind == Token::Hex ? Utf16BE(item->bytes) : std::nullopt;
            if (!text || code > last)
                return std::nullopt;
            map.insert(quint16(code++), *text);
        }
        if (code != last + 1)
            return std::nullopt;
    }
    if (block != Block::None || map.isEmpty())
        return std::nullopt;
    return map;
}

QByteArray Hex4(uint value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

QByteArray WriteToUnicode(const CodeMap& map)
{
    QByteArray out("/CIDInit /ProcSet findresource begin\n"
                   "12 dict begin\n"
                   "begincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n"
                   "/CMapType 2 def\n"
                   "1 begincodespacerange\n"
                   "<0000> <FFFF>\n"
                   "endcodespacerange\n");
    QList<CodeMap::const_iterator> entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value().isEmpty())
            entries << it;
    }
    // A block holds at most 100 entries.
    for (qsizetype start = 0; start < entries.size(); start += 100) {
        const qsizetype end = std::min(entries.size(), start + 100);
        out += QByteArray::number(end - start) + " beginbfchar\n";
        for (qsizetype i = start; i < end; ++i) {
            out += '<' + Hex4(entries.at(i).key()) + "> <";
            for (const QChar unit : entries.at(i).value())
                out += Hex4(unit.unicode());
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

// True when a code now reads as the ideograph instead of a radical.
bool RemapRadicals(CodeMap& map, const QString& postScriptName)
{
    bool changed = false;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().size() != 1 || !IsRadical(it.value().at(0).unicode()))
            continue;
        const char16_t ideograph =
            PdfTextRepair::IdeographForRadical(postScriptName, it.value().at(0).unicode());
        if (ideograph != 0) {
            it.value() = QString(QChar(ideograph));
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------- zlib

std::optional<QByteArray> Inflate(const QByteArray& in)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    QByteArray out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        if (out.size() > MaxInflatedMap || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0))
            break; // too large, or the data ended before the stream did
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> Deflate(const QByteArray& in)
{
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.constData()),
                  uLong(in.size()), Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    out.truncate(qsizetype(size));
    return out;
}

// ---------------------------------------------------------------- the file

struct XrefEntry
{
    qint64 offset = 0;
    int generation = 0;
    bool inUse = false;
};

struct XrefSection
{
    int first = 0;
    QList<XrefEntry> entries;
};

struct PdfObject
{
    int number = 0;
    int generation = 0;
    qsizetype offset = 0;
    qsizetype end = 0; // where the next object (or the table) starts
};

struct PdfFile
{
    QList<XrefSection> sections;
    QList<PdfObject> objects; // by offset
    QHash<int, qsizetype> indexOfNumber;
    qsizetype tableOffset = 0;
    QByteArray trailer; // "trailer" up to "startxref"

    QByteArray body(const QByteArray& pdf, int number) const
    {
        const auto found = indexOfNumber.constFind(number);
        if (found == indexOfNumber.cend())
            return {};
        const PdfObject& o = objects.at(*found);
        return pdf.mid(o.offset, o.end - o.offset);
    }
};

QByteArray ObjectHeader(int number, int generation)
{
    return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj";
}

std::optional<PdfFile> ReadLayout(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF-"))
        return std::nullopt;
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype tableOffset = pdf.mid(startxref + 9, 24).simplified().split(' ').value(0).toLongLong(&ok);
    if (!ok || tableOffset <= 0 || tableOffset >= startxref || pdf.mid(tableOffset, 4) != "xref")
        return std::nullopt;
    const qsizetype trailerAt = pdf.indexOf("trailer", tableOffset);
    if (trailerAt < 0 || trailerAt > startxref)
        return std::nullopt;
    PdfFile file;
    file.tableOffset = tableOffset;
    file.trailer = pdf.mid(trailerAt, startxref - trailerAt);
    // Updated, cross-referenced by a stream, or encrypted: not a file of ours.
    if (file.trailer.contains("/Prev") || file.trailer.contains("/XRefStm") ||
        file.trailer.contains("/Encrypt"))
        return std::nullopt;

    const QList<QByteArray> words =
        pdf.mid(tableOffset + 4, trailerAt - tableOffset - 4).simplified().split(' ');
    qsizetype at = 0;
    auto number = [&](qint64* value) {
        bool good = false;
        *value = at < words.size() ? words.at(at++).toLongLong(&good) : 0;
        return good && *value >= 0;
    };
    while (at < words.size() && !words.at(at).isEmpty()) {
        qint64 first = 0;
        qint64 count = 0;
        if (!number(&first) || !number(&count) || at + count * 3 > words.size())
            return std::nullopt;
        XrefSection section;
        section.first = int(first);
        for (qint64 i = 0; i < count; ++i) {
            XrefEntry entry;
            qint64 generation = 0;
            if (!number(&entry.offset) || !number(&generation))
                return std::nullopt;
            entry.generation = int(generation);
            const QByteArray kind = words.at(at++);
            if (kind != "n" && kind != "f")
                return std::nullopt;
            entry.inUse = kind == "n";
            if (entry.inUse) {
                const int objectNumber = int(first + i);
                const QByteArray header = ObjectHeader(objectNumber, entry.generation);
                if (entry.offset >= tableOffset || pdf.mid(entry.offset, header.size()) != header ||
                    file.indexOfNumber.contains(objectNumber))
                    return std::nullopt;
                file.indexOfNumber.insert(objectNumber, -1);
                file.objects.append({objectNumber, entry.generation, qsizetype(entry.offset), 0});
            }
            section.entries.append(entry);
        }
        file.sections.append(section);
    }
    if (file.objects.isEmpty())
        return std::nullopt;
    std::sort(file.objects.begin(), file.objects.end(),
              [](const PdfObject& a, const PdfObject& b) { return a.offset < b.offset; });
    for (qsizetype i = 0; i < file.objects.size(); ++i) {
        PdfObject& o = file.objects[i];
        o.end = i + 1 < file.objects.size() ? file.objects.at(i + 1).offset : tableOffset;
        if (pdf.mid(o.offset, o.end - o.offset).lastIndexOf("endobj") < 0)
            return std::nullopt;
        file.indexOfNumber[o.number] = i;
    }
    return file;
}

// The part of an object before its stream, or the whole object.
QByteArray DictionaryPart(const QByteArray& pdf, const PdfObject& o)
{
    qsizetype stream = pdf.indexOf("stream", o.offset);
    if (stream < 0 || stream > o.end)
        stream = o.end;
    return pdf.mid(o.offset, stream - o.offset);
}

QString DecodeName(const QByteArray& name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == '#' && i + 2 < name.size()) {
            bytes += QByteArray::fromHex(name.mid(i + 1, 2));
            i += 2;
        } else {
            bytes += name.at(i);
        }
    }
    QString text = QString::fromLatin1(bytes);
    // A subset's name begins with six capitals and a plus sign.
    static const QRegularExpression subsetTag(QStringLiteral("^[A-Z]{6}\\+"));
    return text.remove(subsetTag);
}

// The data of a stream object, undone from its filter.
std::optional<QByteArray> StreamData(const QByteArray& pdf, const PdfFile& file, const QByteArray& body,
                                     bool* compressed)
{
    const qsizetype stream = body.indexOf("stream");
    if (stream < 0 || (stream >= 3 && body.mid(stream - 3, 3) == "end"))
        return std::nullopt;
    const QString dictionary = QString::fromLatin1(body.left(stream));
    if (dictionary.contains(QLatin1String("/DecodeParms")))
        return std::nullopt;
    static const QRegularExpression lengthRule(QStringLiteral("/Length\\s+(\\d+)(?:\\s+(\\d+)\\s+R)?"));
    const QRegularExpressionMatch length = lengthRule.match(dictionary);
    if (!length.hasMatch())
        return std::nullopt;
    bool ok = false;
    qsizetype size = 0;
    if (length.captured(2).isEmpty()) {
        size = length.captured(1).toLongLong(&ok);
    } else {
        const QByteArray target = file.body(pdf, length.captured(1).toInt());
        const qsizetype obj = target.indexOf("obj");
        if (obj < 0)
            return std::nullopt;
        size = target.mid(obj + 3).simplified().split(' ').value(0).toLongLong(&ok);
    }
    if (!ok || size < 0)
        return std::nullopt;
    static const QRegularExpression filterRule(QStringLiteral("/Filter\\s*(\\[?)\\s*/(\\w+)\\s*(\\]?)"));
    const QRegularExpressionMatch filter = filterRule.match(dictionary);
    *compressed = filter.hasMatch();
    if (*compressed && filter.captured(2) != QLatin1String("FlateDecode"))
        return std::nullopt;
    if (*compressed && filter.captured(1).isEmpty() != filter.captured(3).isEmpty())
        return std::nullopt; // more than one filter

    qsizetype data = stream + 6;
    if (body.mid(data, 2) == "\r\n")
        data += 2;
    else if (body.mid(data, 1) == "\n")
        data += 1;
    else
        return std::nullopt;
    if (data + size > body.size())
        return std::nullopt;
    const QByteArray after = body.mid(data + size, 32).trimmed();
    if (!after.startsWith("endstream"))
        return std::nullopt;
    const QByteArray raw = body.mid(data, size);
    return *compressed ? Inflate(raw) : raw;
}

} // namespace

namespace PdfTextRepair {

char16_t IdeographForRadical(const QString& postScriptName, char16_t radical)
{
    if (!IsRadical(radical))
        return 0;
    const FaceRadicals face = RadicalsOfFace(postScriptName);
    if (face.installed)
        return face.toIdeograph.value(radical, 0);
    const QString decomposed = QString(QChar(radical)).normalized(QString::NormalizationForm_KC);
    if (decomposed.size() == 1 && decomposed.at(0).unicode() >= 0x3400 &&
        decomposed.at(0).unicode() <= 0x9FFF)
        return decomposed.at(0).unicode();
    return 0;
}

QByteArray RepairToUnicode(const QByteArray& pdf, int* changedMaps)
{
    if (changedMaps)
        *changedMaps = 0;
    const std::optional<PdfFile> file = ReadLayout(pdf);
    if (!file)
        return pdf;

    // The fonts' maps, each with the face it belongs to.
    static const QRegularExpression toUnicodeRule(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+(\\d+)\\s+R"));
    static const QRegularExpression baseFontRule(QStringLiteral("/BaseFont\\s*/([^\\s/\\[\\]<>(){}%]+)"));
    QMap<int, QString> faceOfMap;
    for (const PdfObject& o : file->objects) {
        const QString dictionary = QString::fromLatin1(DictionaryPart(pdf, o));
        const QRegularExpressionMatch map = toUnicodeRule.match(dictionary);
        const QRegularExpressionMatch face = baseFontRule.match(dictionary);
        if (map.hasMatch() && face.hasMatch() && !faceOfMap.contains(map.captured(1).toInt()))
            faceOfMap.insert(map.captured(1).toInt(), DecodeName(face.captured(1).toLatin1()));
    }

    QHash<int, QByteArray> replaced;
    for (auto it = faceOfMap.cbegin(); it != faceOfMap.cend(); ++it) {
        const auto index = file->indexOfNumber.constFind(it.key());
        if (index == file->indexOfNumber.cend())
            continue;
        const PdfObject& o = file->objects.at(*index);
        const QByteArray body = pdf.mid(o.offset, o.end - o.offset);
        bool compressed = false;
        const std::optional<QByteArray> data = StreamData(pdf, *file, body, &compressed);
        if (!data)
            continue;
        std::optional<CodeMap> map = ParseToUnicode(*data);
        if (!map || !RemapRadicals(*map, it.value()))
            continue;
        const std::optional<QByteArray> packed = Deflate(WriteToUnicode(*map));
        if (!packed)
            continue;
        replaced.insert(o.number, ObjectHeader(o.number, o.generation) + "\n<< /Length " +
                                      QByteArray::number(packed->size()) +
                                      " /Filter /FlateDecode >>\nstream\n" + *packed +
                                      "\nendstream\nendobj\n");
    }
    if (replaced.isEmpty())
        return pdf;

    QByteArray out = pdf.left(file->objects.first().offset);
    out.reserve(pdf.size() + 4096);
    QHash<int, qsizetype> newOffset;
    for (const PdfObject& o : file->objects) {
        newOffset.insert(o.number, out.size());
        const auto replacement = replaced.constFind(o.number);
        out += replacement != replaced.cend() ? *replacement : pdf.mid(o.offset, o.end - o.offset);
    }
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype tableOffset = out.size();
    out += "xref\n";
    for (const XrefSection& section : file->sections) {
        out += QByteArray::number(section.first) + ' ' + QByteArray::number(section.entries.size()) + '\n';
        for (qsizetype i = 0; i < section.entries.size(); ++i) {
            const XrefEntry& entry = section.entries.at(i);
            const qint64 offset = entry.inUse ? newOffset.value(section.first + int(i)) : entry.offset;
            out += QByteArray::number(offset).rightJustified(10, '0') + ' ' +
                   QByteArray::number(entry.generation).rightJustified(5, '0') +
                   (entry.inUse ? " n \n" : " f \n");
        }
    }
    out += file->trailer;
    if (!out.endsWith('\n'))
        out += '\n';
    out += "startxref\n" + QByteArray::number(tableOffset) + "\n%%EOF\n";

    // Every entry must lead to its object in the new file.
    for (const PdfObject& o : file->objects) {
        const QByteArray header = ObjectHeader(o.number, o.generation);
        if (out.mid(newOffset.value(o.number), header.size()) != header)
            return pdf;
    }
    if (changedMaps)
        *changedMaps = int(replaced.size());
    return out;
}

} // namespace PdfTextRepair
