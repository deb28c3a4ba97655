// TCharPos and TLineNo: a character position and a line number, which the compiler keeps apart.
#pragma once

#include <QDebug>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

// The two are kept apart as klogg keeps its line numbers and offsets: each is a class of
// its own that any integer becomes implicitly (so literals, sizes and loop counters mix
// freely) but that becomes an integer only explicitly (Value(), or a cast such as
// std::size_t(pos)). Neither is an integer, so neither converts into the other: a
// character position passed for a line number, or the other way round, does not compile.

// A character position in the text, or a count of characters (a length, a distance): each
// CR LF counts two.
class TCharPos {
public:
    constexpr TCharPos() = default;
    template <typename I>
    requires std::is_integral_v<I>
    constexpr TCharPos(I value) : m_value(std::int64_t(value)) {}

    constexpr std::int64_t Value() const { return m_value; }
    template <typename T>
    requires std::is_arithmetic_v<T>
    constexpr explicit operator T() const { return T(m_value); }

    constexpr TCharPos& operator++()
    {
        ++m_value;
        return *this;
    }
    constexpr TCharPos& operator--()
    {
        --m_value;
        return *this;
    }
    constexpr TCharPos operator++(int) { return TCharPos(m_value++); }
    constexpr TCharPos operator--(int) { return TCharPos(m_value--); }
    constexpr TCharPos& operator+=(TCharPos other)
    {
        m_value += other.m_value;
        return *this;
    }
    constexpr TCharPos& operator-=(TCharPos other)
    {
        m_value -= other.m_value;
        return *this;
    }
    constexpr TCharPos& operator*=(TCharPos other)
    {
        m_value *= other.m_value;
        return *this;
    }
    constexpr TCharPos& operator/=(TCharPos other)
    {
        m_value /= other.m_value;
        return *this;
    }
    constexpr TCharPos operator-() const { return TCharPos(-m_value); }

    friend constexpr TCharPos operator+(TCharPos a, TCharPos b) { return TCharPos(a.m_value + b.m_value); }
    friend constexpr TCharPos operator-(TCharPos a, TCharPos b) { return TCharPos(a.m_value - b.m_value); }
    friend constexpr TCharPos operator*(TCharPos a, TCharPos b) { return TCharPos(a.m_value * b.m_value); }
    friend constexpr TCharPos operator/(TCharPos a, TCharPos b) { return TCharPos(a.m_value / b.m_value); }
    friend constexpr TCharPos operator%(TCharPos a, TCharPos b) { return TCharPos(a.m_value % b.m_value); }
    friend constexpr bool operator==(TCharPos, TCharPos) = default;
    friend constexpr std::strong_ordering operator<=>(TCharPos, TCharPos) = default;

    friend QDebug operator<<(QDebug debug, TCharPos pos) { return debug << pos.m_value; }

private:
    std::int64_t m_value = 0;
};

// A zero-based line number. Its arithmetic is that of numbers in a sequence: a number plus
// or minus a count of lines is a number, the difference of two numbers is a count, and two
// numbers are never added. A line count (TDocument::LineCount) is the number one past the
// last line.
class TLineNo {
public:
    constexpr TLineNo() = default;
    template <typename I>
    requires std::is_integral_v<I>
    constexpr TLineNo(I value) : m_value(std::int64_t(value)) {}

    constexpr std::int64_t Value() const { return m_value; }
    template <typename T>
    requires std::is_arithmetic_v<T>
    constexpr explicit operator T() const { return T(m_value); }

    constexpr TLineNo& operator++()
    {
        ++m_value;
        return *this;
    }
    constexpr TLineNo& operator--()
    {
        --m_value;
        return *this;
    }
    constexpr TLineNo operator++(int) { return TLineNo(m_value++); }
    constexpr TLineNo operator--(int) { return TLineNo(m_value--); }
    constexpr TLineNo& operator+=(std::int64_t lines)
    {
        m_value += lines;
        return *this;
    }
    constexpr TLineNo& operator-=(std::int64_t lines)
    {
        m_value -= lines;
        return *this;
    }

    friend constexpr TLineNo operator+(TLineNo line, std::int64_t lines) { return TLineNo(line.m_value + lines); }
    friend constexpr TLineNo operator+(std::int64_t lines, TLineNo line) { return TLineNo(line.m_value + lines); }
    friend constexpr TLineNo operator-(TLineNo line, std::int64_t lines) { return TLineNo(line.m_value - lines); }
    friend constexpr std::int64_t operator-(TLineNo a, TLineNo b) { return a.m_value - b.m_value; }
    friend constexpr bool operator==(TLineNo, TLineNo) = default;
    friend constexpr std::strong_ordering operator<=>(TLineNo, TLineNo) = default;

    friend QDebug operator<<(QDebug debug, TLineNo line) { return debug << line.m_value; }

private:
    std::int64_t m_value = 0;
};

template <>
struct std::hash<TCharPos> {
    std::size_t operator()(TCharPos pos) const noexcept { return std::hash<std::int64_t>()(pos.Value()); }
};

template <>
struct std::hash<TLineNo> {
    std::size_t operator()(TLineNo line) const noexcept { return std::hash<std::int64_t>()(line.Value()); }
};

// What keeps the two apart.
static_assert(!std::is_convertible_v<TCharPos, TLineNo> && !std::is_convertible_v<TLineNo, TCharPos>);
static_assert(!std::is_convertible_v<TCharPos, std::int64_t> && !std::is_convertible_v<TLineNo, std::int64_t>);
static_assert(std::is_same_v<decltype(TLineNo() - TLineNo()), std::int64_t>);
static_assert(std::is_same_v<decltype(TLineNo() + 1), TLineNo>);
