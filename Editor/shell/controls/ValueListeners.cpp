/*
 * Carries changed panel values to the synthesizer, the previewers and the model. A control
 * registers the values it follows as references while it is read, and its Refresh then reads them
 * and passes them on. Each Refresh holds its own busy flag, because what it sets can bring it back
 * into itself. The tone listener and the pan, level and choke controls share one more flag, which
 * lets values loaded from the kit pass without being stored back.
 */
#include "Editor/shell/controls/ValueListeners.h"

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/FlagScope.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/song/DrumKit.h"
#include "audio/Previewers.h"
#include "audio/SynthesizeGenerator.h"
#include "framework/values/PimBuffer.h"

#include <algorithm>
#include <utility>
#include <cmath>

namespace {

constexpr const char* kTempoName = "wq.common.tempo";
constexpr const char* kClickName = "wq.common.click";
constexpr const char* kRecordName = "wq.common.record";
constexpr const char* kStepName = "wq.common.step";

// A static inside the function exists from the first call on, so the handler can be installed at
// any time during start-up.
MidiSwitchHandler& TheMidiSwitchHandler() {
    static MidiSwitchHandler handler;
    return handler;
}
constexpr const char* kKitBankName = "wq.drumKitEdit.currentBank";
constexpr const char* kKitNumberName = "wq.drumKitEdit.currentNumber";
constexpr const char* kKitPanName = "wq.drumKitEdit.pan";
constexpr const char* kKitLevelName = "wq.drumKitEdit.level";
constexpr const char* kKitChokeName = "wq.drumKitEdit.choke";

// The accessor's value, else the value of that name.
CPimValue* AccessorOrByName(CPimValue* bound, const char* name) { return bound ? bound : FindBuffer(name); }

// A script may lack the value, and then no reference to it is made.
void AddReferenceIfPresent(CPimValueReferences& references, const char* name) {
    if (FindBuffer(name)) {
        references.emplace_back(name);
    }
}

}  // namespace

// The curve runs from 0 at volume 0 to 1 at volume 100. Volume 50 gives (3.162 - 1) / 9, about
// 0.24.
double MasterLevelFromVolume(std::int32_t volume) { return (std::pow(10.0, volume / 100.0) - 1.0) / 9.0; }

std::int32_t PanPercentToMidi(std::int32_t percent) {
    // The 64-bit product cannot overflow for any percent. For 50 it is 6350: 63 whole, and the
    // remainder 50 adds one, giving 64.
    const std::int64_t q = std::int64_t{percent} * 127;
    return static_cast<std::int32_t>(q / 100 + (q % 100) / 50);
}

std::int32_t PanMidiToPercent(std::int32_t pan) {
    // 64 is half of 127 rounded up, so a remainder from 64 on adds one. Pan 64 gives 6400, which
    // is 50 with remainder 50, so 50 percent.
    const std::int64_t q = std::int64_t{pan} * 100;
    return static_cast<std::int32_t>(q / 127 + (q % 127) / 64);
}

std::int32_t LevelToPercent(double level) {
    // Attenuation runs against the level, hence the subtraction from 255. An attenuation of 127
    // leaves 128, and 12800 / 255 is 50 with remainder 50, below the 128 that would round up.
    const std::int32_t q = (255 - KitLevelAttenuation(level)) * 100;
    return q / 255 + (q % 255) / 128;
}

double LevelOfPercent(std::int32_t percent) {
    // The clamp keeps the byte within 0..255. 50 percent gives 12750, rounded to 128, so an
    // attenuation of 127, which LevelToPercent shows as 50 again.
    const std::int32_t q = std::clamp(percent, 0, 100) * 255;
    return KitLevelOfAttenuation(255 - (q / 100 + (q % 100) / 50));
}

bool& KitNoteLoadingFlag() {
    static bool loading = false;
    return loading;
}

void SetMidiSwitchHandler(MidiSwitchHandler handler) { TheMidiSwitchHandler() = std::move(handler); }

const std::string& CPlayControl::GetTypeName() const {
    static const std::string name = "playControl";
    return name;
}

bool CPlayControl::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    // The values it follows besides its own, where the script has them.
    const auto follow = [this](const char* name) {
        // A missing value leaves its pointer null, and Refresh skips the part that needs it.
        CPimValue* value = FindBuffer(name);
        if (value) {
            m_references.emplace_back(name);
        }
        return value;
    };
    m_tempoValue = follow(kTempoName);
    m_clickValue = follow(kClickName);
    m_recordValue = follow(kRecordName);
    m_stepValue = follow(kStepName);
    return true;
}

void CPlayControl::Refresh() {
    // Setting the tempo tells the model's listeners, which may change values again, so a nested
    // call returns at once.
    if (m_busy || CModel::GetInstance().IsClearSongBusy()) {
        return;
    }
    U::CFlagScope busy(m_busy);
    CAudioAccess& audio = CAudioAccess::GetInstance();
    if (const CPimValue* volume = GetValue(-1)) {
        if (CSynthesizeGenerator* generator = audio.GetGenerator()) {
            CSynthesizeGenerator::CModifier modifier(*generator);
            modifier.SetMasterLevel(MasterLevelFromVolume(volume->GetInteger()));
        }
    }
    if (CPreview* preview = audio.GetPreview(); preview && m_clickValue) {
        preview->SetMetronome(m_clickValue->GetInteger() != 0);
    }
    if (m_recordValue && m_stepValue) {
        // REC is bit 1 and STEP bit 2, so both on give 3. The exchange stores the new state before
        // the handler runs, so switches the handler sets back are compared with the latest state.
        // Both off at the first refresh calls nothing.
        const std::int32_t switches = (m_recordValue->GetInteger() != 0 ? 1 : 0) | (m_stepValue->GetInteger() != 0 ? 2 : 0);
        if (switches != std::exchange(m_lastSwitches, switches) && TheMidiSwitchHandler()) {
            TheMidiSwitchHandler()();
        }
    }
    if (!m_tempoValue) {
        return;
    }
    const std::int32_t tempo = m_tempoValue->GetInteger();
    if (tempo == m_lastTempo) {
        return;
    }
    if (CPatternPreviewer* pattern = audio.GetPatternPreviewer()) {
        pattern->SetTempo(tempo);
    }
    if (CArrangePreviewer* arrange = audio.GetArrangePreviewer()) {
        arrange->SetTempo(tempo);
    }
    // The first refresh only sets the previewers: nothing changed for the listeners yet.
    const bool tell = m_lastTempo != -1;
    // Stored before the listeners are told, so the new tempo already counts as known during their
    // work.
    m_lastTempo = tempo;
    if (tell) {
        CModel::GetInstance().NotifyListeners(CModelEvent(CModelEvent::kTempo), tempo, -1);
    }
}

const std::string& CCurrentToneListener::GetTypeName() const {
    static const std::string name = "currentToneListener";
    return name;
}

void CCurrentToneListener::Refresh() {
    if (m_busy) {
        return;
    }
    U::CFlagScope busy(m_busy);
    const CPimValue* note = GetValue(-1);
    if (!note) {
        return;
    }
    const CModel& model = CModel::GetInstance();
    const int number = note->GetInteger();
    const int pan = model.GetKitNotePan(number);
    // A negative pan means the model has no settings for this note, and the shown values stay as
    // they are.
    if (pan < 0) {
        return;
    }
    // The flag stays up until the function returns, so it still covers CommitBuffers below.
    // Controls refreshed by that commit see it and leave the kit alone.
    U::CFlagScope loading(KitNoteLoadingFlag());
    if (CPimValue* panValue = AccessorOrByName(CBufferAccessor::GetInstance().GetDrumKitPan(), kKitPanName)) {
        SetBufferValue(panValue, PanMidiToPercent(pan));
    }
    if (CPimValue* level = FindBuffer(kKitLevelName)) {
        SetBufferValue(level, LevelToPercent(model.GetKitNoteLevel(number)));
    }
    if (CPimValue* choke = FindBuffer(kKitChokeName)) {
        SetBufferValue(choke, model.GetKitNoteChoke(number));
    }
    CommitBuffers();
}

void AKitNoteControl::Refresh() {
    if (m_busy) {
        return;
    }
    U::CFlagScope busy(m_busy);
    const CPimValue* shown = GetValue(-1);
    if (!shown) {
        return;
    }
    // While the tone listener shows a note's settings, the shown values came from
    // the kit: storing them back could only round the kit's own (a pan of 2 shows
    // as 2 %, which is 3), so the kit keeps them and stays unedited.
    if (KitNoteLoadingFlag()) {
        return;
    }
    // Store tells whether the kit really changed. An equal value lets a running arrangement
    // preview play on.
    const bool changed = Store(shown->GetInteger());
    CArrangePreviewer* arrange = CAudioAccess::GetInstance().GetArrangePreviewer();
    if (changed && arrange && arrange->IsRunning()) {
        CDomain::GetInstance().StopArrangePreview();
    }
}

const std::string& CPanControl::GetTypeName() const {
    static const std::string name = "panControl";
    return name;
}

bool CPanControl::Store(std::int32_t shown) {
    return CModel::GetInstance().SetKitNotePan(PanPercentToMidi(shown), true);
}

const std::string& CLevelControl::GetTypeName() const {
    static const std::string name = "levelControl";
    return name;
}

bool CLevelControl::Store(std::int32_t shown) {
    // The pads follow through the model, as for every change of the kit.
    return CModel::GetInstance().SetKitNoteLevel(LevelOfPercent(shown), true);
}

const std::string& CChokeControl::GetTypeName() const {
    static const std::string name = "chokeControl";
    return name;
}

bool CChokeControl::Store(std::int32_t shown) {
    return CModel::GetInstance().SetKitNoteChoke(shown != 0, true);
}

const std::string& CModifiedListener::GetTypeName() const {
    static const std::string name = "modifiedListener";
    return name;
}

bool CModifiedListener::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    // As references, these flags make a change of any of them refresh this control.
    for (const char* name : {"wq.patternEdit.isEdit", "wq.arrangeEdit.isEdit", "wq.drumKitEdit.isEdit"}) {
        AddReferenceIfPresent(m_references, name);
    }
    return true;
}

void CModifiedListener::Refresh() {
    if (m_busy) {
        return;
    }
    U::CFlagScope busy(m_busy);
    CDomain::GetInstance().WarnEditsWithoutSong();
}

const std::string& CSelectKitListener::GetTypeName() const {
    static const std::string name = "selectKitListener";
    return name;
}

bool CSelectKitListener::Read(CPimTags& tags) {
    if (!CPimControl::Read(tags)) {
        return false;
    }
    AddReferenceIfPresent(m_references, kKitBankName);
    AddReferenceIfPresent(m_references, kKitNumberName);
    return true;
}

void CSelectKitListener::Refresh() {
    // While SuppressKitSelect is set, changes of bank and number select no kit.
    if (m_busy || SuppressKitSelect) {
        return;
    }
    U::CFlagScope busy(m_busy);
    const CBufferAccessor& accessor = CBufferAccessor::GetInstance();
    const CPimValue* bank = AccessorOrByName(accessor.GetDrumKitCurrentBank(), kKitBankName);
    const CPimValue* number = AccessorOrByName(accessor.GetDrumKitCurrentNumber(), kKitNumberName);
    if (!bank || !number) {
        return;
    }
    // The pair is noted before the call, so it names the last kit asked for, whatever the model
    // does with the request.
    m_lastBank = bank->GetInteger();
    m_lastNumber = number->GetInteger();
    CModel::GetInstance().SelectDrumKit(m_lastBank, m_lastNumber, true, true, true);
}
