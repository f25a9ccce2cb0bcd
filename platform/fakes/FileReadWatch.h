#pragma once

// Tells a test how often threads of the process have read a file: it counts the
// times the file was closed after reading (a reader closes what it has read).
// Opens are watched too, though not counted: inotify merges an event into the
// same one still unread before it, so two reads in a row would count as one.

#include "platform/fakes/Eventually.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace Platform {

class CFileReadWatch {
public:
    // Counts from now on; the file must exist.
    explicit CFileReadWatch(const std::string& path)
        : m_fd(inotify_init1(IN_NONBLOCK)), m_watching(inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) >= 0) {}
    ~CFileReadWatch() { close(m_fd); }
    CFileReadWatch(const CFileReadWatch&) = delete;
    CFileReadWatch& operator=(const CFileReadWatch&) = delete;

    // The reads so far; -1 when the file cannot be watched.
    int Reads() {
        if (!m_watching) {
            return -1;
        }
        alignas(inotify_event) char events[4096];
        ssize_t got = 0;
        while ((got = read(m_fd, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                m_reads += (event->mask & IN_CLOSE_NOWRITE) != 0 ? 1 : 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_reads;
    }
    // Waits for a first read; false once the test ceiling has passed without one.
    bool WaitForRead() {
        return m_watching && Eventually([&] { return Reads() > 0; });
    }

private:
    int m_fd;
    bool m_watching;
    int m_reads = 0;
};

}  // namespace Platform
