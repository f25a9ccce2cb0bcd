/*
 * Loads items from the presets or the song into the working pattern, arrangement and drum kit, and
 * carries each later change on to the edited values, the preview snapshots and the undo history. A
 * change goes through a modifier scope: Edit marks it, and the scope's destructor sets the edited
 * flag, commits, refreshes the preview and closes the history record. A selection instead checks
 * for unsaved edits, copies the item in, writes the bank and number values and ends the copy's
 * history. Writing those values can call back into the model, so busy, reverting and suppress
 * flags, held for a scope, stop such re-entry. SetNumber must be followed by Commit, which some
 * helpers leave to their caller.
 */
#include "Editor/domain/model/Model.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "audio/AudioThread.h"
#include "audio/Preview.h"
#include "audio/Previewers.h"
#include "audio/SynthesizeGenerator.h"
#include "foundation/gt/RunAside.h"
#include "framework/values/PimBuffer.h"
#include "framework/core/PimWaitCursor.h"

#include <algorithm>

namespace {

constexpr int kNameWidth = 8;
// The metronome pattern "Metro4/4" among the presets.
constexpr std::uint16_t kMetronomePattern = 313;

CBufferAccessor& ModelValues()
{
    return CBufferAccessor::GetInstance();
}

// A missing value counts as 0, so a copy whose edit flag does not exist is taken as unedited.
bool IsSet(const CPimValue* value)
{
    return value && value->GetInteger() != 0;
}

void SetNumber(CPimValue* value, int number)
{
    SetBufferValue(value, number);
}

void Commit()
{
    CommitBuffers();
}

// Selection of a kind: which values hold its edit flag and current choice.
struct CKindValues {
    CPimValue* isEdit;
    CPimValue* bank;
    CPimValue* number;
};

// The numbers follow EKind: 0 pattern, 1 arrangement, and the default serves the drum kit (2).
// Reordering that enumeration would send edit flags to the wrong copy.
CKindValues KindValues(int kind)
{
    CBufferAccessor& v = ModelValues();
    switch (kind) {
    case 0: return {v.GetPatternIsEdit(), v.GetPatternCurrentBank(), v.GetPatternCurrentNumber()};
    case 1: return {v.GetArrangeIsEdit(), v.GetArrangeCurrentBank(), v.GetArrangeCurrentNumber()};
    default: return {v.GetDrumKitIsEdit(), v.GetDrumKitCurrentBank(), v.GetDrumKitCurrentNumber()};
    }
}

}  // namespace

// A listener that does not override this still counts in NotifyListeners: when it is the last one,
// its false is the answer the sender gets.
bool IModelEventListener::OnModelEvent(const CModelEvent&, int, int)
{
    return false;
}

// ---- Scopes -------------------------------------------------------------------------------------------------

CModel::AModifier::AModifier(CModel& model) : m_model(model), m_enabled(!model.m_suppressModifiers)
{
    // Whether the scope counts is fixed here and not asked again at its end, so BeginAction and
    // EndAction stay paired even if the suppress flag changes while the scope is open.
    if (m_enabled)
        m_model.BeginAction();
}

// Runs after the derived destructor, so CloseRecord still falls inside the action that the
// constructor began.
CModel::AModifier::~AModifier()
{
    if (m_enabled)
        m_model.EndAction();
}

CModel::CUserAction::CUserAction(CModel& model) : m_model(model)
{
    // Unlike a modifier scope this begins the action even while modifiers are suppressed; the
    // destructor ends it just as unconditionally.
    m_model.BeginAction();
}

CModel::CUserAction::~CUserAction()
{
    m_model.EndAction();
}

// Opens no history record: changes to the song itself are not steps of Undo, only those to the
// working copies are.
CModel::CSongModifier::CSongModifier(CModel& model) : ATargetModifier(model, &model.m_song)
{
}

CModel::CSongModifier::~CSongModifier()
{
    if (!m_changed)
        return;
    CBufferAccessor& v = ModelValues();
    SetNumber(v.GetPatternUpdate(), 1);
    SetNumber(v.GetArrangeUpdate(), 1);
    SetNumber(v.GetDrumKitUpdate(), 1);
    Commit();
    // Arrangements play song patterns and kits song tones.
    m_model.UpdateArrangePreview();
    m_model.UpdateDrumKitPreview();
    // UpdateDrumKitPreview marks the current note's value changed after the first commit, so a
    // second one is needed for the pads to read the kit again.
    Commit();
}

// The history hears of a scope of a working copy as it opens, and of its
// change once the outermost scope of that copy ends: after the commit, so that
// what the views take back into the copy meanwhile is part of the change.
CModel::CPatternModifier::CPatternModifier(CModel& model) : ATargetModifier(model, &model.m_pattern)
{
    if (m_enabled)
        m_model.OpenRecord(kEditedPattern);
}

// m_changed can be true only in an enabled scope. A scope made while modifiers are suppressed
// therefore still hands out the pattern through Edit, but sets no flag, refreshes no preview and
// leaves no history.
CModel::CPatternModifier::~CPatternModifier()
{
    if (m_changed) {
        m_target->modified = true;
        SetNumber(ModelValues().GetPatternIsEdit(), 1);
        Commit();
        m_model.UpdatePatternPreview();
    }
    if (m_enabled)
        m_model.CloseRecord(kEditedPattern, m_changed);
}

CModel::CArrangeModifier::CArrangeModifier(CModel& model) : ATargetModifier(model, &model.m_arrange)
{
    if (m_enabled)
        m_model.OpenRecord(kEditedArrange);
}

// Keeps the same order as the pattern scope: flag and commit first, then the preview, and the
// history record last.
CModel::CArrangeModifier::~CArrangeModifier()
{
    if (m_changed) {
        m_target->modified = true;
        SetNumber(ModelValues().GetArrangeIsEdit(), 1);
        Commit();
        m_model.UpdateArrangePreview();
    }
    if (m_enabled)
        m_model.CloseRecord(kEditedArrange, m_changed);
}

CModel::CDrumKitModifier::CDrumKitModifier(CModel& model) : ATargetModifier(model, &model.m_kit)
{
    if (m_enabled)
        m_model.OpenRecord(kEditedDrumKit);
}

// Here the preview comes before the commit, because refreshing it also touches the current note's
// value; one commit then carries both that and the edit flag.
CModel::CDrumKitModifier::~CDrumKitModifier()
{
    if (m_changed) {
        m_target->modified = true;
        SetNumber(ModelValues().GetDrumKitIsEdit(), 1);
        m_model.UpdateDrumKitPreview();
        Commit();
    }
    if (m_enabled)
        m_model.CloseRecord(kEditedDrumKit, m_changed);
}

CModel::CDisableConfirmScope::CDisableConfirmScope(bool& flag, bool arm, int& answerSlot, int answer)
    : U::CFlagScope(flag, arm), m_answer(&answerSlot)
{
    *m_answer = answer;
}

// The slot goes back to -1 and not to what it held before, so the end of a nested scope also ends
// the answer an outer scope had preset.
CModel::CDisableConfirmScope::~CDisableConfirmScope()
{
    *m_answer = -1;
}

// ---- Life and listeners -------------------------------------------------------------------------------------

CModel& CModel::GetInstance()
{
    // Built on the first call and kept until the program ends. The constructor is public, so this
    // need not be the only model.
    static CModel model;
    return model;
}

CPreset* CZTCollectionRef::GetPreset()
{
    return &m_model.GetPreset();
}

CSong* CZTCollectionRef::GetSong()
{
    return &m_model.GetSong();
}

// The song takes the address of m_preset, which is declared before m_song and so is already
// constructed; keep that order of members.
CModel::CModel() : m_song(&m_preset)
{
    Init();
}

CModel::~CModel() = default;

// The working kit holds pointers to this model's own tone lists. They must be set again after a
// whole kit is assigned to m_kit, as SelectDrumKit does.
void CModel::BindWorkingKit()
{
    m_kit.presetTones = &m_preset.tones;
    m_kit.songTones = &m_song.tones;
}

// The constructor already calls this. A further call forgets all listeners registered until then,
// and they would have to be added again.
bool CModel::Init()
{
    m_listeners.clear();
    BindWorkingKit();
    CPreview::SetNoteRoutine(&PlayPreviewNote);
    m_initialised = true;
    return true;
}

// The worker gets its own copy of the path, so the caller's string may go away while the file is
// being read.
void CModel::PrepareSynthesisWaves(const std::string& path)
{
    m_preparedWavePath = path;
    m_preparedWaves.Start([path] { return ReadSynthesisWaves(path); });
}

void CModel::FinishPreparingSynthesisWaves()
{
    m_preparedWaves.WaitIfAside();
}

// A pending result is taken whatever its path. When it belongs to another file it is dropped and
// the asked file is read here, on the calling thread.
bool CModel::LoadSynthesisWaves(const std::string& path)
{
    if (m_preparedWaves.IsPending()) {
        CSynthesisWaveSamples prepared = m_preparedWaves.Take();
        if (m_preparedWavePath == path)
            return ::LoadSynthesisWaves(m_preset, std::move(prepared));
    }
    return ::LoadSynthesisWaves(m_preset, path);
}

// Duplicates are not filtered: a listener added twice is called twice for an event, and one
// RemoveListener takes out both entries.
void CModel::AddListener(IModelEventListener* listener)
{
    m_listeners.push_back(listener);
}

void CModel::RemoveListener(IModelEventListener* listener)
{
    for (IModelEventListener*& entry : m_listeners) {
        if (entry == listener) {
            // While events go out the list keeps its places; the holes close afterwards.
            entry = nullptr;
            m_listenerRemoved = true;
        }
    }
    // Outside a notification the holes close at once; during one, the outermost NotifyListeners
    // closes them when it ends.
    if (m_notifying == 0 && m_listenerRemoved) {
        std::erase(m_listeners, nullptr);
        m_listenerRemoved = false;
    }
}

bool CModel::NotifyListeners(const CModelEvent& event, int a, int b)
{
    bool result = false;
    // A count and not a flag, because a listener may send an event of its own from inside
    // OnModelEvent.
    ++m_notifying;
    // Listeners that register meanwhile hear the next event, not this one.
    const std::size_t count = m_listeners.size();
    // Goes by index because a listener that registers meanwhile can make the vector reallocate,
    // which would invalidate iterators.
    for (std::size_t i = 0; i < count; ++i) {
        if (IModelEventListener* listener = m_listeners[i])
            result = listener->OnModelEvent(event, a, b);
    }
    // Only the outermost call erases. If a nested one did, the entries would move down under the
    // outer loop, which would then skip a listener and read past the end.
    if (--m_notifying == 0 && m_listenerRemoved) {
        std::erase(m_listeners, nullptr);
        m_listenerRemoved = false;
    }
    return result;
}

// ---- Access ------------------------------------------------------------------------------------------------

CZTCollection* CModel::GetCollection(int bank, bool report)
{
    // Any bank other than 0 and 1, such as the -1 of an empty selection, gives null without a
    // message, even with report set.
    if (bank == 0)
        return &m_preset;
    if (bank == 1) {
        if (HasSong())
            return &m_song;
        if (report)
            ShowAppMessage(26);
    }
    return nullptr;
}

// The quiet lookup: no message without a song, and the number is handed on as it is, without
// clamping.
CPattern* CModel::GetPattern(int bank, int number)
{
    CZTCollection* collection = GetCollection(bank, false);
    return collection ? collection->GetPattern(number) : nullptr;
}

namespace {

// Writes the clamped index back through number. With 10 entries, 12 becomes 9 and gives the last
// one, while -1 stays -1 and gives null. An empty list gives null and leaves number alone. The
// pointer goes into the list's storage, so it does not outlive a change of the list's size.
template <typename List>
auto* GetClamped(List& list, int& number)
{
    using Entity = typename List::value_type;
    if (list.empty())
        return static_cast<Entity*>(nullptr);
    const int last = static_cast<int>(list.size()) - 1;
    if (number > last)
        number = last;
    return number < 0 ? static_cast<Entity*>(nullptr) : &list[static_cast<std::size_t>(number)];
}

}  // namespace

// Shows message 26 when bank 1 is asked for without a song, as do the arrangement and kit
// versions.
CPattern* CModel::GetPatternClamped(int bank, int& number)
{
    CZTCollection* collection = GetCollection(bank, true);
    return collection ? GetClamped(collection->patterns, number) : nullptr;
}

CArrange* CModel::GetArrangeClamped(int bank, int& number)
{
    CZTCollection* collection = GetCollection(bank, true);
    return collection ? GetClamped(collection->arranges, number) : nullptr;
}

CDrumKit* CModel::GetDrumKitClamped(int bank, int& number)
{
    CZTCollection* collection = GetCollection(bank, true);
    return collection ? GetClamped(collection->drumKits, number) : nullptr;
}

// Although only a question, this too shows message 26 for bank 1 without a song. The number is not
// clamped.
bool CModel::DrumKitExists(int bank, int number)
{
    CZTCollection* collection = GetCollection(bank, true);
    return collection && collection->GetDrumKit(number) != nullptr;
}

bool CModel::IsPatternEdited() const
{
    return IsSet(ModelValues().GetPatternIsEdit());
}

bool CModel::IsDrumKitEdited() const
{
    return IsSet(ModelValues().GetDrumKitIsEdit());
}

bool CModel::IsArrangeEdited(bool withKit) const
{
    return IsSet(ModelValues().GetArrangeIsEdit()) || (withKit && IsDrumKitEdited());
}

bool CModel::IsEdited() const
{
    return IsPatternEdited() || IsArrangeEdited(false) || IsDrumKitEdited();
}

// Stops unless all three values exist, since a missing one would read as 0 and mark its copy
// unedited.
void CModel::SyncEditFlags()
{
    CBufferAccessor& v = ModelValues();
    if (!v.GetPatternIsEdit() || !v.GetArrangeIsEdit() || !v.GetDrumKitIsEdit())
        return;
    m_pattern.modified = IsSet(v.GetPatternIsEdit());
    m_arrange.modified = IsSet(v.GetArrangeIsEdit());
    m_kit.modified = IsSet(v.GetDrumKitIsEdit());
}

// True when the working arrangement or kit depends on the loaded song: a kit group other than 0, a
// step that plays a pattern of bank 1, or a note with a tone of group 1. The working pattern is
// not looked at.
bool CModel::HasSongReferences() const
{
    if (m_arrange.kitGroup != 0)
        return true;
    if (std::any_of(m_arrange.steps.begin(), m_arrange.steps.end(),
                    [](const CArrange::CMap& step) { return step.bank == 1; }))
        return true;
    return std::any_of(m_kit.notes.begin(), m_kit.notes.end(),
                       [](const CDrumKit::CNote& note) { return note.toneGroup == 1; });
}

// The two kinds of question answer differently: kind 1 reports consent to discard as 0, kind 2 as
// 2. Both come out as true for discard.
bool CModel::AskDiscardEdits(int messageId, bool okCancel)
{
    if (okCancel)
        return AskAppMessage(1, messageId, 1) == 0;
    return AskAppMessage(2, messageId, 1) == 2;
}

// ---- Selections ---------------------------------------------------------------------------------------------

void CModel::RevertSelection(EKind kind, CSelection& selection)
{
    // The commit can make value listeners ask for a selection again. While this flag is set the
    // Select methods refuse, so putting the old choice back does not load it anew.
    U::CFlagScope reverting(selection.reverting);
    const CKindValues values = KindValues(kind);
    // -1 means no selection of this kind has been accepted yet, so there is nothing to put back
    // and the value stays.
    if (selection.bank != -1)
        SetNumber(values.bank, selection.bank);
    if (selection.number != -1)
        SetNumber(values.number, selection.number);
    Commit();
}

// A stored answer outranks ask. With edits present and 3 stored, the selection is refused and
// reverted even when ask is false; with 2 stored it goes on without a question. Only with -1
// stored does ask decide: false goes on, true shows message 16.
bool CModel::BeginSelection(EKind kind, CSelection& selection, bool ask, bool okCancel, bool edited)
{
    if (!edited || (!ask && m_storedAnswer == -1))
        return true;
    bool discard = true;
    if (m_storedAnswer != -1)
        discard = m_storedAnswer != 3;
    else
        discard = AskDiscardEdits(16, okCancel);
    if (discard)
        return true;
    RevertSelection(kind, selection);
    return false;
}

bool CModel::SelectPattern(int bank, int number, bool ask, bool okCancel)
{
    if (m_noAsk)
        ask = false;
    CSelection& selection = m_patternSelection;
    // Writing the bank and number values below can lead back here through their listeners; the
    // nested call ends at this test.
    if (selection.reverting || selection.busy)
        return false;
    U::CFlagScope busy(selection.busy);
    // The song bank without a song gives an empty pattern instead of a failure. ReplacedCopy then
    // ends the history, so Undo cannot cross over to the item edited before.
    if (!HasSong() && bank == 1) {
        const bool cleared = ClearPattern(false);
        ReplacedCopy(kEditedPattern);
        return cleared;
    }
    const CKindValues values = KindValues(kPatternKind);
    if (!BeginSelection(kPatternKind, selection, ask, okCancel, IsSet(values.isEdit)))
        return false;
    SetNumber(values.isEdit, 0);
    int clamped = number;
    const CPattern* found = GetPatternClamped(bank, clamped);
    if (!found)
        return false;
    m_pattern.name = found->name;
    m_pattern.modified = found->modified;
    m_pattern.notes = found->notes;
    m_pattern.timeSignature = found->timeSignature;
    m_pattern.length = found->length;
    selection.bank = bank;
    // The clamped index is kept, so that a later revert writes a number that existed when it was
    // chosen.
    selection.number = clamped;
    m_patternOrigin = {bank, clamped};
    SetNumber(values.bank, bank);
    SetNumber(values.number, clamped);
    UpdatePatternValues(bank, number, true);
    // The flag copied above was the source's own; a copy just loaded counts as unedited.
    m_pattern.modified = false;
    UpdatePatternPreview();
    ReplacedCopy(kEditedPattern);
    return true;
}

bool CModel::SelectArrange(int bank, int number, bool ask, bool okCancel, bool selectKit)
{
    if (m_noAsk)
        ask = false;
    CSelection& selection = m_arrangeSelection;
    if (selection.reverting || selection.busy)
        return false;
    U::CFlagScope busy(selection.busy);
    if (!HasSong() && bank == 1) {
        const bool cleared = ClearArrange(false);
        ReplacedCopy(kEditedArrange);
        return cleared;
    }
    const CKindValues values = KindValues(kArrangeKind);
    // When the arrangement brings its kit along, unsaved kit edits would be lost too, so they
    // count here and one question covers both.
    const bool edited = IsSet(values.isEdit) || (selectKit && IsDrumKitEdited());
    if (!BeginSelection(kArrangeKind, selection, ask, okCancel, edited))
        return false;
    SetNumber(values.isEdit, 0);
    int clamped = number;
    const CArrange* found = GetArrangeClamped(bank, clamped);
    if (!found)
        return false;
    SetWorkingArrange(*found, true, true);
    selection.bank = bank;
    selection.number = clamped;
    m_arrangeOrigin = {bank, clamped};
    SetNumber(values.bank, bank);
    SetNumber(values.number, clamped);
    SetBufferString(ModelValues().GetArrangeName(), m_arrange.name, kNameWidth);
    m_arrange.modified = false;
    {
        // The kit question, if it was due, has been asked by now. A listener that selects a kit in
        // response to this event, or the selection below, must not ask a second time.
        U::CFlagScope noKitQuestion(m_suppressKitAsk);
        NotifyListeners(CModelEvent::kArrange, bank, number);
        Commit();
        UpdateArrangePreview();
        ReplacedCopy(kEditedArrange);
        if (selectKit)
            SelectDrumKit(m_arrange.kitGroup, m_arrange.kitNumber, false, false, false);
    }
    return true;
}

bool CModel::SelectDrumKit(int bank, int number, bool ask, bool okCancel, bool notify)
{
    if (m_noAsk || m_suppressKitAsk)
        ask = false;
    CSelection& selection = m_kitSelection;
    // Also refused while SetWorkingArrange is copying, when the arrangement's kit group and number
    // may still be the old ones.
    if (selection.reverting || m_arrangeLoading || selection.busy)
        return false;
    U::CFlagScope busy(selection.busy);
    // Without a song the kit falls back to preset kit 0, where a pattern or arrangement would be
    // cleared.
    if (!HasSong() && bank == 1) {
        bank = 0;
        number = 0;
    }
    const CKindValues values = KindValues(kKitKind);
    if (!BeginSelection(kKitKind, selection, ask, okCancel, IsSet(values.isEdit)))
        return false;
    SetNumber(values.isEdit, 0);
    // A kit remembers the choice its values held when it was accepted.
    const int heldBank = values.bank ? values.bank->GetInteger() : -1;
    const int heldNumber = values.number ? values.number->GetInteger() : -1;
    int clamped = number;
    const CDrumKit* found = GetDrumKitClamped(bank, clamped);
    // A kit without a name counts as an empty slot, and a song kit needs its song tones; either
    // way the working kit stays as it was.
    if (!found || !found->HasName() || (bank == 1 && !found->songTones))
        return false;
    m_kit = *found;
    BindWorkingKit();
    m_kit.ClearSelectionSilencedTones();
    selection.bank = heldBank;
    selection.number = heldNumber;
    m_kitOrigin = {bank, clamped};
    SetNumber(values.bank, bank);
    SetNumber(values.number, clamped);
    m_kit.modified = false;
    UpdateDrumKitPreview();
    if (notify)
        NotifyListeners(CModelEvent::kDrumKit, bank, number);
    Commit();
    ReplacedCopy(kEditedDrumKit);
    return true;
}

int CModel::GetPatternWriteProposal() const
{
    // A pattern loaded from song slot 5 proposes 5. One loaded from preset 12 proposes the slot
    // last written, say 3, or -1 when none has been.
    return m_patternOrigin.WriteProposal(m_songPatternNumber);
}

int CModel::GetArrangeWriteProposal() const
{
    return m_arrangeOrigin.WriteProposal(m_songArrangeNumber);
}

int CModel::GetDrumKitWriteProposal() const
{
    return m_kitOrigin.WriteProposal(m_songKitNumber);
}

// ---- Working-copy values ------------------------------------------------------------------------------------

void CModel::UpdatePatternValues(int a, int b, bool notify)
{
    // a and b go only to the listeners, as bank and number; -1, -1 is sent when the change is not
    // a choice of an item. The listeners run before the commit, so values they set go out with it.
    CBufferAccessor& v = ModelValues();
    SetNumber(v.GetPatternLength(), m_pattern.length);
    SetNumber(v.GetPatternTimeSig(), m_pattern.timeSignature);
    SetBufferString(v.GetPatternName(), m_pattern.name, kNameWidth);
    if (notify)
        NotifyListeners(CModelEvent::kPattern, a, b);
    Commit();
}

// Does not commit; the caller has to, as ResetSelections does at its end.
void CModel::UpdatePatternName()
{
    SetBufferString(ModelValues().GetPatternName(), m_pattern.name, kNameWidth);
    NotifyListeners(CModelEvent::kPattern, -1, -1);
}

void CModel::UpdateArrangeName(bool selectKit)
{
    SetBufferString(ModelValues().GetArrangeName(), m_arrange.name, kNameWidth);
    NotifyListeners(CModelEvent::kArrange, -1, -1);
    if (selectKit)
        SelectDrumKit(m_arrange.kitGroup, m_arrange.kitNumber, false, false, false);
}

void CModel::UpdateSongValues()
{
    SetBufferString(ModelValues().GetSongName(), m_song.info.name, kNameWidth);
    // Marks the current note's value changed although its number is the same, so that what depends
    // on it is read again at the commit.
    TouchBuffer(ModelValues().GetDrumKitNoteNumber());
    Commit();
}

void CModel::SetWorkingArrange(const CArrange& arrange, bool setTempo, bool normalise)
{
    // Setting TEMPO can make listeners open modifier scopes on the arrangement. With modifiers
    // suppressed, those neither mark it edited nor leave a step in the history.
    U::CFlagScope suppress(m_suppressModifiers);
    U::CFlagScope loading(m_arrangeLoading);
    // TEMPO follows the first step alone, and only when that step has a tempo above 0; an
    // arrangement without steps leaves the field as it is.
    if (setTempo && !arrange.steps.empty() && arrange.steps.front().tempo > 0)
        SetBufferValue(ModelValues().GetTempo(), arrange.steps.front().tempo, nullptr, true, true);
    m_arrange.name = arrange.name;
    m_arrange.modified = arrange.modified;
    m_arrange.kitGroup = arrange.kitGroup;
    m_arrange.kitNumber = arrange.kitNumber;
    m_arrange.steps = arrange.steps;
    if (normalise)
        m_arrange.Normalise();
}

bool CModel::ClearPattern(bool ask)
{
    if (!m_noAsk && ask && !AskDiscardEdits(16, true))
        return false;
    {
        // The block ends the scope before the listeners are told, so they find the flag, the
        // preview and the history already up to date.
        CPatternModifier scope(*this);
        CPattern* pattern = scope.Edit();
        pattern->notes.clear();
        pattern->timeSignature = CPattern::DefaultTimeSignature;
        pattern->length = 1;
    }
    NotifyListeners(CModelEvent::kPatternCleared, -1, -1);
    // The length and beat values must show the cleared pattern too: the pattern
    // editor takes whatever they hold back into the pattern on its next refresh.
    UpdatePatternValues(-1, -1, true);
    return true;
}

// The busy flag refuses a second clearing set off by a listener, and stays set until the last
// notification has returned.
bool CModel::ClearArrange(bool ask)
{
    if (m_clearArrangeBusy)
        return false;
    U::CFlagScope busy(m_clearArrangeBusy);
    if (!m_noAsk && ask && !AskDiscardEdits(16, true))
        return false;
    {
        CArrangeModifier scope(*this);
        CArrange* arrange = scope.Edit();
        CArrange::CMap step;
        step.start = 0;
        step.tempo = 1200;
        step.bank = 0;
        step.pattern = kMetronomePattern;
        // A cleared arrangement is not empty: it keeps one step at position 0 that plays the
        // metronome preset.
        arrange->steps = {step};
        arrange->Normalise();
    }
    NotifyListeners(CModelEvent::kArrangeCleared, -1, -1);
    UpdateArrangeName(false);
    return true;
}

// Modes 0 and 1 are also the bank whose item 0 gets selected; any other mode clears the copies
// instead. A copy that was not reset still has its name sent out again and ends up marked edited.
void CModel::ResetSelections(int mode, bool pattern, bool arrange, bool kitEdited, bool selectKit)
{
    if (m_kitAccessOff)
        return;
    // Serves both as the guard against re-entry and as the switch that makes the kit note getters
    // answer -1 while the selections change.
    U::CFlagScope kitAccess(m_kitAccessOff);
    U::CFlagScope patternSelect(SuppressPatternSelect);
    U::CFlagScope arrangeSelect(SuppressArrangeSelect);
    CBufferAccessor& v = ModelValues();
    bool patternReset = false;
    bool arrangeReset = false;
    if (mode == 0 || mode == 1) {
        if (mode == 0) {
            // With the flag at 0, a stored answer to keep edits cannot hold back the pattern's
            // selection. Mode 1 leaves the flags alone, so there it can.
            SetNumber(v.GetPatternIsEdit(), pattern ? 0 : 1);
            SetNumber(v.GetArrangeIsEdit(), arrange ? 0 : 1);
        }
        if (pattern)
            patternReset = SelectPattern(mode, 0, false, false);
        if (arrange)
            arrangeReset = SelectArrange(mode, 0, false, false, selectKit);
    } else {
        if (pattern)
            patternReset = ClearPattern(false);
        if (arrange)
            arrangeReset = ClearArrange(false);
    }
    if (!patternReset)
        UpdatePatternName();
    if (!arrangeReset)
        UpdateArrangeName(selectKit);
    // Going by the code, true for kitEdited leaves the kit marked unedited (0), and false marks it
    // edited (1).
    SetNumber(v.GetDrumKitIsEdit(), kitEdited ? 0 : 1);
    // Clearing goes through a modifier scope, which has set the flag to 1; a clear that succeeded
    // is put back to unedited here.
    SetNumber(v.GetPatternIsEdit(), patternReset ? 0 : 1);
    SetNumber(v.GetArrangeIsEdit(), arrangeReset ? 0 : 1);
    Commit();
    // ClearPattern and ClearArrange record their change as a step. Once the flags are final, this
    // ends that history, so that a reset cannot be undone into the previous item.
    if (pattern)
        ReplacedCopy(kEditedPattern);
    if (arrange)
        ReplacedCopy(kEditedArrange);
}

// Also keeps the kit's value listeners from turning the values written meanwhile into kit
// selections.
void CModel::ResetSelectionsQuiet(int mode, bool selectKit)
{
    U::CFlagScope kitSelect(SuppressKitSelect);
    ResetSelections(mode, true, true, true, selectKit);
}

// ---- Working drum-kit notes ---------------------------------------------------------------------------------

int CModel::GetKitNotePan(int note) const
{
    if (m_kitAccessOff)
        return -1;
    const CDrumKit::CNote* record = m_kit.FindNote(note);
    return record ? record->pan : -1;
}

// The result tells whether the value was a change, not whether it was stored: true also comes back
// for a note without a record. False means the same value, no access to the kit or no current note
// value.
template <typename Value>
bool CModel::SetCurrentKitNoteField(Value CDrumKit::CNote::*field, Value value, bool inScope)
{
    CPimValue* noteValue = ModelValues().GetDrumKitNoteNumber();
    if (m_kitAccessOff || !noteValue)
        return false;
    const int note = noteValue->GetInteger();
    // The pad's controls write the shown values back whenever their panel opens: a
    // value that does not change leaves the kit unedited (no question at closing).
    // A note without a record has nothing to keep, so any value is a change, but
    // nothing is stored and the kit stays unedited.
    const CDrumKit::CNote* record = m_kit.FindNote(note);
    if (!record)
        return true;
    if (record->*field == value)
        return false;
    // Without a scope the field is written directly: no edit flag, no preview refresh and no step
    // of Undo, all of which are then up to the caller.
    if (inScope) {
        CDrumKitModifier scope(*this);
        scope.Edit()->FindNote(note)->*field = value;
    } else {
        m_kit.FindNote(note)->*field = value;
    }
    return true;
}

// Clamped before the conversion to a byte, which would otherwise wrap: 200 is stored as 127 and
// not 200, and -5 as 0 instead of 251.
bool CModel::SetKitNotePan(int pan, bool inScope)
{
    return SetCurrentKitNoteField(&CDrumKit::CNote::pan, static_cast<std::uint8_t>(std::clamp(pan, 0, 127)),
                                  inScope);
}

double CModel::GetKitNoteLevel(int note) const
{
    const CDrumKit::CNote* record = m_kitAccessOff ? nullptr : m_kit.FindNote(note);
    return record ? record->level : -1.0;
}

int CModel::GetKitNoteChoke(int note) const
{
    const CDrumKit::CNote* record = m_kitAccessOff ? nullptr : m_kit.FindNote(note);
    return record ? (record->choke ? 1 : 0) : -1;
}

// The comparison is false for NaN, which so becomes 0.0 like any negative level; 1.3 becomes 1.0.
bool CModel::SetKitNoteLevel(double level, bool inScope)
{
    // A level outside 0..1 (NaN too) would be written as another byte than it plays at.
    const double clamped = level >= 0.0 ? std::min(level, 1.0) : 0.0;
    return SetCurrentKitNoteField(&CDrumKit::CNote::level, clamped, inScope);
}

bool CModel::SetKitNoteChoke(bool choke, bool inScope)
{
    return SetCurrentKitNoteField(&CDrumKit::CNote::choke, choke, inScope);
}

void CModel::ClearKitNoteTone()
{
    CPimValue* noteValue = ModelValues().GetDrumKitNoteNumber();
    const int note = noteValue ? noteValue->GetInteger() : -1;
    bool cleared = false;
    {
        CDrumKitModifier scope(*this);
        cleared = scope.Edit()->ClearNoteTone(note);
    }
    // Shown only after the block above has ended the scope, so no history record stays open while
    // the message is up.
    if (!cleared)
        ShowAppMessage(18);
    // An enabled scope has done this already; repeated here, it also reaches the preview when
    // modifiers are suppressed and the scope did nothing at its end.
    UpdateDrumKitPreview();
    Commit();
}

// Copies the source kit's note of the same number as the current one. A null source ends quietly,
// while a copy that fails shows message 21.
void CModel::ToneCopy(const CDrumKit* source)
{
    CPimWaitCursor wait;
    if (!source)
        return;
    CPimValue* noteValue = ModelValues().GetDrumKitNoteNumber();
    const int note = noteValue ? noteValue->GetInteger() : -1;
    bool copied = false;
    {
        CDrumKitModifier scope(*this);
        copied = scope.Edit()->CopyNoteFrom(*source, note);
    }
    if (!copied)
        ShowAppMessage(21);
    UpdateDrumKitPreview();
    Commit();
}

// ---- Previews -----------------------------------------------------------------------------------------------

void CModel::UpdatePatternPreview()
{
    // Without a previewer nothing is done and no snapshot is built. The snapshot takes in mute and
    // solo, so it must be made again when those change.
    if (CPatternPreviewer* previewer = CAudioAccess::GetInstance().GetPatternPreviewer())
        previewer->SetPattern(MakePatternSnapshot(m_pattern, &m_listening));
}

void CModel::UpdateArrangePreview()
{
    // Both pattern lists go in because a step can name a pattern of either bank. A changed song
    // pattern therefore needs a fresh arrangement snapshot too, which the song scope sees to.
    if (CArrangePreviewer* previewer = CAudioAccess::GetInstance().GetArrangePreviewer())
        previewer->SetArrange(MakeArrangeSnapshot(m_arrange, &m_preset.patterns, &m_song.patterns, &m_listening));
}

// ---- Mute and solo ------------------------------------------------------------------------------------------

void CModel::SetRowMuted(int note, bool on)
{
    // Only a reported change rebuilds the snapshots and sends the event; the pattern's edit flag
    // and the history are not involved.
    if (m_listening.SetMuted(note, on))
        ListeningChanged();
}

void CModel::SetRowSoloed(int note, bool on)
{
    if (m_listening.SetSoloed(note, on))
        ListeningChanged();
}

void CModel::ClearListening()
{
    if (m_listening.Clear())
        ListeningChanged();
}

// Both previews are renewed before the event goes out, so a listener that reacts finds them in
// step. The kit's snapshot does not take mute and solo and stays as it is.
void CModel::ListeningChanged()
{
    UpdatePatternPreview();
    UpdateArrangePreview();
    NotifyListeners(CModelEvent::kListening, -1, -1);
}

void CModel::RetryUnreadableTones()
{
    // The previews are refreshed only when the retry reports success, which spares a new kit
    // snapshot otherwise.
    if (m_song.IsLoaded() && ::RetryUnreadableTones(m_song.info.folder, m_song.tones)) {
        UpdateDrumKitPreview();
        Commit();
    }
}

void CModel::UpdateDrumKitPreview()
{
    if (CPreview* preview = CAudioAccess::GetInstance().GetPreview())
        preview->SetDrumKit(MakeDrumKitSnapshot(m_kit));
    // Done even when there is no preview, because the fields of the current pad depend on it too.
    // The commit is left to the caller.
    TouchBuffer(ModelValues().GetDrumKitNoteNumber());
}

// ---- Voices -------------------------------------------------------------------------------------------------

