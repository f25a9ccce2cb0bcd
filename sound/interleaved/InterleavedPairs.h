#pragma once

#include "sound/formats/ChannelCollection.h"
#include "sound/formats/LocationRange.h"
#include "sound/formats/SampleFormat.h"
#include "sound/formats/WaveFormat.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The interleave and deinterleave loops and builders of every pair of sample
// formats, chosen at run time. The format-by-format code is compiled once, in
// this library, one file per channel format; callers that pick formats at run
// time (file readers and writers, tests that walk every pair) go through here
// instead of making the templates again.

namespace SL {

// Interleaved sample bytes as the loops see them: frames of channelCount
// samples in byteOrder (0 big-endian, 1 little-endian) from first up to end.
struct CInterleavedBytes
{
    int byteOrder = 1;
    unsigned char* first = nullptr;
    unsigned char* end = nullptr;
    std::int32_t channelCount = 1;
};

// The loops of one pair: channel format X (samples are arrays of
// SampleElement<X>) and buffer format Y. Offsets are byte offsets from
// bytes.first of the position after the walk.
struct CInterleavedPair
{
    // CopyToInterleaved of count samples onto the column, from its first frame.
    std::ptrdiff_t (*copyTo)(const void* samples, std::size_t count, const CInterleavedBytes& bytes,
                             std::int32_t column);
    // CopyFromInterleaved over the column from its begin to its end position
    // (every whole frame of the bytes); the number of elements written.
    std::size_t (*copyFrom)(const CInterleavedBytes& bytes, std::int32_t column, void* dest);
    // CopyColumnFromInterleaved over the column's first frames frames.
    void (*copyColumn)(const CInterleavedBytes& bytes, std::int32_t column, std::size_t frames, void* dest);
    // The deinterleave builder, its collection as the untyped one behind it.
    boost::shared_ptr<CChannelCollection> (*deinterleave)(const CWaveFormat& kind,
                                                          const std::vector<unsigned char>& bytes, int byteOrder,
                                                          std::int32_t channelCount);
    // The interleave builder over the collection viewed as channels of X.
    boost::shared_ptr<std::vector<unsigned char>> (*interleave)(const CChannelCollection& channels,
                                                               CLocationRange range, int byteOrder);
};

// The pair's loops; null when either format is outside the ten.
const CInterleavedPair* FindInterleavedPair(SampleFormatCode channelCode, SampleFormatCode bufferCode);

// ZeroFillInterleaved of the buffer format from firstFrame to lastFrame on the
// column, from its first frame; the byte offset after the walk, nothing for a
// format outside the ten.
std::optional<std::ptrdiff_t> ZeroFillInterleavedByFormat(SampleFormatCode bufferCode, const CInterleavedBytes& bytes,
                                                          std::int32_t column, std::int32_t firstFrame,
                                                          std::int32_t lastFrame);

// The ten pairs of one channel format, in the order of kSampleFormatCodes;
// defined in that format's own file.
template <SampleFormatCode ChannelCode>
const CInterleavedPair* InterleavedPairsOf();

} // namespace SL
