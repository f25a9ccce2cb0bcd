/*
 * Each test joins control elements from Control(), lets BuildPanel turn them into an open root
 * panel "main", and then drives the controls through their bound values, a scripted menu or typed
 * text. The results are read from the combos' item tables, from GetText(), from the values, or
 * from the texts recorded while the panel paints. The song model, the popup menu and the recorded
 * texts are reached through global accessors, so tests clear the records before painting and the
 * fixture gives back the song and the menu at its end. Whether a song is loaded before or after
 * the panel is built decides what the song combos hold.
 */
#include "Editor/shell/controls/Combos.h"
#include "Editor/shell/controls/Edits.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/song/ModelText.h"
#include "Editor/domain/tests/ValueScript.h"
#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// The editor's values, a popup menu that answers as scripted.
class CombosAndEditsTest : public ShellTest::CShellFixture {
protected:
    // The song and the menu hang on global objects that outlive the fixture; left in place, they
    // would carry over into the next test.
    ~CombosAndEditsTest() override {
        ShellTest::ForgetTestSong();
        PimGetFramework().SetPopupMenu(nullptr);
    }
    // A type name has to be in the factory before BuildPanel reads it from a <type> element. A
    // test that needs further types adds them itself, ahead of its build.
    void SetUp() override {
        factory.Add("combo", &PimNewControl<CComboControl>);
        factory.Add("selectSongPattern", &PimNewControl<CSelectSongPatternCombo>);
        factory.Add("selectBankPattern", &PimNewControl<CSelectPatternBankCombo>);
        factory.Add("timeSigCombo", &PimNewControl<CSelectTimeSigCombo>);
        factory.Add("currentKitTone", &PimNewControl<CCurrentKitTone>);
        factory.Add("nameEdit", &PimNewControl<CNameEdit>);
        factory.Add("decimalEdit", &PimNewControl<CDecimalEditControl>);
        factory.Add("velocityEdit", &PimNewControl<CVelocityEdit>);
        factory.Add("voiceMonitor", &PimNewControl<CVoiceMonitor>);
        // With this menu installed, Pop() needs no user: it returns with the choice that the test
        // put into answer.
        menu = new ShellTest::CScriptedMenu;
        PimGetFramework().SetPopupMenu(menu);
    }
    // Wraps the controls in a 300 x 200 panel type named "main", after the values and the text
    // writer "w" that Control() refers to. The result is false if the script does not build or the
    // panel does not open, and after a failed build no opening is tried. A test that needs values
    // of its own passes a changed script as the second argument.
    bool BuildPanel(const std::string& controls, const std::string& values = EditorValueScript()) {
        const bool built = Build(values + R"(
<textWriter><name>w</name></textWriter>
<panelType><type>p</type><name>main</name><size>300,200</size>)" + controls + R"(
</panelType>
<panel><type>p</type></panel>)");
        // Runs after the build, which creates the script's values, and before the panel opens. It
        // also runs after a failed build, because the result is looked at only in the return.
        CBufferAccessor::GetInstance().AttachToFramework();
        return built && Views().OpenRootPanel("main");
    }
    // All controls share position 0,0 and overlap; the tests reach them by name, so this does no
    // harm. The extra text goes in just before the closing tag, for attributes that only some
    // types read, such as decimalDivision.
    static std::string Control(const std::string& type, const std::string& name, const std::string& value,
                               const std::string& extra = "") {
        return "<control><type>" + type + "</type><name>" + name +
               "</name><position>0,0</position><size>80,12</size><textWriterRef>w</textWriterRef><valueRef>" +
               value + "</valueRef>" + extra + "</control>";
    }
    // The 10 is the number of song patterns, which the item counts of 10 in the tests rely on.
    static void LoadSong() { ShellTest::LoadTestSong(10, 0); }

    // Set answer before Pop(); afterwards shown and preselected tell what the menu offered.
    ShellTest::CScriptedMenu* menu = nullptr;
};

TEST_F(CombosAndEditsTest, TheSongPatternComboSelectsOnlyInTheSongBank) {
    LoadSong();
    ASSERT_TRUE(BuildPanel(Control("selectSongPattern", "song", "wq.patternEdit.currentNumber"))) << Errors();
    // A reference, so it sees a later selection, while the name below is a copy that keeps the
    // state from before.
    const CPattern& working = CModel::GetInstance().GetWorkingPattern();
    const std::string before = working.name;
    auto* combo = Find<CSelectSongPatternCombo>("main.song");
    ASSERT_EQ(combo->GetOwnItems().GetCount(), 10u);
    // Indices count from 0 and slots from 1, so index 4 reads S005.
    EXPECT_EQ(combo->GetOwnItems().GetAt(4), "S005 : PAT00005");
    // Bank 0: the choice changes only the combo's value.
    Set("wq.patternEdit.currentBank", 0);
    menu->answer = 4;
    combo->Pop();
    // The value takes the menu index as it is, without the offset of one that the item text has.
    EXPECT_EQ(Value("wq.patternEdit.currentNumber").GetInteger(), 4);
    EXPECT_EQ(working.name, before);
    // Song bank: the same kind of choice makes the model select the song's pattern.
    Set("wq.patternEdit.currentBank", 1);
    menu->answer = 6;
    combo->Pop();
    // Index 6 is the seventh pattern, so its name, PAT00007, now stands in the working pattern.
    EXPECT_EQ(working.name, "PAT00007");
}

// A panel built without a song starts with an empty item table. After the load, RebuildSongCombos
// fills the same control in place, so the pointer found earlier stays good and the panel is not
// built again.
TEST_F(CombosAndEditsTest, SongCombosRebuildAfterASongRead) {
    ASSERT_TRUE(BuildPanel(Control("selectSongPattern", "song", "wq.patternEdit.currentNumber"))) << Errors();
    auto* combo = Find<CSelectSongPatternCombo>("main.song");
    EXPECT_EQ(combo->GetOwnItems().GetCount(), 0u);
    LoadSong();
    CModel::GetInstance().RebuildSongCombos();
    EXPECT_EQ(combo->GetOwnItems().GetCount(), 10u);
}

// The field shows the chosen entry as its menu item does, slot and name, and draws it.
TEST_F(CombosAndEditsTest, TheChoosersFieldsShowTheSlotAndTheName) {
    factory.Add("selectPresetPattern", &PimNewControl<CSelectPresetPatternCombo>);
    factory.Add("selectSongArrange", &PimNewControl<CSelectSongArrangeCombo>);
    factory.Add("selectDrumKit", &PimNewControl<CSelectDrumKitCombo>);
    // The indices used below have to exist: pattern 9 needs at least ten patterns, and drumKits[2]
    // needs at least three kits.
    ShellTest::LoadTestSong(12, 3);
    CSong& song = CModel::GetInstance().GetSong();
    // Two arranges make index 1 valid. The names are given before the build, so that items filled
    // during it already carry them.
    song.arranges.resize(2);
    song.arranges[1].name = "VERSE";
    song.drumKits[2].name = "ROCK";
    ASSERT_TRUE(BuildPanel(Control("selectSongPattern", "songPattern", "wq.patternEdit.currentNumber") +
                           Control("selectPresetPattern", "presetPattern", "wq.patternEdit.currentNumber") +
                           Control("selectSongArrange", "songArrange", "wq.arrangeEdit.currentNumber") +
                           Control("selectDrumKit", "kit", "wq.drumKitEdit.currentNumber")))
        << Errors();
    // Both flags are up only while the four values change, and they have to come down again before
    // anything else relies on a selection.
    SuppressPatternSelect = SuppressArrangeSelect = true;
    Set("wq.patternEdit.currentNumber", 9);
    Set("wq.arrangeEdit.currentNumber", 1);
    Set("wq.drumKitEdit.currentBank", 1);
    Set("wq.drumKitEdit.currentNumber", 2);
    SuppressPatternSelect = SuppressArrangeSelect = false;
    // Read from the model and not written out here, so the test holds whatever name the preset
    // has. The at() throws if there is no tenth pattern.
    const std::string presetName = CModel::GetInstance().GetPreset().patterns.at(9).name;
    struct Case {
        const char* path;
        std::string field;
    };
    // Number 9 gives S010 and P010, as pattern slots have three digits. Number 1 gives S2 and
    // number 2 gives S3, as arranges and kits are not padded.
    for (const Case& c : {Case{"main.songPattern", "S010 PAT00010"}, Case{"main.presetPattern", "P010 " + presetName},
                          Case{"main.songArrange", "S2 VERSE"}, Case{"main.kit", "S3 ROCK"}}) {
        auto* combo = Find<CComboControl>(c.path);
        EXPECT_EQ(combo->GetText(), c.field) << c.path;
        // Without this the search below could find a text left over from an earlier pass.
        ShellTest::WrittenTexts().clear();
        Platform::CPaintSurface surface(300, 200);
        Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 300, 200}});
        const auto& written = ShellTest::WrittenTexts();
        // Each paint covers the whole panel and so may record the other combos' texts too; it is
        // enough that one of them is this field.
        EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const auto& t) { return t.text == c.field; }))
            << c.path << " draws its field";
    }
    // The " : " between slot and name shrinks to one blank, and a text without it comes back
    // unchanged.
    EXPECT_EQ(SlotFieldText("P012 : ROCK2-E"), "P012 ROCK2-E");
    EXPECT_EQ(SlotFieldText("no slot"), "no slot");
}

// The field's text and the menu's text come by different ways. The isEdit value makes the field
// read EDIT in place of the bank's name, and a missing song blanks the menu entry while the item
// table keeps "SONG".
TEST_F(CombosAndEditsTest, TheBankComboShowsEditAndNoSongBankWithoutASong) {
    ASSERT_TRUE(BuildPanel(Control("selectBankPattern", "bank", "wq.patternEdit.currentBank",
                                   "<isEditValueRef>wq.patternEdit.isEdit</isEditValueRef>"))) << Errors();
    auto* bank = Find<CSelectPatternBankCombo>("main.bank");
    EXPECT_EQ(bank->GetText(), "PRESET");
    Set("wq.patternEdit.isEdit", 1);
    EXPECT_EQ(bank->GetText(), "EDIT");
    Set("wq.patternEdit.isEdit", 0);
    menu->answer = -1;
    bank->Pop();
    EXPECT_EQ(menu->shown, (std::vector<std::pair<std::string, bool>>{{"PRESET", true}, {"", true}}));
    // The bank value is still 0, so the menu opens on PRESET.
    EXPECT_EQ(menu->preselected, 0);
    EXPECT_EQ(bank->GetOwnItems().GetAt(1), "SONG");
    LoadSong();
    // No rebuild is called after the load: the entry texts are worked out anew for this Pop().
    bank->Pop();
    EXPECT_EQ(menu->shown[1].first, "SONG");
}

// The combo gets one item per index of its value, here 32, and item i is the text of
// FormatTimeSignature(i). The first, a middle and the last index are checked.
TEST_F(CombosAndEditsTest, TimeSignatureItemsFollowTheValuesRange) {
    ASSERT_TRUE(BuildPanel(Control("timeSigCombo", "sig", "wq.patternEdit.timeSig"))) << Errors();
    auto* combo = Find<CSelectTimeSigCombo>("main.sig");
    ASSERT_EQ(combo->GetOwnItems().GetCount(), 32u);
    for (int i : {0, 19, 31}) {
        EXPECT_EQ(combo->GetOwnItems().GetAt(static_cast<std::size_t>(i)), FormatTimeSignature(i));
    }
}

// A script value may have 2^28 indices: items are built for the first 65,536 only.
TEST_F(CombosAndEditsTest, ItemsAreBuiltForAtMost65536Indices) {
    // The script is a copy with one more value put in before the first closing structType tag,
    // which is why it is reached as wq.common.wide. If the tag were not there, insert would throw.
    std::string values = EditorValueScript();
    // The range holds 100,000 numbers, 34,464 more than the limit, so a missing limit would show
    // in the counts.
    const std::string wide = "<value><type>int3x7</type><name>wide</name><range>0,99999</range></value>";
    values.insert(values.find("</structType>"), wide);
    ASSERT_TRUE(BuildPanel(Control("timeSigCombo", "sig", "wq.common.wide") +
                               Control("decimalEdit", "d", "wq.common.wide", "<decimalDivision>10</decimalDivision>"),
                           values))
        << Errors();
    const CPimStringTable& signatures = Find<CSelectTimeSigCombo>("main.sig")->GetOwnItems();
    const CPimStringTable& fractions = Find<CDecimalEditControl>("main.d")->GetOwnItems();
    ASSERT_EQ(signatures.GetCount(), 65536u);
    ASSERT_EQ(fractions.GetCount(), 65536u);
    // The last index built is 65535, one less than the count. With a division of 10 it reads 65535
    // / 10 = 6553.5.
    EXPECT_EQ(signatures.GetAt(65535), FormatTimeSignature(65535));
    EXPECT_EQ(fractions.GetAt(65535), "6553.5");
}

TEST_F(CombosAndEditsTest, APlainComboTakesIsDrawTextAndTheKitToneItsOwnText) {
    ASSERT_TRUE(BuildPanel(Control("combo", "plain", "wq.drumKitEdit.pan", "<isDrawText>0</isDrawText>") +
                           Control("currentKitTone", "tone", "wq.drumKitEdit.noteNumber"))) << Errors();
    EXPECT_FALSE(Find<CComboControl>("main.plain")->IsDrawText());
    Set("wq.drumKitEdit.noteNumber", 40);
    EXPECT_EQ(Find<CCurrentKitTone>("main.tone")->GetText(), "16");  // index 16 of 24..88
    // Without its text field nothing of the text is drawn.
    ShellTest::WrittenTexts().clear();
    // Asks for a redraw, so that the paint below has a reason to draw this combo.
    Find<CComboControl>("main.plain")->Invalidate();
    Platform::CPaintSurface surface(300, 200);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 300, 200}});
    const std::string plainText = Find<CComboControl>("main.plain")->GetText();
    // The search below is by text, so the text must be known and unlike the tone's "16". A
    // recorded "64" can then only come from the plain combo.
    ASSERT_EQ(plainText, "64");
    for (const auto& written : ShellTest::WrittenTexts()) {
        if (written.text == plainText) {
            // The text may still be passed to the writer, but only with a rectangle that has no
            // width or no height. The loop also passes if it was not written at all.
            EXPECT_TRUE(written.rect.Width() == 0 || written.rect.Height() == 0);
        }
    }
}

// After Return the field holds, and shows, the name as it will be written: no
// "~", and a blank for each character the device cannot show (never DEL).
TEST_F(CombosAndEditsTest, ATypedNameBecomesWhatTheDeviceShows) {
    ASSERT_TRUE(BuildPanel(Control("nameEdit", "name", "wq.patternEdit.name"))) << Errors();
    auto* edit = Find<CNameEdit>("main.name");
    struct Case {
        const char* typed;
        const char* stored;
    };
    // The stored name has eight characters, padded with blanks or cut: "A~B~" loses both "~" and
    // gets six blanks, and "café au lait" ends after "au ". A character counts once however many
    // bytes it has in UTF-8, so three kana give three blanks. The literal "a\x7f" "b\tc" is in two
    // pieces because the b would otherwise be read as part of the hex escape.
    for (const Case& c : {Case{"A~B~", "AB      "}, Case{"\u30c9\u30e9\u30e001", "   01   "},
                          Case{"Kick\u30c9\u30e9\u30e0", "Kick    "}, Case{"caf\u00e9 au lait", "caf  au "},
                          Case{"\u30c9\u30e9\u30e0", "        "}, Case{"a\x7f" "b\tc", "a b c   "}}) {
        edit->ApplyText(c.typed);
        // The value is checked before Refresh, so it is the typing itself that stores the cleaned
        // name.
        EXPECT_EQ(Value("wq.patternEdit.name").GetString(), c.stored) << c.typed;
        edit->Refresh();
        EXPECT_EQ(edit->GetText(), c.stored) << c.typed;
    }
}

// Five fields with different divisions share one value, so each pass sets the tempo and reads only
// its own field. Divisions 10, 100 and 1000 give one, two and three decimals; 5000 gives six, and
// 2500 / 5000 reads 0.500000.
TEST_F(CombosAndEditsTest, DecimalEditsShowFractions) {
    struct Case {
        const char* division;
        std::int32_t number;
        const char* text;
    };
    // wq.common.tempo runs from 250 to 2500.
    const Case cases[] = {{"10", 250, "25.0"}, {"10", 2500, "250.0"}, {"100", 250, "2.50"}, {"1000", 250, "0.250"},
                          {"5000", 2500, "0.500000"}};
    std::string controls;
    int i = 0;
    for (const Case& c : cases) {
        controls += Control("decimalEdit", "d" + std::to_string(i++), "wq.common.tempo",
                            std::string("<decimalDivision>") + c.division + "</decimalDivision>");
    }
    ASSERT_TRUE(BuildPanel(controls)) << Errors();
    // Starts the names at d0 again; both loops must walk the cases in the same order for names and
    // divisions to match.
    i = 0;
    for (const Case& c : cases) {
        Set("wq.common.tempo", c.number);
        EXPECT_EQ(Find<CDecimalEditControl>("main.d" + std::to_string(i++))->GetText(), c.text) << c.division;
    }
    // Typed text goes back through the same items.
    auto* tenths = Find<CDecimalEditControl>("main.d0");
    tenths->ApplyText("120.0");
    // With a division of 10, the text 120.0 stands for 1200.
    EXPECT_EQ(Value("wq.common.tempo").GetInteger(), 1200);
}

// A number field takes a typed number within its range, the nearest end of the
// range beyond it, and its least value for a text that is no number (a step's
// tempo cell keeps its tempo instead, by a rule of its own).
TEST_F(CombosAndEditsTest, ANumberFieldTakesItsLeastValueForATextThatIsNoNumber) {
    struct Case {
        const char* type;
        const char* value;
        const char* extra;
        std::int32_t before;
        const char* typed;
        std::int32_t after;
    };
    // Typed numbers are scaled by the division before the range applies: 96.5 becomes 965, 300
    // becomes 3000 and stops at 2500, and 10 becomes 100 and rises to 250. In each row before
    // differs from after, so a field that ignored the text would fail.
    const Case cases[] = {
        {"decimalEdit", "wq.common.tempo", "<decimalDivision>10</decimalDivision>", 1200, "abc", 250},
        {"decimalEdit", "wq.common.tempo", "<decimalDivision>10</decimalDivision>", 1200, "96.5", 965},
        {"decimalEdit", "wq.common.tempo", "<decimalDivision>10</decimalDivision>", 1200, "300", 2500},
        {"decimalEdit", "wq.common.tempo", "<decimalDivision>10</decimalDivision>", 1200, "10", 250},
        {"velocityEdit", "wq.patternEdit.velocity", "", 100, "abc", 1},
        {"velocityEdit", "wq.patternEdit.velocity", "", 100, "200", 127},
        {"edit", "wq.patternEdit.length", "", 4, "abc", 1},
        {"edit", "wq.drumKitEdit.pan", "", 50, "abc", 0},
    };
    std::string controls;
    int i = 0;
    for (const Case& c : cases) {
        controls += Control(c.type, "f" + std::to_string(i++), c.value, c.extra);
    }
    ASSERT_TRUE(BuildPanel(controls)) << Errors();
    i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value + " \"" + c.typed + "\"");
        Set(c.value, c.before);
        // The three types are all reached through this common base, so one loop can type into each
        // of them.
        auto* field = Find<CPimPopEditControl>("main.f" + std::to_string(i++));
        ASSERT_NE(field, nullptr);
        field->ApplyText(c.typed);
        EXPECT_EQ(Value(c.value).GetInteger(), c.after);
    }
}

// In range the field shows the plain number. With 0, one below the least value of 1, it shows
// dashes and no digit.
TEST_F(CombosAndEditsTest, AVelocityBelowItsRangeReadsDashes) {
    ASSERT_TRUE(BuildPanel(Control("velocityEdit", "v", "wq.patternEdit.velocity"))) << Errors();
    auto* velocity = Find<CVelocityEdit>("main.v");
    Set("wq.patternEdit.velocity", 64);
    EXPECT_EQ(velocity->GetText(), "64");
    Value("wq.patternEdit.velocity").SetInteger(0);  // below 1..127, as the model may leave it
    EXPECT_EQ(velocity->GetText(), "---");
}

// The monitor is bound to a value like the other fields, yet its text stays empty. It is the only
// control on the panel, so an empty record after the paint proves that it writes nothing.
TEST_F(CombosAndEditsTest, TheVoiceMonitorShowsNothing) {
    ASSERT_TRUE(BuildPanel(Control("voiceMonitor", "m", "wq.patternEdit.velocity"))) << Errors();
    auto* monitor = Find<CVoiceMonitor>("main.m");
    EXPECT_EQ(monitor->GetText(), "");
    EXPECT_TRUE(monitor->OnTimer({}));
    ShellTest::WrittenTexts().clear();
    Platform::CPaintSurface surface(300, 200);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 300, 200}});
    EXPECT_TRUE(ShellTest::WrittenTexts().empty());
}

}  // namespace
