/*
 * Checks that interleaved bytes are split into one channel per column with the right samples,
 * ranges, wave formats and peak levels. Most tests build a small byte image, run it through
 * DeinterleaveChannelsByFormat and compare each channel with values worked out by hand. The 16-bit
 * tests compare the outcome with separately converted columns, and the vector split loops directly
 * with the plain loop. The last test sends each pair of formats through the interleave builder and
 * back.
 */
#include "sound/interleaved/Deinterleave.h"
#include "sound/interleaved/Int16Frames.h"
#include "sound/interleaved/Interleave.h"
#include "sound/formats/ByteOrder.h"

#include "sound/interleaved/tests/BuilderTestSupport.h"
#include "sound/interleaved/tests/InterleavedTestSupport.h"
#include "sound/interleaved/tests/SampleArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace SL;
using SLTest::SamplesOf;
using Bytes = std::vector<unsigned char>;

// Shortens the calls of tests that do not look at the wave format: it is fixed to WAVE here, while
// the tests that pass PITCH or FFT call the builder themselves.
boost::shared_ptr<CChannelCollection> Deinterleave(const Bytes& bytes, CBitDepth channelFormat, CBitDepth bufferFormat,
                                                   int byteOrder, std::int32_t channels)
{
    return DeinterleaveChannelsByFormat(CWaveFormat::WAVE, bytes, channelFormat, bufferFormat, byteOrder, channels);
}

// Copies the doubles as they lie in memory, so the image is in the machine's own byte order; the
// tests use it as order 1, little-endian.
Bytes DoubleBytes(const std::vector<double>& values)
{
    Bytes bytes(values.size() * sizeof(double));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(DeinterleaveTest, NoChannelsForACountBelowOne)
{
    // The last count is the smallest 32-bit integer, spelled as a subtraction because 2147483648
    // does not fit an int.
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        // The sixteen bytes would hold whole frames for a positive count, so the empty collection
        // comes from the count and not from a lack of data.
        const auto collection = DeinterleaveChannelsByFormat(CWaveFormat::PITCH, Bytes(16, 0x11), CBitDepth::FLOAT32,
                                                             CBitDepth::INTEGER16, 1, count);
        ASSERT_TRUE(collection);
        EXPECT_TRUE(collection->empty());
        EXPECT_EQ(collection->GetWaveFormat(), CWaveFormat::PITCH);
    }
}

// Byte counts that are not whole frames: the whole frames only, down to none.
TEST(DeinterleaveTest, OnlyWholeFramesAreRead)
{
    // One list of samples per expected channel; its length also gives the expected range, which
    // starts at 0.
    struct Case
    {
        const char* name;
        Bytes bytes;
        std::int32_t channels;
        std::vector<std::vector<std::int16_t>> samples;
        double peakOfChannel0;
    };
    // Ten bytes of 16-bit stereo make 10 / 2 / 2 = 2 frames, so the fifth value, 5, is dropped.
    // Channel 0 then holds 1 and 3, and its peak is the largest magnitude over full scale, 3 /
    // 32767. The last two cases both give empty channels but differ in peak: a partial frame sets
    // it to 0, no bytes at all leave it untouched.
    const std::vector<Case> cases{
        {"two frames and two spare bytes", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, 2, {{1, 3}, {2, 4}}, 3.0 / 32767},
        {"one channel", {1, 0, 2, 0, 3}, 1, {{1, 2}}, 2.0 / 32767},
        {"less than a frame", {1, 0, 2}, 2, {{}, {}}, 0.0},
        {"no bytes", {}, 2, {{}, {}}, 1.0}, // a new channel's peak level, left as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto collection = Deinterleave(c.bytes, CBitDepth::INTEGER16, CBitDepth::INTEGER16, 1, c.channels);
        ASSERT_TRUE(collection);
        ASSERT_EQ(collection->size(), c.samples.size());
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            const IChannel& channel = *(*collection)[i];
            EXPECT_EQ(channel.GetRange(), (CLocationRange{0, static_cast<std::int32_t>(c.samples[i].size())}));
            EXPECT_EQ(SamplesOf<INTEGER16>(channel), c.samples[i]) << "channel " << i;
            EXPECT_EQ(channel.GetWaveFormat(), CWaveFormat::WAVE);
        }
        EXPECT_DOUBLE_EQ((*collection)[0]->GetPeakLevel(), c.peakOfChannel0);
    }
}

TEST(DeinterleaveTest, ColumnsOfThreeTwentyFourBitChannels)
{
    // Big-endian, nine bytes to a frame. The first frame reads 00 00 01, 00 00 02, 80 00 00 and
    // the second 7F FF FF, FF FF FF, 12 34 56, so each channel takes three bytes from each row.
    const Bytes bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x80, 0x00, 0x00,
                      0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56};
    const auto collection =
        DeinterleaveChannelsByFormat(CWaveFormat::FFT, bytes, CBitDepth::INTEGER24, CBitDepth::INTEGER24, 0, 3);
    ASSERT_EQ(collection->size(), 3u);
    EXPECT_EQ(collection->GetWaveFormat(), CWaveFormat::FFT);
    for (const auto& channel : *collection)
        EXPECT_EQ(channel->GetWaveFormat(), CWaveFormat::FFT);
    EXPECT_EQ(SamplesOf<INTEGER24>(*(*collection)[0]), (std::vector<std::int32_t>{1, 8388607}));
    EXPECT_EQ(SamplesOf<INTEGER24>(*(*collection)[1]), (std::vector<std::int32_t>{2, -1}));
    // 80 00 00 is below the symmetric floor and arrives as -8388607.
    EXPECT_EQ(SamplesOf<INTEGER24>(*(*collection)[2]), (std::vector<std::int32_t>{-8388607, 0x123456}));
    // The peak follows the stored sample: 8388607 / 8388607 is exactly 1, where the raw 8388608
    // would give slightly more.
    EXPECT_DOUBLE_EQ((*collection)[2]->GetPeakLevel(), 1.0);
}

TEST(DeinterleaveTest, DoublesInBothByteOrders)
{
    // The values include a subnormal, 1.0e-310, which a detour through float or a flush to zero
    // would lose, and magnitudes above 1, which must arrive unclamped.
    const std::vector<double> values{0.5, -0.25, 1.0e-310, -3.0, 7.0, 0.125};
    Bytes little = DoubleBytes(values);
    little.push_back(0xEE); // two bytes of no frame
    little.push_back(0xEE);
    Bytes big = little;
    // Reverses whole 8-byte groups and leaves the spare bytes at the end: of 50 bytes the last
    // group starts at 40, since 48 + 8 is past the end.
    for (std::size_t at = 0; at + 8 <= big.size(); at += 8)
        std::reverse(big.begin() + at, big.begin() + at + 8);

    for (const auto& [order, bytes] : {std::pair{1, little}, std::pair{0, big}}) {
        SCOPED_TRACE(order);
        const auto collection = Deinterleave(bytes, CBitDepth::FLOAT64, CBitDepth::FLOAT64, order, 2);
        ASSERT_EQ(collection->size(), 2u);
        EXPECT_EQ(SamplesOf<FLOAT64>(*(*collection)[0]), (std::vector<double>{0.5, 1.0e-310, 7.0}));
        EXPECT_EQ(SamplesOf<FLOAT64>(*(*collection)[1]), (std::vector<double>{-0.25, -3.0, 0.125}));
        // A double channel's peak is the plain largest magnitude, so it may exceed 1; the -3.0 in
        // channel 1 counts as 3.
        EXPECT_EQ((*collection)[0]->GetPeakLevel(), 7.0);
        EXPECT_EQ((*collection)[1]->GetPeakLevel(), 3.0);
    }
    // Read in the other order, each double comes back with its bytes reversed.
    const auto crossed = Deinterleave(little, CBitDepth::FLOAT64, CBitDepth::FLOAT64, 0, 1);
    const auto samples = SamplesOf<FLOAT64>(*(*crossed)[0]);
    // Read as one channel, the 50 bytes still give six frames, with two bytes left over.
    ASSERT_EQ(samples.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(samples[i], ReverseBytesDouble(values[i]));
}

TEST(DeinterleaveTest, PeakLevelFollowsEachChannelsOwnColumn)
{
    // Silent channel 0 beside a loud channel 1.
    const auto collection = Deinterleave({0x00, 0x7F, 0x00, 0x81}, CBitDepth::INTEGER16, CBitDepth::INTEGER8S, 1, 2);
    // The frames are 00 7F and 00 81, so channel 1 holds 127 and -127. Both are full scale in
    // signed 8-bit and widen to 32767 and -32767. A peak taken over whole frames instead of one
    // column would make channel 0 loud too.
    EXPECT_EQ((*collection)[0]->GetPeakLevel(), 0.0);
    EXPECT_EQ((*collection)[1]->GetPeakLevel(), 1.0);
    EXPECT_EQ(SamplesOf<INTEGER16>(*(*collection)[1]), (std::vector<std::int16_t>{32767, -32767}));
}

// Pairs of different kinds carry zeros; an unsigned 8-bit channel's zero is 0,
// 128 below its centre.
TEST(DeinterleaveTest, KindCrossingPairsGiveZeroSamples)
{
    // None of the input bytes is zero, so zeros in the channels can come only from the conversion.
    // The sizes give the expected counts: 64 bytes make four frames of two 8-byte samples, four of
    // one 16-byte sample, or eight of two 4-byte samples.
    const Bytes bytes(64, 0x3F);
    const auto unsignedFromComplex = Deinterleave(bytes, CBitDepth::INTEGER8, CBitDepth::COMPLEX32, 1, 2);
    EXPECT_EQ(SamplesOf<INTEGER8>(*(*unsignedFromComplex)[1]), std::vector<std::uint8_t>(4, 0));
    // Byte 0 lies 128 steps below the centre while full scale is 127 steps, so these zero samples
    // measure slightly above 1 rather than as silence.
    EXPECT_DOUBLE_EQ((*unsignedFromComplex)[1]->GetPeakLevel(), 128.0 / 127.0);
    const auto shortFromComplex = Deinterleave(bytes, CBitDepth::INTEGER16, CBitDepth::COMPLEX64, 0, 1);
    EXPECT_EQ(SamplesOf<INTEGER16>(*(*shortFromComplex)[0]), std::vector<std::int16_t>(4, 0));
    EXPECT_EQ((*shortFromComplex)[0]->GetPeakLevel(), 0.0);
    const auto pointFromReal = Deinterleave(bytes, CBitDepth::POINT64, CBitDepth::FLOAT32, 1, 2);
    EXPECT_EQ(SamplesOf<POINT64>(*(*pointFromReal)[0]), std::vector<GT::CPointT<double>>(8));
}

// Refilling a collection: channels and their memory are kept while count and
// size stay, remade when the count changes; values and peak levels are those
// of the new bytes.
TEST(DeinterleaveTest, RefillKeepsChannelsOfTheSameShape)
{
    CTypedChannelCollection<INTEGER16> collection(CWaveFormat::WAVE);
    DeinterleaveChannelsInto<INTEGER16, INTEGER16>(collection, {1, 0, 2, 0, 3, 0, 4, 0}, 1, 2);
    ASSERT_EQ(collection.Size(), 2u);
    // Both addresses are kept to compare after the second fill. They are not used after the fill
    // with three channels, because a changed count remakes the channels.
    const CChannel<INTEGER16>* left = collection[0];
    const std::int16_t* leftSamples = left->GetData();

    // The same eight bytes' worth of stereo as before, so the shape is unchanged. 00 80 is -32768
    // and arrives as -32767, the symmetric floor; FF FF is -1.
    DeinterleaveChannelsInto<INTEGER16, INTEGER16>(collection, {0, 0x80, 9, 0, 5, 0, 0xFF, 0xFF}, 1, 2);
    ASSERT_EQ(collection.Size(), 2u);
    EXPECT_EQ(collection[0], left);
    EXPECT_EQ(collection[0]->GetData(), leftSamples);
    EXPECT_EQ(SamplesOf<INTEGER16>(*collection[0]), (std::vector<std::int16_t>{-32767, 5}));
    EXPECT_EQ(SamplesOf<INTEGER16>(*collection[1]), (std::vector<std::int16_t>{9, -1}));
    // Peaks left over from the first fill would be 3 / 32767 and 4 / 32767, so these values show
    // that they were measured again.
    EXPECT_EQ(collection[0]->GetPeakLevel(), 1.0);
    EXPECT_EQ(collection[1]->GetPeakLevel(), 9.0 / 32767);

    // Six bytes across three channels make a single frame, so both the channel count and the range
    // change.
    DeinterleaveChannelsInto<INTEGER16, INTEGER16>(collection, {7, 0, 8, 0, 9, 0}, 1, 3);
    ASSERT_EQ(collection.Size(), 3u);
    EXPECT_EQ(SamplesOf<INTEGER16>(*collection[2]), (std::vector<std::int16_t>{9}));
    EXPECT_EQ(collection[2]->GetRange(), (CLocationRange{0, 1}));

    // A channel count of zero leaves the collection as it was. The builder given such a count
    // returns a new, empty collection instead.
    DeinterleaveChannelsInto<INTEGER16, INTEGER16>(collection, {7, 0}, 1, 0);
    EXPECT_EQ(collection.Size(), 3u);
}

TEST(DeinterleaveTest, FormatsOutsideTheTenGiveNoCollection)
{
    // Either format being NONE gives a null pointer. That differs from a channel count below one,
    // where the pointer is valid and the collection empty.
    EXPECT_FALSE(Deinterleave(Bytes(8), CBitDepth::FLOAT64, CBitDepth::NONE, 1, 1));
    EXPECT_FALSE(Deinterleave(Bytes(8), CBitDepth::NONE, CBitDepth::FLOAT64, 1, 1));
}

// 16-bit mono and stereo in either byte order into 16-bit and double
// channels, the shapes of most tone files, which take a path of their own in
// the machine's order: every 16-bit value, frame counts around the width of
// the vector loop, and the loudest sample early, late and in the last frames.
TEST(DeinterleaveTest, SixteenBitMonoAndStereoGiveTheGeneralValues)
{
    // The value function is indexed by position in the interleaved stream, not by frame, so in
    // stereo even positions belong to channel 0 and odd ones to channel 1.
    struct Case
    {
        const char* name;
        std::size_t samples;
        std::function<std::int16_t(std::size_t)> value;
    };
    // Because 40503 is odd, multiplying by it modulo 65536 visits each 16-bit value exactly once
    // over 65536 steps, in scattered order. In the third case samples 36 and 37 are loud, which
    // with 38 samples is the last stereo frame.
    const std::vector<Case> cases{
        {"every value", 65536, [](std::size_t i) { return static_cast<std::int16_t>(i * 40503u); }},
        {"loudest first", 40, [](std::size_t i) { return static_cast<std::int16_t>(i == 0 ? -32768 : i); }},
        {"loudest in the last frame", 38, [](std::size_t i) { return static_cast<std::int16_t>(i >= 36 ? 32767 : -5); }},
        {"silence", 20, [](std::size_t) { return std::int16_t{0}; }},
        {"one sample", 1, [](std::size_t) { return std::int16_t{-3}; }},
    };
    for (const Case& c : cases) {
        // Lengthens the input so that the data ends at different points of a vector step. In
        // stereo an odd total also leaves half a frame: 40 + 7 samples give 23 frames and one
        // unused sample.
        for (std::size_t extra : {0, 1, 2, 7, 9, 15, 16, 17}) {
            std::vector<std::int16_t> values(c.samples + extra);
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = c.value(i);
            for (int order : {0, 1})
                for (std::int32_t channels : {1, 2})
                    for (SampleFormatCode X : {INTEGER16, FLOAT64}) {
                        SCOPED_TRACE(std::string(c.name) + " +" + std::to_string(extra) + " order " + std::to_string(order)
                                     + " channels " + std::to_string(channels) + " " + SLTest::CodeName(X));
                        Bytes bytes(values.size() * 2);
                        for (std::size_t i = 0; i < values.size(); ++i) {
                            const auto u = static_cast<std::uint16_t>(values[i]);
                            // The bytes are placed by shifting and masking, so the image has the
                            // requested order whatever the machine's own: the value 0x1234 becomes
                            // 34 12 for order 1 and 12 34 for order 0.
                            bytes[2 * i + (order == 1 ? 0 : 1)] = static_cast<unsigned char>(u & 0xFF);
                            bytes[2 * i + (order == 1 ? 1 : 0)] = static_cast<unsigned char>(u >> 8);
                        }
                        const auto collection = Deinterleave(bytes, CBitDepth(X), CBitDepth::INTEGER16, order, channels);
                        ASSERT_EQ(collection->size(), static_cast<std::size_t>(channels));
                        const std::size_t frames = values.size() / static_cast<std::size_t>(channels);
                        for (std::int32_t ch = 0; ch < channels; ++ch) {
                            SLTest::CSampleArray column = SLTest::ZeroSamples(INTEGER16, frames);
                            // Picks the channel's column straight out of the values, so the
                            // expected samples do not pass through the deinterleave code under
                            // test.
                            for (std::size_t f = 0; f < frames; ++f)
                                std::memcpy(column.At(f), &values[f * static_cast<std::size_t>(channels) + ch], 2);
                            const auto expected = SLTest::ConvertedSamples(column, X);
                            const auto got = SLTest::SamplesOfChannel(X, *(*collection)[ch]);
                            // Compares the stored bytes, which for doubles is stricter than ==,
                            // where 0.0 and -0.0 are equal.
                            ASSERT_EQ(got.bytes, expected.bytes) << "channel " << ch;
                            const double peak = (*collection)[ch]->GetPeakLevel();
                            // The reference is a separate measure of the finished channel, and the
                            // match has to be exact, without a tolerance.
                            EXPECT_EQ(peak, SLTest::MeasuredPeakLevel(X, *(*collection)[ch])) << "channel " << ch;
                        }
                    }
        }
    }
}

// Each vector loop of the 16-bit split gives what the plain loop gives: the
// same values to the byte and the same extremes, whatever vector lane or tail
// the loudest sample falls in. (A path the processor lacks runs the next
// narrower one.)
TEST(DeinterleaveTest, EverySplitPathGivesThePlainLoopsValues)
{
    std::vector<std::vector<std::int16_t>> inputs;
    std::vector<std::int16_t> every(65536);
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<std::int16_t>(i * 40503u);
    inputs.push_back(every);
    // Puts one loud sample among quiet ones at 24 positions, 0 to 69. Even positions get -32768
    // and odd ones 32767, so in stereo channel 0 meets the low extreme and channel 1 the high one.
    for (std::size_t at = 0; at < 70; at += 3) {
        std::vector<std::int16_t> one(70, -7);
        one[at] = at % 2 == 0 ? std::int16_t{-32768} : std::int16_t{32767};
        inputs.push_back(one);
    }
    for (const std::vector<std::int16_t>& input : inputs)
        for (std::size_t extra : {0, 1, 7, 9, 15, 17, 31, 33})
            for (std::int32_t channels : {1, 2})
                for (CInt16SplitPath path : {CInt16SplitPath::Avx2, CInt16SplitPath::Sse2}) {
                    std::vector<std::int16_t> values(input.begin(), input.end());
                    // The added samples are 5, neither of the extremes, so lengthening the input
                    // moves the tail without hiding the loud sample.
                    values.resize(values.size() + extra, 5);
                    const std::size_t frames = values.size() / static_cast<std::size_t>(channels);
                    // The split functions take no byte order: they read samples as the machine
                    // stores them, so the vector's own memory serves as the input.
                    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
                    SCOPED_TRACE(std::to_string(values.size()) + " samples, channels " + std::to_string(channels)
                                 + ", path " + std::to_string(static_cast<int>(path)) + ", first "
                                 + std::to_string(values[0]));
                    // The first index is the path, 0 for the plain loop and 1 for the one compared
                    // with it; the second is the channel.
                    std::vector<std::int16_t> shorts[2][2];
                    std::vector<double> doubles[2][2];
                    CInt16Extremes shortExtremes[2][2];
                    CInt16Extremes doubleExtremes[2][2];
                    const CInt16SplitPath paths[2] = {CInt16SplitPath::Plain, path};
                    for (int p = 0; p < 2; ++p) {
                        std::int16_t* toShorts[2];
                        double* toDoubles[2];
                        for (int c = 0; c < 2; ++c) {
                            // Both runs start from the same fill. An element that one loop failed
                            // to write would keep its 1 and differ from the other loop's value,
                            // unless that value is 1 too. In mono the second column is handed over
                            // as well but not compared.
                            shorts[p][c].assign(frames, 1);
                            doubles[p][c].assign(frames, 1.0);
                            toShorts[c] = shorts[p][c].data();
                            toDoubles[c] = doubles[p][c].data();
                        }
                        SplitInt16Frames(bytes, frames, channels, toShorts, shortExtremes[p], paths[p]);
                        SplitInt16FramesToDouble(bytes, frames, channels, toDoubles, doubleExtremes[p], paths[p]);
                    }
                    for (std::int32_t c = 0; c < channels; ++c) {
                        EXPECT_EQ(shorts[1][c], shorts[0][c]) << "channel " << c;
                        // Compares the doubles bit for bit, so a vector conversion that rounds
                        // differently in the last place fails.
                        EXPECT_EQ(0, std::memcmp(doubles[1][c].data(), doubles[0][c].data(), frames * sizeof(double)))
                            << "channel " << c;
                        // The extremes are checked for both element types, since the two split
                        // functions report them separately.
                        EXPECT_EQ(shortExtremes[1][c].low, shortExtremes[0][c].low) << "channel " << c;
                        EXPECT_EQ(shortExtremes[1][c].high, shortExtremes[0][c].high) << "channel " << c;
                        EXPECT_EQ(doubleExtremes[1][c].low, doubleExtremes[0][c].low) << "channel " << c;
                        EXPECT_EQ(doubleExtremes[1][c].high, doubleExtremes[0][c].high) << "channel " << c;
                    }
                }
}

// All hundred pairs through both entry points: channels of X written as
// bytes of Y and read back as X give each sample converted X -> Y -> X, and
// the bytes are the size Y asks for.
TEST(DeinterleaveTest, EveryPairRoundTripsThroughTheEntryPoints)
{
    for (SampleFormatCode X : kSampleFormatCodes)
        for (SampleFormatCode Y : kSampleFormatCodes) {
            SCOPED_TRACE(std::string(SLTest::CodeName(X)) + " -> " + SLTest::CodeName(Y));
            const SLTest::CSampleArray samples = SLTest::ProbeSampleArray(X, 8);
            // The second channel holds the same samples backwards, so swapped columns or a wrong
            // frame step show up as long as the samples are not symmetric.
            SLTest::CSampleArray reversed = samples;
            for (std::size_t f = 0; f < samples.Count(); ++f)
                std::memcpy(reversed.At(f), samples.At(samples.Count() - 1 - f), samples.elementSize);
            const auto frames = static_cast<std::int32_t>(samples.Count());
            const auto collection = SLTest::MakeCollection({SLTest::MakeChannelOf(samples), SLTest::MakeChannelOf(reversed)});
            for (int order : {0, 1}) {
                SCOPED_TRACE(order);
                const auto bytes = InterleaveChannelsByFormat(collection, CBitDepth(X), {0, frames}, CBitDepth(Y), order);
                ASSERT_TRUE(bytes);
                // Two channels of Y, so the size depends on the buffer format and not on X.
                ASSERT_EQ(bytes->size(), static_cast<std::size_t>(frames) * 2 * BytesPerSample(Y));
                const auto back = Deinterleave(*bytes, CBitDepth(X), CBitDepth(Y), order, 2);
                ASSERT_TRUE(back);
                ASSERT_EQ(back->size(), 2u);
                for (std::size_t i = 0; i < 2; ++i) {
                    const auto& source = i == 0 ? samples : reversed;
                    const auto got = SLTest::SamplesOfChannel(X, *(*back)[i]);
                    ASSERT_EQ(got.Count(), source.Count());
                    // The expected samples are built by conversions alone, with no interleaved
                    // buffer between. Narrow formats lose precision on the way, so the result is
                    // held against the converted source and not the source itself.
                    const auto expected = SLTest::ConvertedSamples(
                        SLTest::ConvertedSamples(SLTest::ConvertedSamples(source, Y), Y), X);
                    for (std::size_t f = 0; f < source.Count(); ++f)
                        EXPECT_TRUE(SLTest::SameSampleAt(got, expected, f))
                            << "channel " << i << " frame " << f << ": " << SLTest::SampleTextAt(source, f)
                            << " came back as " << SLTest::SampleTextAt(got, f) << ", expected "
                            << SLTest::SampleTextAt(expected, f);
                    // The peak level found during the copy is the one a
                    // measure of the finished channel gives.
                    const double peak = (*back)[i]->GetPeakLevel();
                    EXPECT_TRUE(SLTest::SamePeakLevel(peak, SLTest::MeasuredPeakLevel(X, *(*back)[i])))
                        << "channel " << i << " peak " << peak;
                }
            }
        }
}

} // namespace
