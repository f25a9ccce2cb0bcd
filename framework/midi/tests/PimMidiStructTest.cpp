/*
 * Covers the MIDI struct "keys", whose values are notes and controllers held per channel instead
 * of bytes at an address. Messages go in through the input's Receive() and must set the matching
 * values and show them as one batch; values sent with SendDt1() must come out of the loopback as
 * plain channel messages. Shown() and Sent() turn both directions into text for comparison. The
 * fixture connects the loopback in SetUp, so sent messages pile up in memory.received over a whole
 * test.
 */
#include "MidiLoopback.h"

#include <gtest/gtest.h>

namespace {

class CMidiStructTest : public CMidiFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(BuildMidi(kMidiScript)) << errors.GetText();
        Connect();
        keys = dynamic_cast<CPimMidiStruct*>(&Struct("keys"));
        // A fatal check here keeps the test bodies from running with a null keys.
        ASSERT_NE(keys, nullptr);
    }
    CPimMidiOut& Out() { return *midi.GetOutputs()[0]; }
    CPimMidiIn& In() { return *midi.GetInputs()[0]; }
    // Names of the values of the last batch shown, with their channels.
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        // With no batch at all the list stays empty. A value that belongs to no channel would be
        // listed under -1.
        if (!views.batches.empty()) {
            for (CPimValue* value : views.batches.back()) {
                const auto* channelValue = dynamic_cast<const CPimMidiChannelValue*>(value);
                names.push_back(std::to_string(channelValue ? channelValue->GetChannel() : -1) + ":" +
                                value->GetName());
            }
        }
        return names;
    }
    std::vector<std::string> Sent() const {
        std::vector<std::string> texts;
        for (const CPimMidiBytes& bytes : memory.received) {
            texts.push_back(Hex(bytes));
        }
        return texts;
    }

    CPimMidiStruct* keys = nullptr;
};

TEST_F(CMidiStructTest, ValuesAreFoundByChannelAndName) {
    // Channels run from 0 to 15, cc from 0 to 119 and cc2 from 0 to 31. A path must reach a value,
    // so a channel alone is not found, while a blank before the index and text after the value's
    // name are accepted.
    struct Case {
        const char* name;
        bool found;
    } const cases[] = {
        {"keys.ch[15].received", true}, {"keys.ch[0].note", true},     {"keys.ch[16].note", false},
        {"keys.ch[-1].note", false},    {"keys.ch[3].cc[119]", true},  {"keys.ch[3].cc[120]", false},
        {"keys.ch[3].cc2[31]", true},   {"keys.ch[3].cc2[32]", false}, {"keys.ch[3]", false},
        {"keys", false},                {"keys.", false},              {"keysx.ch[0].note", false},
        {"keys.chan[0].note", false},   {"keys.ch[ 2].note", true},    {"keys.ch[2].note.more", true},
    };
    for (const Case& c : cases) {
        CPimValue* value = nullptr;
        EXPECT_EQ(buffers.FindValue(c.name, value), c.found) << c.name;
    }
    EXPECT_EQ(dynamic_cast<CPimMidiChannelValue&>(Value("keys.ch[15].received")).GetChannel(), 15);
    CPimStruct* found = nullptr;
    EXPECT_TRUE(buffers.FindStruct("keys", found));
    EXPECT_EQ(found, keys);
    EXPECT_NE(buffers.FindMidiStruct("keys"), nullptr);
    EXPECT_EQ(buffers.FindMidiStruct("wq"), nullptr);
}

TEST_F(CMidiStructTest, FourteenBitControllerSplitsIntoItsTwoControllers) {
    CPimValue& cc2 = Value("keys.ch[2].cc2[1]");
    // 300 = 2 x 128 + 44: the upper 7 bits go to controller 1 and the lower 7 bits to controller 1
    // + 32 = 33.
    cc2.SetInteger(300);
    EXPECT_EQ(Value("keys.ch[2].cc[1]").GetInteger(), 2);
    EXPECT_EQ(Value("keys.ch[2].cc[33]").GetInteger(), 44);
    EXPECT_EQ(cc2.GetInteger(), 300);
    Value("keys.ch[2].cc2[31]").SetInteger(16383);
    EXPECT_EQ(Value("keys.ch[2].cc[31]").GetInteger(), 127);
    EXPECT_EQ(Value("keys.ch[2].cc[63]").GetInteger(), 127);

    ASSERT_TRUE(cc2.SendDt1());
    // The upper half goes out first, then the lower half, as two messages on channel 2.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"B2 01 02", "B2 21 2C"}));
}

TEST_F(CMidiStructTest, ReceivedChannelMessagesSetAndMarkTheirValues) {
    // Controller 7 also touches 39 (7 + 32) and the pair cc2[7], while 40 is the lower half of
    // cc2[8]. Controller 121 lies above the stored range, and program change and pitch bend have
    // no value of their own, so these mark only "received".
    struct Case {
        CPimMidiBytes message;
        std::vector<std::string> shown;
    } const cases[] = {
        {{0xB3, 7, 100}, {"3:cc[7]", "3:cc[39]", "3:cc2[7]", "3:received"}},
        {{0xB3, 70, 5}, {"3:cc[70]", "3:received"}},
        {{0xB3, 40, 5}, {"3:cc[40]", "3:cc2[8]", "3:received"}},
        {{0xB3, 121, 0}, {"3:received"}},
        {{0xC3, 5}, {"3:received"}},
        {{0xE3, 0, 64}, {"3:received"}},
        {{0x93, 60, 90}, {"3:note", "3:received"}},
        // A note number is a data byte: 128 and above names no note.
        {{0x93, 0x80, 90}, {"3:received"}},
    };
    for (const Case& c : cases) {
        // Starting from 9 gives the reset by controller 7 something to change. It is done before
        // the batches are cleared, so it cannot appear in the result.
        Value("keys.ch[3].cc[39]").SetInteger(9);
        views.batches.clear();
        In().Receive(c.message);
        EXPECT_EQ(Shown(), c.shown) << int(c.message[0]) << " " << int(c.message[1]);
    }
    EXPECT_EQ(Value("keys.ch[3].cc[7]").GetInteger(), 100);
    EXPECT_EQ(Value("keys.ch[3].cc[70]").GetInteger(), 5);
    EXPECT_EQ(Value("keys.ch[3].cc[39]").GetInteger(), 9) << "only controllers below 32 reset their partner";

    views.batches.clear();
    // Status F2 has no channel: the direct call reports it as not taken, and the same message
    // through the input shows nothing.
    EXPECT_FALSE(keys->ReceiveChannelMessage(CPimShortMessage(0xF2, 1, 2)));
    In().Receive({0xF2, 1, 2});
    EXPECT_TRUE(views.batches.empty()) << "system messages are not taken";
    EXPECT_TRUE(keys->IsModified());
}

TEST_F(CMidiStructTest, NotesAreSentOnceAndReceivedNotesAreNotEchoed) {
    CPimValue& note = Value("keys.ch[1].note");
    CPimNumbers velocities = note.GetData();
    ASSERT_EQ(velocities.size(), 128u);
    velocities[60] = 100;
    // The sign tells on from off: 100 becomes note on 91 3C 64, and -30 becomes note off 81 3E 1E
    // with velocity 30.
    velocities[62] = -30;
    note.SetData(velocities);
    ASSERT_TRUE(note.SendDt1());
    EXPECT_EQ(Sent(), (std::vector<std::string>{"91 3C 64", "81 3E 1E"}));
    ASSERT_TRUE(note.SendDt1());
    EXPECT_EQ(Sent().size(), 2u) << "nothing new to send";

    In().Receive({0x91, 64, 80});
    EXPECT_EQ(note.GetData()[64], 80);
    In().Receive({0x81, 60, 10});
    // A received note off is stored in the same way, with its velocity negated.
    EXPECT_EQ(note.GetData()[60], -10);
    note.SendDt1();
    EXPECT_EQ(Sent().size(), 2u) << "received notes are not sent back";
    const auto& changed = dynamic_cast<CPimMidiNoteValue&>(note).GetChangedNotes();
    // Each note is listed once, in the order of its latest change: 60 was set first but moved to
    // the end when its note off came in.
    EXPECT_EQ(changed, (std::vector<std::uint8_t>{62, 64, 60}));

    // A short sequence changes only the notes it holds.
    note.SetData({0, 0, 5});
    EXPECT_EQ(note.GetData()[2], 5);
    EXPECT_EQ(note.GetData()[64], 80);
}

TEST_F(CMidiStructTest, VelocitiesBeyondADataByteAreSentAsTheLargestOne) {
    CPimValue& note = Value("keys.ch[2].note");
    CPimNumbers velocities(128, 0);
    velocities[10] = 127;
    velocities[11] = 128;
    velocities[12] = -300;
    // Its positive counterpart does not fit in 32 bits, so the limit to 127 must not rely on
    // plainly negating the number.
    velocities[13] = INT32_MIN;
    note.SetData(velocities);
    ASSERT_TRUE(note.SendDt1());
    // A byte of 0x80 or more would be read as a status byte on the wire.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"92 0A 7F", "92 0B 7F", "82 0C 7F", "82 0D 7F"}));
}

// A controller keeps the low 8 bits of what it is given and sends them as they are,
// also above 127.
TEST_F(CMidiStructTest, ControllerDataGoesOutAsStored) {
    CPimValue& cc = Value("keys.ch[1].cc[7]");
    // Of the three numbers only 300 loses bits: 300 - 256 = 44, or 2C.
    const struct {
        std::int32_t number;
        std::int32_t stored;
        const char* sent;
    } cases[] = {{100, 100, "B1 07 64"}, {200, 200, "B1 07 C8"}, {300, 44, "B1 07 2C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        cc.SetInteger(c.number);
        EXPECT_EQ(cc.GetInteger(), c.stored);
        ASSERT_TRUE(cc.SendDt1());
        EXPECT_EQ(Sent().back(), c.sent);
    }
}

TEST_F(CMidiStructTest, ControllersAndStructSendOnlyThroughAnOutput) {
    CPimValue& cc = Value("keys.ch[0].cc[10]");
    // The clamped setter stops at 127, where SetInteger would have kept the low 8 bits of 300.
    cc.SetIntegerClamped(300);
    EXPECT_EQ(cc.GetInteger(), 127);
    ASSERT_TRUE(cc.SendDt1());
    EXPECT_EQ(Sent().back(), "B0 0A 7F");
    // The struct as a whole has no message to send even with an output attached, while "received"
    // reports success without one.
    EXPECT_FALSE(keys->SendDt1());
    EXPECT_TRUE(Value("keys.ch[0].received").SendDt1());

    // Values find their output through the struct when they send, so detaching it here affects the
    // ones looked up earlier too.
    keys->SetMidiOut(nullptr);
    EXPECT_FALSE(cc.SendDt1());
    EXPECT_FALSE(Value("keys.ch[0].note").SendDt1());
}

TEST_F(CMidiStructTest, CloneHasItsOwnChannels) {
    Value("keys.ch[5].cc[7]").SetInteger(77);
    In().Receive({0x95, 10, 20});
    std::unique_ptr<CPimStruct> copy = keys->Clone();
    CPimValue* copied = nullptr;
    // The copy keeps the root name, so the same full paths work on it.
    ASSERT_TRUE(copy->FindValue("keys.ch[5].cc[7]", copied));
    EXPECT_EQ(copied->GetInteger(), 77);
    EXPECT_EQ(dynamic_cast<CPimMidiChannelValue*>(copied)->GetChannel(), 5);
    EXPECT_EQ(copied->GetParentStruct(), copy.get());
    ASSERT_TRUE(copy->FindValue("keys.ch[5].note", copied));
    EXPECT_EQ(copied->GetData()[10], 20);
    // Changing the copy must leave the original's velocity of 20 as it is.
    copied->SetData(CPimNumbers(128, 1));
    EXPECT_EQ(Value("keys.ch[5].note").GetData()[10], 20);
    // Channels are duplicated, but the output is shared with the original.
    EXPECT_EQ(dynamic_cast<IPimRootStruct&>(*copy).GetMidiOut(), &Out());
}

TEST_F(CMidiStructTest, DumpShowsControllersWithTheirNumbers) {
    Value("keys.ch[0].cc[1]").SetInteger(5);
    CPimTextOutStringStream out;
    keys->Dump(out);
    const std::string text = out.GetText();
    // rfind with position 0 can match only at the start, so this checks the prefix without
    // searching the rest.
    EXPECT_EQ(text.rfind("<midiStruct>\n    <name>keys</name>\n    <value>\n        <value>\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("            <ccId>1<ccId>\n            <data>5<data>\n        </value>\n"), std::string::npos);
    EXPECT_EQ(text.find("received"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 14), "</midiStruct>\n");
}

TEST_F(CMidiStructTest, MidiStructRefusesStoredDataAndReadsLikeARootStruct) {
    CPimValueList touched;
    const std::uint8_t bytes[1] = {1};
    // Incoming address data must be turned down, because these values have no place in the address
    // space.
    EXPECT_FALSE(keys->StoreData(CPimAddressRange(0, 1), bytes, touched));
    EXPECT_EQ(keys->GetKind(), CPimStruct::kMidi);
    EXPECT_EQ(keys->GetChildStructs(), nullptr);

    // The ports go first, as they are linked to the structs that the buffers hold. From here on
    // keys is not used again.
    midi.Destroy();
    buffers.Close();
    buffers.SetErrorOutput(&errors);
    CPimTextOutStringStream lines;
    buffers.SetErrorOutput(&lines);
    EXPECT_FALSE(Build("<midiStruct><name>pads</name><colour>red</colour></midiStruct>"));
    EXPECT_EQ(lines.GetText(), "Midi pads unknown tags. : colour, \n");
}

} // namespace
