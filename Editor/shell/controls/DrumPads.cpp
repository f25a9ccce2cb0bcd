/*
 * Draws, plays and lights the pads that stand for the notes of a drum kit. Refresh looks a pad's
 * number up in the preview's kit and stores a copy of the note together with a share of that kit;
 * presses, lights and drawing work from the copy until the next Refresh. Each live CNoteDrumPad is
 * in one static list, through which LightNote finds pads by number and repeated AgeLights calls
 * put them out. A bitmap picture shows the pad's state, and Draw adds the marks for level and
 * choke on top.
 */
#include "Editor/shell/controls/DrumPads.h"

#include "Editor/shell/controls/ValueListeners.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/views/DrawInfo.h"

#include "Editor/domain/model/AudioAccess.h"
#include "Editor/domain/control/Domain.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/domain/song/Tone.h"
#include "audio/Previewers.h"
#include "framework/values/PimBuffer.h"

const std::string& CDrumPadControl::GetTypeName() const {
    static const std::string name = "drumPad";
    return name;
}

// A press value that is set and evaluates wins; otherwise the pad's own value counts, or 0 when it
// has none.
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
    // Without a press value the two numbers would be the same by construction, so such a pad is
    // not current.
    m_current = value && !GetPressValue().empty() && value->GetInteger() == GetNoteNumber();
    m_hasNote = false;
    CPreview* preview = CAudioAccess::GetInstance().GetPreview();
    std::shared_ptr<const IPreviewKit> kit = preview ? preview->GetDrumKit() : nullptr;
    const auto* snapshot = dynamic_cast<const CDrumKitSnapshot*>(kit.get());
    if (!snapshot) {
        return;
    }
    if (const CDrumKit::CNote* record = snapshot->GetKit().FindNote(GetNoteNumber())) {
        // The copy is taken before the next line lets go of the old kit, so m_note.kit does not
        // point into a kit that may be gone.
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

CNoteDrumPad::CNoteDrumPad() { Pads().push_back(this); }

CNoteDrumPad::~CNoteDrumPad() { std::erase(Pads(), this); }

std::vector<CNoteDrumPad*>& CNoteDrumPad::Pads() {
    static std::vector<CNoteDrumPad*> pads;
    return pads;
}

void CNoteDrumPad::LightNote(std::int32_t note) {
    // Three idle turns of 50 ms: seen, and gone before the next beat of a fast roll.
    constexpr int kLitTurns = 3;
    for (CNoteDrumPad* pad : Pads()) {
        if (pad->IsOpen() && pad->HasNote() && pad->GetNote().note == note) {
            pad->m_litTurns = kLitTurns;
            pad->Invalidate();
        }
    }
}

void CNoteDrumPad::AgeLights() {
    for (CNoteDrumPad* pad : Pads()) {
        // The count runs 3, 2, 1, 0 over three calls and only the step to 0 repaints, because the
        // picture stays the same until then. A closed pad counts down too, without a repaint.
        if (pad->m_litTurns > 0 && --pad->m_litTurns == 0 && pad->IsOpen()) {
            pad->Invalidate();
        }
    }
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

// Starts at 0 or 1, adds 2 without a sound and 4 for the current note, each only if the bitmap has
// that picture. A pressed, silent, current pad gets 1 + 2 + 4 = 7 of ten pictures; with four
// pictures it stays at 3.
std::int32_t CNoteDrumPad::GetDrawState() const {
    const std::int32_t count = GetStateCount();
    const bool current = IsCurrentNote();
    if (!IsEnabled() && count > kDisabled) {
        return current && count > kDisabledCurrent ? kDisabledCurrent : kDisabled;
    }
    // A disabled pad does nothing when pressed, so it never looks pressed.
    std::int32_t picture = IsEnabled() ? (m_litTurns > 0 ? kSoundsPressed : GetState() % 2) : kSounds;
    if ((!IsEnabled() || !NoteSounds()) && picture + kSilent < count) {
        picture += kSilent;
    }
    return current && picture + kCurrent < count ? picture + kCurrent : picture;
}

// A bar four pixels high, centred a quarter of the pad's height above its foot: a pad from 0,0 to
// 40,40 gives 10,28 to 30,32.
CPimRect CNoteDrumPad::LevelBarRect(const CPimRect& pad) {
    const std::int32_t inset = pad.Width() / 4;
    return {pad.left + inset, pad.bottom - pad.Height() / 4 - 2, pad.right - inset, pad.bottom - pad.Height() / 4 + 2};
}

CPimRect CNoteDrumPad::ChokeLampRect(const CPimRect& pad) { return {pad.right - 7, pad.top + 1, pad.right - 1, pad.top + 7}; }

void CNoteDrumPad::Draw(const CDrawInfo& drawInfo) {
    CDrumPadControl::Draw(drawInfo);
    const CPimRect& pad = GetRect();
    if (!IsOpen() || !HasNote() || !drawInfo.IsVisible(pad)) {
        return;
    }
    // The colours of the bitmaps' pads: their ring, the knob's pointer, the switch's lamp.
    constexpr CPimColor kDark{20 * 257, 20 * 257, 24 * 257};
    constexpr CPimColor kLight{250 * 257, 250 * 257, 250 * 257};
    constexpr CPimColor kLamp{90 * 257, 210 * 257, 255 * 257};
    CGraphDrawer drawer;
    if (LevelToPercent(GetNote().level) < 100) {
        const CPimRect bar = LevelBarRect(pad);
        drawer.FillRect(drawInfo, bar, kDark);
        CPimRect filled{bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1};
        // Rounded down: in a bar 20 wide the inside has 18, so 50 % fills 9 pixels and 5 % none,
        // which the test below leaves undrawn.
        filled.right = filled.left + LevelToPercent(GetNote().level) * filled.Width() / 100;
        if (filled.right > filled.left) {
            drawer.FillRect(drawInfo, filled, kLight);
        }
    }
    if (GetNote().choke) {
        const CPimRect lamp = ChokeLampRect(pad);
        drawer.FillRect(drawInfo, lamp, kDark);
        drawer.FillRect(drawInfo, {lamp.left + 1, lamp.top + 1, lamp.right - 1, lamp.bottom - 1}, kLamp);
    }
}
