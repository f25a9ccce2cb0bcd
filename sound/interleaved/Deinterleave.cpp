#include "sound/interleaved/Deinterleave.h"

namespace SL {

boost::shared_ptr<CChannelCollection> DeinterleaveChannelsByFormat(const CWaveFormat& kind,
                                                                   const std::vector<unsigned char>& bytes,
                                                                   CBitDepth channelFormat, CBitDepth bufferFormat,
                                                                   int byteOrder, std::int32_t channelCount)
{
    return DispatchSampleFormat(channelFormat.GetCode(), [&](auto channel) {
        constexpr SampleFormatCode ChannelCode = decltype(channel)::value;
        return ToChannelCollection<ChannelCode>(
            DeinterleaveChannelsByBufferFormat<ChannelCode>(kind, bytes, bufferFormat, byteOrder, channelCount));
    });
}

} // namespace SL
