#pragma once

#include <cstdint>

// Colour with 16-bit components; drawing uses the high byte of each, so 65280
// (0xFF00) is full intensity.
struct CPimColor {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    friend bool operator==(const CPimColor&, const CPimColor&) = default;
};
