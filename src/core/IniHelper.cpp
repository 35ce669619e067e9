#include "core/IniHelper.h"

#include "core/DataLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

#include <iconv.h>

#include <optional>

namespace ConfigKeys {
QString DefaultBackupFolder()
{
    return QDir::homePath() + QStringLiteral("/青川开票宝（备份目录）");
}
} // namespace ConfigKeys

namespace IniHelper {

namespace {

constexpr int MaxValueLength = 2047;

QString decodeGb18030(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            // Skip a byte that is no character and go on.
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - static_cast<qsizetype>(outLeft));
    return QString::fromUtf8(out);
}

// The file as lines, without their line breaks.
struct IniText
{
    QStringList lines;
    QString lineBreak = QStringLiteral("\n");
};

std::optional<IniText> load(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return IniText{};
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = toUtf16(bytes);
    if (toUtf16.hasError())
        text = decodeGb18030(bytes);

    IniText ini;
    if (text.contains(QStringLiteral("\r\n")))
        ini.lineBreak = QStringLiteral("\r\n");
    ini.lines = text.split(QLatin1Char('\n'));
    for (QString& line : ini.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast();
    return ini;
}

std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

std::optional<QString> keyName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

struct Location
{
    int sectionLine = -1; // line of the section header
    int lastKeyLine = -1; // last key line of that section
    int keyLine = -1;     // line of the key
};

Location locate(const IniText& ini, const QString& section, const QString& key)
{
    Location where;
    bool inSection = false;
    for (int i = 0; i < ini.lines.size(); ++i) {
        const QString& line = ini.lines.at(i);
        if (auto name = sectionName(line)) {
            if (inSection)
                break; // only the first section of that name counts
            if (name->compare(section, Qt::CaseInsensitive) == 0) {
                inSection = true;
                where.sectionLine = i;
                where.lastKeyLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (auto name = keyName(line)) {
            where.lastKeyLine = i;
            if (where.keyLine < 0 && name->compare(key, Qt::CaseInsensitive) == 0)
                where.keyLine = i;
        }
    }
    return where;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The value as Windows reads it: blanks around it dropped, then one pair of
// matching quotes (single or double) around the whole of it removed.
QString storedValue(const QString& raw)
{
    qsizetype from = 0;
    qsizetype to = raw.size();
    while (from < to && isBlank(raw.at(from)))
        ++from;
    while (to > from && isBlank(raw.at(to - 1)))
        --to;
    QString value = raw.mid(from, to - from);
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

struct ReadResult
{
    bool failed = false;          // the file exists but cannot be read
    std::optional<QString> value; // absent file, section or key: none
};

ReadResult readValue(const QString& section, const QString& key, const QString& fileName)
{
    const auto ini = load(ResolveFile(fileName));
    if (!ini)
        return {true, std::nullopt};
    const Location where = locate(*ini, section, key);
    if (where.keyLine < 0)
        return {};
    const QString& line = ini->lines.at(where.keyLine);
    return {false, storedValue(line.mid(line.indexOf(QLatin1Char('=')) + 1)).left(MaxValueLength)};
}

// Writes the key's new line over its old one in place, when the file holds
// exactly what the lines say (UTF-8, one kind of line break, a final one)
// and the new line is as long as the old: nothing else of the file moves, so
// a crash leaves the old value or the new one. Nothing waits for the disk.
bool overwriteInPlace(const QString& path, const IniText& ini, int keyLine, const QString& newLine)
{
    const QByteArray oldBytes = ini.lines.at(keyLine).toUtf8();
    const QByteArray newBytes = newLine.toUtf8();
    if (oldBytes.size() != newBytes.size())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray raw = file.readAll();
    const QByteArray bom = raw.startsWith("\xEF\xBB\xBF") ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
    if (raw != bom + (ini.lines.join(ini.lineBreak) + ini.lineBreak).toUtf8())
        return false;
    qint64 offset = bom.size();
    for (int i = 0; i < keyLine; ++i)
        offset += ini.lines.at(i).toUtf8().size() + ini.lineBreak.size();
    return file.seek(offset) && file.write(newBytes) == newBytes.size() && file.flush();
}

bool writeValue(const QString& section, const QString& key, const QString& value, const QString& fileName,
                Durability durability = Durability::Synced)
{
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || key.contains(QLatin1Char('=')) ||
        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return false;
    const QString path = ResolveFile(fileName);
    auto ini = load(path);
    if (!ini)
        return false;
    const Location where = locate(*ini, section, key);
    if (where.keyLine >= 0) {
        const QString& old = ini->lines.at(where.keyLine);
        const QString line = old.left(old.indexOf(QLatin1Char('='))) + QLatin1Char('=') + value;
        if (durability == Durability::InPlace && overwriteInPlace(path, *ini, where.keyLine, line))
            return true;
        ini->lines[where.keyLine] = line;
    } else if (where.sectionLine >= 0) {
        ini->lines.insert(where.lastKeyLine + 1, key + QLatin1Char('=') + value);
    } else {
        if (!ini->lines.isEmpty() && !ini->lines.last().trimmed().isEmpty())
            ini->lines << QString();
        ini->lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
    }

    // Written beside and renamed over: a crash never leaves half a file.
    const bool fresh = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An existing file keeps its mode; a new one is for its owner only.
    if (fresh && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QString text = ini->lines.join(ini->lineBreak) + ini->lineBreak;
    if (file.write(text.toUtf8()) < 0)
        return false;
    return file.commit();
}

} // namespace

QString ResolveFile(const QString& fileName)
{
    if (fileName == QLatin1String("Data\\Config.ini") || fileName == QLatin1String("Data/Config.ini"))
        return DataLocation::ConfigFile();
    return fileName;
}

bool ParseIniInteger(const QString& text, int* value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    }
    if (t.isEmpty())
        return false;
    for (QChar c : t) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hexLetter = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit && !(base == 16 && hexLetter))
            return false;
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong signedN = negative ? -n : n;
    if (base == 16 && !negative && n <= 0xFFFFFFFFLL) {
        *value = static_cast<int>(static_cast<quint32>(n)); // hexadecimal spells the 32 bits
        return true;
    }
    if (signedN < INT_MIN || signedN > INT_MAX)
        return false;
    *value = static_cast<int>(signedN);
    return true;
}

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName)
{
    const ReadResult read = readValue(section, key, fileName);
    if (read.failed)
        return QString();
    return read.value.value_or(defaultValue);
}

int ReadIniInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName)
{
    const ReadResult read = readValue(section, key, fileName);
    if (read.failed)
        return -1;
    int value = 0;
    if (!read.value || !ParseIniInteger(*read.value, &value))
        return defaultValue;
    return value;
}

bool ReadIniBool(const QString& section, const QString& key, bool defaultValue, const QString& fileName)
{
    const ReadResult read = readValue(section, key, fileName);
    if (read.failed)
        return false;
    int value = 0;
    if (!read.value || !ParseIniInteger(*read.value, &value))
        return defaultValue;
    return value != 0;
}

bool WriteIniString(const QString& section, const QString& key, const QString& value, const QString& fileName)
{
    return writeValue(section, key, value, fileName);
}

bool WriteIniInteger(const QString& section, const QString& key, int value, const QString& fileName)
{
    return writeValue(section, key, QString::number(value), fileName);
}

bool WriteIniBool(const QString& section, const QString& key, bool value, const QString& fileName)
{
    return writeValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), fileName);
}

QString Read(const ConfigKeys::TextKey& key)
{
    const QString fallback =
        key.computedDefault ? key.computedDefault() : QString::fromUtf8(key.defaultValue);
    return ReadIniString(ConfigKeys::SectionMain, QString::fromLatin1(key.name), fallback);
}

int Read(const ConfigKeys::IntKey& key)
{
    return ReadIniInteger(ConfigKeys::SectionMain, QString::fromLatin1(key.name), key.defaultValue);
}

bool Read(const ConfigKeys::BoolKey& key)
{
    return ReadIniBool(ConfigKeys::SectionMain, QString::fromLatin1(key.name), key.defaultValue);
}

bool Write(const ConfigKeys::TextKey& key, const QString& value, Durability durability)
{
    return writeValue(ConfigKeys::SectionMain, QString::fromLatin1(key.name), value, ConfigKeys::ConfigFileName,
                      durability);
}

bool Write(const ConfigKeys::IntKey& key, int value)
{
    return WriteIniInteger(ConfigKeys::SectionMain, QString::fromLatin1(key.name), value);
}

bool Write(const ConfigKeys::BoolKey& key, bool value)
{
    return WriteIniBool(ConfigKeys::SectionMain, QString::fromLatin1(key.name), value);
}

} // namespace IniHelper
