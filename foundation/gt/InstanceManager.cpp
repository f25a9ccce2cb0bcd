#include "foundation/gt/InstanceManager.h"

#include "platform/InstanceGuard.h"

#include <ZteVersion.h>

#include <memory>
#include <unistd.h>
#include <vector>

namespace GT {

namespace {

// The guards live until the process ends, as the lock must.
std::vector<std::unique_ptr<Platform::CInstanceGuard>>& Guards() {
    static std::vector<std::unique_ptr<Platform::CInstanceGuard>> guards;
    return guards;
}

std::function<void()>& Activator() {
    static std::function<void()> activator;
    return activator;
}

}  // namespace

CInstanceManager::CInstanceManager(const std::string& name) {
    const std::string guardName = "InstanceManager" + (name.empty() ? std::string(ZteVersion::kApplicationTitle) : name);
    Platform::SUserGuard taken = Platform::AcquireUserInstanceGuard(guardName, Platform::LockHomeFromEnvironment(),
                                                                    Platform::LockHostName(), ::geteuid());
    if (!taken.guard) {
        throw CError(taken.problem);
    }
    m_first = taken.result == Platform::CInstanceGuard::EResult::First;
    if (m_first) {
        m_guard = taken.guard.get();
        Guards().push_back(std::move(taken.guard));
    }
}

CInstanceManager::~CInstanceManager() {
    if (m_first) {
        m_guard->SetActivateHandler([] {
            if (Activator()) {
                Activator()();
            }
        });
    }
}

void SetMainWindowActivator(std::function<void()> activator) { Activator() = std::move(activator); }

}  // namespace GT
