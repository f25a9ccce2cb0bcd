/*
 * Tests the searches and the peak measurement that a utility object runs over one channel. Make
 * builds a channel from a list of samples, and the utility works on that channel directly, so
 * UpdatePeakLevel leaves its result there. Positions given to and returned by the searches are
 * sample indexes, not frames. The peak level is checked against fixed values and also against the
 * sample at the peak position, over random and special material. The zero crossing and local peak
 * tests trace small hand-made signals, including starts outside the channel and at the ends of the
 * int32 range.
 */
#include "sound/formats/ChannelUtility.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// The range is set first because that is what sizes the buffer the loop writes to. An empty list
// gives the empty range {start, start}.
template <SL::SampleFormatCode Code>
SL::CChannel<Code> Make(const std::vector<SL::SampleElement<Code>>& samples, std::int32_t start = 0)
{
    SL::CChannel<Code> channel(SL::CWaveFormat::WAVE);
    channel.SetRange({start, static_cast<std::int32_t>(start + samples.size())});
    for (std::size_t i = 0; i < samples.size(); ++i)
        channel.GetData()[i] = samples[i];
    return channel;
}

template <SL::SampleFormatCode Code>
double PeakLevel(const std::vector<SL::SampleElement<Code>>& samples)
{
    auto channel = Make<Code>(samples);
    // The utility writes the level into the channel it was given, so the result is read back from
    // the channel, which has to outlive the utility.
    SL::CChannelUtility<Code>(channel).UpdatePeakLevel();
    return channel.GetPeakLevel();
}

TEST(ChannelUtility, PeakLevelPerFormat)
{
    // Integer magnitudes are divided by the largest positive value, so the negative extreme comes
    // out slightly above 1: -128 gives 128 / 127. INTEGER8 is unsigned with silence at 128, so 0
    // is 128 steps away and 255 only 127. Complex samples and points use the length of the vector:
    // (3, -4) gives 5.
    EXPECT_EQ(PeakLevel<SL::INTEGER16>({100, -3000, 3000, 20}), 3000.0 / 32767.0);
    EXPECT_EQ(PeakLevel<SL::INTEGER8>({128, 128, 255, 0}), 128.0 / 127.0);
    EXPECT_EQ(PeakLevel<SL::INTEGER8S>({5, -128, 127}), 128.0 / 127.0);
    EXPECT_EQ(PeakLevel<SL::INTEGER24>({-8388608, 1}), 8388608.0 / 8388607.0);
    // The magnitude 2147483648 does not fit an int32, so it has to be formed in a wider type.
    EXPECT_EQ(PeakLevel<SL::INTEGER32>({5, std::numeric_limits<std::int32_t>::min()}), 2147483648.0 / 2147483647.0);
    EXPECT_EQ(PeakLevel<SL::FLOAT32>({0.25f, -1.5f}), 1.5);
    EXPECT_EQ(PeakLevel<SL::FLOAT64>({-0.75}), 0.75);
    EXPECT_EQ(PeakLevel<SL::COMPLEX32>({{1, 1}, {3, -4}}), 5.0);
    EXPECT_EQ(PeakLevel<SL::COMPLEX64>({{-3, 4}}), 5.0);
    EXPECT_EQ(PeakLevel<SL::POINT64>({{0.6, 0.8}, {0, 0}}), 1.0);
    EXPECT_EQ(PeakLevel<SL::INTEGER16>({}), 0.0);
    EXPECT_EQ(PeakLevel<SL::INTEGER16>({0, 0, 0}), 0.0);
    EXPECT_EQ(PeakLevel<SL::INTEGER8>({128, 128}), 0.0);
}

// The peak level is the peak of the sample at the peak position (the first
// largest magnitude), to the bit, whatever the length and wherever the
// extremes lie: before, inside and after the blocks the pass works in.
template <SL::SampleFormatCode Code>
void ExpectPeakOfPeakPosition(const std::vector<SL::SampleElement<Code>>& samples)
{
    auto channel = Make<Code>(samples);
    SL::CChannelUtility<Code> utility(channel);
    utility.UpdatePeakLevel();
    const auto n = static_cast<std::int32_t>(samples.size());
    // An empty channel has no sample at its peak position, so the lookup is skipped and 0.0 is
    // expected.
    const double expected =
        n == 0 ? 0.0 : SL::Detail::CSampleMeasure<Code>::Peak(samples[utility.GetPeakPosition({0, n})]);
    // Comparing bits lets a NaN match itself and tells -0.0 from 0.0, neither of which a
    // comparison of doubles would do.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(channel.GetPeakLevel()), std::bit_cast<std::uint64_t>(expected))
        << "length " << n << ": " << channel.GetPeakLevel() << " for " << expected;
}

// The list of specials must not be empty, and its first entry must be the format's silence,
// because odd rounds fill the whole channel with it. Even rounds fill it from draw.
template <SL::SampleFormatCode Code>
void ExpectPeakOfPeakPositionOverMany(const std::vector<SL::SampleElement<Code>>& specials,
                                      const std::function<SL::SampleElement<Code>(std::mt19937&)>& draw)
{
    // The fixed seed makes a run repeat the same samples, so a failure can be reproduced.
    std::mt19937 random(Code);
    // The lengths sit on and beside 16 and 32, so that a loop working in blocks meets full blocks,
    // a short remainder and no full block at all.
    const std::vector<int> lengths = {0, 1, 2, 15, 16, 17, 31, 32, 33, 47, 100, 1000};
    for (int length : lengths) {
        for (int round = 0; round < 20; ++round) {
            std::vector<SL::SampleElement<Code>> samples(static_cast<std::size_t>(length));
            for (auto& sample : samples)
                sample = draw(random);
            // Quiet material with one or two of the special values dropped in.
            if (round % 2 == 1) {
                for (auto& sample : samples)
                    sample = specials[0];
            }
            // The length check avoids a modulo by zero. Both rounds of the loop may hit the same
            // index, and then only one special value remains.
            for (int put = 0; put < 2 && length > 0; ++put)
                samples[random() % static_cast<unsigned>(length)] = specials[random() % specials.size()];
            ExpectPeakOfPeakPosition<Code>(samples);
        }
    }
    // With 37 equal samples every position ties, so the first one has to win, also across block
    // borders and in the remainder.
    for (const auto& special : specials)
        ExpectPeakOfPeakPosition<Code>(std::vector<SL::SampleElement<Code>>(37, special));
}

template <SL::SampleFormatCode Code>
void ExpectIntegerPeaksAsPeakPosition()
{
    using T = SL::SampleElement<Code>;
    using Traits = SL::CSampleFormatTraits<Code>;
    // The element's own extremes too: 24-bit elements may hold values outside 24 bits.
    const std::vector<T> specials = {Traits::zero,
                                     Traits::maximum,
                                     Traits::floor,
                                     std::numeric_limits<T>::min(),
                                     std::numeric_limits<T>::max(),
                                     static_cast<T>(Traits::zero + 1),
                                     static_cast<T>(Traits::zero - 1)};
    // The distribution is drawn in int64 because the standard one is not defined for 8-bit types.
    // Its bounds are those of the element, so the cast back loses nothing.
    ExpectPeakOfPeakPositionOverMany<Code>(specials, [](std::mt19937& random) {
        return static_cast<T>(std::uniform_int_distribution<std::int64_t>(std::numeric_limits<T>::min(),
                                                                           std::numeric_limits<T>::max())(random));
    });
}

template <SL::SampleFormatCode Code>
void ExpectRealPeaksAsPeakPosition()
{
    using T = SL::SampleElement<Code>;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    // Zero and NaN appear with both signs because the comparison is bitwise, and a wrong sign bit
    // in the result would show.
    const std::vector<T> specials = {T(0), T(-0.0), nan, -nan, inf, -inf, std::numeric_limits<T>::denorm_min(),
                                     -std::numeric_limits<T>::max(), T(1), T(-1)};
    ExpectPeakOfPeakPositionOverMany<Code>(specials, [](std::mt19937& random) {
        // The draw goes past full scale, so levels above 1 must come through unclamped.
        return static_cast<T>(std::uniform_real_distribution<double>(-1.5, 1.5)(random));
    });
    // NaN first with nothing larger than zero after it: the first sample's peak.
    ExpectPeakOfPeakPosition<Code>({nan, T(0), T(-0.0)});
    ExpectPeakOfPeakPosition<Code>({T(-0.0), nan, T(0)});
    ExpectPeakOfPeakPosition<Code>(std::vector<T>(40, nan));
}

TEST(ChannelUtility, PeakLevelIsThePeakAtThePeakPosition)
{
    ExpectIntegerPeaksAsPeakPosition<SL::INTEGER8S>();
    ExpectIntegerPeaksAsPeakPosition<SL::INTEGER8>();
    ExpectIntegerPeaksAsPeakPosition<SL::INTEGER16>();
    ExpectIntegerPeaksAsPeakPosition<SL::INTEGER24>();
    ExpectIntegerPeaksAsPeakPosition<SL::INTEGER32>();
    ExpectRealPeaksAsPeakPosition<SL::FLOAT32>();
    ExpectRealPeaksAsPeakPosition<SL::FLOAT64>();
}

TEST(ChannelUtility, PeakPosition)
{
    auto channel = Make<SL::INTEGER16>({100, -3000, 3000, 20, 0}, 1000); // the start plays no part
    const SL::CChannelUtility<SL::INTEGER16> utility(channel);
    struct Case
    {
        SL::CLocationRange range;
        std::int32_t expected;
    };
    // The range is clipped to the channel's indexes: {3, 100} searches 3 and 4, and {-10, 1} only
    // 0. In {0, 4} the magnitudes of -3000 and 3000 tie, and the earlier index 1 wins.
    const std::vector<Case> cases = {
        {{0, 4}, 1},   {{2, 5}, 2}, {{3, 100}, 3}, {{-10, 1}, 0},
        {{10, 20}, 10}, // nothing of it in the channel: its own start
        {{4, 2}, 4},    // inverted: its intersection's start
    };
    for (const Case& c : cases)
        EXPECT_EQ(utility.GetPeakPosition(c.range), c.expected) << c.range.start << ".." << c.range.end;

    auto zeros = Make<SL::INTEGER16>({0, 0, 0});
    EXPECT_EQ(SL::CChannelUtility<SL::INTEGER16>(zeros).GetPeakPosition({0, 3}), 0);
    auto empty = Make<SL::INTEGER16>({});
    // With nothing to search, the answer is the start of the range, here 3. It is not an index
    // that may be read, so callers must check for an empty channel first.
    EXPECT_EQ(SL::CChannelUtility<SL::INTEGER16>(empty).GetPeakPosition({3, 9}), 3);
}

TEST(ChannelUtility, ZeroCrossings)
{
    auto falling = Make<SL::FLOAT32>({0.5f, 0.25f, -0.25f, -0.5f});
    const SL::CChannelUtility<SL::FLOAT32> f(falling);
    EXPECT_EQ(f.FindZeroCrossing(0, +1), 2); // equal magnitudes: the later index
    // The sign changes between indexes 1 and 2, both of magnitude 0.25. Walking down, the later of
    // the two is the one reached last, which is 1.
    EXPECT_EQ(f.FindZeroCrossing(3, -1), 1);

    // Every second sample: the pair compared is (p - step, p).
    auto strided = Make<SL::FLOAT32>({0.5f, 0.4f, 0.3f, -0.2f, -0.5f, -0.6f});
    const SL::CChannelUtility<SL::FLOAT32> st(strided);
    // In steps of 2 the samples seen are 0.5, 0.3 and -0.5. The sign changes between indexes 2 and
    // 4, and 0.3 is the smaller magnitude, so both directions answer 2. In steps of 1 the change
    // lies between 0.3 and -0.2, which gives 3.
    EXPECT_EQ(st.FindZeroCrossing(-2, +2), 2);
    EXPECT_EQ(st.FindZeroCrossing(6, -2), 2);
    EXPECT_EQ(st.FindZeroCrossing(6, -1), 3);

    auto flat = Make<SL::FLOAT32>({0.5f, 0.0f, 0.0f, -0.5f});
    // A sample of exactly zero counts as a crossing, and the first of the two zeros is the answer.
    EXPECT_EQ(SL::CChannelUtility<SL::FLOAT32>(flat).FindZeroCrossing(-1, +1), 1);

    auto positive = Make<SL::INTEGER16>({3, 5, 2, 1});
    const SL::CChannelUtility<SL::INTEGER16> p(positive);
    // Without a sign change the walk ends at the first position outside the channel: 4 going up,
    // -1 going down. Callers can tell from this that nothing was found.
    EXPECT_EQ(p.FindZeroCrossing(0, +1), 4);
    EXPECT_EQ(p.FindZeroCrossing(3, -1), -1);
    EXPECT_EQ(p.FindZeroCrossing(3, +1), 4); // starts outside
    // A step of 0 would walk on the spot forever: it walks up.
    EXPECT_EQ(p.FindZeroCrossing(0, 0), 4);
    // Longer steps skip samples and leave the channel where they land.
    EXPECT_EQ(p.FindZeroCrossing(0, +3), 6);
    // From 3 the walk goes to 0 and then to -3, the first landing place outside the channel.
    EXPECT_EQ(p.FindZeroCrossing(3, -3), -3);
    EXPECT_EQ(p.FindZeroCrossing(std::numeric_limits<std::int32_t>::max() - 2, +2),
              std::numeric_limits<std::int32_t>::max());
    // No signed overflow at the ends of the position range.
    EXPECT_EQ(p.FindZeroCrossing(std::numeric_limits<std::int32_t>::max(), +1),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(p.FindZeroCrossing(std::numeric_limits<std::int32_t>::min(), -1),
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(p.FindNearestZeroCrossing(std::numeric_limits<std::int32_t>::min()),
              std::numeric_limits<std::int32_t>::min() + 1);

    auto unsigned8 = Make<SL::INTEGER8>({200, 200, 60, 60});
    // Silence is 128, so 200 stands for +72 and 60 for -68. The sign changes between indexes 1 and
    // 2, and the smaller magnitude 68 is at 2.
    EXPECT_EQ(SL::CChannelUtility<SL::INTEGER8>(unsigned8).FindZeroCrossing(0, +1), 2);

    auto empty = Make<SL::INTEGER16>({});
    EXPECT_EQ(SL::CChannelUtility<SL::INTEGER16>(empty).FindZeroCrossing(5, -1), 4);

    // Complex samples and points cross where the phase changes sign; the
    // side of smaller magnitude wins.
    auto complex = Make<SL::COMPLEX32>({{1, 1}, {2, -2}});
    // The phase goes from +45 to -45 degrees. The magnitudes are about 1.41 and 2.83, so index 0
    // wins.
    EXPECT_EQ(SL::CChannelUtility<SL::COMPLEX32>(complex).FindZeroCrossing(-1, +1), 0);
    auto origin = Make<SL::COMPLEX64>({{1, 1}, {0, 0}});
    EXPECT_EQ(SL::CChannelUtility<SL::COMPLEX64>(origin).FindZeroCrossing(-1, +1), 1);
    auto points = Make<SL::POINT64>({{1, 1}, {-1, -0.5}, {-1, -0.5}});
    EXPECT_EQ(SL::CChannelUtility<SL::POINT64>(points).FindZeroCrossing(-1, +1), 1);

    // Equally far both ways: the upward result.
    auto tie = Make<SL::FLOAT64>({1, -1, -1, -1, 1});
    // Upwards the change is found at 4 and downwards at 0, both two steps from 2.
    EXPECT_EQ(SL::CChannelUtility<SL::FLOAT64>(tie).FindNearestZeroCrossing(2), 4);
    auto near = Make<SL::FLOAT64>({1, 1, -1, -1, -1, -1, 1});
    // From 3 the downward result 1 is two steps away and the upward result 6 is three, so the
    // nearer one is taken.
    EXPECT_EQ(SL::CChannelUtility<SL::FLOAT64>(near).FindNearestZeroCrossing(3), 1);
}

TEST(ChannelUtility, LocalPeaks)
{
    // The peaks are 5 at index 2 and 9 at index 6. The search looks beyond its start, so from 2
    // upwards it finds 6 and not 2 itself.
    auto channel = Make<SL::INTEGER16>({0, 1, 5, 2, 0, 0, 9, 0});
    const SL::CChannelUtility<SL::INTEGER16> u(channel);
    EXPECT_EQ(u.FindLocalPeak(0, +1, 2), 2);
    EXPECT_EQ(u.FindLocalPeak(2, +1, 2), 6);
    EXPECT_EQ(u.FindLocalPeak(7, -1, 2), 6);
    EXPECT_EQ(u.FindLocalPeak(6, -1, 2), 2);
    EXPECT_EQ(u.FindLocalPeak(5, +1, 0), 6); // width 0: half-width 1
    // With no peak ahead, the answer is the next position outside the channel in the walking
    // direction: -2 here, and 8 when going up from 7.
    EXPECT_EQ(u.FindLocalPeak(-1, -1, 2), -2);
    EXPECT_EQ(u.FindLocalPeak(7, +1, 2), 8);
    EXPECT_EQ(u.FindLocalPeak(3, 0, 2), 6); // anything but -1 walks up
    // No signed overflow at the ends of the position range: the answer stops there.
    EXPECT_EQ(u.FindLocalPeak(std::numeric_limits<std::int32_t>::max(), +1, 2),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(u.FindLocalPeak(std::numeric_limits<std::int32_t>::min(), -1, 2),
              std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(u.FindNearestPeak(4, 2), 6);  // 2 and 6 are equally far
    // From 3 the peak at 2 is one step away and the one at 6 is three.
    EXPECT_EQ(u.FindNearestPeak(3, 2), 2);

    // Over silence the walk runs to the end it walks towards.
    auto silence = Make<SL::FLOAT32>({0, 0, 0, 0, 0});
    // The answer is the last index, 4, and not a position outside the channel.
    EXPECT_EQ(SL::CChannelUtility<SL::FLOAT32>(silence).FindLocalPeak(0, +1, 2), 4);
    EXPECT_EQ(SL::CChannelUtility<SL::FLOAT32>(silence).FindLocalPeak(4, -1, 2), 0);
}

} // namespace
