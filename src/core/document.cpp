// The document of the text view: stored lines, decoded stretches, line index, runs, search.
#include "document.h"

#include "decoding.h"
#include "two_way_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char kAboveAscii = char(0x80);  // a decoded unit above ASCII, among the bytes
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
// A search for text beyond ASCII decodes the text in pieces of this many characters.
constexpr TCharPos kSearchPiece = TCharPos(std::int64_t(1) << 20);

// The maximal stretches of stored bytes in [lo, lo + span] (ASCII, neither CR nor LF), as
// positions: sixteen bytes compared at once, a batch at a time. A stretch holds no LF, so it
// maps to positions as its first byte does: its offset and the CRs of the CR LF breaks
// before it, which are the LFs before it less the bare ones.
class TStoredRangeFeed final : public TRangeFeed {
public:
    TStoredRangeFeed(const char* bytes, std::size_t n, const TPodBuffer<std::uint64_t>& bare, unsigned char lo,
                     unsigned char span)
        : m_bytes(bytes), m_n(n), m_bare(bare), m_lo(lo), m_span(span)
    {}

    std::size_t Next(TCharRange* out, std::size_t room) override
    {
        Q_ASSERT(room >= kLeastRoom);
        std::size_t count = 0;
        // A block of 16 ends at most 8 stretches; one more may end at the end of the bytes.
        while (m_at < m_n && count + 9 <= room) {
            const std::size_t width = std::min<std::size_t>(16, m_n - m_at);
            unsigned lfs = 0;
            const unsigned hits = Hits(width, lfs);
            const unsigned all = width == 16 ? 0xFFFFu : (1u << width) - 1;
            for (unsigned bit = 0; bit < width;) {
                const unsigned rest = (m_inside ? ~hits & all : hits) >> bit;
                if (rest == 0)
                    break;
                bit += unsigned(std::countr_zero(rest));
                const std::size_t at = m_at + bit;
                if (m_inside) {
                    out[count++] = {m_fromPos, m_fromPos + TCharPos(at - m_from)};
                } else {
                    m_from = at;
                    while (m_bareAt < m_bare.Size() && m_bare[m_bareAt] < at)
                        ++m_bareAt;
                    const std::size_t lfsBefore = m_lfs + std::size_t(std::popcount(lfs & ((1u << bit) - 1)));
                    m_fromPos = TCharPos(at + lfsBefore - m_bareAt);
                }
                m_inside = !m_inside;
            }
            m_lfs += std::size_t(std::popcount(lfs));
            m_at += width;
        }
        if (m_at == m_n && m_inside) {
            out[count++] = {m_fromPos, m_fromPos + TCharPos(m_n - m_from)};
            m_inside = false;
        }
        return count;
    }

private:
    // Bit k: whether the byte at m_at + k is one of the range; lfs gets the LFs' bits.
    unsigned Hits(std::size_t width, unsigned& lfs) const
    {
#ifdef __SSE2__
        if (width == 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_bytes + m_at));
            lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n'))));
            // b - lo <= span, unsigned: min(b - lo, span) == b - lo.
            const __m128i x = _mm_sub_epi8(b, _mm_set1_epi8(char(m_lo)));
            return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(char(m_span))), x)));
        }
#endif
        unsigned hits = 0;
        lfs = 0;
        for (std::size_t k = 0; k < width; ++k) {
            const auto byte = static_cast<unsigned char>(m_bytes[m_at + k]);
            if (static_cast<unsigned char>(byte - m_lo) <= m_span)
                hits |= 1u << k;
            if (byte == '\n')
                lfs |= 1u << k;
        }
        return hits;
    }

    const char* m_bytes;
    std::size_t m_n;
    const TPodBuffer<std::uint64_t>& m_bare;
    unsigned char m_lo;
    unsigned char m_span;
    std::size_t m_at = 0;      // the bytes before it are looked at
    std::size_t m_lfs = 0;     // the LFs before m_at
    std::size_t m_bareAt = 0;  // the bare breaks before the open stretch
    std::size_t m_from = 0;    // where the open stretch starts
    TCharPos m_fromPos = 0;    // and its position
    bool m_inside = false;     // whether a stretch is open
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
    m_units.Release();
    std::vector<TDecodedStretch>().swap(m_stretches);
    m_lineStarts.Release();
    m_lineStarts.PushBack({}, false);  // a few elements: never fails in practice, and Clear must not
    m_length = 0;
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
    // written at once, so there the hint is taken only in part. Every character takes at
    // most one stored byte.
    try {
        m_bytes.Reserve(std::size_t(std::min(characters, kMostReserved)));
    } catch (const std::bad_alloc&) {
    }
}

void TDocument::ShrinkToFit()
{
    m_bytes.ShrinkToFit();
    m_units.ShrinkToFit();
    m_lineStarts.ShrinkToFit();
    m_stretches.shrink_to_fit();
}

std::size_t TDocument::HeldBytes() const
{
    return m_bytes.Capacity() + m_units.Capacity() * sizeof(char16_t)
        + m_stretches.capacity() * sizeof(TDecodedStretch) + m_lineStarts.HeldBytes();
}

TDocument::TLineSpan TDocument::SpanOfLine(TLineNo line, TLineMark start) const
{
    TLineSpan span;
    span.Line = line;
    span.Start = start.Pos;
    span.Byte = start.Byte;
    if (line + 1 < LineCount()) {
        const TLineMark next = m_lineStarts.Mark(std::size_t(line + 1), m_bytes.Data());
        span.End = start.Pos + TCharPos(next.Byte - 1 - start.Byte);
        span.Next = next.Pos;
    } else {
        span.End = span.Next = Length();
    }
    return span;
}

const TDocument::TLineSpan& TDocument::SpanAt(TCharPos pos) const
{
    Q_ASSERT(pos >= 0 && pos <= Length());
    if (m_span.Line >= 0 && pos >= m_span.Start
        && (pos < m_span.Next || (pos == m_span.Next && m_span.Line + 1 == LineCount())))
        return m_span;
    TLineMark mark;
    const std::size_t count = m_lineStarts.CountUpTo(pos, m_bytes.Data(), &mark);
    m_span = SpanOfLine(TLineNo(std::int64_t(count)) - 1, mark);
    return m_span;
}

TCharPos TDocument::PosOfByte(std::uint64_t byte) const
{
    TLineMark mark;
    m_lineStarts.CountUpToByte(byte, m_bytes.Data(), &mark);
    return mark.Pos + TCharPos(byte - mark.Byte);
}

std::string TDocument::Bytes(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, Length() - start);
    std::string bytes;
    bytes.reserve(std::size_t(end - start));
    for (TCharPos pos = start; pos < end;) {
        const TLineSpan span = SpanAt(pos);
        const TCharPos to = std::min(end, span.End);
        if (pos < to)
            bytes.append(m_bytes.Data() + span.Byte + std::size_t(pos - span.Start), std::size_t(to - pos));
        for (pos = std::max(pos, span.End); pos < std::min(end, span.Next); ++pos)
            bytes += span.Next - span.End == 2 && pos == span.End ? '\r' : '\n';
    }
    return bytes;
}

std::string_view TDocument::BytesInLine(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    length = std::clamp<TCharPos>(length, 0, Length() - start);
    if (length == 0)
        return {};
    const TLineSpan& span = SpanAt(start);
    Q_ASSERT(start + length <= span.End);
    return {m_bytes.Data() + span.Byte + std::size_t(start - span.Start), std::size_t(length)};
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

void TDocument::AppendUtf8(std::string_view utf8, bool withBreak, const TTextAttributes& attributes)
{
    Q_ASSERT(utf8.find('\n') == std::string_view::npos);
    std::u16string units;
    DecodeUtf8(utf8, units);
    AppendStored(units.data(), units.size(), withBreak, attributes, false);
}

void TDocument::AppendUtf8Lines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes)
{
    std::u16string units;
    units.reserve(chars);
    std::u16string line;
    for (std::string_view rest = lines; !rest.empty();) {
        const std::size_t lf = rest.find('\n');
        Q_ASSERT(lf != std::string_view::npos);
        std::string_view body = rest.substr(0, lf);
        if (!body.empty() && body.back() == '\r')
            body.remove_suffix(1);
        DecodeUtf8(body, line);
        units += line;
        units += u"\r\n";
        rest.remove_prefix(lf + 1);
    }
    Q_ASSERT(units.size() == chars);
    AppendStored(units.data(), units.size(), false, attributes, true);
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
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    out[stored - 1] = '\n';
    try {
        m_runs.Append(count, attributes);
    } catch (...) {
        m_lineStarts.Truncate(m_lineStarts.Size() - 1, m_bytes.Data());
        m_bytes.Truncate(base);
        m_span.Line = -1;
        throw;
    }
    m_length += count;
    Changed();
}

void TDocument::AppendBytesLines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes)
{
    if (lines.empty())
        return;
    Q_ASSERT(lines.back() == '\n');
    const TAppendState state = StateNow();
    const std::size_t base = m_bytes.Size();
    try {
        m_bytes.Resize(base + lines.size());
        char* const out = m_bytes.Data() + base;
        const char* const in = lines.data();
        // One pass over the LFs, 64 bytes at a time: each line's start goes into the index,
        // and the bytes are copied as they are up to each CR of a CR LF, which is left out.
        // An LF file goes in with one copy.
        std::size_t copied = 0;  // the bytes of in before it are copied
        std::size_t crs = 0;     // the CRs left out before it
        std::size_t lfs = 0;     // the breaks that came as an LF alone (two positions all the same)
        const auto put = [&](std::size_t lf) __attribute__((always_inline))
        {
            if (lf > 0 && in[lf - 1] == '\r') {
                std::memcpy(out + copied - crs, in + copied, lf - 1 - copied);
                copied = lf;
                ++crs;
            } else {
                ++lfs;
            }
            const TLineMark mark{base + lf + 1 - crs, m_length + TCharPos(lf + 1 + lfs)};
            if (!m_lineStarts.TryPushBack(mark))
                m_lineStarts.PushBack(mark, false);
        };
        std::size_t p = 0;
        const std::size_t n = lines.size();
#ifdef __SSE2__
        const __m128i cLf = _mm_set1_epi8('\n');
        for (; p + 64 <= n; p += 64) {
            std::uint64_t found = 0;
            for (int q = 0; q < 4; ++q) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 16 * q));
                found |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cLf)))) << (16 * q);
            }
            for (; found != 0; found &= found - 1)
                put(p + std::size_t(std::countr_zero(found)));
        }
#endif
        for (; p < n; ++p) {
            if (in[p] == '\n')
                put(p);
        }
        std::memcpy(out + copied - crs, in + copied, n - copied);
        const std::size_t stored = n - crs;
        m_bytes.Truncate(base + stored);
        const std::size_t k = crs + lfs;
        Q_ASSERT(stored + k == chars);
        m_runs.Append(TCharPos(chars), attributes);
    } catch (...) {
        RollBack(state);
        throw;
    }
    m_length += TCharPos(chars);
    Changed();
}

TDocument::TAppendState TDocument::StateNow() const
{
    return {m_bytes.Size(),
            m_units.Size(),
            m_stretches.size(),
            m_stretches.empty() ? TDecodedStretch{} : m_stretches.back(),
            m_lineStarts.Size(),
            m_length,
            false};
}

// Appends the text (bytes, one character each, or UTF-16 units) and the break. An LF of the
// text is a break, CR LF where a CR comes before it (a CR stored last, from the append
// before, is taken back for it). Memory running out part-way must not leave text without
// attributes or line starts: everything is put back as it was and the failure goes on.
template <typename TChar>
void TDocument::AppendStored(const TChar* text, std::size_t n, bool withBreak, const TTextAttributes& attributes,
                             bool mayHoldLf)
{
    constexpr bool kUnits = sizeof(TChar) == 2;
    const std::size_t count = n + (withBreak ? 2 : 0);
    if (count == 0)
        return;
    Q_ASSERT(mayHoldLf || std::find(text, text + n, TChar('\n')) == text + n);
    const bool decoded = kUnits && !AllAscii(text, n);
    TAppendState state = StateNow();
    try {
        std::size_t out = m_bytes.Size();
        m_bytes.Resize(out + n + (withBreak ? 1 : 0));  // at most this many
        const bool takeCr = mayHoldLf && n > 0 && text[0] == TChar('\n') && out > 0 && m_bytes[out - 1] == '\r';
        if (decoded)
            m_units.ReserveMore(n + 2);
        if (takeCr) {
            // The CR stored last is that of the break now: out of its decoded stretch too.
            --out;
            state.TookCr = true;
            if (!m_stretches.empty() && m_stretches.back().Start + m_stretches.back().Length == out + 1) {
                m_units.Truncate(m_units.Size() - 1);
                if (--m_stretches.back().Length == 0)
                    m_stretches.pop_back();
            }
        }
        const std::size_t outStart = out;
        const std::size_t unitBase = m_units.Size();
        char* const data = m_bytes.Data();
        char16_t* const units = decoded ? m_units.Data() + unitBase : nullptr;
        const auto lf = [&](std::size_t i, bool crlf) {
            if (crlf && i > 0)
                --out;  // the CR just written
            data[out] = '\n';
            if (units != nullptr)
                units[out - outStart] = u'\n';
            ++out;
            m_lineStarts.PushBack({out, m_length + TCharPos(i + 1)}, !crlf);
        };
        if constexpr (!kUnits) {
            // Bytes: copied between their LFs.
            for (std::size_t i = 0; i < n;) {
                const void* found = mayHoldLf ? std::memchr(text + i, '\n', n - i) : nullptr;
                const std::size_t stop = found ? std::size_t(static_cast<const char*>(found) - text) : n;
                std::memcpy(data + out, text + i, stop - i);
                out += stop - i;
                if (stop < n)
                    lf(stop, stop > 0 ? text[stop - 1] == '\r' : takeCr);
                i = stop + 1;
            }
        } else {
            // Units: narrowed between their LFs, and kept as they are where decoded.
            for (std::size_t i = 0; i < n;) {
                const std::size_t stop = mayHoldLf ? std::size_t(std::find(text + i, text + n, u'\n') - text) : n;
                char* to = data + out;
                for (std::size_t k = i; k < stop; ++k)
                    to[k - i] = text[k] < 0x80 ? char(text[k]) : kAboveAscii;
                if (units != nullptr)
                    std::memcpy(units + (out - outStart), text + i, (stop - i) * sizeof(char16_t));
                out += stop - i;
                if (stop < n)
                    lf(stop, stop > 0 ? text[stop - 1] == u'\r' : takeCr);
                i = stop + 1;
            }
        }
        if (withBreak) {
            data[out] = '\n';
            if (units != nullptr)
                units[out - outStart] = u'\n';
            ++out;
            m_lineStarts.PushBack({out, m_length + TCharPos(count)}, false);
        }
        m_bytes.Truncate(out);
        if (decoded) {
            m_units.Resize(unitBase + (out - outStart));  // within the room made above
            TDecodedStretch* last = m_stretches.empty() ? nullptr : &m_stretches.back();
            if (last != nullptr && last->Start + last->Length == outStart)
                last->Length += out - outStart;
            else
                m_stretches.push_back({outStart, out - outStart, unitBase});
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
    m_lineStarts.Truncate(state.Lines, m_bytes.Data());
    m_bytes.Truncate(state.Bytes);
    if (state.TookCr) {
        m_bytes.Resize(state.Bytes);  // within the capacity
        m_bytes.Data()[state.Bytes - 1] = '\r';
    }
    m_units.Truncate(state.Units);
    if (state.TookCr && state.Stretches > 0 && state.LastStretch.Start + state.LastStretch.Length == state.Bytes) {
        // The taken-back CR was the last unit of a decoded stretch.
        m_units.Resize(state.Units);  // within the capacity
        m_units.Data()[state.Units - 1] = u'\r';
    }
    m_stretches.resize(state.Stretches);  // never more than it held before
    if (state.Stretches > 0)
        m_stretches.back() = state.LastStretch;
    m_runs.Truncate(state.Length);
    m_length = state.Length;
    m_span.Line = -1;
}

const TDocument::TDecodedStretch* TDocument::StretchAt(std::uint64_t byte) const
{
    const auto after = std::upper_bound(m_stretches.begin(), m_stretches.end(), byte,
                                        [](std::uint64_t b, const TDecodedStretch& s) { return b < s.Start; });
    if (after == m_stretches.begin())
        return nullptr;
    const TDecodedStretch& stretch = *(after - 1);
    return byte < stretch.Start + stretch.Length ? &stretch : nullptr;
}

char16_t TDocument::CharAt(TCharPos pos) const
{
    Q_ASSERT(pos >= 0 && pos < Length());
    const TLineSpan& span = SpanAt(pos);
    if (pos >= span.End)
        return span.Next - span.End == 2 && pos == span.End ? u'\r' : u'\n';
    const std::uint64_t at = span.Byte + std::uint64_t(pos - span.Start);
    const auto byte = static_cast<unsigned char>(m_bytes[std::size_t(at)]);
    if (byte < 0x80)
        return byte;
    if (const TDecodedStretch* stretch = StretchAt(at))
        return m_units[stretch->Offset + std::size_t(at - stretch->Start)];
    return HighHalf(AttributesAt(pos).Charset)[byte - 0x80];
}

std::u16string TDocument::Text(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + std::clamp<TCharPos>(length, 0, Length() - start);
    std::u16string text(std::size_t(end - start), u'\0');
    if (start == end)
        return text;
    const auto at = [&](TCharPos pos) -> char16_t& { return text[std::size_t(pos - start)]; };
    for (TCharPos pos = start; pos < end;) {
        const TLineSpan span = SpanAt(pos);
        const TCharPos to = std::min(end, span.End);
        if (pos < to) {
            const char* bytes = m_bytes.Data() + span.Byte;  // the line's first
            // Bytes through the code page of each run's character set; ASCII as it is.
            for (std::size_t run = m_runs.RunIndexAt(pos); run < m_runs.RunCount() && m_runs.RunStart(run) < to;
                 ++run) {
                const TCharPos from = std::max(pos, m_runs.RunStart(run));
                const TCharPos stop = std::min(to, m_runs.RunStop(run));
                const std::array<char16_t, 128>* high = nullptr;
                for (TCharPos p = from; p < stop; ++p) {
                    const auto byte = static_cast<unsigned char>(bytes[std::size_t(p - span.Start)]);
                    if (byte < 0x80) {
                        at(p) = byte;
                    } else {
                        if (high == nullptr)
                            high = &HighHalf(m_runs.RunAttributes(run).Charset);
                        at(p) = (*high)[byte - 0x80];
                    }
                }
            }
            // The decoded stretches in the line's part, as they were decoded.
            const std::uint64_t lo = span.Byte + std::uint64_t(pos - span.Start);
            const std::uint64_t hi = lo + std::uint64_t(to - pos);
            auto stretch = std::upper_bound(m_stretches.begin(), m_stretches.end(), lo,
                                            [](std::uint64_t b, const TDecodedStretch& s) { return b < s.Start; });
            if (stretch != m_stretches.begin())
                --stretch;
            for (; stretch != m_stretches.end() && stretch->Start < hi; ++stretch) {
                const std::uint64_t from = std::max(lo, stretch->Start);
                const std::uint64_t stop = std::min(hi, stretch->Start + stretch->Length);
                if (from < stop)
                    std::copy_n(m_units.Data() + stretch->Offset + (from - stretch->Start), stop - from,
                                text.begin() + std::ptrdiff_t(from - lo) + std::ptrdiff_t(pos - start));
            }
        }
        for (pos = std::max(pos, span.End); pos < std::min(end, span.Next); ++pos)
            at(pos) = span.Next - span.End == 2 && pos == span.End ? u'\r' : u'\n';
    }
    return text;
}

TLineNo TDocument::LineOf(TCharPos pos) const
{
    return SpanAt(pos).Line;
}

TCharPos TDocument::LineStart(TLineNo line) const
{
    Q_ASSERT(line >= 0 && line < LineCount());
    if (m_span.Line == line)
        return m_span.Start;
    return m_lineStarts.Mark(std::size_t(line), m_bytes.Data()).Pos;
}

TCharPos TDocument::LineEnd(TLineNo line) const
{
    Q_ASSERT(line >= 0 && line < LineCount());
    if (m_span.Line != line)
        m_span = SpanOfLine(line, m_lineStarts.Mark(std::size_t(line), m_bytes.Data()));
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
        const auto byteOf = [this](TCharPos pos) {
            const TLineSpan& span = SpanAt(pos);
            return span.Byte + std::uint64_t(std::min(pos, span.End) - span.Start);
        };
        const std::uint64_t from = byteOf(start);
        const std::uint64_t to = byteOf(start + length);
        std::string narrow(needle.begin(), needle.end());
        const auto* haystack = reinterpret_cast<const std::uint8_t*>(m_bytes.Data() + from);
        const std::size_t found = TwoWayFind(haystack, std::size_t(to - from),
                                             reinterpret_cast<const std::uint8_t*>(narrow.data()), narrow.size());
        return found == kNotFound ? -1 : PosOfByte(from + found);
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
            const TLineMark mark = m_lineStarts.Mark(line, data);
            if (mark.Pos - 2 < last)
                break;
            if (!m_lineStarts.IsBare(mark.Byte - 1))
                return mark.Pos - 2;
        }
    }
    return last;
}

bool TDocument::RecolourAsciiRange(char lo, char hi, TColor from, TColor to)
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
        return TStoredRangeFeed(m_bytes.Data(), m_bytes.Size(), m_lineStarts.BareBreaks(),
                                static_cast<unsigned char>(lo), static_cast<unsigned char>(hi - lo));
    };
    bool changed = false;
    try {
        if (breaks) {
            TListFeed stretches(ranges.Data(), ranges.Size());
            changed = m_runs.RecolourRanges(stretches, from, to);
        } else {
            TStoredRangeFeed stretches = feed();
            changed = m_runs.RecolourRanges(stretches, from, to);
        }
    } catch (const std::length_error&) {
        // The palette has no room for the marked sets: the stretches go to Change, which
        // makes room by compacting it.
        if (!breaks) {
            ranges.Truncate(0);
            TStoredRangeFeed stretches = feed();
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
            RecolourAsciiRange(c, c, from, to);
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
    const std::string lines = m_lineStarts.CheckInvariants(m_bytes.Data(), m_bytes.Size());
    if (!lines.empty())
        return lines;
    const TLineMark last = m_lineStarts.Last();
    if (last.Pos + TCharPos(m_bytes.Size() - last.Byte) != m_length)
        return "length differs from what the stored lines come to";
    if (m_runs.Length() != Length())
        return "attribute runs do not cover the text";
    const std::string runs = m_runs.CheckInvariants();
    if (!runs.empty())
        return runs;
    std::size_t units = 0;
    for (std::size_t i = 0; i < m_stretches.size(); ++i) {
        const TDecodedStretch& s = m_stretches[i];
        if (s.Length == 0 || s.Start + s.Length > m_bytes.Size())
            return "decoded stretch outside the text";
        if (i > 0 && s.Start < m_stretches[i - 1].Start + m_stretches[i - 1].Length)
            return "decoded stretches overlap or are out of order";
        if (s.Offset != units)
            return "decoded stretch does not own its units in order";
        units += std::size_t(s.Length);
        for (std::uint64_t k = 0; k < s.Length; ++k) {
            const char16_t unit = m_units[s.Offset + std::size_t(k)];
            if (m_bytes[std::size_t(s.Start + k)] != (unit < 0x80 ? char(unit) : kAboveAscii))
                return "byte of a decoded stretch differs from its unit";
        }
    }
    if (units != m_units.Size())
        return "units that belong to no decoded stretch";
    return {};
}
