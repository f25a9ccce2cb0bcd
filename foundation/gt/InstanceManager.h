#pragma once

// Keeps a second copy of the program from running: the second one asks the first to
// bring its main window to the front and then ends, or learns that the first does not
// answer.

#include "platform/InstanceGuard.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace GT {

// The per-user guard "InstanceManager" + name (an empty name means the application title)
// in the lock folder below $HOME, with the folders elsewhere that the environment gives, as
// a start of the program takes it. A machine name that cannot be read fails it, with that
// reason. answerWait: see Platform::CInstanceGuard.
Platform::SUserGuard AcquireProgramInstanceGuard(const std::string& name,
                                                 std::chrono::milliseconds answerWait = Platform::kAnswerWait);

class CInstanceManager {
public:
    class CError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Takes AcquireProgramInstanceGuard(name, answerWait). In a later instance it hands the
    // first one the activate request. Throws CError when the guard cannot be taken; its
    // text says which folder could not hold it and why.
    explicit CInstanceManager(const std::string& name = std::string(),
                              std::chrono::milliseconds answerWait = Platform::kAnswerWait);
    // In the first instance, from now on requests activate the main window (see
    // SetMainWindowActivator); before, they are ignored. The guard itself stays until
    // the process ends.
    ~CInstanceManager();
    CInstanceManager(const CInstanceManager&) = delete;
    CInstanceManager& operator=(const CInstanceManager&) = delete;

    bool IsFirstInstance() const { return m_first; }
    // In a later instance: whether the first took the request. False when it holds the lock
    // but did not answer in time (it is stopped or busy, or cannot listen).
    bool HasFirstAnswered() const { return m_answered; }
    // In the first instance: why later instances cannot reach it, empty when they can.
    const std::string& GetListenProblem() const { return m_listenProblem; }

private:
    Platform::CInstanceGuard* m_guard = nullptr;  // owned by a process-wide list, never released
    bool m_first = false;
    bool m_answered = false;
    std::string m_listenProblem;
};

// What restores and raises the main window; the application sets it once its main
// window exists. Empty: nothing to activate.
void SetMainWindowActivator(std::function<void()> activator);

}  // namespace GT
