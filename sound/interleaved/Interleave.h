#pragma once

#include "sound/formats/BitDepth.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/LocationRange.h"
#include "sound/formats/TypedChannelCollection.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

// Channels to interleaved sample bytes, as the wave-file writers store them.

namespace SL {

using ByteVectorPtr = boost::shared_ptr<std::vector<unsigned char>>;

// The frames [range.start, range.end) of every channel, interleaved in the
// buffer format and byte order: (end - start) x N x BytesPerSample(BufferCode)
// bytes, frame after frame. Locations a channel does not cover, whole ranges
// that miss the channels included, are zero samples (all-zero bytes). Each
// channel is read only within its own range; an element that is not a channel
// of ChannelCode (a null channel, a missing one) gives a silent column. No
// channels, or a range that is empty or backwards, give an empty vector.
// Throws std::length_error when the bytes would not fit a sound-data chunk.
// Every pair of the ten formats is made once, in this library.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
ByteVectorPtr InterleaveChannels(const CTypedChannelCollection<ChannelCode>& channels, CLocationRange range,
                                 int byteOrder);

// The builder of the buffer format; an empty pointer for a format outside the ten.
template <SampleFormatCode ChannelCode>
ByteVectorPtr InterleaveChannelsByBufferFormat(const CTypedChannelCollection<ChannelCode>& channels,
                                               CLocationRange range, CBitDepth bufferFormat, int byteOrder);

// The collection's channels, read as channels of channelFormat, interleaved in
// bufferFormat; an empty pointer when either format is outside the ten. The
// collection is read, never changed.
ByteVectorPtr InterleaveChannelsByFormat(const CChannelCollection& collection, CBitDepth channelFormat,
                                         CLocationRange range, CBitDepth bufferFormat, int byteOrder);

} // namespace SL
