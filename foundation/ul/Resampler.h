#pragma once

#include <cstdint>

namespace UL {

// Nearest-neighbour resampling of 32-bit pixels, all four bytes kept (alpha
// included). Destination column i and row j (from the top) take source column
// i * sourceWidth / destinationWidth and row j * sourceHeight / destinationHeight,
// truncated. Strides are in pixels. With bottomUp, row r from the top lies at
// memory row height - 1 - r in both buffers. A non-zero angle (degrees) rotates
// the mapping about both centres; destination pixels whose source point falls
// outside the source keep their value.
void ResamplePixels(const std::uint32_t* source, std::int32_t sourceWidth, std::int32_t sourceHeight,
                    std::int32_t sourceStride, std::uint32_t* destination, std::int32_t destinationWidth,
                    std::int32_t destinationHeight, std::int32_t destinationStride, bool bottomUp,
                    double angle = 0.0);

// Premultiplies 32-bit pixels stored as blue, green, red, alpha bytes in place,
// truncating: each colour byte becomes value * alpha / 255. True when every
// pixel was opaque (alpha 255), so nothing changed.
bool PremultiplyPixels(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitchBytes);

}  // namespace UL
