#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(QtClipboard, EachTextReplacesTheLastAndKeepsNonAsciiText) {
    Platform::CQtClipboard clipboard;
    clipboard.SetText("first");
    clipboard.SetText("ドラム\tkit\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ドラム\tkit\n");
}

}  // namespace
