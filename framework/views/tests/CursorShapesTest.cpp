/*
 * Tests how a cursor kind becomes a pointer shape and how long a view stays the cursor's owner. A
 * fake platform pointer records the shape and position, while CCursor is reached through the same
 * CPimCursor instance that the views use. The cursor object outlives a single test, so the fixture
 * registers its shapes anew and clears the owner at the end.
 */
#include "framework/views/Cursor.h"

#include "ViewsFixture.h"

#include "platform/fakes/FakeCursor.h"

#include <memory>

namespace {

// Registering in the constructor restores kind 2 for the next test after one has replaced its
// shape with 3101.
class CursorShapesTest : public CViewsFixture {
protected:
    CursorShapesTest() {
        CCursor::RegisterDefault();
        // Kind 5 gets the id 0, which the first test expects to show as the arrow, just like a
        // kind without a shape.
        for (const auto& [kind, id] : {std::pair{1, 3079}, std::pair{2, 1037}, std::pair{5, 0}}) {
            CCursor::GetInstance().Register(kind, id);
        }
    }
    ~CursorShapesTest() override {
        // The destructor's body runs before the members go, so the reset still finds the fake
        // pointer in place.
        CCursor::GetInstance().ResetCursor();
        CPimCursor::Install(nullptr);
    }

    Platform::CFakeCursor pointer;
    // Declared after `pointer` and so destroyed before it; the scope must not outlast the object
    // it refers to.
    Platform::CCursorScope pointerScope{pointer};
};

TEST_F(CursorShapesTest, KindsShowTheirShapesAndTheRestShowTheArrow) {
    CCursor& cursor = CCursor::GetInstance();
    EXPECT_EQ(&CPimCursor::GetInstance(), &cursor);
    struct Case {
        std::int32_t kind;
        std::int32_t shape;
    };
    for (const Case& c : {Case{1, 3079}, Case{2, 1037}, Case{0, Platform::kArrowCursorId},
                          Case{5, Platform::kArrowCursorId}, Case{77, Platform::kArrowCursorId}}) {
        cursor.SetCursor(c.kind, nullptr);
        EXPECT_EQ(pointer.shape, c.shape) << c.kind;
    }
    cursor.Register(2, 3101);
    cursor.SetCursor(2, nullptr);
    EXPECT_EQ(pointer.shape, 3101) << "a later registration replaces the shape";
}

TEST_F(CursorShapesTest, TheOwnerKeepsTheCursorUntilThePointerLeavesIt) {
    ASSERT_TRUE(Build(FixtureScript()));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CTestControl* ok = Find("main.tools.ok");  // at (105, 45), 20 x 10
    ASSERT_NE(ok, nullptr);
    CCursor& cursor = CCursor::GetInstance();
    cursor.SetCursor(1, ok);
    EXPECT_EQ(cursor.GetOwner(), ok);

    // The control covers x 105 to 125 and y 45 to 55, so (110, 50) is inside it and (300, 50) is
    // not.
    const Platform::Point inside = host.ClientToScreen(Root("main")->GetWindow(), {110, 50});
    EXPECT_TRUE(Client("main").OnFrameSetCursor(inside));
    EXPECT_EQ(pointer.shape, 3079);
    const Platform::Point outside = host.ClientToScreen(Root("main")->GetWindow(), {300, 50});
    EXPECT_FALSE(Client("main").OnFrameSetCursor(outside));
    EXPECT_EQ(cursor.GetOwner(), nullptr);
    EXPECT_EQ(pointer.shape, Platform::kArrowCursorId);
}

// The process's cursor object can go before the views at the end of the process (when
// the display goes away, Qt ends the process from inside the event loop); the views
// that forget themselves as its owner must not reach the destroyed object.
TEST_F(CursorShapesTest, ViewsThatOutliveTheInstalledCursorMeetTheOneThatDoesNothing) {
    ASSERT_TRUE(Build(FixtureScript()));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CTestControl* ok = Find("main.tools.ok");
    ASSERT_NE(ok, nullptr);
    // A cursor of the test's own can be destroyed while the panel is still open.
    auto cursor = std::make_unique<CCursor>();
    CPimCursor::Install(cursor.get());
    cursor->SetCursor(1, ok);
    EXPECT_EQ(CPimCursor::GetInstance().GetOwner(), ok);
    cursor.reset();
    EXPECT_EQ(CPimCursor::GetInstance().GetOwner(), nullptr);
}

TEST_F(CursorShapesTest, PointerPositionPassesThroughAndAFailureGivesTheOrigin) {
    CCursor& cursor = CCursor::GetInstance();
    cursor.SetCursorPos({12, 34});
    EXPECT_EQ(pointer.position, (Platform::Point{12, 34}));
    EXPECT_EQ(cursor.GetCursorPos(), (CPimPoint{12, 34}));
    pointer.failPosition = true;
    // The fake still holds (12, 34), so the origin can come only from the failure path.
    EXPECT_EQ(cursor.GetCursorPos(), (CPimPoint{0, 0}));
}

}  // namespace
