// TSet: a set of the values of a small enumeration, one bit a value.
#pragma once

#include <cstdint>
#include <initializer_list>

// A set of values of Enum, whose values run from 0 to Last. Bits() is the set as a number
// (value v is bit v); FromBits takes such a number and drops the bits beyond Last.
template <typename Enum, Enum Last>
class TSet {
public:
    using TBits = std::uint32_t;
    static_assert(unsigned(Last) < 32, "a TSet holds at most 32 values");

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<Enum> values)
    {
        for (Enum value : values)
            m_bits |= Bit(value);
    }
    constexpr bool Contains(Enum value) const { return (m_bits & Bit(value)) != 0; }
    constexpr void Include(Enum value) { m_bits |= Bit(value); }
    constexpr void Exclude(Enum value) { m_bits &= ~Bit(value); }
    constexpr void Set(Enum value, bool on) { on ? Include(value) : Exclude(value); }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr TBits Bits() const { return m_bits; }
    static constexpr TSet FromBits(TBits bits)
    {
        TSet set;
        set.m_bits = bits & kAll;
        return set;
    }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr TBits kAll = TBits((std::uint64_t(1) << (unsigned(Last) + 1)) - 1);
    static constexpr TBits Bit(Enum value) { return TBits(1) << unsigned(value); }
    TBits m_bits = 0;
};
