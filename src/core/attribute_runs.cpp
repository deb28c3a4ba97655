// Attributes as runs over a palette: appending, reading and changing ranges all or nothing.
#include "attribute_runs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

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

}  // namespace

// Writes rebuilt runs at the end of the spare buffers; a piece that names the entry of the
// piece before it joins that piece. Where the room is made first, writing never allocates.
class TAttributeRuns::TRunWriter {
public:
    explicit TRunWriter(TAttributeRuns& runs) : m_runs(runs)
    {
        m_runs.m_spareStarts.Truncate(0);
        m_runs.m_spareAttrs.Truncate(0);
    }

    void Write(TCharPos start, TAttrIndex entry)
    {
        if (!m_runs.m_spareAttrs.Empty() && m_runs.m_spareAttrs.Back() == entry)
            return;
        m_runs.m_spareStarts.PushBack(start);
        m_runs.m_spareAttrs.PushBack(entry);
    }
    // The runs [first, end) as they are (only the first can join the piece before it).
    void Copy(std::size_t first, std::size_t end)
    {
        if (first >= end)
            return;
        Write(m_runs.m_starts[first], m_runs.m_attrs[first]);
        m_runs.m_spareStarts.Append(m_runs.m_starts.Data() + first + 1, end - first - 1);
        m_runs.m_spareAttrs.Append(m_runs.m_attrs.Data() + first + 1, end - first - 1);
    }
    std::size_t Pieces() const { return m_runs.m_spareAttrs.Size(); }

private:
    TAttributeRuns& m_runs;
};

void TAttributeRuns::Clear()
{
    m_starts.Release();
    m_attrs.Release();
    m_spareStarts.Release();
    m_spareAttrs.Release();
    m_palette.Clear();
    m_length = 0;
}

TAttributeRuns::TAttrIndex TAttributeRuns::Intern(const TTextAttributes& attributes)
{
    int index = m_palette.Intern(attributes);
    if (index < 0) {
        // Full: the entries no run names make room.
        TAttributePalette::TUsed used{};
        for (TAttrIndex entry : m_attrs)
            used[entry] = true;
        const TAttributePalette::TRenumber renumber = m_palette.Compact(used);
        for (std::size_t run = 0; run < m_attrs.Size(); ++run)
            m_attrs[run] = renumber[m_attrs[run]];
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

// Writes the runs [r0, r1) with the change applied into the spare buffers: the entries the
// change makes are found or added in into, the others renumbered (or kept as they are without
// renumber). False when into fills up; the runs themselves are untouched either way.
bool TAttributeRuns::Rebuild(std::size_t r0, std::size_t r1, const TCharRange* ranges, std::size_t count,
                             const TAttributeChange& change, TAttributePalette& into,
                             const TAttributePalette::TRenumber* renumber, bool& changedAny)
{
    TRunWriter out(*this);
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
    return !full;
}

// One walk writes the rebuilt runs into the spare buffers, adding the sets the change makes
// to the palette on the way. Should the palette fill up, the walk is taken back (it wrote
// only to spare buffers and to palette room made at construction) and made again into a
// palette of the entries still in use. Everything that can fail happens before the first
// write to the runs.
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
    Q_ASSERT(ranges[0].Start >= 0 && ranges[count - 1].End <= m_length);
    Q_ASSERT(InOrder(ranges, count));
    const std::size_t runs = RunCount();
    const std::size_t firstRun = RunIndexAt(ranges[0].Start);
    const std::size_t lastRun = RunIndexAt(ranges[count - 1].End - 1);
    // One unchanged run on either side takes part, so the pieces merge with their neighbours.
    const std::size_t r0 = firstRun > 0 ? firstRun - 1 : 0;
    const std::size_t r1 = std::min(runs, lastRun + 2);

    // Room for the rebuilt runs (each range adds at most two pieces), growing by half again,
    // as the runs of Find Notes grow pass by pass.
    const bool whole = r0 == 0 && r1 == runs;
    const std::size_t most = (r1 - r0) + 2 * count;
    m_spareStarts.Truncate(0);
    m_spareAttrs.Truncate(0);
    m_spareStarts.ReserveMore(most);
    m_spareAttrs.ReserveMore(most);
    if (!whole) {
        m_starts.Reserve(runs - (r1 - r0) + most);
        m_attrs.Reserve(runs - (r1 - r0) + most);
    }

    const std::size_t paletteBefore = m_palette.Size();
    bool changedAny = false;
    if (Rebuild(r0, r1, ranges, count, change, m_palette, nullptr, changedAny)) {
        Commit(r0, r1, whole);
        return changedAny;
    }
    m_palette.Truncate(paletteBefore);  // never allocates
    // The entries still in use once the change is made, and those it makes.
    TAttributePalette::TUsed used{};
    for (std::size_t run = 0; run < runs; ++run) {
        if (run < r0 || run >= r1)
            used[m_attrs[run]] = true;
    }
    Walk(r0, r1, ranges, count,
         [&used](TCharPos, TAttrIndex old, bool inside) { used[old] = used[old] || !inside; });
    m_sparePalette.Clear();
    const TAttributePalette::TRenumber renumber = m_palette.CopyUsed(used, m_sparePalette);
    if (!Rebuild(r0, r1, ranges, count, change, m_sparePalette, &renumber, changedAny)) {
        m_sparePalette.Clear();
        ThrowPaletteFull();
    }
    // Nothing below allocates: the change is made whole from here on.
    for (std::size_t run = 0; run < runs; ++run) {
        if (run < r0 || run >= r1)
            m_attrs[run] = renumber[m_attrs[run]];
    }
    m_palette.Swap(m_sparePalette);
    m_sparePalette.Clear();
    Commit(r0, r1, whole);
    return true;  // a set that was not in the palette is in use now
}

// Puts the rebuilt runs of the spare buffers in place of the runs [r0, r1). Never allocates:
// the room was made before.
void TAttributeRuns::Commit(std::size_t r0, std::size_t r1, bool whole)
{
    if (whole) {
        SwapInSpare();
        return;
    }
    const std::size_t pieces = m_spareAttrs.Size();
    const std::size_t runs = RunCount();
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
    std::memcpy(m_starts.Data() + r0, m_spareStarts.Data(), pieces * sizeof(TCharPos));
    std::memcpy(m_attrs.Data() + r0, m_spareAttrs.Data(), pieces * sizeof(TAttrIndex));
}

// The runs rebuilt whole in the spare buffers become the runs; the old ones stay as the spare
// buffers of the next change, unless far too large.
void TAttributeRuns::SwapInSpare()
{
    m_starts.Swap(m_spareStarts);
    m_attrs.Swap(m_spareAttrs);
    if (m_spareStarts.Capacity() > 4 * m_starts.Size() + 4096) {
        m_spareStarts.Release();
        m_spareAttrs.Release();
    }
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

bool TAttributeRuns::RecolourRanges(TRangeFeed& feed, TColor from, TColor to)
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
        m_spareStarts.Reserve(runs + runs / 2 + 16);
        m_spareAttrs.Reserve(runs + runs / 2 + 16);
        TRunWriter out(*this);
        // The runs are passed in step with the stretches: runs between two stretches that
        // matter are copied as they are.
        std::size_t run = 0;  // the run q lies in
        TCharPos q = 0;       // every position before q is written
        std::array<TCharRange, 1024> batch;
        for (std::size_t got; (got = feed.Next(batch.data(), batch.size())) > 0;) {
            for (std::size_t k = 0; k < got; ++k) {
                Q_ASSERT(batch[k].Start >= q);
                TCharPos p = batch[k].Start;
                const TCharPos end = std::min(batch[k].End, m_length);
                while (p < end) {
                    if (p >= RunStop(run)) {
                        out.Write(q, m_attrs[run]);
                        std::size_t holder = run + 1;
                        while (holder + 1 < runs && m_starts[holder + 1] <= p)
                            ++holder;
                        out.Copy(run + 1, holder);
                        run = holder;
                        q = m_starts[holder];
                    }
                    const TCharPos runStop = RunStop(run);
                    const TCharPos stop = std::min(end, runStop);
                    const int changed = target[m_attrs[run]];
                    if (changed >= 0) {
                        if (p > q)
                            out.Write(q, m_attrs[run]);
                        out.Write(p, TAttrIndex(changed));
                        changedAny = true;
                        q = stop;
                        if (q == runStop && run + 1 < runs)
                            ++run;
                    }
                    p = stop;
                }
            }
        }
        if (q < m_length) {
            out.Write(q, m_attrs[run]);
            out.Copy(run + 1, runs);
        }
    } catch (...) {
        m_palette.Truncate(paletteBefore);
        throw;
    }
    if (!changedAny) {
        m_palette.Truncate(paletteBefore);
        return false;
    }
    SwapInSpare();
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
        if (m_attrs[run] >= m_palette.Size())
            return "attribute index outside the palette";
        if (m_starts[run] >= m_length)
            return "run starts at or after the end of the text";
        if (run > 0 && m_starts[run] <= m_starts[run - 1])
            return "runs out of order at run " + std::to_string(run);
        if (run > 0 && m_attrs[run] == m_attrs[run - 1])
            return "neighbouring runs with the same attributes at run " + std::to_string(run);
    }
    return m_palette.CheckInvariants();
}
