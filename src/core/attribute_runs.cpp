// Attributes as runs over a palette: appending, reading and changing ranges all or nothing.
#include "attribute_runs.h"

#include "bit_count.h"
#include "put_in_pages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

[[noreturn]] void ThrowPaletteFull()
{
    throw std::length_error("Too many different text attributes");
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

// Whether the processor has the bit instructions the walks' second build uses, asked once.
bool HasBitInstructions()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // LZCNT is asked of the processor itself (bit 5 of ECX in leaf 0x80000001): not every
    // compiler knows its name for __builtin_cpu_supports.
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
        return lzcnt && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi")
            && __builtin_cpu_supports("bmi2");
    }();
    return has;
#else
    return false;
#endif
}

bool g_bitInstructionsWanted = true;

// The index of the highest bit set in x, which is not 0.
[[gnu::always_inline]] inline int HighestBit(std::uint64_t x)
{
    return 63 - std::countl_zero(x);
}

}  // namespace

std::size_t TRunList::CompactStartingBy(TCharPos pos) const
{
    const std::size_t groups = std::size_t(std::upper_bound(m_bases.begin(), m_bases.end(), pos) - m_bases.begin());
    if (groups == 0)
        return 0;
    const std::size_t first = (groups - 1) << kGroupBits;
    const std::size_t end = std::min(first + kGroup, m_packed.Size());
    const std::int64_t offset = (pos - m_bases[groups - 1]).Value();
    const std::uint16_t key = offset >= kCompactSpan ? std::uint16_t(0xFFFF) : std::uint16_t((offset << 4) | 15);
    return std::size_t(std::upper_bound(m_packed.begin() + first, m_packed.begin() + end, key) - m_packed.begin());
}

void TRunList::Widen(std::size_t more)
{
    Q_ASSERT(m_compact);
    const std::size_t runs = m_packed.Size();
    TPodBuffer<TCharPos> starts;
    TPodBuffer<TEntry> entries;
    const std::size_t room = runs + std::max(more, runs / 2);
    starts.Reserve(room);
    entries.Reserve(room);
    starts.Resize(runs);
    entries.Resize(runs);
    for (std::size_t run = 0; run < runs; ++run) {
        starts[run] = Start(run);
        entries[run] = Entry(run);
    }
    m_starts.Swap(starts);
    m_entries.Swap(entries);
    m_bases.Release();
    m_packed.Release();
    m_compact = false;
}

[[gnu::always_inline]] inline std::uint64_t TRunList::AppendAlternating(std::uint64_t edges, int count,
                                                                        TCharPos base, TEntry& first, TEntry& second)
{
    if (!m_compact || first >= kCompactEntries || second >= kCompactEntries)
        return edges;
    // Room for sixteen runs written past the last: the runs go out sixteen at a time.
    if (m_packed.Capacity() - m_packed.Size() < std::size_t(count) + 16)
        m_packed.ReserveMore(std::size_t(count) + 16);
    if (m_bases.Capacity() == m_bases.Size())
        m_bases.ReserveMore(1);  // a piece of at most 64 runs starts at most one group
    std::size_t run = m_packed.Size();
    std::uint16_t* const packed = m_packed.Data();
    if ((run & (kGroup - 1)) == 0)
        m_bases.PushBack(base + std::countr_zero(edges));
    const std::int64_t from = (base - m_bases.Back()).Value();  // may be below 0
    if (from + HighestBit(edges) < kCompactSpan) [[likely]] {
        // offset << 4 | entry for each, with offset = from + the bit's index. The top bit
        // stands in for the edges used up (what they write lies past the runs), so that no
        // step asks for the lowest bit of nothing.
        const std::uint32_t a = std::uint32_t(from * 16) + first;
        const std::uint32_t b = std::uint32_t(from * 16) + second;
        const auto lowest = [](std::uint64_t bits) {
            return std::uint32_t(__builtin_ctzll(bits | (std::uint64_t(1) << 63))) << 4;
        };
        std::uint16_t* out = packed + run;
        for (int done = 0; done < count; done += 16, out += 16) {
            for (int k = 0; k < 16; k += 2) {
                out[k] = std::uint16_t(a + lowest(edges));
                edges &= edges - 1;
                out[k + 1] = std::uint16_t(b + lowest(edges));
                edges &= edges - 1;
            }
        }
        // A group that starts inside the piece takes its base from its first run.
        const std::size_t next = (run | (kGroup - 1)) + 1;
        const std::size_t end = run + std::size_t(count);
        if (next < end) {
            const std::uint16_t shift = std::uint16_t(packed[next] & ~15u);
            m_bases.PushBack(m_bases.Back() + (shift >> 4));
            for (std::size_t r = next; r < end; ++r)
                packed[r] = std::uint16_t(packed[r] - shift);
        }
        if ((count & 1) != 0)
            std::swap(first, second);
        m_packed.Resize(end);
        return 0;
    }
    // One at a time, up to the first that does not fit (the first always does: a group
    // that starts with it has its start for base).
    const std::size_t first0 = run;
    while (edges != 0) {
        const TCharPos pos = base + std::countr_zero(edges);
        if ((run & (kGroup - 1)) == 0) {
            if (run != first0)
                m_bases.PushBack(pos);  // the one group start there is room for
        } else if ((pos - m_bases.Back()).Value() >= kCompactSpan) {
            break;
        }
        packed[run++] = std::uint16_t(((pos - m_bases.Back()).Value() << 4) | first);
        std::swap(first, second);
        edges &= edges - 1;
    }
    m_packed.Resize(run);
    return edges;
}

void TRunList::Append(const TRunList& from, std::size_t first, std::size_t end)
{
    if (first >= end)
        return;
    if (m_compact && from.m_compact && (Size() & (kGroup - 1)) == 0 && (first & (kGroup - 1)) == 0) {
        // Whole groups line up: their offsets hold as they are.
        const std::size_t groups = ((end - first) + kGroup - 1) >> kGroupBits;
        m_bases.ReserveMore(groups);
        m_packed.ReserveMore(end - first);
        m_bases.Append(from.m_bases.Data() + (first >> kGroupBits), groups);
        m_packed.Append(from.m_packed.Data() + first, end - first);
        return;
    }
    if (!m_compact && !from.m_compact) {
        m_starts.ReserveMore(end - first);
        m_entries.ReserveMore(end - first);
        m_starts.Append(from.m_starts.Data() + first, end - first);
        m_entries.Append(from.m_entries.Data() + first, end - first);
        return;
    }
    for (std::size_t run = first; run < end; ++run)
        PushBack(from.Start(run), from.Entry(run));
}

void TRunList::Reserve(std::size_t count)
{
    if (m_compact) {
        m_bases.Reserve((count >> kGroupBits) + 1);
        m_packed.Reserve(count);
    } else {
        m_starts.Reserve(count);
        m_entries.Reserve(count);
    }
}

void TRunList::FaultInAhead(std::size_t runs, std::size_t& ready) noexcept
{
    const std::size_t size = m_packed.Size();
    if (!m_compact || size + runs / 2 < ready)
        return;
    // The room only: the page begun past it may not be this list's.
    const std::size_t from = std::max(ready, size);
    const std::size_t end = std::min(m_packed.Capacity(), from + runs);
    ready = end;
    if (end > from)
        PutInPages(m_packed.Data() + from, (end - from) * sizeof(*m_packed.Data()));
}

void TRunList::ReplaceWide(std::size_t r0, std::size_t r1, const TRunList& pieces)
{
    Q_ASSERT(!m_compact && r0 <= r1 && r1 <= Size());
    const std::size_t count = pieces.Size();
    const std::size_t runs = Size();
    const std::size_t total = runs - (r1 - r0) + count;
    const std::size_t tail = runs - r1;
    Q_ASSERT(total <= m_starts.Capacity() && total <= m_entries.Capacity());
    if (total > runs) {
        m_starts.Resize(total);
        m_entries.Resize(total);
    }
    std::memmove(m_starts.Data() + r0 + count, m_starts.Data() + r1, tail * sizeof(TCharPos));
    std::memmove(m_entries.Data() + r0 + count, m_entries.Data() + r1, tail * sizeof(TEntry));
    m_starts.Truncate(total);
    m_entries.Truncate(total);
    for (std::size_t piece = 0; piece < count; ++piece) {
        m_starts[r0 + piece] = pieces.Start(piece);
        m_entries[r0 + piece] = pieces.Entry(piece);
    }
}

void TRunList::Truncate(std::size_t count)
{
    if (!m_compact) {
        if (count == 0) {
            Release();  // starts again compact
            return;
        }
        m_starts.Truncate(count);
        m_entries.Truncate(count);
        return;
    }
    if (count < m_packed.Size()) {
        m_packed.Truncate(count);
        m_bases.Truncate((count + kGroup - 1) >> kGroupBits);
    }
}

std::size_t TRunList::CapacityBytes() const
{
    return m_bases.Capacity() * sizeof(TCharPos) + m_packed.Capacity() * sizeof(std::uint16_t)
        + m_starts.Capacity() * sizeof(TCharPos) + m_entries.Capacity() * sizeof(TEntry);
}

void TRunList::Release() noexcept
{
    m_bases.Release();
    m_packed.Release();
    m_starts.Release();
    m_entries.Release();
    m_compact = true;
}

void TRunList::ShrinkToFit() noexcept
{
    m_bases.ShrinkToFit();
    m_packed.ShrinkToFit();
    m_starts.ShrinkToFit();
    m_entries.ShrinkToFit();
}

void TRunList::Swap(TRunList& other) noexcept
{
    m_bases.Swap(other.m_bases);
    m_packed.Swap(other.m_packed);
    m_starts.Swap(other.m_starts);
    m_entries.Swap(other.m_entries);
    std::swap(m_compact, other.m_compact);
}

std::string TRunList::CheckInvariants(TCharPos length) const
{
    if (m_compact) {
        if (!m_starts.Empty() || !m_entries.Empty())
            return "a compact run list holds wide runs";
        if (m_bases.Size() != (m_packed.Size() + kGroup - 1) >> kGroupBits)
            return "a compact run list has a group start too few or too many";
        for (std::size_t group = 0; group < m_bases.Size(); ++group) {
            if ((m_packed[group << kGroupBits] >> 4) != 0)
                return "the first run of a group does not start at the group's start";
        }
    } else if (m_starts.Size() != m_entries.Size() || !m_bases.Empty() || !m_packed.Empty()) {
        return "run starts and run entries differ in number";
    }
    const std::size_t runs = Size();
    if ((length == 0) != (runs == 0))
        return length == 0 ? "runs in an empty text" : "text without runs";
    if (runs > 0 && Start(0) != 0)
        return "first run does not start at 0";
    for (std::size_t run = 0; run < runs; ++run) {
        if (Start(run) >= length)
            return "run starts at or after the end of the text";
        if (run > 0 && Start(run) <= Start(run - 1))
            return "runs out of order at run " + std::to_string(run);
        if (run > 0 && Entry(run) == Entry(run - 1))
            return "neighbouring runs with the same attributes at run " + std::to_string(run);
    }
    return {};
}

// Writes rebuilt runs at the end of a list; a piece that names the entry of the piece before
// it joins that piece.
class TAttributeRuns::TRunWriter {
public:
    explicit TRunWriter(TRunList& out) : m_out(out) { m_out.Truncate(0); }

    [[gnu::always_inline]] void Write(TCharPos start, TAttrIndex entry)
    {
        if (int(entry) == m_last)
            return;
        m_out.PushBack(start, entry);
        m_last = entry;
    }
    // Pieces at base plus each bit set in edges, their entries first, second, ... by turns:
    // first differs from the last piece's entry, and second from first.
    [[gnu::always_inline]] void WriteAlternating(std::uint64_t edges, int count, TCharPos base, TAttrIndex first,
                                                 TAttrIndex second)
    {
        Q_ASSERT(int(first) != m_last && first != second);
        for (edges = m_out.AppendAlternating(edges, count, base, first, second); edges != 0; edges &= edges - 1) {
            m_out.PushBack(base + std::countr_zero(edges), first);
            std::swap(first, second);
        }
        m_last = second;
    }
    // The runs [first, end) of from as they are (only the first can join the piece before it).
    void Copy(const TRunList& from, std::size_t first, std::size_t end)
    {
        if (first >= end)
            return;
        if (int(from.Entry(first)) == m_last)
            ++first;
        m_out.Append(from, first, end);
        m_last = from.Entry(end - 1);
    }

private:
    TRunList& m_out;
    int m_last = -1;
};

void TAttributeRuns::Clear()
{
    DropNotes();
    m_runs.Release();
    m_spare.Release();
    m_palette.Clear();
    m_length = 0;
}

TAttributeRuns::TAttrIndex TAttributeRuns::Intern(const TTextAttributes& attributes)
{
    int index = m_palette.Intern(attributes);
    if (index < 0) {
        // Full: the entries no run names make room.
        TAttributePalette::TUsed used{};
        for (std::size_t run = 0; run < m_runs.Size(); ++run)
            used[m_runs.Entry(run)] = true;
        const TAttributePalette::TRenumber renumber = m_palette.Compact(used);
        for (std::size_t run = 0; run < m_runs.Size(); ++run)
            m_runs.SetEntry(run, renumber[m_runs.Entry(run)]);
        index = m_palette.Intern(attributes);
    }
    if (index < 0)
        ThrowPaletteFull();
    return TAttrIndex(index);
}

void TAttributeRuns::AppendRun(TCharPos count, const TTextAttributes& attributes)
{
    if (count <= 0)
        return;
    const TAttrIndex index = Intern(attributes);
    if (m_runs.Empty() || m_runs.BackEntry() != index)
        m_runs.PushBack(m_length, index);
    m_length += count;
}

void TAttributeRuns::Truncate(TCharPos length)
{
    if (length >= m_length)
        return;
    length = std::max<TCharPos>(length, 0);
    m_runs.Truncate(length > 0 ? m_runs.StartingBy(length - 1) : 0);
    m_length = length;
    if (HasNotes()) {
        // The notes of the positions left stay; those past the end go (never allocates).
        const auto p = std::uint64_t(length.Value());
        m_notes.Truncate(std::size_t((p + 63) >> 6));
        if ((p & 63) != 0)
            m_notes[std::size_t(p >> 6)] &= (std::uint64_t(1) << (p & 63)) - 1;
        if (!AnyNotes())
            DropNotes();
    }
}

TCharPos TAttributeRuns::PlainRunEnd(TCharPos pos, TCharPos limit) const
{
    limit = std::min(limit, m_length);
    if (pos >= limit)
        return limit;
    return std::min(RunStop(RunIndexAt(pos)), limit);
}

TCharPos TAttributeRuns::NextFlip(TCharPos pos, TCharPos end, bool bit) const
{
    const auto e = std::uint64_t(end.Value());
    std::uint64_t p = std::uint64_t(pos.Value()) + 1;
    if (p >= e)
        return end;
    const std::uint64_t flip = bit ? ~std::uint64_t(0) : 0;
    std::size_t w = std::size_t(p >> 6);
    std::uint64_t word = (m_notes[w] ^ flip) & (~std::uint64_t(0) << (p & 63));
    const std::size_t last = std::size_t((e - 1) >> 6);
    while (word == 0) {
        if (++w > last)
            return end;
        word = m_notes[w] ^ flip;
    }
    const std::uint64_t at = (std::uint64_t(w) << 6) + std::uint64_t(std::countr_zero(word));
    return at < e ? TCharPos(std::int64_t(at)) : end;
}

TCharPos TAttributeRuns::RunEnd(TCharPos pos, TCharPos limit) const
{
    limit = std::min(limit, m_length);
    if (pos >= limit)
        return limit;
    std::size_t run = RunIndexAt(pos);
    if (!HasNotes())
        return std::min(RunStop(run), limit);
    // The stretch goes on over a run's end while the set on the other side reads the same.
    TAttrIndex entry = m_runs.Entry(run);
    bool bit = Noted(pos);
    const int reads = bit ? m_noted[entry] : int(entry);
    for (;;) {
        const TCharPos stop = RunStop(run);
        TCharPos end = std::min(stop, limit);
        if (m_noted[entry] >= 0)
            end = NextFlip(pos, end, bit);
        if (end >= limit)
            return limit;
        if (end < stop)
            return end;  // the bit changes inside the run, and so does what it reads as
        ++run;
        entry = m_runs.Entry(run);
        pos = end;
        bit = Noted(pos);
        if ((bit ? m_noted[entry] : int(entry)) != reads)
            return end;
    }
}

// Walks the runs [r0, r1) against the ranges and hands each stretch to piece(start, old
// entry, inside): inside a range or not. Stretches come in order and cover the runs.
template <typename Piece>
void TAttributeRuns::Walk(std::size_t r0, std::size_t r1, const TCharRange* ranges, std::size_t count,
                          Piece piece) const
{
    const bool compact = m_runs.IsCompact();
    const std::size_t runs = RunCount();
    const auto start = [&](std::size_t run) {
        return compact ? m_runs.StartIn<true>(run) : m_runs.StartIn<false>(run);
    };
    std::size_t k = 0;
    TCharPos pos = r0 < r1 ? start(r0) : TCharPos(0);
    for (std::size_t run = r0; run < r1; ++run) {
        const TCharPos stop = run + 1 < runs ? start(run + 1) : m_length;
        const TAttrIndex old = compact ? m_runs.EntryIn<true>(run) : m_runs.EntryIn<false>(run);
        while (pos < stop) {
            while (k < count && ranges[k].End <= pos)
                ++k;
            if (k < count && ranges[k].Start < stop) {
                const TCharPos from = std::max(ranges[k].Start, pos);
                if (from > pos)
                    piece(pos, old, false);
                piece(from, old, true);
                pos = std::min(ranges[k].End, stop);
            } else {
                piece(pos, old, false);
                pos = stop;
            }
        }
    }
}

// Writes the runs [r0, r1) with the change applied into the spare list, and with rest the
// runs before and after them too: the entries the change makes are found or added in into,
// the others renumbered (or kept as they are without renumber). False when into fills up;
// the runs themselves are untouched either way.
bool TAttributeRuns::Rebuild(std::size_t r0, std::size_t r1, bool rest, const TCharRange* ranges,
                             std::size_t count, const TAttributeChange& change, TAttributePalette& into,
                             const TAttributePalette::TRenumber* renumber, bool& changedAny)
{
    TRunWriter out(m_spare);
    const auto copy = [&](std::size_t first, std::size_t end) {
        if (renumber == nullptr) {
            out.Copy(m_runs, first, end);
            return;
        }
        for (std::size_t run = first; run < end; ++run)
            out.Write(m_runs.Start(run), (*renumber)[m_runs.Entry(run)]);
    };
    if (rest)
        copy(0, r0);
    TChangedEntries changed(change);
    bool full = false;
    Walk(r0, r1, ranges, count, [&](TCharPos start, TAttrIndex old, bool inside) {
        if (full)
            return;
        const int entry = inside ? changed.Of(m_palette, old, into) : renumber ? (*renumber)[old] : old;
        if (entry < 0) {
            full = true;
            return;
        }
        changedAny = changedAny || entry != int(old);
        out.Write(start, TAttrIndex(entry));
    });
    if (full)
        return false;
    if (rest)
        copy(r1, RunCount());
    return true;
}

// One walk writes the rebuilt runs into the spare list, adding the sets the change makes to
// the palette on the way. Should the palette fill up, the walk is taken back (it wrote only
// to the spare list and to palette room made at construction) and made again into a palette
// of the entries still in use. Everything that can fail happens before the first write to
// the runs.
//
// A wide list has the rebuilt runs put in place of the old ones; a compact one is rebuilt
// whole into the spare list (a change of run count moves every later run to another group)
// and swapped in.
//
// With a note layer: a change of another field than the colour is made to the runs, and the
// sets of colour from it makes get their noted sets, when the palette has room for them
// beyond doubt (a third of it in use: the change adds at most one set for each, their noted
// sets one more); a change of every field, or of the colour, over the whole text makes the
// layer moot; any other change is made to the runs with the layer folded in.
bool TAttributeRuns::Change(const TCharRange* ranges, std::size_t count, const TAttributeChange& change)
{
    while (count > 0 && ranges[count - 1].End <= ranges[count - 1].Start)
        --count;
    while (count > 0 && ranges[0].End <= ranges[0].Start) {
        ++ranges;
        --count;
    }
    if (count == 0)
        return false;
    if (!HasNotes())
        return ChangeRuns(ranges, count, change);
    const bool colour = change.Field == TAttributeField::Color || change.Field == TAttributeField::All;
    if (!colour && !change.OnlyWhereColor && 3 * m_palette.Size() <= kPaletteLimit) {
        const bool changed = ChangeRuns(ranges, count, change);
        std::array<int, kPaletteLimit> target;
        RecolourTargets(m_noteFrom, m_noteTo, target);  // room enough, as above
        std::copy(target.begin(), target.end(), m_noted.begin());
        return changed;
    }
    const bool whole = count == 1 && ranges[0].Start == 0 && ranges[0].End == m_length;
    if (colour && whole && !change.OnlyWhereColor) {
        // Every noted position takes the change's colour (and with All every other field):
        // what it read as changes unless that is the colour it had.
        const bool changed = ChangeRuns(ranges, count, change);
        const bool noted = change.Field == TAttributeField::All || change.Value.Color != m_noteTo;
        DropNotes();
        return changed || noted;
    }
    FoldNotes();
    return ChangeRuns(ranges, count, change);
}

bool TAttributeRuns::ChangeRuns(const TCharRange* ranges, std::size_t count, const TAttributeChange& change)
{
    Q_ASSERT(ranges[0].Start >= 0 && ranges[count - 1].End <= m_length);
    Q_ASSERT(InOrder(ranges, count));
    const std::size_t runs = RunCount();
    const std::size_t firstRun = RunIndexAt(ranges[0].Start);
    const std::size_t lastRun = RunIndexAt(ranges[count - 1].End - 1);
    // One unchanged run on either side takes part, so the pieces merge with their neighbours.
    const std::size_t r0 = firstRun > 0 ? firstRun - 1 : 0;
    const std::size_t r1 = std::min(runs, lastRun + 2);

    // Room for the rebuilt runs (each range adds at most two pieces).
    const bool swap = (r0 == 0 && r1 == runs) || m_runs.IsCompact();
    const std::size_t most = (r1 - r0) + 2 * count;
    const std::size_t paletteBefore = m_palette.Size();
    try {
        m_spare.Truncate(0);
        m_spare.Reserve(swap ? runs - (r1 - r0) + most : most);
        if (!swap)
            m_runs.Reserve(runs - (r1 - r0) + most);

        bool changedAny = false;
        if (Rebuild(r0, r1, swap, ranges, count, change, m_palette, nullptr, changedAny)) {
            Commit(r0, r1, swap);
            return changedAny;
        }
        m_palette.Truncate(paletteBefore);  // never allocates
        // The entries still in use once the change is made, and those it makes.
        TAttributePalette::TUsed used{};
        for (std::size_t run = 0; run < runs; ++run) {
            if (run < r0 || run >= r1)
                used[m_runs.Entry(run)] = true;
        }
        Walk(r0, r1, ranges, count,
             [&used](TCharPos, TAttrIndex old, bool inside) { used[old] = used[old] || !inside; });
        m_sparePalette.Clear();
        const TAttributePalette::TRenumber renumber = m_palette.CopyUsed(used, m_sparePalette);
        if (!Rebuild(r0, r1, swap, ranges, count, change, m_sparePalette, &renumber, changedAny)) {
            m_sparePalette.Clear();
            ThrowPaletteFull();
        }
        // Nothing below allocates: the change is made whole from here on. Renumbering gives
        // no entry a higher index, so a compact list stays compact.
        if (!swap) {
            for (std::size_t run = 0; run < runs; ++run) {
                if (run < r0 || run >= r1)
                    m_runs.SetEntry(run, renumber[m_runs.Entry(run)]);
            }
        }
        m_palette.Swap(m_sparePalette);
        m_sparePalette.Clear();
        Commit(r0, r1, swap);
        return true;  // a set that was not in the palette is in use now
    } catch (...) {
        m_palette.Truncate(std::min(paletteBefore, m_palette.Size()));
        m_sparePalette.Clear();
        KeepSpareSmall();
        throw;
    }
}

// Puts the rebuilt runs of the spare list in place: all of them, or in place of the runs
// [r0, r1). Never allocates: the room was made before.
void TAttributeRuns::Commit(std::size_t r0, std::size_t r1, bool swap)
{
    if (swap) {
        m_runs.Swap(m_spare);
        KeepSpareSmall();
        return;
    }
    m_runs.ReplaceWide(r0, r1, m_spare);
    KeepSpareSmall();
}

// A spare list is kept for the next change only while small: the runs of a large text must
// not stay in memory twice.
void TAttributeRuns::KeepSpareSmall()
{
    if (m_spare.CapacityBytes() > kSpareBytesKept)
        m_spare.Release();
}

// The entry of colour to that each entry of colour from becomes, found or added; -1 for the
// entries of other colours. False when no entry has colour from. Throws std::length_error,
// with the palette as it was, when it cannot hold them all.
bool TAttributeRuns::RecolourTargets(TColor from, TColor to, std::array<int, kPaletteLimit>& target)
{
    TAttributeChange change;
    change.Field = TAttributeField::Color;
    change.Value.Color = to;
    TChangedEntries changed(change);
    const std::size_t paletteBefore = m_palette.Size();
    target.fill(-1);
    bool any = false;
    for (std::size_t i = 0; i < paletteBefore; ++i) {
        if (m_palette[i].Color != from)
            continue;
        target[i] = changed.Of(m_palette, TAttrIndex(i), m_palette);
        if (target[i] < 0) {
            m_palette.Truncate(paletteBefore);
            ThrowPaletteFull();
        }
        any = true;
    }
    return any;
}

// The walk of RecolourRanges in the form of the runs, writing the rebuilt runs to the spare
// list. Returns whether any attributes changed.
template <bool Compact>
bool TAttributeRuns::RecolourWalk(TRangeFeed& feed, const std::array<int, kPaletteLimit>& target)
{
    const std::size_t runs = RunCount();
    const auto Stop = [&](std::size_t run) { return run + 1 < runs ? m_runs.StartIn<Compact>(run + 1) : m_length; };
    bool changedAny = false;
    TRunWriter out(m_spare);
    std::size_t run = 0;  // the run q lies in
    TCharPos runStop = Stop(0);
    TAttrIndex entry = m_runs.EntryIn<Compact>(0);
    int changed = target[entry];
    TCharPos q = 0;  // every position before q is written
    std::array<TCharRange, 1024> batch;
    for (std::size_t got; (got = feed.Next(batch.data(), batch.size())) > 0;) {
        for (std::size_t k = 0; k < got; ++k) {
            Q_ASSERT(batch[k].Start >= q);
            TCharPos p = batch[k].Start;
            const TCharPos end = std::min(batch[k].End, m_length);
            while (p < end) {
                if (p >= runStop) {
                    // On to the run that holds p: the rest of this run and the runs
                    // between go as they are.
                    if (q < runStop)
                        out.Write(q, entry);
                    std::size_t holder = run + 1;
                    while (Stop(holder) <= p)
                        ++holder;
                    out.Copy(m_runs, run + 1, holder);
                    run = holder;
                    q = m_runs.StartIn<Compact>(run);
                    runStop = Stop(run);
                    entry = m_runs.EntryIn<Compact>(run);
                    changed = target[entry];
                }
                const TCharPos stop = std::min(end, runStop);
                if (changed >= 0) {
                    if (p > q)
                        out.Write(q, entry);
                    out.Write(p, TAttrIndex(changed));
                    changedAny = true;
                    q = stop;
                }
                p = stop;
            }
        }
    }
    if (q < runStop)
        out.Write(q, entry);
    out.Copy(m_runs, run + 1, runs);
    return changedAny;
}

// The walk of RecolourEdges in the form of the runs, writing the rebuilt runs to the spare
// list; it makes what RecolourWalk makes of the same stretches. A piece whose edges all lie
// inside the run where the walk is has them written in one go, a run at each edge (in a
// run of colour from), or passed over (in any other run). Elsewhere the walk goes stretch
// by stretch as RecolourWalk does: a stretch still open at the end of such a piece is taken
// up to its first position past the piece's last edge, which RecolourWalk would make the
// same runs of.
template <bool Compact, bool Hw>
[[gnu::always_inline]] inline bool TAttributeRuns::RecolourEdgeWalk(TEdgeFeed& feed,
                                                                    const std::array<int, kPaletteLimit>& target)
{
    const std::size_t runs = RunCount();
    const auto Stop = [&](std::size_t run) { return run + 1 < runs ? m_runs.StartIn<Compact>(run + 1) : m_length; };
    bool changedAny = false;
    TRunWriter out(m_spare);
    std::size_t run = 0;  // the run q lies in
    TCharPos runStop = Stop(0);
    TAttrIndex entry = m_runs.EntryIn<Compact>(0);
    int changed = target[entry];
    TCharPos q = 0;          // every position before q is written
    bool open = false;       // whether a stretch has started and not ended
    TCharPos openStart = 0;  // where the part of the open stretch not yet walked starts
    // On to the run that holds p, which lies past the run's end: the rest of the run and
    // the runs between go as they are.
    const auto moveTo = [&](TCharPos p) __attribute__((always_inline))
    {
        if (q < runStop)
            out.Write(q, entry);
        std::size_t holder = run + 1;
        while (Stop(holder) <= p)
            ++holder;
        out.Copy(m_runs, run + 1, holder);
        run = holder;
        q = m_runs.StartIn<Compact>(run);
        runStop = Stop(run);
        entry = m_runs.EntryIn<Compact>(run);
        changed = target[entry];
    };
    // The stretch [p, end), whichever runs it crosses.
    const auto stretch = [&](TCharPos p, TCharPos end) __attribute__((always_inline))
    {
        end = std::min(end, m_length);
        while (p < end) {
            if (p >= runStop)
                moveTo(p);
            const TCharPos stop = std::min(end, runStop);
            if (changed >= 0) {
                if (p > q)
                    out.Write(q, entry);
                out.Write(p, TAttrIndex(changed));
                changedAny = true;
                q = stop;
            }
            p = stop;
        }
    };
    // Edges that all lie inside the run: in a run of colour from, a run at each edge (the
    // last edge is a start when the stretch stays open, and q is then that start); in any
    // other, nothing.
    const auto within = [&](std::uint64_t edges, TCharPos base) __attribute__((always_inline))
    {
        int count = BitCount<Hw>(edges);
        const TCharPos last = base + HighestBit(edges);
        const bool openAfter = open != ((count & 1) != 0);
        if (changed >= 0) {
            if (!open) {
                const TCharPos start = base + std::countr_zero(edges);
                if (start > q)
                    out.Write(q, entry);
                out.Write(start, TAttrIndex(changed));
                edges &= edges - 1;
                --count;
            }
            if (edges != 0)
                out.WriteAlternating(edges, count, base, entry, TAttrIndex(changed));
            changedAny = true;
            q = last;
        }
        open = openAfter;
        openStart = last;
    };
    std::array<TEdgePiece, 512> batch;
    std::size_t ready = 0;
    for (std::size_t got; (got = feed.Next(batch.data(), batch.size())) > 0;) {
        m_spare.FaultInAhead(kFaultInRuns, ready);
        for (std::size_t k = 0; k < got; ++k) {
            std::uint64_t edges = batch[k].Edges;
            const TCharPos base = batch[k].Base;
            Q_ASSERT(edges != 0);
            if (base + HighestBit(edges) < runStop) {
                within(edges, base);
                continue;
            }
            // The piece crosses the run's end: the edges inside each run go together, and
            // a stretch that crosses from one run to another goes alone.
            while (edges != 0) {
                const std::int64_t limit = (runStop - base).Value();
                const std::uint64_t inRun = limit >= 64 ? edges
                    : limit <= 0                        ? 0
                                                        : edges & ((std::uint64_t(1) << limit) - 1);
                if (inRun != 0) {
                    within(inRun, base);
                    edges &= ~inRun;
                    if (edges == 0)
                        break;
                }
                const TCharPos pos = base + std::countr_zero(edges);
                if (open) {
                    stretch(openStart, pos);
                    open = false;
                    edges &= edges - 1;
                } else {
                    moveTo(pos);
                }
            }
        }
    }
    Q_ASSERT(!open);
    if (q < runStop)
        out.Write(q, entry);
    out.Copy(m_runs, run + 1, runs);
    return changedAny;
}

// The runs are passed in step with the stretches: a stretch inside a run of colour from
// splits it, and the runs between two such stretches are copied as they are. The rebuilt
// list is written afresh (compact where it fits) and swapped in. With mostMore, at most how
// many runs more than now the walk can make, room for them all is asked for first, so that a
// large list is written once where it is to stay rather than grown and copied on the way
// (the room not written is never touched, and is given back at the end); without that much
// memory to ask for, the list grows as it goes.
template <typename TWalk>
bool TAttributeRuns::RecolourWith(TColor from, TColor to, std::size_t mostMore, TWalk walk)
{
    if (m_length == 0 || from == to)
        return false;
    const std::size_t paletteBefore = m_palette.Size();
    std::array<int, kPaletteLimit> target;
    if (!RecolourTargets(from, to, target))
        return false;
    const std::size_t runs = RunCount();
    bool changedAny = false;
    try {
        m_spare.Truncate(0);
        bool roomForAll = false;
        if (mostMore > 0) {
            try {
                m_spare.Reserve(runs + mostMore + 16);
                roomForAll = true;
            } catch (const std::bad_alloc&) {
            }
        }
        if (!roomForAll)
            m_spare.Reserve(runs + runs / 2 + 16);
        changedAny = walk(target);
    } catch (...) {
        m_palette.Truncate(paletteBefore);
        KeepSpareSmall();
        throw;
    }
    if (!changedAny) {
        m_palette.Truncate(paletteBefore);
        KeepSpareSmall();
        return false;
    }
    m_runs.Swap(m_spare);
    if (mostMore > 0)
        m_runs.ShrinkToFit();
    KeepSpareSmall();
    return true;
}

bool TAttributeRuns::RecolourRanges(TRangeFeed& feed, TColor from, TColor to)
{
    if (HasNotes())
        FoldNotes();
    return RecolourWith(from, to, 0, [&](const std::array<int, kPaletteLimit>& target) {
        return m_runs.IsCompact() ? RecolourWalk<true>(feed, target) : RecolourWalk<false>(feed, target);
    });
}

// The edge walk built twice: for any x86-64 processor, and with the bit instructions
// (POPCNT, LZCNT, TZCNT and the rest of BMI), taken where the processor has them.
template <bool Compact>
bool TAttributeRuns::RecolourEdgeWalkBase(TEdgeFeed& feed, const std::array<int, kPaletteLimit>& target)
{
    return RecolourEdgeWalk<Compact, false>(feed, target);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <bool Compact>
[[gnu::target("popcnt,lzcnt,bmi,bmi2")]] bool
TAttributeRuns::RecolourEdgeWalkBits(TEdgeFeed& feed, const std::array<int, kPaletteLimit>& target)
{
    return RecolourEdgeWalk<Compact, true>(feed, target);
}
#else
template <bool Compact>
bool TAttributeRuns::RecolourEdgeWalkBits(TEdgeFeed& feed, const std::array<int, kPaletteLimit>& target)
{
    return RecolourEdgeWalk<Compact, false>(feed, target);
}
#endif

void TAttributeRuns::SetBitInstructions(bool use)
{
    g_bitInstructionsWanted = use;
}

bool TAttributeRuns::BitInstructions()
{
    return g_bitInstructionsWanted && HasBitInstructions();
}

bool TAttributeRuns::RecolourEdges(TEdgeFeed& feed, TColor from, TColor to)
{
    if (HasNotes())
        FoldNotes();
    return RecolourEdgesNow(feed, from, to);
}

bool TAttributeRuns::RecolourEdgesNow(TEdgeFeed& feed, TColor from, TColor to)
{
    // Each edge makes at most one run, and a piece may write sixteen past its last.
    const std::size_t most = feed.MostEdges();
    const bool bits = BitInstructions();
    return RecolourWith(from, to, most > 0 ? most + 16 : 0, [&](const std::array<int, kPaletteLimit>& target) {
        if (bits)
            return m_runs.IsCompact() ? RecolourEdgeWalkBits<true>(feed, target)
                                      : RecolourEdgeWalkBits<false>(feed, target);
        return m_runs.IsCompact() ? RecolourEdgeWalkBase<true>(feed, target)
                                  : RecolourEdgeWalkBase<false>(feed, target);
    });
}

namespace {

// The edges of the stretches of a note layer's bits, a piece for each word that has any.
class TNoteEdgeFeed final : public TEdgeFeed {
public:
    TNoteEdgeFeed(const std::uint64_t* words, std::size_t count) : m_words(words), m_count(count) {}

    std::size_t Next(TEdgePiece* out, std::size_t room) override
    {
        std::size_t written = 0;
        for (; m_at < m_count && written < room; ++m_at) {
            const std::uint64_t word = m_words[m_at];
            const std::uint64_t edges = word ^ ((word << 1) | m_carry);
            m_carry = word >> 63;
            if (edges != 0)
                out[written++] = {edges, TCharPos(std::int64_t(m_at) << 6)};
        }
        if (m_at == m_count && m_carry != 0 && written < room) {
            out[written++] = {1, TCharPos(std::int64_t(m_count) << 6)};
            m_carry = 0;
        }
        return written;
    }
    std::size_t MostEdges() const override { return (m_count << 6) + 1; }

private:
    const std::uint64_t* m_words;
    std::size_t m_count;
    std::size_t m_at = 0;
    std::uint64_t m_carry = 0;  // the last bit of the word before m_at
};

std::size_t WordsFor(TCharPos length)
{
    return std::size_t((std::uint64_t(length.Value()) + 63) >> 6);
}

// Clears the bits of the positions [from, to).
void ClearBits(std::uint64_t* words, std::uint64_t from, std::uint64_t to)
{
    if (from >= to)
        return;
    const std::size_t first = std::size_t(from >> 6);
    const std::size_t last = std::size_t((to - 1) >> 6);
    const std::uint64_t low = ~std::uint64_t(0) << (from & 63);              // the bits from from on
    const std::uint64_t high = ~std::uint64_t(0) >> (63 - ((to - 1) & 63));  // the bits up to to - 1
    if (first == last) {
        words[first] &= ~(low & high);
        return;
    }
    words[first] &= ~low;
    if (last > first + 1)
        std::memset(words + first + 1, 0, (last - first - 1) * sizeof(std::uint64_t));
    words[last] &= ~high;
}

}  // namespace

bool TAttributeRuns::AnyNotes() const
{
    std::uint64_t any = 0;
    for (std::size_t w = 0; w < m_notes.Size(); ++w)
        any |= m_notes[w];
    return any != 0;
}

void TAttributeRuns::DropNotes() noexcept
{
    m_notes.Release();
    m_noted.fill(-1);
}

void TAttributeRuns::FoldNotes()
{
    if (!HasNotes())
        return;
    // The layer leaves the runs' way for the walk, and comes back when the walk is refused.
    TPodBuffer<std::uint64_t> notes;
    notes.Swap(m_notes);
    try {
        TNoteEdgeFeed feed(notes.Data(), notes.Size());
        RecolourEdgesNow(feed, m_noteFrom, m_noteTo);
    } catch (...) {
        m_notes.Swap(notes);
        throw;
    }
    m_noted.fill(-1);
}

// The marks go into a fresh layer, are kept only where the colour is from, and are then the
// layer (or join the one there): nothing is changed before the last step, which cannot fail.
bool TAttributeRuns::NoteBits(TBitFill& fill, TColor from, TColor to)
{
    if (m_length == 0 || from == to)
        return false;
    if (HasNotes() && (from != m_noteFrom || to != m_noteTo))
        FoldNotes();
    const std::size_t paletteBefore = m_palette.Size();
    std::array<int, kPaletteLimit> target;
    if (!RecolourTargets(from, to, target))
        return false;
    const std::size_t words = WordsFor(m_length);
    TPodBuffer<std::uint64_t> bits;
    try {
        bits.Reserve(words);
    } catch (...) {
        m_palette.Truncate(paletteBefore);
        throw;
    }
    bits.Resize(words);
    PutInPages(bits.Data(), words * sizeof(std::uint64_t));
    std::memset(bits.Data(), 0, words * sizeof(std::uint64_t));
    fill.Fill(bits.Data(), words);
    std::uint64_t* const out = bits.Data();
    const auto p = std::uint64_t(m_length.Value());
    if ((p & 63) != 0)
        out[words - 1] &= (std::uint64_t(1) << (p & 63)) - 1;
    // Only where the colour is from.
    const std::size_t runs = RunCount();
    const auto keep = [&]<bool Compact>() {
        for (std::size_t run = 0; run < runs; ++run) {
            if (target[m_runs.EntryIn<Compact>(run)] >= 0)
                continue;
            const auto start = std::uint64_t(m_runs.StartIn<Compact>(run).Value());
            const auto stop = std::uint64_t(run + 1 < runs ? m_runs.StartIn<Compact>(run + 1).Value()
                                                           : m_length.Value());
            ClearBits(out, start, stop);
        }
    };
    if (m_runs.IsCompact())
        keep.template operator()<true>();
    else
        keep.template operator()<false>();
    std::uint64_t news = 0;
    if (HasNotes()) {
        std::uint64_t* const notes = m_notes.Data();
        for (std::size_t w = 0; w < words; ++w) {
            news |= out[w] & ~notes[w];
            notes[w] |= out[w];
        }
    } else {
        for (std::size_t w = 0; w < words; ++w)
            news |= out[w];
        if (news == 0) {
            m_palette.Truncate(paletteBefore);
            return false;
        }
        m_notes.Swap(bits);
        m_noteFrom = from;
        m_noteTo = to;
    }
    std::copy(target.begin(), target.end(), m_noted.begin());
    return news != 0;
}

std::string TAttributeRuns::CheckInvariants() const
{
    const std::string list = m_runs.CheckInvariants(m_length);
    if (!list.empty())
        return list;
    for (std::size_t run = 0; run < m_runs.Size(); ++run) {
        if (m_runs.Entry(run) >= m_palette.Size())
            return "attribute index outside the palette";
    }
    if (HasNotes()) {
        if (m_notes.Size() != WordsFor(m_length))
            return "a note layer not the size of the text";
        const auto p = std::uint64_t(m_length.Value());
        if ((p & 63) != 0 && (m_notes.Back() >> (p & 63)) != 0)
            return "a note past the end of the text";
        for (std::size_t entry = 0; entry < m_palette.Size(); ++entry) {
            if ((m_palette[entry].Color == m_noteFrom) != (m_noted[entry] >= 0))
                return "an entry of the noted colour without its noted set, or one of another with";
            if (m_noted[entry] < 0)
                continue;
            TTextAttributes noted = m_palette[entry];
            noted.Color = m_noteTo;
            if (std::size_t(m_noted[entry]) >= m_palette.Size()
                || !(m_palette[std::size_t(m_noted[entry])] == noted))
                return "a noted set that is not its entry's with the note colour";
        }
        for (std::size_t run = 0; run < m_runs.Size(); ++run) {
            if (m_noted[m_runs.Entry(run)] >= 0)
                continue;
            const TCharPos stop = RunStop(run);
            for (TCharPos pos = m_runs.Start(run); pos < stop; ++pos) {
                if (Noted(pos))
                    return "a note in a run of another colour at " + std::to_string(pos.Value());
            }
        }
    }
    return m_palette.CheckInvariants();
}
