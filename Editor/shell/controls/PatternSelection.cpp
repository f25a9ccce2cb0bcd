/*
 * Holds what is selected as a range of ticks, whose end is the first tick no longer selected, and
 * a range of rows, whose last row still is. ExtendCells and ExtendMeasures rebuild both from the
 * anchor, while MoveTo and FitTo change the ticks alone. ToNotes turns the state into what the
 * model's edits take, and ContentRect into pixels of the grid.
 */
#include "Editor/shell/controls/PatternSelection.h"

#include "Editor/shell/controls/FreeRectsControl.h"

#include <algorithm>

void CPatternSelection::ExtendCells(std::int32_t anchorRow, std::int32_t anchorTick, std::int32_t row,
                                    std::int32_t tick, std::int32_t ticksPerCell)
{
    const std::int32_t r = std::max(1, ticksPerCell);
    m_active = true;
    m_measures = false;
    m_anchorRow = std::clamp(anchorRow, 0, PatternGrid::kRowCount - 1);
    // Rounded down to the start of its cell: tick 50 with cells of 24 ticks gives 48.
    m_anchorTick = std::max(0, anchorTick) / r * r;
    row = std::clamp(row, 0, PatternGrid::kRowCount - 1);
    tick = std::max(0, tick) / r * r;
    m_firstRow = std::min(m_anchorRow, row);
    m_lastRow = std::max(m_anchorRow, row);
    m_start = static_cast<std::uint32_t>(std::min(m_anchorTick, tick));
    // One cell is added so that the later cell is selected whole: an anchor at 24 and a tick at
    // 72, with cells of 24, select 24 up to 96.
    m_end = static_cast<std::uint32_t>(std::max(m_anchorTick, tick)) + static_cast<std::uint32_t>(r);
}

void CPatternSelection::ExtendMeasures(std::int32_t anchorMeasure, std::int32_t measure, std::int32_t measureTicks)
{
    const auto m = static_cast<std::uint32_t>(std::max(1, measureTicks));
    m_active = true;
    m_measures = true;
    m_anchorMeasure = std::max(0, anchorMeasure);
    measure = std::max(0, measure);
    m_firstRow = 0;
    m_lastRow = PatternGrid::kRowCount - 1;
    m_start = static_cast<std::uint32_t>(std::min(m_anchorMeasure, measure)) * m;
    m_end = (static_cast<std::uint32_t>(std::max(m_anchorMeasure, measure)) + 1u) * m;
    m_measureTicks = m;
}

void CPatternSelection::FitTo(const CPattern& pattern)
{
    if (!m_active)
        return;
    const auto m = static_cast<std::uint32_t>(std::max(1, pattern.GetMeasureTicks()));
    if (m_measures && m_measureTicks > 0 && m_measureTicks != m) {
        // The measure number is kept and the ticks are worked out again: a start at 192 in
        // measures of 96 is measure 2, which starts at 144 in measures of 72.
        m_start = m_start / m_measureTicks * m;
        m_end = m_end / m_measureTicks * m;
        m_measureTicks = m;
    }
    const CNoteSelection fitted = FitSelectionToPattern(pattern, ToNotes());
    if (fitted.IsEmpty()) {
        Clear();
        return;
    }
    m_end = fitted.endTick;
}

void CPatternSelection::MoveTo(const CNoteSelection& ticks)
{
    m_start = ticks.startTick;
    m_end = ticks.endTick;
}

CNoteSelection CPatternSelection::ToNotes() const
{
    CNoteSelection selection;
    if (!m_active)
        return selection;
    selection.startTick = m_start;
    selection.endTick = m_end;
    selection.everyNote = m_measures;
    // Measures skip the loop and leave the note list empty, as everyNote already covers every row.
    for (std::int32_t row = m_firstRow; !m_measures && row <= m_lastRow; ++row)
        selection.notes.push_back(PatternGrid::kRows[row].note);
    return selection;
}

std::int32_t CPatternSelection::FirstMeasure(std::int32_t measureTicks) const
{
    return static_cast<std::int32_t>(m_start / static_cast<std::uint32_t>(std::max(1, measureTicks)));
}

std::int32_t CPatternSelection::MeasureCount(std::int32_t measureTicks) const
{
    const auto m = static_cast<std::uint32_t>(std::max(1, measureTicks));
    // Rounded up, so a partly covered measure counts: 100 ticks in measures of 96 make 2.
    return m_active ? static_cast<std::int32_t>((m_end - m_start + m - 1) / m) : 0;
}

CPimRect CPatternSelection::ContentRect(const PatternGrid::CGrid& grid) const
{
    if (!m_active || m_end <= m_start)
        return kFreeRectsUnsetRect;
    const std::int32_t left = grid.ColumnLeft(m_start);
    // The end tick itself is outside the selection; asking for its column would take in one column
    // too many.
    const std::int32_t right = grid.ColumnRight(std::int64_t{m_end} - 1);
    return {left, m_firstRow * grid.cellHeight, right, (m_lastRow + 1) * grid.cellHeight};
}
