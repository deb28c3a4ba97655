// The document of the text view: stored lines, UTF-8 stretches, line index, runs, search.
#include "document.h"

#include "bit_count.h"
#include "decoding.h"
#include "two_way_search.h"
#include "utf16.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace {

constexpr char kAboveAscii = char(0x80);  // a UTF-16 unit above ASCII, in the one-byte form
#if defined(__SANITIZE_ADDRESS__)
constexpr TCharPos kMostReserved = TCharPos(std::int64_t(256) << 20);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr TCharPos kMostReserved = TCharPos(std::int64_t(256) << 20);
#else
constexpr TCharPos kMostReserved = TCharPos(std::int64_t(1) << 62);
#endif
#else
constexpr TCharPos kMostReserved = TCharPos(std::int64_t(1) << 62);
#endif
// Copies the n bytes at from to to, where the two may overlap: a load's lines may lie in the
// store's own room already (see SpareRoom), at or after where they are stored.
inline void MoveBytes(char* to, const char* from, std::size_t n)
{
    if (to != from && n > 0)
        std::memmove(to, from, n);
}

#ifdef __SSE2__
// Copies 64 bytes, all loaded before any is stored.
[[gnu::always_inline]] inline void Move64(char* to, const char* from)
{
    const auto* source = reinterpret_cast<const __m128i*>(from);
    const __m128i a = _mm_loadu_si128(source);
    const __m128i b = _mm_loadu_si128(source + 1);
    const __m128i c = _mm_loadu_si128(source + 2);
    const __m128i d = _mm_loadu_si128(source + 3);
    auto* target = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(target, a);
    _mm_storeu_si128(target + 1, b);
    _mm_storeu_si128(target + 2, c);
    _mm_storeu_si128(target + 3, d);
}
#endif

// The bytes n UTF-16 units take as UTF-8 (a pair four, a lone surrogate three).
std::size_t Utf8Size(const char16_t* text, std::size_t n)
{
    std::size_t size = n;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            continue;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            size += 2;
            ++i;
        } else {
            size += c < 0x800 ? 1 : 2;
        }
    }
    return size;
}

// A search for text beyond ASCII decodes the text in pieces of this many characters.
constexpr TCharPos kSearchPiece = TCharPos(std::int64_t(1) << 20);
// A line with UTF-8 longer than this many bytes gets a checkpoint every so many bytes.
constexpr std::uint64_t kCheckpoint = 4096;
// A hit at most this many bytes after the last one is counted from it; further, the line
// index finds it sooner.
constexpr std::uint64_t kNearHit = 2048;

// The bytes of the stored UTF-8 sequence that lead starts (lone surrogates are stored in
// their three-byte form, so every lead below 0xF0 is one unit, from 0xF0 on two).
std::size_t SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

char32_t DecodeSequence(const char* p, std::size_t length)
{
    const auto b = [p](std::size_t i) { return char32_t(static_cast<unsigned char>(p[i])); };
    switch (length) {
    case 1:
        return b(0);
    case 2:
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3:
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default:
        return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// UTF-16 units as UTF-8 into out (room for three bytes a unit), a lone surrogate in its
// three-byte form; returns the bytes written.
std::size_t EncodeUtf8(const char16_t* in, std::size_t n, char* out)
{
    char* const first = out;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = in[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (IsHighSurrogate(char16_t(c)) && i + 1 < n && IsLowSurrogate(in[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(in[++i]) - 0xDC00);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return std::size_t(out - first);
}

bool Ascii16(const char* p)
{
#ifdef __SSE2__
    return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
    unsigned char any = 0;
    for (int i = 0; i < 16; ++i)
        any |= static_cast<unsigned char>(p[i]);
    return any < 0x80;
#endif
}

// The UTF-16 units of the valid UTF-8 line of n bytes at offset from of in (what Utf16Length
// gives), sixteen bytes at a time: a block of ASCII costs a test, the others two masks that
// are counted four blocks at once. The bytes of in before the line may be read.
inline std::size_t LineUnits(const char* in, std::size_t from, std::size_t n)
{
#ifdef __SSE2__
    const char* const p = in + from;
    // As signed bytes, continuation bytes (0x80..0xBF) lie below -64, and the leads of
    // four-byte sequences (0xF0..0xF4) are the negative ones above -17.
    const __m128i belowTrail = _mm_set1_epi8(-64);
    const __m128i belowFour = _mm_set1_epi8(-17);
    std::size_t units = n;
    std::uint64_t trails = 0;
    std::uint64_t fours = 0;
    unsigned shift = 0;
    const auto add = [&](__m128i b, unsigned keep) __attribute__((always_inline))
    {
        const unsigned high = unsigned(_mm_movemask_epi8(b)) & keep;
        if (high == 0)
            return;
        const unsigned trail = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(belowTrail, b))) & keep;
        const unsigned four = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(b, belowFour))) & high;
        trails |= std::uint64_t(trail) << shift;
        fours |= std::uint64_t(four) << shift;
        shift += 16;
        if (shift == 64) {
            units = units + std::size_t(BitCount(fours)) - std::size_t(BitCount(trails));
            trails = fours = 0;
            shift = 0;
        }
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), 0xFFFF);
    const std::size_t rest = n - i;
    if (rest > 0 && from + n >= 16) {
        // The last sixteen bytes of the line and before it, those before it left out.
        add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), (0xFFFFu << (16 - rest)) & 0xFFFF);
    } else {
        for (; i < n; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            units -= (c & 0xC0) == 0x80 ? 1 : 0;
            units += c >= 0xF0 ? 1 : 0;
        }
    }
    return units + std::size_t(BitCount(fours)) - std::size_t(BitCount(trails));
#else
    return Utf16Length({in + from, n});
#endif
}

// The LFs among n bytes, and whether all of them are ASCII, sixteen at a time.
struct TByteCount {
    std::uint64_t Lfs = 0;
    bool Ascii = true;
};
#ifdef __SSE2__
// Sixteen bytes from kKeepLast + k keep the last k of sixteen loaded and make the others zero.
alignas(16) constexpr char kKeepLast[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
#endif

TByteCount CountLfs(const char* p, std::size_t n)
{
    TByteCount count;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i high = _mm_setzero_si128();
    // Each byte of sums counts the LFs in its lane, for at most 255 blocks before it is added up.
    __m128i sums = _mm_setzero_si128();
    std::size_t blocks = 0;
    const auto addUp = [&] {
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        count.Lfs += std::uint64_t(_mm_cvtsi128_si32(total)) + std::uint64_t(_mm_extract_epi16(total, 4));
        sums = _mm_setzero_si128();
        blocks = 0;
    };
    const auto block = [&](__m128i v) {
        high = _mm_or_si128(high, v);
        sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(v, lf));
        if (++blocks == 255)
            addUp();
    };
    for (; i + 16 <= n; i += 16)
        block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    // The last few as the end of the last sixteen, those counted already made zero.
    if (i < n && n >= 16) {
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepLast + (n - i)));
        block(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), keep));
        i = n;
    }
    addUp();
    count.Ascii = _mm_movemask_epi8(high) == 0;
#endif
    for (; i < n; ++i) {
        count.Lfs += p[i] == '\n' ? 1 : 0;
        count.Ascii = count.Ascii && static_cast<unsigned char>(p[i]) < 0x80;
    }
    return count;
}

// The same count for the n bytes before end, at most kNearHit of them, where the sixteen
// bytes before end - n (or before end, if more) can be read as well: every block is a whole
// load, the first one with the bytes before the stretch made zero, so a short stretch (the
// bytes between two hits of a search) is a load or two and no loop byte by byte.
TByteCount CountLfsBefore(const char* end, std::size_t n)
{
#ifdef __SSE2__
    Q_ASSERT(n <= kNearHit);
    const __m128i lf = _mm_set1_epi8('\n');
    __m128i high = _mm_setzero_si128();
    __m128i sums = _mm_setzero_si128();  // at most kNearHit / 16 blocks: no lane overflows
    const char* q = end;
    for (; n >= 16; n -= 16, q -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 16));
        high = _mm_or_si128(high, v);
        sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(v, lf));
    }
    if (n > 0) {
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepLast + n));
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 16)), keep);
        high = _mm_or_si128(high, v);
        sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(v, lf));
    }
    const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    TByteCount count;
    count.Lfs = std::uint64_t(_mm_cvtsi128_si32(total)) + std::uint64_t(_mm_extract_epi16(total, 4));
    count.Ascii = _mm_movemask_epi8(high) == 0;
    return count;
#else
    return CountLfs(end - n, n);
#endif
}

#ifdef __SSE2__
// Thirty-two bytes from kKeepLast32 + k keep the last k of thirty-two loaded.
alignas(32) constexpr char kKeepLast32[64] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                              0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// CountLfsBefore thirty-two bytes at a time, where the thirty-two bytes before end - n can
// be read as well.
[[gnu::target("avx2")]] TByteCount CountLfsBeforeAvx2(const char* end, std::size_t n)
{
    Q_ASSERT(n <= kNearHit);
    const __m256i lf = _mm256_set1_epi8('\n');
    __m256i high = _mm256_setzero_si256();
    __m256i sums = _mm256_setzero_si256();  // at most kNearHit / 32 blocks: no lane overflows
    const char* q = end;
    // Two blocks a turn, counted apart, so that neither waits on the other.
    __m256i high2 = _mm256_setzero_si256();
    __m256i sums2 = _mm256_setzero_si256();
    for (; n >= 64; n -= 64, q -= 64) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 32));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 64));
        high = _mm256_or_si256(high, v);
        high2 = _mm256_or_si256(high2, w);
        sums = _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(v, lf));
        sums2 = _mm256_sub_epi8(sums2, _mm256_cmpeq_epi8(w, lf));
    }
    high = _mm256_or_si256(high, high2);
    sums = _mm256_add_epi8(sums, sums2);
    for (; n >= 32; n -= 32, q -= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 32));
        high = _mm256_or_si256(high, v);
        sums = _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(v, lf));
    }
    if (n > 0) {
        const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeepLast32 + n));
        const __m256i v = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 32)), keep);
        high = _mm256_or_si256(high, v);
        sums = _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(v, lf));
    }
    const __m256i total = _mm256_sad_epu8(sums, _mm256_setzero_si256());
    TByteCount count;
    count.Lfs = std::uint64_t(_mm256_extract_epi64(total, 0)) + std::uint64_t(_mm256_extract_epi64(total, 1))
        + std::uint64_t(_mm256_extract_epi64(total, 2)) + std::uint64_t(_mm256_extract_epi64(total, 3));
    count.Ascii = _mm256_movemask_epi8(high) == 0;
    return count;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// n ASCII bytes to units and bytes from index i on (either may be null).
void CopyAscii(const char* from, std::size_t n, char16_t* units, char* bytes, std::size_t i)
{
    if (units != nullptr) {
        const auto* source = reinterpret_cast<const unsigned char*>(from);
        std::copy(source, source + n, units + i);
    }
    if (bytes != nullptr && n > 0)
        std::memcpy(bytes + i, from, n);
}

struct TRange {
    std::uint64_t Start;
    std::uint64_t End;
};

// The stored bytes 64 at a time, for the feeds of the stretches of bytes in [lo, lo + span]
// (ASCII, neither CR nor LF) as positions. A byte's position is the byte less one offset: the
// CRs of the CR LF breaks before it (the LFs before it less the bare ones), less the bytes that
// UTF-8 before it saves (its continuation bytes, less one for each four-byte sequence, which
// comes to two units). Within a block without an LF and without UTF-8 the offset is one, and
// the edges of the stretches come from one mask; otherwise the block is cut where the offset
// steps, at each LF and each byte of UTF-8 that saves or adds one.
template <typename TUtf8>
class TStoredBlocks {
protected:
    TStoredBlocks(const char* bytes, std::size_t n, const TPodBuffer<std::uint64_t>& bare, const TUtf8& utf8,
                  unsigned char lo, unsigned char span)
        : m_bytes(bytes), m_n(n), m_bare(bare), m_utf8(utf8), m_lo(lo), m_span(span)
    {}

    // The block of width bytes at at, whose first byte is a hit's neighbour when inside: the
    // edges of its stretches (wherever a byte differs in kind from the one before it), and in
    // up and down the bytes after which the offset grows (the CR of a CR LF break, the second
    // unit of a four-byte sequence) and those after which it shrinks (continuation bytes).
    // bareAt moves past the bare breaks of the block. Returns the hits.
    [[gnu::always_inline]] std::uint64_t Block(std::size_t at, std::size_t width, bool inside, std::size_t& bareAt,
                                               std::uint64_t& edges, std::uint64_t& up, std::uint64_t& down)
    {
        const std::uint64_t all = width == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1;
        std::uint64_t lfs = 0;
        std::uint64_t trail = 0;
        std::uint64_t four = 0;
        const std::uint64_t hits = Hits(at, width, lfs, trail, four);
        edges = (hits ^ ((hits << 1) | (inside ? 1u : 0u))) & all;
        up = 0;
        down = 0;
        if ((trail | four) != 0) {
            const std::uint64_t in = InUtf8(at, width, all);
            down = trail & in;
            up = four & in;
        }
        if (lfs != 0) {
            std::uint64_t bare = 0;
            const std::size_t end = at + width;
            for (; bareAt < m_bare.Size() && m_bare[bareAt] < end; ++bareAt)
                bare |= std::uint64_t(1) << (m_bare[bareAt] - at);
            up |= lfs & ~bare;
        }
        return hits;
    }

    // Bit k: whether the byte at at + k is one of the range; lfs, trail and four get the
    // bits of the LFs, of the bytes 0x80..0xBF and of 0xF0..0xFF.
    std::uint64_t Hits(std::size_t at, std::size_t width, std::uint64_t& lfs, std::uint64_t& trail,
                       std::uint64_t& four) const
    {
#ifdef __SSE2__
        if (width == 64) {
            std::uint64_t hits = 0;
            std::uint64_t high = 0;
            const __m128i lo = _mm_set1_epi8(char(m_lo));
            const __m128i span = _mm_set1_epi8(char(m_span));
            const __m128i lf = _mm_set1_epi8('\n');
            __m128i b[4];
            for (int k = 0; k < 4; ++k) {
                b[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_bytes + at + std::size_t(16 * k)));
                // b - lo <= span, unsigned: min(b - lo, span) == b - lo.
                const __m128i x = _mm_sub_epi8(b[k], lo);
                hits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, span), x))))
                    << (16 * k);
                lfs |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b[k], lf)))) << (16 * k);
                high |= std::uint64_t(unsigned(_mm_movemask_epi8(b[k]))) << (16 * k);
            }
            if (high != 0) {
                for (int k = 0; k < 4; ++k) {
                    trail |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-64), b[k]))))
                        << (16 * k);
                    four |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(b[k], _mm_set1_epi8(-17)))))
                        << (16 * k);
                }
                four &= high;
            }
            return hits;
        }
#endif
        std::uint64_t hits = 0;
        for (std::size_t k = 0; k < width; ++k) {
            const auto byte = static_cast<unsigned char>(m_bytes[at + k]);
            const std::uint64_t bit = std::uint64_t(1) << k;
            if (static_cast<unsigned char>(byte - m_lo) <= m_span)
                hits |= bit;
            if (byte == '\n')
                lfs |= bit;
            if ((byte & 0xC0) == 0x80)
                trail |= bit;
            if (byte >= 0xF0)
                four |= bit;
        }
        return hits;
    }

    // Bit k: whether the byte at at + k lies in a UTF-8 stretch.
    std::uint64_t InUtf8(std::size_t at, std::size_t width, std::uint64_t all)
    {
        while (m_s < m_utf8.Size() && m_utf8[m_s].End <= at)
            ++m_s;
        if (m_s == m_utf8.Size() || m_utf8[m_s].Start >= at + width)
            return 0;
        if (m_utf8[m_s].Start <= at && m_utf8[m_s].End >= at + width)
            return all;
        std::uint64_t in = 0;
        for (std::size_t s = m_s; s < m_utf8.Size() && m_utf8[s].Start < at + width; ++s) {
            const std::size_t from = std::max<std::size_t>(m_utf8[s].Start, at) - at;
            const std::size_t to = std::min<std::size_t>(m_utf8[s].End, at + width) - at;
            const std::uint64_t below = to == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1;
            in |= below & ~((std::uint64_t(1) << from) - 1);
        }
        return in;
    }

    const char* m_bytes;
    std::size_t m_n;
    const TPodBuffer<std::uint64_t>& m_bare;
    const TUtf8& m_utf8;
    unsigned char m_lo;
    unsigned char m_span;
    std::size_t m_s = 0;  // the first UTF-8 stretch that may hold the block looked at
};

// The stretches of TStoredBlocks, handed out as positions.
template <typename TUtf8>
class TStoredRangeFeed final : public TRangeFeed, private TStoredBlocks<TUtf8> {
public:
    TStoredRangeFeed(const char* bytes, std::size_t n, const TPodBuffer<std::uint64_t>& bare, const TUtf8& utf8,
                     unsigned char lo, unsigned char span)
        : TStoredBlocks<TUtf8>(bytes, n, bare, utf8, lo, span)
    {}

    std::size_t Next(TCharRange* out, std::size_t room) override
    {
        Q_ASSERT(room >= kLeastRoom);
        const std::size_t n = this->m_n;
        // The edges go out in order, each one the start or the end of a stretch: written is
        // the edges written, two a stretch (the start of an open stretch first).
        auto* const flat = reinterpret_cast<unsigned char*>(out);
        std::size_t written = 0;
        if (m_inside) {
            const std::int64_t open = m_open.Value();
            std::memcpy(flat, &open, sizeof open);
            written = 1;
        }
        // The state in locals, which the stretches written cannot alias.
        std::size_t at = m_at;
        std::int64_t offset = m_offset;
        std::size_t bareAt = m_bareAt;
        // A block of 64 closes at most 32 stretches; one more may close at the end of the bytes.
        while (at < n && written / 2 + 33 <= room) {
            const std::size_t width = std::min<std::size_t>(64, n - at);
            std::uint64_t edges = 0;
            std::uint64_t up = 0;
            std::uint64_t down = 0;
            this->Block(at, width, (written & 1) != 0, bareAt, edges, up, down);
            std::int64_t base = std::int64_t(at) + offset;
            std::uint64_t steps = up | down;
            if (steps != 0)
                offset += BitCount(up) - BitCount(down);
            // Each edge at or before the next step has the offset before that step.
            while (edges != 0) {
                std::uint64_t piece = edges;
                if (steps != 0) {
                    const int bit = std::countr_zero(steps);
                    piece &= bit == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << bit) - 1;
                }
                edges &= ~piece;
                for (; piece != 0; piece &= piece - 1) {
                    const std::int64_t pos = base + std::countr_zero(piece);
                    std::memcpy(flat + 8 * written++, &pos, sizeof pos);
                }
                if (steps == 0)
                    break;
                const std::uint64_t step = steps & (~steps + 1);
                base += (up & step) != 0 ? 1 : -1;
                steps &= steps - 1;
            }
            at += width;
        }
        if (at == n && (written & 1) != 0) {
            const std::int64_t end = std::int64_t(n) + offset;
            std::memcpy(flat + 8 * written++, &end, sizeof end);
        }
        m_at = at;
        m_offset = offset;
        m_bareAt = bareAt;
        m_inside = (written & 1) != 0;
        if (m_inside)
            m_open = out[written / 2].Start;
        return written / 2;
    }

private:
    std::size_t m_at = 0;       // the bytes before it are looked at
    std::int64_t m_offset = 0;  // the position of the byte at m_at, less m_at
    std::size_t m_bareAt = 0;   // the bare breaks before m_at
    TCharPos m_open = 0;        // where the open stretch starts
    bool m_inside = false;      // whether a stretch is open
};

// The edges of the stretches of TStoredBlocks, a piece for each part of a block between two
// steps of the offset that holds any.
template <typename TUtf8>
class TStoredEdgeFeed final : public TEdgeFeed, private TStoredBlocks<TUtf8> {
public:
    TStoredEdgeFeed(const char* bytes, std::size_t n, const TPodBuffer<std::uint64_t>& bare, const TUtf8& utf8,
                    unsigned char lo, unsigned char span)
        : TStoredBlocks<TUtf8>(bytes, n, bare, utf8, lo, span)
    {}

    std::size_t Next(TEdgePiece* out, std::size_t room) override
    {
        return TAttributeRuns::BitInstructions() ? NextBits(out, room) : NextIn<false>(out, room);
    }
    // An edge at most at every byte, and one past the last.
    std::size_t MostEdges() const override { return this->m_n + 1; }

private:
    // Next built twice, as the edge walk is: with the bit instructions, where the processor
    // has them, and for any x86-64 processor.
#if defined(__x86_64__) && defined(__GNUC__)
    [[gnu::target("popcnt,lzcnt,bmi,bmi2")]]
#endif
    std::size_t
    NextBits(TEdgePiece* out, std::size_t room)
    {
        return NextIn<true>(out, room);
    }
    template <bool Hw>
    [[gnu::always_inline]] std::size_t NextIn(TEdgePiece* out, std::size_t room)
    {
        Q_ASSERT(room >= kLeastRoom);
        const std::size_t n = this->m_n;
        std::size_t written = 0;
        std::size_t at = m_at;
        std::int64_t offset = m_offset;
        std::size_t bareAt = m_bareAt;
        bool inside = m_inside;
        // A block gives at most 65 pieces (64 steps); one more may end the last stretch.
        while (at < n && written + 66 <= room) {
            const std::size_t width = std::min<std::size_t>(64, n - at);
            std::uint64_t edges = 0;
            std::uint64_t up = 0;
            std::uint64_t down = 0;
            const std::uint64_t hits = this->Block(at, width, inside, bareAt, edges, up, down);
            inside = ((hits >> (width - 1)) & 1) != 0;
            std::int64_t base = std::int64_t(at) + offset;
            std::uint64_t steps = up | down;
            // With at most two steps up (CR LF breaks) and none down, the block is one piece:
            // the edges above a step move up a bit each, unless that pushes one out of the mask.
            const std::uint64_t second = up & (up - 1);
            std::uint64_t spread = edges;
            std::uint64_t lost = 0;
            for (const std::uint64_t step : {second, up & ~second}) {
                const std::uint64_t above = ~((step << 1) - 1);  // none for no step, or one at bit 63
                lost |= spread & above;
                spread = (spread & ~above) | ((spread & above) << 1);
            }
            if (down == 0 && (second & (second - 1)) == 0 && (lost >> 63) == 0) {
                if (spread != 0)
                    out[written++] = {spread, base};
                offset += int(up != 0) + int(second != 0);
            } else {
                offset += BitCount<Hw>(up) - BitCount<Hw>(down);
                // Each edge at or before the next step has the offset before that step.
                while (edges != 0) {
                    std::uint64_t piece = edges;
                    if (steps != 0) {
                        const int bit = std::countr_zero(steps);
                        piece &= bit == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << bit) - 1;
                    }
                    if (piece != 0) {
                        out[written++] = {piece, base};
                        edges &= ~piece;
                    }
                    if (steps == 0)
                        break;
                    const std::uint64_t step = steps & (~steps + 1);
                    base += (up & step) != 0 ? 1 : -1;
                    steps &= steps - 1;
                }
            }
            at += width;
        }
        if (at == n && inside) {
            out[written++] = {1, std::int64_t(n) + offset};
            inside = false;
        }
        m_at = at;
        m_offset = offset;
        m_bareAt = bareAt;
        m_inside = inside;
        return written;
    }

    std::size_t m_at = 0;       // the bytes before it are looked at
    std::int64_t m_offset = 0;  // the position of the byte at m_at, less m_at
    std::size_t m_bareAt = 0;   // the bare breaks before m_at
    bool m_inside = false;      // whether the byte before m_at is a hit
};

// The positions of TStoredBlocks's stretches as bits, a block at a time: the hits of a block
// go in at the position of its first byte, those after each step of the offset one further
// or one back.
template <typename TUtf8>
class TStoredBitFill final : public TBitFill, private TStoredBlocks<TUtf8> {
public:
    TStoredBitFill(const char* bytes, std::size_t n, const TPodBuffer<std::uint64_t>& bare, const TUtf8& utf8,
                   unsigned char lo, unsigned char span)
        : TStoredBlocks<TUtf8>(bytes, n, bare, utf8, lo, span)
    {}

    void Fill(std::uint64_t* words, std::size_t count) override
    {
#if defined(__x86_64__) && defined(__GNUC__)
        if (kHasAvx2 && TAttributeRuns::BitInstructions()) {
            FillAvx2(words, count);
            return;
        }
#endif
        (void)count;
        FillBase(words);
    }

private:
#if defined(__x86_64__) && defined(__GNUC__)
    // Whole blocks of ASCII without a bare break are looked at 32 bytes at a time.
    [[gnu::target("avx2,popcnt,lzcnt,bmi,bmi2")]] void FillAvx2(std::uint64_t* words, std::size_t)
    {
        const std::size_t n = this->m_n;
        const TPodBuffer<std::uint64_t>& bare = this->m_bare;
        std::int64_t offset = 0;
        std::size_t bareAt = 0;
        const __m256i lo = _mm256_set1_epi8(char(this->m_lo));
        const __m256i span = _mm256_set1_epi8(char(this->m_span));
        const __m256i lf = _mm256_set1_epi8('\n');
        for (std::size_t at = 0; at < n; at += 64) {
            const std::size_t width = std::min<std::size_t>(64, n - at);
            if (width == 64) {
                const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(this->m_bytes + at));
                const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(this->m_bytes + at + 32));
                const unsigned high = unsigned(_mm256_movemask_epi8(_mm256_or_si256(b0, b1)));
                if (high == 0 && (bareAt == bare.Size() || bare[bareAt] >= at + 64)) {
                    const __m256i x0 = _mm256_sub_epi8(b0, lo);
                    const __m256i x1 = _mm256_sub_epi8(b1, lo);
                    const std::uint64_t hits = std::uint64_t(unsigned(_mm256_movemask_epi8(
                                                   _mm256_cmpeq_epi8(_mm256_min_epu8(x0, span), x0))))
                        | std::uint64_t(
                              unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(x1, span), x1))))
                            << 32;
                    const std::uint64_t up = std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b0, lf))))
                        | std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b1, lf)))) << 32;
                    Step<true>(words, hits, up, 0, std::int64_t(at), offset);
                    continue;
                }
            }
            std::uint64_t edges = 0;
            std::uint64_t up = 0;
            std::uint64_t down = 0;
            const std::uint64_t hits = this->Block(at, width, false, bareAt, edges, up, down);
            Step<true>(words, hits, up, down, std::int64_t(at), offset);
        }
    }
#endif

    void FillBase(std::uint64_t* words)
    {
        const std::size_t n = this->m_n;
        std::int64_t offset = 0;  // the position of the byte at at, less at
        std::size_t bareAt = 0;
        for (std::size_t at = 0; at < n; at += 64) {
            const std::size_t width = std::min<std::size_t>(64, n - at);
            std::uint64_t edges = 0;
            std::uint64_t up = 0;
            std::uint64_t down = 0;
            const std::uint64_t hits = this->Block(at, width, false, bareAt, edges, up, down);
            Step<false>(words, hits, up, down, std::int64_t(at), offset);
        }
    }

    // Bits lo and hi (the 64 above) at base + their index; positions below 0 hold none.
    [[gnu::always_inline]] static void Put(std::uint64_t* words, std::uint64_t lo, std::uint64_t hi,
                                           std::int64_t base)
    {
        if (base < 0) {
            // After continuation bytes at the start: the hits lie past them.
            lo >>= -base;
            base = 0;
        }
        const auto p = std::uint64_t(base);
        const std::size_t w = std::size_t(p >> 6);
        const unsigned shift = unsigned(p & 63);
        words[w] |= lo << shift;
        if (shift == 0) {
            if (hi != 0)
                words[w + 1] |= hi;
            return;
        }
        const std::uint64_t next = (lo >> (64 - shift)) | (hi << shift);
        if (next != 0)
            words[w + 1] |= next;
        if ((hi >> (64 - shift)) != 0)
            words[w + 2] |= hi >> (64 - shift);
    }

    // The hits of the block at at, with its steps up and down, into words; offset is the
    // position of the byte at at less at, and then that of the next block.
    template <bool Hw>
    [[gnu::always_inline]] static void Step(std::uint64_t* words, std::uint64_t hits, std::uint64_t up,
                                            std::uint64_t down, std::int64_t at, std::int64_t& offset)
    {
        std::int64_t base = at + offset;
        // With at most two steps up (CR LF breaks) and none down, the hits above a step
        // move up a bit each, into the word above for those at the top.
        const std::uint64_t second = up & (up - 1);
        if (down == 0 && (second & (second - 1)) == 0) {
            const std::uint64_t first = up & ~second;
            const std::uint64_t above1 = ~((first << 1) - 1);  // none for no step, or one at bit 63
            const std::uint64_t above2 = ~((second << 1) - 1);
            const std::uint64_t stay = hits & ~above1;
            const std::uint64_t one = hits & above1 & ~above2;
            const std::uint64_t two = hits & above2;
            const std::uint64_t lo = stay | (one << 1) | (two << 2);
            const std::uint64_t hi = (one >> 63) | (two >> 62);
            if ((lo | hi) != 0)
                Put(words, lo, hi, base);
            offset += int(first != 0) + int(second != 0);
            return;
        }
        offset += BitCount<Hw>(up) - BitCount<Hw>(down);
        // Each hit at or before the next step has the offset before that step.
        std::uint64_t steps = up | down;
        while (hits != 0) {
            std::uint64_t piece = hits;
            if (steps != 0) {
                const int bit = std::countr_zero(steps);
                piece &= bit == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << bit) - 1;
            }
            if (piece != 0) {
                Put(words, piece, 0, base);
                hits &= ~piece;
            }
            if (steps == 0)
                break;
            const std::uint64_t step = steps & (~steps + 1);
            base += (up & step) != 0 ? 1 : -1;
            steps &= steps - 1;
        }
    }
};

// Hands out ranges made before, a batch at a time.
class TListFeed final : public TRangeFeed {
public:
    TListFeed(const TCharRange* ranges, std::size_t n) : m_ranges(ranges), m_n(n) {}
    std::size_t Next(TCharRange* out, std::size_t room) override
    {
        const std::size_t count = std::min(room, m_n - m_at);
        std::copy_n(m_ranges + m_at, count, out);
        m_at += count;
        return count;
    }

private:
    const TCharRange* m_ranges;
    std::size_t m_n;
    std::size_t m_at = 0;
};

template <typename TChar>
bool AllAscii(const TChar* text, std::size_t n)
{
    unsigned any = 0;
    for (std::size_t i = 0; i < n; ++i)
        any |= unsigned(static_cast<std::make_unsigned_t<TChar>>(text[i]));
    return any < 0x80;
}

bool AllAscii(std::u16string_view text)
{
    return AllAscii(text.data(), text.size());
}

}  // namespace

TDocument::TDocument()
{
    m_lineStarts.PushBack({}, false);
}

void TDocument::Clear()
{
    // Give the memory of a large document back rather than keep it for the next one.
    m_bytes.Release();
    m_utf8.Release();
    m_checkpoints.Release();
    m_lineStarts.Release();
    m_lineStarts.PushBack({}, false);  // a few elements: never fails in practice, and Clear must not
    m_length = 0;
    m_asciiFrom = m_asciiTo = 0;
    m_runs.Clear();
    m_ranges.Release();
    Changed();
}

void TDocument::Reserve(TCharPos characters)
{
    if (characters <= 0)
        return;
    // Only a hint: when the memory is not there, the buffers grow as the text comes. Room
    // reserved and never written costs no memory, but under AddressSanitizer its shadow is
    // written at once, so there the hint is taken only in part. Every character of a file
    // takes at most one stored byte, since the loader's characters are its bytes.
    try {
        m_bytes.Reserve(std::size_t(std::min(characters, kMostReserved)));
    } catch (const std::bad_alloc&) {
    }
}

std::span<char> TDocument::SpareRoom()
{
    return {m_bytes.Data() + m_bytes.Size(), m_bytes.Capacity() - m_bytes.Size()};
}

std::span<char> TDocument::SpareRoomOf(void* document)
{
    return static_cast<TDocument*>(document)->SpareRoom();
}

void TDocument::ShrinkToFit()
{
    m_bytes.ShrinkToFit();
    m_utf8.ShrinkToFit();
    m_checkpoints.ShrinkToFit();
    m_lineStarts.ShrinkToFit();
}

std::size_t TDocument::HeldBytes() const
{
    return m_bytes.Capacity() + m_utf8.Capacity() * sizeof(TByteRange)
        + m_checkpoints.Capacity() * sizeof(TLineMark) + m_lineStarts.HeldBytes();
}

std::uint64_t TDocument::UnitsOf(const void* document, std::uint64_t from, std::uint64_t to)
{
    return static_cast<const TDocument*>(document)->Units(from, to);
}

std::size_t TDocument::Utf8After(std::uint64_t byte) const
{
    // A walk in order asks for the stretch found last or the one after it.
    const std::size_t size = m_utf8.Size();
    for (std::size_t s = std::min(m_utf8Hint, size); s <= size && s <= m_utf8Hint + 1; ++s) {
        if ((s == size || byte < m_utf8[s].End) && (s == 0 || byte >= m_utf8[s - 1].End)) {
            m_utf8Hint = s;
            return s;
        }
    }
    m_utf8Hint = std::size_t(std::upper_bound(m_utf8.begin(), m_utf8.end(), byte,
                                              [](std::uint64_t b, const TByteRange& r) { return b < r.End; })
                             - m_utf8.begin());
    return m_utf8Hint;
}

std::uint64_t TDocument::Units(std::uint64_t from, std::uint64_t to) const
{
    std::uint64_t units = to - from;
    for (std::size_t s = m_utf8.Empty() ? 0 : Utf8After(from); s < m_utf8.Size() && m_utf8[s].Start < to; ++s) {
        const std::uint64_t x = std::max(from, m_utf8[s].Start);
        const std::uint64_t y = std::min(to, m_utf8[s].End);
        if (x < y)
            units -= (y - x) - Utf16Length({m_bytes.Data() + x, std::size_t(y - x)});
    }
    return units;
}

TDocument::TLineSpan TDocument::SpanOfLine(TLineNo line, TLineMark start) const
{
    TLineSpan span;
    span.Line = line;
    span.Start = start.Pos;
    span.Byte = start.Byte;
    std::uint64_t end = m_bytes.Size();
    if (line + 1 < LineCount()) {
        const TLineMark next = m_lineStarts.Mark(std::size_t(line + 1), Stored());
        end = next.Byte - 1;
        span.Next = next.Pos;
        span.NextByte = next.Byte;
        span.End = next.Pos - (m_lineStarts.IsBare(end) ? 1 : 2);
    } else {
        span.End = span.Next = Length();
        span.NextByte = m_bytes.Size();
    }
    if (!m_utf8.Empty()) {
        const std::size_t s = Utf8After(start.Byte);
        span.Utf8 = s < m_utf8.Size() && m_utf8[s].Start < end;
    }
    return span;
}

const TDocument::TLineSpan& TDocument::SpanAt(TCharPos pos) const
{
    Q_ASSERT(pos >= 0 && pos <= Length());
    if (m_span.Line >= 0 && pos >= m_span.Start
        && (pos < m_span.Next || (pos == m_span.Next && m_span.Line + 1 == LineCount())))
        return m_span;
    if (m_span.Line >= 0 && pos >= m_span.Next && m_span.Line + 1 < LineCount()) {
        // The next line, as a walk in order asks.
        const TLineSpan next = SpanOfLine(m_span.Line + 1, {m_span.NextByte, m_span.Next});
        if (pos < next.Next || (pos == next.Next && next.Line + 1 == LineCount())) {
            m_span = next;
            return m_span;
        }
    }
    TLineMark mark;
    const std::size_t count = m_lineStarts.CountUpTo(pos, Stored(), &mark);
    m_span = SpanOfLine(TLineNo(std::int64_t(count)) - 1, mark);
    return m_span;
}

TDocument::TLocated TDocument::Locate(const TLineSpan& span, TCharPos pos) const
{
    Q_ASSERT(pos >= span.Start && pos <= span.End);
    if (!span.Utf8 || pos == span.Start)
        return {span.Byte + std::uint64_t(pos - span.Start), false};
    if (pos == span.End)  // where its LF is kept, or the end of the store
        return {span.Line + 1 < LineCount() ? span.NextByte - 1 : span.NextByte, false};
    TLineMark at{span.Byte, span.Start};
    if (pos - span.Start > TCharPos(kCheckpoint) && !m_checkpoints.Empty()) {
        const auto* c = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), pos,
                                         [](TCharPos p, const TLineMark& m) { return p < m.Pos; });
        if (c != m_checkpoints.begin() && (c - 1)->Byte >= span.Byte)
            at = *(c - 1);
    }
    const char* data = m_bytes.Data();
    std::uint64_t b = at.Byte;
    TCharPos p = at.Pos;
    std::size_t s = Utf8After(b);
    while (p < pos) {
        if (s == m_utf8.Size() || b < m_utf8[s].Start) {
            // Bytes read through a code page: one character each.
            const std::uint64_t gap = s == m_utf8.Size() ? ~std::uint64_t(0) : m_utf8[s].Start - b;
            const std::uint64_t step = std::min(std::uint64_t(pos - p), gap);
            b += step;
            p += TCharPos(step);
            continue;
        }
        const std::uint64_t end = m_utf8[s].End;
        while (p < pos && b < end) {
            if (b + 16 <= end && pos - p >= 16 && Ascii16(data + b)) {
                b += 16;
                p += 16;
                continue;
            }
            const auto lead = static_cast<unsigned char>(data[b]);
            const std::size_t length = SequenceLength(lead);
            const TCharPos units = length == 4 ? 2 : 1;
            if (p + units > pos)
                return {b, true};
            b += length;
            p += units;
        }
        ++s;
    }
    return {b, false};
}

TCharPos TDocument::PosOfByte(std::uint64_t byte) const
{
    // In the line found last or the next, as the next of several searches in a row often is.
    const auto holds = [this, byte](const TLineSpan& span) {
        return span.Line >= 0 && byte >= span.Byte
            && (byte < span.NextByte || (byte == span.NextByte && span.Line + 1 == LineCount()));
    };
    if (!holds(m_span) && m_span.Line >= 0 && byte >= m_span.NextByte && m_span.Line + 1 < LineCount()) {
        const TLineSpan next = SpanOfLine(m_span.Line + 1, {m_span.NextByte, m_span.Next});
        if (holds(next))
            m_span = next;
    }
    if (!holds(m_span)) {
        // Kept as the line found last: the next search in a row starts in it.
        TLineMark mark;
        const std::size_t count = m_lineStarts.CountUpToByte(byte, Stored(), &mark);
        m_span = SpanOfLine(TLineNo(std::int64_t(count)) - 1, mark);
    }
    if (!m_span.Utf8)
        return m_span.Start + TCharPos(std::int64_t(byte - m_span.Byte));
    TLineMark at{m_span.Byte, m_span.Start};
    if (byte - at.Byte > kCheckpoint && !m_checkpoints.Empty()) {
        const auto* c = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), byte,
                                         [](std::uint64_t b, const TLineMark& m) { return b < m.Byte; });
        if (c != m_checkpoints.begin() && (c - 1)->Byte >= at.Byte)
            at = *(c - 1);
    }
    return at.Pos + TCharPos(Units(at.Byte, byte));
}

std::uint64_t TDocument::ByteNearHit(TCharPos pos) const
{
    // The hit's characters are ASCII inside one line, so each is its own byte, and so is
    // the one after them (the next character's first byte, or the break's LF).
    if (m_hit.Length == 0 || pos < m_hit.Pos || std::uint64_t(std::int64_t((pos - m_hit.Pos).Value())) > m_hit.Length)
        return ~std::uint64_t(0);
    return m_hit.Byte + std::uint64_t(std::int64_t((pos - m_hit.Pos).Value()));
}

TCharPos TDocument::PosAfterHit(std::uint64_t byte) const
{
    if (m_hit.Length == 0 || byte < m_hit.Byte || byte - m_hit.Byte > kNearHit)
        return -1;
    // Every stored byte between is its units, and every LF among them a break of two
    // positions (a CR LF) or one (bare).
    const std::uint64_t from = m_hit.Byte;
    // Blocks are read back from the hit's byte, the last one reaching at most fifteen bytes
    // (thirty-one for the wide ones) before the last hit's: stored bytes once that hit lies
    // as far in.
    const char* end = m_bytes.Data() + byte;
    const auto n = std::size_t(byte - from);
#ifdef __SSE2__
    const TByteCount count = from >= 32 && kHasAvx2 ? CountLfsBeforeAvx2(end, n)
        : from >= 16                                ? CountLfsBefore(end, n)
                                                    : CountLfs(end - n, n);
#else
    const TByteCount count = CountLfs(end - n, n);
#endif
    const std::uint64_t bare = count.Lfs == 0 ? 0 : m_lineStarts.BareIn(from, byte);
    const std::uint64_t units = count.Ascii ? byte - from : Units(from, byte);
    return m_hit.Pos + TCharPos(std::int64_t(units + count.Lfs - bare));
}

void TDocument::Decode(TCharPos start, TCharPos end, char16_t* units, char* bytes) const
{
    const char* data = m_bytes.Data();
    const auto put = [&](TCharPos pos, char16_t unit, char byte) {
        const auto i = std::size_t(pos - start);
        if (units != nullptr)
            units[i] = unit;
        if (bytes != nullptr)
            bytes[i] = byte;
    };
    // Bytes [b, b + (to - from)) through the code page of each run's character set.
    const auto codePage = [&](TCharPos from, TCharPos to, std::uint64_t b) {
        // ASCII reads the same through every code page.
        const auto n = std::size_t(to - from);
        if (IsAscii({data + b, n})) {
            CopyAscii(data + b, n, units, bytes, std::size_t(from - start));
            return;
        }
        for (std::size_t run = m_runs.RunIndexAt(from); run < m_runs.RunCount() && m_runs.RunStart(run) < to; ++run) {
            const TCharPos first = std::max(from, m_runs.RunStart(run));
            const TCharPos stop = std::min(to, m_runs.RunStop(run));
            const std::array<char16_t, 128>* high = nullptr;
            for (TCharPos p = first; p < stop; ++p) {
                const char byte = data[b + std::uint64_t(p - from)];
                const auto u = static_cast<unsigned char>(byte);
                if (u < 0x80) {
                    put(p, u, byte);
                } else {
                    if (high == nullptr)
                        high = &HighHalf(m_runs.RunAttributes(run).Charset);
                    put(p, (*high)[u - 0x80], byte);
                }
            }
        }
    };
    for (TCharPos pos = start; pos < end;) {
        const TLineSpan span = SpanAt(pos);
        const TCharPos to = std::min(end, span.End);
        if (pos < to && !span.Utf8) {
            codePage(pos, to, span.Byte + std::uint64_t(pos - span.Start));
        } else if (pos < to) {
            const TLocated at = Locate(span, pos);
            std::uint64_t b = at.Byte;
            TCharPos p = pos;
            if (at.Low) {
                const char32_t c = DecodeSequence(data + b, 4);
                put(p++, char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)), kAboveAscii);
                b += 4;
            }
            std::size_t s = Utf8After(b);
            while (p < to) {
                if (s == m_utf8.Size() || b < m_utf8[s].Start) {
                    const std::uint64_t gap = s == m_utf8.Size() ? ~std::uint64_t(0) : m_utf8[s].Start - b;
                    const TCharPos stop = p + TCharPos(std::min(std::uint64_t(to - p), gap));
                    codePage(p, stop, b);
                    b += std::uint64_t(stop - p);
                    p = stop;
                    continue;
                }
                const std::uint64_t stretchEnd = m_utf8[s].End;
                while (p < to && b < stretchEnd) {
                    const auto lead = static_cast<unsigned char>(data[b]);
                    if (lead < 0x80) {
                        // ASCII as far as it goes here, in one copy.
                        const std::size_t most = std::min(std::size_t(to - p), std::size_t(stretchEnd - b));
                        std::size_t n = 1;
                        while (n + 16 <= most && Ascii16(data + b + n))
                            n += 16;
                        while (n < most && static_cast<unsigned char>(data[b + n]) < 0x80)
                            ++n;
                        CopyAscii(data + b, n, units, bytes, std::size_t(p - start));
                        p += TCharPos(std::int64_t(n));
                        b += n;
                        continue;
                    }
                    const std::size_t length = SequenceLength(lead);
                    const char32_t c = DecodeSequence(data + b, length);
                    if (c >= 0x10000) {
                        put(p++, char16_t(0xD800 + ((c - 0x10000) >> 10)), kAboveAscii);
                        if (p < to)
                            put(p++, char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)), kAboveAscii);
                    } else {
                        put(p++, char16_t(c), kAboveAscii);
                    }
                    b += length;
                }
                ++s;
            }
        }
        for (pos = std::max(pos, span.End); pos < std::min(end, span.Next); ++pos) {
            const bool cr = span.Next - span.End == 2 && pos == span.End;
            put(pos, cr ? u'\r' : u'\n', cr ? '\r' : '\n');
        }
    }
}

std::string TDocument::Bytes(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, Length() - start);
    std::string bytes(std::size_t(end - start), '\0');
    Decode(start, end, nullptr, bytes.data());
    return bytes;
}

std::string_view TDocument::BytesInLine(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    length = std::clamp<TCharPos>(length, 0, Length() - start);
    if (length == 0)
        return {};
    const TLineSpan span = SpanAt(start);
    Q_ASSERT(start + length <= span.End);
    const TLocated from = Locate(span, start);
    const TLocated to = Locate(span, start + length);
    if (from.Low || to.Low)
        return {};
    return {m_bytes.Data() + from.Byte, std::size_t(to.Byte - from.Byte)};
}

bool TDocument::Utf8InLine(TCharPos start, TCharPos length, std::string_view& utf8) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    length = std::clamp<TCharPos>(length, 0, Length() - start);
    if (length == 0) {
        utf8 = {};
        return true;
    }
    const TLineSpan& span = SpanAt(start);
    Q_ASSERT(start + length <= span.End);
    const TLocated from = Locate(span, start);
    const TLocated to = Locate(span, start + length);
    if (from.Low || to.Low)
        return false;
    if (!ReadsAsUtf8(span.Utf8, from.Byte, to.Byte))
        return false;
    utf8 = {m_bytes.Data() + from.Byte, std::size_t(to.Byte - from.Byte)};
    return true;
}

bool TDocument::IsUtf8(const TLinePiece& piece) const
{
    if (piece.Cut)
        return false;
    if (piece.Start == piece.End)
        return true;
    const auto from = std::uint64_t(piece.Bytes.data() - m_bytes.Data());
    return ReadsAsUtf8(!piece.OneEach, from, from + piece.Bytes.size());
}

bool TDocument::ReadsAsUtf8(bool utf8Line, std::uint64_t fromByte, std::uint64_t toByte) const
{
    const char* data = m_bytes.Data();
    const TLocated from{fromByte, false};
    const TLocated to{toByte, false};
    if (!utf8Line) {
        if (!IsAscii({data + from.Byte, std::size_t(to.Byte - from.Byte)}))
            return false;
    } else {
        // Outside the stretches only ASCII reads the same; inside, a surrogate kept alone
        // (ED A0..BF ..) is not what Text's UTF-8 would give.
        for (std::uint64_t b = from.Byte; b < to.Byte;) {
            const std::size_t s = Utf8After(b);
            const std::uint64_t stretch = s < m_utf8.Size() ? std::clamp(m_utf8[s].Start, b, to.Byte) : to.Byte;
            if (!IsAscii({data + b, std::size_t(stretch - b)}))
                return false;
            const std::uint64_t stop = s < m_utf8.Size() ? std::min(m_utf8[s].End, to.Byte) : to.Byte;
            for (const char* p = data + stretch; p < data + stop; ++p) {
                p = static_cast<const char*>(std::memchr(p, '\xED', std::size_t(data + stop - p)));
                if (p == nullptr)
                    break;
                if (static_cast<unsigned char>(p[1]) >= 0xA0)
                    return false;
            }
            b = std::max(stop, stretch);
        }
    }
    return true;
}

void TDocument::Append(std::u16string_view text, const TTextAttributes& attributes)
{
    AppendStored(text.data(), text.size(), false, attributes);
}

void TDocument::AppendLine(std::u16string_view text, const TTextAttributes& attributes)
{
    AppendStored(text.data(), text.size(), true, attributes);
}

void TDocument::AppendBytes(std::string_view bytes, const TTextAttributes& attributes, bool mayHoldLf)
{
    AppendStored(bytes.data(), bytes.size(), false, attributes, mayHoldLf);
}

void TDocument::AddUtf8(std::uint64_t from, std::uint64_t to)
{
    if (from >= to)
        return;
    if (!m_utf8.Empty()) {
        TByteRange& last = m_utf8.Data()[m_utf8.Size() - 1];
        // Joined across a little ASCII, which reads the same either way, so a UTF-8 file is
        // one stretch (or one every few KiB where its UTF-8 lines lie far apart).
        if (last.End == from || (m_asciiFrom <= last.End && from <= m_asciiTo)
            || (from - last.End <= kCheckpoint
                && IsAscii({m_bytes.Data() + last.End, std::size_t(from - last.End)}))) {
            last.End = to;
            return;
        }
    }
    m_utf8.PushBack({from, to});
}

void TDocument::AddCheckpoints(TLineMark start, std::uint64_t end)
{
    TLineMark at = start;
    if (!m_checkpoints.Empty() && m_checkpoints.Back().Byte >= start.Byte)
        at = m_checkpoints.Back();
    const char* data = m_bytes.Data();
    while (end > at.Byte + kCheckpoint) {
        std::uint64_t t = at.Byte + kCheckpoint;
        const std::size_t s = Utf8After(t);
        if (s < m_utf8.Size() && m_utf8[s].Start <= t) {
            while ((static_cast<unsigned char>(data[t]) & 0xC0) == 0x80)
                --t;  // to the start of its character
        }
        const TLineMark next{t, at.Pos + TCharPos(Units(at.Byte, t))};
        m_checkpoints.PushBack(next);
        at = next;
    }
}

void TDocument::AppendUtf8(std::string_view utf8, bool withBreak, const TTextAttributes& attributes)
{
    Q_ASSERT(utf8.find('\n') == std::string_view::npos);
    const TCharPos count = TCharPos(Utf16Length(utf8) + (withBreak ? 2 : 0));
    if (count == 0)
        return;
    const TAppendState state = StateNow();
    const std::size_t base = m_bytes.Size();
    try {
        const std::size_t stored = utf8.size() + (withBreak ? 1 : 0);
        m_bytes.Resize(base + stored);
        char* out = m_bytes.Data() + base;
        MoveBytes(out, utf8.data(), utf8.size());
        const TLineMark line = m_lineStarts.Last();
        if (withBreak) {
            out[utf8.size()] = '\n';
            m_lineStarts.PushBack({base + stored, m_length + count}, false);
        }
        if (!IsAscii({out, utf8.size()})) {
            AddUtf8(base, base + stored);
            if (base + utf8.size() - line.Byte > kCheckpoint)
                AddCheckpoints(line, base + utf8.size());
        }
        m_runs.Append(count, attributes);
    } catch (...) {
        RollBack(state);
        throw;
    }
    m_length += count;
    Changed();
}

// A load's every line: bytes without an LF, with room for them and their line start made
// already, go in without the bookkeeping of the general case; only the runs may allocate,
// and should they fail, the bytes and the line start are taken back.
void TDocument::AppendBytesLine(std::string_view bytes, const TTextAttributes& attributes, bool mayHoldLf)
{
    const std::size_t base = m_bytes.Size();
    const std::size_t stored = bytes.size() + 1;
    const TCharPos count = TCharPos(bytes.size() + 2);
    if (mayHoldLf || stored > m_bytes.Capacity() - base
        || !m_lineStarts.TryPushBack({base + stored, m_length + count})) {
        AppendStored(bytes.data(), bytes.size(), true, attributes, mayHoldLf);
        return;
    }
    m_bytes.Resize(base + stored);  // within the capacity: never allocates
    char* out = m_bytes.Data() + base;
    MoveBytes(out, bytes.data(), bytes.size());
    out[stored - 1] = '\n';
    try {
        m_runs.Append(count, attributes);
    } catch (...) {
        m_lineStarts.Truncate(m_lineStarts.Size() - 1, Stored());
        m_bytes.Truncate(base);
        m_span.Line = -1;
        throw;
    }
    m_length += count;
    Changed();
}

// Whole lines, each ending in LF or CR LF and holding no other CR, stored as they are less
// the CR of each CR LF: one pass over the LFs, 64 bytes at a time, puts each line's start in
// the index and copies the bytes up to each CR it leaves out (an LF file in one copy). utf8:
// the lines are valid UTF-8, their positions the units they decode to. The LFs given in ends
// are not looked for: the pass starts after the last of them.
template <bool kUtf8>
void TDocument::AppendLines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes,
                            std::span<const std::uint32_t> ends, bool ascii)
{
    if (lines.empty())
        return;
    Q_ASSERT(lines.back() == '\n');
    const TAppendState state = StateNow();
    const std::size_t base = m_bytes.Size();
    // Lines read into the room beyond the text lie at or after where they are stored, and
    // are moved over in place.
    const std::less_equal<const char*> notAfter;
    const bool inRoom = m_bytes.Capacity() > base && notAfter(m_bytes.Data() + base, lines.data())
        && notAfter(lines.data() + lines.size(), m_bytes.Data() + m_bytes.Capacity());
    std::size_t copied = 0;  // the bytes of in before it are copied
    std::size_t crs = 0;     // the CRs left out before it
    try {
        m_bytes.Resize(base + lines.size());
        char* const out = m_bytes.Data() + base;
        const char* const in = lines.data();
        std::size_t line = 0;  // where the next line starts in in
        TCharPos pos = m_length;
        std::uint64_t longest = 0;
        // In the room, lines lie behind where they go, by one more byte for each CR left out:
        // from this many CRs on, by at least 64 bytes; this many bytes from their start may be
        // read. Lines from elsewhere are apart from where they go, and within their n bytes.
        const std::size_t gap = inRoom ? std::size_t(in - out) : 64;
        const std::size_t fewestCrs = gap >= 64 ? 0 : 64 - gap;
        const std::size_t readable = inRoom ? std::size_t(m_bytes.Data() + m_bytes.Capacity() - in) : lines.size();
        const auto put = [&](std::size_t lf, bool cr) __attribute__((always_inline))
        {
            const std::size_t body = lf - line - (cr ? 1 : 0);
            if constexpr (kUtf8)
                pos += TCharPos(LineUnits(in, line, body) + 2);
            else
                pos += TCharPos(body + 2);
            longest = std::max<std::uint64_t>(longest, body);
            // Marked unlikely, though every line of a CR LF file takes it: so the moves keep
            // out of the way of the LF files' lines (5 % faster on empty lines, within the noise on CR LF).
            if (cr) [[unlikely]] {
                char* const to = out + copied - crs;
                const char* const from = in + copied;
                const std::size_t size = lf - 1 - copied;
#ifdef __SSE2__
                // A line of up to 64 bytes in the room, far enough behind: 64 bytes moved
                // without a call. What goes beyond the line lies behind the bytes read. (Lines
                // up to 128 bytes moved so too made the load slower.)
                if (size <= 64 && crs >= fewestCrs && copied + 64 <= readable) {
                    Move64(to, from);
                } else {
                    MoveBytes(to, from, size);
                }
#else
                MoveBytes(to, from, size);
#endif
                copied = lf;
                ++crs;
            }
            line = lf + 1;
            const TLineMark mark{base + lf + 1 - crs, pos};
            if (!m_lineStarts.TryPushBack(mark))
                m_lineStarts.PushBack(mark, false);
        };
        const std::size_t n = lines.size();
        for (const std::uint32_t end : ends) {
            const std::size_t lf = end >> 1;
            Q_ASSERT(lf >= line && lf < n && in[lf] == '\n' && (end & 1) == (lf > 0 && in[lf - 1] == '\r'));
            put(lf, (end & 1) != 0);
        }
        std::size_t p = line;
#ifdef __SSE2__
        const __m128i cLf = _mm_set1_epi8('\n');
        for (; p + 64 <= n; p += 64) {
            std::uint64_t found = 0;
            for (int q = 0; q < 4; ++q) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 16 * q));
                found |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cLf)))) << (16 * q);
            }
            for (; found != 0; found &= found - 1) {
                const std::size_t lf = p + std::size_t(std::countr_zero(found));
                put(lf, lf > 0 && in[lf - 1] == '\r');
            }
        }
#endif
        while (p < n) {
            const auto* lf = static_cast<const char*>(std::memchr(in + p, '\n', n - p));
            const std::size_t at = std::size_t(lf - in);  // the lines end in LF
            put(at, at > 0 && in[at - 1] == '\r');
            p = std::size_t(lf - in) + 1;
        }
        MoveBytes(out + copied - crs, in + copied, n - copied);
        copied = n;
        m_bytes.Truncate(base + n - crs);
        Q_ASSERT(pos == m_length + TCharPos(chars));
        if constexpr (kUtf8) {
            // Valid UTF-8 beyond ASCII comes to fewer units than bytes: the lines are ASCII
            // when their characters, each break one, are their stored bytes.
            const std::size_t count = m_lineStarts.Size() - state.Lines;
            ascii = std::size_t((pos - m_length).Value()) - count == n - crs;
            if (!ascii) {
                AddUtf8(base, base + n - crs);
                if (longest > kCheckpoint) {
                    // Long lines are rare: found again one by one.
                    for (std::size_t k = state.Lines - 1; k + 1 < m_lineStarts.Size(); ++k) {
                        const TLineMark start = m_lineStarts.Mark(k, Stored());
                        const TLineMark next = m_lineStarts.Mark(k + 1, Stored());
                        if (next.Byte - 1 - start.Byte > kCheckpoint)
                            AddCheckpoints(start, next.Byte - 1);
                    }
                }
            }
        }
        m_runs.Append(TCharPos(chars), attributes);
        Q_ASSERT(!ascii || IsAscii({m_bytes.Data() + base, n - crs}));
        if (ascii)
            NoteAscii(base, base + n - crs);
    } catch (...) {
        // The line index is taken back first: it may read the stored lines again, which the
        // lines put back in the room may lie over.
        RollBack(state);
        if (inRoom)
            PutBackInRoom(base, lines, copied, crs);
        throw;
    }
    m_length += TCharPos(chars);
    Changed();
}

// An append of lines that lay in the room failed after it had moved the first copied bytes
// of them to base, crs CRs of their breaks left out: the lines are put back where they lay,
// so that whoever gave them may still read them. Each CR goes back before an LF, not
// necessarily its own: the lines read the same, only which of their breaks are CR LF may
// change.
void TDocument::PutBackInRoom(std::size_t base, std::string_view lines, std::size_t copied, std::size_t crs) noexcept
{
    char* const out = m_bytes.Data() + base;
    char* const in = out + (lines.data() - out);  // the same buffer
    std::size_t from = copied - crs;              // the bytes moved, at out
    std::size_t to = copied;
    bool lfNext = copied < lines.size() && in[copied] == '\n';
    while (to > 0) {
        if (lfNext && crs > 0) {
            in[--to] = '\r';
            --crs;
            lfNext = false;
            continue;
        }
        if (from == 0) {
            Q_ASSERT(false);  // fewer LFs than CRs left out: never
            break;
        }
        const char c = out[--from];
        in[--to] = c;
        lfNext = c == '\n';
    }
    Q_ASSERT(from == 0 && crs == 0);
}

void TDocument::AppendUtf8Lines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes,
                                std::span<const std::uint32_t> ends)
{
    AppendLines<true>(lines, chars, attributes, ends, false);
}

void TDocument::AppendBytesLines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes,
                                 std::span<const std::uint32_t> ends, bool ascii)
{
    AppendLines<false>(lines, chars, attributes, ends, ascii);
}

TDocument::TAppendState TDocument::StateNow() const
{
    return {m_bytes.Size(),
            m_utf8.Size(),
            m_utf8.Empty() ? TByteRange{} : m_utf8.Back(),
            m_checkpoints.Size(),
            m_lineStarts.Size(),
            m_length,
            false};
}

// Appends the text (bytes, one character each, or UTF-16 units, stored as UTF-8 when beyond
// ASCII) and the break. An LF of the text is a break, CR LF where a CR comes before it (a CR
// stored last, from the append before, is taken back for it). Memory running out part-way
// must not leave text without attributes or line starts: everything is put back as it was
// and the failure goes on.
template <typename TChar>
void TDocument::AppendStored(const TChar* text, std::size_t n, bool withBreak, const TTextAttributes& attributes,
                             bool mayHoldLf)
{
    constexpr bool kUnits = sizeof(TChar) == 2;
    const std::size_t count = n + (withBreak ? 2 : 0);
    if (count == 0)
        return;
    Q_ASSERT(mayHoldLf || std::find(text, text + n, TChar('\n')) == text + n);
    const bool utf8 = kUnits && !AllAscii(text, n);
    TAppendState state = StateNow();
    try {
        std::size_t out = m_bytes.Size();
        // At most this many; never more than they take, so that a store whose room a reader
        // reads into is not moved by an append that fits.
        if constexpr (kUnits)
            m_bytes.Resize(out + (utf8 ? Utf8Size(text, n) : n) + (withBreak ? 1 : 0));
        else
            m_bytes.Resize(out + n + (withBreak ? 1 : 0));
        const bool takeCr = mayHoldLf && n > 0 && text[0] == TChar('\n') && out > 0 && m_bytes[out - 1] == '\r';
        if (takeCr) {
            // The CR stored last is that of the break now: out of its UTF-8 stretch too.
            --out;
            state.TookCr = true;
            if (!m_utf8.Empty() && m_utf8.Back().End == out + 1) {
                TByteRange& last = m_utf8.Data()[m_utf8.Size() - 1];
                if (--last.End == last.Start)
                    m_utf8.Truncate(m_utf8.Size() - 1);
            }
            while (!m_checkpoints.Empty() && m_checkpoints.Back().Byte >= out)
                m_checkpoints.Truncate(m_checkpoints.Size() - 1);
        }
        const std::size_t outStart = out;
        char* const data = m_bytes.Data();
        TLineMark line = m_lineStarts.Last();
        TLineMark longLine{~std::uint64_t(0), 0};  // the first line here with UTF-8 beyond kCheckpoint bytes
        const auto lf = [&](std::size_t i, bool crlf) {
            if (crlf && i > 0)
                --out;  // the CR just written
            if (utf8 && out - line.Byte > kCheckpoint && longLine.Byte == ~std::uint64_t(0))
                longLine = line;
            data[out++] = '\n';
            line = {out, m_length + TCharPos(i + 1)};
            m_lineStarts.PushBack(line, !crlf);
        };
        if constexpr (!kUnits) {
            // Bytes: copied between their LFs.
            for (std::size_t i = 0; i < n;) {
                const void* found = mayHoldLf ? std::memchr(text + i, '\n', n - i) : nullptr;
                const std::size_t stop = found ? std::size_t(static_cast<const char*>(found) - text) : n;
                MoveBytes(data + out, text + i, stop - i);
                out += stop - i;
                if (stop < n)
                    lf(stop, stop > 0 ? text[stop - 1] == '\r' : takeCr);
                i = stop + 1;
            }
        } else {
            // Units: narrowed or encoded between their LFs.
            for (std::size_t i = 0; i < n;) {
                const std::size_t stop = mayHoldLf ? std::size_t(std::find(text + i, text + n, u'\n') - text) : n;
                if (utf8) {
                    out += EncodeUtf8(text + i, stop - i, data + out);
                } else {
                    char* to = data + out;
                    for (std::size_t k = i; k < stop; ++k)
                        to[k - i] = char(text[k]);
                    out += stop - i;
                }
                if (stop < n)
                    lf(stop, stop > 0 ? text[stop - 1] == u'\r' : takeCr);
                i = stop + 1;
            }
        }
        if (utf8 && out - line.Byte > kCheckpoint && longLine.Byte == ~std::uint64_t(0))
            longLine = line;
        if (withBreak) {
            data[out++] = '\n';
            m_lineStarts.PushBack({out, m_length + TCharPos(count)}, false);
        }
        m_bytes.Truncate(out);
        if (utf8) {
            AddUtf8(outStart, out);
            if (longLine.Byte != ~std::uint64_t(0)) {
                // The long lines from the first one on, rare: found again one by one.
                const std::size_t first = m_lineStarts.CountUpToByte(longLine.Byte, Stored()) - 1;
                for (std::size_t k = first; k < m_lineStarts.Size(); ++k) {
                    const TLineMark start = m_lineStarts.Mark(k, Stored());
                    const std::uint64_t end = k + 1 < m_lineStarts.Size()
                        ? m_lineStarts.Mark(k + 1, Stored()).Byte - 1
                        : out;
                    if (end > start.Byte + kCheckpoint)
                        AddCheckpoints(start, end);
                }
            }
        }
        m_runs.Append(TCharPos(count), attributes);
    } catch (...) {
        RollBack(state);
        throw;
    }
    m_length += TCharPos(count);
    Changed();
}

void TDocument::RollBack(const TAppendState& state)
{
    m_lineStarts.Truncate(state.Lines, Stored());
    m_bytes.Truncate(state.Bytes);
    if (state.TookCr) {
        m_bytes.Resize(state.Bytes);  // within the capacity
        m_bytes.Data()[state.Bytes - 1] = '\r';
    }
    m_utf8.Truncate(state.Utf8);
    if (m_utf8.Size() < state.Utf8)
        m_utf8.Resize(state.Utf8);  // within the capacity
    if (state.Utf8 > 0)
        m_utf8.Data()[state.Utf8 - 1] = state.LastUtf8;
    m_checkpoints.Truncate(state.Checkpoints);
    m_asciiTo = std::min<std::uint64_t>(m_asciiTo, state.Bytes);
    m_asciiFrom = std::min(m_asciiFrom, m_asciiTo);
    m_runs.Truncate(state.Length);
    m_length = state.Length;
    m_span.Line = -1;
}

char16_t TDocument::CharAt(TCharPos pos) const
{
    Q_ASSERT(pos >= 0 && pos < Length());
    const TLineSpan& span = SpanAt(pos);
    if (pos >= span.End)
        return span.Next - span.End == 2 && pos == span.End ? u'\r' : u'\n';
    if (!span.Utf8) {
        const auto byte = static_cast<unsigned char>(
            m_bytes[std::size_t(span.Byte + std::uint64_t(pos - span.Start))]);
        if (byte < 0x80)
            return byte;
        return HighHalf(AttributesAt(pos).Charset)[byte - 0x80];
    }
    char16_t unit = 0;
    Decode(pos, pos + 1, &unit, nullptr);
    return unit;
}

std::u16string TDocument::Text(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, Length() - start);
    std::u16string text(std::size_t(end - start), u'\0');
    Decode(start, end, text.data(), nullptr);
    return text;
}

TLineNo TDocument::LineOf(TCharPos pos) const
{
    return SpanAt(pos).Line;
}

TLineMark TDocument::StartOf(TLineNo line) const
{
    if (m_span.Line == line)
        return {m_span.Byte, m_span.Start};
    if (m_span.Line >= 0 && m_span.Line + 1 == line)
        return {m_span.NextByte, m_span.Next};
    return m_lineStarts.Mark(std::size_t(line), Stored());
}

TCharPos TDocument::LineStart(TLineNo line) const
{
    Q_ASSERT(line >= 0 && line < LineCount());
    return StartOf(line).Pos;
}

TCharPos TDocument::LineEnd(TLineNo line) const
{
    Q_ASSERT(line >= 0 && line < LineCount());
    if (m_span.Line != line)
        m_span = SpanOfLine(line, StartOf(line));
    return m_span.End;
}

void TDocument::Change(TCharPos start, TCharPos length, const TAttributeChange& change)
{
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, Length() - start);
    if (start == end)
        return;
    m_runs.Change({start, end}, change);
    ++m_revision;
}

namespace {

TAttributeChange FieldChange(TAttributeField field, const std::function<void(TTextAttributes&)>& set)
{
    TAttributeChange change;
    change.Field = field;
    set(change.Value);
    return change;
}

}  // namespace

void TDocument::SetColor(TCharPos start, TCharPos length, TColor color)
{
    Change(start, length, FieldChange(TAttributeField::Color, [color](TTextAttributes& a) { a.Color = color; }));
}

void TDocument::SetName(TCharPos start, TCharPos length, const QString& name)
{
    Change(start, length, FieldChange(TAttributeField::Name, [&name](TTextAttributes& a) { a.Name = name; }));
}

void TDocument::SetCharset(TCharPos start, TCharPos length, TFontCharset charset)
{
    Change(start, length,
           FieldChange(TAttributeField::Charset, [charset](TTextAttributes& a) { a.Charset = charset; }));
}

void TDocument::SetSize(TCharPos start, TCharPos length, int size)
{
    Change(start, length, FieldChange(TAttributeField::Size, [size](TTextAttributes& a) { a.Size = size; }));
}

void TDocument::SetStyle(TCharPos start, TCharPos length, TFontStyles style)
{
    Change(start, length, FieldChange(TAttributeField::Style, [style](TTextAttributes& a) { a.Style = style; }));
}

void TDocument::SetPitch(TCharPos start, TCharPos length, TFontPitch pitch)
{
    Change(start, length, FieldChange(TAttributeField::Pitch, [pitch](TTextAttributes& a) { a.Pitch = pitch; }));
}

void TDocument::Assign(TCharPos start, TCharPos length, const TTextAttributes& attributes)
{
    Change(start, length, TAttributeChange{TAttributeField::All, attributes});
}

TCharPos TDocument::Find(std::u16string_view needle, TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    length = std::clamp<TCharPos>(length, 0, Length() - start);
    const auto m = TCharPos(needle.size());
    if (needle.empty() || m > length)
        return -1;
    if (AllAscii(needle)
        && std::find_if(needle.begin(), needle.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; })
            == needle.end()) {
        // ASCII is its own byte everywhere, and no other character is; without CR or LF
        // an occurrence lies inside one line, where every character is one stored byte.
        // A position on the low half of a pair: its character lies before it for the end,
        // and for the start it cannot begin an ASCII occurrence.
        const auto byteOf = [this](TCharPos pos, bool after) {
            if (pos == Length())  // the end of the store, not looked up (the line found last stays)
                return std::uint64_t(m_bytes.Size());
            const TLineSpan span = SpanAt(pos);
            const TLocated at = Locate(span, std::min(pos, span.End));
            return at.Byte + (at.Low && after ? 4 : 0);
        };
        // A search that starts where the one before found its occurrence, or just after it,
        // starts at a byte known without a lookup.
        const std::uint64_t near = ByteNearHit(start);
        const std::uint64_t from = near != ~std::uint64_t(0) ? near : byteOf(start, true);
        const std::uint64_t to = std::max(from, byteOf(start + length, false));
        std::string narrow(needle.begin(), needle.end());
        const auto* haystack = reinterpret_cast<const std::uint8_t*>(m_bytes.Data() + from);
        const std::size_t found = TwoWayFind(haystack, std::size_t(to - from),
                                             reinterpret_cast<const std::uint8_t*>(narrow.data()), narrow.size());
        if (found == kNotFound)
            return -1;
        const std::uint64_t byte = from + found;
        TCharPos pos = PosAfterHit(byte);
        if (pos < 0)
            pos = PosOfByte(byte);
        m_hit = {pos, byte, narrow.size()};
        return pos;
    }
    // Beyond ASCII the characters are compared decoded, piece by piece; pieces overlap by
    // the needle's length less one, so no occurrence falls between two. The first piece is
    // small and each next one twice the last, up to kSearchPiece, so a search that ends
    // near its start (one of many in a row) decodes little.
    const TCharPos end = start + length;
    const TCharPos largest = std::max(kSearchPiece, 2 * m);
    TCharPos size = std::min(largest, std::max<TCharPos>(4096, 2 * m));
    for (TCharPos from = start; from + m <= end; from += size - m + 1, size = std::min(largest, 2 * size)) {
        const std::u16string piece = Text(from, std::min(size, end - from));
        const std::size_t found = TwoWayFind(piece.data(), piece.size(), needle.data(), needle.size());
        if (found != kNotFound)
            return from + TCharPos(found);
        if (from + TCharPos(piece.size()) >= end)
            break;
    }
    return -1;
}

TCharPos TDocument::LastOfAscii(char c) const
{
    Q_ASSERT(static_cast<unsigned char>(c) < 0x80);
    if (c == '\n') {
        // Every LF is that of a break, the last one's right before the last line.
        return LineCount() > 1 ? m_lineStarts.Last().Pos - 1 : TCharPos(-1);
    }
    // ASCII is its own byte everywhere, and no other character is.
    const char* data = m_bytes.Data();
    const void* found = m_bytes.Size() > 0 ? ::memrchr(data, c, m_bytes.Size()) : nullptr;  // no buffer when empty
    TCharPos last = found == nullptr ? -1 : PosOfByte(std::uint64_t(static_cast<const char*>(found) - data));
    if (c == '\r') {
        // The CR of the last CR LF break, when it comes later: bare breaks are rare.
        for (std::size_t line = m_lineStarts.Size() - 1; line > 0; --line) {
            const TLineMark mark = m_lineStarts.Mark(line, Stored());
            if (mark.Pos - 2 < last)
                break;
            if (!m_lineStarts.IsBare(mark.Byte - 1))
                return mark.Pos - 2;
        }
    }
    return last;
}

bool TDocument::RecolourAsciiRange(char lo, char hi, TColor from, TColor to, bool byStretch)
{
    Q_ASSERT(lo >= 0 && lo <= hi);
    if (Length() == 0)
        return false;
    TPodBuffer<TCharRange>& ranges = m_ranges;
    const bool breaks = lo <= '\r' && hi >= '\n';
    if (breaks) {
        // The range holds characters of the breaks, which are not stored: the stretches
        // from the decoded text, a piece at a time.
        ranges.Truncate(0);
        for (TCharPos piece = 0; piece < Length(); piece += kSearchPiece) {
            const std::u16string text = Text(piece, kSearchPiece);
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] < char16_t(lo) || text[i] > char16_t(hi))
                    continue;
                const TCharPos pos = piece + TCharPos(i);
                if (!ranges.Empty() && ranges.Back().End == pos)
                    ranges.Data()[ranges.Size() - 1].End = pos + 1;
                else
                    ranges.PushBack({pos, pos + 1});
            }
        }
    }
    // ASCII is its own byte everywhere, and no other character is.
    const auto feed = [&] {
        return TStoredRangeFeed<TPodBuffer<TByteRange>>(m_bytes.Data(), m_bytes.Size(), m_lineStarts.BareBreaks(),
                                                        m_utf8, static_cast<unsigned char>(lo),
                                                        static_cast<unsigned char>(hi - lo));
    };
    bool changed = false;
    try {
        if (breaks) {
            TListFeed stretches(ranges.Data(), ranges.Size());
            changed = m_runs.RecolourRanges(stretches, from, to);
        } else if (byStretch) {
            auto stretches = feed();
            changed = m_runs.RecolourRanges(stretches, from, to);
        } else {
            TStoredEdgeFeed<TPodBuffer<TByteRange>> edges(m_bytes.Data(), m_bytes.Size(), m_lineStarts.BareBreaks(),
                                                          m_utf8, static_cast<unsigned char>(lo),
                                                          static_cast<unsigned char>(hi - lo));
            changed = m_runs.RecolourEdges(edges, from, to);
        }
    } catch (const std::length_error&) {
        // The palette has no room for the marked sets: the stretches go to Change, which
        // makes room by compacting it.
        if (!breaks) {
            ranges.Truncate(0);
            auto stretches = feed();
            std::array<TCharRange, TRangeFeed::kLeastRoom> batch;
            for (std::size_t got; (got = stretches.Next(batch.data(), batch.size())) > 0;)
                ranges.Append(batch.data(), got);
        }
        TAttributeChange change;
        change.Field = TAttributeField::Color;
        change.Value.Color = to;
        change.OnlyWhereColor = true;
        change.WhereColor = from;
        changed = m_runs.Change(ranges.Data(), ranges.Size(), change);
    }
    if (m_ranges.Capacity() > (std::size_t(1) << 16))
        m_ranges.Release();
    if (changed)
        ++m_revision;
    return changed;
}
bool TDocument::NoteAsciiRange(char lo, char hi, TColor from, TColor to)
{
    Q_ASSERT(lo >= 0 && lo <= hi);
    if (Length() == 0)
        return false;
    if (lo <= '\r' && hi >= '\n')
        return RecolourAsciiRange(lo, hi, from, to);
    bool changed = false;
    try {
        TStoredBitFill<TPodBuffer<TByteRange>> fill(m_bytes.Data(), m_bytes.Size(), m_lineStarts.BareBreaks(),
                                                    m_utf8, static_cast<unsigned char>(lo),
                                                    static_cast<unsigned char>(hi - lo));
        changed = m_runs.NoteBits(fill, from, to);
    } catch (const std::bad_alloc&) {
        return RecolourAsciiRange(lo, hi, from, to);  // without the room for the notes, into the runs
    } catch (const std::length_error&) {
        return RecolourAsciiRange(lo, hi, from, to);  // which makes room in the palette
    }
    if (changed)
        ++m_revision;
    return changed;
}

TCharPos TDocument::RecolourOccurrences(std::u16string_view needle, TColor from, TColor to)
{
    const TCharPos length = Length();
    const auto m = TCharPos(needle.size());
    if (m == 1 && needle[0] < 0x80) {
        // One ASCII character, as a pass of Find Notes looks for a digit: every occurrence is
        // one, and the last is the last such byte.
        const char c = char(needle[0]);
        const TCharPos last = LastOfAscii(c);
        if (last >= 0)
            NoteAsciiRange(c, c, from, to);
        return last;
    }
    TPodBuffer<TCharRange>& ranges = m_ranges;
    ranges.Truncate(0);
    TCharPos last = -1;
    for (TCharPos pos = Find(needle, 0, length); pos >= 0; pos = Find(needle, pos + m, length - pos - m)) {
        last = pos;
        // The colour of an occurrence is that of its first character.
        if (AttributesAt(pos).Color == from)
            ranges.PushBack({pos, pos + m});
    }
    if (!ranges.Empty()) {
        TAttributeChange change;
        change.Field = TAttributeField::Color;
        change.Value.Color = to;
        change.OnlyWhereColor = m == 1;
        change.WhereColor = from;
        if (m_runs.Change(ranges.Data(), ranges.Size(), change))
            ++m_revision;
    }
    if (ranges.Capacity() > (std::size_t(1) << 16) && ranges.Size() < ranges.Capacity() / 4)
        ranges.Release();
    return last;
}

std::string TDocument::CheckInvariants() const
{
    const std::string lines = m_lineStarts.CheckInvariants(Stored(), m_bytes.Size());
    if (!lines.empty())
        return lines;
    const TLineMark last = m_lineStarts.Last();
    if (last.Pos + TCharPos(Units(last.Byte, m_bytes.Size())) != m_length)
        return "length differs from what the stored lines come to";
    if (m_runs.Length() != Length())
        return "attribute runs do not cover the text";
    const std::string runs = m_runs.CheckInvariants();
    if (!runs.empty())
        return runs;
    const char* data = m_bytes.Data();
    for (std::size_t i = 0; i < m_utf8.Size(); ++i) {
        const TByteRange& s = m_utf8[i];
        if (s.Start >= s.End || s.End > m_bytes.Size())
            return "UTF-8 stretch outside the text";
        if (i > 0 && s.Start <= m_utf8[i - 1].End)
            return "UTF-8 stretches meet, overlap or are out of order";
        for (std::uint64_t b = s.Start; b < s.End;) {
            const auto lead = static_cast<unsigned char>(data[b]);
            const std::size_t length = SequenceLength(lead);
            if ((lead & 0xC0) == 0x80 || b + length > s.End)
                return "UTF-8 stretch that cuts a character";
            for (std::size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(data[b + k]) & 0xC0) != 0x80)
                    return "UTF-8 stretch with a broken sequence";
            }
            b += length;
        }
    }
    for (std::size_t i = 0; i < m_checkpoints.Size(); ++i) {
        const TLineMark& c = m_checkpoints[i];
        if (c.Byte >= m_bytes.Size() || (i > 0 && (c.Byte <= m_checkpoints[i - 1].Byte)))
            return "checkpoints out of order or outside the text";
        TLineMark line;
        m_lineStarts.CountUpToByte(c.Byte, Stored(), &line);
        if (line.Pos + TCharPos(Units(line.Byte, c.Byte)) != c.Pos)
            return "checkpoint with a wrong position";
        const std::size_t s = Utf8After(c.Byte);
        if (s < m_utf8.Size() && m_utf8[s].Start <= c.Byte
            && (static_cast<unsigned char>(data[c.Byte]) & 0xC0) == 0x80)
            return "checkpoint inside a character";
    }
    return {};
}
