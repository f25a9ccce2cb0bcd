#pragma once

// Named timeouts on the monotonic millisecond clock; every comparison survives the
// clock's wrap.

#include <cstdint>
#include <map>

namespace GT {

class CTimeoutTable {
public:
    static constexpr int kAll = -1;

    void Start(int id, std::int32_t durationMs);
    // Milliseconds left (negative once past); 0 for an unknown id.
    std::int32_t GetRemaining(int id) const;
    // Unknown ids count as expired.
    bool IsExpired(int id) const { return GetRemaining(id) < 1; }
    std::int32_t GetElapsed(int id) const;
    // Starts the id (or every entry, for kAll) again from now; unknown ids are ignored.
    void Restart(int id);
    void Remove(int id);

private:
    struct CEntry {
        std::uint32_t start;
        std::int32_t duration;
    };
    std::map<int, CEntry> m_entries;
};

// Suspends the calling thread.
void Sleep(std::uint32_t milliseconds);

}  // namespace GT
