#pragma once

#include "sound/formats/BitDepth.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/ChannelUtility.h"
#include "sound/formats/TypedChannelCollection.h"
#include "sound/formats/WaveFormat.h"
#include "sound/interleaved/InterleavedCopy.h"
#include "sound/interleaved/InterleavedSize.h"

#include <boost/make_shared.hpp>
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
// (their peak level untouched) for no bytes.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
boost::shared_ptr<CTypedChannelCollection<ChannelCode>>
DeinterleaveChannels(const CWaveFormat& kind, const std::vector<unsigned char>& bytes, int byteOrder,
                     std::int32_t channelCount)
{
    constexpr std::int32_t S = BytesPerSample(BufferCode);
    auto collection = boost::make_shared<CTypedChannelCollection<ChannelCode>>(kind);
    if (channelCount < 1)
        return collection;

    const std::int32_t frames = InterleavedFrameCount(bytes.size(), S, channelCount);
    collection->Reset(channelCount);
    // The collection's factory made every channel, so each is of ChannelCode.
    const auto channel = [&](std::int32_t i) -> CChannel<ChannelCode>& {
        return *(*collection)[static_cast<std::uint32_t>(i)];
    };
    // Every sample is written below, so the new channels are not zeroed first.
    for (std::int32_t i = 0; i < channelCount; ++i)
        channel(i).SetRangeForOverwrite({0, frames});
    if (bytes.empty())
        return collection;

    // Only input iterators are made, so the bytes are never written.
    auto* first = const_cast<unsigned char*>(bytes.data());
    const std::size_t wholeFrames = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channelCount) * S;
    const CInterleavedBuffer<BufferCode> view(byteOrder, first, first + wholeFrames, channelCount);
    for (std::int32_t i = 0; i < channelCount; ++i) {
        CopyColumnFromInterleaved<BufferCode, ChannelCode>(view, i, static_cast<std::size_t>(frames),
                                                           channel(i).GetData());
        CChannelUtility<ChannelCode>(channel(i)).UpdatePeakLevel();
    }
    return collection;
}

// The builder of the buffer format; an empty pointer for a format outside the ten.
template <SampleFormatCode ChannelCode>
boost::shared_ptr<CTypedChannelCollection<ChannelCode>>
DeinterleaveChannelsByBufferFormat(const CWaveFormat& kind, const std::vector<unsigned char>& bytes,
                                   CBitDepth bufferFormat, int byteOrder, std::int32_t channelCount)
{
    return DispatchSampleFormat(bufferFormat.GetCode(), [&](auto buffer) {
        return DeinterleaveChannels<ChannelCode, decltype(buffer)::value>(kind, bytes, byteOrder, channelCount);
    });
}

// The channels of interleaved bytes as a new untyped collection; an empty
// pointer when either format is outside the ten.
boost::shared_ptr<CChannelCollection> DeinterleaveChannelsByFormat(const CWaveFormat& kind,
                                                                   const std::vector<unsigned char>& bytes,
                                                                   CBitDepth channelFormat, CBitDepth bufferFormat,
                                                                   int byteOrder, std::int32_t channelCount);

} // namespace SL
