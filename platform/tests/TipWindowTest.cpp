/*
 * Checks the tip window both through its interface and through the Qt widget behind it, which is
 * found among the owner's children. Placing and showing are separate steps: SetContent sets the
 * geometry and the lines, and Show makes the window appear. Further tests cover moving a tip onto
 * the screen and using one whose owner has been destroyed.
 */
#include "platform/QtWindow.h"
#include "platform/TipWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QWidget* TipWidget(QWidget& owner) {
    for (QObject* child : owner.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A child that is a window of its own is the tip; ordinary embedded children are passed
        // over.
        if (widget && widget->isWindow()) {
            return widget;
        }
    }
    return nullptr;
}

// A tip window over an owner window, as the main frame makes it.
class QtTipWindowOfOwner : public ::testing::Test {
protected:
    void SetUp() override {
        // The members below are already built when this runs. A fatal failure here keeps the test
        // body from running with null pointers.
        ASSERT_NE(tip, nullptr);
        ASSERT_NE(widget, nullptr);
    }
    // The order of these members matters: the tip is created on the owner, and the widget is then
    // looked up among its children. Destruction runs the other way, so the tip goes before its
    // owner.
    QWidget owner;
    std::unique_ptr<Platform::ITipWindow> tip = Platform::CQtTipWindowFactory().Create(Platform::ToHandle(&owner));
    QWidget* widget = TipWidget(owner);
};

TEST_F(QtTipWindowOfOwner, AToolTipThatNeverActivatesPlacedAndPaintedAsAsked) {
    EXPECT_EQ(widget->windowType(), Qt::ToolTip);
    EXPECT_TRUE(widget->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(tip->IsShown());

    const QFontMetrics metrics(QApplication::font());
    // A line measures as its advance width and the full font height, both in the application's
    // font.
    EXPECT_EQ(tip->MeasureLine("Tempo"), (Platform::Size{metrics.horizontalAdvance("Tempo"), metrics.height()}));

    // The rectangle is in screen coordinates and becomes a size of 60 by 40. The origin given with
    // each line is relative to the tip.
    tip->SetContent({100, 50, 160, 90}, {{"Tempo", {2, 2}}, {"120", {2, 20}}});
    EXPECT_EQ(widget->geometry(), QRect(100, 50, 60, 40));
    EXPECT_FALSE(tip->IsShown()) << "placing does not show";
    tip->Show(true);
    EXPECT_TRUE(tip->IsShown());

    // The second line's ink starts at its origin, not above.
    const QImage image = widget->grab().toImage();
    // Stays at -1 when no ink is found, which fails the check below.
    int firstInkRow = -1;
    for (int y = 20; y < image.height() - 1 && firstInkRow < 0; ++y) {
        for (int x = 2; x < image.width() - 1; ++x) {
            // The pixel near the right edge, beyond the short text, serves as the background
            // colour; the first pixel that differs from it counts as ink.
            if (image.pixel(x, y) != image.pixel(image.width() - 2, 20)) {
                firstInkRow = y;
                break;
            }
        }
    }
    EXPECT_GE(firstInkRow, 20);
    tip->Show(false);
    EXPECT_FALSE(tip->IsShown());
}

// A long tip asked for near the right or bottom edge moves in, whole, onto the screen.
TEST_F(QtTipWindowOfOwner, ATipNearTheScreensEdgeStaysOnIt) {
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 wherever an excluded
    // edge is needed.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        Platform::Rect asked;
        QRect placed;
    };
    // On a screen with columns 0 to 799, the first case asks for 699 to 1099, which is 400 wide.
    // It moves left to start at 799 + 1 - 400 = 400 and keeps its full width. The last case
    // already fits and must not move.
    const Case cases[] = {
        {{screen.right() - 100, 50, screen.right() + 300, 70}, QRect(screen.right() + 1 - 400, 50, 400, 20)},
        {{100, screen.bottom() - 5, 200, screen.bottom() + 15}, QRect(100, screen.bottom() + 1 - 20, 100, 20)},
        {{-30, -10, 70, 10}, QRect(screen.left(), screen.top(), 100, 20)},
        {{100, 50, 160, 90}, QRect(100, 50, 60, 40)},
    };
    for (const Case& c : cases) {
        tip->SetContent(c.asked, {{"Drag onto the arrangement", {2, 2}}});
        EXPECT_EQ(widget->geometry(), c.placed) << c.asked.left << "," << c.asked.top;
    }
}

TEST(QtTipWindowTest, OutlivingItsOwnerIsHarmless) {
    Platform::CQtTipWindowFactory factory;
    std::unique_ptr<Platform::ITipWindow> tip;
    {
        // The owner destroys its child widgets when it goes, while the tip object lives on. Calls
        // on it must then do nothing, and it reports itself as not shown even after Show(true).
        QWidget owner;
        tip = factory.Create(Platform::ToHandle(&owner));
    }
    tip->SetContent({0, 0, 10, 10}, {{"x", {0, 0}}});
    tip->Show(true);
    EXPECT_FALSE(tip->IsShown());
}

}  // namespace
