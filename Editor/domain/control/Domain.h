#pragma once

// The editor's controller: start-up and shut-down, the connection to the
// device, the named actions of the script's buttons, the transfer functors of
// its panels, the previews and the preference file.

#include "Editor/domain/control/TapTempo.h"
#include "Editor/domain/medium/DeviceLocation.h"
#include "Editor/domain/transfer/ExportFiles.h"
#include "Editor/domain/transfer/RenderFile.h"
#include "framework/core/PimFunctor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class CDrumKit;
class CModel;
class CPimFunctorManager;

// Panel choices shared with the name lists, which set them when the user picks
// a row; the actions set them before they open a panel. -1 means none.
inline int ChosenSongIndex = -1;
inline int ChosenWritePatternIndex = -1;
inline int ChosenWriteArrangeIndex = -1;
inline int ChosenWriteDrumKitIndex = -1;
// The kit the tone-copy list chose to copy the current note's tone from.
inline const CDrumKit* ToneCopySourceKit = nullptr;

// Set by the play buttons while their stop commands run: a stop the user asked
// for moves the pattern play state on, a stop for any other reason does not.
inline bool PatternStopByButton = false;
inline bool ArrangeStopByButton = false;

// Preference file name in the user-data folder.
inline constexpr const char* PreferenceFileName = "Pref.$$$";
inline constexpr const char* ApplicationTitle = "ZT-315MX Rhythm Editor";

class CDomain {
public:
    // The panels' transfer functors; each hands over to its domain.
    class CFunctor {
    public:
        class ABase : public IPimFunctor {
        public:
            explicit ABase(CDomain& domain) : m_domain(domain) {}

        protected:
            CDomain& m_domain;
        };
        class CReadSong : public ABase {
        public:
            using ABase::ABase;
            std::string Execute(const std::string& argument) override;
        };
        class CWriteDrumKit : public ABase {
        public:
            using ABase::ABase;
            std::string Execute(const std::string& argument) override;
        };
        class CToneCopy : public ABase {
        public:
            using ABase::ABase;
            std::string Execute(const std::string& argument) override;
        };
        class CWritePattern : public ABase {
        public:
            using ABase::ABase;
            std::string Execute(const std::string& argument) override;
        };
        class CExportPattern : public ABase {
        public:
            using ABase::ABase;
            std::string Execute(const std::string& argument) override;
        };
        class CWriteArrange : public ABase {
        public:
            using ABase::ABase;
            std::string Execute(const std::string& argument) override;
        };
        class CExportArrange : public ABase {
        public:
            using ABase::ABase;
            std::string Execute(const std::string& argument) override;
        };
    };

    // The program's domain over the program's model, made on first use.
    static CDomain& GetInstance();

    // Tests make their own over their own model and functor registry.
    explicit CDomain(CModel& model, CPimFunctorManager* functors = nullptr);
    CDomain(const CDomain&) = delete;
    CDomain& operator=(const CDomain&) = delete;
    virtual ~CDomain();

    // Before Start, once the framework knows the script folder: what takes long
    // and needs no window starts on worker threads (the audio library, and the
    // reading of the wave data file), for Start to take. Without threads the
    // work waits for Start and the first use of the audio.
    void Prepare();
    // Waits until the work Prepare handed to worker threads has ended; what it
    // got ready stays for Start. The program calls it on every way out, started
    // or not: the workers run in libraries and with objects that the end of the
    // process takes down.
    void FinishPreparing();
    // Once, after the framework is up. False when the synthesis waves cannot
    // be loaded (a line on the error output says which file): the editor then
    // starts as usual with silent preset sounds. False also, with nothing
    // started, when the model cannot start.
    bool Start();
    // Stops the player, writes the preferences, empties the wave cache.
    void Shutdown();
    bool IsStarted() const { return m_started; }

    bool Connect(bool atStartUp);
    void Disconnect(bool confirm, bool eject);
    void ToggleConnection();
    bool IsConnected() const { return !m_devicePath.empty(); }
    // The device-change handler's report of a volume gone (its drive text).
    // True when it was the device's: then the domain has disconnected.
    bool OnDeviceRemoved(const std::string& drive);
    // Mount point of the connected device, empty when not connected.
    const std::string& GetDevicePath() const { return m_devicePath; }
    std::string GetDeviceFolder() const;
    std::string GetTitle() const;
    bool ConfirmQuit();
    void WarnEditsWithoutSong();

    // A button's action; an unknown name does nothing.
    void DoNamedAction(const std::string& name);

    bool ReadSelectedSong(bool keepSelections, bool releaseFirst);
    bool WriteSelectedPattern();
    bool WriteSelectedArrange();
    bool WriteSelectedDrumKit();

    // Asks for a file and writes the working pattern (arrangement) into it as a
    // Standard MIDI File; a failure says why and leaves no file. Nothing in
    // the model or on the device changes.
    bool ExportWorkingPattern();
    bool ExportWorkingArrange();
    // What an export reads besides its item: the presets, the song when one
    // is read, the tempo of the TEMPO field.
    CExportContext GetExportContext();

    // Previews: at most one of the pattern and arrangement previewers plays.
    // A start that cannot sound (no audio, or its stream not running) says so
    // with message 36 instead; a restart of a running preview never does.
    void StopPreviews();
    void ResetSynthesizer();
    void StartPatternPreview(bool onlyIfRunning);
    void StartArrangePreview(bool onlyIfRunning);
    void StopPatternPreview();
    void StopArrangePreview();
    void StopPreviewsForPattern(bool alsoArrange);
    void StopPreviewsForArrange(bool alsoPattern);
    void FirePlayState(int code, int a, int b);
    int GetPlayState() const { return m_playState; }

    // Fills the framework's string table with the application messages.
    void FillLanguageTable();

    // Missing or malformed files leave the values as they are.
    bool ReadPreferences(const std::string& path);
    bool WritePreferences(const std::string& path);
    const std::string& GetPreferencePath() const { return m_preferencePath; }

    // Exports the working pattern (at the tempo value) or the working
    // arrangement with the registered verb `verbIndex` (ExportVerbEntries())
    // into a file the user names. A verb that renders sound does it at the
    // master level given, showing its progress on the framework's progress bar
    // with Cancel. The previews stop first; nothing in the song or on the
    // device changes. A failure says why; a cancel leaves no file and says nothing.
    void Export(std::size_t verbIndex, bool arrangement, double masterLevel);
    // The question the save step of a verb that renders sound asks after the
    // name: the rate, the samples and stems, offered as chosen last; false
    // cancels. Without one the file is written as the preview plays it.
    using CRenderQuestion = std::function<bool(CRenderChoice& choice)>;
    void SetRenderQuestion(CRenderQuestion question) { m_renderQuestion = std::move(question); }

    CModel& GetModel() { return m_model; }

private:
    // The one device to connect to: the only candidate, or the one the user
    // picks from the popup menu; empty when none.
    std::string ChooseDevice(bool atStartUp);
    // Whether the player's stream runs; true where previews run without the
    // program's player.
    static bool CanSound();
    // The named actions.
    void OpenReadSongPanel();
    void LoadTone();
    void OpenToneCopyPanel();
    void ClearPattern();
    void ImportPattern();
    void ClearArrange();
    void OpenWritePatternPanel();
    void OpenWriteArrangePanel();
    void OpenWriteDrumKitPanel();
    void RemoveNoteTone();
    // TAP: TEMPO takes the tempo of the taps, as typed; a run of taps is one step of Undo.
    void TapTempo();
    // The save question of an export: true with the path chosen, `offered`
    // the name it offers.
    using CExportQuestion = std::function<bool(std::string& path, const std::string& offered)>;
    // What runs around the writing of the file (a progress dialog).
    struct CExportBracket {
        std::function<void()> begin;
        std::function<void()> end;
    };
    // The one road of the File menu's exports: an arrangement of song
    // patterns without a song gives message 26; the question offers the
    // item's name; the verb writes the working item through the context;
    // a failure shows message 18 with the reason, a cancel (`cancelled`
    // set) nothing.
    bool ExportWorkingItem(const IExportVerb& verb, bool arrangement, const CExportContext& context,
                           const CExportQuestion& ask, const CExportBracket& bracket, const bool* cancelled);

    CModel& m_model;
    CTapTempo m_taps;
    // The run of taps the last tempo came from, and the action that set it.
    std::uint32_t m_tapRun = 0;
    std::uint64_t m_tapAction = 0;
    CPimFunctorManager* m_functors;
    CFunctor::CReadSong m_readSong{*this};
    CFunctor::CWriteDrumKit m_writeDrumKit{*this};
    CFunctor::CToneCopy m_toneCopy{*this};
    CFunctor::CWritePattern m_writePattern{*this};
    CFunctor::CExportPattern m_exportPattern{*this};
    CFunctor::CWriteArrange m_writeArrange{*this};
    CFunctor::CExportArrange m_exportArrange{*this};
    std::string m_devicePath;
    std::string m_preferencePath;
    CRenderQuestion m_renderQuestion;
    bool m_started = false;
    bool m_warningArmed = true;
    int m_playState = 12;
};

// The volume and the arrangement cell width of a preference file's text; -1
// for a value that is missing or does not parse. The rest of the text is
// read word by word, so one bad line leaves the following ones readable.
void ReadPreferenceValues(std::istream& input, std::int32_t& volume, std::int32_t& cellWidth);

// File questions for the imports: true with the chosen path ('/' separators)
// when the user chose a file; the file's folder is remembered in the profile
// section for the next question.
bool AskOpenFileName(bool open, std::string& path, const std::string& description, const std::string& section,
                     const std::string& pattern, const std::string& defaultFileName);
// A save question's name ending in the extension of another kind of file the program reads or
// writes ("take.wav" for a MIDI file, whose `patterns` are "*.mid") is asked about: Yes gives it
// the first of `patterns`' extensions (asking before that replaces a file), No keeps it as typed;
// false for Cancel. Other names pass unasked.
bool ConfirmSaveExtension(std::string& path, const std::string& patterns, const std::string& description);
// With the open flag cleared, a save question that offers `fileName` ("untitled.mid" when empty).
bool AskOpenSmfFileName(bool open, std::string& path, const std::string& fileName = {});
// A save question (open false) offers `defaultFileName`.
bool AskOpenAudioFileName(bool open, std::string& path, const std::string& defaultFileName = "untitled.wav");
