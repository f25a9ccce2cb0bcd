// Decodes arbitrary bytes as a tone file: every answer is a refusal or a tone
// within the limit, at full scale at most, whose length says at least as much.
#include "Editor/domain/transfer/ToneDecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the limit, so that a short input can pass it.
    const std::int64_t limit = data[0] < 128 ? 589824 : 64 + data[0];
    const CDecodedTone tone = DecodeToneBytes({data + 1, size - 1}, limit);
    if (tone.result != CDecodedTone::kDecoded) {
        if (!tone.samples.empty())
            std::abort();
        return 0;
    }
    if (static_cast<std::int64_t>(tone.samples.size()) > limit ||
        tone.frames < static_cast<std::int64_t>(tone.samples.size()))
        std::abort();
    for (const double sample : tone.samples)
        if (!(sample >= -1.0 && sample <= 1.0))
            std::abort();
    return 0;
}
