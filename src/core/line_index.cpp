// The line index: strides of line starts, scanned within or detailed.
#include "line_index.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives null when [from, to) holds no LF, and After cannot work from null. Callers therefore pass
// the start of the following stride as the bound: the byte before it is an LF, so a scan from any
// line of the stride finds one.
const char* NextLf(const TStoredText& text, std::uint64_t from, std::uint64_t to)
{
    return static_cast<const char*>(std::memchr(text.Bytes + from, '\n', std::size_t(to - from)));
}

// The second argument only picks the overload: CountUpToKey passes an empty key of its own type
// and gets back the position or the byte offset to compare.
std::uint64_t KeyOf(const TLineMark& mark, TCharPos)
{
    return std::uint64_t(mark.Pos.Value());
}
std::uint64_t KeyOf(const TLineMark& mark, std::uint64_t)
{
    return mark.Byte;
}
std::uint64_t KeyValue(TCharPos pos)
{
    return std::uint64_t(pos.Value());
}
std::uint64_t KeyValue(std::uint64_t byte)
{
    return byte;
}

}  // namespace

// Binary search works because PushBackSlowly appends the LF offsets in rising order and Truncate
// cuts only from the end.
bool TLineIndex::IsBare(std::uint64_t lf) const
{
    return !m_bare.Empty() && std::binary_search(m_bare.begin(), m_bare.end(), lf);
}

// The difference of two lower bounds makes the range half-open: with bare LFs at 5, 9 and 20, [5,
// 20) counts 2.
std::size_t TLineIndex::BareIn(std::uint64_t from, std::uint64_t to) const
{
    if (m_bare.Empty() || from >= to)
        return 0;
    return std::size_t(std::lower_bound(m_bare.begin(), m_bare.end(), to)
                       - std::lower_bound(m_bare.begin(), m_bare.end(), from));
}

// The result may point into scratch, m_open or m_detail, so it is good only while scratch lives
// and the index is unchanged.
const TLineMark* TLineIndex::MarksOf(std::size_t s, std::array<TLineMark, kStride>& scratch) const
{
    // The last stride must be tested first: its Detail is kNoDetail too, but its marks are in
    // m_open and no stride follows to bound a scan.
    if (s + 1 == m_strides.Size())
        return m_open.data();
    const TStride& stride = m_strides[s];
    // kNoDetail has every bit set, the kCompact bit included, so it has to be ruled out before
    // that bit is tested.
    if (stride.Detail == kNoDetail)
        return nullptr;
    if ((stride.Detail & kCompact) == 0)
        return m_detail.Data() + stride.Detail;
    const std::uint32_t* steps = m_compact.Data() + (stride.Detail & ~kCompact);
    for (std::size_t k = 0; k < kStride; ++k)
        scratch[k] = {stride.Byte + (steps[k] & 0xFFFF), stride.Pos + TCharPos(steps[k] >> 16)};
    return scratch.data();
}

TLineMark TLineIndex::Mark(std::size_t line, const TStoredText& text) const
{
    Q_ASSERT(line < m_size);
    const std::size_t s = line / kStride;
    const std::size_t j = line % kStride;
    if (s + 1 == m_strides.Size())
        return m_open[j];
    const TStride& stride = m_strides[s];
    // Decodes the one step asked for, where MarksOf would unpack all 64.
    if (stride.Detail != kNoDetail && (stride.Detail & kCompact) != 0) {
        const std::uint32_t step = m_compact[std::size_t(stride.Detail & ~kCompact) + j];
        return {stride.Byte + (step & 0xFFFF), stride.Pos + TCharPos(step >> 16)};
    }
    if (stride.Detail != kNoDetail)
        return m_detail[std::size_t(stride.Detail) + j];
    TLineMark at{stride.Byte, stride.Pos};
    std::size_t k = s * kStride;
    for (const TCache& cache : m_cache) {
        if (cache.Line != ~std::size_t(0) && cache.Line / kStride == s && cache.Line <= line && cache.Line > k) {
            at = cache.Mark;
            k = cache.Line;
        }
    }
    const std::uint64_t limit = m_strides[s + 1].Byte;  // the next stride starts after an LF
    for (; k < line; ++k)
        at = After(at, NextLf(text, at.Byte, limit), text);
    // Only lines of scanned strides get here. The method is const yet writes the cache, so lookups
    // on one index from several threads need a lock around them.
    Remember(line, at);
    return at;
}

// Finds the last stride starting at or before the key, then the last such line inside it, by
// binary search where marks are kept and by scan otherwise. With starts at 0, 12 and 30, key 12
// gives 2: the line's index plus one.
template <typename TKey>
std::size_t TLineIndex::CountUpToKey(TKey key, const TStoredText& text, TLineMark* mark) const
{
    Q_ASSERT(m_size > 0);
    const std::uint64_t want = KeyValue(key);
    const auto after = std::upper_bound(m_strides.begin(), m_strides.end(), want,
                                        [](std::uint64_t k, const TStride& s) {
                                            return k < KeyOf(TLineMark{s.Byte, s.Pos}, TKey{});
                                        });
    if (after == m_strides.begin()) {
        if (mark != nullptr)
            *mark = {};
        return 0;
    }
    const auto s = std::size_t(after - m_strides.begin()) - 1;
    const std::size_t first = s * kStride;
    std::array<TLineMark, kStride> scratch;
    // Left null for a compact stride, so its steps are searched in place instead of being unpacked
    // into scratch. MarksOf itself gives null for a scanned one.
    const TLineMark* marks = s + 1 == m_strides.Size() || (m_strides[s].Detail & kCompact) == 0
            || m_strides[s].Detail == kNoDetail
        ? MarksOf(s, scratch)
        : nullptr;
    const std::size_t count = s + 1 == m_strides.Size() ? m_size - first : kStride;
    if (marks == nullptr && m_strides[s].Detail != kNoDetail) {
        // Compact steps, searched as they are kept.
        const TStride& stride = m_strides[s];
        const std::uint32_t* steps = m_compact.Data() + (stride.Detail & ~kCompact);
        const auto markOf = [&stride](std::uint32_t step) {
            return TLineMark{stride.Byte + (step & 0xFFFF), stride.Pos + TCharPos(step >> 16)};
        };
        const auto in = std::upper_bound(steps, steps + count, want, [&markOf](std::uint64_t k, std::uint32_t step) {
            return k < KeyOf(markOf(step), TKey{});
        });
        // in - 1 is never before the beginning: the first step is zero, and the stride's start is
        // already known not to exceed the key.
        if (mark != nullptr)
            *mark = markOf(*(in - 1));
        return first + std::size_t(in - steps);
    }
    if (marks != nullptr) {
        const auto in = std::upper_bound(marks, marks + count, want,
                                         [](std::uint64_t k, const TLineMark& m) { return k < KeyOf(m, TKey{}); });
        if (mark != nullptr)
            *mark = *(in - 1);
        return first + std::size_t(in - marks);
    }
    TLineMark at{m_strides[s].Byte, m_strides[s].Pos};
    std::size_t k = first;
    // A remembered line may serve as the start only if it is not past the key, since the walk goes
    // forward only.
    for (const TCache& cache : m_cache) {
        if (cache.Line != ~std::size_t(0) && cache.Line / kStride == s && KeyOf(cache.Mark, TKey{}) <= want
            && cache.Line > k) {
            at = cache.Mark;
            k = cache.Line;
        }
    }
    const std::uint64_t limit = m_strides[s + 1].Byte;
    // Stops at the stride's last line without looking further: the next stride is known to start
    // after the key.
    for (; k + 1 < first + kStride; ++k) {
        const TLineMark next = After(at, NextLf(text, at.Byte, limit), text);
        if (KeyOf(next, TKey{}) > want)
            break;
        at = next;
    }
    Remember(k, at);
    if (mark != nullptr)
        *mark = at;
    return k + 1;
}

std::size_t TLineIndex::CountUpTo(TCharPos pos, const TStoredText& text, TLineMark* mark) const
{
    // The key is compared unsigned, where a negative position would become a huge value and match
    // the last line.
    if (pos < 0) {
        if (mark != nullptr)
            *mark = {};
        return 0;
    }
    return CountUpToKey(pos, text, mark);
}

// An LF belongs to the line it ends, because the next start is one byte after it.
std::size_t TLineIndex::CountUpToByte(std::uint64_t byte, const TStoredText& text, TLineMark* mark) const
{
    return CountUpToKey(byte, text, mark);
}

// Reached when a stride begins or the break is bare. A new stride first closes the full one, whose
// 64 marks are still in m_open, and picks the form they are kept in.
void TLineIndex::PushBackSlowly(TLineMark mark, bool bare)
{
    const std::size_t j = m_size % kStride;
    // Everything that may allocate first, so that a failure changes nothing.
    bool detail = false;
    bool compact = false;
    if (j == 0) {
        if (m_strides.Size() == m_strides.Capacity())
            m_strides.ReserveMore(1);
        // Measured from first start to last start, so the length of the last line does not count.
        // Lines of 20 bytes spread over 63 * 20 = 1260 and are scanned; lines of 80 spread over
        // 5040 and are kept as steps.
        const std::uint64_t span = m_size > 0 ? m_open[kStride - 1].Byte - m_open[0].Byte : 0;
        detail = span > kCompactLimit;
        compact = span > kScanLimit && !detail;
        if (detail)
            m_detail.ReserveMore(kStride);
        if (compact)
            m_compact.ReserveMore(kStride);
    }
    // The first line has no break before it, so bare is ignored there.
    if (bare && m_size > 0 && m_bare.Size() == m_bare.Capacity())
        m_bare.ReserveMore(1);
    if (j == 0) {
        if (m_size > 0) {
            TStride& closed = m_strides.Data()[m_strides.Size() - 1];
            if (detail) {
                closed.Detail = m_detail.Size();
                m_detail.Append(m_open.data(), kStride);  // room made above
            } else if (compact) {
                // Steps of at most kCompactLimit bytes, and of as many positions and the
                // CRs of the breaks: both fit in 16 bits.
                const std::size_t at = m_compact.Size();
                closed.Detail = at | kCompact;
                m_compact.Resize(at + kStride);  // room made above
                std::uint32_t* steps = m_compact.Data() + at;
                const TLineMark first = m_open[0];
                for (std::size_t k = 0; k < kStride; ++k)
                    steps[k] = std::uint32_t(m_open[k].Byte - first.Byte)
                        | std::uint32_t((m_open[k].Pos - first.Pos).Value()) << 16;
            }
        }
        // Comes after the closing above, which finds the full stride as the last element.
        m_strides.PushBack({mark.Byte, mark.Pos, kNoDetail});
    }
    // A line starts right after its LF, hence the minus one.
    if (bare && m_size > 0)
        m_bare.PushBack(mark.Byte - 1);
    // Overwrites the old stride's mark in slot 0, so those marks must have been stored by now.
    m_open[j] = mark;
    ++m_size;
}

void TLineIndex::Reserve(std::size_t lines)
{
    // Makes room for strides only; how many marks will be kept depends on how far the lines
    // spread.
    m_strides.Reserve(lines / kStride + 1);
}

void TLineIndex::Truncate(std::size_t lines, const TStoredText& text) noexcept
{
    Q_ASSERT(lines > 0);
    if (lines >= m_size)
        return;
    // Rounds up: 64 lines need one stride, 65 need two.
    const std::size_t strides = (lines + kStride - 1) / kStride;
    const bool wasOpen = strides == m_strides.Size();
    const std::size_t s = strides - 1;
    const std::size_t first = s * kStride;
    // The cut falls in a closed stride, which becomes the open one again, so all its marks go back
    // into m_open. The rescan needs the next stride's start and the bare breaks, which is why both
    // are cut only afterwards.
    if (!wasOpen) {
        TStride& last = m_strides.Data()[s];
        std::array<TLineMark, kStride> scratch;
        if (const TLineMark* marks = MarksOf(s, scratch)) {
            std::copy_n(marks, kStride, m_open.begin());
        } else {
            // Its marks again, from its start: a scan of at most kScanLimit bytes.
            const std::uint64_t limit = m_strides[s + 1].Byte;
            m_open[0] = {last.Byte, last.Pos};
            for (std::size_t k = 1; k < kStride; ++k)
                m_open[k] = After(m_open[k - 1], NextLf(text, m_open[k - 1].Byte, limit), text);
        }
        // The marks kept for it and the strides after it go: they were kept in order.
        std::size_t detail = m_detail.Size();
        std::size_t compact = m_compact.Size();
        // Runs from the last stride down to s, so the offset left standing in each store is the
        // lowest, that of the earliest stride dropped.
        for (std::size_t t = m_strides.Size(); t-- > s;) {
            const std::uint64_t d = m_strides[t].Detail;
            if (d != kNoDetail && (d & kCompact) != 0)
                compact = std::size_t(d & ~kCompact);
            else if (d != kNoDetail)
                detail = std::size_t(d);
        }
        m_detail.Truncate(detail);
        m_compact.Truncate(compact);
        // An open stride keeps no marks outside m_open; its form is chosen anew when it fills.
        last.Detail = kNoDetail;
        m_strides.Truncate(strides);
    }
    m_size = lines;
    // The bare breaks before the last line kept start stay.
    const std::uint64_t lastStart = m_open[lines - 1 - first].Byte;
    // With the last line starting at 100, a bare LF at 99 stays and one at 120 goes.
    m_bare.Truncate(std::size_t(std::lower_bound(m_bare.begin(), m_bare.end(), lastStart) - m_bare.begin()));
    // Lines added later may start elsewhere under the same numbers. Remembered lines below the cut
    // keep their marks, as nothing before them changed.
    for (TCache& cache : m_cache) {
        if (cache.Line != ~std::size_t(0) && cache.Line >= lines)
            cache = {};
    }
}

void TLineIndex::ShrinkToFit() noexcept
{
    m_strides.ShrinkToFit();
    m_detail.ShrinkToFit();
    m_compact.ShrinkToFit();
    m_bare.ShrinkToFit();
}

void TLineIndex::Release() noexcept
{
    m_strides.Release();
    m_detail.Release();
    m_compact.Release();
    m_bare.Release();
    m_size = 0;
    // Remembered marks would otherwise answer for the next text. m_open can stay, since with
    // m_size at 0 none of it counts.
    m_cache = {};
}

std::size_t TLineIndex::HeldBytes() const
{
    return m_strides.Capacity() * sizeof(TStride) + m_detail.Capacity() * sizeof(TLineMark)
        + m_compact.Capacity() * sizeof(std::uint32_t) + m_bare.Capacity() * sizeof(std::uint64_t) + sizeof(*this);
}

std::string TLineIndex::CheckInvariants(const TStoredText& text, std::size_t size) const
{
    if (m_size == 0)
        return "line index is empty";
    if (Mark(0, text) != TLineMark{})
        return "line index does not start at 0";
    if (m_strides.Size() != (m_size + kStride - 1) / kStride)
        return "line index has a stride too many or too few";
    if (!std::is_sorted(m_bare.begin(), m_bare.end())
        || std::adjacent_find(m_bare.begin(), m_bare.end()) != m_bare.end())
        return "bare breaks out of order";
    for (std::uint64_t lf : m_bare) {
        if (lf >= size || text.Bytes[lf] != '\n')
            return "bare break that is no LF";
    }
    std::size_t detailed = 0;
    std::size_t compacted = 0;
    // Works out again the form and offset of each closed stride. Marks are appended in stride
    // order, so the third stride kept whole must start at 2 * 64 = 128 in m_detail.
    for (std::size_t t = 0; t + 1 < m_strides.Size(); ++t) {
        const TStride& stride = m_strides[t];
        const std::uint64_t span = Mark(t * kStride + kStride - 1, text).Byte - stride.Byte;
        const std::uint64_t want = span > kCompactLimit ? detailed * kStride
            : span > kScanLimit                         ? compacted * kStride | kCompact
                                                        : kNoDetail;
        if (stride.Detail != want)
            return "stride " + std::to_string(t) + " keeps its marks in a form its spread does not call for";
        detailed += span > kCompactLimit ? 1 : 0;
        compacted += span > kScanLimit && span <= kCompactLimit ? 1 : 0;
    }
    if (m_detail.Size() != detailed * kStride || m_compact.Size() != compacted * kStride
        || m_strides.Back().Detail != kNoDetail)
        return "line index holds marks of no stride";
    // Walks the text LF by LF, independently of the strides, and compares each start with Mark and
    // with both lookups.
    TLineMark want{};
    std::size_t line = 0;
    for (;;) {
        const TLineMark got = Mark(line, text);
        if (got != want)
            return "line index misses the line after byte " + std::to_string(want.Byte);
        if (line % kStride == 0
            && (m_strides[line / kStride].Byte != want.Byte || m_strides[line / kStride].Pos != want.Pos))
            return "stride start differs from its first line";
        TLineMark found;
        if (CountUpTo(want.Pos, text, &found) != line + 1 || found != want
            || CountUpToByte(want.Byte, text) != line + 1)
            return "line of the start of line " + std::to_string(line) + " is wrong";
        ++line;
        // A text ending in an LF has an empty last line starting at size, where there is nothing
        // left to search: "a\nb\n" has starts at 0, 2 and 4.
        const auto* lf = want.Byte < size
            ? static_cast<const char*>(std::memchr(text.Bytes + want.Byte, '\n', std::size_t(size - want.Byte)))
            : nullptr;
        if (lf == nullptr)
            break;
        want = After(want, lf, text);
        // Must come before the next round, because Mark requires a line below m_size.
        if (line >= m_size)
            return "line index misses the line after byte " + std::to_string(want.Byte - 1);
    }
    if (line != m_size)
        return "line index holds starts that follow no LF";
    return {};
}
