// The model's edit history: every change of a working copy passes through a
// modifier scope, which hands it over as part of the user action under way;
// Undo and Redo put the states back through the same values, events and
// preview copies an edit goes through.
#include "Editor/domain/model/BufferAccessor.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "framework/values/PimBuffer.h"

#include <algorithm>

namespace {

constexpr int kHistoryNameWidth = 8;

CBufferAccessor& HistoryValues()
{
    return CBufferAccessor::GetInstance();
}

std::int32_t TempoFieldValue()
{
    const CPimValue* tempo = HistoryValues().GetTempo();
    return tempo ? tempo->GetInteger() : 0;
}

CPimValue* EditedValue(int copy)
{
    CBufferAccessor& v = HistoryValues();
    switch (copy) {
    case kEditedPattern: return v.GetPatternIsEdit();
    case kEditedArrange: return v.GetArrangeIsEdit();
    default: return v.GetDrumKitIsEdit();
    }
}

}  // namespace

void CModel::BeginAction()
{
    if (m_actionDepth++ == 0)
        ++m_action;
}

void CModel::EndAction()
{
    --m_actionDepth;
}

CEditState CModel::CaptureCopy(int copy) const
{
    switch (copy) {
    case kEditedPattern:
        return std::make_shared<const CPattern>(m_pattern);
    case kEditedArrange:
        return std::make_shared<const CArrangeState>(CArrangeState{m_arrange, TempoFieldValue()});
    default:
        return std::make_shared<const CDrumKit>(m_kit);
    }
}

bool CModel::CopyIs(int copy, const CEditState& state) const
{
    if (IsEmptyState(state) || static_cast<int>(state.index()) != copy)
        return false;
    switch (copy) {
    case kEditedPattern:
        return SamePattern(m_pattern, *std::get<kEditedPattern>(state));
    case kEditedArrange: {
        const CArrangeState& arrange = *std::get<kEditedArrange>(state);
        return arrange.tempo == TempoFieldValue() && SameArrange(m_arrange, arrange.arrange);
    }
    default:
        return SameDrumKit(m_kit, *std::get<kEditedDrumKit>(state));
    }
}

bool CModel::IsCopyEdited(int copy) const
{
    switch (copy) {
    case kEditedPattern: return IsPatternEdited();
    case kEditedArrange: return IsArrangeEdited(false);
    default: return IsDrumKitEdited();
    }
}

void CModel::SetCopyEdited(int copy, bool edited)
{
    switch (copy) {
    case kEditedPattern: m_pattern.modified = edited; break;
    case kEditedArrange: m_arrange.modified = edited; break;
    default: m_kit.modified = edited; break;
    }
    SetBufferValue(EditedValue(copy), edited ? 1 : 0);
}

void CModel::OpenRecord(int copy)
{
    CCopyTrack& track = m_tracks[static_cast<std::size_t>(copy)];
    if (m_restoring || track.depth++ > 0)
        return;
    if (track.action != m_action) {
        track.action = m_action;
        track.editedBeforeAction = IsCopyEdited(copy);
    }
    track.changed = false;
    // The state the history saw last is shared when the copy is still that.
    track.before = CopyIs(copy, track.tip) ? track.tip : CaptureCopy(copy);
}

void CModel::CloseRecord(int copy, bool changed)
{
    CCopyTrack& track = m_tracks[static_cast<std::size_t>(copy)];
    if (m_restoring || track.depth == 0)
        return;
    track.changed = track.changed || (changed && !m_unrecorded);
    if (--track.depth > 0)
        return;
    CEditState before = std::move(track.before);
    track.before = {};
    if (!track.changed || IsEmptyState(before))
        return;
    track.tip = CaptureCopy(copy);
    if (!m_history.Record(m_action, std::move(before), track.tip)) {
        // Nothing to undo: the copy is as the action found it, and counts so.
        SetCopyEdited(copy, track.editedBeforeAction);
        CommitBuffers();
    }
}

void CModel::ReplacedCopy(int copy)
{
    CCopyTrack& track = m_tracks[static_cast<std::size_t>(copy)];
    if (copy != m_writingCopy)
        m_history.End(copy);
    // A copy loaded while it counts as edited (kept through a song read) has no
    // state that is known to be on the device.
    track.clean = IsCopyEdited(copy) ? CEditState() : CaptureCopy(copy);
    track.tip = IsEmptyState(track.clean) ? CaptureCopy(copy) : track.clean;
    // A scope of the copy still open records nothing of the copy it started with.
    track.before = {};
}

void CModel::MarkCopyWritten(int copy)
{
    m_tracks[static_cast<std::size_t>(copy)].clean = CaptureCopy(copy);
}

void CModel::EndAllHistories()
{
    for (int copy = 0; copy < kEditedCopyCount; ++copy)
        ReplacedCopy(copy);
}

bool CModel::Undo()
{
    return Travel(true);
}

bool CModel::Redo()
{
    return Travel(false);
}

bool CModel::Travel(bool back)
{
    // Not from inside an edit: the copy is half changed there.
    const bool scopeOpen = std::any_of(m_tracks.begin(), m_tracks.end(), [](const CCopyTrack& t) { return t.depth > 0; });
    if (m_restoring || scopeOpen)
        return false;
    const CEditHistory::CStep* step = back ? m_history.Undo() : m_history.Redo();
    if (!step)
        return false;
    {
        U::CFlagScope restoring(m_restoring);
        if (back) {
            for (auto change = step->changes.rbegin(); change != step->changes.rend(); ++change)
                RestoreCopy(change->before);
        } else {
            for (const CEditHistory::CChange& change : step->changes)
                RestoreCopy(change.after);
        }
    }
    return true;
}

void CModel::RestoreCopy(const CEditState& state)
{
    const int copy = static_cast<int>(state.index());
    CCopyTrack& track = m_tracks[static_cast<std::size_t>(copy)];
    CBufferAccessor& v = HistoryValues();
    bool edited = true;
    switch (copy) {
    case kEditedPattern: {
        const CPattern& pattern = *std::get<kEditedPattern>(state);
        m_pattern.name = pattern.name;
        m_pattern.notes = pattern.notes;
        m_pattern.timeSignature = pattern.timeSignature;
        m_pattern.length = pattern.length;
        edited = IsEmptyState(track.clean) || !SamePattern(m_pattern, *std::get<kEditedPattern>(track.clean));
        SetCopyEdited(copy, edited);
        // The values first: the editor takes them back into the pattern when it refreshes.
        SetBufferValue(v.GetPatternLength(), m_pattern.length);
        SetBufferValue(v.GetPatternTimeSig(), m_pattern.timeSignature);
        SetBufferString(v.GetPatternName(), m_pattern.name, kHistoryNameWidth);
        NotifyListeners(CModelEvent::kPatternRestored, -1, -1);
        CommitBuffers();
        UpdatePatternPreview();
        break;
    }
    case kEditedArrange: {
        const CArrangeState& arrange = *std::get<kEditedArrange>(state);
        // The kit the arrangement plays is the kit chosen now: it follows the choice, not the history.
        m_arrange.name = arrange.arrange.name;
        m_arrange.steps = arrange.arrange.steps;
        edited = IsEmptyState(track.clean) ||
                 !SameArrange(m_arrange, std::get<kEditedArrange>(track.clean)->arrange);
        SetCopyEdited(copy, edited);
        SetBufferString(v.GetArrangeName(), m_arrange.name, kHistoryNameWidth);
        if (arrange.tempo > 0)
            SetBufferValue(v.GetTempo(), arrange.tempo);
        NotifyListeners(CModelEvent::kArrangeRestored, -1, -1);
        CommitBuffers();
        UpdateArrangePreview();
        break;
    }
    default: {
        m_kit = *std::get<kEditedDrumKit>(state);
        BindWorkingKit();
        edited = IsEmptyState(track.clean) || !SameDrumKit(m_kit, *std::get<kEditedDrumKit>(track.clean));
        SetCopyEdited(copy, edited);
        // The preview's kit first: the pads draw it, and the pan shown is the current pad's.
        UpdateDrumKitPreview();
        NotifyListeners(CModelEvent::kDrumKitRestored, -1, -1);
        CommitBuffers();
        break;
    }
    }
    track.tip = CopyIs(copy, state) ? state : CaptureCopy(copy);
}

std::vector<int> CModel::HistoryToneSlots() const
{
    std::vector<int> slots;
    const auto add = [&slots](const CEditState& state) {
        if (state.index() != kEditedDrumKit || IsEmptyState(state))
            return;
        for (const CDrumKit::CNote& note : std::get<kEditedDrumKit>(state)->notes)
            if (note.UsesSongTone() && std::find(slots.begin(), slots.end(), note.tone) == slots.end())
                slots.push_back(note.tone);
    };
    m_history.ForEachState(add);
    return slots;
}

bool CModel::ApplyTempoToArrange(int tempo, int previousTempo)
{
    if (m_restoring)
        return false;
    bool changed = false;
    CArrangeModifier scope(*this);
    CCopyTrack& track = m_tracks[kEditedArrange];
    if (track.depth == 1 && !IsEmptyState(track.before)) {
        // The field had its new value before the steps followed it.
        const CArrangeState& before = *std::get<kEditedArrange>(track.before);
        track.before = std::make_shared<const CArrangeState>(CArrangeState{before.arrange, previousTempo});
    }
    changed = scope.Edit()->SetAllTempos(tempo);
    return changed;
}

void CModel::SetArrangeKit(int group, int number)
{
    U::CFlagScope unrecorded(m_unrecorded);
    CArrangeModifier scope(*this);
    CArrange* arrange = scope.Edit();
    arrange->kitGroup = static_cast<std::uint8_t>(group);
    arrange->kitNumber = static_cast<std::uint8_t>(number);
}
