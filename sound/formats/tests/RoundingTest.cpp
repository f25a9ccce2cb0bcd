/*
 * Checks the rounding helpers with tables of inputs and expected results, plus one comparison of
 * raw bits. RoundHalfAwayFromZero is tested first by value and then against the ceil/floor formula
 * that defines it. The clamping functions follow, with inputs inside, at and beyond their bounds,
 * and in these tables NaN is expected to give the upper bound. The tests share only the two
 * constants below and do not depend on one another.
 */
#include "sound/formats/Rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(RoundHalfAwayFromZero, HalvesGoAwayFromZero)
{
    const struct { double in, out; } cases[] = {
        {0.5, 1.0},   {-0.5, -1.0}, {1.5, 2.0},   {-1.5, -2.0}, {2.5, 3.0},
        {-2.5, -3.0}, {2.4999, 2.0}, {-2.4999, -2.0}, {0.0, 0.0}, {-3.7, -4.0},
        {1e300, 1e300}, {kInf, kInf}, {-kInf, -kInf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfAwayFromZero(c.in), c.out) << "input " << c.in;
    // NaN stays out of the table because EXPECT_EQ compares with ==, and NaN is unequal even to
    // itself.
    EXPECT_TRUE(std::isnan(RoundHalfAwayFromZero(kNotANumber)));
}

// The fast form must give the defining formula's double bit for bit, signed
// zeros and the edges of exact whole numbers included.
TEST(RoundHalfAwayFromZero, MatchesTheCeilFloorFormulaBitForBit)
{
    const auto reference = [](double x) { return x < 0.0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); };
    // 0.49999999999999994 + 0.5 rounds to exactly 1.0 in double arithmetic, so the formula answers
    // 1 and not 0, and the function has to follow it there. 4503599627370495.5 is 2^52 - 0.5, the
    // largest double that still has a fraction of one half.
    std::vector<double> values = {
        0.0, -0.0, 0.2, -0.2, 0.49999999999999994, -0.49999999999999994, 4.9e-324, -4.9e-324,
        4503599627370495.5, -4503599627370495.5, 4503599627370496.0, -4503599627370497.0,
        9007199254740993.0, 1e19, -1e19, 1.7976931348623157e308, -1.7976931348623157e308,
        2147483647.5, -2147483648.5, kInf, -kInf,
    };
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> spread(-70000.0, 70000.0);
    for (int i = 0; i < 100000; ++i)
        values.push_back(spread(random));
    for (int k = -300; k <= 300; ++k)
        values.push_back(k + 0.5);
    for (double x : values) {
        const double want = reference(x);
        const double got = RoundHalfAwayFromZero(x);
        // Comparing bits tells the zeros apart, which == would not: -0.2 gives ceil(-0.7), which
        // is -0.0, while -0.0 itself is not below zero and gives floor(0.5), which is +0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << std::hexfloat << x;
    }
}

TEST(RoundAndClamp, ClampsAfterRoundingAndSendsNaNToTheUpperBound)
{
    // The last row needs both steps in order: -2147483647.5 rounds away from zero to -2147483648
    // and is then raised to the lower bound.
    const struct { double in; int lo, hi, out; } cases[] = {
        {4.5, -5, 5, 5},     {5.5, -5, 5, 5},     {-5.5, -5, 5, -5},
        {-4.5, -5, 5, -5},   {-4.4, -5, 5, -4},   {kNotANumber, -5, 5, 5},
        {kInf, -5, 5, 5},    {-kInf, -5, 5, -5},
        {3e9, -2147483647, 2147483647, 2147483647},
        {-3e9, -2147483647, 2147483647, -2147483647},
        {-2147483647.5, -2147483647, 2147483647, -2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundAndClamp(c.in, c.lo, c.hi), c.out) << "input " << c.in;
}

TEST(RoundToInt32, SymmetricRangeLeavesOutTheLowestValue)
{
    const struct { double in; std::int32_t out; } cases[] = {
        {2147483646.5, 2147483647}, {2147483647.0, 2147483647}, {1e12, 2147483647},
        {-2147483648.0, -2147483647}, {-1e12, -2147483647}, {-2.5, -3},
        {kNotANumber, 2147483647}, {kInf, 2147483647}, {-kInf, -2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt32(c.in), c.out) << "input " << c.in;
}

TEST(RoundToInt16, SymmetricRangeLeavesOutTheLowestValue)
{
    const struct { double in; std::int16_t out; } cases[] = {
        {32766.5, 32767}, {40000.0, 32767}, {-32768.0, -32767}, {-32767.4, -32767},
        {-40000.0, -32767}, {-0.5, -1}, {0.49, 0}, {kNotANumber, 32767}, {-kInf, -32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt16(c.in), c.out) << "input " << c.in;
}

TEST(RoundToUInt32, ClampsToTheUnsignedRange)
{
    // -3.7 rounds to -4 and is clamped to 0, while -0.4 reaches 0 by rounding alone.
    const struct { double in; std::uint32_t out; } cases[] = {
        {-3.7, 0u}, {-0.4, 0u}, {2.5, 3u}, {44100.0, 44100u}, {4294967294.5, 4294967295u},
        {5e9, 4294967295u}, {kNotANumber, 4294967295u}, {kInf, 4294967295u}, {-kInf, 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SL::RoundToUInt32(c.in), c.out) << "input " << c.in;
}

} // namespace
