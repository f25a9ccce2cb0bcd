// The pattern editor's velocity lane: below the grid, one bar per note of the
// current row (or of every row, coloured by row), as high as its velocity.
#include "Editor/shell/controls/PatternMatrixEdit.h"

#include "Editor/domain/model/VelocityEdits.h"
#include "Editor/shell/controls/DrawingHelpers.h"
#include "Editor/shell/controls/Edits.h"
#include "Editor/shell/controls/ViewOptions.h"
#include "Editor/domain/model/ValueHelpers.h"
#include "framework/core/PimTextWriter.h"
#include "framework/values/PimBuffer.h"
#include "framework/views/DrawInfo.h"

#include <algorithm>
#include <cmath>

namespace {

using ACache = AFreeRectsControl::ACache;

// The text last published, one for all editors. PublishSelectionVelocity compares with it to find
// out whether the shown text has to be drawn again.
std::string& SelectionText() {
    static std::string text;
    return text;
}

// The lane's place in the bottom band: under the grid, as wide as the contents.
CPimRect LaneRect(const ACache& cache, std::int32_t height) {
    const CPimRect& area = cache.GetArea(ACache::kBottom);
    return {area.left, area.top, area.right, area.top + height};
}

// The bars stand on a line two pixels above the lane's bottom and reach three below its top.
std::int32_t LaneBarTop(const CPimRect& lane, std::int32_t velocity) {
    // The five pixels are the two below the line and the three above the highest bar. In a lane 41
    // pixels high the room is 36, so velocity 127 ends three pixels below the top and velocity 64
    // stands 18 pixels high. The minimum of 1 matters for LaneVelocityAt, which divides by the
    // same room.
    const std::int32_t room = std::max(1, lane.Height() - 5);
    return lane.bottom - 2 - static_cast<std::int32_t>(std::int64_t{velocity} * room / 127);
}

}  // namespace

// Twelve colours told apart on the lane's dark ground, top row first.
const CPimColor CPatternMatrixEdit::kLaneRowColors[PatternGrid::kRowCount] = {
    {0xE600, 0x5A00, 0x5A00}, {0xF000, 0x9600, 0x4600}, {0xE600, 0xD200, 0x5000}, {0xA000, 0xDC00, 0x5000},
    {0x5A00, 0xC800, 0x8200}, {0x5000, 0xC800, 0xD200}, {0x5A00, 0x9600, 0xF000}, {0x8C00, 0x7800, 0xF000},
    {0xC800, 0x6E00, 0xE600}, {0xF000, 0x7800, 0xB400}, {0xC800, 0xC800, 0xC800}, {0xFF00, 0xB400, 0x8C00},
};

const std::string& CPatternMatrixEdit::SelectionVelocityText() { return SelectionText(); }

std::int32_t CPatternMatrixEdit::LaneHeight() const {
    // A height of 0 is how drawing, mouse and wheel learn that there is no lane to handle.
    if (!m_cache || m_laneRows <= 0 || !ViewOptions::IsVelocityLaneShown()) {
        return 0;
    }
    return m_laneRows * m_cache->grid.cellHeight;
}

void CPatternMatrixEdit::UpdateLane() {
    if (!m_cache) {
        return;
    }
    AFreeRectsControl::Refresh();
    UpdateVisibleRange();
    Invalidate(nullptr);
}

void CPatternMatrixEdit::SetLaneAllRows(bool all) {
    m_laneAllRows = all;
    Invalidate(nullptr);
}

std::int32_t CPatternMatrixEdit::LaneVelocityAt(std::int32_t viewY) const {
    if (!m_cache) {
        return 1;
    }
    const CPimRect lane = LaneRect(*m_cache, LaneHeight());
    // The reverse of LaneBarTop, so both must use the same room and base line: with a room of 36,
    // a point 18 pixels above the line gives 63.5, rounded to 64.
    const std::int32_t room = std::max(1, lane.Height() - 5);
    const double velocity = std::round(static_cast<double>(lane.bottom - 2 - viewY) * 127.0 / room);
    // A drag may leave the lane above or below, so the result is held to 1 to 127; dragging down
    // never gives 0.
    return static_cast<std::int32_t>(std::clamp(velocity, 1.0, 127.0));
}

// Without a current cell on a row, m_laneRow stays as it was and the lane goes on showing the last
// row. It is called from const methods just before the row is used, so that bars and caption agree
// on it.
void CPatternMatrixEdit::FollowCellRow() const {
    if (m_cache && m_cache->HasCell() && m_cache->GetCell()->row >= 0) {
        m_laneRow = m_cache->GetCell()->row;
    }
}

// Drawing, dragging and the wheel all take their bars from here, so what is hit is what is shown.
// Each bar carries its note's index in the working pattern, which holds only until notes are
// added, removed or reordered; the list is therefore made anew for each use.
std::vector<CPatternMatrixEdit::CLaneBar> CPatternMatrixEdit::LaneBars() const {
    std::vector<CLaneBar> bars;
    if (!m_cache) {
        return bars;
    }
    const CCache& cache = *m_cache;
    FollowCellRow();
    const CPimRect lane = LaneRect(cache, LaneHeight());
    const std::vector<CPattern::CNote>& notes = CModel::GetInstance().GetWorkingPattern().notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const CPattern::CNote& note = notes[i];
        const std::int32_t row = PatternGrid::RowOfNote(note.note);
        if (row < 0 || (!m_laneAllRows && row != m_laneRow) || note.tick >= static_cast<std::uint32_t>(cache.grid.lengthTicks)) {
            continue;
        }
        const std::int32_t x = cache.ToView({cache.grid.TickX(note.tick), 0}).x;
        // A bar starting a little left of the lane is kept, so that the drag and the wheel can
        // still reach it; DrawLane drops it by its negative column.
        if (x + kLaneBarWidth < lane.left || x >= lane.right) {
            continue;
        }
        bars.push_back({i, x, row, note.velocity});
    }
    return bars;
}

void CPatternMatrixEdit::DrawLane(const CDrawInfo& drawInfo) {
    const std::int32_t height = LaneHeight();
    CPimGraphDrawer* drawer = m_cache ? m_cache->GetDrawer() : nullptr;
    if (height <= 0 || !drawer) {
        return;
    }
    const CCache& cache = *m_cache;
    const CPimRect lane = LaneRect(cache, height);
    if (lane.Width() < 1) {
        return;
    }
    DrawRectClipped(*drawer, drawInfo, lane, kLaneBackColor, &lane);
    DrawLine(*drawer, drawInfo, lane.left, lane.top, lane.right - 1, lane.top, kLineColor);
    // The guides use the bars' own height function, so a bar of velocity 64 ends exactly on the
    // guide for 64.
    for (const std::int32_t velocity : {32, 64, 96, 127}) {
        const std::int32_t y = LaneBarTop(lane, velocity);
        DrawLine(*drawer, drawInfo, lane.left, y, lane.right - 1, y, kLaneGuideColor);
    }
    // Zoomed out, many notes share a pixel: each pixel of a row is drawn once, at the
    // highest of its velocities, so a repaint costs what the lane shows.
    const std::int32_t columnWidth = cache.grid.ColumnX(1) - cache.grid.ColumnX(0);
    // One pixel less than the column keeps neighbouring bars apart. Columns of one pixel or none
    // still get a bar one pixel wide.
    const std::int32_t barWidth = std::clamp(columnWidth - 1, 1, kLaneBarWidth);
    const std::size_t rows = m_laneAllRows ? PatternGrid::kRowCount : 1;
    const auto width = static_cast<std::size_t>(lane.Width());
    // One entry for each pixel column of each drawn row, row after row; 0 means that no bar starts
    // there.
    std::vector<std::uint8_t> highest(width * rows, 0);
    std::vector<bool> selected(width * rows, false);
    const CNoteSelection selection = m_selection.IsActive() ? m_selection.ToNotes() : CNoteSelection{};
    const std::vector<CPattern::CNote>& notes = CModel::GetInstance().GetWorkingPattern().notes;
    for (const CLaneBar& bar : LaneBars()) {
        const std::int32_t column = bar.x - lane.left;
        if (column < 0 || column >= lane.Width()) {
            continue;
        }
        // With a single row shown the table has only that row, so the bar's own row number must
        // not go into the index.
        const std::size_t at = (m_laneAllRows ? static_cast<std::size_t>(bar.row) * width : 0) +
                               static_cast<std::size_t>(column);
        // Of notes with equal velocity on one pixel, the later one decides whether the bar looks
        // selected.
        if (bar.velocity >= highest[at]) {
            // Stored as at least 1, because a 0 would read as an empty pixel and the note would
            // not be drawn.
            highest[at] = static_cast<std::uint8_t>(std::max(1, bar.velocity));
            selected[at] = m_selection.IsActive() && selection.Holds(notes[bar.index]);
        }
    }
    CClipScope clip(drawer, drawInfo, lane);
    // The bars in their order, each run of one colour filled in one call.
    std::vector<CPimRect> run;
    CPimColor runColour;
    // Fills the rectangles gathered so far in the colour they were gathered for, and empties the
    // list; with nothing gathered it does nothing, as at the first bar.
    const auto flush = [&] {
        if (!run.empty()) {
            drawer->FillRects(drawInfo, run, runColour);
            run.clear();
        }
    };
    // Rows are painted from the top one down, so where bars overlap the lower row covers the
    // upper.
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            const std::size_t at = row * width + column;
            if (highest[at] == 0) {
                continue;
            }
            const std::int32_t x = lane.left + static_cast<std::int32_t>(column) + 1;
            const CPimColor colour = selected[at]      ? kLaneSelectedColor
                                     : m_laneAllRows ? kLaneRowColors[row]
                                                     : kLaneBarColor;
            // The flush has to come before runColour changes, or the bars already gathered would
            // be filled in the next bar's colour.
            if (colour != runColour) {
                flush();
                runColour = colour;
            }
            AddRectClipped(run, {x, LaneBarTop(lane, highest[at]), x + barWidth, lane.bottom - 1}, lane);
        }
    }
    // No change of colour follows the last run, so it is filled here.
    flush();
}

void CPatternMatrixEdit::DrawLaneCaption(const CDrawInfo& drawInfo) {
    const std::int32_t height = LaneHeight();
    CPimTextWriter* writer = m_cache ? m_cache->GetTextWriter() : nullptr;
    if (height <= 0 || !m_cache) {
        return;
    }
    const CPimRect& corner = m_cache->GetArea(ACache::kBottomLeft);
    const CPimRect caption{corner.left, corner.top, corner.right, corner.top + height};
    if (CPimGraphDrawer* drawer = m_cache->GetDrawer()) {
        DrawLine(*drawer, drawInfo, caption.left, caption.top, caption.right - 1, caption.top, kLineColor);
    }
    if (!writer) {
        return;
    }
    // Brings the row up to date here too, so the name is right whether the caption or the bars are
    // drawn first.
    FollowCellRow();
    const std::int32_t line = m_cache->grid.cellHeight;
    writer->Draw(drawInfo, {caption.left + 2, caption.top + 1, caption.right, caption.top + 1 + line}, "VELOCITY");
    writer->Draw(drawInfo, {caption.left + 2, caption.top + 1 + line, caption.right, caption.top + 1 + 2 * line},
                 m_laneAllRows ? "ALL ROWS" : PatternGrid::kRows[std::clamp(m_laneRow, 0, PatternGrid::kRowCount - 1)].name);
}

bool CPatternMatrixEdit::OnLaneMouse(const CPimMouseInfo& mouse) {
    if (!m_cache) {
        return false;
    }
    // A running drag takes every mouse event, wherever the pointer is. This stands before the
    // height check so that the button's release still ends the drag and the capture if the lane
    // was hidden meanwhile.
    if (m_laneDrag) {
        // The release is applied as a last move, so the bars end where the button was let go.
        if (mouse.kind == CPimMouseInfo::kMove || mouse.kind == CPimMouseInfo::kLeftUp) {
            DragLane(mouse.point);
        }
        if (mouse.kind == CPimMouseInfo::kLeftUp) {
            m_laneDrag = false;
            m_laneBefore.clear();
            SetCapture(false);
        }
        return true;
    }
    const std::int32_t height = LaneHeight();
    if (height <= 0) {
        return false;
    }
    const CPimRect lane = LaneRect(*m_cache, height);
    const CPimRect& corner = m_cache->GetArea(ACache::kBottomLeft);
    const bool down = mouse.kind == CPimMouseInfo::kLeftDown || mouse.kind == CPimMouseInfo::kLeftDoubleClick;
    // A press on the caption switches between the current row and all rows.
    if (down && CPimRect{corner.left, corner.top, corner.right, corner.top + height}.Contains(mouse.point)) {
        SetLaneAllRows(!m_laneAllRows);
        return true;
    }
    if (!lane.Contains(mouse.point)) {
        return false;
    }
    if (!down) {
        // Moves are passed on, while other events over the lane are kept from the rest of the
        // editor.
        return mouse.kind != CPimMouseInfo::kMove;
    }
    if (!HasFocus()) {
        SetFocus(true);
    }
    m_laneDrag = true;
    // Decided at the press and kept for the whole drag; letting go of Shift later changes nothing.
    m_laneSelectionOnly = (mouse.flags & kPimShiftFlag) != 0 && m_selection.IsActive();
    m_lanePress = mouse.point;
    m_laneBefore.clear();
    // Velocities are kept for all notes in pattern order, shown or not, so that DragLane can look
    // up the old value by note index.
    for (const CPattern::CNote& note : CModel::GetInstance().GetWorkingPattern().notes) {
        m_laneBefore.push_back(note.velocity);
    }
    SetCapture(true);
    // Applied at once, so a plain click already sets the bar under it.
    DragLane(mouse.point);
    return true;
}

// The line from the press to the pointer sets every bar it spans (the bar under a
// press without a sideways move follows the pointer alone); a bar the line left
// again gets its velocity back. All of one drag is one step of Undo.
void CPatternMatrixEdit::DragLane(CPimPoint viewPoint) {
    const CNoteSelection selection = m_laneSelectionOnly ? m_selection.ToNotes() : CNoteSelection{};
    const std::vector<CPattern::CNote>& notes = CModel::GetInstance().GetWorkingPattern().notes;
    const std::int32_t x0 = m_lanePress.x;
    const std::int32_t x1 = viewPoint.x;
    const std::int32_t low = std::min(x0, x1);
    const std::int32_t high = std::max(x0, x1);
    std::vector<bool> spanned(notes.size(), false);
    std::vector<CVelocityChange> changes;
    for (const CLaneBar& bar : LaneBars()) {
        if (bar.index >= notes.size() || (m_laneSelectionOnly && !selection.Holds(notes[bar.index]))) {
            continue;
        }
        // A bar is hit from its left edge to the one before the next bar could start.
        if (bar.x + kLaneBarWidth <= low || bar.x > high) {
            continue;
        }
        std::int32_t y = viewPoint.y;
        if (x1 != x0) {
            // The height is read off the line at the bar's left edge: from a press at (100, 40) to
            // a pointer at (120, 20), a bar at 110 gets t = 0.5 and y = 30. The clamp is for a bar
            // that starts left of the span but reaches into it: it takes the height at the line's
            // left end.
            const double t = std::clamp(static_cast<double>(bar.x - x0) / (x1 - x0), 0.0, 1.0);
            y = static_cast<std::int32_t>(std::lround(m_lanePress.y + t * (viewPoint.y - m_lanePress.y)));
        }
        spanned[bar.index] = true;
        changes.push_back({bar.index, LaneVelocityAt(y)});
    }
    for (std::size_t i = 0; i < notes.size() && i < m_laneBefore.size(); ++i) {
        // Only notes that differ from their value at the press are put back, which are those an
        // earlier move of this drag had changed.
        if (!spanned[i] && notes[i].velocity != m_laneBefore[i]) {
            changes.push_back({i, m_laneBefore[i]});
        }
    }
    if (CVelocityEdits::SetVelocities(CModel::GetInstance(), changes)) {
        Invalidate(nullptr);
    }
}

bool CPatternMatrixEdit::OnLaneWheel(const CPimWheelInfo& wheel) {
    const std::int32_t height = LaneHeight();
    if (!m_cache || wheel.kind != 0 || height <= 0 || !LaneRect(*m_cache, height).Contains(wheel.point)) {
        return false;
    }
    // A notch is 1000 units and parts of one are dropped: 2500 gives 2, and 900 gives 0 and
    // changes nothing. The clamp comes before the cast, so a huge delta cannot overflow the
    // integer.
    const auto notches = static_cast<std::int32_t>(std::trunc(std::clamp(wheel.delta / 1000.0, -127.0, 127.0)));
    const CLaneBar* hit = nullptr;
    // Kept in a variable because `hit` points into it after the loop.
    const std::vector<CLaneBar> bars = LaneBars();
    for (const CLaneBar& bar : bars) {
        // Where bars overlap, the one whose left edge is nearest to the pointer wins; at equal
        // distance, as for notes on one tick, the first in the pattern does.
        if (wheel.point.x >= bar.x && wheel.point.x <= bar.x + kLaneBarWidth &&
            (!hit || std::abs(bar.x - wheel.point.x) < std::abs(hit->x - wheel.point.x))) {
            hit = &bar;
        }
    }
    if (hit && notches != 0) {
        const std::int32_t step = notches * ((wheel.flags & kPimControlFlag) != 0 ? 10 : 1);
        CVelocityEdits::SetVelocities(CModel::GetInstance(), {{hit->index, hit->velocity + step}});
        Invalidate(nullptr);
    }
    // The lane takes the turn even when no bar was under the pointer.
    return true;
}

void CPatternMatrixEdit::PublishSelectionVelocity() {
    std::string text;
    // -2 means there is nothing to publish and leaves the buffer as it is, -1 stands for differing
    // velocities, and any other value is the one velocity all selected notes share.
    std::int32_t value = -2;
    if (m_selection.IsActive() && m_velocity) {
        const CNoteSelection selection = m_selection.ToNotes();
        // Both starting values lie outside the velocities, so the first selected note replaces
        // them; `high` still at -1 means the selection holds no note.
        std::int32_t low = 128;
        std::int32_t high = -1;
        for (const CPattern::CNote& note : CModel::GetInstance().GetWorkingPattern().notes) {
            if (selection.Holds(note)) {
                low = std::min<std::int32_t>(low, note.velocity);
                high = std::max<std::int32_t>(high, note.velocity);
            }
        }
        if (high >= 0) {
            value = low == high ? low : -1;
            if (low != high) {
                text = std::to_string(low) + "\u2013" + std::to_string(high);
            }
        }
    }
    // A value other than -2 is only set where m_velocity was checked, so the pointer may be used
    // here.
    if (value != -2 && m_velocity->GetInteger() != value) {
        m_seenVelocity = value;
        SetBufferValue(m_velocity, value);
        CommitBuffers();
    }
    // Compared without a selection too, so that an old range text is emptied once the selection is
    // gone.
    if (text != SelectionText()) {
        SelectionText() = text;
        CVelocityEdit::InvalidateShown();
    }
}
