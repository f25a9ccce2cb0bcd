/*
 * Checks the in-place text edit and the choice list, both of which block their caller until the
 * popup ends. Whatever a test does to the popup is therefore queued on a timer first and runs
 * inside that blocking call. Keys go straight to the popup's widgets, while mouse presses go in at
 * window level, so that Qt's own popup handling decides who gets them.
 */
#include "platform/PopupEdit.h"
#include "platform/QtWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A window under the popup that counts the presses reaching it.
class CPressCounter final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A line edit inserts the event's text, not its key code. Type can therefore pass 0 as the key,
// while Return or Escape needs no text.
void Key(QWidget* widget, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        Key(widget, 0, QString(c));
    }
}

// A press as the window system delivers it to a window, so popups see it first.
void PressOn(QWidget& window, QPoint local, Qt::MouseButton button) {
    // The event carries a global position as well, since a popup in another window can only place
    // the press by that.
    const QPointF global = window.mapToGlobal(QPointF(local));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, button, button, Qt::NoModifier);
    // Sent to the QWindow and not to the widget, because a direct send to the widget would skip
    // the popup. The window handle exists only once the window has been shown, as the fixture
    // does.
    QApplication::sendEvent(window.windowHandle(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &release);
}

// Has to be called before the popup opens: the zero timer fires on the first pass of the popup's
// own loop. The action is copied into the timer because this function returns long before it runs.
// Locals the action captures by reference stay alive, as the test is still inside the blocking
// call.
template <class Popup>
void WhenOpen(std::function<void(Popup&)> act) {
    QTimer::singleShot(0, [act] {
        auto* popup = qobject_cast<Popup*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        act(*popup);
    });
}

class QtPopupEditTest : public ::testing::Test {
protected:
    QtPopupEditTest() {
        below.setGeometry(0, 0, 400, 300);
        below.show();
        // Left, top, right and bottom in the parent's coordinates, so the control is 80 pixels
        // wide and 20 high.
        request.rect = {50, 40, 130, 60};
        request.text = "Kick";
        request.parent = Platform::ToHandle(&below);
    }

    CPressCounter below;
    Platform::PopupEditRequest request;
    Platform::CQtPopupEdit popups;
};

TEST_F(QtPopupEditTest, EnterAcceptsTheEditedTextAndEscKeepsTheCallersText) {
    struct Case {
        int key;
        bool accepted;
        std::string text;
    };
    for (const Case& c : {Case{Qt::Key_Return, true, "Snare"}, Case{Qt::Key_Enter, true, "Snare"},
                          Case{Qt::Key_Escape, false, "caller's"}}) {
        WhenOpen<QLineEdit>([&](QLineEdit& edit) {
            EXPECT_EQ(edit.text(), QStringLiteral("Kick"));
            EXPECT_EQ(edit.selectedText(), QStringLiteral("Kick")) << "typing replaces the whole text";
            EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));
            Type(&edit, "Snare");
            Key(&edit, c.key);
        });
        // Differs from the popup's starting text "Kick", so the Escape case can tell an untouched
        // string from one overwritten with the old text.
        std::string text = "caller's";
        EXPECT_EQ(popups.Edit(request, text), c.accepted) << c.key;
        EXPECT_EQ(text, c.text) << c.key;
    }
}

// The press at 300, 200 is outside the popup but inside the window below. A left press accepts
// "Tom" and a right press cancels, and neither may be counted by the window.
TEST_F(QtPopupEditTest, PressesOutsideEndThePopupAndReachNothingBelow) {
    for (const auto& [button, accepted] : {std::pair{Qt::LeftButton, true}, std::pair{Qt::RightButton, false}}) {
        WhenOpen<QLineEdit>([&](QLineEdit& edit) {
            Type(&edit, "Tom");
            PressOn(below, {300, 200}, button);
        });
        std::string text = "before";
        EXPECT_EQ(popups.Edit(request, text), accepted);
        EXPECT_EQ(text, accepted ? "Tom" : "before");
        EXPECT_EQ(below.presses, 0);
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(QtPopupEditTest, GrowsWithItsTextAwayFromItsAlignedEdgeAndNeverBelowTheControl) {
    for (const auto align : {Platform::EPopupAlign::Left, Platform::EPopupAlign::Right}) {
        request.align = align;
        QRect start, grown;
        WhenOpen<QLineEdit>([&](QLineEdit& edit) {
            start = edit.geometry();
            // Sixty wide letters need far more than the control's 80 pixels, so the popup has to
            // grow.
            Type(&edit, QString(60, QLatin1Char('W')));
            grown = edit.geometry();
            // Without a key that ends the popup, Edit would never return.
            Key(&edit, Qt::Key_Escape);
        });
        std::string text;
        popups.Edit(request, text);
        EXPECT_EQ(start.topLeft(), QPoint(50, 40)) << "a short text keeps the control's place";
        EXPECT_EQ(start.width(), 80);
        EXPECT_GE(start.height(), 20) << "as high as the control or the text";
        EXPECT_GT(grown.width(), 80);
        if (align == Platform::EPopupAlign::Left) {
            EXPECT_EQ(grown.left(), 50);
        } else {
            // The right edge is 50 + 80 - 1 = 129, as QRect counts the last pixel inside.
            EXPECT_EQ(grown.right(), 129);
        }
        EXPECT_EQ(grown.top(), 40);
    }
}

TEST_F(QtPopupEditTest, AChoiceOpensItsListAtOnceAndEnterAcceptsTheSelection) {
    Platform::PopupChoiceRequest choice;
    choice.rect = {50, 40, 130, 60};
    choice.items = {"Rock", "Jazz", "Latin"};
    choice.current = 1;
    choice.parent = Platform::ToHandle(&below);
    // A later timer than WhenOpen uses, to give the list time to open over the combo box.
    QTimer::singleShot(50, [] {
        // The open list is the topmost popup, above the combo.
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_NE(list, nullptr);
        auto* view = list->findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->currentIndex().row(), 1);
        Key(view, Qt::Key_Down);
        Key(view, Qt::Key_Return);
        // Return closes only the list. The next step waits for another pass of the loop, when the
        // combo box is the topmost popup again, and a second Return there accepts the choice.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QComboBox*>(QApplication::activePopupWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_GE(box->width(), 80);
            Key(box, Qt::Key_Return);
        });
    });
    // Starts at a value no row has, so the final 2, one row below the current 1, must come from
    // Choose.
    std::int32_t current = -1;
    EXPECT_TRUE(popups.Choose(choice, current));
    EXPECT_EQ(current, 2);
}

}  // namespace
