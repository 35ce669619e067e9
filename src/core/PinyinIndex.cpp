#include "core/PinyinIndex.h"

void PinyinIndex::clear()
{
    m_chars.clear();
    m_codeStart.clear();
    m_nameStart.clear();
    m_letters.clear();
}

void PinyinIndex::reserve(std::size_t entries, std::size_t characters)
{
    m_chars.reserve(characters);
    m_codeStart.reserve(entries);
    m_nameStart.reserve(entries);
    m_letters.reserve(entries);
}

int PinyinIndex::add(QStringView code, QStringView name)
{
    const std::size_t codeStart = m_chars.size();
    Pinyin::Fold(code, &m_chars);
    const std::size_t nameStart = m_chars.size();
    Pinyin::Fold(name, &m_chars);
    m_codeStart.push_back(static_cast<std::uint32_t>(codeStart));
    m_nameStart.push_back(static_cast<std::uint32_t>(nameStart));
    m_letters.push_back(Pinyin::Letters(std::u32string_view(m_chars).substr(codeStart)));
    return size() - 1;
}

void PinyinIndex::remove(int position)
{
    if (position >= 0 && position < size())
        m_letters[position] |= Removed;
}

std::size_t PinyinIndex::memoryBytes() const
{
    return m_chars.capacity() * sizeof(char32_t) +
           (m_codeStart.capacity() + m_nameStart.capacity() + m_letters.capacity()) * sizeof(std::uint32_t);
}

std::vector<PinyinIndex::Hit> PinyinIndex::match(const Pinyin::Query& query, Order order) const
{
    constexpr int Ranks = static_cast<int>(Pinyin::Rank::None);
    std::vector<int> byRank[Ranks];
    const int count = size();
    const std::u32string_view all(m_chars);
    const std::uint32_t needed = query.letters();
    for (int k = 0; k < count; ++k) {
        const int i = order == Order::FirstToLast ? k : count - 1 - k;
        const std::uint32_t letters = m_letters[i];
        if ((letters & Removed) || (needed & ~letters))
            continue;
        const std::size_t codeStart = m_codeStart[i];
        const std::size_t nameStart = m_nameStart[i];
        const std::size_t end = i + 1 < count ? m_codeStart[i + 1] : all.size();
        const Pinyin::Rank rank = query.rank(all.substr(codeStart, nameStart - codeStart),
                                             all.substr(nameStart, end - nameStart), letters);
        if (rank != Pinyin::Rank::None)
            byRank[static_cast<int>(rank)].push_back(i);
    }
    std::vector<Hit> hits;
    std::size_t total = 0;
    for (const auto& positions : byRank)
        total += positions.size();
    hits.reserve(total);
    for (int r = 0; r < Ranks; ++r) {
        for (int position : byRank[r])
            hits.push_back({position, static_cast<Pinyin::Rank>(r)});
    }
    return hits;
}
