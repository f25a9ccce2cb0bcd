/*
 * Checks the bytes that InterleaveChannelsByFormat builds from a collection of channels over a
 * requested range of locations. The tests fill channels with known samples, ask for a range in a
 * buffer format and byte order, and compare the returned vector with values or hex text. They
 * cover frames that channels do not reach, refused and empty requests, conversion between formats,
 * and elements of the wrong type. A null result means an unknown format, while an empty vector
 * means there was nothing to write.
 */
#include "sound/interleaved/Interleave.h"

#include "sound/formats/NullChannel.h"
#include "sound/interleaved/tests/BuilderTestSupport.h"
#include "sound/interleaved/tests/InterleavedTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace SL;
using SLTest::HexBytes;
using SLTest::MakeChannel;
using SLTest::MakeCollection;

// Sample of channel i at location L, distinct for every channel and frame.
std::int16_t Marker(std::int32_t channel, std::int32_t location)
{
    // Channel 0 at location 100 gives 1100 and channel 1 gives 2100. Locations inside the test
    // channels stay below 1000, so channels do not collide, and no marker is 0, which is kept for
    // uncovered frames.
    return static_cast<std::int16_t>(1000 * (channel + 1) + location);
}

// Ranges are half open, and the request is in the same locations as the channels, so it may start
// below zero.
struct RangeCase
{
    const char* name;
    std::vector<CLocationRange> channels;
    CLocationRange request;
};

// Which frames carry samples and which are zero, for channels over various
// ranges and requests that fall inside, across, beside and far from them.
// Each channel is read only where it has samples; ASan would report a read
// outside a channel or a write outside the vector.
TEST(InterleaveTest, FramesOutsideEachChannelAreZero)
{
    const std::vector<RangeCase> cases{
        {"request inside", {{100, 200}, {100, 200}}, {120, 180}},
        {"zeros before the channels", {{100, 200}, {100, 200}}, {0, 150}},
        {"zeros after the channels", {{100, 200}, {100, 200}}, {150, 300}},
        {"touching after", {{100, 200}, {100, 200}}, {200, 250}},
        {"touching before", {{100, 200}, {100, 200}}, {50, 100}},
        {"far after", {{100, 200}, {100, 200}}, {500, 600}},
        {"across zero", {{100, 200}, {100, 200}}, {-50, 50}},
        {"wholly negative", {{100, 200}, {100, 200}}, {-20, -10}},
        {"second channel shorter", {{100, 200}, {100, 150}}, {100, 200}},
        {"second channel longer", {{100, 200}, {50, 250}}, {0, 300}},
        {"channels apart", {{0, 10}, {5, 20}, {30, 40}}, {0, 20}},
        {"empty channel", {{0, 10}, {7, 7}}, {0, 10}},
        {"wave starting late", {{2, 5}}, {0, 5}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<boost::shared_ptr<IChannel>> channels;
        // The function given to MakeChannel holds i by reference; that works because it is called
        // while the channel is being filled, before i moves on.
        for (std::size_t i = 0; i < c.channels.size(); ++i)
            channels.push_back(MakeChannel<INTEGER16>(c.channels[i], [&](std::int32_t location) {
                return Marker(static_cast<std::int32_t>(i), location);
            }));
        const auto collection = MakeCollection(channels);
        for (int order : {0, 1}) {
            const auto bytes = InterleaveChannelsByFormat(collection, CBitDepth::INTEGER16, c.request,
                                                          CBitDepth::INTEGER16, order);
            ASSERT_TRUE(bytes);
            std::vector<std::int16_t> expected;
            for (std::int32_t location = c.request.start; location < c.request.end; ++location)
                for (std::size_t i = 0; i < c.channels.size(); ++i) {
                    // A channel over {100, 200} has its last sample at 199, so a request from 200
                    // gets zeros throughout. The channel over {7, 7} covers no location, yet still
                    // takes a column of zeros.
                    const bool covered = location >= c.channels[i].start && location < c.channels[i].end;
                    expected.push_back(covered ? Marker(static_cast<std::int32_t>(i), location) : 0);
                }
            // Works on a copy, whose byte pairs are swapped for order 0 because ValuesOf reads
            // little-endian values.
            auto image = *bytes;
            if (order == 0)
                for (std::size_t at = 0; at + 1 < image.size(); at += 2)
                    std::swap(image[at], image[at + 1]);
            EXPECT_EQ(SLTest::ValuesOf<std::int16_t>(image), expected) << "byte order " << order;
        }
    }
}

TEST(InterleaveTest, EmptyRequestsGiveAnEmptyVector)
{
    const auto one = MakeCollection({MakeChannel<FLOAT64>({1.0, 2.0, 3.0})});
    const CChannelCollection none(CWaveFormat::WAVE);
    struct Case
    {
        const char* name;
        // Refers to one of the two collections above rather than copying it, so they have to
        // outlive the cases.
        const CChannelCollection& collection;
        CLocationRange range;
    };
    // In the last case end minus start is -4294967295, which wraps to 1 in 32 bits and would pass
    // for a single frame.
    for (const Case& c : {Case{"no channels", none, {0, 100}}, Case{"start equals end", one, {4, 4}},
                          Case{"end before start", one, {3, 0}},
                          Case{"end far before start", one, {2147483647, -2147483647 - 1}}}) {
        SCOPED_TRACE(c.name);
        const auto bytes = InterleaveChannelsByFormat(c.collection, CBitDepth::FLOAT64, c.range, CBitDepth::FLOAT64, 1);
        // Nothing to write is still a success, so the pointer must be valid.
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(bytes->empty());
    }
}

TEST(InterleaveTest, FormatsOutsideTheTenGiveNoVector)
{
    const auto collection = MakeCollection({MakeChannel<FLOAT64>({1.0})});
    // Tried once as the buffer format and once as the channel format; the other arguments are
    // valid, so the null result comes from NONE.
    EXPECT_FALSE(InterleaveChannelsByFormat(collection, CBitDepth::FLOAT64, {0, 1}, CBitDepth::NONE, 1));
    EXPECT_FALSE(InterleaveChannelsByFormat(collection, CBitDepth::NONE, {0, 1}, CBitDepth::FLOAT64, 1));
}

// A request whose byte count does not fit a sound-data chunk is refused before
// anything is allocated; taken in 32 bits these products wrap to small sizes.
TEST(InterleaveTest, OversizedRequestsAreRefused)
{
    const auto collection = MakeCollection({MakeChannel<COMPLEX64>({{1.0, 0.0}}), MakeChannel<COMPLEX64>({{2.0, 0.0}})});
    // Two channels of 16 bytes make 32-byte frames; times 2^27 frames that is 2^32 bytes, which
    // wraps to 0 in 32 bits.
    EXPECT_THROW(InterleaveChannelsByFormat(collection, CBitDepth::COMPLEX64, {0, 1 << 27}, CBitDepth::COMPLEX64, 1),
                 std::length_error);
    // The range spans 4294967295 locations, so here the frame count itself wraps, to -1, before
    // any multiplication. It has to be taken in 64 bits for the request to be seen as too large
    // rather than empty.
    EXPECT_THROW(InterleaveChannelsByFormat(collection, CBitDepth::COMPLEX64, {-2147483647 - 1, 2147483647},
                                            CBitDepth::INTEGER8, 1),
                 std::length_error);
}

TEST(InterleaveTest, DoubleChannelsInBothByteOrders)
{
    const std::vector<double> a{0.25, -1.5, 3.0e-300};
    const std::vector<double> b{-0.0, 1.0, 2.5};
    const auto collection = MakeCollection({MakeChannel<FLOAT64>(a), MakeChannel<FLOAT64>(b)});
    const auto little = InterleaveChannelsByFormat(collection, CBitDepth::FLOAT64, {0, 3}, CBitDepth::FLOAT64, 1);
    const auto big = InterleaveChannelsByFormat(collection, CBitDepth::FLOAT64, {0, 3}, CBitDepth::FLOAT64, 0);
    // Three frames of two 8-byte samples.
    ASSERT_EQ(little->size(), 48u);
    EXPECT_EQ(SLTest::ValuesOf<double>(*little), (std::vector<double>{a[0], b[0], a[1], b[1], a[2], b[2]}));
    auto reversed = *big;
    // Reversing each 8-byte group turns the big-endian image into the little-endian one; the order
    // of the samples is the same in both.
    for (std::size_t at = 0; at < reversed.size(); at += 8)
        std::reverse(reversed.begin() + at, reversed.begin() + at + 8);
    EXPECT_EQ(HexBytes(reversed), HexBytes(*little));
}

TEST(InterleaveTest, LayoutsOfNarrowFormats)
{
    // Two 24-bit columns: frames of six bytes, channel 1 from byte 3.
    const auto pair = MakeCollection({MakeChannel<INTEGER24>({0x123456, -2}), MakeChannel<INTEGER24>({-1, 0x010203})});
    // Big-endian, -1 is FF FF FF and -2 is FF FF FE; the samples alternate between the channels.
    EXPECT_EQ(HexBytes(*InterleaveChannelsByFormat(pair, CBitDepth::INTEGER24, {0, 2}, CBitDepth::INTEGER24, 0)),
              "12 34 56 FF FF FF FF FF FE 01 02 03");
    // The request reaches one frame past the channels at each end, which adds six zero bytes
    // before and after; the samples between have their bytes reversed.
    EXPECT_EQ(HexBytes(*InterleaveChannelsByFormat(pair, CBitDepth::INTEGER24, {-1, 3}, CBitDepth::INTEGER24, 1)),
              "00 00 00 00 00 00 56 34 12 FF FF FF FE FF FF 03 02 01 00 00 00 00 00 00");
    // Unsigned 8-bit zero samples are the byte 00, not the centre 80.
    const auto mono = MakeCollection({MakeChannel<FLOAT32>({0.0f, 1.0f})});
    // Frames -1 and 2 lie outside the channel and become 00, while the real sample 0.0 becomes the
    // centre 80 and 1.0 becomes FF.
    EXPECT_EQ(HexBytes(*InterleaveChannelsByFormat(mono, CBitDepth::FLOAT32, {-1, 3}, CBitDepth::INTEGER8, 1)),
              "00 80 FF 00");
    // A real channel into a complex buffer: zero samples, one per frame.
    EXPECT_EQ(*InterleaveChannelsByFormat(mono, CBitDepth::FLOAT32, {0, 2}, CBitDepth::COMPLEX64, 0),
              std::vector<unsigned char>(32, 0x00));
    // The most negative 16-bit sample as a double, and full scale.
    const auto ends = MakeCollection({MakeChannel<INTEGER16>({-32768, 32767})});
    // Widening to double does not clamp: -32768 / 32767 lies slightly below -1.
    EXPECT_EQ(SLTest::ValuesOf<double>(*InterleaveChannelsByFormat(ends, CBitDepth::INTEGER16, {0, 2},
                                                                   CBitDepth::FLOAT64, 1)),
              (std::vector<double>{-32768.0 / 32767.0, 1.0}));
}

// Elements that are not channels of the collection's format give silence:
// they are never cast to it and read.
TEST(InterleaveTest, ElementsOfAnotherTypeAreSilent)
{
    const auto loud = [](std::int32_t) { return std::int16_t{1234}; };
    // The first and last elements match the requested format. Between them stand a null channel, a
    // channel of floats and an empty pointer, each of which must be recognised before any sample
    // is read.
    const auto collection = MakeCollection({
        MakeChannel<INTEGER16>({0, 3}, loud),
        CreateNullChannel(CWaveFormat::WAVE),
        MakeChannel<FLOAT32>({0, 3}, [](std::int32_t) { return 0.5f; }),
        boost::shared_ptr<IChannel>(),
        MakeChannel<INTEGER16>({0, 3}, loud),
    });
    const auto bytes = InterleaveChannelsByFormat(collection, CBitDepth::INTEGER16, {0, 3}, CBitDepth::INTEGER16, 1);
    ASSERT_TRUE(bytes);
    // Every frame still has five samples: an element that cannot be read keeps its column, so the
    // last channel stays in the fifth place.
    EXPECT_EQ(SLTest::ValuesOf<std::int16_t>(*bytes),
              (std::vector<std::int16_t>{1234, 0, 0, 0, 1234, 1234, 0, 0, 0, 1234, 1234, 0, 0, 0, 1234}));
}

TEST(InterleaveTest, CallersCollectionIsLeftAlone)
{
    auto channel = MakeChannel<INTEGER16>({5, -7, 9});
    const auto collection = MakeCollection({channel});
    // The request reaches past both ends of the channel and asks for another format, so widening
    // the range or converting in place would show in the checks below.
    InterleaveChannelsByFormat(collection, CBitDepth::INTEGER16, {-4, 10}, CBitDepth::INTEGER8, 0);
    EXPECT_EQ(collection.size(), 1u);
    // Compares pointers, so a replaced channel with equal samples would fail too.
    EXPECT_EQ(collection[0], channel);
    EXPECT_EQ(channel->GetRange(), (CLocationRange{0, 3}));
    EXPECT_EQ(SLTest::SamplesOf<INTEGER16>(*channel), (std::vector<std::int16_t>{5, -7, 9}));
}

} // namespace
