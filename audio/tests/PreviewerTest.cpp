/*
 * Checks the events that the pattern and arrangement previewers write into a CPreview, round by
 * round, and what happens when a pass ends, loops or loses its source. The fixtures drive a
 * previewer directly: its Step writes a round into the CPreview, Seen copies the build list, and
 * the test compares that with literal events. Other tests play through a fake output or a pull
 * harness. At tempo 1200, 96 ticks last 22050 frames, so a tick is 229.6875 frames and expected
 * frames are cut down to whole numbers. Steps carry on from one another, so the expectations
 * within a test depend on their order.
 */
#include "audio/Previewers.h"
#include "audio/tests/PreviewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace PreviewTest;

// An event as the play cursor and the dispatch see it.
struct CSeen {
    std::int32_t type;
    // For notes and time events values[1] is the tick. In the arrangement tests values[0] of a
    // tempo event is the index of the step.
    std::array<std::int32_t, 3> values;
    // Counted from the start of the round, not of the pass: in the slice from tick 696 the note at
    // tick 700 is at 4 * 229.6875, cut to 918.
    std::int32_t frame;
    bool operator==(const CSeen&) const = default;
};

// gtest prints mismatching events through this operator; without it a failure would show only raw
// bytes.
std::ostream& operator<<(std::ostream& out, const CSeen& seen)
{
    return out << "{" << seen.type << ", " << seen.values[0] << " " << seen.values[1] << " " << seen.values[2]
               << ", " << seen.frame << "}";
}

// Returns copies, so a test can keep one round while later steps rewrite the build list.
std::vector<CSeen> Seen(const CPreview& preview)
{
    std::vector<CSeen> seen;
    for (const CPreview::CEvent& event : preview.GetBuildList())
        seen.push_back({event.type, event.values, event.frame});
    return seen;
}

constexpr std::int32_t T = CPreview::kTempoEvent;
constexpr std::int32_t N = CPreview::kNoteEvent;
constexpr std::int32_t S = CPreview::kTimeEvent;

class PatternPreviewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Needed before any round with a note: without a kit the note is refused and the round
        // comes out empty.
        preview.SetDrumKit(MakeKit());
        // 4/4, two measures: 768 ticks.
        previewer.SetPattern(MakePatternSnapshot(MakePattern(2, {0, 96, 700})));
    }

    // Writes rounds until the one of index `round` and returns it.
    std::vector<CSeen> Round(int round)
    {
        // Takes round + 1 steps from wherever the last call stopped, so Round(0) is simply the
        // next round, and Round(0) followed by Round(3) ends on the fifth slice.
        for (int i = 0; i <= round; ++i)
            previewer.Step();
        return Seen(preview);
    }

    // Declaration order matters: the preview points to the output and the previewer refers to the
    // preview, and members are destroyed in reverse.
    CFakeOutput output;
    CPreview preview{&output};
    CPatternPreviewer previewer{preview};
};

// The 768 ticks make 32 slices of 24. Each round opens with a tempo event and closes with a time
// event at the slice's end tick, 24 * 229.6875 = 5512.5 frames on, cut to 5512.
TEST_F(PatternPreviewer, SlicedRoundsLastTwentyFourTicks)
{
    EXPECT_EQ(Round(0), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {N, {0, 0, -1}, 0}, {S, {3, 24, -1}, 5512}}));
    EXPECT_EQ(Round(3), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {N, {1, 96, -1}, 0}, {S, {3, 120, -1}, 5512}}));
    EXPECT_EQ(previewer.GetSliceStart(), 96);
    // Five slices are done, so 25 more steps end on the thirtieth, which starts at 29 * 24 = 696.
    EXPECT_EQ(Round(24), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {N, {2, 700, -1}, 918}, {S, {3, 720, -1}, 5512}}));
    EXPECT_EQ(previewer.GetSliceStart(), 696);
    EXPECT_EQ(Round(1), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {S, {3, 768, -1}, 5512}}));
    EXPECT_EQ(previewer.GetSliceStart(), 744);
    EXPECT_EQ(Round(0), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {N, {0, 0, -1}, 0}, {S, {3, 24, -1}, 5512}}));
    EXPECT_EQ(previewer.GetSliceStart(), 0) << "the next pass starts again at tick 0";
}

TEST_F(PatternPreviewer, StartTickAppliesToTheFirstPassOnly)
{
    // Slices are counted from the start tick and not from multiples of 24: the first is 100..124,
    // and 27 steps later comes 100 + 27 * 24 = 748. Its 20 ticks give 4593.75 frames, cut to 4593.
    previewer.SetStartTick(100);
    EXPECT_EQ(Round(0), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {S, {3, 124, -1}, 5512}}));
    // 748..768 is the last, shorter slice of the pass.
    EXPECT_EQ(Round(26), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {S, {3, 768, -1}, 4593}}));
    Round(0);
    EXPECT_EQ(previewer.GetSliceStart(), 0);
}

TEST_F(PatternPreviewer, EndTickBeyondThePatternIsKept)
{
    // The pattern ends at 768, yet slice 33 runs 768..792 without notes. The rest, 792..800, is 8
    // ticks or 1837.5 frames, and only then does the pass start over.
    previewer.SetEndTick(800);
    EXPECT_EQ(Round(32), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {S, {3, 792, -1}, 5512}}));
    EXPECT_EQ(previewer.GetSliceStart(), 768);
    EXPECT_EQ(Round(0), (std::vector<CSeen>{{T, {0, 0, 0}, 0}, {S, {3, 800, -1}, 1837}}));
    Round(0);
    EXPECT_EQ(previewer.GetSliceStart(), 0);
}

TEST_F(PatternPreviewer, WholePatternInOneRound)
{
    // Unsliced, one round holds the pass, so frames count from tick 0: the note at 700 is at 700 *
    // 229.6875 = 160781.25, cut to 160781.
    previewer.SetSliced(false);
    EXPECT_EQ(Round(0), (std::vector<CSeen>{{T, {0, 0, 0}, 0},
                                            {N, {0, 0, -1}, 0},
                                            {N, {1, 96, -1}, 22050},
                                            {N, {2, 700, -1}, 160781},
                                            {S, {3, 768, -1}, 176400}}));
}

// Rendering to a file plays the pass once: every round after it is empty, for
// a start tick too, until a new start.
TEST_F(PatternPreviewer, PlayingOnceEndsWithThePass)
{
    previewer.SetPlaysOnce(true);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "sliced");
        previewer.SetSliced(!whole);
        previewer.SetStartTick(whole ? 0 : 100);
        // The start writes the first round: the whole pass, or 100..124.
        ASSERT_TRUE(previewer.Start(1200));
        previewer.Stop();
        if (!whole) {
            // Start has written slice 100..124 and Stop does not rewind the pass, so 27 more steps
            // reach 748..768, the last slice. One step more would already give the empty round.
            ASSERT_FALSE(Round(26).empty());
            EXPECT_EQ(Seen(preview).back(), (CSeen{S, {3, 768, -1}, 4593}));
        }
        EXPECT_TRUE(Round(0).empty());
        EXPECT_TRUE(Round(0).empty());
    }
    previewer.SetPlaysOnce(false);
    ASSERT_TRUE(previewer.Start(1200));
    EXPECT_FALSE(Round(0).empty()) << "the editor's preview goes round";
    previewer.Stop();
}

// The loop range goes round from its start; a new range waits for the pass
// under way to end, and a loop taken away lets that pass go on to the end.
TEST_F(PatternPreviewer, ALoopRangeChangedWhilePlayingTakesEffectAtTheNextPass)
{
    // Slice starts as played, gathered over the whole test and compared once at the end with those
    // in `expected`.
    std::vector<std::int32_t> starts;
    std::vector<std::int32_t> expected;
    const auto play = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            previewer.Step();
            starts.push_back(previewer.GetSliceStart());
        }
    };
    const auto slices = [&](std::int32_t from, std::int32_t to) {
        for (std::int32_t t = from; t < to; t += 24)
            expected.push_back(t);
    };
    previewer.SetStartTick(100);
    // The loop range wins over the start tick set just before: the first slice starts at 384, not
    // at 100.
    previewer.SetLoopRange(384, 768);
    play(4);
    slices(384, 480);
    EXPECT_EQ(previewer.GetLoopRange(), (std::pair<std::int32_t, std::int32_t>{384, 768}));
    previewer.SetLoopRange(0, 96);
    // 17 rounds: 12 finish the old range from 480 to 768, 4 play 0..96, and one more starts the
    // new range again, hence the single 0 added below.
    play(17);
    slices(480, 768);
    slices(0, 96);
    expected.push_back(0);
    // An empty range takes the loop away. The slice at 0 has been played, so the pass goes on at
    // 24 and runs past the old loop end at 96 up to 144.
    previewer.SetLoopRange(0, 0);
    play(5);
    slices(24, 144);
    EXPECT_EQ(starts, expected);
    previewer.SetLoopRange(500, 400);
    EXPECT_EQ(previewer.GetLoopRange(), (std::pair<std::int32_t, std::int32_t>{0, 0})) << "a backward range is none";
}

TEST_F(PatternPreviewer, WithoutPatternTheRoundIsEmpty)
{
    // Fills the build list first; otherwise the empty round below would prove nothing.
    Round(0);
    previewer.SetPattern(nullptr);
    EXPECT_TRUE(Round(0).empty()) << "no old round may be played again";
}

// The note at tick 0 cannot be placed without a kit, so the whole round is dropped and the
// position stays. Once a kit is there, the same slice from 0 is written, not the one from 24.
TEST_F(PatternPreviewer, RefusedNoteEmptiesTheRoundAndRetriesFromThere)
{
    preview.SetDrumKit(nullptr);
    EXPECT_TRUE(Round(0).empty());
    preview.SetDrumKit(MakeKit());
    Round(0);
    EXPECT_EQ(previewer.GetSliceStart(), 0);
}

// Arrangement steps of the preset bank.
class ArrangePreviewer : public ::testing::Test {
protected:
    void SetUp() override { preview.SetDrumKit(MakeKit()); }

    // Replaces the arrangement with these steps. Tests fill `patterns` beforehand, since a step
    // names its pattern by index.
    void Play(std::vector<CArrange::CMap> steps)
    {
        CArrange arrange;
        arrange.steps = std::move(steps);
        previewer.SetArrange(MakeArrangeSnapshot(arrange, &patterns, nullptr));
    }

    std::vector<CSeen> Round()
    {
        previewer.Step();
        return Seen(preview);
    }

    // The tempo is in tenths of a beat per minute: 1200 gives 120 beats, or 22050 frames for 96
    // ticks. The measures may differ from the pattern's own length.
    static CArrange::CMap Step(std::uint16_t pattern, int measures, std::uint16_t tempo = 1200)
    {
        return {0, tempo, 0, pattern, measures};
    }

    CFakeOutput output;
    CPreview preview{&output};
    CArrangePreviewer previewer{preview};
    CPatterns patterns;
};

TEST_F(ArrangePreviewer, StepRepeatsItsPatternAndEndsWithAPartialPass)
{
    patterns.push_back(MakePattern(2, {100, 500}));
    // Five measures of a two-measure pattern are 5 * 384 = 1920 ticks, played as passes starting
    // at 0, 768 and 1536. The note at 500 would fall on 2036 in the last pass, beyond the end, and
    // is left out.
    Play({Step(0, 5)});
    const std::vector<CSeen> round = Round();
    ASSERT_GE(round.size(), 6u);
    EXPECT_EQ(round[0], (CSeen{T, {0, 0, 0}, 0}));
    // A gap of 100 ticks: four stretches of 24, then the note 4 ticks on.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(round[i], (CSeen{S, {0, 24 * i, -1}, static_cast<std::int32_t>(24 * i * 229.6875)}));
    EXPECT_EQ(round[5], (CSeen{N, {0, 100, -1}, 22968}));

    std::vector<std::int32_t> noteTicks;
    std::int32_t previous = 0;
    for (std::size_t i = 1; i < round.size(); ++i) {
        EXPECT_LE(round[i].values[1] - previous, 24) << "no event spans more than 24 ticks";
        previous = round[i].values[1];
        if (round[i].type == N)
            noteTicks.push_back(round[i].values[1]);
    }
    // Passes of 2, 2 and 1 measures: the last pass plays only the note at 100.
    EXPECT_EQ(noteTicks, (std::vector<std::int32_t>{100, 500, 868, 1268, 1636}));
    // The step is closed by a time event at its very end, 1920 * 229.6875 = 441000 frames,
    // although the last note is at 1636.
    EXPECT_EQ(round.back(), (CSeen{S, {0, 1920, -1}, 441000}));
}

TEST_F(ArrangePreviewer, StepsFollowAndTheLastIsRebuilt)
{
    patterns.push_back(MakePattern(1, {0}));
    Play({Step(0, 1, 1000), Step(0, 1, 1500)});
    EXPECT_EQ(Round().front(), (CSeen{T, {0, 0, 0}, 0}));
    // After the last step the previewer does not return to step 0: each further round is step 1
    // again, seen in the first value of the tempo event.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Round().front(), (CSeen{T, {1, 0, 0}, 0}));
        EXPECT_EQ(previewer.GetCurrentStep(), 1);
    }
}

TEST_F(ArrangePreviewer, PlayingOnceEndsAfterTheLastStep)
{
    patterns.push_back(MakePattern(1, {0}));
    Play({Step(0, 1, 1000), Step(0, 1, 1500)});
    previewer.SetPlaysOnce(true);
    EXPECT_EQ(Round().front(), (CSeen{T, {0, 0, 0}, 0}));
    EXPECT_EQ(Round().front(), (CSeen{T, {1, 0, 0}, 0}));
    // Unlike the looping case above, the last step is not rebuilt, and the current step stays at 1
    // instead of running past the end.
    EXPECT_TRUE(Round().empty());
    EXPECT_TRUE(Round().empty());
    EXPECT_EQ(previewer.GetCurrentStep(), 1);
}

TEST_F(ArrangePreviewer, LongStepGoesOnOverSeveralRounds)
{
    std::vector<std::uint32_t> everyTick(384);
    for (std::uint32_t t = 0; t < 384; ++t)
        everyTick[t] = t;
    patterns.push_back(MakePattern(1, everyTick));
    // With a note on each tick, 30 measures need 30 * 385 = 11550 events, more than one list
    // holds. The short second step shows where the first one ends.
    Play({Step(0, 30), Step(0, 1)});
    const auto first = Round();
    // The first round is filled to the last entry; the step then resumes in the next round, which
    // is why the two are added up below.
    ASSERT_EQ(first.size(), CPreview::kListCapacity);
    const auto second = Round();
    ASSERT_FALSE(second.empty());
    // The tick carries on within the step while the frame starts anew: one tick after the previous
    // round's last event is 229 frames.
    EXPECT_EQ(second.front(), (CSeen{N, {0, first.back().values[1] + 1, -1}, 229})) << "no tempo event in between";
    // Each pass: 384 notes and the one tick after the last.
    EXPECT_EQ(first.size() - 1 + second.size(), 30u * 385u);
    EXPECT_EQ(Round().front(), (CSeen{T, {1, 0, 0}, 0}));
}

TEST_F(ArrangePreviewer, NewStepNeverPlaysTheOldStepsNotes)
{
    CPullHarness harness(preview, output);
    std::vector<std::uint32_t> everyTick(384);
    for (std::uint32_t t = 0; t < 384; ++t)
        everyTick[t] = t;
    patterns.push_back(MakePattern(1, everyTick));
    patterns.push_back(MakePattern(0, {}));   // a pattern without measures
    Play({Step(0, 40)});
    previewer.Start(1200);
    harness.Pull(10);
    previewer.Stop(); // in the middle of a long step
    ASSERT_FALSE(harness.started.empty());
    // Forgets the notes of the long step, so that whatever the loop below finds was started by the
    // new arrangement.
    harness.started.clear();

    // Neither pattern has anything to play, so a note heard within this second could only be left
    // over from the stopped step.
    for (std::uint16_t pattern : {1, 7}) { // no measures; does not exist
        Play({Step(pattern, 4, 900)});
        previewer.Start(1200);
        harness.PullFrames(44100);
        EXPECT_TRUE(harness.started.empty()) << pattern;
        previewer.Stop();
    }
}

TEST_F(ArrangePreviewer, WithoutArrangementTheRoundIsEmpty)
{
    patterns.push_back(MakePattern(1, {0, 200}));
    Play({Step(0, 1)});
    ASSERT_FALSE(Round().empty());
    previewer.SetArrange(nullptr);
    EXPECT_TRUE(Round().empty()) << "no old round may be played again";
}

TEST_F(ArrangePreviewer, StepWithoutMeasuresPlaysNothing)
{
    patterns.push_back(MakePattern(1, {0, 200}));
    // A decreasing start measure in a device file gives a negative count.
    for (int measures : {0, -1, -65535}) {
        Play({Step(0, measures)});
        // Only the tempo event is left: a count of zero or less gives neither notes nor a time
        // event.
        EXPECT_EQ(Round(), (std::vector<CSeen>{{T, {0, 0, 0}, 0}})) << measures;
        previewer.Stop();
    }
}

TEST(Previewers, StartingOneStopsTheOther)
{
    CFakeOutput output;
    CPreview preview(&output);
    preview.SetDrumKit(MakeKit());
    CPatternPreviewer pattern(preview);
    CArrangePreviewer arrange(preview);
    pattern.SetPattern(MakePatternSnapshot(MakePattern(1, {0})));

    // Told of a start, a listener finds the previewer running and current.
    class CListener : public CPreview::IListener {
    public:
        explicit CListener(const CPreview& preview) : preview(preview) {}
        void OnPreviewState(int state) override
        {
            // State 0 is reported on a start and 1 on a stop.
            states.push_back(state);
            if (state == 0) {
                APreviewer* current = preview.GetCurrentPreviewer();
                // A null entry marks a start at which no running previewer was current, so the
                // comparison below fails on it.
                runningAtStart.push_back(current && current->IsRunning() ? current : nullptr);
            }
        }
        const CPreview& preview;
        std::vector<int> states;
        std::vector<APreviewer*> runningAtStart;
    } listener(preview);

    EXPECT_EQ(pattern.GetPlayPosition(), -1);
    pattern.Start(1200);
    EXPECT_TRUE(pattern.IsRunning());
    EXPECT_EQ(preview.GetCurrentPreviewer(), &pattern);
    // The output reports 200 values, which is position 100, half the number of values.
    output.values = 200;
    EXPECT_EQ(pattern.GetPlayPosition(), 100);

    arrange.Start(1200);
    EXPECT_FALSE(pattern.IsRunning());
    EXPECT_EQ(pattern.GetPlayPosition(), -1);
    EXPECT_EQ(preview.GetCurrentPreviewer(), &arrange);
    // The second start first stops the running previewer, hence 1 between the two starts.
    EXPECT_EQ(listener.states, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(listener.runningAtStart, (std::vector<APreviewer*>{&pattern, &arrange}));
    arrange.Stop();
    EXPECT_EQ(preview.GetCurrentPreviewer(), nullptr);
}

// Onsets of a sliced preview stay on the tempo grid however long it plays:
// rounds follow each other by their exact length, not by whole blocks.
TEST(PreviewTiming, SlicedPreviewKeepsTimeForTenMinutes)
{
    // Sorted and uneven, with neighbours one tick apart and a note on the last tick, so that the
    // step into the next pass is tested as well.
    const std::vector<std::uint32_t> ticks = {0, 1, 50, 96, 200, 383};
    for (std::int32_t tempo : {600, 1200, 1873}) {
        CFakeOutput output;
        CPreview preview(&output);
        preview.SetDrumKit(MakeKit());
        CPatternPreviewer previewer(preview);
        previewer.SetPattern(MakePatternSnapshot(MakePattern(1, ticks)));
        CPullHarness harness(preview, output);
        harness.keepNames = false;
        previewer.Start(tempo);
        const std::int64_t frames = 10LL * 60 * 44100;
        harness.PullFrames(frames);

        const double framesPerTick = TicksToFrames(1, 96, tempo, 44100);
        std::size_t checked = 0;
        for (std::size_t i = 0; i < harness.started.size(); ++i) {
            // Onsets are matched by position alone: onset 8 is pass 1, tick 50, so tick 434. A
            // single lost or doubled note would shift all later ones and fail the check.
            const std::int64_t pass = static_cast<std::int64_t>(i / ticks.size());
            const double ideal = (pass * 384 + ticks[i % ticks.size()]) * framesPerTick;
            // The bound is the same for the first and the last onset, so an error that adds up
            // from round to round would break it.
            ASSERT_LE(std::fabs(harness.started[i].frame - ideal), 16.0) << "tempo " << tempo << " onset " << i;
            ++checked;
        }
        // Counts complete passes only. At tempo 1200 a pass is 88200 frames, so ten minutes hold
        // 300 passes of 6 notes, or 1800 onsets. Without this, silence would pass the loop above.
        const auto expected = static_cast<std::size_t>(frames / (384 * framesPerTick)) * ticks.size();
        EXPECT_GE(checked, expected) << tempo;
        previewer.Stop();
    }
}

}  // namespace
