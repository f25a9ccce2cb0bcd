/*
 * Checks the byte-level behaviour of short and long MIDI messages: what they emit, what they
 * refuse and how they dump. Most tests set a message up through its setters and compare the whole
 * of GetBytes, so a write to a wrong position shows up as well. Where input should be ignored, the
 * message first gets a recognisable value, which tells "left alone" from "reset". Dumps go to
 * CCaptureOutput, which also counts the writes.
 */
#include "foundation/ml/LongMessage.h"
#include "foundation/ml/ShortMessage.h"

#include "CaptureOutput.h"

#include <gtest/gtest.h>

namespace
{
using ML::ByteVector;

using MlTest::CCaptureOutput;

TEST(ShortMessage, WireBytesFollowTheStatus)
{
    struct Case
    {
        std::uint8_t status;
        ByteVector expected;
    };
    // Both data bytes are set in every case, so a shorter result can come only from the status:
    // 0xC9 drops 0x64, 0xF8 drops both, and 0x45, being no status, gives nothing.
    const Case cases[] = {
        {0x93, {0x93, 0x24, 0x64}}, {0x80, {0x80, 0x24, 0x64}}, {0xAF, {0xAF, 0x24, 0x64}},
        {0xB0, {0xB0, 0x24, 0x64}}, {0xE5, {0xE5, 0x24, 0x64}}, {0xF2, {0xF2, 0x24, 0x64}},
        {0xC9, {0xC9, 0x24}},       {0xD0, {0xD0, 0x24}},       {0xF1, {0xF1, 0x24}},
        {0xF3, {0xF3, 0x24}},       {0xF0, {0xF0}},             {0xF4, {0xF4}},
        {0xF8, {0xF8}},             {0xFF, {0xFF}},             {0x45, {}},
        {0x00, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ML::CShortMessage(c.status, 0x24, 0x64).GetBytes(), c.expected)
            << "status " << int(c.status);
}

TEST(ShortMessage, ConstructorsComposeStatusAndTakeOnlyPresentBytes)
{
    // Four arguments select the constructor with a channel: 0x90 | 9 is 0x99.
    EXPECT_EQ(ML::CShortMessage(0x90, 9, 0x24, 0x7F).GetBytes(), (ByteVector{0x99, 0x24, 0x7F}));

    const ML::CShortMessage one(ByteVector{0xC3});
    EXPECT_EQ(one.GetStatus(), 0xC3);
    EXPECT_EQ(one.GetData1(), 0);
    EXPECT_EQ(one.GetData2(), 0);
    const ML::CShortMessage none(ByteVector{});
    EXPECT_EQ(none.GetStatus(), 0);
    EXPECT_TRUE(none.GetBytes().empty());

    ML::CShortMessage message;
    message.SetStatus(0xB0, 0x0A);
    EXPECT_EQ(message.GetStatus(), 0xBA);
}

TEST(ShortMessage, StatusAndChannelSplitOnlyForChannelMessages)
{
    // 0x55 is no possible channel, so it shows whether the split wrote to `channel`.
    std::uint8_t status = 0, channel = 0x55, data1 = 0, data2 = 0;
    ML::CShortMessage(0x93, 0x24, 0x64).GetStatusAndChannel(status, channel, data1, data2);
    EXPECT_EQ(status, 0x90);
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(data1, 0x24);
    EXPECT_EQ(data2, 0x64);

    channel = 0x55;
    ML::CShortMessage(0xF8, 0, 0).GetStatusAndChannel(status, channel);
    EXPECT_EQ(status, 0xF8);
    EXPECT_EQ(channel, 0x55) << "a system message leaves the channel as it was";
}

TEST(ShortMessage, DumpWritesWireBytesInOneWrite)
{
    CCaptureOutput out;
    // The data byte 0xFF is printed as it is, without masking. Each byte brings its own trailing
    // space, hence the one before the line break.
    ML::CShortMessage(0x9A, 0x0B, 0xFF).Dump(out);
    EXPECT_EQ(out.written, "9A 0B FF \n");
    EXPECT_EQ(out.writes, 1);

    CCaptureOutput empty;
    ML::CShortMessage(0x45, 1, 2).Dump(empty);
    EXPECT_EQ(empty.written, "\n");
}

TEST(LongMessage, StartsEmptyAndClears)
{
    ML::CLongMessage message;
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x00, 0xF7}));
    EXPECT_EQ(message.GetDataSize(), 0);
    EXPECT_TRUE(message.GetData().empty());
    // Were these bytes refused, the message would still be empty and the check after Clear would
    // prove nothing.
    ASSERT_TRUE(message.SetBytes({0xF0, 0x41, 0x10, 0x20, 0xF7}));
    message.Clear();
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x00, 0xF7}));
}

TEST(LongMessage, SetBytesTakesOnlyACompleteMessage)
{
    struct Case
    {
        ByteVector bytes;
        bool accepted;
    };
    // The refused rows are, in turn, three that are too short, a wrong first byte, a wrong last
    // byte, and two with a byte of 0x80 or above between F0 and F7.
    const Case cases[] = {
        {{0xF0, 0x00, 0xF7}, true},
        {{0xF0, 0x43, 0x10, 0x4C, 0x7F, 0xF7}, true},
        {{0xF0, 0xF7}, false},
        {{0xF0}, false},
        {{}, false},
        {{0xF1, 0x00, 0xF7}, false},
        {{0xF0, 0x00, 0x00}, false},
        {{0xF0, 0x41, 0x80, 0xF7}, false},
        {{0xF0, 0x41, 0xF7, 0xF7}, false},
    };
    for (const Case& c : cases)
    {
        ML::CLongMessage message;
        // With data in place, a refused SetBytes that emptied the message would be caught.
        message.SetData({0x11, 0x22});
        const ByteVector before = message.GetBytes();
        EXPECT_EQ(message.SetBytes(c.bytes), c.accepted);
        EXPECT_EQ(message.GetBytes(), c.accepted ? c.bytes : before);
    }
}

TEST(LongMessage, SetDataKeepsHeadAndClosesWithF7)
{
    ML::CLongMessage message;
    message.SetManufacturerId(0x41);
    // Data starts at offset 2, after F0 and the manufacturer, so its first three bytes are also
    // what the device, model and command getters read.
    message.SetData({0x10, 0x42, 0x12});
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}));
    EXPECT_EQ(message.GetDataSize(), 3);
    EXPECT_EQ(message.GetData(), (ByteVector{0x10, 0x42, 0x12}));
    EXPECT_EQ(message.GetDeviceId(), 0x10);
    EXPECT_EQ(message.GetModelIdByte(), 0x42);
    EXPECT_EQ(message.GetCommandIdByte(), 0x12);

    message.SetDeviceId(0x11);
    message.SetModelIdByte(0x43);
    message.SetCommandIdByte(0x11);
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0x11, 0x43, 0x11, 0xF7}));

    // Emptying the data keeps the manufacturer 0x41, whereas Clear puts 0x00 there.
    message.SetData({});
    EXPECT_EQ(message.GetBytes(), (ByteVector{0xF0, 0x41, 0xF7}));
}

TEST(LongMessage, ManufacturerIdRefusesStatusBytes)
{
    ML::CLongMessage message;
    message.SetManufacturerId(0x7F);
    // 0x80 is ignored rather than masked; masking to seven bits would leave 0.
    message.SetManufacturerId(0x80);
    EXPECT_EQ(message.GetManufacturerId(), 0x7F);
}

TEST(LongMessage, ByteSettersNeverTouchTheClosingF7)
{
    // With too few data bytes the one-byte layout's positions do not exist: nothing is written
    // and they read as 0xFF.
    ML::CLongMessage empty;
    empty.SetDeviceId(0x10);
    empty.SetModelIdByte(0x42);
    empty.SetCommandIdByte(0x12);
    EXPECT_EQ(empty.GetBytes(), (ByteVector{0xF0, 0x00, 0xF7}));
    EXPECT_EQ(empty.GetDeviceId(), 0xFF);
    EXPECT_EQ(empty.GetCommandIdByte(), 0xFF);

    ML::CLongMessage one;
    // With one data byte the closing F7 sits at offset 3, just where the model ID would go, and
    // the command ID's offset 4 lies past the end. An unchecked setter would overwrite the F7.
    one.SetData({0x10});
    one.SetModelIdByte(0x42);
    one.SetCommandIdByte(0x12);
    EXPECT_EQ(one.GetBytes(), (ByteVector{0xF0, 0x00, 0x10, 0xF7}));
}

TEST(LongMessage, DumpLaysBytesUnderTheRuler)
{
    const std::string ruler = "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";
    CCaptureOutput empty;
    // The manufacturer byte is dumped with the data, so even an empty message has a line of bytes,
    // holding 00.
    ML::CLongMessage().Dump(empty);
    EXPECT_EQ(empty.written, "F0\n" + ruler + "00 \nF7\n");
    EXPECT_EQ(empty.writes, 1);

    // Offsets 1 to 16: the line breaks after offset 15, and offset 16 opens a line of its own.
    ML::CLongMessage full;
    ByteVector data;
    // Fifteen data bytes from offset 2 end at offset 16. Each value is its offset minus 2, so 0E
    // is the byte that wraps.
    for (std::uint8_t i = 0; i < 15; ++i)
        data.push_back(i);
    full.SetData(data);
    CCaptureOutput out;
    full.Dump(out);
    EXPECT_EQ(out.written, "F0\n" + ruler +
                               "00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D \n"
                               "0E \n"
                               "F7\n");

    // Exactly offsets 1 to 15: the line that ends at offset 15 gets no second break.
    data.pop_back();
    full.SetData(data);
    CCaptureOutput exact;
    full.Dump(exact);
    EXPECT_EQ(exact.written, "F0\n" + ruler + "00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D \nF7\n");
}

} // namespace
