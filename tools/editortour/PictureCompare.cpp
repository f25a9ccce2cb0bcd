/*
 * Decides whether two pictures are close enough and paints a picture of where they are not.
 * ComparePictures holds every pixel against the other picture's neighbourhood in both directions,
 * tallies the differing ones per square and for the whole, and fills the result that Describe puts
 * into words. DifferencePicture takes that result with the same two pictures and counts the
 * squares again, so its frames agree with the verdict only when it is given the comparison made
 * from those pictures and the same tolerance.
 */
#include "tools/editortour/PictureCompare.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace Screenshots {

namespace {

// Index 0 is blue, 1 green, 2 red and 3 alpha. The result is signed so that a slack can be
// subtracted from it without wrapping below zero.
int Channel(std::uint32_t pixel, int index) { return static_cast<int>((pixel >> (8 * index)) & 0xFFu); }

// True when some channel of `pixel` lies more than `slack` outside the range that
// channel takes around (x, y) in `other`.
bool OutsideNeighbourhood(std::uint32_t pixel, const SPicture& other, std::int32_t x, std::int32_t y, int radius,
                          int slack) {
    // The range starts inside out, so the first neighbour read sets both ends. At least (x, y)
    // itself is read as long as it lies in `other` and the radius is not negative; ComparePictures
    // sees to both before it calls.
    std::array<int, 4> low{255, 255, 255, 255};
    std::array<int, 4> high{0, 0, 0, 0};
    // The window is clipped at the borders: with radius 1 a corner pixel of a larger picture has 4
    // neighbours to read, itself included, instead of 9.
    const std::int32_t top = std::max(0, y - radius);
    const std::int32_t bottom = std::min(other.height - 1, y + radius);
    const std::int32_t left = std::max(0, x - radius);
    const std::int32_t right = std::min(other.width - 1, x + radius);
    for (std::int32_t row = top; row <= bottom; ++row) {
        for (std::int32_t column = left; column <= right; ++column) {
            const std::uint32_t near = other.At(column, row);
            for (int c = 0; c < 4; ++c) {
                low[static_cast<std::size_t>(c)] = std::min(low[static_cast<std::size_t>(c)], Channel(near, c));
                high[static_cast<std::size_t>(c)] = std::max(high[static_cast<std::size_t>(c)], Channel(near, c));
            }
        }
    }
    for (int c = 0; c < 4; ++c) {
        const int value = Channel(pixel, c);
        // Lying exactly `slack` outside still passes: for a range of 90 to 112 and a slack of 32,
        // the values 58 to 144 are accepted and 57 or 145 is not. Alpha is judged like the
        // colours.
        if (value < low[static_cast<std::size_t>(c)] - slack || value > high[static_cast<std::size_t>(c)] + slack) {
            return true;
        }
    }
    return false;
}

// Turns a pixel into an opaque light grey between 150 and 240, so that red and magenta marks stand
// out and a covered pixel never looks like the white background. 0x202530 has luma 36 and becomes
// grey 150 + 12 = 162.
std::uint32_t Faded(std::uint32_t pixel) {
    const int luma = (Channel(pixel, 2) * 30 + Channel(pixel, 1) * 59 + Channel(pixel, 0) * 11) / 100;
    const auto grey = static_cast<std::uint32_t>(150 + luma * 90 / 255);
    return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

// Averages the three colour channels one by one and forces alpha to opaque. Half of two bytes' sum
// is at most 255, so no channel spills into the next.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t mixed = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        mixed |= static_cast<std::uint32_t>((Channel(a, c) + Channel(b, c)) / 2) << (8 * c);
    }
    return mixed;
}

// At() does no bounds check, so the pixel count has to fit the size before anything is read. The
// signs are tested first because a negative size would turn huge in the unsigned product. An empty
// 0 by 0 picture is valid.
bool ValidPicture(const SPicture& picture) {
    return picture.width >= 0 && picture.height >= 0 &&
           picture.pixels.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

}  // namespace

std::string SPictureComparison::Describe() const {
    char text[200];
    if (!sameSize) {
        std::snprintf(text, sizeof text, "the picture is %dx%d, its reference %dx%d", actualWidth, actualHeight,
                      referenceWidth, referenceHeight);
        return text;
    }
    // The width of std::int64_t's underlying type varies by platform, so the count is cast to
    // match %lld. Fractions are stored as 0 to 1 and printed as per cent.
    std::snprintf(text, sizeof text, "%lld pixels differ (%.3f %% of the picture); worst square at %d,%d: %.1f %%",
                  static_cast<long long>(differingPixels), totalFraction * 100.0, worstRegionX, worstRegionY,
                  worstRegionFraction * 100.0);
    return text;
}

SPictureComparison ComparePictures(const SPicture& reference, const SPicture& actual,
                                   const SPictureTolerance& tolerance) {
    SPictureComparison result;
    result.referenceWidth = reference.width;
    result.referenceHeight = reference.height;
    result.actualWidth = actual.width;
    result.actualHeight = actual.height;
    // Leaving here keeps `sameSize` and `matches` false and `differs` empty, for a malformed
    // picture as well as for unequal sizes. Everything below relies on one size for both.
    if (!ValidPicture(reference) || !ValidPicture(actual) || reference.width != actual.width ||
        reference.height != actual.height) {
        return result;
    }
    result.sameSize = true;
    const std::int32_t width = actual.width;
    const std::int32_t height = actual.height;
    // A negative radius would give an empty window, and a side below 1 would divide by zero.
    const int radius = std::max(0, tolerance.radius);
    const int side = std::max(1, tolerance.region);
    // Rounds up so that a partial square at the edge gets its own counter: 200 pixels in squares
    // of 16 make 13 columns, the last one 8 wide.
    const std::int32_t columns = (width + side - 1) / side;
    const std::int32_t rows = (height + side - 1) / side;
    std::vector<std::int32_t> perRegion(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
    result.differs.assign(actual.pixels.size(), false);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const bool differs =
                OutsideNeighbourhood(actual.At(x, y), reference, x, y, radius, tolerance.channel) ||
                OutsideNeighbourhood(reference.At(x, y), actual, x, y, radius, tolerance.channel);
            if (differs) {
                result.differs[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)] = true;
                ++result.differingPixels;
                ++perRegion[static_cast<std::size_t>(y / side) * static_cast<std::size_t>(columns) +
                            static_cast<std::size_t>(x / side)];
            }
        }
    }
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            // Squares at the right and bottom edges may be cut short.
            const std::int32_t w = std::min(side, width - column * side);
            const std::int32_t h = std::min(side, height - row * side);
            // Dividing by the square's real area keeps the limit fair for cut squares: at a limit
            // of 0.04, 10 of 256 pixels pass and 11 fail, while an 8 by 8 corner already fails
            // with 3 of 64.
            const double fraction =
                perRegion[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                          static_cast<std::size_t>(column)] /
                static_cast<double>(w * h);
            // Strictly greater, so of equally bad squares the first in row order is reported, and
            // 0,0 stays when nothing differs.
            if (fraction > result.worstRegionFraction) {
                result.worstRegionFraction = fraction;
                result.worstRegionX = column * side;
                result.worstRegionY = row * side;
            }
        }
    }
    const double total = static_cast<double>(width) * static_cast<double>(height);
    // An empty picture has no pixels to divide by; its share counts as 0.
    result.totalFraction = total > 0 ? static_cast<double>(result.differingPixels) / total : 0.0;
    result.matches =
        result.totalFraction <= tolerance.totalFraction && result.worstRegionFraction <= tolerance.regionFraction;
    return result;
}

SPicture DifferencePicture(const SPicture& reference, const SPicture& actual, const SPictureComparison& comparison,
                           const SPictureTolerance& tolerance) {
    SPicture picture;
    // A malformed input gives back an empty picture.
    if (!ValidPicture(reference) || !ValidPicture(actual)) {
        return picture;
    }
    picture.width = std::max(reference.width, actual.width);
    picture.height = std::max(reference.height, actual.height);
    // White stays visible only where neither picture reaches, which can happen when one is wider
    // and the other taller.
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                          0xFFFFFFFFu);
    const auto inside = [](const SPicture& p, std::int32_t x, std::int32_t y) { return x < p.width && y < p.height; };
    const auto put = [&picture](std::int32_t x, std::int32_t y, std::uint32_t value) {
        picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                       static_cast<std::size_t>(x)] = value;
    };
    // The second test also sends a comparison without a fitting `differs` here, since the code
    // below indexes it for each pixel.
    if (!comparison.sameSize || comparison.differs.size() != actual.pixels.size()) {
        for (std::int32_t y = 0; y < picture.height; ++y) {
            for (std::int32_t x = 0; x < picture.width; ++x) {
                const bool inReference = inside(reference, x, y);
                const bool inActual = inside(actual, x, y);
                if (inReference && inActual) {
                    put(x, y, Mix(Faded(reference.At(x, y)), Faded(actual.At(x, y))));
                } else if (inReference || inActual) {
                    // What only one of them covers shows red.
                    put(x, y, 0xFFFF0000u);
                }
            }
        }
        return picture;
    }
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const std::size_t index =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x);
            put(x, y, comparison.differs[index] ? 0xFFFF0000u : Faded(actual.At(x, y)));
        }
    }
    // Frame the squares over their limit.
    const int side = std::max(1, tolerance.region);
    // The comparison keeps only the worst square, so each one is counted again, on the same grid.
    // The count reads `differs` and not the painted picture, so frames already drawn do not affect
    // it.
    for (std::int32_t top = 0; top < picture.height; top += side) {
        for (std::int32_t left = 0; left < picture.width; left += side) {
            // `right` and `bottom` are the last pixels inside the square, hence the + 1 in the
            // area below.
            const std::int32_t right = std::min(picture.width, left + side) - 1;
            const std::int32_t bottom = std::min(picture.height, top + side) - 1;
            std::int32_t count = 0;
            for (std::int32_t y = top; y <= bottom; ++y) {
                for (std::int32_t x = left; x <= right; ++x) {
                    count += comparison.differs[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                                static_cast<std::size_t>(x)]
                                 ? 1
                                 : 0;
                }
            }
            if (count / static_cast<double>((right - left + 1) * (bottom - top + 1)) <= tolerance.regionFraction) {
                continue;
            }
            // The frame lies on the square's own outermost pixels and is painted last, so it
            // covers any red there.
            for (std::int32_t x = left; x <= right; ++x) {
                put(x, top, 0xFFFF00FFu);
                put(x, bottom, 0xFFFF00FFu);
            }
            for (std::int32_t y = top; y <= bottom; ++y) {
                put(left, y, 0xFFFF00FFu);
                put(right, y, 0xFFFF00FFu);
            }
        }
    }
    return picture;
}

}  // namespace Screenshots
