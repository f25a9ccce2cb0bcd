/*
 * Converts between frame counts and byte counts of interleaved data, refusing results beyond the
 * 32-bit signed range.
 */
#include "sound/interleaved/InterleavedSize.h"

#include <stdexcept>

namespace SL {

std::size_t InterleavedByteCount(std::int64_t frameCount, std::int32_t channelCount, std::int32_t sampleSize)
{
    if (frameCount <= 0 || channelCount <= 0 || sampleSize <= 0)
        return 0;
    // Widening one factor first keeps the product in 64 bits.
    const std::int64_t frameBytes = static_cast<std::int64_t>(channelCount) * sampleSize;
    // Dividing the limit avoids a product that could overflow: frames of 32 bytes allow 67108863
    // of them.
    if (frameCount > kMaxInterleavedBytes / frameBytes)
        throw std::length_error("interleaved sample data larger than a sound-data chunk can hold");
    return static_cast<std::size_t>(frameCount * frameBytes);
}

std::int32_t InterleavedFrameCount(std::size_t byteCount, std::int32_t sampleSize, std::int32_t channelCount)
{
    if (sampleSize <= 0 || channelCount <= 0)
        return 0;
    // Ten bytes of 2-byte stereo samples: 10 / 2 / 2 gives 2 frames.
    const std::size_t frames = byteCount / static_cast<std::size_t>(sampleSize) / static_cast<std::size_t>(channelCount);
    if (frames > 0x7FFFFFFF)
        throw std::length_error("interleaved sample data holds more frames than a location range can address");
    return static_cast<std::int32_t>(frames);
}

} // namespace SL
