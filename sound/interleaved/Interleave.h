#pragma once

#include "sound/formats/BitDepth.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/LocationRange.h"
#include "sound/formats/TypedChannelCollection.h"
#include "sound/interleaved/InterleavedCopy.h"
#include "sound/interleaved/InterleavedSize.h"

#include <boost/make_shared.hpp>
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
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
ByteVectorPtr InterleaveChannels(const CTypedChannelCollection<ChannelCode>& channels, CLocationRange range,
                                 int byteOrder)
{
    constexpr std::int32_t S = BytesPerSample(BufferCode);
    const auto* elements = channels.GetVector();
    const auto N = static_cast<std::int32_t>(channels.Size());
    if (N == 0 || range.end <= range.start)
        return boost::make_shared<std::vector<unsigned char>>();

    const std::int64_t frames = static_cast<std::int64_t>(range.end) - range.start;
    auto bytes = boost::make_shared<std::vector<unsigned char>>(InterleavedByteCount(frames, N, S));
    const CInterleavedBuffer<BufferCode> view(byteOrder, bytes->data(), bytes->data() + bytes->size(), N);
    for (std::int32_t i = 0; i < N; ++i) {
        auto out = view.BeginOutput({i, i + 1});
        const auto* channel = dynamic_cast<const CChannel<ChannelCode>*>((*elements)[static_cast<std::size_t>(i)].get());
        const CLocationRange overlap = channel ? IntersectRange(channel->GetRange(), range) : CLocationRange{};
        if (overlap.start >= overlap.end) {
            ZeroFillInterleaved<BufferCode>(range.start, range.end, out);
            continue;
        }
        out = ZeroFillInterleaved<BufferCode>(range.start, overlap.start, out);
        out = CopyToInterleaved<ChannelCode, BufferCode>(channel->GetAt(overlap.start), channel->GetAt(overlap.end), out);
        ZeroFillInterleaved<BufferCode>(overlap.end, range.end, out);
    }
    return bytes;
}

// The builder of the buffer format; an empty pointer for a format outside the ten.
template <SampleFormatCode ChannelCode>
ByteVectorPtr InterleaveChannelsByBufferFormat(const CTypedChannelCollection<ChannelCode>& channels,
                                               CLocationRange range, CBitDepth bufferFormat, int byteOrder)
{
    return DispatchSampleFormat(bufferFormat.GetCode(), [&](auto buffer) {
        return InterleaveChannels<ChannelCode, decltype(buffer)::value>(channels, range, byteOrder);
    });
}

// The collection's channels, read as channels of channelFormat, interleaved in
// bufferFormat; an empty pointer when either format is outside the ten. The
// collection is read, never changed.
ByteVectorPtr InterleaveChannelsByFormat(const CChannelCollection& collection, CBitDepth channelFormat,
                                         CLocationRange range, CBitDepth bufferFormat, int byteOrder);

} // namespace SL
