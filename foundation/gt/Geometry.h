#pragma once

#include <cstdint>

namespace GT {

// Integer geometry as written in script attributes and profile entries ("x,y", "l,t,r,b").
struct CPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize
{
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

// Right and bottom are exclusive.
struct CRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const CRect&, const CRect&) = default;
};

} // namespace GT
