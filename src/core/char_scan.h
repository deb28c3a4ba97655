// Finding and counting one UTF-16 unit in text, four units at a time. Loading a file passes
// every character through a few such scans, so they are worth the word trick.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace char_scan {

// A word with the top bit of every 16-bit lane set exactly where the lane equals unit.
inline std::uint64_t MatchLanes(std::uint64_t word, char16_t unit)
{
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull;
    const std::uint64_t x = word ^ (std::uint64_t(unit) * 0x0001000100010001ull);
    return ~(((x & kLow15) + kLow15) | x | kLow15);
}

inline std::uint64_t Word(const char16_t* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

}  // namespace char_scan

// The first position at or after from where text holds unit, or text.size().
inline std::size_t FindUnit(std::u16string_view text, char16_t unit, std::size_t from = 0)
{
    std::size_t i = from;
    for (; i + 4 <= text.size(); i += 4) {
        const std::uint64_t lanes = char_scan::MatchLanes(char_scan::Word(text.data() + i), unit);
        if (lanes != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(lanes)
                                                                       : std::countl_zero(lanes);
            return i + std::size_t(bit / 16);
        }
    }
    for (; i < text.size(); ++i) {
        if (text[i] == unit)
            return i;
    }
    return text.size();
}

// How often text holds unit.
inline std::size_t CountUnit(std::u16string_view text, char16_t unit)
{
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4)
    {
        // One bit per matching lane, at its bottom; the multiply sums the lanes into the top
        // one (no popcount instruction is assumed).
        const std::uint64_t ones = char_scan::MatchLanes(char_scan::Word(text.data() + i), unit) >> 15;
        count += std::size_t((ones * 0x0001000100010001ull) >> 48);
    }
    for (; i < text.size(); ++i)
        count += text[i] == unit;
    return count;
}
