#include "platform/PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Platform::MenuEntry;

MenuEntry Command(const char* text, std::int32_t command, bool enabled = true, bool checked = false) {
    MenuEntry entry;
    entry.text = text;
    entry.command = command;
    entry.enabled = enabled;
    entry.checked = checked;
    return entry;
}

MenuEntry Separator() {
    MenuEntry entry;
    entry.kind = MenuEntry::EKind::Separator;
    return entry;
}

void PressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Runs `act` on the open menu once the menu's own loop runs.
void WhenMenuOpen(std::function<void(QMenu&)> act) {
    QTimer::singleShot(0, [act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        act(*menu);
    });
}

std::vector<MenuEntry> Sample() {
    MenuEntry sub;
    sub.kind = MenuEntry::EKind::Submenu;
    sub.text = "More";
    sub.children = {Command("Deep", 1003, true, true)};
    return {Command("Rock && Roll", 1000), Separator(), Command("Grey", 1001, false), Command("Jazz", 1002, true, true),
            sub};
}

TEST(QtPopupMenuTest, ShowsEntriesAsGivenAndReturnsTheChosenCommand) {
    std::vector<QString> seen;
    WhenMenuOpen([&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            seen.push_back(action->isSeparator() ? QStringLiteral("-") : action->iconText());
        }
        const QList<QAction*> actions = menu.actions();
        EXPECT_FALSE(actions[2]->isEnabled());
        EXPECT_TRUE(actions[3]->isChecked());
        EXPECT_FALSE(actions[0]->isChecked());
        ASSERT_NE(actions[4]->menu(), nullptr);
        EXPECT_TRUE(actions[4]->menu()->actions()[0]->isChecked());
        menu.setActiveAction(actions[3]);
        PressKey(&menu, Qt::Key_Return);
    });
    Platform::CQtPopupMenu popup;
    EXPECT_EQ(popup.Track(Sample(), {40, 30}), 1002);
    // "&&" shows one ampersand and no mnemonic.
    EXPECT_EQ(seen, (std::vector<QString>{"Rock & Roll", "-", "Grey", "Jazz", "More"}));
}

TEST(QtPopupMenuTest, EscDismissesWithMinusOne) {
    WhenMenuOpen([](QMenu& menu) { PressKey(&menu, Qt::Key_Escape); });
    Platform::CQtPopupMenu popup;
    EXPECT_EQ(popup.Track(Sample(), {0, 0}), -1);
}

TEST(QtPopupMenuTest, ACommandInASubmenuIsReturned) {
    WhenMenuOpen([](QMenu& menu) {
        menu.setActiveAction(menu.actions()[4]);
        PressKey(&menu, Qt::Key_Right);
        WhenMenuOpen([](QMenu& sub) {
            sub.setActiveAction(sub.actions()[0]);
            PressKey(&sub, Qt::Key_Return);
        });
    });
    Platform::CQtPopupMenu popup;
    EXPECT_EQ(popup.Track(Sample(), {10, 10}), 1003);
}

TEST(QtPopupMenuTest, NothingToShowAnswersMinusOneAtOnce) {
    Platform::CQtPopupMenu popup;
    EXPECT_EQ(popup.Track({}, {0, 0}), -1);
}

// A list opens on its checked row: from 1/16, Up twice is 1/8, and Return at once keeps 1/16, also when
// the pointer rests away from the list. A list without a checked row still starts from nothing (Down:
// the first row).
TEST(QtPopupMenuTest, AListOpensOnItsCheckedRow) {
    const auto grid = [](bool marked) {
        std::vector<MenuEntry> entries;
        const char* names[] = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/64"};
        for (std::int32_t row = 0; row < 7; ++row) {
            entries.push_back(Command(names[row], 100 + row, true, marked && row == 3));
        }
        return entries;
    };
    const struct {
        bool marked;
        std::vector<int> keys;
        std::int32_t chosen;
    } cases[] = {
        {true, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}, 101},
        {true, {Qt::Key_Return}, 103},
        {true, {Qt::Key_Down, Qt::Key_Return}, 104},
        {false, {Qt::Key_Down, Qt::Key_Return}, 100},
    };
    for (const auto& c : cases) {
        WhenMenuOpen([keys = c.keys](QMenu& menu) {
            // The window system tells where the pointer rests, away from the list opened with Return.
            const QPointF away(menu.width() + 300, menu.height() + 300);
            QMouseEvent move(QEvent::MouseMove, away, menu.mapToGlobal(away), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(&menu, &move);
            for (int key : keys) {
                PressKey(&menu, key);
            }
            // A Return on no row leaves the list open: it goes, and the test fails instead of waiting.
            QTimer::singleShot(0, &menu, [&menu] { menu.close(); });
        });
        Platform::CQtPopupMenu popup;
        EXPECT_EQ(popup.Track(grid(c.marked), {40, 30}), c.chosen) << c.keys.size() << " keys";
    }
}

}  // namespace
