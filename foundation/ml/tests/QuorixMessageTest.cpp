/*
 * Builds, edits, parses and prints CQuorixMessage objects and compares the resulting bytes with
 * literals worked out by hand. The setters change one segment at a time, and UpdateChecksum runs
 * after them because the checksum is brought up to date in a step of its own. Parse fills the same
 * segments from outside bytes and takes the address size from its caller. Later tests leave the
 * segment table out of step with the bytes and capture the printed form. Each test makes its own
 * messages, so no state passes between them.
 */
#include "foundation/ml/QuorixMessage.h"

#include "CaptureOutput.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using ML::ByteVector;
using ML::CQuorixMessage;

using MlTest::CCaptureOutput;

// The start value 0u makes this an unsigned int sum. The data used below adds up to 323, which a
// byte-wide total would wrap.
unsigned Sum(const ByteVector& bytes)
{
    return std::accumulate(bytes.begin(), bytes.end(), 0u);
}

TEST(QuorixMessage, EmptyMessageHasDefaultLayout)
{
    const CQuorixMessage message;
    // While address and data are both empty, no checksum byte stands between the command 0x12 and
    // F7.
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0x7F, 0x42, 0x12, 0xF7}));
    EXPECT_EQ(message.GetDeviceId(), 0x7F);
    EXPECT_EQ(message.GetModelId(), ByteVector{0x42});
    EXPECT_EQ(message.GetCommandId(), CQuorixMessage::DT1);
    EXPECT_EQ(message.GetAddressSize(), 0);
    EXPECT_EQ(message.GetDataSize(), 0);
    // 0xFF says that there is no checksum. A computed one stays below 128, so the two cannot be
    // mixed up.
    EXPECT_EQ(message.ComputeChecksum(), 0xFF);
    EXPECT_EQ(message.GetChecksum(), 0xFF);
}

TEST(QuorixMessage, BuiltDataSetCarriesAValidChecksum)
{
    CQuorixMessage message;
    message.SetDeviceId(0x10);
    message.SetModelId({0x00, 0x00, 0x6A});
    message.SetCommandId(CQuorixMessage::DT1);
    message.SetAddress({0x7F, 0x01, 0x02});
    message.SetData({0x7F, 0x7F, 0x40, 0x05});
    // The address adds up to 130 and the data to 323, together 453. 453 modulo 128 is 69, so the
    // checksum has to be 128 - 69 = 59, or 0x3B.
    message.UpdateChecksum();

    const ByteVector& bytes = message.GetBytes();
    // Seven bytes up to the command, three of address, four of data, the checksum at index 14 and
    // F7 at index 15.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(ByteVector(bytes.begin(), bytes.begin() + 7),
              (ByteVector{0xF0, 0x41, 0x10, 0x00, 0x00, 0x6A, 0x12}));
    EXPECT_EQ(message.GetAddress(), (ByteVector{0x7F, 0x01, 0x02}));
    EXPECT_EQ(message.GetData(), (ByteVector{0x7F, 0x7F, 0x40, 0x05}));
    EXPECT_EQ(bytes.back(), 0xF7);
    EXPECT_EQ((Sum(message.GetAddress()) + Sum(message.GetData()) + message.GetChecksum()) % 128, 0u);
    EXPECT_EQ(bytes[14], message.GetChecksum());

    // Emptying address and data takes the checksum away again.
    message.SetAddress({});
    message.SetData({});
    message.UpdateChecksum();
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0x10, 0x00, 0x00, 0x6A, 0x12, 0xF7}));
}

TEST(QuorixMessage, DefaultIdsGiveFourteenBytes)
{
    CQuorixMessage message;
    message.SetAddress({0x01, 0x02, 0x03});
    message.SetData({0x10, 0x20, 0x30, 0x40});
    // Address and data add up to 166. 166 modulo 128 is 38, and 128 - 38 = 90 is the 0x5A before
    // F7.
    message.UpdateChecksum();
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0x7F, 0x42, 0x12, 0x01, 0x02, 0x03, 0x10,
                                              0x20, 0x30, 0x40, 0x5A, 0xF7}));
}

TEST(QuorixMessage, EmptyIdsAreIgnored)
{
    CQuorixMessage message;
    message.SetModelId({});
    message.SetCommandId({});
    // Both calls have to keep the default IDs 0x42 and 0x12 instead of taking their bytes out.
    EXPECT_EQ(message.GetBytes(), CQuorixMessage().GetBytes());
    message.SetCommandId(CQuorixMessage::RQ1);
    EXPECT_EQ(message.GetCommandId(), ByteVector{0x11});
}

TEST(QuorixMessage, ParseFindsZeroExtendedIds)
{
    CQuorixMessage message;
    const ByteVector bytes{0xF0, 0x41, 0x10, 0x00, 0x00, 0x6A, 0x12, 0x01,
                           0x02, 0x03, 0x04, 0x55, 0x66, 0x00, 0xF7};
    // A zero byte extends an ID into the next byte, so 00 00 6A is one model ID and the 12 after
    // it is a whole command ID. The caller passes 4 because nothing in the bytes marks where the
    // address ends and the data starts.
    ASSERT_TRUE(message.Parse(bytes, 4));
    EXPECT_EQ(message.GetBytes(), bytes);
    EXPECT_EQ(message.GetDeviceId(), 0x10);
    EXPECT_EQ(message.GetModelId(), (ByteVector{0x00, 0x00, 0x6A}));
    EXPECT_EQ(message.GetCommandId(), ByteVector{0x12});
    EXPECT_EQ(message.GetAddress(), (ByteVector{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(message.GetData(), (ByteVector{0x55, 0x66}));
    EXPECT_EQ(message.GetChecksum(), 0x00);
    // The checksum is found, not judged.
    EXPECT_NE(message.ComputeChecksum(), message.GetChecksum());

    // The parsed table drives later edits.
    message.SetData({0x01});
    // The address adds up to 10 and the new data byte makes it 11, so the checksum is 128 - 11 =
    // 117, or 0x75. The data is one byte shorter than before, and checksum and F7 have to move up
    // with it.
    message.UpdateChecksum();
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0x10, 0x00, 0x00, 0x6A, 0x12, 0x01, 0x02,
                                              0x03, 0x04, 0x01, 0x75, 0xF7}));
}

TEST(QuorixMessage, ParseWithoutAddress)
{
    CQuorixMessage message;
    ASSERT_TRUE(message.Parse({0xF0, 0x41, 0x10, 0x42, 0x11, 0xF7}, 0));
    EXPECT_EQ(message.GetCommandId(), CQuorixMessage::RQ1);
    EXPECT_TRUE(message.GetAddress().empty());
    EXPECT_TRUE(message.GetData().empty());
    EXPECT_EQ(message.GetChecksum(), 0xFF);

    // The last byte before F7 goes to the checksum and the rest is data: 1 + 2 = 3, and 128 - 3 =
    // 125 is 0x7D.
    ASSERT_TRUE(message.Parse({0xF0, 0x41, 0x10, 0x42, 0x12, 0x01, 0x02, 0x7D, 0xF7}, 0));
    EXPECT_EQ(message.GetData(), (ByteVector{0x01, 0x02}));
    EXPECT_EQ(message.GetChecksum(), 0x7D);

    // A lone byte between command and F7 is taken as the checksum, so no byte is left outside
    // the segments; editing the data then keeps the message whole.
    ASSERT_TRUE(message.Parse({0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0xF7}, 0));
    EXPECT_TRUE(message.GetData().empty());
    EXPECT_EQ(message.GetChecksum(), 0x00);
    message.SetData({0x05});
    message.UpdateChecksum();
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0x10, 0x42, 0x12, 0x05, 0x7B, 0xF7}));
}

TEST(QuorixMessage, ParseFailureLeavesTheMessageAsItWas)
{
    struct Case
    {
        const char* what;
        ByteVector bytes;
        int addressSize;
    };
    const Case cases[] = {
        {"not a complete message", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00}, 0},
        {"fewer than six bytes", {0xF0, 0x41, 0x10, 0x42, 0xF7}, 0},
        {"model ID runs into F7", {0xF0, 0x41, 0x10, 0x00, 0x00, 0xF7}, 0},
        {"model ID leaves no command", {0xF0, 0x41, 0x10, 0x00, 0x42, 0xF7}, 0},
        {"command ID runs into F7", {0xF0, 0x41, 0x10, 0x42, 0x00, 0x00, 0xF7}, 0},
        {"address longer than the message", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x01, 0x02, 0xF7}, 4},
        {"address leaves no checksum", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x01, 0x02, 0xF7}, 2},
        {"negative address size", {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}, -1},
    };
    for (const Case& c : cases)
    {
        // The message starts out filled, so a Parse that cleared or overwrote segments before
        // failing would show.
        CQuorixMessage message;
        message.SetAddress({0x01});
        message.SetData({0x02, 0x03});
        message.UpdateChecksum();
        const ByteVector before = message.GetBytes();
        EXPECT_FALSE(message.Parse(c.bytes, c.addressSize)) << c.what;
        EXPECT_EQ(message.GetBytes(), before) << c.what;
        // Equal bytes alone would not reveal a changed segment table; reading the data through the
        // table does.
        EXPECT_EQ(message.GetData(), (ByteVector{0x02, 0x03})) << c.what;
    }
}

TEST(QuorixMessage, SegmentsStayInsideBytesReplacedBySetBytes)
{
    CQuorixMessage message;
    message.SetAddress({0x01, 0x02, 0x03, 0x04});
    message.SetData({0x10, 0x20, 0x30});
    message.UpdateChecksum();
    // The table still describes four address and three data bytes, while the message now has four
    // bytes in all.
    ASSERT_TRUE(message.SetBytes({0xF0, 0x41, 0x10, 0xF7}));

    // The table is stale now; reading and editing must stay within the bytes.
    EXPECT_LE(message.GetData().size(), 1u);
    EXPECT_LE(message.GetAddress().size(), 1u);
    message.SetData({0x05});
    message.UpdateChecksum();
    const ByteVector& bytes = message.GetBytes();
    EXPECT_EQ(bytes.front(), 0xF0);
    EXPECT_EQ(bytes.back(), 0xF7);
    // The new data byte has to land in the message exactly once; the test leaves open what
    // surrounds it between F0 and F7.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0x05), 1);
}

TEST(QuorixMessage, DumpAlignsDataUnderTheRuler)
{
    CQuorixMessage message;
    message.SetAddress({0x01, 0x00, 0x0D});
    message.SetData({0x11, 0x22, 0x33, 0x44});
    // Address and data add up to 184, which is 56 modulo 128, so the last dump line shows 128 - 56
    // = 72, or 0x48.
    message.UpdateChecksum();
    CCaptureOutput out;
    message.Dump(out);
    // The whole dump has to reach the output in a single write.
    EXPECT_EQ(out.writes, 1);
    // Address ends in 0x0D: data starts in column 13, breaks after column 15 and goes on at 0.
    EXPECT_EQ(out.written, "F0 41 7F 42 12 \n"
                           "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n"
                           "01 00 0D \n" +
                               std::string(13 * 3, ' ') + "11 22 33 \n"
                           "44 \n"
                           "48 F7\n");

    CCaptureOutput empty;
    // The FF in the last line is the value for a missing checksum; the bytes of an empty message
    // hold no such byte.
    CQuorixMessage().Dump(empty);
    EXPECT_EQ(empty.written, "F0 41 7F 42 12 \n"
                             "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n"
                             "\n"
                             "FF F7\n");
}

} // namespace
