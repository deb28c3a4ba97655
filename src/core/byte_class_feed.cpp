// Stretches of bytes of one range of values, found 64 bytes at a time.
#include "byte_class_feed.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The bits set, without a call: the build targets processors that may lack POPCNT, where
// std::popcount becomes a library call.
int BitCount(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((x * 0x0101010101010101u) >> 56);
}

}  // namespace

[[gnu::always_inline]] inline std::uint64_t TByteClassFeed::Hits(std::size_t width) const
{
    const char* p = m_bytes + m_at;
#ifdef __SSE2__
    if (width == 64) {
        const __m128i lo = _mm_set1_epi8(static_cast<char>(m_lo));
        const __m128i span = _mm_set1_epi8(static_cast<char>(m_span));
        std::uint64_t hits = 0;
        for (int k = 0; k < 4; ++k) {
            // b - lo <= span, unsigned: min(b - lo, span) == b - lo.
            const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), lo);
            hits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, span), x)))) << (16 * k);
        }
        return hits;
    }
#endif
    std::uint64_t hits = 0;
    for (std::size_t k = 0; k < width; ++k) {
        if (static_cast<unsigned char>(static_cast<unsigned char>(p[k]) - m_lo) <= m_span)
            hits |= std::uint64_t(1) << k;
    }
    return hits;
}

std::size_t TByteClassFeed::Next(TCharRange* out, std::size_t room)
{
    Q_ASSERT(room >= kLeastRoom);
    std::size_t count = 0;
    // A block of 64 closes at most 32 stretches, written 4 at a time (so up to 3 beyond);
    // one more may close at the end of the bytes.
    while (m_at < m_n && count + 36 <= room) {
        const std::size_t width = std::min<std::size_t>(64, m_n - m_at);
        const std::uint64_t hits = Hits(width);
        // An edge wherever a byte differs in kind from the one before it.
        std::uint64_t edges = hits ^ ((hits << 1) | (m_inside ? 1u : 0u));
        if (width < 64)
            edges &= (std::uint64_t(1) << width) - 1;
        // The edges in order, eight at a time whatever their number (what lies beyond the
        // last is not read), then paired: they alternate between opening and closing a
        // stretch, the first closing one that is open. Fixed steps keep the branches few.
        const std::int64_t base = (m_start + TCharPos(m_at)).Value();
        const int found = BitCount(edges);
        for (int k = 0; k < found; k += 8) {
            for (int j = 0; j < 8; ++j) {
                m_edges[std::size_t(k + j)] = base + std::countr_zero(edges);
                edges &= edges - 1;
            }
        }
        int i = 0;
        if (m_inside && found > 0) {
            out[count++] = {m_open, TCharPos(m_edges[0])};
            m_inside = false;
            i = 1;
        }
        const int pairs = (found - i) / 2;
        for (int k = 0; k < pairs; k += 4)
            std::memcpy(static_cast<void*>(out + count + std::size_t(k)), &m_edges[std::size_t(i + 2 * k)],
                        4 * sizeof(TCharRange));
        count += std::size_t(pairs);
        i += 2 * pairs;
        if (i < found) {
            m_open = TCharPos(m_edges[std::size_t(i)]);
            m_inside = true;
        }
        m_at += width;
    }
    if (m_at == m_n && m_inside) {
        out[count++] = {m_open, m_start + TCharPos(m_n)};
        m_inside = false;
    }
    return count;
}
