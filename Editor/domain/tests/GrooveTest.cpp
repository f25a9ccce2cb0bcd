// The groove edits of the working pattern: each compared with the notes it should
// leave and the tip it should show, each one step of Undo that gives back the
// pattern before it as the bytes its file would hold; an edit that changes
// nothing leaves no step, one past the note limit says so and changes nothing.
#include "Editor/domain/model/GrooveEdits.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "Editor/domain/tests/WorkingCopies.h"
#include "foundation/gt/Profile.h"
#include "platform/fakes/FakeSettings.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

using Note = CPattern::CNote;
using Notes = std::vector<Note>;
using WorkingCopiesTest::PatternBytes;

// Drum numbers, each standing for one row of the pattern: they go in a note's third field and in
// the rows of a selection.
constexpr std::uint8_t kKick = 36;
constexpr std::uint8_t kSnare = 38;
constexpr std::uint8_t kHat = 42;

// The sort is stable, so notes on one tick keep the order they are written in. The expected lists
// are compared in order, note by note, so that order matters where two rows share a tick.
CPattern Bars(int length, Notes notes, int timeSignature = CPattern::DefaultTimeSignature)
{
    CPattern pattern;
    pattern.SetName("Groove");
    pattern.timeSignature = timeSignature;
    pattern.length = length;
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
    pattern.notes = std::move(notes);
    return pattern;
}

// The end is exclusive: Rows(24, 48, {kHat}) takes a hat on tick 24 and leaves one on 48. Several
// cases rely on this to select one of two neighbouring notes.
CNoteSelection Rows(std::uint32_t start, std::uint32_t end, std::vector<std::uint8_t> notes)
{
    CNoteSelection selection;
    selection.startTick = start;
    selection.endTick = end;
    selection.notes = std::move(notes);
    return selection;
}

// With no selection the groove edits work on the whole pattern; the last test of this file shows
// how GrooveSelection turns this value into one that covers every note.
const CNoteSelection kNothingSelected{};

class GrooveTest : public CModelFixture {
protected:
    // Replaces the whole working pattern, so a case never sees the notes of the case before it.
    // Check counts the history steps after this call, so nothing done here is counted as part of
    // the edit.
    void UsePattern(const CPattern& pattern)
    {
        CModel::CPatternModifier scope(model);
        *scope.Edit() = pattern;
        CBufferAccessor& v = CBufferAccessor::GetInstance();
        // Length and time signature are also held by the buffer accessor, apart from the pattern's
        // own fields. Without these two lines they would keep the values of the pattern used
        // before, such as 4/4 when a case starts in 3/8.
        SetBufferValue(v.GetPatternLength(), pattern.length);
        SetBufferValue(v.GetPatternTimeSig(), pattern.timeSignature);
    }

    struct Case {
        // The defaults let a case that changes notes and shows no message stop after its tip.
        // Inside the initializers the bracketed names are the parameters, which are moved from and
        // not used again.
        Case(std::string edit, CPattern start, std::function<CGrooveDone(CModel&)> run, Notes notes, std::string tip,
             bool unchanged = false, std::string message = {})
            : edit(std::move(edit)), start(std::move(start)), run(std::move(run)), notes(std::move(notes)),
              tip(std::move(tip)), unchanged(unchanged), message(std::move(message))
        {
        }
        std::string edit;
        CPattern start;
        // Must leave at most one step in the history, since Check calls Undo once; a case made of
        // several edits has to join them itself.
        std::function<CGrooveDone(CModel&)> run;
        Notes notes; // empty with `unchanged`
        std::string tip;
        // When set, the pattern must keep its bytes and the history its count, and `notes` is not
        // looked at.
        bool unchanged;
        std::string message; // the message shown, "" for none
    };
    // Runs each case on its start pattern: the notes and tip it gives, and one Undo
    // step back to the bytes before, or no step and the same bytes.
    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.edit);
            UsePattern(c.start);
            // Drops messages left from an earlier case, so that TakeShown gives what this edit
            // showed.
            box.shown.clear();
            // The bytes cover more than the notes, so an edit or an Undo that disturbed another
            // stored field would show here too.
            const std::string before = PatternBytes(model.GetWorkingPattern());
            const std::size_t steps = model.GetHistory().CountSteps();
            const CGrooveDone done = c.run(model);
            EXPECT_EQ(done.tip, c.tip);
            EXPECT_EQ(TakeShown(), c.message);
            // An edit that did nothing has no step of its own to take back, so the case ends
            // before the Undo below.
            if (c.unchanged) {
                EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
                EXPECT_EQ(model.GetHistory().CountSteps(), steps) << "no step to undo";
                continue;
            }
            EXPECT_EQ(model.GetWorkingPattern().notes, c.notes);
            // A failed assertion returns from Check, so the cases after it do not run; the
            // expectations above let the loop go on.
            ASSERT_TRUE(model.Undo());
            EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before) << "one Undo gives the pattern before";
        }
    }
};

// A row of hats on every step of the grid over two measures, a kick on each beat and a
// snare a 1/32 after each beat; the hats on second steps of pairs swung by `offset`.
Notes SwingRow(int grid, int offset)
{
    Notes notes;
    // The kicks stand on first steps of pairs, and the snares, 12 ticks after a beat, on no step
    // of the 24 or 48 grid. Swing must leave both alone, so the hats are the only notes that
    // differ between two rows made here.
    for (std::uint32_t beat = 0; beat < 768; beat += 96) {
        notes.push_back({beat, 10, kKick, 100});
        notes.push_back({beat + 12, 10, kSnare, 90});
    }
    for (std::uint32_t tick = 0; tick < 768; tick += static_cast<std::uint32_t>(grid)) {
        // A pair is two grid steps long. On the 24 grid the pairs start at 0, 48, 96 and so on,
        // and the second steps are 24, 72, 120; with an offset of 8 the hat of tick 24 goes to 32.
        const bool second = tick % static_cast<std::uint32_t>(2 * grid) != 0;
        notes.push_back({second ? tick + static_cast<std::uint32_t>(offset) : tick, 10, kHat, 70});
    }
    // Kicks were added before the hats, so a stable sort puts the kick first on every beat, in
    // start and expected rows alike.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
    return notes;
}

// An amount is the share of a pair that its first step takes. On 1/16 a pair has 48 ticks: 58% is
// 27.84, rounded to 28, which is 4 past the straight 24. 66% counts as two thirds: on 1/8 that is
// 64 of 96 ticks, offset 16, where a plain 66% would round to 63 and give 15.
TEST_F(GrooveTest, SwingPlacesSecondStepsFromTheirStraightPlace)
{
    // The offsets each amount gives on each grid; 66% is the triplet.
    const std::map<int, std::map<int, int>> offsets = {
        {24, {{50, 0}, {58, 4}, {62, 6}, {66, 8}, {75, 12}}},
        {48, {{50, 0}, {58, 8}, {62, 12}, {66, 16}, {75, 24}}},
    };
    std::vector<Case> cases;
    for (const auto& [grid, amounts] : offsets) {
        // Starting from a row already swung to 58% shows that the old offset is not added to: on
        // 1/16 a hat at 28 set to 62% goes to 30, not to 34. Going to 50% brings it back to 24.
        for (const int from : {50, 58}) {
            for (const auto& [amount, offset] : amounts) {
                const int fromOffset = amounts.at(from);
                const CSwingSettings settings{amount, grid};
                // Two measures hold 768 / 48 = 16 second steps on 1/16 and 8 on 1/8, one hat on
                // each. When the amount is the one the row already has, no hat moves, and the case
                // below is marked unchanged.
                const std::size_t moved = amount == from ? 0 : 768 / static_cast<std::size_t>(2 * grid);
                cases.push_back({"swing " + std::to_string(amount) + " on " + GrooveGridName(grid) + " from " +
                                     std::to_string(from),
                                 Bars(2, SwingRow(grid, fromOffset)),
                                 [settings](CModel& m) { return CGrooveEdits::Swing(m, kNothingSelected, settings); },
                                 SwingRow(grid, offset),
                                 "swing " + std::to_string(amount) + "% on " + GrooveGridName(grid) + ": " +
                                     std::to_string(moved) + (moved == 1 ? " note moved" : " notes moved"),
                                 moved == 0});
            }
        }
    }
    // Swing twice does not add up: 58% then 62% is 62% alone.
    cases.push_back({"58% then 62% on 1/16", Bars(2, SwingRow(24, 0)),
                     [](CModel& m) {
                         // Joins both swings into one history step, which the single Undo in Check
                         // needs. The tip compared is that of the second swing, whose 16 hats go
                         // from 28 to 30.
                         CModel::CUserAction oneStep(m);
                         CGrooveEdits::Swing(m, kNothingSelected, {58, 24});
                         return CGrooveEdits::Swing(m, kNothingSelected, {62, 24});
                     },
                     SwingRow(24, 6), "swing 62% on 1/16: 16 notes moved"});
    // Only the selection: the hats of the first measure.
    Notes firstMeasure = SwingRow(24, 0);
    // Moves the eight hats on second steps before tick 384, the first from 24 to 32. No hat passes
    // another note on the way, so the list stays sorted without a new sort.
    for (Note& note : firstMeasure)
        if (note.note == kHat && note.tick < 384 && note.tick % 48 == 24)
            note.tick += 8;
    // The selection ends at 384, the first tick of measure 2, and names just the hat row, so the
    // later hats stay straight.
    cases.push_back({"the hats of measure 1 to 66%", Bars(2, SwingRow(24, 0)),
                     [](CModel& m) { return CGrooveEdits::Swing(m, Rows(0, 384, {kHat}), {66, 24}); }, firstMeasure,
                     "swing 66% on 1/16: 8 notes moved"});
    // 3/8 at 1/8: the third eighth has no partner and stays.
    cases.push_back({"3/8 at 1/8", Bars(1, {{0, 5, kHat, 60}, {48, 5, kHat, 60}, {96, 5, kHat, 60}}, 26),
                     [](CModel& m) { return CGrooveEdits::Swing(m, kNothingSelected, {66, 48}); },
                     {{0, 5, kHat, 60}, {64, 5, kHat, 60}, {96, 5, kHat, 60}}, "swing 66% on 1/8: 1 note moved"});
    Check(cases);
}

// The settings are grid ticks, strength in percent and swing, with 50 for none. The nearest step
// is chosen on the straight grid and swung afterwards: with 66% swing the snare at 13 goes to 32,
// the swung place of step 24, although tick 0 is nearer to it than 32.
TEST_F(GrooveTest, QuantizeMovesPartOfTheWayAndFollowsThePasteRules)
{
    // Off the 1/16 grid: 10 (nearest 0), 13 (24), 47 and 49 (both 48, one row), 380 (the end, 384).
    const CPattern played = Bars(1, {{10, 5, kKick, 100}, {13, 5, kSnare, 90}, {47, 5, kHat, 60}, {49, 5, kHat, 61},
                                     {200, 5, kHat, 62}, {380, 5, kHat, 63}});
    // Strength scales the distance to the target, and halves round away from the note: at 50% the
    // snare at 13 is 11 from 24, moves 5.5 rounded to 6, and lands on 19. With 62% swing its
    // target is 30, so it moves 8.5 rounded to 9, to 22. The hats at 47 and 49 each move half a
    // tick rounded to 1, and so still meet on 48. The hat at 380 goes to 382, inside the pattern,
    // where full strength would put it on 384, the end.
    const std::vector<Case> cases = {
        {"100% on 1/16: 47 and 49 land on 48, the later kept; 380 falls at the end and is left out", played,
         [](CModel& m) { return CGrooveEdits::Quantize(m, kNothingSelected, {24, 100, 50}); },
         {{0, 5, kKick, 100}, {24, 5, kSnare, 90}, {48, 5, kHat, 61}, {192, 5, kHat, 62}},
         "quantize to 1/16 at 100%: 5 notes moved; 1 outside the pattern left out; 1 replaced at the same place"},
        {"50% on 1/16: halfway, halves away from the note", played,
         [](CModel& m) { return CGrooveEdits::Quantize(m, kNothingSelected, {24, 50, 50}); },
         {{5, 5, kKick, 100}, {19, 5, kSnare, 90}, {48, 5, kHat, 61}, {196, 5, kHat, 62}, {382, 5, kHat, 63}},
         "quantize to 1/16 at 50%: 6 notes moved; 1 replaced at the same place"},
        {"100% with swing 66%: the second steps on the triplet", played,
         [](CModel& m) { return CGrooveEdits::Quantize(m, kNothingSelected, {24, 100, 66}); },
         {{0, 5, kKick, 100}, {32, 5, kSnare, 90}, {48, 5, kHat, 61}, {192, 5, kHat, 62}},
         "quantize to 1/16 at 100%, swing 66%: 5 notes moved; 1 outside the pattern left out; 1 replaced at the "
         "same place"},
        {"50% with swing 62%", played,
         [](CModel& m) { return CGrooveEdits::Quantize(m, kNothingSelected, {24, 50, 62}); },
         {{5, 5, kKick, 100}, {22, 5, kSnare, 90}, {48, 5, kHat, 61}, {196, 5, kHat, 62}, {382, 5, kHat, 63}},
         "quantize to 1/16 at 50%, swing 62%: 6 notes moved; 1 replaced at the same place"},
        {"a moved hat replaces an unselected one where it lands", Bars(1, {{20, 5, kHat, 50}, {24, 5, kHat, 90}}),
         [](CModel& m) { return CGrooveEdits::Quantize(m, Rows(0, 24, {kHat}), {24, 100, 50}); },
         {{24, 5, kHat, 50}}, "quantize to 1/16 at 100%: 1 note moved; 1 replaced at the same place"},
        {"on the 1/8T grid", Bars(1, {{30, 5, kHat, 50}, {70, 5, kHat, 50}}),
         [](CModel& m) { return CGrooveEdits::Quantize(m, kNothingSelected, {32, 100, 50}); },
         {{32, 5, kHat, 50}, {64, 5, kHat, 50}}, "quantize to 1/8T at 100%: 2 notes moved"},
        {"notes on the grid already", Bars(1, {{24, 5, kHat, 50}}),
         [](CModel& m) { return CGrooveEdits::Quantize(m, kNothingSelected, {24, 100, 50}); }, {},
         "quantize to 1/16 at 100%: 0 notes moved", true},
    };
    Check(cases);
}

TEST_F(GrooveTest, VelocityShapesSetEachSelectedNote)
{
    // Hats on each 1/16 of beat 1 and 2, a snare on each beat; the kick is not selected.
    const CPattern hats = Bars(1, {{0, 5, kKick, 100},  {0, 5, kHat, 100},  {24, 5, kHat, 100}, {48, 5, kHat, 100},
                                   {72, 5, kHat, 100},  {96, 5, kHat, 100}, {96, 5, kSnare, 80}, {120, 5, kHat, 100},
                                   {144, 5, kHat, 100}, {168, 5, kHat, 100}, {192, 5, kSnare, 80}});
    // Leaves out the kick row: the kick on tick 0 must keep its 100 in every case that uses this
    // selection.
    const CNoteSelection hatsAndSnares = Rows(0, 384, {kHat, kSnare});
    // The inner lambda copies what it captures, because `settings` is gone once this call returns,
    // while the case runs later in Check.
    auto shape = [&](CVelocitySettings settings) {
        return [=](CModel& m) { return CGrooveEdits::ShapeVelocity(m, hatsAndSnares, settings); };
    };
    // Takes ten velocities in the order of the list below; on tick 96 the hat comes before the
    // snare.
    auto with = [](std::vector<int> velocities) {
        // The velocities of the hats and snares in order, the kick's kept.
        Notes notes = {{0, 5, kKick, 100},  {0, 5, kHat, 0},  {24, 5, kHat, 0},  {48, 5, kHat, 0},
                       {72, 5, kHat, 0},    {96, 5, kHat, 0}, {96, 5, kSnare, 0}, {120, 5, kHat, 0},
                       {144, 5, kHat, 0},   {168, 5, kHat, 0}, {192, 5, kSnare, 0}};
        // Starts at 1 to pass over the kick, hence the index one lower into `velocities`.
        for (std::size_t i = 1; i < notes.size(); ++i)
            notes[i].velocity = static_cast<std::uint8_t>(velocities[i - 1]);
        return notes;
    };
    // The shape is left at its default, which sets every selected note to `value`.
    CVelocitySettings set;
    set.value = 64;
    CVelocitySettings scale{EVelocityShape::kScale};
    // The hats go from 100 to 150 and are held at 127; the snares go from 80 to 120 and show the
    // scale itself.
    scale.percent = 150;
    // Goes by tick between the first and last selected note, 0 and 192: 96 velocities over 192
    // ticks, so tick 24 gets 20 + 12 = 32. The hat and snare on tick 96 both get 68.
    CVelocitySettings ramp{EVelocityShape::kRamp};
    ramp.start = 20;
    ramp.end = 116;
    CVelocitySettings curved = ramp;
    // The share of the time is squared: tick 24 is 1/8 of the way, so it gets 20 + 96 / 64 = 21.5,
    // rounded to 22, and tick 96 gets 20 + 24 = 44.
    curved.curved = true;
    CVelocitySettings perRow = ramp;
    // Copied from the straight ramp, not the curved one. Each row now has its own span: the hats
    // run from 0 to 168, so tick 24 gets 20 + 13.7, rounded to 34, and the snares run from 96 at
    // 20 to 192 at 116.
    perRow.perRow = true;
    CVelocitySettings accent{EVelocityShape::kAccent};
    // Four steps of 24 ticks make 96, so the notes on 0, 96 and 192 are raised. The hat on 100 is
    // close to a beat but not on it and stays at 60; the one at 120 would reach 140 and is held at
    // 127.
    accent.every = 4;
    accent.gridTicks = 24;
    accent.accent = 20;
    const std::vector<Case> cases = {
        {"set", hats, shape(set), with({64, 64, 64, 64, 64, 64, 64, 64, 64, 64}),
         "velocity 64: 10 notes changed"},
        {"scale to 150%, held at 127", hats, shape(scale), with({127, 127, 127, 127, 127, 120, 127, 127, 127, 120}),
         "velocity scaled to 150%: 10 notes changed"},
        {"linear ramp across rows, by time", hats, shape(ramp), with({20, 32, 44, 56, 68, 68, 80, 92, 104, 116}),
         "velocity ramp 20 to 116: 10 notes changed"},
        {"curved ramp", hats, shape(curved), with({20, 22, 26, 34, 44, 44, 58, 74, 94, 116}),
         "velocity ramp 20 to 116: 10 notes changed"},
        {"ramp per row: the snares from their first to their last", hats, shape(perRow),
         with({20, 34, 47, 61, 75, 20, 89, 102, 116, 116}), "velocity ramp 20 to 116: 10 notes changed"},
        {"accent on every 4th 1/16 (the beats)", Bars(1, {{0, 5, kHat, 60}, {24, 5, kHat, 60}, {96, 5, kHat, 120},
                                                           {100, 5, kHat, 60}, {192, 5, kHat, 60}}),
         [accent](CModel& m) { return CGrooveEdits::ShapeVelocity(m, kNothingSelected, accent); },
         {{0, 5, kHat, 80}, {24, 5, kHat, 60}, {96, 5, kHat, 127}, {100, 5, kHat, 60}, {192, 5, kHat, 80}},
         "accent every 4 × 1/16 by +20: 3 notes changed"},
        {"set to the velocity they have", Bars(1, {{0, 5, kHat, 64}}), shape(set), {},
         "velocity 64: 0 notes changed", true},
    };
    Check(cases);
}

// The same seed and settings give the same notes, on every library; offsets stay within
// their range, the pattern and 1..127; notes on a measure's first tick stay when asked.
TEST_F(GrooveTest, HumanizeAndRandomVelocityFollowTheirSeed)
{
    // Hats 48 ticks apart, loud on the beats: 20 ticks either way keep them in order.
    Notes row;
    // Velocities of 125 and 5 lie near the ends of the range, so a change of up to 40 would leave
    // 1..127 if it were not held. Two neighbours 48 apart stay at least 8 apart, so index i is the
    // same note before and after.
    for (std::uint32_t tick = 0; tick < 768; tick += 48)
        row.push_back({tick, 5, kHat, static_cast<std::uint8_t>(tick % 96 == 0 ? 125 : 5)});
    const CPattern start = Bars(2, row);
    // Puts the start pattern back before each run, so that runs with the same seed begin from the
    // same notes and not from the last result. The settings are ticks, velocity, seed and whether
    // measure starts stay.
    auto humanize = [&](CHumanizeSettings settings) {
        UsePattern(start);
        CGrooveEdits::Humanize(model, kNothingSelected, settings);
        return model.GetWorkingPattern().notes;
    };
    const Notes first = humanize({20, 40, 1234, true});
    EXPECT_EQ(humanize({20, 40, 1234, true}), first);
    EXPECT_NE(humanize({20, 40, 1235, true}), first);
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const Notes notes = humanize({20, 40, 99, keep});
        ASSERT_EQ(notes.size(), row.size());
        bool startsKept = true;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const int moved = int(notes[i].tick) - int(row[i].tick);
            const int louder = int(notes[i].velocity) - int(row[i].velocity);
            EXPECT_LE(std::abs(moved), 20);
            // Ticks are unsigned, so a note moved before the start without being held at 0 would
            // wrap to a huge number and fail here.
            EXPECT_LE(notes[i].tick, 767u);
            EXPECT_LE(std::abs(louder), 40);
            EXPECT_GE(notes[i].velocity, 1);
            EXPECT_LE(notes[i].velocity, 127);
            if (row[i].tick % 384 == 0)
                startsKept = startsKept && moved == 0;
        }
        // Two hats, on 0 and 384, decide this. Without keeping, at least one of them must move;
        // the fixed seed makes that the same on every run.
        EXPECT_EQ(startsKept, keep);
    }
    // A small part pinned whole: what seed 7 gives here must be what it gives everywhere.
    UsePattern(Bars(1, {{0, 5, kHat, 100}, {96, 5, kHat, 100}, {192, 5, kHat, 100}, {288, 5, kHat, 100}}));
    const CGrooveDone done = CGrooveEdits::Humanize(model, kNothingSelected, {10, 20, 7, true});
    EXPECT_EQ(done.tip, "humanize ±10 ticks, velocity ±20, seed 7: 4 notes changed");
    // Keeping measure starts holds the tick but not the velocity: the first hat stays on 0 and
    // still goes from 100 to 120. The others move by 3, -9 and 10 ticks.
    EXPECT_EQ(model.GetWorkingPattern().notes, (Notes{{0, 5, kHat, 120}, {99, 5, kHat, 95}, {183, 5, kHat, 115}, {298, 5, kHat, 106}}));

    CVelocitySettings random{EVelocityShape::kRandom};
    random.low = 90;
    random.high = 80;  // either way round
    random.seed = 3;
    UsePattern(start);
    CGrooveEdits::ShapeVelocity(model, kNothingSelected, random);
    const Notes once = model.GetWorkingPattern().notes;
    for (const Note& note : once) {
        EXPECT_GE(note.velocity, 80);
        EXPECT_LE(note.velocity, 90);
    }
    // Starts again from the same notes, so the second run must repeat the velocities of the first.
    UsePattern(start);
    CGrooveEdits::ShapeVelocity(model, kNothingSelected, random);
    EXPECT_EQ(model.GetWorkingPattern().notes, once);
}

TEST(GrooveRandom, MapsTheStandardGeneratorTheSameEverywhere)
{
    // The standard fixes mt19937's output (its 10000th from the default seed is 4123659995):
    // the whole range takes each output as it is.
    CGrooveRandom whole(5489);
    int last = 0;
    // With the whole range of int there is one value for each 32-bit output, so no output is
    // folded or skipped and the 10000th draw is the generator's 10000th.
    for (int i = 0; i < 10000; ++i)
        last = whole.Between(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // The lowest output maps to the lowest int, which shifts every value by 2^31. Flipping the top
    // bit takes the shift back: output 0 arrives as 0x80000000 and becomes 0 again.
    EXPECT_EQ(static_cast<std::uint32_t>(last) ^ 0x80000000u, 4123659995u);
    CGrooveRandom small(5489);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(small.Between(-3, 3));
    // Pins the step from generator output to a small range. The standard fixes mt19937 but leaves
    // the method of uniform_int_distribution to each library, so equal seeds alone would not
    // promise equal draws.
    EXPECT_EQ(draws, (std::vector<int>{-2, -3, -2, -2, -1, 3, -1, 2}));
}

TEST_F(GrooveTest, NudgeMovesBySteps_AndNotOutOfThePattern)
{
    // One note stands on the first tick and one on the last, 383, so nudging the whole pattern by
    // a single tick either way would push a note out.
    const CPattern edges = Bars(1, {{0, 5, kKick, 100}, {24, 5, kHat, 60}, {48, 5, kHat, 61}, {383, 5, kSnare, 90}});
    // Selected notes move together: the hat of 24 lands on 48 without replacing the next hat,
    // which has gone to 72. With just the first hat selected, the one on 48 stays put and is
    // replaced. Unlike quantize, which leaves out a note that falls outside, a nudge is refused
    // whole.
    const std::vector<Case> cases = {
        {"the hats a 1/16 later: the second lands on none", edges,
         [](CModel& m) { return CGrooveEdits::Nudge(m, Rows(0, 96, {kHat}), 24); },
         {{0, 5, kKick, 100}, {48, 5, kHat, 60}, {72, 5, kHat, 61}, {383, 5, kSnare, 90}},
         "nudge 1/16 later: 2 notes moved"},
        {"the hats a 1/16 earlier", edges, [](CModel& m) { return CGrooveEdits::Nudge(m, Rows(0, 96, {kHat}), -24); },
         {{0, 5, kKick, 100}, {0, 5, kHat, 60}, {24, 5, kHat, 61}, {383, 5, kSnare, 90}},
         "nudge 1/16 earlier: 2 notes moved"},
        {"one tick later onto the next hat: the moved one stays", edges,
         [](CModel& m) { return CGrooveEdits::Nudge(m, Rows(24, 48, {kHat}), 24); },
         {{0, 5, kKick, 100}, {48, 5, kHat, 60}, {383, 5, kSnare, 90}},
         "nudge 1/16 later: 1 note moved; 1 replaced at the same place"},
        {"a tick earlier at the start: nothing moves", edges,
         [](CModel& m) { return CGrooveEdits::Nudge(m, kNothingSelected, -1); }, {},
         "nudge 1 tick earlier: a note would leave the pattern, nothing moved", true},
        {"a tick later at the end: nothing moves", edges,
         [](CModel& m) { return CGrooveEdits::Nudge(m, kNothingSelected, 1); }, {},
         "nudge 1 tick later: a note would leave the pattern, nothing moved", true},
        {"a tick later, short of the end", edges,
         [](CModel& m) { return CGrooveEdits::Nudge(m, Rows(0, 96, {kKick, kHat}), 1); },
         {{1, 5, kKick, 100}, {25, 5, kHat, 60}, {49, 5, kHat, 61}, {383, 5, kSnare, 90}},
         "nudge 1 tick later: 3 notes moved"},
    };
    Check(cases);
}

TEST_F(GrooveTest, RollsAndFlamsAddNotesWithinTheLimit)
{
    const CPattern snares = Bars(1, {{0, 5, kSnare, 100}, {4, 5, kKick, 100}, {96, 5, kSnare, 100}, {192, 5, kSnare, 50}});
    // 4,993 notes: two snares and others from tick 300.
    CPattern full = Bars(4, {});
    // Fills up to 4,991 notes, eight to a tick from 300 on, in rows 40 to 47. The snare row 38 is
    // not among them, so selecting snares takes just the two added next.
    for (std::uint32_t i = 0; full.notes.size() < CPattern::MaxNotes - 8; ++i)
        full.notes.push_back({i / 8 + 300, 0, static_cast<std::uint8_t>(40 + i % 8), 64});
    // Placed in front because their ticks lie before 300; these notes are added after Bars has
    // sorted, so they must go in already in order.
    full.notes.insert(full.notes.begin(), {{0, 5, kSnare, 100}, {96, 5, kSnare, 100}});
    // A roll is hits, length in ticks and velocity change, with length 0 for up to the row's next
    // note. Four hits over 24 ticks are 6 apart, and -30 spread over three steps gives 100, 90,
    // 80, 70. From 0 to the snare on 96, three hits are 32 apart, and the kick on 4, in another
    // row, does not shorten them. For the limit, two rolls of 4 add 6 notes to 4,993 and just fit;
    // two of 5 add 8 and are refused.
    const std::vector<Case> cases = {
        {"four hits over a 1/16, down by 30", snares,
         [](CModel& m) { return CGrooveEdits::Roll(m, Rows(90, 100, {kSnare}), {4, 24, -30}); },
         {{0, 5, kSnare, 100}, {4, 5, kKick, 100}, {96, 5, kSnare, 100}, {102, 5, kSnare, 90}, {108, 5, kSnare, 80},
          {114, 5, kSnare, 70}, {192, 5, kSnare, 50}},
         "roll of 4 hits over 1/16: 1 note became 4 hits"},
        {"three hits up to the row's next note, up by 100 and held at 127", snares,
         [](CModel& m) { return CGrooveEdits::Roll(m, Rows(0, 96, {kSnare}), {3, 0, 100}); },
         {{0, 5, kSnare, 100}, {4, 5, kKick, 100}, {32, 5, kSnare, 127}, {64, 5, kSnare, 127}, {96, 5, kSnare, 100},
          {192, 5, kSnare, 50}},
         "roll of 3 hits over to the next note: 1 note became 3 hits"},
        {"the last note's roll goes to the pattern's end", snares,
         [](CModel& m) { return CGrooveEdits::Roll(m, Rows(192, 384, {kSnare}), {2, 0, 0}); },
         {{0, 5, kSnare, 100}, {4, 5, kKick, 100}, {96, 5, kSnare, 100}, {192, 5, kSnare, 50}, {288, 5, kSnare, 50}},
         "roll of 2 hits over to the next note: 1 note became 2 hits"},
        {"flams 6 ticks before at 60%; the one before the start is left out", snares,
         [](CModel& m) { return CGrooveEdits::Flam(m, Rows(0, 384, {kSnare}), {6, 60}); },
         {{0, 5, kSnare, 100}, {4, 5, kKick, 100}, {90, 5, kSnare, 60}, {96, 5, kSnare, 100}, {186, 5, kSnare, 30},
          {192, 5, kSnare, 50}},
         "flam 6 ticks before at 60%: 2 grace notes added; 1 outside the pattern left out"},
        {"rolls that reach 4,999 notes", full,
         [](CModel& m) { return CGrooveEdits::Roll(m, Rows(0, 100, {kSnare}), {4, 24, 0}); },
         [&] {
             // Swaps the two snares for their eight hits, all before tick 300, so the rest of the
             // list keeps its place.
             Notes notes = full.notes;
             notes.erase(notes.begin(), notes.begin() + 2);
             notes.insert(notes.begin(), {{0, 5, kSnare, 100}, {6, 5, kSnare, 100}, {12, 5, kSnare, 100},
                                          {18, 5, kSnare, 100}, {96, 5, kSnare, 100}, {102, 5, kSnare, 100},
                                          {108, 5, kSnare, 100}, {114, 5, kSnare, 100}});
             return notes;
         }(),
         "roll of 4 hits over 1/16: 2 notes became 8 hits"},
        {"rolls that would pass 4,999 notes", full,
         [](CModel& m) { return CGrooveEdits::Roll(m, Rows(0, 100, {kSnare}), {5, 24, 0}); }, {},
         "", true, "Too many drum sounds."},
        {"flams that would pass 4,999 notes", full,
         [](CModel& m) { return CGrooveEdits::Flam(m, kNothingSelected, {6, 60}); }, {},
         "", true, "Too many drum sounds."},
    };
    Check(cases);
}

// The dialogs open on the values used last: kept in the settings file, each read back within
// its range, a grid only from the grids offered.
TEST(GrooveSettings, AreKeptAndReadBackWithinTheirRanges)
{
    Platform::CMemorySettings memory;
    // While this scope lives, settings are loaded from and saved to `memory`. It is declared after
    // `memory`, so it ends first.
    Platform::CSettingsScope scope{memory};
    const CGrooveSettings fresh = LoadGrooveSettings();
    EXPECT_EQ(fresh.swing.amount, 58);
    EXPECT_EQ(fresh.swing.gridTicks, 24) << "1/16 until changed";
    CGrooveSettings s;
    s.swing = {66, 48};
    s.quantize = {32, 40, 62};
    s.humanize = {12, 30, 424242, false};
    s.velocity.curved = true;
    s.velocity.seed = 77;
    s.roll = {6, 0, -40};
    s.flam = {9, 45};
    SaveGrooveSettings(s);
    const CGrooveSettings read = LoadGrooveSettings();
    EXPECT_EQ(read.swing.amount, 66);
    EXPECT_EQ(read.swing.gridTicks, 48);
    EXPECT_EQ(read.quantize.gridTicks, 32);
    EXPECT_EQ(read.quantize.strength, 40);
    EXPECT_EQ(read.quantize.swing, 62);
    EXPECT_EQ(read.humanize.seed, 424242u);
    EXPECT_FALSE(read.humanize.keepMeasureStarts);
    EXPECT_TRUE(read.velocity.curved);
    EXPECT_EQ(read.velocity.seed, 77u);
    EXPECT_EQ(read.roll.gridTicks, 0) << "up to the row's next note";
    EXPECT_EQ(read.roll.ramp, -40);
    EXPECT_EQ(read.flam.ticks, 9);
    // Written straight to the profile, past SaveGrooveSettings, to put values there that the
    // dialogs' ranges do not allow. Reading then has to hold them: 99 comes back as 75, a grid of
    // 25 as 24, and -3 hits as 2.
    GT::WriteProfileInt("Groove", "SwingAmount", 99);
    GT::WriteProfileInt("Groove", "QuantizeGrid", 25);
    GT::WriteProfileInt("Groove", "RollHits", -3);
    const CGrooveSettings edited = LoadGrooveSettings();
    EXPECT_EQ(edited.swing.amount, 75);
    EXPECT_EQ(edited.quantize.gridTicks, 24);
    EXPECT_EQ(edited.roll.hits, 2);
}

TEST(GrooveSelection, TakesTheSelectionWithinThePatternOrTheWholePattern)
{
    const CPattern pattern = Bars(2, {});
    const CNoteSelection whole = GrooveSelection(pattern, kNothingSelected);
    EXPECT_TRUE(whole.everyNote);
    EXPECT_EQ(whole.startTick, 0u);
    EXPECT_EQ(whole.endTick, 768u);
    // The end is pulled in from 2000 to the pattern's 768 ticks, while the start and the selected
    // row stay as given.
    const CNoteSelection past = GrooveSelection(pattern, Rows(700, 2000, {kHat}));
    EXPECT_EQ(past.startTick, 700u);
    EXPECT_EQ(past.endTick, 768u);
    EXPECT_EQ(past.notes, std::vector<std::uint8_t>{kHat});
}

} // namespace
