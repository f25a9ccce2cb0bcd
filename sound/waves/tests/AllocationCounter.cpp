/*
 * Replaces the global operator new and delete so that a test can measure the memory some code asks
 * for. The allocating forms end in Allocate, which records sizes only while this thread's flag is
 * on; a CAllocationCounter sets the flag, and its getters read the totals.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Counters on one thread share these values, so only one may live at a time: a nested one would
// zero the totals and end the counting early.
thread_local bool counting = false;
thread_local std::size_t total = 0;
thread_local std::size_t largest = 0;

void* Allocate(std::size_t size)
{
    // malloc may answer a size of 0 with null, which would look like a failure here.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    if (counting) {
        // Nothing is subtracted on delete: two blocks of 100 bytes give 200, even if the first is
        // already freed.
        total += size;
        if (size > largest)
            largest = size;
    }
    return block;
}

} // namespace

// Every unaligned form is replaced, so that each block is allocated and freed
// by the same pair (the sanitizer checks that they match).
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
    // An exception leaving a noexcept function would end the program.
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
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

namespace SL::Fx {

CAllocationCounter::CAllocationCounter()
{
    total = 0;
    largest = 0;
    counting = true;
}

CAllocationCounter::~CAllocationCounter()
{
    counting = false;
}

std::size_t CAllocationCounter::GetTotal() const
{
    return total;
}

std::size_t CAllocationCounter::GetLargest() const
{
    return largest;
}

} // namespace SL::Fx
