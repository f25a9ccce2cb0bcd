/*
 * Exercises the three functors that send and request parts of the struct tree by path, with a
 * loopback memory standing in for the MIDI device. Calls go through the registry by name, the
 * resulting SysEx lands in memory.received, and Requests() turns the received requests back into
 * address and size pairs. Nothing is attached until a test calls Connect(). The functors return
 * "1" even when nothing was sent, so the checks look at the traffic and the tree, not only at the
 * result.
 */
#include "MidiLoopback.h"

#include "framework/midi/PimBufferFunctors.h"

#include <gtest/gtest.h>

namespace {

// The address bytes 10 00 00 00 hold 7 bits each, so the top one is shifted by 3 x 7 = 21 bits;
// offset 0x80 gives the bytes 10 00 01 00.
constexpr std::int32_t kWq = 0x10 << 21;

class CBufferFunctorsTest : public CMidiFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(BuildMidi(kMidiScript)) << errors.GetText();
        registry.RegisterBufferFunctors();
    }
    std::string Call(const std::string& name, const std::string& argument) {
        return registry.Call(name, argument, -1);
    }
    // Address and size of each request the device received.
    std::vector<std::pair<std::int32_t, std::int32_t>> Requests() const {
        std::vector<std::pair<std::int32_t, std::int32_t>> requests;
        for (const CPimMidiBytes& bytes : memory.received) {
            CPimQuorixMessage message;
            // The address width of 4 must match the one the output sends with; other commands,
            // such as the 0x12 of a data set, are skipped.
            if (message.Parse(bytes, 4) && message.GetCommandId() == CPimMidiBytes{0x11}) {
                CPimAddress address, size;
                address.SetFromBytes(message.GetAddress());
                size.SetFromBytes(message.GetData());
                requests.emplace_back(address.Get(), size.Get());
            }
        }
        return requests;
    }

    CPimFunctorManager registry;
};

TEST_F(CBufferFunctorsTest, RegisteringReplacesEveryNameWithTheThreeFunctors) {
    FPimSendDt1 other;
    CPimFunctorManager fresh;
    ASSERT_TRUE(fresh.Register("ReadSong", &other));
    fresh.RegisterBufferFunctors();
    EXPECT_EQ(fresh.Find("ReadSong"), nullptr);
    for (const char* name : {"RequestRq1Dt1", "SendDt1", "SendRq1"}) {
        EXPECT_NE(fresh.Find(name), nullptr) << name;
        EXPECT_EQ(fresh.Find(name), registry.Find(name)) << "one instance of each for the program";
    }
    // A name that is already taken is refused, unlike the wholesale replacement above.
    EXPECT_FALSE(fresh.Register("SendDt1", &other));
}

TEST_F(CBufferFunctorsTest, SendDt1SendsStructsAndValuesThroughTheirOutput) {
    Connect();
    EXPECT_EQ(Call("SendDt1", "other"), "1") << "no output: nothing sent, still 1";
    EXPECT_TRUE(memory.received.empty());
    // Blanks around a path and the empty item after the last comma are ignored.
    EXPECT_EQ(Call("SendDt1", " wq.extra , wq.common.level,"), "1");
    ASSERT_EQ(memory.received.size(), 2u);
    EXPECT_EQ(memory.bytes.at(kWq + 0x80), 100);
    EXPECT_EQ(memory.bytes.at(kWq), 100);
    EXPECT_EQ(memory.bytes.count(kWq + 1), 0u) << "only the level was sent for wq.common";
}

TEST_F(CBufferFunctorsTest, SendRq1AsksForTheAbsoluteRange) {
    Connect();
    memory.answer = CLoopbackMemory::kSilent;
    EXPECT_EQ(Call("SendRq1", "wq.extra.tempo, wq.last, other.common"), "1");
    // The tempo sits one byte after the level and takes 2 bytes; a whole struct is 1 + 2 + 4 = 7
    // bytes. The path under "other" yields no request and does not stop the call.
    EXPECT_EQ(Requests(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{kWq + 0x81, 2}, {kWq + 0x100, 7}}));
}

TEST_F(CBufferFunctorsTest, RequestRq1Dt1FillsTheTreeAndStopsAtTheFirstFailure) {
    Connect();
    EXPECT_EQ(Call("RequestRq1Dt1", "other"), "1");
    EXPECT_TRUE(memory.received.empty()) << "no input serves that root";

    memory.bytes[kWq] = 0x21;
    memory.bytes[kWq + 0x80] = 0x22;
    memory.bytes[kWq + 0x100] = 0x23;
    // The loopback answers one request and then falls silent; -1, set further down, lifts that
    // limit.
    memory.answersLeft = 1;
    EXPECT_EQ(Call("RequestRq1Dt1", "wq"), "1");
    EXPECT_EQ(Value("wq.common.level").GetInteger(), 0x21);
    EXPECT_EQ(Value("wq.last.level").GetInteger(), 100);
    // The first struct once, the second twice (both tries), the third never.
    EXPECT_EQ(Requests(), (std::vector<std::pair<std::int32_t, std::int32_t>>{
                              {kWq, 7}, {kWq + 0x80, 7}, {kWq + 0x80, 7}}));

    memory.answersLeft = -1;
    EXPECT_EQ(Call("RequestRq1Dt1", "wq.last.level"), "1");
    EXPECT_EQ(Value("wq.last.level").GetInteger(), 0x23);
}

TEST_F(CBufferFunctorsTest, RequestWithoutRequesterDoesNothing) {
    EXPECT_EQ(Call("RequestRq1Dt1", "wq.common"), "1");
    EXPECT_TRUE(box->asked.empty());
}

} // namespace
