#pragma once

#include <cstdint>
#include <string_view>

// The Mandarin readings of the Chinese characters, as Unicode's Unihan
// database gives them (built into the program from Debian's unicode-data by
// tools/pinyin/make_pinyin_table.py). A reading is a syllable in lower-case
// letters without its tone mark; ü is written v, a letter no other syllable
// uses.
namespace PinyinTable {

struct Readings
{
    const std::uint16_t* syllables = nullptr; // most common first
    int count = 0;                            // 0: the character has no reading
    std::uint32_t initials = 0;               // bit i: a reading begins with 'a' + i
    std::uint32_t letters = 0;                // bit i: a reading holds 'a' + i (v counts as u too)
};

// At most this many readings a character: the rarer ones are left out.
int MaxReadings();

Readings Of(char32_t c);
std::string_view Syllable(std::uint16_t number);

} // namespace PinyinTable
