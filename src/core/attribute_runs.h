// The attributes of a text held as runs: maximal stretches of characters with equal attributes.
#pragma once

#include "attribute_palette.h"
#include "pod_buffer.h"
#include "text_attributes.h"
#include "text_position.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A stretch [Start, End) of positions.
struct TCharRange {
    TCharPos Start = 0;
    TCharPos End = 0;
};

// Where a recolouring looks: stretches of positions, sorted and not overlapping, handed out
// a batch at a time, so that the one who knows the text finds them and the runs only apply
// them.
class TRangeFeed {
public:
    virtual ~TRangeFeed() = default;
    // Writes the next stretches, at most room (at least kLeastRoom) of them, to out, and
    // returns how many; 0 once there are no more.
    virtual std::size_t Next(TCharRange* out, std::size_t room) = 0;
    static constexpr std::size_t kLeastRoom = 64;
};

// Where a recolouring looks, given as the edges of its stretches: a piece puts an edge at
// Base plus the index of each bit set in Edges (never none). The edges of all pieces come in
// order, a stretch's start and its end by turns, starting with a start; the feed hands out
// whole stretches, so it ends on an end.
struct TEdgePiece {
    std::uint64_t Edges = 0;
    TCharPos Base = 0;
};

class TEdgeFeed {
public:
    virtual ~TEdgeFeed() = default;
    // Writes the next pieces, at most room (at least kLeastRoom) of them, to out, and
    // returns how many; 0 once there are no more.
    virtual std::size_t Next(TEdgePiece* out, std::size_t room) = 0;
    // At most how many edges it gives, all told; 0 when it cannot say.
    virtual std::size_t MostEdges() const { return 0; }
    static constexpr std::size_t kLeastRoom = 128;
};

// Where a note layer looks (TAttributeRuns::NoteBits): the positions to mark, as bits.
class TBitFill {
public:
    virtual ~TBitFill() = default;
    // Sets bit p % 64 of words[p / 64] for every position p to mark; words holds count
    // words, all 0, and every position to mark lies below 64 * count.
    virtual void Fill(std::uint64_t* words, std::size_t count) = 0;
};

// The run list of TAttributeRuns: where each run starts and the palette entry it names.
// Compact while every entry is below kCompactEntries and every group of kGroup runs spans
// fewer than kCompactSpan positions: then a group keeps its first start whole and each run
// 16 bits (12 of offset from that start, 4 of entry), about 2.1 bytes a run. Wide otherwise,
// the whole list at once: 8 bytes of start and 1 of entry a run. A list starts compact and
// turns wide on the first run that does not fit; only Release makes it compact again.
// Start and Entry are O(1) either way; Holding is O(log runs).
class TRunList {
public:
    using TEntry = TAttributePalette::TIndex;
    static constexpr std::size_t kGroupBits = 6;
    static constexpr std::size_t kGroup = std::size_t(1) << kGroupBits;
    static constexpr std::int64_t kCompactSpan = 4096;
    static constexpr unsigned kCompactEntries = 16;

    TRunList() = default;
    TRunList(const TRunList&) = delete;
    TRunList& operator=(const TRunList&) = delete;

    bool IsCompact() const { return m_compact; }
    std::size_t Size() const { return m_compact ? m_packed.Size() : m_starts.Size(); }
    bool Empty() const { return Size() == 0; }
    // run < Size().
    TCharPos Start(std::size_t run) const { return m_compact ? StartIn<true>(run) : StartIn<false>(run); }
    TEntry Entry(std::size_t run) const { return m_compact ? EntryIn<true>(run) : EntryIn<false>(run); }
    // The same in the form named, which must be the list's: for walks that choose the form
    // once.
    template <bool Compact>
    TCharPos StartIn(std::size_t run) const
    {
        if constexpr (Compact)
            return m_bases[run >> kGroupBits] + TCharPos(m_packed[run] >> 4);
        else
            return m_starts[run];
    }
    template <bool Compact>
    TEntry EntryIn(std::size_t run) const
    {
        if constexpr (Compact)
            return TEntry(m_packed[run] & 15u);
        else
            return m_entries[run];
    }
    TEntry BackEntry() const { return Entry(Size() - 1); }
    // The number of runs that start at or before pos.
    std::size_t StartingBy(TCharPos pos) const
    {
        if (!m_compact)
            return std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin());
        return CompactStartingBy(pos);
    }

    // A run at the end: start after the last run's start. Throws std::bad_alloc, with the
    // list as it was, when the memory is not there (turning wide needs a copy of the list).
    [[gnu::always_inline]] void PushBack(TCharPos start, TEntry entry)
    {
        if (m_compact) {
            const std::size_t run = m_packed.Size();
            if ((run & (kGroup - 1)) == 0) {
                if (entry < kCompactEntries) {
                    m_bases.ReserveMore(1);
                    m_packed.ReserveMore(1);
                    m_bases.PushBack(start);
                    m_packed.PushBack(std::uint16_t(entry));
                    return;
                }
            } else {
                const std::int64_t offset = (start - m_bases.Back()).Value();
                if (offset < kCompactSpan && entry < kCompactEntries) {
                    m_packed.PushBack(std::uint16_t((offset << 4) | entry));
                    return;
                }
            }
            Widen(1);
        }
        m_starts.ReserveMore(1);
        m_entries.ReserveMore(1);
        m_starts.PushBack(start);
        m_entries.PushBack(entry);
    }
    // Runs at base plus each bit set in edges (count of them), in order after the last run, their entries
    // first, second, first, ... by turns (first and second differ, and so do first and the
    // entry of the last run), written straight into the compact groups. Stops at the first
    // run that does not fit the compact form, or at once when the list is wide, and returns
    // the edges it left for PushBack (0 when it added all); first and second are then
    // swapped as often as it added runs. Throws std::bad_alloc with the list as it was.
    std::uint64_t AppendAlternating(std::uint64_t edges, int count, TCharPos base, TEntry& first, TEntry& second);
    // The runs [first, end) of from, which must follow this list's last run in order.
    void Append(const TRunList& from, std::size_t first, std::size_t end);
    // Room for count runs in the form the list has now.
    void Reserve(std::size_t count);
    // Has the kernel put in, in one go, the pages of the room reserved for about the next
    // runs compact runs, so that writing them takes no fault a page at a time. ready keeps
    // how many runs' room is in (start at 0); it is asked again only once the runs near it.
    // Best effort: where the kernel refuses, nothing is asked again.
    void FaultInAhead(std::size_t runs, std::size_t& ready) noexcept;
    // Gives run a new entry: below kCompactEntries while compact, as a renumbering of the
    // palette to fewer entries gives.
    void SetEntry(std::size_t run, TEntry entry)
    {
        if (m_compact) {
            Q_ASSERT(entry < kCompactEntries);
            m_packed[run] = std::uint16_t((m_packed[run] & ~15u) | entry);
        } else {
            m_entries[run] = entry;
        }
    }
    // Replaces the wide runs [r0, r1) by those of pieces. Never allocates: the room for the
    // runs it makes (Reserve) was made before.
    void ReplaceWide(std::size_t r0, std::size_t r1, const TRunList& pieces);
    void Truncate(std::size_t count);
    // Capacity in bytes, for keeping spare lists small.
    std::size_t CapacityBytes() const;
    void Release() noexcept;
    // Gives back the room beyond the runs (best effort).
    void ShrinkToFit() noexcept;
    void Swap(TRunList& other) noexcept;

    std::string CheckInvariants(TCharPos length) const;

private:
    std::size_t CompactStartingBy(TCharPos pos) const;
    // Turns the list wide with room for more runs beyond it, or throws std::bad_alloc and
    // leaves it compact.
    void Widen(std::size_t more);

    TPodBuffer<TCharPos> m_bases;        // compact: the start of each group's first run
    TPodBuffer<std::uint16_t> m_packed;  // compact: offset << 4 | entry
    TPodBuffer<TCharPos> m_starts;       // wide
    TPodBuffer<TEntry> m_entries;        // wide
    bool m_compact = true;
};

// TAttributeRuns gives every position of [0, Length()) one set of attributes, kept as runs
// that name an entry of a palette of distinct sets (TAttributePalette). Reading a position
// is O(log runs); a change costs in proportion to the runs it touches (plus moving the runs
// after it), so restyling a whole text costs its runs, not its characters.
//
// Invariants (CheckInvariants): runs start at 0, in strictly increasing order, each before
// Length(); two neighbouring runs never have the same entry; every entry named is in the
// palette; the palette holds no two equal sets and at most kPaletteLimit.
//
// A recolouring of many single characters (Find Notes gives the digits of the staff lines
// the note colour) may be kept apart from the runs, in a note layer (NoteBits): one bit per
// position, set where a character of colour from reads as colour to. Reading sees the
// layer: At gives such a position its run's set with the colour to (an entry of the
// palette, found when the layer is made), RunEnd ends where the bit changes too and goes on
// over a run edge where the sets on both sides read the same. The runs themselves
// (RunIndexAt, RunAttributes, ...) are kept as without the layer, which changes no font. A
// change of a field other than the colour keeps the layer; a change of every field or of the
// colour over the whole text, and Clear, drop it; any other change first folds it into the
// runs (what RecolourEdges would have made), so that every result is what it would be had
// the layer been runs from the start. Layer invariants: a bit is set only inside the text
// and only in a run of colour from, and every entry of colour from has its noted entry.
//
// Every change is all or nothing: a change refused (std::bad_alloc, or std::length_error
// when more distinct sets than the palette can hold would be in use at once) leaves the
// attributes as they were.
class TAttributeRuns {
public:
    static constexpr std::size_t kPaletteLimit = TAttributePalette::kLimit;

    TCharPos Length() const { return m_length; }
    void Clear();
    // Gives the count positions added at the end these attributes.
    // Inline for the most common case of a load: the attributes of the last run go on.
    void Append(TCharPos count, const TTextAttributes& attributes)
    {
        if (HasNotes()) [[unlikely]]
            FoldNotes();
        if (count > 0 && !m_runs.Empty() && SameAttributes(m_palette[m_runs.BackEntry()], attributes)) {
            m_length += count;
            return;
        }
        AppendRun(count, attributes);
    }
    static bool SameAttributes(const TTextAttributes& a, const TTextAttributes& b)
    {
        return TAttributePalette::Same(a, b);
    }
    // Positions removed from the end (a load's last append taken back).
    void Truncate(TCharPos length);

    // pos must lie inside [0, Length()). The notes read as their colour.
    const TTextAttributes& At(TCharPos pos) const
    {
        const TAttrIndex entry = m_runs.Entry(RunIndexAt(pos));
        if (HasNotes() && Noted(pos)) [[unlikely]]
            return m_palette[std::size_t(m_noted[entry])];
        return m_palette[entry];
    }
    // The end of the stretch of equal attributes (the notes read as their colour) that pos
    // lies in, at most limit.
    TCharPos RunEnd(TCharPos pos, TCharPos limit) const;
    // The end of the run pos lies in as the runs keep it, the notes aside (the attributes up
    // to it differ in nothing but colour), at most limit.
    TCharPos PlainRunEnd(TCharPos pos, TCharPos limit) const;

    // Walking the runs in order, as they are kept (without the notes): the run that holds
    // pos, and each run's stretch.
    std::size_t RunIndexAt(TCharPos pos) const
    {
        Q_ASSERT(pos >= 0 && pos < m_length);
        return m_runs.StartingBy(pos) - 1;
    }
    std::size_t RunCount() const { return m_runs.Size(); }
    // run must be one of them: run < RunCount().
    TCharPos RunStart(std::size_t run) const
    {
        Q_ASSERT(run < RunCount());
        return m_runs.Start(run);
    }
    TCharPos RunStop(std::size_t run) const
    {
        Q_ASSERT(run < RunCount());
        return run + 1 < RunCount() ? m_runs.Start(run + 1) : m_length;
    }
    const TTextAttributes& RunAttributes(std::size_t run) const
    {
        Q_ASSERT(run < RunCount());
        return m_palette[m_runs.Entry(run)];
    }

    // Applies the change to every position of the ranges, which must be sorted, not
    // overlapping and inside [0, Length()). One pass over the runs they touch. Returns
    // whether any attributes changed.
    bool Change(const TCharRange* ranges, std::size_t count, const TAttributeChange& change);
    bool Change(TCharRange range, const TAttributeChange& change) { return Change(&range, 1, change); }

    // Gives the colour to to every position of the feed's stretches whose colour is from: one
    // walk over the runs in step with the stretches. Returns whether any attributes changed.
    // Throws std::length_error, with nothing changed, when the palette cannot hold the sets
    // this makes beside those in use (Change compacts it first); std::bad_alloc likewise.
    // The feed may then have been read in part.
    bool RecolourRanges(TRangeFeed& feed, TColor from, TColor to);
    // The same, with the stretches given by their edges: the same runs, made by one walk
    // that writes a piece's runs in one go wherever it lies inside one old run.
    bool RecolourEdges(TEdgeFeed& feed, TColor from, TColor to);
    // Gives the colour to to every position the fill marks whose colour is from, as
    // RecolourRanges would, kept in the note layer: the runs stay as they are. A layer of
    // another from or to is folded in first; one of the same gains the new marks. Returns
    // whether any attributes changed. Throws std::length_error, with nothing changed, when
    // the palette cannot hold the noted sets beside those in use; std::bad_alloc likewise.
    bool NoteBits(TBitFill& fill, TColor from, TColor to);
    // Whether a note layer is kept.
    bool HasNotes() const { return !m_notes.Empty(); }
    // Folds the note layer into the runs and drops it (as RecolourEdges). All or nothing.
    void FoldNotes();

    // Whether the hot loops of marking take the bit instructions (POPCNT, LZCNT, BMI) where
    // the processor has them, as they do unless told otherwise; without, they keep to what
    // every x86-64 processor has. The results are the same: tests run both.
    static void SetBitInstructions(bool use);
    // Whether they are wanted and the processor has them.
    static bool BitInstructions();

    // Whether the runs are held in the compact form (TRunList).
    bool Compact() const { return m_runs.IsCompact(); }

    std::string CheckInvariants() const;

private:
    using TAttrIndex = TAttributePalette::TIndex;
    class TRunWriter;
    bool Rebuild(std::size_t r0, std::size_t r1, bool rest, const TCharRange* ranges, std::size_t count,
                 const TAttributeChange& change, TAttributePalette& into,
                 const TAttributePalette::TRenumber* renumber, bool& changedAny);
    void Commit(std::size_t r0, std::size_t r1, bool swap);
    void KeepSpareSmall();
    static constexpr std::size_t kSpareBytesKept = std::size_t(1) << 20;
    // How far ahead of the runs written the edge walk has the room's pages put in.
    // (2 MiB of compact runs: put in 1 MiB at a time).
    static constexpr std::size_t kFaultInRuns = std::size_t(1) << 20;
    bool RecolourTargets(TColor from, TColor to, std::array<int, kPaletteLimit>& target);
    template <typename Piece>
    void Walk(std::size_t r0, std::size_t r1, const TCharRange* ranges, std::size_t count, Piece piece) const;
    template <bool Compact>
    bool RecolourWalk(TRangeFeed& feed, const std::array<int, kPaletteLimit>& target);
    template <bool Compact, bool Hw>
    bool RecolourEdgeWalk(TEdgeFeed& feed, const std::array<int, kPaletteLimit>& target);
    template <bool Compact>
    bool RecolourEdgeWalkBase(TEdgeFeed& feed, const std::array<int, kPaletteLimit>& target);
    template <bool Compact>
    bool RecolourEdgeWalkBits(TEdgeFeed& feed, const std::array<int, kPaletteLimit>& target);
    template <typename TWalk>
    bool RecolourWith(TColor from, TColor to, std::size_t mostMore, TWalk walk);
    void AppendRun(TCharPos count, const TTextAttributes& attributes);
    TAttrIndex Intern(const TTextAttributes& attributes);
    bool ChangeRuns(const TCharRange* ranges, std::size_t count, const TAttributeChange& change);
    bool RecolourEdgesNow(TEdgeFeed& feed, TColor from, TColor to);
    bool Noted(TCharPos pos) const
    {
        const auto p = std::uint64_t(pos.Value());
        return ((m_notes[std::size_t(p >> 6)] >> (p & 63)) & 1) != 0;
    }
    // The first position in (pos, end) whose bit differs from bit, or end.
    TCharPos NextFlip(TCharPos pos, TCharPos end, bool bit) const;
    bool AnyNotes() const;
    void DropNotes() noexcept;

    TRunList m_runs;
    TCharPos m_length = 0;
    // The note layer: bit p of word p / 64 for position p; empty without a layer, else
    // covering the text (beside the runs, which every reading looks at with it).
    TPodBuffer<std::uint64_t> m_notes;
    // Where a change writes the runs it rebuilds; a change of the whole text, or any change of
    // a compact list, swaps them in.
    TRunList m_spare;
    TAttributePalette m_palette;
    TAttributePalette m_sparePalette;  // the rebuilt palette of a change, until made
    // The note layer's colours, and for each entry of colour m_noteFrom, the entry of its
    // set with the colour m_noteTo; -1 for the others.
    TColor m_noteFrom = clWindowText;
    TColor m_noteTo = clWindowText;
    std::array<std::int16_t, kPaletteLimit> m_noted{};
};
