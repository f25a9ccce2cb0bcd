/*
 * Resolves two run-time format codes to one entry, whose interleave function builds the bytes.
 */
#include "sound/interleaved/Interleave.h"

#include "sound/interleaved/InterleavedPairs.h"

namespace SL {

ByteVectorPtr InterleaveChannelsByFormat(const CChannelCollection& collection, CBitDepth channelFormat,
                                         CLocationRange range, CBitDepth bufferFormat, int byteOrder)
{
    const CInterleavedPair* pair = FindInterleavedPair(channelFormat.GetCode(), bufferFormat.GetCode());
    // Null means no such pair, unlike the empty vector for an empty range.
    return pair ? pair->interleave(collection, range, byteOrder) : nullptr;
}

} // namespace SL
