/*
 * Checks sample conversion between separate channels and interleaved bytes, first on single values
 * and then through the table of format pairs. FindInterleavedPair takes the channel format first
 * and the buffer format second; its entry copies a channel into one column with copyTo and back
 * out with copyFrom. Read and Write push a single sample through such an entry, so the expected
 * results can be given as literal bytes and values. The last tests cover zero filling, format
 * codes without an entry, and walks over no samples.
 */
#include "sound/interleaved/InterleavedCopy.h"

#include "sound/interleaved/InterleavedPairs.h"
#include "sound/interleaved/tests/InterleavedTestSupport.h"
#include "sound/interleaved/tests/SampleArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

using namespace SL;
using SLTest::HexBytes;

using SampleArray = SLTest::CSampleArray;

// The same-format shortcut against the general conversion: every value of the
// 8-, 16- and 24-bit ranges, the ends of the 32-bit range, and element values
// outside the 24 bits a 24-bit channel should hold.
TEST(InterleavedCopyTest, SameFormatShortcutAgreesWithTheConversion)
{
    // One counter covers both 8-bit ranges: 0 to 255 as it stands, and -128 to 127 after
    // subtracting 128.
    for (int v = 0; v <= 255; ++v) {
        const auto u = static_cast<std::uint8_t>(v);
        ASSERT_EQ((ConvertColumnSample<INTEGER8, INTEGER8>(u)), (ConvertSample<INTEGER8, INTEGER8>(u))) << v;
        const auto s = static_cast<std::int8_t>(v - 128);
        ASSERT_EQ((ConvertColumnSample<INTEGER8S, INTEGER8S>(s)), (ConvertSample<INTEGER8S, INTEGER8S>(s))) << v;
    }
    for (int v = -32768; v <= 32767; ++v) {
        const auto s = static_cast<std::int16_t>(v);
        ASSERT_EQ((ConvertColumnSample<INTEGER16, INTEGER16>(s)), (ConvertSample<INTEGER16, INTEGER16>(s))) << v;
    }
    // The 300 extra values at each end do not fit in 24 bits, so the shortcut must also agree on
    // input that has to be limited.
    for (std::int32_t v = -8388608 - 300; v <= 8388607 + 300; ++v)
        ASSERT_EQ((ConvertColumnSample<INTEGER24, INTEGER24>(v)), (ConvertSample<INTEGER24, INTEGER24>(v))) << v;
    std::vector<std::int32_t> wide{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                                   -2147483647, 1 << 30, -(1 << 30), 0x7FFFFF00};
    // The bound stops one step short of the maximum, so v += 65521 cannot overflow. The step is
    // odd, so the low bits change from one value to the next.
    for (std::int32_t v = -2147483647; v < 2147483647 - 65521; v += 65521)
        wide.push_back(v);
    for (std::int32_t v : wide) {
        ASSERT_EQ((ConvertColumnSample<INTEGER24, INTEGER24>(v)), (ConvertSample<INTEGER24, INTEGER24>(v))) << v;
        ASSERT_EQ((ConvertColumnSample<INTEGER32, INTEGER32>(v)), (ConvertSample<INTEGER32, INTEGER32>(v))) << v;
    }
}

// All hundred pairs, into a three-channel buffer on column 1 and back out of
// it: the bytes of columns 0 and 2 are never touched, the column holds each
// sample converted by the pair's rule in the byte order, and reading it back
// into a channel of the same format as the buffer gives those values, by the
// general walk and by the column copy alike.
TEST(InterleavedCopyTest, EveryPairConvertsOnItsColumnInBothByteOrders)
{
    for (SampleFormatCode X : kSampleFormatCodes)
        for (SampleFormatCode Y : kSampleFormatCodes) {
            SCOPED_TRACE(std::string(SLTest::CodeName(X)) + " -> " + SLTest::CodeName(Y));
            const CInterleavedPair* pair = FindInterleavedPair(X, Y);
            const CInterleavedPair* same = FindInterleavedPair(Y, Y);
            // Fatal on purpose: both pointers are dereferenced below.
            ASSERT_TRUE(pair && same);
            const auto S = static_cast<std::size_t>(BytesPerSample(Y));
            const SampleArray samples = SLTest::ProbeSampleArray(X, 8);
            const std::size_t frames = samples.Count();
            const SampleArray expected = SLTest::ConvertedSamples(samples, Y);
            for (int order : {0, 1}) {
                SCOPED_TRACE(order);
                // 0xA5 marks untouched bytes, so a stray write into column 0 or 2 shows up below.
                std::vector<unsigned char> bytes(frames * 3 * S, 0xA5);
                const CInterleavedBytes buffer{order, bytes.data(), bytes.data() + bytes.size(), 3};
                // The result is the byte offset where the walk stopped: column 1 of the frame
                // after the last. Two frames of 2-byte samples give 2 * 3 * 2 + 2 = 14, past the
                // 12 bytes of the buffer.
                EXPECT_EQ(pair->copyTo(samples.At(0), frames, buffer, 1), static_cast<std::ptrdiff_t>(frames * 3 * S + S));

                SampleArray column = SLTest::ZeroSamples(Y, frames);
                // No count is passed; copyFrom works out the frames from the buffer's extent and
                // returns how many it read, so the destination must have room for them.
                EXPECT_EQ(same->copyFrom(buffer, 1, column.At(0)), frames);
                SampleArray columnCopy = SLTest::ZeroSamples(Y, frames);
                same->copyColumn(buffer, 1, frames, columnCopy.At(0));
                // Compares raw bytes, so the general walk and the column copy must agree bit for
                // bit.
                EXPECT_EQ(columnCopy.bytes, column.bytes);
                // Reading back through the (Y, Y) entry applies the same-format rule once more,
                // which is not a plain copy (16-bit -32768 becomes -32767), so the expected values
                // go through it too.
                const SampleArray stored = SLTest::ConvertedSamples(expected, Y);
                for (std::size_t f = 0; f < frames; ++f) {
                    EXPECT_TRUE(SLTest::SameSampleAt(column, stored, f))
                        << "frame " << f << ": " << SLTest::SampleTextAt(samples, f) << " gave "
                        << SLTest::SampleTextAt(column, f) << ", expected " << SLTest::SampleTextAt(expected, f);
                    // The byte index is (frame * 3 + column) * S + b; for 2-byte samples, frame 1
                    // column 2 starts at (3 + 2) * 2 = 10.
                    for (std::size_t c : {0, 2})
                        for (std::size_t b = 0; b < S; ++b)
                            ASSERT_EQ(bytes[(f * 3 + c) * S + b], 0xA5) << "frame " << f << " column " << c;
                }

                // Out of the buffer into a channel of format X: the pair (Y, X).
                SampleArray back = SLTest::ZeroSamples(X, frames);
                EXPECT_EQ(pair->copyFrom(buffer, 1, back.At(0)), frames);
                // Starts from the values held in the buffer, not from the original samples,
                // because storing may lose detail: 0.25 stored as INTEGER8 is 160 and reads back
                // as 32 / 127, about 0.252.
                const SampleArray backExpected = SLTest::ConvertedSamples(column, X);
                for (std::size_t f = 0; f < frames; ++f)
                    EXPECT_TRUE(SLTest::SameSampleAt(back, backExpected, f))
                        << "frame " << f << ": got " << SLTest::SampleTextAt(back, f) << ", expected "
                        << SLTest::SampleTextAt(backExpected, f);
            }
        }
}

// One sample's bytes read into a channel element of type T.
template <class T>
T Read(SampleFormatCode bufferCode, SampleFormatCode channelCode, int order, std::vector<unsigned char> bytes)
{
    // The bytes must hold exactly one sample, since copyFrom reads all the frames it finds and
    // value has room for one.
    const CInterleavedBytes buffer{order, bytes.data(), bytes.data() + bytes.size(), 1};
    SampleArray value = SLTest::ZeroSamples(channelCode, 1);
    EXPECT_EQ(sizeof(T), value.elementSize);
    // The lookup wants the channel format first, the reverse of this helper's own parameter order.
    FindInterleavedPair(channelCode, bufferCode)->copyFrom(buffer, 0, value.At(0));
    return value.Value<T>();
}

// Byte images of one sample read into a channel (the worked values of the
// deinterleave rules).
TEST(InterleavedCopyTest, BytesReadIntoChannels)
{
    // 0x8000 is -32768, which is raised to -32767 so that the integer range is symmetric about
    // zero.
    EXPECT_EQ(Read<std::int16_t>(INTEGER16, INTEGER16, 1, {0x00, 0x80}), -32767);
    EXPECT_EQ(Read<std::int16_t>(INTEGER16, INTEGER16, 1, {0xFF, 0x7F}), 32767);
    // Conversion to floating point has no such floor: the lowest 16-bit value gives about
    // -1.00003.
    EXPECT_EQ(Read<float>(INTEGER16, FLOAT32, 0, {0x80, 0x00}), static_cast<float>(-32768.0 / 32767.0));
    // Unsigned 8-bit samples are centred on 128 and divided by 127, so 0 gives -128 / 127, 0x80
    // gives 0 and 0xFF gives 1.
    EXPECT_EQ(Read<float>(INTEGER8, FLOAT32, 0, {0x00}), static_cast<float>(-128.0 / 127.0));
    EXPECT_EQ(Read<float>(INTEGER8, FLOAT32, 0, {0x80}), 0.0f);
    EXPECT_EQ(Read<float>(INTEGER8, FLOAT32, 0, {0xFF}), 1.0f);
    EXPECT_EQ(Read<std::int8_t>(INTEGER8, INTEGER8S, 0, {0x00}), -127);
    EXPECT_EQ(Read<std::int8_t>(INTEGER8, INTEGER8S, 0, {0x80}), 0);
    EXPECT_EQ(Read<std::int8_t>(INTEGER8, INTEGER8S, 0, {0xFF}), 127);
    // 0x80 is -128 as a signed byte; it is raised to -127 first, and adding 128 gives 1. A result
    // of 0 would mean the floor was skipped.
    EXPECT_EQ(Read<std::uint8_t>(INTEGER8S, INTEGER8, 0, {0x80}), 1);
    EXPECT_EQ(Read<std::uint8_t>(INTEGER8S, INTEGER8, 0, {0x7F}), 255);
    EXPECT_EQ(Read<std::uint8_t>(INTEGER8S, INTEGER8, 0, {0x00}), 128);
    EXPECT_EQ(Read<double>(INTEGER24, FLOAT64, 0, {0x80, 0x00, 0x00}), -8388608.0 / 8388607.0);
    EXPECT_EQ(Read<std::int32_t>(INTEGER24, INTEGER24, 0, {0x80, 0x00, 0x00}), -8388607);
    EXPECT_EQ(Read<std::int16_t>(FLOAT32, INTEGER16, 1, {0x00, 0x00, 0xC0, 0x7F}), 32767); // NaN
    // 0.5 * 32767 = 16383.5, and the half rounds up to 16384.
    EXPECT_EQ(Read<std::int16_t>(FLOAT32, INTEGER16, 0, {0x3F, 0x00, 0x00, 0x00}), 16384); // 0.5
    // -0.5 * 127 + 128 = 64.5, which rounds to 65. Rounding -63.5 to -64 before adding the offset
    // would give 64.
    EXPECT_EQ(Read<std::uint8_t>(FLOAT64, INTEGER8, 1, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}), 65); // -0.5
    EXPECT_EQ(Read<float>(FLOAT64, FLOAT32, 0, {0xFF, 0xF0, 0, 0, 0, 0, 0, 0}), -FLT_MAX); // -infinity
}

// One channel element of type T written as the bytes of the buffer format.
template <class T>
std::string Write(SampleFormatCode channelCode, SampleFormatCode bufferCode, int order, T x)
{
    // copyTo reads the element through the address of x, so T must have the size of the channel
    // format's element.
    EXPECT_EQ(sizeof(T), SampleElementSize(channelCode));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BytesPerSample(bufferCode)));
    const CInterleavedBytes buffer{order, bytes.data(), bytes.data() + bytes.size(), 1};
    FindInterleavedPair(channelCode, bufferCode)->copyTo(&x, 1, buffer, 0);
    return HexBytes(bytes);
}

// Channel samples written as bytes (the worked values of the interleave rules).
TEST(InterleavedCopyTest, ChannelSamplesWrittenAsBytes)
{
    EXPECT_EQ(Write(FLOAT32, INTEGER8S, 0, 0.5f), "40");
    // -63.5 rounds away from zero to -64, which is C0, mirroring the 64 (40) for +0.5.
    EXPECT_EQ(Write(FLOAT32, INTEGER8S, 0, -0.5f), "C0");
    EXPECT_EQ(Write(FLOAT32, INTEGER8S, 0, 2.0f), "7F");
    EXPECT_EQ(Write(FLOAT32, INTEGER8S, 0, -1.0f), "81");
    // NaN becomes the highest value, just as it does when reading.
    EXPECT_EQ(Write(FLOAT32, INTEGER8S, 0, std::numeric_limits<float>::quiet_NaN()), "7F");
    EXPECT_EQ(Write(FLOAT32, INTEGER8, 0, 0.0f), "80");
    EXPECT_EQ(Write(FLOAT32, INTEGER8, 0, -1.0f), "01");
    // 0.25 * 127 + 128 = 159.75, rounded to 160 = A0.
    EXPECT_EQ(Write(FLOAT32, INTEGER8, 0, 0.25f), "A0");
    EXPECT_EQ(Write(FLOAT32, INTEGER16, 1, 0.5f), "00 40");
    EXPECT_EQ(Write(FLOAT32, INTEGER16, 1, -0.5f), "00 C0");
    // The explicit template argument matters: a plain literal would make T an int, and the size
    // check in Write would fail.
    EXPECT_EQ(Write<std::int16_t>(INTEGER16, INTEGER16, 1, -32768), "01 80");
    // 129 * 127 / 32767 is just under 0.5 and rounds to 0, while 130 gives about 0.504 and rounds
    // to 1. The two inputs bracket the rounding point.
    EXPECT_EQ(Write<std::int16_t>(INTEGER16, INTEGER8S, 0, 129), "00");
    EXPECT_EQ(Write<std::int16_t>(INTEGER16, INTEGER8S, 0, 130), "01");
    EXPECT_EQ(Write<std::int8_t>(INTEGER8S, INTEGER16, 0, -128), "80 01");
    // Widening scales rather than shifts: 8388607 / 127 is about 66052.02, so 1 becomes 0x010204.
    EXPECT_EQ(Write<std::int8_t>(INTEGER8S, INTEGER24, 0, 1), "01 02 04"); // 66052
    EXPECT_EQ(Write<std::uint8_t>(INTEGER8, INTEGER8S, 0, 0), "81");
    // A double beyond the float range is held at the largest finite float, 7F7FFFFF, and so is
    // infinity below.
    EXPECT_EQ(Write(FLOAT64, FLOAT32, 0, 1e39), "7F 7F FF FF");
    EXPECT_EQ(Write(FLOAT64, FLOAT32, 0, -1e39), "FF 7F FF FF");
    EXPECT_EQ(Write(FLOAT64, FLOAT32, 0, std::numeric_limits<double>::infinity()), "7F 7F FF FF");
    EXPECT_EQ(Write<std::int16_t>(INTEGER16, FLOAT64, 0, -32768), "BF F0 00 20 00 40 00 80"); // -1.000030518509476
    // Each part is limited on its own: the real part is cut to the largest float while -0.5 passes
    // unchanged.
    EXPECT_EQ(Write(COMPLEX64, COMPLEX32, 0, std::complex<double>{1e39, -0.5}), "7F 7F FF FF BF 00 00 00");
    // This real-to-complex pair writes 16 zero bytes and does not put 1.0 in the real part. The
    // temporary vector lives until the comparison's arguments are built, so its pointer is still
    // valid inside HexBytes.
    EXPECT_EQ(Write(FLOAT32, COMPLEX64, 0, 1.0f), HexBytes(std::vector<unsigned char>(16).data(), 16));
}

TEST(InterleavedCopyTest, ZeroFillWritesZeroBytesOnItsColumnOnly)
{
    for (SampleFormatCode Y : kSampleFormatCodes) {
        const auto S = static_cast<std::size_t>(BytesPerSample(Y));
        SCOPED_TRACE(SLTest::CodeName(Y));
        for (int order : {0, 1}) {
            std::vector<unsigned char> bytes(4 * 2 * S, 0xA5);
            const CInterleavedBytes buffer{order, bytes.data(), bytes.data() + bytes.size(), 2};
            // Nothing for an empty or backward frame span.
            EXPECT_EQ(ZeroFillInterleavedByFormat(Y, buffer, 1, 7, 7), static_cast<std::ptrdiff_t>(S));
            EXPECT_EQ(ZeroFillInterleavedByFormat(Y, buffer, 1, 9, 4), static_cast<std::ptrdiff_t>(S));
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xA5), static_cast<long>(bytes.size()));

            // Only the length of the span counts here: 1 - (-2) = 3 frames are cleared from the
            // buffer's first frame on, and the result is the offset where the fourth would go.
            EXPECT_EQ(ZeroFillInterleavedByFormat(Y, buffer, 1, -2, 1), static_cast<std::ptrdiff_t>(3 * 2 * S + S));
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                // i / S is the sample index, and odd indexes belong to column 1. With S = 2, byte
                // 6 is sample 3 and below 12, so it must be zero.
                const bool zeroed = (i / S) % 2 == 1 && i < 3 * 2 * S;
                ASSERT_EQ(bytes[i], zeroed ? 0x00 : 0xA5) << "byte " << i;
            }
        }
    }
    std::vector<unsigned char> bytes(4);
    // NONE has no sample layout: the fill gives a result that tests false, and the lookups give
    // null, so callers must check before using an entry.
    EXPECT_FALSE(ZeroFillInterleavedByFormat(NONE, {1, bytes.data(), bytes.data() + 4, 1}, 0, 0, 1));
    EXPECT_FALSE(FindInterleavedPair(NONE, INTEGER16));
    EXPECT_FALSE(FindInterleavedPair(INTEGER16, NONE));
}

TEST(InterleavedCopyTest, EmptyWalksWriteNothing)
{
    std::vector<unsigned char> bytes(4, 0xA5);
    CInterleavedBuffer<INTEGER16> buffer(1, bytes.data(), bytes.data() + bytes.size(), 2);
    const auto begin = buffer.BeginInput({0, 1});
    double channel[1] = {7.0};
    // Passing begin as both ends makes an empty walk. The destination comes back unadvanced and
    // the 7.0 in it must survive.
    EXPECT_EQ((CopyFromInterleaved<INTEGER16, FLOAT64>(begin, begin, channel)), channel);
    EXPECT_EQ(channel[0], 7.0);
    const auto out = buffer.BeginOutput({0, 1});
    EXPECT_EQ((CopyToInterleaved<FLOAT64, INTEGER16>(channel, channel, out)), out);
    EXPECT_EQ(HexBytes(bytes), "A5 A5 A5 A5");
}

} // namespace
