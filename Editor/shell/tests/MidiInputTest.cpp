// MIDI input's settings and the chosen port over a port list the test changes.
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/Model.h"
#include "Editor/shell/MidiInput.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "platform/QtWindow.h"
#include "platform/fakes/FakeSettings.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>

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

// No sound while the session lives: it hands its input to the player at each idle turn and takes
// it back as it ends, and where nothing is installed that first use would start the process's
// own audio, in this test's HOME, for every later test of the process (the audio starts once).
class CNoSoundForTheSession {
public:
    CNoSoundForTheSession() { CAudioAccess::GetInstance().Install(nullptr, nullptr, nullptr, nullptr, nullptr); }
    ~CNoSoundForTheSession() { CAudioAccess::GetInstance().Reset(); }
    CNoSoundForTheSession(const CNoSoundForTheSession&) = delete;
    CNoSoundForTheSession& operator=(const CNoSoundForTheSession&) = delete;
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
    // Before the session, so that it ends after it.
    CNoSoundForTheSession noSound;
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

// The dialog as the user drives it: a pad chosen for a note through the table's chooser.
class CTestMidiDialog final : public CMidiInputDialog {
public:
    using CMidiInputDialog::CMidiInputDialog;
    using CMidiInputDialog::GetList;
    using CMidiInputDialog::GetNoteMap;
    using CMidiInputDialog::ShownMap;
    void Press(std::int32_t id) { OnCommand(id); }
    std::string Pad(int note) const { return GetNoteMap()->item(note, kPadColumn)->text().toStdString(); }
    void Choose(int note, const std::string& pad)
    {
        QTableWidget* table = GetNoteMap();
        const QModelIndex cell = table->model()->index(note, kPadColumn);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto* chooser = qobject_cast<QComboBox*>(table->indexWidget(cell));
        ASSERT_NE(chooser, nullptr) << "the pad's chooser opens on the cell";
        const int at = chooser->findText(QString::fromStdString(pad));
        ASSERT_GE(at, 0) << pad;
        chooser->setCurrentIndex(at);
        emit chooser->activated(at);
    }
    QWidget* Item(std::int32_t id) const { return Platform::ToWidget(GetDlgItem(id)); }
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

// The note map's table: every MIDI note with the General MIDI drum it names, the pad it plays
// (one a hand-written map names outside the pads stays as it is), a pad chosen per note, kept
// in the settings on OK and taken by the input at once; Default puts back the General MIDI map.
TEST_F(MidiInputSessionTest, TheNoteMapsTableEditsTheMapAndDefaultRestoresIt)
{
    CMidiInputDialog::RegisterTemplate(0);
    CMidiInputSettings start = session.GetSettings();
    start.map = ReadNoteMapText("36:36 60:38 70:99");
    session.Apply(start);
    {
        CTestMidiDialog dialog(session);
        ASSERT_TRUE(dialog.Create());
        QTableWidget* table = dialog.GetNoteMap();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->rowCount(), 128);
        const std::pair<int, const char*> shown[] = {{36, "KICK"}, {60, "SNARE"}, {70, "99"}, {35, "(none)"}, {0, "(none)"}};
        for (const auto& [note, pad] : shown)
            EXPECT_EQ(dialog.Pad(note), pad) << note;
        EXPECT_EQ(table->item(38, CMidiInputDialog::kNoteColumn)->text().toStdString(), "38  Acoustic Snare");
        EXPECT_EQ(table->item(100, CMidiInputDialog::kNoteColumn)->text().toStdString(), "100");

        dialog.Choose(60, "(none)");
        dialog.Choose(61, "CLOSED HIHAT");
        dialog.Choose(36, "TOM4");
        EXPECT_EQ(dialog.Pad(61), "CLOSED HIHAT");
        EXPECT_EQ(session.GetInput().GetMapping(61), 0) << "nothing is taken before OK";
        dialog.Press(UL::kIdOk);
    }
    std::string kept;
    ASSERT_TRUE(settings.Read("MidiInput", "NoteMap", kept));
    EXPECT_EQ(kept, "36:41 61:42 70:99");
    EXPECT_EQ(LoadMidiInputSettings().map, session.GetSettings().map);
    EXPECT_EQ(session.GetInput().GetMapping(61), 42);
    EXPECT_EQ(session.GetInput().GetMapping(60), 0);

    for (const std::int32_t close : {UL::kIdCancel, UL::kIdOk}) {
        CTestMidiDialog dialog(session);
        ASSERT_TRUE(dialog.Create());
        dialog.Press(CMidiInputDialog::kDefaultMapId);
        EXPECT_EQ(dialog.ShownMap(), CLiveInput::GeneralMidiMap());
        EXPECT_EQ(dialog.Pad(35), "KICK");
        dialog.Press(close);
        ASSERT_TRUE(settings.Read("MidiInput", "NoteMap", kept));
        EXPECT_EQ(kept, close == UL::kIdOk ? NoteMapText(CLiveInput::GeneralMidiMap()) : "36:41 61:42 70:99");
    }
}

// Drawn offscreen, the table stands clear of the other controls inside the dialog, opens on
// the General MIDI drums, shows the longest pad's name whole, draws its rows, and takes its
// place in the focus order between the quantize chooser and Default.
TEST_F(MidiInputSessionTest, TheNoteMapsTableIsDrawnClearOfTheOtherControlsAndInTheFocusOrder)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        CMidiInputDialog::RegisterTemplate(language);
        CTestMidiDialog dialog(session);
        ASSERT_TRUE(dialog.Create());
        QWidget* window = Platform::ToWidget(dialog.GetSafeHwnd());
        ASSERT_NE(window, nullptr);
        window->show();
        QTableWidget* table = dialog.GetNoteMap();
        ASSERT_NE(table, nullptr);
        const QRect area(table->mapTo(window, QPoint(0, 0)), table->size());
        EXPECT_TRUE(window->rect().contains(area));
        for (const std::int32_t id : {CMidiInputDialog::kQuantizeListId, CMidiInputDialog::kDefaultMapId,
                                      std::int32_t{UL::kIdOk}, std::int32_t{UL::kIdCancel}}) {
            QWidget* other = dialog.Item(id);
            ASSERT_NE(other, nullptr) << id;
            EXPECT_FALSE(area.intersects(other->geometry())) << id;
        }
        EXPECT_EQ(table->rowAt(0), 35) << "the General MIDI drums in view";
        EXPECT_GE(table->columnWidth(CMidiInputDialog::kPadColumn),
                  QFontMetrics(table->font()).horizontalAdvance(QStringLiteral("CRASH CYMBAL")));
        const QImage image = window->grab().toImage();
        const QRect firstRow = table->visualItemRect(table->item(36, CMidiInputDialog::kPadColumn))
                                   .translated(table->viewport()->mapTo(window, QPoint(0, 0)));
        bool drawn = false;
        const QRgb background = image.pixel(firstRow.right() - 1, firstRow.center().y());
        for (int x = firstRow.left(); x < firstRow.right() && !drawn; ++x)
            for (int y = firstRow.top(); y < firstRow.bottom() && !drawn; ++y)
                drawn = image.pixel(x, y) != background;
        EXPECT_TRUE(drawn) << "KICK is written in its row";

        // Tab from the quantize chooser reaches the table, then Default.
        const auto next = [&](QWidget* from) {
            QWidget* w = from->nextInFocusChain();
            while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window)))
                w = w->nextInFocusChain();
            return w;
        };
        EXPECT_EQ(next(dialog.Item(CMidiInputDialog::kQuantizeListId)), table);
        EXPECT_EQ(next(table), dialog.Item(CMidiInputDialog::kDefaultMapId));
        dialog.DestroyWindow();
    }
    CMidiInputDialog::RegisterTemplate(0);
}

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
