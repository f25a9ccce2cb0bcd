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

namespace {

// Other programs read the plain text; the program reads its own type back, and
// a text put there by another program leaves none of that type.
TEST(QtClipboard, DataOfTheProgramsOwnTypeGoesWithAPlainText) {
    Platform::CQtClipboard clipboard;
    const std::string type = "application/x-zte-test";
    clipboard.SetData(type, std::string("a\0b\n", 4), "readable");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "readable");
    EXPECT_EQ(clipboard.GetData(type), std::string("a\0b\n", 4));
    EXPECT_EQ(clipboard.GetData("application/x-other"), std::nullopt);
    clipboard.SetText("plain");
    EXPECT_EQ(clipboard.GetData(type), std::nullopt);
}

}  // namespace
