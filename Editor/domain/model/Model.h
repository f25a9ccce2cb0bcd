#pragma once

#include "Editor/domain/model/EditHistory.h"
#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/transfer/Listening.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "foundation/gt/RunAside.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CModel;
class CPimValue;
class IPreviewKitNote;
class CSynthesizeGenerator;
struct CSmfTempo;

// What happened to the model: 1 start-up done, 2 connection changed, 3 working
// pattern, 4 working arrangement, 5 working drum kit changed, 6 song read, 7
// tempo changed, 8 and 9 pattern and arrangement cleared, 10 pattern written,
// 11 previews stopped, 12 to 15 pattern-preview states, 16 to 18 working
// pattern, arrangement and drum kit put back by Undo or Redo, 19 the rows that
// sound changed (mute and solo).
class CModelEvent {
public:
    enum ECode {
        kStart = 1, kConnection, kPattern, kArrange, kDrumKit, kSongRead, kTempo,
        kPatternCleared, kArrangeCleared, kPatternWritten, kPreviewsStopped,
        kPatternRestored = 16, kArrangeRestored, kDrumKitRestored, kListening,
    };

    CModelEvent(int code, int index = -1) : code(code), index(index) {}
    virtual ~CModelEvent() = default;

    int code;
    int index;
};

class IModelEventListener {
public:
    virtual ~IModelEventListener() = default;
    virtual bool OnModelEvent(const CModelEvent& event, int a, int b);
};

// Lets entities (an arrangement's steps) reach a model's preset collection
// and song. Made with the model, it becomes the current reference.
class CZTCollectionRef : public AZTCollectionRef {
public:
    explicit CZTCollectionRef(CModel& model) : m_model(model) {}
    CPreset* GetPreset() override;
    CSong* GetSong() override;

private:
    CModel& m_model;
};

// Set while the model itself writes the selection values, so that the value
// listeners do not turn them back into selections.
inline bool SuppressPatternSelect = false;
inline bool SuppressArrangeSelect = false;
inline bool SuppressKitSelect = false;

// The editor's model: the presets, the song read from the device, the song
// list, and one working copy each of the pattern, arrangement and drum kit
// being edited. Editors change only the working copies, inside modifier
// scopes; a working copy reaches the song when it is written.
class CModel {
public:
    // Base of the scopes in which the song or a working copy changes. A scope
    // marked changed records the change when it ends: the values the script
    // watches are set and committed, and the previews get fresh copies. A scope
    // of a working copy also gives the change to the edit history, as part of
    // the user action under way (one of its own when none is).
    class AModifier {
    public:
        AModifier(const AModifier&) = delete;
        AModifier& operator=(const AModifier&) = delete;
        virtual ~AModifier();

        // No effect in a scope made while the model suppresses modifiers.
        void SetChanged(bool changed)
        {
            if (m_enabled)
                m_changed = changed;
        }
        bool IsChanged() const { return m_changed; }
        bool IsEnabled() const { return m_enabled; }

    protected:
        explicit AModifier(CModel& model);

        CModel& m_model;
        bool m_changed = false;
        bool m_enabled;
    };

    template <typename Target>
    class ATargetModifier : public AModifier {
    public:
        // Marks the scope changed and gives the target to change.
        Target* Edit()
        {
            SetChanged(true);
            return m_target;
        }
        Target* GetTarget() const { return m_target; }

    protected:
        ATargetModifier(CModel& model, Target* target) : AModifier(model), m_target(target) {}

        Target* m_target;
    };

    class CSongModifier : public ATargetModifier<CSong> {
    public:
        explicit CSongModifier(CModel& model);
        ~CSongModifier() override;
    };

    class CPatternModifier : public ATargetModifier<CPattern> {
    public:
        explicit CPatternModifier(CModel& model);
        ~CPatternModifier() override;
    };

    class CArrangeModifier : public ATargetModifier<CArrange> {
    public:
        explicit CArrangeModifier(CModel& model);
        ~CArrangeModifier() override;
    };

    class CDrumKitModifier : public ATargetModifier<CDrumKit> {
    public:
        explicit CDrumKitModifier(CModel& model);
        ~CDrumKitModifier() override;
    };

    // Also presets the answer to the question whether to discard edits: 2
    // discard, 3 keep; the answer goes back to "ask" (-1) when the scope ends.
    class CDisableConfirmScope : public U::CFlagScope {
    public:
        CDisableConfirmScope(bool& flag, bool arm, int& answerSlot, int answer);
        ~CDisableConfirmScope() override;

    private:
        int* m_answer;
    };

    // One user action: every change of the working copies made while one is
    // under way (nested ones join the outermost) is one step of Undo and Redo.
    class CUserAction {
    public:
        explicit CUserAction(CModel& model);
        CUserAction(const CUserAction&) = delete;
        CUserAction& operator=(const CUserAction&) = delete;
        ~CUserAction();

    private:
        CModel& m_model;
    };

    static CModel& GetInstance();

    CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;
    virtual ~CModel();

    // Empties the listener list, binds the working kit to the tone lists and
    // installs the routines the previews and the song folder call.
    bool Init();
    bool IsInitialised() const { return m_initialised; }
    // Starts reading the wave data file on a worker thread; the next
    // LoadSynthesisWaves of the same file takes what it read (and reads it
    // itself where no thread could be started).
    void PrepareSynthesisWaves(const std::string& path);
    // Waits until that reading has ended; what it read stays for the next load.
    void FinishPreparingSynthesisWaves();
    // Builds the preset tones and kits with the drum sounds of the wave data file.
    // False when the file cannot be read whole: the kits are built all the same, silent.
    bool LoadSynthesisWaves(const std::string& path);

    // Listeners hear events in the order they registered. One added or removed
    // while events go out leaves every other one heard once; a removed one is
    // not called again.
    void AddListener(IModelEventListener* listener);
    void RemoveListener(IModelEventListener* listener);
    // The last listener's answer, false without listeners.
    bool NotifyListeners(const CModelEvent& event, int a, int b);
    bool NotifyListeners(int code, int a, int b) { return NotifyListeners(CModelEvent(code), a, b); }

    bool HasSong() const { return m_song.IsLoaded(); }
    // Bank 0 the presets, 1 the song when one is loaded (else none, with
    // message 26 when asked to report).
    CZTCollection* GetCollection(int bank, bool report);
    CPattern* GetPattern(int bank, int number);
    // A number past the end becomes the last index.
    CPattern* GetPatternClamped(int bank, int& number);
    CArrange* GetArrangeClamped(int bank, int& number);
    CDrumKit* GetDrumKitClamped(int bank, int& number);
    bool DrumKitExists(int bank, int number);

    bool IsPatternEdited() const;
    bool IsDrumKitEdited() const;
    bool IsArrangeEdited(bool withKit) const;
    bool IsEdited() const;
    void SyncEditFlags();
    bool HasSongReferences() const;
    bool AskDiscardEdits(int messageId, bool okCancel);

    bool SelectPattern(int bank, int number, bool ask, bool okCancel);
    bool SelectArrange(int bank, int number, bool ask, bool okCancel, bool selectKit);
    bool SelectDrumKit(int bank, int number, bool ask, bool okCancel, bool notify);

    void UpdatePatternValues(int a, int b, bool notify);
    void UpdatePatternName();
    void UpdateArrangeName(bool selectKit);
    void UpdateSongValues();
    void SetWorkingArrange(const CArrange& arrange, bool setTempo, bool normalise);
    bool ClearPattern(bool ask);
    bool ClearArrange(bool ask);
    void ResetSelections(int mode, bool pattern, bool arrange, bool kitEdited, bool selectKit);
    void ResetSelectionsQuiet(int mode, bool selectKit);

    // The TEMPO field changed from `previousTempo`: every step plays at `tempo`.
    // The field's old value goes into the history with the steps. False when
    // nothing changed (also while Undo or Redo puts a state back).
    bool ApplyTempoToArrange(int tempo, int previousTempo);
    // The arrangement plays the kit the user chose; that follows the choice
    // and is not a step of its own to undo.
    void SetArrangeKit(int group, int number);

    // Undo and Redo of the changes to the working copies: one history in the
    // order of the user's actions. A copy's history ends when another item
    // replaces it, and with a song read or a disconnection; a write keeps it. A
    // copy put back where it was loaded or last written is unedited again.
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    // The copy (EEditedCopy) the next Undo or Redo changes, -1 none.
    int GetUndoCopy() const { return m_history.GetUndoCopy(); }
    int GetRedoCopy() const { return m_history.GetRedoCopy(); }
    bool Undo();
    bool Redo();
    const CEditHistory& GetHistory() const { return m_history; }
    // True while Undo or Redo puts states back.
    bool IsRestoring() const { return m_restoring; }
    // Outside a CUserAction's scope: the input of one action begins and ends.
    void BeginUserAction() { BeginAction(); }
    void EndUserAction() { EndAction(); }
    // The user action under way (0 before the first).
    std::uint64_t GetUserAction() const { return m_action; }
    // The action under way joins the step `action` left, when that step is
    // still the last one Undo would take back: a run of taps of TAP is one step.
    void ContinueUserAction(std::uint64_t action)
    {
        if (m_actionDepth > 0 && action != 0 && m_history.GetLastAction() == action)
            m_action = action;
    }

    int GetKitNotePan(int note) const;
    bool SetKitNotePan(int pan, bool inScope);
    // The level (0 to 1) of a note of the working kit, -1 when it has no record of it.
    double GetKitNoteLevel(int note) const;
    // The choke flag (0 or 1) of a note of the working kit, -1 when it has no record of it.
    int GetKitNoteChoke(int note) const;
    // Set the current note's level (clamped to 0..1) and choke flag as PAN's pan:
    // true when the record changed, and for a note without a record.
    bool SetKitNoteLevel(double level, bool inScope);
    bool SetKitNoteChoke(bool choke, bool inScope);
    void ClearKitNoteTone();
    void ToneCopy(const CDrumKit* source);

    // Song operations.
    bool CheckCanWrite(bool confirmProtect);
    bool RequirePatternName(bool confirmProtect);
    bool RequireArrangeName(bool confirmProtect);
    bool RequireDrumKitName(bool confirmProtect);
    bool HasSongList(bool ask);
    bool ReloadSongList(const std::string& deviceFolder, std::string& currentSongFolder);
    bool ReadSong(int index, bool noAsk, bool keepSelections, bool releaseFirst);
    bool ReadSongByFolder(const std::string& folder, bool noAsk, bool keepSelections, bool releaseFirst);
    void ClearSong(bool release, bool reselect);
    void NameSongKits(bool upper);
    bool WritePatternToSong(int number);
    bool WriteArrangeToSong(int number);
    bool WriteDrumKitToSong(int number);
    // Fills the working pattern from a Standard MIDI File, named after the
    // file; on failure message 19 and the pattern as it was.
    bool ImportPattern(const std::string& path);
    // Makes a wave file the tone of the working kit's current note; message
    // 20 on failure.
    bool ImportTone(const std::string& path);
    // What the last SMF import with a tempo told the user (the tip bar's lines).
    const std::vector<std::string>& GetFileTempoNotice() const { return m_lastFileTempoNotice; }

    // Run after a song read has rebuilt the selections: the shell's song
    // combos set it to rebuild their items.
    void SetSongCombosRebuildHook(std::function<void()> hook) { m_rebuildSongCombos = std::move(hook); }
    // What a song read runs once the song is in.
    void RebuildSongCombos()
    {
        if (m_rebuildSongCombos)
            m_rebuildSongCombos();
    }

    // Mute and solo of the drum rows, for listening: the previews follow at once; nothing
    // is marked edited, nothing is written, and a song read clears them (event 19 each).
    const CListening& GetListening() const { return m_listening; }
    void SetRowMuted(int note, bool on);
    void SetRowSoloed(int note, bool on);
    void ClearListening();

    // Reads again the song's tone files that could not be read, as the device
    // may hold repaired ones now; the previews get the tones that read.
    void RetryUnreadableTones();
    // Hands the previews fresh copies of what they play. The kit's also marks the
    // current note's value changed: the pads draw the kit the preview holds, and
    // every pad and the current pad's fields read it again at the next commit,
    // whatever changed the kit.
    void UpdatePatternPreview();
    void UpdateArrangePreview();
    void UpdateDrumKitPreview();

    CPreset& GetPreset() { return m_preset; }
    CSong& GetSong() { return m_song; }
    // True while the song is being cleared: value listeners leave the sound alone then.
    bool IsClearSongBusy() const { return m_clearSongBusy; }
    // True while the working arrangement is being cleared.
    bool IsClearArrangeBusy() const { return m_clearArrangeBusy; }
    CSongInfos& GetSongInfos() { return m_songInfos; }
    CPattern& GetWorkingPattern() { return m_pattern; }
    CArrange& GetWorkingArrange() { return m_arrange; }
    CDrumKit& GetWorkingDrumKit() { return m_kit; }
    const CPattern& GetWorkingPattern() const { return m_pattern; }
    const CArrange& GetWorkingArrange() const { return m_arrange; }
    const CDrumKit& GetWorkingDrumKit() const { return m_kit; }
    int GetSongIndex() const { return m_songIndex; }
    int GetSongPatternNumber() const { return m_songPatternNumber; }
    int GetSongArrangeNumber() const { return m_songArrangeNumber; }
    int GetSongKitNumber() const { return m_songKitNumber; }
    // The song slot a write chooser proposes: the one the working copy was
    // loaded from when it came from the song, else the number last written
    // (-1 none). Proposing another slot invites overwriting it unseen.
    int GetPatternWriteProposal() const;
    int GetArrangeWriteProposal() const;
    int GetDrumKitWriteProposal() const;

    bool& NoAskFlag() { return m_noAsk; }
    int& StoredAnswerSlot() { return m_storedAnswer; }
    bool& SuppressModifiersFlag() { return m_suppressModifiers; }
    bool& KitAccessOffFlag() { return m_kitAccessOff; }

private:
    void ListeningChanged();
    struct CSelection {
        bool reverting = false;
        int bank = -1;
        int number = -1;
        bool busy = false;
    };
    enum EKind { kPatternKind, kArrangeKind, kKitKind };
    // Where a working copy was loaded from: bank and number, -1 none.
    struct CWorkingOrigin {
        int bank = -1;
        int number = -1;
        int WriteProposal(int lastWritten) const { return bank == 1 ? number : lastWritten; }
    };

    // Steps common to the three selections; false when the selection stops.
    bool BeginSelection(EKind kind, CSelection& selection, bool ask, bool okCancel, bool edited);

    // A working copy as the edit history follows it.
    struct CCopyTrack {
        // The copy as the history last saw it, and as it was loaded or last
        // written (none when that is not known: loaded while edited).
        CEditState tip;
        CEditState clean;
        // Scopes of the copy open now; the copy as the outermost found it.
        int depth = 0;
        CEditState before;
        bool changed = false;
        // The user action that last opened a scope of the copy, and whether the
        // copy counted as edited before it: an action that leaves the copy as it
        // found it leaves the flag so too.
        std::uint64_t action = 0;
        bool editedBeforeAction = false;
    };
    void BeginAction();
    void EndAction();
    void OpenRecord(int copy);
    void CloseRecord(int copy, bool changed);
    CEditState CaptureCopy(int copy) const;
    // The working copy is the state (an arrangement with the TEMPO field's value).
    bool CopyIs(int copy, const CEditState& state) const;
    bool IsCopyEdited(int copy) const;
    // The copy's `modified` flag and its edited value (not committed).
    void SetCopyEdited(int copy, bool edited);
    // Another item (or the same one read again) replaced the copy: its history
    // ends, but while that copy is being written it only becomes the clean state.
    void ReplacedCopy(int copy);
    // The copy as it is now is on the device (also when the reselection after the write is
    // refused, to keep other edits).
    void MarkCopyWritten(int copy);
    void EndAllHistories();
    void RestoreCopy(const CEditState& state);
    bool Travel(bool back);
    // Song tone slots a kit state of the history plays.
    std::vector<int> HistoryToneSlots() const;
    // TEMPO takes an imported file's first tempo, and the tip bar says so.
    void TakeFileTempo(const CSmfTempo& tempo);
    std::vector<std::string> m_lastFileTempoNotice;
    void RevertSelection(EKind kind, CSelection& selection);
    void BindWorkingKit();
    // Stores one field of the current note's record of the working kit (in a kit
    // modifier scope when asked): false when it holds that value already, true for
    // a note without a record (nothing is stored).
    template <typename Value>
    bool SetCurrentKitNoteField(Value CDrumKit::CNote::*field, Value value, bool inScope);

    CSelection m_patternSelection;
    CSelection m_arrangeSelection;
    CSelection m_kitSelection;
    CWorkingOrigin m_patternOrigin;
    CWorkingOrigin m_arrangeOrigin;
    CWorkingOrigin m_kitOrigin;
    std::vector<IModelEventListener*> m_listeners;
    int m_notifying = 0;
    bool m_listenerRemoved = false;
    bool m_initialised = false;
    CPreset m_preset;
    std::string m_preparedWavePath;
    GT::CWorkAside<CSynthesisWaveSamples> m_preparedWaves;
    CSong m_song;
    CSongInfos m_songInfos;
    CPattern m_pattern;
    CArrange m_arrange;
    CListening m_listening;
    CDrumKit m_kit;
    int m_songIndex = -1;
    int m_songPatternNumber = -1;
    int m_songArrangeNumber = -1;
    int m_songKitNumber = -1;
    bool m_suppressKitAsk = false;
    bool m_suppressModifiers = false;
    bool m_kitAccessOff = false;
    bool m_clearSongBusy = false;
    bool m_clearArrangeBusy = false;
    bool m_noAsk = false;
    int m_storedAnswer = -1;
    bool m_arrangeLoading = false;
    std::function<void()> m_rebuildSongCombos;
    CEditHistory m_history;
    std::array<CCopyTrack, kEditedCopyCount> m_tracks;
    std::uint64_t m_action = 0;
    int m_actionDepth = 0;
    bool m_restoring = false;
    // The copy being written (-1 none): its reselection keeps its history.
    int m_writingCopy = -1;
    // Set while a change is made that the history does not take as a step.
    bool m_unrecorded = false;
    // Made with the model, last of its members, so that entities find its
    // preset and song from then on.
    CZTCollectionRef m_collectionRef{*this};
};

