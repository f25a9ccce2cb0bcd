#pragma once

// Waiting on the test's own thread for what arrives through the Qt event loop
// (window-system replies, timers, notices from other threads or processes).
// That comes within milliseconds even on a loaded machine, so the ceiling is
// seconds: a program that never delivers fails its test within them.

#include "platform/fakes/Eventually.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

namespace Platform {

// Handles events until the condition holds; false only once the ceiling has passed.
template <class Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds ceiling = kQuickCeiling) {
    const auto giveUp = std::chrono::steady_clock::now() + ceiling;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no spinning on a busy machine
    }
    return true;
}

}  // namespace Platform
