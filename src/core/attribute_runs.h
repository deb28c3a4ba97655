// The attributes of a text held as runs: maximal stretches of characters with equal attributes.
#pragma once

#include "attribute_palette.h"
#include "pod_buffer.h"
#include "text_attributes.h"
#include "text_position.h"

#include <QtGlobal>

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

// TAttributeRuns gives every position of [0, Length()) one set of attributes, kept as runs
// that name an entry of a palette of distinct sets (TAttributePalette). Reading a position
// is O(log runs); a change costs in proportion to the runs it touches (plus moving the runs
// after it), so restyling a whole text costs its runs, not its characters.
//
// Invariants (CheckInvariants): runs start at 0, in strictly increasing order, each before
// Length(); two neighbouring runs never have the same entry; every entry named is in the
// palette; the palette holds no two equal sets and at most kPaletteLimit.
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
        if (count > 0 && !m_attrs.Empty() && SameAttributes(m_palette[m_attrs.Back()], attributes)) {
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

    // pos must lie inside [0, Length()).
    const TTextAttributes& At(TCharPos pos) const { return m_palette[m_attrs[RunIndexAt(pos)]]; }
    // The end of the run pos lies in, at most limit.
    TCharPos RunEnd(TCharPos pos, TCharPos limit) const;

    // Walking the runs in order: the run that holds pos, and each run's stretch.
    std::size_t RunIndexAt(TCharPos pos) const;
    std::size_t RunCount() const { return m_starts.Size(); }
    // run must be one of them: run < RunCount().
    TCharPos RunStart(std::size_t run) const
    {
        Q_ASSERT(run < RunCount());
        return m_starts[run];
    }
    TCharPos RunStop(std::size_t run) const
    {
        Q_ASSERT(run < RunCount());
        return run + 1 < RunCount() ? m_starts[run + 1] : m_length;
    }
    const TTextAttributes& RunAttributes(std::size_t run) const
    {
        Q_ASSERT(run < RunCount());
        return m_palette[m_attrs[run]];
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

    std::string CheckInvariants() const;

private:
    using TAttrIndex = TAttributePalette::TIndex;
    class TRunWriter;
    bool Rebuild(std::size_t r0, std::size_t r1, const TCharRange* ranges, std::size_t count,
                 const TAttributeChange& change, TAttributePalette& into,
                 const TAttributePalette::TRenumber* renumber, bool& changedAny);
    void Commit(std::size_t r0, std::size_t r1, bool whole);
    void SwapInSpare();
    bool RecolourTargets(TColor from, TColor to, std::array<int, kPaletteLimit>& target);
    template <typename Piece>
    void Walk(std::size_t r0, std::size_t r1, const TCharRange* ranges, std::size_t count, Piece piece) const;
    void AppendRun(TCharPos count, const TTextAttributes& attributes);
    TAttrIndex Intern(const TTextAttributes& attributes);

    // The run list: where each run starts, and its entry in the palette.
    TPodBuffer<TCharPos> m_starts;
    TPodBuffer<TAttrIndex> m_attrs;
    TCharPos m_length = 0;
    // Where a change writes the runs it rebuilds; a change of the whole text swaps them in.
    TPodBuffer<TCharPos> m_spareStarts;
    TPodBuffer<TAttrIndex> m_spareAttrs;
    TAttributePalette m_palette;
    TAttributePalette m_sparePalette;  // the rebuilt palette of a change, until made
};
