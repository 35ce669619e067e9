#include "core/PinyinTable.h"

namespace PinyinTable {

namespace {
#include "PinyinData.inc"

constexpr char32_t TableEnd = static_cast<char32_t>(sizeof(PageBlock) / sizeof(PageBlock[0])) << 8;
} // namespace

int MaxReadings()
{
    return ReadingsKept;
}

Readings Of(char32_t c)
{
    if (c >= TableEnd)
        return {};
    const unsigned block = PageBlock[c >> 8];
    if (block == 0)
        return {};
    const unsigned set = BlockSet[block - 1][c & 0xFF];
    if (set == 0)
        return {};
    const unsigned first = SetStart[set - 1];
    return {SetSyllables + first, static_cast<int>(SetStart[set] - first), SetInitials[set - 1],
            SetLetters[set - 1]};
}

std::string_view Syllable(std::uint16_t number)
{
    constexpr unsigned count = sizeof(SyllableStart) / sizeof(SyllableStart[0]) - 1;
    if (number >= count)
        return {};
    return std::string_view(Syllables + SyllableStart[number],
                            SyllableStart[number + 1] - SyllableStart[number]);
}

} // namespace PinyinTable
