// The arrangement editor's runs of steps and their clipboard commands.
#include "Editor/shell/controls/ArrangeEdit.h"

#include "Editor/domain/model/ValueHelpers.h"
#include "Editor/shell/controls/DesktopClip.h"
#include "framework/values/PimBuffer.h"
#include "framework/values/PimValueDefinition.h"

#include <algorithm>

namespace {

// The last step closes the arrangement and is never part of a run. With 5 steps this is 4, and
// with none it is -1, which the callers' comparisons rely on.
std::int32_t ClosingStepIndex() {
    return static_cast<std::int32_t>(CModel::GetInstance().GetWorkingArrange().steps.size()) - 1;
}

}  // namespace

// Stores the run and makes the items' selection match it. The ends may come in either order, and
// (-1, -1) drops the run. With 5 steps, SetRun(6, 2) is swapped to 2..6 and then cut to 2..3,
// because step 4 is the closing one.
void CArrangeEdit::SetRun(std::int32_t first, std::int32_t last) {
    if (!m_cache) {
        return;
    }
    const std::int32_t closing = ClosingStepIndex();
    if (first > last) {
        std::swap(first, last);
    }
    last = std::min(last, closing - 1);
    // A run that began at the closing step or behind it is empty after the cut, so it is dropped
    // as well.
    if (first < 0 || first > last) {
        m_runFirst = m_runLast = -1;
    } else {
        m_runFirst = first;
        m_runLast = last;
    }
    for (std::int32_t i = 0; i < m_cache->GetCount(); ++i) {
        if (AItem* item = m_cache->GetItem(i)) {
            // Without a run the selection falls back to the current item alone.
            item->SetSelected(m_runFirst >= 0 ? i >= m_runFirst && i <= m_runLast : item == m_cache->GetCurrent());
        }
    }
    Invalidate();
}

bool CArrangeEdit::GetRun(std::int32_t& first, std::int32_t& count) const {
    // The steps can become fewer after the run was set, so it is checked against the present
    // closing step. A run that no longer fits is passed over in favour of the current step.
    if (m_runFirst >= 0 && m_runLast < ClosingStepIndex()) {
        first = m_runFirst;
        count = m_runLast - m_runFirst + 1;
        return true;
    }
    const AItem* current = m_cache ? m_cache->GetCurrent() : nullptr;
    if (!current || current->index < 0 || current->index >= ClosingStepIndex()) {
        return false;
    }
    first = current->index;
    count = 1;
    return true;
}

// Returns true when the key is used up. Escape and Delete are taken only while there is a run;
// otherwise they are left to the control's ordinary key handling.
bool CArrangeEdit::OnRunKey(const CPimKeyInfo& key) {
    if (key.kind != CPimKeyInfo::kDown || !m_cache) {
        return false;
    }
    if (key.code == kPimKeyEscape && m_runFirst >= 0) {
        SetRun(-1, -1);
        return true;
    }
    if (key.code == kPimKeyDelete && m_runFirst >= 0) {
        DoEditCommand(EEditCommand::kDelete);
        return true;
    }
    if ((key.code != kPimKeyLeft && key.code != kPimKeyRight) || (key.flags & kPimShiftFlag) == 0) {
        return false;
    }
    AItem* current = m_cache->GetCurrent();
    if (!current) {
        return false;
    }
    // The anchor is the end that stays put while the current step moves. With anchor 3 and current
    // step 5, Shift+Left moves to 4 and leaves the run 3..4.
    const std::int32_t anchor = m_runFirst >= 0 && m_runAnchor >= 0 ? m_runAnchor : current->index;
    m_runAnchor = anchor;
    // The closing step is not entered, so at the last real step the run stays as it is.
    if (AItem* next = FindNeighbour(key.code, current); next && next->index < ClosingStepIndex()) {
        SetCurrentItem(next, false, false, true);
        current = next;
    }
    SetRun(anchor, current->index);
    return true;
}

// A press with Shift extends the run from the anchor to the current step. A plain press makes that
// step the new anchor and drops the run by its fields alone, without the reselecting that SetRun
// does.
void CArrangeEdit::OnPressed(const CDragState& state) {
    const AItem* current = m_cache ? m_cache->GetCurrent() : nullptr;
    if (!current) {
        m_runFirst = m_runLast = -1;
        return;
    }
    if ((state.flags & kPimShiftFlag) != 0 && m_runAnchor >= 0) {
        SetRun(m_runAnchor, current->index);
        return;
    }
    m_runAnchor = current->index;
    m_runFirst = m_runLast = -1;
}

bool CArrangeEdit::CanDoEditCommand(EEditCommand command) const {
    std::int32_t first = 0;
    std::int32_t count = 0;
    switch (command) {
    case EEditCommand::kCut:
    case EEditCommand::kCopy:
    case EEditCommand::kDuplicate:
    case EEditCommand::kDelete:
        return GetRun(first, count);
    case EEditCommand::kPaste:
        // Pasting needs at least the closing step, since the steps are put in before an existing
        // one.
        return ClosingStepIndex() >= 0 && CClipboardEdits::CanPasteSteps(ReadDesktopClip());
    case EEditCommand::kSelectAll:
        return ClosingStepIndex() >= 1;
    case EEditCommand::kZoomIn:
    case EEditCommand::kZoomOut:
    case EEditCommand::kZoomFit:
        return m_cellWidthValue != nullptr;
    default:
        return false;
    }
}

bool CArrangeEdit::DoEditCommand(EEditCommand command) {
    if (!m_cache || !CanDoEditCommand(command)) {
        return false;
    }
    CModel& model = CModel::GetInstance();
    std::int32_t first = 0;
    std::int32_t count = 0;
    // The result can be ignored: CanDoEditCommand has already asked GetRun for the commands that
    // use these two numbers.
    GetRun(first, count);
    bool done = false;
    switch (command) {
    case EEditCommand::kCopy:
        return PutOnDesktopClip(CClipboardEdits::CopySteps(model, first, count));
    case EEditCommand::kCut:
    case EEditCommand::kDelete:
        StopPreview();
        done = command == EEditCommand::kCut ? PutOnDesktopClip(CClipboardEdits::CutSteps(model, first, count))
                                             : CClipboardEdits::DeleteSteps(model, first, count);
        if (done) {
            // With the run removed, its first index belongs to the step that followed it: after
            // deleting 2..3, item 2 is the former step 4. The run is dropped afterwards because
            // its indexes name other steps now.
            SetCurrentItem(m_cache->GetItem(first), true, true, true);
            SetRun(-1, -1);
        }
        return done;
    case EEditCommand::kPaste: {
        const AItem* current = m_cache->GetCurrent();
        // Steps go in before the current one, or before the closing step when none is current.
        const std::int32_t before = current ? current->index : ClosingStepIndex();
        const std::int32_t steps = ClosingStepIndex();
        StopPreview();
        const EClipEdit result = CClipboardEdits::PasteSteps(model, ReadDesktopClip(), before);
        ReportClipEdit(*this, result);
        done = result == EClipEdit::kDone;
        if (done) {
            // The number of pasted steps is taken from the growth of the arrangement. If the
            // closing index goes from 6 to 9, three steps came in, and pasting before step 2 makes
            // the run 2..4.
            const std::int32_t pasted = ClosingStepIndex() - steps;
            m_runAnchor = before;
            SetCurrentItem(m_cache->GetItem(before + pasted - 1), false, true, true);
            SetRun(before, before + pasted - 1);
        }
        return done;
    }
    case EEditCommand::kDuplicate: {
        StopPreview();
        const EClipEdit result = CClipboardEdits::DuplicateSteps(model, first, count);
        ReportClipEdit(*this, result);
        done = result == EClipEdit::kDone;
        if (done) {
            // The copies lie right behind the originals: a run of 3 from step 2 gives copies at
            // 5..7. The anchor is the first copy and the current step the last, so Shift with an
            // arrow key goes on from that end.
            m_runAnchor = first + count;
            SetCurrentItem(m_cache->GetItem(first + 2 * count - 1), false, true, true);
            SetRun(first + count, first + 2 * count - 1);
        }
        return done;
    }
    case EEditCommand::kSelectAll:
        m_runAnchor = 0;
        SetRun(0, ClosingStepIndex() - 1);
        return true;
    case EEditCommand::kZoomIn:
    case EEditCommand::kZoomOut:
    case EEditCommand::kZoomFit:
        return Zoom(command);
    default:
        return false;
    }
}

// As the ZOOM buttons do, 10 pixels a measure a step; Fit: every step in view.
bool CArrangeEdit::Zoom(EEditCommand command) {
    constexpr std::int32_t kZoomStep = 10;
    const CPimValueDefinition& range = m_cellWidthValue->GetDefinition();
    std::int64_t width = m_cellWidthValue->GetInteger();
    if (command == EEditCommand::kZoomFit) {
        std::int64_t measures = 0;
        for (const CArrange::CMap& step : CModel::GetInstance().GetWorkingArrange().steps) {
            measures += std::max(0, step.measureCount);
        }
        // 800 visible pixels and 16 measures give 50 pixels each. The lower bound of 1 avoids a
        // division by zero when no step has measures.
        width = std::int64_t{m_cache->VisibleWidth()} / std::max<std::int64_t>(1, measures);
    } else {
        width += command == EEditCommand::kZoomIn ? kZoomStep : -kZoomStep;
    }
    const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, range.GetMinimum(), range.GetMaximum()));
    // At the end of the value's range another zoom step changes nothing and is reported as not
    // done.
    if (clamped == m_cellWidthValue->GetInteger()) {
        return false;
    }
    // Only the value is set here. Refresh compares it with the cache's cell width and lays the
    // items out again.
    SetBufferValue(m_cellWidthValue, clamped);
    CommitBuffers();
    return true;
}
