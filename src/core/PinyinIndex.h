#pragma once

#include "core/PinyinMatch.h"

#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

// Many entries (a code and a name each, folded once) searched by one typed
// text at a time (Pinyin::Query). The entries lie in one block of characters,
// about 4 bytes a character and 12 an entry, so that a search walks memory in
// order. Entries keep the position they were added at.
class PinyinIndex
{
public:
    struct Hit
    {
        int position;
        Pinyin::Rank rank;
    };
    enum class Order
    {
        FirstToLast,
        LastToFirst,
    };

    void clear();
    void reserve(std::size_t entries, std::size_t characters);
    // Adds an entry after the others and returns its position.
    int add(QStringView code, QStringView name);
    // The entry never matches again; its position stays taken.
    void remove(int position);
    int size() const { return static_cast<int>(m_letters.size()); }
    // Bytes the index holds.
    std::size_t memoryBytes() const;

    // The entries that match, best rank first; within a rank in the given order of positions.
    std::vector<Hit> match(const Pinyin::Query& query, Order order) const;

private:
    static constexpr std::uint32_t Removed = 1u << 31;

    std::u32string m_chars;
    // Entry i: its code from m_codeStart[i] to m_nameStart[i], its name from
    // there to m_codeStart[i + 1] (or the end).
    std::vector<std::uint32_t> m_codeStart;
    std::vector<std::uint32_t> m_nameStart;
    std::vector<std::uint32_t> m_letters; // Pinyin::Letters of code and name; Removed
};
