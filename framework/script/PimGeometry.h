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
    friend bool operator==(const CPimRect&, const CPimRect&) = default;
};
