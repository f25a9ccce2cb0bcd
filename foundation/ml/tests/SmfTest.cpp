/*
 * Checks the big-endian helpers first, then the header chunk, track chunk and meta event,
 * comparing exact byte images as well as the values the getters return. Each test builds its own
 * objects, so no state passes from one to another. Within a test, buffers and events are reused,
 * so each ToBytes or setter call must replace what the former one left instead of adding to it.
 */
#include "foundation/ml/BigEndian.h"
#include "foundation/ml/Smf.h"

#include <gtest/gtest.h>

namespace
{
using ML::ByteVector;
using ML::CSmf;

TEST(BigEndian, WritesAndReadsMostSignificantFirst)
{
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(ML::WriteBigEndian(buffer, 0x12345678, 4), 4);
    EXPECT_EQ(ByteVector(buffer, buffer + 4), (ByteVector{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(ML::ReadBigEndian(buffer, 4), 0x12345678);
    // A shorter read takes the first bytes of the buffer, 0x12 and 0x34, not the low half of the
    // stored value.
    EXPECT_EQ(ML::ReadBigEndian(buffer, 2), 0x1234);

    // Only the low bytes are stored; a four-byte value with the top bit set reads negative.
    EXPECT_EQ(ML::WriteBigEndian(buffer, 0x7FAB01, 2), 2);
    EXPECT_EQ(ML::ReadBigEndian(buffer, 2), 0xAB01);
    const std::uint8_t high[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(ML::ReadBigEndian(high, 4), -2);
    // Three bytes are not sign-extended: FF FF FF gives 16777215, not -1.
    EXPECT_EQ(ML::ReadBigEndian(high, 3), 0xFFFFFF);
}

TEST(SmfHeaderChunk, DefaultsAndFields)
{
    CSmf::CHeaderChunk header;
    ByteVector bytes;
    header.ToBytes(bytes);
    // Format and track count start at 0 and the division at 96. The length field 6 counts only the
    // data behind the eight bytes of tag and length, hence the size of 14.
    EXPECT_EQ(bytes, (ByteVector{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96}));
    EXPECT_TRUE(header.HasHeaderTag());
    EXPECT_TRUE(header.HasValidLength());
    EXPECT_EQ(header.GetSize(), 14);

    header.SetFormat(1);
    // The top bit of the 16-bit field is set on purpose: the getter must return 32769, not a
    // negative number.
    header.SetTrackCount(0x8001);
    header.SetDivision(480);
    header.ToBytes(bytes);
    EXPECT_EQ(bytes, (ByteVector{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0x80, 0x01, 0x01, 0xE0}));
    EXPECT_EQ(header.GetTrackCount(), 0x8001);
    EXPECT_EQ(header.GetDivision(), 480);
    EXPECT_FALSE(header.IsTimecodeDivision());
}

TEST(SmfHeaderChunk, TimecodeDivisionStoresTheFrameRateNegated)
{
    struct Case
    {
        int frames;
        std::uint8_t stored;
    };
    // The stored byte is the two's complement of the rate: 256 - 24 = 232 = 0xE8, and 256 - 29 =
    // 227 = 0xE3.
    for (const Case c : {Case{24, 0xE8}, Case{25, 0xE7}, Case{29, 0xE3}, Case{30, 0xE2}})
    {
        CSmf::CHeaderChunk header;
        header.SetTimecodeFrames(c.frames);
        header.SetTicksPerFrame(40);
        ByteVector bytes;
        header.ToBytes(bytes);
        EXPECT_EQ(bytes[12], c.stored);
        EXPECT_EQ(bytes[13], 40);
        EXPECT_TRUE(header.IsTimecodeDivision());
        EXPECT_EQ(header.GetTimecodeFrames(), c.frames);
        EXPECT_EQ(header.GetTicksPerFrame(), 40);
        // The frame byte is the high half of the division, so its top bit makes the 16-bit value
        // negative: 24 frames at 40 ticks is 0xE828, or -6104.
        EXPECT_LT(header.GetDivision(), 0);
    }
}

TEST(SmfHeaderChunk, FromBytesKeepsTheImageExact)
{
    // Both the tag and the length are wrong here, yet FromBytes succeeds: it copies the image, and
    // judging it is left to HasHeaderTag and HasValidLength.
    const ByteVector file{'M', 'T', 'h', 'x', 0, 0, 0, 8, 0, 2, 0, 3, 0xE7, 0x28};
    CSmf::CHeaderChunk header;
    ASSERT_TRUE(header.FromBytes(file));
    EXPECT_FALSE(header.HasHeaderTag());
    EXPECT_FALSE(header.HasValidLength());
    EXPECT_EQ(header.GetFormat(), 2);
    EXPECT_EQ(header.GetTrackCount(), 3);
    ByteVector back;
    header.ToBytes(back);
    EXPECT_EQ(back, file);

    // Thirteen bytes are one short of a header.
    EXPECT_FALSE(header.FromBytes(ByteVector(13, 0)));
    header.ToBytes(back);
    EXPECT_EQ(back, file) << "a short copy leaves the image unchanged";
}

TEST(SmfTrackChunk, TagAndLength)
{
    CSmf::CTrackChunk track;
    ByteVector bytes;
    track.ToBytes(bytes);
    EXPECT_EQ(bytes, (ByteVector{'M', 'T', 'r', 'k', 0, 0, 0, 0}));
    EXPECT_EQ(track.GetSize(), 8);

    ASSERT_TRUE(track.FromBytes({'M', 'T', 'r', 'k', 0x00, 0x01, 0x02, 0x03}));
    EXPECT_TRUE(track.HasTrackTag());
    EXPECT_EQ(track.GetLength(), 0x010203);
    track.SetLength(0x0A0B0C0D);
    track.ToBytes(bytes);
    EXPECT_EQ(bytes, (ByteVector{'M', 'T', 'r', 'k', 0x0A, 0x0B, 0x0C, 0x0D}));

    ASSERT_TRUE(track.FromBytes({'M', 'T', 'h', 'd', 0, 0, 0, 6}));
    EXPECT_FALSE(track.HasTrackTag());
}

TEST(SmfMetaEvent, AccessorsServeTheUsualEvents)
{
    CSmf::CMetaEvent event;
    EXPECT_EQ(event.GetType(), -1);

    event.SetUInt24(500000); // tempo
    // 500000 is 0x07A120, stored in three bytes with the highest first.
    EXPECT_EQ(event.GetData(), (ByteVector{0x07, 0xA1, 0x20}));
    EXPECT_EQ(event.GetUInt24(), 500000u);

    event.SetUInt16(0x1234); // sequence number
    EXPECT_EQ(event.GetData(), (ByteVector{0x12, 0x34}));
    EXPECT_EQ(event.GetUInt16(), 0x1234);

    event.SetByte(9); // channel prefix
    EXPECT_EQ(event.GetData(), ByteVector{9});
    EXPECT_EQ(event.GetFirstByte(), 9);

    event.SetFourBytes({3, 2, 24, 8}); // time signature 3/4
    EXPECT_EQ(event.GetFirstFourBytes(), (std::array<std::uint8_t, 4>{3, 2, 24, 8}));
    EXPECT_EQ(event.GetFirstTwoBytes(), (std::array<std::uint8_t, 2>{3, 2}));

    event.SetFiveBytes({0x61, 0, 0, 0, 0});
    EXPECT_EQ(event.GetFirstFiveBytes()[0], 0x61);

    event.SetType(0x03);
    event.SetText("Kick");
    EXPECT_EQ(event.GetData(), (ByteVector{'K', 'i', 'c', 'k'}));
    EXPECT_EQ(event.GetText(), "Kick");

    event.Clear();
    EXPECT_EQ(event.GetType(), -1);
    EXPECT_EQ(event.GetDataSize(), 0u);
}

TEST(SmfMetaEvent, ShortDataReadsMissingBytesAsZero)
{
    const CSmf::CMetaEvent event(0x58, ByteVector{4});
    EXPECT_EQ(event.GetFirstFourBytes(), (std::array<std::uint8_t, 4>{4, 0, 0, 0}));
    // Missing bytes are filled in at the low end, so the single 4 stays the most significant byte
    // and reads as 0x040000, not 4.
    EXPECT_EQ(event.GetUInt24(), 0x040000u);
    const CSmf::CMetaEvent empty(0x51, ByteVector{});
    EXPECT_EQ(empty.GetFirstByte(), 0);
    EXPECT_EQ(empty.GetUInt16(), 0);
}

} // namespace
