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

// The zoom is a factor of the width GRID gives (a cell `cellWidth` pixels wide), in
// 1/65536ths: 1 (kZoomOne) is the grid as GRID alone draws it.
inline constexpr std::int64_t kZoomOne = std::int64_t{1} << 16;

// Cell width, cell height and ticks per cell are script values kept above 0.
struct CGrid {
    std::int32_t cellWidth = 20;
    std::int32_t cellHeight = 18;
    std::int32_t ticksPerCell = 24;
    std::int32_t lengthTicks = 0;  // measure ticks x measures
    std::int64_t zoom = kZoomOne;

    // The content x of a tick (rounded down); of a column's left edge. Columns may be
    // narrower than a pixel when zoomed out, and then several share one x.
    std::int32_t TickX(std::int64_t tick) const;
    std::int32_t ColumnX(std::int64_t column) const;
    // The column whose pixels hold x: the last column starting at or before it.
    std::int32_t ColumnAtX(std::int32_t x) const;
    std::int32_t ColumnLeft(std::int64_t tick) const;
    // The left edge of the column after the tick's.
    std::int32_t ColumnRight(std::int64_t tick) const;
    // The tick at x, between columns too.
    std::int32_t TickAtX(std::int32_t x) const;
    // The first tick of the column at x.
    std::int32_t CellTickAtX(std::int32_t x) const;
    // A column for every started step, so the last partial column can be reached.
    std::int32_t Width() const;
    std::int32_t Height() const { return kRowCount * cellHeight; }
    // The note's cell; unset for a note without a row.
    CPimRect CellRect(const CPattern::CNote& note) const;
    // The cell at a content point; false outside the rows.
    bool CellAt(CPimPoint point, CPimRect& cell, CPattern::CNote& note) const;
    CPimRect LastCellOfRow(std::int32_t row) const;
};

// The zoom steps: a factor of the square root of 2 each, from 1/4096 to 64.
std::int64_t ZoomStep(std::int64_t zoom, bool in);
// The zoom limits for a pattern `lengthTicks` long in a view `viewWidth` wide: at
// the least the whole pattern in view (or GRID's own width, when that is smaller),
// at the most a 1/64 step as wide as a cell is at zoom 1.
std::int64_t FitZoom(const CGrid& grid, std::int32_t viewWidth);
std::int64_t SmallestZoom(const CGrid& grid, std::int32_t viewWidth);
std::int64_t LargestZoom(const CGrid& grid);

// The step of the ruler's labels in ticks: the smallest of beats, measures or a
// run of 2, 5 or 10 times as many measures whose labels, each `labelWidth` pixels
// wide, do not meet. `beatLabels` when beats are labelled at all.
std::int64_t RulerLabelStep(const CGrid& grid, std::int32_t measureTicks, std::int32_t beatTicks, bool beatLabels,
                            std::int32_t labelWidth);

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
