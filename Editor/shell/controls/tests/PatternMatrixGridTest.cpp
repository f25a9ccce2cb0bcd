/*
 * Pins the arithmetic of a drum grid without building a view: columns are spans of ticks, rows are
 * drum notes. Clicks are turned into cells and new notes, notes into cell rectangles, and those
 * rectangles then show which notes share a cell. Each test builds its own values, so none depends
 * on another.
 */
#include "Editor/shell/controls/PatternMatrixGrid.h"

#include <gtest/gtest.h>

namespace {

using PatternGrid::CGrid;

CPattern::CNote GridNote(std::uint32_t tick, std::uint8_t note) { return {tick, 10, note, 100}; }

TEST(PatternMatrixGridTest, AClickPicksTheCellOfItsColumnAndRow) {
    CGrid grid;  // r 24, w 20, h 18
    grid.lengthTicks = CPattern().GetMeasureTicks() * 2;
    CPimRect cell;
    CPattern::CNote note;
    ASSERT_TRUE(grid.CellAt({45, 185}, cell, note));
    EXPECT_EQ(cell, (CPimRect{40, 180, 60, 198}));
    // A new note starts at the cell's first tick.
    EXPECT_EQ(grid.TickAtX(cell.left), 48);
    EXPECT_EQ(note.note, 38);  // SNARE
    EXPECT_EQ(note.length, 10);
    EXPECT_EQ(note.velocity, 100);
    // Row 11 ends at 12 * 18 = 216, the first y below the grid. -1 is checked too because integer
    // division gives -1 / 18 == 0, the top row.
    EXPECT_FALSE(grid.CellAt({45, 12 * 18}, cell, note));
    EXPECT_FALSE(grid.CellAt({45, -1}, cell, note));
}

TEST(PatternMatrixGridTest, NotesOfOtherDrumsHaveNoCell) {
    const CGrid grid;
    EXPECT_EQ(grid.CellRect(GridNote(0, 60)).left, INT32_MIN + 1);
    EXPECT_EQ(PatternGrid::RowOfNote(60), -1);
    EXPECT_EQ(PatternGrid::RowOfNote(41), 0);
    EXPECT_EQ(PatternGrid::RowOfNote(36), 11);
}

TEST(PatternMatrixGridTest, TheLastPartialColumnLiesInsideTheGrid) {
    struct Case {
        std::int32_t ticksPerCell;
        std::int32_t lengthTicks;
        std::int32_t width;
        CPimRect lastKick;
    };
    const Case cases[] = {
        {24, 384, 320, {300, 198, 320, 216}},
        // 3/8 over one measure with 96 ticks per cell: 144 ticks, one and a half columns
        {96, 144, 40, {20, 198, 40, 216}},
        {96, 3 * 144, 100, {80, 198, 100, 216}},
        {32, 144, 100, {80, 198, 100, 216}},
        {96, 48, 20, {0, 198, 20, 216}},
        {24, 0, 0, {0, 198, 20, 216}},
    };
    for (const Case& c : cases) {
        CGrid grid;
        grid.ticksPerCell = c.ticksPerCell;
        grid.lengthTicks = c.lengthTicks;
        EXPECT_EQ(grid.Width(), c.width) << c.ticksPerCell << " " << c.lengthTicks;
        const CPimRect last = grid.LastCellOfRow(PatternGrid::kEndRow);
        EXPECT_EQ(last, c.lastKick) << c.ticksPerCell << " " << c.lengthTicks;
        // An empty pattern has width 0 but still answers column 0, whose right edge is 20, so the
        // bound holds only for positive lengths.
        if (c.lengthTicks > 0) {
            EXPECT_LE(last.right, grid.Width());
        }
    }
}

TEST(PatternMatrixGridTest, VelocityPictureStatesKeepTheLastForStackedCells) {
    struct Case {
        std::int32_t velocity;
        std::int32_t states;
        std::int32_t state;
    };
    // One state is kept back, so 5 states leave 4 bands of 32 velocities: 31 gives 0, 32 gives 1.
    // Velocities outside 0..127 are clamped.
    const Case cases[] = {{127, 5, 3}, {0, 5, 0}, {64, 5, 2}, {31, 5, 0}, {32, 5, 1}, {127, 2, 0}, {127, 1, 0},
                          {200, 5, 3}, {-5, 5, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(PatternGrid::VelocityToPictureState(c.velocity, c.states), c.state) << c.velocity << "/" << c.states;
    }
}

TEST(PatternMatrixGridTest, NotesInOneCellAreStacked) {
    const CGrid grid;
    const std::vector<CPimRect> cells = {grid.CellRect(GridNote(48, 38)), grid.CellRect(GridNote(0, 36)),
                                         grid.CellRect(GridNote(50, 38)), grid.CellRect(GridNote(72, 38)),
                                         grid.CellRect(GridNote(49, 38))};
    // Ticks 48, 50 and 49 share column 2 (48..71) though they are not neighbours in the list; 72
    // starts column 3.
    EXPECT_EQ(PatternGrid::SingleCells(cells), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_TRUE(PatternGrid::SingleCells({}).empty());
}

TEST(PatternMatrixGridTest, WheelStepsOfTheVelocity) {
    struct Case {
        double delta;
        bool shift;
        std::int32_t step;
    };
    // Only whole thousands of the delta count. Shift gives 10 for each; without it their number is
    // squared and keeps its sign, so 3000 gives 9. The result stops at 1000000.
    const Case cases[] = {{1000, true, 10}, {3000, false, 9}, {-3000, false, -9}, {-2000, true, -20},
                          {999, false, 0},  {1500, false, 1}, {1e12, false, 1000000}};
    for (const Case& c : cases) {
        EXPECT_EQ(PatternGrid::VelocityWheelStep(c.delta, c.shift), c.step) << c.delta << (c.shift ? " shift" : "");
    }
}

}  // namespace
