/*
 * Fixes the number formats of the value layer: how integers are packed into device bytes, how
 * default numbers and ranges are parsed from text, and how addresses convert between text, bytes
 * and plain integers. Most tests walk a table of cases and name the failing one through
 * SCOPED_TRACE. Packing and addresses both place the most significant part first, with seven bits
 * per byte in the x7 types and in address text.
 */
#include "framework/values/PimAddress.h"
#include "framework/values/PimValueType.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are the expected packed form; readBack differs from number where the type cannot hold
// it.
struct CPackCase {
    const char* type;
    std::int32_t number;
    Bytes bytes;
    std::int32_t readBack;
};

// For int2x7, 1000 is 7 * 128 + 104, giving 07 68, while int2x4 splits 200 (0xC8) into the nibbles
// 0C 08. Surplus high bits are dropped, so 16384 packs to zero in int2x7. int1x7 keeps all eight
// bits of its byte, and -1 reads back as 255 there; int5x7 covers the full 32 bits and so keeps
// the sign.
TEST(PimValueType, PacksAndUnpacksEveryIntegerType) {
    const CPackCase cases[] = {
        {"int1x7", 100, {0x64}, 100},
        {"int1x7", 200, {0xC8}, 200},
        {"int1x7", -1, {0xFF}, 255},
        {"int1x7", 300, {0x2C}, 44},
        {"int2x7", 1000, {0x07, 0x68}, 1000},
        {"int2x7", 16384, {0x00, 0x00}, 0},
        {"int2x7", -1, {0x7F, 0x7F}, 16383},
        {"int3x7", 100000, {0x06, 0x0D, 0x20}, 100000},
        {"int5x7", 100000000, {0x00, 0x2F, 0x57, 0x42, 0x00}, 100000000},
        {"int5x7", -2, {0x7F, 0x7F, 0x7F, 0x7F, 0x7E}, -2},
        {"int5x7", INT32_MIN, {0x78, 0x00, 0x00, 0x00, 0x00}, INT32_MIN},
        {"int5x7", INT32_MAX, {0x07, 0x7F, 0x7F, 0x7F, 0x7F}, INT32_MAX},
        {"int2x4", 200, {0x0C, 0x08}, 200},
        {"int2x4", -1, {0x0F, 0x0F}, 255},
        {"int3x4", 1000, {0x03, 0x0E, 0x08}, 1000},
        {"int4x4", 40000, {0x09, 0x0C, 0x04, 0x00}, 40000},
        {"int4x4", 65536, {0x00, 0x00, 0x00, 0x00}, 0},
    };
    for (const CPackCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.number));
        const CPimValueType type = PimValueTypeFromName(c.type);
        // Must stop the case on a mismatch, since the buffer is sized from the expected bytes and
        // packing would otherwise write past it.
        ASSERT_EQ(static_cast<std::size_t>(PimValueTypeSize(type)), c.bytes.size());
        Bytes packed(c.bytes.size() + 1, 0xAA); // one guard byte
        PimPackInteger(type, c.number, packed.data());
        EXPECT_EQ(Bytes(packed.begin(), packed.end() - 1), c.bytes);
        // An unchanged guard shows that packing wrote no byte beyond the type's size.
        EXPECT_EQ(packed.back(), 0xAA);
        EXPECT_EQ(PimUnpackInteger(type, packed.data()), c.readBack);
    }
}

TEST(PimValueType, NamesKindsAndSizes) {
    // An empty name selects the default type, whereas other names must match exactly, including
    // case and blanks.
    EXPECT_EQ(PimValueTypeFromName(""), CPimValueType::Int1x7);
    EXPECT_EQ(PimValueTypeFromName("int4x4"), CPimValueType::Int4x4);
    EXPECT_EQ(PimValueTypeFromName("string"), CPimValueType::String);
    EXPECT_EQ(PimValueTypeFromName("INT1X7"), CPimValueType::Unknown);
    EXPECT_EQ(PimValueTypeFromName("int1x7 "), CPimValueType::Unknown);
    EXPECT_EQ(PimValueKind(CPimValueType::Int3x4), 0);
    EXPECT_EQ(PimValueKind(CPimValueType::String), 1);
    EXPECT_EQ(PimValueKind(CPimValueType::Data), 2);
    EXPECT_EQ(PimValueTypeSize(CPimValueType::String), 0);
    EXPECT_EQ(PimValueTypeSize(CPimValueType::Unknown), 0);
}

struct CNumberCase {
    const char* type;
    const char* text;
    std::optional<std::int32_t> number;
};

// An S suffix adds half the type's span: -10S in int1x7 is 64 - 10 = 54, and 5S in int3x4 is 2048
// + 5 = 2053. int2x7 and int5x7 add nothing. Text after the S is ignored, but without an S even a
// trailing blank is refused.
TEST(PimValueType, ParsesDefaultNumbersWithSignedOffsets) {
    const CNumberCase cases[] = {
        {"int1x7", "-10S", 54},   {"int4x4", "0S", 32768}, {"int2x4", "-1S", 127},
        {"int3x4", "5S", 2053},   {"int2x7", "-1S", -1},   {"int5x7", "7S", 7},
        {"int1x7", "0x10", 16},   {"int1x7", "010", 8},    {"int1x7", " 12", 12},
        {"int1x7", "3Sxyz", 67},  {"int1x7", "10 ", {}},   {"int1x7", "10x", {}},
        {"int1x7", "", {}},       {"int1x7", "S", {}},
    };
    for (const CNumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
        std::int32_t number = -12345;
        const bool read = PimParseValueNumber(PimValueTypeFromName(c.type), c.text, number);
        ASSERT_EQ(read, c.number.has_value());
        // A refused text must leave the caller's number untouched, so the preset value is expected
        // back.
        EXPECT_EQ(number, c.number.value_or(-12345));
    }
}

struct CRangeCase {
    const char* type;
    const char* text;
    bool ok;
    std::int32_t minimum;
    std::int32_t maximum;
};

// Each side takes its own S offset: 10,20S in int3x4 gives 10 and 2048 + 20 = 2068. Blanks may
// precede a number but not follow it, and both sides are required.
TEST(PimValueType, ParsesRanges) {
    const CRangeCase cases[] = {
        {"int1x7", "-64S,63S", true, 0, 127},  {"int3x4", "10,20S", true, 10, 2068},
        {"int1x7", "-64S,127", true, 0, 127},  {"int1x7", "0,127", true, 0, 127},
        {"int1x7", "0, 127", true, 0, 127},    {"int1x7", "0 ,127", false, 0, 0},
        {"int1x7", "0,127 ", false, 0, 0},     {"int1x7", "0S;127", false, 0, 0},
        {"int1x7", "5", false, 0, 0},          {"int1x7", "5,", false, 0, 0},
        {"int1x7", "0x10,0x20", true, 16, 32}, {"int1x7", "-64S,63X", false, 0, 0},
    };
    for (const CRangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " '" + c.text + "'");
        std::int32_t minimum = 0, maximum = 0;
        ASSERT_EQ(PimParseValueRange(PimValueTypeFromName(c.type), c.text, minimum, maximum), c.ok);
        if (c.ok) {
            EXPECT_EQ(minimum, c.minimum);
            EXPECT_EQ(maximum, c.maximum);
        }
    }
}

// Bytes are added, not masked: 01 80 gives 128 + 128 = 256. Digits pair up from the left within a
// group, so 123 reads as 12 and 3.
TEST(PimAddress, CombinesSevenBitBytes) {
    const struct {
        const char* text;
        std::int32_t number;
    } cases[] = {
        {"00 00 01 00", 128}, {"10 00 00 00", 0x02000000}, {"01 7F", 255}, {"01 80", 256},
        {"1 2", 130},         {"0102", 130},               {"", 0},        {"FF FF FF FF", 538984575},
        {"123", 0x12 * 128 + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t number = -1;
        ASSERT_TRUE(PimReadAddressText(c.text, number));
        EXPECT_EQ(number, c.number);
    }
}

TEST(PimAddress, RefusesTextsOfMoreThanFourBytes) {
    // Five bytes would overflow a 32-bit address and could place a value before its struct.
    std::int32_t number = 7;
    EXPECT_FALSE(PimReadAddressText("7F 7F 7F 7F 7F", number));
    EXPECT_FALSE(PimReadAddressText("1020304050", number));
    // Neither refusal may alter the output.
    EXPECT_EQ(number, 7);
}

// Addresses are held as linear integers, so adding 200 carries into the next seven-bit byte: 128 +
// 72 becomes 01 48.
TEST(PimAddress, ConvertsBackToDeviceBytes) {
    CPimAddress base;
    base.SetFromBytes({0x10, 0x00, 0x00, 0x00});
    const CPimAddress moved(base.Add(200));
    EXPECT_EQ(moved.ToBytes(4), (Bytes{0x10, 0x00, 0x01, 0x48}));
    // Asking for fewer bytes keeps the low ones.
    EXPECT_EQ(moved.ToBytes(2), (Bytes{0x01, 0x48}));
    EXPECT_EQ(CPimAddress(0x12345).ToBytes(4), (Bytes{0x00, 0x04, 0x46, 0x45}));
    EXPECT_EQ(CPimAddress(0x12345).ToBytes8(3), (Bytes{0x01, 0x23, 0x45}));
    CPimAddress eight;
    eight.SetFromBytes8({0x01, 0x02});
    EXPECT_EQ(eight.Get(), 258);
    EXPECT_EQ(CPimAddress(INT32_MAX).Add(1), INT32_MIN); // wraps, no overflow
}

// Ranges include their start and exclude their end, so a ends at 9 and only touches c, which
// starts at 10.
TEST(PimAddressRange, ComparesAndCombinesRanges) {
    const CPimAddressRange a(0, 10), b(5, 15), c(10, 12), d(11, 20);
    EXPECT_TRUE(a.Contains(0));
    EXPECT_FALSE(a.Contains(10));
    EXPECT_TRUE(a.ContainsRange(CPimAddressRange(2, 10)));
    EXPECT_FALSE(a.ContainsRange(b));
    EXPECT_TRUE(a.Overlaps(b));
    EXPECT_FALSE(a.Overlaps(c));
    CPimAddressRange r;
    EXPECT_TRUE(r.Intersect(a, b));
    EXPECT_EQ(r, CPimAddressRange(5, 10));
    EXPECT_FALSE(r.Intersect(a, c));
    // The result is not a success flag: touching ranges return false, yet r is still set to their
    // union.
    EXPECT_FALSE(r.Unite(a, c)); // touching
    EXPECT_EQ(r, CPimAddressRange(0, 12));
    // Address 10 belongs to neither range, and the union spans that gap.
    EXPECT_TRUE(r.Unite(a, d));
    EXPECT_EQ(r, CPimAddressRange(0, 20));
    EXPECT_EQ(b.GetSize(), 10);
}

} // namespace
