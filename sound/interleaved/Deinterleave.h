#pragma once

#include "sound/formats/BitDepth.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/TypedChannelCollection.h"
#include "sound/formats/WaveFormat.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

// Interleaved sample bytes to channels, as the wave-file readers get them.

namespace SL {

// A new collection of channelCount channels of ChannelCode and wave format
// kind, channel i holding column i of every whole frame of the bytes (read in
// the byte order, converted from BufferCode) over the range [0, frames), its
// peak level brought up to date. Bytes after the last whole frame are not
// read. No channels for a channel count below 1; channels without samples
// (their peak level untouched) for no bytes. Every pair of the ten formats
// is made once, in this library.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
boost::shared_ptr<CTypedChannelCollection<ChannelCode>>
DeinterleaveChannels(const CWaveFormat& kind, const std::vector<unsigned char>& bytes, int byteOrder,
                     std::int32_t channelCount);

// The same into an existing collection of ChannelCode, for a caller that
// reads one sound after another into the same channels: its channels are
// remade by its factory only when they are not channelCount, then each is
// sized to the whole frames (its memory kept when the size is) and filled as
// above. Nothing for a channel count below 1.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
void DeinterleaveChannelsInto(CTypedChannelCollection<ChannelCode>& collection, const std::vector<unsigned char>& bytes,
                              int byteOrder, std::int32_t channelCount);

// The builder of the buffer format; an empty pointer for a format outside the ten.
template <SampleFormatCode ChannelCode>
boost::shared_ptr<CTypedChannelCollection<ChannelCode>>
DeinterleaveChannelsByBufferFormat(const CWaveFormat& kind, const std::vector<unsigned char>& bytes,
                                   CBitDepth bufferFormat, int byteOrder, std::int32_t channelCount);

// The channels of interleaved bytes as a new untyped collection; an empty
// pointer when either format is outside the ten.
boost::shared_ptr<CChannelCollection> DeinterleaveChannelsByFormat(const CWaveFormat& kind,
                                                                   const std::vector<unsigned char>& bytes,
                                                                   CBitDepth channelFormat, CBitDepth bufferFormat,
                                                                   int byteOrder, std::int32_t channelCount);

} // namespace SL
