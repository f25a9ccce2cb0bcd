#include "foundation/gt/RunAside.h"

#include <atomic>

namespace GT {

namespace {

std::atomic<bool> g_refused{false};
std::atomic<bool> g_held{false};

}  // namespace

void ThrowWhenAsideThreadsRefused() {
    if (g_refused.load()) {
        // What std::async throws when the system has no thread to give.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
}

void SetAsideThreadsRefused(bool refused) { g_refused.store(refused); }

void SetAsideWorkHeld(bool held) { g_held.store(held); }

bool IsAsideWorkHeld() { return g_held.load(); }

}  // namespace GT
