/*
 * Runs dialogs built from templates through their life: creation, restoring and saving the
 * placement, resizing, modal runs and failure to load. CPlacedDialog records commands and layout
 * calls and lets a test step in at the end of initialization. The fixture registers the test
 * template and installs in-memory settings, so a test can write a placement before Create and read
 * back what closing stored. Modal tests queue their input with a zero timer, since DoModal does
 * not return until the dialog ends.
 */
#include "foundation/ul/Dialog.h"
#include "foundation/ul/DialogLayout.h"
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/DialogTemplate.h"
#include "foundation/ul/DialogTemplateWriter.h"
#include "foundation/ul/WindowServices.h"
#include "foundation/ul/tests/TestTemplates.h"
#include "platform/QtWindow.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using UL::Rect;

// The test template's dialog, placed under "TestDialog" / "Placement".
class CPlacedDialog : public UL::CResizableDialog {
public:
    explicit CPlacedDialog(bool withGrip = true) : CResizableDialog(UL::Test::kTestTemplateId, nullptr, withGrip) {}
    void GetPlacementKey(std::string& section, std::string& entry) const override {
        section = "TestDialog";
        entry = "Placement";
    }
    std::vector<std::int32_t> commands;
    std::function<void()> onInit;
    int layouts = 0;

protected:
    bool OnInitDialog() override {
        const bool result = CResizableDialog::OnInitDialog();
        // The hook runs after the base class has finished its initialization, so a test may use
        // the controls or end the dialog from it.
        if (onInit) {
            onInit();
        }
        return result;
    }
    void OnCommand(std::int32_t id) override {
        // Recorded before the base class handles the command, as that may end the dialog.
        commands.push_back(id);
        CResizableDialog::OnCommand(id);
    }
    void LayoutControls(std::int32_t, std::int32_t) override {
        ++layouts;
        // The anchors in the tests below show the effect: with 0x0F the edit grows along with the
        // dialog, with 0x0A the buttons keep their size and follow the lower right corner.
        UL::CDialogLayout layout(GetSafeHwnd(), GetTemplate());
        layout.Anchor(UL::Test::kTestEditId, 0x0F);
        layout.Anchor(UL::kIdOk, 0x0A);
        layout.Anchor(UL::kIdCancel, 0x0A);
    }
};

class DialogTest : public ::testing::Test {
protected:
    // The settings member is already constructed when this body runs, and the destructor body
    // uninstalls it before the member is destroyed, so the installed pointer does not dangle.
    DialogTest() {
        UL::Test::RegisterTestTemplate();
        Platform::InstallSettings(&settings);
    }
    ~DialogTest() override { Platform::InstallSettings(nullptr); }

    std::string Saved() {
        std::string value;
        // Spelled in another letter case than the key the dialog uses, so a match also shows that
        // section and entry are found regardless of case.
        settings.Read("testdialog", "PLACEMENT", value);
        return value;
    }
    static QWidget* Item(const UL::CDialogA& dialog, std::int32_t id) {
        return Platform::ToWidget(dialog.GetDlgItem(id));
    }
    static Rect Screen() { return Platform::GetWindowSystem().GetPrimaryScreenRect(); }

    Platform::CMemorySettings settings;
};

TEST_F(DialogTest, SavedPlacementRestoresThePositionAndClosingSavesIt) {
    settings.Write("TestDialog", "Placement", "100,120,500,420");
    CPlacedDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(UL::GetWindowRect(dialog.GetSafeHwnd()), (Rect{100, 120, 500, 420}));
    // Moved away from the restored position, so the text checked below must come from the window
    // as it stands at closing and not from the value read at the start.
    Platform::GetWindowSystem().SetWindowRect(dialog.GetSafeHwnd(), {30, 40, 430, 340});
    dialog.DestroyWindow();
    EXPECT_EQ(Saved(), "30,40,430,340");
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST_F(DialogTest, SavedPlacementIsClampedOntoThePrimaryScreen) {
    const Rect screen = Screen();
    // The first case is 750 pixels wide and would be cut on a narrower screen.
    ASSERT_GE(screen.Width(), 750);
    struct Case {
        const char* saved;
        Rect expected;
    };
    // The first span, -50 to 700, is moved to 0 to 750 with its width kept. The second is wider
    // than the screen, so it is cut to the screen's width and moved to the left edge. In the last,
    // 4294967396 is 2 to the power of 32 plus 100 and leaves 100, and 4294967796 leaves 500 in the
    // same way.
    const std::vector<Case> cases{
        {"-50,10,700,500", {0, 10, 750, 500}},
        {"20,10,5000,500", {0, 10, screen.Width(), 500}},
        {"010, 020,0400,0300", {10, 20, 400, 300}},  // decimal as written, leading zeros and all
        {"4294967396,20,4294967796,320", {100, 20, 500, 320}},  // past 32 bits: the low 32 bits
    };
    for (const Case& c : cases) {
        settings.Write("TestDialog", "Placement", c.saved);
        CPlacedDialog dialog;
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(UL::GetWindowRect(dialog.GetSafeHwnd()), c.expected) << c.saved;
        dialog.DestroyWindow();
    }
}

TEST_F(DialogTest, ResizableDialogOpensAtLeastAtItsTemplateSize) {
    // The test template is 200 x 100 units: 350 x 200 pixels.
    settings.Write("TestDialog", "Placement", "10,20,110,70");
    CPlacedDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetInitialSize(), (UL::Size{350, 200}));
    // The saved 100 x 50 grows to 350 x 200 while the top-left corner stays: 10 + 350 is 360 and
    // 20 + 200 is 220.
    EXPECT_EQ(UL::GetWindowRect(dialog.GetSafeHwnd()), (Rect{10, 20, 360, 220}));
    // Nor can it be dragged smaller.
    EXPECT_EQ(Platform::ToWidget(dialog.GetSafeHwnd())->minimumSize(), QSize(350, 200));
    dialog.DestroyWindow();
    // Destroying the window also resets the initial size and unloads the template.
    EXPECT_EQ(dialog.GetInitialSize(), (UL::Size{0, 0}));
    EXPECT_FALSE(dialog.GetTemplate().IsLoaded());
}

TEST_F(DialogTest, UnusableSavedPlacementsLeaveTheDialogWhereItOpened) {
    const auto openedAt = [this](const char* saved) {
        settings.Write("TestDialog", "Placement", saved);
        CPlacedDialog dialog;
        EXPECT_TRUE(dialog.Create()) << saved;
        const Rect r = UL::GetWindowRect(dialog.GetSafeHwnd());
        dialog.DestroyWindow();
        return r;
    };
    // An empty text gives the reference position; the two checks below make sure it has the
    // template's size before the others are compared with it.
    const Rect opened = openedAt("");
    ASSERT_EQ(opened.Width(), 350);
    ASSERT_EQ(opened.Height(), 200);
    // None of these is four decimal numbers parted by commas right behind them.
    for (const char* saved : {"1,2,3", "left,top,right,bottom", "0x10,0x10,0x200,0x100", "1 ,2,3,4", "1;2;3;4",
                              "1 2 3 4"}) {
        EXPECT_EQ(openedAt(saved), opened) << saved;
    }
    // No key, no placement kept.
    UL::CResizableDialog unplaced(UL::Test::kTestTemplateId, nullptr);
    // This dialog uses the base class directly, without a placement key, so closing it must not
    // leave an entry under empty names.
    ASSERT_TRUE(unplaced.Create());
    unplaced.DestroyWindow();
    std::string value;
    EXPECT_FALSE(settings.Read("", "", value));
}

TEST_F(DialogTest, ControlsComeFromTheTemplateAndMoveByTheirAnchors) {
    CPlacedDialog dialog;
    ASSERT_TRUE(dialog.Create());
    QWidget* edit = Item(dialog, UL::Test::kTestEditId);
    QWidget* ok = Item(dialog, UL::kIdOk);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(ok, nullptr);
    // The template's edit spans 7 to 193 by 7 to 67 units, which maps to 12 to 338 by 14 to 134
    // pixels, hence 326 x 120.
    EXPECT_EQ(edit->geometry(), QRect(12, 14, 326, 120));
    EXPECT_EQ(UL::GetDlgItemText(dialog.GetSafeHwnd(), UL::kIdCancel), "Cancel");
    EXPECT_EQ(UL::GetWindowText(dialog.GetSafeHwnd()), "Test");

    // Shown first, because Qt holds back the resize event of a hidden widget until it is shown.
    UL::ShowWindow(dialog.GetSafeHwnd(), true);
    Platform::ToWidget(dialog.GetSafeHwnd())->resize(450, 300);
    QApplication::processEvents();
    EXPECT_GT(dialog.layouts, 0);
    // The dialog grew by 100 pixels each way from 350 x 200. The edit gains 100 in width and
    // height, while the OK button moves from (158, 156) to (258, 256) and stays 87 x 28.
    EXPECT_EQ(edit->geometry(), QRect(12, 14, 426, 220));
    EXPECT_EQ(ok->geometry(), QRect(258, 256, 87, 28));
    // The size grip follows the lower right corner.
    ASSERT_NE(dialog.GetSizeGrip(), nullptr);
    const QRect grip = Platform::ToWidget(dialog.GetSizeGrip())->geometry();
    // QRect::right() and bottom() give the last pixel inside, one less than the edge, hence the 1
    // added.
    EXPECT_EQ(grip.right() + 1, 450);
    EXPECT_EQ(grip.bottom() + 1, 300);
    EXPECT_EQ(Platform::GetWindowSystem().GetControlId(dialog.GetSizeGrip()), 3);
    dialog.DestroyWindow();
}

TEST_F(DialogTest, ModalDialogEndsByItsButtonsAndSavesPlacementEvenWhenCancelled) {
    struct Case {
        std::int32_t button;
        int result;
    };
    for (const Case& c : {Case{UL::kIdOk, UL::kIdOk}, Case{UL::kIdCancel, UL::kIdCancel}}) {
        // Cleared for each case, so a text found afterwards was written by this run and not by the
        // one before.
        settings.Write("TestDialog", "Placement", "");
        CPlacedDialog dialog(false);
        dialog.onInit = [&dialog, &c] {
            // Called during initialization, this puts the click in the queue, and it is delivered
            // once the modal loop is running.
            QTimer::singleShot(0, [&dialog, &c] {
                static_cast<QPushButton*>(Item(dialog, c.button))->click();
            });
        };
        EXPECT_EQ(dialog.DoModal(), c.result);
        // Exactly one command may arrive: a click must not be reported a second time on the way to
        // ending the dialog.
        EXPECT_EQ(dialog.commands, std::vector<std::int32_t>{c.button});
        EXPECT_FALSE(Saved().empty());
        EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    }
}

TEST_F(DialogTest, EscapeCancelsAndEndDialogDuringInitSkipsTheLoop) {
    CPlacedDialog escaped(false);
    escaped.onInit = [&escaped] {
        QTimer::singleShot(0, [&escaped] {
            // The key goes to the dialog window itself; QDialog answers Escape with reject(),
            // which ends up as the cancel command.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(Platform::ToWidget(escaped.GetSafeHwnd()), &escape);
        });
    };
    EXPECT_EQ(escaped.DoModal(), UL::kIdCancel);

    CPlacedDialog ended(false);
    // Nothing is queued that could close this dialog, so the test would hang if DoModal still
    // entered its loop.
    ended.onInit = [&ended] { ended.EndDialog(7); };
    EXPECT_EQ(ended.DoModal(), 7);
}

TEST_F(DialogTest, MissingTemplateBuildsNothing) {
    UL::CDialogA dialog(4711);
    EXPECT_FALSE(dialog.Create());
    // With no template under this id there is nothing to run, and -1 sets the failure apart from
    // the ids the buttons return.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(1), nullptr);
}

}  // namespace

namespace {

// Labels mark the key of the control after them; a drop-down list shows one line
// however tall its rectangle (which includes the dropped list); texts may be Japanese.
TEST(DialogTemplateControls, LabelsKeysDropDownHeightsAndJapaneseTexts) {
    using Writer = UL::CDialogTemplateWriter;
    Writer t;
    // The count of 5 has to match the number of Item calls that follow.
    t.Header(0x80C800C0, 5, {0, 0, 200, 80}, "デバイス", 9, "Sans");
    t.Item(0x50000000, {7, 7, 60, 8}, 0xFFFF, Writer::kStatic, "&Driver:");
    // The style ends in 3, a drop-down list, so the 120 units of height include the dropped list
    // and the box must come out lower.
    t.Item(0x50210003, {70, 5, 120, 120}, 300, Writer::kComboBox, "");
    // The 0x80 bit turns prefixes off, so neither "&" is taken as a mark and the label gets no
    // buddy.
    t.Item(0x50000080, {7, 27, 60, 8}, 301, Writer::kStatic, "A && B");  // shown as written
    t.Item(0x50010000, {70, 25, 50, 14}, 302, Writer::kButton, "OK");
    t.Item(0x50000000, {7, 47, 60, 8}, 303, Writer::kStatic, "&Last && least");  // nothing follows
    const std::vector<std::uint8_t> bytes = t.Bytes();
    UL::RegisterDialogResource(9002, bytes);

    UL::CDialogA dialog(9002);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(Platform::ToWidget(dialog.GetSafeHwnd())->windowTitle(), QString::fromUtf8("デバイス"));
    QWidget* combo = Platform::ToWidget(dialog.GetDlgItem(300));
    ASSERT_NE(combo, nullptr);
    // The 120 units would be 240 pixels if the rectangle were taken as it is.
    EXPECT_LT(combo->height(), UL::MapDialogRect({0, 0, 120, 120}).Height());
    EXPECT_GT(combo->height(), 0);
    std::vector<QLabel*> labels;
    // Children are listed in the order they were created, which is template order, so the indexes
    // below match the three static items.
    for (QLabel* label : Platform::ToWidget(dialog.GetSafeHwnd())->findChildren<QLabel*>()) {
        labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), 3u);
    // The combo box directly follows the "&Driver:" label in the template and so becomes its
    // buddy.
    EXPECT_EQ(labels[0]->buddy(), combo);
    EXPECT_EQ(labels[1]->text(), "A && B");
    EXPECT_EQ(labels[1]->buddy(), nullptr);
    // The single mark is dropped because no control follows, and the doubled one shrinks to one.
    EXPECT_EQ(labels[2]->text(), "Last & least");
    dialog.DestroyWindow();
}

}  // namespace
