// The document of the text view: stored bytes, decoded stretches, line index, runs, search.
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

// The maximal stretches of bytes in [lo, lo + span] of n bytes, as positions from start:
// sixteen bytes compared at once, a batch at a time.
class TByteRangeFeed final : public TRangeFeed {
public:
    TByteRangeFeed(const char* bytes, std::size_t n, TCharPos start, unsigned char lo, unsigned char span)
        : m_bytes(bytes), m_n(n), m_start(start), m_lo(lo), m_span(span)
    {}

    std::size_t Next(TCharRange* out, std::size_t room) override
    {
        Q_ASSERT(room >= kLeastRoom);
        std::size_t count = 0;
        // A block of 16 ends at most 8 stretches; one more may end at the end of the bytes.
        while (m_at < m_n && count + 9 <= room) {
            const std::size_t width = std::min<std::size_t>(16, m_n - m_at);
            const unsigned hits = Hits(width);
            const unsigned all = (1u << width) - 1;
            for (unsigned bit = 0; bit < width;) {
                const unsigned rest = (m_inside ? ~hits & all : hits) >> bit;
                if (rest == 0)
                    break;
                bit += unsigned(std::countr_zero(rest));
                if (m_inside)
                    out[count++] = {m_start + TCharPos(m_from), m_start + TCharPos(m_at + bit)};
                else
                    m_from = m_at + bit;
                m_inside = !m_inside;
            }
            m_at += width;
        }
        if (m_at == m_n && m_inside) {
            out[count++] = {m_start + TCharPos(m_from), m_start + TCharPos(m_n)};
            m_inside = false;
        }
        return count;
    }

private:
    // Bit k: whether the byte at m_at + k is one of the range.
    unsigned Hits(std::size_t width) const
    {
#ifdef __SSE2__
        if (width == 16) {
            // b - lo <= span, unsigned: min(b - lo, span) == b - lo.
            const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m_bytes + m_at)),
                                           _mm_set1_epi8(char(m_lo)));
            return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(char(m_span))), x)));
        }
#endif
        unsigned hits = 0;
        for (std::size_t k = 0; k < width; ++k) {
            if (static_cast<unsigned char>(static_cast<unsigned char>(m_bytes[m_at + k]) - m_lo) <= m_span)
                hits |= 1u << k;
        }
        return hits;
    }

    const char* m_bytes;
    std::size_t m_n;
    TCharPos m_start;
    unsigned char m_lo;
    unsigned char m_span;
    std::size_t m_at = 0;    // the bytes before it are looked at
    std::size_t m_from = 0;  // where the open stretch starts
    bool m_inside = false;   // whether a stretch is open
};

bool AllAscii(std::u16string_view text)
{
    char16_t any = 0;
    for (char16_t c : text)
        any |= c;
    return any < 0x80;
}

}  // namespace

TDocument::TDocument()
{
    m_lineStarts.PushBack(0);
}

void TDocument::Clear()
{
    // Give the memory of a large document back rather than keep it for the next one.
    m_bytes.Release();
    m_units.Release();
    std::vector<TDecodedStretch>().swap(m_stretches);
    m_lineStarts.Release();
    m_lineStarts.PushBack(0);  // a few elements: never fails in practice, and Clear must not
    m_runs.Clear();
    m_ranges.Release();
    ++m_revision;
}

void TDocument::Reserve(TCharPos characters)
{
    if (characters <= 0)
        return;
    // Only a hint: when the memory is not there, the buffers grow as the text comes. Room
    // reserved and never written costs no memory, but under AddressSanitizer its shadow is
    // written at once, so there the hint is taken only in part.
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

std::string_view TDocument::Bytes(TCharPos start, TCharPos length) const
{
    start = std::clamp<TCharPos>(start, 0, Length());
    length = std::clamp<TCharPos>(length, 0, Length() - start);
    return {m_bytes.Data() + start.Value(), std::size_t(length)};
}

void TDocument::Append(std::u16string_view text, const TTextAttributes& attributes)
{
    AppendStored({}, text, false, attributes);
}

void TDocument::AppendLine(std::u16string_view text, const TTextAttributes& attributes)
{
    AppendStored({}, text, true, attributes);
}

void TDocument::AppendBytes(std::string_view bytes, const TTextAttributes& attributes, bool mayHoldLf)
{
    AppendStored(bytes, {}, false, attributes, mayHoldLf);
}

void TDocument::AppendUtf8(std::string_view utf8, bool withBreak, const TTextAttributes& attributes)
{
    Q_ASSERT(utf8.find('\n') == std::string_view::npos);
    std::u16string units;
    DecodeUtf8(utf8, units);
    AppendStored({}, units, withBreak, attributes, false);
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
    AppendStored({}, units, false, attributes, true);
}

// A load's every line: bytes without an LF, with room for them and their line start made
// already, go in without the bookkeeping of the general case; only the runs may allocate,
// and should they fail, the bytes and the line start are taken back.
void TDocument::AppendBytesLine(std::string_view bytes, const TTextAttributes& attributes, bool mayHoldLf)
{
    const std::size_t base = m_bytes.Size();
    const std::size_t count = bytes.size() + 2;
    if (mayHoldLf || count > m_bytes.Capacity() - base || !m_lineStarts.TryPushBack(TCharPos(base + count))) {
        AppendStored(bytes, {}, true, attributes, mayHoldLf);
        return;
    }
    m_bytes.Resize(base + count);  // within the capacity: never allocates
    char* out = m_bytes.Data() + base;
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    out[count - 2] = '\r';
    out[count - 1] = '\n';
    try {
        m_runs.Append(TCharPos(count), attributes);
    } catch (...) {
        m_bytes.Truncate(base);
        m_lineStarts.Truncate(m_lineStarts.Size() - 1);
        throw;
    }
    ++m_revision;
}

void TDocument::AppendBytesLines(std::string_view lines, std::size_t chars, const TTextAttributes& attributes)
{
    if (lines.empty())
        return;
    Q_ASSERT(lines.back() == '\n');
    const std::size_t base = m_bytes.Size();
    const std::size_t lineCount = m_lineStarts.Size();
    try {
        m_bytes.Resize(base + chars);
        char* const data = m_bytes.Data();
        char* out = data + base;
        const char* const in = lines.data();
        std::size_t line = 0;  // where the next line starts in lines
        // The line [line, lf) and its break go in as the line and CR LF.
        const auto put = [&](std::size_t lf) __attribute__((always_inline))
        {
            const std::size_t length = lf - line - (lf > line && in[lf - 1] == '\r' ? 1 : 0);
            if (length > 0)
                std::memcpy(out, in + line, length);
            out[length] = '\r';
            out[length + 1] = '\n';
            out += length + 2;
            line = lf + 1;
            const TCharPos start(out - data);
            if (!m_lineStarts.TryPushBack(start)) {
                if (m_lineStarts.Size() == m_lineStarts.Capacity())
                    GrowLineIndex();
                m_lineStarts.PushBack(start);
            }
        };
        std::size_t p = 0;
#ifdef __SSE2__
        // The LFs 64 bytes at a time, rather than a search for each.
        const __m128i cLf = _mm_set1_epi8('\n');
        for (; p + 64 <= lines.size(); p += 64) {
            std::uint64_t lfs = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 16 * k));
                lfs |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cLf)))) << (16 * k);
            }
            for (; lfs != 0; lfs &= lfs - 1)
                put(p + std::size_t(std::countr_zero(lfs)));
        }
#endif
        for (p = line; p < lines.size();) {
            const auto* lf = static_cast<const char*>(std::memchr(in + p, '\n', lines.size() - p));
            put(std::size_t(lf - in));
            p = line;
        }
        Q_ASSERT(out == data + base + chars);
        m_runs.Append(TCharPos(chars), attributes);
    } catch (...) {
        RollBack(base, m_units.Size(), m_stretches.size(),
                 m_stretches.empty() ? TCharPos(0) : m_stretches.back().Length, lineCount);
        throw;
    }
    ++m_revision;
}

// Appends either bytes or units (the other empty), and the break. Memory running out
// part-way must not leave text without attributes or line starts: everything is put back
// as it was and the failure goes on.
void TDocument::AppendStored(std::string_view bytes, std::u16string_view units, bool withBreak,
                             const TTextAttributes& attributes, bool mayHoldLf)
{
    const std::size_t body = bytes.size() + units.size();
    const std::size_t count = body + (withBreak ? 2 : 0);
    if (count == 0)
        return;
    const bool decoded = !units.empty() && !AllAscii(units);
    const std::size_t base = m_bytes.Size();
    const std::size_t lines = m_lineStarts.Size();
    const std::size_t unitCount = m_units.Size();
    const std::size_t stretches = m_stretches.size();
    const TCharPos stretchLength = stretches > 0 ? m_stretches.back().Length : 0;
    try {
        m_bytes.Resize(base + count);
        char* out = m_bytes.Data() + base;
        if (!bytes.empty()) {
            std::memcpy(out, bytes.data(), bytes.size());
        } else {
            for (std::size_t i = 0; i < units.size(); ++i)
                out[i] = units[i] < 0x80 ? char(units[i]) : kAboveAscii;
        }
        if (withBreak) {
            out[body] = '\r';
            out[body + 1] = '\n';
        }
        if (decoded) {
            m_units.Append(units.data(), units.size());
            TDecodedStretch* last = m_stretches.empty() ? nullptr : &m_stretches.back();
            if (last != nullptr && last->Start + last->Length == TCharPos(base))
                last->Length += TCharPos(units.size());
            else
                m_stretches.push_back({TCharPos(base), TCharPos(units.size()), unitCount});
        }
        if (mayHoldLf) {
            for (const char* p = out;
                 (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(out + count - p))));) {
                ++p;
                if (m_lineStarts.Size() == m_lineStarts.Capacity())
                    GrowLineIndex();
                m_lineStarts.PushBack(TCharPos(p - m_bytes.Data()));
            }
        } else if (withBreak) {
            if (m_lineStarts.Size() == m_lineStarts.Capacity())
                GrowLineIndex();
            m_lineStarts.PushBack(TCharPos(base + count));  // the one LF: that of the break
        }
        m_runs.Append(TCharPos(count), attributes);
    } catch (...) {
        RollBack(base, unitCount, stretches, stretchLength, lines);
        throw;
    }
    ++m_revision;
}

// Once a sample of lines is in, the index grows at once to the lines the text's reserved room
// holds at their length so far (a load reserves the room for the whole file): one allocation,
// not a chain of copies half again larger, the last two of them held at once. When the
// text has no room reserved beyond itself, or the prediction is not larger, or its memory is
// not there, it grows by half again as any buffer does.
void TDocument::GrowLineIndex()
{
    constexpr std::size_t kSample = std::size_t(1) << 16;
    const std::size_t lines = m_lineStarts.Size();
    const std::size_t bytes = m_bytes.Size();
    const std::size_t room = m_bytes.Capacity();
    if (lines >= kSample && bytes > 0 && room > bytes) {
        // Every line of the view ends in a CR LF or at least an LF: never more than half the
        // room in lines, in practice.
        const double predicted = std::min(double(lines) * (double(room) / double(bytes)), double(room / 2));
        if (predicted > double(lines + lines / 2)) {
            try {
                m_lineStarts.Reserve(std::size_t(predicted) + 1);
                return;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    m_lineStarts.ReserveMore(1);
}

void TDocument::RollBack(std::size_t bytes, std::size_t units, std::size_t stretches, TCharPos stretchLength,
                         std::size_t lines)
{
    m_bytes.Truncate(bytes);
    m_units.Truncate(units);
    m_stretches.resize(stretches);
    if (stretches > 0)
        m_stretches.back().Length = stretchLength;
    m_lineStarts.Truncate(lines);
    m_runs.Truncate(TCharPos(bytes));
}

const TDocument::TDecodedStretch* TDocument::StretchAt(TCharPos pos) const
{
    const auto after = std::upper_bound(m_stretches.begin(), m_stretches.end(), pos,
                                        [](TCharPos p, const TDecodedStretch& s) { return p < s.Start; });
    if (after == m_stretches.begin())
        return nullptr;
    const TDecodedStretch& stretch = *(after - 1);
    return pos < stretch.Start + stretch.Length ? &stretch : nullptr;
}

char16_t TDocument::CharAt(TCharPos pos) const
{
    Q_ASSERT(pos >= 0 && pos < Length());
    const auto byte = static_cast<unsigned char>(m_bytes[std::size_t(pos)]);
    if (byte < 0x80)
        return byte;
    if (const TDecodedStretch* stretch = StretchAt(pos))
        return m_units[stretch->Offset + std::size_t(pos - stretch->Start)];
    return HighHalf(AttributesAt(pos).Charset)[byte - 0x80];
}

std::u16string TDocument::Text(TCharPos start, TCharPos length) const
{
    const std::string_view bytes = Bytes(start, length);
    start = std::clamp<TCharPos>(start, 0, Length());
    const TCharPos end = start + TCharPos(bytes.size());
    std::u16string text(bytes.size(), u'\0');
    if (bytes.empty())
        return text;
    // Bytes through the code page of each run's character set; ASCII as it is.
    for (std::size_t run = m_runs.RunIndexAt(start); run < m_runs.RunCount() && m_runs.RunStart(run) < end; ++run) {
        const TCharPos from = std::max(start, m_runs.RunStart(run));
        const TCharPos to = std::min(end, m_runs.RunStop(run));
        const std::array<char16_t, 128>* high = nullptr;
        for (TCharPos pos = from; pos < to; ++pos) {
            const auto byte = static_cast<unsigned char>(m_bytes[std::size_t(pos)]);
            if (byte < 0x80) {
                text[std::size_t(pos - start)] = byte;
            } else {
                if (high == nullptr)
                    high = &HighHalf(m_runs.RunAttributes(run).Charset);
                text[std::size_t(pos - start)] = (*high)[byte - 0x80];
            }
        }
    }
    // The decoded stretches in the range, as they were decoded.
    auto stretch = std::upper_bound(m_stretches.begin(), m_stretches.end(), start,
                                    [](TCharPos p, const TDecodedStretch& s) { return p < s.Start; });
    if (stretch != m_stretches.begin())
        --stretch;
    for (; stretch != m_stretches.end() && stretch->Start < end; ++stretch) {
        const TCharPos from = std::max(start, stretch->Start);
        const TCharPos to = std::min(end, stretch->Start + stretch->Length);
        if (from < to)
            std::copy_n(m_units.Data() + stretch->Offset + std::size_t(from - stretch->Start),
                        std::size_t(to - from), text.begin() + std::ptrdiff_t(from - start));
    }
    return text;
}

TLineNo TDocument::LineOf(TCharPos pos) const
{
    Q_ASSERT(pos >= 0 && pos <= Length());
    return TLineNo(std::int64_t(m_lineStarts.CountUpTo(pos))) - 1;
}

TCharPos TDocument::LineEnd(TLineNo line) const
{
    Q_ASSERT(line >= 0 && line < LineCount());
    if (line + 1 >= LineCount())
        return Length();
    TCharPos end = m_lineStarts[std::size_t(line + 1)] - 1;  // the LF
    if (end > LineStart(line) && m_bytes[std::size_t(end - 1)] == '\r')
        --end;
    return end;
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
    if (AllAscii(needle)) {
        // ASCII is its own byte everywhere, and no other character is.
        std::string narrow(needle.begin(), needle.end());
        const auto* haystack = reinterpret_cast<const std::uint8_t*>(m_bytes.Data() + start.Value());
        const std::size_t found = TwoWayFind(haystack, std::size_t(length),
                                             reinterpret_cast<const std::uint8_t*>(narrow.data()), narrow.size());
        return found == kNotFound ? -1 : start + TCharPos(found);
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
    // ASCII is its own byte everywhere, and no other character is.
    const char* data = m_bytes.Data();
    const void* found = Length() > 0 ? ::memrchr(data, c, std::size_t(Length())) : nullptr;  // no buffer when empty
    return found == nullptr ? -1 : TCharPos(static_cast<const char*>(found) - data);
}

bool TDocument::RecolourAsciiRange(char lo, char hi, TColor from, TColor to)
{
    Q_ASSERT(lo >= 0 && lo <= hi);
    if (Length() == 0)
        return false;
    // ASCII is its own byte everywhere, and no other character is.
    const auto feed = [&] {
        return TByteRangeFeed(m_bytes.Data(), m_bytes.Size(), 0, static_cast<unsigned char>(lo),
                              static_cast<unsigned char>(hi - lo));
    };
    bool changed = false;
    try {
        TByteRangeFeed stretches = feed();
        changed = m_runs.RecolourRanges(stretches, from, to);
    } catch (const std::length_error&) {
        // The palette has no room for the marked sets: the stretches go to Change, which
        // makes room by compacting it.
        TPodBuffer<TCharRange>& ranges = m_ranges;
        ranges.Truncate(0);
        TByteRangeFeed stretches = feed();
        std::array<TCharRange, TRangeFeed::kLeastRoom> batch;
        for (std::size_t got; (got = stretches.Next(batch.data(), batch.size())) > 0;)
            ranges.Append(batch.data(), got);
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
    if (m_lineStarts.Empty() || m_lineStarts[0] != 0)
        return "line index does not start with 0";
    std::size_t line = 1;
    const char* data = m_bytes.Data();
    const char* end = data + m_bytes.Size();
    for (const char* p = data; p != nullptr && p < end;) {
        p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (p == nullptr)
            break;
        ++p;
        if (line >= m_lineStarts.Size() || m_lineStarts[line] != TCharPos(p - data))
            return "line index misses the line after position " + std::to_string(p - data - 1);
        ++line;
    }
    if (line != m_lineStarts.Size())
        return "line index holds starts that follow no LF";
    if (m_runs.Length() != Length())
        return "attribute runs do not cover the text";
    const std::string runs = m_runs.CheckInvariants();
    if (!runs.empty())
        return runs;
    std::size_t units = 0;
    for (std::size_t i = 0; i < m_stretches.size(); ++i) {
        const TDecodedStretch& s = m_stretches[i];
        if (s.Length <= 0 || s.Start < 0 || s.Start + s.Length > Length())
            return "decoded stretch outside the text";
        if (i > 0 && s.Start < m_stretches[i - 1].Start + m_stretches[i - 1].Length)
            return "decoded stretches overlap or are out of order";
        if (s.Offset != units)
            return "decoded stretch does not own its units in order";
        units += std::size_t(s.Length);
        for (TCharPos k = 0; k < s.Length; ++k) {
            const char16_t unit = m_units[s.Offset + std::size_t(k)];
            if (m_bytes[std::size_t(s.Start + k)] != (unit < 0x80 ? char(unit) : kAboveAscii))
                return "byte of a decoded stretch differs from its unit";
        }
    }
    if (units != m_units.Size())
        return "units that belong to no decoded stretch";
    return {};
}
