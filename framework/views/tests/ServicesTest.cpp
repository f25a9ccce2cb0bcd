/*
 * Checks the helpers around the views: tip bar, progress text and scope, cursor ownership, the
 * levels of disabled windows behind modal frames, and moving or resizing views by mouse and keys.
 * Recording doubles and a fake window system stand in for the platform, so results are read from
 * logs, counters and window states. The installed cursor and the window enabler are global, so
 * their fixtures set them up and clear them around each test. The view mover tests also share a
 * clipboard stream and a tip bar handed to the framework, and step a clock by hand to reach key
 * repeats.
 */
#include "ViewsFixture.h"

#include "framework/views/PimCursor.h"

#include "foundation/gt/LanguageStringTable.h"

namespace {

// Lines and position are independent: a setter for one leaves the other as it was, and only the At
// variants replace both.
TEST(TipBarTest, SettersReplaceLinesAndPositionAndMarkAChange) {
    CPimTipBar tip;
    EXPECT_FALSE(tip.IsVisible());
    EXPECT_FALSE(tip.IsChanged());
    EXPECT_EQ(tip.GetMargins(), (CPimRect{2, 2, 2, 2}));
    tip.SetLinesAt({"a", "b", "c"}, {10, 20});
    EXPECT_TRUE(tip.IsChanged());
    EXPECT_FALSE(tip.IsVisible()) << "only its users show it";
    // Clearing the flag first means that the check below sees the change made by SetPosition
    // alone.
    tip.ClearChanged();
    tip.SetPosition({5, 6});
    EXPECT_EQ(tip.GetLines(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(tip.GetPosition(), (CPimPoint{5, 6}));
    EXPECT_TRUE(tip.IsChanged());
    tip.SetText("one");
    EXPECT_EQ(tip.GetLines(), (std::vector<std::string>{"one"}));
    EXPECT_EQ(tip.GetPosition(), (CPimPoint{5, 6}));
    tip.SetTextAt("two", {1, 1});
    tip.SetLines({"x", "y"});
    EXPECT_EQ(tip.GetLines(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(tip.GetPosition(), (CPimPoint{1, 1}));
}

TEST(ProgressTest, FormatsTakeOnlyTheTwoNumbers) {
    // All formats get the numbers 3 and 7. "%i%%" uses the first and turns the doubled sign into
    // one, giving "3%". A conversion without a number left, or of another kind, stays in the text
    // as written; given to printf, "%s" would read a number as a pointer.
    const std::pair<const char*, const char*> cases[] = {
        {"%d / %d", "3 / 7"},
        {"%ld of %ld", "3 of 7"},
        {"%i%%", "3%"},
        {"%d %d %d", "3 7 %d"},   // a third number is not there
        {"%s %n %x", "%s %n %x"}, // nothing else is read
        {"end %", "end %"},
        {"", ""},
    };
    for (const auto& [format, text] : cases) {
        EXPECT_EQ(PimFormatProgress(format, 3, 7), text) << format;
    }
}

// Logs the calls a progress scope makes, in order. Begin and End only log, while SetText also runs
// the base version, and the position it logs comes from the base class.
class CLoggingBar final : public CPimProgressBar {
public:
    void Begin(std::int32_t steps, const std::string& text, bool cancelable) override {
        log.push_back("begin " + std::to_string(steps) + " [" + text + "]" + (cancelable ? " cancelable" : ""));
    }
    void End() override { log.push_back("end"); }
    void SetText(const std::string& text) override {
        CPimProgressBar::SetText(text);
        log.push_back("text [" + text + "] at " + std::to_string(GetPos()));
    }
    std::vector<std::string> log;
};

TEST(ProgressTest, AScopeBeginsStepsAndEnds) {
    CLoggingBar bar;
    {
        // The inner block ends the scope before the log is read, since "end" is written by its
        // destructor. The log also shows that a step advances the position before it sets the
        // text: the first text is already at 1.
        CPimProgressScope scope(&bar, 2, -12345);  // an id without text: an empty format
        scope.Step();
        scope.Step();
    }
    EXPECT_EQ(bar.log, (std::vector<std::string>{"begin 2 []", "text [] at 1", "text [] at 2", "end"}));
    // A scope without a bar is allowed; its step and its end do nothing.
    CPimProgressScope nothing(nullptr, 5, 6);
    nothing.Step();
}

// A cursor that records its owner as the application's does.
class CRecordingCursor final : public CPimCursor {
public:
    void SetCursor(std::int32_t kind, CPimView* owner) override {
        lastKind = kind;
        m_owner = owner;
    }
    // Dropping the owner is part of a reset, so a test that wants another round has to call
    // SetCursor again.
    void ResetCursor() override {
        m_owner = nullptr;
        ++resets;
    }
    CPimView* GetOwner() const override { return m_owner; }
    std::int32_t lastKind = -1;
    int resets = 0;

private:
    CPimView* m_owner = nullptr;
};

class CursorTest : public CViewsFixture {
protected:
    void SetUp() override { CPimCursor::Install(&cursor); }
    // Runs before the fixture's members are destroyed, so the global pointer never outlives the
    // cursor it points to.
    void TearDown() override { CPimCursor::Install(nullptr); }
    CRecordingCursor cursor;
};

TEST_F(CursorTest, TheOwnerJudgesThePointInItsOwnCoordinates) {
    ASSERT_TRUE(Build(FixtureScript()));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    Platform::IFrameClient& client = Client("main");
    EXPECT_FALSE(client.OnFrameSetCursor({0, 0})) << "no owner: the window's own cursor";

    CTestControl* ok = Find("main.tools.ok");  // (105, 45) - (125, 55); the client starts at (34, 44)
    cursor.SetCursor(3, ok);
    // Screen point (144, 94) less the client origin (34, 44) is (110, 50), inside the control. The
    // next one becomes (130, 50), past its right edge at 125, so the cursor is reset and the
    // window's own is used.
    EXPECT_TRUE(client.OnFrameSetCursor({34 + 110, 44 + 50}));
    EXPECT_EQ(cursor.resets, 0);
    EXPECT_FALSE(client.OnFrameSetCursor({34 + 130, 44 + 50})) << "left the view";
    EXPECT_EQ(cursor.resets, 1);

    // The reset above dropped the owner, so it is set again before the capture is tried.
    cursor.SetCursor(3, ok);
    ok->SetCapture(true);
    // (0, 0) is (-34, -44) in client coordinates, well outside the control, so only the capture
    // can explain the answer.
    EXPECT_TRUE(client.OnFrameSetCursor({0, 0})) << "a capturing owner keeps it anywhere";
    ok->SetCapture(false);
    EXPECT_EQ(&CPimCursor::GetInstance(), &cursor);
}

TEST_F(CursorTest, AViewGoingAwayLeavesNoOwnerBehind) {
    auto control = std::make_unique<CTestControl>();
    cursor.SetCursor(1, control.get());
    // The view's destruction has to clear the owner, or the cursor would keep a dangling pointer.
    control.reset();
    EXPECT_EQ(cursor.GetOwner(), nullptr);
    CPimCursor::Install(nullptr);
    // With nothing installed, GetInstance still returns an object that can be called: it reports
    // position (0, 0) and leaves the cursor to the window.
    CPimCursor& none = CPimCursor::GetInstance();
    none.SetCursor(2, nullptr);
    EXPECT_EQ(none.GetCursorPos(), (CPimPoint{0, 0}));
    EXPECT_FALSE(none.OnSetCursor({1, 1}));
}

class WindowEnablerTest : public ::testing::Test {
protected:
    // The enabler is one object for the whole process, so levels left by a test would reach the
    // next one. This body runs after the members are built and the destructor's body before they
    // go, so both resets happen while the fake windows are in place.
    WindowEnablerTest() { enabler.Reset(); }
    ~WindowEnablerTest() override { enabler.Reset(); }
    Platform::CFakeWindowSystem windows;
    // Declared after the fake system and therefore destroyed before it.
    Platform::CWindowSystemScope scope{windows};
    CWindowEnabler& enabler = CWindowEnabler::GetInstance();
};

TEST_F(WindowEnablerTest, LevelsRestoreExactlyWhatTheyDisabled) {
    const auto a = windows.AddTopLevel({0, 0, 10, 10});
    const auto b = windows.AddTopLevel({0, 0, 10, 10});
    // Disabled before any level exists, so no level may enable it again.
    windows.EnableWindow(b, false);
    enabler.DisableOthers();
    const auto c = windows.AddTopLevel({0, 0, 10, 10});
    // a and b are already disabled here, so this level has only c to its name. That is why the
    // first restore leaves a disabled and the second one enables it.
    enabler.DisableOthers();
    EXPECT_FALSE(windows.IsWindowEnabled(c));
    windows.Destroy(c);
    enabler.RestoreLevel();  // c is gone: skipped
    EXPECT_FALSE(windows.IsWindowEnabled(a));
    enabler.RestoreLevel();
    EXPECT_TRUE(windows.IsWindowEnabled(a));
    EXPECT_FALSE(windows.IsWindowEnabled(b));
    enabler.RestoreLevel();  // no level: nothing
    EXPECT_EQ(enabler.GetLevelCount(), 0u);
}

TEST_F(WindowEnablerTest, EnableReportsPushAndPopAndDisabledWindowsKeepTheirPlace) {
    const auto a = windows.AddTopLevel({0, 0, 10, 10});
    enabler.OnEnable(false);  // a platform dialog disabled a frame
    EXPECT_EQ(enabler.GetLevelCount(), 1u);
    EXPECT_FALSE(windows.IsWindowEnabled(a));
    bool keepZOrder = false;
    // For a disabled window the flag is set, so the window cannot come up over the dialog; for an
    // enabled one it is left as passed in, which is why it is put back to false before the second
    // call.
    enabler.OnWindowPosChanging(a, keepZOrder);
    EXPECT_TRUE(keepZOrder);
    enabler.OnEnable(true);
    EXPECT_TRUE(windows.IsWindowEnabled(a));
    keepZOrder = false;
    enabler.OnWindowPosChanging(a, keepZOrder);
    EXPECT_FALSE(keepZOrder);
    EXPECT_TRUE(windows.IsWindowEnabled(a)) << "re-activation changes nothing";
}

// The frame a level keeps in front is the active window; as its level goes, the window it was
// opened over is, unless a level under it keeps a frame of its own in front. A window that is gone,
// hidden or disabled is never activated.
TEST_F(WindowEnablerTest, TheNewestModalFrameIsActiveAndItsOpenerAfterIt) {
    const auto main = windows.AddTopLevel({0, 0, 10, 10});
    enabler.DisableOthers();
    const auto outer = windows.AddTopLevel({0, 0, 10, 10});
    // Ties the frame to the newest level and activates it. The second argument is the opener,
    // which becomes active when that level is restored and no lower level has a frame of its own.
    enabler.SetLevelFrame(outer, main);
    EXPECT_EQ(windows.active, outer);
    enabler.DisableOthers();
    const auto inner = windows.AddTopLevel({0, 0, 10, 10});
    enabler.SetLevelFrame(inner, outer);
    EXPECT_EQ(windows.active, inner);
    enabler.RestoreLevel();
    EXPECT_EQ(windows.active, outer);
    enabler.RestoreLevel();
    EXPECT_EQ(windows.active, main);

    struct SCase {
        const char* what;
        std::function<void(Platform::WindowHandle)> spoil;
    };
    const SCase cases[] = {
        {"hidden", [&](Platform::WindowHandle w) { windows.ShowWindow(w, false); }},
        {"disabled", [&](Platform::WindowHandle w) { windows.EnableWindow(w, false); }},
        {"gone", [&](Platform::WindowHandle w) { windows.Destroy(w); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto opener = windows.AddTopLevel({0, 0, 10, 10});
        // The opener is spoiled before DisableOthers. Disabled later, it would count as the
        // level's own work, and RestoreLevel would enable it again and could activate it.
        c.spoil(opener);
        enabler.DisableOthers();
        const auto frame = windows.AddTopLevel({0, 0, 10, 10});
        c.spoil(frame);
        // Counting activations also catches a window being activated a second time, which
        // comparing the active window would miss.
        const std::size_t activations = windows.activated.size();
        enabler.SetLevelFrame(frame, opener);
        EXPECT_EQ(windows.activated.size(), activations);
        enabler.RestoreLevel();
        EXPECT_EQ(windows.activated.size(), activations);
    }
}

// A second start brings the program forward: the frame the newest level keeps in front is raised
// and activated, not the disabled main window; with no level open, the main window. A platform
// dialog's level names no frame, and nothing is activated for it.
TEST_F(WindowEnablerTest, ASecondStartBringsTheNewestModalFrameForward) {
    const auto main = windows.AddTopLevel({0, 0, 10, 10});
    enabler.BringForward(main);
    EXPECT_EQ(windows.active, main);

    enabler.DisableOthers();
    const auto outer = windows.AddTopLevel({0, 0, 10, 10});
    enabler.SetLevelFrame(outer, main);
    enabler.DisableOthers();
    const auto inner = windows.AddTopLevel({0, 0, 10, 10});
    enabler.SetLevelFrame(inner, outer);
    // Takes the activation away from the inner frame, so that BringForward has something to do.
    windows.ActivateWindow(main);  // the user had clicked the main window
    // Opening the frame may have raised it already, so only the difference counts.
    const int raises = Platform::CFakeWindowSystem::Get(inner)->raises;
    enabler.BringForward(main);
    EXPECT_EQ(windows.active, inner);
    EXPECT_EQ(Platform::CFakeWindowSystem::Get(inner)->raises, raises + 1);

    enabler.OnEnable(false);  // a platform dialog over the inner frame
    const std::size_t activations = windows.activated.size();
    // The newest level has no frame, and the call falls back neither to the inner frame below it
    // nor to main.
    enabler.BringForward(main);
    EXPECT_EQ(windows.activated.size(), activations);
}

class ViewMoverTest : public CViewsFixture {
protected:
    void SetUp() override {
        clipboard = new CPimTextOutStringStream;
        PimGetFramework().SetClipboardTextOut(clipboard);
        tipBar = new CPimTipBar;
        PimGetFramework().SetTipBar(tipBar);
        ASSERT_TRUE(Build(FixtureScript()));
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        // The mover works only while enabled; the first test switches it off again to show that.
        Views().GetViewMover().SetEnabled(true);
    }
    CPimTextOutStringStream* clipboard = nullptr;
    CPimTipBar* tipBar = nullptr;
};

TEST_F(ViewMoverTest, StaysOffUnlessSwitchedOn) {
    Views().GetViewMover().SetEnabled(false);
    CPimPanel* tools = Panel("main.tools");
    // The qualified calls go straight to the base class handlers, where the mover gets its chance,
    // and skip what the panel itself does with the event. The tests below use the same route.
    EXPECT_FALSE(tools->CPimView::OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftDown, {150, 50}, 0}));
    EXPECT_FALSE(tools->CPimView::OnKey(CPimKeyInfo{CPimKeyInfo::kDown, kPimKeyUp, 0}));
    EXPECT_FALSE(tools->CPimView::OnTimer(CPimTimerInfo{}));
}

TEST_F(ViewMoverTest, DraggingAPanelMovesItInsideItsParentAndWritesThePosition) {
    CPimPanel* tools = Panel("main.tools");  // (100, 40) - (300, 140) in a 640 x 480 panel
    CPimViewMover& mover = Views().GetViewMover();
    ASSERT_TRUE(tools->CPimView::OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftDown, {150, 50}, 0}));
    EXPECT_TRUE(tools->HasFocus());
    EXPECT_TRUE(tools->HasCapture());
    EXPECT_EQ(mover.GetMode(), CPimViewMover::kMoveFree);
    EXPECT_TRUE(tipBar->IsVisible());
    // The pointer went 10 right and 3 down from the press, and the panel follows by the same
    // amount, from (100, 40) to (110, 43). Its child control moves along with it.
    tools->CPimView::OnMouse(CPimMouseInfo{CPimMouseInfo::kMove, {160, 53}, 0});
    EXPECT_EQ(tools->GetRect(), (CPimRect{110, 43, 310, 143}));
    EXPECT_EQ(Find("main.tools.ok")->GetRect(), (CPimRect{115, 48, 135, 58}));
    EXPECT_EQ(tipBar->GetLines(),
              (std::vector<std::string>{"main.tools", "position : 110,43", "size : 200,100"}));
    // Shift keeps only the larger direction, measured from the press: 750 across against 3 down,
    // so the top returns to 40. The left edge would be 850 but stops at 640 - 200 = 440.
    tools->CPimView::OnMouse(CPimMouseInfo{CPimMouseInfo::kMove, {900, 53}, kPimShiftFlag});
    EXPECT_EQ(tools->GetRect(), (CPimRect{440, 40, 640, 140})) << "axis locked, held inside the parent";
    // Releasing the button ends the hold and writes the final position in the same markup the
    // scripts use.
    tools->CPimView::OnMouse(CPimMouseInfo{CPimMouseInfo::kLeftUp, {900, 53}, 0});
    EXPECT_FALSE(tools->HasCapture());
    EXPECT_EQ(clipboard->GetText(), "<position>440,40</position>");
    EXPECT_EQ(mover.GetMode(), CPimViewMover::kIdle);

    Find("main.free")->SetFocus(true);
    EXPECT_FALSE(tipBar->IsVisible()) << "the held view lost the focus";
    EXPECT_EQ(mover.GetHeldView(), Find("main.free"));
}

TEST_F(ViewMoverTest, ArrowKeysResizeStepByStepWithRepeats) {
    CPimPanel* tools = Panel("main.tools");
    // With the control flag the right arrow moves only the right edge, one pixel at once on the
    // press.
    ASSERT_TRUE(tools->CPimView::OnKey(CPimKeyInfo{CPimKeyInfo::kDown, kPimKeyRight, kPimControlFlag}));
    EXPECT_EQ(tools->GetRect(), (CPimRect{100, 40, 301, 140}));
    EXPECT_FALSE(tools->CPimView::OnTimer(CPimTimerInfo{})) << "the first repeat waits 150 ms";
    clock.Advance(150);
    EXPECT_TRUE(tools->CPimView::OnTimer(CPimTimerInfo{}));
    // After the first wait of 150 ms, 30 ms are enough for the next repeat. One press and two
    // repeats take the width from 200 to 203.
    clock.Advance(30);
    EXPECT_TRUE(tools->CPimView::OnTimer(CPimTimerInfo{}));
    EXPECT_EQ(tools->GetRect(), (CPimRect{100, 40, 303, 140}));
    EXPECT_TRUE(tools->CPimView::OnKey(CPimKeyInfo{CPimKeyInfo::kUp, kPimKeyRight, 0}));
    EXPECT_EQ(clipboard->GetText(), "<size>203,100</size>");
    // The key is up, so however much time passes, no further repeat comes.
    clock.Advance(500);
    EXPECT_FALSE(tools->CPimView::OnTimer(CPimTimerInfo{}));
}

}  // namespace
