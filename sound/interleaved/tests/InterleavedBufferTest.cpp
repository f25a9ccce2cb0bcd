/*
 * Stores samples through a typed view over raw bytes, then compares the bytes, the offsets visited
 * and the values read back with expected ones. StoreOne and LoadOne each build a one-channel view
 * over a single sample, and the round-trip test chains them for each format. Byte order 1 means
 * little-endian and 0 big-endian, and a column range is half-open, so {1, 3} covers columns 1 and
 * 2. Later tests cover how iterators compare, copy, assign and swap, and then the helpers that
 * turn frame counts into byte counts and back.
 */
#include "sound/interleaved/InterleavedBuffer.h"
#include "sound/interleaved/InterleavedSize.h"

#include "sound/interleaved/tests/InterleavedTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using namespace SL;
using SLTest::HexBytes;

// Writes one value through an output iterator and returns the raw bytes. The vector is sized from
// the format, so the expected byte lists also pin the stored width.
template <SampleFormatCode Code>
std::vector<unsigned char> StoreOne(const SampleElement<Code>& value, int byteOrder)
{
    std::vector<unsigned char> bytes(BytesPerSample(Code));
    CInterleavedBuffer<Code> buffer(byteOrder, bytes.data(), bytes.data() + bytes.size(), 1);
    *buffer.BeginOutput({0, 1}) = value;
    return bytes;
}

// Takes the bytes by value because the view keeps plain pointers into them; the sample is copied
// out before that storage goes away.
template <SampleFormatCode Code>
SampleElement<Code> LoadOne(std::vector<unsigned char> bytes, int byteOrder)
{
    CInterleavedBuffer<Code> buffer(byteOrder, bytes.data(), bytes.data() + bytes.size(), 1);
    return *buffer.BeginInput({0, 1});
}

TEST(InterleavedBufferTest, StoredBytesOfEachLayout)
{
    using Bytes = std::vector<unsigned char>;
    EXPECT_EQ(StoreOne<INTEGER16>(0x0102, 1), (Bytes{0x02, 0x01}));
    EXPECT_EQ(StoreOne<INTEGER16>(0x0102, 0), (Bytes{0x01, 0x02}));
    EXPECT_EQ(StoreOne<INTEGER24>(0x123456, 1), (Bytes{0x56, 0x34, 0x12}));
    EXPECT_EQ(StoreOne<INTEGER24>(0x123456, 0), (Bytes{0x12, 0x34, 0x56}));
    EXPECT_EQ(StoreOne<INTEGER24>(-1, 0), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(StoreOne<INTEGER32>(0x01020304, 0), (Bytes{0x01, 0x02, 0x03, 0x04}));
    // Two's complement in one byte: 256 - 2 = 254 = 0xFE. The byte order has no effect at this
    // width.
    EXPECT_EQ(StoreOne<INTEGER8S>(-2, 0), (Bytes{0xFE}));
    EXPECT_EQ(StoreOne<INTEGER8>(0x80, 0), (Bytes{0x80}));
    // 1.0f has the IEEE bit pattern 0x3F800000, so big-endian bytes read in the same order as the
    // hex digits.
    EXPECT_EQ(StoreOne<FLOAT32>(1.0f, 0), (Bytes{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(StoreOne<FLOAT32>(1.0f, 1), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(StoreOne<FLOAT64>(1.0, 0), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StoreOne<COMPLEX32>({1.0f, 2.0f}, 0), (Bytes{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0}));
    EXPECT_EQ(StoreOne<COMPLEX64>({1.0, -2.0}, 0),
              (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0}));
    // Each part is reversed on its own and the real part stays first: 1.0 ends in F0 3F at byte 7,
    // and -2.0 ends in C0 at byte 15. Reversing all 16 bytes at once would swap the two parts.
    EXPECT_EQ(StoreOne<COMPLEX64>({1.0, -2.0}, 1),
              (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
    EXPECT_EQ(StoreOne<POINT64>({1.0, -2.0}, 0),
              (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(InterleavedBufferTest, TwentyFourBitReadsExtendTheSign)
{
    // 0x800000 has bit 23 set, so the value is 8388608 - 16777216 = -8388608. Without sign
    // extension it would read as +8388608.
    EXPECT_EQ(LoadOne<INTEGER24>({0x80, 0x00, 0x00}, 0), -8388608);
    // Little-endian 0x007FFF: only the top bit of the last byte decides the sign, so the 0xFF in
    // the low byte must not make it negative.
    EXPECT_EQ(LoadOne<INTEGER24>({0xFF, 0x7F, 0x00}, 1), 32767);
    EXPECT_EQ(LoadOne<INTEGER24>({0x00, 0x00, 0x80}, 1), -8388608);
    EXPECT_EQ(LoadOne<INTEGER24>({0xFF, 0xFF, 0xFF}, 0), -1);
}

// Every format, both byte orders: what is stored reads back the same, and the
// big-endian bytes are the little-endian ones with each scalar part reversed
// (the two parts of a complex or point keep their places).
TEST(InterleavedBufferTest, EveryFormatRoundTripsInBothByteOrders)
{
    SLTest::ForEachCode([](auto code) {
        constexpr SampleFormatCode Code = decltype(code)::value;
        using T = SampleElement<Code>;
        SCOPED_TRACE(SLTest::CodeName(Code));
        // Bytes that swap together: half the sample for the two-part formats, otherwise all of it.
        // COMPLEX64 takes 16 bytes, so its parts are 8 each.
        constexpr std::size_t partSize = (Code == COMPLEX32 || Code == COMPLEX64 || Code == POINT64)
            ? BytesPerSample(Code) / 2 : BytesPerSample(Code);
        for (const T& value : SLTest::ProbeSamples<Code>()) {
            if constexpr (Code == INTEGER24) {
                // The element is a 32-bit integer and the probes include its extremes, which three
                // bytes cannot give back.
                if (value < -8388608 || value > 8388607)
                    continue; // only 24 bits are stored
            }
            SCOPED_TRACE(SLTest::SampleText(value));
            const auto big = StoreOne<Code>(value, 0);
            auto little = StoreOne<Code>(value, 1);
            // SameSample compares floating-point bits, so a NaN must come back as the same NaN and
            // -0 must keep its sign.
            EXPECT_TRUE(SLTest::SameSample(LoadOne<Code>(big, 0), value));
            EXPECT_TRUE(SLTest::SameSample(LoadOne<Code>(little, 1), value));
            // Reverses one part at a time. The size is a multiple of partSize, so the last
            // reversal ends exactly at the end of the vector.
            for (std::size_t at = 0; at < little.size(); at += partSize)
                std::reverse(little.begin() + at, little.begin() + at + partSize);
            EXPECT_EQ(HexBytes(little), HexBytes(big));
        }
    });
}

// Byte offsets an input walk visits until it reaches the end position.
template <SampleFormatCode Code>
std::vector<std::ptrdiff_t> WalkOffsets(std::vector<unsigned char>& bytes, std::int32_t channels, CColumnRange columns,
                                        std::size_t limit = 64)
{
    CInterleavedBuffer<Code> buffer(1, bytes.data(), bytes.data() + bytes.size(), channels);
    std::vector<std::ptrdiff_t> offsets;
    // The loop stops on inequality, so a walk that stepped over its end would never finish; limit
    // cuts it off and the offsets then fail the comparison.
    for (auto at = buffer.BeginInput(columns), end = buffer.EndInput(columns); at != end && offsets.size() < limit; ++at)
        offsets.push_back(at.GetBytePointer() - bytes.data());
    return offsets;
}

TEST(InterleavedBufferTest, WalksVisitTheirColumnsFrameByFrame)
{
    using Offsets = std::vector<std::ptrdiff_t>;
    // 24 bytes serve as twelve mono 16-bit samples or as three frames of four channels, 8 bytes
    // apart.
    std::vector<unsigned char> bytes(24);
    // One channel: consecutive samples.
    EXPECT_EQ(WalkOffsets<INTEGER16>(bytes, 1, {0, 1}), (Offsets{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}));
    // Columns 1 and 2 of four.
    EXPECT_EQ(WalkOffsets<INTEGER16>(bytes, 4, {1, 3}), (Offsets{2, 4, 10, 12, 18, 20}));
    // Two frames of three 24-bit channels: the whole width is contiguous.
    std::vector<unsigned char> eighteen(18);
    EXPECT_EQ(WalkOffsets<INTEGER24>(eighteen, 3, {0, 3}), (Offsets{0, 3, 6, 9, 12, 15}));
    // A frame is 9 bytes and column 2 starts at byte 6, so the next visit is at 6 + 9 = 15.
    EXPECT_EQ(WalkOffsets<INTEGER24>(eighteen, 3, {2, 3}), (Offsets{6, 15}));
    // Column 1 of two over 8 bytes: the walk ends at byte 10, past the last byte.
    std::vector<unsigned char> eight{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
    EXPECT_EQ(WalkOffsets<INTEGER16>(eight, 2, {1, 2}), (Offsets{2, 6}));
    CInterleavedBuffer<INTEGER16> buffer(1, eight.data(), eight.data() + eight.size(), 2);
    // The iterator pair feeds a standard container directly; bytes 02 00 and 04 00 give 2 and 4.
    EXPECT_EQ(std::vector<std::int16_t>(buffer.BeginInput({1, 2}), buffer.EndInput({1, 2})),
              (std::vector<std::int16_t>{2, 4}));
}

TEST(InterleavedBufferTest, PositionsCompareByAddressOnly)
{
    std::vector<unsigned char> bytes(16);
    CInterleavedBuffer<INTEGER16> big(0, bytes.data(), bytes.data() + bytes.size(), 4);
    CInterleavedBuffer<INTEGER16> little(1, bytes.data(), bytes.data() + bytes.size(), 4);
    // One step takes wide from byte 0 to byte 2, which is where column 1 of frame 0 begins for
    // narrow. They are equal although their column ranges and byte orders differ.
    auto wide = big.BeginInput({0, 4});
    ++wide;
    const auto narrow = little.BeginInput({1, 2});
    EXPECT_EQ(wide, narrow);
    EXPECT_NE(wide.GetColumn(), 0);
    EXPECT_NE(big.BeginInput({0, 4}), narrow);
}

TEST(InterleavedBufferTest, CopiedOutputIteratorWritesThroughItsOwnProxy)
{
    std::vector<unsigned char> bytes(8);
    CInterleavedBuffer<INTEGER16> buffer(1, bytes.data(), bytes.data() + bytes.size(), 1);
    auto original = buffer.BeginOutput({0, 1});
    // The copy must track its own position. It writes 11 11 at byte 2 while original still writes
    // at byte 0; a copy tied to the original's position would overwrite the same two bytes.
    auto copy = original;
    ++copy;
    *copy = 0x1111;
    *original = 0x2222;
    ++copy;
    auto assigned = buffer.BeginOutput({0, 1});
    // assigned starts at byte 0 and takes over byte 4 from copy, so 33 33 lands there and the last
    // two bytes stay zero.
    assigned = copy;
    *assigned = 0x3333;
    EXPECT_EQ(HexBytes(bytes), "22 22 11 11 33 33 00 00");
    EXPECT_EQ(original.GetBytePointer(), bytes.data());
}

TEST(InterleavedBufferTest, AssignmentAndSwapMoveThePositionButKeepTheByteOrder)
{
    std::vector<unsigned char> bytes(8);
    CInterleavedBuffer<INTEGER16> big(0, bytes.data(), bytes.data() + bytes.size(), 2);
    CInterleavedBuffer<INTEGER16> little(1, bytes.data(), bytes.data() + bytes.size(), 2);
    auto target = big.BeginOutput({0, 1});
    auto source = little.BeginOutput({1, 2});
    // Only the position is taken: target moves to byte 2 but still writes 01 02, where the
    // source's little-endian order would give 02 01.
    target = source;
    *target = 0x0102; // big-endian, at column 1
    EXPECT_EQ(HexBytes(bytes), "00 00 01 02 00 00 00 00");

    auto first = big.BeginOutput({0, 1});
    auto second = little.BeginOutput({1, 2});
    ++second;
    // With 4-byte frames, second stands at byte 4 + 2 = 6 and first at byte 0. The swap exchanges
    // these places, and each iterator goes on writing in the order it was created with.
    first.Swap(second);
    *first = 0x0304;  // big-endian, frame 1 column 1
    *second = 0x0506; // little-endian, frame 0 column 0
    EXPECT_EQ(HexBytes(bytes), "06 05 01 02 00 00 03 04");
}

TEST(InterleavedSizeTest, ByteCountsAreWorkedOutWithoutWrapping)
{
    struct Case
    {
        std::int64_t frames;
        std::int32_t channels;
        std::int32_t sampleSize;
        // Expected result for the accepted cases; the loop of throwing cases does not read it.
        std::size_t bytes;
    };
    // Zero or negative frames or channels count as no bytes rather than as an error. 150 frames *
    // 2 channels * 3 bytes gives 900, and 0x7FFFFFFF is still accepted.
    for (const Case& c : {Case{0, 2, 2, 0}, Case{-5, 2, 2, 0}, Case{10, 0, 2, 0}, Case{10, -1, 2, 0},
                          Case{150, 2, 3, 900}, Case{0x7FFFFFFF, 1, 1, 0x7FFFFFFF}}) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(InterleavedByteCount(c.frames, c.channels, c.sampleSize), c.bytes);
    }
    // Each of these wraps to a small or zero 32-bit product.
    for (const Case& c : {Case{1 << 28, 1, 16, 0}, Case{0x40000000, 4, 1, 0}, Case{0xFFFFFFFFLL, 2, 16, 0},
                          Case{0x7FFFFFFF, 0x7FFFFFFF, 16, 0}, Case{0x80000000LL, 1, 1, 0}}) {
        SCOPED_TRACE(c.frames);
        // 2^28 * 16 is 2^32, which would become 0 in 32 bits and look like an empty buffer. The
        // last case is 0x80000000, one more than the largest count accepted above.
        EXPECT_THROW(InterleavedByteCount(c.frames, c.channels, c.sampleSize), std::length_error);
    }
}

TEST(InterleavedSizeTest, FrameCountsTakeWholeFramesOnly)
{
    EXPECT_EQ(InterleavedFrameCount(10, 2, 2), 2);  // two frames, bytes 8 and 9 left over
    EXPECT_EQ(InterleavedFrameCount(18, 3, 3), 2);
    EXPECT_EQ(InterleavedFrameCount(6, 4, 2), 0);   // less than one frame
    // 50 / (8 * 2) leaves 2 bytes over, which are dropped.
    EXPECT_EQ(InterleavedFrameCount(50, 8, 2), 3);
    EXPECT_EQ(InterleavedFrameCount(0, 2, 2), 0);
    // A zero or negative last argument yields no frames, so it never reaches a division.
    EXPECT_EQ(InterleavedFrameCount(100, 2, 0), 0);
    EXPECT_EQ(InterleavedFrameCount(100, 2, -3), 0);
    // The largest count that fits a signed 32-bit integer, 2^31 - 1; one frame more throws in the
    // next check.
    EXPECT_EQ(InterleavedFrameCount(0xFFFFFFFEULL, 2, 1), 0x7FFFFFFF);
    EXPECT_THROW(InterleavedFrameCount(0x80000000ULL, 1, 1), std::length_error);
}

} // namespace
