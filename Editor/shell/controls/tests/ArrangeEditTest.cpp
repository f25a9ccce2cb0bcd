/*
 * Drives the arrangement editor through a real panel and checks what it does to the working
 * arrangement, its item cache, its pending drag and its pictures. The fixture writes a script,
 * opens the panel and fills the model; tests then send window mouse, key and timer events in
 * content coordinates and read the model back. Framework, model, feedbackers and play source are
 * process-wide, so the constructor sets them up and the destructor takes them back. The derived
 * picture fixture adds block text and a coloured step bitmap to compare whole drawings.
 */
#include "Editor/shell/controls/ArrangeEdit.h"
#include "Editor/shell/controls/ViewOptions.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/shell/controls/DesktopClip.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/tests/ValueScript.h"
#include "Editor/shell/controls/BitmapOperator.h"
#include "Editor/shell/controls/ControlFactory.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/script/PimTextOut.h"
#include "framework/values/PimBuffer.h"
#include "platform/fakes/FakeClipboard.h"
#include "platform/fakes/FakePopupEdit.h"
#include "platform/fakes/PaintSurface.h"
#include "framework/views/tests/BlockTextPainter.h"
#include "framework/views/tests/ControlPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pending = ArrangeDrag::CPending;

// Keys as the window delivers them (virtual-key codes).
constexpr std::int32_t kVkInsert = 45;
constexpr std::int32_t kVkDelete = 46;
constexpr std::int32_t kVkEscape = 27;
constexpr std::int32_t kVkLeft = 37;
constexpr std::int32_t kVkRight = 39;
constexpr std::int32_t kVkEnd = 35;

// A play cursor the test moves by hand.
class CFakePlaySource final : public CArrangeEdit::IPlaySource {
public:
    std::int32_t GetPlayPosition() override { return position; }
    // Hands out the fields as they stand, and the result says whether they count. Until Play sets
    // valid, the editor is told that there is no cursor.
    bool GetPlayCursor(std::int32_t& i, std::int32_t& o) override {
        i = index;
        o = offset;
        return valid;
    }
    void SetStartStep(std::int32_t step) override { startStep = step; }

    std::int32_t position = -1;
    std::int32_t index = -1;
    std::int32_t offset = -1;
    bool valid = false;
    // Written by the editor, not by the test: the last step index it handed over, or -1 when it
    // has handed over none.
    std::int32_t startStep = -1;
};

struct CStepSpec {
    int pattern;  // song pattern, counted from 0
    int measures;
    // In tenths of a beat per minute: 1200 reads "120.0" in the tips and on the clipboard.
    int tempo = 1200;
};

// The arrangement editor over a generated song: song patterns of 1, 2, 2 (3/8)
// and 4 measures and one of no measures, in a 600 x 130 control whose contents
// start at (50, 20), one cell of 50 pixels per measure.
class ArrangeEditTest : public ShellTest::CShellFixture {
protected:
    // The feedbackers are singletons and could still hold a drag from an earlier test, so they
    // start empty. The language is fixed to English because tests compare whole messages.
    ArrangeEditTest() {
        PimGetFramework().SetBufferedTextOut(new CPimTextOutBuffer);
        LoadAppMessages(PimGetLocalizedStrings());
        environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
        CArrangeEdit::SetPlaySource(&play);
        CInnerItemFeedbacker::GetInstance().Reset();
        CDragItemFeedbacker::GetInstance().Reset();
    }
    ~ArrangeEditTest() override {
        // The play source is a member of this fixture and dies right after this body, so the
        // editor's static pointer to it must go first. The framework pointers, the working
        // arrangement and the song are cleared so that the next test starts without them.
        CArrangeEdit::SetPlaySource(nullptr);
        CInnerItemFeedbacker::GetInstance().Reset();
        CDragItemFeedbacker::GetInstance().Reset();
        PimGetFramework().SetPopupMenu(nullptr);
        PimGetFramework().SetBufferedTextOut(nullptr);
        CModel::GetInstance().GetWorkingArrange() = CArrange{};
        ShellTest::ForgetTestSong();
    }
    void SetUp() override {
        factory.Add("arrangeEdit", &PimNewControl<CArrangeEdit>);
        // The framework gets the menu, and the fixture keeps the same pointer to set the answer
        // beforehand and to read which entries were shown.
        menu = new ShellTest::CScriptedMenu;
        PimGetFramework().SetPopupMenu(menu);
        ShellTest::LoadTestSong(5, 2);
        CSong& song = CModel::GetInstance().GetSong();
        // Indexes here are the pattern numbers used in the step lists: pattern 3 is four measures
        // long, and pattern 4 has none, for the cases that would divide by its length.
        const int lengths[5] = {1, 2, 2, 4, 0};
        for (int i = 0; i < 5; ++i) {
            song.patterns[static_cast<std::size_t>(i)].length = lengths[i];
        }
        song.patterns[2].timeSignature = 26;  // 3/8
    }

    static std::string Embankments(int left, int right) {
        return "<embankmentLeft>" + std::to_string(left) + "</embankmentLeft><embankmentRight>" +
               std::to_string(right) + "</embankmentRight><embankmentTop>20</embankmentTop>";
    }
    bool BuildPanel(const std::string& attributes, bool withWriter = true) {
        // With a writer the resource and the reference to it go in together, since the reference
        // names a writer that must be declared.
        return BuildPanelWith(withWriter ? "<textWriter><name>w</name></textWriter>" : "", attributes, withWriter);
    }
    // The panel is as large as the control unless given.
    bool BuildPanelWith(const std::string& resources, const std::string& attributes, bool withWriter,
                        const std::string& size = "600,130", const std::string& panelSize = "") {
        const std::string writerRef = withWriter ? "<textWriterRef>w</textWriterRef>" : "";
        const bool built = Build(valueScript + resources + R"(
<panelType><type>p</type><name>main</name><size>)" + (panelSize.empty() ? size : panelSize) + R"(</size>
  <control><type>arrangeEdit</type><name>a</name><position>0,0</position><size>)" + size + R"(</size>
    )" + writerRef + attributes + R"(</control>
</panelType>
<panel><type>p</type></panel>)");
        // The accessor is attached after the build, when the script's values exist, and before the
        // panel opens and its controls look at them.
        CBufferAccessor::GetInstance().AttachToFramework();
        return built && Views().OpenRootPanel("main");
    }
    CArrangeEdit* BuildEditor(const std::vector<CStepSpec>& steps, const std::string& extra = "") {
        if (!BuildPanel(Embankments(50, 50) + extra)) {
            // A failed build is reported here with the script's errors and returns null. The
            // caller's ASSERT_NE then ends the test before the pointer is used.
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        auto* editor = Find<CArrangeEdit>("main.a");
        SetArrange(steps);
        return editor;
    }
    // Makes the steps the working arrangement and tells the editors.
    void SetArrange(const std::vector<CStepSpec>& steps) {
        // The start measures are not given here: Renumber below works them out from the measure
        // counts. Lengths 2, 1 and 4 start at 0, 2 and 3.
        CArrange arrange;
        for (const CStepSpec& spec : steps) {
            CArrange::CMap step;
            step.bank = 1;
            step.pattern = static_cast<std::uint16_t>(spec.pattern);
            step.measureCount = spec.measures;
            step.tempo = static_cast<std::uint16_t>(spec.tempo);
            arrange.steps.push_back(step);
        }
        CModel& model = CModel::GetInstance();
        model.SetWorkingArrange(arrange, false, false);
        model.GetWorkingArrange().Renumber();
        // Cleared after the setup and before the event, so that a later modified flag can only
        // come from the editor or the test.
        model.GetWorkingArrange().modified = false;
        model.NotifyListeners(CModelEvent::kArrange, -1, -1);
    }
    static CArrange& Working() { return CModel::GetInstance().GetWorkingArrange(); }
    static std::vector<int> Starts() {
        std::vector<int> starts;
        for (const auto& step : Working().steps) {
            starts.push_back(step.start);
        }
        return starts;
    }
    static std::vector<int> Counts() {
        std::vector<int> counts;
        for (const auto& step : Working().steps) {
            counts.push_back(step.measureCount);
        }
        return counts;
    }

    // Content point to the window.
    static CPimPoint View(std::int32_t x, std::int32_t y) { return {50 + x, 20 + y}; }
    // Tests give points inside the contents, and this adds the left embankment of 50 and the top
    // one of 20. Content (98, 40) reaches the window as (148, 60).
    void Mouse(std::int32_t kind, CPimPoint content, unsigned flags = 0) {
        const CPimPoint view = View(content.x, content.y);
        Client("main").OnFrameMouse(kind, {view.x, view.y}, flags);
    }
    void Key(std::int32_t code) {
        // Down and up are both sent, as for a real key press, so no key stays held for the next
        // one.
        Client("main").OnFrameKey(CPimKeyInfo::kDown, code, 0);
        Client("main").OnFrameKey(CPimKeyInfo::kUp, code, 0);
    }
    void SetString(const std::string& name, const std::string& text) {
        Buffers().SetString(Value(name), text);
        // The text reaches the controls that follow the value through the commit, so a test can
        // check the result straight after the call.
        PimCommitChanges();
    }
    void Play(std::int32_t position, std::int32_t index, std::int32_t offset) {
        play.position = position;
        play.index = index;
        play.offset = offset;
        play.valid = true;
    }
    // The clock moves before the timer event, so the editor sees the whole time as elapsed in that
    // one tick.
    void Tick(std::uint32_t ms) {
        clock.Advance(ms);
        Client("main").OnFrameTimer();
    }

    CFakePlaySource play;
    ShellTest::CScriptedMenu* menu = nullptr;
    std::string valueScript = EditorValueScript();
};

TEST_F(ArrangeEditTest, EmbankmentsNarrowerThanACellFailThePanel) {
    struct Case {
        int left;
        int right;
        bool builds;
    };
    // The default cell is 50 pixels wide, so 49 on either side fails and 50 on both is just
    // enough. The panel is built without a text writer, which this check does not need.
    for (const Case c : {Case{49, 50, false}, Case{50, 49, false}, Case{50, 50, true}}) {
        EXPECT_EQ(BuildPanel(Embankments(c.left, c.right), false), c.builds) << c.left << "," << c.right;
        if (!c.builds) {
            EXPECT_NE(Errors().find("The width of a 'embankmentLeft' or 'embankmentRight' is inadequate! for "
                                    "arrangeEdit."),
                      std::string::npos)
                << Errors();
        }
    }
}

TEST_F(ArrangeEditTest, AStepPictureThatDoesNotLoadFailsTheControl) {
    // The bitmap is declared but its file was never written.
    EXPECT_FALSE(BuildPanelWith("<bitmap><name>gone</name><stateCount>3</stateCount></bitmap>",
                                Embankments(50, 50) + "<itemPictureRef>gone</itemPictureRef>", false));
    EXPECT_NE(Errors().find("Unable to create bitmap for arrangeEdit. : main.a\n"), std::string::npos) << Errors();
}

TEST_F(ArrangeEditTest, ItemsMirrorTheStepsAndTheirTips) {
    auto* editor = BuildEditor({{0, 1}, {3, 4}, {1, 2}});
    ASSERT_NE(editor, nullptr);
    CArrangeEdit::CCache& cache = editor->Cache();
    ASSERT_EQ(cache.GetCount(), 3);
    // Step 2 begins after one measure of 50 pixels and covers four, so it runs from 50 to 250.
    EXPECT_EQ(cache.GetItem(1)->rect, (CPimRect{50, 0, 250, 85}));
    const auto tip = [&](std::int32_t index) {
        std::vector<std::string> lines;
        cache.GetItem(index)->AppendTip(lines);
        return lines;
    };
    EXPECT_EQ(tip(0), (std::vector<std::string>{"[1] measure 1", "pattern : S001", "tempo   : 120.0",
                                                "time sig: 4/4"}));
    EXPECT_EQ(tip(1).front(), "[2] measure 2 - 5");
    // With a four-measure step in front, the second step moves to measures 5 to 8. Its tip must
    // follow although its own pattern and length stay the same.
    SetArrange({{3, 4}, {3, 4}, {0, 1}});
    EXPECT_EQ(tip(1).front(), "[2] measure 5 - 8");
}

// The song has patterns 0 to 4, so step 2 names one that does not exist. The valid first step gets
// no item either: the cache is filled completely or left empty.
TEST_F(ArrangeEditTest, AStepNamingAMissingPatternLeavesNoItems) {
    auto* editor = BuildEditor({{0, 1}, {9, 1}});
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Cache().GetCount(), 0);
}

TEST_F(ArrangeEditTest, OnlyBodyAndSideHitsOccurAndOnlyTheBodyHasAMenu) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    CArrangeEdit::CCache& cache = editor->Cache();
    // Expected codes are 0 for the body, 1 for the left side, 3 for the right side and 9 for a
    // miss. The sides are four pixels wide each: on a step of 0..100, x 3 is still left, 4 and 95
    // are body, and 96 is right.
    struct Case {
        CPimPoint content;
        std::int32_t hit;
    };
    // The step is 0..100 wide and 85 high; no top or bottom zone.
    for (const Case c : {Case{{50, 0}, 0}, Case{{50, 84}, 0}, Case{{0, 40}, 1}, Case{{3, 84}, 1}, Case{{4, 0}, 0},
                         Case{{95, 40}, 0}, Case{{96, 40}, 3}, Case{{99, 0}, 3}, Case{{100, 86}, 9}}) {
        std::vector<AFreeRectsControl::AItem*> under;
        const CPimPoint view = View(c.content.x, c.content.y);
        AFreeRectsControl::AItem* item = cache.ItemsAt(view, under);
        CPimPoint relative;
        EXPECT_EQ(cache.HitTest(c.content, item, relative), c.hit) << c.content.x << "," << c.content.y;
    }
    ShellTest::CRecordingCursor cursor;
    // x 98 lies in the right zone of the first step, so the same point shows the resize cursor and
    // opens no menu, while x 50 in the body does open one.
    Mouse(CPimMouseInfo::kMove, {98, 40});
    EXPECT_EQ(cursor.kinds, (std::vector<std::int32_t>{1})) << "the resize cursor over the right edge";
    Mouse(CPimMouseInfo::kRightDown, {98, 40});
    EXPECT_TRUE(menu->shown.empty()) << "no menu on the right edge";
    Mouse(CPimMouseInfo::kRightDown, {50, 40});
    EXPECT_EQ(menu->shown, (std::vector<std::pair<std::string, bool>>{{"Delete", true}, {"Insert", true}}));
}

TEST_F(ArrangeEditTest, TheMenuDeletesAndInsertsSteps) {
    auto* editor = BuildEditor({{1, 2}, {0, 3}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    // The answer is the index of the chosen entry: 0 is Delete, 1 is Insert and -1 chooses
    // nothing. x 120 falls in the second step, which covers 100 to 250, so its three measures go.
    menu->answer = 0;
    Mouse(CPimMouseInfo::kRightDown, {120, 40});
    EXPECT_EQ(Counts(), (std::vector<int>{2, 1}));
    EXPECT_TRUE(Working().modified);
    menu->answer = 1;
    Mouse(CPimMouseInfo::kRightDown, {50, 40});
    EXPECT_EQ(Counts(), (std::vector<int>{1, 2, 1})) << "a one-measure copy before the step";
    // The copy takes the pattern of the clicked step but one measure instead of its two.
    EXPECT_EQ(Working().steps[0].pattern, 1);
    ASSERT_NE(editor->Cache().GetCurrent(), nullptr);
    EXPECT_EQ(editor->Cache().GetCurrent()->index, 0) << "the new step is current";

    // A single step is the end marker itself, and the menu must still open but with Delete greyed
    // out.
    SetArrange({{0, 1}});
    menu->answer = -1;
    Mouse(CPimMouseInfo::kRightDown, {20, 40});
    EXPECT_EQ(menu->shown.front(), (std::pair<std::string, bool>{"Delete", false})) << "only the end marker";
    EXPECT_EQ(Working().steps.size(), 1u);
}

TEST_F(ArrangeEditTest, InsertAndDeleteKeysActOnTheSelectedStep) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    // Without a selection the key does nothing, so the count stays at two. This has to come before
    // the click that selects a step.
    Key(kVkInsert);
    EXPECT_EQ(Working().steps.size(), 2u) << "nothing selected";
    Mouse(CPimMouseInfo::kLeftDown, {50, 40});
    Mouse(CPimMouseInfo::kLeftUp, {50, 40});
    Key(kVkInsert);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 2, 1}));
    // The inserted one-measure copy is the selected step now, so Delete removes it and the
    // two-measure step is left in front again.
    Key(kVkDelete);
    EXPECT_EQ(Counts(), (std::vector<int>{2, 1}));
    // The end marker alone cannot be deleted.
    SetArrange({{0, 1}});
    Mouse(CPimMouseInfo::kLeftDown, {20, 40});
    Mouse(CPimMouseInfo::kLeftUp, {20, 40});
    Key(kVkDelete);
    EXPECT_EQ(Working().steps.size(), 1u);
}

// Shift with Right grows a run of steps that never takes in the closing step; Copy, Paste
// before the current step, Duplicate after the run and Cut each keep the closing step last,
// and each is one step of Undo.
TEST_F(ArrangeEditTest, ARunOfStepsGoesThroughTheClipboardAndTheClosingStepStaysLast) {
    Platform::CFakeClipboard clipboard;
    Platform::CClipboardScope clipboardScope(clipboard);
    auto* editor = BuildEditor({{1, 2}, {0, 1}, {3, 4}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    const auto patterns = [] {
        std::vector<int> numbers;
        for (const auto& step : Working().steps) {
            numbers.push_back(step.pattern);
        }
        return numbers;
    };
    // Like Key, with the shift flag on both the down and the up event, so that the editor extends
    // the run instead of moving on.
    const auto shiftKey = [&](std::int32_t code) {
        Client("main").OnFrameKey(CPimKeyInfo::kDown, code, kPimShiftFlag);
        Client("main").OnFrameKey(CPimKeyInfo::kUp, code, kPimShiftFlag);
    };
    EXPECT_FALSE(editor->CanDoEditCommand(EEditCommand::kCopy)) << "no step";
    Mouse(CPimMouseInfo::kLeftDown, {20, 40});
    Mouse(CPimMouseInfo::kLeftUp, {20, 40});
    // One press more than there are steps to the right. From step 1 the run can grow by two, to
    // three steps, and the further presses must not add the fourth.
    for (int i = 0; i < 4; ++i) {
        shiftKey(kVkRight);
    }
    std::int32_t first = -1;
    std::int32_t count = 0;
    ASSERT_TRUE(editor->GetRun(first, count));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 3) << "the closing step is not taken in";
    EXPECT_TRUE(editor->DoEditCommand(EEditCommand::kCopy));
    EXPECT_EQ(clipboard.text, "1\tS002\t120.0\t2\n2\tS001\t120.0\t1\n3\tS004\t120.0\t4\n");

    // A plain click on step 2 ends the run; Paste goes before it.
    Mouse(CPimMouseInfo::kLeftDown, {120, 40});
    Mouse(CPimMouseInfo::kLeftUp, {120, 40});
    ASSERT_TRUE(editor->GetRun(first, count));
    EXPECT_EQ(count, 1);
    // These two commands belong to patterns and not to steps, so the editor refuses them although
    // a step is selected and the clipboard is filled.
    EXPECT_FALSE(editor->CanDoEditCommand(EEditCommand::kPastePattern));
    EXPECT_FALSE(editor->CanDoEditCommand(EEditCommand::kInsertMeasures));
    EXPECT_TRUE(editor->DoEditCommand(EEditCommand::kPaste));
    // The copied patterns 1, 0, 3 stand between the first step and the clicked second one. Since
    // the pasted run is selected, Duplicate repeats those three right behind it.
    EXPECT_EQ(patterns(), (std::vector<int>{1, 1, 0, 3, 0, 3, 0}));
    EXPECT_EQ(Counts(), (std::vector<int>{2, 2, 1, 4, 1, 4, 1}));
    ASSERT_TRUE(editor->GetRun(first, count));
    EXPECT_EQ(first, 1) << "the pasted steps are selected";
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(editor->DoEditCommand(EEditCommand::kDuplicate));
    EXPECT_EQ(patterns(), (std::vector<int>{1, 1, 0, 3, 1, 0, 3, 0, 3, 0}));
    CModel& model = CModel::GetInstance();
    // The first Undo takes back the duplicate and the second the paste, which shows that each
    // command is a single undo step.
    ASSERT_TRUE(model.Undo());
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(patterns(), (std::vector<int>{1, 0, 3, 0}));

    // Select All and Cut leave the closing step alone; notes on the clipboard do not paste here.
    EXPECT_TRUE(editor->DoEditCommand(EEditCommand::kSelectAll));
    EXPECT_TRUE(editor->DoEditCommand(EEditCommand::kCut));
    EXPECT_EQ(patterns(), (std::vector<int>{0}));
    EXPECT_FALSE(editor->CanDoEditCommand(EEditCommand::kCut));
    // The clip is checked to be readable as notes first. Otherwise the refusal below could come
    // from an empty or broken clipboard instead of from the kind of its contents.
    CNoteClip notes;
    notes.spanTicks = 24;
    notes.notes = {{0, 10, 36, 100}};
    PutOnDesktopClip(FormsOf(notes));
    ASSERT_TRUE(CClipboardEdits::CanPasteNotes(ReadDesktopClip()));
    EXPECT_FALSE(editor->CanDoEditCommand(EEditCommand::kPaste));
}

// A paste or duplicate of steps the arrangement cannot take changes nothing and is told
// once, by the editor, as a message: past 50 steps (33), the closing step past measure 999
// (32), a song pattern's step without a song (26). Notes on the clipboard tell nothing.
TEST_F(ArrangeEditTest, EachRefusedPasteOfStepsIsToldOnceByTheEditor) {
    Platform::CFakeClipboard clipboard;
    Platform::CClipboardScope clipboardScope(clipboard);
    auto* editor = BuildEditor({{1, 2}, {0, 1}, {3, 4}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    const auto steps = [](int count, int measures) {
        CArrange::CMap step;
        step.measureCount = measures;
        step.tempo = 1200;
        return CStepClip{std::vector<CArrange::CMap>(static_cast<std::size_t>(count), step)};
    };
    // The clip is captured by copy, because the argument is a temporary that is gone when the case
    // runs. It goes on the clipboard at that moment, so each case pastes its own contents.
    const auto pasteOf = [&](const CStepClip& clip) {
        return [&, clip] {
            PutOnDesktopClip(FormsOf(clip));
            return editor->DoEditCommand(EEditCommand::kPaste);
        };
    };
    CNoteClip notes;
    notes.spanTicks = 24;
    notes.notes = {{0, 10, 36, 100}};
    struct Case {
        const char* what;
        std::function<bool()> run;
        std::string message;
    };
    // 47 steps and the 4 present make 51. In the second case the closing step starts after 7
    // measures; two steps of 496 add 992, so it would begin after 999, which is measure 1,000.
    const Case cases[] = {
        {"47 steps pasted into 4", pasteOf(steps(47, 1)), "Up to 50 patterns can be handled."},
        {"steps that put the closing step at measure 1,000", pasteOf(steps(2, 496)),
         "For the final pattern, the highest-numbered starting measure that can be set is 999."},
        {"a song pattern's step duplicated without a song",
         [&] {
             std::string& song = CModel::GetInstance().GetSong().info.name;
             // The name is moved out for this one command and put back before the result is
             // checked, so the case after it runs with the song again.
             const std::string name = std::exchange(song, std::string());
             const bool done = editor->DoEditCommand(EEditCommand::kDuplicate);
             song = name;
             return done;
         },
         "No song has been loaded."},
        {"notes pasted",
         [&] {
             PutOnDesktopClip(FormsOf(notes));
             return editor->DoEditCommand(EEditCommand::kPaste);
         },
         ""},
    };
    Mouse(CPimMouseInfo::kLeftDown, {20, 40});
    Mouse(CPimMouseInfo::kLeftUp, {20, 40});
    const std::size_t before = Working().steps.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each run, so that a message of the case before cannot pass for this one.
        // It also gives the empty text expected for notes its meaning.
        ClearMessage();
        EXPECT_FALSE(c.run());
        EXPECT_EQ(Working().steps.size(), before);
        EXPECT_EQ(Message(), c.message);
    }
}

TEST_F(ArrangeEditTest, FiftyEntriesRefuseAnInsertWithMessage33) {
    std::vector<CStepSpec> steps(49, CStepSpec{0, 1});
    auto* editor = BuildEditor(steps);
    ASSERT_NE(editor, nullptr);
    const AFreeRectsControl::ItemId first = editor->Cache().GetItem(0)->id;
    EXPECT_TRUE(editor->InsertStep(first, false, true)) << "49 entries take one more";
    EXPECT_EQ(Working().steps.size(), 50u);
    // The allowed insert has set the flag. It is cleared here so that the check after the refused
    // one shows that nothing was touched.
    Working().modified = false;
    // The item is looked up again, since the first insert rebuilt the arrangement and a different
    // step may now stand in front.
    EXPECT_FALSE(editor->InsertStep(editor->Cache().GetItem(0)->id, false, true));
    EXPECT_EQ(Working().steps.size(), 50u);
    EXPECT_FALSE(Working().modified);
    EXPECT_EQ(Message(), "Up to 50 patterns can be handled.");
}

TEST_F(ArrangeEditTest, DraggingTheRightEdgeResizesToTheNearestMeasure) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    struct Case {
        std::int32_t to;  // content x the edge is dragged to
        Pending pending;
        std::vector<int> counts;
    };
    // The dragged edge is rounded to the nearest cell. 160 is 3.2 cells, so three measures and a
    // change of +1. 124 is 2.48 and stays at two. 60 is 1.2 and gives one measure, a change of -1.
    for (const Case& c : {Case{160, {Pending::kResize, 0, 0, 1}, {3, 1}}, Case{124, {Pending::kNone, 0, 0, 0}, {2, 1}},
                          Case{60, {Pending::kResize, 0, 0, -1}, {1, 1}},
                          // Narrower than a cell: the dragged copy keeps one cell, the step one measure.
                          Case{20, {Pending::kResize, 0, 0, -1}, {1, 1}}}) {
        SetArrange({{1, 2}, {0, 1}});
        // The press is two pixels left of the edge at 100 and keeps that distance during the drag.
        // The pointer therefore goes to two less than the edge position the case names.
        Mouse(CPimMouseInfo::kLeftDown, {98, 40});
        Mouse(CPimMouseInfo::kMove, {c.to - 2, 40});
        EXPECT_EQ(editor->GetDragState().mode, AFreeRectsControl::kResizing);
        EXPECT_EQ(editor->Cache().GetPending(), c.pending) << c.to;
        EXPECT_GE(CInnerItemFeedbacker::GetInstance().draggedRect.Width(), 50) << c.to;
        Mouse(CPimMouseInfo::kLeftUp, {c.to - 2, 40});
        EXPECT_EQ(Counts(), c.counts) << c.to;
        // The release must use up the pending resize. Left over, it would shift the display or be
        // applied again by the next release.
        EXPECT_EQ(editor->Cache().GetPending(), Pending{}) << "taken by the release";
    }
}

TEST_F(ArrangeEditTest, TheEndMarkerMovesButIsNotResized) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    Mouse(CPimMouseInfo::kLeftDown, {148, 40});  // right edge of the end marker
    EXPECT_EQ(editor->GetDragState().mode, AFreeRectsControl::kIdle);
    Mouse(CPimMouseInfo::kLeftUp, {148, 40});
    // The same step pressed in its body does start a move, so the refusal above concerns its edge
    // and not the step as a whole. It is released where it was pressed, which leaves the order as
    // it is.
    Mouse(CPimMouseInfo::kLeftDown, {120, 40});
    EXPECT_EQ(editor->GetDragState().mode, AFreeRectsControl::kMoving);
    Mouse(CPimMouseInfo::kLeftUp, {120, 40});
    // With the end marker alone nothing drags.
    SetArrange({{0, 1}});
    Mouse(CPimMouseInfo::kLeftDown, {20, 40});
    EXPECT_EQ(editor->GetDragState().mode, AFreeRectsControl::kIdle);
    Mouse(CPimMouseInfo::kLeftUp, {20, 40});
}

TEST_F(ArrangeEditTest, MovingAStepTakesItBeforeTheStepUnderThePointer) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}, {3, 4}});
    ASSERT_NE(editor, nullptr);
    struct Case {
        std::int32_t to;  // content x of the pointer, pressed at x 50
        Pending pending;
        std::vector<int> starts;
        std::vector<int> patterns;
    };
    // The steps cover 0..100, 100..150 and 150..350. x 110 lies on the second step, whose start is
    // the dragged step's own end, so nothing moves. x 160 lies on the third, at measure 3. x 400
    // is past the end, so the target is the total of 7 measures.
    for (const Case& c : {Case{30, {Pending::kNone, 0, 0, 0}, {0, 2, 3}, {1, 0, 3}},     // its own start
                          Case{110, {Pending::kNone, 0, 0, 0}, {0, 2, 3}, {1, 0, 3}},    // the next measure
                          Case{160, {Pending::kMove, 0, 3, 2}, {0, 1, 3}, {0, 1, 3}},    // before the third step
                          Case{400, {Pending::kMove, 0, 7, 2}, {0, 1, 5}, {0, 3, 1}}}) { // past the end
        // Every case begins with the same order, because a completed move changes both the order
        // and the starts.
        SetArrange({{1, 2}, {0, 1}, {3, 4}});
        Mouse(CPimMouseInfo::kLeftDown, {50, 40});
        Mouse(CPimMouseInfo::kMove, {c.to, 40});
        EXPECT_EQ(editor->GetDragState().mode, AFreeRectsControl::kMoving);
        EXPECT_EQ(editor->Cache().GetPending(), c.pending) << c.to;
        Mouse(CPimMouseInfo::kLeftUp, {c.to, 40});
        EXPECT_EQ(Starts(), c.starts) << c.to;
        std::vector<int> patterns;
        for (const auto& step : Working().steps) {
            patterns.push_back(step.pattern);
        }
        EXPECT_EQ(patterns, c.patterns) << c.to;
        // After the drop the items are built anew, so the check goes by the pattern of the current
        // item and not by an index or an earlier pointer.
        const auto* current = static_cast<CArrangeEdit::CCache::CItem*>(editor->Cache().GetCurrent());
        ASSERT_NE(current, nullptr) << c.to;
        EXPECT_EQ(current->entry.pattern, 1) << "the dragged step stays current";
    }
}

TEST_F(ArrangeEditTest, AMoveEndsOnReleaseWhenTheScriptEnablesItemDrag) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}, {3, 4}}, "<enableItemDrag>1</enableItemDrag>");
    ASSERT_NE(editor, nullptr);
    // Confirms that the attribute was taken from the script. Without this the test could pass in
    // the ordinary mode and prove nothing about the other one.
    ASSERT_TRUE(editor->enableItemDrag);
    Mouse(CPimMouseInfo::kLeftDown, {50, 40});
    Mouse(CPimMouseInfo::kMove, {160, 40});
    Mouse(CPimMouseInfo::kLeftUp, {160, 40});
    EXPECT_EQ(editor->GetDragState().mode, AFreeRectsControl::kIdle);
    // The same result as the ordinary move to x 160: the dragged two-measure step stands second,
    // before the step that began at measure 3.
    EXPECT_EQ(Starts(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Working().steps[1].pattern, 1);
}

TEST_F(ArrangeEditTest, APendingResizeShiftsOnlyTheStepsAfterIt) {
    auto* editor = BuildEditor({{0, 1}, {1, 2}, {3, 4}});
    ASSERT_NE(editor, nullptr);
    Mouse(CPimMouseInfo::kLeftDown, {148, 40});  // right edge of the second step
    Mouse(CPimMouseInfo::kMove, {248, 40});
    // The edge goes from 150 to 250, which is five cells. The step starts at measure 1, so it gets
    // four measures, two more than before.
    ASSERT_EQ(editor->Cache().GetPending(), (Pending{Pending::kResize, 1, 1, 2}));
    CArrangeEdit::CCache& cache = editor->Cache();
    for (std::int32_t i = 0; i < 3; ++i) {
        const AFreeRectsControl::AItem& item = *cache.GetItem(i);
        // Two added measures move the third step by 100 pixels on the display. The stored
        // rectangle stays as it is until the release, which is why the difference can be measured.
        EXPECT_EQ(cache.DisplayRect(item, item.rect, false).left - item.rect.left, i == 2 ? 100 : 0) << i;
    }
    Mouse(CPimMouseInfo::kLeftUp, {248, 40});
    EXPECT_EQ(Counts(), (std::vector<int>{1, 4, 4}));
}

TEST_F(ArrangeEditTest, TheMoveGapWidensFromThreeToTwelvePixelsInSevenSteps) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}, {3, 4}});
    ASSERT_NE(editor, nullptr);
    // Time passes before the drag starts, and the first gap is read with no tick after the move,
    // so the series begins at its smallest width.
    Tick(51);
    Mouse(CPimMouseInfo::kLeftDown, {50, 40});
    Mouse(CPimMouseInfo::kMove, {160, 40});
    ASSERT_EQ(editor->Cache().GetPending().kind, Pending::kMove);
    const AFreeRectsControl::AItem& before = *editor->Cache().GetItem(1);  // start 2, left of the target
    const AFreeRectsControl::AItem& after = *editor->Cache().GetItem(2);   // start 3
    std::vector<std::int32_t> gaps;
    for (int step = 0; step <= 7; ++step) {
        const CPimRect left = editor->Cache().DisplayRect(before, before.rect, false);
        const CPimRect right = editor->Cache().DisplayRect(after, after.rect, false);
        // The gap opens to both sides: the step before the target goes left by as many pixels as
        // the step behind it goes right.
        EXPECT_EQ(before.rect.left - left.left, right.left - after.rect.left);
        gaps.push_back(right.left - after.rect.left);
        // Read first and tick afterwards, so eight readings have seven ticks between them and the
        // last one shows the full width of 12.
        Tick(51);
    }
    EXPECT_EQ(gaps, (std::vector<std::int32_t>{3, 5, 6, 7, 8, 10, 11, 12}));
    Mouse(CPimMouseInfo::kLeftUp, {160, 40});
}

TEST_F(ArrangeEditTest, EscapeAndFocusLossCancelAMove) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}, {3, 4}});
    ASSERT_NE(editor, nullptr);
    Mouse(CPimMouseInfo::kLeftDown, {50, 40});
    Mouse(CPimMouseInfo::kMove, {160, 40});
    // Escape comes with the button still down. The release that follows must find no pending move,
    // or the cancelled drag would be carried out after all.
    Key(kVkEscape);
    EXPECT_EQ(editor->Cache().GetPending(), Pending{});
    EXPECT_FALSE(CInnerItemFeedbacker::GetInstance().active);
    EXPECT_EQ(Starts(), (std::vector<int>{0, 2, 3}));
    Mouse(CPimMouseInfo::kLeftUp, {160, 40});
    EXPECT_EQ(Starts(), (std::vector<int>{0, 2, 3}));

    Mouse(CPimMouseInfo::kLeftDown, {50, 40});
    Mouse(CPimMouseInfo::kMove, {160, 40});
    ASSERT_EQ(editor->Cache().GetPending().kind, Pending::kMove);
    // The focus is taken away during a second drag, again with the button held, and the later
    // release has to leave the order alone in the same way.
    editor->SetFocus(false);
    EXPECT_EQ(editor->Cache().GetPending(), Pending{});
    Mouse(CPimMouseInfo::kLeftUp, {160, 40});
    EXPECT_EQ(Starts(), (std::vector<int>{0, 2, 3})) << "a focus loss cancels too";
}

TEST_F(ArrangeEditTest, APatternDropsOnlyCloseToAStepsLeft) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}}, "");
    ASSERT_NE(editor, nullptr);
    Set("wq.patternEdit.currentBank", 1);
    Set("wq.patternEdit.currentNumber", 3);
    CDragDropOperator::CPayload payload;
    payload.kind = "dragPattern";
    CDragItemFeedbacker& drop = CDragItemFeedbacker::GetInstance();
    const AFreeRectsControl::ItemId second = editor->Cache().GetItem(1)->id;
    struct Case {
        std::int32_t x;  // content x
        bool accepted;
        AFreeRectsControl::ItemId target;
        std::int32_t start;
    };
    // The second step begins at 100 and half a cell is 25 pixels. 101 and 120 are nearer than that
    // and choose it, while 125 is refused. Far past the steps the drop is taken as an append, with
    // target 1 and no start measure.
    for (const Case& c : {Case{125, false, 0, -1}, Case{120, true, second, 2}, Case{101, true, second, 2},
                          Case{400, true, 1, -1}}) {
        const CPimPoint view = View(c.x, 40);
        EXPECT_EQ(editor->DdoDrop(view, payload), c.accepted) << c.x;
        EXPECT_EQ(drop.targetId, c.target) << c.x;
        EXPECT_EQ(drop.targetStart, c.start) << c.x;
    }
    // The loop ended with an append as the pending target, so the wanted one is set again before
    // the drop. Pattern 3 is four measures long and lands before the second step.
    editor->DdoDrop(View(120, 40), payload);
    editor->DdoDropped("dragPattern:0/", payload);
    EXPECT_EQ(Counts(), (std::vector<int>{2, 4, 1})) << "the dropped pattern at its own length";
    EXPECT_EQ(Working().steps[1].pattern, 3);
    EXPECT_EQ(drop.targetId, 0u) << "the pending drop is cleared";
    EXPECT_TRUE(editor->HasFocus());

    // A copy that differs in kind and in the file mark. The point is one that was accepted above,
    // so the refusal is due to the payload and not to the place.
    CDragDropOperator::CPayload other = payload;
    other.kind = "file";
    other.isFile = true;
    EXPECT_FALSE(editor->DdoDrop(View(101, 40), other));
    EXPECT_FALSE(editor->DdoCanAccept("file:x", other));
}

TEST_F(ArrangeEditTest, TypedPatternAndTempoTexts) {
    auto* editor = BuildEditor({{1, 2}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    Platform::CFakePopupEdit edit;
    Platform::CPopupEditScope editScope{edit};
    // The fake edit returns the prepared text as soon as the double click opens it. Message and
    // flag are cleared first, so that each check below sees the effect of its own entry.
    const auto type = [&](const std::string& text, CPimPoint at) {
        edit.typed = text;
        ClearMessage();
        Working().modified = false;
        Mouse(CPimMouseInfo::kLeftDoubleClick, at);
    };
    const CPimPoint patternCell{20, 10};
    const CPimPoint tempoCell{20, 30};

    // Typed numbers count from 1, so "S2" is pattern 1, which the step has already, and nothing is
    // marked as edited. The field was opened with the name in its full form of three digits.
    type("S2", patternCell);
    EXPECT_EQ(Working().steps[0].pattern, 1) << "the step's own pattern";
    EXPECT_FALSE(Working().modified);
    ASSERT_FALSE(edit.edits.empty());
    EXPECT_EQ(edit.edits.back().text, "S002");

    type("x1", patternCell);
    EXPECT_EQ(Message(), "Only numerical values and values starting with 'P' (Preset Pattern) or 'S' (Song "
                         "Pattern) can be input.");
    EXPECT_FALSE(Working().modified);

    type("S4", patternCell);
    EXPECT_EQ(Working().steps[0].pattern, 3);
    EXPECT_TRUE(Working().modified);
    EXPECT_EQ(Value("wq.patternEdit.currentNumber").GetInteger(), 3) << "the typed pattern is selected";

    type("0", tempoCell);
    EXPECT_EQ(Working().steps[0].tempo, 1200) << "a tempo of 0 is refused without a message";
    EXPECT_EQ(Message(), "");
    // One decimal is kept by storing tenths, so 98.5 becomes 985.
    type("98.5", tempoCell);
    EXPECT_EQ(Working().steps[0].tempo, 985);
    EXPECT_TRUE(Working().modified);

    // The song goes last, since the entries above need its patterns. "S3" is well formed, so the
    // message concerns the song and not the text.
    ShellTest::ForgetTestSong();
    type("S3", patternCell);
    EXPECT_EQ(Message(), "No song has been loaded.");
}

TEST_F(ArrangeEditTest, ADoubleClickOnTheTimeSignatureSelectsTheStepsPattern) {
    auto* editor = BuildEditor({{0, 1}, {2, 2}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    Set("wq.patternEdit.currentBank", 1);
    Set("wq.patternEdit.currentNumber", 0);
    // x 70 is in the second step, which covers 50 to 150, and y 50 is the row of the time
    // signature. Pattern 0 is selected beforehand, so the change to 2 can be seen.
    Mouse(CPimMouseInfo::kLeftDoubleClick, {70, 50});
    EXPECT_EQ(Value("wq.patternEdit.currentNumber").GetInteger(), 2);
    EXPECT_EQ(CModel::GetInstance().GetWorkingPattern().timeSignature, 26);
}

TEST_F(ArrangeEditTest, CommonTempoAndKitEvents) {
    auto* editor = BuildEditor({{1, 2, 1000}, {0, 1, 1100}});
    ASSERT_NE(editor, nullptr);
    CModel& model = CModel::GetInstance();
    // A new common tempo replaces the tempo of every step, including steps that differed from each
    // other before. It counts as an edit and shows in the items' texts.
    model.NotifyListeners(CModelEvent::kTempo, 1300, -1);
    EXPECT_EQ(Working().steps[0].tempo, 1300);
    EXPECT_EQ(Working().steps[1].tempo, 1300);
    EXPECT_TRUE(Working().modified);
    EXPECT_EQ(Value("wq.arrangeEdit.isEdit").GetInteger(), 1);
    EXPECT_EQ(static_cast<CArrangeEdit::CCache::CItem*>(editor->Cache().GetItem(0))->tempoText, "130.0");

    // The flag is cleared and the same event sent again. Steps that have the tempo already must
    // not make the arrangement edited.
    Working().modified = false;
    model.NotifyListeners(CModelEvent::kTempo, 1300, -1);
    EXPECT_FALSE(Working().modified) << "the same tempo";

    // The kit fields are written directly, without an event, so that the first kit event names
    // exactly what the arrangement holds and the second one differs in the number.
    Working().kitGroup = 1;
    Working().kitNumber = 1;
    model.NotifyListeners(CModelEvent::kDrumKit, 1, 1);
    EXPECT_FALSE(Working().modified) << "the arrangement's own kit";
    model.NotifyListeners(CModelEvent::kDrumKit, 1, 0);
    EXPECT_TRUE(Working().modified);
    EXPECT_EQ(Working().kitNumber, 0);
}

TEST_F(ArrangeEditTest, SelectingAnArrangementWithAPaddedNameDoesNotEditIt) {
    auto* editor = BuildEditor({{0, 1}});
    ASSERT_NE(editor, nullptr);
    // The length is given because a plain literal would end at its first zero character. The
    // stored name keeps five of them, while the panel's text can show just "ARR", and that
    // difference must not count as renaming.
    Working().name = std::string("ARR\0\0\0\0\0", 8);
    CModel::GetInstance().UpdateArrangeName(false);
    PimCommitChanges();
    EXPECT_FALSE(Working().modified);
    SetString("wq.arrangeEdit.name", "OTHER");
    // The typed name is a real change, which shows that the field is still connected after the
    // unedited check above.
    EXPECT_TRUE(Working().modified) << "a typed name edits it";
    EXPECT_EQ(Working().name.substr(0, 5), "OTHER");
}

// Before the domain's start binds its values, a name in the NAME field renames the
// arrangement all the same.
TEST_F(ArrangeEditTest, ANameRenamesTheArrangementBeforeTheDomainBindsItsValues) {
    auto* editor = BuildEditor({{0, 1}});
    ASSERT_NE(editor, nullptr);
    // Undoes the binding made when the panel was built, so the accessor has no values and the
    // editor must find the name by itself.
    CBufferAccessor::GetInstance().Attach(nullptr);
    SetString("wq.arrangeEdit.name", "OTHER");
    EXPECT_TRUE(Working().modified);
    EXPECT_EQ(Working().name.substr(0, 5), "OTHER");
}

TEST_F(ArrangeEditTest, ArrowKeysWithoutACurrentStepStartAtTheVisibleEdges) {
    auto* editor = BuildEditor({{3, 4}, {3, 4}, {3, 4}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    editor->SetFocus(true);
    editor->ClearCurrentStep();
    // The steps take 200 pixels each and the contents show 500, so the right edge falls in the
    // third step, from 400 to 600. Going left without a current step starts there.
    Key(kVkLeft);
    ASSERT_NE(editor->Cache().GetCurrent(), nullptr);
    EXPECT_EQ(editor->Cache().GetCurrent()->index, 2) << "the step at the right edge of 500 visible pixels";
    editor->ClearCurrentStep();
    // Going right starts at the left edge instead, which at scroll 0 is the first step.
    Key(kVkRight);
    ASSERT_NE(editor->Cache().GetCurrent(), nullptr);
    EXPECT_EQ(editor->Cache().GetCurrent()->index, 0);
    Key(kVkEnd);
    EXPECT_EQ(editor->Cache().GetCurrent()->index, 3);
    Key(kVkLeft);
    EXPECT_EQ(editor->Cache().GetCurrent()->index, 2);
}

TEST_F(ArrangeEditTest, ThePlayLineFollowsThePreviewAndNeedsMeasures) {
    auto* editor = BuildEditor({{0, 1}, {1, 4}, {4, 1}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    CArrangeEdit::CCache& cache = editor->Cache();
    editor->OnPreviewState(0);
    EXPECT_EQ(cache.GetPlayFraction(), -1.0);
    // Step 2: four measures of a two-measure pattern, 384 ticks a measure.
    Play(1000, 1, 384 * 2);
    Tick(50);
    EXPECT_DOUBLE_EQ(cache.GetPlayFraction(), 0.5);
    ASSERT_NE(cache.GetCurrent(), nullptr);
    EXPECT_EQ(cache.GetCurrent()->index, 1);
    Play(2000, 1, 384 * 3);
    Tick(50);
    EXPECT_DOUBLE_EQ(cache.GetPlayFraction(), 0.75);
    // A step whose pattern has no measures: no play line, no division by zero.
    Play(3000, 2, 10);
    Tick(50);
    EXPECT_EQ(cache.GetPlayFraction(), -1.0);
    // The playing step still becomes current although it can show no line.
    EXPECT_EQ(cache.GetCurrent()->index, 2);
    editor->OnPreviewState(1);
    EXPECT_EQ(cache.GetPlayFraction(), -1.0);
    // Drawing the current step hands its index to the previewer.
    Platform::CPaintSurface surface(600, 130);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 130}});
    EXPECT_EQ(play.startStep, 2);
}

TEST_F(ArrangeEditTest, ModelEventsRebuildAndMoveTheCurrentStep) {
    auto* editor = BuildEditor({{0, 1}, {1, 2}});
    ASSERT_NE(editor, nullptr);
    CModel& model = CModel::GetInstance();
    Working().kitGroup = 1;
    Working().kitNumber = 1;
    // The steps are changed directly in the model, so the editor knows nothing until the event
    // arrives. The new count of three then proves that the event rebuilt the items.
    Working().steps.insert(Working().steps.begin(), Working().steps.front());
    Working().Renumber();
    // Raised on purpose, so that the 0 expected after the event is a change and not the starting
    // value.
    Set("wq.arrangeEdit.isEdit", 1);
    model.NotifyListeners(CModelEvent::kArrange, 0, -1);
    EXPECT_EQ(editor->Cache().GetCount(), 3);
    EXPECT_EQ(editor->Cache().GetCurrent(), nullptr);
    EXPECT_EQ(Value("wq.arrangeEdit.isEdit").GetInteger(), 0) << "a newly selected arrangement is unedited";
    EXPECT_EQ(Value("wq.drumKitEdit.currentBank").GetInteger(), 1);
    EXPECT_EQ(Value("wq.drumKitEdit.currentNumber").GetInteger(), 1);

    Working().steps.pop_back();
    Working().Renumber();
    model.NotifyListeners(CModelEvent::kPatternWritten, -1, -1);
    EXPECT_EQ(editor->Cache().GetCount(), 2);
    model.NotifyListeners(CModelEvent::kPreviewsStopped, -1, -1);
    // When the previews stop, the first step becomes current but is not selected, so commands on a
    // selection have nothing to act on.
    ASSERT_NE(editor->Cache().GetCurrent(), nullptr);
    EXPECT_EQ(editor->Cache().GetCurrent()->index, 0);
    EXPECT_FALSE(editor->Cache().GetCurrent()->selected);
}

// A width below one pixel is not taken: the steps keep the width they have.
TEST_F(ArrangeEditTest, TheCellWidthValueRescalesTheSteps) {
    const std::string range = "<name>cellWidth</name><range>4,64</range>";
    // The lower limit is opened to 0. With the usual one the value itself would hold back the 0,
    // and the editor's own refusal would not be reached.
    valueScript.replace(valueScript.find(range), range.size(), "<name>cellWidth</name><range>0,64</range>");
    auto* editor = BuildEditor({{0, 1}, {1, 2}}, "<cellWidthValueRef>wq.arrangeEdit.cellWidth</cellWidthValueRef>");
    ASSERT_NE(editor, nullptr);
    Set("wq.arrangeEdit.cellWidth", 30);
    // One measure of 30 pixels lies in front and the step has two, so it runs from 30 to 90. The 0
    // set next must leave exactly this.
    EXPECT_EQ(editor->Cache().GetItem(1)->rect, (CPimRect{30, 0, 90, 85}));
    Set("wq.arrangeEdit.cellWidth", 0);
    EXPECT_EQ(editor->Cache().cellWidth, 30);
    EXPECT_EQ(editor->Cache().GetItem(1)->rect, (CPimRect{30, 0, 90, 85}));
}

// The View menu's zoom keys: 10 pixels a measure a step, as the ZOOM buttons, held to
// the value's range; Fit the width that shows every step (500 pixels for 8 measures and
// the closing step's cell).
TEST_F(ArrangeEditTest, TheZoomKeysStepItsZoomAndFitShowsEveryStep) {
    auto* editor = BuildEditor({{0, 1}, {1, 4}, {3, 3}}, "<cellWidthValueRef>wq.arrangeEdit.cellWidth</cellWidthValueRef>");
    ASSERT_NE(editor, nullptr);
    Set("wq.arrangeEdit.cellWidth", 30);
    struct Case {
        EEditCommand command;
        bool done;
        int width;
    };
    // The width carries over from case to case. Fit shares 500 pixels among nine cells, which is
    // 55. Zooming in would give 65 and is held at 64; once there, a further step changes nothing
    // and reports false.
    const Case cases[] = {
        {EEditCommand::kZoomIn, true, 40},  {EEditCommand::kZoomOut, true, 30}, {EEditCommand::kZoomFit, true, 55},
        {EEditCommand::kZoomIn, true, 64},  {EEditCommand::kZoomIn, false, 64}, {EEditCommand::kZoomOut, true, 54},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(editor->CanDoEditCommand(c.command));
        EXPECT_EQ(editor->DoEditCommand(c.command), c.done);
        EXPECT_EQ(Value("wq.arrangeEdit.cellWidth").GetInteger(), c.width);
        EXPECT_EQ(editor->Cache().cellWidth, c.width);
    }
}

// Following off, the playing step is not chosen and the view stays; the play line is on it still.
TEST_F(ArrangeEditTest, NotFollowingThePlayPositionKeepsTheCurrentStep) {
    auto* editor = BuildEditor({{0, 1}, {1, 4}, {4, 1}, {0, 1}});
    ASSERT_NE(editor, nullptr);
    CArrangeEdit::CCache& cache = editor->Cache();
    editor->SetCurrentItem(cache.GetItem(0), false, false, false);
    ViewOptions::SetFollowsPlayPosition(false);
    Play(1000, 1, 384 * 2);
    Tick(50);
    // Switched back on before any check, because the option is shared by the whole program and a
    // failing ASSERT would leave it off for later tests.
    ViewOptions::SetFollowsPlayPosition(true);
    ASSERT_NE(cache.GetCurrent(), nullptr);
    EXPECT_EQ(cache.GetCurrent()->index, 0);
    EXPECT_DOUBLE_EQ(cache.GetPlayFraction(), 0.5);
    // The cursor stays in the same step but moves on, so that the next tick has a new position to
    // follow.
    Play(2000, 1, 384 * 3);
    Tick(50);
    EXPECT_EQ(cache.GetCurrent()->index, 1) << "following again";
}

TEST_F(ArrangeEditTest, DropsOnAnEmptyEditorOrPastTheStepsAppend) {
    auto* editor = BuildEditor({{0, 1}});
    ASSERT_NE(editor, nullptr);
    Set("wq.patternEdit.currentBank", 1);
    Set("wq.patternEdit.currentNumber", 1);
    CDragDropOperator::CPayload payload;
    payload.kind = "dragPattern";
    CDragItemFeedbacker& drop = CDragItemFeedbacker::GetInstance();
    // The one step ends at 50, so x 200 is past it, and the target is the append mark 1.
    EXPECT_TRUE(editor->DdoDrop(View(200, 40), payload));
    EXPECT_EQ(drop.targetId, 1u);
    // The end of the drag must clear the pending target even without a drop. The drop is then
    // offered again, because the completed one below needs it.
    editor->OnDragSymbolState(1);
    EXPECT_EQ(drop.targetId, 0u) << "the drag symbol's drag ended";
    EXPECT_TRUE(editor->DdoDrop(View(200, 40), payload));
    editor->DdoDropped("dragPattern:0/", payload);
    EXPECT_EQ(Counts(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Working().steps[1].pattern, 1);

    // With no steps at all there is nothing to append to, and the drop starts at measure 0.
    // Pattern 1 brings its own two measures.
    SetArrange({});
    ASSERT_EQ(editor->Cache().GetCount(), 0);
    EXPECT_TRUE(editor->DdoDrop(View(10, 40), payload));
    EXPECT_EQ(drop.targetStart, 0);
    editor->DdoDropped("dragPattern:0/", payload);
    EXPECT_EQ(Counts(), (std::vector<int>{2}));
}

// Records which part of the step picture each piece takes.
class CRecordingPicture final : public CBitmapOperator {
public:
    struct CPiece {
        char part;  // 'I' whole, 'L' left, 'C' centre, 'R' right
        CPimRect rect;
        std::int32_t state;
        bool operator==(const CPiece&) const = default;
    };
    // All four overrides append to the same list, so it also records the order of drawing, which
    // the test compares along with rectangles and states.
    void DrawInRect(const UL::ADrawInfo&, const CPimRect& r, std::int32_t s) override { pieces.push_back({'I', r, s}); }
    void DrawLeftPart(const UL::ADrawInfo&, const CPimRect& r, std::int32_t s) override { pieces.push_back({'L', r, s}); }
    void DrawCenterPart(const UL::ADrawInfo&, const CPimRect& r, std::int32_t s) override {
        pieces.push_back({'C', r, s});
    }
    void DrawRightPart(const UL::ADrawInfo&, const CPimRect& r, std::int32_t s) override {
        pieces.push_back({'R', r, s});
    }
    std::vector<CPiece> pieces;
};

TEST_F(ArrangeEditTest, StepsAreDrawnAsPiecesOfOneCellEach) {
    auto* editor = BuildEditor({{0, 1}, {1, 3}, {3, 4}});
    ASSERT_NE(editor, nullptr);
    auto picture = std::make_unique<CRecordingPicture>();
    // The cache takes over the picture, and this reference is kept to read the pieces after
    // painting. It is valid as long as the cache holds the picture.
    CRecordingPicture& recorded = *picture;
    editor->Cache().SetItemPicture(std::move(picture));
    // Selecting the first step makes it state 1 and moves it to the end of the drawing order,
    // although it is leftmost.
    editor->SelectItem(editor->Cache().GetItem(0)->id);
    Platform::CPaintSurface surface(600, 130);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 130}});
    using Piece = CRecordingPicture::CPiece;
    // Unselected steps first, then the selected one; a one-measure step is one whole picture.
    EXPECT_EQ(recorded.pieces, (std::vector<Piece>{{'L', {100, 20, 150, 105}, 0},
                                                   {'C', {150, 20, 200, 105}, 0},
                                                   {'R', {200, 20, 250, 105}, 0},
                                                   {'L', {250, 20, 300, 105}, 0},
                                                   {'C', {300, 20, 350, 105}, 0},
                                                   {'C', {350, 20, 400, 105}, 0},
                                                   {'R', {400, 20, 450, 105}, 0},
                                                   {'I', {50, 20, 100, 105}, 1}}));
}

TEST_F(ArrangeEditTest, TheControlFactoryMakesTheEditor) {
    const std::unique_ptr<CPimControl> control = CControlFactory::GetInstance().Create("arrangeEdit");
    // The cast shows that the type is really registered in the program's factory. The fixture adds
    // the name to its own factory, which would hide a missing entry.
    ASSERT_NE(dynamic_cast<CArrangeEdit*>(control.get()), nullptr);
    EXPECT_EQ(control->GetTypeName(), "arrangeEdit");
}

// Pictures of the editor drawn with block text and a step picture of one
// colour per state, compared with the golden pictures beside the tests.
class ArrangeEditPicturesTest : public ArrangeEditTest {
protected:
    ArrangeEditPicturesTest() {
        PimGetFramework().GetResourceManager().SetResourceFactory(std::make_unique<CResourceFactory>());
        // Fixed blocks replace real glyphs, so the pictures do not depend on installed fonts. The
        // global pointer refers to a member and is therefore removed in the destructor.
        Platform::InstallTextPainter(&painter);
    }
    ~ArrangeEditPicturesTest() override { Platform::InstallTextPainter(nullptr); }

    // Cells of 40 pixels: a one-measure step, three measures of a two-measure
    // pattern (its end marked), a one-measure end marker; 300 x 110 in all, on a
    // panel of `panelWidth`. The step picture is `itemWidth` wide.
    CArrangeEdit* BuildPictured(const std::string& extraAttributes = "") {
        // The bitmap has one plain colour per state, so a pixel tells which state was drawn. It is
        // written before the build, because a picture that cannot be loaded fails the control.
        ShellTest::WriteSolidBitmap(folder, "item", itemWidth, 85, 3);
        const std::string resources = R"(
<bitmap><name>item</name><stateCount>3</stateCount></bitmap>
<textWriter><name>w</name><fontHeight>4</fontHeight><fontColor>0,0,0</fontColor>
  <backgroundMode>transparent</backgroundMode></textWriter>)";
        const std::string attributes = Embankments(50, 50) +
                                       "<itemPictureRef>item</itemPictureRef>"
                                       "<cellWidthValueRef>wq.arrangeEdit.cellWidth</cellWidthValueRef>"
                                       "<listBackColor>65535,65535,65535</listBackColor>"
                                       "<embankmentBackColor>16384,16384,16384</embankmentBackColor>" +
                                       extraAttributes;
        if (!BuildPanelWith(resources, attributes, true, "300,110", std::to_string(panelWidth) + ",110")) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        // Five measures of 40 pixels are 200, exactly the contents between the two embankments of
        // 50 in a control of 300.
        Set("wq.arrangeEdit.cellWidth", 40);
        SetArrange({{0, 1}, {1, 3}, {0, 1}});
        return Find<CArrangeEdit>("main.a");
    }
    Platform::CPaintSurface& Paint() {
        // Each call paints on a fresh white surface, so nothing of an earlier picture remains. The
        // returned reference is good until the next call replaces the surface.
        surface = std::make_unique<Platform::CPaintSurface>(panelWidth, 110, 0xFFFFFFFFu);
        Client("main").OnFramePaint(surface->GetPainter(), {{0, 0, panelWidth, 110}});
        surface->Finish();
        return *surface;
    }
    static CPalette Palette() {
        // Gives each expected colour a character for the text form of the golden picture. The
        // three coded pixels are the step picture's states and appear as their own digits.
        return {{0xFFFFFFFFu, '.'},          {0xFF404040u, ':'},          {0xFF000000u, '#'},
                {0xFFF18A3Eu, '-'},          {0xFFCF6843u, 'f'},          {0xFFFFB375u, 'p'},
                {0xFFFFE0B0u, 'F'},          {0xFFE0E0E0u, 'o'},          {0xFFFBAE2Fu, 'e'},          {0xFF40E0F0u, 'c'},
                {ShellTest::CodedPixel(0, 0, 0), '0'}, {ShellTest::CodedPixel(0, 0, 1), '1'},
                {ShellTest::CodedPixel(0, 0, 2), '2'}};
    }
    static constexpr const char* kGolden = "Editor/shell/controls/tests/golden";

    CBlockTextPainter painter;
    std::unique_ptr<Platform::CPaintSurface> surface;
    std::int32_t panelWidth = 300;
    std::int32_t itemWidth = 40;  // of the step picture
};

TEST_F(ArrangeEditPicturesTest, StepsRulerAndHeaders) {
    auto* editor = BuildPictured();
    ASSERT_NE(editor, nullptr);
    editor->SetFocus(true);
    editor->SelectItem(editor->Cache().GetItem(0)->id);
    // One step is selected and another is current, so a single picture covers both looks and the
    // plain end marker beside them. The negative fraction keeps the play line out.
    editor->MakeCurrent(editor->Cache().GetItem(1)->id, false);
    editor->Cache().SetPlayFraction(-1.0);
    EXPECT_TRUE(MatchesGolden(Paint(), {0, 0, 300, 110}, Palette(), "arrange-steps", kGolden));
}

TEST_F(ArrangeEditPicturesTest, APendingMoveOpensAGapAtItsTarget) {
    auto* editor = BuildPictured();
    ASSERT_NE(editor, nullptr);
    Tick(51);
    // The end marker taken before the second step.
    Mouse(CPimMouseInfo::kLeftDown, {170, 40});
    Mouse(CPimMouseInfo::kMove, {50, 40});
    ASSERT_EQ(editor->Cache().GetPending(), (Pending{Pending::kMove, 4, 1, 1}));
    // Seven ticks bring the gap to its full width, so the picture does not catch it halfway. The
    // button is released after the picture, as the release would end the pending move.
    for (int i = 0; i < 7; ++i) {
        Tick(51);
    }
    EXPECT_TRUE(MatchesGolden(Paint(), {50, 20, 250, 105}, Palette(), "arrange-move-gap", kGolden));
    Mouse(CPimMouseInfo::kLeftUp, {50, 40});
}

TEST_F(ArrangeEditPicturesTest, ThePlayLineCrossesThePlayingStep) {
    auto* editor = BuildPictured();
    ASSERT_NE(editor, nullptr);
    editor->OnPreviewState(0);
    // The step begins at window x 90 and is 120 pixels wide, so two of its three measures end at
    // 170, well inside the compared area of 90 to 220.
    Play(1000, 1, 384 * 2);  // two of three measures
    Tick(50);
    ASSERT_NEAR(editor->Cache().GetPlayFraction(), 2.0 / 3.0, 1e-9);
    EXPECT_TRUE(MatchesGolden(Paint(), {90, 20, 220, 110}, Palette(), "arrange-play-line", kGolden));
}

// Wider cells than the right embankment leave a measure only partly in view at
// the right edge, and a step that goes on past the control must still fill it:
// the arrangement may not seem to end at the last whole measure. The same at the
// left edge once scrolled. Cells from the editor's own zoom range, steps of three
// measures and an end marker (seven measures), room to scroll past the end, and a
// panel reaching 40 pixels right of the editor, where no step may be drawn.
TEST_F(ArrangeEditPicturesTest, StepsReachTheEdgesOfTheContentsAtEveryWidthAndScroll) {
    const std::string testRange = "<name>cellWidth</name><range>4,64</range><default>16</default>";
    // The fixture's range stops at 64 pixels. Cells of up to 200, as wide as the whole contents,
    // need the larger one.
    valueScript.replace(valueScript.find(testRange), testRange.size(),
                        "<name>cellWidth</name><range>20,200</range><default>50</default>");
    panelWidth = 340;
    // Wider than the widest cell, so every piece has to be cut from the picture and none can be
    // filled by simply drawing it whole.
    itemWidth = 240;  // as the program's own, wider than any cell
    auto* editor = BuildPictured("<contentsMarginRight>120</contentsMarginRight>");
    ASSERT_NE(editor, nullptr);
    SetArrange({{1, 3}, {1, 3}, {0, 1}});
    CArrangeEdit::CCache& cache = editor->Cache();
    cache.SetPlayFraction(-1.0);
    constexpr std::int32_t kMeasures = 7;
    // The contents run from column 50 to 249, and these are their first and last. 300 is the first
    // column of the panel to the right of the editor.
    constexpr std::int32_t kFirstColumn = 50, kLastColumn = 249, kBeyond = 300;
    constexpr std::int32_t kRow = 80;  // 60 into a step: clear of its cells and separators
    // Any of the three states counts, because the question is whether a step covers the pixel and
    // not which look it has.
    const auto isStep = [](std::uint32_t pixel) {
        return pixel == ShellTest::CodedPixel(0, 0, 0) || pixel == ShellTest::CodedPixel(0, 0, 1) ||
               pixel == ShellTest::CodedPixel(0, 0, 2);
    };
    for (const std::int32_t width : {20, 50, 60, 90, 130, 200}) {
        Set("wq.arrangeEdit.cellWidth", width);
        ASSERT_EQ(cache.cellWidth, width);
        // Seven measures and the margin of 120, less the 200 visible pixels: cells of 20 allow 60,
        // cells of 200 allow 1320.
        ASSERT_EQ(cache.MaxScrollX(), kMeasures * width + 120 - 200);
        std::string wrong;
        // Every ninth pixel, then the far end.
        for (std::int32_t x = 0; x < cache.MaxScrollX() + 9; x += 9) {
            const std::int32_t scroll = std::min(x, cache.MaxScrollX());
            editor->ScrollTo(scroll, 0, scroll + 1, 1, false, 0, false, false, true);
            ASSERT_EQ(cache.scrollX, scroll);
            Paint();
            for (const std::int32_t column : {kFirstColumn, kLastColumn}) {
                // A column is covered while its content position is left of the end of the seven
                // measures. Cells of 20 end at 140, so unscrolled the last column, at 199, must be
                // background.
                const bool covered = scroll + column - kFirstColumn < kMeasures * width;
                const std::uint32_t pixel = surface->GetPixel(column, kRow);
                if (covered ? !isStep(pixel) : pixel != 0xFFFFFFFFu) {
                    // Faults are collected as column@scroll and compared once per width, so a
                    // failure lists every wrong place instead of stopping at the first.
                    wrong += " " + std::to_string(column) + "@" + std::to_string(scroll);
                }
            }
            if (isStep(surface->GetPixel(kBeyond, kRow))) {
                wrong += " beyond@" + std::to_string(scroll);
            }
        }
        EXPECT_EQ(wrong, "") << "cells of " << width << ": column@scroll where the step and the background disagree";
    }
}

}  // namespace
