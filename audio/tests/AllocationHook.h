#pragma once

#include <cstddef>

namespace AudioTest {

// Counts every allocation and every free made through operator new and
// delete on the thread that holds it, while it lives.
class CAllocationHook
{
public:
    CAllocationHook();
    ~CAllocationHook();
    CAllocationHook(const CAllocationHook&) = delete;
    CAllocationHook& operator=(const CAllocationHook&) = delete;

    std::size_t GetAllocations() const;
    std::size_t GetFrees() const;
};

} // namespace AudioTest
