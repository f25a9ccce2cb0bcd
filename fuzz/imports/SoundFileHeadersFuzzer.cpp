// Reads arbitrary bytes as a sound file's header: what a WAV or AIFF file
// promises past its end, and an MP3 file's gapless statement, each within the
// range its fields can hold.
#include "Editor/domain/transfer/SoundFileHeaders.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SoundFileHeaders::ReadAt read = SoundFileHeaders::BytesReader({data, size});
    if (SoundFileHeaders::PromisedFramesPastEnd(read, size) < 0)
        std::abort();
    if (const auto gapless = SoundFileHeaders::ReadMp3Gapless(read, size)) {
        if (gapless->delay < 0 || gapless->delay > 4095 || gapless->padding < 0 || gapless->padding > 4095 ||
            gapless->frames < 0 || (gapless->samplesPerFrame != 576 && gapless->samplesPerFrame != 1152))
            std::abort();
    }
    return 0;
}
