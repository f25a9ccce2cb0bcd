/*
 * Tests byte-order conversion in memory: order queries, reversal of raw bytes, floats and complex
 * floats, and packed 24-bit integers. An object built with the native order passes values through,
 * while one built with the other order reverses them. Floats are built from and compared as bit
 * patterns, since a reversed float may be a NaN or a denormal that a value comparison would
 * misjudge. Where a method has both a returning and a pointer form, the two are checked against
 * each other.
 */
#include "foundation/gt/Endianed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

std::uint32_t FloatBitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(Endianed, OrderQueries) {
    struct Case {
        int order;
        bool big;
        bool little;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}, Case{-1, false, false}}) {
        // Starting from order 1 means that SetByteOrder must really take effect for the other
        // cases. Values other than 0 and 1 are stored as given and count as neither big nor
        // little.
        GT::CEndianed endianed(1);
        endianed.SetByteOrder(c.order);
        const GT::IEndianed& face = endianed;
        EXPECT_EQ(face.GetByteOrder(), c.order);
        EXPECT_EQ(face.IsBigEndian(), c.big) << c.order;
        EXPECT_EQ(face.IsLittleEndian(), c.little) << c.order;
    }
    EXPECT_EQ(GT::kNativeByteOrder, 1);
}

TEST(Endianed, ReverseBytesInPlace) {
    unsigned char bytes[] = {1, 2, 3, 4, 5};
    GT::ReverseBytes(bytes, 5);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[4], 1);
    // A length of zero must leave the array as the first call left it.
    GT::ReverseBytes(bytes, 0);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(GT::CEndianness::Reversed<std::uint32_t>(0x12345678u), 0x78563412u);
    // 0x0180 becomes 0x8001, which is negative as a 16-bit integer, so this covers a reversal that
    // reaches the sign bit.
    EXPECT_EQ(GT::CEndianness::Reversed<std::int16_t>(0x0180), static_cast<std::int16_t>(0x8001));
}

TEST(Endianed, FloatsAreReversedAsBitPatterns) {
    // A signalling NaN and a denormal would be altered by any arithmetic path.
    for (std::uint32_t bits : {0x3F800000u, 0x7FA00001u, 0x00000001u, 0x80000000u}) {
        const float value = FloatOf(bits);
        EXPECT_EQ(FloatBitsOf(GT::CEndianed(1).ConvertFloat(value)), bits);
        const GT::CEndianed big(0);
        const float swapped = big.ConvertFloat(value);
        EXPECT_EQ(FloatBitsOf(swapped), GT::CEndianness::Reversed(bits));
        // Reversing twice gives the original bits, here through the overload that writes to a
        // pointer.
        float back = 0;
        big.ConvertFloat(swapped, &back);
        EXPECT_EQ(FloatBitsOf(back), bits);
    }
}

TEST(Endianed, ComplexFloatReversesEachPartInPlace) {
    const std::complex<float> value(FloatOf(0x01020304u), FloatOf(0x0A0B0C0Du));
    const auto native = GT::CEndianed(1).ConvertComplexFloat(value);
    EXPECT_EQ(FloatBitsOf(native.real()), 0x01020304u);
    EXPECT_EQ(FloatBitsOf(native.imag()), 0x0A0B0C0Du);
    // Each part is reversed on its own. Reversing the eight bytes as one block would also exchange
    // the real and imaginary parts.
    const auto swapped = GT::CEndianed(0).ConvertComplexFloat(value);
    EXPECT_EQ(FloatBitsOf(swapped.real()), 0x04030201u);
    EXPECT_EQ(FloatBitsOf(swapped.imag()), 0x0D0C0B0Au);
}

TEST(Endianed, ReadInt24ByOrder) {
    struct Case {
        int order;
        unsigned char bytes[3];
        std::int32_t value;
    };
    // Bit 23 is the sign and has to be extended to 32 bits. Big-endian FF 80 7F is 0xFF807F, and
    // 0xFF807F - 0x1000000 = -32641. The same bytes little-endian are 0x7F80FF, where bit 23 is
    // clear and the value stays positive.
    const Case cases[] = {
        {0, {0x12, 0x34, 0x56}, 0x123456},
        {1, {0x12, 0x34, 0x56}, 0x563412},
        {0, {0xFF, 0x80, 0x7F}, -32641},
        {1, {0xFF, 0x80, 0x7F}, 0x7F80FF},
        {0, {0x80, 0x00, 0x01}, -8388607},
        {0, {0x80, 0x00, 0x00}, -8388608},
        {0, {0x7F, 0xFF, 0xFF}, 8388607},
        {1, {0xFF, 0xFF, 0xFF}, -1},
        {2, {0x01, 0x00, 0x80}, -8388607},  // any order but 0 reads low byte first
    };
    for (const Case& c : cases) {
        const GT::CEndianed endianed(c.order);
        EXPECT_EQ(endianed.ReadInt24(c.bytes), c.value) << c.order << " " << c.value;
        std::int32_t out = 12345;
        endianed.ReadInt24(c.bytes, &out);
        EXPECT_EQ(out, c.value);
    }
}

TEST(Endianed, WriteInt24DropsTheTopByteAndRoundTrips) {
    struct Case {
        int order;
        std::int32_t value;
        unsigned char bytes[3];
    };
    // Just the low 24 bits are written: 0x7F123456 gives 12 34 56, and the lowest 32-bit integer,
    // 0x80000000, gives three zero bytes.
    const Case cases[] = {
        {0, 0x123456, {0x12, 0x34, 0x56}},
        {1, 0x123456, {0x56, 0x34, 0x12}},
        {0, 0x7F123456, {0x12, 0x34, 0x56}},
        {0, -8388607, {0x80, 0x00, 0x01}},
        {1, -1, {0xFF, 0xFF, 0xFF}},
        {1, std::numeric_limits<std::int32_t>::min(), {0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        const GT::CEndianed endianed(c.order);
        // The fourth byte is a guard that shows a write of more than three bytes.
        unsigned char bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        endianed.WriteInt24(c.value, bytes);
        EXPECT_EQ(bytes[0], c.bytes[0]) << c.value;
        EXPECT_EQ(bytes[1], c.bytes[1]) << c.value;
        EXPECT_EQ(bytes[2], c.bytes[2]) << c.value;
        EXPECT_EQ(bytes[3], 0xAA) << "wrote past the sample";
        unsigned char again[3];
        endianed.WriteInt24(&c.value, again);
        EXPECT_EQ(std::memcmp(again, bytes, 3), 0);
    }
    for (int order : {0, 1}) {
        const GT::CEndianed endianed(order);
        // These are the ends of the 24-bit range, -2^23 and 2^23 - 1, and values where a carry
        // reaches the next byte. Numbers outside that range would not come back the same.
        for (std::int32_t value : {-8388608, -8388607, -1, 0, 1, 255, 256, 65536, 8388607}) {
            unsigned char bytes[3];
            endianed.WriteInt24(value, bytes);
            EXPECT_EQ(endianed.ReadInt24(bytes), value) << order;
        }
    }
}

}  // namespace
