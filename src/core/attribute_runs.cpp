// Attributes as runs over a palette: appending, reading and changing ranges all or nothing.
#include "attribute_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kChangedBase = 256;

[[noreturn]] void ThrowPaletteFull()
{
    throw std::length_error("Too many different text attributes");
}

bool InRange(unsigned char c, unsigned char lo, unsigned char span)
{
    return static_cast<unsigned char>(c - lo) <= span;
}

// Whether the ranges are sorted and do not overlap, the empty ones aside.
[[maybe_unused]] bool InOrder(const TCharRange* ranges, std::size_t count)
{
    TCharPos end = count > 0 ? ranges[0].Start : 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (ranges[i].End <= ranges[i].Start)
            continue;
        if (ranges[i].Start < end)
            return false;
        end = ranges[i].End;
    }
    return true;
}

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
    m_spareStarts.Release();
    m_spareAttrs.Release();
    m_palette.clear();
    m_length = 0;
    m_lastFound = m_lastButOne = 0;
}

int TAttributeRuns::Find(const TTextAttributes& attributes) const
{
    if (m_lastFound < m_palette.size() && SameAttributes(m_palette[m_lastFound], attributes))
        return int(m_lastFound);
    if (m_lastButOne < m_palette.size() && SameAttributes(m_palette[m_lastButOne], attributes))
        return int(m_lastButOne);
    const auto found = std::find_if(m_palette.begin(), m_palette.end(), [&](const TTextAttributes& entry) {
        return SameAttributes(entry, attributes);
    });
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
    if (std::size_t(index) != m_lastFound) {
        m_lastButOne = m_lastFound;
        m_lastFound = std::size_t(index);
    }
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
    m_lastFound = m_lastButOne = 0;
}

void TAttributeRuns::AppendRun(TCharPos count, const TTextAttributes& attributes)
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
    const std::size_t runs = std::size_t(std::lower_bound(m_starts.begin(), m_starts.end(), length)
                                         - m_starts.begin());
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

// Walks the runs [r0, r1) against the ranges and hands each stretch to piece(start, old
// entry, inside): inside a range or not. Stretches come in order and cover the runs.
template <typename Piece>
void TAttributeRuns::Walk(std::size_t r0, std::size_t r1, const TCharRange* ranges, std::size_t count,
                          Piece piece) const
{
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
                    piece(pos, old, false);
                piece(start, old, true);
                pos = std::min(ranges[k].End, stop);
            } else {
                piece(pos, old, false);
                pos = stop;
            }
        }
    }
}

// One walk writes the rebuilt runs into the spare buffers, working out the changed set of
// each entry it meets and adding it to the palette on the way. Should the palette fill up,
// the walk is taken back (it wrote only to spare buffers and to palette room made at the
// start) and the change is planned afresh with a palette rebuilt from the entries in use.
// Everything that can fail happens before the first write to the runs.
bool TAttributeRuns::Change(const TCharRange* ranges, std::size_t count, const TAttributeChange& change)
{
    while (count > 0 && ranges[count - 1].End <= ranges[count - 1].Start)
        --count;
    std::size_t skip = 0;
    while (skip < count && ranges[skip].End <= ranges[skip].Start)
        ++skip;
    ranges += skip;
    count -= skip;
    if (count == 0)
        return false;
    Q_ASSERT(ranges[0].Start >= 0 && ranges[count - 1].End <= m_length);
    Q_ASSERT(InOrder(ranges, count));
    const std::size_t runs = RunCount();
    const std::size_t firstRun = RunIndexAt(ranges[0].Start);
    const std::size_t lastRun = RunIndexAt(ranges[count - 1].End - 1);
    // One unchanged run on either side takes part, so the pieces merge with their neighbours.
    const std::size_t r0 = firstRun > 0 ? firstRun - 1 : 0;
    const std::size_t r1 = std::min(runs, lastRun + 2);

    // Room for the rebuilt runs: each range adds at most two pieces.
    const bool whole = r0 == 0 && r1 == runs;
    const std::size_t most = (r1 - r0) + 2 * count;
    // The spare buffers grow by half again, as the runs of Find Notes grow pass by pass.
    m_spareStarts.Truncate(0);
    m_spareAttrs.Truncate(0);
    m_spareStarts.ReserveMore(most);
    m_spareAttrs.ReserveMore(most);
    if (!whole) {
        m_starts.Reserve(runs - (r1 - r0) + most);
        m_attrs.Reserve(runs - (r1 - r0) + most);
    }
    m_spareStarts.Resize(most);
    m_spareAttrs.Resize(most);
    TCharPos* starts = m_spareStarts.Data();
    TAttrIndex* attrs = m_spareAttrs.Data();

    std::array<int, kPaletteLimit> memo;  // old entry -> its changed entry, -1: not yet known
    memo.fill(-1);
    const std::size_t paletteBefore = m_palette.size();
    std::array<TAttrIndex, kPaletteLimit> renumber;
    for (std::size_t i = 0; i < kPaletteLimit; ++i)
        renumber[i] = TAttrIndex(i);
    bool full = false;
    bool changedAny = false;
    std::size_t pieces = 0;
    const auto write = [&](TCharPos start, TAttrIndex entry) {
        if (pieces == 0 || attrs[pieces - 1] != entry) {
            starts[pieces] = start;
            attrs[pieces] = entry;
            ++pieces;
        }
    };
    Walk(r0, r1, ranges, count, [&](TCharPos start, TAttrIndex old, bool inside) {
        if (full)
            return;
        if (!inside) {
            write(start, old);
            return;
        }
        if (memo[old] < 0) {
            TTextAttributes changed = m_palette[old];
            change.ApplyTo(changed);
            int entry = Find(changed);
            if (entry < 0) {
                if (m_palette.size() >= kPaletteLimit) {
                    full = true;
                    return;
                }
                m_palette.push_back(std::move(changed));  // within the room made at the start
                entry = int(m_palette.size() - 1);
            }
            memo[old] = entry;
            changedAny = changedAny || entry != int(old);
        }
        write(start, TAttrIndex(memo[old]));
    });
    if (full) {
        m_palette.resize(paletteBefore);  // never allocates
        pieces = RebuildWithCompaction(r0, r1, ranges, count, change, renumber);
        changedAny = true;  // a set that was not in the palette is in use now
    }

    // Nothing below allocates: the change is made whole from here on.
    if (full) {
        for (std::size_t run = 0; run < runs; ++run) {
            if (run < r0 || run >= r1)
                m_attrs[run] = renumber[m_attrs[run]];
        }
        m_palette.swap(m_sparePalette);
        m_sparePalette.clear();
    }
    m_spareStarts.Truncate(pieces);
    m_spareAttrs.Truncate(pieces);
    if (whole) {
        m_starts.Swap(m_spareStarts);
        m_attrs.Swap(m_spareAttrs);
        // The old runs stay as the spare buffers of the next change, unless far too large.
        if (m_spareStarts.Capacity() > 4 * m_starts.Size() + 4096) {
            m_spareStarts.Release();
            m_spareAttrs.Release();
        }
    } else {
        const std::size_t total = runs - (r1 - r0) + pieces;
        const std::size_t tail = runs - r1;
        if (total > runs) {
            m_starts.Resize(total);
            m_attrs.Resize(total);
        }
        std::memmove(m_starts.Data() + r0 + pieces, m_starts.Data() + r1, tail * sizeof(TCharPos));
        std::memmove(m_attrs.Data() + r0 + pieces, m_attrs.Data() + r1, tail * sizeof(TAttrIndex));
        m_starts.Truncate(total);
        m_attrs.Truncate(total);
        std::memcpy(m_starts.Data() + r0, starts, pieces * sizeof(TCharPos));
        std::memcpy(m_attrs.Data() + r0, attrs, pieces * sizeof(TAttrIndex));
    }
    m_lastFound = m_lastButOne = 0;
    return changedAny;
}

// The slow path of a change while the palette is full: the sets the change makes, then a
// palette of the entries still in use afterwards and those sets (m_sparePalette), then the
// rebuilt runs in the spare buffers, in that numbering. Throws, with nothing changed, when
// that palette cannot hold them all. Returns the number of pieces written.
std::size_t TAttributeRuns::RebuildWithCompaction(std::size_t r0, std::size_t r1, const TCharRange* ranges,
                                                  std::size_t count, const TAttributeChange& change,
                                                  std::array<TAttrIndex, kPaletteLimit>& renumber)
{
    std::array<int, kPaletteLimit> memo;  // old entry -> an entry, or from 256 on a new set
    memo.fill(-1);
    std::vector<TTextAttributes> changedSets;
    std::array<bool, kPaletteLimit> used{};
    Walk(r0, r1, ranges, count, [&](TCharPos, TAttrIndex old, bool inside) {
        if (!inside) {
            used[old] = true;
            return;
        }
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
        if (memo[old] < kChangedBase)
            used[std::size_t(memo[old])] = true;
    });
    for (std::size_t run = 0; run < RunCount(); ++run) {
        if (run < r0 || run >= r1)
            used[m_attrs[run]] = true;
    }
    std::vector<TTextAttributes> palette;
    palette.reserve(kPaletteLimit);
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        if (used[i]) {
            renumber[i] = TAttrIndex(palette.size());
            palette.push_back(m_palette[i]);
        }
    }
    if (palette.size() + changedSets.size() > kPaletteLimit)
        ThrowPaletteFull();
    std::array<TAttrIndex, kPaletteLimit> added{};
    for (std::size_t i = 0; i < changedSets.size(); ++i) {
        added[i] = TAttrIndex(palette.size());
        palette.push_back(std::move(changedSets[i]));
    }
    m_sparePalette.swap(palette);
    TCharPos* starts = m_spareStarts.Data();
    TAttrIndex* attrs = m_spareAttrs.Data();
    std::size_t pieces = 0;
    Walk(r0, r1, ranges, count, [&](TCharPos start, TAttrIndex old, bool inside) {
        const int entry = inside ? memo[old] : int(old);
        const TAttrIndex index = entry >= kChangedBase ? added[std::size_t(entry - kChangedBase)]
                                                       : renumber[std::size_t(entry)];
        if (pieces == 0 || attrs[pieces - 1] != index) {
            starts[pieces] = start;
            attrs[pieces] = index;
            ++pieces;
        }
    });
    return pieces;
}

bool TAttributeRuns::RecolourBytes(const char* bytes, unsigned char lo, unsigned char hi, TColor from, TColor to)
{
    if (m_length == 0 || hi < lo || from == to)
        return false;
    // The changed entry of every entry of colour from; -1 for the others.
    const std::size_t paletteBefore = m_palette.size();
    std::array<int, kPaletteLimit> target;
    target.fill(-1);
    bool any = false;
    for (std::size_t i = 0; i < paletteBefore; ++i) {
        if (m_palette[i].Color != from)
            continue;
        TTextAttributes changed = m_palette[i];
        changed.Color = to;
        int entry = Find(changed);
        if (entry < 0) {
            if (m_palette.size() >= kPaletteLimit) {
                m_palette.resize(paletteBefore);  // never allocates
                ThrowPaletteFull();
            }
            m_palette.push_back(std::move(changed));  // within the room made at construction
            entry = int(m_palette.size() - 1);
        }
        target[i] = entry;
        any = true;
    }
    if (!any)
        return false;

    const unsigned char span = hi - lo;
    const std::size_t runs = RunCount();
    bool changedAny = false;
    try {
        m_spareStarts.Truncate(0);
        m_spareAttrs.Truncate(0);
        m_spareStarts.Reserve(runs + runs / 2 + 16);
        m_spareAttrs.Reserve(runs + runs / 2 + 16);
        const auto write = [this](TCharPos start, TAttrIndex entry) {
            if (!m_spareAttrs.Empty() && m_spareAttrs.Back() == entry)
                return;
            m_spareStarts.PushBack(start);
            m_spareAttrs.PushBack(entry);
        };
        // The bytes are looked through sixteen at a time for the range, and the runs are
        // passed in step with the hits: runs between two hits that matter are copied as
        // they are (only the first can merge with the piece before it).
        const auto copyRuns = [&](std::size_t first, std::size_t end) {
            if (first >= end)
                return;
            write(m_starts[first], m_attrs[first]);
            m_spareStarts.Append(m_starts.Data() + first + 1, end - first - 1);
            m_spareAttrs.Append(m_attrs.Data() + first + 1, end - first - 1);
        };
        std::size_t run = 0;  // the run q lies in
        TCharPos q = 0;       // every position before q is written
        const auto hit = [&](std::size_t at) {
            const auto p = TCharPos(at);
            if (p < q)
                return;  // inside a stretch marked already
            if (p >= RunStop(run)) {
                write(q, m_attrs[run]);
                std::size_t holder = run + 1;
                while (holder + 1 < runs && m_starts[holder + 1] <= p)
                    ++holder;
                copyRuns(run + 1, holder);
                run = holder;
                q = m_starts[holder];
            }
            const int changed = target[m_attrs[run]];
            if (changed < 0)
                return;
            const TCharPos stop = RunStop(run);
            if (p > q)
                write(q, m_attrs[run]);
            TCharPos end = p + 1;
            while (end < stop && InRange(static_cast<unsigned char>(bytes[std::size_t(end)]), lo, span))
                ++end;
            write(p, TAttrIndex(changed));
            changedAny = true;
            q = end;
            if (q == stop && run + 1 < runs)
                ++run;
        };
        const auto n = std::size_t(m_length);
        std::size_t i = 0;
#ifdef __SSE2__
        const __m128i low = _mm_set1_epi8(char(lo));
        const __m128i most = _mm_set1_epi8(char(span));
        for (; i + 16 <= n; i += 16) {
            // b - lo <= span, unsigned: min(b - lo, span) == b - lo.
            const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), low);
            auto hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, most), x)));
            while (hits != 0) {
                hit(i + std::size_t(std::countr_zero(hits)));
                hits &= hits - 1;
            }
        }
#endif
        for (; i < n; ++i) {
            if (InRange(static_cast<unsigned char>(bytes[i]), lo, span))
                hit(i);
        }
        if (q < m_length) {
            write(q, m_attrs[run]);
            copyRuns(run + 1, runs);
        }
    } catch (...) {
        m_palette.resize(paletteBefore);
        throw;
    }
    if (!changedAny) {
        m_palette.resize(paletteBefore);
        return false;
    }
    m_starts.Swap(m_spareStarts);
    m_attrs.Swap(m_spareAttrs);
    if (m_spareStarts.Capacity() > 4 * m_starts.Size() + 4096) {
        m_spareStarts.Release();
        m_spareAttrs.Release();
    }
    m_lastFound = m_lastButOne = 0;
    return true;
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
