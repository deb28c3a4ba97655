// The stretches of a byte string whose bytes lie in one range of values, as a feed for
// recolouring.
#pragma once

#include "attribute_runs.h"

#include <array>
#include <cstddef>
#include <cstdint>

// TByteClassFeed hands out the maximal stretches of bytes b with lo <= b <= hi, as positions
// counted from start (the position of bytes[0]). The bytes are looked at 64 at a time: the
// edges of the stretches come from one mask of the block, so the cost follows the edges
// found, with no branch on each byte or on each edge's kind.
class TByteClassFeed final : public TRangeFeed {
public:
    TByteClassFeed(const char* bytes, std::size_t n, TCharPos start, unsigned char lo, unsigned char hi)
        : m_bytes(bytes), m_n(n), m_start(start), m_lo(lo), m_span(static_cast<unsigned char>(hi - lo))
    {
        Q_ASSERT(lo <= hi);
    }

    std::size_t Next(TCharRange* out, std::size_t room) override;

private:
    // Bit k: whether the byte at m_at + k lies in the range, for the width bytes from m_at.
    std::uint64_t Hits(std::size_t width) const;

    const char* m_bytes;
    std::size_t m_n;
    TCharPos m_start;
    unsigned char m_lo;
    unsigned char m_span;
    std::size_t m_at = 0;   // the bytes before it are looked at
    bool m_inside = false;  // whether a stretch is open at m_at (its start is written)
    TCharPos m_open = 0;    // the start of the open stretch
    // The edges of the block looked at, with room for the steps that overrun them.
    std::array<std::int64_t, 64 + 8> m_edges;
};

// The feed copies its edges, paired, straight into the stretches.
static_assert(sizeof(TCharRange) == 2 * sizeof(std::int64_t) && offsetof(TCharRange, End) == sizeof(std::int64_t)
              && sizeof(TCharPos) == sizeof(std::int64_t));
