/*
 * Converts between ticks, grid columns and pixels for the pattern grid, and works out the zooms,
 * ruler steps and velocity values drawn on it. Column positions come from ColumnX, and ColumnAtX
 * inverts it exactly, so a cell's rectangle and the hit test in CellAt agree at every zoom.
 * Products are taken in 128 bits and clamped to 32 on the way out. The conversions divide by the
 * cell size, the ticks per cell and the zoom, so these must be positive before a grid is asked for
 * positions.
 */
#include "Editor/shell/controls/PatternMatrixGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace PatternGrid {

namespace {

std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Wide products: ticks, cell widths and the zoom together pass 64 bits.
using Wide = __int128;

std::int32_t NarrowWide(Wide value) {
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
}

// Rounds towards minus infinity; `d` > 0.
Wide FloorDiv(Wide n, Wide d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

std::int64_t ColumnOfTick(std::int64_t tick, std::int32_t ticksPerCell) {
    return static_cast<std::int64_t>(FloorDiv(tick, ticksPerCell));
}

}  // namespace

std::int32_t RowOfNote(std::int32_t note) {
    // Asked for every note of the pattern at each repaint: a table of the 128 notes.
    static constexpr auto kRowOfNote = [] {
        std::array<std::int8_t, 128> rows{};
        rows.fill(-1);
        // Runs from the last row to the first, so if two rows had the same note, the lower row
        // number would win.
        for (std::int32_t row = kRowCount - 1; row >= 0; --row) {
            rows[kRows[row].note & 0x7F] = static_cast<std::int8_t>(row);
        }
        return rows;
    }();
    return note >= 0 && note < 128 ? kRowOfNote[static_cast<std::size_t>(note)] : -1;
}

std::int32_t CGrid::TickX(std::int64_t tick) const {
    return NarrowWide(FloorDiv(Wide{tick} * cellWidth * zoom, Wide{ticksPerCell} * kZoomOne));
}

std::int32_t CGrid::ColumnX(std::int64_t column) const {
    return NarrowWide(FloorDiv(Wide{column} * cellWidth * zoom, kZoomOne));
}

// Zoomed out, several columns can start on one pixel and the last of them is returned. With
// cellWidth 2 at a quarter of kZoomOne, columns 0 and 1 both start at x 0, and x 0 gives column 1.
std::int32_t CGrid::ColumnAtX(std::int32_t x) const {
    // The last column c with ColumnX(c) <= x, that is c * cellWidth * zoom < (x + 1) * kZoomOne.
    return NarrowWide(FloorDiv((Wide{x} + 1) * kZoomOne - 1, Wide{cellWidth} * zoom));
}

std::int32_t CGrid::ColumnLeft(std::int64_t tick) const { return ColumnX(ColumnOfTick(tick, ticksPerCell)); }

std::int32_t CGrid::ColumnRight(std::int64_t tick) const { return ColumnX(ColumnOfTick(tick, ticksPerCell) + 1); }

std::int32_t CGrid::TickAtX(std::int32_t x) const {
    return NarrowWide(FloorDiv(Wide{x} * ticksPerCell * kZoomOne, Wide{cellWidth} * zoom));
}

// Goes through the column instead of rounding TickAtX down, which can land one cell too early.
// With cells 1.5 pixels wide, column 1 starts at x 1, where TickAtX gives only two thirds of a
// cell.
std::int32_t CGrid::CellTickAtX(std::int32_t x) const {
    return NarrowWide(Wide{ColumnAtX(x)} * ticksPerCell);
}

std::int32_t CGrid::Width() const {
    if (lengthTicks <= 0) {
        return 0;
    }
    // A started cell counts in full: 385 ticks at 24 per cell make 17 columns.
    const std::int64_t columns = (std::int64_t{lengthTicks} + ticksPerCell - 1) / ticksPerCell;
    return ColumnX(columns);
}

CPimRect CGrid::CellRect(const CPattern::CNote& note) const {
    const std::int32_t row = RowOfNote(note.note);
    if (row < 0) {
        // An empty rectangle far outside the grid. Notes without a row share it, so they compare
        // equal in SingleCells.
        return {INT32_MIN + 1, INT32_MIN + 1, INT32_MIN + 1, INT32_MIN + 1};
    }
    // At least a pixel wide: zoomed out, the cells that share a pixel share its rectangle.
    const std::int32_t left = ColumnLeft(note.tick);
    const std::int32_t right = std::max(ColumnRight(note.tick), left == INT32_MAX ? left : left + 1);
    return {left, row * cellHeight, right, (row + 1) * cellHeight};
}

bool CGrid::CellAt(CPimPoint point, CPimRect& cell, CPattern::CNote& note) const {
    // Division truncates towards zero, so without this check a y just above the grid would fall in
    // row 0.
    if (point.y < 0 || point.x < 0) {
        return false;
    }
    const std::int32_t row = point.y / cellHeight;
    if (row >= kRowCount) {
        return false;
    }
    note = {};
    note.tick = static_cast<std::uint32_t>(CellTickAtX(point.x));
    note.note = kRows[row].note;
    note.velocity = 100;
    note.length = 10;
    cell = CellRect(note);
    return true;
}

CPimRect CGrid::LastCellOfRow(std::int32_t row) const {
    CPattern::CNote note;
    // The end tick itself belongs to the next column: with 384 ticks at 24 per cell, tick 383
    // gives column 15 and tick 384 would give 16.
    note.tick = static_cast<std::uint32_t>(std::max(0, lengthTicks - 1));
    note.note = kRows[row].note;
    return CellRect(note);
}

namespace {

constexpr std::int32_t kLowestZoomStep = -24;
constexpr std::int32_t kHighestZoomStep = 12;

// kZoomOne x 2^(step / 2), rounded.
std::int64_t ZoomOfStep(std::int32_t step) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(kZoomOne) * std::pow(2.0, step / 2.0)));
}

}  // namespace

// Steps lie a factor of the square root of 2 apart. A zoom between steps, such as one left by
// FitZoom, goes to the next step in the direction asked, but one within about 1.5 percent is
// passed over: zooming in from 1.40 gives 2.0, not 1.414.
std::int64_t ZoomStep(std::int64_t zoom, bool in) {
    if (in) {
        for (std::int32_t step = kLowestZoomStep; step <= kHighestZoomStep; ++step) {
            // Past the zoom by more than rounding, so a step always moves.
            if (ZoomOfStep(step) * 64 > zoom * 65) {
                return ZoomOfStep(step);
            }
        }
        return ZoomOfStep(kHighestZoomStep);
    }
    for (std::int32_t step = kHighestZoomStep; step >= kLowestZoomStep; --step) {
        if (ZoomOfStep(step) * 65 < zoom * 64) {
            return ZoomOfStep(step);
        }
    }
    return ZoomOfStep(kLowestZoomStep);
}

std::int64_t FitZoom(const CGrid& grid, std::int32_t viewWidth) {
    if (grid.lengthTicks <= 0 || viewWidth <= 1) {
        return kZoomOne;
    }
    // The pattern's end line inside the view: the width less one pixel.
    const Wide fit = Wide{viewWidth - 1} * grid.ticksPerCell * kZoomOne / (Wide{grid.lengthTicks} * grid.cellWidth);
    return static_cast<std::int64_t>(std::clamp<Wide>(fit, 1, ZoomOfStep(kHighestZoomStep)));
}

// A short pattern would fit only when enlarged, so the limit stays at kZoomOne or below.
std::int64_t SmallestZoom(const CGrid& grid, std::int32_t viewWidth) {
    return std::min(FitZoom(grid, viewWidth), kZoomOne);
}

std::int64_t LargestZoom(const CGrid& grid) {
    constexpr std::int64_t kSixtyFourthTicks = CPattern::TicksPerWhole / 64;
    // At this zoom a sixty-fourth is as wide as a cell is at kZoomOne: cells of a sixteenth allow
    // four times kZoomOne.
    return std::max<std::int64_t>(kZoomOne, std::int64_t{grid.ticksPerCell} * kZoomOne / kSixtyFourthTicks);
}

std::int64_t RulerLabelStep(const CGrid& grid, std::int32_t measureTicks, std::int32_t beatTicks, bool beatLabels,
                            std::int32_t labelWidth) {
    const std::int64_t measure = std::max(1, measureTicks);
    const auto wideEnough = [&](std::int64_t ticks) {
        return std::int64_t{grid.TickX(ticks)} - grid.TickX(0) >= labelWidth;
    };
    if (beatLabels && wideEnough(std::max(1, beatTicks))) {
        return std::max(1, beatTicks);
    }
    // 1, 2, 5, 10, 20, 50 ... measures; a pattern has at most 999.
    for (std::int64_t scale = 1; scale <= 100000; scale *= 10) {
        // With measures 20 pixels wide and labels of 60, one and two measures are too narrow, so
        // every fifth is labelled.
        for (const std::int64_t factor : {1, 2, 5}) {
            if (wideEnough(measure * scale * factor)) {
                return measure * scale * factor;
            }
        }
    }
    return measure * 1000000;
}

std::int32_t VelocityToPictureState(std::int32_t velocity, std::int32_t states) {
    if (states < 2) {
        return 0;
    }
    const std::int64_t state = std::int64_t{states - 1} * velocity / 127;
    // The last state is never returned: with 5 states, velocity 127 computes 4 and is held to 3.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(state, 0, states - 2));
}

std::int32_t VelocityWheelStep(double delta, bool shift) {
    // Whole notches only, held to a range where the square stays small.
    const double notches = std::trunc(std::clamp(delta / 1000.0, -1000.0, 1000.0));
    const auto n = static_cast<std::int32_t>(notches);
    // The square speeds up fast turns and keeps the sign: three notches give 9, two back give -4.
    // With Shift, three give 30.
    return shift ? 10 * n : (n < 0 ? -n * n : n * n);
}

std::vector<bool> SingleCells(const std::vector<CPimRect>& cells) {
    std::vector<bool> single(cells.size(), true);
    // Sorted copies keep the comparisons on contiguous memory.
    struct CKeyed {
        CPimRect rect;
        std::size_t index;
    };
    std::vector<CKeyed> keyed;
    keyed.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        keyed.push_back({cells[i], i});
    }
    const auto key = [](const CPimRect& r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); };
    std::sort(keyed.begin(), keyed.end(),
              [&key](const CKeyed& a, const CKeyed& b) { return key(a.rect) < key(b.rect); });
    // Sorting made equal rectangles neighbours, so comparing adjacent pairs marks every member of
    // a group, and the kept index puts the result in input order.
    for (std::size_t i = 1; i < keyed.size(); ++i) {
        if (keyed[i].rect == keyed[i - 1].rect) {
            single[keyed[i].index] = false;
            single[keyed[i - 1].index] = false;
        }
    }
    return single;
}

}  // namespace PatternGrid
