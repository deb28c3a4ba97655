// The line index of a stored text: where every line starts, in well under a byte a line.
#pragma once

#include "pod_buffer.h"
#include "text_position.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <string>

// Where a line starts: the offset of its first stored byte and its position.
struct TLineMark {
    std::uint64_t Byte = 0;
    TCharPos Pos = 0;
    bool operator==(const TLineMark&) const = default;
};

// The stored bytes an index was made from, and how many positions a line's bytes come to.
struct TStoredText {
    TStoredText(const char* bytes = nullptr) : Bytes(bytes) {}
    TStoredText(const char* bytes, std::uint64_t (*units)(const void*, std::uint64_t, std::uint64_t),
                const void* owner)
        : Bytes(bytes), Units(units), Owner(owner)
    {}
    // The positions of the stored bytes [from, to) of one line (no LF among them).
    std::uint64_t UnitsOf(std::uint64_t from, std::uint64_t to) const
    {
        return Units != nullptr ? Units(Owner, from, to) : to - from;
    }
    const char* Bytes;
    std::uint64_t (*Units)(const void*, std::uint64_t, std::uint64_t) = nullptr;  // null: one a byte
    const void* Owner = nullptr;
};

// TLineIndex holds the line starts of a stored text whose every line break is one stored LF
// standing for a CR LF break (two positions) or, where noted as bare, for an LF alone (one
// position). Lines come in strides of kStride: each stride keeps the mark of its first line;
// a stride whose lines spread over more than kScanLimit bytes keeps every line's mark (in
// 4 bytes a line as steps from its start, or whole when it spreads wider still), the others
// are found by a scan for their LFs from the stride's start (at most kScanLimit bytes). The last stride, still filling, keeps its marks apart. A two-line cache makes a
// walk over the lines in order one scan, not a scan per line. The lookups take the stored
// bytes, which the index does not own; they must be the bytes the marks were made from.
// Every change that can fail (std::bad_alloc) leaves the index as it was.
class TLineIndex {
public:
    static constexpr std::size_t kStride = 64;
    // A stride whose lines spread over at most kScanLimit bytes is scanned; over at most
    // kCompactLimit, its marks are kept as 16-bit steps from its start; beyond, whole.
    static constexpr std::uint64_t kScanLimit = 2 * 1024;
    static constexpr std::uint64_t kCompactLimit = 32 * 1024;

    TLineIndex() = default;
    TLineIndex(const TLineIndex&) = delete;
    TLineIndex& operator=(const TLineIndex&) = delete;

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    // The mark of line (< Size()).
    TLineMark Mark(std::size_t line, const TStoredText& text) const;
    // The mark of the last line, O(1).
    TLineMark Last() const
    {
        Q_ASSERT(m_size > 0);
        return m_open[(m_size - 1) % kStride];
    }
    // The number of line starts at or before pos (the line of pos is that less one); mark,
    // when given, gets that line's mark. pos must not lie before the first start.
    std::size_t CountUpTo(TCharPos pos, const TStoredText& text, TLineMark* mark = nullptr) const;
    // The same for the line that holds the stored byte at offset byte.
    std::size_t CountUpToByte(std::uint64_t byte, const TStoredText& text, TLineMark* mark = nullptr) const;
    // Whether the break whose LF is the stored byte lf is bare (an LF alone).
    bool IsBare(std::uint64_t lf) const;
    // The bare breaks whose LF lies in [from, to).
    std::size_t BareIn(std::uint64_t from, std::uint64_t to) const;
    const TPodBuffer<std::uint64_t>& BareBreaks() const { return m_bare; }

    // Adds the start of the next line, after every start held; bare: the break before it
    // is an LF alone. The first start ever added is that of the first line.
    void PushBack(TLineMark mark, bool bare)
    {
        const std::size_t j = m_size % kStride;
        if (j != 0 && !bare) {
            m_open[j] = mark;
            ++m_size;
            return;
        }
        PushBackSlowly(mark, bare);
    }
    // The same for a CR LF break, only where that needs no memory: false, with nothing
    // added, where it would.
    bool TryPushBack(TLineMark mark)
    {
        const std::size_t j = m_size % kStride;
        if (j == 0)
            return false;
        m_open[j] = mark;
        ++m_size;
        return true;
    }
    void Reserve(std::size_t lines);
    // Keeps the first lines (at least one); bytes are still those the marks were made from.
    void Truncate(std::size_t lines, const TStoredText& text) noexcept;
    void ShrinkToFit() noexcept;
    void Release() noexcept;
    // The memory it holds, in bytes.
    std::size_t HeldBytes() const;
    // Empty when the index holds exactly the line starts of the stored bytes [0, size) with
    // a first position of 0, else what is wrong.
    std::string CheckInvariants(const TStoredText& text, std::size_t size) const;

private:
    static constexpr std::uint64_t kNoDetail = ~std::uint64_t(0);
    static constexpr std::uint64_t kCompact = std::uint64_t(1) << 62;  // Detail indexes m_compact
    struct TStride {
        std::uint64_t Byte;
        TCharPos Pos;
        std::uint64_t Detail;  // where its marks start in m_detail (or with kCompact, m_compact), or kNoDetail
    };
    void PushBackSlowly(TLineMark mark, bool bare);
    // The mark of the line after the one at, whose break's LF is the stored byte lf.
    TLineMark After(TLineMark at, const char* lf, const TStoredText& text) const
    {
        const auto lfAt = std::uint64_t(lf - text.Bytes);
        return {lfAt + 1, at.Pos + TCharPos(std::int64_t(text.UnitsOf(at.Byte, lfAt))) + (IsBare(lfAt) ? 1 : 2)};
    }
    template <typename TKey>
    std::size_t CountUpToKey(TKey key, const TStoredText& text, TLineMark* mark) const;

    TPodBuffer<TStride> m_strides;  // one for every kStride lines, the last still filling
    // The marks of the stride s in a form to search, or null for a stride that is scanned.
    const TLineMark* MarksOf(std::size_t s, std::array<TLineMark, kStride>& scratch) const;
    TPodBuffer<TLineMark> m_detail;           // every mark of the strides that spread wide
    TPodBuffer<std::uint32_t> m_compact;      // of the others kept: each line's byte and position steps
    TPodBuffer<std::uint64_t> m_bare;         // the LFs of the bare breaks, in order
    std::array<TLineMark, kStride> m_open{};  // the marks of the last stride
    std::size_t m_size = 0;
    struct TCache {
        std::size_t Line = ~std::size_t(0);
        TLineMark Mark;
    };
    // The last two lines found by a scan: a walk that asks for a line and the next in turn
    // scans each once.
    mutable std::array<TCache, 2> m_cache{};
    void Remember(std::size_t line, TLineMark mark) const
    {
        if (m_cache[0].Line == line)
            return;
        m_cache[1] = m_cache[0];
        m_cache[0] = {line, mark};
    }
};
