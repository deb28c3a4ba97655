// Tests of TCharPos and TLineNo, at compile time: the arithmetic the code relies on, and the
// mixtures that must not compile (flags, a position times a position, a line number for a
// character position).
#include "text_position.h"

#include <QTest>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_set>

namespace {

template <typename A, typename B>
concept Adds = requires(A a, B b)
{
    a + b;
};
template <typename A, typename B>
concept Subtracts = requires(A a, B b)
{
    a - b;
};
template <typename A, typename B>
concept Multiplies = requires(A a, B b)
{
    a* b;
};
template <typename A, typename B>
concept Divides = requires(A a, B b)
{
    a / b;
};
template <typename A, typename B>
concept Remains = requires(A a, B b)
{
    a % b;
};
template <typename A, typename B>
concept AddsInPlace = requires(A& a, B b)
{
    a += b;
};
template <typename A, typename B>
concept ScalesInPlace = requires(A& a, B b)
{
    a *= b;
};
template <typename A, typename B>
concept Compares = requires(A a, B b)
{
    a == b;
    a < b;
};
template <typename A>
concept Negates = requires(A a)
{
    -a;
};

template <typename R, typename T>
concept Gives = std::same_as<R, T>;

// Neither is made from a flag, nor read as one, in any of the ways a slip would write it.
template <typename N>
constexpr bool kRefusesBool =
    !std::is_constructible_v<
        N,
        bool> && !std::is_convertible_v<bool, N> && !std::is_constructible_v<bool, N> && !Adds<N, bool> && !Adds<bool, N> && !Subtracts<N, bool> && !AddsInPlace<N, bool> && !Compares<N, bool> && !Multiplies<N, bool> && !Divides<N, bool>;
static_assert(kRefusesBool<TCharPos> && kRefusesBool<TLineNo>);

// Neither becomes the other, nor an integer, implicitly.
static_assert(!std::is_convertible_v<TCharPos, TLineNo> && !std::is_convertible_v<TLineNo, TCharPos>);
static_assert(!std::is_constructible_v<TCharPos, TLineNo> && !std::is_constructible_v<TLineNo, TCharPos>);
static_assert(!std::is_convertible_v<TCharPos, std::int64_t> && !std::is_convertible_v<TLineNo, std::int64_t>);
static_assert(
    !Adds<
        TCharPos,
        TLineNo> && !Adds<TLineNo, TCharPos> && !Subtracts<TCharPos, TLineNo> && !Subtracts<TLineNo, TCharPos> && !AddsInPlace<TCharPos, TLineNo> && !AddsInPlace<TLineNo, TCharPos> && !Compares<TCharPos, TLineNo>);

// A floating-point number is not silently cut to either.
static_assert(!std::is_convertible_v<double, TCharPos> && !std::is_convertible_v<double, TLineNo>);
static_assert(!Adds<TLineNo, double> && !Adds<TCharPos, double> && !Multiplies<TCharPos, double>);

// Characters: a place and a length at once. Two add and subtract; one is scaled by an
// integer; one divided by another is a plain integer; two never multiply.
static_assert(Gives<decltype(TCharPos() + TCharPos()), TCharPos>);
static_assert(Gives<decltype(TCharPos() + 1), TCharPos> && Gives<decltype(1 + TCharPos()), TCharPos>);
static_assert(Gives<decltype(TCharPos() - TCharPos()), TCharPos> && Gives<decltype(1 - TCharPos()), TCharPos>);
static_assert(Gives<decltype(-TCharPos()), TCharPos>);
static_assert(Gives<decltype(TCharPos() * 2), TCharPos> && Gives<decltype(2 * TCharPos()), TCharPos>);
static_assert(Gives<decltype(TCharPos() / 2), TCharPos>);
static_assert(Gives<decltype(TCharPos() / TCharPos(1)), std::int64_t>);
static_assert(Gives<decltype(TCharPos() % TCharPos(1)), TCharPos>);
static_assert(AddsInPlace<TCharPos, TCharPos> && AddsInPlace<TCharPos, std::size_t> && ScalesInPlace<TCharPos, int>);
static_assert(Compares<TCharPos, TCharPos> && Compares<TCharPos, int> && Compares<int, TCharPos>);
static_assert(!Multiplies<TCharPos, TCharPos> && !ScalesInPlace<TCharPos, TCharPos>);

// Lines: places in a sequence. A place moves by an integer; the distance between two is an
// integer; two never add, multiply or divide, and a place has no negative.
static_assert(Gives<decltype(TLineNo() + 1), TLineNo> && Gives<decltype(1 + TLineNo()), TLineNo>);
static_assert(Gives<decltype(TLineNo() + std::size_t(1)), TLineNo> && Gives<decltype(TLineNo() - 1), TLineNo>);
static_assert(Gives<decltype(TLineNo() - TLineNo()), std::int64_t>);
static_assert(AddsInPlace<TLineNo, int> && AddsInPlace<TLineNo, std::int64_t>);
static_assert(Compares<TLineNo, TLineNo> && Compares<TLineNo, int> && Compares<int, TLineNo>);
static_assert(!Adds<TLineNo, TLineNo> && !AddsInPlace<TLineNo, TLineNo>);
static_assert(!Multiplies<TLineNo, TLineNo> && !Multiplies<TLineNo, int> && !Multiplies<int, TLineNo>);
static_assert(!Divides<TLineNo, TLineNo> && !Divides<TLineNo, int> && !Remains<TLineNo, TLineNo>);
static_assert(!Negates<TLineNo> && !ScalesInPlace<TLineNo, int>);

// The values, worked out by the compiler, where a wrong sign or operand order would show.
static_assert(TCharPos(7) - TCharPos(2) == 5 && TCharPos(7) + 2 == 9 && 10 - TCharPos(3) == 7);
static_assert(TCharPos(7) * 3 == 21 && 3 * TCharPos(7) == 21 && TCharPos(7) / 2 == 3 && -TCharPos(7) == -7);
static_assert(TCharPos(17) / TCharPos(5) == 3 && TCharPos(17) % TCharPos(5) == 2);
static_assert(TLineNo(7) - TLineNo(2) == 5 && TLineNo(2) - TLineNo(7) == -5);
static_assert(TLineNo(7) + 2 == 9 && 2 + TLineNo(7) == 9 && TLineNo(7) - 2 == 5);
static_assert([] {
    TLineNo line = 3;
    line += std::size_t(4);
    line -= 2;
    TCharPos pos = 3;
    pos += 4;
    pos *= 2;
    pos /= 7;
    return line == 5 && ++line == 6 && line++ == 6 && line == 7 && pos == 2 && pos-- == 2 && --pos == 0;
}());
static_assert(std::size_t(TCharPos(5)) == 5 && double(TLineNo(3)) == 3.0);

}  // namespace

class TstTextPosition : public QObject {
    Q_OBJECT

private slots:
    void hashesAsItsValue();
};

// Both serve as keys of unordered sets, equal numbers as one key.
void TstTextPosition::hashesAsItsValue()
{
    const std::unordered_set<TLineNo> lines{1, 2, 2, 40};
    const std::unordered_set<TCharPos> positions{0, 7, 7};
    QCOMPARE(lines.size(), std::size_t(3));
    QCOMPARE(positions.size(), std::size_t(2));
    QVERIFY(lines.contains(40) && !lines.contains(3) && positions.contains(7));
}

QTEST_GUILESS_MAIN(TstTextPosition)
#include "tst_text_position.moc"
