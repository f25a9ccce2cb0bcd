#pragma once

#include "Editor/domain/model/LiveRecorder.h"
#include "audio/LiveInput.h"
#include "audio/MidiPorts.h"
#include "foundation/ul/Dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CModel;
class QComboBox;
class QTableWidget;

// The settings of MIDI input, in the profile section "MidiInput": the chosen port
// ("Port", by name; empty for None), the channel ("Channel", 0 any, else 1 to 16),
// the note map ("NoteMap": "incoming:drum" pairs, blank-separated), and how live
// recording lands ("Quantize", "Replace": 0 or 1).
struct CMidiInputSettings {
    std::string port;
    int channel = 10;
    std::array<std::uint8_t, 128> map = CLiveInput::GeneralMidiMap();
    bool quantize = false;
    bool replace = false;
};
// The map as the settings keep it, and back. Reading takes each well-formed pair and
// leaves out the rest; a text with no pair at all gives the General MIDI map.
std::string NoteMapText(const std::array<std::uint8_t, 128>& map);
std::array<std::uint8_t, 128> ReadNoteMapText(const std::string& text);
CMidiInputSettings LoadMidiInputSettings();
void SaveMidiInputSettings(const CMidiInputSettings& settings);

// MIDI input while the program runs: the library's ports, the chosen port kept by
// name (taken again when it comes back), the notes heard drained at every idle turn
// into the pads' light, the tip bar and the recorder. On the user-interface thread.
class CMidiInputSession {
public:
    // `ports` null: RtMidi's.
    CMidiInputSession(CModel& model, std::unique_ptr<IMidiPorts> ports = nullptr);
    ~CMidiInputSession();
    CMidiInputSession(const CMidiInputSession&) = delete;
    CMidiInputSession& operator=(const CMidiInputSession&) = delete;

    // Opens the program's own ports and the port the settings name, if it is there.
    void Start();
    // Empty when MIDI input can be used, else why not.
    std::string WhyUnavailable() const { return m_ports->WhyUnavailable(); }
    std::vector<std::string> ListInputs() { return m_ports->ListInputs(); }
    const CMidiInputSettings& GetSettings() const { return m_settings; }
    // Takes new settings and keeps them; a port that cannot be opened says why in the tip
    // bar, stays chosen and is tried again when the list changes. False then.
    bool Apply(const CMidiInputSettings& settings);

    // Once per idle turn: the notes heard, and every second the ports.
    void OnIdle();

    // REC: a pass of live recording over the pattern preview, to REC again or stop.
    bool ToggleRecord();
    bool IsRecording() const { return m_recorder.IsLive(); }
    // STEP: step input at the grid's current cell (with the pattern stopped).
    bool ToggleStep(std::int32_t cellTick);
    bool IsStepping() const { return m_recorder.IsStepping(); }
    bool StepBack();
    std::int32_t GetStepTick() const { return m_recorder.GetStepTick(); }
    // Where step input moved the cell, told once after each note or Backspace.
    bool TakeStepMoved() { return std::exchange(m_stepMoved, false); }

    // Where the tip bar's lines go (the tip bar when none is set).
    void SetNoticeSink(std::function<void(const std::string&)> sink) { m_noticeSink = std::move(sink); }
    CLiveInput& GetInput() { return m_input; }
    // The drums heard since the last call, for their pads to light.
    std::vector<int> TakeLitDrums() { return std::exchange(m_lit, {}); }
    CLiveRecorder& GetRecorder() { return m_recorder; }

private:
    void WatchPorts();
    void Notice(const std::string& english, const std::string& japanese);
    int GridTicks() const;

    CModel& m_model;
    CLiveInput m_input;
    std::unique_ptr<IMidiPorts> m_ports;
    CLiveRecorder m_recorder;
    CMidiInputSettings m_settings;
    bool m_portOpen = false;
    bool m_lossTold = false;
    int m_turns = 0;
    bool m_stepMoved = false;
    std::vector<CLiveRecorder::CNote> m_batch;
    std::vector<int> m_lit;
    std::function<void(const std::string&)> m_noticeSink;
};

// The pads a note can play, as the note map's table offers them: none (0), then
// the kit's twelve drums from KICK up.
std::vector<std::pair<int, std::string>> NoteMapPads();
// A MIDI note as the table names it: its number, and its General MIDI drum where it has one.
std::string NoteMapNoteName(int note);

// Setup › MIDI Input: the port (None or one the library lists, kept up to date while
// open), the channel, how recording lands, and the note map, a table of every MIDI
// note and the pad it plays ("Default" puts back the General MIDI map). OK applies
// and keeps it.
class CMidiInputDialog : public UL::CDialogA {
public:
    static constexpr std::int32_t kTemplateId = 3130;
    static constexpr std::int32_t kPortListId = 4210;
    static constexpr std::int32_t kChannelListId = 4211;
    static constexpr std::int32_t kReplaceListId = 4212;
    static constexpr std::int32_t kQuantizeListId = 4213;
    static constexpr std::int32_t kNoteMapId = 4214;
    static constexpr std::int32_t kDefaultMapId = 4215;
    // The note map's columns: the incoming note, the pad it plays.
    static constexpr int kNoteColumn = 0;
    static constexpr int kPadColumn = 1;

    explicit CMidiInputDialog(CMidiInputSession& session);
    static void RegisterTemplate(int language);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(std::int32_t id) override;
    void GetPlacementKey(std::string& section, std::string& entry) const override;
    QComboBox* GetList(std::int32_t id) const;
    QTableWidget* GetNoteMap() const { return m_noteMap; }
    // The map as the table shows it.
    std::array<std::uint8_t, 128> ShownMap() const;
    // The port list anew (once a second while open).
    void RefreshPorts();

private:
    void BuildNoteMap();
    void ShowMap(const std::array<std::uint8_t, 128>& map);

    CMidiInputSession& m_session;
    QTableWidget* m_noteMap = nullptr;
};
