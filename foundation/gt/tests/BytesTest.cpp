/*
 * Checks the byte helpers in three areas: combining bytes into integers in either byte order,
 * converting to and from strings, and stream input and output. Zero bytes and 0xFF appear
 * throughout, since text handling could cut or alter them.
 */
#include "foundation/gt/Bytes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Bytes, CombineIntoNumbers) {
    struct Case {
        GT::ByteVector bytes;
        bool bigEndian;
        std::int32_t asLong;
        std::int16_t asShort;
    };
    // The short is the low 16 bits of the same number, so 0x12345678 gives 0x5678. Sign comes only
    // from a full width: 0x8000 is 32768 as a long but -32768 as a short, and a single 0xFF stays
    // 255 in both.
    const Case cases[] = {
        {{}, true, 0, 0},
        {{}, false, 0, 0},
        {{0x12, 0x34, 0x56, 0x78}, true, 0x12345678, 0x5678},
        {{0x12, 0x34, 0x56, 0x78}, false, 0x78563412, 0x3412},
        {{0xFF}, true, 0xFF, 0xFF},
        {{0x80, 0x00}, true, 0x8000, -32768},
        {{0xFF, 0xFF, 0xFF, 0xFF}, false, -1, -1},
        {{0x80, 0x00, 0x00, 0x00}, true, INT32_MIN, 0},
        // Beyond four bytes only the four least significant remain.
        {{0x01, 0x12, 0x34, 0x56, 0x78}, true, 0x12345678, 0x5678},
        {{0x01, 0x12, 0x34, 0x56, 0x78}, false, 0x56341201, 0x1201},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GT::BytesToLong(c.bytes, c.bigEndian), c.asLong) << c.bytes.size() << " " << c.bigEndian;
        EXPECT_EQ(GT::BytesToShort(c.bytes, c.bigEndian), c.asShort) << c.bytes.size() << " " << c.bigEndian;
    }
}

TEST(Bytes, TextKeepsEveryByte) {
    const GT::ByteVector bytes = {'K', 0x00, 0xFF, 'P'};
    const std::string text = GT::BytesToString(bytes);
    // The explicit length 4 is needed because a plain literal would end at the embedded zero.
    EXPECT_EQ(text, std::string("K\0\xFFP", 4));
    EXPECT_EQ(GT::StringToBytes(text), bytes);
    EXPECT_TRUE(GT::StringToBytes("").empty());
}

TEST(Bytes, ReadFillsTheWholeVectorOrFails) {
    std::istringstream stream(std::string("\x01\x02\x03\x04\x05", 5));
    GT::ByteVector none;
    EXPECT_TRUE(GT::ReadBytes(stream, none));
    // Position 0 shows that an empty vector consumes nothing.
    EXPECT_EQ(stream.tellg(), 0);

    GT::ByteVector three(3);
    EXPECT_TRUE(GT::ReadBytes(stream, three));
    EXPECT_EQ(three, (GT::ByteVector{1, 2, 3}));

    GT::ByteVector tooMany(3);
    // Two of the five bytes are left, too few for three.
    EXPECT_FALSE(GT::ReadBytes(stream, tooMany));
}

TEST(Bytes, WriteReportsTheStreamState) {
    std::ostringstream stream;
    EXPECT_TRUE(GT::WriteBytes(stream, {}));
    EXPECT_TRUE(GT::WriteBytes(stream, {0x41, 0x00, 0x42}));
    EXPECT_EQ(stream.str(), std::string("A\0B", 3));

    stream.setstate(std::ios::badbit);
    EXPECT_FALSE(GT::WriteBytes(stream, {0x43}));
}

}  // namespace
