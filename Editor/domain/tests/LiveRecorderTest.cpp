#include "Editor/domain/model/LiveRecorder.h"
#include "Editor/domain/tests/ModelFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using CNotes = std::vector<CLiveRecorder::CNote>;
// tick, drum, velocity
using CStored = std::vector<std::tuple<std::uint32_t, int, int>>;

class LiveRecorderTest : public CModelFixture {
protected:
    // The working pattern: 4/4, two measures (768 ticks), with the notes given.
    void Pattern(const CStored& notes)
    {
        CModel::CPatternModifier scope(model);
        CPattern& pattern = *scope.Edit();
        pattern.timeSignature = CPattern::DefaultTimeSignature;
        pattern.length = 2;
        pattern.notes.clear();
        for (const auto& [tick, drum, velocity] : notes) {
            int code = 1;
            pattern.AddNote({tick, 10, static_cast<std::uint8_t>(drum), static_cast<std::uint8_t>(velocity)}, code);
        }
    }
    CStored Stored() const
    {
        CStored stored;
        for (const CPattern::CNote& note : model.GetWorkingPattern().notes)
            stored.emplace_back(note.tick, note.note, note.velocity);
        std::sort(stored.begin(), stored.end());
        return stored;
    }

    CLiveRecorder recorder{model};
};

// A pass of live recording as the controller plays it: each note where it sounded
// (quantized to GRID when asked), overdub keeping and replace clearing a row's notes in
// the measures played over; the whole pass is one step of Undo.
TEST_F(LiveRecorderTest, LiveNotesLandWhereTheySoundedAndAPassIsOneUndoStep)
{
    const CStored before{{0, 36, 100}, {96, 38, 90}, {400, 36, 80}, {450, 42, 70}};
    struct SRow {
        const char* name;
        bool quantize;
        bool replace;
        std::vector<CNotes> batches;  // as the idle turns take them
        CStored after;
    };
    const SRow rows[] = {
        {"overdub", false, false, {{{42, 100, 10}, {36, 64, 200}}, {{38, 30, 767}}},
         {{0, 36, 100}, {10, 42, 100}, {96, 38, 90}, {200, 36, 64}, {400, 36, 80}, {450, 42, 70}, {767, 38, 30}}},
        {"quantize to the nearest line, the last to the start", true, false, {{{42, 100, 13}, {36, 64, 100}, {38, 30, 760}}},
         {{0, 36, 100}, {0, 38, 30}, {24, 42, 100}, {96, 36, 64}, {96, 38, 90}, {400, 36, 80}, {450, 42, 70}}},
        {"replace clears the row in the measure played, once per pass", false, true,
         {{{36, 50, 10}}, {{36, 51, 20}}},
         {{10, 36, 50}, {20, 36, 51}, {96, 38, 90}, {400, 36, 80}, {450, 42, 70}}},
        {"replace in the second measure leaves the first", false, true, {{{42, 60, 500}}},
         {{0, 36, 100}, {96, 38, 90}, {400, 36, 80}, {500, 42, 60}}},
        {"notes heard while no pattern played are not recorded", false, false, {{{36, 100, -1}}}, before},
        {"a loop of the first measure: early for its seam is its start, and the second measure stays", true, true,
         {{{36, 64, 380, 0, 0, 384}}},
         {{0, 36, 64}, {96, 38, 90}, {400, 36, 80}, {450, 42, 70}}},
        {"a loop of the second measure: quantized within it, replace clears only there", true, true,
         {{{42, 64, 766, 0, 384, 768}, {36, 70, 390, 0, 384, 768}}},
         {{0, 36, 100}, {96, 38, 90}, {384, 36, 70}, {384, 42, 64}}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        Pattern(before);
        ASSERT_EQ(Stored(), before);
        recorder.SetGrid(24);
        recorder.SetQuantize(row.quantize);
        recorder.SetReplace(row.replace);
        recorder.StartLive();
        for (const CNotes& batch : row.batches)
            EXPECT_TRUE(recorder.RecordLive(batch));
        recorder.StopLive();
        EXPECT_EQ(Stored(), row.after);
        if (row.after != before) {
            ASSERT_TRUE(model.Undo());
            EXPECT_EQ(Stored(), before) << "one Undo takes the whole pass back";
        }
    }
}

// Step input: each note at the current cell with its velocity, the cell one GRID step on;
// notes within 30 ms one chord; Backspace steps back and removes that cell's notes.
TEST_F(LiveRecorderTest, StepInputPutsChordsAtTheCellAndBackspaceTakesThemBack)
{
    Pattern({{700, 49, 100}});
    recorder.SetGrid(48);
    recorder.StartStep(672);  // the cell before the last of 768 ticks
    const CNotes played{{36, 100, -1, 0}, {42, 90, -1, 600},  // a chord within 30 ms
                        {38, 80, -1, 1400},                   // the next cell
                        {38, 70, -1, 50000}};                 // the pattern's first cell
    EXPECT_TRUE(recorder.RecordStep(played));
    EXPECT_EQ(Stored(), (CStored{{0, 38, 70}, {672, 36, 100}, {672, 42, 90}, {700, 49, 100}, {720, 38, 80}}));
    EXPECT_EQ(recorder.GetStepTick(), 48);
    EXPECT_TRUE(recorder.StepBack());
    EXPECT_EQ(recorder.GetStepTick(), 0);
    EXPECT_EQ(Stored(), (CStored{{672, 36, 100}, {672, 42, 90}, {700, 49, 100}, {720, 38, 80}}));
    EXPECT_TRUE(recorder.StepBack());
    EXPECT_EQ(recorder.GetStepTick(), 720) << "back over the pattern's start";
    EXPECT_TRUE(recorder.StepBack());
    EXPECT_EQ(recorder.GetStepTick(), 672);
    EXPECT_EQ(Stored(), CStored{}) << "the cell from 672 held the chord and the note at 700";
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Stored(), (CStored{{672, 36, 100}, {672, 42, 90}, {700, 49, 100}}));
    recorder.StopStep();
    EXPECT_FALSE(recorder.StepBack()) << "Backspace is the grid's own again";
}

// The pattern's limit of 4,999 notes ends the pass with message 35; every note within
// it is recorded once.
TEST_F(LiveRecorderTest, ThePatternsLimitStopsRecording)
{
    Pattern({});
    CNotes flood;
    for (std::uint32_t i = 0; i < 6000; ++i)
        flood.push_back({static_cast<std::uint8_t>(i % 2 ? 36 : 38), static_cast<std::uint8_t>(1 + i % 127),
                         static_cast<std::int32_t>(i % 768), 0});
    recorder.StartLive();
    EXPECT_FALSE(recorder.RecordLive(flood));
    EXPECT_FALSE(recorder.IsLive());
    EXPECT_EQ(TakeShown(), Message(35));
    const CStored stored = Stored();
    ASSERT_EQ(stored.size(), CPattern::MaxNotes);
    CStored expected;
    for (std::uint32_t i = 0; i < CPattern::MaxNotes; ++i)
        expected.emplace_back(i % 768, i % 2 ? 36 : 38, 1 + i % 127);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
    EXPECT_TRUE(recorder.RecordLive(flood)) << "after the pass nothing more is recorded";
    EXPECT_EQ(Stored().size(), CPattern::MaxNotes);
}

}  // namespace
