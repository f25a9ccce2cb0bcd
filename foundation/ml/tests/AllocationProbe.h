#pragma once

#include <cstddef>

namespace MlTest
{
// Records the largest single allocation made through operator new while the probe lives, so
// tests can show that a length declared in a file never sizes a buffer.
class CAllocationProbe
{
public:
    CAllocationProbe();
    ~CAllocationProbe();
    CAllocationProbe(const CAllocationProbe&) = delete;
    CAllocationProbe& operator=(const CAllocationProbe&) = delete;

    std::size_t Largest() const;
};

} // namespace MlTest
