#include "Editor/shell/controls/PatternMatrixEdit.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"
#include "Editor/shell/controls/ViewOptions.h"

#include "framework/views/tests/BlockTextPainter.h"
#include "framework/views/tests/ControlPictures.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/tests/RunProgram.h"
#include "Editor/domain/tests/TestDevice.h"
#include "Editor/domain/tests/ValueScript.h"
#include "audio/Previewers.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/script/PimTextOut.h"
#include "framework/script/TextOutBox.h"
#include "framework/core/PimManagers.h"
#include "framework/values/PimBuffer.h"
#include "Editor/shell/controls/DesktopClip.h"
#include "platform/fakes/FakeClipboard.h"
#include "platform/fakes/FakeMessageBox.h"
#include "platform/fakes/FakeVolumes.h"
#include "platform/fakes/FakeSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Note = CPattern::CNote;
using Edit = CPatternMatrixEdit;

// Stands in for the player: the play position in frames.
class CFakeOutput final : public CPreview::IOutput {
public:
    CSynthesizeGenerator* GetPreviewGenerator() override { return nullptr; }
    void ResetPosition() override {}
    int GetPosition() override { return frames; }
    void StopOutput() override {}
    int frames = 0;
};

Note MakeNote(std::uint32_t tick, std::uint8_t number, std::uint8_t velocity = 100) {
    Note note;
    note.tick = tick;
    note.note = number;
    note.length = 10;
    note.velocity = velocity;
    return note;
}

constexpr std::int32_t kNoteStates = 5;

class PatternMatrixEditTest : public ShellTest::CShellFixture {
protected:
    PatternMatrixEditTest() : preview(&output), patternPreviewer(preview), arrangePreviewer(preview) {
        CAudioAccess::GetInstance().Install(nullptr, nullptr, &preview, &patternPreviewer, &arrangePreviewer);
        PimGetFramework().SetMessageBoxTextOut(new CTextOutBox);
        PimGetFramework().SetBufferedTextOut(new CPimTextOutBuffer);
        LoadAppMessages(PimGetLocalizedStrings());
        environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
        PimGetFramework().SetPopupMenu(menu);
    }
    ~PatternMatrixEditTest() override {
        patternPreviewer.Stop();
        NoAudio();
        PimGetFramework().SetPopupMenu(nullptr);
        PimGetFramework().SetBufferedTextOut(nullptr);
        PimGetFramework().SetMessageBoxTextOut(nullptr);
        CPattern& pattern = CModel::GetInstance().GetWorkingPattern();
        pattern = CPattern();
    }
    void SetUp() override {
        factory.Add("patternMatrixEdit", &PimNewControl<Edit>);
        ShellTest::WriteSolidBitmap(folder, "note", 4, 3, kNoteStates);
        ShellTest::WriteSolidBitmap(folder, "mark", 5, 4, 1);
    }

    static constexpr const char* kReferences =
        "<noteItemPictureRef>note</noteItemPictureRef><maskCurrentPictureRef>mark</maskCurrentPictureRef>"
        "<tickResolutionValueRef>wq.patternEdit.tickResolution</tickResolutionValueRef>"
        "<cellWidthValueRef>wq.patternEdit.cellWidth</cellWidthValueRef>"
        "<cellHeightValueRef>wq.patternEdit.cellHeight</cellHeightValueRef>";

    static constexpr const char* kNotePicture = "<name>note</name><stateCount>5</stateCount>";

    // `notePicture` names the note bitmap and its states.
    bool BuildScript(const std::string& size, const std::string& attributes,
                     const std::string& notePicture = kNotePicture) {
        return Build(valueScript + "<bitmap>" + notePicture + "</bitmap>" + R"(
<bitmap><name>mark</name><stateCount>1</stateCount></bitmap>
<textWriter><name>grid</name><fontHeight>2</fontHeight><fontColor>0,32512,0</fontColor>
  <backgroundMode>transparent</backgroundMode></textWriter>
<panelType><type>p</type><name>main</name><size>)" + size + R"(</size>
  <control><type>patternMatrixEdit</type><name>pe</name><position>0,0</position><size>)" +
                                 size + R"(</size>
    <textWriterRef>grid</textWriterRef>)" + attributes + R"(
  </control>
</panelType>
<panel><type>p</type></panel>)");
    }

    // A 600 x 240 editor at the window's corner; names 100 wide, ruler 20 high.
    // `references` name the pictures and values, `notePicture` as for BuildScript.
    Edit* BuildEditor(const std::string& size = "600,240",
                      const std::string& embankments = "<embankmentLeft>100</embankmentLeft>"
                                                       "<embankmentTop>20</embankmentTop>",
                      const std::string& references = kReferences,
                      const std::string& notePicture = kNotePicture) {
        if (!BuildScript(size, references + embankments, notePicture)) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        CBufferAccessor::GetInstance().AttachToFramework();
        if (!Views().OpenRootPanel("main")) {
            ADD_FAILURE() << "main does not open";
            return nullptr;
        }
        return Find<Edit>("main.pe");
    }

    // Makes the notes the working pattern, as choosing a pattern does.
    static void Choose(const std::vector<Note>& notes, int timeSignature = 19, int length = 4) {
        CPattern& pattern = CModel::GetInstance().GetWorkingPattern();
        pattern.SetName("PAT");
        pattern.notes = notes;
        pattern.timeSignature = timeSignature;
        pattern.length = length;
        pattern.modified = false;
        CModel::GetInstance().UpdatePatternValues(0, 0, true);
    }
    static std::vector<Note>& Notes() { return CModel::GetInstance().GetWorkingPattern().notes; }

    // Content points of the 600 x 240 editor: the contents start at (100, 20).
    void Press(Edit& edit, CPimPoint content, std::int32_t kind = CPimMouseInfo::kLeftDown) {
        const CPimPoint view = edit.Cache().ToView(content);
        Client("main").OnFrameMouse(kind, {view.x, view.y}, 0);
        if (kind == CPimMouseInfo::kLeftDown) {
            Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {view.x, view.y}, 0);
        }
    }
    static bool Key(Edit& edit, std::int32_t code) {
        CPimKeyInfo key;
        key.kind = CPimKeyInfo::kDown;
        key.code = code;
        return edit.OnKey(key);
    }
    CPimRect CellRect(Edit& edit) const {
        return edit.Cache().HasCell() ? edit.Cache().GetCell()->rect : kFreeRectsUnsetRect;
    }
    std::vector<std::string> ShownMessages() {
        PimFlushMessages();
        std::vector<std::string> texts;
        for (const auto& shown : box.shown) {
            texts.push_back(shown.text);
        }
        return texts;
    }

    CFakeOutput output;
    CPreview preview;
    CPatternPreviewer patternPreviewer;
    CArrangePreviewer arrangePreviewer;
    ShellTest::CScriptedMenu* menu = new ShellTest::CScriptedMenu;
    ShellTest::CRecordingCursor cursor;
    Platform::CFakeMessageBox box;
    Platform::CMessageBoxScope boxScope{box};
    std::string valueScript = PatternEditorValueScript();
};

TEST_F(PatternMatrixEditTest, UnknownPicturesAndValuesFailTheControl) {
    struct Case {
        std::string from;
        std::string to;
        std::string error;
    };
    const Case cases[] = {
        {"<noteItemPictureRef>note<", "<noteItemPictureRef>nothing<",
         "noteItemPictureRef is invalid for patternMatrixEdit. : pe : nothing"},
        {"<maskCurrentPictureRef>mark<", "<maskCurrentPictureRef><",
         "maskCurrentPictureRef is invalid for patternMatrixEdit"},
        {"wq.patternEdit.tickResolution<", "wq.patternEdit.nothing<",
         "tickResolutionValueRef is invalid for patternMatrixEdit. : pe : wq.patternEdit.nothing"},
        {"<cellWidthValueRef>wq.patternEdit.cellWidth</cellWidthValueRef>", "", "cellWidthValueRef is invalid"},
        {"<cellHeightValueRef>wq.patternEdit.cellHeight<", "<cellHeightValueRef>1,2<", "cellHeightValueRef is invalid"},
        {"<noteItemPictureRef>note</noteItemPictureRef>", "", "Unable to create bitmap for patternMatrixEdit. : "},
    };
    for (const Case& c : cases) {
        std::string attributes = kReferences;
        attributes.replace(attributes.find(c.from), c.from.size(), c.to);
        EXPECT_FALSE(BuildScript("600,240", attributes) && Views().OpenRootPanel("main")) << c.to;
        EXPECT_NE(Errors().find(c.error), std::string::npos) << Errors();
        PimGetFramework().DestroyManagers();
        PimGetFramework().GetResourceManager().SetResourceFactory(std::make_unique<ShellTest::CRecordingResourceFactory>());
    }
}

TEST_F(PatternMatrixEditTest, AClickMakesTheCellCurrentAndEnterInsertsTheRowsNoteThere) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({});
    Press(*edit, {45, 185});
    EXPECT_EQ(CellRect(*edit), (CPimRect{40, 180, 60, 198})) << "row 10, the column of tick 48";
    EXPECT_EQ(Value("wq.patternEdit.velocity").GetInteger(), -1) << "an empty cell";
    EXPECT_TRUE(edit->Cache().IsCellEmpty());

    EXPECT_TRUE(Key(*edit, kPimKeyEnter));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0], MakeNote(48, 38, 100)) << "SNARE at the cell's first tick, length 10";
    EXPECT_TRUE(CModel::GetInstance().GetWorkingPattern().modified);
    EXPECT_EQ(Value("wq.patternEdit.isEdit").GetInteger(), 1);
    EXPECT_TRUE(edit->Cache().CellHoldsOneNote()) << "the cell keeps its place and now holds the note";
    EXPECT_FALSE(Key(*edit, kPimKeyEnter)) << "nothing goes into a full cell";
    EXPECT_EQ(Notes().size(), 1u);

    EXPECT_TRUE(Key(*edit, kPimKeyDelete));
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(edit->Cache().IsCellEmpty());
    EXPECT_FALSE(Key(*edit, kPimKeyDelete));
}

TEST_F(PatternMatrixEditTest, ClickingANoteShowsItsVelocityAndTheInsertVelocityFollowsTheLastNote) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(96, 36, 77)});
    Press(*edit, {85, 11 * 18 + 3});
    EXPECT_EQ(CellRect(*edit), (CPimRect{80, 198, 100, 216}));
    EXPECT_EQ(Value("wq.patternEdit.velocity").GetInteger(), 77);
    // Typing a velocity changes the note under the cell and the next insert's.
    Set("wq.patternEdit.velocity", 90);
    EXPECT_EQ(Notes()[0].velocity, 90);
    EXPECT_EQ(edit->GetInsertVelocity(), 90);
    Press(*edit, {5, 3});
    EXPECT_TRUE(Key(*edit, kPimKeyEnter));
    EXPECT_EQ(Notes().front(), MakeNote(0, 41, 90)) << "TOM4 at the new velocity";
}

TEST_F(PatternMatrixEditTest, PictureStatesFollowVelocityAndStackedCellsTakeTheLastState) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36, 127), MakeNote(24, 36, 0), MakeNote(48, 36, 64), MakeNote(50, 36, 64)});
    const auto& items = edit->Cache().GetItems();
    ASSERT_EQ(items.size(), 5u) << "four notes and the current cell";
    const auto item = [&](std::size_t i) { return static_cast<const Edit::CCache::CItem&>(*items[i]); };
    EXPECT_EQ(item(0).pictureState, 3) << "127 of 5 states: 4 is kept for stacked cells";
    EXPECT_EQ(item(1).pictureState, 0);
    EXPECT_TRUE(item(0).single);
    EXPECT_FALSE(item(2).single) << "ticks 48 and 50 share the cell of resolution 24";
    EXPECT_FALSE(item(3).single);
    EXPECT_EQ(items[4]->id, 1u) << "the current cell is the last item";
}

TEST_F(PatternMatrixEditTest, AStackedCellTakesNoInsertNoDeleteAndItsMenuIsDisabled) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(48, 38), MakeNote(50, 38)});
    Press(*edit, {45, 185});
    EXPECT_FALSE(edit->Cache().IsCellEmpty());
    EXPECT_FALSE(edit->Cache().CellHoldsOneNote());
    EXPECT_EQ(Value("wq.patternEdit.velocity").GetInteger(), -1);
    EXPECT_FALSE(Key(*edit, kPimKeyEnter));
    EXPECT_FALSE(Key(*edit, kPimKeyDelete));
    EXPECT_EQ(Notes().size(), 2u);
    menu->answer = 0;
    Press(*edit, {45, 185}, CPimMouseInfo::kRightDown);
    EXPECT_EQ(menu->shown, (std::vector<std::pair<std::string, bool>>{{"Delete", false}, {"Add", false}}));
    EXPECT_EQ(Notes().size(), 2u);
}

TEST_F(PatternMatrixEditTest, TheMenuOffersWhatTheCellAllowsAndDoesIt) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(48, 38)});
    menu->answer = 0;  // "Delete"
    Press(*edit, {45, 185}, CPimMouseInfo::kRightDown);
    EXPECT_EQ(menu->shown, (std::vector<std::pair<std::string, bool>>{{"Delete", true}, {"Add", false}}));
    EXPECT_TRUE(Notes().empty());
    menu->answer = 1;  // "Add"
    Press(*edit, {65, 5}, CPimMouseInfo::kRightDown);
    EXPECT_EQ(menu->shown, (std::vector<std::pair<std::string, bool>>{{"Delete", false}, {"Add", true}}));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0], MakeNote(72, 41));
    menu->shown.clear();
    Press(*edit, {45, 12 * 18 + 10}, CPimMouseInfo::kRightDown);
    EXPECT_TRUE(menu->shown.empty()) << "below the rows there is no cell and no menu";
}

TEST_F(PatternMatrixEditTest, ADoubleClickInsertsAndShowsTheNoteCursor) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({});
    Press(*edit, {45, 185});
    Press(*edit, {45, 185}, CPimMouseInfo::kLeftDoubleClick);
    ASSERT_EQ(Notes().size(), 1u);
    ASSERT_FALSE(cursor.kinds.empty());
    EXPECT_EQ(cursor.kinds.back(), Edit::kNoteCursor);
}

TEST_F(PatternMatrixEditTest, TheWheelOverTheCurrentNoteChangesItsVelocity) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(48, 38, 50), MakeNote(96, 38, 50)});
    Press(*edit, {45, 185});
    const CPimPoint view = edit->Cache().ToView({45, 185});
    struct Case {
        double delta;
        unsigned flags;
        int velocity;
    };
    const Case cases[] = {
        {1000, kPimShiftFlag, 60},  // one notch with Shift: 10
        {3000, 0, 69},              // three notches at once: 9
        {-3000, 0, 60},
        {500, 0, 60},               // half a notch: nothing
        {-20000, kPimShiftFlag, 1}, // held to the value's range
    };
    for (const Case& c : cases) {
        Client("main").OnFrameWheel(0, {view.x, view.y}, c.flags, c.delta);
        EXPECT_EQ(Notes()[0].velocity, c.velocity) << c.delta;
    }
    EXPECT_EQ(Notes()[1].velocity, 50);
    // Over a note that is not the current cell the wheel scrolls.
    const CPimPoint other = edit->Cache().ToView({85, 185});
    Client("main").OnFrameWheel(0, {other.x, other.y}, 0, 1000);
    EXPECT_EQ(Notes()[1].velocity, 50);
}

TEST_F(PatternMatrixEditTest, HomeAndEndGoToTheFirstCowbellAndTheLastKickCell) {
    struct Case {
        int resolution;
        int timeSignature;
        int measures;
        CPimRect end;
    };
    // 3/8 is code 2 + 8 x 3 - 1: 144 ticks a measure.
    const Case cases[] = {
        {24, 19, 4, {1260, 198, 1280, 216}},   // 64 columns
        {96, 19, 4, {300, 198, 320, 216}},     // 16 columns
        {96, 26, 3, {80, 198, 100, 216}},      // 432 ticks: the fifth column holds ticks 384..431
        {96, 26, 1, {20, 198, 40, 216}},       // 144 ticks: a partial second column
    };
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    for (const Case& c : cases) {
        Set("wq.patternEdit.tickResolution", c.resolution);
        Choose({}, c.timeSignature, c.measures);
        EXPECT_TRUE(Key(*edit, kPimKeyHome));
        EXPECT_EQ(CellRect(*edit), (CPimRect{0, 72, 20, 90})) << c.resolution << " " << c.timeSignature;
        EXPECT_TRUE(Key(*edit, kPimKeyEnd));
        EXPECT_EQ(CellRect(*edit), c.end) << c.resolution << " " << c.timeSignature;
        EXPECT_TRUE(Key(*edit, kPimKeyEnter));
        ASSERT_FALSE(Notes().empty());
        EXPECT_EQ(Notes().back().tick, static_cast<std::uint32_t>(c.end.left / 20 * c.resolution));
        EXPECT_LT(Notes().back().tick, static_cast<std::uint32_t>(c.measures * CModel::GetInstance().GetWorkingPattern().GetMeasureTicks()));
    }
}

TEST_F(PatternMatrixEditTest, ArrowsMoveTheCellInsideTheGridOnly) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 41)}, 19, 1);  // 16 columns
    struct Step {
        std::int32_t key;
        CPimRect cell;
    };
    const Step steps[] = {
        {kPimKeyUp, kFreeRectsUnsetRect},   // no cell: nothing
        {kPimKeyRight, {0, 0, 20, 18}},     // from the note at the left edge
        {kPimKeyUp, {0, 0, 20, 18}},        // the top row stays
        {kPimKeyLeft, {0, 0, 20, 18}},
        {kPimKeyDown, {0, 18, 20, 36}},
        {kPimKeyRight, {20, 18, 40, 36}},
        {kPimKeyEnd, {300, 198, 320, 216}},
        {kPimKeyRight, {300, 198, 320, 216}},  // past the last column: stays
        {kPimKeyDown, {300, 198, 320, 216}},
    };
    for (const Step& step : steps) {
        Key(*edit, step.key);
        EXPECT_EQ(CellRect(*edit), step.cell) << step.key;
    }
}

TEST_F(PatternMatrixEditTest, NotesWithoutARowStayButAreNeverShown) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 60), MakeNote(0, 36)});
    EXPECT_TRUE(IsUnsetRect(edit->Cache().GetItems()[0]->rect));
    Press(*edit, {5, 11 * 18 + 3});
    EXPECT_TRUE(Key(*edit, kPimKeyDelete));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].note, 60) << "only the kick went";
}

TEST_F(PatternMatrixEditTest, AFullPatternRefusesEnterWithTheMessage) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    // Every note away from tick 0 of TOM4, many of them stacked.
    std::vector<Note> notes;
    for (std::uint32_t i = 0; i < CPattern::MaxNotes; ++i) {
        notes.push_back(MakeNote(24 + i % 1500, PatternGrid::kRows[i % 12].note));
    }
    Choose(notes);
    Press(*edit, {5, 3});
    ASSERT_TRUE(edit->Cache().IsCellEmpty());
    EXPECT_FALSE(Key(*edit, kPimKeyEnter));
    EXPECT_EQ(Notes().size(), CPattern::MaxNotes);
    EXPECT_FALSE(CModel::GetInstance().GetWorkingPattern().modified) << "the refused insert changes nothing";
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{GetAppMessageEntry(35 - 10)->english});
}

// Ctrl at the press starts a run along the pressed row: from an empty cell every empty cell the
// pointer passes gets a note, from a note every note it passes goes; a plain drag adds nothing.
TEST_F(PatternMatrixEditTest, ACtrlDragPaintsOrErasesARunAlongTheRow) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(72, 38, 40)});
    const auto mouse = [&](std::int32_t kind, CPimPoint content, unsigned flags) {
        const CPimPoint view = edit->Cache().ToView(content);
        Client("main").OnFrameMouse(kind, {view.x, view.y}, flags);
    };
    const auto snareTicks = [] {
        std::vector<std::uint32_t> ticks;
        for (const Note& note : Notes()) {
            EXPECT_EQ(note.note, 38) << "only SNARE's row";
            ticks.push_back(note.tick);
        }
        std::sort(ticks.begin(), ticks.end());
        return ticks;
    };
    mouse(CPimMouseInfo::kLeftDown, {5, 185}, 0);
    mouse(CPimMouseInfo::kMove, {125, 185}, 0);
    mouse(CPimMouseInfo::kLeftUp, {125, 185}, 0);
    EXPECT_EQ(Notes().size(), 1u) << "a plain drag adds nothing";

    // One jump over six cells, drifting into the next row, fills every cell between.
    mouse(CPimMouseInfo::kLeftDown, {5, 185}, kPimControlFlag);
    mouse(CPimMouseInfo::kMove, {125, 200}, kPimControlFlag);
    mouse(CPimMouseInfo::kLeftUp, {125, 200}, 0);
    EXPECT_EQ(snareTicks(), (std::vector<std::uint32_t>{0, 24, 48, 72, 96, 120, 144}));
    for (const Note& note : Notes()) {
        EXPECT_EQ(note.velocity, note.tick == 72 ? 40 : 100) << "the note there stays; new ones take the velocity";
    }
    EXPECT_FALSE(edit->HasCapture());

    // From a note: erases, going left too.
    mouse(CPimMouseInfo::kLeftDown, {85, 185}, kPimControlFlag);
    mouse(CPimMouseInfo::kMove, {65, 185}, kPimControlFlag);
    mouse(CPimMouseInfo::kMove, {25, 185}, kPimControlFlag);
    mouse(CPimMouseInfo::kLeftUp, {25, 185}, kPimControlFlag);
    EXPECT_EQ(snareTicks(), (std::vector<std::uint32_t>{0, 120, 144}));
    // A Ctrl click is a run of one cell.
    mouse(CPimMouseInfo::kLeftDown, {45, 185}, kPimControlFlag);
    mouse(CPimMouseInfo::kLeftUp, {45, 185}, kPimControlFlag);
    EXPECT_EQ(snareTicks(), (std::vector<std::uint32_t>{0, 48, 120, 144}));
    EXPECT_TRUE(ShownMessages().empty());
}

// A run passes a stacked cell (two notes in one cell) and leaves it as it is, painting and
// erasing alike: the cells on either side still take their notes or lose them.
TEST_F(PatternMatrixEditTest, ARunPassesAStackedCellAndLeavesItAsItIs) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(48, 38, 40), MakeNote(50, 38, 41), MakeNote(96, 38, 42)});
    const auto run = [&](CPimPoint from, CPimPoint to) {
        const CPimPoint a = edit->Cache().ToView(from);
        const CPimPoint b = edit->Cache().ToView(to);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {a.x, a.y}, kPimControlFlag);
        Client("main").OnFrameMouse(CPimMouseInfo::kMove, {b.x, b.y}, kPimControlFlag);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {b.x, b.y}, kPimControlFlag);
    };
    const auto snareTicks = [] {
        std::vector<std::uint32_t> ticks;
        for (const Note& note : Notes()) {
            ticks.push_back(note.tick);
        }
        std::sort(ticks.begin(), ticks.end());
        return ticks;
    };
    run({5, 185}, {125, 185});
    EXPECT_EQ(snareTicks(), (std::vector<std::uint32_t>{0, 24, 48, 50, 72, 96, 120, 144}));
    run({65, 185}, {5, 185});
    EXPECT_EQ(snareTicks(), (std::vector<std::uint32_t>{48, 50, 96, 120, 144}));
    EXPECT_EQ(Notes()[0], MakeNote(48, 38, 40)) << "the stacked notes as they were";
    EXPECT_EQ(Notes()[1], MakeNote(50, 38, 41));
}

// M and S beside a row's name mute and solo it for listening: the pattern stays as it is.
TEST_F(PatternMatrixEditTest, TheSwitchesBesideTheNamesMuteAndSoloARow) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 38)});
    CModel& model = CModel::GetInstance();
    model.ClearListening();
    std::int32_t snare = 0;
    while (PatternGrid::kRows[snare].note != 38) {
        ++snare;
    }
    const auto click = [&](std::int32_t row, bool solo) {
        const CPimRect box = edit->Cache().ListenSwitchRect(row, solo);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {box.left + 3, box.top + 3}, 0);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {box.left + 3, box.top + 3}, 0);
    };
    const std::size_t repaints = Frame("main")->invalidated.size();
    click(snare, false);
    EXPECT_TRUE(model.GetListening().IsMuted(38));
    EXPECT_FALSE(model.GetListening().Sounds(38));
    EXPECT_GT(Frame("main")->invalidated.size(), repaints) << "the switch is drawn lit";
    click(snare + 1, true);
    EXPECT_TRUE(model.GetListening().IsSoloed(PatternGrid::kRows[snare + 1].note));
    EXPECT_FALSE(model.GetListening().Sounds(42)) << "a row not soloed is silent";
    click(snare, false);
    click(snare + 1, true);
    EXPECT_FALSE(model.GetListening().Filters());
    EXPECT_FALSE(model.GetWorkingPattern().modified);
    EXPECT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Value("wq.patternEdit.isEdit").GetInteger(), 0);
}

TEST_F(PatternMatrixEditTest, APaintedRunStopsAtTheLimitOfNotesAndSaysSoOnce) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    std::vector<Note> notes;
    for (std::uint32_t i = 0; i + 2 < CPattern::MaxNotes; ++i) {
        notes.push_back(MakeNote(1000 + i % 500, PatternGrid::kRows[i % 12].note));
    }
    Choose(notes);
    const CPimPoint from = edit->Cache().ToView({5, 185});
    const CPimPoint to = edit->Cache().ToView({125, 185});
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {from.x, from.y}, kPimControlFlag);
    Client("main").OnFrameMouse(CPimMouseInfo::kMove, {to.x, to.y}, kPimControlFlag);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {to.x, to.y}, kPimControlFlag);
    EXPECT_EQ(Notes().size(), CPattern::MaxNotes);
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{GetAppMessageEntry(35 - 10)->english});
    EXPECT_FALSE(edit->HasCapture());
}

TEST_F(PatternMatrixEditTest, ChoosingAnotherPatternStopsThePreviewAndScrollsToTheTopLeft) {
    Edit* edit = BuildEditor("600,150");  // 130 pixels show seven of the twelve rows
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36)});
    Key(*edit, kPimKeyEnd);
    EXPECT_GT(edit->Cache().scrollX, 0);
    EXPECT_GT(edit->Cache().scrollY, 0);
    patternPreviewer.Start(1200);
    ASSERT_TRUE(patternPreviewer.IsRunning());
    Set("wq.patternEdit.isEdit", 1);
    Choose({MakeNote(0, 41)});
    EXPECT_FALSE(patternPreviewer.IsRunning());
    EXPECT_EQ(edit->Cache().scrollX, 0);
    EXPECT_EQ(edit->Cache().scrollY, 0);
    EXPECT_FALSE(edit->Cache().HasCell());
    EXPECT_EQ(Value("wq.patternEdit.isEdit").GetInteger(), 0);
    EXPECT_EQ(edit->GetPlayStart(), 0);
}

}  // namespace

namespace {

TEST_F(PatternMatrixEditTest, TypedLengthAndTimeSignatureReachThePatternAndTheGrid) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36)});
    EXPECT_EQ(edit->Cache().extentWidth, 1280);
    Set("wq.patternEdit.length", 2);
    const CPattern& pattern = CModel::GetInstance().GetWorkingPattern();
    EXPECT_EQ(pattern.length, 2);
    EXPECT_TRUE(pattern.modified);
    EXPECT_EQ(edit->Cache().extentWidth, 640);
    Set("wq.patternEdit.timeSig", 26);  // 3/8
    EXPECT_EQ(pattern.timeSignature, 26);
    EXPECT_EQ(edit->Cache().measureTicks, 144);
    EXPECT_EQ(edit->Cache().extentWidth, 240) << "288 ticks in 12 columns";
    EXPECT_EQ(pattern.notes.size(), 1u);
}

// The grid takes sizes from 1 to 65,536: below 1 a size would divide by 0, and far
// above it twelve rows or a pattern's columns would leave the coordinates.
TEST_F(PatternMatrixEditTest, GridSizesOutsideOneTo65536AreNotTaken) {
    const char* const names[] = {"tickResolution", "cellWidth", "cellHeight"};
    for (const char* name : names) {
        const std::string from = std::string("<type>int1x7</type><name>") + name + "</name><range>";
        const std::size_t at = valueScript.find(from);
        ASSERT_NE(at, std::string::npos) << name;
        const std::size_t end = valueScript.find("</range>", at);
        valueScript.replace(at, end - at, std::string("<type>int3x7</type><name>") + name + "</name><range>0,70000");
    }
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({});
    const PatternGrid::CGrid& grid = edit->Cache().grid;
    const auto sizes = [&grid] { return std::vector<std::int32_t>{grid.ticksPerCell, grid.cellWidth, grid.cellHeight}; };
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string value = std::string("wq.patternEdit.") + names[i];
        for (const std::int32_t size : {0, 65537, 65536, 7}) {
            std::vector<std::int32_t> expected = sizes();
            if (size == 65536 || size == 7) {
                expected[i] = size;
            }
            Set(value, size);
            EXPECT_EQ(sizes(), expected) << value << " = " << size;
        }
    }
}

TEST_F(PatternMatrixEditTest, ANewResolutionKeepsTheLeftTickAndDropsTheCell) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36)}, 19, 8);
    ASSERT_TRUE(edit->ScrollTo(400, 0, 401, 1, false, 0, false, false, true));
    Press(*edit, {405, 5});
    ASSERT_TRUE(edit->Cache().HasCell());
    EXPECT_EQ(edit->Cache().grid.TickAtX(edit->Cache().scrollX), 480);
    Set("wq.patternEdit.tickResolution", 48);
    EXPECT_EQ(edit->Cache().scrollX, 200) << "tick 480 at 48 ticks a cell";
    EXPECT_FALSE(edit->Cache().HasCell());
    EXPECT_EQ(edit->Cache().extentWidth, 1280);
}

// 96 ticks a quarter at 120 beats a minute: 22,050 frames a quarter.
constexpr int FramesOfTicks(int ticks) { return ticks * 22050 / 96; }

TEST_F(PatternMatrixEditTest, ThePlayColumnFollowsThePreviewAndScrollsAlong) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36)});
    CDomain::GetInstance().StartPatternPreview(false);
    ASSERT_TRUE(patternPreviewer.IsRunning());
    struct Step {
        int tick;
        int playX;
        int scrollX;
    };
    const Step steps[] = {
        {480, 400, 0},     // inside the visible grid: no scroll
        {1200, 1000, 780}, // beyond: one cell before it, held to the largest scroll
        {4000, 1279, 780}, // past the pattern's end: its last tick
        {48, 40, 0},       // backwards: two cells before it
    };
    for (const Step& step : steps) {
        output.frames = FramesOfTicks(step.tick);
        Client("main").OnFrameTimer();
        EXPECT_EQ(edit->GetPlayX(), step.playX) << step.tick;
        EXPECT_EQ(edit->Cache().scrollX, step.scrollX) << step.tick;
    }
}

TEST_F(PatternMatrixEditTest, PlayStatesSetWhereThePreviewStartsAgain) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36)});
    CDomain& domain = CDomain::GetInstance();
    domain.FirePlayState(12, 500, -1);
    EXPECT_EQ(edit->GetPlayStart(), 480) << "the start tick of the column";
    domain.FirePlayState(12, 99999, -1);
    EXPECT_EQ(edit->GetPlayStart(), 1512) << "held to the last column";
    domain.FirePlayState(12, 500, -1);
    domain.StartPatternPreview(false);
    ASSERT_TRUE(patternPreviewer.IsRunning());
    EXPECT_EQ(patternPreviewer.GetStartTick(), 480);
    EXPECT_EQ(edit->GetPlayStart(), 480);
    domain.FirePlayState(14, -1, -1);
    EXPECT_EQ(edit->GetPlayStart(), 0);
    EXPECT_EQ(patternPreviewer.GetStartTick(), 0);
    edit->ScrollTo(400, 0, 401, 1, false, 0, false, false, true);
    edit->Refresh();
    domain.FirePlayState(13, -1, -1);
    EXPECT_EQ(edit->GetPlayStart(), 384) << "the first measure of which an eighth shows";
    EXPECT_EQ(edit->GetPlayX(), 320);
}


// ---- Zoom ---------------------------------------------------------------------------------------------------

// The zoom as a factor of GRID's own width.
double ZoomFactor(const Edit& edit) { return static_cast<double>(edit.GetZoom()) / PatternGrid::kZoomOne; }

// Every zoom from the whole pattern in view to the largest, by Zoom Out from the
// start and Zoom In until it stays; the editor is left at the largest.
std::vector<std::int64_t> EveryZoom(Edit& edit) {
    while (edit.ZoomAtCell(Edit::EZoom::kOut)) {
    }
    std::vector<std::int64_t> zooms{edit.GetZoom()};
    while (edit.ZoomAtCell(Edit::EZoom::kIn)) {
        zooms.push_back(edit.GetZoom());
    }
    return zooms;
}

// The zooms of EveryZoom from the largest down, the editor zoomed out to each in turn.
template <typename Visit>
void AtEveryZoom(Edit& edit, Visit visit) {
    std::vector<std::int64_t> zooms = EveryZoom(edit);
    for (auto zoom = zooms.rbegin(); zoom != zooms.rend(); ++zoom) {
        while (edit.GetZoom() > *zoom && edit.ZoomAtCell(Edit::EZoom::kOut)) {
        }
        ASSERT_EQ(edit.GetZoom(), *zoom);
        visit(*zoom);
    }
}

// From the whole pattern in view (Zoom Out stops there) to a 1/64 step as wide as
// a cell at zoom 1 (Zoom In stops there), whatever GRID is; Fit shows the whole
// pattern from its start.
TEST_F(PatternMatrixEditTest, ZoomRunsFromTheWholePatternInViewToSixtyFourthsWideEnoughToClick) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    struct Case {
        int resolution;
        int measures;
        double largest;  // the factor of zoom 1 at which a 1/64 step is 20 pixels
    };
    const Case cases[] = {{24, 4, 4.0}, {96, 999, 16.0}, {6, 999, 1.0}, {32, 2, 32.0 / 6}, {24, 1, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        SCOPED_TRACE(c.measures);
        Set("wq.patternEdit.tickResolution", c.resolution);
        Choose({MakeNote(0, 36)}, 19, c.measures);
        const std::vector<std::int64_t> zooms = EveryZoom(*edit);
        ASSERT_GE(zooms.size(), 2u);
        EXPECT_TRUE(std::is_sorted(zooms.begin(), zooms.end()));
        EXPECT_NEAR(static_cast<double>(zooms.back()) / PatternGrid::kZoomOne, c.largest, 0.01);
        // At the largest, a 1/64 step (6 ticks) is at least a cell of zoom 1 wide.
        const PatternGrid::CGrid& grid = edit->Cache().grid;
        EXPECT_GE(grid.TickX(6 * 64) - grid.TickX(6 * 63), 19);
        ASSERT_TRUE(edit->ZoomAtCell(Edit::EZoom::kFit) || edit->GetZoom() == PatternGrid::FitZoom(grid, 500));
        const std::int32_t width = edit->Cache().grid.Width();
        if (width > 500) {
            ADD_FAILURE() << "Fit leaves " << width << " pixels for a view of 500";
        }
        EXPECT_EQ(edit->Cache().scrollX, 0);
        if (c.measures * 384 / c.resolution * 20 > 500) {
            EXPECT_GE(width, 480) << "the pattern fills the view";
            EXPECT_EQ(zooms.front(), edit->GetZoom()) << "Zoom Out stops at the whole pattern";
        } else {
            EXPECT_EQ(zooms.front(), PatternGrid::kZoomOne) << "a short pattern zooms out no further than GRID";
        }
        while (edit->ZoomAtCell(Edit::EZoom::kOut)) {
        }
    }
}

// Ctrl+wheel zooms around the pointer: the tick under it stays under it; a part of
// a notch does nothing; the wheel without Ctrl does not zoom.
TEST_F(PatternMatrixEditTest, CtrlWheelZoomsAroundThePointer) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Set("wq.patternEdit.tickResolution", 24);
    Choose({MakeNote(0, 36)}, 19, 16);
    const auto tickAt = [&](std::int32_t viewX) {
        return edit->Cache().grid.TickAtX(edit->Cache().ToContent({viewX, 100}).x);
    };
    edit->ScrollTo(1000, 0, 1001, 1, false, 0, false, false, true);
    struct Step {
        double delta;
        unsigned flags;
        int zoomed;  // +1 in, -1 out, 0 not
    };
    const Step steps[] = {{1000, kPimControlFlag, 1}, {1000, kPimControlFlag, 1}, {-1000, kPimControlFlag, -1},
                          {400, kPimControlFlag, 0},  {-1000, kPimControlFlag, -1}, {-1000, kPimControlFlag, -1},
                          {1000, 0, 0}};
    const std::int32_t pointer = 100 + 317;
    for (const Step& step : steps) {
        const std::int64_t zoom = edit->GetZoom();
        const std::int32_t tick = tickAt(pointer);
        Client("main").OnFrameWheel(0, {pointer, 100}, step.flags, step.delta);
        if (step.zoomed == 0) {
            EXPECT_EQ(edit->GetZoom(), zoom) << step.delta;
            continue;
        }
        EXPECT_EQ(edit->GetZoom() > zoom, step.zoomed > 0) << step.delta;
        // Within the ticks of one pixel at the coarser of the two zooms.
        const double ticksPerPixel = 24.0 / 20 / std::min(ZoomFactor(*edit), static_cast<double>(zoom) / 65536);
        EXPECT_NEAR(tickAt(pointer), tick, ticksPerPixel + 1) << step.delta;
    }
}

// At every zoom a click lands in the cell under the pointer: the cell's tick is the
// one a measure of 16 cells 320 x zoom pixels wide puts there, Enter puts the note
// there, and the current cell's frame holds the pointer.
TEST_F(PatternMatrixEditTest, AClickAtEveryZoomLandsInTheCellUnderThePointer) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Set("wq.patternEdit.tickResolution", 24);
    Choose({}, 19, 4);
    AtEveryZoom(*edit, [&](std::int64_t zoom) {
        const double cell = 20.0 * static_cast<double>(zoom) / PatternGrid::kZoomOne;
        for (const std::int32_t scroll : {0, 333}) {
            edit->ScrollTo(scroll, 0, scroll + 1, 1, false, 0, false, false, true);
            for (std::int32_t x = 0; x < 500; x += 37) {
                // A click on a cell partly in view scrolls it into view.
                const std::int32_t scrollX = edit->Cache().scrollX;
                const double place = (scrollX + x) / cell;
                if ((place - std::floor(place)) * cell < 1.0 || (std::ceil(place) - place) * cell < 1.0 ||
                    place >= 64) {
                    continue;  // within a pixel of a line between two cells, or past the end
                }
                SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " x " << scrollX + x);
                Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {100 + x, 20 + 18 * 3 + 9}, 0);
                Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {100 + x, 20 + 18 * 3 + 9}, 0);
                ASSERT_TRUE(edit->Cache().HasCell());
                const CPimRect frame = edit->Cache().RectToView(CellRect(*edit));
                EXPECT_TRUE(frame.left <= 100 + x && 100 + x < frame.right) << frame.left << ".." << frame.right;
                ASSERT_TRUE(Key(*edit, kPimKeyEnter));
                ASSERT_FALSE(Notes().empty());
                EXPECT_EQ(Notes().back().tick, static_cast<std::uint32_t>(std::floor(place)) * 24);
                EXPECT_EQ(Notes().back().note, 50);  // TOM1, the fourth row
                ASSERT_TRUE(Key(*edit, kPimKeyDelete));
                ASSERT_TRUE(Notes().empty());
            }
        }
    });
}

// The ruler's labels never meet, at every zoom of a long pattern and at every GRID:
// each starts past the end of the one before, measured as the program measures them.
TEST_F(PatternMatrixEditTest, TheRulerLabelsThinOutAndNeverMeet) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    for (const int resolution : {6, 12, 24, 96}) {
        Set("wq.patternEdit.tickResolution", resolution);
        Choose({}, 19, 999);
        AtEveryZoom(*edit, [&](std::int64_t zoom) {
            ShellTest::WrittenTexts().clear();
            Platform::CPaintSurface surface(600, 240);
            Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
            std::vector<std::pair<std::int32_t, std::string>> labels;
            for (const ShellTest::CWrittenText& text : ShellTest::WrittenTexts()) {
                if (text.rect.top == 0 && text.rect.left >= 100 - 600 && text.rect.left < 600) {
                    labels.emplace_back(text.rect.left, text.text);
                }
            }
            SCOPED_TRACE(::testing::Message() << "GRID " << resolution << " zoom " << zoom);
            ASSERT_GE(labels.size(), 1u);
            EXPECT_TRUE(labels.front().second == "1" || labels.front().second.rfind("1:", 0) == 0)
                << labels.front().second << ": the first label is the first measure's";
            for (std::size_t i = 1; i < labels.size(); ++i) {
                // Five pixels a character without a font to measure, as the program counts them.
                const auto width = static_cast<std::int32_t>(labels[i - 1].second.size()) * 5;
                EXPECT_GE(labels[i].first - labels[i - 1].first, width)
                    << labels[i - 1].second << " and " << labels[i].second;
            }
        });
    }
}


// ---- The velocity lane --------------------------------------------------------------------------------------

// The 600 x 240 editor with a lane of four rows: the grid's contents from (100, 20) to
// (600, 168), the lane below them to 240, its bars standing on y 238, 67 pixels for 127.
class PatternVelocityLaneTest : public PatternMatrixEditTest {
protected:
    PatternVelocityLaneTest() { ViewOptions::SetVelocityLaneShown(true); }
    ~PatternVelocityLaneTest() override { ViewOptions::SetVelocityLaneShown(false); }
    Edit* BuildWithLane() {
        return BuildEditor("600,240", "<embankmentLeft>100</embankmentLeft><embankmentTop>20</embankmentTop>"
                                      "<velocityLaneRows>4</velocityLaneRows>");
    }
    // One measure: eight kicks on the eighths (content x 0, 40, ... 280) and a hat above
    // each, all at 80. No cell is current: the lane shows the KICK row, its row at the start.
    void EightKicks(Edit& edit) {
        std::vector<Note> notes;
        for (std::uint32_t i = 0; i < 8; ++i) {
            notes.push_back(MakeNote(i * 48, 36, 80));
            notes.push_back(MakeNote(i * 48, 42, 80));
        }
        Choose(notes, 19, 1);
        (void)edit;
    }
    // From the last KICK cell (End, tick 360) Shift+Left `cells` times.
    static void SelectKicksFromTheEnd(Edit& edit, int cells) {
        Key(edit, kPimKeyEnd);
        CPimKeyInfo key;
        key.code = kPimKeyLeft;
        key.flags = kPimShiftFlag;
        for (int i = 0; i < cells; ++i) {
            edit.OnKey(key);
        }
    }
    static std::vector<int> Velocities(std::uint8_t number) {
        std::vector<int> velocities;
        for (const Note& note : Notes()) {
            if (note.note == number) {
                velocities.push_back(note.velocity);
            }
        }
        return velocities;
    }
    // A drag in the lane through the points, as the main window reports it: one user action.
    void Drag(std::vector<CPimPoint> points, unsigned flags = 0) {
        CModel::GetInstance().BeginUserAction();
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {points.front().x, points.front().y}, flags);
        for (std::size_t i = 1; i < points.size(); ++i) {
            Client("main").OnFrameMouse(CPimMouseInfo::kMove, {points[i].x, points[i].y}, flags);
        }
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {points.back().x, points.back().y}, flags);
        CModel::GetInstance().EndUserAction();
    }
    static constexpr std::int32_t kBase = 238;
    // The lane steps by 127/67: the velocities a pixel stands for are 9, 19, 30 ... 64 ...
    static int LaneY(int velocity) { return kBase - (velocity * 67 + 63) / 127; }
};

TEST_F(PatternVelocityLaneTest, TheGridGivesTheLaneItsRowsAndTakesThemBackWhenHidden) {
    Edit* edit = BuildWithLane();
    ASSERT_NE(edit, nullptr);
    const CPimRect rect = edit->GetRect();
    EXPECT_EQ(edit->LaneHeight(), 72);
    EXPECT_EQ(edit->Cache().GetArea(AFreeRectsControl::ACache::kContents).bottom, 168);
    ViewOptions::SetVelocityLaneShown(false);
    EXPECT_EQ(edit->LaneHeight(), 0);
    EXPECT_EQ(edit->Cache().GetArea(AFreeRectsControl::ACache::kContents).bottom, 240);
    EXPECT_EQ(edit->GetRect(), rect) << "the window keeps its size";
    ViewOptions::SetVelocityLaneShown(true);
    EXPECT_EQ(edit->GetRect(), rect);
    EXPECT_EQ(edit->Cache().GetArea(AFreeRectsControl::ACache::kContents).bottom, 168);
}

TEST_F(PatternVelocityLaneTest, WithoutTheScriptsRowsThereIsNoLane) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->LaneHeight(), 0);
    EXPECT_EQ(edit->Cache().GetArea(AFreeRectsControl::ACache::kContents).bottom, 240);
}

// A ramp drawn from the first hat's bar low to the last one's high: every hat between
// on the line, the kicks as they were; a bar the line leaves again gets its velocity
// back; the whole drag is one step of Undo.
TEST_F(PatternVelocityLaneTest, ALineDrawnAcrossTheLaneSetsEveryBarItSpansAsOneUndoStep) {
    Edit* edit = BuildWithLane();
    ASSERT_NE(edit, nullptr);
    EightKicks(*edit);
    Drag({{102, LaneY(40)}, {100 + 300, LaneY(120)}, {100 + 7 * 40 + 2, LaneY(110)}});
    const std::vector<int> hats = Velocities(36);
    ASSERT_EQ(hats.size(), 8u);
    EXPECT_NEAR(hats.front(), 40, 2);
    EXPECT_NEAR(hats.back(), 110, 2);
    for (std::size_t i = 1; i < hats.size(); ++i) {
        EXPECT_GT(hats[i], hats[i - 1]) << i;
        EXPECT_NEAR(hats[i], 40 + (110 - 40) * static_cast<int>(i) / 7, 3) << i;
    }
    EXPECT_EQ(Velocities(42), std::vector<int>(8, 80));
    ASSERT_TRUE(CModel::GetInstance().Undo());
    EXPECT_EQ(Velocities(36), std::vector<int>(8, 80)) << "one Undo takes back the whole drag";

    // Out to the fifth bar and back to the third: the fourth and fifth are as they were.
    Drag({{102, LaneY(19)}, {100 + 4 * 40 + 2, LaneY(19)}, {100 + 2 * 40 + 2, LaneY(19)}});
    EXPECT_EQ(Velocities(36), (std::vector<int>{19, 19, 19, 80, 80, 80, 80, 80}));
    // A press on a bar moved up and down sets that bar alone, to where it is let go.
    Drag({{100 + 5 * 40 + 2, LaneY(90)}, {100 + 5 * 40 + 3, LaneY(127) - 20}, {100 + 5 * 40 + 2, LaneY(64)}});
    EXPECT_EQ(Velocities(36), (std::vector<int>{19, 19, 19, 80, 80, 64, 80, 80}));
}

TEST_F(PatternVelocityLaneTest, ShiftRestrictsTheLineToTheSelection) {
    Edit* edit = BuildWithLane();
    ASSERT_NE(edit, nullptr);
    EightKicks(*edit);
    // The last two kicks (ticks 288 and 336): cells 288 to 360 of their row.
    SelectKicksFromTheEnd(*edit, 3);
    ASSERT_TRUE(edit->Selection().IsActive());
    Drag({{102, LaneY(9)}, {100 + 7 * 40 + 2, LaneY(9)}}, kPimShiftFlag);
    EXPECT_EQ(Velocities(36), (std::vector<int>{80, 80, 80, 80, 80, 80, 9, 9}));
}

TEST_F(PatternVelocityLaneTest, TheWheelOverABarStepsItByOneAndWithCtrlByTen) {
    Edit* edit = BuildWithLane();
    ASSERT_NE(edit, nullptr);
    EightKicks(*edit);
    struct Case {
        std::int32_t x;
        double delta;
        unsigned flags;
        std::vector<int> hats;
    };
    const Case cases[] = {
        {100 + 40 + 2, 1000, 0, {80, 81, 80, 80, 80, 80, 80, 80}},
        {100 + 40 + 2, -3000, 0, {80, 78, 80, 80, 80, 80, 80, 80}},
        {100 + 80 + 1, 1000, kPimControlFlag, {80, 78, 90, 80, 80, 80, 80, 80}},
        {100 + 80 + 1, 10000, kPimControlFlag, {80, 78, 127, 80, 80, 80, 80, 80}},  // held to 127
        {100 + 80 + 1, 500, 0, {80, 78, 127, 80, 80, 80, 80, 80}},                 // half a notch
        {100 + 20, 1000, 0, {80, 78, 127, 80, 80, 80, 80, 80}},                    // between bars
    };
    for (const Case& c : cases) {
        Client("main").OnFrameWheel(0, {c.x, 210}, c.flags, c.delta);
        EXPECT_EQ(Velocities(36), c.hats) << c.x << " " << c.delta;
    }
    EXPECT_EQ(Velocities(42), std::vector<int>(8, 80));
}

// Clicking the lane's caption shows every row; a line then sets the hats too.
TEST_F(PatternVelocityLaneTest, TheCaptionSwitchesToEveryRow) {
    Edit* edit = BuildWithLane();
    ASSERT_NE(edit, nullptr);
    EightKicks(*edit);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {20, 200}, 0);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {20, 200}, 0);
    EXPECT_TRUE(edit->IsLaneAllRows());
    Drag({{102, LaneY(30)}, {100 + 7 * 40 + 2, LaneY(30)}});
    EXPECT_EQ(Velocities(36), std::vector<int>(8, 30));
    EXPECT_EQ(Velocities(42), std::vector<int>(8, 30));
}

// VELO over a selection: its one velocity, or "---" in the value and the range as its text.
TEST_F(PatternVelocityLaneTest, VeloShowsTheSelectionsVelocityOrItsRange) {
    Edit* edit = BuildWithLane();
    ASSERT_NE(edit, nullptr);
    EightKicks(*edit);
    Notes()[12].velocity = 64;   // the seventh kick
    Notes()[14].velocity = 100;  // the eighth
    SelectKicksFromTheEnd(*edit, 3);
    Platform::CPaintSurface surface(600, 240);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
    EXPECT_EQ(Value("wq.patternEdit.velocity").GetInteger(), -1);
    EXPECT_EQ(Edit::SelectionVelocityText(), "64\u2013100");
    // Typing a velocity sets them all; then they agree.
    Set("wq.patternEdit.velocity", 90);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
    EXPECT_EQ(Velocities(36), (std::vector<int>{80, 80, 80, 80, 80, 80, 90, 90}));
    EXPECT_EQ(Value("wq.patternEdit.velocity").GetInteger(), 90);
    EXPECT_EQ(Edit::SelectionVelocityText(), "");
    CPimKeyInfo escape;
    escape.code = kPimKeyEscape;
    edit->OnKey(escape);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
    EXPECT_EQ(Edit::SelectionVelocityText(), "") << "no selection, no range";
}

// Following off, the grid stays where the user works while the play column moves on.
TEST_F(PatternMatrixEditTest, NotFollowingThePlayPositionLeavesTheViewWhereItIs) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36)});
    CDomain::GetInstance().StartPatternPreview(false);
    ASSERT_TRUE(patternPreviewer.IsRunning());
    ViewOptions::SetFollowsPlayPosition(false);
    output.frames = FramesOfTicks(1200);
    Client("main").OnFrameTimer();
    EXPECT_EQ(edit->GetPlayX(), 1000);
    EXPECT_EQ(edit->Cache().scrollX, 0);
    ViewOptions::SetFollowsPlayPosition(true);
    output.frames = FramesOfTicks(1224);
    Client("main").OnFrameTimer();
    EXPECT_EQ(edit->Cache().scrollX, 780);
}


// The selection and the clipboard's commands on the grid. Cells of 20 by 18 pixels, 24 ticks
// each: a measure of 4/4 is 16 cells, 320 pixels; the ruler is the 20 pixels above the cells.
class PatternMatrixSelectionTest : public PatternMatrixEditTest {
protected:
    void PressWith(Edit& edit, CPimPoint content, unsigned flags) {
        const CPimPoint view = edit.Cache().ToView(content);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {view.x, view.y}, flags);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {view.x, view.y}, flags);
    }
    static bool ShiftKey(Edit& edit, std::int32_t code) {
        CPimKeyInfo key;
        key.code = code;
        key.flags = kPimShiftFlag;
        return edit.OnKey(key);
    }
    // A drag along the ruler from one content x to another.
    void DragOnTheRuler(std::int32_t from, std::int32_t to) {
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {100 + from, 10}, 0);
        Client("main").OnFrameMouse(CPimMouseInfo::kMove, {100 + to, 10}, 0);
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {100 + to, 10}, 0);
    }


    Platform::CFakeClipboard clipboard;
    Platform::CClipboardScope clipboardScope{clipboard};
};

TEST_F(PatternMatrixSelectionTest, ShiftWithArrowsOrAClickGrowsARectangleThatEscapeOrAPlainClickClears) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36), MakeNote(24, 38), MakeNote(48, 36), MakeNote(96, 38)});
    Press(*edit, {5, 11 * 18 + 3});
    EXPECT_FALSE(edit->CanDoEditCommand(EEditCommand::kCopy)) << "nothing selected";
    EXPECT_TRUE(ShiftKey(*edit, kPimKeyRight));
    EXPECT_TRUE(ShiftKey(*edit, kPimKeyRight));
    EXPECT_TRUE(ShiftKey(*edit, kPimKeyUp));
    CNoteSelection selected = edit->Selection().ToNotes();
    EXPECT_EQ(selected.startTick, 0u);
    EXPECT_EQ(selected.endTick, 72u);
    EXPECT_EQ(selected.notes, (std::vector<std::uint8_t>{38, 36})) << "SNARE and KICK";
    EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kCopy));
    ASSERT_TRUE(ParseClip(clipboard.data).notes);
    EXPECT_EQ(ParseClip(clipboard.data).notes->notes.size(), 3u);
    EXPECT_TRUE(Key(*edit, kPimKeyEscape));
    EXPECT_FALSE(edit->Selection().IsActive());

    Press(*edit, {5, 11 * 18 + 3});
    PressWith(*edit, {65, 10 * 18 + 3}, kPimShiftFlag);
    selected = edit->Selection().ToNotes();
    EXPECT_EQ(selected.endTick, 96u) << "four cells";
    EXPECT_EQ(selected.notes.size(), 2u);
    EXPECT_EQ(CellRect(*edit), (CPimRect{60, 180, 80, 198})) << "the current cell goes with the click";
    Press(*edit, {5, 3});
    EXPECT_FALSE(edit->Selection().IsActive()) << "a plain click clears it";
}

// LOOP plays the measures dragged on the ruler, the whole pattern without them; LOOP off
// gives the preview the whole pattern again.
TEST_F(PatternMatrixSelectionTest, LoopPlaysTheMeasuresSelectedOnTheRuler) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36), MakeNote(400, 38)}, 19, 4);
    CPimValue* loop = FindBuffer("wq.common.loop");
    ASSERT_NE(loop, nullptr);
    const auto range = [&] {
        edit->OnTimer({});
        return patternPreviewer.GetLoopRange();
    };
    const std::pair<std::int32_t, std::int32_t> none{0, 0};
    DragOnTheRuler(330, 650);
    ASSERT_TRUE(edit->Selection().IsMeasures());
    EXPECT_EQ(range(), none) << "LOOP is off";
    SetBufferValue(loop, 1, nullptr, false, true);
    EXPECT_EQ(range(), (std::pair<std::int32_t, std::int32_t>{384, 1152})) << "the second and third measures";
    Key(*edit, kPimKeyEscape);
    EXPECT_EQ(range(), none) << "no selection: the whole pattern";
    SetBufferValue(loop, 0, nullptr, false, true);
    DragOnTheRuler(5, 5);
    EXPECT_EQ(range(), none);
}

// One measure dragged on the ruler and duplicated three times makes four equal bars: each
// Ctrl+D selects its copy, replaces what the next bar held and lengthens the pattern. Each is
// one step of Undo.
TEST_F(PatternMatrixSelectionTest, AMeasureDraggedOnTheRulerAndDuplicatedThreeTimesMakesFourBars) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    const std::vector<Note> groove = {MakeNote(0, 36, 100), MakeNote(96, 38, 90), MakeNote(200, 42, 60)};
    std::vector<Note> notes = groove;
    notes.push_back(MakeNote(400, 36, 50));
    Choose(notes, 19, 2);
    DragOnTheRuler(5, 300);
    ASSERT_TRUE(edit->Selection().IsMeasures());
    EXPECT_EQ(edit->Selection().MeasureCount(384), 1);
    EXPECT_TRUE(edit->CanDoEditCommand(EEditCommand::kDeleteMeasures));
    CModel& model = CModel::GetInstance();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kDuplicate));
        EXPECT_EQ(edit->Selection().FirstMeasure(384), i + 1) << "the copy is selected";
    }
    std::vector<Note> fourBars;
    for (std::uint32_t bar = 0; bar < 4; ++bar) {
        for (Note note : groove) {
            note.tick += bar * 384;
            fourBars.push_back(note);
        }
    }
    EXPECT_EQ(Notes(), fourBars);
    EXPECT_EQ(model.GetWorkingPattern().length, 4);
    EXPECT_EQ(Value("wq.patternEdit.length").GetInteger(), 4);
    EXPECT_EQ(edit->Cache().grid.lengthTicks, 4 * 384) << "the grid follows";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(model.Undo());
    }
    EXPECT_EQ(Notes(), notes);
    EXPECT_EQ(model.GetWorkingPattern().length, 2);

    // Select All takes every measure; Delete Measures of the ruler's second measure moves nothing back.
    EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kSelectAll));
    EXPECT_EQ(edit->Selection().MeasureCount(384), 2);
    DragOnTheRuler(330, 330);
    EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kDeleteMeasures));
    EXPECT_EQ(Notes(), groove);
    EXPECT_EQ(model.GetWorkingPattern().length, 1);
}

// The Pattern menu's edits reach the grid's editor: a nudge moves the selected notes one grid
// step and the selection with them, or nothing at the pattern's edge; an edit with settings
// takes them from the question, and does nothing when it is cancelled. Each is one Undo step.
TEST_F(PatternMatrixSelectionTest, PatternCommandsMoveTheSelectionWithItsNotes) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36), MakeNote(24, 38), MakeNote(48, 36), MakeNote(360, 36)});
    Press(*edit, {5, 11 * 18 + 3});
    EXPECT_TRUE(ShiftKey(*edit, kPimKeyRight));
    EXPECT_TRUE(ShiftKey(*edit, kPimKeyRight));
    EXPECT_TRUE(ShiftKey(*edit, kPimKeyUp));
    ASSERT_EQ(edit->Selection().ToNotes().endTick, 72u);
    EXPECT_TRUE(DoPatternCommand(EPatternCommand::kNudgeLater));
    EXPECT_EQ(Notes(), (std::vector<Note>{MakeNote(24, 36), MakeNote(48, 38), MakeNote(72, 36), MakeNote(360, 36)}));
    EXPECT_EQ(edit->Selection().ToNotes().startTick, 24u) << "the selection goes with its notes";
    EXPECT_EQ(edit->Selection().ToNotes().endTick, 96u);
    EXPECT_TRUE(DoPatternCommand(EPatternCommand::kNudgeTickEarlier));
    EXPECT_EQ(Notes().front(), MakeNote(23, 36));
    CModel& model = CModel::GetInstance();
    ASSERT_TRUE(model.Undo());
    ASSERT_TRUE(model.Undo());
    EXPECT_EQ(Notes().front(), MakeNote(0, 36));
    EXPECT_TRUE(Key(*edit, kPimKeyEscape));
    EXPECT_FALSE(DoPatternCommand(EPatternCommand::kNudgeEarlier)) << "the note at 0 would leave the pattern";
    EXPECT_EQ(Notes().front(), MakeNote(0, 36));

    Platform::CMemorySettings settingsFile;
    Platform::CSettingsScope settingsScope{settingsFile};
    int asked = 0;
    SetGrooveQuestion([&](EPatternCommand command, CGrooveSettings& settings) {
        ++asked;
        settings.velocity.value = 7;
        return command == EPatternCommand::kSetVelocity;
    });
    EXPECT_FALSE(DoPatternCommand(EPatternCommand::kSwing)) << "cancelled";
    EXPECT_TRUE(DoPatternCommand(EPatternCommand::kSetVelocity)) << "the whole pattern, nothing selected";
    SetGrooveQuestion({});
    EXPECT_EQ(asked, 2);
    for (const Note& note : Notes())
        EXPECT_EQ(note.velocity, 7);
}

TEST_F(PatternMatrixSelectionTest, VeloAndTheWheelOverASelectionChangeEverySelectedNote) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36, 50), MakeNote(24, 36, 50), MakeNote(48, 36, 50), MakeNote(96, 36, 50)});
    Press(*edit, {5, 11 * 18 + 3});
    ShiftKey(*edit, kPimKeyRight);
    ShiftKey(*edit, kPimKeyRight);
    Set("wq.patternEdit.velocity", 80);
    const auto velocities = [] {
        std::vector<int> v;
        for (const Note& note : Notes()) {
            v.push_back(note.velocity);
        }
        return v;
    };
    EXPECT_EQ(velocities(), (std::vector<int>{80, 80, 80, 50}));
    const CPimPoint over = edit->Cache().ToView({25, 11 * 18 + 3});
    Client("main").OnFrameWheel(0, {over.x, over.y}, kPimShiftFlag, 1000);
    EXPECT_EQ(velocities(), (std::vector<int>{90, 90, 90, 50}));
    Client("main").OnFrameWheel(0, {over.x, over.y}, kPimShiftFlag, -20000);
    EXPECT_EQ(velocities(), (std::vector<int>{1, 1, 1, 50})) << "no lower than 1";
    ASSERT_TRUE(CModel::GetInstance().Undo());
    EXPECT_EQ(velocities(), (std::vector<int>{90, 90, 90, 50})) << "one wheel turn, one step";
}

// The musician's steps: CLEAR, KICK at 1:1, three measures inserted, Select All, the three
// undone. The selection, drawn over four measures before, holds the one measure left, and
// Duplicate copies that measure once: two measures, the copy at the second.
TEST_F(PatternMatrixSelectionTest, ASelectionOfMeasuresUndoneAwayDuplicatesOnlyWhatIsLeft) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    CModel& model = CModel::GetInstance();
    Choose({MakeNote(96, 38)}, 18, 3);
    ASSERT_TRUE(model.ClearPattern(false));
    Press(*edit, {5, 11 * 18 + 3});
    ASSERT_TRUE(Key(*edit, kPimKeyEnter));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(edit->DoEditCommand(EEditCommand::kInsertMeasures));
    }
    ASSERT_TRUE(edit->DoEditCommand(EEditCommand::kSelectAll));
    ASSERT_EQ(edit->Selection().MeasureCount(384), 4);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(model.Undo());
    }
    ASSERT_EQ(model.GetWorkingPattern().length, 1);
    EXPECT_EQ(edit->Selection().ToNotes().endTick, 384u);
    EXPECT_EQ(edit->Selection().ContentRect(edit->Cache().grid).right, 320) << "its frame too";
    EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kDuplicate));
    EXPECT_EQ(model.GetWorkingPattern().length, 2);
    EXPECT_EQ(Value("wq.patternEdit.length").GetInteger(), 2);
    std::vector<std::uint32_t> ticks;
    for (const Note& note : Notes()) {
        ticks.push_back(note.tick);
    }
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0, 384}));
    EXPECT_EQ(edit->Selection().FirstMeasure(384), 1) << "the copy is selected";
}

// A selection never holds cells or measures the pattern does not have: every change of the
// pattern's extent cuts it to what is left (measures stay the same measures in a new beat),
// or clears it where nothing of it is left or the pattern is another one.
TEST_F(PatternMatrixSelectionTest, EveryChangeOfThePatternsExtentCutsOrClearsTheSelection) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    CModel& model = CModel::GetInstance();
    const std::vector<Note> notes = {MakeNote(0, 36), MakeNote(400, 38), MakeNote(1200, 36)};
    const auto selectAll = [&] { ASSERT_TRUE(edit->DoEditCommand(EEditCommand::kSelectAll)); };
    // Cells of 24 ticks from the one at content x, on KICK's row.
    const auto cells = [&](std::int32_t x, int more) {
        Press(*edit, {x, 11 * 18 + 3});
        for (int i = 0; i < more; ++i) {
            ASSERT_TRUE(ShiftKey(*edit, kPimKeyRight));
        }
    };
    struct Case {
        const char* what;
        int length;  // of the 4/4 pattern chosen first
        std::function<void()> select;
        std::function<void()> change;
        std::uint32_t start, end;  // end 0: nothing selected
    };
    const Case cases[] = {
        {"Undo of three inserted measures", 1,
         [&] {
             for (int i = 0; i < 3; ++i) {
                 edit->DoEditCommand(EEditCommand::kInsertMeasures);
             }
             selectAll();
         },
         [&] {
             for (int i = 0; i < 3; ++i) {
                 model.Undo();
             }
         },
         0, 384},
        {"Redo of a deleted measure", 4,
         [&] {
             DragOnTheRuler(330, 330);
             ASSERT_TRUE(edit->DoEditCommand(EEditCommand::kDeleteMeasures));
             ASSERT_TRUE(model.Undo());
             selectAll();
         },
         [&] { ASSERT_TRUE(model.Redo()); }, 0, 3 * 384},
        {"LENGTH 2", 4, selectAll, [&] { Set("wq.patternEdit.length", 2); }, 0, 2 * 384},
        {"BEAT 3/4: every measure still", 4, selectAll, [&] { Set("wq.patternEdit.timeSig", 18); }, 0, 4 * 288},
        {"BEAT 3/4: measure 2 still", 4, [&] { DragOnTheRuler(330, 330); },
         [&] { Set("wq.patternEdit.timeSig", 18); }, 288, 2 * 288},
        {"LENGTH 1: cells over the end cut", 2, [&] { cells(300, 2); }, [&] { Set("wq.patternEdit.length", 1); },
         360, 384},
        {"LENGTH 1: cells past the end", 2, [&] { cells(345, 1); }, [&] { Set("wq.patternEdit.length", 1); }, 0, 0},
        {"CLEAR", 4, selectAll, [&] { ASSERT_TRUE(model.ClearPattern(false)); }, 0, 0},
        {"another pattern", 4, selectAll, [&] { Choose(notes, 19, 4); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(notes, 19, c.length);
        c.select();
        ASSERT_TRUE(edit->Selection().IsActive());
        c.change();
        const CNoteSelection selected = edit->Selection().ToNotes();
        if (c.end == 0) {
            EXPECT_FALSE(edit->Selection().IsActive()) << selected.startTick << ".." << selected.endTick;
            continue;
        }
        ASSERT_TRUE(edit->Selection().IsActive());
        EXPECT_EQ(selected.startTick, c.start);
        EXPECT_EQ(selected.endTick, c.end);
    }
}

// Paste puts the notes at the current cell; what the clipboard holds decides whether Paste
// and Paste Pattern apply; Insert Measures goes before the current cell's measure.
TEST_F(PatternMatrixSelectionTest, EachCommandAppliesWhereItFits) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36), MakeNote(96, 38)}, 19, 2);
    EXPECT_FALSE(edit->CanDoEditCommand(EEditCommand::kPaste)) << "an empty clipboard";
    EXPECT_TRUE(edit->CanDoEditCommand(EEditCommand::kSelectAll));
    EXPECT_TRUE(edit->CanDoEditCommand(EEditCommand::kInsertMeasures));
    EXPECT_FALSE(edit->CanDoEditCommand(EEditCommand::kDeleteMeasures));
    PutOnDesktopClip(FormsOf(CStepClip{{CArrange::CMap{}}}));
    EXPECT_FALSE(edit->CanDoEditCommand(EEditCommand::kPaste)) << "steps do not go into the grid";

    edit->DoEditCommand(EEditCommand::kSelectAll);
    EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kCopy));
    EXPECT_TRUE(edit->CanDoEditCommand(EEditCommand::kPastePattern));
    Press(*edit, {5 + 20 * 4, 3});
    EXPECT_FALSE(edit->Selection().IsActive());
    EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kInsertMeasures));
    EXPECT_EQ(Notes(), (std::vector<Note>{MakeNote(384, 36), MakeNote(480, 38)})) << "an empty first measure";
    EXPECT_TRUE(edit->DoEditCommand(EEditCommand::kPaste)) << "whole measures at the cell's measure";
    EXPECT_EQ(Notes(), (std::vector<Note>{MakeNote(0, 36), MakeNote(96, 38), MakeNote(384, 36), MakeNote(480, 38)}));
    EXPECT_EQ(CModel::GetInstance().GetWorkingPattern().length, 3);
}

// What a command refused or left out is told once, by the editor: a paste past the note
// limit as message 35, notes left out and a pattern at its longest in the tip bar. A
// paste that went in whole, another program's text on the desktop's clipboard and a part
// of a pattern for Paste Pattern tell nothing.
TEST_F(PatternMatrixSelectionTest, EachRefusalIsToldOnceByTheEditor) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    std::vector<Note> nearlyFull;
    for (std::uint32_t i = 0; i + 1 < CPattern::MaxNotes; ++i) {
        nearlyFull.push_back(MakeNote(i % 1536, static_cast<std::uint8_t>(24 + i / 1536)));
    }
    CNoteClip threeKicks;  // at 0, at the second measure and past it
    threeKicks.spanTicks = 1000;
    threeKicks.notes = {MakeNote(0, 36), MakeNote(500, 36), MakeNote(900, 36)};
    const auto paste = [&](const CNoteClip& clip, EEditCommand command = EEditCommand::kPaste) {
        return [&, clip, command] {
            PutOnDesktopClip(FormsOf(clip));
            Press(*edit, {5, 11 * 18 + 3});
            return edit->DoEditCommand(command);
        };
    };
    const auto allDuplicated = [&] {
        edit->DoEditCommand(EEditCommand::kSelectAll);
        return edit->DoEditCommand(EEditCommand::kDuplicate);
    };
    const std::string tooLong = "A pattern can be up to 999 measures long.";
    struct Case {
        const char* what;
        std::vector<Note> notes;
        int length;
        std::function<bool()> run;
        bool done;
        std::string message, tip;
    };
    const Case cases[] = {
        {"a paste past the pattern's end", {}, 1, paste(threeKicks), true, "",
         "2 note(s) past the end of the pattern were left out."},
        {"a paste that goes in whole", {}, 4, paste(threeKicks), true, "", ""},
        {"a paste past 4,999 notes", nearlyFull, 4, paste(threeKicks), false, "Too many drum sounds.", ""},
        {"every measure of 999 duplicated", {MakeNote(0, 36)}, CPattern::MaxMeasures, allDuplicated, false, "",
         tooLong},
        {"a measure inserted into 999", {}, CPattern::MaxMeasures,
         [&] { return edit->DoEditCommand(EEditCommand::kInsertMeasures); }, false, "", tooLong},
        {"another program's text pasted", {}, 4,
         [&] {
             clipboard.SetText("1:1:00\t36\t100\t10\n");
             return edit->DoEditCommand(EEditCommand::kPaste);
         },
         false, "", ""},
        {"a part of a pattern for Paste Pattern", {}, 4, paste(threeKicks, EEditCommand::kPastePattern), false, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Choose(c.notes, 19, c.length);
        ClearMessage();
        PimGetFramework().SetTipBar(new CPimTipBar);
        EXPECT_EQ(c.run(), c.done);
        EXPECT_EQ(Message(), c.message);
        const std::vector<std::string> tip = PimGetFramework().GetTipBar()->GetLines();
        EXPECT_EQ(tip, c.tip.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tip});
    }
    PimGetFramework().SetTipBar(nullptr);
    Choose({}, 19, CPattern::MaxMeasures);
    EXPECT_FALSE(edit->CanDoEditCommand(EEditCommand::kInsertMeasures)) << "greyed at the longest";
    clipboard.SetText("text");
    EXPECT_FALSE(edit->CanDoEditCommand(EEditCommand::kPaste));
}
}  // namespace

namespace {

// The editor drawn on an image through the real drawers, its text as blocks.
class PatternMatrixEditPicturesTest : public PatternMatrixEditTest {
protected:
    PatternMatrixEditPicturesTest() {
        PimGetFramework().GetResourceManager().SetResourceFactory(std::make_unique<CResourceFactory>());
        Platform::InstallTextPainter(&painter);
        painter.cellWidth = 2;
    }
    ~PatternMatrixEditPicturesTest() override { Platform::InstallTextPainter(nullptr); }
    void SetUp() override {
        PatternMatrixEditTest::SetUp();
        // Small cells: 6 x 5 with a 4 x 3 note picture; a blue marker.
        QImage marker(5, 4, QImage::Format_RGB32);
        marker.fill(0xFF0000FFu);
        marker.save(QString::fromStdString(folder / "mark.bmp"), "BMP");
    }
    Edit* BuildSmall() {
        Edit* edit = BuildEditor("104,72", "<embankmentLeft>28</embankmentLeft><embankmentTop>8</embankmentTop>");
        if (edit) {
            Set("wq.patternEdit.cellWidth", 6);
            Set("wq.patternEdit.cellHeight", 5);
            Set("wq.patternEdit.tickResolution", 96);
        }
        return edit;
    }
    // An editor of that size with the program's own note picture; names 100
    // wide, ruler 20 high.
    Edit* BuildWithProgramNotes(const std::string& size) {
        std::filesystem::copy_file(std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/noteItem.png",
                                   folder / "noteItem.png", std::filesystem::copy_options::overwrite_existing);
        std::string references = kReferences;
        references.replace(references.find(">note<"), 6, ">noteItem.png<");
        return BuildEditor(size, "<embankmentLeft>100</embankmentLeft><embankmentTop>20</embankmentTop>", references,
                           "<name>noteItem.png</name><stateCount>6</stateCount>");
    }
    ::testing::AssertionResult Matches(const std::string& name) {
        Platform::CPaintSurface surface(104, 72, 0xFFFFFFFFu);
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 104, 72}});
        return MatchesGolden(surface, {0, 0, 104, 72}, palette, name, "Editor/shell/controls/tests/golden");
    }

    CBlockTextPainter painter;
    const CPalette palette = {
        {0xFFFFFFFFu, '.'},                  // the window
        {0xFF808080u, ' '},                  // the contents
        {0xFF000000u, 'k'},                  // the embankments
        {0xFFF18A3Eu, 'l'},                  // grid lines, the frame without focus
        {0xFF303030u, 'm'},                  // measure lines and ruler marks
        {0xFFFFC899u, 'x'},                  // the current cell's row and column
        {0xFF181820u, 'c'},                  // the current cell's frame
        {0xFF8C4000u, 'n'},                  // behind the current row's name
        {0xFFFFB375u, 'p'},                  // the play line
        {0xFFFFE0B0u, 'f'},                  // the frame with focus
        {0xFF007F00u, '#'},                  // text
        {0xFF0000FFu, 'M'},                  // the play-column marker
        {ShellTest::CodedPixel(0, 0, 0), '0'}, {ShellTest::CodedPixel(0, 0, 1), '1'},
        {ShellTest::CodedPixel(0, 0, 2), '2'}, {ShellTest::CodedPixel(0, 0, 3), '3'},
        {ShellTest::CodedPixel(0, 0, 4), '4'},
    };
};

// Three 4/4 measures at 96 ticks a cell: four columns a measure. A kick at full
// velocity, a snare at half, two hi-hats stacked in one cell, a quiet tom, a note
// without a row; the current cell on the snare, the play column at tick 500.
TEST_F(PatternMatrixEditPicturesTest, FourFourAtAQuarterACell) {
    Edit* edit = BuildSmall();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36, 127), MakeNote(0, 60), MakeNote(96, 38, 64), MakeNote(192, 42), MakeNote(200, 42),
            MakeNote(384, 41, 10)},
           19, 3);
    Press(*edit, {7, 52});
    ASSERT_TRUE(edit->Cache().CellHoldsOneNote());
    CDomain::GetInstance().FirePlayState(12, 500, -1);
    EXPECT_TRUE(Matches("pattern-4-4-r96"));
    // The texts: every row's name and a label at each measure, the end's line included.
    std::vector<std::string> texts;
    for (const auto& drawn : painter.drawn) {
        texts.push_back(drawn.text);
    }
    for (const char* text : {"TOM4", "COWBELL", "CRASH CYMBAL", "KICK", "1", "2", "3", "4"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "5"), texts.end()) << "nothing past the end's line";
}

// Notes later than their cell's first tick, at a quarter a cell of 6 pixels: an eighth
// late (half a cell, 3 pixels in) and a 1/16 late (a quarter, 1 pixel in) each show a
// line at their tick across the picture; the notes on the cells' first ticks show none.
TEST_F(PatternMatrixEditPicturesTest, NotesLaterThanTheirCellShowALineWhereTheySit) {
    Edit* edit = BuildSmall();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 42, 127), MakeNote(96 + 48, 42, 127), MakeNote(192, 42, 127), MakeNote(288 + 24, 42, 127),
            MakeNote(0, 36, 127), MakeNote(96, 36, 127)},
           19, 1);
    Platform::CPaintSurface surface(104, 72, 0xFFFFFFFFu);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 104, 72}});
    CPalette late = palette;
    late[0xFFFFF4C0u] = 'y';  // the line of a late note
    EXPECT_TRUE(MatchesGolden(surface, {0, 0, 104, 72}, late, "pattern-late-notes", "Editor/shell/controls/tests/golden"));
}

// Eight measures of 4/4 at a quarter a cell (24 pixels a measure at zoom 1): kicks on
// every measure, hats on the beats of the first, two snares. At zoom 1, 2 and 4 a line
// at every cell; at 0.7 still; at the whole pattern in view (Fit, 0.39: cells of 2.3
// pixels) lines at measures only, each note a one-pixel bar, the labels thinned out.
TEST_F(PatternMatrixEditPicturesTest, FiveZoomsAgainstTheirReferencePictures) {
    Edit* edit = BuildSmall();
    ASSERT_NE(edit, nullptr);
    std::vector<Note> notes;
    for (std::uint32_t m = 0; m < 8; ++m) {
        notes.push_back(MakeNote(m * 384, 36, 127));
    }
    for (std::uint32_t b = 0; b < 4; ++b) {
        notes.push_back(MakeNote(b * 96, 42, 64));
    }
    notes.push_back(MakeNote(384 + 192, 38, 100));
    notes.push_back(MakeNote(7 * 384 + 288, 38, 30));
    Choose(notes, 19, 8);
    EXPECT_TRUE(Matches("pattern-zoom-1"));
    ASSERT_TRUE(edit->ZoomAtCell(Edit::EZoom::kIn) && edit->ZoomAtCell(Edit::EZoom::kIn));
    EXPECT_EQ(edit->GetZoom(), 2 * PatternGrid::kZoomOne);
    EXPECT_TRUE(Matches("pattern-zoom-2"));
    ASSERT_TRUE(edit->ZoomAtCell(Edit::EZoom::kIn) && edit->ZoomAtCell(Edit::EZoom::kIn));
    EXPECT_EQ(edit->GetZoom(), 4 * PatternGrid::kZoomOne);
    EXPECT_TRUE(Matches("pattern-zoom-4"));
    ASSERT_TRUE(edit->ZoomAtCell(Edit::EZoom::kFit));
    EXPECT_NEAR(static_cast<double>(edit->GetZoom()) / PatternGrid::kZoomOne, 75.0 / 192, 0.01);
    EXPECT_TRUE(Matches("pattern-zoom-fit"));
    ASSERT_TRUE(edit->ZoomAtCell(Edit::EZoom::kIn) && edit->ZoomAtCell(Edit::EZoom::kIn));
    EXPECT_NEAR(static_cast<double>(edit->GetZoom()) / PatternGrid::kZoomOne, 0.7071, 0.001);
    EXPECT_TRUE(Matches("pattern-zoom-0.7"));
}

// The lane under the small grid: four rows of 5 pixels, the hats' bars (the current
// row) as high as their velocities; then every row, each in its colour.
TEST_F(PatternMatrixEditPicturesTest, TheVelocityLaneOfTheCurrentRowAndOfEveryRow) {
    struct CShown {
        CShown() { ViewOptions::SetVelocityLaneShown(true); }
        ~CShown() { ViewOptions::SetVelocityLaneShown(false); }
    } shown;
    Edit* edit = BuildEditor("104,92", "<embankmentLeft>28</embankmentLeft><embankmentTop>8</embankmentTop>"
                                       "<velocityLaneRows>4</velocityLaneRows>");
    ASSERT_NE(edit, nullptr);
    Set("wq.patternEdit.cellWidth", 6);
    Set("wq.patternEdit.cellHeight", 5);
    Set("wq.patternEdit.tickResolution", 48);
    std::vector<Note> notes;
    for (std::uint32_t i = 0; i < 8; ++i) {
        notes.push_back(MakeNote(i * 48, 42, static_cast<std::uint8_t>(16 * (i + 1) - 1)));
    }
    notes.push_back(MakeNote(0, 36, 127));
    notes.push_back(MakeNote(192, 38, 64));
    Choose(notes, 19, 2);
    Press(*edit, {1, 9 * 5 + 1});
    ASSERT_TRUE(edit->Cache().CellHoldsOneNote());
    const auto matches = [&](const std::string& name) {
        Platform::CPaintSurface surface(104, 92, 0xFFFFFFFFu);
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 104, 92}});
        CPalette lane = palette;
        lane[0xFF24262Cu] = '_';  // the lane's ground
        lane[0xFF484C58u] = '-';  // its guides
        lane[0xFFFFC864u] = 'B';  // the bars of the current row
        lane[0xFFF078B4u] = 'H';  // every row: the closed hat's colour
        lane[0xFFC8C8C8u] = 'S';  // the snare's
        lane[0xFFFFB48Cu] = 'K';  // the kick's
        return MatchesGolden(surface, {0, 0, 104, 92}, lane, name, "Editor/shell/controls/tests/golden");
    };
    EXPECT_TRUE(matches("velocity-lane-row"));
    edit->SetLaneAllRows(true);
    EXPECT_TRUE(matches("velocity-lane-every-row"));
}

// With the program's own note picture at the program's cell size: the current
// cell, when empty, shows the row and column highlight inside a dark frame and
// nothing of any note's colours, so a deleted note does not seem still there.
TEST_F(PatternMatrixEditPicturesTest, ACurrentEmptyCellDoesNotLookLikeANote) {
    Edit* edit = BuildWithProgramNotes("600,240");
    ASSERT_NE(edit, nullptr);
    // Snares of every velocity level in columns 4 to 8; the current cell empty in column 2.
    Choose({MakeNote(96, 38, 1), MakeNote(120, 38, 40), MakeNote(144, 38, 70), MakeNote(168, 38, 100),
            MakeNote(192, 38, 127)});
    Press(*edit, {45, 10 * 18 + 5});
    ASSERT_TRUE(edit->Cache().HasCell());
    ASSERT_FALSE(edit->Cache().CellHoldsOneNote());
    Platform::CPaintSurface surface(600, 240);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
    surface.Finish();
    const auto pixelIn = [&](std::int32_t column, std::int32_t x, std::int32_t y) {
        const CPimPoint view = edit->Cache().ToView({column * 20 + x, 10 * 18 + y});
        return surface.GetPixel(view.x, view.y) & 0xFFFFFFu;
    };
    const auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int shift : {0, 8, 16}) {
            sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        }
        return sum;
    };
    std::vector<std::uint32_t> noteColours;
    for (std::int32_t column = 4; column <= 8; ++column) {
        noteColours.push_back(pixelIn(column, 10, 9));  // the middle of the note picture
    }
    const std::uint32_t cross = 0xFFC899u;
    ASSERT_EQ(std::find(noteColours.begin(), noteColours.end(), cross), noteColours.end()) << "notes are drawn";
    for (std::int32_t y = 2; y < 16; ++y) {
        for (std::int32_t x = 2; x < 18; ++x) {
            const std::uint32_t pixel = pixelIn(2, x, y);
            EXPECT_EQ(pixel, cross) << "inside the frame at " << x << "," << y;
            for (const std::uint32_t note : noteColours) {
                EXPECT_GT(distance(pixel, note), 120) << std::hex << pixel << " like a note's " << note;
            }
        }
    }
    // The frame is there: the cell is plainly the current one.
    EXPECT_EQ(pixelIn(2, 0, 9), 0x181820u);
    EXPECT_EQ(pixelIn(2, 10, 18), 0x181820u);
}

// At every cell size and grid, from the narrowest the script allows: a note in
// the current cell shows every pixel a plain note of the same velocity shows,
// an empty current cell shows none, both are framed, and no note reaches into
// the cells beside it.
TEST_F(PatternMatrixEditPicturesTest, ANoteInTheCurrentCellShowsWholeAtEveryCellSize) {
    Edit* edit = BuildWithProgramNotes("900,600");
    ASSERT_NE(edit, nullptr);
    struct Cell {
        std::int32_t row;
        std::int32_t column;
    };
    // A plain note (TOM3), the current note (TOM1) and an empty cell of the CROSS STICK row.
    const Cell plain{1, 1}, current{3, 3}, empty{5, 5}, far{8, 8};
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::int32_t ticksPerCell;
    };
    const Case cases[] = {{10, 12, 24}, {10, 12, 6}, {20, 18, 96}, {60, 40, 24}, {10, 40, 48}, {60, 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.ticksPerCell << " ticks");
        Set("wq.patternEdit.cellWidth", c.width);
        Set("wq.patternEdit.cellHeight", c.height);
        Set("wq.patternEdit.tickResolution", c.ticksPerCell);
        const auto tick = [&](Cell cell) { return static_cast<std::uint32_t>(cell.column * c.ticksPerCell); };
        Choose({MakeNote(tick(plain), 45), MakeNote(tick(current), 50)});
        const auto paint = [&](Cell at) {
            Press(*edit, {at.column * c.width + c.width / 2, at.row * c.height + c.height / 2});
            auto surface = std::make_unique<Platform::CPaintSurface>(900, 600);
            Client("main").OnFramePaint(surface->GetPainter(), {{0, 0, 900, 600}});
            surface->Finish();
            return surface;
        };
        // x and y count from the cell's top-left corner, on its grid lines.
        const auto pixel = [&](Platform::CPaintSurface& surface, Cell cell, std::int32_t x, std::int32_t y) {
            const CPimPoint view = edit->Cache().ToView({cell.column * c.width + x, cell.row * c.height + y});
            return surface.GetPixel(view.x, view.y) & 0xFFFFFFu;
        };
        const std::uint32_t frame = 0x181820u;
        const std::uint32_t cross = 0xFFC899u;
        const auto framed = [&](Platform::CPaintSurface& surface, Cell cell) {
            return pixel(surface, cell, 0, c.height / 2) == frame &&
                   pixel(surface, cell, c.width, c.height / 2) == frame &&
                   pixel(surface, cell, c.width / 2, 0) == frame &&
                   pixel(surface, cell, c.width / 2, c.height) == frame;
        };

        const auto onNote = paint(current);
        ASSERT_TRUE(edit->Cache().CellHoldsOneNote());
        const std::uint32_t background = pixel(*onNote, far, c.width / 2, c.height / 2);
        std::int32_t notePixels = 0;
        for (std::int32_t y = 1; y < c.height; ++y) {
            for (std::int32_t x = 1; x < c.width; ++x) {
                const std::uint32_t shown = pixel(*onNote, plain, x, y);
                if (shown == background) {
                    continue;
                }
                ++notePixels;
                ASSERT_EQ(pixel(*onNote, current, x, y), shown) << "the current note at " << x << "," << y;
            }
        }
        const std::int32_t inside = (c.width - 1) * (c.height - 1);
        EXPECT_GE(notePixels, std::min(16 * 16, inside / 4)) << "the plain note shows";
        EXPECT_TRUE(framed(*onNote, current));
        EXPECT_FALSE(framed(*onNote, plain));

        const auto onEmpty = paint(empty);
        ASSERT_TRUE(edit->Cache().IsCellEmpty());
        EXPECT_TRUE(framed(*onEmpty, empty));
        for (std::int32_t y = 1; y < c.height; ++y) {
            for (std::int32_t x = 1; x < c.width; ++x) {
                ASSERT_EQ(pixel(*onEmpty, empty, x, y), cross) << "the empty current cell at " << x << "," << y;
                ASSERT_EQ(pixel(*onEmpty, {plain.row, plain.column + 1}, x, y), background) << "right of the note";
                ASSERT_EQ(pixel(*onEmpty, {plain.row + 1, plain.column}, x, y), background) << "below the note";
            }
        }
    }
}

// Three 3/8 measures at 96 ticks a cell: 432 ticks in five columns, the last
// one partial; the preview plays tick 300 (column 3).
TEST_F(PatternMatrixEditPicturesTest, ThreeEightsWithAPartialLastColumnWhilePlaying) {
    Edit* edit = BuildSmall();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36), MakeNote(144, 36), MakeNote(288, 36), MakeNote(400, 36), MakeNote(48, 46, 40)}, 26, 3);
    CDomain::GetInstance().StartPatternPreview(false);
    output.frames = FramesOfTicks(300);
    Client("main").OnFrameTimer();
    EXPECT_EQ(edit->GetPlayX(), 18);
    EXPECT_TRUE(Matches("pattern-3-8-r96"));
}

}  // namespace

namespace {

// The ruler's labels as the recording text writer saw them: those written along
// the top edge right of the names.
std::vector<std::string> RulerLabels() {
    std::vector<std::string> labels;
    for (const ShellTest::CWrittenText& text : ShellTest::WrittenTexts()) {
        if (text.rect.top == 0 && text.rect.left >= 100) {
            labels.push_back(text.text);
        }
    }
    return labels;
}

TEST_F(PatternMatrixEditTest, TheRulerLabelsBeatsOrMeasuresByResolution) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    struct Case {
        int resolution;
        int timeSignature;
        std::vector<std::string> first;  // the first labels from the left
    };
    const Case cases[] = {
        {24, 19, {"1:1", "1:2", "1:3", "1:4", "2:1"}},
        {12, 19, {"1:1:0", "1:1:48", "1:2:0", "1:2:48"}},  // half beats: the ticks into the beat
        {96, 19, {"1", "2", "3", "4"}},                    // measures only
        {24, 26, {"1:1", "1:2", "1:3", "2:1"}},            // 3/8: three eighths
    };
    for (const Case& c : cases) {
        Set("wq.patternEdit.tickResolution", c.resolution);
        Choose({}, c.timeSignature, 4);
        ShellTest::WrittenTexts().clear();
        Platform::CPaintSurface surface(600, 240);
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
        std::vector<std::string> labels = RulerLabels();
        ASSERT_GE(labels.size(), c.first.size()) << c.resolution;
        labels.resize(c.first.size());
        EXPECT_EQ(labels, c.first) << c.resolution << " " << c.timeSignature;
    }
}

TEST_F(PatternMatrixEditTest, DrawingPublishesTheVisibleMeasureAndAnEmptyVelocity) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(0, 36)}, 19, 8);
    Set("wq.patternEdit.velocity", 80);
    edit->ScrollTo(700, 0, 701, 1, false, 0, false, false, true);  // tick 840, in the third measure
    Platform::CPaintSurface surface(600, 240);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 600, 240}});
    EXPECT_EQ(Value("wq.patternEdit.visibleMeasure").GetInteger(), 3);
    EXPECT_EQ(Value("wq.patternEdit.velocity").GetInteger(), -1) << "no current cell";
    // The names: all twelve rows, each once, each with its mute and solo switch.
    std::vector<std::string> names;
    int switches = 0;
    for (const ShellTest::CWrittenText& text : ShellTest::WrittenTexts()) {
        if (text.rect.left >= 100) {
            continue;
        }
        if (text.text == "M" || text.text == "S") {
            ++switches;
        } else if (names.empty() || names.back() != text.text) {
            names.push_back(text.text);
        }
    }
    ASSERT_GE(names.size(), 12u);
    EXPECT_EQ(names[0], "TOM4");
    EXPECT_EQ(names[11], "KICK");
    EXPECT_GE(switches, 24);
}

TEST_F(PatternMatrixEditTest, ThePointerShowsTheNoteCursorOverTheCurrentNoteOnly) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    Choose({MakeNote(48, 38)});
    Press(*edit, {45, 185});
    const auto move = [&](CPimPoint content) {
        const CPimPoint view = edit->Cache().ToView(content);
        Client("main").OnFrameMouse(CPimMouseInfo::kMove, {view.x, view.y}, 0);
        return cursor.kinds.empty() ? -1 : cursor.kinds.back();
    };
    EXPECT_EQ(move({50, 190}), Edit::kNoteCursor);
    EXPECT_EQ(move({85, 190}), 0) << "another cell";
    EXPECT_EQ(move({50, 190}), Edit::kNoteCursor);
    Key(*edit, kPimKeyDelete);
    EXPECT_EQ(move({51, 190}), 0) << "the cell is empty now";
}

TEST_F(PatternMatrixEditTest, StartUpScrollsTheBottomRowIntoView) {
    Edit* edit = BuildEditor("600,150");
    ASSERT_NE(edit, nullptr);
    Choose({});
    ASSERT_EQ(edit->Cache().scrollY, 0);
    CModel::GetInstance().NotifyListeners(CModelEvent::kStart, -1, -1);
    EXPECT_GE(edit->Cache().scrollY + edit->Cache().VisibleHeight(), 12 * 18);
}

}  // namespace

namespace {

// A device name is 8 raw bytes and may end in NUL bytes; the name value holds it
// blank-padded. Choosing such a pattern is no edit.
TEST_F(PatternMatrixEditTest, ANameWithNulBytesIsNotTakenForATypedName) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    CPattern& pattern = CModel::GetInstance().GetWorkingPattern();
    pattern.name = std::string("AB\0\0\0\0\0\0", 8);
    pattern.modified = false;
    CModel::GetInstance().UpdatePatternValues(0, 0, true);
    Set("wq.patternEdit.cellWidth", 21);  // any refresh
    EXPECT_FALSE(pattern.modified);
    EXPECT_EQ(pattern.name, std::string("AB\0\0\0\0\0\0", 8));
    SetBufferString(&Value("wq.patternEdit.name"), "ABC", 8);
    CommitBuffers();
    EXPECT_TRUE(pattern.modified);
    EXPECT_EQ(pattern.name, "ABC     ");
}

}  // namespace

namespace {

// The program's own domain connected to a generated device on a fake USB volume,
// with the pattern editor over the values the domain writes.
class ConnectedPatternMatrixEditTest : public PatternMatrixEditTest {
protected:
    ConnectedPatternMatrixEditTest() { environment.Unset(DeviceFolderVariable); }
    ~ConnectedPatternMatrixEditTest() override {
        if (CDomain::GetInstance().IsConnected()) {
            CDomain::GetInstance().Disconnect(false, false);
        }
        CModel::GetInstance().GetSongInfos().clear();
        ChosenWritePatternIndex = -1;
        ChosenSongIndex = -1;
    }

    // What tools/devicegen/check_medium.py reads for one pattern of the connected
    // song: "name=... ts=... len=... notes=...".
    std::string PatternOnTheDevice(int number) {
        std::string printed;
        EXPECT_EQ(RunProgram({"/usr/bin/python3", std::string(ZTE_SOURCE_DIR) + "/tools/devicegen/check_medium.py",
                              device + DeviceFolderName},
                             &printed),
                  0);
        const std::filesystem::path folder(CModel::GetInstance().GetSong().info.folder);
        const std::string songLine = "song " + folder.parent_path().filename().string();
        const std::string wanted = "pattern " + std::to_string(number) + " ";
        std::istringstream lines(printed);
        bool inSong = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("song ", 0) == 0) {
                inSong = line.rfind(songLine + " ", 0) == 0;
            } else if (inSong && line.rfind(wanted, 0) == 0) {
                return line.substr(wanted.size());
            }
        }
        return "(no " + wanted + "in " + songLine + ")";
    }

    Platform::CTempFolder mounts{ZTE_BINARY_DIR, "pattern-edit-mounts"};
    Platform::CFakeVolumes volumes;
    Platform::CVolumesScope volumesScope{volumes};
    std::string device = AddTestDevice(volumes, mounts.Path(), "ZT315");
};

// READ SONG, and the read a reconnection makes keeping the choices, clear the selection:
// the notes it held may be another song's.
TEST_F(ConnectedPatternMatrixEditTest, ReadingASongClearsTheSelection) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    CDomain& domain = CDomain::GetInstance();
    ASSERT_TRUE(domain.Connect(false)) << (box.shown.empty() ? "" : box.shown.back().text);
    for (const bool keepSelections : {false, true}) {
        SCOPED_TRACE(keepSelections ? "choices kept" : "READ SONG");
        ASSERT_TRUE(edit->DoEditCommand(EEditCommand::kSelectAll));
        ChosenSongIndex = CModel::GetInstance().GetSongIndex();
        ASSERT_TRUE(domain.ReadSelectedSong(keepSelections, !keepSelections));
        EXPECT_FALSE(edit->Selection().IsActive());
    }
}

// CLEAR makes the pattern one measure of 4/4 with its name: the length and beat
// the user had typed must not come back through the editor's next refresh, nor
// reach the device with the next write.
TEST_F(ConnectedPatternMatrixEditTest, ClearLeavesOneMeasureOfFourFourThroughTheRefreshAndTheWrite) {
    Edit* edit = BuildEditor();
    ASSERT_NE(edit, nullptr);
    CDomain& domain = CDomain::GetInstance();
    CModel& model = CModel::GetInstance();
    ASSERT_TRUE(domain.Connect(false)) << (box.shown.empty() ? "" : box.shown.back().text);
    ASSERT_TRUE(model.SelectPattern(1, 0, false, false));
    const CPattern& pattern = model.GetWorkingPattern();
    ASSERT_FALSE(pattern.notes.empty());
    const std::string name = pattern.name;

    Set("wq.patternEdit.length", 999);
    Set("wq.patternEdit.timeSig", 18);  // 3/4
    ASSERT_EQ(pattern.length, 999);
    ASSERT_EQ(pattern.timeSignature, 18);
    box.answers = {Platform::EMessageAnswer::Ok};
    domain.DoNamedAction("ClearPattern");
    EXPECT_EQ(ShownMessages(), std::vector<std::string>{"OK to execute?"});
    Set("wq.patternEdit.cellWidth", 21);  // any refresh

    EXPECT_TRUE(pattern.notes.empty());
    EXPECT_EQ(pattern.length, 1);
    EXPECT_EQ(pattern.timeSignature, CPattern::DefaultTimeSignature);
    EXPECT_EQ(pattern.name, name);
    EXPECT_TRUE(pattern.modified);
    EXPECT_EQ(Value("wq.patternEdit.isEdit").GetInteger(), 1);
    EXPECT_EQ(Value("wq.patternEdit.length").GetInteger(), 1) << "LENGTH";
    EXPECT_EQ(Value("wq.patternEdit.timeSig").GetInteger(), CPattern::DefaultTimeSignature) << "BEAT";
    EXPECT_EQ(edit->Cache().measureTicks, 384);

    ChosenWritePatternIndex = 5;
    ASSERT_TRUE(domain.WriteSelectedPattern());
    EXPECT_EQ(ShownMessages().size(), 1u) << "no other question";
    EXPECT_EQ(PatternOnTheDevice(5), "name=" + PadBufferString(name, 8) + " ts=19 len=1 notes=");
}

}  // namespace
