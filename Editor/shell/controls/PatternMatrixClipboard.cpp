// The pattern editor's selection and its clipboard commands.
#include "Editor/shell/controls/PatternMatrixEdit.h"

#include "Editor/shell/controls/DesktopClip.h"
#include "Editor/shell/controls/DrawingHelpers.h"
#include "framework/views/DrawInfo.h"

#include <algorithm>

// Reads the row and tick kept in the cell, not its pixel rectangle. The outputs stay untouched
// when it returns false, so callers can preset them. A tick beyond the 32-bit range is capped at
// its maximum.
bool CPatternMatrixEdit::CurrentCellPlace(std::int32_t& row, std::int32_t& tick) const {
    if (!m_cache || !m_cache->HasCell()) {
        return false;
    }
    const CCache::CCell& cell = *m_cache->GetCell();
    if (cell.row < 0 || cell.tick < 0) {
        return false;
    }
    row = cell.row;
    tick = static_cast<std::int32_t>(std::min<std::int64_t>(cell.tick, INT32_MAX));
    return true;
}

// The current cell wins over the selection, so a paste goes where the user last moved; with
// neither it lands at tick 0.
std::uint32_t CPatternMatrixEdit::PasteTick() const {
    std::int32_t row = 0;
    std::int32_t tick = 0;
    if (CurrentCellPlace(row, tick)) {
        return static_cast<std::uint32_t>(std::max(0, tick));
    }
    return m_selection.IsActive() ? m_selection.StartTick() : 0;
}

// Zero-based measure under a view x, held to the pattern's measures so that a drag past either end
// keeps naming the first or last one. With four measures of 192 ticks, tick 400 gives 2, and tick
// 2000 gives 10, clamped to 3. Needs m_cache.
std::int32_t CPatternMatrixEdit::MeasureAtViewX(std::int32_t x) const {
    const CCache& cache = *m_cache;
    const std::int32_t tick = cache.grid.TickAtX(cache.ToContent({x, 0}, ACache::kTop).x);
    const std::int32_t last = std::max(0, CModel::GetInstance().GetWorkingPattern().length - 1);
    return std::clamp(tick / std::max(1, cache.measureTicks), 0, last);
}

bool CPatternMatrixEdit::OnSelectionKey(const CPimKeyInfo& key) {
    if (key.kind != CPimKeyInfo::kDown || !m_cache) {
        return false;
    }
    if (key.code == kPimKeyEscape && m_selection.IsActive()) {
        m_selection.Clear();
        Invalidate();
        return true;
    }
    // The key is used up whether or not the command removed anything, so it does not go on to the
    // single-cell delete in OnKey.
    if (key.code == kPimKeyDelete && m_selection.IsActive()) {
        DoEditCommand(EEditCommand::kDelete);
        return true;
    }
    const bool arrow = key.code == kPimKeyUp || key.code == kPimKeyDown || key.code == kPimKeyLeft ||
                       key.code == kPimKeyRight;
    std::int32_t row = 0;
    std::int32_t tick = 0;
    if (!arrow || (key.flags & kPimShiftFlag) == 0 || !CurrentCellPlace(row, tick)) {
        return false;
    }
    // A range already being extended keeps its first corner while the current cell walks on.
    // Without this, each Shift+arrow would start again from the cell just left, and the selection
    // would span the last step only.
    if (m_selection.HasCellAnchor()) {
        row = m_selection.AnchorRow();
        tick = m_selection.AnchorTick();
    }
    // Called for its side effect: it moves the current cell, so the place read next is the new
    // corner. At the grid's edge the cell stays and the range keeps its size.
    FindNeighbour(key.code, nullptr);
    std::int32_t toRow = 0;
    std::int32_t toTick = 0;
    if (CurrentCellPlace(toRow, toTick)) {
        m_selection.ExtendCells(row, tick, toRow, toTick, m_cache->grid.ticksPerCell);
    }
    Invalidate();
    return true;
}

void CPatternMatrixEdit::OnSelectionPress(const CDragState& state) {
    CCache& cache = *m_cache;
    std::int32_t row = 0;
    std::int32_t tick = 0;
    // Read before SetCurrentCellAt moves the cell: the old place is what a Shift press extends
    // from, unless the selection has an anchor of its own.
    bool anchored = CurrentCellPlace(row, tick);
    if (m_selection.HasCellAnchor()) {
        row = m_selection.AnchorRow();
        tick = m_selection.AnchorTick();
        anchored = true;
    }
    cache.SetCurrentCellAt(state.press);
    std::int32_t toRow = 0;
    std::int32_t toTick = 0;
    if ((state.flags & kPimShiftFlag) != 0 && anchored && CurrentCellPlace(toRow, toTick)) {
        m_selection.ExtendCells(row, tick, toRow, toTick, cache.grid.ticksPerCell);
        Invalidate();
    } else if (m_selection.IsActive()) {
        // Reached by a plain press, and also by a Shift press that lands off the grid or has no
        // place to extend from.
        m_selection.Clear();
        Invalidate();
    }
}

// A press on the ruler takes the capture and selects a measure, moves stretch the range from the
// anchor measure, and the release gives the capture back. While m_rulerDrag is set, other events
// are swallowed too, so nothing else reacts to them in the middle of a drag.
bool CPatternMatrixEdit::OnRulerMouse(const CPimMouseInfo& mouse) {
    if (!m_cache) {
        return false;
    }
    CCache& cache = *m_cache;
    if (mouse.kind == CPimMouseInfo::kLeftDown && cache.GetArea(ACache::kTop).Contains(mouse.point)) {
        if (!HasFocus()) {
            SetFocus(true);
        }
        const std::int32_t measure = MeasureAtViewX(mouse.point.x);
        // Shift extends an existing measure selection only; after a cell selection, or none, the
        // pressed measure becomes its own anchor.
        const bool extend = (mouse.flags & kPimShiftFlag) != 0 && m_selection.IsMeasures();
        m_selection.ExtendMeasures(extend ? m_selection.AnchorMeasure() : measure, measure, cache.measureTicks);
        m_rulerDrag = true;
        SetCapture(true);
        Invalidate();
        return true;
    }
    if (!m_rulerDrag) {
        return false;
    }
    if (mouse.kind == CPimMouseInfo::kMove) {
        m_selection.ExtendMeasures(m_selection.AnchorMeasure(), MeasureAtViewX(mouse.point.x), cache.measureTicks);
        Invalidate();
    } else if (mouse.kind == CPimMouseInfo::kLeftUp) {
        m_rulerDrag = false;
        SetCapture(false);
    }
    return true;
}

bool CPatternMatrixEdit::OnSelectionWheel(const CPimWheelInfo& wheel) {
    // The pattern may have changed since the selection was made, so it is fitted before it is
    // tested and turned into notes.
    m_selection.FitTo(CModel::GetInstance().GetWorkingPattern());
    if (!m_cache || wheel.kind != 0 || !m_selection.IsActive()) {
        return false;
    }
    const CPimPoint content = m_cache->ToContent(wheel.point);
    // Off the selection's rectangle the wheel is declined, which leaves it to the later handlers
    // in OnWheel.
    if (!m_selection.ContentRect(m_cache->grid).Contains(content)) {
        return false;
    }
    const std::int32_t step = PatternGrid::VelocityWheelStep(wheel.delta, (wheel.flags & kPimShiftFlag) != 0);
    CClipboardEdits::ChangeVelocity(CModel::GetInstance(), m_selection.ToNotes(), step);
    return true;
}

bool CPatternMatrixEdit::ApplySelectionVelocity(std::int32_t velocity) {
    m_selection.FitTo(CModel::GetInstance().GetWorkingPattern());
    // -1 is what the velocity value holds when there is no velocity to show, so it is not written
    // to notes. A true result tells Refresh that the selection took the value, which keeps the
    // current cell's note out of it.
    if (velocity == -1 || !m_selection.IsActive()) {
        return false;
    }
    CClipboardEdits::SetVelocity(CModel::GetInstance(), m_selection.ToNotes(), velocity);
    return true;
}

void CPatternMatrixEdit::DrawSelection(const CDrawInfo& drawInfo) {
    CPimGraphDrawer* drawer = m_cache ? m_cache->GetDrawer() : nullptr;
    if (!drawer || !m_selection.IsActive()) {
        return;
    }
    const CCache& cache = *m_cache;
    CPimRect rect = cache.RectToView(m_selection.ContentRect(cache.grid));
    const CPimRect& clip = cache.GetArea(ACache::kContents);
    const CPimColor colours[] = {kSelectionDark, kSelectionLight, kSelectionDark};
    // Nested frames, each one pixel inside the last. A rectangle 2 pixels wide gets one frame: the
    // shrink leaves a width of 0 and the loop stops before a frame could turn inside out.
    for (const CPimColor& colour : colours) {
        if (rect.Width() < 1 || rect.Height() < 1) {
            break;
        }
        DrawFrameClipped(*drawer, drawInfo, {rect.left, rect.top, rect.right + 1, rect.bottom + 1}, colour, &clip);
        rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
}

bool CPatternMatrixEdit::CanDoEditCommand(EEditCommand command) const {
    const bool selected = m_selection.IsActive();
    switch (command) {
    case EEditCommand::kCut:
    case EEditCommand::kCopy:
    case EEditCommand::kDuplicate:
        return selected;
    case EEditCommand::kDelete:
        // Matches the fallback in DoEditCommand: without a selection, Delete takes the current
        // cell's note, provided the cell holds exactly one.
        return selected || (m_cache && m_cache->CellHoldsOneNote());
    case EEditCommand::kPaste:
        return CClipboardEdits::CanPasteNotes(ReadDesktopClip());
    case EEditCommand::kPastePattern:
        return CClipboardEdits::CanPastePattern(ReadDesktopClip());
    case EEditCommand::kSelectAll:
        return true;
    case EEditCommand::kInsertMeasures:
        return CClipboardEdits::CanInsertMeasure(CModel::GetInstance());
    case EEditCommand::kDeleteMeasures:
        return m_selection.IsMeasures();
    case EEditCommand::kZoomIn:
    case EEditCommand::kZoomOut:
    case EEditCommand::kZoomFit:
        return m_cache != nullptr;
    }
    return false;
}

bool CPatternMatrixEdit::DoEditCommand(EEditCommand command) {
    if (!m_cache) {
        return false;
    }
    CModel& model = CModel::GetInstance();
    const std::int32_t measureTicks = std::max(1, m_cache->measureTicks);
    m_selection.FitTo(model.GetWorkingPattern());
    // Taken after FitTo, so the commands below work on the selection as it fits the present
    // pattern.
    const CNoteSelection selection = m_selection.ToNotes();
    bool done = false;
    switch (command) {
    case EEditCommand::kCopy:
        return PutOnDesktopClip(CClipboardEdits::CopyNotes(model, selection));
    case EEditCommand::kCut:
        return PutOnDesktopClip(CClipboardEdits::CutNotes(model, selection));
    case EEditCommand::kDelete:
        return m_selection.IsActive() ? CClipboardEdits::DeleteNotes(model, selection) : DeleteNoteAtCurrentCell();
    case EEditCommand::kPaste: {
        const CNotePaste paste = CClipboardEdits::PasteNotes(model, ReadDesktopClip(), PasteTick());
        ReportClipEdit(*this, paste);
        return paste.result == EClipEdit::kDone;
    }
    case EEditCommand::kPastePattern:
        done = CClipboardEdits::PastePattern(model, ReadDesktopClip()) == EClipEdit::kDone;
        // Dropped whatever the result, since places selected in the old pattern need not mean
        // anything in the pasted one.
        m_selection.Clear();
        break;
    case EEditCommand::kDuplicate: {
        CNoteSelection copy;
        const CNotePaste paste = CClipboardEdits::DuplicateNotes(model, selection, copy);
        ReportClipEdit(*this, paste);
        done = paste.result == EClipEdit::kDone;
        if (done) {
            // The selection moves onto the copy, so the next command acts on the new notes, and
            // the scroll brings them into view.
            m_selection.MoveTo(copy);
            const CPimRect rect = m_selection.ContentRect(m_cache->grid);
            ScrollTo(rect.left, rect.top, rect.right, rect.bottom, false, 0, true, false, false);
        }
        break;
    }
    case EEditCommand::kSelectAll:
        // Selecting everything makes a measure selection, so the commands that ask for measures
        // accept it too. The lower bound of 0 keeps the last index valid for a pattern without
        // measures.
        m_selection.ExtendMeasures(0, std::max(0, model.GetWorkingPattern().length - 1), measureTicks);
        done = true;
        break;
    case EEditCommand::kInsertMeasures: {
        std::int32_t row = 0;
        std::int32_t tick = 0;
        // Without a measure selection, one measure goes in at the current cell's, or at the front
        // when no cell is set: tick 400 in 192-tick measures gives measure 2. Selected measures
        // override both the place and the count.
        std::int32_t measure = CurrentCellPlace(row, tick) ? tick / measureTicks : 0;
        std::int32_t count = 1;
        if (m_selection.IsMeasures()) {
            measure = m_selection.FirstMeasure(measureTicks);
            count = m_selection.MeasureCount(measureTicks);
        }
        const EClipEdit result = CClipboardEdits::InsertMeasures(model, measure, count);
        ReportClipEdit(*this, result);
        done = result == EClipEdit::kDone;
        break;
    }
    case EEditCommand::kDeleteMeasures:
        if (!m_selection.IsMeasures()) {
            return false;
        }
        // The range has to be read before Clear drops the selection it comes from.
        done = CClipboardEdits::DeleteMeasures(model, m_selection.FirstMeasure(measureTicks),
                                               m_selection.MeasureCount(measureTicks)) == EClipEdit::kDone;
        m_selection.Clear();
        break;
    case EEditCommand::kZoomIn:
        return ZoomAtCell(EZoom::kIn);
    case EEditCommand::kZoomOut:
        return ZoomAtCell(EZoom::kOut);
    case EEditCommand::kZoomFit:
        return ZoomAtCell(EZoom::kFit);
    }
    Invalidate();
    return done;
}
