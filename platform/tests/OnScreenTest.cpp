// Keeping windows whole on the screen, on two screens side by side: a 1024 x 768 one
// (the primary) left of a 1920 x 1080 one, as TwoScreens.json gives them to Qt's
// offscreen platform.
#include "platform/OnScreen.h"
#include "platform/QtWindow.h"
#include "platform/QtWindowHost.h"
#include "platform/TipWindow.h"
#include "platform/fakes/QuietFrameClient.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>

namespace {

using Platform::Point;
using Platform::Rect;

// The limits are the far edge minus the frame size: 1024 - 400 = 624 and 768 - 300 = 468. A frame
// larger than the area would get a negative limit, and there the top-left edge wins, giving 0.
// With INT32_MAX as y, adding the height would overflow 32 bits, so the sum must not be formed in
// that type.
TEST(KeepFrameInsideTest, MovesAFrameIntoTheAreaByTheLeastItNeeds) {
    struct SCase {
        const char* name;
        Point asked;
        Platform::Size frame;
        Rect area;
        Point placed;
    };
    const Rect screen{0, 0, 1024, 768};
    const SCase cases[] = {
        {"inside stays", {100, 50}, {400, 300}, screen, {100, 50}},
        {"touching every edge stays", {0, 0}, {1024, 768}, screen, {0, 0}},
        {"title bar above the screen", {-1, -20}, {400, 300}, screen, {0, 0}},
        {"over the right and bottom edges", {800, 600}, {400, 300}, screen, {624, 468}},
        {"from a larger screen", {1500, 1000}, {400, 300}, screen, {624, 468}},
        {"larger than the area keeps its top-left in it", {50, 50}, {1200, 900}, screen, {0, 0}},
        {"a second screen's area", {900, 10}, {400, 300}, {1024, 0, 1824, 600}, {1024, 10}},
        {"extreme numbers", {INT32_MIN, INT32_MAX}, {400, 300}, screen, {0, 468}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Point placed = Platform::KeepFrameInside(c.asked, c.frame, c.area);
        EXPECT_EQ(placed, c.placed) << placed.x << "," << placed.y;
    }
}

// The screen that shows most of a window takes it, whichever screen holds its corner.
TEST(KeepInsideScreensTest, TheScreenShowingMostOfTheWindowTakesIt) {
    // The left screen has a 28-pixel panel at its bottom.
    const Rect left{0, 0, 1024, 740};
    // A Rect holds edges, not a size: 2944 is 1024 + 1920.
    const Rect right{1024, 0, 2944, 1080};
    struct SCase {
        const char* name;
        Rect window;
        Point placed;
    };
    // The shared area decides. A window from x = 900 to 1300 shows 124 pixels on the left screen
    // and 276 on the right, so it moves to 1024. The one at y = 800 starts below the left area's
    // end at 740 and so shares nothing with it; the right takes it, at 1080 - 300 = 780.
    const SCase cases[] = {
        {"wholly on the left stays", {100, 100, 500, 400}, {100, 100}},
        {"over the left's panel moves up", {100, 600, 500, 900}, {100, 440}},
        {"mostly on the right, its corner on the left", {900, 100, 1300, 400}, {1024, 100}},
        {"mostly on the left, its corner on the left", {700, 100, 1100, 400}, {624, 100}},
        {"mostly on the left, its corner above the screens", {700, -50, 1100, 250}, {624, 0}},
        {"below the shorter left screen, beside the right", {900, 800, 1300, 1100}, {1024, 780}},
        {"on neither goes to the primary", {5000, 5000, 5400, 5300}, {624, 440}},
        {"left of both goes to the primary", {-500, 100, -100, 400}, {0, 100}},
        {"larger than the right keeps its top-left in it", {1100, 50, 3100, 1250}, {1024, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the primary area, used when the window overlaps none of the list.
        // With the panel left out of it, its lowest place for a 300-pixel window is 740 - 300 =
        // 440.
        const Point placed = Platform::KeepInsideScreens(c.window, {left, right}, left);
        EXPECT_EQ(placed, c.placed) << placed.x << "," << placed.y;
    }
}

// What Qt reports of the two screens reaches the rule, for tips and panel frames alike.
class OnTwoScreens : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so a wrong platform setup gives one
    // clear message instead of many wrong positions.
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with QT_QPA_PLATFORM=offscreen:configfile=TwoScreens.json";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
    }
};

TEST_F(OnTwoScreens, AWindowMovesOntoTheScreenThatShowsMostOfIt) {
    struct SCase {
        const char* name;
        QRect asked;
        QPoint placed;
    };
    // QRect takes a position and a size, unlike the Rect above. The second window would end at
    // 3200 x 1200, so it moves back to 2944 - 400 = 2544 and 1080 - 300 = 780.
    const SCase cases[] = {
        {"mostly on the right", QRect(900, 100, 400, 300), QPoint(1024, 100)},
        {"over the right's bottom edge", QRect(2800, 900, 400, 300), QPoint(2544, 780)},
        {"on neither", QRect(-900, 2000, 400, 300), QPoint(0, 468)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = Platform::KeepWindowOnScreen(c.asked);
        // Comparing the whole rectangle also proves that the window is moved and never resized.
        EXPECT_EQ(placed, QRect(c.placed, c.asked.size())) << placed.x() << "," << placed.y();
    }
}

TEST_F(OnTwoScreens, ATipOverTheScreensBorderIsReadWholeOnOne) {
    QWidget owner;
    const std::unique_ptr<Platform::ITipWindow> tip = Platform::CQtTipWindowFactory().Create(Platform::ToHandle(&owner));
    ASSERT_NE(tip, nullptr);
    // The tip spans x = 900 to 1300, across the border at 1024, with 276 of its 400 pixels on the
    // right screen.
    tip->SetContent({900, 100, 1300, 120}, {{"Drag onto the arrangement", {2, 2}}});
    QWidget* widget = nullptr;
    // The tip is a top-level window that is still a QObject child of its owner. isWindow() tells
    // it from an ordinary child widget.
    for (QObject* child : owner.children()) {
        if (auto* window = qobject_cast<QWidget*>(child); window && window->isWindow()) {
            widget = window;
        }
    }
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(1024, 100, 400, 20)) << widget->x() << "," << widget->y();
}

TEST_F(OnTwoScreens, AFrameSavedOverTheSecondScreensEdgeOpensWholeOnIt) {
    Platform::CQtWindowHost host;
    Platform::CQuietFrameClient client;
    Platform::FrameSpec spec;
    spec.kind = Platform::FrameSpec::kMain;
    spec.clientSize = {320, 200};
    // With the client size alone the frame would end at 3120 x 1200, past both edges of the second
    // screen.
    spec.position = {2800, 1000};
    const Platform::WindowHandle frame = host.CreateFrame(spec, client);
    ASSERT_NE(frame, nullptr);
    const QRect placed = Platform::ToWidget(frame)->frameGeometry();
    // QRect::right() is left + width - 1, so a frame that touches the screen edge at 2944 reports
    // 2943, and the bottom likewise 1079. Checking these edges keeps the test free of the size of
    // the window's title bar and borders.
    EXPECT_EQ(placed.right(), 2943) << placed.x() << "," << placed.y();
    EXPECT_EQ(placed.bottom(), 1079) << placed.x() << "," << placed.y();
    host.DestroyFrame(frame);
    // No event loop runs here to carry out deferred deletes, so they are sent by hand before the
    // local client and host go out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
