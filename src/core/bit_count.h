// Counting the bits of a 64-bit mask, for the byte scans that work a block at a time.
#pragma once

#include <cstdint>

// The bits set. With Hw, inside code built for POPCNT, one instruction; without, no call
// either: for processors that may lack POPCNT std::popcount becomes a library call.
template <bool Hw = false>
[[gnu::always_inline]] inline int BitCount(std::uint64_t x)
{
    if constexpr (Hw) {
        return __builtin_popcountll(x);
    } else {
        x = x - ((x >> 1) & 0x5555555555555555u);
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return int((x * 0x0101010101010101u) >> 56);
    }
}
