// MIDI input's settings and the chosen port over a port list the test changes.
#include "Editor/domain/model/Model.h"
#include "Editor/shell/MidiInput.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "platform/fakes/FakeSettings.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

// The note map as the settings file holds it is outside data: each well-formed pair is
// taken and the rest left out; nothing taken gives the General MIDI map.
TEST(MidiInputSettingsTest, TheNoteMapIsReadPairByPair)
{
    const auto gm = CLiveInput::GeneralMidiMap();
    struct SRow {
        const char* name;
        std::string text;
        std::vector<std::pair<int, int>> pairs;  // empty: the General MIDI map
        bool none = false;
    };
    const SRow rows[] = {
        {"two pairs", "36:36 60:38", {{36, 36}, {60, 38}}},
        {"none", "none", {}, true},
        {"empty", "", {}},
        {"garbage", "abc", {}},
        {"a note past 127", "128:36 40:38", {{40, 38}}},
        {"a drum past 127", "40:200 41:41", {{41, 41}}},
        {"a negative number", "-1:36 42:42", {{42, 42}}},
        {"no colon", "3636 44:42", {{44, 42}}},
        {"two colons", "36:36:36 45:45", {{45, 45}}},
        {"trailing text", "36:36x 46:46", {{46, 46}}},
        {"huge number", "99999999999999999999:1 47:45", {{47, 45}}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::array<std::uint8_t, 128> expected{};
        if (row.pairs.empty() && !row.none)
            expected = gm;
        for (auto [incoming, drum] : row.pairs)
            expected[static_cast<std::size_t>(incoming)] = static_cast<std::uint8_t>(drum);
        EXPECT_EQ(ReadNoteMapText(row.text), expected);
    }
    EXPECT_EQ(ReadNoteMapText(NoteMapText(gm)), gm) << "written and read back";
    EXPECT_EQ(ReadNoteMapText(NoteMapText({})), (std::array<std::uint8_t, 128>{})) << "an empty map stays empty";
}

// The ports the test lists; opening fails for the names it is told.
class CFakePorts final : public IMidiPorts {
public:
    std::string WhyUnavailable() const override { return {}; }
    std::vector<std::string> OpenOwnPorts() override { return {}; }
    std::vector<std::string> ListInputs() override { return ports; }
    bool OpenInput(const std::string& name, std::string& why) override
    {
        ++opens;
        if (name == refused) {
            why = "busy";
            return false;
        }
        open = name;
        return true;
    }
    void CloseInput() override { open.clear(); }

    std::vector<std::string> ports;
    std::string open;
    std::string refused;
    int opens = 0;
};

class MidiInputSessionTest : public ::testing::Test {
protected:
    void Turns(int count)
    {
        for (int i = 0; i < count; ++i)
            session.OnIdle();
    }

    CTestEnvironmentScope environment;
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
    CModel model;
    CFakePorts* ports = new CFakePorts;
    CMidiInputSession session{model, std::unique_ptr<IMidiPorts>(ports)};
    std::vector<std::string> notices;
};

// A chosen port kept by name: taken when it appears, its loss said once, taken again when it
// returns, and kept after a restart; a port that cannot be opened says why.
TEST_F(MidiInputSessionTest, AChosenPortIsKeptByNameSaidOnceWhenLostAndTakenAgain)
{
    session.SetNoticeSink([&](const std::string& line) { notices.push_back(line); });
    ports->ports = {"ALSA: Pads:Pads MIDI 1"};
    CMidiInputSettings chosen = session.GetSettings();
    chosen.port = "ALSA: Pads:Pads MIDI 1";
    chosen.channel = 0;
    EXPECT_TRUE(session.Apply(chosen));
    EXPECT_EQ(ports->open, "ALSA: Pads:Pads MIDI 1");

    ports->ports.clear();
    Turns(60);
    EXPECT_TRUE(ports->open.empty());
    ASSERT_EQ(notices.size(), 1u) << "said once, not every second";
    EXPECT_NE(notices[0].find("has gone"), std::string::npos) << notices[0];

    ports->ports = {"JACK: system:midi_capture_1", "ALSA: Pads:Pads MIDI 1"};
    Turns(20);
    EXPECT_EQ(ports->open, "ALSA: Pads:Pads MIDI 1");
    EXPECT_EQ(notices.size(), 1u);

    // The next start takes it from the settings.
    const CMidiInputSettings kept = LoadMidiInputSettings();
    EXPECT_EQ(kept.port, "ALSA: Pads:Pads MIDI 1");
    EXPECT_EQ(kept.channel, 0);

    chosen.port = "JACK: system:midi_capture_1";
    ports->refused = chosen.port;
    EXPECT_FALSE(session.Apply(chosen));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[1].find("busy"), std::string::npos) << notices[1];
}

class CTestMidiDialog final : public CMidiInputDialog {
public:
    using CMidiInputDialog::CMidiInputDialog;
    std::vector<std::string> Ports() const
    {
        std::vector<std::string> names;
        if (QComboBox* list = GetList(kPortListId))
            for (int i = 0; i < list->count(); ++i)
                names.push_back(list->itemText(i).toStdString());
        return names;
    }
    std::string Shown() const
    {
        QComboBox* list = GetList(kPortListId);
        return list ? list->currentText().toStdString() : "(no list)";
    }
    void Pick(int index) { GetList(kPortListId)->setCurrentIndex(index); }
    void PressOk() { OnOK(); }
    using CMidiInputDialog::RefreshPorts;
};

// The port list of Setup › MIDI Input: a port chosen before that is not there now stays chosen and says that it
// is not connected (a controller unplugged looks no different otherwise), through the list's refreshes; OK keeps
// its name without those words, and a port that comes back is listed as any other.
TEST_F(MidiInputSessionTest, TheDialogShowsAChosenPortThatIsNotThereAsNotConnectedAndKeepsItsName)
{
    CMidiInputDialog::RegisterTemplate(0);
    session.SetNoticeSink([&](const std::string& line) { notices.push_back(line); });
    ports->ports = {"ALSA: Midi Through:Midi Through Port-0"};
    CMidiInputSettings chosen = session.GetSettings();
    chosen.port = "JACK: zte-pads:out";
    session.Apply(chosen);

    CTestMidiDialog dialog(session);
    ASSERT_TRUE(dialog.Create());
    const std::vector<std::string> absent{"None", "ALSA: Midi Through:Midi Through Port-0",
                                          "JACK: zte-pads:out (not connected)"};
    EXPECT_EQ(dialog.Ports(), absent);
    EXPECT_EQ(dialog.Shown(), absent.back());
    dialog.RefreshPorts();
    EXPECT_EQ(dialog.Ports(), absent) << "the words are not taken for a port's name";
    EXPECT_EQ(dialog.Shown(), absent.back());

    ports->ports.push_back("JACK: zte-pads:out");
    dialog.RefreshPorts();
    EXPECT_EQ(dialog.Ports(),
              (std::vector<std::string>{"None", "ALSA: Midi Through:Midi Through Port-0", "JACK: zte-pads:out"}));
    EXPECT_EQ(dialog.Shown(), "JACK: zte-pads:out");
    ports->ports.pop_back();
    dialog.RefreshPorts();
    dialog.PressOk();
    EXPECT_EQ(LoadMidiInputSettings().port, "JACK: zte-pads:out");
    dialog.DestroyWindow();

    CTestMidiDialog other(session);
    ASSERT_TRUE(other.Create());
    other.Pick(1);
    other.PressOk();
    EXPECT_EQ(LoadMidiInputSettings().port, "ALSA: Midi Through:Midi Through Port-0");
    EXPECT_EQ(ports->open, "ALSA: Midi Through:Midi Through Port-0");
    other.DestroyWindow();
}

}  // namespace
