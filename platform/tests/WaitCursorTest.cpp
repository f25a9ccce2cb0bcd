#include "platform/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

bool WaitCursorShowing() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(QtWaitCursorTest, ShowsTheBusyCursorUntilEndedAndIgnoresUnpairedEnds) {
    Platform::CQtWaitCursor cursor;
    cursor.End();  // nothing to end: must not pop another override cursor
    EXPECT_FALSE(WaitCursorShowing());
    cursor.Begin();
    EXPECT_TRUE(WaitCursorShowing());
    cursor.Begin();  // already showing: one override only
    cursor.End();
    EXPECT_FALSE(WaitCursorShowing());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
