/*
 * Rewrites a PDF's ToUnicode maps so that codes mapped to a CJK radical read as the ideograph
 * drawn with the same glyph. RepairToUnicode pairs each /ToUnicode reference with the font
 * dictionary's /BaseFont. It decodes and parses each map, runs it through RemapRadicals, then
 * deflates every changed map and writes it back as a new object through PdfLayout. The ideograph
 * for a radical comes from the installed face with that PostScript name. Each name is looked up
 * once and cached under a mutex, with a table of radicals built from shared glyph indexes. A face
 * that cannot be found falls back on NFKC decomposition. A map that fails any step is left as it
 * was; if no map changes, or the file cannot be rebuilt, the input is returned as given.
 */
#include "printing/PdfTextRepair.h"

#include "printing/PdfCMap.h"
#include "printing/PdfLayout.h"

#include <QFontDatabase>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRawFont>
#include <QRegularExpression>

#include <optional>

using PdfCMap::CodeMap;
using PdfLayout::PdfFile;
using PdfLayout::PdfObject;

namespace {

constexpr char16_t FirstRadical = 0x2E80; // CJK Radicals Supplement
constexpr char16_t LastRadical = 0x2FDF;  // end of the Kangxi Radicals block

bool IsRadical(char16_t c)
{
    return c >= FirstRadical && c <= LastRadical;
}

// ---------------------------------------------------------------- the faces

quint16 Be16(const QByteArray& data, qsizetype at)
{
    // Reads a big-endian 16-bit value; the caller keeps at + 1 inside data.
    return quint16((quint8(data.at(at)) << 8) | quint8(data.at(at + 1)));
}

// Name ID 6 of the font's naming table: what the PDF writer puts in /BaseFont.
QString PostScriptNameOf(const QRawFont& font)
{
    // Reads the OpenType naming table: a 6-byte header (format, record count, string storage
    // offset), then 12-byte records holding platform, encoding, language, name ID, length and
    // offset.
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
        // A string that runs past the table is skipped rather than cut short.
        if (at + length > table.size())
            continue;
        const QByteArray bytes = table.mid(at, length);
        // Unicode and Windows strings are UTF-16BE, and the first one wins at once; a trailing odd
        // byte is dropped.
        if (platform == 0 || platform == 3) {
            QString name;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                name += QChar(Be16(bytes, k));
            return name;
        }
        // A Macintosh Roman name is kept only as a fallback, read as Latin-1.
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
            // Each style is loaded and compared by PostScript name, since several styles share one
            // family.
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
        // When no family name matches, every family of these four writing systems is searched for
        // the name.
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
    // Both blocks are in the BMP, so glyphIndexesForString gives one index per character and the
    // positions line up.
    ideographs.reserve(0x9FFF - 0x4E00 + 1 + 0x4DBF - 0x3400 + 1);
    for (int c = 0x4E00; c <= 0x9FFF; ++c)
        ideographs += QChar(c);
    for (int c = 0x3400; c <= 0x4DBF; ++c)
        ideographs += QChar(c);
    const QList<quint32> glyphs = face.glyphIndexesForString(ideographs);
    QHash<quint32, char16_t> ideographOfGlyph;
    for (qsizetype i = 0; i < glyphs.size() && i < ideographs.size(); ++i) {
        // Glyph 0 is the missing glyph. Only the first ideograph seen for a glyph is kept, which
        // gives the unified block priority over Extension A.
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
        // A radical the face lacks, or whose glyph no ideograph uses, gets no entry.
        if (radicalGlyphs.at(i) != 0 && found != ideographOfGlyph.cend())
            map.insert(radicals.at(i).unicode(), *found);
    }
    return map;
}

struct FaceRadicals
{
    // False when FindFace found nothing; toIdeograph is then empty.
    bool installed = false;
    QHash<char16_t, char16_t> toIdeograph;
};

// Results are cached by name, including faces not found. The lock is held across FindFace and
// SharedGlyphs, so concurrent callers wait, and each name is searched once per process.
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

// ---------------------------------------------------------------- the maps

// True when a code now reads as the ideograph instead of a radical.
bool RemapRadicals(CodeMap& map, const QString& postScriptName)
{
    bool changed = false;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Only values that are one radical code unit are candidates; multi-character values and
        // all other text are left alone.
        if (it.value().size() != 1 || !IsRadical(it.value().at(0).unicode()))
            continue;
        const char16_t ideograph =
            PdfTextRepair::IdeographForRadical(postScriptName, it.value().at(0).unicode());
        if (ideograph != 0) {
            it.value() = QString(QChar(ideograph));
            changed = true;
        }
    }
    // False tells RepairToUnicode to leave this map unwritten.
    return changed;
}

} // namespace

namespace PdfTextRepair {

char16_t IdeographForRadical(const QString& postScriptName, char16_t radical)
{
    if (!IsRadical(radical))
        return 0;
    const FaceRadicals face = RadicalsOfFace(postScriptName);
    // An installed face answers from shared glyphs alone; a radical missing from its table gets 0,
    // with no decomposition fallback.
    if (face.installed)
        return face.toIdeograph.value(radical, 0);
    // For example, U+2F08 decomposes to U+4EBA 人 and is accepted. A result that is longer than one
    // code unit, or outside U+3400 to U+9FFF, is refused.
    const QString decomposed = QString(QChar(radical)).normalized(QString::NormalizationForm_KC);
    if (decomposed.size() == 1 && decomposed.at(0).unicode() >= 0x3400 &&
        decomposed.at(0).unicode() <= 0x9FFF)
        return decomposed.at(0).unicode();
    return 0;
}

QByteArray RepairToUnicode(const QByteArray& pdf, int* changedMaps)
{
    // The count is reset first, so every early return reports 0.
    if (changedMaps)
        *changedMaps = 0;
    const std::optional<PdfFile> file = PdfLayout::ReadLayout(pdf);
    if (!file)
        return pdf;

    // The fonts' maps, each with the face it belongs to.
    static const QRegularExpression toUnicodeRule(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+(\\d+)\\s+R"));
    // The name stops at the first PDF delimiter or whitespace. The ToUnicode rule's generation
    // capture is not checked.
    static const QRegularExpression baseFontRule(QStringLiteral("/BaseFont\\s*/([^\\s/\\[\\]<>(){}%]+)"));
    QMap<int, QString> faceOfMap;
    for (const PdfObject& o : file->objects) {
        // Only the dictionary part is searched, so stream data such as embedded font bytes cannot
        // match.
        const QString dictionary = QString::fromLatin1(PdfLayout::DictionaryPart(pdf, o));
        const QRegularExpressionMatch map = toUnicodeRule.match(dictionary);
        const QRegularExpressionMatch face = baseFontRule.match(dictionary);
        // Keyed by the map's object number; the first font that names a map decides its face.
        if (map.hasMatch() && face.hasMatch() && !faceOfMap.contains(map.captured(1).toInt()))
            faceOfMap.insert(map.captured(1).toInt(), PdfLayout::DecodeName(face.captured(1).toLatin1()));
    }

    QHash<int, QByteArray> replaced;
    for (auto it = faceOfMap.cbegin(); it != faceOfMap.cend(); ++it) {
        // A reference to a number the table does not list is skipped.
        const auto index = file->indexOfNumber.constFind(it.key());
        if (index == file->indexOfNumber.cend())
            continue;
        const PdfObject& o = file->objects.at(*index);
        const QByteArray body = pdf.mid(o.offset, o.end - o.offset);
        bool compressed = false;
        const std::optional<QByteArray> data = PdfLayout::StreamData(pdf, *file, body, &compressed);
        if (!data)
            continue;
        std::optional<CodeMap> map = PdfCMap::ParseToUnicode(*data);
        // Maps that fail to parse, or contain no radical that resolves, are left as they are.
        if (!map || !RemapRadicals(*map, it.value()))
            continue;
        const std::optional<QByteArray> packed = PdfLayout::Deflate(PdfCMap::WriteToUnicode(*map));
        if (!packed)
            continue;
        // The new object keeps the old number and generation, has a direct /Length and is always
        // Flate-compressed.
        replaced.insert(o.number, PdfLayout::ObjectHeader(o.number, o.generation) + "\n<< /Length " +
                                      QByteArray::number(packed->size()) +
                                      " /Filter /FlateDecode >>\nstream\n" + *packed +
                                      "\nendstream\nendobj\n");
    }
    if (replaced.isEmpty())
        return pdf;

    const QByteArray out = PdfLayout::WithObjectsReplaced(pdf, *file, replaced);
    // An empty result means the rebuilt table failed its check, so the input is returned and the
    // count stays 0.
    if (out.isEmpty())
        return pdf;
    if (changedMaps)
        *changedMaps = int(replaced.size());
    return out;
}

} // namespace PdfTextRepair
