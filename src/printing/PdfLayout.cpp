/*
 * Reads a PDF laid out as one run of numbered objects, one classic cross-reference table and a
 * trailer, and writes it back with some objects swapped. ReadLayout parses the table into a
 * PdfFile, sorts the in-use objects by offset and ends each one where the next begins.
 * PdfFile::body, DictionaryPart and StreamData then cut an object, its dictionary or its decoded
 * stream out of the same bytes. WithObjectsReplaced copies the objects in that order, substitutes
 * the replacements, and rebuilds the table from the recorded sections with the new offsets. Every
 * offset in a PdfFile indexes the exact bytes ReadLayout was given, so those same bytes must be
 * passed to the other functions.
 */
#include "printing/PdfLayout.h"

#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>

namespace PdfLayout {

namespace {

// Inflate gives up once its output passes this, so a small compressed stream cannot grow without
// bound.
constexpr qsizetype MaxInflatedMap = 64 * 1024 * 1024;

// Inflates zlib-format data (inflateInit expects the zlib header) through a 16 KiB buffer,
// appending each chunk. The result is nothing unless the stream reaches its end.
std::optional<QByteArray> Inflate(const QByteArray& in)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    // zlib takes a non-const input pointer, but inflate only reads through it.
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
        // When the buffer came back full, output may still be pending with no input left, so only
        // a round that leaves buffer room with the input used up counts as truncated data; looping
        // again then would make no progress.
        if (out.size() > MaxInflatedMap || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0))
            break; // too large, or the data ended before the stream did
    }
    inflateEnd(&zs);
    // Both the error break and the size or truncation break leave rc short of Z_STREAM_END, so all
    // of them give nothing.
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<QByteArray> Deflate(const QByteArray& in)
{
    // compressBound sizes the buffer for the worst case; compress2 writes the real size back, and
    // the buffer is cut to it.
    uLongf size = compressBound(uLong(in.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.constData()),
                  uLong(in.size()), Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    out.truncate(qsizetype(size));
    return out;
}

// For example, ObjectHeader(12, 0) gives "12 0 obj", which is how each object's start is
// recognised.
QByteArray ObjectHeader(int number, int generation)
{
    return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj";
}

std::optional<PdfFile> ReadLayout(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF-"))
        return std::nullopt;
    // The last startxref is the one that points at the table a reader would use.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    bool ok = false;
    // The offset is the first word of up to 24 bytes after the keyword; for example
    // "\n1234\n%%EOF" simplifies to "1234 %%EOF" and gives 1234.
    const qsizetype tableOffset = pdf.mid(startxref + 9, 24).simplified().split(' ').value(0).toLongLong(&ok);
    if (!ok || tableOffset <= 0 || tableOffset >= startxref || pdf.mid(tableOffset, 4) != "xref")
        return std::nullopt;
    // The trailer must follow the table and come before startxref.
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

    // Each section reads "first count" and then count triples of offset, generation and n or f.
    const QList<QByteArray> words =
        pdf.mid(tableOffset + 4, trailerAt - tableOffset - 4).simplified().split(' ');
    qsizetype at = 0;
    // Takes the next word as a non-negative number and advances. Past the last word it yields 0
    // and false.
    auto number = [&](qint64* value) {
        bool good = false;
        *value = at < words.size() ? words.at(at++).toLongLong(&good) : 0;
        return good && *value >= 0;
    };
    // An empty range splits into a single empty word, and that word ends the loop here.
    while (at < words.size() && !words.at(at).isEmpty()) {
        qint64 first = 0;
        qint64 count = 0;
        // A count bigger than the words left is refused before any entry is read. For example, "0
        // 3" followed by only six words fails.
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
                // Entry i of a section stands for object first + i; a section "5 2" describes
                // objects 5 and 6.
                const int objectNumber = int(first + i);
                const QByteArray header = ObjectHeader(objectNumber, entry.generation);
                // An in-use entry must point before the table at exactly its "N G obj" header, and
                // a number listed twice is refused.
                if (entry.offset >= tableOffset || pdf.mid(entry.offset, header.size()) != header ||
                    file.indexOfNumber.contains(objectNumber))
                    return std::nullopt;
                // The index is filled in after sorting; -1 only marks the number as already seen.
                file.indexOfNumber.insert(objectNumber, -1);
                file.objects.append({objectNumber, entry.generation, qsizetype(entry.offset), 0});
            }
            // Free entries are kept as well, so the table can be written back with the same
            // sections.
            section.entries.append(entry);
        }
        file.sections.append(section);
    }
    if (file.objects.isEmpty())
        return std::nullopt;
    // Sorting by offset lets each object end where the next begins; the last one ends at the
    // table.
    std::sort(file.objects.begin(), file.objects.end(),
              [](const PdfObject& a, const PdfObject& b) { return a.offset < b.offset; });
    for (qsizetype i = 0; i < file.objects.size(); ++i) {
        PdfObject& o = file.objects[i];
        o.end = i + 1 < file.objects.size() ? file.objects.at(i + 1).offset : tableOffset;
        // A span without "endobj" means something other than a whole object lies there.
        if (pdf.mid(o.offset, o.end - o.offset).lastIndexOf("endobj") < 0)
            return std::nullopt;
        file.indexOfNumber[o.number] = i;
    }
    return file;
}

QByteArray DictionaryPart(const QByteArray& pdf, const PdfObject& o)
{
    // When the first "stream" keyword is not inside this object, the whole object is returned.
    qsizetype stream = pdf.indexOf("stream", o.offset);
    if (stream < 0 || stream > o.end)
        stream = o.end;
    return pdf.mid(o.offset, stream - o.offset);
}

QString DecodeName(const QByteArray& name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A '#' needs two more characters to be decoded; a shorter tail is copied as it is. For
        // example "ABCDEF+Noto#20Sans" becomes "Noto Sans".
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

std::optional<QByteArray> StreamData(const QByteArray& pdf, const PdfFile& file, const QByteArray& body,
                                     bool* compressed)
{
    // If the first "stream" found is the end of "endstream", the object has no stream of its own.
    const qsizetype stream = body.indexOf("stream");
    if (stream < 0 || (stream >= 3 && body.mid(stream - 3, 3) == "end"))
        return std::nullopt;
    const QString dictionary = QString::fromLatin1(body.left(stream));
    // Only plain, unparameterised Flate is undone, so any decode parameters are refused.
    if (dictionary.contains(QLatin1String("/DecodeParms")))
        return std::nullopt;
    static const QRegularExpression lengthRule(QStringLiteral("/Length\\s+(\\d+)(?:\\s+(\\d+)\\s+R)?"));
    const QRegularExpressionMatch length = lengthRule.match(dictionary);
    if (!length.hasMatch())
        return std::nullopt;
    bool ok = false;
    qsizetype size = 0;
    // /Length is either direct or an "N G R" reference. For a reference, the first word after
    // "obj" in object N is read: "7 0 obj\n523\nendobj" gives 523.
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
    // "/FlateDecode" with no brackets and "[/FlateDecode]" both pass. In "[/FlateDecode
    // /ASCII85Decode]" no ']' follows the first name, so the filter is refused.
    if (*compressed && filter.captured(1).isEmpty() != filter.captured(3).isEmpty())
        return std::nullopt; // more than one filter

    // The data begins after "stream" and exactly one CRLF or LF; any other separator is refused.
    qsizetype data = stream + 6;
    if (body.mid(data, 2) == "\r\n")
        data += 2;
    else if (body.mid(data, 1) == "\n")
        data += 1;
    else
        return std::nullopt;
    if (data + size > body.size())
        return std::nullopt;
    // "endstream" must follow the declared length, once whitespace is trimmed, so a wrong /Length
    // is caught here.
    const QByteArray after = body.mid(data + size, 32).trimmed();
    if (!after.startsWith("endstream"))
        return std::nullopt;
    const QByteArray raw = body.mid(data, size);
    return *compressed ? Inflate(raw) : raw;
}

QByteArray WithObjectsReplaced(const QByteArray& pdf, const PdfFile& file,
                               const QHash<int, QByteArray>& replaced)
{
    // Everything before the first object, such as the %PDF header line, is copied unchanged.
    QByteArray out = pdf.left(file.objects.first().offset);
    out.reserve(pdf.size() + 4096);
    QHash<int, qsizetype> newOffset;
    for (const PdfObject& o : file.objects) {
        // New offsets are recorded before each object is appended, in the same offset order
        // ReadLayout sorted them into.
        newOffset.insert(o.number, out.size());
        const auto replacement = replaced.constFind(o.number);
        out += replacement != replaced.cend() ? *replacement : pdf.mid(o.offset, o.end - o.offset);
    }
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype tableOffset = out.size();
    out += "xref\n";
    for (const XrefSection& section : file.sections) {
        out += QByteArray::number(section.first) + ' ' + QByteArray::number(section.entries.size()) + '\n';
        for (qsizetype i = 0; i < section.entries.size(); ++i) {
            const XrefEntry& entry = section.entries.at(i);
            // In-use entries take their object's new offset. Free entries keep their old offset
            // field, which is not a file position. Each line is 20 bytes; offset 1234, generation
            // 0 becomes "0000001234 00000 n \n".
            const qint64 offset = entry.inUse ? newOffset.value(section.first + int(i)) : entry.offset;
            out += QByteArray::number(offset).rightJustified(10, '0') + ' ' +
                   QByteArray::number(entry.generation).rightJustified(5, '0') +
                   (entry.inUse ? " n \n" : " f \n");
        }
    }
    // The trailer is copied unchanged. Its object count still holds because the sections, and so
    // the set of numbers, are the same.
    out += file.trailer;
    if (!out.endsWith('\n'))
        out += '\n';
    out += "startxref\n" + QByteArray::number(tableOffset) + "\n%%EOF\n";

    // Every entry must lead to its object in the new file.
    for (const PdfObject& o : file.objects) {
        const QByteArray header = ObjectHeader(o.number, o.generation);
        // A replacement that does not start with its own "N G obj" header fails this check, and
        // the result is empty.
        if (out.mid(newOffset.value(o.number), header.size()) != header)
            return {};
    }
    return out;
}

} // namespace PdfLayout
