#pragma once

// Keeps a second copy of the program from running: the second one asks the first to
// bring its main window to the front and then ends.

#include <functional>
#include <stdexcept>
#include <string>

namespace Platform {
class CInstanceGuard;
}

namespace GT {

class CInstanceManager {
public:
    class CError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Takes the per-user guard "InstanceManager" + name (an empty name means the
    // application title) in the lock folder below $HOME. In a later instance it sends the
    // first one the activate request. Throws CError when the guard cannot be taken; its
    // text says which folder could not hold it and why.
    explicit CInstanceManager(const std::string& name = std::string());
    // In the first instance, from now on requests activate the main window (see
    // SetMainWindowActivator); before, they are ignored. The guard itself stays until
    // the process ends.
    ~CInstanceManager();
    CInstanceManager(const CInstanceManager&) = delete;
    CInstanceManager& operator=(const CInstanceManager&) = delete;

    bool IsFirstInstance() const { return m_first; }

private:
    Platform::CInstanceGuard* m_guard = nullptr;  // owned by a process-wide list, never released
    bool m_first = false;
};

// What restores and raises the main window; the application sets it once its main
// window exists. Empty: nothing to activate.
void SetMainWindowActivator(std::function<void()> activator);

}  // namespace GT
