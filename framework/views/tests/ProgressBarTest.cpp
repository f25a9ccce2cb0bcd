/*
 * Tests the progress dialog with real Qt widgets, but with time and delayed calls in the test's
 * hands. Begin and End pairs nest on one dialog, and the outermost End only schedules the closing,
 * so a test calls RunLater to let that delay pass and can look at the lingering dialog before it
 * does. The fake clock decides when a new position is due on the screen, and the pump counter
 * shows how often that happened. What the user would see is read back from the visible widgets,
 * not from the progress object.
 */
#include "framework/views/ProgressBar.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"

#include "platform/MessageBox.h"
#include "platform/QtWindow.h"
#include "platform/QtWindowSystem.h"
#include "platform/fakes/FakeWindowHost.h"
#include "platform/fakes/FakeWindowSystem.h"

#include <QApplication>
#include <QDialog>
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include "platform/fakes/Eventually.h"
#include "platform/fakes/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The Qt window system, except that delayed calls wait for the test and pumps are counted.
class CHeldWindowSystem final : public Platform::IWindowSystem {
public:
    Platform::CQtWindowSystem qt;
    // Calls in the order they were scheduled; the requested delay is dropped, so they run only
    // when a test says so.
    std::vector<std::function<void()>> later;
    int pumps = 0;

    // Takes the queue out before running it. A call may schedule another one, which then lands in
    // the emptied queue and waits for the next RunLater instead of growing the vector being
    // walked. The message box test depends on this: its first RunLater keeps the dialog, its
    // second closes it.
    void RunLater() {
        auto calls = std::move(later);
        later.clear();
        for (auto& call : calls) {
            call();
        }
    }

    Platform::Rect GetPrimaryScreenRect() const override { return qt.GetPrimaryScreenRect(); }
    bool IsWindow(Platform::WindowHandle w) const override { return qt.IsWindow(w); }
    Platform::Rect GetWindowRect(Platform::WindowHandle w) const override { return qt.GetWindowRect(w); }
    Platform::Rect GetClientRect(Platform::WindowHandle w) const override { return qt.GetClientRect(w); }
    Platform::Point ClientToScreen(Platform::WindowHandle w, Platform::Point p) const override {
        return qt.ClientToScreen(w, p);
    }
    bool SetWindowRect(Platform::WindowHandle w, const Platform::Rect& r) override { return qt.SetWindowRect(w, r); }
    void SetMinimumSize(Platform::WindowHandle w, Platform::Size s) override { qt.SetMinimumSize(w, s); }
    Platform::Point GetScrollPosition(Platform::WindowHandle w) const override { return qt.GetScrollPosition(w); }
    Platform::WindowHandle FindChild(Platform::WindowHandle p, std::int32_t id) const override {
        return qt.FindChild(p, id);
    }
    std::int32_t GetControlId(Platform::WindowHandle w) const override { return qt.GetControlId(w); }
    Platform::WindowHandle GetNextSibling(Platform::WindowHandle w) const override { return qt.GetNextSibling(w); }
    bool MoveChildren(Platform::WindowHandle p, const std::vector<Platform::ChildMove>& m) override {
        return qt.MoveChildren(p, m);
    }
    void ShowWindow(Platform::WindowHandle w, bool show) override { qt.ShowWindow(w, show); }
    void EnableWindow(Platform::WindowHandle w, bool enable) override { qt.EnableWindow(w, enable); }
    bool IsWindowVisible(Platform::WindowHandle w) const override { return qt.IsWindowVisible(w); }
    bool IsWindowEnabled(Platform::WindowHandle w) const override { return qt.IsWindowEnabled(w); }
    void SetWindowText(Platform::WindowHandle w, const std::string& t) override { qt.SetWindowText(w, t); }
    std::string GetWindowText(Platform::WindowHandle w) const override { return qt.GetWindowText(w); }
    bool FocusNext(Platform::WindowHandle d, bool f) override { return qt.FocusNext(d, f); }
    bool FocusWindow(Platform::WindowHandle w) override { return qt.FocusWindow(w); }
    Platform::WindowHandle GetFocus() const override { return qt.GetFocus(); }
    bool GetTopLevelWindows(std::vector<Platform::WindowHandle>& w) const override {
        return qt.GetTopLevelWindows(w);
    }
    bool GetProcessWindows(std::vector<Platform::WindowHandle>& w) const override { return qt.GetProcessWindows(w); }
    bool GetThreadWindows(std::vector<Platform::WindowHandle>& w) const override { return qt.GetThreadWindows(w); }
    unsigned GetKeyboardModifiers() const override { return qt.GetKeyboardModifiers(); }
    Platform::WindowHandle CreateSizeGrip(Platform::WindowHandle p, std::int32_t id) override {
        return qt.CreateSizeGrip(p, id);
    }
    void SetProgressRange(Platform::WindowHandle c, std::int32_t low, std::int32_t high) override {
        qt.SetProgressRange(c, low, high);
    }
    void SetProgressPosition(Platform::WindowHandle c, std::int32_t position) override {
        qt.SetProgressPosition(c, position);
    }
    void RaiseWindow(Platform::WindowHandle w) override { qt.RaiseWindow(w); }
    void ActivateWindow(Platform::WindowHandle w) override { qt.ActivateWindow(w); }
    void UpdateWindow(Platform::WindowHandle w) override { qt.UpdateWindow(w); }
    void PumpEvents() override {
        ++pumps;
        qt.PumpEvents();
    }
    void CallLater(std::int32_t, std::function<void()> call) override { later.push_back(std::move(call)); }
};

// Frames that are plain windows and report nothing.
class CPlainFrameHost final : public Platform::IWindowHost {
public:
    // Every CreateFrame hands out this one widget. It belongs to the host, so DestroyFrame has
    // nothing to delete.
    QWidget frame;

    Platform::WindowHandle CreateFrame(const Platform::FrameSpec&, Platform::IFrameClient&) override {
        return Platform::ToHandle(&frame);
    }
    void DestroyFrame(Platform::WindowHandle) override {}
    void SetCapture(Platform::WindowHandle, bool) override {}
    Platform::Point ClientToScreen(Platform::WindowHandle, Platform::Point point) const override { return point; }
    Platform::Point ScreenToClient(Platform::WindowHandle, Platform::Point point) const override { return point; }
    void Invalidate(Platform::WindowHandle, const Platform::Rect&) override {}
    void Update(Platform::WindowHandle, const Platform::Rect&) override {}
    void ResizeFrame(Platform::WindowHandle, Platform::Size) override {}
    Platform::Point GetNormalTopLeft(Platform::WindowHandle) const override { return {}; }
};

// Dialogs that exist but are hidden are left out, so an empty result means that nothing is shown,
// not that nothing is allocated.
std::vector<QDialog*> VisibleDialogs() {
    std::vector<QDialog*> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
            dialogs.push_back(dialog);
        }
    }
    return dialogs;
}

class ProgressBarTest : public ::testing::Test {
protected:
    ProgressBarTest() { PimRegisterProgressDialog(); }

    // Null unless exactly one dialog is visible, so a test that expects a bar also fails when a
    // second dialog appears.
    QProgressBar* Bar() {
        const auto dialogs = VisibleDialogs();
        return dialogs.size() == 1 ? dialogs[0]->findChild<QProgressBar*>() : nullptr;
    }
    // Finds the label by the control id stored as a property on the widget. It needs a visible
    // dialog: at(0) throws when there is none, so call it before the RunLater that closes the
    // dialog.
    QString Text() {
        const auto dialogs = VisibleDialogs();
        for (QLabel* label : dialogs.at(0)->findChildren<QLabel*>()) {
            if (label->property(Platform::kControlIdProperty).toInt() == kProgressTextId) {
                return label->text();
            }
        }
        return {};
    }

    // The order of these members matters. The scopes follow the objects they refer to, and
    // progress comes last, so it is destroyed first, while the window system and the clock are
    // still in place.
    CHeldWindowSystem windows;
    Platform::CWindowSystemScope scope{windows};
    Platform::CFakeClock clock;
    Platform::CClockScope clockScope{clock};
    CProgressBar progress{kProgressDialogId, kProgressTextId, kProgressControlId};
};

TEST_F(ProgressBarTest, NestedOperationsShareOneDialogThatClosesAfterTheLastEnd) {
    progress.Begin(4, "Reading 0 / 4", false);
    ASSERT_EQ(VisibleDialogs().size(), 1u);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->maximum(), 4);
    EXPECT_EQ(Text(), QStringLiteral("Reading 0 / 4"));
    // The button exists even when the operation cannot be cancelled; it is only hidden.
    QPushButton* cancel = VisibleDialogs()[0]->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible()) << "not cancelable";

    // Lets a frame's time pass, otherwise the step to 1 could be held back and the bar would not
    // show it yet.
    clock.Advance(20);
    progress.SetPos(1);
    EXPECT_EQ(Bar()->value(), 1);
    // The range of 100, the text and the cancelable flag of an inner Begin are all ignored; the
    // bar keeps the outer range of 4.
    progress.Begin(100, "inner", true);
    EXPECT_EQ(VisibleDialogs().size(), 1u);
    progress.SetPos(77);
    progress.SetText("inner text");
    EXPECT_EQ(Bar()->value(), 1) << "depth 2 changes nothing";
    EXPECT_EQ(Text(), QStringLiteral("Reading 0 / 4"));
    // Depth goes from 2 to 1, so running the delayed calls must not close anything.
    progress.End();
    windows.RunLater();
    EXPECT_EQ(VisibleDialogs().size(), 1u) << "only the outermost End closes it";

    progress.End();
    EXPECT_EQ(VisibleDialogs().size(), 1u) << "stays a moment";
    windows.RunLater();
    EXPECT_TRUE(VisibleDialogs().empty());
    progress.End();  // one End too many does nothing
    EXPECT_EQ(progress.GetDepth(), 0);
}

// The dialog disables the window of the active panel while it shows. A window that was
// disabled already (under a modal panel, or a platform dialog) is someone else's to
// enable again.
TEST_F(ProgressBarTest, AnOwnerAlreadyDisabledStaysDisabled) {
    // The frame has to be a real widget here, because its enabled state is set and read through
    // the Qt window system.
    CPlainFrameHost host;
    Platform::CWindowHostScope hostScope{host};
    CPimViewManager views;
    CRootPanel main(0);
    CPimTags tags{{"name", "main"}, {"size", "100,80"}};
    ASSERT_TRUE(main.Read(tags));
    ASSERT_TRUE(main.Open());
    const Platform::WindowHandle frame = main.GetWindow();
    ASSERT_EQ(frame, Platform::ToHandle(&host.frame));
    // Makes main the active panel, whose window the dialog then disables.
    views.OnRootPanelActivate(&main, true);
    // Both starting states are needed: an End that simply enabled the window would pass the first
    // round and fail the second.
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled before" : "disabled before");
        windows.EnableWindow(frame, enabled);
        progress.Begin(2, "work", false);
        EXPECT_FALSE(windows.IsWindowEnabled(frame));
        progress.End();
        windows.RunLater();
        ASSERT_TRUE(VisibleDialogs().empty());
        EXPECT_EQ(windows.IsWindowEnabled(frame), enabled);
    }
    // Takes main out of the active role before it goes out of scope; it is destroyed before views.
    views.OnRootPanelActivate(&main, false);
}

TEST_F(ProgressBarTest, ABeginWhileClosingTakesTheDialogOver) {
    progress.Begin(10, "first", false);
    progress.End();
    progress.Begin(20, "second", true);
    // Runs the close scheduled by the first End, though the second operation is now using the
    // dialog. The range, position and text checked below must be those of the second Begin, with
    // nothing left of the first.
    windows.RunLater();
    ASSERT_EQ(VisibleDialogs().size(), 1u) << "the pending close is void";
    EXPECT_EQ(Bar()->maximum(), 20);
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(Text(), QStringLiteral("second"));
    progress.End();
    windows.RunLater();
    EXPECT_TRUE(VisibleDialogs().empty());
}

// A work that fails as it ends shows its message while the dialog lingers: the box is the
// active window's child, the dialog's. The closing delay passing under the box leaves the
// dialog (destroying it would destroy the running box), and it goes once the box is answered.
TEST_F(ProgressBarTest, AMessageBoxOverTheClosingDialogKeepsItUntilAnswered) {
    progress.Begin(10, "writing", true);
    progress.End();
    ASSERT_EQ(VisibleDialogs().size(), 1u);
    // A QPointer turns null when its object is deleted, which lets the last check tell a destroyed
    // dialog from a hidden one.
    QPointer<QDialog> dialog = VisibleDialogs()[0];
    dialog->activateWindow();
    // Activation may only take effect after some events are processed, so this polls. The box
    // takes the active window as its parent, and without the wait it could get none.
    ASSERT_TRUE(Platform::Soon([&] {
        QApplication::processEvents();
        return QApplication::activeWindow() == dialog;
    }));
    bool overTheDialog = false;
    bool keptUnderTheBox = false;
    // Show blocks in its own event loop until the box is answered, so the checks are queued
    // beforehand and run inside that loop. Their results go into flags that are tested after Show
    // returns.
    QTimer::singleShot(0, [&] {
        // The box is a child of the dialog and would be deleted with it. The guarded pointer would
        // then be null, and both the check and the click below stay off a dead object.
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        overTheDialog = box && box->parentWidget() == dialog;
        windows.RunLater();  // the closing delay passes
        keptUnderTheBox = dialog && dialog->isVisible() && box;
        if (box) {
            // Answering the box ends its event loop and lets Show return.
            box->button(QMessageBox::Ok)->click();
        }
    });
    Platform::CQtMessageBox box;
    EXPECT_EQ(box.Show("Cannot write: No space left on device", Platform::EMessageButtons::Ok,
                       Platform::EMessageIcon::Warning),
              Platform::EMessageAnswer::Ok);
    EXPECT_TRUE(overTheDialog);
    EXPECT_TRUE(keptUnderTheBox);
    EXPECT_EQ(VisibleDialogs().size(), 1u) << "the box was answered before the dialog went";
    // The delay that passed under the box led to a further wait, and this one finds no box in the
    // way.
    windows.RunLater();
    EXPECT_TRUE(VisibleDialogs().empty());
    EXPECT_FALSE(dialog);
}

TEST_F(ProgressBarTest, CancelOnlyAsksACancelableOperation) {
    for (const bool cancelable : {false, true}) {
        progress.Begin(3, "work", cancelable);
        // Both rounds get a dialog that can be rejected; only the flag given to Begin decides
        // whether the request is recorded.
        QDialog* dialog = VisibleDialogs().at(0);
        dialog->reject();  // Esc or the close box
        EXPECT_EQ(progress.IsCancelled(), cancelable);
        EXPECT_EQ(VisibleDialogs().size(), 1u) << "the dialog stays";
        progress.End();
        windows.RunLater();
    }
}

// The caption and Cancel are in the program's language, also when the dialog is taken over in the other.
TEST_F(ProgressBarTest, CaptionAndCancelAreInTheProgramsLanguage) {
    const struct {
        int language;
        const char* caption;
        const char* cancel;
    } cases[] = {{GT::CLanguageStringTable::kJapanese, "進行状況", "キャンセル"},
                 {GT::CLanguageStringTable::kEnglish, "Progress", "Cancel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        PimGetLocalizedStrings().SetLanguage(c.language);
        progress.Begin(3, "work", true);
        QDialog* dialog = VisibleDialogs().at(0);
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
        std::vector<std::string> buttons;
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            buttons.push_back(button->text().toStdString());
        }
        EXPECT_EQ(buttons, std::vector<std::string>{c.cancel});
        // There is no RunLater inside the loop, so the dialog still lingers when the next round
        // begins. The English round therefore takes over the dialog that was shown in Japanese and
        // must replace its caption and button text.
        progress.End();
    }
    windows.RunLater();
    // Puts the language back so that the change does not carry over into later tests.
    PimGetLocalizedStrings().SetLanguage(GT::CLanguageStringTable::kEnglish);
}

TEST_F(ProgressBarTest, PumpsOnlyWhenTheShownPositionMovesAndAFrameHasPassed) {
    // A reader steps once per byte and writes a counter each time.
    constexpr std::int32_t kBytes = 1 << 20;
    // The bounds follow from 1048576 bytes, about 1049 for each thousandth of the bar. At 64 bytes
    // a millisecond a thousandth takes about 16.4 ms, so all 1000 are shown. At 1024 the read
    // lasts 1024 ms, which at about 16 ms a frame gives 64 shows. In the last case the clock moves
    // only once, at the final byte.
    struct Case {
        std::int32_t bytesPerMillisecond;
        int fewest, most;
    } const cases[] = {
        {64, 1000, 1000},   // a thousandth takes 16 ms: every one is shown
        {1024, 60, 70},     // the whole read takes about a second: one show a frame
        {1 << 20, 0, 1},    // done within a millisecond: nothing but the last position
    };
    for (const Case& c : cases) {
        progress.Begin(kBytes, "bytes", false);
        // Taken after Begin, so pumps made while opening the dialog do not count.
        const int before = windows.pumps;
        for (std::int32_t i = 1; i <= kBytes; ++i) {
            // The clock moves before the step, so SetPos already sees the new time.
            if (i % c.bytesPerMillisecond == 0) {
                clock.Advance(1);
            }
            progress.SetPos(i);
            // The total is a multiple of 16, so the last text written is the full count, which is
            // compared after End.
            if (i % 16 == 0) {
                progress.SetText(std::to_string(i));
            }
        }
        const int pumps = windows.pumps - before;
        EXPECT_GE(pumps, c.fewest) << c.bytesPerMillisecond;
        EXPECT_LE(pumps, c.most) << c.bytesPerMillisecond;
        progress.End();
        // Read between End and RunLater, while the dialog is still visible. The final position and
        // text must be there even if the frame limit held them back during the loop.
        EXPECT_EQ(Bar()->value(), kBytes) << "the end shows what the work reached";
        EXPECT_EQ(Text(), QString::number(kBytes));
        windows.RunLater();
    }
    // A text without a step shows at once.
    progress.Begin(10, "bytes", false);
    // Neither the clock nor the position has moved since Begin, so the text cannot be waiting for
    // a step to carry it.
    progress.SetText("checking");
    EXPECT_EQ(Text(), QStringLiteral("checking"));
    progress.End();
    windows.RunLater();
}

}  // namespace
