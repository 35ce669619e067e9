#include "core/PinyinMatch.h"

#include "core/PinyinTable.h"

namespace Pinyin {

namespace {

constexpr std::uint32_t DigitBit = 1u << 26;
constexpr std::uint32_t SignBit = 1u << 27;  // any other ASCII character
constexpr std::uint32_t OtherBit = 1u << 28; // any character beyond ASCII

// The matcher tries readings character by character; a hostile name could
// make that branch without end. Past this many steps an entry is taken as
// not matching: no name a shop types comes near it.
constexpr int StepBudget = 20000;

bool isLetter(char32_t c)
{
    return c >= U'a' && c <= U'z';
}

std::uint32_t bitOf(char32_t c)
{
    if (isLetter(c))
        return 1u << (c - U'a');
    if (c >= U'0' && c <= U'9')
        return DigitBit;
    return c < 0x80 ? SignBit : OtherBit;
}

// One entry against one typed text.
class Matcher
{
public:
    Matcher(std::u32string_view typed, std::u32string_view name) : m_q(typed), m_name(name) {}

    // The initials of the characters from `at` on spell the whole typed text.
    bool initialsAt(std::size_t at) const
    {
        if (m_name.size() - at < m_q.size())
            return false;
        for (std::size_t j = 0; j < m_q.size(); ++j) {
            const char32_t c = m_name[at + j];
            const char32_t typed = m_q[j];
            if (c == typed)
                continue;
            if (!isLetter(typed) || !(PinyinTable::Of(c).initials & (1u << (typed - U'a'))))
                return false;
        }
        return true;
    }

    // The typed text from `from` on is spelled by whole readings of the
    // characters from `at` on, the last of them perhaps only begun.
    bool fullAt(std::size_t at, std::size_t from)
    {
        if (from == m_q.size())
            return true;
        if (at == m_name.size() || ++m_steps > StepBudget)
            return false;
        const char32_t c = m_name[at];
        if (c == m_q[from] && fullAt(at + 1, from + 1))
            return true;
        const PinyinTable::Readings readings = PinyinTable::Of(c);
        for (int r = 0; r < readings.count; ++r) {
            const std::string_view syllable = PinyinTable::Syllable(readings.syllables[r]);
            std::size_t k = 0;
            while (k < syllable.size() && from + k < m_q.size() && same(syllable[k], m_q[from + k]))
                ++k;
            if (k > 0 && from + k == m_q.size())
                return true;
            if (k == syllable.size() && fullAt(at + 1, from + k))
                return true;
        }
        return false;
    }

    // Initials or full pinyin starting at a later character.
    bool containedAfterStart()
    {
        const char32_t first = m_q.front();
        for (std::size_t at = 1; at < m_name.size(); ++at) {
            const char32_t c = m_name[at];
            // Every reading begins with its initial: a quick test for both ways.
            if (c != first && !(isLetter(first) && (PinyinTable::Of(c).initials & (1u << (first - U'a')))))
                continue;
            if (initialsAt(at) || fullAt(at, 0))
                return true;
        }
        return false;
    }

private:
    // A letter of a reading and a typed one: v (ü) is typed as v or u.
    static bool same(char letter, char32_t typed)
    {
        return char32_t(letter) == typed || (letter == 'v' && typed == U'u');
    }

    std::u32string_view m_q;
    std::u32string_view m_name;
    int m_steps = 0;
};

} // namespace

void Fold(QStringView text, std::u32string* out)
{
    out->reserve(out->size() + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c < 0x20 || c == 0x7F || QChar::isSpace(c))
            continue;
        if (c >= 0xFF01 && c <= 0xFF5E) // full-width forms of ASCII
            c -= 0xFEE0;
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
        else if (c == 0xFC || c == 0xDC) // ü Ü
            c = U'v';
        out->push_back(c);
    }
}

std::u32string Fold(QStringView text)
{
    std::u32string out;
    Fold(text, &out);
    return out;
}

std::uint32_t Letters(std::u32string_view folded)
{
    std::uint32_t bits = 0;
    for (char32_t c : folded) {
        bits |= bitOf(c);
        bits |= PinyinTable::Of(c).letters;
    }
    return bits;
}

Query::Query(QStringView typed) : m_chars(Fold(typed))
{
    for (char32_t c : m_chars)
        m_letters |= bitOf(c);
}

Rank Query::rank(std::u32string_view code, std::u32string_view name, std::uint32_t letters) const
{
    if (m_chars.empty() || (m_letters & ~letters) != 0)
        return Rank::None;
    const std::u32string_view q(m_chars);
    if (code == q)
        return Rank::Code;
    // A product's code (助记码) is the shop's own mnemonic, usually initials
    // already: its beginning ranks with the initials of the name.
    if (code.substr(0, q.size()) == q)
        return Rank::Initials;
    Matcher matcher(q, name);
    if (matcher.initialsAt(0))
        return Rank::Initials;
    if (matcher.fullAt(0, 0))
        return Rank::Full;
    if (code.find(q) != std::u32string_view::npos || matcher.containedAfterStart())
        return Rank::Contained;
    return Rank::None;
}

Rank Query::rank(const QString& code, const QString& name) const
{
    const std::u32string c = Fold(code);
    const std::u32string n = Fold(name);
    return rank(c, n, Letters(c) | Letters(n));
}

} // namespace Pinyin
