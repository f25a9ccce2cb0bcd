#pragma once

// The wall time one iteration of a benchmark's loop takes, for the ratios the
// benchmarks report against a baseline measured in the same run.

#include <benchmark/benchmark.h>

#include <chrono>

template <class F>
double SecondsPerIteration(benchmark::State& state, F body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(state.iterations());
}
