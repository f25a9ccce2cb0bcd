#include "audio/LiveInput.h"
#include "audio/MidiPorts.h"
#include "audio/PreviewRender.h"
#include "audio/Previewers.h"
#include "audio/tests/PreviewFixture.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace PreviewTest;

std::vector<CLiveInput::CHeard> TakeAll(CLiveInput& input)
{
    std::vector<CLiveInput::CHeard> heard;
    CLiveInput::CHeard one;
    while (input.Take(one))
        heard.push_back(one);
    return heard;
}

class LiveInputTest : public ::testing::Test {
protected:
    void SetUp() override { preview.SetDrumKit(MakeKit()); }

    // One block as the player's generator runs it: the previews, then the live input.
    void Block()
    {
        harness.Pull(1);
        input.OnBlock(nullptr, &preview, 16);
    }

    CFakeOutput output;
    CPreview preview{&output};
    CPullHarness harness{preview, output};
    CLiveInput input;
};

// What a controller plays, through the channel filter, the note map and mute and solo:
// what sounds at once, and what the user-interface thread is told.
TEST_F(LiveInputTest, ChannelFilterNoteMapAndListeningChooseWhatSounds)
{
    struct SRow {
        const char* name;
        int channel;                      // the filter: 0 any
        std::vector<std::pair<int, int>> mappings;  // changes to the General MIDI map
        int silent;                       // a drum muted (0 none)
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> sounded;
        std::vector<std::pair<CLiveInput::CHeard::EKind, int>> heard;
    };
    using K = CLiveInput::CHeard;
    const SRow rows[] = {
        {"GM bass drum 35 plays KICK", 10, {}, 0, {0x99, 35, 100}, {"kick"}, {{K::kPlayed, 36}}},
        {"GM snare 40 plays SNARE", 10, {}, 0, {0x99, 40, 64}, {"snare"}, {{K::kPlayed, 38}}},
        {"another channel is filtered out", 10, {}, 0, {0x90, 36, 100}, {}, {}},
        {"any channel takes channel 1", 0, {}, 0, {0x90, 36, 100}, {"kick"}, {{K::kPlayed, 36}}},
        {"channel 1 chosen", 1, {}, 0, {0x90, 38, 100}, {"snare"}, {{K::kPlayed, 38}}},
        {"an unmapped note is told, not played", 10, {}, 0, {0x99, 60, 100}, {}, {{K::kUnmapped, 60}}},
        {"a note mapped by the user", 10, {{60, 38}}, 0, {0x99, 60, 100}, {"snare"}, {{K::kPlayed, 38}}},
        {"a note unmapped by the user", 10, {{36, 0}}, 0, {0x99, 36, 100}, {}, {{K::kUnmapped, 36}}},
        {"a muted drum is lit but silent", 10, {}, 36, {0x99, 36, 100}, {}, {{K::kPlayed, 36}}},
        {"a drum the kit lacks is lit but silent", 10, {}, 0, {0x99, 42, 100}, {}, {{K::kPlayed, 42}}},
        {"a note-off", 10, {}, 0, {0x89, 36, 0}, {}, {}},
        {"velocity 0", 10, {}, 0, {0x99, 36, 0}, {}, {}},
        {"system exclusive", 10, {}, 0, {0xF0, 0x7E, 0x7F, 0xF7}, {}, {}},
        {"clock", 10, {}, 0, {0xF8}, {}, {}},
        {"a message cut short", 10, {}, 0, {0x99, 36}, {}, {}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        input.SetMap(CLiveInput::GeneralMidiMap());
        input.SetChannel(row.channel);
        for (auto [incoming, drum] : row.mappings)
            input.SetMapping(incoming, drum);
        for (int drum = 0; drum < 128; ++drum)
            input.SetSounds(drum, drum != row.silent);
        harness.started.clear();
        input.Receive(kChosenSource, row.bytes);
        Block();
        std::vector<std::string> sounded;
        for (const CStartedNote& note : harness.started)
            sounded.push_back(note.name);
        EXPECT_EQ(sounded, row.sounded);
        std::vector<std::pair<CLiveInput::CHeard::EKind, int>> heard;
        for (const CLiveInput::CHeard& one : TakeAll(input))
            heard.emplace_back(one.kind, one.note);
        EXPECT_EQ(heard, row.heard);
    }
}

// The velocity sets the gain as in the previews; a note without a pattern playing has
// no tick; one played while the pattern plays has the preview's tick, and the block
// takes it without allocating.
TEST_F(LiveInputTest, TheBlockPlaysAtTheVelocityAndTellsThePatternTickWithoutAllocating)
{
    input.Receive(kOwnJackSource, std::vector<std::uint8_t>{0x99, 36, 64});
    Block();
    ASSERT_EQ(harness.started.size(), 1u);
    EXPECT_DOUBLE_EQ(harness.started[0].level, CPreview::VelocityToGain(64, false));
    std::vector<CLiveInput::CHeard> heard = TakeAll(input);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].tick, -1);
    EXPECT_EQ(heard[0].velocity, 64);

    CPatternPreviewer previewer(preview);
    previewer.SetSliced(false);
    previewer.SetPattern(MakePatternSnapshot(MakePattern(2, {})));
    ASSERT_TRUE(previewer.Start(1200));
    // One beat at 120 BPM: 22,050 frames, 96 ticks.
    harness.PullFrames(22050);
    input.Receive(kOwnAlsaSource, std::vector<std::uint8_t>{0x99, 38, 100});
    // The fake note routine's own record must not count.
    harness.keepNames = false;
    harness.started.reserve(harness.started.size() + 4);
    {
        const ZteTest::CAllocationCounter counter;
        input.OnBlock(nullptr, &preview, 16);
        EXPECT_EQ(counter.GetAllocations(), 0u);
        EXPECT_EQ(counter.GetFrees(), 0u);
    }
    heard = TakeAll(input);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].tick, 96, 1);
    EXPECT_GT(heard[0].frame, 0);
    previewer.Stop();
}

// Where notes played along with a recording land, through the preview's own render
// path (its scheduler, previewer and the generator's blocks of 16 frames): the tick
// follows the looped position, the pass's range goes with it, and the count-in's
// measures record nothing, even a note in its last block, which the first pass's
// round already owns.
TEST(LiveInputRecordingTest, TheTickFollowsTheLoopAndTheCountInRecordsNothing)
{
    // 120 BPM: a tick is 229.6875 frames; a 4/4 measure 384 ticks, 88,200 frames.
    constexpr double kFramesPerTick = 44100.0 * 60 / (120 * 96);
    struct SNote {
        double at;            // ticks of time since the start, count-in included
        std::int32_t tick;    // where it lands; -1 nowhere
        std::int32_t passStart;
        std::int32_t passEnd;
    };
    struct SRow {
        const char* name;
        std::int32_t countIn;
        std::int32_t loopStart;
        std::int32_t loopEnd;
        std::int32_t passes;
        std::vector<SNote> notes;
    };
    const SRow rows[] = {
        {"the whole pattern, round twice", 0, 0, 0, 2,
         {{100, 100, 0, 1536}, {1535, 1535, 0, 1536}, {1536 + 10, 10, 0, 1536}}},
        {"measures 2 and 3 looped after a measure of count-in", 1, 384, 1152, 3,
         {{200, -1, 0, 0},
          {384 - 1, -1, 0, 0},
          {88190 / kFramesPerTick, -1, 0, 0},  // the block from 88,192 holds the count-in's end
          {384 + 10, 394, 384, 1152},
          {384 + 768 + 500, 884, 384, 1152},
          {384 + 2 * 768 - 3, 1149, 384, 1152},
          {384 + 2 * 768 + 7, 391, 384, 1152}}},
        {"the last measure looped after two of count-in", 2, 1152, 1536, 2,
         {{768 - 2, -1, 0, 0}, {768 + 100, 1252, 1152, 1536}, {768 + 384 + 50, 1202, 1152, 1536}}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        CLiveInput input;
        input.SetChannel(CLiveInput::kAnyChannel);
        CPreviewRender render(MakeKit(), 1.0);
        render.SetTransport(
            {.countIn = row.countIn, .passes = row.passes, .loopStart = row.loopStart, .loopEnd = row.loopEnd});
        render.SetLiveInput(&input);
        render.StartPattern(MakePatternSnapshot(MakePattern(4, {0, 384, 768, 1152})), 1200);
        std::vector<std::int16_t> frames;
        std::vector<CLiveInput::CHeard> heard;
        for (const SNote& note : row.notes) {
            // To the block the note is taken at: the one that starts at or after it.
            const auto at = static_cast<std::int64_t>(std::ceil(note.at * kFramesPerTick / 16)) * 16;
            while (render.GetFramesMade() < at) {
                frames.resize(static_cast<std::size_t>(at - render.GetFramesMade()) * CPreviewRender::kChannels);
                ASSERT_GT(render.Render(frames.data(), frames.size() / CPreviewRender::kChannels), 0u);
            }
            ASSERT_EQ(render.GetFramesMade(), at);
            input.Receive(kChosenSource, std::vector<std::uint8_t>{0x99, 38, 90});
            frames.resize(16 * CPreviewRender::kChannels);
            ASSERT_EQ(render.Render(frames.data(), 16), 16u);
            const std::vector<CLiveInput::CHeard> taken = TakeAll(input);
            ASSERT_EQ(taken.size(), 1u) << note.at;
            heard.push_back(taken[0]);
        }
        for (std::size_t i = 0; i < row.notes.size(); ++i) {
            SCOPED_TRACE(row.notes[i].at);
            EXPECT_EQ(heard[i].kind, CLiveInput::CHeard::kPlayed);
            EXPECT_EQ(heard[i].tick, row.notes[i].tick);
            EXPECT_EQ(heard[i].passStart, row.notes[i].passStart);
            EXPECT_EQ(heard[i].passEnd, row.notes[i].passEnd);
        }
        render.SetLiveInput(nullptr);
    }
}

// A source whose queue is full loses what comes on, never waits, and says so once;
// the other sources go on.
TEST_F(LiveInputTest, AFullQueueLosesNotesAndSaysSoOnce)
{
    const std::vector<std::uint8_t> note{0x99, 36, 100};
    for (std::size_t i = 0; i < CLiveInput::kQueueSize + 10; ++i)
        input.Receive(kChosenSource, note);
    input.Receive(kOwnAlsaSource, note);
    input.Receive(99, note);  // no such source: ignored
    Block();
    std::size_t played = 0;
    std::size_t lost = 0;
    for (const CLiveInput::CHeard& one : TakeAll(input)) {
        played += one.kind == CLiveInput::CHeard::kPlayed;
        lost += one.kind == CLiveInput::CHeard::kLost;
    }
    EXPECT_EQ(lost, 1u);
    EXPECT_EQ(played, CLiveInput::kQueueSize - 1);  // the heard queue's room, less the loss told first
    Block();
    EXPECT_TRUE(TakeAll(input).empty());
}

// Without the library the program goes on, and says why MIDI input cannot be used.
TEST(MidiPortsTest, WithoutTheLibraryEverythingSaysWhy)
{
    CLiveInput input;
    const std::unique_ptr<IMidiPorts> ports = MakeRtMidiPorts(input, "librtmidi-not-there.so.0");
    EXPECT_NE(ports->WhyUnavailable().find("not installed"), std::string::npos) << ports->WhyUnavailable();
    EXPECT_TRUE(ports->OpenOwnPorts().empty());
    EXPECT_TRUE(ports->ListInputs().empty());
    std::string why;
    EXPECT_FALSE(ports->OpenInput("ALSA: Pads:Pads MIDI 1", why));
    EXPECT_EQ(why, ports->WhyUnavailable());
}

}  // namespace
