#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t total = 0;
thread_local std::size_t largest = 0;

void* Allocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    if (counting) {
        total += size;
        if (size > largest)
            largest = size;
    }
    return block;
}

} // namespace

// Replacing the plain forms is enough: the array and no-throw forms of the
// standard library call them.
void* operator new(std::size_t size)
{
    return Allocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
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
