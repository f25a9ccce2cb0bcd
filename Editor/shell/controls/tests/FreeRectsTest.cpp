/*
 * Drives a control that shows free rectangles, mostly through the mouse, wheel and timer events a
 * real window would get, and checks its selection, dragging, scrolling, drawing and attribute
 * parsing. A small subclass supplies plain boxes as items and records the hook calls, so a test
 * can compare what reached the editor with what was expected. The fixture builds a panel from
 * script text, opens it and hands back the control; tests then set boxes, refresh, send events and
 * read the cache. Geometry rules such as hit codes and drag rectangles are checked on a cache
 * alone, without a window.
 */
#include "Editor/shell/controls/FreeRectsControl.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "framework/values/PimBuffer.h"
#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Control = AFreeRectsControl;

// The smallest possible model item: it adds only a rectangle, while the id comes from the base
// class and is drawn from a counter shared by all model items.
class CBoxModel : public Control::AModelItem {
public:
    explicit CBoxModel(const CPimRect& rect) : rect(rect) {}
    CPimRect rect;
};

class CBoxCache : public Control::ACache {
public:
    using ACache::ACache;
    // Makes the view item for one model, copying the rectangle and the model's id into it.
    // Returning null for the index held in refuse lets a test see how a rebuild copes with an item
    // that cannot be made.
    std::unique_ptr<AItem> CreateItem(const Control::AModelItem& model, std::int32_t index,
                                      std::int32_t count) override {
        (void)count;
        if (index == refuse) {
            return nullptr;
        }
        // The cast is unchecked, so this cache must be fed CBoxModel items only, which SetBoxes
        // and the cache tests do.
        return std::make_unique<AItem>(static_cast<const CBoxModel&>(model).rect, index, model.GetId());
    }
    // No item has index -1, so by default nothing is refused.
    std::int32_t refuse = -1;
};

// A free-rects control over plain boxes that records what the hooks see.
class CBoxControl : public Control {
public:
    bool CreateCache(const CFreeRectsAttributes& attributes, std::string& errorText) override {
        (void)errorText;
        m_cache = std::make_unique<CBoxCache>(attributes);
        return true;
    }
    ACache* GetCache() const override { return m_cache.get(); }
    // Dereferences the pointer without a check, so CreateCache must have run first. It returns the
    // concrete type, which gives tests access to refuse.
    CBoxCache& Cache() const { return *m_cache; }

    // Replaces the whole model list through a modifier that lives until the end of this function.
    // New models are built each time, so they get new ids even when the rectangles are the same;
    // ids taken before the call do not carry over.
    void SetBoxes(const std::vector<CPimRect>& rects) {
        CModelItemModifier<CBoxModel> modifier(*this);
        modifier.Clear(false, false);
        std::vector<std::unique_ptr<CBoxModel>> items;
        for (const CPimRect& rect : rects) {
            items.push_back(std::make_unique<CBoxModel>(rect));
        }
        modifier.Add(std::move(items), false);
    }
    // The pointer is borrowed from the cache. Ask for it again after a rebuild instead of keeping
    // it.
    AItem* Item(std::int32_t index) const { return m_cache->GetItem(index); }

    void OnDragEnd(const CDragState& state, bool cancelled) override {
        // The mode is copied now because the drag state is back at kIdle by the time a test looks
        // at it.
        ends.push_back({state.mode, cancelled});
    }
    bool DeleteItems(const std::vector<ItemId>& ids) override {
        deleted.push_back(ids);
        return true;
    }
    void OnItemRightClick(const CItemClick& click) override { rightClicks.push_back(click.id); }
    void OnItemDoubleClick(const CItemClick& click) override { doubleClicks.push_back(click.id); }
    // Orders items by index alone, so Right and Down go one forward and the other step keys one
    // back, whatever the positions. From index 1, Right gives 2; from the last item it gives the
    // last item again, because the result is clamped.
    AItem* FindNeighbour(std::int32_t code, AItem* from) override {
        const std::int32_t count = m_cache->GetCount();
        // Must come before the clamp below: with no items the upper bound would be -1, under the
        // lower bound 0, which std::clamp does not allow.
        if (count == 0) {
            return nullptr;
        }
        if (code == kPimKeyHome) {
            return m_cache->GetItem(0);
        }
        if (code == kPimKeyEnd) {
            return m_cache->GetItem(count - 1);
        }
        if (!from) {
            // With no starting item the key picks an end of the view: Left passes false, every
            // other key that gets here passes true.
            return m_cache->ItemAtEdge(code != kPimKeyLeft);
        }
        const std::int32_t step = code == kPimKeyRight || code == kPimKeyDown ? 1 : -1;
        return m_cache->GetItem(std::clamp(from->index + step, 0, count - 1));
    }

    // One finished drag: the mode it was in and whether it was cancelled. Tests also check the
    // number of entries, so an end reported twice shows up.
    struct CEnd {
        std::int32_t mode;
        bool cancelled;
    };
    std::vector<CEnd> ends;
    std::vector<std::vector<ItemId>> deleted;
    std::vector<ItemId> rightClicks;
    std::vector<ItemId> doubleClicks;

private:
    std::unique_ptr<CBoxCache> m_cache;
};

// Scroll values with room for a tall plane (0..127 in steps of 5 pixels).
const char* const kScrollValues = R"(
<structType><type>scrollSet</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>act</name><default>0</default></value>
  <value><type>int1x7</type><name>vLo</name><default>0</default></value>
  <value><type>int1x7</type><name>vHi</name><default>0</default></value>
  <value><type>int1x7</type><name>vSLo</name><default>0</default></value>
  <value><type>int1x7</type><name>vSHi</name><default>0</default></value>
</structType>
<structType><type>scrollRoot</type><name>$name</name><address>$address</address>
  <struct><type>scrollSet</type><name>s</name><address>00 00</address></struct>
</structType>
<struct><type>scrollRoot</type><name>sc</name><address>20 00 00 00</address></struct>
)";

// Adds the box control to the view fixture, plus helpers that build it, send it events in window
// coordinates and bring it into the middle of a drag.
class FreeRectsTest : public CViewsFixture {
protected:
    // The type has to be registered before any script is built, since the script names it in its
    // type element.
    void SetUp() override { factory.Add("boxes", &PimNewControl<CBoxControl>); }

    // A 200 x 100 control at (10, 10) of the main window.
    CBoxControl* BuildBoxes(const std::string& attributes = "") {
        // The scroll values are put in front of every script, so attributes may refer to sc.s
        // members without further setup; a control that binds none of them is unaffected.
        const std::string panels = std::string(kScrollValues) + R"(
<panelType><type>p</type><name>main</name><size>400,300</size>
  <control><type>boxes</type><name>b</name><position>10,10</position><size>200,100</size>)" +
                                   attributes + R"(</control>
</panelType>
<panel><type>p</type></panel>)";
        // Both failures are reported here and then returned as null, so callers only need to stop
        // before using the pointer.
        if (!Build(FixtureScript(panels))) {
            ADD_FAILURE() << Errors();
            return nullptr;
        }
        if (!Views().OpenRootPanel("main")) {
            ADD_FAILURE() << "main does not open";
            return nullptr;
        }
        return Find<CBoxControl>("main.b");
    }

    // Takes window coordinates. With no embankments and no scrolling, subtract the control's
    // position (10, 10) to get contents coordinates: window (30, 50) is contents (20, 40).
    void Mouse(std::int32_t kind, CPimPoint point, unsigned flags = 0) {
        Client("main").OnFrameMouse(kind, {point.x, point.y}, flags);
    }
    // Item drag on, two boxes, the first of them being moved; null where that fails.
    CBoxControl* StartItemMove() {
        auto* boxes = BuildBoxes("<enableItemDrag>1</enableItemDrag>");
        if (!boxes) {
            return nullptr;
        }
        boxes->SetBoxes({{0, 30, 40, 50}, {50, 30, 90, 50}});
        boxes->Refresh();
        // Contents (20, 40) lies inside the first box, away from its edges, so the press arms a
        // move and not a resize. The next event, 5 pixels right and 2 down, turns it into a real
        // move.
        Mouse(CPimMouseInfo::kLeftDown, {30, 50});
        Mouse(CPimMouseInfo::kMove, {35, 52});
        EXPECT_EQ(boxes->GetDragState().mode, Control::kMoving);
        // The expectation above only records a failure. Returning null also stops the caller from
        // testing a press that would not interrupt a move.
        return boxes->GetDragState().mode == Control::kMoving ? boxes : nullptr;
    }
    static CPimKeyInfo Key(std::int32_t code, std::uint32_t flags = 0, std::int32_t kind = CPimKeyInfo::kDown) {
        CPimKeyInfo key;
        key.kind = kind;
        key.code = code;
        key.flags = flags;
        return key;
    }
};

// The order matters: one test cuts this string at the first vCurrent element to drop the activate
// reference, and at the upper scroll range to drop the last one. Keep the activate reference first
// and the upper scroll range at the end.
const char* const kBound = "<activateValueRef>sc.s.act</activateValueRef>"
                           "<vCurrentRangeLowerValueRef>sc.s.vLo</vCurrentRangeLowerValueRef>"
                           "<vCurrentRangeUpperValueRef>sc.s.vHi</vCurrentRangeUpperValueRef>"
                           "<vScrollRangeLowerValueRef>sc.s.vSLo</vScrollRangeLowerValueRef>"
                           "<vScrollRangeUpperValueRef>sc.s.vSHi</vScrollRangeUpperValueRef>";

TEST_F(FreeRectsTest, ModelItemIdsNeverTakeZeroOrOneAfterTheCounterWraps) {
    // The counter is static, so this changes the ids of models made later in the same process.
    // Other tests therefore read ids from the items and do not expect fixed numbers.
    Control::AModelItem::SetNextId(0xFFFFFFFEu);
    // Declarators in one declaration are initialised from left to right, so a takes the first id
    // and d the last.
    const CBoxModel a({}), b({}), c({}), d({});
    EXPECT_EQ(a.GetId(), 0xFFFFFFFEu);
    EXPECT_EQ(b.GetId(), 0xFFFFFFFFu);
    EXPECT_EQ(c.GetId(), 2u);
    EXPECT_EQ(d.GetId(), 3u);
}

TEST_F(FreeRectsTest, BoundScrollPublishesWholeUnitsAndReadsThemBack) {
    auto* boxes = BuildBoxes(kBound);
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({{0, 0, 50, 400}});
    boxes->Refresh();
    EXPECT_EQ(Value("sc.s.vSHi").GetInteger(), 80);  // 400 pixels in units of 5
    // 12 is deliberately not a multiple of 5. It is published as 2 whole units, and the Refresh
    // below reads 2 back as 10 pixels, so the 2 odd pixels are lost.
    boxes->Cache().scrollY = 12;
    boxes->PublishScroll(false, true);
    EXPECT_EQ(Value("sc.s.vLo").GetInteger(), 2);
    // The upper end is the lower one plus the visible height: 100 pixels are 20 units, giving 22.
    EXPECT_EQ(Value("sc.s.vHi").GetInteger(), 2 + 100 / 5);
    boxes->Refresh();
    EXPECT_EQ(boxes->Cache().scrollY, 10);
}

TEST_F(FreeRectsTest, RangesWithoutActivateValueOrIncompleteAreIgnored) {
    const std::string cases[] = {
        // the four ranges without "activateValueRef"
        std::string(kBound).substr(std::string(kBound).find("<vCurrent")),
        // three of the four
        std::string(kBound).substr(0, std::string(kBound).find("<vScrollRangeUpper")),
    };
    for (const std::string& attributes : cases) {
        auto* boxes = BuildBoxes(attributes);
        ASSERT_NE(boxes, nullptr) << attributes;
        boxes->SetBoxes({{0, 0, 50, 400}});
        // An offset of 12 tells the two behaviours apart: a working binding would publish 2 and
        // bring the offset back as 10, while an ignored one leaves the value at 0 and the offset
        // at 12.
        boxes->Cache().scrollY = 12;
        boxes->PublishScroll(true, true);
        EXPECT_EQ(Value("sc.s.vLo").GetInteger(), 0) << attributes;
        boxes->Refresh();
        EXPECT_EQ(boxes->Cache().scrollY, 12) << attributes;
    }
}

// The cases run in order on one control, each starting from the offset the previous one left.
TEST_F(FreeRectsTest, WheelScrollsWholeNotchesWithinThePlane) {
    auto* boxes = BuildBoxes();
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({{0, 0, 50, 400}});
    boxes->Refresh();
    struct Case {
        double delta;
        std::int32_t scrollY;
    };
    // A delta of 1000 is one notch and moves 5 pixels; negative deltas scroll down. So -3000 gives
    // 15, half a notch either way changes nothing, and 2000 gives 5. The next 2000 would pass the
    // top and stops at 0. The huge delta stops at 400 - 100 = 300 and must not overflow on its way
    // to an integer.
    const Case cases[] = {{-3000, 15}, {-500, 15}, {500, 15}, {2000, 5}, {2000, 0}, {-1e12, 300}};
    for (const Case& c : cases) {
        Client("main").OnFrameWheel(0, {50, 50}, 0, c.delta);
        EXPECT_EQ(boxes->Cache().scrollY, c.scrollY) << c.delta;
    }
    // Outside the contents and the side bands the wheel is not the control's.
    Client("main").OnFrameWheel(0, {300, 250}, 0, 2000);
    // The point is in the panel but outside the control. Had the control taken the wheel, two
    // notches up would have left 290.
    EXPECT_EQ(boxes->Cache().scrollY, 300);
}

TEST(FreeRectsCacheTest, HitCodesAtEdgesAndCorners) {
    CBoxCache cache(Control::CFreeRectsAttributes{});
    const Control::AItem item({10, 10, 30, 20}, 0, 2);
    struct Case {
        CPimPoint point;
        std::int32_t hit;
    };
    // The right and bottom sides are exclusive, so x 29 is the last column of the item and x 30
    // misses. Edges are 2 pixels deep: x 10 and 11 give 1, x 12 gives 0 for the inside. Codes 1 to
    // 4 run left, top, right, bottom; 5 to 8 are top left, top right, bottom left, bottom right; 9
    // is a miss.
    const Case cases[] = {
        {{30, 15}, 9}, {{29, 15}, 3}, {{28, 15}, 3}, {{27, 15}, 0}, {{10, 15}, 1}, {{11, 15}, 1}, {{12, 15}, 0},
        {{20, 10}, 2}, {{20, 19}, 4}, {{10, 10}, 5}, {{29, 10}, 6}, {{10, 19}, 7}, {{29, 19}, 8}, {{9, 15}, 9},
        {{20, 20}, 9},
    };
    for (const Case& c : cases) {
        CPimPoint relative;
        EXPECT_EQ(cache.HitTest(c.point, &item, relative), c.hit) << c.point.x << "," << c.point.y;
        if (c.hit == 9) {
            // A miss must also reset the relative point, so that a caller cannot go on using a
            // position from an earlier hit.
            EXPECT_TRUE(IsUnsetPoint(relative));
        }
    }
    CPimPoint relative;
    EXPECT_EQ(cache.HitTest({20, 15}, nullptr, relative), 9);
}

TEST(FreeRectsCacheTest, BandMeetsItemsOnlyThroughTheirInsetRectangle) {
    struct Case {
        CPimRect item;
        CPimPoint a;
        CPimPoint b;
        bool met;
    };
    // A box 10..50 shrinks to 14..46. Band ends are exclusive, so a band ending at 14 stops short
    // of it and one ending at 15 touches it; a band dragged backwards from 100 to 45 still covers
    // column 45. Width 7 leaves just column 13, and width 6 leaves nothing.
    const Case cases[] = {
        // even width below 8: never met
        {{10, 0, 16, 40}, {0, 0}, {100, 100}, false},
        // odd width below 8: only through the centre column
        {{10, 0, 17, 40}, {13, 0}, {14, 100}, true},
        {{10, 0, 17, 40}, {0, 0}, {13, 100}, false},
        {{10, 0, 17, 40}, {14, 0}, {100, 100}, false},
        // wide items: inset by 4
        {{10, 10, 50, 50}, {0, 0}, {14, 14}, false},
        {{10, 10, 50, 50}, {0, 0}, {15, 15}, true},
        {{10, 10, 50, 50}, {100, 100}, {45, 45}, true},
        // a band of one point meets nothing
        {{10, 10, 50, 50}, {30, 30}, {30, 30}, false},
    };
    for (const Case& c : cases) {
        // A new cache for each case keeps boxes of earlier cases out of the result.
        CBoxCache cache(Control::CFreeRectsAttributes{});
        Control::ModelItems models;
        models.push_back(std::make_unique<CBoxModel>(c.item));
        cache.Rebuild(models, false, false);
        std::vector<Control::AItem*> met;
        cache.BandHits(c.a, c.b, met);
        EXPECT_EQ(met.size(), c.met ? 1u : 0u) << c.item.left << ".." << c.item.right << " band " << c.a.x << ","
                                               << c.a.y << " " << c.b.x << "," << c.b.y;
    }
}

TEST(FreeRectsCacheTest, DragRectangleMovesAndResizesButNeverBelowOnePixel) {
    CBoxCache cache(Control::CFreeRectsAttributes{});
    // Gives the cache the control's rectangle. The drag rectangle depends on it, because a pointer
    // outside yields the unset rectangle.
    cache.Layout({0, 0, 300, 200});
    const Control::AItem item({50, 50, 80, 70}, 0, 2);
    struct Case {
        std::int32_t mode;
        std::int32_t hit;
        CPimPoint current;
        CPimRect result;
    };
    // The offset is current minus press. Moving by (10, 5) shifts all four sides. Resizing by code
    // 3 to x 160 adds 100 to the right side, 80 to 180; to x 0 it would give 20, so it stops at
    // 51, one pixel past the left side. Code 1 stops the left side at 79 in the same way. An armed
    // move has not started yet and leaves the item where it is.
    const Case cases[] = {
        {Control::kMoving, 0, {70, 65}, {60, 55, 90, 75}},
        {Control::kResizing, 3, {160, 60}, {50, 50, 180, 70}},
        {Control::kResizing, 3, {0, 60}, {50, 50, 51, 70}},
        {Control::kResizing, 1, {200, 60}, {79, 50, 80, 70}},
        {Control::kResizing, 8, {0, 0}, {50, 50, 51, 51}},
        {Control::kResizing, 5, {200, 199}, {79, 69, 80, 70}},
        {Control::kArmedMove, 0, {70, 65}, {50, 50, 80, 70}},
        // the pointer outside the control: no drag rectangle
        {Control::kMoving, 0, {300, 65}, kFreeRectsUnsetRect},
    };
    for (const Case& c : cases) {
        Control::CDragState state;
        state.mode = c.mode;
        state.press = {60, 60};
        state.current = c.current;
        EXPECT_EQ(cache.GetDragRect(state, item, c.hit, false, false), c.result) << c.mode << " hit " << c.hit;
    }
}

TEST_F(FreeRectsTest, RefusedItemLeavesNoItemsAndExtentFollowsTheItems) {
    auto* boxes = BuildBoxes("<contentsMarginRight>7</contentsMarginRight>");
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({});
    boxes->Refresh();
    // With no items the extent is just the margin of 7. That is narrower than the control, so the
    // scroll limit is 0 and not negative.
    EXPECT_EQ(boxes->Cache().extentWidth, 7);
    EXPECT_EQ(boxes->Cache().extentHeight, 0);
    EXPECT_EQ(boxes->Cache().MaxScrollX(), 0);
    // Index 2 is the third of five boxes. The two before it can be made, yet the cache must end up
    // empty and not half filled, while the five models stay and allow a later rebuild.
    boxes->Cache().refuse = 2;
    boxes->SetBoxes({{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {30, 0, 40, 10}, {40, 0, 50, 10}});
    EXPECT_EQ(boxes->Cache().GetCount(), 0);
    EXPECT_EQ(boxes->GetModelItems().size(), 5u);
    boxes->Cache().refuse = -1;
    boxes->RebuildItems(false, false);
    boxes->Refresh();
    EXPECT_EQ(boxes->Cache().GetCount(), 5);
    // The rightmost box ends at 50, and the margin adds 7.
    EXPECT_EQ(boxes->Cache().extentWidth, 57);
}

TEST_F(FreeRectsTest, LayoutSplitsTheControlIntoNineAreas) {
    auto* boxes = BuildBoxes("<embankmentLeft>20</embankmentLeft><embankmentTop>10</embankmentTop>"
                             "<embankmentRight>5</embankmentRight><embankmentBottom>8</embankmentBottom>");
    ASSERT_NE(boxes, nullptr);
    boxes->Refresh();
    const CBoxCache& cache = boxes->Cache();
    // The control covers 10..210 by 10..110. Area 0 is the contents, 1 to 4 are the left, top,
    // right and bottom bands, then come the corners: top left, bottom left, top right, bottom
    // right. Codes 6 and 7 are therefore the other way round from the hit codes of an item.
    const CPimRect expected[9] = {{30, 20, 205, 102}, {10, 20, 30, 102}, {30, 10, 205, 20},
                                  {205, 20, 210, 102}, {30, 102, 205, 110}, {10, 10, 30, 20},
                                  {10, 102, 30, 110}, {205, 10, 210, 20}, {205, 102, 210, 110}};
    for (std::int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(cache.GetArea(i), expected[i]) << "area " << i;
    }
    // The left band scrolls only vertically, the top band only horizontally.
    boxes->SetBoxes({{0, 0, 500, 500}});
    boxes->Refresh();
    boxes->Cache().scrollX = 40;
    boxes->Cache().scrollY = 30;
    // Contents start at window (30, 20), and the scroll of (40, 30) moves their origin to (-10,
    // -10). Each band drops the part of the scroll that runs across it, and the corner 5 drops
    // both.
    EXPECT_EQ(cache.ToView({0, 0}, 0), (CPimPoint{-10, -10}));
    EXPECT_EQ(cache.ToView({0, 0}, 1), (CPimPoint{10, -10}));
    EXPECT_EQ(cache.ToView({0, 0}, 2), (CPimPoint{-10, 10}));
    EXPECT_EQ(cache.ToView({0, 0}, 5), (CPimPoint{10, 10}));
    // The two conversions must undo each other for the same area, here the right band.
    EXPECT_EQ(cache.ToContent(cache.ToView({7, 9}, 3), 3), (CPimPoint{7, 9}));
}

// The current item and the selection are separate states, and the steps below check where they
// part. Each step starts from the state the one before it left.
TEST_F(FreeRectsTest, ClicksSelectAndCtrlClickKeepsTheCurrentItem) {
    auto* boxes = BuildBoxes();
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({{0, 0, 40, 20}, {50, 0, 90, 20}, {100, 0, 140, 20}});
    boxes->Refresh();
    // Content (x, y) is window (x + 10, y + 10).
    Mouse(CPimMouseInfo::kLeftDown, {30, 20});
    Mouse(CPimMouseInfo::kLeftUp, {30, 20});
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(0));
    EXPECT_TRUE(boxes->Item(0)->selected);
    // Shift-click selects the run between the current item and the clicked one.
    Mouse(CPimMouseInfo::kLeftDown, {130, 20}, kPimShiftFlag);
    Mouse(CPimMouseInfo::kLeftUp, {130, 20}, kPimShiftFlag);
    EXPECT_TRUE(boxes->Item(0)->selected && boxes->Item(1)->selected && boxes->Item(2)->selected);
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(2));
    // Ctrl-click on the current selected item deselects it and it stays current.
    Mouse(CPimMouseInfo::kLeftDown, {130, 20}, kPimControlFlag);
    Mouse(CPimMouseInfo::kLeftUp, {130, 20}, kPimControlFlag);
    EXPECT_FALSE(boxes->Item(2)->selected);
    EXPECT_TRUE(boxes->Item(0)->selected && boxes->Item(1)->selected);
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(2));
    // A plain click on empty contents clears the selection but keeps the current item.
    Mouse(CPimMouseInfo::kLeftDown, {100, 90});
    Mouse(CPimMouseInfo::kLeftUp, {100, 90});
    EXPECT_FALSE(boxes->Item(0)->selected || boxes->Item(1)->selected);
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(2));
    // A right press selects the item alone, takes no capture and reports the click.
    Mouse(CPimMouseInfo::kRightDown, {70, 20});
    EXPECT_TRUE(boxes->Item(1)->selected);
    EXPECT_FALSE(boxes->HasCapture());
    EXPECT_EQ(boxes->rightClicks, std::vector<Control::ItemId>{boxes->Item(1)->id});
    EXPECT_EQ(boxes->GetDragState().mode, Control::kIdle);
}

TEST_F(FreeRectsTest, BandSelectsItemsItMeetsOnRelease) {
    auto* boxes = BuildBoxes();
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({{0, 30, 40, 50}, {50, 30, 90, 50}, {100, 30, 140, 50}});
    boxes->Refresh();
    // Contents (45, 5) is above and between the boxes, so the press starts a band.
    Mouse(CPimMouseInfo::kLeftDown, {55, 15});
    EXPECT_EQ(boxes->GetDragState().mode, Control::kBand);
    // The band now covers contents x 45..105. The first box ends at 40 and is missed. The third
    // starts at 100, and inset by 4 it begins at 104, so the band meets it by a single column.
    Mouse(CPimMouseInfo::kMove, {115, 50});
    Mouse(CPimMouseInfo::kLeftUp, {115, 50});
    EXPECT_FALSE(boxes->Item(0)->selected);
    EXPECT_TRUE(boxes->Item(1)->selected);
    EXPECT_TRUE(boxes->Item(2)->selected);
    ASSERT_EQ(boxes->ends.size(), 1u);
    EXPECT_EQ(boxes->ends[0].mode, Control::kBand);
    EXPECT_FALSE(boxes->ends[0].cancelled);
}

TEST_F(FreeRectsTest, EscapeAndFocusLossCancelADrag) {
    struct Case {
        const char* name;
        bool band;
        bool byEscape;
    };
    const Case cases[] = {{"band, Esc", true, true},
                          {"band, focus loss", true, false},
                          {"move, Esc", false, true},
                          {"move, focus loss", false, false}};
    for (const Case& c : cases) {
        auto* boxes = BuildBoxes();
        ASSERT_NE(boxes, nullptr);
        boxes->SetBoxes({{0, 30, 40, 50}, {50, 30, 90, 50}});
        boxes->Refresh();
        Mouse(CPimMouseInfo::kLeftDown, c.band ? CPimPoint{15, 15} : CPimPoint{30, 50});
        // The band reaches contents (90, 50) and covers the second box, so a normal release would
        // select it. This is what gives the later check that it is unselected its meaning.
        Mouse(CPimMouseInfo::kMove, c.band ? CPimPoint{100, 60} : CPimPoint{34, 52});
        ASSERT_TRUE(boxes->IsDragging()) << c.name;
        if (c.byEscape) {
            EXPECT_TRUE(boxes->OnKey(Key(kPimKeyEscape)));
        } else {
            boxes->SetFocus(false);
        }
        // A cancel also gives up the capture, and that must not report the same drag a second
        // time.
        ASSERT_EQ(boxes->ends.size(), 1u) << c.name;
        EXPECT_EQ(boxes->ends[0].mode, c.band ? Control::kBand : Control::kMoving) << c.name;
        EXPECT_TRUE(boxes->ends[0].cancelled) << c.name;
        EXPECT_FALSE(boxes->Item(1)->selected) << c.name;
        EXPECT_FALSE(boxes->HasCapture()) << c.name;
        EXPECT_EQ(Control::GetCapturingControl(), nullptr) << c.name;
    }
}

TEST_F(FreeRectsTest, MoveEndsOnReleaseWhenItemDragIsEnabled) {
    // Item drag on: the drag-drop operator sees the release first and gives up
    // the capture; the move must still end.
    auto* boxes = BuildBoxes("<enableItemDrag>1</enableItemDrag>");
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({{0, 30, 40, 50}});
    boxes->Refresh();
    Mouse(CPimMouseInfo::kLeftDown, {30, 50});
    Mouse(CPimMouseInfo::kMove, {35, 52});
    EXPECT_EQ(boxes->GetDragState().mode, Control::kMoving);
    // Window (35, 52) less the control's position (10, 10).
    EXPECT_EQ(boxes->GetDragState().current, (CPimPoint{25, 42}));
    Mouse(CPimMouseInfo::kLeftUp, {36, 52});
    ASSERT_EQ(boxes->ends.size(), 1u);
    EXPECT_EQ(boxes->ends[0].mode, Control::kMoving);
    EXPECT_FALSE(boxes->ends[0].cancelled);
    EXPECT_EQ(boxes->GetDragState().mode, Control::kIdle);
    EXPECT_EQ(Control::GetCapturingControl(), nullptr);
}

// Item drag on: what the drag-drop operator refuses during a move, a right press or a
// double click, still reaches the editor, and the move ends there.
TEST_F(FreeRectsTest, APressTheDragOperatorRefusesDuringAMoveReachesTheEditor) {
    struct Case {
        const char* name;
        std::int32_t kind;
        bool right;
    };
    const Case cases[] = {{"right press", CPimMouseInfo::kRightDown, true},
                          {"double click", CPimMouseInfo::kLeftDoubleClick, false}};
    for (const Case& c : cases) {
        CBoxControl* boxes = StartItemMove();
        ASSERT_NE(boxes, nullptr) << c.name;
        // Contents (70, 40) is in the second box, so the recorded id also proves that the press
        // was aimed at the item under the pointer and not at the one being moved.
        Mouse(c.kind, {80, 50});
        const std::vector<Control::ItemId> second{boxes->Item(1)->id};
        EXPECT_EQ(boxes->rightClicks, c.right ? second : std::vector<Control::ItemId>{}) << c.name;
        EXPECT_EQ(boxes->doubleClicks, c.right ? std::vector<Control::ItemId>{} : second) << c.name;
        EXPECT_EQ(boxes->GetDragState().mode, Control::kIdle) << c.name;
        EXPECT_EQ(Control::GetCapturingControl(), nullptr) << c.name;
    }
}

// What the drag-drop operator refuses during a move goes the usual way, to the view
// first: with the view mover on, a double click starts moving the control instead of
// reaching the editor, and a right press, which the mover leaves, reaches the editor.
TEST_F(FreeRectsTest, APressTheDragOperatorRefusesDuringAMoveGoesToTheViewMoverFirst) {
    struct Case {
        const char* name;
        std::int32_t kind;
        CPimViewMover::EMode mover;
        std::size_t rightClicks;
        std::size_t doubleClicks;
    };
    const Case cases[] = {{"right press", CPimMouseInfo::kRightDown, CPimViewMover::kIdle, 1, 0},
                          {"double click", CPimMouseInfo::kLeftDoubleClick, CPimViewMover::kMoveFree, 0, 0}};
    for (const Case& c : cases) {
        CBoxControl* boxes = StartItemMove();
        ASSERT_NE(boxes, nullptr) << c.name;
        CPimViewMover& mover = Views().GetViewMover();
        // Switched on only after the item move has begun, so that the events which start that move
        // do not pass through the mover.
        mover.SetEnabled(true);
        Mouse(c.kind, {80, 50});
        EXPECT_EQ(mover.GetMode(), c.mover) << c.name;
        // Holds for both cases: the right press also makes the mover hold the control, though its
        // mode stays kIdle.
        EXPECT_EQ(mover.GetHeldView(), boxes) << c.name << ": the control, not the panel under it";
        EXPECT_EQ(boxes->rightClicks.size(), c.rightClicks) << c.name;
        EXPECT_EQ(boxes->doubleClicks.size(), c.doubleClicks) << c.name;
    }
}

TEST_F(FreeRectsTest, DeleteReachesTheEditorOnlyWithASelection) {
    auto* boxes = BuildBoxes();
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({{0, 0, 40, 20}, {50, 0, 90, 20}, {100, 0, 140, 20}});
    boxes->Refresh();
    // Without a selection the key counts as not handled, and the hook is not called with an empty
    // list.
    EXPECT_FALSE(boxes->OnKey(Key(kPimKeyDelete)));
    EXPECT_TRUE(boxes->deleted.empty());
    // Selected in reverse order on purpose: the ids must arrive in item order, first box before
    // third.
    boxes->SelectItem(boxes->Item(2)->id);
    boxes->SelectItem(boxes->Item(0)->id);
    EXPECT_TRUE(boxes->OnKey(Key(kPimKeyDelete)));
    ASSERT_EQ(boxes->deleted.size(), 1u);
    EXPECT_EQ(boxes->deleted[0], (std::vector<Control::ItemId>{boxes->Item(0)->id, boxes->Item(2)->id}));
}

TEST_F(FreeRectsTest, NavigationKeysMoveOnceAndRepeatWhileHeld) {
    auto* boxes = BuildBoxes();
    ASSERT_NE(boxes, nullptr);
    std::vector<CPimRect> rects;
    for (std::int32_t i = 0; i < 20; ++i) {
        rects.push_back({i * 50, 0, i * 50 + 40, 20});
    }
    boxes->SetBoxes(rects);
    boxes->Refresh();
    boxes->SetFocus(true);
    EXPECT_TRUE(boxes->OnKey(Key(kPimKeyHome)));
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(0));
    // Home was never released. The newer key takes over the repeat, and once Right is released
    // nothing repeats, Home included.
    EXPECT_TRUE(boxes->OnKey(Key(kPimKeyRight)));
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(1));
    // Repeats start after 200 ms and come every 50 ms.
    clock.Advance(150);
    // Advancing the clock alone does nothing; a repeat step happens when the frame timer runs and
    // finds it due. At 150 ms it is not, at 200 ms the first one comes.
    Client("main").OnFrameTimer();
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(1));
    clock.Advance(50);
    Client("main").OnFrameTimer();
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(2));
    clock.Advance(50);
    Client("main").OnFrameTimer();
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(3));
    boxes->OnKey(Key(kPimKeyRight, 0, CPimKeyInfo::kUp));
    clock.Advance(500);
    Client("main").OnFrameTimer();
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(3));
    // End scrolls the last item into view (right edge plus one unit).
    EXPECT_TRUE(boxes->OnKey(Key(kPimKeyEnd)));
    EXPECT_EQ(boxes->Cache().GetCurrent(), boxes->Item(19));
    // The last box covers 950..990. Its last column 989 less the width 200 is 789, and one unit of
    // 5 makes 794.
    EXPECT_EQ(boxes->Cache().scrollX, 990 - 200 - 1 + 5);
    EXPECT_TRUE(boxes->Item(19)->selected);
    EXPECT_FALSE(boxes->Item(3)->selected);
}

TEST_F(FreeRectsTest, DrawingShowsItemsUnderTheEmbankments) {
    auto* boxes = BuildBoxes("<embankmentLeft>20</embankmentLeft><listBackColor>0,0,0x8000</listBackColor>"
                             "<embankmentBackColor>0x1000,0x1000,0x1000</embankmentBackColor>"
                             "<itemBackColor>0,0xC000,0</itemBackColor>");
    ASSERT_NE(boxes, nullptr);
    boxes->SetBoxes({{0, 0, 40, 20}, {60, 0, 100, 20}});
    boxes->Refresh();
    boxes->MakeCurrent(boxes->Item(1)->id, false);
    // Contents start at window x 30 because of the left embankment, so with this scroll contents x
    // maps to window x + 20.
    boxes->Cache().scrollX = 10;
    boxes->Cache().SetDrawer(std::make_unique<CGraphDrawer>());
    // The surface has the size of the panel, so window coordinates can be used as pixel
    // coordinates.
    Platform::CPaintSurface surface(400, 300);
    CDrawInfo info(surface.GetPainter());
    boxes->Draw(info);
    // Item 0 spans window x 20..50: its part left of x 30 lies under the left band.
    EXPECT_EQ(surface.GetPixel(25, 20), 0xFF101010u);
    // Colours are given with 16 bits a channel and drawn with 8, keeping the high byte: 0xC000
    // becomes C0.
    EXPECT_EQ(surface.GetPixel(40, 20), 0xFF00C000u);
    // The first box's right side, 40, maps to window x 60. It is exclusive, so this pixel already
    // shows the list background.
    EXPECT_EQ(surface.GetPixel(60, 20), 0xFF000080u);
    // The current item has a frame of the current colour.
    EXPECT_EQ(surface.GetPixel(80, 10), 0xFF40E0F0u);
    // Inside the second box, which covers window x 80..120: the frame of the current item must not
    // replace its fill.
    EXPECT_EQ(surface.GetPixel(100, 20), 0xFF00C000u);
}

}  // namespace

namespace {

TEST_F(FreeRectsTest, MalformedAttributesFailTheReadWithTheirName) {
    struct Case {
        const char* attribute;
        const char* text;
    };
    // Each row spoils one attribute: text or nothing where a number belongs, two colour parts
    // where three are needed, names that lead to no object, a member scrollSet does not have, and
    // an index with no closing bracket.
    const Case cases[] = {
        {"embankmentLeft", "twenty"},
        {"contentsMarginBottom", ""},
        {"listBackColor", "1,2"},
        {"itemCurrentColor", "red"},
        {"enableItemDrag", "yes"},
        {"textWriterRef", "noSuchWriter"},
        {"panelPictureRef", "noSuchPicture"},
        {"activateValueRef", "sc.s.none"},
        {"vCurrentRangeLowerValueRef", "wq.v.level[3"},
    };
    for (const Case& c : cases) {
        const std::string attributes =
            std::string("<") + c.attribute + ">" + c.text + "</" + c.attribute + ">";
        // The script is written out here because BuildBoxes would record a test failure when the
        // build fails, which is the result wanted here.
        const std::string panels = std::string(kScrollValues) + R"(
<panelType><type>p</type><name>main</name><size>400,300</size>
  <control><type>boxes</type><name>b</name><position>10,10</position><size>200,100</size>)" +
                                   attributes + R"(</control>
</panelType>
<panel><type>p</type></panel>)";
        EXPECT_FALSE(Build(FixtureScript(panels))) << c.attribute;
        // The message names the attribute, the control b and the raw text. For the empty text it
        // simply ends after the last colon and space.
        const std::string expected = std::string(c.attribute) + " is invalid for freeRectItemControl. : b : " + c.text;
        EXPECT_NE(Errors().find(expected), std::string::npos) << Errors();
    }
}

}  // namespace
