/*
 * Checks the window operations of CQtWindowSystem, which work on handles and numeric control ids,
 * against real Qt widgets. The fixture builds a window, not yet shown, with four controls that
 * have ids and one child that has none, and looks controls up by id through the system itself. The
 * tests change something through the system and read it back through the system, from the widget
 * behind the handle, or both. Focus, queued calls and delayed calls depend on events, so those
 * tests show the window or run an event loop.
 */
#include "platform/QtWindow.h"
#include "platform/QtWindowSystem.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Platform::ToHandle;
using Platform::ToWidget;

class QtWindowSystemTest : public ::testing::Test {
protected:
    QtWindowSystemTest() {
        // The id also places the control: id 12 sits at 12,12 and is 20 x 20. The window is the
        // parent of the controls and deletes them.
        auto add = [this](QWidget* w, std::int32_t id) {
            Platform::SetControlId(w, id);
            w->setGeometry(id, id, 20, 20);
        };
        // The order of these lines matters: it is the order in which the siblings are walked.
        add(new QLabel(window.get()), 10);
        add(new QLineEdit(window.get()), 11);
        new QWidget(window.get());  // a child without id
        add(new QPushButton(window.get()), 12);
        add(new QPlainTextEdit(window.get()), 13);
        window->resize(300, 200);
    }
    Platform::WindowHandle Child(std::int32_t id) { return system.FindChild(ToHandle(window.get()), id); }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Platform::CQtWindowSystem system;
};

TEST_F(QtWindowSystemTest, ControlsAreFoundByIdAndWalkedInCreationOrder) {
    ASSERT_NE(Child(11), nullptr);
    EXPECT_EQ(system.GetControlId(Child(11)), 11);
    EXPECT_EQ(Child(99), nullptr);
    // A widget without an id answers 0, be it the window or the child between 11 and 12.
    EXPECT_EQ(system.GetControlId(ToHandle(window.get())), 0);
    // The walk does not skip the child without an id, so it comes before control 12.
    const Platform::WindowHandle third = system.GetNextSibling(Child(11));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(system.GetControlId(third), 0);
    EXPECT_EQ(system.GetNextSibling(third), Child(12));
    EXPECT_EQ(system.GetNextSibling(Child(13)), nullptr);
    EXPECT_EQ(system.GetNextSibling(ToHandle(window.get())), nullptr);
}

TEST_F(QtWindowSystemTest, TextsOfEachKindOfControl) {
    for (std::int32_t id : {10, 11, 12, 13}) {
        // The three escaped bytes are one character in UTF-8, so the text must survive the
        // conversion to Qt's strings and back.
        const std::string text = "text \xE3\x81\x82 " + std::to_string(id);
        system.SetWindowText(Child(id), text);
        EXPECT_EQ(system.GetWindowText(Child(id)), text) << id;
    }
    system.SetWindowText(ToHandle(window.get()), "caption");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("caption"));
    // Read from the label itself, since errors in setting and getting could cancel each other out
    // above.
    EXPECT_EQ(static_cast<QLabel*>(ToWidget(Child(10)))->text(), QString::fromUtf8("text \xE3\x81\x82 10"));
}

TEST_F(QtWindowSystemTest, GeometryMovesAndWindowLists) {
    // Rectangles are given by their edges: {5, 6, 55, 36} is 50 wide and 30 high. The unknown id
    // 99 is passed over and does not make the call fail.
    ASSERT_TRUE(system.MoveChildren(ToHandle(window.get()), {{12, {5, 6, 55, 36}}, {99, {0, 0, 1, 1}}}));
    EXPECT_EQ(ToWidget(Child(12))->geometry(), QRect(5, 6, 50, 30));
    EXPECT_EQ(system.GetClientRect(ToHandle(window.get())), (Platform::Rect{0, 0, 300, 200}));

    ASSERT_TRUE(system.SetWindowRect(ToHandle(window.get()), {40, 50, 440, 350}));
    EXPECT_EQ(system.GetWindowRect(ToHandle(window.get())), (Platform::Rect{40, 50, 440, 350}));
    // A control's rectangle is in screen coordinates too, so its corner is the window's client
    // point 5,6 turned into a screen point.
    const Platform::Rect child = system.GetWindowRect(Child(12));
    const Platform::Point origin = system.ClientToScreen(ToHandle(window.get()), {5, 6});
    EXPECT_EQ(child.TopLeft(), origin);

    system.SetMinimumSize(ToHandle(window.get()), {120, 80});
    EXPECT_EQ(window->minimumSize(), QSize(120, 80));

    std::vector<Platform::WindowHandle> windows;
    // The list holds the top-level window but not the controls inside it.
    ASSERT_TRUE(system.GetProcessWindows(windows));
    EXPECT_NE(std::find(windows.begin(), windows.end(), ToHandle(window.get())), windows.end());
    EXPECT_EQ(std::find(windows.begin(), windows.end(), Child(12)), windows.end());
}

TEST_F(QtWindowSystemTest, HandlesOfDestroyedWindowsAreRecognised) {
    const Platform::WindowHandle child = Child(13);
    EXPECT_TRUE(system.IsWindow(child));
    // The handle is kept beyond the widget's life, so IsWindow has to judge it without relying on
    // the widget.
    delete ToWidget(child);
    EXPECT_FALSE(system.IsWindow(child));
    EXPECT_FALSE(system.IsWindow(nullptr));
}

TEST_F(QtWindowSystemTest, EnableShowAndSizeGrip) {
    system.EnableWindow(Child(11), false);
    system.ShowWindow(Child(12), false);
    EXPECT_FALSE(system.IsWindowEnabled(Child(11)));
    // The window has not been shown, so isVisible() would be false for any child; isVisibleTo()
    // tells whether the child itself was hidden.
    EXPECT_FALSE(ToWidget(Child(12))->isVisibleTo(window.get()));
    const Platform::WindowHandle grip = system.CreateSizeGrip(ToHandle(window.get()), 3);
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(system.FindChild(ToHandle(window.get()), 3), grip);
    // The window is 300 x 200, and bottomRight() names the last pixel inside, hence 299,199.
    EXPECT_EQ(ToWidget(grip)->geometry().bottomRight(), QPoint(299, 199));
}

}  // namespace

namespace {

TEST_F(QtWindowSystemTest, FocusStepsThroughTheControlsThatTakeIt) {
    window->show();
    window->activateWindow();
    // Keyboard focus needs an active window. activateWindow() only asks the window system for it,
    // while this call tells Qt directly.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(system.FocusWindow(Child(11)));
    QApplication::processEvents();
    if (system.GetFocus() != Child(11)) {
        GTEST_SKIP() << "this platform gives no focus to an offscreen window";
    }
    // The label and the unnamed widget take no focus.
    ASSERT_TRUE(system.FocusNext(ToHandle(window.get()), true));
    EXPECT_EQ(system.GetFocus(), Child(12));
    ASSERT_TRUE(system.FocusNext(ToHandle(window.get()), true));
    EXPECT_EQ(system.GetFocus(), Child(13));
    ASSERT_TRUE(system.FocusNext(ToHandle(window.get()), false));
    EXPECT_EQ(system.GetFocus(), Child(12));
    // Control 13 is disabled while 12 has the focus, so the disabling itself moves nothing and the
    // next step must skip it.
    system.EnableWindow(Child(13), false);
    ASSERT_TRUE(system.FocusNext(ToHandle(window.get()), true));
    EXPECT_EQ(system.GetFocus(), Child(11));  // round past the disabled edit
}

TEST_F(QtWindowSystemTest, ProgressControlTakesRangeAndClampedPosition) {
    auto* bar = new QProgressBar(window.get());
    Platform::SetControlId(bar, 20);
    system.SetProgressRange(Child(20), 0, 8);
    system.SetProgressPosition(Child(20), 3);
    EXPECT_EQ(bar->maximum(), 8);
    EXPECT_EQ(bar->value(), 3);
    // QProgressBar ignores a value outside its range and would stay at 3, so the position has to
    // be clamped to 8 before it is set.
    system.SetProgressPosition(Child(20), 50);
    EXPECT_EQ(bar->value(), 8);
    // Other controls ignore it.
    system.SetProgressPosition(Child(11), 2);
    EXPECT_EQ(system.GetWindowText(Child(11)), "");
}

TEST_F(QtWindowSystemTest, PumpRunsWaitingEventsAndLaterCallsComeFromTheLoop) {
    int posted = 0;
    // A queued call waits in the event queue even on the same thread, so it runs in PumpEvents and
    // not here.
    QMetaObject::invokeMethod(window.get(), [&] { ++posted; }, Qt::QueuedConnection);
    system.PumpEvents();
    EXPECT_EQ(posted, 1);

    int later = 0;
    system.CallLater(0, [&] { ++later; });
    EXPECT_EQ(later, 0) << "never called from inside CallLater";
    QEventLoop loop;
    // This call ends the loop below. The one with delay 0 was due earlier, so it must have run by
    // then.
    system.CallLater(20, [&] { loop.quit(); });
    loop.exec();
    EXPECT_EQ(later, 1);
}

}  // namespace
