/*
 * Tests the MIDI layer from single messages up to the ports and the requester. Message classes are
 * checked for their wire bytes and dumps; outputs for packing addresses, sizes and checksums;
 * inputs for deciding which SysEx is stored, dropped or passed on. Requests go out through the
 * output to a loopback memory, whose answers come back through the input and fill the struct tree.
 * The last part builds scripts with faulty declarations and compares the error lines word for
 * word.
 */
#include "MidiLoopback.h"

#include <gtest/gtest.h>

namespace {

// Where "wq" starts: 10 00 00 00 in 7-bit bytes.
constexpr std::int32_t kWqFlag = 0x10 << 21;

TEST(CPimShortMessageTest, WireBytesFollowTheStatus) {
    // Length depends on the status: two bytes for C0, D0 and F3, one for F8 and F0, and three for
    // the others here. 0x40 lacks the status bit, so nothing is produced.
    struct Case {
        std::uint8_t status;
        const char* bytes;
    } const cases[] = {
        {0x93, "93 3C 64"}, {0xB0, "B0 3C 64"}, {0xE5, "E5 3C 64"}, {0xF2, "F2 3C 64"},
        {0xC1, "C1 3C"},    {0xD0, "D0 3C"},    {0xF3, "F3 3C"},    {0xF8, "F8"},
        {0xF0, "F0"},       {0x40, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(CPimShortMessage(c.status, 0x3C, 0x64).GetBytes()), c.bytes) << int(c.status);
    }
}

TEST(CPimShortMessageTest, PacksOneWordAndSplitsChannelMessagesOnly) {
    const CPimShortMessage message(0x90, 0x05, 0x3C, 0x7F);
    // The status 0x90 and channel 5 share the low byte as 0x95, with the first data byte 8 bits up
    // and the second 16 bits up.
    EXPECT_EQ(message.GetWord(), 0x7F3C95u);
    // The channel starts at 9, a number that cannot be mistaken for the expected 5.
    std::uint8_t status = 0, channel = 9;
    message.GetStatusAndChannel(status, channel);
    EXPECT_EQ(status, 0x90);
    EXPECT_EQ(channel, 5);
    CPimShortMessage(0xF8, 0, 0).GetStatusAndChannel(status, channel);
    EXPECT_EQ(status, 0xF8);
    EXPECT_EQ(channel, 5) << "a system message leaves the channel alone";
    // Missing data bytes count as zero when a message is built from a shorter sequence.
    EXPECT_EQ(CPimShortMessage(CPimMidiBytes{0xC2}).GetWord(), 0xC2u);

    CPimShortMessage built;
    built.SetStatus(0xB0, 3);
    built.SetData1(7);
    built.SetData2(100);
    EXPECT_EQ(Hex(built.GetBytes()), "B3 07 64");
}

TEST(CPimMessageDumpTest, LongAndMakerMessagesDumpUnderTheRuler) {
    CPimLongMessage message;
    CPimMidiBytes bytes{0xF0, 0x41};
    // 2 + 15 + 1 = 18 bytes, so the first row of 16 is full and two bytes wrap to a second row.
    for (int i = 0; i < 15; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    bytes.push_back(0xF7);
    ASSERT_TRUE(message.SetBytes(bytes));
    CPimTextOutStringStream out;
    message.Dump(out);
    EXPECT_EQ(out.GetText(), "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n"
                             "F0 41 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D \n"
                             "0E F7 \n");

    CPimQuorixMessage maker;
    // The last address byte ends in E, so the data starts under column +E: two bytes fit in that
    // row and the third wraps to the next.
    maker.SetAddress({0x10, 0x00, 0x0E});
    maker.SetData({1, 2, 3});
    CPimTextOutStringStream makerOut;
    maker.Dump(makerOut);
    EXPECT_EQ(makerOut.GetText(), "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n"
                                  "10 00 0E \n"
                                  "                                          01 02 \n"
                                  "03 \n");
}

TEST(CPimMakerMessageTest, EmptyModelIdRemovesItsBytes) {
    CPimQuorixMessage message;
    message.SetModelId({});
    message.SetCommandId({0x11});
    // The command follows the device byte directly, so an empty model takes up no room, not even a
    // zero byte.
    EXPECT_EQ(Hex(message.GetBytes()), "F0 41 7F 11 F7");
}

class CMidiOutTest : public CMidiFixture {
protected:
    void SetUp() override { ASSERT_TRUE(BuildMidi(kMidiScript)) << errors.GetText(); }
    CPimMidiOut& Out() { return *midi.GetOutputs()[0]; }
};

TEST_F(CMidiOutTest, DataSetAndRequestBytesPackAddressesInSevenBitBytes) {
    // 0x12345 is 4 x 16384 + 70 x 128 + 69, giving 04 46 45. A request writes its size in as many
    // bytes as the address, so 300 with three bytes is 00 02 2C.
    struct Case {
        int addressSize;
        bool dt1;
        std::int32_t address;
        std::int32_t size;
        CPimMidiBytes data;
        const char* bytes;
    } const cases[] = {
        // Address bytes 00 04 46 45; checksum: 0x80 - (0x04 + 0x46 + 0x45 + 1 + 2) % 0x80.
        {4, true, 0x12345, 0, {1, 2}, "F0 41 10 00 6B 12 00 04 46 45 01 02 6E F7"},
        {3, false, 0x12345, 300, {}, "F0 41 10 00 6B 11 04 46 45 00 02 2C 43 F7"},
        {1, true, 0x7F, 0, {0x7F}, "F0 41 10 00 6B 12 7F 7F 02 F7"},
        // A sum that is already a multiple of 128 gives checksum 0.
        {2, true, 0x40, 0, {0x40}, "F0 41 10 00 6B 12 00 40 40 00 F7"},
    };
    for (const Case& c : cases) {
        Out().SetAddressSize(c.addressSize);
        if (c.dt1) {
            Out().SendDt1(CPimAddress(c.address), c.data);
        } else {
            Out().SendRq1(CPimAddress(c.address), c.size);
        }
        EXPECT_EQ(Hex(Out().GetLastMessage()), c.bytes);
    }
}

TEST_F(CMidiOutTest, SendsReachTheDeviceAndAreRecordedWithoutOne) {
    Out().SendShortMessage(CPimShortMessage(0x90, 0x3C, 0x64));
    EXPECT_EQ(Hex(Out().GetLastMessage()), "90 3C 64") << "recorded with no device attached";
    Connect();
    Out().SendShortMessage(CPimShortMessage(0xC0, 0x05, 0x00));
    ASSERT_EQ(memory.received.size(), 1u);
    EXPECT_EQ(Hex(memory.received[0]), "C0 05");
    // Attaching the loopback also lets the manager list the outputs that share a device.
    EXPECT_EQ(midi.GetOutputsOfDevice(Out().GetOutputDevice()), std::vector<CPimMidiOut*>{&Out()});
}

TEST_F(CMidiOutTest, ValuesAndLeavesSendThroughTheirRootsOutput) {
    Connect();
    ASSERT_TRUE(Value("wq.extra.level").SendDt1());
    // The level's address is 10 00 01 00 and its default 100 is 64; the sum 10 + 01 + 64 is 75 in
    // hex, so the checksum is 80 - 75 = 0B.
    EXPECT_EQ(Hex(memory.received.back()), "F0 41 10 00 6B 12 10 00 01 00 64 0B F7");
    EXPECT_FALSE(Value("other.common.level").SendDt1()) << "no output serves this root";
}

// Derives from the output fixture to reuse its script and Out(), since the input tests also watch
// what goes out.
class CMidiInTest : public CMidiOutTest {
protected:
    CPimMidiIn& In() { return *midi.GetInputs()[0]; }
    // Makes a data set message by first storing the data in the loopback's memory and then letting
    // the loopback build the message from it. The memory stays changed, so later answers for that
    // range would hold these bytes. The message carries the loopback's current device and model
    // numbers.
    CPimMidiBytes Dt1(std::int32_t address, CPimMidiBytes data) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            memory.bytes[address + static_cast<std::int32_t>(i)] = data[i];
        }
        return memory.MakeDt1(address, static_cast<std::int32_t>(data.size()));
    }
};

TEST_F(CMidiInTest, ReceivedDataSetIsStoredAndShown) {
    // Three of the struct's seven bytes are enough: the level, then the tempo as 02 05, which is 2
    // x 128 + 5 = 261 = 0x105.
    In().Receive(Dt1(kWqFlag + 0x80, {0x11, 0x02, 0x05}));
    EXPECT_EQ(Value("wq.extra.level").GetInteger(), 0x11);
    EXPECT_EQ(Value("wq.extra.tempo").GetInteger(), 0x105);
    ASSERT_FALSE(views.batches.empty());
    EXPECT_TRUE(buffers.GetChangedValues().empty()) << "cleared after the views were updated";
}

TEST_F(CMidiInTest, MessagesNotForUsAreDroppedAndNotPassedOn) {
    Connect();
    // Thru to the loopback's output, so that passing on is visible.
    CPimTags tags{{"midiOutRef", "out"}};
    // Read only takes in the name of the output; Link must follow, because it turns that name into
    // the port.
    ASSERT_TRUE(In().Read(tags));
    ASSERT_TRUE(In().Link(buffers, midi));
    const std::int32_t level = Value("wq.common.level").GetInteger();

    CPimMidiBytes badChecksum = Dt1(kWqFlag, {0x33});
    // The byte before the closing F7 is the checksum; one flipped bit makes it wrong while the
    // message stays well formed.
    badChecksum[badChecksum.size() - 2] ^= 1;
    // Changed only while this message is built and then put back, so that the following one
    // differs in its model alone.
    memory.deviceId = 0x11;
    const CPimMidiBytes otherDevice = Dt1(kWqFlag, {0x34});
    memory.deviceId = 0x10;
    memory.modelId = {0x00, 0x6C};
    const CPimMidiBytes otherModel = Dt1(kWqFlag, {0x35});
    // The checksum is right (10 + 01 + 6F = 80 in hex), so the command 0x13 is the only reason to
    // drop it.
    const CPimMidiBytes unknownCommand{0xF0, 0x41, 0x10, 0x00, 0x6B, 0x13, 0x10, 0x00, 0x00, 0x00, 0x01, 0x6F, 0xF7};
    const CPimMidiBytes otherMaker{0xF0, 0x43, 0x10, 0x00, 0xF7};
    // 0x90 has the status bit set, which is not allowed between F0 and F7.
    const CPimMidiBytes broken{0xF0, 0x41, 0x10, 0x90, 0xF7};
    // The data sets hold 0x33 to 0x35, none of them the current level, so a message stored by
    // mistake would be noticed.
    for (const CPimMidiBytes& bytes : {badChecksum, otherDevice, otherModel, unknownCommand, otherMaker, broken}) {
        In().Receive(bytes);
        EXPECT_EQ(Value("wq.common.level").GetInteger(), level) << Hex(bytes);
    }
    EXPECT_TRUE(memory.received.empty()) << "nothing was passed on";
    EXPECT_TRUE(views.batches.empty());

    // A real-time byte is passed on, which proves that the thru link works and the silence above
    // came from the filtering.
    In().Receive({0xF8});
    ASSERT_EQ(memory.received.size(), 1u);
    EXPECT_EQ(Hex(memory.received[0]), "F8");
    EXPECT_TRUE(Out().GetLastMessage().empty()) << "passing on is not sending";
}

TEST_F(CMidiInTest, RequestFillsTheStructFromTheDevice) {
    Connect();
    memory.bytes[kWqFlag + 0x100] = 0x2A;
    memory.bytes[kWqFlag + 0x101] = 0x01;
    memory.bytes[kWqFlag + 0x102] = 0x10;
    ASSERT_TRUE(requester.RequestStruct(Struct("wq.last"), nullptr));
    EXPECT_EQ(Value("wq.last.level").GetInteger(), 0x2A);
    // The two bytes 01 10 are 1 x 128 + 16 = 144 = 0x90.
    EXPECT_EQ(Value("wq.last.tempo").GetInteger(), 0x90);
    EXPECT_EQ(requester.GetState(), CPimMidiRequester::kIdle);
    EXPECT_TRUE(box->asked.empty());
    // The request asks for all 7 bytes at once, with the size in four address-like bytes; 10 + 02
    // + 07 = 19, so the checksum is 80 - 19 = 67 in hex.
    EXPECT_EQ(Hex(memory.received[0]), "F0 41 10 00 6B 11 10 00 02 00 00 00 00 07 67 F7");
}

TEST_F(CMidiInTest, SplitOrMissingAnswersFailAfterBothTries) {
    Connect();
    memory.answer = CLoopbackMemory::kSplit;
    memory.bytes[kWqFlag] = 0x22;
    // The answer comes in pieces, each a valid message of its own, so the input stores them
    // although the requester does not accept them as the answer.
    EXPECT_FALSE(requester.RequestValue(Struct("wq.common"), nullptr));
    EXPECT_EQ(Value("wq.common.level").GetInteger(), 0x22) << "a split answer is still stored";
    ASSERT_EQ(box->asked.size(), 1u);
    EXPECT_EQ(box->asked[0].buttons, 0);
    EXPECT_EQ(box->asked[0].icon, 1);
    // Both tries belong to one call, and the user is asked once, after the second.
    EXPECT_EQ(memory.received.size(), 2u) << "one request per try";
    EXPECT_EQ(requester.GetState(), CPimMidiRequester::kIdle);

    memory.answer = CLoopbackMemory::kSilent;
    EXPECT_FALSE(requester.RequestData(CPimAddress(kWqFlag), 1));
    EXPECT_EQ(box->asked.size(), 2u);
    EXPECT_GT(inputDevice->polls, 100) << "polled until the timeout ran out";
}

TEST_F(CMidiInTest, RequestWithoutInputOrOutputFailsQuietly) {
    // No ports are attached to this requester, so it gives up at once without asking the user.
    CPimMidiRequester alone;
    EXPECT_FALSE(alone.RequestData(CPimAddress(0), 1));
    EXPECT_TRUE(box->asked.empty());
}

TEST_F(CMidiInTest, UniversalRequestMatchesItsSubId) {
    Connect();
    CPimLongMessage identity;
    ASSERT_TRUE(identity.SetBytes({0xF0, 0x7E, 0x10, 0x06, 0x01, 0xF7}));
    // The device answers only data requests, so the universal request times out.
    EXPECT_FALSE(requester.RequestUniversal(identity));
    EXPECT_EQ(Hex(memory.received.back()), "F0 7E 10 06 01 F7");
    // The loopback makes no universal replies itself, so they are queued by hand; sub-ID 06 02 is
    // the reply to the 06 01 sent above.
    memory.pending.push_back({0xF0, 0x7E, 0x10, 0x06, 0x02, 0xF7});
    memory.pending.push_back({0xF0, 0x7E, 0x10, 0x06, 0x02, 0xF7});
    EXPECT_TRUE(requester.RequestUniversal(identity));
}

TEST_F(CMidiOutTest, MessageValueMirrorsTheLastMessageWhenItFits) {
    // The text value has 7-bit size 00 0C, 12 characters. A message of n bytes takes 3n - 1
    // characters with its separators, so four bytes are the most that fit.
    const char* const script = R"(
<structType><type>line</type><name>$name</name><address>$address</address>
  <value><type>string</type><name>text</name><size>00 0C</size></value>
</structType>
<structType><type>monitor</type><name>$name</name><address>$address</address>
  <struct><type>line</type><name>line</name><address>00 00</address></struct>
</structType>
<struct><type>monitor</type><name>mon</name><address>00 00</address></struct>
<midiOut><name>out</name><midiMessageValueRef>mon.line.text</midiMessageValueRef></midiOut>
)";
    // SetUp has already built the standard script, so ports and buffers are emptied before this
    // one is loaded.
    midi.Destroy();
    buffers.Close();
    buffers.SetErrorOutput(&errors);
    ASSERT_TRUE(BuildMidi(script)) << errors.GetText();
    ASSERT_EQ(buffers.GetMidiMessageValueOperators().size(), 1u);
    // An empty message is sent first and must not keep the later one from being shown.
    Out().SendLongMessage(CPimLongMessage());
    CPimLongMessage three;
    ASSERT_TRUE(three.SetBytes({0xF0, 0x41, 0xF7}));
    Out().SendLongMessage(three);
    ASSERT_TRUE(buffers.ProcessChanges());
    // The tree is updated by ProcessChanges, not by sending. The value is padded with blanks to
    // its full 12 characters, while the operator's own text stays unpadded.
    EXPECT_EQ(Value("mon.line.text").GetString(), "F0 41 F7    ");
    EXPECT_EQ(buffers.GetMidiMessageValueOperators()[0]->GetText(), "F0 41 F7");
    ASSERT_EQ(buffers.GetChangedValues().size(), 1u);

    CPimLongMessage five;
    ASSERT_TRUE(five.SetBytes({0xF0, 0x41, 0x01, 0x02, 0xF7}));
    Out().SendLongMessage(five);
    buffers.ProcessChanges();
    EXPECT_EQ(Value("mon.line.text").GetString(), "F0 41 F7    ") << "14 characters do not fit in 12";
}

TEST_F(CMidiOutTest, DumpListsInputsAndOutputs) {
    CPimTextOutStringStream out;
    midi.Dump(out);
    EXPECT_EQ(out.GetText(), "    <!-- MIDI inputs -->\n"
                             "        in, venderId=65, deviceId=16, modelId=00 6B , addressSize=4\n"
                             "    <!-- MIDI outputs -->\n"
                             "        out, venderId=65, deviceId=16, modelId=00 6B , addressSize=4\n");
}

TEST_F(CMidiOutTest, InputsOfARootStructInDeclarationOrder) {
    IPimRootStruct* wq = buffers.FindRootStruct("wq");
    // "wq" is served by the one declared input; a root that no input names gives an empty list
    // rather than a null entry.
    EXPECT_EQ(midi.FindInputsOfRootStruct(wq), std::vector<CPimMidiIn*>{midi.GetInputs()[0].get()});
    EXPECT_TRUE(midi.FindInputsOfRootStruct(buffers.FindRootStruct("other")).empty());
    EXPECT_EQ(midi.FindOutput("out"), midi.GetOutputs()[0].get());
    // Names are compared with case, and a failed lookup gives null.
    EXPECT_EQ(midi.FindOutput("Out"), nullptr);
}

// Has no SetUp of its own, so each test builds the script it needs, and a failing build can be the
// expected result.
class CMidiCreateTest : public CMidiFixture {};

TEST_F(CMidiCreateTest, BadDeclarationsStopCreationWithTheirLine) {
    // This part is valid and comes before each faulty declaration, so names such as wq and keys
    // resolve and the reported lines stem from the declaration alone.
    const std::string tree = R"(
<structType><type>part</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>level</name></value>
</structType>
<structType><type>top</type><name>$name</name><address>$address</address>
  <struct><type>part</type><name>common</name><address>00 00</address></struct>
</structType>
<struct><type>top</type><name>wq</name><address>00 00</address></struct>
<midiStruct><name>keys</name></midiStruct>
)";
    // Errors in a declaration's own tags stop it while it is read; names that match nothing are
    // reported later, when the port is linked, followed by a line naming the port. midiOutRef is
    // accepted for an input but unknown for an output, and wq exists but is not a MIDI struct. One
    // root struct may have only one output, so the second one fails.
    struct Case {
        const char* declarations;
        const char* lines;
    } const cases[] = {
        {"<midiIn><type>t</type><name>a</name><addressSize>0</addressSize></midiIn>",
         "MIDI a addressSize must be 1 through 4.\nUnable to convert element definitions t to MIDI in.\n"},
        {"<midiOut><type>t</type><name>a</name><addressSize>5</addressSize></midiOut>",
         "MIDI a addressSize must be 1 through 4.\nUnable to convert element definitions t to MIDI out.\n"},
        {"<midiIn><type>t</type><name>a</name><addressSize>x1</addressSize></midiIn>",
         "MIDI a addressSize is invalid. : x1\nUnable to convert element definitions t to MIDI in.\n"},
        {"<midiIn><name>a</name><colour>red</colour></midiIn>", "Midi a unknown tags. : colour, \n"},
        {"<midiOut><name>a</name><midiOutRef>b</midiOutRef></midiOut>", "Midi a unknown tags. : midiOutRef, \n"},
        {"<midiIn><name>a</name><rootStruct>nope</rootStruct></midiIn>",
         "Unable to convert root struct name nope to struct.\nUnable to create MIDI in a.\n"},
        {"<midiIn><name>a</name><midiStructRef>wq</midiStructRef></midiIn>",
         "Unable to convert MIDI struct name wq to struct.\nUnable to create MIDI in a.\n"},
        {"<midiIn><name>a</name><midiOutRef>b</midiOutRef></midiIn>",
         "Unable to convert MIDI output name b to MIDI output.\nUnable to create MIDI in a.\n"},
        {"<midiOut><name>a</name><rootStructRef>wq</rootStructRef></midiOut>"
         "<midiOut><name>b</name><rootStruct>wq</rootStruct></midiOut>",
         "Unable to associate root struct wq to plural MIDI outputs.\nUnable to create MIDI out b.\n"},
        {"<midiOut><name>a</name><midiMessageValueRef>wq.common.nope</midiMessageValueRef></midiOut>",
         "Unable to create MIDI message value operator wq.common.nope.\nUnable to create MIDI out a.\n"},
    };
    for (const Case& c : cases) {
        // Leftovers of the previous case would clash with the same names, so ports and buffers are
        // emptied again each time.
        midi.Destroy();
        buffers.Close();
        buffers.SetErrorOutput(&errors);
        // A new stream for each case, so the comparison covers the lines of this declaration only.
        CPimTextOutStringStream lines;
        midi.SetErrorTextOut(&lines);
        EXPECT_FALSE(BuildMidi(tree + c.declarations)) << c.declarations;
        EXPECT_EQ(lines.GetText(), c.lines) << c.declarations;
    }
}

TEST_F(CMidiCreateTest, OutputsLinkRootsAndMidiStructsAndDestroyEmptiesEverything) {
    ASSERT_TRUE(BuildMidi(kMidiScript)) << errors.GetText();
    CPimMidiOut* out = midi.GetOutputs()[0].get();
    EXPECT_EQ(buffers.FindRootStruct("wq")->GetMidiOut(), out);
    // A MIDI struct is found as a root struct as well and gets its output in the same way.
    EXPECT_EQ(buffers.FindRootStruct("keys")->GetMidiOut(), out);
    EXPECT_EQ(buffers.FindRootStruct("other")->GetMidiOut(), nullptr);
    EXPECT_EQ(CPimMidiManager::GetInstance(), &midi);
    // After this the pointer in out must not be used, as the manager owns the ports.
    midi.Destroy();
    EXPECT_TRUE(midi.GetInputs().empty());
    EXPECT_TRUE(midi.GetOutputs().empty());
}

} // namespace
