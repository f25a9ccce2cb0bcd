// Feeds arbitrary bytes to the wave-file loader as the tone import calls it:
// through a file (the readers seek past the end of files, which memory streams
// refuse), RIFF WAVE then FORM AIFF, samples kept and converted to doubles.
// The file is an in-memory one, so that a run costs no disk write.
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"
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
    auto wave = SL::CWaveFile(true).Load(file.path, true, SL::CBitDepth::FLOAT64);
    if (wave && !wave->IsValid())
        std::abort(); // a normalised wave is always valid
    return 0;
}
