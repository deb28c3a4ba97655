// Finding a string in text in linear time: the two-way algorithm of Crochemore and Perrin.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kNotFound = std::size_t(-1);

// The first position of needle in haystack, or kNotFound (also for an empty needle). Time
// O(n + m) in the worst case and constant extra space; a table of shifts by the text's
// last character under the needle skips most of the text when the needle is long and its
// last character rare. For bytes and for UTF-16 units.
std::size_t TwoWayFind(const std::uint8_t* haystack, std::size_t n, const std::uint8_t* needle, std::size_t m);
std::size_t TwoWayFind(const char16_t* haystack, std::size_t n, const char16_t* needle, std::size_t m);
