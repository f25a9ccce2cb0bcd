#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

// main() of a benchmark that needs a Qt application: offscreen unless a platform is named.
inline int RunQtBenchmarks(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
