#pragma once

// Compares a screenshot with its reference picture so that what differs from one
// machine to the next (antialiasing, a glyph hinted one pixel over) passes, while
// what a user would see as wrong (a missing control, a blank area, text moved by
// a few pixels, other colours, another window size) fails.
//
// A pixel differs when one of its channels lies more than `channel` outside the
// range of that channel in the other picture's neighbourhood around the same place
// (both ways round, so a line that is missing on either side counts). An edge
// drawn a pixel over, or with other grey steps, stays inside that range. The
// picture fails when too many of its pixels differ, or when any one region (a
// square of `region` pixels a side) holds too many: a small missing control is a
// few hundred pixels of a large window, but most of one region.

#include <cstdint>
#include <string>
#include <vector>

namespace Screenshots {

// Pixels row by row, 0xAARRGGBB.
struct SPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

struct SPictureTolerance {
    int channel = 32;                 // how far outside the neighbourhood's range a channel may lie
    int radius = 1;                   // how far an edge may move
    int region = 16;                  // side of the squares judged on their own
    double regionFraction = 0.04;     // share of a square's pixels that may differ
    double totalFraction = 0.002;     // share of the whole picture's pixels that may differ
};

struct SPictureComparison {
    bool sameSize = false;
    bool matches = false;
    std::int32_t referenceWidth = 0;
    std::int32_t referenceHeight = 0;
    std::int32_t actualWidth = 0;
    std::int32_t actualHeight = 0;
    std::int64_t differingPixels = 0;
    double totalFraction = 0.0;
    double worstRegionFraction = 0.0;
    std::int32_t worstRegionX = 0;  // top left corner of the worst square
    std::int32_t worstRegionY = 0;
    std::vector<bool> differs;  // per pixel, row by row; empty when the sizes differ

    // One line for a failure message.
    std::string Describe() const;
};

SPictureComparison ComparePictures(const SPicture& reference, const SPicture& actual,
                                   const SPictureTolerance& tolerance = {});

// The picture to look at when a comparison failed: the actual picture faded,
// differing pixels in red and squares over their limit framed in magenta. For
// pictures of different sizes: both faded one over the other in the larger size.
SPicture DifferencePicture(const SPicture& reference, const SPicture& actual, const SPictureComparison& comparison,
                           const SPictureTolerance& tolerance = {});

}  // namespace Screenshots
