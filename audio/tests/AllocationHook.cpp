/*
 * Replaces the global operator new and delete so that a test can count the heap traffic of one
 * thread. The forms below end in Allocate or Free, which wrap malloc and free and count only while
 * a hook has set the thread's flag. The counters belong to the thread, not to the hook object: a
 * second hook on the same thread restarts them, and its end stops the counting.
 */
#include "AllocationHook.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t frees = 0;

void* Allocate(std::size_t size)
{
    // malloc(0) may return null, which would be taken for a failure here.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    if (counting)
        ++allocations;
    return block;
}

void Free(void* block)
{
    // Deleting null is legal and frees nothing. A block allocated before the hook began still
    // counts, so frees can exceed allocations.
    if (block != nullptr && counting)
        ++frees;
    std::free(block);
}

} // namespace

// Every unaligned form is replaced, so that each block is allocated and freed
// by a matching pair.
void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept
{
    Free(block);
}

void operator delete[](void* block) noexcept
{
    Free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    Free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}

namespace AudioTest {

CAllocationHook::CAllocationHook()
{
    allocations = 0;
    frees = 0;
    counting = true;
}

CAllocationHook::~CAllocationHook()
{
    counting = false;
}

std::size_t CAllocationHook::GetAllocations() const
{
    return allocations;
}

std::size_t CAllocationHook::GetFrees() const
{
    return frees;
}

} // namespace AudioTest
