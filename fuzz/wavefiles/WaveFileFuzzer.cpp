// Feeds arbitrary bytes to the wave-file loader as the tone import calls it:
// through a file (the readers seek past the end of files, which memory streams
// refuse), RIFF WAVE then FORM AIFF, samples kept and converted to doubles.
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& ScratchPath()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/wavefile-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0)
            ::close(fd);
        return pattern;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto wave = SL::CWaveFile(true).Load(ScratchPath(), true, SL::CBitDepth::FLOAT64);
    if (wave && !wave->IsValid())
        std::abort(); // a normalised wave is always valid
    return 0;
}
