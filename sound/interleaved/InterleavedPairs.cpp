/*
 * Turns sample format codes known only at run time into compiled loops. A pair is found by picking
 * the channel format's table with DispatchSampleFormat and indexing it by the buffer code's
 * position in kSampleFormatCodes, so every table has to keep that order. Zero filling involves no
 * channel samples, so it dispatches on the buffer format alone.
 */
#include "sound/interleaved/InterleavedPairs.h"

#include "sound/interleaved/InterleavedCopy.h"

#include <algorithm>
#include <iterator>

namespace SL {

const CInterleavedPair* FindInterleavedPair(SampleFormatCode channelCode, SampleFormatCode bufferCode)
{
    const auto* codes = std::begin(kSampleFormatCodes);
    const auto* at = std::find(codes, std::end(kSampleFormatCodes), bufferCode);
    // An unlisted buffer code would otherwise index one past the table's ten pairs.
    if (at == std::end(kSampleFormatCodes))
        return nullptr;
    const CInterleavedPair* pairs =
        DispatchSampleFormat(channelCode, [](auto channel) { return InterleavedPairsOf<decltype(channel)::value>(); });
    return pairs ? pairs + (at - codes) : nullptr;
}

std::optional<std::ptrdiff_t> ZeroFillInterleavedByFormat(SampleFormatCode bufferCode, const CInterleavedBytes& bytes,
                                                          std::int32_t column, std::int32_t firstFrame,
                                                          std::int32_t lastFrame)
{
    return DispatchSampleFormat(bufferCode, [&](auto buffer) -> std::optional<std::ptrdiff_t> {
        constexpr SampleFormatCode Y = decltype(buffer)::value;
        const CInterleavedBuffer<Y> view(bytes.byteOrder, bytes.first, bytes.end, bytes.channelCount);
        const auto out = ZeroFillInterleaved<Y>(firstFrame, lastFrame, view.BeginOutput({column, column + 1}));
        // Counted from bytes.first, not from the column's first sample.
        return out.GetBytePointer() - bytes.first;
    });
}

} // namespace SL
