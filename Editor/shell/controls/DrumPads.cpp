#include "Editor/shell/controls/DrumPads.h"

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/PreviewSnapshots.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/song/Tone.h"
#include "audio/Previewers.h"
#include "framework/values/PimBuffer.h"

const std::string& CDrumPadControl::GetTypeName() const {
    static const std::string name = "drumPad";
    return name;
}

std::int32_t CDrumPadControl::GetNoteNumber() {
    const CPimValue* value = GetValue(-1);
    std::int32_t number = value ? value->GetInteger() : 0;
    std::int32_t pressed = 0;
    if (!GetPressValue().empty() && Evaluate(GetPressValue(), pressed)) {
        number = pressed;
    }
    return number;
}

void CDrumPadControl::Refresh() {
    CCircleButton::Refresh();
    const CPimValue* value = GetValue(-1);
    m_current = value && !GetPressValue().empty() && value->GetInteger() == GetNoteNumber();
    m_hasNote = false;
    CPreview* preview = CAudioAccess::GetInstance().GetPreview();
    std::shared_ptr<const IPreviewKit> kit = preview ? preview->GetDrumKit() : nullptr;
    const auto* snapshot = dynamic_cast<const CDrumKitSnapshot*>(kit.get());
    if (!snapshot) {
        return;
    }
    if (const CDrumKit::CNote* record = snapshot->GetKit().FindNote(GetNoteNumber())) {
        m_note = *record;
        m_kit = std::move(kit);
        m_hasNote = true;
    }
}

void CDrumPadControl::OnPressed(const CPimMouseInfo& mouse) {
    CCircleButton::OnPressed(mouse);
    if (m_hasNote && m_note.kit) {
        PlayNote();
    }
}

void CDrumPadControl::Choose() {
    if (!GetPressValue().empty()) {
        SetBufferValue(GetValue(-1), GetNoteNumber());
        CommitBuffers();
    }
}

void CDrumPadControl::PlayNote() {
    const CTone* tone = m_note.kit ? m_note.kit->GetTone(m_note) : nullptr;
    if (!tone || tone->waveName.empty()) {
        return;
    }
    // A voice that does not start stays silent, without a message.
    LoadKitNoteVoice(CAudioAccess::GetInstance().GetGenerator(), m_note, 1);
}

const std::string& CNoteDrumPad::GetTypeName() const {
    static const std::string name = "noteDrumPad";
    return name;
}

void CNoteDrumPad::OnReleased(const CPimMouseInfo& mouse) {
    CDrumPadControl::OnReleased(mouse);
    const CArrangePreviewer* arrange = CAudioAccess::GetInstance().GetArrangePreviewer();
    if (arrange && arrange->IsRunning()) {
        CDomain::GetInstance().StopArrangePreview();
    }
}

bool CNoteDrumPad::NoteSounds() const {
    const CTone* tone = GetNote().kit ? GetNote().kit->GetTone(GetNote()) : nullptr;
    return tone && !tone->waveName.empty();
}

std::int32_t CNoteDrumPad::GetDrawState() const {
    const std::int32_t count = GetStateCount();
    const bool current = IsCurrentNote();
    if (!IsEnabled() && count > kDisabled) {
        return current && count > kDisabledCurrent ? kDisabledCurrent : kDisabled;
    }
    // A disabled pad does nothing when pressed, so it never looks pressed.
    std::int32_t picture = IsEnabled() ? GetState() % 2 : kSounds;
    if ((!IsEnabled() || !NoteSounds()) && picture + kSilent < count) {
        picture += kSilent;
    }
    return current && picture + kCurrent < count ? picture + kCurrent : picture;
}
