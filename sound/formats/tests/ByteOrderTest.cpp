#include "sound/formats/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace {

double FromBytes(const std::array<unsigned char, 8>& bytes)
{
    double value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::array<unsigned char, 8> ToBytes(double value)
{
    std::array<unsigned char, 8> bytes;
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

TEST(ReverseBytesDouble, ReversesTheEightBytesInMemory)
{
    const double in = FromBytes({0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44});
    const std::array<unsigned char, 8> want = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
    EXPECT_EQ(ToBytes(SL::ReverseBytesDouble(in)), want);
    // The 64-bit step moves the top five bytes and leaves the low three of
    // the result for its caller.
    EXPECT_EQ(SL::ReverseBytes64(0x0102030405060708ull), 0x0000000504030201ull);
    EXPECT_EQ(SL::ReverseBytes64(0xFFFFFFFFFFFFFFFFull), 0x000000FFFFFFFFFFull);
}

TEST(ReverseBytesDouble, KeepsNaNPayloadsAndPairOrder)
{
    // A signalling NaN would be quietened by any trip through arithmetic.
    const double nan = FromBytes({0x01, 0, 0, 0, 0, 0, 0xF0, 0x7F});
    EXPECT_EQ(ToBytes(SL::ReverseBytesDouble(SL::ReverseBytesDouble(nan))), ToBytes(nan));

    const std::complex<double> pair(1.5, -2.25);
    const auto reversed = SL::ReverseBytesDoublePair(pair);
    EXPECT_EQ(reversed.real(), SL::ReverseBytesDouble(1.5));
    EXPECT_EQ(reversed.imag(), SL::ReverseBytesDouble(-2.25));
    const auto point = SL::ReverseBytesDoublePair(SL::ReverseBytesDoublePair(GT::CPointT<double>(3.0, 4.0)));
    EXPECT_EQ(point, GT::CPointT<double>(3.0, 4.0));
}

} // namespace
