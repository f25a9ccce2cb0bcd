/*
 * Remembers the last list of volumes and reports through the callback how each new reading differs
 * from it. Start opens the table, takes the first list and hooks the descriptor to Qt's event
 * loop; that signal and the poll in WaitForChange both lead to Check, which compares and reports.
 * One descriptor serves for waiting and reading, so it stays open until Stop.
 */
#include "platform/MountWatcher.h"

#include "platform/MountTable.h"
#include "platform/Volumes.h"

#include "platform/DescriptorWatch.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Platform {

struct CMountWatcher::CImpl {
    Callback callback;
    std::string path;
    int fd = -1;
    std::vector<CMountEntry> volumes;
    CDescriptorWatch watch;
};

namespace {

// A different device at the same mount point is another volume, reported as a removal and an
// arrival.
bool SameVolume(const CMountEntry& a, const CMountEntry& b) {
    return a.mountPoint == b.mountPoint && a.major == b.major && a.minor == b.minor;
}

bool Contains(const std::vector<CMountEntry>& list, const CMountEntry& entry) {
    return std::any_of(list.begin(), list.end(), [&](const CMountEntry& e) { return SameVolume(e, entry); });
}

}  // namespace

CMountWatcher::CMountWatcher(Callback callback, std::string mountInfoPath) : m_impl(std::make_unique<CImpl>()) {
    m_impl->callback = std::move(callback);
    m_impl->path = std::move(mountInfoPath);
}

CMountWatcher::~CMountWatcher() { Stop(); }

bool CMountWatcher::Start() {
    Stop();
    m_impl->fd = ::open(m_impl->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_impl->fd < 0) {
        return false;
    }
    std::vector<CMountEntry> entries;
    ReadMountInfoFrom(m_impl->fd, entries);
    m_impl->volumes = SelectVolumes(entries);
    // The kernel signals a changed mount table as an exceptional condition (POLLPRI).
    m_impl->watch.Watch(m_impl->fd, QSocketNotifier::Exception, [this] { Check(); });
    return true;
}

void CMountWatcher::Stop() {
    // The watch goes first, so that it never refers to a closed descriptor.
    m_impl->watch.Reset();
    if (m_impl->fd >= 0) {
        ::close(m_impl->fd);
        m_impl->fd = -1;
    }
}

bool CMountWatcher::WaitForChange(int timeoutMs) {
    if (m_impl->fd < 0) {
        return false;
    }
    pollfd watch{m_impl->fd, POLLPRI, 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // poll may set POLLERR without being asked, and the kernel raises it together with POLLPRI for
    // a changed mount table.
    const bool changed = ready > 0 && (watch.revents & (POLLPRI | POLLERR)) != 0;
    if (changed) {
        Check();
    }
    return changed;
}

void CMountWatcher::Check() {
    std::vector<CMountEntry> entries;
    // Reading the table again from its start also clears the changed mark.
    const bool read = m_impl->fd >= 0 ? ReadMountInfoFrom(m_impl->fd, entries) : ReadMountInfo(m_impl->path, entries);
    // A failed reading keeps the old list, so no volume is reported as gone by mistake.
    if (!read) {
        return;
    }
    std::vector<CMountEntry> now = SelectVolumes(entries);
    // The new list is stored before any callback runs and the loops use local copies, so a
    // callback may call Check without repeating these reports.
    const std::vector<CMountEntry> before = std::exchange(m_impl->volumes, now);
    for (const CMountEntry& entry : before) {
        if (!Contains(now, entry) && m_impl->callback) {
            m_impl->callback(kRemoval, DriveTextOfMountPoint(entry.mountPoint));
        }
    }
    for (const CMountEntry& entry : now) {
        if (!Contains(before, entry) && m_impl->callback) {
            m_impl->callback(kArrival, DriveTextOfMountPoint(entry.mountPoint));
        }
    }
}

}  // namespace Platform
