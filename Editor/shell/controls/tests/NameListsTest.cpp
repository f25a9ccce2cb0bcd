/*
 * Checks the modal lists that pick a pattern to write, a drum kit to copy tones from and a song to
 * read. Each test fills the shared model, then sets a panel value to 1, which opens the panel with
 * its list; the list fills its rows and takes its current row from a global choice. Moving the
 * current row writes the choice back, so the tests compare the row values, the row texts and the
 * globals. Model and globals outlive a test, so the fixture resets them at the end.
 */
#include "Editor/shell/controls/NameLists.h"
#include "Editor/shell/controls/NumberStatic.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/tests/ValueScript.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A read-song list whose confirmation only records the chosen song.
class CRecordingSongList final : public CReadSongModalList {
public:
    void OnConfirm() override { confirmed.push_back(ChosenSongIndex); }
    // Static, so the record outlives the control and carries over between tests; SetUp empties it.
    static inline std::vector<int> confirmed;
};

// Each list lives in a root panel opened by its panel value: 10 visible rows of
// 10 pixels below the header, the row values in "wq.list".
class NameListsTest : public ShellTest::CShellFixture {
protected:
    // The choices are process-wide, and ToneCopySourceKit can point into the song's drumKits. Left
    // set, they would preselect rows in the next test or keep pointing at a kit that is gone.
    ~NameListsTest() override {
        ShellTest::ForgetTestSong();
        CModel::GetInstance().GetSongInfos().clear();
        ChosenWritePatternIndex = -1;
        ChosenSongIndex = -1;
        CToneCopyModalList::ChosenRow() = -1;
        ToneCopySourceKit = nullptr;
    }
    void SetUp() override {
        factory.Add("patternNameList", &PimNewControl<CWritePatternModalList>);
        factory.Add("selectToneCopyList", &PimNewControl<CToneCopyModalList>);
        // The recording subclass is registered under the song list's type name, so a confirmation
        // in these tests reads no song.
        factory.Add("songNameList", &PimNewControl<CRecordingSongList>);
        factory.Add("numberStatic", &PimNewControl<CNumberStatic>);
        CRecordingSongList::confirmed.clear();
        // Builds one panel per list. The type name doubles as the panel's name, hence paths such
        // as "patternNameList.list", and panelValue opens and closes it. All three lists are bound
        // to the same wq2.list values, so keep only one panel open while reading them.
        const auto list = [](const char* type, const char* panelValue) {
            return std::string("<panelType><type>") + type + "Panel</type><name>" + type +
                   "</name><size>200,200</size><openCondition>" + panelValue + R"(</openCondition>
  <control><type>)" + type + R"(</type><name>list</name><position>0,0</position><size>100,110</size>
    <rowHeight>10</rowHeight><textWriterRef>rows</textWriterRef><headerWriterRef>rows</headerWriterRef>
    <currentWriterRef>rows</currentWriterRef><selectWriterRef>rows</selectWriterRef>
    <inactiveCurrentWriterRef>rows</inactiveCurrentWriterRef><inactiveSelectWriterRef>rows</inactiveSelectWriterRef>
    <firstRowValueRef>wq2.list.first</firstRowValueRef>
    <lastRowValueRef>wq2.list.last</lastRowValueRef><currentRowValueRef>wq2.list.current</currentRowValueRef>
    <firstVisibleRowValueRef>wq2.list.firstVisible</firstVisibleRowValueRef>
    <lastVisibleRowValueRef>wq2.list.lastVisible</lastVisibleRowValueRef></control>
</panelType><panel><type>)" + type + "Panel</type></panel>";
        };
        ASSERT_TRUE(Build(EditorValueScript() + R"(
<structType><type>listRows</type><name>$name</name><address>$address</address>
  <value><type>int2x7</type><name>first</name><range>0,999</range><default>1</default></value>
  <value><type>int2x7</type><name>last</name><range>0,999</range><default>1</default></value>
  <value><type>int2x7</type><name>current</name><range>0,999</range><default>1</default></value>
  <value><type>int2x7</type><name>firstVisible</name><range>0,999</range><default>1</default></value>
  <value><type>int2x7</type><name>lastVisible</name><range>0,999</range><default>1</default></value>
</structType>
<structType><type>lists</type><name>$name</name><address>$address</address>
  <struct><type>listRows</type><name>list</name><address>00 00</address></struct>
</structType>
<struct><type>lists</type><name>wq2</name><address>30 00 00 00</address></struct>
<textWriter><name>rows</name></textWriter>
)" + list("patternNameList", "wq.panel.writePattern") + list("selectToneCopyList", "wq.panel.toneCopy") +
                          list("songNameList", "wq.panel.readSong"))) << Errors();
        CBufferAccessor::GetInstance().AttachToFramework();
    }
    // The song with 100 patterns and 5 drum kits.
    static void LoadSong() { ShellTest::LoadTestSong(100, 5); }
    // Row numbers here count from 1, while GetRows() and the chosen indices count from 0.
    std::int32_t Row(const char* which) { return Value(std::string("wq2.list.") + which).GetInteger(); }
};

TEST_F(NameListsTest, TheWritePatternListPreselectsTheDomainsChoice) {
    LoadSong();
    struct Case {
        // An index outside 0..99, here -1 and 150, falls back to row 1.
        int chosenIndex, current, first;
    };
    // 100 rows, 10 visible: index 56 is row 57 (S057), shown from row 51; the
    // last row keeps the window full (from row 91).
    for (const Case& c : {Case{56, 57, 51}, Case{2, 3, 1}, Case{-1, 1, 1}, Case{99, 100, 91}, Case{150, 1, 1}}) {
        SCOPED_TRACE(c.chosenIndex);
        // Must be set before the panel opens, because opening reads it and then overwrites it: 150
        // selects row 1 and leaves 0 behind.
        ChosenWritePatternIndex = c.chosenIndex;
        Set("wq.panel.writePattern", 1);
        auto* list = Find<CWritePatternModalList>("patternNameList.list");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetVisibleRowCount(), 10);
        // One past the last row: 100 patterns give 101.
        EXPECT_EQ(Row("last"), 101);
        EXPECT_EQ(Row("current"), c.current);
        EXPECT_EQ(Row("firstVisible"), c.first);
        // Names are padded to three digits: row 3 is S003, row 57 is S057, row 100 is S100.
        EXPECT_EQ(list->GetRows()[static_cast<std::size_t>(c.current - 1)][0],
                  "S" + std::string(c.current < 10 ? "00" : c.current < 100 ? "0" : "") + std::to_string(c.current));
        // The choice follows the current row: the index of the song's pattern.
        EXPECT_EQ(ChosenWritePatternIndex, c.current - 1);
        ASSERT_FALSE(list->GetRowTexts().empty());
        // GetRowTexts() begins at the first visible row: with firstVisible 51, its entry 0 is
        // GetRows()[50].
        EXPECT_EQ(list->GetRowTexts()[0][0], list->GetRows()[static_cast<std::size_t>(c.first - 1)][0]);
        // Closing lets the next case's 1 count as a change, so the list opens again and takes up
        // the new choice.
        Set("wq.panel.writePattern", 0);
    }
}

TEST_F(NameListsTest, WithoutASongTheWriteListIsEmpty) {
    ChosenWritePatternIndex = 3;
    Set("wq.panel.writePattern", 1);
    auto* list = Find<CWritePatternModalList>("patternNameList.list");
    EXPECT_TRUE(list->GetRows().empty());
    // The current row stays 1 even with no rows, so it does not prove that a row exists; the stale
    // choice 3 becoming -1 does show that nothing is chosen.
    EXPECT_EQ(Row("current"), 1);
    EXPECT_EQ(ChosenWritePatternIndex, -1);
}

TEST_F(NameListsTest, TheToneCopyListShowsPresetKitsThenTheSongsKits) {
    // The preset kits come with the synthesis waves; nine stand-ins here.
    CDrumKits& presetKits = CModel::GetInstance().GetPreset().drumKits;
    // The preset kits belong to the shared model and may already be filled. Only kits added here
    // are removed at the end.
    const bool standIns = presetKits.empty();
    if (standIns)
        presetKits.resize(CPreset::DrumKitCount);
    const std::size_t presets = presetKits.size();
    Set("wq.panel.toneCopy", 1);
    auto* list = Find<CToneCopyModalList>("selectToneCopyList.list");
    ASSERT_EQ(list->GetRows().size(), presets);
    EXPECT_EQ(list->GetRows()[0][0], "P01");
    Set("wq.panel.toneCopy", 0);

    LoadSong();
    Set("wq.panel.toneCopy", 1);
    // The list pointer dates from the first opening, so the test relies on the control surviving a
    // close and reopen.
    ASSERT_EQ(list->GetRows().size(), presets + 5);
    // The "P0" prefix fits only while there are at most nine preset kits.
    EXPECT_EQ(list->GetRows()[presets - 1][0], "P0" + std::to_string(presets));
    EXPECT_EQ(list->GetRows()[presets][0], "S01");
    EXPECT_EQ(list->GetRows()[presets + 4][0], "S05");
    // Choosing a song row names that kit as the source; the list reopens there.
    list->SetFirstAndCurrentRow(1, static_cast<std::int32_t>(presets) + 2);
    // With nine presets, row 11 is index 10; less the nine presets that is song kit 1, shown as
    // S02.
    EXPECT_EQ(ToneCopySourceKit, &CModel::GetInstance().GetSong().drumKits[1]);
    Set("wq.panel.toneCopy", 0);
    Set("wq.panel.toneCopy", 1);
    EXPECT_EQ(Row("current"), static_cast<std::int32_t>(presets) + 2);
    Set("wq.panel.toneCopy", 0);
    if (standIns)
        presetKits.clear();
}

TEST_F(NameListsTest, ADoubleClickConfirmsWithTheRowOfThePrecedingClick) {
    CSongInfos& songs = CModel::GetInstance().GetSongInfos();
    songs.resize(4);
    for (std::size_t i = 0; i < songs.size(); ++i)
        songs[i].SetName("SONG000" + std::to_string(i + 1));
    Set("wq.panel.readSong", 1);
    auto* list = Find<CRecordingSongList>("songNameList.list");
    ASSERT_NE(list, nullptr);
    // The row shows the last three digits of the name: SONG0003 gives 003.
    EXPECT_EQ(list->GetRows()[2][0], "003");
    // Row 3 is at y 30..39 (the header takes the first 10 pixels).
    Client("songNameList").OnFrameMouse(CPimMouseInfo::kLeftDown, {20, 35}, 0);
    Client("songNameList").OnFrameMouse(CPimMouseInfo::kLeftUp, {20, 35}, 0);
    // y 35 less the 10 pixel header is 25, which at 10 pixels a row is index 2.
    EXPECT_EQ(ChosenSongIndex, 2);
    // The double click finds ChosenSongIndex already set by the click before it, and OnConfirm
    // records that value.
    Client("songNameList").OnFrameMouse(CPimMouseInfo::kLeftDoubleClick, {20, 35}, 0);
    EXPECT_EQ(CRecordingSongList::confirmed, (std::vector<int>{2}));
    // Outside the list a double click does nothing.
    Client("songNameList").OnFrameMouse(CPimMouseInfo::kLeftDoubleClick, {150, 150}, 0);
    // The point (150, 150) is inside the 200 by 200 panel but outside the 100 by 110 list, so the
    // count stays at 1.
    EXPECT_EQ(CRecordingSongList::confirmed.size(), 1u);
}

}  // namespace
