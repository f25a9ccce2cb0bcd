/*
 * Copies 32-bit pixels from one caller's buffer to another by nearest neighbour, and scales colour
 * bytes by their alpha in place. ResamplePixels drops null buffers and sizes below 1, then sends a
 * non-zero angle to ResampleRotated or copies through a table of source columns. Both routes walk
 * the destination and look up a source pixel for it, finding rows through Row. Nothing is kept
 * between calls.
 */
#include "foundation/ul/Resampler.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace UL {

namespace {

std::uint32_t* Row(std::uint32_t* base, std::int32_t stride, std::int32_t height, std::int32_t row, bool bottomUp) {
    // Bottom-up, row 0 of 4 lies at memory row 3. The product below is widened first, so a large
    // buffer cannot overflow 32 bits.
    const std::int32_t memoryRow = bottomUp ? height - 1 - row : row;
    return base + static_cast<std::ptrdiff_t>(memoryRow) * stride;
}

const std::uint32_t* Row(const std::uint32_t* base, std::int32_t stride, std::int32_t height, std::int32_t row,
                         bool bottomUp) {
    // The cast only shares the arithmetic; the pointer turns const again on return.
    return Row(const_cast<std::uint32_t*>(base), stride, height, row, bottomUp);
}

void ResampleRotated(const std::uint32_t* source, std::int32_t sw, std::int32_t sh, std::int32_t sstride,
                     std::uint32_t* destination, std::int32_t dw, std::int32_t dh, std::int32_t dstride,
                     bool bottomUp, double angle) {
    const double radians = angle * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double sx = static_cast<double>(sw) / dw;
    const double sy = static_cast<double>(sh) / dh;
    for (std::int32_t j = 0; j < dh; ++j) {
        std::uint32_t* out = Row(destination, dstride, dh, j, bottomUp);
        // Offsets run from the destination's centre to pixel centres: for dw 4, column 0 gives
        // -1.5. At 180 degrees with sw 4 that becomes 1.5 + 2, so column 3.
        const double dy = (j + 0.5) - dh / 2.0;
        for (std::int32_t i = 0; i < dw; ++i) {
            const double dx = (i + 0.5) - dw / 2.0;
            // Floor, not a cast: -0.3 must become -1 and fail the range test, where truncation
            // would give column 0.
            const double x = std::floor((dx * c + dy * s) * sx + sw / 2.0);
            const double y = std::floor((-dx * s + dy * c) * sy + sh / 2.0);
            if (x >= 0 && x < sw && y >= 0 && y < sh) {
                out[i] = Row(source, sstride, sh, static_cast<std::int32_t>(y), bottomUp)[static_cast<std::int32_t>(x)];
            }
        }
    }
}

}  // namespace

void ResamplePixels(const std::uint32_t* source, std::int32_t sourceWidth, std::int32_t sourceHeight,
                    std::int32_t sourceStride, std::uint32_t* destination, std::int32_t destinationWidth,
                    std::int32_t destinationHeight, std::int32_t destinationStride, bool bottomUp, double angle) {
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 ||
        destinationHeight <= 0) {
        return;
    }
    if (angle != 0.0) {
        ResampleRotated(source, sourceWidth, sourceHeight, sourceStride, destination, destinationWidth,
                        destinationHeight, destinationStride, bottomUp, angle);
        return;
    }
    // Integer positions: exactly trunc(i * sw / dw), with no drift from adding a
    // floating step. The column table is as wide as the destination, whatever its width.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(destinationWidth));
    // Widths 3 to 5 give columns 0, 0, 1, 1, 2. As i stays below the destination width, the result
    // stays below the source width.
    for (std::int32_t i = 0; i < destinationWidth; ++i) {
        columns[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(i) * sourceWidth / destinationWidth);
    }
    for (std::int32_t j = 0; j < destinationHeight; ++j) {
        const auto sourceRow =
            static_cast<std::int32_t>(static_cast<std::int64_t>(j) * sourceHeight / destinationHeight);
        const std::uint32_t* in = Row(source, sourceStride, sourceHeight, sourceRow, bottomUp);
        std::uint32_t* out = Row(destination, destinationStride, destinationHeight, j, bottomUp);
        for (std::int32_t i = 0; i < destinationWidth; ++i) {
            out[i] = in[columns[static_cast<std::size_t>(i)]];
        }
    }
}

bool PremultiplyPixels(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitchBytes) {
    if (!pixels) {
        return true;
    }
    bool opaque = true;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * pitchBytes;
        for (std::int32_t x = 0; x < width; ++x, p += 4) {
            const unsigned alpha = p[3];
            // Most pixels of the script's pictures are opaque, and they stay as they are.
            if (alpha == 255) {
                continue;
            }
            // One pixel below 255 settles the result, even if its colours are already 0.
            opaque = false;
            // Value 200 at alpha 128 gives 25600 / 255 = 100. Alpha itself stays, so a second pass
            // would darken the pixel again.
            p[0] = static_cast<std::uint8_t>(p[0] * alpha / 255);
            p[1] = static_cast<std::uint8_t>(p[1] * alpha / 255);
            p[2] = static_cast<std::uint8_t>(p[2] * alpha / 255);
        }
    }
    return opaque;
}

}  // namespace UL
