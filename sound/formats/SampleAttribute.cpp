/*
 * Converts between byte counts and whole frames of interleaved samples, bounding both results
 * instead of letting them wrap.
 */
#include "sound/formats/SampleAttribute.h"

#include <algorithm>
#include <limits>

namespace SL {

std::int32_t CSampleAttribute::GetFrameCount(std::int64_t byteCount) const
{
    const int bytesPerSample = bitDepth.GetBytesPerSample();
    if (channelCount <= 0 || bytesPerSample == 0 || byteCount <= 0)
        return 0;
    // Division drops a partial frame: with 2 channels of 2 bytes, 10 bytes give 10 / 2 / 2 = 2.
    const std::int64_t frames = byteCount / channelCount / bytesPerSample;
    return static_cast<std::int32_t>(std::min<std::int64_t>(frames, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t CSampleAttribute::GetByteCount(std::int64_t frames) const
{
    if (frames <= 0 || channelCount <= 0)
        return 0;
    std::int64_t bytes = 0;
    // A product past 64 bits saturates at the largest int64.
    if (__builtin_mul_overflow(frames, static_cast<std::int64_t>(channelCount) * bitDepth.GetBytesPerSample(), &bytes))
        return std::numeric_limits<std::int64_t>::max();
    return bytes;
}

} // namespace SL
