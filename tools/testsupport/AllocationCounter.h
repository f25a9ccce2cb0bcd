#pragma once

#include <cstddef>

namespace ZteTest {

// Counts what operator new and delete do on this thread while it lives: how many
// blocks, how many frees, how many bytes, the largest block. Tests use it to show
// that a size declared in a file never sizes a buffer and that the audio thread
// allocates nothing. Works in the sanitizer build, where an address-space limit
// would stop the sanitizer itself.
class CAllocationCounter
{
public:
    CAllocationCounter();
    ~CAllocationCounter();
    CAllocationCounter(const CAllocationCounter&) = delete;
    CAllocationCounter& operator=(const CAllocationCounter&) = delete;

    std::size_t GetAllocations() const;
    std::size_t GetFrees() const;
    std::size_t GetTotal() const;
    std::size_t GetLargest() const;
};

// While it lives, operator new fails (std::bad_alloc, or null for the
// nothrow forms) on this thread for every block of `size` bytes or more, so
// that tests can show what a failed allocation leaves behind.
class CFailingAllocationsFromSize
{
public:
    explicit CFailingAllocationsFromSize(std::size_t size);
    ~CFailingAllocationsFromSize();
    CFailingAllocationsFromSize(const CFailingAllocationsFromSize&) = delete;
    CFailingAllocationsFromSize& operator=(const CFailingAllocationsFromSize&) = delete;
};

// While it lives, operator new on this thread lets `count` blocks through and
// fails the next one (std::bad_alloc, or null for the nothrow forms), and no
// other, so that a test can fail each allocation of an operation in turn.
class CFailingAllocationAfter
{
public:
    explicit CFailingAllocationAfter(std::size_t count);
    ~CFailingAllocationAfter();
    CFailingAllocationAfter(const CFailingAllocationAfter&) = delete;
    CFailingAllocationAfter& operator=(const CFailingAllocationAfter&) = delete;

    // Whether the allocation has been failed: false once the operation made
    // no more than `count`.
    bool HasFailed() const;
};

} // namespace ZteTest
