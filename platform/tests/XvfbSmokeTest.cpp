// Runs on a real X server (Xvfb): what the offscreen platform cannot show.
#include "platform/PopupEdit.h"
#include "platform/QtWindow.h"
#include "platform/QtWindowHost.h"
#include "platform/fakes/PumpUntil.h"
#include "platform/fakes/QuietFrameClient.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Platform::Point;
using Platform::Rect;

// Paints its panel in two colours, split at x = 100, and ignores the rest.
class CPaintingClient final : public Platform::CQuietFrameClient {
public:
    // Lets a test wait until painting has happened, not just until the window is visible.
    int paints = 0;

    void OnFramePaint(QPainter* painter, const std::vector<Rect>& rects) override {
        ++paints;
        for (const Rect& r : rects) {
            for (std::int32_t x = r.left; x < r.right; ++x) {
                painter->setPen(x < 100 ? QColor(200, 30, 40) : QColor(20, 40, 220));
                // drawLine includes both end points, so the excluded bottom edge needs the - 1.
                painter->drawLine(x, r.top, x, r.bottom - 1);
            }
        }
    }
};

// The kind is left at its default here; the test that wants a main window sets it afterwards.
Platform::FrameSpec Spec(const char* title, Point position) {
    Platform::FrameSpec spec;
    spec.title = title;
    spec.clientSize = {240, 120};
    spec.position = position;
    return spec;
}

TEST(XvfbSmokeTest, ARealWindowOfThePanelsSizePaintsOnTheScreen) {
    // On another platform the screen grabs below would not show what an X server displays.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Platform::CQtWindowHost host;
    CPaintingClient client;
    Platform::FrameSpec spec = Spec("main", {60, 50});
    spec.kind = Platform::FrameSpec::kMain;
    const Platform::WindowHandle frame = host.CreateFrame(spec, client);
    QWidget* view = Platform::CQtWindowHost::GetClientWidget(frame);
    // Showing and painting happen through events after CreateFrame returns, so they have to be
    // waited for.
    ASSERT_TRUE(Platform::PumpUntil([&] { return view->isVisible() && client.paints > 0; }));
    EXPECT_EQ(view->size(), QSize(240, 120));
    // The screen shows the paint once the server has handled the window's requests.
    const Point origin = host.ClientToScreen(frame, {0, 0});
    QImage screen;
    ASSERT_TRUE(Platform::PumpUntil([&] {
        // Window 0 stands for the whole screen, so this captures what is displayed at that place
        // rather than asking the widget to render itself. The image is kept outside the lambda for
        // the checks that follow.
        screen = QGuiApplication::primaryScreen()->grabWindow(0, origin.x, origin.y, 240, 120).toImage();
        return screen.size() == QSize(240, 120) && QColor(screen.pixel(10, 10)) == QColor(200, 30, 40);
    }));
    EXPECT_EQ(QColor(screen.pixel(10, 10)), QColor(200, 30, 40));
    // Column 99 is the last one in the first colour and column 100 the first one in the second.
    // The points also reach the last row, the top row and the right edge, so a shifted or cut
    // picture would fail.
    EXPECT_EQ(QColor(screen.pixel(99, 119)), QColor(200, 30, 40));
    EXPECT_EQ(QColor(screen.pixel(100, 0)), QColor(20, 40, 220));
    EXPECT_EQ(QColor(screen.pixel(239, 60)), QColor(20, 40, 220));
    // The client is declared after the host and is destroyed before it, so the frame that calls it
    // is removed first.
    host.DestroyFrame(frame);
}

TEST(XvfbSmokeTest, APopupEditOverAnInactiveSubFrameBringsItToTheFront) {
    Platform::CQtWindowHost host;
    CPaintingClient first, second;
    // Each frame is 240 wide, so the first ends at 340 and the second starts at 400: they lie side
    // by side.
    const Platform::WindowHandle below = host.CreateFrame(Spec("first", {100, 100}), first);
    const Platform::WindowHandle above = host.CreateFrame(Spec("second", {400, 100}), second);
    QWidget* belowView = Platform::CQtWindowHost::GetClientWidget(below);
    QWidget* aboveView = Platform::CQtWindowHost::GetClientWidget(above);
    aboveView->window()->activateWindow();
    // The second frame must really be active before the edit starts; otherwise the first might
    // already be in front and the test would prove nothing.
    ASSERT_TRUE(Platform::PumpUntil([&] { return aboveView->isActiveWindow(); }));

    // Bringing the window to the front runs timers too: wait for the popup itself.
    bool activeDuringEdit = false;
    QTimer poll;
    // Edit returns only once the popup has closed, so the check and the closing key have to come
    // from a timer that runs meanwhile.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* edit = qobject_cast<QLineEdit*>(QApplication::activePopupWidget());
        if (!edit) {
            return;
        }
        // Stopped first, so that no later tick records the state again or sends a second key.
        poll.stop();
        // Taken while the popup is still open, as that is the moment the test is about.
        activeDuringEdit = belowView->isActiveWindow();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(edit, &esc);
    });
    poll.start(50);
    Platform::PopupEditRequest request;
    const Point at = host.ClientToScreen(below, {10, 10});
    // The popup is placed in screen coordinates, 80 by 20, at the point (10, 10) of the lower
    // frame.
    request.rect = {at.x, at.y, at.x + 80, at.y + 20};
    request.text = "Kick";
    request.parent = Platform::ToHandle(belowView);
    std::string text = "Kick";
    Platform::CQtPopupEdit popups;
    // Escape cancels the edit, which Edit reports as false.
    EXPECT_FALSE(popups.Edit(request, text));
    EXPECT_TRUE(activeDuringEdit);
    host.DestroyFrame(above);
    host.DestroyFrame(below);
    // Carries out deletions still queued by deleteLater while both clients are alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
