/*
 * Brings notes from a MIDI port to the player and the pattern recorder, keeps the settings for it
 * and runs the dialog that changes them. Start loads the stored settings and sends them through
 * Apply, the path the dialog also takes on OK. From then on OnIdle does the work: it hands the
 * live input to the player, drains what was heard into live or step recording, and looks from time
 * to time whether the port came or went. The dialog holds its changes in its controls until OK. In
 * a note map, 0 means that the note has no pad.
 */
#include "Editor/shell/MidiInput.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/shell/AudioSettings.h"
#include "Editor/shell/controls/PatternMatrixGrid.h"
#include "audio/Player.h"
#include "audio/Previewers.h"
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/DialogTemplateWriter.h"
#include "framework/values/PimBuffer.h"
#include "framework/views/PimHoverTip.h"
#include "platform/QtWindow.h"
#include "platform/Settings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>

namespace {

const char kMidiSection[] = "MidiInput";
// The ports are looked at once a second (every 20 idle turns of 50 ms).
constexpr int kTurnsPerPortWatch = 20;

// The whole text must be the number: "5x" stops before the end and " 5" does not parse, so both
// fail, as does an empty text. On failure value is untouched, which lets callers keep their
// default.
bool ReadSmallNumber(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace

// Only notes with a pad are written, as "36:36 38:40". A map without any becomes "none", since
// ReadNoteMapText takes a text without pairs for the General MIDI map.
std::string NoteMapText(const std::array<std::uint8_t, 128>& map) {
    std::string text;
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (map[i] != 0) {
            text += (text.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(map[i]);
        }
    }
    return text.empty() ? "none" : text;
}

// Words that are no pair of numbers from 0 to 127 are skipped, and a later pair for the same note
// wins. "36:35 x 200:1" maps note 36 to 35 and nothing else; if no word is good, the General MIDI
// map is returned.
std::array<std::uint8_t, 128> ReadNoteMapText(const std::string& text) {
    if (text == "none") {
        return {};
    }
    std::array<std::uint8_t, 128> map{};
    bool any = false;
    // Bounds the work on a stored text. A full map fits with room to spare: 128 pairs of at most 7
    // characters, each with a space, make 1024.
    std::istringstream words(text.substr(0, 4096));
    std::string word;
    while (words >> word) {
        const std::size_t colon = word.find(':');
        int incoming = 0;
        int drum = 0;
        if (colon == std::string::npos ||
            !ReadSmallNumber(std::string_view(word).substr(0, colon), 0, 127, incoming) ||
            !ReadSmallNumber(std::string_view(word).substr(colon + 1), 0, 127, drum)) {
            continue;
        }
        map[static_cast<std::size_t>(incoming)] = static_cast<std::uint8_t>(drum);
        // A pair with drum 0 counts too, so "36:0" gives an empty map and not the General MIDI
        // one.
        any = true;
    }
    return any ? map : CLiveInput::GeneralMidiMap();
}

// Each entry is read by itself: one that is missing or out of range leaves its member at the
// default and does not spoil the others.
CMidiInputSettings LoadMidiInputSettings() {
    Platform::ISettings& settings = Platform::GetSettings();
    CMidiInputSettings loaded;
    std::string text;
    if (settings.Read(kMidiSection, "Port", text)) {
        loaded.port = text.substr(0, 1024);
    }
    int number = 0;
    if (settings.Read(kMidiSection, "Channel", text) && ReadSmallNumber(text, 0, 16, number)) {
        loaded.channel = number;
    }
    if (settings.Read(kMidiSection, "NoteMap", text)) {
        loaded.map = ReadNoteMapText(text);
    }
    if (settings.Read(kMidiSection, "Quantize", text) && ReadSmallNumber(text, 0, 1, number)) {
        loaded.quantize = number == 1;
    }
    if (settings.Read(kMidiSection, "Replace", text) && ReadSmallNumber(text, 0, 1, number)) {
        loaded.replace = number == 1;
    }
    return loaded;
}

void SaveMidiInputSettings(const CMidiInputSettings& kept) {
    Platform::ISettings& settings = Platform::GetSettings();
    settings.Write(kMidiSection, "Port", kept.port);
    settings.Write(kMidiSection, "Channel", std::to_string(kept.channel));
    settings.Write(kMidiSection, "NoteMap", NoteMapText(kept.map));
    settings.Write(kMidiSection, "Quantize", kept.quantize ? "1" : "0");
    settings.Write(kMidiSection, "Replace", kept.replace ? "1" : "0");
}

// Uses the ports it is given, or makes RtMidi ones that are handed m_input, the queue OnIdle
// drains.
CMidiInputSession::CMidiInputSession(CModel& model, std::unique_ptr<IMidiPorts> ports)
    : m_model(model), m_ports(ports ? std::move(ports) : MakeRtMidiPorts(m_input)), m_recorder(model) {}

CMidiInputSession::~CMidiInputSession() {
    if (CPlayer* player = CAudioAccess::GetInstance().GetPlayer()) {
        // The generator may still hold the pointer OnIdle gave it, so it is taken back before
        // m_input is destroyed.
        player->GetGenerator().SetLiveInput(nullptr);
    }
    // The library's threads end before the queues they fill.
    m_ports.reset();
}

void CMidiInputSession::Start() {
    if (!m_ports->WhyUnavailable().empty()) {
        return;
    }
    // A missing JACK server or sequencer only leaves its port out.
    m_ports->OpenOwnPorts();
    CMidiInputSettings settings = LoadMidiInputSettings();
    // With the held port emptied, a stored port counts as changed in Apply and is opened. Apply
    // also writes the settings back, so a stored value that could not be read is replaced by its
    // default.
    m_settings.port.clear();
    Apply(settings);
}

// Returns false only when the port is listed but does not open. No port chosen, or one that is not
// there now, is a success, and WatchPorts opens the absent one later.
bool CMidiInputSession::Apply(const CMidiInputSettings& settings) {
    // A port that is not open counts as changed even under the same name, so choosing it again is
    // a new try. An open one under the same name is left alone, and changing only the channel or
    // the map does not interrupt it.
    const bool portChanged = settings.port != m_settings.port || !m_portOpen;
    m_settings = settings;
    m_input.SetChannel(settings.channel);
    m_input.SetMap(settings.map);
    m_recorder.SetQuantize(settings.quantize);
    m_recorder.SetReplace(settings.replace);
    // Saved before the port is tried, so the choice is remembered even if the port is absent or
    // refuses to open.
    SaveMidiInputSettings(m_settings);
    if (!portChanged) {
        return true;
    }
    m_ports->CloseInput();
    m_portOpen = false;
    m_lossTold = false;
    if (m_settings.port.empty()) {
        return true;
    }
    const std::vector<std::string> ports = m_ports->ListInputs();
    if (std::find(ports.begin(), ports.end(), m_settings.port) == ports.end()) {
        // Kept: taken as soon as it is there.
        return true;
    }
    std::string why;
    m_portOpen = m_ports->OpenInput(m_settings.port, why);
    if (!m_portOpen) {
        // WatchPorts goes on trying this port at each look, without a further notice when it
        // fails.
        m_lossTold = true;
        Notice("The MIDI input \"" + m_settings.port + "\" cannot be opened: " + why,
               "MIDI 入力 \"" + m_settings.port + "\" を開けません: " + why);
    }
    return m_portOpen;
}

void CMidiInputSession::Notice(const std::string& english, const std::string& japanese) {
    const std::string line = AppText(english.c_str(), japanese.c_str());
    if (m_noticeSink) {
        m_noticeSink(line);
    } else {
        CPimHoverTip::GetInstance().ShowNotice({line});
    }
}

// A missing or non-positive resolution gives 24, so the recorder is always handed a grid above
// zero.
int CMidiInputSession::GridTicks() const {
    const CPimValue* grid = CBufferAccessor::GetInstance().GetPatternTickResolution();
    return grid && grid->GetInteger() > 0 ? grid->GetInteger() : 24;
}

// The order within a turn matters: sounds and grid are set before the notes are taken, and the
// notes are recorded before the end of a preview stops the pass, so those heard at its very end
// still land in it.
void CMidiInputSession::OnIdle() {
    CAudioAccess& audio = CAudioAccess::GetInstance();
    if (CPlayer* player = audio.GetPlayer()) {
        // Given anew at each turn, so a player that was not there at Start gets the input as well.
        player->GetGenerator().SetLiveInput(&m_input);
    }
    // Mute and solo as the previews follow them.
    const CListening& listening = m_model.GetListening();
    for (int drum = 0; drum < CListening::kNotes; ++drum) {
        m_input.SetSounds(drum, listening.Sounds(drum));
    }
    m_recorder.SetGrid(GridTicks());
    m_batch.clear();
    CLiveInput::CHeard heard;
    // Empties the queue into one batch, so notes heard within the same turn, such as a chord,
    // reach the recorder in a single call. Kinds other than the two below are dropped.
    while (m_input.Take(heard)) {
        if (heard.kind == CLiveInput::CHeard::kUnmapped) {
            const std::string note = std::to_string(heard.note);
            Notice("MIDI note " + note + " is not in the note map: it is ignored.",
                   "MIDI ノート " + note + " はノートマップにありません。無視します。");
        } else if (heard.kind == CLiveInput::CHeard::kPlayed) {
            // Played notes are noted here whether or not anything is recording; the list is only
            // added to in this method.
            m_lit.push_back(heard.note);
            m_batch.push_back({heard.note, heard.velocity, heard.tick, heard.frame, heard.passStart, heard.passEnd});
        }
    }
    if (!m_batch.empty()) {
        // Live recording goes first. With neither mode on, the batch is dropped and the notes are
        // only heard and lit.
        if (m_recorder.IsLive()) {
            m_recorder.RecordLive(m_batch);
        } else if (m_recorder.IsStepping()) {
            m_recorder.RecordStep(m_batch);
            m_stepMoved = true;
        }
    }
    // A pass ends with the preview.
    const CPatternPreviewer* pattern = audio.GetPatternPreviewer();
    if (m_recorder.IsLive() && (!pattern || !pattern->IsRunning())) {
        m_recorder.StopLive();
    }
    if (++m_turns >= kTurnsPerPortWatch) {
        m_turns = 0;
        WatchPorts();
    }
}

// Acts only on a change: an open port that left the list is closed, and a closed one that is
// listed is opened. While the state stays the same, nothing is touched.
void CMidiInputSession::WatchPorts() {
    if (m_settings.port.empty() || !m_ports->WhyUnavailable().empty()) {
        return;
    }
    const std::vector<std::string> ports = m_ports->ListInputs();
    const bool present = std::find(ports.begin(), ports.end(), m_settings.port) != ports.end();
    if (m_portOpen && !present) {
        // Closed at once, so that the port's return is seen as a closed port being present and
        // goes through the branch that opens it.
        m_ports->CloseInput();
        m_portOpen = false;
        if (!m_lossTold) {
            m_lossTold = true;
            Notice("The MIDI input \"" + m_settings.port + "\" has gone; it is taken again when it comes back.",
                   "MIDI 入力 \"" + m_settings.port + "\" がなくなりました。戻ると再び使います。");
        }
    } else if (!m_portOpen && present) {
        std::string why;
        // A failure here is not told, since it could repeat at every look; m_portOpen stays false
        // and the next look tries again.
        m_portOpen = m_ports->OpenInput(m_settings.port, why);
        if (m_portOpen) {
            m_lossTold = false;
        }
    }
}

// Returns whether recording is on afterwards. Step input is ended first, so the two modes do not
// run together; ToggleStep does the same the other way round.
bool CMidiInputSession::ToggleRecord() {
    if (m_recorder.IsLive()) {
        m_recorder.StopLive();
        return false;
    }
    m_recorder.StopStep();
    // Set here too, so the pass begins on the grid chosen now and not on the one of the last idle
    // turn.
    m_recorder.SetGrid(GridTicks());
    m_recorder.StartLive();
    return true;
}

bool CMidiInputSession::ToggleStep(std::int32_t cellTick) {
    if (m_recorder.IsStepping()) {
        m_recorder.StopStep();
        return false;
    }
    m_recorder.StopLive();
    m_recorder.SetGrid(GridTicks());
    m_recorder.StartStep(cellTick);
    return true;
}

bool CMidiInputSession::StepBack() {
    if (!m_recorder.StepBack()) {
        return false;
    }
    // The same flag as after a recorded step: the step position moved, this time backwards. It is
    // left alone when there was nothing to step back over.
    m_stepMoved = true;
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// RegisterTemplate fills this by position, so a new text must go to the same place here and in
// both languages' lists.
struct SMidiTemplateTexts {
    const char* caption;
    const char* port;
    const char* channel;
    const char* recording;
    const char* quantize;
    const char* noteMap;
    const char* defaultMap;
    const char* ok;
    const char* cancel;
};

std::vector<std::uint8_t> BuildMidiTemplate(const SMidiTemplateTexts& texts) {
    using Writer = UL::CDialogTemplateWriter;
    Writer t;
    // The 13 equals the number of items added below, eight in the loop and five after it, and has
    // to follow when an item is added or removed.
    t.Header(0x80C800C0, 13, {0, 0, 270, 216}, texts.caption, 9, "Sans");
    const std::int32_t ids[] = {CMidiInputDialog::kPortListId, CMidiInputDialog::kChannelListId,
                                CMidiInputDialog::kReplaceListId, CMidiInputDialog::kQuantizeListId};
    const char* labels[] = {texts.port, texts.channel, texts.recording, texts.quantize};
    for (std::int16_t i = 0; i < 4; ++i) {
        // The rows stand 18 units apart, at 7, 25, 43 and 61, so the note map at 79 takes the
        // place of a fifth. A label sits 2 units lower than its chooser, to line up with the text
        // in it.
        const auto top = static_cast<std::int16_t>(7 + 18 * i);
        t.Item(0x50000000, {7, static_cast<std::int16_t>(top + 2), 70, 8}, 0xFFFF, Writer::kStatic, labels[i]);
        t.Item(0x50210003, {80, top, 183, 120}, ids[i], Writer::kComboBox, "");
    }
    // The note map: a table the dialog fills in, in a frame of a class of its own.
    t.Item(0x50000000, {7, 81, 70, 8}, 0xFFFF, Writer::kStatic, texts.noteMap);
    t.Item(0x50010000, {80, 79, 183, 112}, CMidiInputDialog::kNoteMapId, 0, "", "ZteNoteMap");
    t.Item(0x50010000, {7, 195, 60, 14}, CMidiInputDialog::kDefaultMapId, Writer::kButton, texts.defaultMap);
    t.Item(0x50010001, {159, 195, 50, 14}, UL::kIdOk, Writer::kButton, texts.ok);
    t.Item(0x50010000, {213, 195, 50, 14}, UL::kIdCancel, Writer::kButton, texts.cancel);
    return t.Bytes();
}

// The General MIDI drums, from note 35 on.
constexpr const char* kGeneralMidiDrums[] = {
    "Acoustic Bass Drum", "Bass Drum 1",   "Side Stick",     "Acoustic Snare", "Hand Clap",      "Electric Snare",
    "Low Floor Tom",      "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat",   "Low Tom",        "Open Hi-Hat",
    "Low-Mid Tom",        "Hi-Mid Tom",    "Crash Cymbal 1", "High Tom",       "Ride Cymbal 1",  "Chinese Cymbal",
    "Ride Bell",          "Tambourine",    "Splash Cymbal",  "Cowbell",        "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2",      "Hi Bongo",      "Low Bongo",      "Mute Hi Conga",  "Open Hi Conga",  "Low Conga",
    "High Timbale",       "Low Timbale",   "High Agogo",     "Low Agogo",      "Cabasa",         "Maracas",
    "Short Whistle",      "Long Whistle",  "Short Guiro",    "Long Guiro",     "Claves",         "Hi Wood Block",
    "Low Wood Block",     "Mute Cuica",    "Open Cuica",     "Mute Triangle",  "Open Triangle"};
// Index 0 of the names is note 35, and the 47 names reach to note 81.
constexpr int kFirstGeneralMidiDrum = 35;

// The pad column's chooser: the pads, the row's own chosen; a choice is kept at once.
class CPadDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        for (const auto& [drum, name] : NoteMapPads()) {
            // The drum number goes along as the entry's data; setEditorData finds the entry by it
            // and setModelData stores it, so the name is only for show.
            combo->addItem(QString::fromStdString(name), drum);
        }
        // This method is const, but emitting the delegate's signals needs a non-const object.
        auto* self = const_cast<CPadDelegate*>(this);
        // Committing at each change puts the choice into the table before the chooser closes, so
        // an OK pressed meanwhile finds it. activated also comes when the same pad is picked
        // again, where the index does not change, so the chooser closes then too.
        QObject::connect(combo, &QComboBox::currentIndexChanged, self, [self, combo] { emit self->commitData(combo); });
        QObject::connect(combo, &QComboBox::activated, self, [self, combo] { emit self->closeEditor(combo); });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Without the blocker, setting the index would emit currentIndexChanged and write the
            // cell back while it is only being loaded. A drum missing from the list gives -1,
            // which is raised to 0, the entry for no pad.
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(std::max(0, combo->findData(index.data(Qt::UserRole))));
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // ShownMap reads the number in UserRole; the text is written beside it so that the
            // cell shows the new pad.
            model->setData(index, combo->currentData(), Qt::UserRole);
            model->setData(index, combo->currentText(), Qt::DisplayRole);
        }
    }
};

void FillMidiList(QComboBox* list, const std::vector<std::string>& names, int current) {
    if (!list) {
        return;
    }
    // Keeps handlers connected to the list from taking the clearing and filling for a choice of
    // the user.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& name : names) {
        list->addItem(QString::fromStdString(name));
    }
    list->setCurrentIndex(current);
}

}  // namespace

std::vector<std::pair<int, std::string>> NoteMapPads() {
    std::vector<std::pair<int, std::string>> pads{{0, AppText("(none)", "(なし)")}};
    // Goes from the grid's last row to its first, after an entry for drum 0, which clears a note's
    // mapping.
    for (int row = PatternGrid::kRowCount - 1; row >= 0; --row) {
        pads.emplace_back(PatternGrid::kRows[row].note, PatternGrid::kRows[row].name);
    }
    return pads;
}

// Note 36 gives index 1 and "36  Bass Drum 1"; note 34 gives index -1 and note 82 index 47, so
// both show only their number.
std::string NoteMapNoteName(int note) {
    const int drum = note - kFirstGeneralMidiDrum;
    if (drum >= 0 && drum < static_cast<int>(std::size(kGeneralMidiDrums))) {
        return std::to_string(note) + "  " + kGeneralMidiDrums[drum];
    }
    return std::to_string(note);
}

CMidiInputDialog::CMidiInputDialog(CMidiInputSession& session) : UL::CDialogA(kTemplateId), m_session(session) {}

// Both templates are built once, at the first call, and go under the same id, so a change of
// language needs another call before the dialog is opened.
void CMidiInputDialog::RegisterTemplate(int language) {
    static const std::vector<std::uint8_t> english =
        BuildMidiTemplate({"MIDI Input", "&Input port:", "&Channel:", "&Recording:", "&Quantize:", "&Note map:",
                           "&Default", "OK", "Cancel"});
    static const std::vector<std::uint8_t> japanese =
        BuildMidiTemplate({"MIDI 入力", "入力ポート(&I):", "チャンネル(&C):", "録音(&R):", "クオンタイズ(&Q):",
                           "ノートマップ(&N):", "初期値(&D)", "OK", "キャンセル"});
    UL::RegisterDialogResource(kTemplateId, language == 1 ? japanese : english);
}

void CMidiInputDialog::GetPlacementKey(std::string& section, std::string& entry) const {
    section.clear();
    entry.clear();
}

// Null when the item is missing or is no combo box; callers check before they use it.
QComboBox* CMidiInputDialog::GetList(std::int32_t id) const {
    return qobject_cast<QComboBox*>(Platform::ToWidget(GetDlgItem(id)));
}

// Runs when the dialog opens and then at each tick of its timer. An empty list means the first
// run, where the session's port is the one to show; later the user's choice in the list counts,
// even if not yet confirmed.
void CMidiInputDialog::RefreshPorts() {
    QComboBox* list = GetList(kPortListId);
    if (!list) {
        return;
    }
    // The one shown stays shown, there or not (a port chosen before and gone for now). Each
    // entry holds its port's name: the text of one that is not there says so.
    const std::string shown = list->currentIndex() > 0 ? list->currentData().toString().toStdString()
                              : list->count() == 0   ? m_session.GetSettings().port
                                                     : std::string();
    std::vector<std::string> names{AppText("None", "なし")};
    const std::vector<std::string> ports = m_session.ListInputs();
    names.insert(names.end(), ports.begin(), ports.end());
    if (!shown.empty() && std::find(ports.begin(), ports.end(), shown) == ports.end()) {
        // The absent port goes last, where the end of this method finds it to mark its text.
        names.push_back(shown);
    }
    // Starts past the first entry, so a port that happens to be called like the text for none is
    // not mixed up with it.
    const auto at = std::find(names.begin() + 1, names.end(), shown);
    FillMidiList(list, names, shown.empty() || at == names.end() ? 0 : static_cast<int>(at - names.begin()));
    const QSignalBlocker quiet(list);
    for (int i = 1; i < list->count(); ++i) {
        // The data is the bare port name, which OnOK and the next refresh read; the text may carry
        // the words for a missing connection. Entry 0 has no data and means no port.
        list->setItemData(i, QString::fromStdString(names[static_cast<std::size_t>(i)]));
    }
    // True only when the absent port was added: two ports and the entry for none make 3 names, and
    // a fourth is the one that is gone.
    if (names.size() > ports.size() + 1) {
        list->setItemText(list->count() - 1,
                          QString::fromStdString(shown + AppText(" (not connected)", " (未接続)")));
    }
}

bool CMidiInputDialog::OnInitDialog() {
    UL::CDialogA::OnInitDialog();
    const CMidiInputSettings& settings = m_session.GetSettings();
    RefreshPorts();
    std::vector<std::string> channels{AppText("Any", "すべて")};
    for (int channel = 1; channel <= 16; ++channel) {
        channels.push_back(std::to_string(channel));
    }
    // The index is the setting itself: 0 is any channel and 1 to 16 are the channels, so OnOK can
    // store the index directly.
    FillMidiList(GetList(kChannelListId), channels, std::clamp(settings.channel, 0, 16));
    FillMidiList(GetList(kReplaceListId), {AppText("Overdub", "オーバーダブ"), AppText("Replace", "置き換え")},
                 settings.replace ? 1 : 0);
    FillMidiList(GetList(kQuantizeListId), {AppText("Off", "オフ"), AppText("To GRID", "GRID に合わせる")},
                 settings.quantize ? 1 : 0);
    BuildNoteMap();
    ShowMap(settings.map);
    if (QComboBox* list = GetList(kPortListId)) {
        // Ports that come and go while the chooser is open.
        auto* timer = new QTimer(list);
        // The timer belongs to the list and the connection is tied to it, so the refreshes end
        // when the list is destroyed.
        QObject::connect(timer, &QTimer::timeout, list, [this] { RefreshPorts(); });
        timer->start(1000);
    }
    return true;
}

void CMidiInputDialog::OnOK() {
    // Starts from the session's settings, so a value whose chooser is missing stays as it was.
    CMidiInputSettings settings = m_session.GetSettings();
    const QComboBox* port = GetList(kPortListId);
    settings.port = port && port->currentIndex() > 0 ? port->currentData().toString().toStdString() : std::string();
    if (const QComboBox* channel = GetList(kChannelListId)) {
        settings.channel = std::clamp(channel->currentIndex(), 0, 16);
    }
    if (const QComboBox* replace = GetList(kReplaceListId)) {
        settings.replace = replace->currentIndex() == 1;
    }
    if (const QComboBox* quantize = GetList(kQuantizeListId)) {
        settings.quantize = quantize->currentIndex() == 1;
    }
    // Without a table ShownMap would return an empty map and wipe the stored one.
    if (m_noteMap) {
        settings.map = ShownMap();
    }
    // The dialog closes whatever Apply returns; a port that does not open is told by Apply's
    // notice and stays the chosen one.
    m_session.Apply(settings);
    EndDialog(UL::kIdOk);
}

void CMidiInputDialog::OnCommand(std::int32_t id) {
    if (id == kDefaultMapId) {
        // Fills only the table. The session keeps its map until OK.
        ShowMap(CLiveInput::GeneralMidiMap());
        return;
    }
    UL::CDialogA::OnCommand(id);
}

void CMidiInputDialog::BuildNoteMap() {
    QWidget* frame = Platform::ToWidget(GetDlgItem(kNoteMapId));
    if (!frame) {
        return;
    }
    auto* table = new QTableWidget(128, 2, frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    table->setHorizontalHeaderLabels(
        {QString::fromStdString(AppText("MIDI note", "MIDI ノート")), QString::fromStdString(AppText("Pad", "パッド"))});
    table->verticalHeader()->hide();
    // One line a row: a table of 128 notes is read by scrolling.
    table->setWordWrap(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the table; the arrows move in it, a key or a click opens the pad's chooser.
    table->setTabKeyNavigation(false);
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The table does not take ownership of a delegate, so it is made the delegate's parent to have
    // it deleted with the table.
    table->setItemDelegateForColumn(kPadColumn, new CPadDelegate(table));
    for (int note = 0; note < 128; ++note) {
        auto* name = new QTableWidgetItem(QString::fromStdString(NoteMapNoteName(note)));
        // Not editable: with every edit trigger on, a click or a key would otherwise open a text
        // editor on the note's name.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(note, kNoteColumn, name);
        auto* pad = new QTableWidgetItem;
        pad->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        table->setItem(note, kPadColumn, pad);
    }
    table->horizontalHeader()->setSectionResizeMode(kNoteColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(kPadColumn, QHeaderView::Fixed);
    // Wide enough for the longest pad's name in its chooser.
    QComboBox widest;
    // This combo box is never shown. It is filled with the same names as the delegate's chooser
    // and only measured.
    for (const auto& pad : NoteMapPads()) {
        widest.addItem(QString::fromStdString(pad.second));
    }
    table->setColumnWidth(kPadColumn, widest.sizeHint().width());
    // Focus given to the frame, the item the dialog knows, lands in the table inside it.
    frame->setFocusProxy(table);
    // In the focus order where the frame stands: after the quantize chooser, before Default.
    if (QComboBox* quantize = GetList(kQuantizeListId)) {
        QWidget::setTabOrder(quantize, table);
    }
    if (QWidget* button = Platform::ToWidget(GetDlgItem(kDefaultMapId))) {
        QWidget::setTabOrder(table, button);
    }
    // Set after every cell has its item: ShowMap and ShownMap take a non-null table as complete
    // and use its items without a check.
    m_noteMap = table;
    // The General MIDI drums first in view, from the kick's neighbours on.
    table->setCurrentCell(kFirstGeneralMidiDrum, kPadColumn);
    table->scrollToItem(table->item(kFirstGeneralMidiDrum, kNoteColumn), QAbstractItemView::PositionAtTop);
}

void CMidiInputDialog::ShowMap(const std::array<std::uint8_t, 128>& map) {
    if (!m_noteMap) {
        return;
    }
    const std::vector<std::pair<int, std::string>> pads = NoteMapPads();
    for (int note = 0; note < 128; ++note) {
        const int drum = map[static_cast<std::size_t>(note)];
        // A drum no pad plays (a map written by hand) shows as its number and is kept.
        const auto pad = std::find_if(pads.begin(), pads.end(), [drum](const auto& p) { return p.first == drum; });
        QTableWidgetItem* item = m_noteMap->item(note, kPadColumn);
        // The number is stored even if no pad has it, so ShownMap returns it unchanged: a drum of
        // 90 without a pad shows as "90" and comes back as 90.
        item->setData(Qt::UserRole, drum);
        item->setData(Qt::DisplayRole, QString::fromStdString(pad != pads.end() ? pad->second : std::to_string(drum)));
    }
}

// Reads back what ShowMap and the choosers stored. Without a table the loop does not run and the
// map is empty.
std::array<std::uint8_t, 128> CMidiInputDialog::ShownMap() const {
    std::array<std::uint8_t, 128> map{};
    for (int note = 0; m_noteMap && note < 128; ++note) {
        const int drum = m_noteMap->item(note, kPadColumn)->data(Qt::UserRole).toInt();
        // Clamped before it is narrowed to a byte, so a value out of range cannot wrap round to
        // another drum.
        map[static_cast<std::size_t>(note)] = static_cast<std::uint8_t>(std::clamp(drum, 0, 127));
    }
    return map;
}
