/*
 * Replaces the global operator new and delete with malloc and free, recording requests while a
 * probe lives. The counters are shared by the whole process, threads included. Probes must
 * therefore not overlap: a second one resets the figures, and the first to end stops the
 * recording.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Kept in a source of its own: the replaced operators must not be inlined into their callers.
namespace
{
std::atomic<bool> g_probing{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_count{0};
} // namespace

void* operator new(std::size_t size)
{
    if (g_probing.load(std::memory_order_relaxed))
    {
        g_count.fetch_add(1, std::memory_order_relaxed);
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads `seen`, so the loop also ends when another thread has stored a
        // larger size.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size))
        {
        }
    }
    // malloc(0) may return null, which would look like exhaustion here.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace MlTest
{
CAllocationProbe::CAllocationProbe()
{
    g_largest = 0;
    g_count = 0;
    g_probing = true;
}

CAllocationProbe::~CAllocationProbe()
{
    g_probing = false;
}

std::size_t CAllocationProbe::Largest() const
{
    return g_largest;
}

} // namespace MlTest

std::size_t MlTest::CAllocationProbe::Count() const
{
    return g_count;
}
