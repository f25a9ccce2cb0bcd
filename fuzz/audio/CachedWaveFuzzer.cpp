// Feeds arbitrary bytes to the sound cache's 16-bit wave load, the reader
// under the cache (file sample iterators over a file's headers), as opposed
// to the tone import's loader. The bytes go to an in-memory file, since the
// reader opens a path.
#include "audio/BufferedWaveSamples.h"
#include "fuzz/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CFuzzScratchFile& file = FuzzScratchFile();
    if (file.fd < 0 || ::ftruncate(file.fd, 0) != 0 ||
        ::pwrite(file.fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    CBufferedWaveSample<double> sample;
    if (sample.Load(file.path)) {
        // What the cache keeps is whole frames of the channels it reports.
        const std::int32_t channels = sample.GetAttribute().GetChannelCount();
        if (channels <= 0 || sample.GetSampleCount() == 0 ||
            sample.GetSampleCount() != static_cast<std::uint32_t>(sample.GetFrameCount()) * channels)
            std::abort();
    }
    return 0;
}
