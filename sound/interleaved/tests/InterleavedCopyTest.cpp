#include "sound/interleaved/InterleavedCopy.h"

#include "sound/interleaved/tests/InterleavedTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace SL;
using SLTest::HexBytes;

// Format tags for the tables of worked values.
constexpr SampleFormatConstant<INTEGER8S> i8s;
constexpr SampleFormatConstant<INTEGER8> i8;
constexpr SampleFormatConstant<INTEGER16> i16;
constexpr SampleFormatConstant<INTEGER24> i24;
constexpr SampleFormatConstant<FLOAT32> f32;
constexpr SampleFormatConstant<FLOAT64> f64;
constexpr SampleFormatConstant<COMPLEX32> c32;
constexpr SampleFormatConstant<COMPLEX64> c64;

// The same-format shortcut against the general conversion: every value of the
// 8-, 16- and 24-bit ranges, the ends of the 32-bit range, and element values
// outside the 24 bits a 24-bit channel should hold.
TEST(InterleavedCopyTest, SameFormatShortcutAgreesWithTheConversion)
{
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
    for (std::int32_t v = -8388608 - 300; v <= 8388607 + 300; ++v)
        ASSERT_EQ((ConvertColumnSample<INTEGER24, INTEGER24>(v)), (ConvertSample<INTEGER24, INTEGER24>(v))) << v;
    std::vector<std::int32_t> wide{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                                   -2147483647, 1 << 30, -(1 << 30), 0x7FFFFF00};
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
// into a channel of the same format as the buffer gives those values.
TEST(InterleavedCopyTest, EveryPairConvertsOnItsColumnInBothByteOrders)
{
    SLTest::ForEachPair([](auto from, auto to) {
        constexpr SampleFormatCode X = decltype(from)::value;
        constexpr SampleFormatCode Y = decltype(to)::value;
        constexpr std::int32_t S = BytesPerSample(Y);
        SCOPED_TRACE(std::string(SLTest::CodeName(X)) + " -> " + SLTest::CodeName(Y));
        const auto samples = SLTest::ProbeSamples<X>(8);
        const auto frames = static_cast<std::int32_t>(samples.size());
        for (int order : {0, 1}) {
            SCOPED_TRACE(order);
            std::vector<unsigned char> bytes(static_cast<std::size_t>(frames) * 3 * S, 0xA5);
            CInterleavedBuffer<Y> buffer(order, bytes.data(), bytes.data() + bytes.size(), 3);
            const auto out = CopyToInterleaved<X, Y>(samples.data(), samples.data() + samples.size(),
                                                     buffer.BeginOutput({1, 2}));
            EXPECT_EQ(out.GetBytePointer() - bytes.data(), static_cast<std::ptrdiff_t>(frames) * 3 * S + S);

            std::vector<SampleElement<Y>> column(samples.size());
            const auto end = CopyFromInterleaved<Y, Y>(buffer.BeginInput({1, 2}), buffer.EndInput({1, 2}), column.data());
            EXPECT_EQ(end, column.data() + column.size());
            for (std::size_t f = 0; f < samples.size(); ++f) {
                const auto expected = ConvertSample<X, Y>(samples[f]);
                const bool ok = SLTest::SameSample(column[f], ConvertSample<Y, Y>(expected));
                EXPECT_TRUE(ok) << "frame " << f << ": " << SLTest::SampleText(samples[f]) << " gave "
                                << SLTest::SampleText(column[f]) << ", expected " << SLTest::SampleText(expected);
                for (std::int32_t c : {0, 2})
                    for (std::int32_t b = 0; b < S; ++b)
                        ASSERT_EQ(bytes[(f * 3 + c) * S + b], 0xA5) << "frame " << f << " column " << c;
            }

            // Out of the buffer into a channel of format X: the pair (Y, X).
            std::vector<SampleElement<X>> back(samples.size());
            CopyFromInterleaved<Y, X>(buffer.BeginInput({1, 2}), buffer.EndInput({1, 2}), back.data());
            for (std::size_t f = 0; f < samples.size(); ++f) {
                const auto expected = ConvertSample<Y, X>(column[f]);
                EXPECT_TRUE(SLTest::SameSample(back[f], expected))
                    << "frame " << f << ": got " << SLTest::SampleText(back[f]) << ", expected "
                    << SLTest::SampleText(expected);
            }
        }
    });
}

// Byte images of one sample read into a channel (the worked values of the
// deinterleave rules).
TEST(InterleavedCopyTest, BytesReadIntoChannels)
{
    const auto read = [](auto bufferCode, auto channelCode, int order, std::vector<unsigned char> bytes) {
        constexpr SampleFormatCode Y = decltype(bufferCode)::value;
        constexpr SampleFormatCode X = decltype(channelCode)::value;
        CInterleavedBuffer<Y> buffer(order, bytes.data(), bytes.data() + bytes.size(), 1);
        SampleElement<X> value{};
        CopyFromInterleaved<Y, X>(buffer.BeginInput({0, 1}), buffer.EndInput({0, 1}), &value);
        return value;
    };

    EXPECT_EQ(read(i16, i16, 1, {0x00, 0x80}), -32767);
    EXPECT_EQ(read(i16, i16, 1, {0xFF, 0x7F}), 32767);
    EXPECT_EQ(read(i16, f32, 0, {0x80, 0x00}), static_cast<float>(-32768.0 / 32767.0));
    EXPECT_EQ(read(i8, f32, 0, {0x00}), static_cast<float>(-128.0 / 127.0));
    EXPECT_EQ(read(i8, f32, 0, {0x80}), 0.0f);
    EXPECT_EQ(read(i8, f32, 0, {0xFF}), 1.0f);
    EXPECT_EQ(read(i8, i8s, 0, {0x00}), -127);
    EXPECT_EQ(read(i8, i8s, 0, {0x80}), 0);
    EXPECT_EQ(read(i8, i8s, 0, {0xFF}), 127);
    EXPECT_EQ(read(i8s, i8, 0, {0x80}), 1);
    EXPECT_EQ(read(i8s, i8, 0, {0x7F}), 255);
    EXPECT_EQ(read(i8s, i8, 0, {0x00}), 128);
    EXPECT_EQ(read(i24, f64, 0, {0x80, 0x00, 0x00}), -8388608.0 / 8388607.0);
    EXPECT_EQ(read(i24, i24, 0, {0x80, 0x00, 0x00}), -8388607);
    EXPECT_EQ(read(f32, i16, 1, {0x00, 0x00, 0xC0, 0x7F}), 32767); // NaN
    EXPECT_EQ(read(f32, i16, 0, {0x3F, 0x00, 0x00, 0x00}), 16384); // 0.5
    EXPECT_EQ(read(f64, i8, 1, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}), 65); // -0.5
    EXPECT_EQ(read(f64, f32, 0, {0xFF, 0xF0, 0, 0, 0, 0, 0, 0}), -FLT_MAX); // -infinity
}

// Channel samples written as bytes (the worked values of the interleave rules).
TEST(InterleavedCopyTest, ChannelSamplesWrittenAsBytes)
{
    const auto write = [](auto channelCode, auto bufferCode, int order, SampleElement<decltype(channelCode)::value> x) {
        constexpr SampleFormatCode X = decltype(channelCode)::value;
        constexpr SampleFormatCode Y = decltype(bufferCode)::value;
        std::vector<unsigned char> bytes(BytesPerSample(Y));
        CInterleavedBuffer<Y> buffer(order, bytes.data(), bytes.data() + bytes.size(), 1);
        CopyToInterleaved<X, Y>(&x, &x + 1, buffer.BeginOutput({0, 1}));
        return HexBytes(bytes);
    };

    EXPECT_EQ(write(f32, i8s, 0, 0.5f), "40");
    EXPECT_EQ(write(f32, i8s, 0, -0.5f), "C0");
    EXPECT_EQ(write(f32, i8s, 0, 2.0f), "7F");
    EXPECT_EQ(write(f32, i8s, 0, -1.0f), "81");
    EXPECT_EQ(write(f32, i8s, 0, std::numeric_limits<float>::quiet_NaN()), "7F");
    EXPECT_EQ(write(f32, i8, 0, 0.0f), "80");
    EXPECT_EQ(write(f32, i8, 0, -1.0f), "01");
    EXPECT_EQ(write(f32, i8, 0, 0.25f), "A0");
    EXPECT_EQ(write(f32, i16, 1, 0.5f), "00 40");
    EXPECT_EQ(write(f32, i16, 1, -0.5f), "00 C0");
    EXPECT_EQ(write(i16, i16, 1, -32768), "01 80");
    EXPECT_EQ(write(i16, i8s, 0, 129), "00");
    EXPECT_EQ(write(i16, i8s, 0, 130), "01");
    EXPECT_EQ(write(i8s, i16, 0, -128), "80 01");
    EXPECT_EQ(write(i8s, i24, 0, 1), "01 02 04"); // 66052
    EXPECT_EQ(write(i8, i8s, 0, 0), "81");
    EXPECT_EQ(write(f64, f32, 0, 1e39), "7F 7F FF FF");
    EXPECT_EQ(write(f64, f32, 0, -1e39), "FF 7F FF FF");
    EXPECT_EQ(write(f64, f32, 0, std::numeric_limits<double>::infinity()), "7F 7F FF FF");
    EXPECT_EQ(write(i16, f64, 0, -32768), "BF F0 00 20 00 40 00 80"); // -1.000030518509476
    EXPECT_EQ(write(c64, c32, 0, {1e39, -0.5}), "7F 7F FF FF BF 00 00 00");
    EXPECT_EQ(write(f32, c64, 0, 1.0f), HexBytes(std::vector<unsigned char>(16).data(), 16));
}

TEST(InterleavedCopyTest, ZeroFillWritesZeroBytesOnItsColumnOnly)
{
    SLTest::ForEachCode([](auto code) {
        constexpr SampleFormatCode Y = decltype(code)::value;
        constexpr std::int32_t S = BytesPerSample(Y);
        SCOPED_TRACE(SLTest::CodeName(Y));
        for (int order : {0, 1}) {
            std::vector<unsigned char> bytes(4 * 2 * S, 0xA5);
            CInterleavedBuffer<Y> buffer(order, bytes.data(), bytes.data() + bytes.size(), 2);
            const auto begin = buffer.BeginOutput({1, 2});
            // Nothing for an empty or backward frame span.
            EXPECT_EQ(ZeroFillInterleaved<Y>(7, 7, begin), begin);
            EXPECT_EQ(ZeroFillInterleaved<Y>(9, 4, begin), begin);
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xA5), static_cast<long>(bytes.size()));

            const auto out = ZeroFillInterleaved<Y>(-2, 1, begin);
            EXPECT_EQ(out.GetBytePointer() - bytes.data(), 3 * 2 * S + S);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const bool zeroed = (i / S) % 2 == 1 && i < static_cast<std::size_t>(3 * 2 * S);
                ASSERT_EQ(bytes[i], zeroed ? 0x00 : 0xA5) << "byte " << i;
            }
        }
    });
}

TEST(InterleavedCopyTest, EmptyWalksWriteNothing)
{
    std::vector<unsigned char> bytes(4, 0xA5);
    CInterleavedBuffer<INTEGER16> buffer(1, bytes.data(), bytes.data() + bytes.size(), 2);
    const auto begin = buffer.BeginInput({0, 1});
    double channel[1] = {7.0};
    EXPECT_EQ((CopyFromInterleaved<INTEGER16, FLOAT64>(begin, begin, channel)), channel);
    EXPECT_EQ(channel[0], 7.0);
    const auto out = buffer.BeginOutput({0, 1});
    EXPECT_EQ((CopyToInterleaved<FLOAT64, INTEGER16>(channel, channel, out)), out);
    EXPECT_EQ(HexBytes(bytes), "A5 A5 A5 A5");
}

} // namespace
