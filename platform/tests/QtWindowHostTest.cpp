/*
 * Opens real frames through CQtWindowHost, sends them synthetic Qt events and checks what reaches
 * the frame's client and how the window stands afterwards. The fixture holds a frame description,
 * a recording client and the frame's handle; a test adjusts the description, calls Open, sends
 * events to the returned client widget and compares the client's records. Mouse, key, wheel and
 * drag events are handled before the sending call returns, while invalidated paints, activation,
 * timer ticks and deferred deletions need the event loop pumped first. A test that destroys the
 * fixture's frame itself must null the handle, or the destructor would destroy it again.
 */
#include "platform/DropTarget.h"
#include "platform/QtWindow.h"
#include "platform/QtWindowHost.h"
#include "platform/QtWindowSystem.h"
#include "platform/fakes/FakeWindowSystem.h"
#include "platform/fakes/PumpUntil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

namespace {

using Platform::FrameSpec;
using Platform::Point;
using Platform::Rect;

// Records every report of a frame as one line.
class CRecordingClient final : public Platform::IFrameClient {
public:
    // Mouse, drop, activation, enable and close reports share this list, so comparing it checks
    // their order across the kinds too. Paints, keys, wheel turns and timer ticks have members of
    // their own.
    std::vector<std::string> log;
    std::vector<std::vector<Rect>> paints;
    std::vector<std::pair<std::int32_t, std::int32_t>> keys;  // kind, virtual key
    // Runs parallel to `keys`: entry i holds the modifier flags reported with keys[i], so the two
    // are cleared together.
    std::vector<unsigned> keyFlags;
    std::vector<double> wheels;
    // The answer given to each drag or drop report; false plays a panel that refuses the files.
    bool acceptDrops = true;
    // The hooks run after the report is recorded, from inside the frame's own call, so a test can
    // destroy the frame in the middle of a report. An empty hook is skipped.
    std::function<void()> onMouse;
    std::function<void()> onClose;
    std::function<void(bool)> onActivate;
    int timers = 0;

    void OnFramePaint(QPainter* painter, const std::vector<Rect>& updateRects) override {
        EXPECT_NE(painter, nullptr);
        paints.push_back(updateRects);
    }
    void OnFrameMouse(std::int32_t kind, Point point, unsigned flags) override {
        log.push_back("mouse " + std::to_string(kind) + " " + std::to_string(point.x) + "," + std::to_string(point.y) +
                      " " + std::to_string(flags));
        if (onMouse) {
            onMouse();
        }
    }
    void OnFrameWheel(std::int32_t kind, Point, unsigned flags, double delta) override {
        // A wheel report has one kind, 0; the position and flags are not compared.
        EXPECT_EQ(kind, 0);
        (void)flags;
        wheels.push_back(delta);
    }
    void OnFrameKey(std::int32_t kind, std::int32_t virtualKey, unsigned flags) override {
        keys.emplace_back(kind, virtualKey);
        keyFlags.push_back(flags);
    }
    void OnFrameTimer() override { ++timers; }
    bool OnFrameDragDrop(std::int32_t kind, Point, unsigned, const std::string& text, bool inside) override {
        // An empty text leaves two spaces in a row: kind 1 with no text and `inside` false reads
        // "drop 1  out".
        log.push_back("drop " + std::to_string(kind) + " " + text + (inside ? " in" : " out"));
        return acceptDrops;
    }
    void OnFrameActivate(bool active) override {
        log.push_back(active ? "active" : "inactive");
        if (onActivate) {
            onActivate(active);
        }
    }
    void OnFrameMoved() override {}
    void OnFrameEnable(bool enabled) override { log.push_back(enabled ? "enabled" : "disabled"); }
    void OnFramePositionChanging(bool&) override {}
    bool OnFrameSetCursor(Point) override { return false; }
    void OnFrameCloseRequest() override {
        log.push_back("close");
        if (onClose) {
            onClose();
        }
    }
};

class QtWindowHostTest : public ::testing::Test {
protected:
    // Only the description is filled in here. The frame is not open yet, so a test can still
    // change the kind, position or preparation before it calls Open.
    QtWindowHostTest() {
        spec.title = "main";
        spec.kind = FrameSpec::kMain;
        spec.clientSize = {320, 200};
        spec.position = {40, 30};
    }
    // The frame goes first, while the host and the client it reports to are still alive: members
    // are destroyed after this body has run.
    ~QtWindowHostTest() override {
        if (frame) {
            host.DestroyFrame(frame);
        }
        QApplication::processEvents();
        // With no event loop running, processEvents leaves deleteLater requests waiting. They are
        // sent by name here so that no widget lives on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A modal sub frame opened over `owner`.
    static FrameSpec ModalSpec(Platform::WindowHandle owner) {
        FrameSpec modal;
        modal.kind = FrameSpec::kSub;
        modal.modal = true;
        modal.clientSize = {200, 100};
        modal.position = {80, 60};
        modal.owner = owner;
        return modal;
    }
    // Creates the frame from `spec` as it stands and returns the client widget, the one that
    // events are sent to; the window around it is reached with window(). The handle is kept in
    // `frame` for the destructor, so a test that opens twice must destroy the first frame in
    // between.
    QWidget* Open() {
        frame = host.CreateFrame(spec, client);
        EXPECT_NE(frame, nullptr);
        return Platform::CQtWindowHost::GetClientWidget(frame);
    }
    // Hands the event straight to the view, so its handlers have run when this returns. Qt gives
    // the buttons held after the change: none for a release, the button itself for a press or
    // double click. A move is sent with NoButton and so holds none.
    void SendMouse(QWidget* view, QEvent::Type type, Qt::MouseButton button, QPoint at,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QApplication::sendEvent(view, &event);
    }
    // `repeat` marks the event as auto-repeat, as Qt does for a key that is held down.
    void SendKey(QWidget* view, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, bool repeat = false,
                 const QString& text = {}) {
        QKeyEvent event(type, key, modifiers, text, repeat);
        QApplication::sendEvent(view, &event);
    }

    Platform::CQtWindowHost host;
    CRecordingClient client;
    FrameSpec spec;
    // Null means there is no frame left for the destructor to destroy.
    Platform::WindowHandle frame = nullptr;
};

// The size in the description is that of the client widget, while the position is that of the
// window around it.
TEST_F(QtWindowHostTest, TheClientAreaHasThePanelsSizeAtTheWindowPosition) {
    QWidget* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSize(320, 200));
    EXPECT_EQ(view->window()->pos(), QPoint(40, 30));
    // Strong focus lets both a click and Tab give the view the keyboard. With input methods off,
    // key presses are not taken for composing text, and with mouse tracking on, moves arrive while
    // no button is down.
    EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(view->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(view->hasMouseTracking());
    // Where the client area lies on the screen depends on the platform's window frame, so only the
    // way there and back is compared.
    const Point screen = host.ClientToScreen(frame, {5, 6});
    EXPECT_EQ(host.ScreenToClient(frame, screen), (Point{5, 6}));
    EXPECT_EQ(host.GetNormalTopLeft(frame), (Point{40, 30}));
    // The two numbers are differences and not a new size: 320 + 10 = 330 and 200 - 20 = 180.
    host.ResizeFrame(frame, {10, -20});
    EXPECT_EQ(view->size(), QSize(330, 180));
}

// A place saved on a larger or a second screen, or with the title bar above the screen, opens
// with the whole window on the screen; that place is what the window reports back.
TEST_F(QtWindowHostTest, AWindowAskedOffTheScreenOpensOnIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // 500 beyond the right edge and 40 above the top, so both directions have to be corrected.
    spec.position = {area.right() + 500, area.top() - 40};
    QWidget* view = Open();
    ASSERT_NE(view, nullptr);
    const QRect placed = view->window()->frameGeometry();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height();
    // The window is moved just as far as needed: it ends up touching the right and top edges it
    // was asked beyond. Both right() values name the last pixel inside, so they compare directly.
    EXPECT_EQ(placed.right(), area.right());
    EXPECT_EQ(placed.top(), area.top());
    EXPECT_EQ(host.GetNormalTopLeft(frame), (Point{placed.left(), placed.top()}));
}

// What the frame description's preparation adds to the frame is laid out before the window is
// first shown, so the window appears at its full size.
TEST_F(QtWindowHostTest, ThePreparationRunsBeforeTheFrameIsShown) {
    int prepared = 0;
    // The callback gets the built but still hidden window. The bar joins the window's own layout,
    // so the height becomes 200 + 30 = 230 while the client widget keeps its 320 x 200.
    spec.prepare = [&](Platform::WindowHandle built) {
        ++prepared;
        QWidget* window = Platform::ToWidget(built);
        EXPECT_FALSE(window->isVisible());
        auto* bar = new QWidget(window);
        bar->setFixedHeight(30);
        window->layout()->addWidget(bar);
    };
    QWidget* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(prepared, 1);
    QWidget* window = view->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(320, 230));
    QApplication::processEvents();
    // Compared again once the queued events have run, as a late layout pass could still change the
    // size.
    EXPECT_EQ(window->size(), QSize(320, 230));
    EXPECT_EQ(view->size(), QSize(320, 200));
}

// Records the window a frame names as its owner at the moment it is first shown.
class COwnerAtShow final : public QObject {
public:
    // The owner seen at the latest Show event; null if the widget had no window handle yet or the
    // handle named no owner.
    QWindow* owner = nullptr;
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
            // The cast holds because the filter is installed on widgets only.
            const QWindow* window = static_cast<QWidget*>(watched)->windowHandle();
            owner = window ? window->transientParent() : nullptr;
        }
        // False passes the event on to the widget, so watching does not disturb the showing.
        return false;
    }
};

// A modal frame names the frame it was opened over as its owner before it is shown, so the
// window manager keeps it above that frame; a chain of modal frames names each one below.
TEST_F(QtWindowHostTest, AModalFrameBelongsToTheWindowItWasOpenedOver) {
    QWidget* mainWindow = Open()->window();
    ASSERT_NE(mainWindow->windowHandle(), nullptr);
    EXPECT_EQ(mainWindow->windowHandle()->transientParent(), nullptr);

    CRecordingClient outerClient;
    CRecordingClient innerClient;
    COwnerAtShow outerShown;
    COwnerAtShow innerShown;
    FrameSpec modal = ModalSpec(frame);
    // The filter has to go in from the preparation: by the time CreateFrame returns, the window
    // has been shown and its Show event is past.
    modal.prepare = [&](Platform::WindowHandle built) { Platform::ToWidget(built)->installEventFilter(&outerShown); };
    const Platform::WindowHandle outer = host.CreateFrame(modal, outerClient);
    ASSERT_NE(outer, nullptr);
    // The same description is used again for the inner frame, now with the outer frame as owner
    // and a filter of its own.
    modal.owner = outer;
    modal.prepare = [&](Platform::WindowHandle built) { Platform::ToWidget(built)->installEventFilter(&innerShown); };
    const Platform::WindowHandle inner = host.CreateFrame(modal, innerClient);
    ASSERT_NE(inner, nullptr);

    EXPECT_EQ(outerShown.shows, 1);
    EXPECT_EQ(outerShown.owner, mainWindow->windowHandle());
    EXPECT_EQ(innerShown.shows, 1);
    EXPECT_EQ(innerShown.owner, Platform::ToWidget(outer)->windowHandle());
    // Under X11 only a dialog's window tells the window manager whose it is.
    EXPECT_EQ(Platform::ToWidget(inner)->windowType(), Qt::Dialog);
    EXPECT_TRUE(Platform::ToWidget(inner)->isVisible());
    // Qt's own modality stays off: it would block the windows under it beside the window enabler.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The inner frame goes first, so that no frame is destroyed under one opened over it. The
    // fixture knows nothing of these two, and their clients are locals that end with the test.
    host.DestroyFrame(inner);
    host.DestroyFrame(outer);
}

// The frame that loses the activation hears of it before the one that gains it (a loss takes the
// keyboard focus from whichever view holds it), and only once; a frame shown without activation
// is activated through the window system.
TEST_F(QtWindowHostTest, TheLossOfTheActivationIsReportedFirstAndOnce) {
    // Both clients write into this one list, since their separate logs could not show which of
    // them heard first.
    std::vector<std::string> order;
    client.onActivate = [&](bool active) { order.push_back(active ? "main active" : "main inactive"); };
    QWidget* mainWindow = Open()->window();
    mainWindow->activateWindow();
    // Activation arrives with events, so it is waited for. The second wait makes sure the main
    // frame's report is in the list before the sub frame is opened and adds its own.
    ASSERT_TRUE(Platform::PumpUntil([&] { return mainWindow->isActiveWindow(); }));
    ASSERT_TRUE(Platform::PumpUntil([&] { return !order.empty(); }));

    CRecordingClient subClient;
    subClient.onActivate = [&](bool active) { order.push_back(active ? "sub active" : "sub inactive"); };
    const Platform::WindowHandle subFrame = host.CreateFrame(ModalSpec(frame), subClient);
    ASSERT_NE(subFrame, nullptr);
    Platform::CQtWindowSystem windows;
    windows.ActivateWindow(subFrame);
    ASSERT_TRUE(Platform::PumpUntil([&] { return Platform::ToWidget(subFrame)->isActiveWindow(); }));
    // Runs what is still queued, so that a repeated report of the same loss would show up in the
    // comparison.
    QApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"main active", "main inactive", "sub active"}));

    order.clear();
    host.DestroyFrame(subFrame);
    QApplication::processEvents();
    // Whether the main frame is activated again by now is left open. What must hold is that the
    // sub frame's loss comes first and comes once.
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "sub inactive");
    EXPECT_EQ(std::count(order.begin(), order.end(), "sub inactive"), 1);
}

TEST_F(QtWindowHostTest, TwoInvalidationsReachOnePaintWithBothRectangles) {
    QWidget* view = Open();
    QApplication::processEvents();
    // Opening the window paints it as well; those paints are let through and forgotten before the
    // counting starts.
    client.paints.clear();
    // Invalidate only marks an area, and the paint follows from the event loop. The two areas must
    // arrive as separate rectangles and not as their common bounds {0, 0, 132, 96}.
    host.Invalidate(frame, {0, 0, 32, 32});
    host.Invalidate(frame, {100, 64, 132, 96});
    QApplication::processEvents();
    ASSERT_EQ(client.paints.size(), 1u);
    EXPECT_EQ(client.paints[0], (std::vector<Rect>{{0, 0, 32, 32}, {100, 64, 132, 96}}));
    host.Update(frame, {10, 10, 20, 20});
    ASSERT_EQ(client.paints.size(), 2u) << "Update paints at once";
    EXPECT_EQ(client.paints[1], (std::vector<Rect>{{10, 10, 20, 20}}));
    (void)view;
}

// The kinds are 0 left press, 1 left release, 2 left double click, 3 move and 4 right press; the
// last number adds 1 for Shift and 2 for Ctrl. Right releases, right double clicks and the middle
// button give no report, so eleven events leave six lines.
TEST_F(QtWindowHostTest, MouseButtonsBecomeTheFiveKindsWithShiftAndCtrl) {
    QWidget* view = Open();
    SendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, {5, 6});
    SendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 6});
    SendMouse(view, QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 6});
    SendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 6});
    // The point lies outside the 320 x 200 view on both axes and must be passed on unclipped, the
    // negative value included.
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, {-3, 250}, Qt::ShiftModifier);
    SendMouse(view, QEvent::MouseButtonPress, Qt::RightButton, {7, 8}, Qt::ControlModifier);
    SendMouse(view, QEvent::MouseButtonRelease, Qt::RightButton, {7, 8});
    // A quick second right press comes as a double click, which no panel takes.
    SendMouse(view, QEvent::MouseButtonDblClick, Qt::RightButton, {7, 8});
    SendMouse(view, QEvent::MouseButtonRelease, Qt::RightButton, {7, 8});
    SendMouse(view, QEvent::MouseButtonPress, Qt::MiddleButton, {7, 8});
    SendMouse(view, QEvent::MouseButtonDblClick, Qt::MiddleButton, {7, 8});
    EXPECT_EQ(client.log, (std::vector<std::string>{"mouse 0 5,6 0", "mouse 1 5,6 0", "mouse 2 5,6 0",
                                                    "mouse 1 5,6 0", "mouse 3 -3,250 1", "mouse 4 7,8 2"}));
}

TEST_F(QtWindowHostTest, WheelNotchesBecomeThousandths) {
    QWidget* view = Open();
    // Qt counts 120 for one notch, so 60 becomes 60 * 1000 / 120 = 500 and -120 becomes -1000.
    // Three notches in one event, 360, make a single report of 3000.
    for (const QPoint delta : {QPoint(0, 60), QPoint(0, -120), QPoint(120, 0), QPoint(0, 360)}) {
        QWheelEvent event(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }
    EXPECT_EQ(client.wheels, (std::vector<double>{500.0, -1000.0, 3000.0})) << "horizontal turns are dropped";
}

// Alt comes with the key too, so that the main window's table tells Alt+Left from Left. The modifiers
// are those the key went down with, though they are up by the time it is handled (a quick Ctrl+Z
// on a busy machine is still Ctrl+Z).
TEST_F(QtWindowHostTest, KeysArriveAsVirtualKeysWithTheHeldModifiers) {
    // The fake's modifiers are set by the test and stay 0 here, so flags that match the pressed
    // modifiers must have come with the key event and not from the keyboard's present state.
    Platform::CFakeWindowSystem windows;
    Platform::CWindowSystemScope scope(windows);
    QWidget* view = Open();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::int32_t virtualKey;
    };
    // Qt may name the character instead of the key: Shift+1 comes as Key_Exclam and must be turned
    // back into 49, the digit's key. The keypad modifier tells apart keys that share a Qt code, so
    // Key_Minus gives 109 with it and 189 without. Tab is worth a case because a widget would
    // normally use it to move the focus.
    const Case cases[] = {
        {Qt::Key_Exclam, Qt::ShiftModifier, 49},  {Qt::Key_A, Qt::NoModifier, 65},
        {Qt::Key_0, Qt::KeypadModifier, 96},      {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_Plus, Qt::KeypadModifier, 107},  {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_Asterisk, Qt::KeypadModifier, 106}, {Qt::Key_Slash, Qt::KeypadModifier, 111},
        {Qt::Key_Insert, Qt::NoModifier, 45},     {Qt::Key_Minus, Qt::NoModifier, 189},
        {Qt::Key_Return, Qt::NoModifier, 13},     {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Tab, Qt::NoModifier, 9},         {Qt::Key_Home, Qt::KeypadModifier, 36},
        {Qt::Key_Space, Qt::NoModifier, 32},      {Qt::Key_F5, Qt::NoModifier, 116},
        {Qt::Key_Left, Qt::AltModifier, 37},      {Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier, 39},
        {Qt::Key_Z, Qt::ControlModifier, 90},     {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 90},
    };
    for (const Case& c : cases) {
        client.keys.clear();
        client.keyFlags.clear();
        windows.modifiers = 0;  // let go before the key is handled
        // Only Shift, Ctrl and Alt become flags. The keypad modifier helps to choose the virtual
        // key but adds no flag, so those cases expect 0.
        const unsigned pressedWith = (c.modifiers.testFlag(Qt::ShiftModifier) ? unsigned{Platform::kShiftKey} : 0u) |
                                     (c.modifiers.testFlag(Qt::ControlModifier) ? unsigned{Platform::kControlKey} : 0u) |
                                     (c.modifiers.testFlag(Qt::AltModifier) ? unsigned{Platform::kAltKey} : 0u);
        SendKey(view, QEvent::KeyPress, c.key, c.modifiers);
        SendKey(view, QEvent::KeyRelease, c.key, c.modifiers);
        ASSERT_EQ(client.keys.size(), 2u) << c.key;
        // Kind 1 is the press and kind 2 the release, both with the same virtual key. The flags
        // are compared for the press alone.
        EXPECT_EQ(client.keys[0], std::make_pair(1, c.virtualKey)) << c.key;
        EXPECT_EQ(client.keys[1], std::make_pair(2, c.virtualKey)) << c.key;
        EXPECT_EQ(client.keyFlags[0], pressedWith) << c.key;
    }
}

TEST_F(QtWindowHostTest, AHeldKeyGivesOnePressAndOneRelease) {
    QWidget* view = Open();
    SendKey(view, QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Auto-repeat is played as pairs of release and press marked as repeats. All six must be
    // dropped, which leaves the first press and the last release of the eight events.
    for (int i = 0; i < 3; ++i) {
        SendKey(view, QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, true);
        SendKey(view, QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, true);
    }
    SendKey(view, QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(client.keys, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 38}, {2, 38}}));
}

TEST_F(QtWindowHostTest, TheTimerTicksEveryFiftyMilliseconds) {
    Open();
    QElapsedTimer since;
    // Two intervals less 5 % are 2 * 47.5 = 95 ms, so a bound of 90 leaves a little room. There is
    // no upper bound, as a slow machine may take longer.
    since.start();
    ASSERT_TRUE(Platform::PumpUntil([&] { return client.timers >= 4; }));
    // A busy machine makes ticks late, and a late one may be followed at once by the
    // next; still the last two of four are each a whole interval (less Qt's 5 %) later.
    EXPECT_GE(since.elapsed(), 90);
}

// A drag or drop carrying URLs, as Qt hands it to the view.
template <class Event>
bool SendDrag(QWidget* view, QEvent::Type type, const QList<QUrl>& urls) {
    // The event keeps a pointer to the data, not a copy, so `data` has to live until the event has
    // been handled.
    QMimeData data;
    data.setUrls(urls);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The three event classes take different arguments: the enter event has no type, and the drop
    // event wants a floating-point position. The branch is picked at compile time, and the unnamed
    // result is built in place without a copy.
    auto event = [&] {
        if constexpr (std::is_same_v<Event, QDragEnterEvent>) {
            (void)type;
            return Event(QPoint(12, 14), actions, &data, Qt::LeftButton, Qt::NoModifier);
        } else if constexpr (std::is_same_v<Event, QDragMoveEvent>) {
            return Event(QPoint(12, 14), actions, &data, Qt::LeftButton, Qt::NoModifier, type);
        } else {
            return Event(QPointF(12, 14), actions, &data, Qt::LeftButton, Qt::NoModifier, type);
        }
    }();
    QApplication::sendEvent(view, &event);
    // Being accepted is not enough: a handler can accept the event and still set the action to
    // ignore, which also counts as a refusal.
    return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
}

TEST_F(QtWindowHostTest, DroppedLocalFilesReachTheMainPanelAsOneText) {
    QWidget* view = Open();
    // The second name has a space and a backslash, and both must arrive unchanged and unescaped.
    const QList<QUrl> files{QUrl::fromLocalFile("/d/a.wav"), QUrl::fromLocalFile("/d/b c\\x.wav"),
                            QUrl::fromLocalFile("/d/c.wav")};
    EXPECT_TRUE(SendDrag<QDragEnterEvent>(view, QEvent::DragEnter, files));
    EXPECT_TRUE(SendDrag<QDragMoveEvent>(view, QEvent::DragMove, files));
    EXPECT_TRUE(SendDrag<QDropEvent>(view, QEvent::Drop, files));
    // While the drag is under way, kind 1 carries the first file alone. The drop, kind 0, carries
    // them all after a single "file:", joined by four slashes; the fifth slash in a row is the
    // start of the next path.
    EXPECT_EQ(client.log, (std::vector<std::string>{"drop 1 file:/d/a.wav in", "drop 1 file:/d/a.wav in",
                                                    "drop 0 file:/d/a.wav/////d/b c\\x.wav/////d/c.wav in"}));

    client.log.clear();
    const QList<QUrl> remote{QUrl("https://example.org/a.wav")};
    EXPECT_FALSE(SendDrag<QDragEnterEvent>(view, QEvent::DragEnter, remote));
    EXPECT_FALSE(SendDrag<QDropEvent>(view, QEvent::Drop, remote));
    EXPECT_TRUE(client.log.empty()) << "refused before any view is asked";

    // A refusal does not end the reports: the move asks the panel again after the refused enter,
    // and the leave still comes, as kind 1 with an empty text and outside.
    client.acceptDrops = false;
    client.log.clear();
    EXPECT_FALSE(SendDrag<QDragEnterEvent>(view, QEvent::DragEnter, files));
    EXPECT_FALSE(SendDrag<QDragMoveEvent>(view, QEvent::DragMove, files));
    QDragLeaveEvent leave;
    QApplication::sendEvent(view, &leave);
    EXPECT_EQ(client.log, (std::vector<std::string>{"drop 1 file:/d/a.wav in", "drop 1 file:/d/a.wav in",
                                                    "drop 1  out"}));
}

TEST_F(QtWindowHostTest, OnlyTheMainFrameTakesDrops) {
    // The kind is read when the frame is created, so it has to be set before Open.
    spec.kind = FrameSpec::kSub;
    spec.title = "sub";
    QWidget* view = Open();
    EXPECT_FALSE(view->acceptDrops());
    EXPECT_FALSE(SendDrag<QDropEvent>(view, QEvent::Drop, {QUrl::fromLocalFile("/d/a.wav")}));
    EXPECT_TRUE(client.log.empty());
}

TEST_F(QtWindowHostTest, CloseRequestsGoToThePanelAndLeaveTheWindow) {
    for (const bool modal : {false, true}) {
        spec.kind = FrameSpec::kSub;
        spec.modal = modal;
        client.log.clear();
        QWidget* view = Open();
        QWidget* window = view->window();
        // A modal sub frame has no minimize button, an ordinary one has.
        EXPECT_EQ(bool(window->windowFlags() & Qt::WindowMinimizeButtonHint), !modal);
        // close() returns false when the window ignores the close event. The request is passed to
        // the panel, and the window stays until the panel destroys the frame.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(client.log, (std::vector<std::string>{"close"}));
        // The panel closes its frame from inside the request.
        client.onClose = [this] {
            host.DestroyFrame(frame);
            frame = nullptr;
        };
        // The pointer turns null once the widget is deleted. Right after close() the window may be
        // hidden or already gone; after the deferred deletions have been sent it must be gone.
        QPointer<QWidget> gone = window;
        window->close();
        EXPECT_FALSE(gone && gone->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
        // The client serves both rounds. With the hook left in place, the first close of the next
        // round would destroy the frame that is expected to stay.
        client.onClose = nullptr;
    }
}

TEST_F(QtWindowHostTest, APanelClosingFromItsOwnPressReportsNothingMore) {
    QWidget* view = Open();
    QPointer<QWidget> alive = view;
    client.onMouse = [this] {
        client.onMouse = nullptr;
        host.DestroyFrame(frame);
        frame = nullptr;
    };
    SendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    ASSERT_TRUE(alive) << "deleted from the event loop, not inside its own handler";
    // The widget still exists although its frame is destroyed, so the release does reach it; the
    // log must stay at the one line from the press.
    SendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(client.log.size(), 1u);
}

TEST(GetRegionRectsTest, GivesTheRegionsRectanglesExclusiveOfRightAndBottom) {
    QRegion region(QRect(0, 0, 10, 10));
    // QRect takes a position and a size, so this one covers 20 to 24 and 30 to 34. The exclusive
    // edges are 20 + 5 = 25 and 30 + 5 = 35.
    region += QRect(20, 30, 5, 5);
    EXPECT_EQ(Platform::GetRegionRects(region), (std::vector<Rect>{{0, 0, 10, 10}, {20, 30, 25, 35}}));
    EXPECT_TRUE(Platform::GetRegionRects(QRegion()).empty());
}

}  // namespace
