/*
 * Checks the scheduler behind the previews, from tick arithmetic to the life of a replaced kit. A
 * round is written with ClearBuild and the Add calls, which give each event's distance in ticks
 * from the one before; Start(true) makes it the playing round, and the harness pulls blocks to
 * make its notes sound. Tempos count tenths of a beat per minute, so at 1200 and 44100 frames a
 * second a beat of 96 ticks lasts 22050 frames.
 */
#include "audio/Preview.h"
#include "audio/tests/PreviewFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using namespace PreviewTest;

// The note's own tick stays 0, since the scheduler places a note by the distance passed to
// AddNoteEvent.
CPreviewNote Note(std::uint8_t number = 36, std::uint8_t velocity = 127)
{
    return {0, 24, number, velocity};
}

TEST(PreviewConversion, TicksAndFramesAt120Bpm)
{
    EXPECT_DOUBLE_EQ(TicksToFrames(96, 96, 1200, 44100), 22050.0);
    EXPECT_DOUBLE_EQ(TicksToFrames(1, 96, 1200, 44100), 229.6875);
    EXPECT_DOUBLE_EQ(FramesToTicks(22050, 96, 1200, 44100), 96.0);
    // Ten minutes of frames times 96 no longer fits 32 bits.
    EXPECT_DOUBLE_EQ(FramesToTicks(26460000, 96, 1200, 44100), 115200.0);
}

TEST(PreviewConversion, VelocityGains)
{
    // The default curve is not linear and works in 256ths: 64, half the top velocity, gives about
    // a quarter of the gain, and velocity 0 still gives 1/256 instead of silence. With the flag
    // set the gain is velocity / 127.
    const std::vector<std::tuple<int, bool, double>> cases = {
        {127, false, 1.0},      {64, false, 66 / 256.0}, {63, false, 64 / 256.0}, {13, false, 3 / 256.0},
        {12, false, 2 / 256.0}, {1, false, 2 / 256.0},   {0, false, 1 / 256.0},   {100, true, 100 / 127.0},
    };
    for (const auto& [velocity, linear, gain] : cases)
        EXPECT_DOUBLE_EQ(CPreview::VelocityToGain(velocity, linear), gain) << velocity << " " << linear;
}

class PreviewScheduler : public ::testing::Test {
protected:
    void SetUp() override { preview.SetDrumKit(MakeKit()); }

    // The frames of all events written so far, tempo events included, so a round opened by a tempo
    // event shows an extra 0 in front.
    std::vector<std::int32_t> BuildFrames() const
    {
        std::vector<std::int32_t> frames;
        for (const CPreview::CEvent& event : preview.GetBuildList())
            frames.push_back(event.frame);
        return frames;
    }

    // Declared before the preview that takes its address: members are destroyed in reverse order,
    // so the output outlives the preview.
    CFakeOutput output;
    CPreview preview{&output};
};

TEST_F(PreviewScheduler, NotesTwentyFourTicksApartKeepTheirFractions)
{
    ASSERT_TRUE(preview.ClearBuild());
    ASSERT_TRUE(preview.AddTempoEvent(1200, 0, 0, 0, 0));
    // 24 ticks are 5512.5 frames. The sum keeps the half and only the stored frame drops it, so
    // the fifth note falls on 22050; adding up cut distances would give 4 * 5512 = 22048.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(preview.AddNoteEvent(Note(), i == 0 ? 0 : 24, i, 24 * i, -1));
    EXPECT_EQ(BuildFrames(), (std::vector<std::int32_t>{0, 0, 5512, 11025, 16537, 22050}));
}

TEST_F(PreviewScheduler, TempoEventConvertsItsOwnDeltaAtTheNewTempo)
{
    preview.ClearBuild();
    preview.AddTempoEvent(1800, 0, 0, 0, 0);
    preview.AddNoteEvent(Note(), 96, 0, 96, -1);
    // The beat after the tempo event is counted at 180 beats per minute: 44100 * 60 / 180 = 14700
    // frames.
    EXPECT_EQ(BuildFrames().back(), 14700);
}

TEST_F(PreviewScheduler, TempoZeroBecomesOneTenthBpmWithoutEvent)
{
    preview.ClearBuild();
    EXPECT_TRUE(preview.AddTempoEvent(0, 0, 0, 0, 0));
    EXPECT_TRUE(preview.GetBuildList().empty());
    preview.AddEvent(CPreview::kTimeEvent, 1, 0, 0, 0);
    // At a tenth of a beat per minute a beat lasts 26460000 frames, and one tick a 96th of that,
    // 275625. A tempo of 0 kept as it is would leave no finite length.
    EXPECT_EQ(BuildFrames(), std::vector<std::int32_t>{275625});
}

TEST_F(PreviewScheduler, NoteEventsCopyTheKitRecordScaledByVelocity)
{
    preview.ClearBuild();
    preview.AddNoteEvent(Note(38, 64), 0, 0, 0, -1);
    preview.AddNoteEvent(Note(50), 24, 1, 24, -1); // no record: silent, time still passes
    const auto events = preview.GetBuildList();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, CPreview::kNoteEvent);
    ASSERT_NE(events[0].note, nullptr);
    EXPECT_EQ(KitNote(*events[0].note).name, "snare");
    EXPECT_DOUBLE_EQ(events[0].gain, 66 / 256.0);
    EXPECT_EQ(events[1].type, CPreview::kNoEvent);
    // No tempo event was written, yet 24 ticks come to 5512 frames: a scheduler that was given no
    // tempo counts at 1200.
    EXPECT_EQ(events[1].frame, 5512);
}

TEST_F(PreviewScheduler, WritersRefuseWithoutBuildListKitOrRoom)
{
    // A new scheduler has no list to write to until ClearBuild, and no kit until SetDrumKit. Time
    // events need only the list, notes need both.
    CPreview fresh;
    EXPECT_FALSE(fresh.AddEvent(3, 1, 0, 0, 0));
    EXPECT_FALSE(fresh.AddTempoEvent(1200, 0, 0, 0, 0));
    EXPECT_FALSE(fresh.AddNoteEvent(Note(), 0, 0, 0, 0));
    fresh.ClearBuild();
    EXPECT_TRUE(fresh.AddEvent(3, 1, 0, 0, 0));
    EXPECT_FALSE(fresh.AddNoteEvent(Note(), 0, 0, 0, 0)) << "no drum kit";

    preview.ClearBuild();
    // Events at distance 0 fill the list without moving time. Once it is full, each kind of writer
    // returns false and the list keeps its size.
    for (std::size_t i = 0; i < CPreview::kListCapacity; ++i)
        ASSERT_TRUE(preview.AddEvent(3, 0, 0, 0, 0));
    EXPECT_EQ(preview.GetBuildRoom(), 0u);
    EXPECT_FALSE(preview.AddEvent(3, 0, 0, 0, 0));
    EXPECT_FALSE(preview.AddNoteEvent(Note(), 0, 0, 0, 0));
    EXPECT_FALSE(preview.AddTempoEvent(600, 0, 0, 0, 0));
    EXPECT_EQ(preview.GetBuildList().size(), CPreview::kListCapacity);
}

TEST_F(PreviewScheduler, NoteSoundsFromTheBlockHoldingItsFrame)
{
    CPullHarness harness(preview, output);
    preview.ClearBuild();
    preview.AddTempoEvent(1200, 0, 0, 0, 0);
    preview.AddNoteEvent(Note(), 1, 0, 1, -1); // frame 229, in block 224..239
    preview.AddNoteEvent(Note(38), 0, 1, 1, -1);
    // Closes the round at tick 96, frame 22050. The 16 blocks pulled below cover only 256 frames,
    // so the round's end and its reset stay out of the count.
    preview.AddEvent(CPreview::kTimeEvent, 95, 2, 96, -1);
    preview.Start(true);
    harness.Pull(16);
    ASSERT_EQ(harness.started.size(), 2u);
    EXPECT_EQ(harness.started[0].frame, 224);
    EXPECT_EQ(harness.started[0].name, "kick");
    EXPECT_EQ(harness.started[1].name, "snare");
    EXPECT_EQ(output.resets, 1) << "only the start resets while the round plays";
}

TEST_F(PreviewScheduler, PlayTempoChangeScalesDispatchAndCursor)
{
    CPullHarness harness(preview, output);
    preview.ClearBuild();
    preview.AddTempoEvent(1200, 0, 0, 0, 0);
    preview.AddNoteEvent(Note(), 96, 0, 96, -1); // frame 22050
    preview.AddEvent(CPreview::kTimeEvent, 96, 1, 192, -1);
    preview.Start(true);
    // The list keeps its frames as built at 1200; playing at 1800 runs through them 1.5 times as
    // fast, so built frame 22050 is due after 22050 / 1.5 = 14700 played frames.
    preview.SetPlayTempo(1800);
    harness.PullFrames(16000);
    ASSERT_EQ(harness.started.size(), 1u);
    EXPECT_EQ(harness.started[0].frame, 14688) << "frame 14700 lies in block 14688..14703";
    EXPECT_EQ(preview.FramesToTicks(14700), 96);
}

TEST_F(PreviewScheduler, PlayTempoZeroNeverStopsTime)
{
    CPullHarness harness(preview, output);
    preview.ClearBuild();
    preview.AddTempoEvent(2500, 0, 0, 0, 0);
    preview.AddNoteEvent(Note(), 96, 0, 96, -1);
    preview.Start(true);
    preview.SetPlayTempo(0);
    // 1600 frames at 1/2500 of the built speed do not even reach the round's first frame, while
    // the note waits at 10584.
    harness.Pull(100);
    EXPECT_TRUE(harness.started.empty());
    EXPECT_GE(preview.FramesToTicks(1000000), 0);

    // A play tempo of 0 is a tenth of a beat per minute: for a round built
    // at that tempo it changes nothing.
    preview.ClearBuild();
    preview.AddTempoEvent(1, 0, 0, 0, 0);
    preview.AddEvent(CPreview::kTimeEvent, 1, 0, 0, 0);
    preview.Start(true);
    preview.SetPlayTempo(0);
    // One tick lasts 275625 frames at this tempo, so 441000 frames are 1.6 ticks, cut to 1.
    EXPECT_EQ(preview.FramesToTicks(441000), 1);
}

// Before any round has played there is no tempo a round was built with (it
// is 0): a play tempo set then changes nothing, where the speed would be
// divided by that 0. The first round plays as built.
TEST_F(PreviewScheduler, APlayTempoBeforeAnyRoundChangesNothing)
{
    CPullHarness harness(preview, output);
    for (std::int32_t tempo : {1800, 0})
        preview.SetPlayTempo(tempo);
    preview.ClearBuild();
    preview.AddTempoEvent(1200, 0, 0, 0, 0);
    preview.AddNoteEvent(Note(), 96, 0, 96, -1);
    preview.AddEvent(CPreview::kTimeEvent, 96, 1, 192, -1);
    preview.Start(true);
    // Far enough to pass the note at 22050, but short of the round's end at 44100.
    harness.PullFrames(23000);
    ASSERT_EQ(harness.started.size(), 1u);
    EXPECT_EQ(harness.started[0].frame, 22048) << "frame 22050 lies in block 22048..22063";
}

TEST_F(PreviewScheduler, LocateFindsTheEventAtAPlayPosition)
{
    std::array<std::int32_t, 3> values{};
    // Starting from 7 shows that Locate writes the frame even when nothing plays, instead of
    // leaving the caller's value.
    std::int32_t frame = 7;
    std::int32_t hint = 7;
    std::int32_t count = 7;
    EXPECT_EQ(preview.Locate(100, &hint, &count, &values, &frame), 0) << "nothing plays";
    EXPECT_EQ(values, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_EQ(frame, -1);

    preview.ClearBuild();
    preview.AddTempoEvent(1200, 0, 0, 0, 0);
    // This drops the tempo event, which would sit at frame 0, so that the first event in the list
    // is the one at 5512.
    preview.ClearBuild(); // a round that starts with a stretch of silence
    preview.AddEvent(CPreview::kTimeEvent, 24, 1, 2, 3);   // 5512
    preview.AddNoteEvent(Note(), 24, 4, 5, 6);              // 11025
    preview.AddEvent(CPreview::kTimeEvent, 24, 7, 8, 9);   // 16537
    preview.Start(true);

    struct CCase {
        std::int32_t position;
        std::int32_t type, hint;
        std::array<std::int32_t, 3> values;
        std::int32_t frame;
    };
    // An event holds from its own frame until the next one's, and the hint returns its index in
    // the list. Before the first event the type is 0 with hint and frame 0; the last event's frame
    // already is the end of the round, where hint and frame are -1.
    const std::vector<CCase> cases = {
        {100, 0, 0, {-1, -1, -1}, 0},
        {5512, 3, 0, {1, 2, 3}, 5512},
        {12000, 2, 1, {4, 5, 6}, 11025},
        {16537, 0, -1, {-1, -1, -1}, -1},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(preview.Locate(c.position, &hint, &count, &values, &frame), c.type) << c.position;
        EXPECT_EQ(hint, c.hint) << c.position;
        EXPECT_EQ(count, 3) << c.position;
        EXPECT_EQ(values, c.values) << c.position;
        EXPECT_EQ(frame, c.frame) << c.position;
    }
    preview.SetPlayTempo(2400); // twice as fast: position 3000 is frame 6000 of the round
    // Frame 6000 lies between 5512 and 11025, so the first time event answers. Hint, count and
    // frame may be null when the caller does not want them.
    EXPECT_EQ(preview.Locate(3000, nullptr, nullptr, &values, nullptr), 3);
}

// Logs the states it is told: 0 for a start, 1 for a stop. The tests never hand it to the preview,
// so constructing it is what signs it up, and it must exist before the calls it is to see.
class CRecordingPreviewListener : public CPreview::IListener {
public:
    void OnPreviewState(int state) override { states.push_back(state); }
    std::vector<int> states;
};

TEST_F(PreviewScheduler, StartWithoutSwapReplaysTheRoundPlayedLast)
{
    CPullHarness harness(preview, output);
    CRecordingPreviewListener listener;
    preview.Start(true);
    EXPECT_TRUE(listener.states.empty()) << "no build list yet";

    preview.ClearBuild();
    preview.AddTempoEvent(1200, 0, 0, 0, 0);
    preview.AddNoteEvent(Note(), 0, 0, 0, -1);
    preview.AddEvent(CPreview::kTimeEvent, 24, 1, 24, -1);
    preview.Start(true);
    // The round ends at frame 5512, so 6000 frames play it out and bring the second reset.
    harness.PullFrames(6000);
    ASSERT_EQ(harness.started.size(), 1u);
    EXPECT_EQ(output.resets, 2) << "start and round end";

    preview.Start(false);
    harness.PullFrames(6000);
    EXPECT_EQ(harness.started.size(), 2u);
    // Two starts, two zeros: a round that runs out by itself tells the listeners nothing.
    EXPECT_EQ(listener.states, (std::vector<int>{0, 0}));
}

// The other list still holds the round before; only a previewer may make
// it the next round, by writing it anew.
TEST_F(PreviewScheduler, ARoundEndingWithoutAPreviewerEndsThePlaying)
{
    CPullHarness harness(preview, output);
    // Two rounds, so that both lists have been written: the kick's round is the one that would
    // come back if the end of the snare's round swapped the lists.
    for (std::uint8_t number : {36, 38}) {
        preview.ClearBuild();
        preview.AddTempoEvent(1200, 0, 0, 0, 0);
        preview.AddNoteEvent(Note(number), 0, 0, 0, -1);
        preview.AddEvent(CPreview::kTimeEvent, 24, 1, 24, -1);
        preview.Start(true);
        harness.PullFrames(6000);
    }
    ASSERT_EQ(harness.started.size(), 2u);
    EXPECT_EQ(harness.started[1].name, "snare");
    // Time enough for more than three further rounds of 5512 frames.
    harness.PullFrames(20000);
    EXPECT_EQ(harness.started.size(), 2u) << "neither round sounds again";
    std::array<std::int32_t, 3> values{};
    EXPECT_EQ(preview.Locate(0, nullptr, nullptr, &values, nullptr), 0);
    EXPECT_EQ(values, (std::array<std::int32_t, 3>{-1, -1, -1})) << "nothing plays";
}

TEST_F(PreviewScheduler, StopTellsListenersEvenWhenNothingPlayed)
{
    CRecordingPreviewListener listener;
    preview.Stop();
    EXPECT_EQ(listener.states, std::vector<int>{1});
    std::array<std::int32_t, 3> values{};
    EXPECT_EQ(preview.Locate(0, nullptr, nullptr, &values, nullptr), 0);
}

TEST_F(PreviewScheduler, ReplacedKitLivesUntilNoRoundPlaysIt)
{
    auto kit = MakeKit();
    std::weak_ptr<const CFakeKit> watched = kit;
    // Moved, not copied, so that the test keeps no share of its own; with one, the kit could not
    // expire at the end.
    preview.SetDrumKit(std::move(kit));
    preview.ClearBuild();
    preview.AddNoteEvent(Note(), 0, 0, 0, -1);
    preview.Start(true);
    preview.SetDrumKit(MakeKit());
    EXPECT_FALSE(watched.expired()) << "the playing round's notes point into it";
    // No block is pulled in this test, so the round cannot run out and Stop alone ends it.
    preview.Stop();
    EXPECT_TRUE(watched.expired()) << "freed once nothing plays it";
}

}  // namespace
