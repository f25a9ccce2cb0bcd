#include "foundation/gt/InstanceManager.h"

#include "platform/InstanceGuard.h"

#include <ZteVersion.h>

#include <memory>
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
    std::unique_ptr<Platform::CInstanceGuard> guard = Platform::CreateUserInstanceGuard(guardName);
    if (!guard) {
        throw CError("no safe folder for the instance lock");
    }
    const auto result = guard->Acquire();
    if (result == Platform::CInstanceGuard::EResult::Failed) {
        throw CError("cannot take the instance lock");
    }
    m_first = result == Platform::CInstanceGuard::EResult::First;
    if (m_first) {
        m_guard = guard.get();
        Guards().push_back(std::move(guard));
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
