// Feeds arbitrary bytes to the wave-file readers the way the loader does:
// through a file (the readers seek past the end of files, which memory streams
// refuse), probing RIFF WAVE first, then FORM AIFF, keeping the sample bytes.
#include "sound/waves/DataSource.h"
#include "sound/waves/FileDto.h"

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

template <class Dto, class Factory>
bool ReadAs(std::istream& stream)
{
    boost::shared_ptr<SL::CIffContainerChunk::IChunkFactory> factory(new Factory(true));
    Dto dto(factory);
    if (!dto.CanRead(stream))
        return false;
    dto.Read(stream);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(ScratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto stream = SL::CFileDataSource(ScratchPath(), false).OpenRead();
    if (!stream)
        return 0;
    if (!ReadAs<SL::CRiffWaveDto, SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(*stream))
        ReadAs<SL::CFormAiffDto, SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(*stream);
    return 0;
}
