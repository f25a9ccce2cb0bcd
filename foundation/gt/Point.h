#pragma once

namespace GT {

// A point of two coordinates, x then y. Sample buffers store these by value and
// grow with default points, so the default is the origin. Comparison is exact:
// a NaN coordinate makes points unequal, as it does for the numbers themselves.
template <class T>
struct CPointT {
    T x = T();
    T y = T();

    constexpr CPointT() = default;
    constexpr CPointT(T xValue, T yValue) : x(xValue), y(yValue) {}

    friend constexpr bool operator==(const CPointT& a, const CPointT& b) { return a.x == b.x && a.y == b.y; }
};

}  // namespace GT
