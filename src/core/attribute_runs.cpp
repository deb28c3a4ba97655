// Attributes as runs over a palette: appending, reading and changing ranges all or nothing.
#include "attribute_runs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kChangedBase = 256;

[[noreturn]] void ThrowPaletteFull() { throw std::length_error("Too many different text attributes"); }

}  // namespace

TAttributeRuns::TAttributeRuns()
{
    // With the room made once, adding an entry never allocates and so never fails halfway.
    m_palette.reserve(kPaletteLimit);
}

void TAttributeRuns::Clear()
{
    m_starts.Release();
    m_attrs.Release();
    m_palette.clear();
    m_length = 0;
    m_lastFound = 0;
}

int TAttributeRuns::Find(const TTextAttributes& attributes) const
{
    if (m_lastFound < m_palette.size() && m_palette[m_lastFound] == attributes)
        return int(m_lastFound);
    const auto found = std::find(m_palette.begin(), m_palette.end(), attributes);
    return found == m_palette.end() ? -1 : int(found - m_palette.begin());
}

TAttributeRuns::TAttrIndex TAttributeRuns::Intern(const TTextAttributes& attributes)
{
    int index = Find(attributes);
    if (index < 0) {
        if (m_palette.size() >= kPaletteLimit)
            Compact();
        if (m_palette.size() >= kPaletteLimit)
            ThrowPaletteFull();
        m_palette.push_back(attributes);
        index = int(m_palette.size() - 1);
    }
    m_lastFound = std::size_t(index);
    return TAttrIndex(index);
}

// Drops the entries no run names and renumbers the rest; linear in the runs.
void TAttributeRuns::Compact()
{
    std::array<bool, kPaletteLimit> used{};
    for (TAttrIndex index : m_attrs)
        used[index] = true;
    std::vector<TTextAttributes> kept;
    kept.reserve(kPaletteLimit);
    std::array<TAttrIndex, kPaletteLimit> renumber{};
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        if (used[i]) {
            renumber[i] = TAttrIndex(kept.size());
            kept.push_back(m_palette[i]);
        }
    }
    for (std::size_t run = 0; run < m_attrs.Size(); ++run)
        m_attrs[run] = renumber[m_attrs[run]];
    m_palette.swap(kept);
    m_lastFound = 0;
}

void TAttributeRuns::Append(TCharPos count, const TTextAttributes& attributes)
{
    if (count <= 0)
        return;
    const TAttrIndex index = Intern(attributes);
    if (m_attrs.Empty() || m_attrs.Back() != index) {
        m_starts.ReserveMore(1);
        m_attrs.ReserveMore(1);
        m_starts.PushBack(m_length);
        m_attrs.PushBack(index);
    }
    m_length += count;
}

void TAttributeRuns::Truncate(TCharPos length)
{
    if (length >= m_length)
        return;
    length = std::max<TCharPos>(length, 0);
    const std::size_t runs = std::size_t(std::lower_bound(m_starts.begin(), m_starts.end(), length) - m_starts.begin());
    m_starts.Truncate(runs);
    m_attrs.Truncate(runs);
    m_length = length;
}

std::size_t TAttributeRuns::RunIndexAt(TCharPos pos) const
{
    Q_ASSERT(pos >= 0 && pos < m_length);
    return std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin()) - 1;
}

TCharPos TAttributeRuns::RunEnd(TCharPos pos, TCharPos limit) const
{
    limit = std::min(limit, m_length);
    if (pos >= limit)
        return limit;
    return std::min(RunStop(RunIndexAt(pos)), limit);
}

void TAttributeRuns::Change(const TCharRange* ranges, std::size_t count, const TAttributeChange& change)
{
    while (count > 0 && ranges[count - 1].End <= ranges[count - 1].Start)
        --count;
    std::size_t skip = 0;
    while (skip < count && ranges[skip].End <= ranges[skip].Start)
        ++skip;
    ranges += skip;
    count -= skip;
    if (count == 0)
        return;
    Q_ASSERT(ranges[0].Start >= 0 && ranges[count - 1].End <= m_length);
    const std::size_t runs = RunCount();
    const std::size_t firstRun = RunIndexAt(ranges[0].Start);
    const std::size_t lastRun = RunIndexAt(ranges[count - 1].End - 1);
    // One unchanged run on either side takes part, so the pieces merge with their neighbours.
    const std::size_t r0 = firstRun > 0 ? firstRun - 1 : 0;
    const std::size_t r1 = std::min(runs, lastRun + 2);

    std::vector<TTextAttributes> changedSets;  // sets not in the palette yet, numbered from 256
    std::vector<int> memo(m_palette.size(), -1);  // old entry -> its changed entry
    std::vector<TPiece> pieces;
    pieces.reserve(r1 - r0 + 2 * std::min<std::size_t>(count, 1 << 16));
    const auto addPiece = [&pieces](TCharPos start, int entry) {
        if (pieces.empty() || pieces.back().Entry != entry)
            pieces.push_back({start, entry});
    };
    const auto changedEntry = [&](TAttrIndex old) {
        if (memo[old] < 0) {
            TTextAttributes changed = m_palette[old];
            change.ApplyTo(changed);
            int entry = Find(changed);
            if (entry < 0) {
                const auto found = std::find(changedSets.begin(), changedSets.end(), changed);
                entry = kChangedBase + int(found - changedSets.begin());
                if (found == changedSets.end())
                    changedSets.push_back(std::move(changed));
            }
            memo[old] = entry;
        }
        return memo[old];
    };
    std::size_t k = 0;
    for (std::size_t run = r0; run < r1; ++run) {
        const TCharPos stop = RunStop(run);
        const TAttrIndex old = m_attrs[run];
        TCharPos pos = RunStart(run);
        while (pos < stop) {
            while (k < count && ranges[k].End <= pos)
                ++k;
            if (k < count && ranges[k].Start < stop) {
                const TCharPos start = std::max(ranges[k].Start, pos);
                if (start > pos)
                    addPiece(pos, old);
                const TCharPos end = std::min(ranges[k].End, stop);
                addPiece(start, changedEntry(old));
                pos = end;
            } else {
                addPiece(pos, old);
                pos = stop;
            }
        }
    }

    // The palette afterwards. Changed sets are equal to no entry, so a rebuilt palette that
    // cannot hold the entries in use and the changed sets means the change cannot be made.
    std::vector<TTextAttributes> palette;
    std::array<int, kPaletteLimit> renumber{};
    for (std::size_t i = 0; i < kPaletteLimit; ++i)
        renumber[i] = int(i);
    std::vector<TAttrIndex> changedIndex(changedSets.size());
    const bool compact = m_palette.size() + changedSets.size() > kPaletteLimit;
    if (compact) {
        std::array<bool, kPaletteLimit> used{};
        for (const TPiece& piece : pieces) {
            if (piece.Entry < kChangedBase)
                used[std::size_t(piece.Entry)] = true;
        }
        for (std::size_t run = 0; run < runs; ++run) {
            if (run < r0 || run >= r1)
                used[m_attrs[run]] = true;
        }
        palette.reserve(kPaletteLimit);
        for (std::size_t i = 0; i < m_palette.size(); ++i) {
            if (used[i]) {
                renumber[i] = int(palette.size());
                palette.push_back(m_palette[i]);
            }
        }
        if (palette.size() + changedSets.size() > kPaletteLimit)
            ThrowPaletteFull();
        for (std::size_t i = 0; i < changedSets.size(); ++i) {
            changedIndex[i] = TAttrIndex(palette.size());
            palette.push_back(changedSets[i]);
        }
    } else {
        for (std::size_t i = 0; i < changedSets.size(); ++i)
            changedIndex[i] = TAttrIndex(m_palette.size() + i);
    }
    const std::size_t total = runs - (r1 - r0) + pieces.size();
    m_starts.Reserve(total);
    m_attrs.Reserve(total);

    // Nothing below allocates: the change is made whole from here on.
    if (compact) {
        for (std::size_t run = 0; run < runs; ++run) {
            if (run < r0 || run >= r1)
                m_attrs[run] = TAttrIndex(renumber[m_attrs[run]]);
        }
        m_palette.swap(palette);
    } else {
        for (TTextAttributes& changed : changedSets)
            m_palette.push_back(std::move(changed));  // within the room reserved at the start
    }
    const std::size_t tail = runs - r1;
    if (total > runs) {
        m_starts.Resize(total);
        m_attrs.Resize(total);
    }
    std::memmove(m_starts.Data() + r0 + pieces.size(), m_starts.Data() + r1, tail * sizeof(TCharPos));
    std::memmove(m_attrs.Data() + r0 + pieces.size(), m_attrs.Data() + r1, tail * sizeof(TAttrIndex));
    m_starts.Truncate(total);
    m_attrs.Truncate(total);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const int entry = pieces[i].Entry;
        m_starts[r0 + i] = pieces[i].Start;
        m_attrs[r0 + i] = entry >= kChangedBase ? changedIndex[std::size_t(entry - kChangedBase)]
                                                : TAttrIndex(renumber[std::size_t(entry)]);
    }
    m_lastFound = 0;
}

std::string TAttributeRuns::CheckInvariants() const
{
    if (m_starts.Size() != m_attrs.Size())
        return "run starts and run entries differ in number";
    if ((m_length == 0) != m_starts.Empty())
        return m_length == 0 ? "runs in an empty text" : "text without runs";
    if (!m_starts.Empty() && m_starts[0] != 0)
        return "first run does not start at 0";
    for (std::size_t run = 0; run < m_starts.Size(); ++run) {
        if (m_attrs[run] >= m_palette.size())
            return "attribute index outside the palette";
        if (m_starts[run] >= m_length)
            return "run starts at or after the end of the text";
        if (run > 0 && m_starts[run] <= m_starts[run - 1])
            return "runs out of order at run " + std::to_string(run);
        if (run > 0 && m_attrs[run] == m_attrs[run - 1])
            return "neighbouring runs with the same attributes at run " + std::to_string(run);
    }
    if (m_palette.size() > kPaletteLimit)
        return "palette larger than its limit";
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        for (std::size_t j = i + 1; j < m_palette.size(); ++j) {
            if (m_palette[i] == m_palette[j])
                return "palette holds two equal entries";
        }
    }
    return {};
}
