/*
 * Tests the conversion between double and the 80-bit extended float format, and the stream reads
 * and writes built on it. The helpers produce expected bytes independently: one assembles ten
 * bytes from an exponent word and a significand, others capture what the code under test writes.
 * Order 0 means big-endian and order 1 little-endian throughout. The tests go from known encodings
 * through round trips and rounding to a comparison with the processor, then cover short input and
 * plain integers.
 */
#include "foundation/gt/EndianedStreamUtilities.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::string Written(int order, double value) {
    std::ostringstream stream;
    GT::CEndianedStreamUtilities(order).WriteExtended(stream, value);
    return stream.str();
}

// The result is low byte first whatever the stream order, so it compares directly with what
// Extended builds.
Bytes Encoded(double value) {
    Bytes bytes(10);
    GT::DoubleToExtended(value, bytes.data());
    return bytes;
}

// Little-endian layout from exponent word and significand.
Bytes Extended(std::uint16_t signAndExponent, std::uint64_t significand) {
    Bytes bytes(10);
    for (int i = 0; i < 8; ++i) {
        // Byte 0 takes the lowest eight bits and byte 7 the highest, so the integer bit, bit 63,
        // ends up as the top bit of byte 7.
        bytes[i] = static_cast<unsigned char>(significand >> (8 * i));
    }
    bytes[8] = static_cast<unsigned char>(signAndExponent);
    bytes[9] = static_cast<unsigned char>(signAndExponent >> 8);
    return bytes;
}

// Comparing bit patterns tells -0.0 from 0.0, which the == operator on doubles treats as equal.
std::uint64_t DoubleBitsOf(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

TEST(EndianedStreamUtilities, SampleRateOfAnAiffFile) {
    const std::string big = Written(0, 44100.0);
    // 44100 is 0xAC44, whose top bit stands for 2^15. The exponent word is therefore 16383 + 15 =
    // 0x400E, and the significand is 0xAC44 moved up to start at bit 63. The explicit length 10
    // keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(big, std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10));
    const std::string little = Written(1, 44100.0);
    // Little-endian reverses the ten bytes as one unit, so the exponent word moves to the end as
    // well.
    EXPECT_EQ(little, std::string(big.rbegin(), big.rend()));

    for (int order : {0, 1}) {
        std::istringstream stream(order == 0 ? big : little);
        double rate = 0;
        GT::CEndianedStreamUtilities(order).ReadExtended(stream, rate);
        EXPECT_EQ(rate, 44100.0) << order;
    }
}

TEST(EndianedStreamUtilities, SpecialValuesEncode) {
    // Unlike a double, the extended format stores the leading 1 of the significand. That is why
    // 1.0 has bit 63 set and -2.0 is 0x8000 | 0x4000 = 0xC000 with the same significand.
    constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    struct Case {
        double value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0.0, Extended(0x0000, 0)},
        {-0.0, Extended(0x8000, 0)},
        {1.0, Extended(0x3FFF, kIntegerBit)},
        {-2.0, Extended(0xC000, kIntegerBit)},
        {std::numeric_limits<double>::infinity(), Extended(0x7FFF, kIntegerBit)},
        {-std::numeric_limits<double>::infinity(), Extended(0xFFFF, kIntegerBit)},
        {std::numeric_limits<double>::quiet_NaN(), Extended(0x7FFF, kIntegerBit | (kIntegerBit >> 1))},
        // Smallest subnormal double, 2^-1074: normal as an extended number.
        {std::numeric_limits<double>::denorm_min(), Extended(16383 - 1074, kIntegerBit)},
        // 3 × 2^-1074.
        {3 * std::numeric_limits<double>::denorm_min(), Extended(16383 - 1073, kIntegerBit | (kIntegerBit >> 1))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encoded(c.value), c.bytes) << c.value;
    }
    // A signalling NaN comes out quiet with its payload.
    const double signalling = std::bit_cast<double>(std::uint64_t{0x7FF0000000000001});
    // The 52 fraction bits of a double move up by 11, so payload bit 0 lands on bit 11. The quiet
    // bit, bit 51 in a double, lands on bit 62, which is kIntegerBit >> 1.
    EXPECT_EQ(Encoded(signalling), Extended(0x7FFF, kIntegerBit | (kIntegerBit >> 1) | (1 << 11)));
}

TEST(EndianedStreamUtilities, EveryDoubleRoundTripsExactly) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             0.1,
                             -44100.0,
                             22050.5,
                             1e300,
                             -1e-300,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             DBL_MIN / 2,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min() * 12345,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (int order : {0, 1}) {
        for (double value : values) {
            std::stringstream stream;
            const GT::CEndianedStreamUtilities utilities(order);
            utilities.WriteExtended(stream, value);
            // 7.0 is not among the values, so a read that stores nothing cannot pass.
            double back = 7.0;
            utilities.ReadExtended(stream, back);
            EXPECT_EQ(DoubleBitsOf(back), DoubleBitsOf(value)) << order << " " << value;
        }
    }
    double back = 0;
    // NaN is kept out of the table above because here just its being a NaN is checked, not its
    // bits.
    std::stringstream stream(Written(0, std::nan("")));
    GT::CEndianedStreamUtilities(0).ReadExtended(stream, back);
    EXPECT_TRUE(std::isnan(back));
}

TEST(EndianedStreamUtilities, ReadingRoundsToTheNearestDouble) {
    constexpr std::uint64_t kOne = std::uint64_t{1} << 63;
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* what;
        Bytes bytes;
        double value;
    };
    // A double keeps 53 of the 64 significand bits, so the low 11 are rounded away and 0x400 is
    // exactly half a unit. With 0x400 the kept part is even and the tie goes down to 1.0. With
    // 0xC00 the kept part is odd, so the tie goes up to two units above 1.0. Subnormal results
    // keep fewer bits still, and the same rule applies at their lower precision.
    const Case cases[] = {
        {"half an ulp above an even double ties down", Extended(0x3FFF, kOne | 0x400), 1.0},
        {"half an ulp above an odd double ties up", Extended(0x3FFF, kOne | 0xC00), 1.0 + 4 * DBL_EPSILON / 2},
        {"just over half rounds up", Extended(0x3FFF, kOne | 0x401), 1.0 + DBL_EPSILON},
        {"carry into the exponent", Extended(0x3FFF, ~std::uint64_t{0}), 2.0},
        {"largest double", Extended(16383 + 1023, ~std::uint64_t{0} << 11), DBL_MAX},
        {"rounds past the largest double", Extended(16383 + 1023, ~std::uint64_t{0}), inf},
        {"beyond the double range", Extended(0x7FFE, kOne), inf},
        {"negative beyond the range", Extended(0xFFFE, kOne), -inf},
        {"smallest subnormal", Extended(16383 - 1074, kOne), tiny},
        {"half the smallest subnormal ties to zero", Extended(16383 - 1075, kOne), 0.0},
        {"over half the smallest subnormal", Extended(16383 - 1075, kOne | 1), tiny},
        {"far below the range", Extended(1, kOne), 0.0},
        {"negative underflow keeps the sign", Extended(0x8001, kOne), -0.0},
        {"extended denormal", Extended(0, 1), 0.0},
        {"subnormal carries into the smallest normal", Extended(16383 - 1023, ~std::uint64_t{0}), DBL_MIN},
        {"integer bit clear", Extended(0x3FFF, kOne >> 1), 0.5},
    };
    for (const Case& c : cases) {
        const double value = GT::ExtendedToDouble(c.bytes.data());
        // The bit comparison is what proves that the negative underflow case gives -0.0 and not
        // 0.0.
        EXPECT_EQ(DoubleBitsOf(value), DoubleBitsOf(c.value)) << c.what << ": " << value;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The x87 long double is this very format, so the processor's own conversions
// judge ours on random numbers across the whole exponent range.
TEST(EndianedStreamUtilities, AgreesWithTheProcessorsExtendedFormat) {
    static_assert(LDBL_MANT_DIG == 64);
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 200000; ++i) {
        // The remainder runs from 0 to 0x7FFE, which leaves out 0x7FFF, the exponent of infinities
        // and NaNs.
        const auto exponent = static_cast<std::uint16_t>(random() % 0x7FFF);
        // The random shift of 0 to 63 also yields significands with few low bits set, which
        // uniform 64-bit numbers would almost never give.
        std::uint64_t significand = random() >> (random() % 64);
        // Exponent 0 needs the integer bit clear to be a denormal, and other exponents need it
        // set. The x87 treats a nonzero exponent with a clear integer bit as an invalid operand,
        // so it could not judge such a number.
        significand = exponent == 0 ? significand & ~(std::uint64_t{1} << 63) : significand | (std::uint64_t{1} << 63);
        const auto sign = static_cast<std::uint16_t>(random() & 0x8000);
        const Bytes bytes = Extended(static_cast<std::uint16_t>(sign | exponent), significand);
        long double wide = 0;
        // Ten bytes carry the value; the rest of a long double is padding.
        std::memcpy(&wide, bytes.data(), 10);
        const double expected = static_cast<double>(wide);
        ASSERT_EQ(DoubleBitsOf(GT::ExtendedToDouble(bytes.data())), DoubleBitsOf(expected))
            << std::hex << sign << " " << exponent << " " << significand;

        const double value = std::bit_cast<double>(random());
        if (std::isnan(value)) {
            continue;
        }
        Bytes hardware(sizeof(long double), 0);
        const long double widened = value;
        std::memcpy(hardware.data(), &widened, sizeof widened);
        // Cutting off the padding matters because its contents are unspecified and would make
        // equal values compare unequal.
        hardware.resize(10);
        ASSERT_EQ(Encoded(value), hardware) << value;
    }
}
#endif

TEST(EndianedStreamUtilities, FailedReadsLeaveTheValue) {
    struct Case {
        const char* what;
        std::string data;
    };
    for (const Case& c : {Case{"empty", ""}, Case{"truncated", std::string("\x40\x0E\xAC\x44\x00", 5)}}) {
        std::istringstream stream(c.data);
        const GT::CEndianedStreamUtilities utilities(0);
        double rate = 48000.0;
        utilities.ReadExtended(stream, rate);
        EXPECT_EQ(rate, 48000.0) << c.what;
        EXPECT_TRUE(stream.fail()) << c.what;

        // One byte at most is left, too short even for the 16-bit read. The 32-bit read then
        // starts on a stream that has already failed, and must also leave its variable alone.
        std::istringstream again(c.data.substr(0, 1));
        std::int16_t word = 77;
        std::int32_t size = 88;
        utilities.ReadInteger(again, word);
        utilities.ReadInteger(again, size);
        EXPECT_EQ(word, 77) << c.what;
        EXPECT_EQ(size, 88) << c.what;
    }
}

TEST(EndianedStreamUtilities, IntegersInEitherOrder) {
    struct Case {
        int order;
        std::string bytes;
    };
    for (const Case& c : {Case{0, std::string("\x12\x34\x80\x00\x00\x01", 6)},
                          Case{1, std::string("\x34\x12\x01\x00\x00\x80", 6)}}) {
        const GT::CEndianedStreamUtilities utilities(c.order);
        std::stringstream written;
        utilities.WriteInteger(written, std::int16_t{0x1234});
        // INT32_MIN + 1 is 0x80000001, whose ends differ, so a wrong byte order shows. It also
        // exercises the sign bit.
        utilities.WriteInteger(written, std::int32_t{INT32_MIN + 1});
        EXPECT_EQ(written.str(), c.bytes) << c.order;

        std::istringstream stream(c.bytes);
        std::uint16_t word = 0;
        std::int32_t number = 0;
        utilities.ReadInteger(stream, word);
        utilities.ReadInteger(stream, number);
        // The stream holds exactly 2 + 4 bytes. It stays good only if the reads take no more than
        // they need, since trying for a seventh byte would set the end-of-file flag.
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(word, 0x1234);
        EXPECT_EQ(number, INT32_MIN + 1);
    }
}

}  // namespace
