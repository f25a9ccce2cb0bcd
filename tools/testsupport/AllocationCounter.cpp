/*
 * Replaces the unaligned global operator new and delete for the whole program it is linked into,
 * passing each form through Allocate or Free. The classes in ZteTest hold no data: their
 * constructors set thread-local switches that Allocate and Free read, and their destructors clear
 * them. Objects of one class on one thread therefore share one state and cannot be nested.
 */
#include "tools/testsupport/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Kept in a source of its own: the replaced operators must not be inlined into their callers.
namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t frees = 0;
thread_local std::size_t total = 0;
thread_local std::size_t largest = 0;
// 0: nothing fails.
thread_local std::size_t failFrom = 0;
// The blocks still let through before one fails, while armed.
thread_local bool failOneArmed = false;
thread_local std::size_t failOneAfter = 0;
thread_local bool failedOne = false;

void* Allocate(std::size_t size)
{
    // Comes before the countdown, so a block refused for its size does not use up one of the
    // blocks let through.
    if (failFrom != 0 && size >= failFrom)
        throw std::bad_alloc();
    if (failOneArmed) {
        // With a count of 2, two blocks lower it to 0 and the third fails. Disarming before the
        // throw lets the fourth through.
        if (failOneAfter == 0) {
            failOneArmed = false;
            failedOne = true;
            throw std::bad_alloc();
        }
        --failOneAfter;
    }
    // malloc may answer null for 0 bytes, which would look like a failure here.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    // Only blocks really obtained are counted, with the size asked for.
    if (counting) {
        ++allocations;
        total += size;
        if (size > largest)
            largest = size;
    }
    return block;
}

void Free(void* block)
{
    if (block != nullptr && counting)
        ++frees;
    std::free(block);
}

} // namespace

// Every unaligned form is replaced, so that each block is allocated and freed
// by the same pair (the sanitizer checks that they match).
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }

namespace ZteTest {

CAllocationCounter::CAllocationCounter()
{
    allocations = 0;
    frees = 0;
    total = 0;
    largest = 0;
    counting = true;
}

// Stops the counting but leaves the figures; the next counter resets them.
CAllocationCounter::~CAllocationCounter() { counting = false; }

std::size_t CAllocationCounter::GetAllocations() const { return allocations; }
std::size_t CAllocationCounter::GetFrees() const { return frees; }
std::size_t CAllocationCounter::GetTotal() const { return total; }
std::size_t CAllocationCounter::GetLargest() const { return largest; }

// 0 is the value for "off", so the smallest limit is 1.
CFailingAllocationsFromSize::CFailingAllocationsFromSize(std::size_t size) { failFrom = size == 0 ? 1 : size; }

CFailingAllocationsFromSize::~CFailingAllocationsFromSize() { failFrom = 0; }

CFailingAllocationAfter::CFailingAllocationAfter(std::size_t count)
{
    failOneAfter = count;
    failedOne = false;
    failOneArmed = true;
}

CFailingAllocationAfter::~CFailingAllocationAfter() { failOneArmed = false; }

bool CFailingAllocationAfter::HasFailed() const { return failedOne; }

} // namespace ZteTest
