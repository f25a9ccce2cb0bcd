#include "Editor/shell/controls/PatternMatrixGrid.h"

#include <algorithm>
#include <tuple>

namespace PatternGrid {

namespace {

std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

std::int32_t RowOfNote(std::int32_t note) {
    for (std::int32_t row = 0; row < kRowCount; ++row) {
        if (kRows[row].note == note) {
            return row;
        }
    }
    return -1;
}

std::int32_t CGrid::ColumnLeft(std::int64_t tick) const {
    return Narrow(tick * cellWidth / ticksPerCell / cellWidth * cellWidth);
}

std::int32_t CGrid::TickAtX(std::int32_t x) const { return Narrow(std::int64_t{x} * ticksPerCell / cellWidth); }

std::int32_t CGrid::Width() const {
    if (lengthTicks <= 0) {
        return 0;
    }
    const std::int64_t columns = (std::int64_t{lengthTicks} + ticksPerCell - 1) / ticksPerCell;
    return Narrow(columns * cellWidth);
}

CPimRect CGrid::CellRect(const CPattern::CNote& note) const {
    const std::int32_t row = RowOfNote(note.note);
    if (row < 0) {
        return {INT32_MIN + 1, INT32_MIN + 1, INT32_MIN + 1, INT32_MIN + 1};
    }
    const std::int32_t left = ColumnLeft(note.tick);
    return {left, row * cellHeight, Narrow(std::int64_t{left} + cellWidth), (row + 1) * cellHeight};
}

bool CGrid::CellAt(CPimPoint point, CPimRect& cell, CPattern::CNote& note) const {
    if (point.y < 0 || point.x < 0) {
        return false;
    }
    const std::int32_t row = point.y / cellHeight;
    if (row >= kRowCount) {
        return false;
    }
    note = {};
    note.tick = static_cast<std::uint32_t>(TickAtX(point.x));
    note.note = kRows[row].note;
    note.velocity = 100;
    note.length = 10;
    cell = CellRect(note);
    return true;
}

CPimRect CGrid::LastCellOfRow(std::int32_t row) const {
    CPattern::CNote note;
    note.tick = static_cast<std::uint32_t>(std::max(0, lengthTicks - 1));
    note.note = kRows[row].note;
    return CellRect(note);
}

std::int32_t VelocityToPictureState(std::int32_t velocity, std::int32_t states) {
    if (states < 2) {
        return 0;
    }
    const std::int64_t state = std::int64_t{states - 1} * velocity / 127;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(state, 0, states - 2));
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
    for (std::size_t i = 1; i < keyed.size(); ++i) {
        if (keyed[i].rect == keyed[i - 1].rect) {
            single[keyed[i].index] = false;
            single[keyed[i - 1].index] = false;
        }
    }
    return single;
}

}  // namespace PatternGrid
