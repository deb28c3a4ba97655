// The line index: groups of 32-bit offsets, or every start whole.
#include "line_index.h"

#include <algorithm>

std::size_t TLineIndex::CountUpTo(TCharPos pos) const
{
    if (m_wide)
        return std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), pos) - m_starts.begin());
    const auto group = std::size_t(std::upper_bound(m_bases.begin(), m_bases.end(), pos) - m_bases.begin());
    if (group == 0)
        return 0;
    const std::size_t first = (group - 1) << kShift;
    const std::size_t last = std::min(m_size, first + kGroup);
    const TCharPos offset = pos - m_bases[group - 1];
    if (offset > TCharPos(std::int64_t(UINT32_MAX)))
        return last;
    const std::uint32_t* offsets = m_offsets.begin();
    return std::size_t(std::upper_bound(offsets + first, offsets + last, std::uint32_t(offset.Value())) - offsets);
}

// The first line of a group, or a line too far from its group's base.
void TLineIndex::PushBackSlowly(TCharPos start)
{
    if (!m_wide && (m_size & kMask) == 0) {
        m_offsets.ReserveMore(1);
        m_bases.PushBack(start);  // the only step that may fail after the room is made
        m_offsets.PushBack(0);
        ++m_size;
        return;
    }
    if (!m_wide)
        Widen();
    m_starts.PushBack(start);
    ++m_size;
}

// Every start whole from now on: the same starts, held another way (all or nothing).
void TLineIndex::Widen()
{
    TPodBuffer<TCharPos> starts;
    starts.Reserve(std::max(m_offsets.Capacity(), m_size + 1));
    for (std::size_t line = 0; line < m_size; ++line)
        starts.PushBack((*this)[line]);
    m_starts.Swap(starts);
    m_wide = true;
    m_offsets.Release();
    m_bases.Release();
}

void TLineIndex::Reserve(std::size_t lines)
{
    if (m_wide) {
        m_starts.Reserve(lines);
        return;
    }
    m_bases.Reserve((lines >> kShift) + 1);
    m_offsets.Reserve(lines);
}

void TLineIndex::ReserveMore(std::size_t lines)
{
    if (m_wide)
        m_starts.ReserveMore(lines);
    else
        m_offsets.ReserveMore(lines);
}

void TLineIndex::Truncate(std::size_t lines) noexcept
{
    if (lines >= m_size)
        return;
    m_size = lines;
    m_starts.Truncate(lines);
    m_offsets.Truncate(lines);
    m_bases.Truncate((lines + kMask) >> kShift);
}

void TLineIndex::ShrinkToFit() noexcept
{
    m_starts.ShrinkToFit();
    m_offsets.ShrinkToFit();
    m_bases.ShrinkToFit();
}

void TLineIndex::Release() noexcept
{
    m_starts.Release();
    m_offsets.Release();
    m_bases.Release();
    m_size = 0;
    m_wide = false;
}
