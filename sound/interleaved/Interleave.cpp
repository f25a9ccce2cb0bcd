#include "sound/interleaved/Interleave.h"

namespace SL {

ByteVectorPtr InterleaveChannelsByFormat(const CChannelCollection& collection, CBitDepth channelFormat,
                                         CLocationRange range, CBitDepth bufferFormat, int byteOrder)
{
    return DispatchSampleFormat(channelFormat.GetCode(), [&](auto channel) {
        constexpr SampleFormatCode ChannelCode = decltype(channel)::value;
        const auto view = MakeTypedChannelCollection<ChannelCode>(collection);
        return InterleaveChannelsByBufferFormat<ChannelCode>(*view, range, bufferFormat, byteOrder);
    });
}

} // namespace SL
