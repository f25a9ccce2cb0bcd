#pragma once

// Waiting in tests for something that another thread, process or the window
// system does soon. A test waits for the event itself; the ceiling is not an
// estimate of how long that takes but a bound that only a program which never
// delivers reaches, even on a small machine loaded to several times its cores.

#include <chrono>
#include <thread>

namespace Platform {

inline constexpr std::chrono::seconds kTestCeiling{120};
// For an event that follows its cause within milliseconds (a thread let go,
// a poll every few milliseconds): a program that never delivers fails its
// test within seconds.
inline constexpr std::chrono::seconds kQuickCeiling{10};

// Polls until the condition holds; false only once the ceiling has passed.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds step = std::chrono::milliseconds(1),
                std::chrono::milliseconds ceiling = kTestCeiling) {
    const auto giveUp = std::chrono::steady_clock::now() + ceiling;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return condition();
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Eventually, for an event that follows its cause within milliseconds.
template <class Condition>
bool Soon(Condition condition) {
    return Eventually(condition, std::chrono::milliseconds(1), kQuickCeiling);
}

}  // namespace Platform
