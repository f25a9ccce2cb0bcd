// Feeds one device file to one reader (chosen when the target is built): any
// input must give true or false, never a crash, a hang or an allocation the
// input cannot back.
#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/song/Tone.h"
#include "Editor/domain/medium/ToneFile.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
#if defined(ZTE_MEDIUM_READER_pattern)
    CPatterns patterns;
    ReadPatternFile(stream, patterns);
#elif defined(ZTE_MEDIUM_READER_arrange)
    CArranges arranges;
    ReadArrangeFile(stream, arranges);
#elif defined(ZTE_MEDIUM_READER_drumkit)
    CDrumKits kits;
    ReadDrumKitFile(stream, kits);
#elif defined(ZTE_MEDIUM_READER_tone)
    CTone tone;
    std::vector<double> samples;
    CToneFile().ReadBody(stream, tone, samples);
#elif defined(ZTE_MEDIUM_READER_diskinfo)
    std::string id;
    CDiskInfoFile::ReadBody(stream, id);
#elif defined(ZTE_MEDIUM_READER_songinfo)
    CSong::CInfo info;
    CSongInfoFile::ReadBody(stream, info);
#endif
    return 0;
}
