// Sound-data bytes as a wave-file reader hands them over: any length, any of
// the ten formats on either side, either byte order, a small channel count.
// They become channels and are written back over a range that reaches past
// the channels on both sides.
#include "sound/interleaved/Deinterleave.h"
#include "sound/interleaved/Interleave.h"
#include "sound/interleaved/InterleavedSize.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 5;
    if (size < kHeader)
        return 0;
    constexpr std::size_t kCodes = std::size(SL::kSampleFormatCodes);
    const SL::CBitDepth channelFormat(SL::kSampleFormatCodes[data[0] % kCodes]);
    const SL::CBitDepth bufferFormat(SL::kSampleFormatCodes[data[1] % kCodes]);
    const int byteOrder = data[2] & 1;
    const std::int32_t channels = static_cast<std::int32_t>(data[3] % 9) - 1; // -1 to 7
    const std::int32_t margin = data[4] % 16;
    const std::vector<unsigned char> bytes(data + kHeader, data + size);

    const auto collection = SL::DeinterleaveChannelsByFormat(SL::CWaveFormat::WAVE, bytes, channelFormat, bufferFormat,
                                                             byteOrder, channels);
    if (!collection)
        std::abort();
    const std::int32_t frames = SL::InterleavedFrameCount(bytes.size(), bufferFormat.GetBytesPerSample(), channels);
    if (collection->size() != static_cast<std::size_t>(channels < 1 ? 0 : channels) ||
        collection->GetRange() != SL::CLocationRange{0, channels < 1 ? 0 : frames})
        std::abort();

    const SL::CLocationRange range{-margin, frames + margin};
    const auto written = SL::InterleaveChannelsByFormat(*collection, channelFormat, range, bufferFormat, byteOrder);
    const std::size_t expected = channels < 1 ? 0
        : static_cast<std::size_t>(frames + 2 * margin) * static_cast<std::size_t>(channels) *
              static_cast<std::size_t>(bufferFormat.GetBytesPerSample());
    if (!written || written->size() != expected)
        std::abort();
    return 0;
}
