#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>

// Finding a name by what a cashier types: its characters, the initials of its
// pinyin ("me" for 木耳) or its full pinyin ("muer", or the beginning of it).
//
// A name is read character by character. A Chinese character stands for any
// of its readings (PinyinTable), so a name has as many spellings as there are
// combinations of its characters' readings: 银行 is yinhang and yinxing, 重庆
// chongqing and zhongqing. The combinations are never written out — a name of
// eight characters with two readings each would have 256 — the matcher tries
// the readings of each character in turn, so every combination counts and a
// name costs memory by its length only. What is bounded is the number of
// readings of one character (PinyinTable::MaxReadings()).
//
// Any other character matches itself: Latin letters in either case, digits
// and signs ("A4纸 70克" is found by "a4z"). Full-width letters and digits
// count as the plain ones, and white space is left out of names and typed
// text alike. ü is written v in readings and matched by a typed v or u.
namespace Pinyin {

// The characters as the matcher compares them: A-Z and full-width forms of
// ASCII become plain lower-case ASCII, ü becomes v, white space and control
// characters are left out.
void Fold(QStringView text, std::u32string* out);
std::u32string Fold(QStringView text);

// What a folded text can match at all: bit i for the letter 'a' + i found in
// it or in a reading of its characters, and one bit each for digits, other
// ASCII signs and any other character. A typed text can only match an entry
// that holds every bit of its own.
std::uint32_t Letters(std::u32string_view folded);

// How well an entry matches, best first.
enum class Rank : std::uint8_t
{
    Code,      // the code is what was typed (letter case aside)
    Initials,  // the initials of the name, from its start; or the beginning of the code
    Full,      // the full pinyin of the name, or the beginning of it, from its start
    Contained, // initials or full pinyin from a later character on, or a part of the code
    None,
};

// A typed text, ready to be matched against many entries.
class Query
{
public:
    explicit Query(QStringView typed);

    bool isEmpty() const { return m_chars.empty(); }
    std::uint32_t letters() const { return m_letters; }

    // Code and name folded; `letters` is Letters() of both together.
    Rank rank(std::u32string_view code, std::u32string_view name, std::uint32_t letters) const;
    Rank rank(const QString& code, const QString& name) const;

private:
    std::u32string m_chars;
    std::uint32_t m_letters = 0;
};

} // namespace Pinyin
