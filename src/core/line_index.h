// The line index of a text: where every line starts, in about 4 bytes a line.
#pragma once

#include "pod_buffer.h"
#include "text_position.h"

#include <QtGlobal>

#include <cstdint>

// TLineIndex holds the starts of a text's lines in increasing order, in groups of kGroup
// lines: the start of each group's first line whole, and every line as its offset from that
// start in 32 bits. Reading a start is O(1); finding the line of a position is two binary
// searches. Should one group's lines spread over 4 GiB or more (thousands of lines of a
// megabyte or more each), the index holds every start whole from then on.
// Every change that can fail (std::bad_alloc) leaves the starts as they were.
class TLineIndex {
public:
    TLineIndex() = default;
    TLineIndex(const TLineIndex&) = delete;
    TLineIndex& operator=(const TLineIndex&) = delete;

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    // The starts it holds without allocating.
    std::size_t Capacity() const { return m_wide ? m_starts.Capacity() : m_offsets.Capacity(); }
    TCharPos operator[](std::size_t line) const
    {
        Q_ASSERT(line < m_size);
        if (m_wide)
            return m_starts[line];
        return m_bases[line >> kShift] + TCharPos(m_offsets[line]);
    }
    // The number of starts at or before pos (the line of pos is that less one).
    std::size_t CountUpTo(TCharPos pos) const;

    // Adds the start of the next line, after every start held.
    void PushBack(TCharPos start)
    {
        if (!m_wide && (m_size & kMask) != 0) {
            const TCharPos offset = start - m_bases[m_size >> kShift];
            if (offset <= TCharPos(std::int64_t(UINT32_MAX))) {
                m_offsets.PushBack(std::uint32_t(offset.Value()));
                ++m_size;
                return;
            }
        }
        PushBackSlowly(start);
    }
    // The same, only where that needs no memory: false, with nothing added, where it would.
    bool TryPushBack(TCharPos start)
    {
        if (m_wide || (m_size & kMask) == 0 || m_offsets.Size() == m_offsets.Capacity())
            return false;
        const TCharPos offset = start - m_bases[m_size >> kShift];
        if (offset > TCharPos(std::int64_t(UINT32_MAX)))
            return false;
        m_offsets.PushBack(std::uint32_t(offset.Value()));
        ++m_size;
        return true;
    }
    void Reserve(std::size_t lines);
    void ReserveMore(std::size_t lines);
    void Truncate(std::size_t lines) noexcept;
    void ShrinkToFit() noexcept;
    void Release() noexcept;

private:
    static constexpr int kShift = 12;
    static constexpr std::size_t kGroup = std::size_t(1) << kShift;
    static constexpr std::size_t kMask = kGroup - 1;
    void PushBackSlowly(TCharPos start);
    void Widen();

    TPodBuffer<TCharPos> m_bases;         // the start of each group's first line
    TPodBuffer<std::uint32_t> m_offsets;  // each line's start less its group's base
    TPodBuffer<TCharPos> m_starts;        // every start whole, once the index is wide
    std::size_t m_size = 0;
    bool m_wide = false;
};
