#pragma once

// What a test puts beside a single-instance guard in its folder: a held lock, and listeners
// on its socket that take no request, or read requests and answer them at once, later, or
// never.

#include "platform/InstanceGuard.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Platform {

inline int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

// The address of name in the folder open as folderFd, as the guard names it.
inline sockaddr_un AddressIn(int folderFd, const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "/proc/self/fd/%d/%s", folderFd, name.c_str());
    return address;
}

// Holds the lock of the guard name in folder, as a first instance that serves nobody does.
class CHeldLock {
public:
    CHeldLock(const std::string& folder, const std::string& name)
        : m_fd(::open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~CHeldLock() { ::close(m_fd); }
    CHeldLock(const CHeldLock&) = delete;
    CHeldLock& operator=(const CHeldLock&) = delete;
    bool Held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// A listening socket at name in a folder that accepts nobody: a start that connected to it
// shows as a connection waiting in its queue.
class CDeafListener {
public:
    CDeafListener(const std::string& folder, const std::string& name) {
        const int folderFd = OpenFolder(folder);
        const sockaddr_un address = AddressIn(folderFd, name);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(folderFd);
    }
    ~CDeafListener() { ::close(m_fd); }
    CDeafListener(const CDeafListener&) = delete;
    CDeafListener& operator=(const CDeafListener&) = delete;

    bool Bound() const { return m_bound; }
    int Fd() const { return m_fd; }
    bool Listen() const { return ::listen(m_fd, 8) == 0; }
    bool Connected() const {
        pollfd waiting{m_fd, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

// A listener on the guard's socket in a folder that, on a thread of its own, reads what each
// connection says and counts the requests. It answers each request once answerAfter has
// passed since it read it (at once for zero), or, without answerAfter, closes without a word.
class CCountingListener {
public:
    CCountingListener(const std::string& folder, const std::string& name,
                      std::optional<std::chrono::milliseconds> answerAfter)
        : m_socket(folder, name), m_answerAfter(answerAfter) {
        if (m_socket.Bound() && m_socket.Listen()) {
            m_serving = std::thread([this] { Serve(); });
        }
    }
    ~CCountingListener() {
        m_over = true;
        if (m_serving.joinable()) {
            m_serving.join();
        }
    }
    CCountingListener(const CCountingListener&) = delete;
    CCountingListener& operator=(const CCountingListener&) = delete;

    bool Serving() const { return m_serving.joinable(); }
    int Requests() const { return m_requests; }

private:
    void Serve() {
        while (!m_over) {
            pollfd waiting{m_socket.Fd(), POLLIN, 0};
            if (::poll(&waiting, 1, 5) <= 0) {
                continue;
            }
            const int peer = ::accept4(m_socket.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                continue;
            }
            std::array<char, 16> said{};
            pollfd readable{peer, POLLIN, 0};
            if (::poll(&readable, 1, 1000) > 0 && ::read(peer, said.data(), said.size() - 1) > 0 &&
                CInstanceGuard::IsRequest(said.data())) {
                ++m_requests;
                if (m_answerAfter) {
                    std::this_thread::sleep_for(*m_answerAfter);
                    [[maybe_unused]] const ssize_t sent = ::send(peer, "taken\n", 6, MSG_NOSIGNAL);
                }
            }
            ::close(peer);
        }
    }

    CDeafListener m_socket;
    const std::optional<std::chrono::milliseconds> m_answerAfter;
    std::atomic<bool> m_over{false};
    std::atomic<int> m_requests{0};
    std::thread m_serving;
};

}  // namespace Platform
