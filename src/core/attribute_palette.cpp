// The palette of the attribute runs: finding, adding and compacting sets of attributes.
#include "attribute_palette.h"

#include <algorithm>

// Keeps distinct attribute sets in one vector and hands out their positions as indices. Intern
// remembers the last two positions it returned, and Find tries those before it scans. Compact and
// CopyUsed renumber the sets, so a caller has to pass the indices it holds through the returned
// table. Removing or swapping entries resets both remembered positions to 0.
int TAttributePalette::Find(const TTextAttributes& attributes) const
{
    // A remembered position is only a hint: the size test covers an empty palette, the comparison
    // a position whose set has changed.
    if (m_lastFound < m_entries.size() && Same(m_entries[m_lastFound], attributes))
        return int(m_lastFound);
    if (m_lastButOne < m_entries.size() && Same(m_entries[m_lastButOne], attributes))
        return int(m_lastButOne);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const TTextAttributes& entry) { return Same(entry, attributes); });
    return found == m_entries.end() ? -1 : int(found - m_entries.begin());
}

int TAttributePalette::FindOrAdd(const TTextAttributes& attributes)
{
    const int index = Find(attributes);
    if (index >= 0)
        return index;
    // The highest index, 255, still fits the 8 bits of TIndex.
    if (m_entries.size() >= kLimit)
        return -1;
    m_entries.push_back(attributes);  // within the room made at construction
    return int(m_entries.size() - 1);
}

int TAttributePalette::Intern(const TTextAttributes& attributes)
{
    const int index = FindOrAdd(attributes);
    // A repeat changes nothing, or both places would hold the same position. Sets 3 and 5 by turns
    // just trade places, so neither needs the scan.
    if (index >= 0 && std::size_t(index) != m_lastFound) {
        m_lastButOne = m_lastFound;
        m_lastFound = std::size_t(index);
    }
    return index;
}

void TAttributePalette::Truncate(std::size_t size)
{
    if (size < m_entries.size())
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(size), m_entries.end());
    ForgetFound();
}

TAttributePalette::TRenumber TAttributePalette::Compact(const TUsed& used)
{
    TRenumber renumber{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!used[i])
            continue;
        // With sets 0 and 2 of three used, 2 becomes 1; the unused 1 keeps 0, which looks like a
        // real index.
        renumber[i] = TIndex(kept);
        // kept never passes i, so no set is overwritten before it is read.
        if (kept != i)
            m_entries[kept] = std::move(m_entries[i]);
        ++kept;
    }
    Truncate(kept);
    return renumber;
}

TAttributePalette::TRenumber TAttributePalette::CopyUsed(const TUsed& used, TAttributePalette& into) const
{
    Q_ASSERT(into.Size() == 0);
    TRenumber renumber{};
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (used[i]) {
            renumber[i] = TIndex(into.m_entries.size());
            into.m_entries.push_back(m_entries[i]);
        }
    }
    into.ForgetFound();
    return renumber;
}

void TAttributePalette::Clear()
{
    m_entries.clear();
    ForgetFound();
}

void TAttributePalette::Swap(TAttributePalette& other) noexcept
{
    m_entries.swap(other.m_entries);
    ForgetFound();
    other.ForgetFound();
}

std::string TAttributePalette::CheckInvariants() const
{
    if (m_entries.size() > kLimit)
        return "palette larger than its limit";
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        for (std::size_t j = i + 1; j < m_entries.size(); ++j) {
            if (m_entries[i] == m_entries[j])
                return "palette holds two equal entries";
        }
    }
    return {};
}
