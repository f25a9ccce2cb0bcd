/*
 * Exercises the list control as a script creates it: a list with its text writers and row values
 * is built, opened in a root panel and then driven by keys, mouse, wheel and timer ticks. Its
 * state is read back mainly from the ls.r values, which the test writes too. Calls go straight to
 * the list where the return value matters, and through the client of main where capture or repeats
 * matter. Row values and Select take half-open ranges, while GetLastSelectedRow names a row inside
 * the selection. The list must be built before its rows are set, since the script creates those
 * values.
 */
#include "ViewsFixture.h"

#include "BlockTextPainter.h"

#include "framework/core/PimTextWriter.h"
#include "framework/views/PimListControl.h"

#include "platform/fakes/PaintSurface.h"

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// The frame client takes this platform key code, while OnKey of the list takes kPimKeyDown; the
// two are not interchangeable.
constexpr std::int32_t kVkDown = 40;

// Six row values (rows 0..9 by default, 4 visible) and the writers a list needs;
// each writer has its own background so a picture tells them apart.
const char* const kListResources = R"(
<structType><type>rows</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>first</name><default>0</default></value>
  <value><type>int1x7</type><name>last</name><default>10</default></value>
  <value><type>int1x7</type><name>current</name><default>0</default></value>
  <value><type>int1x7</type><name>firstVisible</name><default>0</default></value>
  <value><type>int1x7</type><name>lastVisible</name><default>4</default></value>
  <value><type>int1x7</type><name>activate</name><default>0</default></value>
</structType>
<structType><type>listRoot</type><name>$name</name><address>$address</address>
  <struct><type>rows</type><name>r</name><address>00 00</address></struct>
</structType>
<struct><type>listRoot</type><name>ls</name><address>20 00 00 00</address></struct>
<textWriter><name>plain</name><fontHeight>2</fontHeight><fontColor>0,0,0</fontColor><backgroundColor>65280,65280,65280</backgroundColor></textWriter>
<textWriter><name>head</name><fontHeight>2</fontHeight><fontColor>0,0,0</fontColor><backgroundColor>32768,32768,32768</backgroundColor></textWriter>
<textWriter><name>cur</name><fontHeight>2</fontHeight><fontColor>65280,65280,65280</fontColor><backgroundColor>0,0,65280</backgroundColor></textWriter>
<textWriter><name>sel</name><fontHeight>2</fontHeight><fontColor>0,0,0</fontColor><backgroundColor>0,65280,0</backgroundColor></textWriter>
<textWriter><name>icur</name><fontHeight>2</fontHeight><fontColor>0,0,0</fontColor><backgroundColor>65280,0,0</backgroundColor></textWriter>
<textWriter><name>isel</name><fontHeight>2</fontHeight><fontColor>0,0,0</fontColor><backgroundColor>65280,65280,0</backgroundColor></textWriter>
)";

const char* const kWriterRefs =
    "<textWriterRef>plain</textWriterRef><headerWriterRef>head</headerWriterRef>"
    "<currentWriterRef>cur</currentWriterRef><selectWriterRef>sel</selectWriterRef>"
    "<inactiveCurrentWriterRef>icur</inactiveCurrentWriterRef><inactiveSelectWriterRef>isel</inactiveSelectWriterRef>";

// The activate reference is left out on purpose: these five are required, that one is optional,
// and some tests build a list without it.
const char* const kRowRefs =
    "<firstRowValueRef>ls.r.first</firstRowValueRef><lastRowValueRef>ls.r.last</lastRowValueRef>"
    "<currentRowValueRef>ls.r.current</currentRowValueRef><firstVisibleRowValueRef>ls.r.firstVisible</firstVisibleRowValueRef>"
    "<lastVisibleRowValueRef>ls.r.lastVisible</lastVisibleRowValueRef>";

// A list at (10, 10) in the root panel "main".
std::string ListScript(const std::string& attributes, const std::string& type = "listControl",
                       const std::string& size = "100,100") {
    return CViewsFixture::FixtureScript(std::string(kListResources) +
                                        "<panelType><type>listPanel</type><name>main</name><size>200,200</size>"
                                        "<control><type>" + type + "</type><name>list</name><position>10,10</position>"
                                        "<size>" + size + "</size>" + attributes + "</control></panelType>"
                                        "<panel><type>listPanel</type></panel>");
}

// The extra attributes come last, so a tag given twice is read again after the standard one. That
// is how a test puts a row height of 0 behind the 20.
std::string Standard(const std::string& more = "") {
    return std::string(kWriterRefs) + kRowRefs + "<activateValueRef>ls.r.activate</activateValueRef>" +
           "<rowHeight>20</rowHeight>" + more;
}

// Builds the event for a direct call to OnMouse, which tells whether the list took it; the frame
// client is bypassed.
CPimMouseInfo Mouse(std::int32_t kind, CPimPoint point, std::uint32_t flags = 0) {
    CPimMouseInfo mouse;
    mouse.kind = kind;
    mouse.point = point;
    mouse.flags = flags;
    return mouse;
}

// The centre of row `row` when the first visible row is `firstVisible` (rows
// are 20 high below a 20-high header, the list at y 10).
struct CRowPoint {
    std::int32_t x, y;
    // Two conversions let one helper serve Mouse(), which takes a CPimPoint, as well as callers
    // that need a Platform::Point.
    operator CPimPoint() const { return {x, y}; }
    operator Platform::Point() const { return {x, y}; }
};
CRowPoint RowPoint(std::int32_t row, std::int32_t firstVisible = 0) {
    // The + 1 skips the header. Row 6 with first visible row 4 gives 10 + 20 * 3 + 10 = 80, the
    // middle of 70..90.
    return {50, 10 + 20 * (row - firstVisible + 1) + 10};
}

class ListControlTest : public CViewsFixture {
protected:
    void SetUp() override {
        // Both types must be known to the factory before a script names them. The second passes
        // true to the constructor, which gives a list that keeps no selection.
        factory.Add("protoListControl", &PimNewControl<CPimProtoListControl>);
        factory.Add("offListControl", [] { return std::unique_ptr<CPimControl>(new CPimListControl(true)); });
    }

    // The managers take the resource factory with them when they go.
    bool BuildScript(const std::string& script) {
        // Needed before each build, also after DestroyManagers in the tests that build several
        // lists in a loop.
        PimGetFramework().SetResourceFactory(std::make_unique<CResourceFactory>());
        return Build(script);
    }

    // Returns null after recording a failure, because the fatal ASSERT macros cannot be used in a
    // function that returns a value. Callers check the pointer with ASSERT_NE before they use it.
    CPimListControl* BuildList(const std::string& attributes = Standard(), const std::string& type = "listControl",
                               const std::string& size = "100,100") {
        if (!BuildScript(ListScript(attributes, type, size))) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        if (!Views().OpenRootPanel("main")) {
            ADD_FAILURE() << "main does not open";
            return nullptr;
        }
        return Find<CPimListControl>("main.list");
    }

    // The end is exclusive: 0 and 10 give rows 0..9, 0 and 0 give no row at all. The lastVisible
    // value is not written here, so after this call it may disagree with firstVisible. The
    // selection is not reset either.
    void SetRows(std::int32_t current, std::int32_t firstVisible, std::int32_t first = 0, std::int32_t last = 10) {
        Buffers().SetValue(Value("ls.r.first"), first);
        Buffers().SetValue(Value("ls.r.last"), last);
        Buffers().SetValue(Value("ls.r.current"), current);
        Buffers().SetValue(Value("ls.r.firstVisible"), firstVisible);
        PimCommitChanges();
    }
    std::int32_t Current() { return Value("ls.r.current").GetInteger(); }
    std::int32_t FirstVisible() { return Value("ls.r.firstVisible").GetInteger(); }

    void Key(std::int32_t code, std::uint32_t flags = 0, std::int32_t kind = CPimKeyInfo::kDown) {
        CPimKeyInfo key;
        key.kind = kind;
        key.code = code;
        key.flags = flags;
        // Goes to the list directly, so neither the focus nor the key translation of the frame
        // plays a part. The result is kept for tests that check whether the key was taken.
        m_keyHandled = m_list->OnKey(key);
    }
    // Runs one timer tick of the panel. A test in which time has to pass advances the clock itself
    // beforehand.
    void Tick() { Client("main").OnFrameTimer(); }

    CBlockTextPainter painter;
    // Declared after the painter it refers to: members are destroyed in reverse order, so the
    // scope ends while the painter still exists.
    Platform::CTextPainterScope painterScope{painter};
    CPimListControl* m_list = nullptr;
    bool m_keyHandled = false;
};

TEST_F(ListControlTest, GeometryFollowsTheRowHeight) {
    m_list = BuildList(Standard("<columnWidths>30,20</columnWidths>"));
    ASSERT_NE(m_list, nullptr);
    EXPECT_EQ(m_list->GetVisibleRowCount(), 4) << "100 px with rows of 20: the header and 4 rows";
    // Two widths make three columns: the last one takes what is left, 100 - 30 - 20 = 50.
    EXPECT_EQ(m_list->GetColumnWidths(), (std::vector<std::int32_t>{30, 20, 50}));
    SetRows(0, 2);
    // First visible row 2 plus 4 visible rows is 6, one past the last shown row 5.
    EXPECT_EQ(m_list->GetLastVisibleRow(), 6);
    EXPECT_EQ(Value("ls.r.lastVisible").GetInteger(), 4) << "read from the first visible row, not from its value";
    EXPECT_EQ(m_list->GetCellRect(2, 0), (CPimRect{10, 30, 40, 50})) << "the first visible row lies under the header";
    // Worked out from the list's corner: x is 10 + 30 = 40, and y is 10 + 20 for the header + 20
    // for row 2 = 50. Column -1 below stands for the whole row, all 100 px wide.
    EXPECT_EQ(m_list->GetCellRect(3, 1), (CPimRect{40, 50, 60, 70}));
    EXPECT_EQ(m_list->GetCellRect(3, -1), (CPimRect{10, 50, 110, 70}));
    EXPECT_EQ(m_list->PointToRow({20, 15}), 1) << "the header row is first visible - 1";
    EXPECT_EQ(m_list->PointToRow({20, 30}), 2);
    // (109 - 30) / 20 is 3 whole rows below the header, so the last pixel line of the list still
    // belongs to row 2 + 3 = 5.
    EXPECT_EQ(m_list->PointToRow({20, 109}), 5);

    // Drops what was recorded earlier, so that the counts below cover this one paint.
    painter.drawn.clear();
    Platform::CPaintSurface surface(200, 200);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 200, 200}});
    ASSERT_GE(painter.drawn.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(painter.drawn[c].text, "") << "without header texts the header cells are empty";
    }
    EXPECT_EQ(painter.drawn[0].clip, (Platform::Rect{10, 10, 38, 29})) << "2 px narrower, 1 px lower";
    // Empty cells go through the text painter too: 3 header cells and 12 row cells make 15 calls.
    EXPECT_EQ(painter.drawn.size(), 3u + 4 * 3) << "4 rows of 3 cells";
}

TEST_F(ListControlTest, KeysMoveTheCurrentRowAndScroll) {
    // The window holds 4 rows. End therefore puts the first visible row at 10 - 4 = 6, and a page
    // moves by 3, which keeps one row of the old window in view: page down from row 3 leads to row
    // 6 with row 3 on top.
    struct Case {
        std::int32_t current, firstVisible, code;
        std::uint32_t flags;
        std::int32_t wantCurrent, wantFirstVisible;
    } const cases[] = {
        {3, 0, kPimKeyDown, 0, 4, 1},      // past the window: it follows
        {4, 1, kPimKeyEnd, 0, 9, 6},
        {9, 6, kPimKeyPageUp, 0, 6, 6},    // first to the top of the window
        {6, 6, kPimKeyPageUp, 0, 3, 3},    // then a page up
        {3, 3, kPimKeyHome, 0, 0, 0},
        {0, 0, kPimKeyUp, 0, 0, 0},        // not before the first row
        {9, 6, kPimKeyDown, 0, 9, 6},      // not past the last
        {0, 0, kPimKeyPageDown, 0, 3, 0},  // to the last shown row
        {3, 0, kPimKeyPageDown, 0, 6, 3},  // then a page down
        {8, 6, kPimKeyPageDown, 0, 9, 6},  // at most the last row
        {2, 0, kPimKeyUp, kPimShiftFlag, 1, 0},  // nothing selected: a plain move
        {2, 0, kPimKeyDown, kPimControlFlag, 3, 0},
    };
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    for (const Case& c : cases) {
        SetRows(c.current, c.firstVisible);
        // An empty range that also clears the other rows leaves nothing selected. Without it the
        // row chosen in the previous case would stay selected, and the Shift and Ctrl cases would
        // work from that selection instead of the current row.
        m_list->Select(0, 0, true, true);
        Key(c.code, c.flags);
        EXPECT_TRUE(m_keyHandled);
        EXPECT_EQ(Current(), c.wantCurrent) << "key " << c.code << " from " << c.current;
        EXPECT_EQ(FirstVisible(), c.wantFirstVisible) << "key " << c.code << " from " << c.current;
        EXPECT_EQ(Value("ls.r.lastVisible").GetInteger(), c.wantFirstVisible + 4);
        // Releases the key so that no case leaves a held key behind for the next.
        Key(c.code, 0, CPimKeyInfo::kUp);
    }
    // The list does not use the left key and must report it as not handled, as it must the release
    // of a letter.
    Key(kPimKeyLeft);
    EXPECT_FALSE(m_keyHandled);
    Key('A', 0, CPimKeyInfo::kUp);
    EXPECT_FALSE(m_keyHandled);
}

TEST_F(ListControlTest, ShiftKeysExtendTheSelectionAndCtrlKeysMoveIt) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    SetRows(2, 0);
    Key(kPimKeyDown);  // selects 3
    Key(kPimKeyDown, kPimShiftFlag);
    Key(kPimKeyDown, kPimShiftFlag);
    EXPECT_EQ(m_list->GetFirstSelectedRow(), 3);
    EXPECT_EQ(m_list->GetLastSelectedRow(), 5);
    EXPECT_EQ(Current(), 5);
    // Does not take back the last Shift+Down: rows 3..5 become 2..5, and the current row jumps
    // from 5 to the new top.
    Key(kPimKeyUp, kPimShiftFlag);
    EXPECT_EQ(m_list->GetFirstSelectedRow(), 2) << "Shift+Up grows the selection at its top";
    EXPECT_EQ(Current(), 2);
    // Counts from the edge of the selection, not from the current row: 5 + 1 = 6, where row 2
    // would have led to 3. The selection is then replaced by that one row.
    Key(kPimKeyDown, kPimControlFlag);
    EXPECT_EQ(Current(), 6) << "Ctrl+Down goes below the selection";
    EXPECT_EQ(m_list->GetFirstSelectedRow(), 6);
    EXPECT_EQ(m_list->GetLastSelectedRow(), 6);
}

// Shift and Ctrl extend or move a selection; without one, the arrow keys move as the
// plain keys do, from the current row.
TEST_F(ListControlTest, ShiftAndCtrlArrowsWithoutASelectionMoveAsPlainKeys) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    const struct {
        std::int32_t code;
        std::uint32_t flags;
        std::int32_t current;
    } cases[] = {
        {kPimKeyDown, kPimShiftFlag, 6},
        {kPimKeyUp, kPimShiftFlag, 4},
        {kPimKeyDown, kPimControlFlag, 6},
        {kPimKeyUp, kPimControlFlag, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.code << " flags " << c.flags);
        // Rows 3..6 are shown, so a step from 5 to 4 or 6 stays inside the window and no scrolling
        // takes part.
        SetRows(5, 3);
        m_list->Select(0, 0, true, true);
        ASSERT_EQ(m_list->GetFirstSelectedRow(), -1) << "nothing selected";
        Key(c.code, c.flags);
        EXPECT_EQ(Current(), c.current);
        // The row left behind is not taken along: Shift+Down from row 5 selects 6 alone, not 5 and
        // 6.
        EXPECT_EQ(m_list->GetFirstSelectedRow(), c.current);
        EXPECT_EQ(m_list->GetLastSelectedRow(), c.current);
    }
}

TEST_F(ListControlTest, PressesSelectAndMoveTheCurrentRow) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    // Leaves the fourth place of the window empty, so RowPoint(3) lies inside the list but on no
    // row. A refused press must not take the focus either.
    SetRows(0, 0, 0, 3);  // rows 0..2 in a window of 4
    EXPECT_FALSE(m_list->OnMouse(Mouse(CPimMouseInfo::kLeftDown, {50, 15}))) << "the header";
    EXPECT_FALSE(m_list->OnMouse(Mouse(CPimMouseInfo::kLeftDown, RowPoint(3)))) << "below the last row";
    EXPECT_FALSE(m_list->HasFocus());

    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, RowPoint(1), 0);
    EXPECT_TRUE(m_list->HasFocus());
    EXPECT_TRUE(m_list->HasCapture());
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, RowPoint(1), 0);
    EXPECT_FALSE(m_list->HasCapture());
    EXPECT_EQ(Current(), 1);
    EXPECT_TRUE(m_list->IsSelected(1));

    // Writes the values only; row 1 stays selected from the press before and is what the Shift
    // press extends.
    SetRows(1, 0);  // rows 0..9 again
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, RowPoint(3), kPimShiftFlag);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, RowPoint(3), kPimShiftFlag);
    EXPECT_EQ(m_list->GetFirstSelectedRow(), 1) << "Shift extends from the selection";
    EXPECT_EQ(m_list->GetLastSelectedRow(), 3);
    EXPECT_EQ(Current(), 3);

    // Rows 1..3 are selected and 3 is current, so taking out row 2 splits the selection into two
    // single rows.
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, RowPoint(2), kPimControlFlag);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, RowPoint(2), kPimControlFlag);
    EXPECT_FALSE(m_list->IsSelected(2)) << "Ctrl on a selected row that is not current deselects it";
    EXPECT_TRUE(m_list->IsSelected(1));
    EXPECT_TRUE(m_list->IsSelected(3));
    EXPECT_EQ(Current(), 3) << "and keeps the current row";

    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, RowPoint(0), kPimControlFlag);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, RowPoint(0), kPimControlFlag);
    EXPECT_TRUE(m_list->IsSelected(0)) << "Ctrl on an unselected row adds it";
    EXPECT_EQ(Current(), 0);
    // The plain list does not handle a double click or a right press, even on a valid row, and
    // returns false.
    EXPECT_FALSE(m_list->OnMouse(Mouse(CPimMouseInfo::kLeftDoubleClick, RowPoint(1))));
    EXPECT_FALSE(m_list->OnMouse(Mouse(CPimMouseInfo::kRightDown, RowPoint(1))));
}

TEST_F(ListControlTest, ADragBelowKeepsScrollingOnEveryTickUntilReleased) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    // Row 1 becomes the anchor; the selection keeps starting there while the current row follows
    // the drag.
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, RowPoint(1), 0);
    // The move scrolls at once, without a tick: the first visible row goes from 0 to 1, and the
    // current row becomes the last one shown, 1 + 3 = 4. Each tick then repeats this step.
    Client("main").OnFrameMouse(CPimMouseInfo::kMove, {50, 125}, 0);  // one row below the list
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(FirstVisible(), 1);
    EXPECT_EQ(m_list->GetFirstSelectedRow(), 1);
    EXPECT_EQ(m_list->GetLastSelectedRow(), 4) << "the drag selects from the anchor";
    Tick();
    EXPECT_EQ(FirstVisible(), 2);
    EXPECT_EQ(Current(), 5);
    Tick();
    Tick();
    EXPECT_EQ(FirstVisible(), 4);
    Client("main").OnFrameMouse(CPimMouseInfo::kMove, RowPoint(6, 4), 0);  // back inside
    Tick();
    EXPECT_EQ(FirstVisible(), 4) << "back inside the rows: no more scrolling";
    // The move scrolls from 4 to 5 and the first tick to 6. That is the last full window, 10 rows
    // - 4, so the other two ticks change nothing.
    Client("main").OnFrameMouse(CPimMouseInfo::kMove, {50, 125}, 0);
    Tick();
    Tick();
    Tick();
    EXPECT_EQ(FirstVisible(), 6) << "stops at the end of the rows";
    EXPECT_EQ(Current(), 9);
    // Integer division cuts -5 / 20 to 0, the place of the header, which stands for the row above
    // the window. The list therefore scrolls up by one, from 6 to 5.
    Client("main").OnFrameMouse(CPimMouseInfo::kMove, {50, 5}, 0);  // above the list: (5 - 10) / 20 is 0
    EXPECT_EQ(FirstVisible(), 5);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, {50, 5}, 0);
    Tick();
    Tick();
    EXPECT_EQ(FirstVisible(), 5) << "released: the repeat ends";
}

TEST_F(ListControlTest, AHeldKeyRepeatsAfter200MsThenOnEveryTick) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    m_list->SetFocus(true);
    // The press itself moves from row 0 to 1 without waiting; the delay applies to the repeats.
    Client("main").OnFrameKey(CPimKeyInfo::kDown, kVkDown, 0);
    EXPECT_EQ(Current(), 1);
    // 150 ms is short of the delay, and the next 50 ms reach it exactly, so the limit itself
    // already counts.
    clock.Advance(150);
    Tick();
    EXPECT_EQ(Current(), 1);
    clock.Advance(50);
    Tick();
    EXPECT_EQ(Current(), 2) << "first repeat at 200 ms";
    Tick();
    EXPECT_EQ(Current(), 3) << "then every tick";
    Tick();
    EXPECT_EQ(Current(), 4);
    Client("main").OnFrameKey(CPimKeyInfo::kUp, kVkDown, 0);
    clock.Advance(500);
    Tick();
    EXPECT_EQ(Current(), 4) << "released";

    // This press moves from 4 to 5 at once. The row must stay there although the key is never
    // released.
    Client("main").OnFrameKey(CPimKeyInfo::kDown, kVkDown, 0);
    m_list->SetFocus(false);
    clock.Advance(500);
    Tick();
    EXPECT_EQ(Current(), 5) << "losing the focus ends the repeat";
}

TEST_F(ListControlTest, TheWheelScrollsTheWindowAndKeepsTheCurrentRow) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    // The current row 2 lies above the window, which starts at 3; scrolling must neither move it
    // nor pull the window back to it.
    SetRows(2, 3);
    // Forgets the repaints caused by the setup, so that the rectangles checked below come from the
    // wheel alone.
    Frame("main")->invalidated.clear();
    Client("main").OnFrameWheel(0, {50, 50}, 0, -1000.0);
    EXPECT_EQ(FirstVisible(), 4) << "a notch toward the user scrolls down one row";
    EXPECT_EQ(Current(), 2);
    ASSERT_FALSE(Frame("main")->invalidated.empty());
    for (const Platform::Rect& rect : Frame("main")->invalidated) {
        EXPECT_EQ(rect, (Platform::Rect{10, 10, 110, 110})) << "only the list repaints";
    }
    // 1000 is one row and a positive delta scrolls up, so 3000 goes three rows from 4 to 1.
    Client("main").OnFrameWheel(0, {50, 50}, 0, 3000.0);
    EXPECT_EQ(FirstVisible(), 1);
    Client("main").OnFrameWheel(0, {50, 50}, 0, 500.0);
    EXPECT_EQ(FirstVisible(), 1) << "half a notch is no step";
    Client("main").OnFrameWheel(0, {50, 50}, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(FirstVisible(), 1) << "no number, no step";
    // Far more rows than an integer can hold, and in C++ converting such a double to an integer is
    // undefined. The result must be the last window, 10 - 4 = 6.
    Client("main").OnFrameWheel(0, {50, 50}, 0, -1e300);
    EXPECT_EQ(FirstVisible(), 6) << "clamped to the last window";
    EXPECT_FALSE(m_list->OnWheel(CPimWheelInfo{0, {150, 50}, 0, -1000.0})) << "outside";

    SetRows(0, 0, 0, 4);  // 4 rows in a window of 4
    Client("main").OnFrameWheel(0, {50, 50}, 0, -1000.0);
    EXPECT_EQ(FirstVisible(), 0) << "rows that fit do not scroll";
}

TEST_F(ListControlTest, WithoutRowsKeysAndPressesChangeNothing) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    // With first and last both 0 the highest row would be 0 - 1 = -1, below the lowest. Keys and
    // setters must then settle on 0 and not on -1.
    SetRows(0, 0, 0, 0);
    m_list->SetFocus(true);
    for (const std::int32_t code : {kPimKeyHome, kPimKeyEnd, kPimKeyPageDown, kPimKeyPageUp, kPimKeyDown}) {
        Key(code);
        EXPECT_EQ(Current(), 0) << code;
        EXPECT_EQ(FirstVisible(), 0) << code;
    }
    EXPECT_FALSE(m_list->OnMouse(Mouse(CPimMouseInfo::kLeftDown, RowPoint(0))));
    EXPECT_FALSE(m_list->HasCapture());
    m_list->SetCurrentRow(5);
    m_list->SetFirstVisibleRow(5);
    EXPECT_EQ(Current(), 0) << "crossed bounds take the first row";
    EXPECT_EQ(FirstVisible(), 0);
}

TEST_F(ListControlTest, ATooLowListShowsNoRowButItsKeysMoveTheCurrentRow) {
    // The header and half a row; half the header: no room for a row either way.
    for (const char* size : {"100,30", "100,10"}) {
        SCOPED_TRACE(size);
        m_list = BuildList(Standard(), "listControl", size);
        ASSERT_NE(m_list, nullptr);
        EXPECT_EQ(m_list->GetVisibleRowCount(), 0);
        m_list->SetFocus(true);
        Key(kPimKeyEnd);
        EXPECT_TRUE(m_keyHandled);
        EXPECT_EQ(Current(), 9);
        // With 0 visible rows the end of the range less the window is 10 - 0, so the first visible
        // row may equal the exclusive end, and lastVisible is the same 10.
        EXPECT_EQ(FirstVisible(), 10) << "scrolled past the row, as far as the rows go";
        EXPECT_EQ(Value("ls.r.lastVisible").GetInteger(), 10);
        Key(kPimKeyHome);
        EXPECT_EQ(Current(), 0);
        EXPECT_EQ(FirstVisible(), 0);
        EXPECT_FALSE(m_list->OnMouse(Mouse(CPimMouseInfo::kLeftDown, {50, 35}))) << "no row to press on";
        // Takes the panel and its list down, so that the next size starts from a fresh build.
        PimGetFramework().DestroyManagers();
    }
}

TEST_F(ListControlTest, AnActivateValueHandsTheFocusAndResetsSilently) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    Set("ls.r.activate", 1);
    EXPECT_TRUE(m_list->HasFocus());
    EXPECT_EQ(Value("ls.r.activate").GetInteger(), 0);
    // The reset to 0 must not be left among the changed values, or it would be reported as a
    // change of its own.
    EXPECT_TRUE(Buffers().GetChangedValues().empty());
}

TEST_F(ListControlTest, WithoutAnActivateValueReferenceZeroIsLeftAlone) {
    // Binds an ordinary value through the general reference and gives no activate reference.
    // Taking focus and resetting to 0 belong to the activate value, so this 5 must survive.
    m_list = BuildList(std::string("<valueRef>wq.v.level</valueRef>") + kWriterRefs + kRowRefs +
                       "<rowHeight>20</rowHeight>");
    ASSERT_NE(m_list, nullptr);
    Set("wq.v.level", 5);
    EXPECT_EQ(Value("wq.v.level").GetInteger(), 5);
    EXPECT_FALSE(m_list->HasFocus());
}

TEST_F(ListControlTest, SelectionOffMarksOnlyTheCurrentRow) {
    m_list = BuildList(Standard(), "offListControl");
    ASSERT_NE(m_list, nullptr);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, RowPoint(1), 0);
    // With selection on, this drag would select rows 1..3. Here the current row alone follows the
    // pointer, and the explicit Select below has no effect either.
    Client("main").OnFrameMouse(CPimMouseInfo::kMove, RowPoint(3), 0);
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftUp, RowPoint(3), 0);
    m_list->Select(0, 10, true, true);
    EXPECT_EQ(m_list->GetFirstSelectedRow(), -1);
    EXPECT_EQ(Current(), 3);
}

TEST_F(ListControlTest, SelectKeepsRowsInsideTheRange) {
    m_list = BuildList();
    ASSERT_NE(m_list, nullptr);
    // The range is cut to the existing rows, and its end is exclusive: -5..3 leaves rows 0, 1 and
    // 2.
    m_list->Select(-5, 3, true, true);
    EXPECT_EQ(m_list->GetFirstSelectedRow(), 0);
    EXPECT_EQ(m_list->GetLastSelectedRow(), 2);
    // The last argument gives the rows outside the range the opposite state, so deselecting 4 and
    // 5 selects the remaining rows up to 9.
    m_list->Select(4, 6, false, true);  // all rows but 4 and 5
    EXPECT_TRUE(m_list->IsSelected(3));
    EXPECT_FALSE(m_list->IsSelected(4));
    EXPECT_FALSE(m_list->IsSelected(5));
    EXPECT_EQ(m_list->GetLastSelectedRow(), 9);
    // The ends are given in descending order and row 4 must still be selected. With false as last
    // argument the other rows keep their state, so dropping row 0 next makes 1 the first.
    m_list->SelectBetween(5, 4, true, false);
    m_list->SelectRow(0, false, false);
    EXPECT_EQ(m_list->GetFirstSelectedRow(), 1);
    EXPECT_TRUE(m_list->IsSelected(4));
    m_list->Select(0, 100, true, true);
    EXPECT_EQ(m_list->GetLastSelectedRow(), 9);
}

TEST(RowSelectionTest, RunsMergeAndSplit) {
    CPimRowSelection selection;
    selection.Add(0, 3);
    selection.Add(5, 8);
    // The runs are half-open, so 3..5 closes the gap between 0..3 and 5..8 exactly and leaves one
    // run 0..8. Removing 6..7 then takes out row 6 alone and splits it again.
    selection.Add(3, 5);  // joins both
    selection.Remove(6, 7);
    std::vector<std::int32_t> members;
    for (std::int32_t row = -1; row < 10; ++row) {
        if (selection.Contains(row)) {
            members.push_back(row);
        }
    }
    EXPECT_EQ(members, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 7}));
    selection.Remove(-10, 2);
    EXPECT_EQ(selection.GetFirst(), 2);
    EXPECT_EQ(selection.GetLast(), 7);
    // Covers all 32-bit rows. The exclusive end 2147483648 is one more than a 32-bit integer
    // holds, so the bounds have to be passed in a wider type.
    selection.Add(-2147483648LL, 2147483648LL);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
    // literal would not give an int constant.
    EXPECT_EQ(selection.GetFirst(), -2147483647 - 1);
    EXPECT_EQ(selection.GetLast(), 2147483647);
    selection.Remove(-2147483648LL, 2147483648LL);
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(selection.GetLast(), -1);
}

TEST_F(ListControlTest, BadScriptsFailWithTheirLine) {
    // Errors found while an attribute is read name the control as list; those about a missing
    // reference name it with its panel, main.list. Two header texts without a column width fail
    // because 0 + 1 is not 2. Widths 60 and 40 fail because 100 is not less than 100. The two
    // largest widths would wrap to -2 in a 32-bit sum and seem to fit.
    struct Case {
        std::string attributes;
        const char* message;
    } const cases[] = {
        {Standard("<rowHeight>0</rowHeight>"), "Row height is invalid for list control. : list : 0\n"},
        {Standard("<headerTexts>a,b</headerTexts>"),
         "Column width count + 1 must be header string count for list control. : list\n"},
        {Standard("<columnWidths>60,40</columnWidths>"),
         "Sum of column width must be less than control width. : list\n"},
        {Standard("<columnWidths>2147483647,2147483647</columnWidths>"),
         "Sum of column width must be less than control width. : list\n"},
        {std::string(kRowRefs) + "<textWriterRef>nothing</textWriterRef>",
         "Unable to find text writer for list control. : list : nothing\n"},
        {std::string(kRowRefs) + "<inactiveCurrentWriterRef>nothing</inactiveCurrentWriterRef>",
         "Unable to find inactive select text writer for list control. : list : nothing\n"},
        {std::string(kRowRefs) + "<textWriterRef>plain</textWriterRef>",
         "There is no text writer reference for list control. : main.list\n"},
        {std::string(kWriterRefs) + "<firstRowValueRef>ls.r.first</firstRowValueRef>",
         "There is no row value reference for list control. : main.list\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(BuildScript(ListScript(c.attributes))) << c.message;
        // Searches for the message inside the collected text, since other text may stand around
        // it.
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
        PimGetFramework().DestroyManagers();
    }
    // Each of the five row references is needed; the activate reference is not.
    const char* const rowReferences[] = {
        "<firstRowValueRef>ls.r.first</firstRowValueRef>", "<lastRowValueRef>ls.r.last</lastRowValueRef>",
        "<currentRowValueRef>ls.r.current</currentRowValueRef>",
        "<firstVisibleRowValueRef>ls.r.firstVisible</firstVisibleRowValueRef>",
        "<lastVisibleRowValueRef>ls.r.lastVisible</lastVisibleRowValueRef>"};
    for (const char* missing : rowReferences) {
        std::string attributes = std::string("<valueRef>ls.r.activate</valueRef>") + kWriterRefs;
        for (const char* reference : rowReferences) {
            // Compares addresses, not texts: both loops walk the same array, so equal pointers
            // mean the same entry, which is left out of this script.
            attributes += reference == missing ? "" : reference;
        }
        EXPECT_FALSE(BuildScript(ListScript(attributes))) << missing;
        EXPECT_NE(Errors().find("There is no row value reference for list control. : main.list\n"), std::string::npos)
            << missing << Errors();
        PimGetFramework().DestroyManagers();
    }
}

TEST_F(ListControlTest, AnUnreadableRowHeightKeepsTheDefault) {
    // Text that is no number does not fail the build, whereas a height of 0 does; the list keeps
    // its own default of 8.
    m_list = BuildList(std::string(kWriterRefs) + kRowRefs + "<rowHeight>high</rowHeight>");
    ASSERT_NE(m_list, nullptr);
    EXPECT_EQ(m_list->GetRowHeight(), 8);
}

TEST_F(ListControlTest, TheProtoListFillsItsVisibleRows) {
    m_list = BuildList(Standard(), "protoListControl");
    ASSERT_NE(m_list, nullptr);
    // 7 is beyond 6, the start of the last full window. A value written directly is not pulled
    // back, so the window runs past the rows and one place stays empty.
    SetRows(0, 7);
    ASSERT_EQ(m_list->GetRowTexts().size(), 3u) << "rows 7..9 of the window 7..10";
    EXPECT_EQ(m_list->GetRowTexts()[0], (std::vector<std::string>{"7", "Test Item   7", "M", "100"}));
}

// A list of 3 visible rows and two columns (8 and 12 wide), rows 4 high below a
// header; the proto list writes texts of 1 to 3 blocks into the cells.
TEST_F(ListControlTest, DrawsHeaderRowsAndWriters) {
    m_list = BuildList(std::string(kWriterRefs) + kRowRefs +
                           "<rowHeight>4</rowHeight><columnWidths>8</columnWidths><headerTexts>a,bb</headerTexts>",
                       "protoListControl", "20,16");
    ASSERT_NE(m_list, nullptr);
    SetRows(1, 0, 0, 10);
    // Adds row 2 to the selection and leaves the other rows as they are; the current row 1 is
    // drawn with its own writer.
    m_list->Select(2, 3, true, false);
    m_list->SetFocus(true);
    // The background is a colour none of the writers uses, so places the list leaves unpainted,
    // such as the gaps beside the header cells, show up as '.'.
    Platform::CPaintSurface surface(40, 40, 0xFFFF00FFu);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 40, 40}});
    // H header, w plain, C current with the focus, S selected, # and w text blocks.
    const std::vector<std::string> expected = {
        "HHHHHH..HHHHHHHHHH..",  // header cells end 2 px early and 1 px high
        "HH#HHH..HH#H#HHHHH..",
        "HH#HHH..HH#H#HHHHH..",
        "....................",
        "wwwwwwwwwwwwwwwwwwww",  // row 0: " 0" and the cut " Test Item   0"
        "ww#wwwwwww#w#w#w#www",
        "ww#wwwwwww#w#w#w#www",
        "wwwwwwwwwwwwwwwwwwww",
        "CCCCCCCCCCCCCCCCCCCC",  // row 1, current
        "CCwCCCCCCCwCwCwCwCCC",
        "CCwCCCCCCCwCwCwCwCCC",
        "CCCCCCCCCCCCCCCCCCCC",
        "SSSSSSSSSSSSSSSSSSSS",  // row 2, selected
        "SS#SSSSSSS#S#S#S#SSS",
        "SS#SSSSSSS#S#S#S#SSS",
        "SSSSSSSSSSSSSSSSSSSS",
    };
    // The letters follow from the script colours, whose high bytes count: 32768 is 0x8000 and
    // gives 80, 65280 is 0xFF00 and gives FF. The letters y and R belong to the writers without
    // focus and must not appear in this picture.
    const std::map<std::uint32_t, char> letters = {
        {0xFFFF00FFu, '.'}, {0xFF808080u, 'H'}, {0xFF000000u, '#'}, {0xFFFFFFFFu, 'w'},
        {0xFFFFFF00u, 'y'}, {0xFF0000FFu, 'C'}, {0xFF00FF00u, 'S'}, {0xFFFF0000u, 'R'},
    };
    EXPECT_EQ(PictureOf(surface, {10, 10, 30, 26}, letters), expected);

    m_list->SetFocus(false);
    Platform::CPaintSurface unfocused(40, 40, 0xFFFF00FFu);
    Client("main").OnFramePaint(unfocused.GetPainter(), {{0, 0, 40, 40}});
    // y 18 is 10 + 4 for the header + 4 for row 0, the top line of row 1; y 22 is the top line of
    // row 2. At x 10 there is background and no text block, so the pixel shows the colour of the
    // writer.
    EXPECT_EQ(unfocused.GetPixel(10, 18), 0xFFFF0000u) << "the current row without the focus";
    EXPECT_EQ(unfocused.GetPixel(10, 22), 0xFFFFFF00u) << "a selected row without the focus";
}

}  // namespace
