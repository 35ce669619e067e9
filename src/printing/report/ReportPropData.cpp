/*
 * Reads the dataset list of a template from a binary component stream, given as hex text, whose
 * values each start with a type byte. TemplateDatasets takes the list from Datasets elements
 * before the pages and only falls back to the PropData attribute when they give none.
 * DatasetsFromPropData checks and decodes the hex, then PropReader walks the bytes once, front to
 * back, skipping every value it does not need and keeping the DataSet and DataSetName of each item
 * in a top-level Datasets collection. The first fault stops all reading, and its text comes back
 * through the `error` out-parameter.
 */
#include "printing/report/ReportPropData.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cctype>

namespace report {

namespace {

// Delphi's TValueType, in its order; 21 is vaDouble in the Delphi that
// writes these files (Free Pascal gives that number to another type).
enum ValueType : quint8
{
    // vaNull is 0, the byte that ends property lists, lists and collections; byte() also returns
    // it once the bytes run out, after need() has recorded the fault, so loops check ok() as well.
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String,
    vaDouble,
};

// Reads the stream front to back; after the first fault every read fails.
class PropReader
{
public:
    // Only a reference is kept, so `bytes` must outlive the reader, as the local array in
    // DatasetsFromPropData does.
    explicit PropReader(const QByteArray& bytes) : m_bytes(bytes) {}

    // The stream as a whole: a component, a property list, or the collection alone.
    void read()
    {
        // A first byte of vaCollection (14) could also be the length of a 14-letter property name,
        // so such a stream is read as properties when the next 14 bytes look like a name.
        if (m_bytes.startsWith("TPF0"))
            readComponent();
        else if (!atEnd() && peek() == vaCollection && !startsAsProperty())
            readBareCollection();
        else
            readProperties(0, nullptr);
    }

    QString error() const { return m_error; }
    const QList<TemplateDataset>& datasets() const { return m_datasets; }

private:
    enum class Collect
    {
        Nothing,
        Datasets,
    };

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    // A component as TWriter writes it whole: the signature, the class and
    // object names, then its properties.
    void readComponent()
    {
        take(4); // "TPF0"
        // A first byte with its high four bits set is a flags prefix, not the length of the class
        // name; bit 0x02 adds a value that is read and dropped.
        if (!atEnd() && (peek() & 0xF0) == 0xF0) {
            const quint8 flags = byte();
            if (flags & 0x02) // its place among its siblings
                readValue(byte(), 0, Collect::Nothing);
        }
        shortString();
        shortString();
        readProperties(0, nullptr);
    }

    // A collection with no property name before it.
    void readBareCollection()
    {
        // Steps over the vaCollection byte that read() only peeked at.
        ++m_pos;
        readCollection(0, Collect::Datasets);
    }

    // Properties up to the byte 0 that ends them; the top level may also end
    // with the stream. The DataSet and DataSetName of a dataset item go into `item`.
    void readProperties(int depth, TemplateDataset* item)
    {
        while (ok()) {
            if (atEnd()) {
                if (depth > 0)
                    fail(QStringLiteral("属性表没有结束就中断了"));
                return;
            }
            if (peek() == vaNull) {
                ++m_pos;
                return;
            }
            const QString name = shortString();
            if (!ok())
                return;
            // Only a Datasets property at the top level gathers items; a Datasets name deeper in
            // the stream is skipped like any other value.
            const bool datasets = depth == 0 && name.compare(u"Datasets", Qt::CaseInsensitive) == 0;
            readValue(byte(), depth, datasets ? Collect::Datasets : Collect::Nothing);
            // m_text holds the value just read, so a DataSet given as an identifier, string or
            // integer is kept as text, while a float or boolean leaves it null and is ignored.
            if (item && ok() && !m_text.isNull()) {
                if (name.compare(u"DataSet", Qt::CaseInsensitive) == 0)
                    item->component = m_text.trimmed();
                else if (name.compare(u"DataSetName", Qt::CaseInsensitive) == 0)
                    item->name = m_text.trimmed();
            }
        }
    }

    bool ok() const { return m_error.isEmpty(); }
    // Whether the first byte counts the letters of a property name that follows.
    bool startsAsProperty() const
    {
        // The name must be followed by at least one more byte, its value type: with a length byte
        // of 14, a 15-byte stream is not taken as a property.
        const qsizetype length = quint8(m_bytes.at(0));
        if (length == 0 || length + 1 >= m_bytes.size())
            return false;
        for (qsizetype i = 1; i <= length; ++i) {
            const char c = m_bytes.at(i);
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
                return false;
        }
        return true;
    }
    void fail(const QString& why)
    {
        // Keeps the first fault only; the reads that fail after it do not overwrite the reason.
        if (ok())
            m_error = why;
    }
    quint8 peek() const { return quint8(m_bytes.at(m_pos)); }
    bool need(qint64 count)
    {
        // A negative count comes from a signed length read from the stream; comparing with the
        // bytes left, rather than adding to m_pos, cannot overflow.
        if (count < 0 || count > m_bytes.size() - m_pos) {
            fail(QStringLiteral("数据在第 %1 字节处中断").arg(m_pos));
            return false;
        }
        return ok();
    }
    quint8 byte()
    {
        if (!need(1))
            return vaNull;
        return quint8(m_bytes.at(m_pos++));
    }
    qint64 littleEndian(int size)
    {
        if (!need(size))
            return 0;
        quint64 value = 0;
        // Builds the value from the last byte back, so the first byte is the least significant:
        // 0x34 0x12 gives 0x1234.
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | quint8(m_bytes.at(m_pos + i));
        m_pos += size;
        // Sign-extend from `size` bytes.
        const int shift = 64 - 8 * size;
        // For one byte 0xFF the shift is 56: 0xFF becomes the top byte, and the arithmetic shift
        // back gives -1.
        return qint64(value << shift) >> shift;
    }
    QByteArray take(qint64 count)
    {
        if (!need(count))
            return {};
        const QByteArray part = m_bytes.mid(m_pos, count);
        m_pos += count;
        return part;
    }
    // A one-byte counted string: names, identifiers, short strings.
    QString shortString() { return ansi(take(byte())); }

    // Text in the writer's single-byte code page: UTF-8 when it reads as
    // such, else the Chinese code page, else byte for byte.
    static QString ansi(const QByteArray& bytes)
    {
        // A GB18030 string such as D6 D0 is not valid UTF-8 and falls through to the second
        // decoder; when the Qt build has no such codec, Latin-1, which maps every byte, is the
        // last resort.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (!utf8.hasError())
            return text;
        QStringDecoder gb("GB18030");
        if (gb.isValid()) {
            text = gb(bytes);
            if (!gb.hasError())
                return text;
        }
        return QString::fromLatin1(bytes);
    }

    void readValue(quint8 type, int depth, Collect collect)
    {
        // Cleared before anything else, so a value without text, or a failed read, leaves it null
        // and readProperties cannot take a stale one.
        m_text = QString();
        if (!ok())
            return;
        // Bounds the recursion through nested lists and collections.
        if (depth > MaxPropDataDepth) {
            fail(QStringLiteral("嵌套超过 %1 层").arg(MaxPropDataDepth));
            return;
        }
        switch (type) {
        case vaNull:
        case vaNil:
        case vaFalse:
        case vaTrue:
            return;
        case vaInt8:
            m_text = QString::number(littleEndian(1));
            return;
        case vaInt16:
            m_text = QString::number(littleEndian(2));
            return;
        case vaInt32:
            m_text = QString::number(littleEndian(4));
            return;
        case vaInt64:
            m_text = QString::number(littleEndian(8));
            return;
        case vaSingle:
            take(4);
            return;
        case vaCurrency:
        case vaDate:
        case vaDouble:
            take(8);
            return;
        case vaExtended:
            take(10);
            return;
        case vaString:
        case vaIdent:
            m_text = shortString();
            return;
        case vaLString:
            m_text = ansi(take(littleEndian(4)));
            return;
        case vaUTF8String:
            m_text = QString::fromUtf8(take(littleEndian(4)));
            return;
        case vaWString: {
            const qint64 units = littleEndian(4);
            // A negative count or one above the byte limit becomes -1, which take() refuses,
            // instead of being doubled; three units read six bytes, low byte first.
            const QByteArray data = take(units < 0 || units > MaxPropDataBytes ? -1 : units * 2);
            // On a failed read `data` is empty and so is the text.
            QString text(data.size() / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < text.size(); ++i)
                text[i] = QChar(char16_t(quint8(data.at(2 * i)) | quint8(data.at(2 * i + 1)) << 8));
            m_text = text;
            return;
        }
        case vaBinary:
            take(littleEndian(4));
            return;
        case vaSet:
            // Names up to an empty one.
            while (ok() && !shortString().isEmpty()) {
            }
            return;
        case vaList:
            // Each list element carries its own type byte; the byte 0 ends the list.
            while (ok()) {
                const quint8 next = byte();
                if (next == vaNull)
                    return;
                readValue(next, depth + 1, Collect::Nothing);
            }
            return;
        case vaCollection:
            readCollection(depth, collect);
            return;
        default:
            // m_pos - 1 is the type byte's offset, because every caller read it with byte() just
            // before.
            fail(QStringLiteral("第 %1 字节处的值类型 %2 无法识别").arg(m_pos - 1).arg(type));
            return;
        }
    }

    // Items, each a property list after vaList and an optional order number, up to a byte 0.
    void readCollection(int depth, Collect collect)
    {
        while (ok()) {
            quint8 next = byte();
            if (next == vaNull)
                return;
            // The optional order number is read and dropped; the vaList of the item must follow
            // it.
            if (next == vaInt8 || next == vaInt16 || next == vaInt32) {
                readValue(next, depth + 1, Collect::Nothing);
                next = byte();
            }
            if (next != vaList) {
                fail(QStringLiteral("第 %1 字节处应是集合的一项").arg(m_pos - 1));
                return;
            }
            TemplateDataset item;
            readProperties(depth + 1, collect == Collect::Datasets ? &item : nullptr);
            // Items with neither name are left out; going past MaxTemplateDatasets fails the read,
            // yet the items gathered before any fault are still returned along with the error.
            if (collect == Collect::Datasets && ok() && !(item.component.isEmpty() && item.name.isEmpty())) {
                if (m_datasets.size() >= MaxTemplateDatasets) {
                    fail(QStringLiteral("数据集超过 %1 个").arg(MaxTemplateDatasets));
                    return;
                }
                m_datasets.append(item);
            }
        }
    }

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    QString m_error;
    QString m_text; // of the value read last; null when it is no text or number
    // Items in stream order; a second top-level Datasets collection appends to the first.
    QList<TemplateDataset> m_datasets;
};

} // namespace

QList<TemplateDataset> DatasetsFromPropData(QStringView hex, QString* error)
{
    QString why;
    QList<TemplateDataset> datasets;
    QByteArray digits;
    // The reservation is capped, so a very long input does not reserve more than can be accepted.
    digits.reserve(std::min<qsizetype>(hex.size(), 2 * MaxPropDataBytes));
    // Whitespace anywhere is skipped, so hex split over lines decodes.
    for (const QChar c : hex) {
        if (c.isSpace())
            continue;
        // Code points of 128 and above are rejected first, since std::isxdigit only takes unsigned
        // char values.
        if (c.unicode() >= 128 || !std::isxdigit(static_cast<unsigned char>(c.unicode()))) {
            why = QStringLiteral("不是十六进制文本");
            break;
        }
        // Checked before appending, so exactly 2 * MaxPropDataBytes digits still pass and the next
        // one fails.
        if (digits.size() >= 2 * MaxPropDataBytes) {
            why = QStringLiteral("超过 %1 字节").arg(MaxPropDataBytes);
            break;
        }
        digits.append(char(c.unicode()));
    }
    // "ABC" has three digits and fails here rather than losing its last half byte.
    if (why.isEmpty() && digits.size() % 2 != 0)
        why = QStringLiteral("十六进制位数不成对");
    if (why.isEmpty()) {
        const QByteArray bytes = QByteArray::fromHex(digits);
        PropReader reader(bytes);
        reader.read();
        why = reader.error();
        datasets = reader.datasets();
    }
    // Written on every call, left empty when the stream reads without fault.
    if (error)
        *error = why;
    return datasets;
}

QList<TemplateDataset> TemplateDatasets(const ReportTemplate& report, QString* error)
{
    // Cleared first because the XML path and the blank PropData path return without writing it.
    if (error)
        error->clear();
    QList<TemplateDataset> datasets;
    for (const XmlNode& node : report.nodesBeforePages) {
        if (!node.isElement() || node.name.compare(u"Datasets", Qt::CaseInsensitive) != 0)
            continue;
        for (const XmlNode& item : node.children) {
            // Unlike the PropData path, items with empty names are kept here, and items past
            // MaxTemplateDatasets are dropped without an error.
            if (item.isElement() && datasets.size() < MaxTemplateDatasets)
                datasets.append({item.attributes.value(u"DataSet").trimmed(),
                                 item.attributes.value(u"DataSetName").trimmed()});
        }
    }
    if (!datasets.isEmpty())
        return datasets;
    const QString hex = report.attributes.value(u"PropData");
    // A blank PropData gives an empty list and no error.
    if (hex.trimmed().isEmpty())
        return datasets;
    return DatasetsFromPropData(hex, error);
}

} // namespace report
