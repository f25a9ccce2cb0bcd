/*
 * Creates text windows through the factory and then looks at the Qt widgets behind them, since the
 * interface does not expose these. The tests cover appended text, closing, placement and the
 * minimized start.
 */
#include "platform/TextWindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Returns null when no visible top-level window holds a text area. If there are several, the last
// one found is returned, so a test should have one such window open at a time.
QPlainTextEdit* OnlyTextArea() {
    QPlainTextEdit* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* area = top->findChild<QPlainTextEdit*>(); area && top->isVisible()) {
            found = area;
        }
    }
    return found;
}

TEST(QtTextWindow, AppendsTextAndRefusesToBeClosedByTheUser) {
    Platform::CQtTextWindowFactory factory;
    auto window = factory.Create(Platform::Rect{30, 40, 530, 340}, false);
    ASSERT_NE(window, nullptr);
    window->Append("line 1\n");
    window->Append("ドラム 2\n");
    QPlainTextEdit* area = OnlyTextArea();
    ASSERT_NE(area, nullptr);
    // The text must match exactly: Append adds no line breaks beyond those it is given.
    EXPECT_EQ(area->toPlainText().toStdString(), "line 1\nドラム 2\n");
    // close() returns false when the window ignores the close event, so the user cannot dismiss
    // it.
    EXPECT_FALSE(area->window()->close());
    EXPECT_TRUE(area->window()->isVisible());
    EXPECT_FALSE(window->IsMinimized());
    const Platform::Rect rect = window->GetNormalRect();
    // The rectangle gives edges, so 530 - 30 = 500 and 340 - 40 = 300.
    EXPECT_EQ(rect.Width(), 500);
    EXPECT_EQ(rect.Height(), 300);
    // Destroying the object is how the program takes the window away; the area pointer must not be
    // used after this.
    window.reset();
    EXPECT_EQ(OnlyTextArea(), nullptr);
}

TEST(QtTextWindow, WithoutASavedPlacementTheSystemChoosesTheSizeAndNoTitleIsSet) {
    Platform::CQtTextWindowFactory factory;
    auto window = factory.Create(std::nullopt, false);
    ASSERT_NE(window, nullptr);
    QPlainTextEdit* area = OnlyTextArea();
    ASSERT_NE(area, nullptr);
    // Qt sets this attribute once a widget is given an explicit size, so its absence shows that
    // the size was left open.
    EXPECT_FALSE(area->window()->testAttribute(Qt::WA_Resized)) << "the program chose a size";
    EXPECT_TRUE(area->window()->windowTitle().isEmpty());
}

TEST(QtTextWindow, StartsMinimizedWhenAsked) {
    Platform::CQtTextWindowFactory factory;
    auto window = factory.Create(std::nullopt, true);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsMinimized());
}

}  // namespace
