/*
 * Checks how dialog controls are laid out, how rectangles are kept on a screen, the helpers that
 * act on windows, and the painting of a button frame. A fake window system, installed by a scope
 * object in each fixture, stands in for the platform, so the calls under test change its windows
 * and the tests read the results back from there. A layout compares the parsed template's size
 * with the dialog's present client area, queues a new rectangle for each anchored control, and
 * sends the queue as one batch when it is destroyed.
 */
#include "foundation/ul/DialogLayout.h"
#include "foundation/ul/WindowServices.h"
#include "foundation/ul/tests/TestTemplates.h"
#include "platform/fakes/FakeWindowSystem.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Platform::CFakeWindowSystem;
using Platform::WindowHandle;
using UL::CDialogLayout;
using UL::Rect;

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        const auto bytes = UL::Test::TestTemplate();
        EXPECT_TRUE(dialogTemplate.Parse(bytes.data(), bytes.size()));
        // Template 200 x 100 units is 350 x 200 pixels; the client has grown to 450 x 300.
        dialog = windows.AddTopLevel({0, 0, 450, 300});
        windows.AddChild(dialog, UL::Test::kTestEditId);
    }
    // Uses a fresh layout each time, so the front of the queue belongs to this call; an empty
    // rectangle means nothing was queued. The layout moves the edit when it is destroyed, but new
    // positions are computed from the template, so repeated calls do not build on each other.
    Rect Anchored(std::uint32_t flags) {
        CDialogLayout layout(dialog, dialogTemplate);
        layout.Anchor(UL::Test::kTestEditId, flags);
        return layout.GetQueue().empty() ? Rect{} : layout.GetQueue().front().rect;
    }

    CFakeWindowSystem windows;
    // Has to come after the window system it refers to, since members are destroyed in reverse
    // order.
    Platform::CWindowSystemScope scope{windows};
    UL::CDialogTemplate dialogTemplate;
    WindowHandle dialog;
};

// The edit sits at (12, 14, 338, 134) pixels in a 350 x 200 template.
TEST_F(LayoutTest, AnchorsOnBothAxes) {
    struct Case {
        std::uint32_t flags;
        Rect rect;
    };
    // Bits 1, 2, 4 and 8 tie the control to the left, right, top and bottom; 0x10 and 0x20 make
    // the horizontal and vertical edges proportional. The client is 100 pixels larger each way, so
    // an edge that follows the far side moves by 100: 12 becomes 112. Proportional results are cut
    // to whole pixels: 450 * 338 / 350 is 434.57 and gives 434, 450 * 12 / 350 is 15.43 and gives
    // 15.
    const std::array<Case, 15> cases{{
        {0x00, {12, 14, 338, 134}},     // left and top by default
        {0x05, {12, 14, 338, 134}},
        {0x02, {112, 14, 438, 134}},    // right: both edges follow the right side
        {0x03, {12, 14, 438, 134}},     // stretch
        {0x11, {12, 14, 434, 134}},     // right edge proportional: 450 * 338 / 350
        {0x12, {15, 14, 438, 134}},     // left edge proportional: 450 * 12 / 350
        {0x13, {15, 14, 434, 134}},
        {0x10, {12, 14, 338, 134}},     // proportional alone changes nothing
        {0x08, {12, 114, 338, 234}},    // bottom
        {0x0C, {12, 14, 338, 234}},
        {0x24, {12, 14, 338, 201}},     // 300 * 134 / 200
        {0x28, {12, 21, 338, 234}},     // 300 * 14 / 200
        {0x2C, {12, 21, 338, 201}},
        {0x20, {12, 14, 338, 134}},
        {0x0A, {112, 114, 438, 234}},   // the verification dialog's buttons
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(Anchored(c.flags), c.rect) << std::hex << c.flags;
    }
    // With both sides tied on each axis the edit stretches, 338 to 438 and 134 to 234. Adding the
    // proportional bits scales all four edges instead.
    EXPECT_EQ(Anchored(0x0F), (Rect{12, 14, 438, 234}));
    EXPECT_EQ(Anchored(0x3F), (Rect{15, 21, 434, 201}));
}

TEST_F(LayoutTest, ATemplateWithoutWidthOrHeightScalesNothing) {
    // Proportional edges divide by the template's extent; without one they keep their place.
    const auto good = UL::Test::TestTemplate();
    std::vector<std::uint8_t> bytes(good.begin(), good.end());
    // In the classic dialog template header, style and extended style take 4 bytes each, the item
    // count 2, and x and y 2 each, which puts the two 16-bit sizes at offsets 14 to 17.
    std::fill(bytes.begin() + 14, bytes.begin() + 18, 0);  // cx and cy
    ASSERT_TRUE(dialogTemplate.Parse(bytes.data(), bytes.size()));
    // The same flags give (15, 21, 434, 201) with the real extent. Here all four edges keep their
    // template values, although the client area is larger.
    EXPECT_EQ(Anchored(0x3F), (Rect{12, 14, 338, 134}));
}

TEST_F(LayoutTest, ScrolledDialogShiftsControlsByTheScrollPosition) {
    // The scroll position is subtracted from both edges of each axis, so the size stays the same
    // and the left edge may go negative: 12 - 30 is -18.
    CFakeWindowSystem::Get(dialog)->scroll = {30, 5};
    EXPECT_EQ(Anchored(0x01), (Rect{12 - 30, 14 - 5, 338 - 30, 134 - 5}));
}

TEST_F(LayoutTest, ApplyMovesTheQueueInOneBatchAndSkipsUnknownIds) {
    windows.AddChild(dialog, 1);
    windows.AddChild(dialog, 2);
    {
        // The inner block sets the moment of the move: the queue is sent when the layout goes out
        // of scope, so the batch list is still empty at the end of the block.
        CDialogLayout layout(dialog, dialogTemplate);
        layout.Anchor(UL::Test::kTestEditId, 0x0F);
        layout.Anchor(1, 0x0A);
        layout.Anchor(2, 0x0A);
        layout.Anchor(0xFFFF, 0x0A);  // two statics share the id
        layout.Anchor(4242, 0x0A);    // not in the template
        EXPECT_EQ(layout.GetQueue().size(), 3u);
        EXPECT_TRUE(windows.moveBatches.empty());
    }
    ASSERT_EQ(windows.moveBatches.size(), 1u);
    EXPECT_EQ(windows.moveBatches[0].size(), 3u);
    const WindowHandle ok = windows.FindChild(dialog, 1);
    // OK at (158, 156, 245, 184) in the template moves 100 right and 100 down.
    EXPECT_EQ(CFakeWindowSystem::Get(ok)->rect, (Rect{258, 256, 345, 284}));
    {
        // Its only control is unknown, so the queue stays empty and no batch is sent, not even an
        // empty one.
        CDialogLayout empty(dialog, dialogTemplate);
        empty.Anchor(4242, 0);
    }
    EXPECT_EQ(windows.moveBatches.size(), 1u);
}

TEST(ClampRectTest, KeepsTheRectangleOnTheScreen) {
    struct Case {
        Rect rect;
        Rect bounds;
        Rect result;
    };
    const Rect screen{0, 0, 1024, 768};
    // The size is first cut to that of the bounds and then the rectangle is shifted inside. The
    // third case is 200 by 200 and ends at (1024, 768), so it starts at (824, 568). The last case
    // has bounds that do not begin at zero and moves to their upper left corner with its size
    // kept.
    const std::array<Case, 6> cases{{
        {{-50, 10, 700, 500}, screen, {0, 10, 750, 500}},
        {{100, 10, 2100, 500}, screen, {0, 10, 1024, 500}},       // too wide: screen wide at the left edge
        {{900, 700, 1100, 900}, screen, {824, 568, 1024, 768}},   // off the lower right
        {{10, -900, 60, 1000}, screen, {10, 0, 60, 768}},         // too tall and above
        {{10, 10, 60, 60}, screen, {10, 10, 60, 60}},
        {{0, 0, 50, 50}, {100, 200, 300, 400}, {100, 200, 150, 250}},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(UL::ClampRect(c.rect, c.bounds), c.result);
    }
}

class WindowServicesTest : public ::testing::Test {
protected:
    WindowServicesTest() {
        // The second argument is the frame width on the left, top, right and bottom; 24 at the top
        // leaves room for the caption.
        dialog = windows.AddTopLevel({100, 50, 400, 350}, {4, 24, 4, 4});
        // The creation order is the sibling order that the runs and focus steps below rely on.
        for (std::int32_t id : {10, 11, 12, 13}) {
            windows.AddChild(dialog, id, {id, id, id + 10, id + 10});
        }
    }
    // Looks straight into the window found, so pass only ids that the constructor has created.
    bool Visible(std::int32_t id) { return CFakeWindowSystem::Get(windows.FindChild(dialog, id))->visible; }
    bool Enabled(std::int32_t id) { return CFakeWindowSystem::Get(windows.FindChild(dialog, id))->enabled; }

    CFakeWindowSystem windows;
    Platform::CWindowSystemScope scope{windows};
    WindowHandle dialog;
};

TEST_F(WindowServicesTest, RunsOfControlsStopAtTheLastOrTheEndOfTheSiblings) {
    // The steps in this test build on one another: what one call hides or disables is still so
    // when the next ones are checked.
    UL::ShowWindows(dialog, 11, 12, false);
    EXPECT_TRUE(Visible(10));
    EXPECT_FALSE(Visible(11));
    EXPECT_FALSE(Visible(12));
    EXPECT_TRUE(Visible(13));
    // The last stands before the first: the run goes to the end of the list.
    UL::EnableWindows(dialog, 12, 10, false);
    EXPECT_TRUE(Enabled(10));
    EXPECT_TRUE(Enabled(11));
    EXPECT_FALSE(Enabled(12));
    EXPECT_FALSE(Enabled(13));
    // An id that names no control changes nothing.
    UL::EnableWindows(dialog, 10, 99, true);
    UL::ShowWindows(dialog, 99, 13, true);
    EXPECT_FALSE(Enabled(13));
    EXPECT_FALSE(Visible(11));
    UL::EnableWindow(dialog, 13, true);
    UL::ShowWindow(dialog, 99, false);
    EXPECT_TRUE(Enabled(13));
}

TEST_F(WindowServicesTest, CoordinatesAndTexts) {
    EXPECT_EQ(UL::GetWindowRect(dialog), (Rect{100, 50, 400, 350}));
    // Window coordinates count from the outer corner of the frame: 110 - 100 and 60 - 50 give (10,
    // 10).
    EXPECT_EQ(UL::ScreenToWindow(dialog, UL::Point{110, 60}), (UL::Point{10, 10}));
    EXPECT_EQ(UL::WindowToScreen(dialog, Rect{0, 0, 5, 5}), (Rect{100, 50, 105, 55}));
    // The client area starts inside the frame and below the caption.
    EXPECT_EQ(UL::ClientToWindow(dialog, UL::Point{0, 0}), (UL::Point{4, 24}));
    // Both corners shift by the frame's 4 and 24: (1, 2) becomes (5, 26) and (3, 4) becomes (7,
    // 28).
    EXPECT_EQ(UL::ClientToWindow(dialog, Rect{1, 2, 3, 4}), (Rect{5, 26, 7, 28}));

    UL::SetDlgItemText(dialog, 12, "twelve");
    EXPECT_EQ(UL::GetDlgItemText(dialog, 12), "twelve");
    EXPECT_EQ(UL::GetDlgItemText(dialog, 99), "");
    UL::SetWindowText(dialog, "caption");
    EXPECT_EQ(UL::GetWindowText(dialog), "caption");
}

TEST_F(WindowServicesTest, FocusMovesToAControlAndStepsOn) {
    UL::FocusDialogControl(dialog, 11, 0);
    EXPECT_EQ(windows.GetControlId(windows.GetFocus()), 11);
    UL::FocusDialogControl(dialog, 11, 1);
    EXPECT_EQ(windows.GetControlId(windows.GetFocus()), 12);
    // Ends on 10, the control just before 11. Three wrapping steps back would have passed 10 and
    // 13 and ended on 12.
    UL::FocusDialogControl(dialog, 11, -3);
    EXPECT_EQ(windows.GetControlId(windows.GetFocus()), 10);
    // Passing false steps backwards from the focus left by the previous call, and from the first
    // control it wraps round to the last.
    UL::NextDialogControl(dialog, false);
    EXPECT_EQ(windows.GetControlId(windows.GetFocus()), 13);
}

TEST_F(WindowServicesTest, AltKeyFlagAndWindowLists) {
    EXPECT_EQ(UL::AddAltKeyFlag(0x12), 0x12u);
    windows.modifiers = Platform::kAltKey | Platform::kShiftKey;
    // Alt adds the bit 0x8000 to the key code and Shift adds nothing. Without Alt, a bit already
    // present is kept, as the 0x8012 below shows.
    EXPECT_EQ(UL::AddAltKeyFlag(0x12), 0x8012u);
    windows.modifiers = Platform::kControlKey;
    EXPECT_EQ(UL::AddAltKeyFlag(0x8012), 0x8012u);

    const WindowHandle second = windows.AddTopLevel({0, 0, 10, 10});
    // The null entry shows that existing contents are kept and the windows are added after them.
    std::vector<WindowHandle> list{nullptr};
    EXPECT_TRUE(UL::GetProcessWindows(list));
    EXPECT_EQ(list, (std::vector<WindowHandle>{nullptr, dialog, second}));  // appended
    windows.failEnumeration = true;
    list.clear();
    EXPECT_FALSE(UL::GetTopLevelWindows(list));
}

TEST(ButtonFrameTest, TwoFramesAroundTheFace) {
    QImage image(6, 6, QImage::Format_ARGB32_Premultiplied);
    // A colour the frame does not use, so a pixel left unpainted would fail the checks.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    UL::DrawButtonFrame(&painter, {0, 0, 6, 6}, true);
    // A null painter must make the call return without drawing.
    UL::DrawButtonFrame(nullptr, {0, 0, 6, 6}, true);
    painter.end();
    const QPalette palette = QApplication::palette();
    const auto at = [&](int x, int y) { return image.pixel(x, y); };
    // The outer ring covers coordinates 0 and 5, the inner one 1 and 4, which leaves 2 and 3 for
    // the face. Where light and dark sides meet in the corner (5, 0), the dark one wins.
    EXPECT_EQ(at(0, 0), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(at(4, 0), palette.color(QPalette::Light).rgb());
    EXPECT_EQ(at(5, 0), palette.color(QPalette::Shadow).rgb());   // right column runs the full height
    EXPECT_EQ(at(0, 5), palette.color(QPalette::Shadow).rgb());   // bottom row runs the full width
    EXPECT_EQ(at(1, 1), palette.color(QPalette::Midlight).rgb());
    EXPECT_EQ(at(4, 1), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(at(2, 2), palette.color(QPalette::Button).rgb());
    EXPECT_EQ(at(3, 3), palette.color(QPalette::Button).rgb());
}

}  // namespace
