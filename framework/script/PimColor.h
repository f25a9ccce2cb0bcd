#pragma once

#include <cstdint>

// Colour with 16-bit components; drawing uses the high byte of each, so 65280
// (0xFF00) is full intensity.
struct CPimColor {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;

    // Per component (1 - factor) x own + factor x other, truncated; the factor
    // runs from 0 (this colour) to 1 (the other) and is held inside that range.
    CPimColor Interpolate(const CPimColor& other, double factor) const {
        const double f = factor > 1.0 ? 1.0 : (factor >= 0.0 ? factor : 0.0);
        const auto mix = [f](std::uint16_t own, std::uint16_t theirs) {
            return static_cast<std::uint16_t>((1.0 - f) * own + f * theirs);
        };
        return {mix(red, other.red), mix(green, other.green), mix(blue, other.blue)};
    }

    friend bool operator==(const CPimColor&, const CPimColor&) = default;
};
