#pragma once

#include <cstdint>

// Geometry in script and window coordinates, signed 32-bit like the device
// and the script.

struct CPimPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CPimPoint&, const CPimPoint&) = default;
};

struct CPimSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const CPimSize&, const CPimSize&) = default;
};

// Right and bottom are exclusive.
struct CPimRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // Becomes the overlap of a and b (largest left and top, smallest right and
    // bottom). Rectangles that only touch along an edge still overlap, in a line;
    // without any overlap it becomes all zero and the result is false.
    bool Intersect(const CPimRect& a, const CPimRect& b) {
        const CPimRect overlap{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                               a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
        if (overlap.right < overlap.left || overlap.bottom < overlap.top) {
            *this = CPimRect{};
            return false;
        }
        *this = overlap;
        return true;
    }
    bool Contains(CPimPoint point) const {
        return left <= point.x && point.x < right && top <= point.y && point.y < bottom;
    }
    // Wraps instead of overflowing: script numbers may be anything.
    void Offset(std::int32_t dx, std::int32_t dy) {
        left = PimWrapAdd(left, dx);
        right = PimWrapAdd(right, dx);
        top = PimWrapAdd(top, dy);
        bottom = PimWrapAdd(bottom, dy);
    }
    std::int32_t Width() const { return PimWrapAdd(right, PimWrapNegate(left)); }
    std::int32_t Height() const { return PimWrapAdd(bottom, PimWrapNegate(top)); }

    static std::int32_t PimWrapAdd(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    static std::int32_t PimWrapNegate(std::int32_t a) {
        return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
    }

    friend bool operator==(const CPimRect&, const CPimRect&) = default;
};
