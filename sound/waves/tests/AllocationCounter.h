#pragma once

#include <cstddef>

namespace SL::Fx {

// Counts what operator new hands out on this thread while it lives, so that a
// test can bound what a reader allocates for a file. Works in the sanitizer
// build, where an address-space limit would stop the sanitizer itself.
class CAllocationCounter
{
public:
    CAllocationCounter();
    ~CAllocationCounter();
    CAllocationCounter(const CAllocationCounter&) = delete;
    CAllocationCounter& operator=(const CAllocationCounter&) = delete;

    std::size_t GetTotal() const;
    std::size_t GetLargest() const;
};

} // namespace SL::Fx
