#pragma once

#include <cstddef>
#include <cstdint>

// Sizes of interleaved sample data, worked out in 64 bits: a product of frame
// count, channel count and sample size taken in 32 bits can wrap to a small
// number and size a buffer too short for what is then written into it.

namespace SL {

// Largest interleaved byte count the builders make: sound-data chunks and
// their byte counts are 32-bit signed values.
inline constexpr std::int64_t kMaxInterleavedBytes = 0x7FFFFFFF;

// Bytes of frameCount frames of channelCount samples of sampleSize bytes each;
// 0 when either count is not positive. Throws std::length_error, before
// anything is allocated, above kMaxInterleavedBytes.
std::size_t InterleavedByteCount(std::int64_t frameCount, std::int32_t channelCount, std::int32_t sampleSize);

// Whole frames in byteCount bytes, (byteCount / sampleSize) / channelCount;
// 0 when channelCount or sampleSize is not positive. Bytes after the last whole
// frame belong to no frame. Throws std::length_error when the count does not
// fit a frame location (32-bit signed).
std::int32_t InterleavedFrameCount(std::size_t byteCount, std::int32_t sampleSize, std::int32_t channelCount);

} // namespace SL
