/*
 * Takes the per-user lock that marks the first running copy and connects later activate requests
 * to the main window. The constructor acquires the guard and, in a first instance, moves it into a
 * process-wide list, so the lock outlives the manager object. The destructor then installs a
 * handler that calls whatever SetMainWindowActivator last stored.
 */
#include "foundation/gt/InstanceManager.h"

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

Platform::SUserGuard AcquireProgramInstanceGuard(const std::string& name, std::chrono::milliseconds answerWait) {
    const std::string guardName = "InstanceManager" + (name.empty() ? std::string(ZteVersion::kApplicationTitle) : name);
    const Platform::SLockHost host = Platform::LockHostName();
    if (!host.problem.empty()) {
        Platform::SUserGuard failed;
        failed.problem = host.problem + "; the lock's folder was not tried";
        return failed;
    }
    return Platform::AcquireUserInstanceGuard(guardName, Platform::LockHomeFromEnvironment(), host.host, ::geteuid(),
                                              Platform::SocketFoldersFromEnvironment(), answerWait);
}

CInstanceManager::CInstanceManager(const std::string& name, std::chrono::milliseconds answerWait) {
    using EResult = Platform::CInstanceGuard::EResult;
    Platform::SUserGuard taken = AcquireProgramInstanceGuard(name, answerWait);
    if (taken.result == EResult::Failed) {
        throw CError(taken.problem);
    }
    m_first = taken.result == EResult::First;
    // Any result besides First, Second and Failed leaves both flags false: a later instance whose
    // request was not taken.
    m_answered = taken.result == EResult::Second;
    if (m_first) {
        m_listenProblem = taken.problem;
        // Read the raw pointer before the move empties taken.guard; the guard object itself stays
        // at the same address.
        m_guard = taken.guard.get();
        Guards().push_back(std::move(taken.guard));
    }
}

CInstanceManager::~CInstanceManager() {
    if (m_first) {
        // The handler captures nothing, because this object is about to vanish, and looks the
        // activator up per request, so one set later still counts.
        m_guard->SetActivateHandler([] {
            if (Activator()) {
                Activator()();
            }
        });
    }
}

void SetMainWindowActivator(std::function<void()> activator) { Activator() = std::move(activator); }

}  // namespace GT
