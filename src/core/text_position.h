// TCharPos and TLineNo: a character position and a line number, which the compiler keeps apart.
#pragma once

#include <QDebug>

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

// The two are kept apart as klogg keeps its line numbers and offsets: each is one
// instance of TStrongNumber, told apart by its tag, that any integer but bool becomes
// implicitly (so literals, sizes and loop counters mix freely) but that becomes an
// integer only explicitly (Value(), or a cast such as std::size_t(pos)). Neither is an
// integer, so neither converts into the other: a character position passed for a line
// number, or the other way round, does not compile, nor does a flag passed for either.

// The integers a strong number is made from or scaled by: every integral type but bool.
template <typename I>
concept TStrongInteger = std::integral<I> && !std::same_as<std::remove_cv_t<I>, bool>;

// What a strong number is read as explicitly: any arithmetic type but bool, so that
// neither `if (pos)` nor `bool(line)` compiles.
template <typename T>
concept TStrongReadAs = std::is_arithmetic_v<T> && !std::same_as<std::remove_cv_t<T>, bool>;

// What a tag says about its numbers: whether they are also counts of themselves.
// - A counting tag (kCounts = true) names a quantity that serves as both a place and a
//   distance, as character positions and lengths do: two add, their difference is one
//   of them, one is scaled or divided by a plain integer, and one divided by another is
//   a plain integer (how many lengths fit) with a count left over. Two are never
//   multiplied (a position times a position means nothing).
// - An ordinal tag (kCounts = false) names places in a sequence, as line numbers are: a
//   place plus or minus a plain count is a place, the difference of two places is a plain
//   count, and two places are never added, scaled or divided.
template <typename Tag>
concept TStrongTag = std::convertible_to<decltype(Tag::kCounts), bool>;

template <TStrongTag Tag>
class TStrongNumber {
public:
    constexpr TStrongNumber() = default;
    template <TStrongInteger I>
    constexpr TStrongNumber(I value) : m_value(std::int64_t(value))
    {}

    constexpr std::int64_t Value() const { return m_value; }
    template <TStrongReadAs T>
    constexpr explicit operator T() const
    {
        return T(m_value);
    }

    constexpr TStrongNumber& operator++()
    {
        ++m_value;
        return *this;
    }
    constexpr TStrongNumber& operator--()
    {
        --m_value;
        return *this;
    }
    constexpr TStrongNumber operator++(int) { return TStrongNumber(m_value++); }
    constexpr TStrongNumber operator--(int) { return TStrongNumber(m_value--); }

    // An ordinal number moves by a plain integer (never bool, never another number of its
    // kind), and the distance between two of them is a plain integer. These are templates,
    // so an integer is taken as it is rather than made into a number first.
    template <TStrongInteger I>
    requires(!Tag::kCounts) constexpr TStrongNumber& operator+=(I distance)
    {
        m_value += std::int64_t(distance);
        return *this;
    }
    template <TStrongInteger I>
    requires(!Tag::kCounts) constexpr TStrongNumber& operator-=(I distance)
    {
        m_value -= std::int64_t(distance);
        return *this;
    }
    template <TStrongInteger I>
    requires(!Tag::kCounts) friend constexpr TStrongNumber operator+(TStrongNumber at, I distance)
    {
        return at += distance;
    }
    template <TStrongInteger I>
    requires(!Tag::kCounts) friend constexpr TStrongNumber operator+(I distance, TStrongNumber at)
    {
        return at += distance;
    }
    template <TStrongInteger I>
    requires(!Tag::kCounts) friend constexpr TStrongNumber operator-(TStrongNumber at, I distance)
    {
        return at -= distance;
    }
    friend constexpr std::int64_t operator-(TStrongNumber a, TStrongNumber b) requires(!Tag::kCounts)
    {
        return a.m_value - b.m_value;
    }

    // A counting number against another, or against an integer that becomes one (so
    // `pos + 1` and `1 + pos` are both a position). These are plain friends, not
    // templates, so that the implicit conversion from an integer takes part.
    constexpr TStrongNumber& operator+=(TStrongNumber distance) requires Tag::kCounts
    {
        m_value += distance.m_value;
        return *this;
    }
    constexpr TStrongNumber& operator-=(TStrongNumber distance) requires Tag::kCounts
    {
        m_value -= distance.m_value;
        return *this;
    }
    friend constexpr TStrongNumber operator+(TStrongNumber a, TStrongNumber b) requires Tag::kCounts
    {
        return TStrongNumber(a.m_value + b.m_value);
    }
    friend constexpr TStrongNumber operator-(TStrongNumber a, TStrongNumber b) requires Tag::kCounts
    {
        return TStrongNumber(a.m_value - b.m_value);
    }
    constexpr TStrongNumber operator-() const requires Tag::kCounts { return TStrongNumber(-m_value); }

    // Scaling a count by a plain integer: a count times a count is refused.
    template <TStrongInteger I>
    requires Tag::kCounts constexpr TStrongNumber& operator*=(I factor)
    {
        m_value *= std::int64_t(factor);
        return *this;
    }
    template <TStrongInteger I>
    requires Tag::kCounts constexpr TStrongNumber& operator/=(I divisor)
    {
        m_value /= std::int64_t(divisor);
        return *this;
    }
    template <TStrongInteger I>
    requires Tag::kCounts friend constexpr TStrongNumber operator*(TStrongNumber a, I factor)
    {
        return a *= factor;
    }
    template <TStrongInteger I>
    requires Tag::kCounts friend constexpr TStrongNumber operator*(I factor, TStrongNumber a)
    {
        return a *= factor;
    }
    template <TStrongInteger I>
    requires Tag::kCounts friend constexpr TStrongNumber operator/(TStrongNumber a, I divisor)
    {
        return a /= divisor;
    }

    // How many times one count goes into another: a plain integer, not a count.
    friend constexpr std::int64_t operator/(TStrongNumber a, TStrongNumber b) requires Tag::kCounts
    {
        return a.m_value / b.m_value;
    }
    // What is left of a count once another has been taken from it as often as it goes in.
    friend constexpr TStrongNumber operator%(TStrongNumber a, TStrongNumber b) requires Tag::kCounts
    {
        return TStrongNumber(a.m_value % b.m_value);
    }

    friend constexpr bool operator==(TStrongNumber, TStrongNumber) = default;
    friend constexpr std::strong_ordering operator<=>(TStrongNumber, TStrongNumber) = default;

    friend QDebug operator<<(QDebug debug, TStrongNumber number) { return debug << number.m_value; }

private:
    std::int64_t m_value = 0;
};

template <TStrongTag Tag>
struct std::hash<TStrongNumber<Tag>> {
    std::size_t operator()(TStrongNumber<Tag> number) const noexcept
    {
        return std::hash<std::int64_t>()(number.Value());
    }
};

struct TCharPosTag {
    static constexpr bool kCounts = true;
};
struct TLineNoTag {
    static constexpr bool kCounts = false;
};

// A character position in the text, or a count of characters (a length, a distance): each
// CR LF counts two.
using TCharPos = TStrongNumber<TCharPosTag>;

// A zero-based line number. A line count (TDocument::LineCount) is the number one past the
// last line.
using TLineNo = TStrongNumber<TLineNoTag>;
