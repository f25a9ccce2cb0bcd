/*
 * Tests arrangements, which are lists of steps that each play a pattern for a number of measures,
 * and the editor that changes them. Steps find their patterns through the current collection
 * reference, so the fixture builds a preset, a song and a reference before any arrangement. Most
 * tests make a short list with Make, apply one edit and compare the starts and counts. Refused
 * edits are checked for their code, and often for leaving the steps as they were: 1 for a step or
 * change that does not fit, 2 for a full list, 3 for an end past the last measure.
 */
#include "Editor/domain/song/ArrangeEditor.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/tests/TestCollectionRef.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Map = CArrange::CMap;

// Song patterns 0..9 last 1..10 measures; pattern 10 lasts 400.
class ArrangeTest : public ::testing::Test {
protected:
    ArrangeTest() : song(&preset), ref(&preset, &song)
    {
        for (int i = 0; i < 10; ++i)
            song.patterns[i].length = i + 1;
        song.patterns[10].length = 400;
    }

    // Bank 1 makes the step play a song pattern. The start keeps its default until Renumber sets
    // it from the counts.
    static Map Step(int pattern, int count = 1, int tempo = 1200)
    {
        Map step;
        step.bank = 1;
        step.pattern = static_cast<std::uint16_t>(pattern);
        step.measureCount = count;
        step.tempo = static_cast<std::uint16_t>(tempo);
        return step;
    }

    // Steps of the given counts playing song pattern 1 (2 measures), renumbered.
    CArrange Make(std::vector<int> counts)
    {
        CArrange arrange;
        for (int count : counts)
            arrange.steps.push_back(Step(1, count));
        // Renumber replaces the last count with the pattern's length, so Make({2, 3, 1}) ends up
        // with the counts 2, 3, 2, the starts 0, 2, 5 and 7 measures in all. Many expected values
        // below rest on this.
        arrange.Renumber();
        return arrange;
    }

    static std::vector<int> Starts(const CArrange& a)
    {
        std::vector<int> starts;
        for (const Map& s : a.steps)
            starts.push_back(s.start);
        return starts;
    }

    static std::vector<int> Counts(const CArrange& a)
    {
        std::vector<int> counts;
        for (const Map& s : a.steps)
            counts.push_back(s.measureCount);
        return counts;
    }

    // The order matters: the song is built from the preset and the reference from both, and
    // members are built in the order they are declared.
    CPreset preset;
    CSong song;
    CTestCollectionRef ref;
};

TEST_F(ArrangeTest, RenumberMakesStepsContiguousAndTheLastFollowItsPattern)
{
    CArrange arrange;
    arrange.steps = {Step(0, 2), Step(0, 3), Step(4, 1)};
    arrange.Renumber();
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 2, 5}));
    // The last step plays pattern 4, so its count goes from 1 to that pattern's 5 measures.
    EXPECT_EQ(Counts(arrange), (std::vector<int>{2, 3, 5}));

    arrange.steps.back().pattern = 200; // no such song pattern
    arrange.Renumber();
    EXPECT_EQ(arrange.steps.back().measureCount, 1);
}

TEST_F(ArrangeTest, NormaliseDropsTrailingEndRecords)
{
    CArrange arrange;
    Map end;
    // A start of 0xFFFF alone is enough to make an end record.
    end.start = 0xFFFF;
    arrange.steps = {Step(0, 2), Step(2, 1), end, end};
    arrange.Normalise();
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 2}));
    // Once the end records are gone, the step with pattern 2 is the last and takes its 3 measures.
    EXPECT_EQ(arrange.steps.back().measureCount, 3);
}

// A plain TEST, because the fixture would construct a reference.
TEST(ArrangeWithoutRef, FindsNoPatternWithoutACollectionReference)
{
    ASSERT_EQ(AZTCollectionRef::GetCurrent(), nullptr);
    Map step;
    EXPECT_EQ(CArrange::GetStepPattern(step), nullptr);
}

TEST_F(ArrangeTest, CurrentReferenceIsTheNewestAndEndsWithIt)
{
    EXPECT_EQ(AZTCollectionRef::GetCurrent(), &ref);
    {
        // This reference has a preset but no song, so a bank 1 step finds nothing while a bank 0
        // step still resolves.
        CTestCollectionRef inner(&preset, nullptr);
        EXPECT_EQ(AZTCollectionRef::GetCurrent(), &inner);
        EXPECT_EQ(CArrange::GetStepPattern(Step(1)), nullptr); // no song
        Map presetStep;
        // Index 326 is the last of the 327 preset patterns, and 327 is the first outside.
        presetStep.pattern = 326;
        EXPECT_EQ(CArrange::GetStepPattern(presetStep), &preset.patterns[326]);
        presetStep.pattern = 327;
        EXPECT_EQ(CArrange::GetStepPattern(presetStep), nullptr);
    }
    // The outer reference still exists, but it does not become current again when the inner one
    // ends.
    EXPECT_EQ(AZTCollectionRef::GetCurrent(), nullptr);
}

TEST_F(ArrangeTest, QueriesOverSteps)
{
    CArrange arrange = Make({2, 3, 1});
    arrange.steps[1].tempo = 900;
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 2, 5}));
    // The end measure is where the last step starts, not where it stops sounding.
    EXPECT_EQ(arrange.GetEndMeasure(), 5);
    EXPECT_EQ(arrange.GetTotalMeasuresExcept(-1), 7);
    // The argument is a start measure, not an index: the step at 2 lasts 3, which leaves 7 - 3 =
    // 4. No step starts at -1, so that call above counts them all.
    EXPECT_EQ(arrange.GetTotalMeasuresExcept(2), 4);
    EXPECT_EQ(arrange.GetPreviousStepMeasure(5), 2);
    EXPECT_EQ(arrange.GetPreviousStepMeasure(0), -1);
    // No step starts at 3, so there is none to look back from.
    EXPECT_EQ(arrange.GetPreviousStepMeasure(3), -1);
    EXPECT_EQ(arrange.FindStep(2), &arrange.steps[1]);
    EXPECT_EQ(arrange.FindStep(3), nullptr);
    // The tempos differ, and 0 stands for no common tempo.
    EXPECT_EQ(arrange.GetCommonTempo(), 0);
    EXPECT_EQ(arrange.GetFirstTempo(), 1200);
    EXPECT_TRUE(arrange.HasSteps());
    EXPECT_FALSE(arrange.IsEmpty());
    EXPECT_TRUE(arrange.CanAddMeasures(&song.patterns[9]));

    EXPECT_TRUE(arrange.SetAllTempos(1000));
    EXPECT_TRUE(arrange.modified);
    EXPECT_EQ(arrange.GetCommonTempo(), 1000);
    // Setting the tempo that every step already has reports no change.
    EXPECT_FALSE(arrange.SetAllTempos(1000));

    CArrange empty;
    EXPECT_EQ(empty.GetEndMeasure(), -1);
    EXPECT_EQ(empty.GetCommonTempo(), 0);
    EXPECT_EQ(empty.GetFirstTempo(), 0);
    EXPECT_FALSE(empty.SetAllTempos(1000));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.CanAddMeasures(nullptr));
}

// The counts are 990 and 2, so 7 more measures give exactly 999 and 8 more give 1000.
TEST_F(ArrangeTest, CanAddMeasuresStopsAt999)
{
    CArrange arrange = Make({990, 1});
    ASSERT_EQ(arrange.GetTotalMeasuresExcept(-1), 992);
    EXPECT_TRUE(arrange.CanAddMeasures(&song.patterns[6]));  // 7 measures
    EXPECT_FALSE(arrange.CanAddMeasures(&song.patterns[7])); // 8 measures
}

TEST_F(ArrangeTest, HasStepAtStopsAtTheFirstStepOutOfOrder)
{
    CArrange arrange = Make({2, 3, 1});
    EXPECT_TRUE(arrange.HasStepAt(2));
    EXPECT_TRUE(arrange.HasStepAt(5));
    EXPECT_FALSE(arrange.HasStepAt(3));
    // The starts are now 0, 0, 5. The walk ends at the second 0, so 5 is not reached, but the
    // first step is found before that.
    arrange.steps[1].start = 0; // out of order: the walk stops before 5
    EXPECT_FALSE(arrange.HasStepAt(5));
    EXPECT_TRUE(arrange.HasStepAt(0));
}

TEST_F(ArrangeTest, SetStepPatternTextParsesInTheStepsBank)
{
    CArrange arrange = Make({2, 3});
    bool unchanged = false;
    // Digits alone keep the step's own bank; "5" is pattern 4 counted from 0, which lasts 5
    // measures.
    Map* step = arrange.SetStepPatternText(2, "5", unchanged);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->bank, 1);
    EXPECT_EQ(step->pattern, 4);
    EXPECT_FALSE(unchanged);
    EXPECT_EQ(arrange.steps.back().measureCount, 5); // the last step follows its new pattern
    EXPECT_TRUE(arrange.modified);

    // The same pattern in full form: the step is still returned, and only the flag tells that
    // nothing changed.
    ASSERT_NE(arrange.SetStepPatternText(2, "S005", unchanged), nullptr);
    EXPECT_TRUE(unchanged);
    // The steps start at 0 and 2, so 1 names no step. The next call has a step but text that
    // cannot be read.
    EXPECT_EQ(arrange.SetStepPatternText(1, "S005", unchanged), nullptr);
    EXPECT_EQ(arrange.SetStepPatternText(2, "x5", unchanged), nullptr);

    EXPECT_EQ(arrange.SetStepTempoText(0, "nan"), nullptr);
    ASSERT_NE(arrange.SetStepTempoText(0, "99.5"), nullptr);
    // Tempos are stored in tenths, so 99.5 becomes 995.
    EXPECT_EQ(arrange.steps[0].tempo, 995);
    EXPECT_EQ(arrange.SetStepTempo(7, 1000), nullptr);
}

TEST_F(ArrangeTest, BuiltFromARecordTakesNameAndMeasureCounts)
{
    const CArrange& rock1 = preset.arranges[0];
    // Arrangement names come without trailing blanks, unlike pattern names, which are padded to 8
    // characters.
    EXPECT_EQ(rock1.name, "ROCK1");
    EXPECT_EQ(preset.arranges[6].name, "HdRck1");
    EXPECT_EQ(preset.arranges[49].name, "Metro4/4");
    EXPECT_EQ(rock1.kitGroup, 0);
    EXPECT_EQ(rock1.kitNumber, 2);
    EXPECT_EQ(Starts(rock1), (std::vector<int>{0, 1, 3, 5, 7, 9, 11, 15, 18}));
    // Each count but the last is the distance to the next start, such as 15 - 11 = 4; no start
    // follows the last step, which has the count 1.
    EXPECT_EQ(Counts(rock1), (std::vector<int>{1, 2, 2, 2, 2, 2, 4, 3, 1}));
}

// Editor

TEST_F(ArrangeTest, ResizeChangesOneStepAndRenumbers)
{
    CArrange arrange = Make({2, 3, 1});
    CArrange::CEditor editor(arrange);
    int code = -1;
    // The second argument is a change, not a new count: 3 + 2 = 5 measures move the last start
    // from 5 to 7.
    EXPECT_TRUE(editor.ResizeStep(2, 2, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 2, 7}));
    EXPECT_TRUE(arrange.modified);

    EXPECT_TRUE(editor.ResizeStep(4, 1, code)); // no step there: only renumbered
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 2, 7}));
}

// The first step has 2 measures, so the two changes would leave 0 and -1.
TEST_F(ArrangeTest, ResizeToNothingIsRefusedAndChangesNothing)
{
    for (int delta : {-2, -3}) {
        CArrange arrange = Make({2, 3, 1});
        const auto before = arrange.steps;
        CArrange::CEditor editor(arrange);
        int code = -1;
        EXPECT_FALSE(editor.ResizeStep(0, delta, code)) << delta;
        EXPECT_EQ(code, 1);
        EXPECT_EQ(arrange.steps, before);
        EXPECT_FALSE(arrange.modified);
    }
}

TEST_F(ArrangeTest, ResizeOutOfOrderIsRefused)
{
    CArrange arrange = Make({2, 3, 1});
    // The step being resized is in order itself, but a later start that runs backwards is enough
    // for a refusal.
    arrange.steps[2].start = 1;
    CArrange::CEditor editor(arrange);
    int code = -1;
    EXPECT_FALSE(editor.ResizeStep(0, 1, code));
    EXPECT_EQ(code, 1);
}

// The limit applies to the last start: 5 more measures would move it from 995 to 1000, while 3
// more give 998. The refused edit must also leave the modified flag unset.
TEST_F(ArrangeTest, ResizePastMeasure999IsUndoneWithCode3)
{
    CArrange arrange = Make({990, 5, 2}); // last step starts at 995
    ASSERT_EQ(arrange.GetEndMeasure(), 995);
    const auto before = arrange.steps;
    CArrange::CEditor editor(arrange);
    int code = -1;
    EXPECT_FALSE(editor.ResizeStep(990, 5, code));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(arrange.steps, before);
    EXPECT_FALSE(arrange.modified);

    EXPECT_TRUE(editor.ResizeStep(990, 3, code)); // ends at 998
    EXPECT_EQ(arrange.GetEndMeasure(), 998);
}

TEST_F(ArrangeTest, SetStepPatternKeepsTheCountButNotForTheLastStep)
{
    CArrange arrange = Make({2, 3, 1});
    CArrange::CEditor editor(arrange);
    int code = -1;
    // The count of 99 must not be taken over: a step in the middle keeps its 3 measures, and the
    // last one takes the 7 of pattern 6.
    const Map wanted = Step(6, 99, 800);
    EXPECT_TRUE(editor.SetStepPattern(2, wanted, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(arrange.steps[1].pattern, 6);
    EXPECT_EQ(arrange.steps[1].tempo, 800);
    EXPECT_EQ(arrange.steps[1].measureCount, 3);
    EXPECT_TRUE(editor.SetStepPattern(5, wanted, code));
    EXPECT_EQ(arrange.steps[2].measureCount, 7);
    EXPECT_FALSE(editor.SetStepPattern(4, wanted, code));
    EXPECT_EQ(code, 1);

    CArrange nearEnd = Make({995, 1});
    CArrange::CEditor nearEditor(nearEnd);
    // The pattern lasts 400 measures and runs far past 999, but only the last start is limited.
    EXPECT_TRUE(nearEditor.SetStepPattern(995, Step(10), code)); // the last start stays 995
    EXPECT_EQ(nearEnd.GetEndMeasure(), 995);
}

TEST_F(ArrangeTest, DeleteRemovesEveryStepAtTheMeasure)
{
    CArrange arrange = Make({2, 3, 1});
    // Two steps now start at 0, and one call removes both. The one left is renumbered to start at
    // 0.
    arrange.steps[1].start = 0;
    CArrange::CEditor editor(arrange);
    EXPECT_TRUE(editor.DeleteStep(0));
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0}));
    EXPECT_FALSE(editor.DeleteStep(4));
}

TEST_F(ArrangeTest, MoveInsertsBeforeTheStepAtTheTarget)
{
    CArrange arrange = Make({2, 3, 1});
    arrange.steps[0].pattern = 7;
    CArrange::CEditor editor(arrange);
    int code = -1;
    // The step with pattern 7 goes in front of the one at 5, so the counts become 3, 2, 2 and the
    // starts 0, 3, 5.
    EXPECT_TRUE(editor.MoveStep(0, 5, code));
    EXPECT_EQ(code, 1); // a move leaves the code at 1
    EXPECT_EQ(arrange.steps[1].pattern, 7);
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 3, 5}));
    EXPECT_TRUE(arrange.modified);

    // The target 7 is the total of all measures, the largest one allowed. The moved step had 3
    // measures and, being last now, takes the 2 of pattern 1.
    EXPECT_TRUE(editor.MoveStep(0, 7, code)); // to the end: appended
    EXPECT_EQ(arrange.steps.back().measureCount, 2);
}

TEST_F(ArrangeTest, MoveRefusals)
{
    CArrange arrange = Make({2, 3, 1});
    const auto before = arrange.steps;
    CArrange::CEditor editor(arrange);
    int code = -1;
    EXPECT_FALSE(editor.MoveStep(3, 3, code));
    EXPECT_FALSE(editor.MoveStep(0, 8, code)); // past the end of all measures
    EXPECT_FALSE(editor.MoveStep(4, 0, code)); // no step at 4
    EXPECT_EQ(code, 1);
    EXPECT_EQ(arrange.steps, before);
}

TEST_F(ArrangeTest, AppendAndInsertRefuseAt50Entries)
{
    // 50 steps last 51 measures here, so the number of steps causes the refusal and not the
    // measure limit.
    CArrange arrange = Make(std::vector<int>(50, 1));
    const auto before = arrange.steps;
    CArrange::CEditor editor(arrange);
    int code = -1;
    const Map step = Step(0);
    EXPECT_FALSE(editor.InsertStep(0, &step, code, false));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(editor.AppendStep(step, code));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(arrange.steps, before);
}

TEST_F(ArrangeTest, AppendTakesThePatternsLength)
{
    CArrange arrange = Make({2});
    CArrange::CEditor editor(arrange);
    int code = -1;
    EXPECT_TRUE(editor.AppendStep(Step(3, 1), code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 2}));
    // The given count of 1 gives way to the 4 measures of pattern 3.
    EXPECT_EQ(arrange.steps.back().measureCount, 4);

    CArrange full = Make({995, 1}); // the last step starts at 995 and lasts 2
    CArrange::CEditor fullEditor(full);
    EXPECT_TRUE(fullEditor.AppendStep(Step(3), code)); // starts at 997
    EXPECT_EQ(full.GetEndMeasure(), 997);
    // The step at 997 lasts 4 measures, so the next would start at 997 + 4 = 1001.
    EXPECT_FALSE(fullEditor.AppendStep(Step(3), code)); // would start at 1001
    EXPECT_EQ(code, 3);
    EXPECT_EQ(full.steps.size(), 3u);
}

TEST_F(ArrangeTest, InsertCopiesTheStepAtTheMeasure)
{
    CArrange arrange = Make({2, 3, 1});
    arrange.steps[1].tempo = 777;
    CArrange::CEditor editor(arrange);
    int code = -1;
    // Without a given step, the one at the measure is copied with its tempo. The copy takes its
    // pattern's 2 measures instead of the 3 of the original, so the counts are 2, 2, 3, 2.
    EXPECT_TRUE(editor.InsertStep(2, nullptr, code, false));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(arrange.steps[1].tempo, 777);
    EXPECT_EQ(arrange.steps[1].measureCount, 2); // pattern 1 lasts 2
    EXPECT_EQ(Starts(arrange), (std::vector<int>{0, 2, 4, 7}));

    const Map given = Step(5, 1, 1500);
    EXPECT_TRUE(editor.InsertStep(0, &given, code, false));
    EXPECT_EQ(arrange.steps[0].pattern, 5);
    EXPECT_EQ(arrange.steps[0].measureCount, 6);
    // With true as the last argument the given count of 1 stays; with false above, pattern 5 set
    // it to 6.
    EXPECT_TRUE(editor.InsertStep(0, &given, code, true));
    EXPECT_EQ(arrange.steps[0].measureCount, 1);
    const Map missing = Step(150); // no such song pattern
    EXPECT_TRUE(editor.InsertStep(0, &missing, code, false));
    EXPECT_EQ(arrange.steps[0].measureCount, 1);
    // The counts are now 1, 1, 6, 2, 2, 3, 2, so the starts go 0, 1, 2, 8 and none is at 3.
    EXPECT_FALSE(editor.InsertStep(3, &given, code, false)); // no step starts at 3
    EXPECT_EQ(code, 1);
}

TEST_F(ArrangeTest, InsertIntoAnEmptyArrangementNeedsStart0AndAStep)
{
    CArrange arrange;
    CArrange::CEditor editor(arrange);
    int code = -1;
    const Map given = Step(2);
    // With no steps there is nothing to copy, so a step must be given, and 0 is the only start
    // accepted.
    EXPECT_FALSE(editor.InsertStep(0, nullptr, code, false));
    EXPECT_FALSE(editor.InsertStep(1, &given, code, false));
    EXPECT_TRUE(arrange.steps.empty());
    EXPECT_TRUE(editor.InsertStep(0, &given, code, false));
    ASSERT_EQ(arrange.steps.size(), 1u);
    EXPECT_EQ(arrange.steps[0].measureCount, 3);
}

TEST_F(ArrangeTest, InsertPushingTheEndPast999IsUndone)
{
    CArrange arrange = Make({990, 1});
    const auto before = arrange.steps;
    CArrange::CEditor editor(arrange);
    int code = -1;
    const Map longOne = Step(10); // 400 measures
    // The 400 measures would push the last start from 990 to 1390, so the list must come back as
    // it was.
    EXPECT_FALSE(editor.InsertStep(0, &longOne, code, false));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(arrange.steps, before);
}

} // namespace
