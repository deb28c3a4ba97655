// Stretches of bytes of one range of values, found 64 bytes at a time.
#include "byte_class_feed.h"

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::uint64_t TByteClassFeed::Hits(std::size_t width) const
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
    // A block of 64 closes at most 32 stretches; one more may close at the end of the bytes.
    while (m_at < m_n && count + 33 <= room) {
        const std::size_t width = std::min<std::size_t>(64, m_n - m_at);
        const std::uint64_t hits = Hits(width);
        // An edge wherever a byte differs in kind from the one before it.
        std::uint64_t edges = hits ^ ((hits << 1) | (m_inside ? 1u : 0u));
        if (width < 64)
            edges &= (std::uint64_t(1) << width) - 1;
        const TCharPos base = m_start + TCharPos(m_at);
        // The edges alternate between opening and closing a stretch.
        TCharPos open = m_open;
        bool inside = m_inside;
        while (edges != 0) {
            const TCharPos pos = base + TCharPos(std::countr_zero(edges));
            edges &= edges - 1;
            if (inside)
                out[count++] = {open, pos};
            else
                open = pos;
            inside = !inside;
        }
        m_open = open;
        m_inside = inside;
        m_at += width;
    }
    if (m_at == m_n && m_inside) {
        out[count++] = {m_open, m_start + TCharPos(m_n)};
        m_inside = false;
    }
    return count;
}
