#pragma once

#include <cstddef>
#include <new>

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

// The run of FailEachAllocationInTurn whose allocations all went through.
struct SWholeRun
{
    // How many allocations it made; the ceiling when the runs ended before it.
    std::size_t allocations = 0;
    bool answer = false;
};

// Runs the operation once with its first allocation failing, once with its second failing,
// and so on, so that a test can show what each failure leaves behind. After each such run
// `check(allocation, answer, threw)` gets the allocation that failed (counted from 0), what
// the operation answered (false when it threw std::bad_alloc) and whether it threw it, and
// answers whether to go on: a test stops at its first fault, which the runs after it would
// repeat. Any other exception is the operation's to let out. Ends with the first run whose
// allocations all went through; before it when `check` stops the runs or they reach
// `ceiling` allocations (an operation that never stops allocating).
template <class Operation, class Check>
SWholeRun FailEachAllocationInTurn(Operation operation, Check check, std::size_t ceiling = 100000)
{
    for (std::size_t count = 0; count < ceiling; ++count) {
        bool answer = false;
        bool threw = false;
        bool failed = false;
        {
            CFailingAllocationAfter failing(count);
            try {
                answer = operation();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failed = failing.HasFailed();
        }
        if (!failed)
            return {count, answer};
        if (!check(count, answer, threw))
            break;
    }
    return {ceiling, false};
}

} // namespace ZteTest
