// The two-way string search, with a last-character shift, for bytes and UTF-16 units.
#include "two_way_search.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The start of the maximal suffix of needle under the order (reversed: the opposite one),
// and that suffix's period.
template <typename T>
std::size_t MaximalSuffix(const T* needle, std::size_t m, bool reversed, std::size_t& period)
{
    std::ptrdiff_t start = -1;  // the suffix starts at start + 1
    std::size_t j = 0;
    std::size_t k = 1;
    period = 1;
    while (j + k < m) {
        const T a = needle[j + k];
        const T b = needle[std::size_t(start + std::ptrdiff_t(k))];
        if (reversed ? a > b : a < b) {
            j += k;
            k = 1;
            period = std::size_t(std::ptrdiff_t(j) - start);
        } else if (a == b) {
            if (k != period) {
                ++k;
            } else {
                j += period;
                k = 1;
            }
        } else {
            start = std::ptrdiff_t(j);
            j = std::size_t(start) + 1;
            k = period = 1;
        }
    }
    return std::size_t(start + 1);
}

template <typename T>
std::size_t Search(const T* haystack, std::size_t n, const T* needle, std::size_t m)
{
    if (m == 0 || m > n)
        return kNotFound;
    if (m == 1) {
        const T* found = std::find(haystack, haystack + n, needle[0]);
        return found == haystack + n ? kNotFound : std::size_t(found - haystack);
    }
    // The critical factorisation: needle = left right, with left shorter than the period.
    std::size_t p1 = 0;
    std::size_t p2 = 0;
    const std::size_t s1 = MaximalSuffix(needle, m, false, p1);
    const std::size_t s2 = MaximalSuffix(needle, m, true, p2);
    const std::size_t split = std::max(s1, s2);  // the right part starts here
    std::size_t period = s1 > s2 ? p1 : p2;

    // How far the needle may move when the text's character under its end is c: up to the
    // last earlier place of a character that looks the same in its low byte (m when none).
    std::array<std::size_t, 256> shift;
    shift.fill(m);
    for (std::size_t i = 0; i + 1 < m; ++i)
        shift[std::uint8_t(needle[i])] = m - 1 - i;
    const T last = needle[m - 1];

    const bool periodic = std::equal(needle, needle + split, needle + period);
    if (periodic) {
        // Matched prefix of the needle known at the present place (from the last match).
        std::size_t memory = 0;
        for (std::size_t pos = 0; pos + m <= n;) {
            const T end = haystack[pos + m - 1];
            if (end != last) {
                std::size_t skip = shift[std::uint8_t(end)];
                // A periodic needle whose last period has a character out of place cannot
                // match before the place past that character.
                if (memory != 0 && skip < period)
                    skip = m - period;
                memory = 0;
                pos += skip;
                continue;
            }
            std::size_t i = std::max(split, memory);
            while (i < m - 1 && needle[i] == haystack[pos + i])
                ++i;
            if (i < m - 1) {
                pos += i - split + 1;
                memory = 0;
                continue;
            }
            std::size_t j = split;
            while (j > memory && needle[j - 1] == haystack[pos + j - 1])
                --j;
            if (j <= memory)
                return pos;
            pos += period;
            memory = m - period;
        }
        return kNotFound;
    }
    period = std::max(split, m - split) + 1;
    for (std::size_t pos = 0; pos + m <= n;) {
        const T end = haystack[pos + m - 1];
        if (end != last) {
            pos += shift[std::uint8_t(end)];
            continue;
        }
        std::size_t i = split;
        while (i < m - 1 && needle[i] == haystack[pos + i])
            ++i;
        if (i < m - 1) {
            pos += i - split + 1;
            continue;
        }
        std::size_t j = split;
        while (j > 0 && needle[j - 1] == haystack[pos + j - 1])
            --j;
        if (j == 0)
            return pos;
        pos += period;
    }
    return kNotFound;
}

}  // namespace

std::size_t TwoWayFind(const std::uint8_t* haystack, std::size_t n, const std::uint8_t* needle, std::size_t m)
{
    if (m == 1) {
        const void* found = n == 0 ? nullptr : std::memchr(haystack, needle[0], n);
        return found == nullptr ? kNotFound : std::size_t(static_cast<const std::uint8_t*>(found) - haystack);
    }
    return Search(haystack, n, needle, m);
}

std::size_t TwoWayFind(const char16_t* haystack, std::size_t n, const char16_t* needle, std::size_t m)
{
    return Search(haystack, n, needle, m);
}
