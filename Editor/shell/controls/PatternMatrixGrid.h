#pragma once

// The grid of the pattern matrix editor: twelve drum rows, one column per step
// of the tick resolution, and what a note's cell is.

#include "Editor/domain/song/Pattern.h"
#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <vector>

namespace PatternGrid {

struct CRow {
    std::uint8_t note;
    const char* name;
};
inline constexpr std::int32_t kRowCount = 12;
// Top to bottom.
inline constexpr CRow kRows[kRowCount] = {
    {41, "TOM4"},        {45, "TOM3"},          {48, "TOM2"},          {50, "TOM1"},
    {56, "COWBELL"},     {31, "CROSS STICK"},   {51, "RIDE CYMBAL"},   {49, "CRASH CYMBAL"},
    {46, "OPEN HIHAT"},  {42, "CLOSED HIHAT"},  {38, "SNARE"},         {36, "KICK"},
};
inline constexpr std::int32_t kHomeRow = 4;  // COWBELL
inline constexpr std::int32_t kEndRow = 11;  // KICK

// The row of a drum note; -1 for a note the grid does not show.
std::int32_t RowOfNote(std::int32_t note);

// Cell width, cell height and ticks per cell are script values kept above 0.
struct CGrid {
    std::int32_t cellWidth = 20;
    std::int32_t cellHeight = 18;
    std::int32_t ticksPerCell = 24;
    std::int32_t lengthTicks = 0;  // measure ticks x measures

    std::int32_t ColumnLeft(std::int64_t tick) const;
    std::int32_t TickAtX(std::int32_t x) const;
    // A column for every started step, so the last partial column can be reached.
    std::int32_t Width() const;
    std::int32_t Height() const { return kRowCount * cellHeight; }
    // The note's cell; unset for a note without a row.
    CPimRect CellRect(const CPattern::CNote& note) const;
    // The cell at a content point; false outside the rows.
    bool CellAt(CPimPoint point, CPimRect& cell, CPattern::CNote& note) const;
    CPimRect LastCellOfRow(std::int32_t row) const;
};

// Velocity levels of a note picture of `states` states; the last state marks a
// cell of several notes and is never a level.
std::int32_t VelocityToPictureState(std::int32_t velocity, std::int32_t states);

// The velocity change of a wheel turn over the current note: 10 a notch with
// Shift, else the square of the notches (faster turns go further), with their sign.
std::int32_t VelocityWheelStep(double delta, bool shift);

// For each cell, whether it is the only one with its rectangle (sorting, not a
// pairwise check: a pattern may hold thousands of notes).
std::vector<bool> SingleCells(const std::vector<CPimRect>& cells);

}  // namespace PatternGrid
