#pragma once

#include <cstddef>

namespace MlTest
{
// Records the number and the largest size of the allocations made through operator new while
// the probe lives: tests show with it that a length declared in a file never sizes a buffer,
// and the benchmark that reading allocates nothing per byte.
class CAllocationProbe
{
public:
    CAllocationProbe();
    ~CAllocationProbe();
    CAllocationProbe(const CAllocationProbe&) = delete;
    CAllocationProbe& operator=(const CAllocationProbe&) = delete;

    std::size_t Largest() const;
    std::size_t Count() const;
};

} // namespace MlTest
