// The clipboard's edits of the working pattern and arrangement: each compared
// with the notes or steps it should leave, each one step of Undo that gives back
// the copy before it as the bytes its file would hold; and the program's own
// clipboard form read back whole or not at all.
#include "Editor/domain/model/ClipboardEdits.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "Editor/domain/tests/WorkingCopies.h"

#include "platform/fakes/FakeClipboard.h"

#include <functional>

namespace {

using Note = CPattern::CNote;
using Notes = std::vector<Note>;
using Step = CArrange::CMap;
using A = CBufferAccessor;
using WorkingCopiesTest::ArrangeBytes;
using WorkingCopiesTest::PatternBytes;

constexpr std::uint8_t kKick = 36;
constexpr std::uint8_t kSnare = 38;
constexpr std::uint8_t kHat = 42;

// Two measures of 4/4: kick and snare on the beats, a hat on every eighth of the first measure.
CPattern Groove(int timeSignature = 19, int length = 2)
{
    CPattern pattern;
    pattern.SetName("Groove");
    pattern.timeSignature = timeSignature;
    pattern.length = length;
    pattern.notes = {{0, 10, kKick, 100},   {0, 10, kHat, 60},     {48, 10, kHat, 61},   {96, 10, kSnare, 90},
                     {96, 10, kHat, 62},    {144, 10, kHat, 63},   {192, 10, kKick, 101}, {288, 10, kSnare, 91},
                     {384, 10, kKick, 102}, {480, 10, kSnare, 92}, {672, 10, kSnare, 93}};
    return pattern;
}

CNoteSelection Rows(std::uint32_t start, std::uint32_t end, std::vector<std::uint8_t> notes)
{
    CNoteSelection selection;
    selection.startTick = start;
    selection.endTick = end;
    selection.notes = std::move(notes);
    return selection;
}

class ClipboardTest : public CModelFixture {
protected:
    void SetUp() override
    {
        CModelFixture::SetUp();
        model.GetSong().info.SetName("Song1");
    }

    void UsePattern(const CPattern& pattern)
    {
        CModel::CPatternModifier scope(model);
        *scope.Edit() = pattern;
        CBufferAccessor& v = CBufferAccessor::GetInstance();
        SetBufferValue(v.GetPatternLength(), pattern.length);
        SetBufferValue(v.GetPatternTimeSig(), pattern.timeSignature);
    }
    void UseSteps(std::vector<Step> steps)
    {
        CModel::CArrangeModifier scope(model);
        scope.Edit()->steps = std::move(steps);
        scope.Edit()->Renumber();
    }
    static Step S(int bank, int number, int tempo, int measures)
    {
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

    Platform::CFakeClipboard clipboard;
    Platform::CClipboardScope clipboardScope{clipboard};
};

TEST_F(ClipboardTest, EachPatternEditLeavesItsNotesAndUndoGivesBackTheBytesBefore)
{
    struct Case {
        const char* edit;
        CPattern start;
        std::function<void(ClipboardTest&)> run;
        Notes notes;
        int length;
        std::string message; // shown by the edit; empty: none, and the edit is one Undo step
    };
    // Each case runs on the working pattern `start`; a copy first takes what the case pastes.
    const Case cases[] = {
        {"kick and snare of beat 1 and 2 pasted at beat 1 of measure 2, the snare there replaced", Groove(),
         [this](ClipboardTest&) {
             ASSERT_TRUE(CClipboardEdits::CopyNotes(model, Rows(0, 192, {kKick, kSnare})));
             const CNotePaste paste = CClipboardEdits::PasteNotes(model, 384);
             EXPECT_EQ(paste.pasted, 2u);
             EXPECT_EQ(paste.leftOut, 0u);
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 100},
          {480, 10, kSnare, 90}, {672, 10, kSnare, 93}},
         2, ""},
        {"a paste near the end leaves out what falls past it", Groove(),
         [this](ClipboardTest&) {
             ASSERT_TRUE(CClipboardEdits::CopyNotes(model, Rows(0, 192, {kHat})));
             EXPECT_EQ(CClipboardEdits::PasteNotes(model, 672).leftOut, 2u);
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}, {672, 10, kHat, 60}, {720, 10, kHat, 61}},
         2, ""},
        {"cut of the hats", Groove(),
         [this](ClipboardTest&) {
             ASSERT_TRUE(CClipboardEdits::CutNotes(model, Rows(0, 384, {kHat})));
             EXPECT_EQ(ParseClip(clipboard.data).notes->notes.size(), 4u);
         },
         {{0, 10, kKick, 100}, {96, 10, kSnare, 90}, {192, 10, kKick, 101}, {288, 10, kSnare, 91},
          {384, 10, kKick, 102}, {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2, ""},
        {"measure 1 of 4/4 into a pattern of 3/4: its last beat falls out, the rest lands in the same measure",
         CPattern([] {
             CPattern p = Groove(18, 2);
             p.notes = {{300, 10, kKick, 50}};
             return p;
         }()),
         [this](ClipboardTest&) {
             const CNoteClip clip = CopyNotes(Groove(), SelectMeasures(Groove(), 0, 1));
             WriteClipboardClip(clip);
             EXPECT_EQ(CClipboardEdits::PasteNotes(model, 300).leftOut, 1u) << "the snare at 288";
         },
         {{288, 10, kKick, 100}, {288, 10, kHat, 60}, {300, 10, kKick, 50}, {336, 10, kHat, 61},
          {384, 10, kSnare, 90}, {384, 10, kHat, 62}, {432, 10, kHat, 63}, {480, 10, kKick, 101}},
         2, ""},
        {"measure 2 duplicated three times: the pattern grows to five measures", Groove(),
         [this](ClipboardTest&) {
             CNoteSelection selection = SelectMeasures(model.GetWorkingPattern(), 1, 1);
             CModel::CUserAction oneStep(model);
             for (int i = 0; i < 3; ++i) {
                 CNoteSelection copy;
                 EXPECT_EQ(CClipboardEdits::DuplicateNotes(model, selection, copy).result, EClipEdit::kDone);
                 selection = copy;
             }
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}, {768, 10, kKick, 102}, {864, 10, kSnare, 92},
          {1056, 10, kSnare, 93}, {1152, 10, kKick, 102}, {1248, 10, kSnare, 92}, {1440, 10, kSnare, 93},
          {1536, 10, kKick, 102}, {1632, 10, kSnare, 92}, {1824, 10, kSnare, 93}},
         5, ""},
        {"a rectangle duplicated over the notes after it, in its rows only", Groove(),
         [this](ClipboardTest&) {
             CNoteSelection copy;
             CClipboardEdits::DuplicateNotes(model, Rows(0, 96, {kKick, kHat}), copy);
             EXPECT_EQ(copy.startTick, 96u);
             EXPECT_EQ(copy.endTick, 192u);
         },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kKick, 100},
          {96, 10, kHat, 60}, {144, 10, kHat, 61}, {192, 10, kKick, 101}, {288, 10, kSnare, 91},
          {384, 10, kKick, 102}, {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2, ""},
        {"two measures inserted before measure 2", Groove(),
         [this](ClipboardTest&) { EXPECT_EQ(CClipboardEdits::InsertMeasures(model, 1, 2), EClipEdit::kDone); },
         {{0, 10, kKick, 100}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {1152, 10, kKick, 102},
          {1248, 10, kSnare, 92}, {1440, 10, kSnare, 93}},
         4, ""},
        {"measure 1 deleted: measure 2 moves back", Groove(),
         [this](ClipboardTest&) { EXPECT_EQ(CClipboardEdits::DeleteMeasures(model, 0, 1), EClipEdit::kDone); },
         {{0, 10, kKick, 102}, {96, 10, kSnare, 92}, {288, 10, kSnare, 93}}, 1, ""},
        {"every measure deleted: one empty measure stays", Groove(),
         [this](ClipboardTest&) { CClipboardEdits::DeleteMeasures(model, 0, 2); }, {}, 1, ""},
        {"the velocity of a selection set, and changed within 1..127", Groove(),
         [this](ClipboardTest&) {
             EXPECT_TRUE(CClipboardEdits::SetVelocity(model, Rows(0, 192, {kKick, kSnare}), 120));
             CClipboardEdits::ChangeVelocity(model, Rows(0, 384, {kKick, kSnare}), 10);
             model.Undo();
         },
         {{0, 10, kKick, 120}, {0, 10, kHat, 60}, {48, 10, kHat, 61}, {96, 10, kSnare, 120}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2, ""},
        {"a velocity lowered past 1 stops at 1", Groove(),
         [this](ClipboardTest&) { CClipboardEdits::ChangeVelocity(model, Rows(0, 96, {kKick, kHat}), -70); },
         {{0, 10, kKick, 30}, {0, 10, kHat, 1}, {48, 10, kHat, 1}, {96, 10, kSnare, 90}, {96, 10, kHat, 62},
          {144, 10, kHat, 63}, {192, 10, kKick, 101}, {288, 10, kSnare, 91}, {384, 10, kKick, 102},
          {480, 10, kSnare, 92}, {672, 10, kSnare, 93}},
         2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UsePattern(c.start);
        box.shown.clear();
        const std::string before = PatternBytes(model.GetWorkingPattern());
        c.run(*this);
        EXPECT_EQ(model.GetWorkingPattern().notes, c.notes);
        EXPECT_EQ(model.GetWorkingPattern().length, c.length);
        EXPECT_EQ(Number(&A::GetPatternLength), c.length) << "the LENGTH field follows";
        EXPECT_EQ(TakeShown(), c.message);
        ASSERT_TRUE(model.Undo());
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before) << "one Undo gives the pattern before";
    }
}

TEST_F(ClipboardTest, EditsPastTheLimitsChangeNothingAndSayWhy)
{
    CPattern full = Groove();
    full.notes.clear();
    for (std::uint32_t i = 0; i < CPattern::MaxNotes - 1; ++i)
        full.notes.push_back({i % 768, 0, static_cast<std::uint8_t>(24 + i / 768), 64});
    CPattern longest = Groove(19, kMaxPatternMeasures);
    struct Case {
        const char* edit;
        const CPattern& start;
        std::function<bool(ClipboardTest&)> run; // true when the edit said it did nothing
        std::string message;
    };
    const Case cases[] = {
        {"a paste that would pass 4,999 notes", full,
         [this](ClipboardTest&) {
             WriteClipboardClip(CopyNotes(Groove(), Rows(0, 192, {kKick, kSnare})));
             return CClipboardEdits::PasteNotes(model, 100).result == EClipEdit::kTooManyNotes;
         },
         "Too many drum sounds."},
        {"a duplicate that would pass 4,999 notes", full,
         [this](ClipboardTest&) {
             CNoteSelection copy;
             return CClipboardEdits::DuplicateNotes(model, SelectMeasures(model.GetWorkingPattern(), 0, 1), copy)
                        .result == EClipEdit::kTooManyNotes &&
                    model.GetWorkingPattern().length == 2;
         },
         "Too many drum sounds."},
        {"a measure inserted into 999", longest,
         [this](ClipboardTest&) {
             return CClipboardEdits::InsertMeasures(model, 0, 1) == EClipEdit::kTooManyMeasures;
         },
         ""},
        {"the last measure duplicated past 999", longest,
         [this](ClipboardTest&) {
             CNoteSelection copy;
             return CClipboardEdits::DuplicateNotes(model, SelectMeasures(model.GetWorkingPattern(), 998, 1), copy)
                        .result == EClipEdit::kTooManyMeasures;
         },
         ""},
        {"Paste Pattern of notes that are not a whole pattern", full,
         [this](ClipboardTest&) {
             WriteClipboardClip(CopyNotes(Groove(), Rows(0, 192, {kKick})));
             return !CClipboardEdits::CanPastePattern() && !CClipboardEdits::PastePattern(model);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UsePattern(c.start);
        box.shown.clear();
        const std::string before = PatternBytes(model.GetWorkingPattern());
        const std::size_t steps = model.GetHistory().CountSteps();
        EXPECT_TRUE(c.run(*this));
        EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
        EXPECT_EQ(model.GetHistory().CountSteps(), steps) << "no step to undo";
        EXPECT_EQ(TakeShown(), c.message);
    }
}

// A whole pattern copied takes its name, beat and length, and Paste Pattern
// makes the working pattern that pattern, whatever it was.
TEST_F(ClipboardTest, PastePatternTakesNameBeatLengthAndNotes)
{
    CPattern source = Groove(18, 2);
    source.notes.pop_back(); // past the end of two measures of 3/4
    source.SetName("Verse A");
    UsePattern(source);
    ASSERT_TRUE(CClipboardEdits::CopyNotes(model, SelectWholePattern(source)));
    EXPECT_TRUE(CClipboardEdits::CanPastePattern());
    EXPECT_TRUE(CClipboardEdits::CanPasteNotes());
    EXPECT_FALSE(CClipboardEdits::CanPasteSteps());
    EXPECT_EQ(clipboard.text.substr(0, 15), "1:1:00\t36\t100\t1") << clipboard.text;

    UsePattern(Groove(3, 7));
    const std::string before = PatternBytes(model.GetWorkingPattern());
    ASSERT_TRUE(CClipboardEdits::PastePattern(model));
    const CPattern& pasted = model.GetWorkingPattern();
    EXPECT_EQ(pasted.name, "Verse A ");
    EXPECT_EQ(pasted.timeSignature, 18);
    EXPECT_EQ(pasted.length, 2);
    EXPECT_EQ(pasted.notes, source.notes);
    EXPECT_EQ(Number(&A::GetPatternTimeSig), 18);
    EXPECT_EQ(V(&A::GetPatternName)->GetString(), "Verse A ");
    ASSERT_TRUE(model.Undo());
    EXPECT_TRUE(PatternBytes(model.GetWorkingPattern()) == before);
}

TEST_F(ClipboardTest, StepEditsLeaveTheirStepsAndTheClosingStepStaysLast)
{
    const std::vector<Step> start = {S(0, 1, 1200, 2), S(0, 2, 1300, 4), S(1, 0, 1400, 1), S(0, 9, 1200, 1)};
    struct Case {
        const char* edit;
        std::function<bool(ClipboardTest&)> run;
        std::vector<std::array<int, 4>> steps; // empty: as at the start
        std::string message;
    };
    const Case cases[] = {
        {"steps 2 and 3 copied and pasted before step 1",
         [this](ClipboardTest&) { return CClipboardEdits::CopySteps(model, 1, 2) && CClipboardEdits::PasteSteps(model, 0); },
         {{0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 9, 1200, 2}},
         ""},
        {"pasted before the closing step: appended",
         [this](ClipboardTest&) { return CClipboardEdits::CopySteps(model, 0, 1) && CClipboardEdits::PasteSteps(model, 3); },
         {{0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 1, 1200, 2}, {0, 9, 1200, 2}}, ""},
        {"steps 1 and 2 duplicated",
         [this](ClipboardTest&) { return CClipboardEdits::DuplicateSteps(model, 0, 2); },
         {{0, 1, 1200, 2}, {0, 2, 1300, 4}, {0, 1, 1200, 2}, {0, 2, 1300, 4}, {1, 0, 1400, 1}, {0, 9, 1200, 2}},
         ""},
        {"step 2 cut", [this](ClipboardTest&) { return CClipboardEdits::CutSteps(model, 1, 1); },
         {{0, 1, 1200, 2}, {1, 0, 1400, 1}, {0, 9, 1200, 2}}, ""},
        {"a run that takes in the closing step is neither copied nor deleted",
         [this](ClipboardTest&) {
             return !CClipboardEdits::CopySteps(model, 2, 2) && !CClipboardEdits::DeleteSteps(model, 0, 4);
         },
         {}, ""},
        {"a paste past 50 steps",
         [this](ClipboardTest&) {
             WriteClipboardClip(CStepClip{std::vector<Step>(47, S(0, 0, 1200, 1))});
             return !CClipboardEdits::PasteSteps(model, 0);
         },
         {}, "Up to 50 patterns can be handled."},
        {"a paste that puts the closing step at measure 999",
         [this](ClipboardTest&) {
             WriteClipboardClip(CStepClip{{S(0, 0, 1200, 500), S(0, 0, 1200, 492)}});
             return !CClipboardEdits::PasteSteps(model, 0);
         },
         {}, "For the final pattern, the highest-numbered starting measure that can be set is 999."},
        {"a song pattern's step without a song",
         [this](ClipboardTest&) {
             model.GetSong().info.SetName("");
             const bool refused = CClipboardEdits::CopySteps(model, 2, 1) && !CClipboardEdits::DuplicateSteps(model, 2, 1);
             model.GetSong().info.SetName("Song1");
             return refused;
         },
         {}, "No song has been loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        UseSteps(start);
        box.shown.clear();
        const auto startSteps = Steps();
        const std::string before = ArrangeBytes(model.GetWorkingArrange());
        const std::size_t undoSteps = model.GetHistory().CountSteps();
        EXPECT_TRUE(c.run(*this));
        EXPECT_EQ(Steps(), c.steps.empty() ? startSteps : c.steps);
        EXPECT_EQ(TakeShown(), c.message);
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
    ASSERT_TRUE(CClipboardEdits::CopySteps(model, 0, 1));
    EXPECT_TRUE(CClipboardEdits::CanPasteSteps());
    EXPECT_FALSE(CClipboardEdits::CanPasteNotes());
    EXPECT_EQ(clipboard.text, "1\tP002\t120.0\t2\n");
    UsePattern(Groove());
    const CNotePaste paste = CClipboardEdits::PasteNotes(model, 0);
    EXPECT_EQ(paste.result, EClipEdit::kNothing);
    clipboard.SetText("1:1:00\t36\t100\t10\n");
    EXPECT_FALSE(CClipboardEdits::CanPasteNotes()) << "another program's text is not notes";
    EXPECT_FALSE(CClipboardEdits::CanPasteSteps());
}

// The program's own form comes back as it went; anything else is refused
// whole, never half read.
TEST(ClipForm, ReadsBackWhatItWroteAndRefusesMalformedText)
{
    CNoteClip notes = CopyNotes(Groove(), SelectWholePattern(Groove()));
    const CParsedClip parsed = ParseClip(FormatClip(notes));
    ASSERT_TRUE(parsed.notes);
    EXPECT_EQ(parsed.notes->notes, notes.notes);
    EXPECT_EQ(parsed.notes->name, "Groove  ");
    EXPECT_EQ(parsed.notes->measures, 2);
    const CStepClip steps{{{0, 1200, 1, 5, 3}}};
    ASSERT_TRUE(ParseClip(FormatClip(steps)).steps);
    EXPECT_EQ(ParseClip(FormatClip(steps)).steps->steps.front().measureCount, 3);

    const char* const malformed[] = {
        "",
        "ZTE clip 1\n",
        "ZTE clip 2\nsteps\nstep 0 0 1200 1\n",
        "ZTE clip 1\nsteps\n",
        "ZTE clip 1\nsteps\nstep 0 0 1200\n",
        "ZTE clip 1\nsteps\nstep 0 0 1200 1 1\n",
        "ZTE clip 1\nsteps\nstep 1 100 1200 1\n",
        "ZTE clip 1\nsteps\nstep 0 0 249 1\n",
        "ZTE clip 1\nsteps\nstep 0 0 1200 0\n",
        "ZTE clip 1\nsteps\nstep 0 -0 1200 1x\n",
        "ZTE clip 1\nnotes 0 384 0\n",
        "ZTE clip 1\nnotes 384 384 2\n",
        "ZTE clip 1\nnotes 384 0 0\n",
        "ZTE clip 1\nnotes 99999999999999999999 384 0\n",
        "ZTE clip 1\nnotes 384 384 1\nnote 384 36 100 10\n",
        "ZTE clip 1\nnotes 384 384 1\nnote 0 128 100 10\n",
        "ZTE clip 1\nnotes 384 384 1\nnote 0 36 255 10\n",
        "ZTE clip 1\nnotes 384 384 1\nnote 0 36 100 65535\n",
        "ZTE clip 1\nnotes 384 384 1\nnote 96 36 100 10\nnote 0 36 100 10\n",
        "ZTE clip 1\nnotes 384 384 1\npattern 19 2 Name\n",
        "ZTE clip 1\nnotes 384 384 1\npattern 18 1 Name\n",
        "ZTE clip 1\nnotes 384 384 1\npattern 19 1 NineChars\n",
        "ZTE clip 1\nnotes 384 384 1\nnote 0 36 100 10\nsteps\n",
    };
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        const CParsedClip clip = ParseClip(text);
        EXPECT_FALSE(clip.notes);
        EXPECT_FALSE(clip.steps);
    }
    std::string tooMany = "ZTE clip 1\nnotes 384 384 1\n";
    for (std::size_t i = 0; i <= CPattern::MaxNotes; ++i)
        tooMany += "note 0 36 100 10\n";
    EXPECT_FALSE(ParseClip(tooMany).notes);
}

} // namespace
