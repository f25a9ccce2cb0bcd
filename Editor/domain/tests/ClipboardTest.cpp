// The clipboard's edits of the working pattern and arrangement: each compared
// with the notes or steps it should leave, each one step of Undo that gives back
// the copy before it as the bytes its file would hold, each refusal as the result
// the edit gives (the model tells the user nothing; no desktop clipboard is
// involved: the edits take and give its bytes); and the program's own clipboard
// form read back whole or not at all.
#include "Editor/domain/model/ClipboardEdits.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "Editor/domain/tests/WorkingCopies.h"

#include <algorithm>
#include <functional>

namespace {

using Note = CPattern::CNote;
using Notes = std::vector<Note>;
using Step = CArrange::CMap;
using A = CBufferAccessor;
using WorkingCopiesTest::ArrangeBytes;
using WorkingCopiesTest::PatternBytes;

// These numbers also stand as literals in expected texts, such as the "36" at the start of the
// copied text in PastePatternTakesNameBeatLengthAndNotes. The limit tests rely on them too: their
// filler notes use numbers 24 to 30, so a pasted kick or snare adds a note there and replaces
// none.
constexpr std::uint8_t kKick = 36;
constexpr std::uint8_t kSnare = 38;
constexpr std::uint8_t kHat = 42;

// Two measures of 4/4: kick and snare on the beats, a hat on every eighth of the first measure.
CPattern Groove(int timeSignature = 19, int length = 2)
{
    // The eleven notes are the same for whatever beat and length are asked for. Time signature 19
    // has measures of 384 ticks and 18 has measures of 288, so Groove(19, 1) ends at 384 with
    // three notes past its end, and Groove(18, 2) ends at 576 with the snare at 672 past it.
    // Several tests count on those notes.
    CPattern pattern;
    pattern.SetName("Groove");
    pattern.timeSignature = timeSignature;
    pattern.length = length;
    // The fields are tick, length, note number and velocity. No two velocities are alike, so an
    // expected list shows which note was copied to where. Notes of one tick have a fixed order as
    // well, because the tests compare the lists element by element.
    pattern.notes = {{0, 10, kKick, 100},   {0, 10, kHat, 60},     {48, 10, kHat, 61},   {96, 10, kSnare, 90},
                     {96, 10, kHat, 62},    {144, 10, kHat, 63},   {192, 10, kKick, 101}, {288, 10, kSnare, 91},
                     {384, 10, kKick, 102}, {480, 10, kSnare, 92}, {672, 10, kSnare, 93}};
    return pattern;
}

CNoteSelection Rows(std::uint32_t start, std::uint32_t end, std::vector<std::uint8_t> notes)
{
    // The end tick is exclusive: Rows(0, 192, {kKick}) takes the kick at 0 and not the one at 192.
    // The other fields keep their defaults, so the listed note numbers decide which rows are
    // taken.
    CNoteSelection selection;
    selection.startTick = start;
    selection.endTick = end;
    selection.notes = std::move(notes);
    return selection;
}

// Fixture for edits of the working copies. `held` plays the clipboard: a copy or cut goes in
// through Took(), a clip built by hand through Hold(), and a paste reads it back through Held().
// It lives as long as one test, so a later case of a table still finds what an earlier one left.
class ClipboardTest : public CModelFixture {
protected:
    void SetUp() override
    {
        CModelFixture::SetUp();
        // Steps of bank 1 refer to the song's own patterns, and edits that add such steps are
        // refused with kNoSong while the song has no name. The name set here lets the step tests
        // use them; two cases clear it for a moment.
        model.GetSong().info.SetName("Song1");
    }

    void UsePattern(const CPattern& pattern)
    {
        // The whole working pattern is replaced, name, beat, length and notes. Tests read the
        // history count and the bytes to compare after this call, so nothing it does to the
        // history enters their checks.
        CModel::CPatternModifier scope(model);
        *scope.Edit() = pattern;
        CBufferAccessor& v = CBufferAccessor::GetInstance();
        // The LENGTH and time signature fields are set along with the pattern. A field left over
        // from the case before would make the later check that LENGTH follows the edit pass or
        // fail for the wrong reason.
        SetBufferValue(v.GetPatternLength(), pattern.length);
        SetBufferValue(v.GetPatternTimeSig(), pattern.timeSignature);
    }
    void UseSteps(std::vector<Step> steps)
    {
        CModel::CArrangeModifier scope(model);
        scope.Edit()->steps = std::move(steps);
        // Renumber() comes after the new steps are in place, since it works on the list as it then
        // stands and S() fills in nothing but bank, pattern, tempo and measure count.
        scope.Edit()->Renumber();
    }
    static Step S(int bank, int number, int tempo, int measures)
    {
        // Tempo is in tenths, so 1200 is 120.0, and the pattern number counts from zero, so bank
        // 0, pattern 1 is written as P002. Bank 1 means a pattern of the song. The casts narrow
        // without a check, so callers must pass values that fit.
        Step step;
        step.bank = static_cast<std::uint8_t>(bank);
        step.pattern = static_cast<std::uint16_t>(number);
        step.tempo = static_cast<std::uint16_t>(tempo);
        step.measureCount = measures;
        return step;
    }
    // The steps as (bank, pattern, tempo, measures), the closing one last.
    std::vector<std::array<int, 4>> Steps() const
    {
        std::vector<std::array<int, 4>> steps;
        for (const Step& s : model.GetWorkingArrange().steps)
            steps.push_back({s.bank, s.pattern, s.tempo, s.measureCount});
        return steps;
    }

    // What the clipboard holds for the next paste: the last copy's forms, or a clip put there.
    bool Took(CClipboardForms forms)
    {
        // The result is stored even when it is empty, so a refused copy also clears what an
        // earlier case left; a following paste cannot succeed with an old clip. The test for
        // emptiness then reads `held`, because `forms` has been moved from.
        held = std::move(forms);
        return !held.IsEmpty();
    }
    // Puts a clip on the clipboard without going through the model, so that a case can paste notes
    // the working pattern does not have, such as a measure of 4/4 into a pattern of 3/4.
    void Hold(const CNoteClip& clip) { held = FormsOf(clip); }
    void Hold(const CStepClip& clip) { held = FormsOf(clip); }
    // An empty clipboard becomes no value at all, not an empty string. The edits tell the two
    // kinds apart: no value gives kEmptyClipboard, while bytes that cannot be read as a fitting
    // clip give kForeignClip.
    CClipboardBytes Held() const { return held.IsEmpty() ? CClipboardBytes{} : CClipboardBytes{held.data}; }

    CClipboardForms held;
};

// All the cases go through the one loop below, which undoes once and expects the starting bytes. A
// case may therefore make several edits and checks of its own, but must leave exactly one step of
// Undo behind.
TEST_F(ClipboardTest, EachPatternEditLeavesItsNotesAndUndoGivesBackTheBytesBefore)
{
    struct Case {
        const char* edit;
        CPattern start;
        std::function<void(ClipboardTest&)> run;
        // Order counts in this list. Where a pasted note lands on a tick that has other notes, it
        // is expected after those that stay: the hat pasted at 672 follows the snare there.
        Notes notes;
        int length;
    };
    // Each case runs on the working pattern `start`; a copy first takes what the case pastes.
    const Case cases[] = {
        {"kick and snare of beat 1 and 2 pasted at beat 1 of measure 2, the snare there replaced", Groove(),
         [this](ClipboardTest&) {
             // The span 0 to 192 holds the kick at 0 and the snare at 96. Pasted at 384 they land
             // on 384 and 480, where a kick of velocity 102 and a snare of 92 give way to 100 and
             // 90. The snare at 672 is not touched.
             ASSERT_TRUE(Took(CClipboardEdits::CopyNotes(model, Rows(0, 192, {kKick, kSnare}))));
             const CNotePaste paste = CClipboardEdits::PasteNotes(model, Held(), 384);
             EXPECT_EQ(paste.pasted, 2u);
             EXPECT_EQ(paste.LeftOut(), 0u);
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 100},
          {480, 10, kSnare, 90}, {672, 10, kSnare, 93}},
         2},
        {"a paste near the end leaves out what falls past it", Groove(),
         [this](ClipboardTest&) {
             // The hats at 0, 48, 96 and 144 would land on 672, 720, 768 and 816. The pattern ends
             // at 768, and a note on the end tick is already outside, so two are pasted and two
             // counted.
             ASSERT_TRUE(Took(CClipboardEdits::CopyNotes(model, Rows(0, 192, {kHat}))));
             EXPECT_EQ(CClipboardEdits::PasteNotes(model, Held(), 672).pastEnd, 2u);
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}, {672, 10, kHat, 60}, {720, 10, kHat, 61}},
         2},
        {"cut of the hats", Groove(),
         [this](ClipboardTest&) {
             // A cut has two effects to check: the held clip must contain the four hats of measure
             // 1, and the expected notes must lack them.
             ASSERT_TRUE(Took(CClipboardEdits::CutNotes(model, Rows(0, 384, {kHat}))));
             EXPECT_EQ(ParseClip(held.data).notes->notes.size(), 4u);
         },
         {{0, 10, kKick, 100}, {96, 10, kSnare, 90}, {192, 10, kKick, 101}, {288, 10, kSnare, 91},
          {384, 10, kKick, 102}, {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2},
        {"measure 1 of 4/4 into a pattern of 3/4: its last beat falls out, the rest lands in the same measure",
         CPattern([] {
             CPattern p = Groove(18, 2);
             // This kick at 300 lies inside the measure the paste goes to, yet on a tick no pasted
             // kick takes (those land on 288 and 480). It must survive, which shows that a paste
             // replaces by tick and number and does not clear the measure.
             p.notes = {{300, 10, kKick, 50}};
             return p;
         }()),
         [this](ClipboardTest&) {
             // The clip comes from a separate 4/4 groove through the free CopyNotes(), because the
             // working pattern in this case is in 3/4.
             const CNoteClip clip = CopyNotes(Groove(), SelectMeasures(Groove(), 0, 1));
             Hold(clip);
             // A clip of whole measures goes to the start of the measure that contains the tick,
             // so 300 means 288 here. The kick at 192 lands on 480, but the snare at 288 of its
             // measure has no place in a measure of 288 ticks.
             EXPECT_EQ(CClipboardEdits::PasteNotes(model, Held(), 300).pastMeasure, 1u) << "the snare at 288";
         },
         {{288, 10, kKick, 100}, {288, 10, kHat, 60}, {300, 10, kKick, 50}, {336, 10, kHat, 61},
          {384, 10, kSnare, 90}, {384, 10, kHat, 62}, {432, 10, kHat, 63}, {480, 10, kKick, 101}},
         2},
        {"measures 1 and 2 of 4/4 pasted at measure 2 of three measures of 3/4: each in a measure of its own",
         CPattern([] {
             CPattern p = Groove(18, 3);
             p.notes.clear();
             return p;
         }()),
         [this](ClipboardTest&) {
             Hold(CopyNotes(Groove(), SelectMeasures(Groove(), 0, 2)));
             // Measures are matched one to one, not shifted by a fixed number of ticks. The clip's
             // second measure starts at 384 and goes to the pattern's third at 576, so the snare
             // at 480, 96 ticks into its measure, lands on 672. A plain shift by 288 would have
             // put it on 768.
             const CNotePaste paste = CClipboardEdits::PasteNotes(model, Held(), 300);
             EXPECT_EQ(paste.pastMeasure, 2u) << "the snares at 288 and 672";
             EXPECT_EQ(paste.pastEnd, 0u);
         },
         {{288, 10, kKick, 100}, {288, 10, kHat, 60}, {336, 10, kHat, 61}, {384, 10, kSnare, 90},
          {384, 10, kHat, 62}, {432, 10, kHat, 63}, {480, 10, kKick, 101}, {576, 10, kKick, 102},
          {672, 10, kSnare, 92}},
         3},
        {"measure 2 duplicated three times: the pattern grows to five measures", Groove(),
         [this](ClipboardTest&) {
             CNoteSelection selection = SelectMeasures(model.GetWorkingPattern(), 1, 1);
             // Joins the three duplicates into one step of Undo. Without it the single Undo of the
             // loop would take back just the last copy. It closes when the lambda returns, before
             // the loop makes its checks.
             CModel::CUserAction oneStep(model);
             for (int i = 0; i < 3; ++i) {
                 CNoteSelection copy;
                 EXPECT_EQ(CClipboardEdits::DuplicateNotes(model, selection, copy).result, EClipEdit::kDone);
                 // The next round duplicates the copy just made, so the copies start at 768, 1152
                 // and 1536 and the length goes from 2 to 3, 4 and 5. With the first selection
                 // kept, each round would write to measure 3 again.
                 selection = copy;
             }
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}, {768, 10, kKick, 102}, {864, 10, kSnare, 92},
          {1056, 10, kSnare, 93}, {1152, 10, kKick, 102}, {1248, 10, kSnare, 92}, {1440, 10, kSnare, 93},
          {1536, 10, kKick, 102}, {1632, 10, kSnare, 92}, {1824, 10, kSnare, 93}},
         5},
        {"a rectangle duplicated over the notes after it, in its rows only", Groove(),
         [this](ClipboardTest&) {
             CNoteSelection copy;
             // The kick at 0 and the hats at 0 and 48 go to 96, 96 and 144, replacing the hats of
             // velocity 62 and 63. The snare at 96 stays because its row is not selected. The
             // selection given back has the same width and starts where the source ended.
             CClipboardEdits::DuplicateNotes(model, Rows(0, 96, {kKick, kHat}), copy);
             EXPECT_EQ(copy.startTick, 96u);
             EXPECT_EQ(copy.endTick, 192u);
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kKick, 100},
          {96, 10, kHat, 60}, {144, 10, kHat, 61}, {192, 10, kKick, 101}, {288, 10, kSnare, 91},
          {384, 10, kKick, 102}, {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2},
        {"two measures inserted before measure 2", Groove(),
         [this](ClipboardTest&) { EXPECT_EQ(CClipboardEdits::InsertMeasures(model, 1, 2), EClipEdit::kDone); },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {1152, 10, kKick, 102},
          {1248, 10, kSnare, 92}, {1440, 10, kSnare, 93}},
         4},
        {"measure 1 deleted: measure 2 moves back", Groove(),
         [this](ClipboardTest&) { EXPECT_EQ(CClipboardEdits::DeleteMeasures(model, 0, 1), EClipEdit::kDone); },
         {{0, 10, kKick, 102}, {96, 10, kSnare, 92}, {288, 10, kSnare, 93}}, 1},
        {"every measure deleted: one empty measure stays", Groove(),
         [this](ClipboardTest&) { CClipboardEdits::DeleteMeasures(model, 0, 2); }, {}, 1},
        {"the velocity of a selection set, and changed within 1..127", Groove(),
         [this](ClipboardTest&) {
             EXPECT_TRUE(CClipboardEdits::SetVelocity(model, Rows(0, 192, {kKick, kSnare}), 120));
             CClipboardEdits::ChangeVelocity(model, Rows(0, 384, {kKick, kSnare}), 10);
             // Takes back the raise by 10 and leaves the set velocity as the one step the loop
             // will undo. The kick at 192 shows it: the raise covered it and the setting did not,
             // and it is expected at 101 again, not 111.
             model.Undo();
         },
         {{0, 10, kKick, 120}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 120}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2},
        {"a velocity lowered past 1 stops at 1", Groove(),
         [this](ClipboardTest&) { CClipboardEdits::ChangeVelocity(model, Rows(0, 96, {kKick, kHat}), -70); },
         {{0, 10, kKick, 30}, {0, 10, kHat, 1}, {48, 10, kHat, 1}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UsePattern(c.start);
        // Clears messages recorded while the case was set up, so that TakeShown() below reports
        // those of the edit alone.
        box.shown.clear();
        const std::string before = PatternBytes(model.GetWorkingPattern());
        // A failed ASSERT inside the lambda leaves the lambda and not the test, so the checks
        // below still run for that case and may report further failures that follow from the
        // first.
        c.run(*this);
        EXPECT_EQ(model.GetWorkingPattern().notes, c.notes);
        EXPECT_EQ(model.GetWorkingPattern().length, c.length);
        EXPECT_EQ(Number(&A::GetPatternLength), c.length) << "the LENGTH field follows";
        EXPECT_EQ(TakeShown(), "") << "the model tells the user nothing";
        ASSERT_TRUE(model.Undo());
        // Comparing inside EXPECT_TRUE keeps a failure readable: it prints the message and not two
        // long runs of binary data.
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before) << "one Undo gives the pattern before";
    }
}

// A selection made before the pattern shrank (four measures selected, then LENGTH 1) holds
// only what the pattern still has: every edit of it acts on the first measure alone, and
// the notes past the pattern's end (kept, unseen, in case LENGTH grows again) stay as
// they are.
TEST_F(ClipboardTest, EveryEditOfASelectionActsOnThePartThePatternHas)
{
    CPattern shrunk = Groove(19, 1); // measure 2's three notes lie past the end
    const Notes hidden = {{384, 10, kKick, 102}, {480, 10, kSnare, 92}, {672, 10, kSnare, 93}};
    // Made from the two-measure groove and not from `shrunk`, so that it reaches past tick 384,
    // where the shrunk pattern ends.
    const CNoteSelection fourMeasures = SelectMeasures(Groove(), 0, 4);
    // Gives the eight notes of measure 1. A velocity of 0 means leave them as they are, and a
    // positive one is put on all of them.
    const auto measureOne = [](int velocity) {
        Notes notes = {{0, 10, kKick, 100},  {0, 10, kHat, 60},    {48, 10, kHat, 61},   {96, 10, kSnare, 90},
                       {96, 10, kHat, 62},   {144, 10, kHat, 63},  {192, 10, kKick, 101}, {288, 10, kSnare, 91}};
        for (Note& note : notes)
            note.velocity = static_cast<std::uint8_t>(velocity > 0 ? velocity : note.velocity);
        return notes;
    };
    // Takes the first list by value, since it is the one that grows. Both lists are in tick order
    // and the second starts later, so the sum is in tick order too.
    const auto plus = [](Notes a, const Notes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* edit;
        std::function<void(ClipboardTest&)> run;
        Notes notes; // none: the pattern as it was
        int length;
    };
    const Case cases[] = {
        {"copy: one measure, the whole pattern",
         [&](ClipboardTest&) {
             ASSERT_TRUE(Took(CClipboardEdits::CopyNotes(model, fourMeasures)));
             const CParsedClip clip = ParseClip(held.data);
             // Must stop the case here when no notes were read, because the lines below
             // dereference the optional.
             ASSERT_TRUE(clip.notes);
             EXPECT_EQ(clip.notes->notes, measureOne(0));
             EXPECT_EQ(clip.notes->measures, 1);
             EXPECT_EQ(clip.notes->spanTicks, 384u);
             // The selection spans more than the pattern, but after being cut to 384 ticks it
             // covers a pattern of one measure completely, so the clip counts as a whole pattern.
             EXPECT_TRUE(clip.notes->wholePattern);
         },
         {}, 1},
        {"delete", [&](ClipboardTest&) { EXPECT_TRUE(CClipboardEdits::DeleteNotes(model, fourMeasures)); }, hidden, 1},
        {"duplicate: the copy is measure 2, LENGTH 2",
         [&](ClipboardTest&) {
             CNoteSelection copy;
             EXPECT_EQ(CClipboardEdits::DuplicateNotes(model, fourMeasures, copy).result, EClipEdit::kDone);
             EXPECT_EQ(copy.startTick, 384u);
             EXPECT_EQ(copy.endTick, 768u);
         },
         [&] {
             // None of the hidden notes shows up in the grown pattern. The kick at 384 and the
             // snares at 480 and 672 each share tick and number with a copied note (0, 96 and 288
             // moved by 384), so the copies take their places and sixteen notes remain.
             Notes notes = measureOne(0);
             for (Note note : measureOne(0)) {
                 note.tick += 384;
                 notes.push_back(note);
             }
             return notes;
         }(),
         2},
        {"velocity set", [&](ClipboardTest&) { EXPECT_TRUE(CClipboardEdits::SetVelocity(model, fourMeasures, 7)); },
         plus(measureOne(7), hidden), 1},
        {"velocity changed",
         [&](ClipboardTest&) {
             // The velocities of measure 1 run from 60 to 101, so taking 127 away would bring
             // every one below zero; they stop at 1. The hidden notes keep 102, 92 and 93, being
             // outside the part the pattern has.
             EXPECT_TRUE(CClipboardEdits::ChangeVelocity(model, fourMeasures, -127));
         },
         plus(measureOne(1), hidden), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UsePattern(shrunk);
        const std::string before = PatternBytes(model.GetWorkingPattern());
        c.run(*this);
        // Sorts by tick before comparing, so it does not matter where notes of different ticks
        // stand in the list. The sort is stable, so the order of notes sharing a tick still
        // counts.
        const auto byTick = [](Notes notes) {
            std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.tick < b.tick; });
            return notes;
        };
        EXPECT_EQ(byTick(model.GetWorkingPattern().notes), byTick(c.notes.empty() ? shrunk.notes : c.notes));
        EXPECT_EQ(model.GetWorkingPattern().length, c.length);
        // The copy is the case without expected notes. It changes nothing and so has no step of
        // its own to undo.
        if (c.notes.empty())
            continue;
        ASSERT_TRUE(model.Undo());
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
    }

    // Nothing of a selection wholly past the end is copied, and nothing is done with it.
    UsePattern(shrunk);
    const std::size_t steps = model.GetHistory().CountSteps();
    // Starts at tick 384, exactly where the one-measure pattern ends, and covers the three hidden
    // notes. An edit that looked at the note list without first cutting the selection to the
    // pattern would find them and act.
    const CNoteSelection pastTheEnd = SelectMeasures(Groove(), 1, 3);
    EXPECT_FALSE(Took(CClipboardEdits::CopyNotes(model, pastTheEnd)));
    EXPECT_FALSE(CClipboardEdits::DeleteNotes(model, pastTheEnd));
    CNoteSelection copy;
    EXPECT_EQ(CClipboardEdits::DuplicateNotes(model, pastTheEnd, copy).result, EClipEdit::kNothing);
    EXPECT_FALSE(CClipboardEdits::SetVelocity(model, pastTheEnd, 7));
    // One count, taken before the four calls, covers them together: a refused edit must not leave
    // even an empty step in the history.
    EXPECT_EQ(model.GetHistory().CountSteps(), steps);
    EXPECT_EQ(model.GetWorkingPattern().length, 1);
}

// Checks the cutting rule by itself, without a model: the end tick is brought back to the
// pattern's length, and a selection that starts on or after that length becomes empty.
TEST(ClipSelection, FitSelectionToPatternCutsWhatThePatternDoesNotHave)
{
    struct Case {
        const char* what;
        int timeSignature, length;
        CNoteSelection selection;
        std::uint32_t start, end; // end 0: empty
    };
    const Case cases[] = {
        {"within", 19, 2, Rows(96, 480, {kKick}), 96, 480},
        {"to the end exactly", 19, 2, SelectMeasures(Groove(), 0, 2), 0, 768},
        {"four measures of a pattern of one", 19, 1, SelectMeasures(Groove(), 0, 4), 0, 384},
        {"a rectangle over the end", 18, 2, Rows(480, 700, {kSnare}), 480, 576},
        {"wholly past the end", 19, 1, Rows(384, 480, {kKick}), 0, 0},
        {"starting at the end", 18, 1, SelectMeasures(Groove(18, 1), 1, 1), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pattern's end is its length times the ticks of a measure. Two measures of 3/4 end at
        // 576, so a rectangle from 480 to 700 becomes 480 to 576; one measure of 4/4 ends at 384,
        // so a rectangle starting there has nothing left.
        const CNoteSelection fitted = FitSelectionToPattern(Groove(c.timeSignature, c.length), c.selection);
        if (c.end == 0) {
            EXPECT_TRUE(fitted.IsEmpty());
            continue;
        }
        EXPECT_EQ(fitted.startTick, c.start);
        EXPECT_EQ(fitted.endTick, c.end);
        // Cutting changes the ticks and nothing else: the chosen rows and the flag for every note
        // must come through as they were.
        EXPECT_EQ(fitted.notes, c.selection.notes);
        EXPECT_EQ(fitted.everyNote, c.selection.everyNote);
    }
}

// A paste counts the notes it left out, past the end of their measure (measures of 4/4
// into 3/4) and past the end of the pattern; the tip's text names each.
TEST_F(ClipboardTest, APasteSaysWhyItLeftNotesOut)
{
    struct Case {
        const char* what;
        CPattern target;
        CNoteClip clip;
        std::uint32_t at;
        std::size_t pastMeasure, pastEnd;
        const char* english;
        const char* japanese;
    };
    const CNoteClip measureOne = CopyNotes(Groove(), SelectMeasures(Groove(), 0, 1));
    const Case cases[] = {
        {"a measure of 4/4 at measure 2 of eight of 3/4", Groove(18, 8), measureOne, 288, 1, 0,
         "1 note(s) past the end of their measure were left out.",
         "小節の終わりを越える 1 個の音は貼り付けませんでした。"},
        {"hats at the last beat", Groove(), CopyNotes(Groove(), Rows(0, 192, {kHat})), 672, 0, 2,
         "2 note(s) past the end of the pattern were left out.",
         "パターンの終わりを越える 2 個の音は貼り付けませんでした。"},
        {"two measures of 4/4 at the last of two of 3/4", Groove(18, 2),
         CopyNotes(Groove(), SelectMeasures(Groove(), 0, 2)), 288, 2, 2,
         "2 note(s) past the end of their measure and 2 past the end of the pattern were left out.",
         "小節の終わりを越える 2 個の音とパターンの終わりを越える 2 個の音は貼り付けませんでした。"},
        {"all of it lands", Groove(18, 8), CopyNotes(Groove(), Rows(0, 96, {kKick})), 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // PasteNotes() changes the pattern it is given, so it works on a copy; the table's entries
        // are const. The model is not involved.
        CPattern pattern = c.target;
        const CNotePaste paste = PasteNotes(pattern, c.clip, c.at);
        // A note left out is counted once, and the end of its measure goes first. With two
        // measures of 4/4 pasted at the second of two of 3/4, both snares at 288 of their measure
        // count as past the measure, though the second one's measure is also past the pattern. The
        // kick at 384 and the snare at 480 count as past the end.
        EXPECT_EQ(paste.pastMeasure, c.pastMeasure);
        EXPECT_EQ(paste.pastEnd, c.pastEnd);
        EXPECT_EQ(PasteLeftOutText(paste.pastMeasure, paste.pastEnd), c.english);
        environment.SetLanguage(GT::CLanguageStringTable::kJapanese);
        EXPECT_EQ(PasteLeftOutText(paste.pastMeasure, paste.pastEnd), c.japanese);
        // The English text is checked first in each round, so the language has to be back to
        // English before the next one.
        environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
    }
}

// Each refusal of a pattern edit is its result: past the note limit, past the longest
// pattern, nothing of the program's own on the clipboard, or not what the command takes.
// The pattern and its history stay as they were, and the model shows no message.
TEST_F(ClipboardTest, EditsPastTheLimitsChangeNothingAndSayWhy)
{
    CPattern full = Groove();
    full.notes.clear();
    // Fills one note number over all 768 ticks, then the next, up to number 30. No tick and number
    // occur twice, and none of the numbers is the kick's or the snare's. The 4,998 notes plus the
    // two pasted make 5,000, one past the limit, with no replacement to bring the sum down.
    for (std::uint32_t i = 0; i < CPattern::MaxNotes - 1; ++i)
        full.notes.push_back({i % 768, 0, static_cast<std::uint8_t>(24 + i / 768), 64});
    // Has just the groove's eleven notes, so a refusal here can come from the length and not from
    // the number of notes.
    CPattern longest = Groove(19, CPattern::MaxMeasures);
    const CClipboardBytes twoNotes = FormatClip(CopyNotes(Groove(), Rows(0, 192, {kKick, kSnare})));
    const CClipboardBytes stepBytes = FormatClip(CStepClip{{S(0, 1, 1200, 2)}});
    // One byte less than a well-formed clip. The last note is then incomplete, and the paste must
    // refuse the clip whole instead of taking the first note.
    const CClipboardBytes cutShort = twoNotes->substr(0, twoNotes->size() - 1);
    const auto paste = [this](const CClipboardBytes& bytes) {
        // Captures the bytes by value. The outer lambda has them by reference, and for an argument
        // such as std::nullopt that is a temporary, gone long before the loop runs the case.
        return [this, bytes](ClipboardTest&) { return CClipboardEdits::PasteNotes(model, bytes, 100).result; };
    };
    const auto pastePattern = [this](const CClipboardBytes& bytes) {
        return [this, bytes](ClipboardTest&) { return CClipboardEdits::PastePattern(model, bytes); };
    };
    // The measure counts from zero and is selected when the case runs, from the pattern then in
    // use. For `full`, measure 1 has 384 notes of number 30 and measure 2 has six, so the copy
    // replaces what matches and still adds 378, giving 5,376 notes.
    const auto duplicateMeasure = [this](int measure) {
        return [this, measure](ClipboardTest&) {
            CNoteSelection copy;
            return CClipboardEdits::DuplicateNotes(model, SelectMeasures(model.GetWorkingPattern(), measure, 1), copy)
                .result;
        };
    };
    struct Case {
        const char* edit;
        // Refers to `full` or `longest` above, which outlive the table, so the large patterns are
        // not copied for each case.
        const CPattern& start;
        std::function<EClipEdit(ClipboardTest&)> run;
        EClipEdit why;
    };
    const Case cases[] = {
        {"a paste that would pass 4,999 notes", full, paste(twoNotes), EClipEdit::kTooManyNotes},
        {"a duplicate that would pass 4,999 notes", full, duplicateMeasure(0), EClipEdit::kTooManyNotes},
        {"a measure inserted into 999", longest,
         [this](ClipboardTest&) { return CClipboardEdits::InsertMeasures(model, 0, 1); }, EClipEdit::kTooManyMeasures},
        {"the last measure duplicated past 999", longest, duplicateMeasure(998), EClipEdit::kTooManyMeasures},
        {"a paste with nothing of the program's own on the clipboard", full, paste(std::nullopt),
         EClipEdit::kEmptyClipboard},
        {"a paste of steps into a pattern", full, paste(stepBytes), EClipEdit::kForeignClip},
        {"a paste of notes cut short", full, paste(cutShort), EClipEdit::kForeignClip},
        {"a paste of another program's bytes", full, paste(std::string("1:1:00\t36\t100\t10\n")),
         EClipEdit::kForeignClip},
        {"Paste Pattern of notes that are not a whole pattern", full, pastePattern(twoNotes), EClipEdit::kForeignClip},
        {"Paste Pattern with nothing on the clipboard", full, pastePattern(std::nullopt), EClipEdit::kEmptyClipboard},
        {"Paste Pattern of steps", full, pastePattern(stepBytes), EClipEdit::kForeignClip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UsePattern(c.start);
        box.shown.clear();
        const std::string before = PatternBytes(model.GetWorkingPattern());
        // Taken after UsePattern(), so the check below measures the refused edit alone.
        const std::size_t steps = model.GetHistory().CountSteps();
        EXPECT_EQ(c.run(*this), c.why);
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
        EXPECT_EQ(model.GetWorkingPattern().length, c.start.length);
        EXPECT_EQ(model.GetHistory().CountSteps(), steps) << "no step to undo";
        EXPECT_EQ(TakeShown(), "") << "the shell tells the user";
    }
    // Two notes from a rectangle can be pasted as notes, but carry no name, beat or length, and so
    // cannot become a pattern.
    EXPECT_FALSE(CClipboardEdits::CanPastePattern(twoNotes));
    UsePattern(longest);
    EXPECT_FALSE(CClipboardEdits::CanInsertMeasure(model)) << "999 measures";
    UsePattern(Groove(19, CPattern::MaxMeasures - 1));
    // With 998 measures there is room for one more. Together with the refusal at 999 just above,
    // this fixes the limit on both sides.
    EXPECT_TRUE(CClipboardEdits::CanInsertMeasure(model));
}

// The other side of each limit: an edit that reaches 4,999 notes or 999 measures exactly is
// done, one step of Undo.
TEST_F(ClipboardTest, EditsThatReachTheLimitsExactlyAreDone)
{
    // `count` notes of seven numbers over the first `span` ticks, none of them KICK.
    const auto filled = [](std::size_t count, std::uint32_t span, int length) {
        CPattern pattern = Groove(19, length);
        pattern.notes.clear();
        // Lays one number over the whole span before going to the next. For 4,998 notes over 768
        // ticks the last has i = 4997 = 6 * 768 + 389, which is number 30 at tick 389. Since no
        // tick and number repeat, the note count is exactly what was asked for.
        for (std::uint32_t i = 0; i < count; ++i)
            pattern.notes.push_back({i % span, 0, static_cast<std::uint8_t>(24 + i / span), 64});
        return pattern;
    };
    CPattern halfAndOne = filled(2499, 384, 3); // measure 1 holds 2,499, measure 3 one more
    // Tick 800 is in measure 3 (768 to 1152), which leaves measure 2 empty. Duplicating measure 1
    // into it adds 2,499 notes to the 2,500 there are and replaces none, which makes 4,999.
    halfAndOne.notes.push_back({800, 0, kKick, 64});
    struct Case {
        const char* edit;
        CPattern start;
        std::function<bool(ClipboardTest&)> run;
        std::size_t notes;
        int length;
    };
    const Case cases[] = {
        {"a paste to 4,999 notes", filled(CPattern::MaxNotes - 1, 768, 2),
         [this](ClipboardTest&) {
             // The span holds a single kick, and the filler has no kicks, so the paste takes 4,998
             // notes to 4,999 exactly.
             Hold(CopyNotes(Groove(), Rows(0, 96, {kKick})));
             return CClipboardEdits::PasteNotes(model, Held(), 100).result == EClipEdit::kDone;
         },
         CPattern::MaxNotes, 2},
        {"a duplicate to 4,999 notes", halfAndOne,
         [this](ClipboardTest&) {
             CNoteSelection copy;
             return CClipboardEdits::DuplicateNotes(model, SelectMeasures(model.GetWorkingPattern(), 0, 1), copy)
                        .result == EClipEdit::kDone;
         },
         CPattern::MaxNotes, 3},
        {"a measure inserted into 998", Groove(19, CPattern::MaxMeasures - 1),
         [this](ClipboardTest&) { return CClipboardEdits::InsertMeasures(model, 0, 1) == EClipEdit::kDone; },
         Groove().notes.size(), CPattern::MaxMeasures},
        {"the last of 998 measures duplicated", Groove(19, CPattern::MaxMeasures - 1),
         [this](ClipboardTest&) {
             CNoteSelection copy;
             return CClipboardEdits::DuplicateNotes(
                        model, SelectMeasures(model.GetWorkingPattern(), CPattern::MaxMeasures - 2, 1), copy)
                        .result == EClipEdit::kDone;
         },
         Groove().notes.size(), CPattern::MaxMeasures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UsePattern(c.start);
        box.shown.clear();
        const std::string before = PatternBytes(model.GetWorkingPattern());
        EXPECT_TRUE(c.run(*this));
        EXPECT_EQ(model.GetWorkingPattern().notes.size(), c.notes);
        EXPECT_EQ(model.GetWorkingPattern().length, c.length);
        EXPECT_EQ(TakeShown(), "");
        ASSERT_TRUE(model.Undo());
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
    }
}

// A whole pattern copied takes its name, beat and length, and Paste Pattern
// makes the working pattern that pattern, whatever it was.
TEST_F(ClipboardTest, PastePatternTakesNameBeatLengthAndNotes)
{
    CPattern source = Groove(18, 2);
    // The notes are in tick order, so the one removed is the snare at 672. It has to go because
    // the copy takes what lies within the 576 ticks, and the pasted notes are compared with this
    // list later.
    source.notes.pop_back(); // past the end of two measures of 3/4
    source.SetName("Verse A");
    UsePattern(source);
    ASSERT_TRUE(Took(CClipboardEdits::CopyNotes(model, SelectWholePattern(source))));
    EXPECT_TRUE(CClipboardEdits::CanPastePattern(Held()));
    // A whole pattern serves both commands: it can become the working pattern or be pasted as
    // notes. Steps are another kind of clip.
    EXPECT_TRUE(CClipboardEdits::CanPasteNotes(Held()));
    EXPECT_FALSE(CClipboardEdits::CanPasteSteps(Held()));
    // Fifteen characters reach as far as the first digit of the length: position 1:1:00, note 36,
    // velocity 100, then the "1" of 10.
    EXPECT_EQ(held.text.substr(0, 15), "1:1:00\t36\t100\t1") << held.text;

    // Another name, beat and length, so none of the values checked below can be right merely
    // because it was there before the paste.
    UsePattern(Groove(3, 7));
    const std::string before = PatternBytes(model.GetWorkingPattern());
    ASSERT_EQ(CClipboardEdits::PastePattern(model, Held()), EClipEdit::kDone);
    const CPattern& pasted = model.GetWorkingPattern();
    // A pattern's name is held padded with spaces to eight characters, so the seven of "Verse A"
    // come back with one space after them.
    EXPECT_EQ(pasted.name, "Verse A ");
    EXPECT_EQ(pasted.timeSignature, 18);
    EXPECT_EQ(pasted.length, 2);
    EXPECT_EQ(pasted.notes, source.notes);
    EXPECT_EQ(Number(&A::GetPatternTimeSig), 18);
    EXPECT_EQ(V(&A::GetPatternName)->GetString(), "Verse A ");
    ASSERT_TRUE(model.Undo());
    EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
}

// Each step edit leaves its steps and is one step of Undo; each refusal (past 50 steps, the
// closing step past measure 999, a song pattern's step without a song) is its result and
// leaves the arrangement and its history as they were.
TEST_F(ClipboardTest, StepEditsLeaveTheirStepsAndTheClosingStepStaysLast)
{
    // The last entry is the closing step and the third, of bank 1, needs a song. Three steps of 2,
    // 4 and 1 measures stand before the closing one, and the cases at the limits build on those 7
    // measures and 4 steps.
    const std::vector<Step> start = {S(0, 1, 1200, 2), S(0, 2, 1300, 4), S(1, 0, 1400, 1), S(0, 9, 1200, 1)};
    const auto paste = [this](std::vector<Step> steps, int before) {
        // The steps and the position are captured by value, and the clip is put on the clipboard
        // when the case runs, so what earlier cases held does not matter. `before` is the index,
        // from zero, of the step the clip goes in front of.
        return [this, steps, before](ClipboardTest&) {
            Hold(CStepClip{steps});
            return CClipboardEdits::PasteSteps(model, Held(), before);
        };
    };
    // Some edits report success as a bool or through the forms they return. This turns that into
    // the result type of the table, with failure as kNothing.
    const auto done = [](bool ok) { return ok ? EClipEdit::kDone : EClipEdit::kNothing; };
    struct Case {
        const char* edit;
        std::function<EClipEdit(ClipboardTest&)> run;
        std::vector<std::array<int, 4>> steps; // empty: as at the start
        EClipEdit result;
    };
    const Case cases[] = {
        {"steps 2 and 3 copied and pasted before step 1",
         [this](ClipboardTest&) {
             EXPECT_TRUE(Took(CClipboardEdits::CopySteps(model, 1, 2)));
             return CClipboardEdits::PasteSteps(model, Held(), 0);
         },
         {{0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 9, 1200, 2}},
         EClipEdit::kDone},
        {"pasted before the closing step: appended",
         [this](ClipboardTest&) {
             EXPECT_TRUE(Took(CClipboardEdits::CopySteps(model, 0, 1)));
             // Index 3 is the closing step itself, so the pasted step goes in just before it. This
             // is the last place a step can take, as the closing one stays at the end.
             return CClipboardEdits::PasteSteps(model, Held(), 3);
         },
         {{0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 1, 1200, 2}, {0, 9, 1200, 2}}, EClipEdit::kDone},
        {"steps 1 and 2 duplicated", [this](ClipboardTest&) { return CClipboardEdits::DuplicateSteps(model, 0, 2); },
         {{0, 1, 1200, 2}, {0, 2, 1300, 4}, {0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 9, 1200, 2}},
         EClipEdit::kDone},
        {"step 2 cut", [&](ClipboardTest&) { return done(Took(CClipboardEdits::CutSteps(model, 1, 1))); },
         {{0, 1, 1200, 2}, {1, 0, 1400, 1}, {0, 9, 1200, 2}}, EClipEdit::kDone},
        {"a run that takes in the closing step is neither copied nor deleted",
         [&](ClipboardTest&) {
             // Both calls must be refused for the case to give kNothing. Steps 3 and 4 and then
             // all four include the closing step. If the copy did succeed, the deletion would not
             // be tried, but the result would already be wrong.
             return done(Took(CClipboardEdits::CopySteps(model, 2, 2)) || CClipboardEdits::DeleteSteps(model, 0, 4));
         },
         {}, EClipEdit::kNothing},
        {"a paste past 50 steps", paste(std::vector<Step>(47, S(0, 0, 1200, 1)), 0), {}, EClipEdit::kTooManySteps},
        {"a paste that puts the closing step at measure 999", paste({S(0, 0, 1200, 500), S(0, 0, 1200, 492)}, 0), {},
         EClipEdit::kPastLastMeasure},
        {"a paste to 50 steps, the closing one among them", paste(std::vector<Step>(46, S(0, 5, 1200, 1)), 3),
         [] {
             // Counts to exactly 50: three steps, 46 pasted and the closing one. The refused case
             // with 47 pasted would make 51. In the same way 500 + 491 + 7 = 998 measures before
             // the closing step are accepted and 999 are refused.
             std::vector<std::array<int, 4>> steps = {{0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}};
             steps.insert(steps.end(), 46, {0, 5, 1200, 1});
             steps.push_back({0, 9, 1200, 2});
             return steps;
         }(),
         EClipEdit::kDone},
        {"a paste that puts the closing step at measure 999, the last it may start at",
         paste({S(0, 0, 1200, 500), S(0, 0, 1200, 491)}, 0),
         {{0, 0, 1200, 500}, {0, 0, 1200, 491}, {0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 9, 1200, 2}},
         EClipEdit::kDone},
        {"a song pattern's step duplicated without a song",
         [this](ClipboardTest&) {
             model.GetSong().info.SetName("");
             const EClipEdit result = CClipboardEdits::DuplicateSteps(model, 2, 1);
             // The name goes back before the lambda returns, because the cases after this one
             // share the model and the starting steps include a song pattern.
             model.GetSong().info.SetName("Song1");
             return result;
         },
         {}, EClipEdit::kNoSong},
        {"a song pattern's step pasted without a song",
         [&](ClipboardTest& test) {
             model.GetSong().info.SetName("");
             // Makes the paste and calls it at once, so that it runs while the song has no name.
             const EClipEdit result = paste({S(1, 3, 1200, 1)}, 0)(test);
             model.GetSong().info.SetName("Song1");
             return result;
         },
         {}, EClipEdit::kNoSong},
        {"a paste with nothing of the program's own on the clipboard",
         [this](ClipboardTest&) { return CClipboardEdits::PasteSteps(model, std::nullopt, 0); }, {},
         EClipEdit::kEmptyClipboard},
        {"a paste of notes into the arrangement",
         [this](ClipboardTest&) {
             Hold(CopyNotes(Groove(), Rows(0, 192, {kKick})));
             return CClipboardEdits::PasteSteps(model, Held(), 0);
         },
         {}, EClipEdit::kForeignClip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UseSteps(start);
        box.shown.clear();
        // Read back after UseSteps() instead of taken from `start`, because the closing step need
        // not keep the measure count it was given: it is written with 1 there and expected with 2
        // after the edits.
        const auto startSteps = Steps();
        const std::string before = ArrangeBytes(model.GetWorkingArrange());
        const std::size_t undoSteps = model.GetHistory().CountSteps();
        EXPECT_EQ(c.run(*this), c.result);
        EXPECT_EQ(Steps(), c.steps.empty() ? startSteps : c.steps);
        EXPECT_EQ(TakeShown(), "") << "the shell tells the user";
        // An empty list marks a refused edit. The history must not have grown, and there is
        // nothing of this case to undo.
        if (c.steps.empty()) {
            EXPECT_EQ(model.GetHistory().CountSteps(), undoSteps) << "no step to undo";
            continue;
        }
        EXPECT_EQ(model.GetHistory().CountSteps(), undoSteps + 1);
        ASSERT_TRUE(model.Undo());
        EXPECT_TRUE(ArrangeBytes(model.GetWorkingArrange()) == before);
    }
}

TEST_F(ClipboardTest, StepsAndNotesGoOnlyWhereTheyFit)
{
    UseSteps({S(0, 1, 1200, 2), S(0, 9, 1200, 1)});
    ASSERT_TRUE(Took(CClipboardEdits::CopySteps(model, 0, 1)));
    EXPECT_TRUE(CClipboardEdits::CanPasteSteps(Held()));
    EXPECT_FALSE(CClipboardEdits::CanPasteNotes(Held()));
    // The text counts steps and patterns from one and writes the tempo with its decimal: step 1,
    // pattern 1 as P002, 1200 as 120.0, then 2 measures.
    EXPECT_EQ(held.text, "1\tP002\t120.0\t2\n");
    UsePattern(Groove());
    const CNotePaste paste = CClipboardEdits::PasteNotes(model, Held(), 0);
    EXPECT_EQ(paste.result, EClipEdit::kForeignClip) << "steps do not go into a pattern";
    // The same line the program writes as plain text for a kick. Notes are read back from the
    // binary form alone, so even text of this shape is refused.
    const CClipboardBytes text = std::string("1:1:00\t36\t100\t10\n");
    EXPECT_FALSE(CClipboardEdits::CanPasteNotes(text)) << "another program's text is not notes";
    EXPECT_FALSE(CClipboardEdits::CanPasteSteps(text));
    EXPECT_FALSE(CClipboardEdits::CanPasteNotes(std::nullopt));
    EXPECT_FALSE(CClipboardEdits::CanPasteSteps(std::nullopt));
}

// The program's own form comes back as it went; anything else is refused
// whole, never half read.
// The program's own form built field by field: the header, the kind, then each
// (bytes, value) as a little-endian number of that many bytes.
std::string Form(char kind, std::initializer_list<std::pair<int, std::uint32_t>> fields, std::string_view tail = {})
{
    // The explicit length is needed because the literal contains a zero byte, at which a plain
    // conversion would stop. The ten bytes are the eight of the name, the zero and the version;
    // the kind follows at index 10.
    std::string data("ZTE clip\0\2", 10);
    data += kind;
    for (const auto& [bytes, value] : fields)
        for (int i = 0; i < bytes; ++i)
            data += static_cast<char>((value >> (8 * i)) & 0xFFu);
    return data += tail;
}

// A step: bank, pattern, tempo, measures.
std::string StepBytes(std::uint32_t bank, std::uint32_t pattern, std::uint32_t tempo, std::uint32_t measures)
{
    // Form() is used for its byte order; cutting off the first eleven bytes, header and kind,
    // leaves the seven of the step.
    return Form('S', {{1, bank}, {2, pattern}, {2, tempo}, {2, measures}}).substr(11);
}

// A note: tick, note, velocity, length.
std::string NoteBytes(std::uint32_t tick, std::uint32_t note, std::uint32_t velocity, std::uint32_t length)
{
    // Eight bytes remain once header and kind are cut off. Text and bytes differ from the order in
    // CNote, where the length comes second.
    return Form('N', {{4, tick}, {1, note}, {1, velocity}, {2, length}}).substr(11);
}

// Notes of a span of `span` ticks, measures of 384 ticks, not a whole pattern.
std::string NotesForm(std::uint32_t span, std::uint32_t measures, std::uint32_t count, std::string_view notes)
{
    // The single byte 0 is the flag for a whole pattern. With it at 1, the beat, the length in
    // measures and the name with its size come between the flag and the count, as the longer
    // entries of the malformed table show.
    return Form('N', {{4, span}, {2, 384}, {2, measures}, {1, 0}, {2, count}}, notes);
}

TEST(ClipForm, ReadsBackWhatItWroteAndRefusesMalformedData)
{
    CNoteClip notes = CopyNotes(Groove(), SelectWholePattern(Groove()));
    const CParsedClip parsed = ParseClip(FormatClip(notes));
    ASSERT_TRUE(parsed.notes);
    EXPECT_EQ(parsed.notes->notes, notes.notes);
    EXPECT_EQ(parsed.notes->name, "Groove  ");
    EXPECT_EQ(parsed.notes->measures, 2);
    EXPECT_EQ(parsed.notes->spanTicks, 768u);
    EXPECT_TRUE(parsed.notes->wholePattern);
    // The values are in the order of the step's fields: the second is the tempo, then bank,
    // pattern and measures. The form carries these four and not the first, which is 0 here so that
    // the steps read back compare equal.
    const CStepClip steps{{{0, 1200, 1, 5, 3}, {0, 1300, 0, 99, 2}}};
    ASSERT_TRUE(ParseClip(FormatClip(steps)).steps);
    EXPECT_EQ(ParseClip(FormatClip(steps)).steps->steps, steps.steps);
    // The largest values that are still accepted: tick 383 in a span of 384, note and velocity
    // 254, length 0xFFFE. The table below has the next value up for each of them and expects a
    // refusal.
    EXPECT_TRUE(ParseClip(NotesForm(384, 1, 1, NoteBytes(383, 254, 254, 0xFFFE))).notes);

    // A step and a note that are well formed by themselves, so that an entry of the table is
    // refused for the fault it names and not for its contents.
    const std::string step = StepBytes(0, 0, 1200, 1);
    const std::string note = NoteBytes(0, 36, 100, 10);
    const std::string wholeName = "Name";
    // Entries that break one rule apiece. Some are contradictions between fields: a span of 384
    // with two measures of 384, or a flag for a whole pattern with beat 18, whose measures have
    // 288 ticks while the form says 384.
    const std::pair<const char*, std::string> malformed[] = {
        {"nothing", ""},
        {"the header alone", Form('S', {}).substr(0, 10)},
        {"another version", Form('S', {{1, 1}}, step).replace(9, 1, "\1")},
        {"a kind of its own", Form('X', {{1, 1}}, step)},
        {"no steps", Form('S', {{1, 0}})},
        {"a step cut short", Form('S', {{1, 1}}, step.substr(0, 5))},
        {"a byte past the steps", Form('S', {{1, 1}}, step + '\0')},
        {"a song pattern past 99", Form('S', {{1, 1}}, StepBytes(1, 100, 1200, 1))},
        {"a pattern past 326", Form('S', {{1, 1}}, StepBytes(0, 327, 1200, 1))},
        {"a tempo below 25.0", Form('S', {{1, 1}}, StepBytes(0, 0, 249, 1))},
        {"a step of no measures", Form('S', {{1, 1}}, StepBytes(0, 0, 1200, 0))},
        {"a span of no ticks", NotesForm(0, 0, 0, "")},
        {"measures that are not the span", NotesForm(384, 2, 0, "")},
        {"measures of no ticks", Form('N', {{4, 384}, {2, 0}, {2, 0}, {1, 0}, {2, 0}})},
        {"a span past the longest pattern", NotesForm(0xFFFFFFFFu, 0, 0, "")},
        {"a note at the span's end", NotesForm(384, 1, 1, NoteBytes(384, 36, 100, 10))},
        {"note number 255, which ends a note list", NotesForm(384, 1, 1, NoteBytes(0, 255, 100, 10))},
        {"velocity 255, which ends a note list", NotesForm(384, 1, 1, NoteBytes(0, 36, 255, 10))},
        {"length 65535", NotesForm(384, 1, 1, NoteBytes(0, 36, 100, 65535))},
        {"notes out of order", NotesForm(384, 1, 2, NoteBytes(96, 36, 100, 10) + note)},
        {"fewer notes than counted", NotesForm(384, 1, 2, note)},
        {"more notes than counted", NotesForm(384, 1, 1, note + note)},
        {"a whole pattern of another length",
         Form('N', {{4, 384}, {2, 384}, {2, 1}, {1, 1}, {1, 19}, {2, 2}, {1, 4}}, wholeName + std::string(2, '\0'))},
        {"a whole pattern of another beat",
         Form('N', {{4, 384}, {2, 384}, {2, 1}, {1, 1}, {1, 18}, {2, 1}, {1, 4}}, wholeName + std::string(2, '\0'))},
        {"a name of nine characters",
         Form('N', {{4, 384}, {2, 384}, {2, 1}, {1, 1}, {1, 19}, {2, 1}, {1, 9}}, "NineChars" + std::string(2, '\0'))},
        {"a whole-pattern flag of 2", Form('N', {{4, 384}, {2, 384}, {2, 1}, {1, 2}, {2, 0}})},
        {"steps after notes", NotesForm(384, 1, 1, note) + "S"},
        {"the old text form", "ZTE clip 1\nsteps\nstep 0 0 1200 1\n"},
    };
    for (const auto& [what, data] : malformed) {
        SCOPED_TRACE(what);
        const CParsedClip clip = ParseClip(data);
        // Neither kind may come back. Checking both also catches data of one kind being read as
        // the other.
        EXPECT_FALSE(clip.notes);
        EXPECT_FALSE(clip.steps);
    }
    std::string notesPastTheLimit;
    // The loop runs to MaxNotes inclusive, which gives one note too many. The count in the header
    // says the same number, so the data does not fail for a count that disagrees.
    for (std::size_t i = 0; i <= CPattern::MaxNotes; ++i)
        notesPastTheLimit += note;
    EXPECT_FALSE(ParseClip(NotesForm(384, 1, CPattern::MaxNotes + 1, notesPastTheLimit)).notes);
    std::string stepsPastTheLimit;
    for (int i = 0; i <= CArrange::MaxSteps; ++i)
        stepsPastTheLimit += step;
    EXPECT_FALSE(ParseClip(Form('S', {{1, CArrange::MaxSteps + 1}}, stepsPastTheLimit)).steps);
}

// A pattern may hold any note number and velocity but the all-ones values that end its
// note list (a device's file, notes without a row in the grid): the clipboard's writer and
// reader go by that one rule, so a copy of such notes is what Paste takes back.
TEST_F(ClipboardTest, EveryNoteAPatternHoldsIsCopiedAndPastedBack)
{
    CPattern pattern = Groove();
    // Values around the edges: note and velocity 0, 127 and 128, then 254, the highest short of
    // the end mark, and a length of 0xFFFE. A reader or writer that kept to 0..127 would lose or
    // refuse some of them.
    pattern.notes = {{0, 10, 0, 0}, {0, 10, 127, 127}, {96, 10, 128, 128}, {192, 0xFFFE, 200, 254}, {288, 1, 254, 1}};
    UsePattern(pattern);
    ASSERT_TRUE(Took(CClipboardEdits::CopyNotes(model, SelectWholePattern(pattern))));
    ASSERT_TRUE(CClipboardEdits::CanPasteNotes(Held()));
    ASSERT_TRUE(CClipboardEdits::CanPastePattern(Held()));
    UsePattern(Groove(3, 7));
    ASSERT_EQ(CClipboardEdits::PastePattern(model, Held()), EClipEdit::kDone);
    EXPECT_EQ(model.GetWorkingPattern().notes, pattern.notes);
    EXPECT_EQ(model.GetWorkingPattern().length, 2);
    CPattern empty = Groove();
    empty.notes.clear();
    UsePattern(empty);
    // The same clip, pasted as notes this time. All five lie in the clip's first measure, so at
    // 384 they fill measure 2 of the empty pattern and none falls past its end. The fourth goes
    // from 192 to 576.
    const CNotePaste paste = CClipboardEdits::PasteNotes(model, Held(), 384);
    EXPECT_EQ(paste.pasted, pattern.notes.size());
    ASSERT_EQ(model.GetWorkingPattern().notes.size(), pattern.notes.size());
    EXPECT_EQ(model.GetWorkingPattern().notes[3], (Note{576, 0xFFFE, 200, 254}));
}

// The plain text: measure, beat and tick of the beat, note, velocity and length, for numbers of
// every width the lines hold.
TEST(ClipForm, PlainTextWritesEveryNumberWhole)
{
    CNoteClip clip;
    // The text puts note and velocity before the length, unlike the fields here. Tick 4041 is 10 *
    // 384 + 201, so measure 11, and 201 is 2 * 96 + 9, so beat 3, tick 09. Ticks 95 and 96, and
    // 383 and 384, stand on the two sides of a beat and of a measure.
    clip.notes = {{0, 0, 0, 1},      {5, 9, 36, 9},          {95, 10, 42, 10},           {96, 99, 99, 99},
                  {383, 100, 100, 100}, {384, 999, 127, 127}, {3840 + 201, 1000, 38, 64}, {383999, 65534, 255, 255}};
    clip.spanTicks = 384000;
    EXPECT_EQ(FormatClipText(clip), "1:1:00\t0\t1\t0\n"
                                    "1:1:05\t36\t9\t9\n"
                                    "1:1:95\t42\t10\t10\n"
                                    "1:2:00\t99\t99\t99\n"
                                    "1:4:95\t100\t100\t100\n"
                                    "2:1:00\t127\t127\t999\n"
                                    "11:3:09\t38\t64\t1000\n"
                                    "1000:4:95\t255\t255\t65534\n");
    // A measure of 48 ticks is shorter than a beat of 96, so the beat stays at 1 and the tick runs
    // to 47. The second note is 7 ticks into measure 12346, which also tries a measure number of
    // five digits.
    clip.measureTicks = 48; // 1/8: beats of the whole measure
    clip.notes = {{47, 1, 36, 1}, {48 * 12345 + 7, 1, 36, 1}};
    EXPECT_EQ(FormatClipText(clip), "1:1:47\t36\t1\t1\n12346:1:07\t36\t1\t1\n");
}

// Two pasted notes of one number at one tick leave the later one; a note of that number
// already there goes, the other notes of the cell stay, and a pattern's notes out of order
// are still found.
TEST(ClipPaste, TheLastNoteOfANumberAtATickStays)
{
    CPattern pattern = Groove();
    CNoteClip clip;
    clip.spanTicks = 96;
    // Two hats share tick 0 and the later one, velocity 3, stays, so three of the four notes count
    // as pasted. At 96 the pattern's hat of velocity 62 goes and its snare remains; at 144 the hat
    // stays beside the new snare.
    clip.notes = {{0, 5, kHat, 1}, {0, 5, kKick, 2}, {0, 5, kHat, 3}, {48, 5, kSnare, 4}};
    const CNotePaste paste = PasteNotes(pattern, clip, 96);
    EXPECT_EQ(paste.result, EClipEdit::kDone);
    EXPECT_EQ(paste.pasted, 3u);
    // The order is part of the check: the hat of velocity 3 is expected before the kick, in the
    // place of the first hat, although it came last in the clip.
    EXPECT_EQ(pattern.notes,
              (Notes{{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90},
                     {96, 5, kHat, 3}, {96, 5, kKick, 2}, {144, 10, kHat, 63}, {144, 5, kSnare, 4},
                     {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102}, {480, 10, kSnare, 92},
                     {672, 10, kSnare, 93}}));

    CPattern unordered = Groove();
    // The list now runs from the last tick to the first. A search that relied on rising ticks
    // could miss the old hat at 96 and leave two of them there, which is why the hats on that tick
    // are counted.
    std::reverse(unordered.notes.begin(), unordered.notes.end());
    PasteNotes(unordered, clip, 96);
    EXPECT_EQ(std::count_if(unordered.notes.begin(), unordered.notes.end(),
                            [](const CPattern::CNote& n) { return n.tick == 96 && n.note == kHat; }),
              1);
}

} // namespace
