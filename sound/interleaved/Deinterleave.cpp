/*
 * Resolves two run-time format codes to one entry and passes the bytes on to that entry's
 * deinterleave function.
 */
#include "sound/interleaved/Deinterleave.h"

#include "sound/interleaved/InterleavedPairs.h"

namespace SL {

boost::shared_ptr<CChannelCollection> DeinterleaveChannelsByFormat(const CWaveFormat& kind,
                                                                   const std::vector<unsigned char>& bytes,
                                                                   CBitDepth channelFormat, CBitDepth bufferFormat,
                                                                   int byteOrder, std::int32_t channelCount)
{
    // Channel code first, buffer code second: both have the same type, so swapped arguments would
    // still compile.
    const CInterleavedPair* pair = FindInterleavedPair(channelFormat.GetCode(), bufferFormat.GetCode());
    return pair ? pair->deinterleave(kind, bytes, byteOrder, channelCount) : nullptr;
}

} // namespace SL
