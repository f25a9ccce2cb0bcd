#pragma once

#include <algorithm>
#include <cstdint>

namespace SL {

// The frames a located object covers: start, and end exclusive. (0, 0) is the
// range of a new buffer and of two ranges with nothing in common.
struct CLocationRange
{
    std::int32_t start = 0;
    std::int32_t end = 0;

    friend bool operator==(const CLocationRange&, const CLocationRange&) = default;
};

inline void ClearLocationRange(CLocationRange& range)
{
    range = CLocationRange{};
}

// The frames both ranges cover. Ranges that only touch give an empty range at
// the touching frame; disjoint ones give (0, 0). Neither range is checked or
// put in order.
inline CLocationRange IntersectRange(const CLocationRange& a, const CLocationRange& b)
{
    if (a.end >= b.start && b.end >= a.start)
        return {std::max(a.start, b.start), std::min(a.end, b.end)};
    return {};
}

} // namespace SL
