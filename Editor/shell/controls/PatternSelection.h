#pragma once

// The pattern grid's selection: a rectangle of drum rows by cells grown from an
// anchor cell with Shift, or whole measures of every row (the ruler, Select All).
// Kept in ticks, so a new tick resolution keeps what is selected.

#include "Editor/domain/song/Clips.h"
#include "Editor/shell/controls/PatternMatrixGrid.h"

#include <cstdint>

class CPatternSelection {
public:
    bool IsActive() const { return m_active; }
    bool IsMeasures() const { return m_active && m_measures; }
    void Clear() { m_active = false; }

    // The rectangle from the anchor cell to the cell of (row, tick), both taken
    // whole; a first call makes the anchor.
    void ExtendCells(std::int32_t anchorRow, std::int32_t anchorTick, std::int32_t row, std::int32_t tick,
                     std::int32_t ticksPerCell);
    bool HasCellAnchor() const { return m_active && !m_measures; }
    std::int32_t AnchorRow() const { return m_anchorRow; }
    std::int32_t AnchorTick() const { return m_anchorTick; }
    // Measures from the anchor measure to `measure`, either way round.
    void ExtendMeasures(std::int32_t anchorMeasure, std::int32_t measure, std::int32_t measureTicks);
    std::int32_t AnchorMeasure() const { return m_anchorMeasure; }
    // The same rows over other ticks (the copy a duplicate made).
    void MoveTo(const CNoteSelection& ticks);
    // Follows the pattern after a change of its extent (Undo, Redo, LENGTH, BEAT):
    // selected measures stay the same measures in the pattern's beat, and what the
    // pattern no longer has goes (FitSelectionToPattern); nothing left clears it.
    void FitTo(const CPattern& pattern);

    CNoteSelection ToNotes() const;
    std::uint32_t StartTick() const { return m_start; }
    std::int32_t FirstMeasure(std::int32_t measureTicks) const;
    std::int32_t MeasureCount(std::int32_t measureTicks) const;
    // Content coordinates; unset when nothing is selected.
    CPimRect ContentRect(const PatternGrid::CGrid& grid) const;

private:
    bool m_active = false;
    bool m_measures = false;
    std::int32_t m_firstRow = 0;
    std::int32_t m_lastRow = 0;
    std::uint32_t m_start = 0;
    std::uint32_t m_end = 0;
    std::int32_t m_anchorRow = 0;
    std::int32_t m_anchorTick = 0;
    std::int32_t m_anchorMeasure = 0;
    // The measure's ticks the measures were selected in.
    std::uint32_t m_measureTicks = 0;
};
