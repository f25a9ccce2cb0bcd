/*
 * Pins down the numbers of a value kept together with its logarithmic views, and the conversions
 * that use that value as their floor. Inputs too small for a normal double become the default
 * record, whereas NaN passes through. Exact comparisons are used where powers of two or stored
 * constants allow them, and small tolerances elsewhere.
 */
#include "sound/waves/LogScaleValue.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using SL::CLogScaleValue;

TEST(LogScaleValueTest, DefaultRecordIsTheSmallestNormalDoubleWithFiniteViews)
{
    const CLogScaleValue floor;
    // The smallest normal double is 2^-1022, which gives -1022 * 1200 = -1226400 cents and -1022 *
    // 12 = -12264 semitones.
    EXPECT_EQ(floor.GetLinear(), std::numeric_limits<double>::min());
    EXPECT_EQ(floor.GetNaturalLog(), -708.3964185322641);
    EXPECT_EQ(floor.GetDecibels(), -6153.053111371775);
    EXPECT_EQ(floor.GetCents(), -1226400.0);
    EXPECT_EQ(floor.GetSemitones(), -12264.0);
}

TEST(LogScaleValueTest, ZeroNegativeAndTinyInputsGiveTheDefaultRecord)
{
    // The last input is a subnormal: positive, but still below the smallest normal double.
    for (double x : {0.0, -0.0, -1.0, -std::numeric_limits<double>::infinity(), 1e-320})
        EXPECT_TRUE(CLogScaleValue(x) == CLogScaleValue()) << x;
}

TEST(LogScaleValueTest, ViewsOfOneAndOfTwoToTheMinusSixteen)
{
    const CLogScaleValue one(1.0);
    EXPECT_EQ(one.GetLinear(), 1.0);
    EXPECT_EQ(one.GetNaturalLog(), 0.0);
    EXPECT_EQ(one.GetDecibels(), 0.0);
    EXPECT_EQ(one.GetCents(), 0.0);
    // The expected number is 12 * log2(1 / 440), not 0 as in the other logarithmic views of 1.0.
    EXPECT_NEAR(one.GetSemitones(), -105.37631656229591, 1e-12);

    const CLogScaleValue quiet(std::ldexp(1.0, -16));
    EXPECT_NEAR(quiet.GetDecibels(), -96.32959861247399, 1e-12);
    // Sixteen octaves down at 1200 cents each; the decibel view is 20 * log10(2^-16).
    EXPECT_EQ(quiet.GetCents(), -19200.0);
    EXPECT_NEAR(quiet.GetNaturalLog(), -11.090354888959125, 1e-12);
}

TEST(LogScaleValueTest, NanInputStaysNan)
{
    const CLogScaleValue value(std::nan(""));
    EXPECT_TRUE(std::isnan(value.GetLinear()));
    EXPECT_FALSE(value == value);
}

TEST(LogScaleValueTest, ConversionsClampAtTheFloor)
{
    const CLogScaleValue floor;
    EXPECT_EQ(floor.ToDecibel(0.0), -6153.053111371775);
    EXPECT_EQ(floor.FromDecibel(-7000.0), 0.0);
    EXPECT_EQ(floor.ToKey(440.0), 69.0);
    // Key 69 stands for 440, and 12 keys up doubles it.
    EXPECT_EQ(floor.FromKey(81.0), 880.0);

    const CLogScaleValue quiet(std::ldexp(1.0, -16));
    EXPECT_EQ(quiet.ToDecibel(1e-9), quiet.GetDecibels());
    EXPECT_EQ(quiet.ToCent(0.5), -1200.0);
    EXPECT_EQ(quiet.ToCent(0.0), -19200.0);
    // An argument exactly at the floor already gives 0, not 2^-16, so the limit itself counts as
    // silence.
    EXPECT_EQ(quiet.FromCent(-19200.0), 0.0);
    EXPECT_EQ(quiet.FromCent(1200.0), 2.0);
    EXPECT_EQ(quiet.ToSemitone(0.0), -192.0);
    EXPECT_EQ(quiet.ToSemitone(4.0), 24.0);
    EXPECT_EQ(quiet.FromSemitone(-192.0), 0.0);
    EXPECT_EQ(quiet.FromSemitone(-12.0), 0.5);
    EXPECT_NEAR(quiet.FromDecibel(-6.0), 0.5011872336272722, 1e-15);
    // There is no upper limit: values above 1 convert normally.
    EXPECT_DOUBLE_EQ(quiet.ToDecibel(10.0), 20.0);
}

TEST(LogScaleValueTest, NanArgumentsPassTheFloorTestAndGiveNan)
{
    const CLogScaleValue floor;
    const double nan = std::nan("");
    // Comparisons with NaN are false, so a floor test written the other way round, as not above
    // the floor, would turn NaN into the floor value.
    for (double result : {floor.ToDecibel(nan), floor.FromDecibel(nan), floor.ToCent(nan), floor.FromCent(nan),
             floor.ToSemitone(nan), floor.FromSemitone(nan), floor.ToKey(nan), floor.FromKey(nan)})
        EXPECT_TRUE(std::isnan(result));
}

TEST(LogScaleValueTest, CopySwapAndEquality)
{
    CLogScaleValue a(2.0);
    CLogScaleValue b(0.25);
    const CLogScaleValue copy = a;
    EXPECT_TRUE(copy == a);
    a.swap(b);
    EXPECT_EQ(a.GetLinear(), 0.25);
    EXPECT_TRUE(b == copy);
    EXPECT_FALSE(a == b);
}

} // namespace
