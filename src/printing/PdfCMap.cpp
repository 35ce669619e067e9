#include "printing/PdfCMap.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cctype>

namespace PdfCMap {

namespace {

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
        text += QChar(qFromBigEndian<quint16>(bytes.constData() + i));
    return text;
}

QByteArray Hex4(uint value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

} // namespace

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
            map.insert(qFromBigEndian<quint16>(low.constData()), *text);
            continue;
        }
        const auto high = nextHex();
        if (!high || high->size() != 2 ||
            qFromBigEndian<quint16>(high->constData()) < qFromBigEndian<quint16>(low.constData()))
            return std::nullopt;
        const int first = qFromBigEndian<quint16>(low.constData());
        const int last = qFromBigEndian<quint16>(high->constData());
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

} // namespace PdfCMap
