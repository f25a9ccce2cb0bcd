// GoogleTest main for tests that need a Qt application object (painting on
// images, widgets offscreen). Link platform_qt_test_main instead of gtest_main.
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Qt set the process locale from the environment; number text must not follow it.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
