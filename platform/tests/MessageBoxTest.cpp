/*
 * These tests drive the program's modal message box through Qt, swap it for a fake, and check the
 * button texts under several installed languages. Showing a real box blocks the caller in a nested
 * event loop, so the tests queue a zero-delay timer first, and its callback finds the active modal
 * widget and answers it. The answer then comes back as the return value of the blocked call. The
 * fake test needs no event loop, and the language test builds its boxes without showing them.
 * Widgets need a living QApplication. The current message box and the installed language are state
 * shared beyond a single test.
 */
#include "platform/MessageBox.h"
#include "platform/QtTranslations.h"
#include "platform/fakes/FakeMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Platform::EMessageAnswer;
using Platform::EMessageButtons;
using Platform::EMessageIcon;

// Presses one button of the modal box as soon as the box runs its event loop.
void PressWhenShown(QMessageBox::StandardButton button, QMessageBox::Icon* seenIcon,
                    QMessageBox::StandardButtons* seenButtons) {
    // Must be called before the blocking Show, whose event loop fires the timer. The lambda copies
    // the pointers, not their targets, so the caller's variables must live until Show returns.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test that queued it.
        ASSERT_NE(box, nullptr);
        *seenIcon = box->icon();
        *seenButtons = box->standardButtons();
        // Icon and buttons are read first because the click ends the box. The pressed button must
        // be one the box has, since button() returns null for others.
        box->button(button)->click();
    });
}

TEST(QtMessageBox, ShowsTheAskedButtonsAndMapsThePressedOne) {
    struct Case {
        EMessageButtons buttons;
        EMessageIcon icon;
        QMessageBox::StandardButton press;
        QMessageBox::StandardButtons expectedButtons;
        QMessageBox::Icon expectedIcon;
        EMessageAnswer answer;
    };
    const Case cases[] = {
        {EMessageButtons::Ok, EMessageIcon::Warning, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning,
         EMessageAnswer::Ok},
        {EMessageButtons::OkCancel, EMessageIcon::Question, QMessageBox::Cancel,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question, EMessageAnswer::Cancel},
        {EMessageButtons::YesNo, EMessageIcon::Error, QMessageBox::No, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Critical, EMessageAnswer::No},
        {EMessageButtons::YesNoCancel, EMessageIcon::Question, QMessageBox::Yes,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question, EMessageAnswer::Yes},
    };
    Platform::CQtMessageBox box;
    for (const auto& c : cases) {
        // No case expects NoIcon or an empty button set, so a callback that never stored its
        // findings fails the checks below.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        PressWhenShown(c.press, &icon, &buttons);
        EXPECT_EQ(box.Show("Überschreiben? 上書きしますか?", c.buttons, c.icon), c.answer);
        EXPECT_EQ(buttons, c.expectedButtons);
        EXPECT_EQ(icon, c.expectedIcon);
    }
}

// Every question answers the keys of a desktop dialog: Return is its first answer (OK, Yes),
// Escape its Cancel, or No where there is no Cancel.
TEST(QtMessageBox, ReturnGivesTheFirstAnswerAndEscapeTheCancel) {
    struct Case {
        EMessageButtons buttons;
        int key;
        EMessageAnswer answer;
    };
    // With OK alone, both keys give Ok. The last group uses Key_Enter, the keypad key, instead of
    // Key_Return.
    const Case cases[] = {
        {EMessageButtons::Ok, Qt::Key_Return, EMessageAnswer::Ok},
        {EMessageButtons::Ok, Qt::Key_Escape, EMessageAnswer::Ok},
        {EMessageButtons::OkCancel, Qt::Key_Return, EMessageAnswer::Ok},
        {EMessageButtons::OkCancel, Qt::Key_Escape, EMessageAnswer::Cancel},
        {EMessageButtons::YesNo, Qt::Key_Return, EMessageAnswer::Yes},
        {EMessageButtons::YesNo, Qt::Key_Escape, EMessageAnswer::No},
        {EMessageButtons::YesNoCancel, Qt::Key_Enter, EMessageAnswer::Yes},
        {EMessageButtons::YesNoCancel, Qt::Key_Escape, EMessageAnswer::Cancel},
    };
    Platform::CQtMessageBox box;
    for (const auto& c : cases) {
        QTimer::singleShot(0, [key = c.key] {
            // The QPointer turns null when the box is destroyed, so the delayed callback can't
            // touch a dead widget or close a later case's box.
            QPointer<QWidget> shown = QApplication::activeModalWidget();
            ASSERT_FALSE(shown.isNull());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // sendEvent delivers at once and takes no ownership, so the event can live on the
            // stack.
            QApplication::sendEvent(shown, &press);
            // A box the key left open fails the case instead of hanging the test.
            QTimer::singleShot(10000, [shown] {
                if (shown) {
                    shown->close();
                }
            });
        });
        EXPECT_EQ(box.Show("Overwrite?", c.buttons, EMessageIcon::Question), c.answer)
            << static_cast<int>(c.buttons) << " " << c.key;
    }
}

TEST(QtMessageBox, InstalledFakeReplacesTheRealBoxUntilRemoved) {
    Platform::CFakeMessageBox fake;
    fake.answers = {EMessageAnswer::No};
    {
        // The inner braces end the scope object before the check that the fake is gone, while the
        // fake itself lives on for its record to be read.
        Platform::CMessageBoxScope scope(fake);
        EXPECT_EQ(Platform::GetMessageBox().Show("a", EMessageButtons::YesNo, EMessageIcon::Question),
                  EMessageAnswer::No);
    }
    EXPECT_EQ(&Platform::GetMessageBox() == &fake, false);
    // ASSERT stops the test here, so that shown[0] is not read from an empty list.
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].text, "a");
}

// Qt's standard buttons speak the language the program installed; a language
// without a catalogue leaves them English.
TEST(QtTranslations, MessageBoxButtonsFollowTheInstalledLanguage) {
    struct Case {
        const char* language;
        bool loaded;
        const char* cancel;
        const char* yes;
        const char* no;
    };
    const Case cases[] = {
        {"ja", true, "キャンセル", "はい", "いいえ"},
        {"", true, "Cancel", "Yes", "No"},
        {"ja_JP", true, "キャンセル", "はい", "いいえ"},
        {"en", true, "Cancel", "Yes", "No"},
        {"xx", false, "Cancel", "Yes", "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(Platform::InstallQtTranslations(c.language), c.loaded);
        // Built anew after each install, so its buttons take their texts from the language just
        // set.
        QMessageBox box(QMessageBox::Question, "title", "text", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.cancel));
        // Dropping the mnemonic mark and all from the first parenthesis turns "はい(&Y)" into
        // "はい(Y)" and then "はい".
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0),
                  QString::fromUtf8(c.yes));
        EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0),
                  QString::fromUtf8(c.no));
        // && binds tighter than ?:, so "ja_JP" is expected back in full, while "en" and the failed
        // "xx" take the other branch.
        EXPECT_EQ(Platform::GetInstalledQtTranslations(), c.loaded && std::string(c.language) != "en" ? c.language : "");
    }
    Platform::InstallQtTranslations("");
}

}  // namespace
