// The two readers of wave files, the wave loader of the tone import and the
// 16-bit load of the sound cache, take the same decisions on files written by
// other programs, streamed, cut or damaged: the same frames with the same
// values, or the same refusal.
#include "audio/BufferedWaveSamples.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"
#include "sound/waves/tests/WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SL::Fx::Be;
using SL::Fx::Le;

// The sample values of every fixture, in order; a fixture holds a prefix.
std::int16_t SampleValue(std::size_t index)
{
    // The factor is odd, so the first 65536 values are all different, and a lost, swapped or
    // shifted sample shows up in the comparison. They begin -32768, -24849, -16930, so the lowest
    // 16-bit value is in every fixture that loads.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(index * 7919u % 65536u) - 32768);
}

// Only the byte order differs: big-endian for plain AIFF sound, little-endian for wave data and
// for AIFF-C "sowt".
std::string Samples(std::size_t count, bool bigEndian)
{
    SL::Fx::CBytes bytes(bigEndian);
    for (std::size_t i = 0; i < count; ++i)
        bytes.U16(static_cast<std::uint16_t>(SampleValue(i)));
    return bytes;
}

// An extensible format chunk body: the plain fields, the extension size, valid
// bits, channel mask and the sub-format GUID (a plain tag and the fixed tail).
std::string ExtensibleFmt(std::uint16_t channels, std::uint16_t subTag, std::uint8_t lastGuidByte = 0x71)
{
    // The size 22 counts what follows it: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
    // The GUID is the 2-byte tag, 13 fixed bytes and the last byte, which a case can change to
    // make it unknown. The fixed bytes contain zeros, so the string needs its explicit length.
    return Le()
        .Raw(SL::Fx::FmtBody(0xFFFE, channels, 8000, 16))
        .U16(22)
        .U16(16)
        .U32(channels == 2 ? 3u : 4u)
        .U16(subTag)
        .Raw(std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B", 13))
        .U8(lastGuidByte);
}

std::string AifcComm(std::int16_t channels, const std::string& type)
{
    // The frame count in the header is 0, yet cases built on it expect 6 and 3 frames: the length
    // must come from the sound data. The two zero bytes are an empty compression name and its pad
    // to an even length.
    return Be().Raw(SL::Fx::CommBody(channels, 0, 16, 8000)).Text(type).U8(0).U8(0);
}

std::string ExtendedSpecial(bool nan)
{
    // An 80-bit extended float with all exponent bits set is no finite number: with only the top
    // mantissa bit it is infinity, with the next one set too it is a NaN.
    return Be().U16(0x7FFF).U32(nan ? 0xC0000000u : 0x80000000u).U32(0);
}

// One file and the outcome that both readers must share. The sound to expect is the first frames *
// channels values of SampleValue, interleaved.
struct CCase
{
    const char* name;
    std::string bytes;
    int frames; // -1: refused by both
    int channels = 1;
};

std::vector<CCase> Cases()
{
    const std::string fmt = Le().Chunk("fmt ", SL::Fx::FmtBody(1, 1, 8000, 16));
    const std::string stereoFmt = Le().Chunk("fmt ", SL::Fx::FmtBody(1, 2, 8000, 16));
    const std::string comm = Be().Chunk("COMM", SL::Fx::CommBody(1, 6, 16, 8000));
    const std::string ssnd = Be().Chunk("SSND", Be().U32(0).U32(0).Raw(Samples(6, true)));
    // Writes the two sizes as given instead of computing them, so they can contradict the six
    // samples that follow, as in a file whose writer could not go back to fill them in.
    const auto streamedRiff = [&](std::uint32_t riffSize, std::uint32_t dataSize) {
        return Le().Text("RIFF").U32(riffSize).Text("WAVE").Raw(fmt).Text("data").U32(dataSize).Raw(Samples(6, false))
            .Str();
    };
    // The format chunk is spelled out here so that the rate can be any ten bytes. All else is
    // valid, so a refusal can only come from the rate.
    const auto aiffWithRate = [&](const std::string& rate) {
        return SL::Fx::FormFile(Be().Chunk("COMM", Be().U16(1).U32(6).U16(16).Raw(rate)).Raw(ssnd));
    };
    // The seven fields before the loop count, 28 bytes. 125000 is the sample period in nanoseconds
    // at 8000 Hz. One case ends the file here under a huge chunk size, the other goes on with a
    // huge loop count.
    const std::string smplHead = Le().U32(0).U32(0).U32(125000).U32(60).U32(0).U32(0).U32(0);
    // Expected frames are whole frames of the bytes present. Five 16-bit samples in stereo make 2
    // frames and a dropped rest; one sample and a byte are 3 bytes, less than the 4 of a stereo
    // frame, so nothing is left to load and the file is refused.
    return {
        {"plain wave", SL::Fx::RiffFile(Le().Raw(fmt).Chunk("data", Samples(6, false))), 6},
        {"data size past the end", SL::Fx::RiffFile(Le().Raw(fmt).ChunkWithSize("data", 1000, Samples(5, false))), 5},
        {"data and riff size 0, as a pipe leaves them", streamedRiff(0, 0), 6},
        {"data and riff size 2^32 - 1", streamedRiff(0xFFFFFFFFu, 0xFFFFFFFFu), 6},
        {"riff size 2^31", streamedRiff(0x80000000u, 12), 6},
        {"data size 2^31 - 1", streamedRiff(0x7FFFFFFFu, 0x7FFFFFFFu), 6},
        {"partial last frame dropped",
         SL::Fx::RiffFile(Le().Raw(stereoFmt).Chunk("data", Samples(5, false))), 2, 2},
        {"cut inside the first frame", SL::Fx::RiffFile(Le().Raw(stereoFmt).Chunk("data", Samples(1, false) + "x")),
         -1, 2},
        {"empty data", SL::Fx::RiffFile(Le().Raw(fmt).Chunk("data", "")), -1},
        {"one stereo sample of a data chunk past the end",
         SL::Fx::RiffFile(Le().Raw(stereoFmt).ChunkWithSize("data", 4000, Samples(1, false))), -1, 2},
        // Where the container's size is known, a data size of 0 is no
        // placeholder: what follows is chunks, never sound.
        {"empty data followed by a list chunk",
         SL::Fx::RiffFile(Le().Raw(fmt).Chunk("data", "").Chunk("LIST", Le().Text("INFO").Chunk("ISFT", "a program 1.0"))),
         -1},
        {"data size 0 with samples after it in a riff of known size",
         SL::Fx::RiffFile(Le().Raw(fmt).Text("data").U32(0).Raw(Samples(6, false))), -1},
        {"extensible PCM", SL::Fx::RiffFile(Le().Chunk("fmt ", ExtensibleFmt(2, 1)).Chunk("data", Samples(8, false))),
         4, 2},
        {"extensible of another GUID",
         SL::Fx::RiffFile(Le().Chunk("fmt ", ExtensibleFmt(1, 1, 0x72)).Chunk("data", Samples(8, false))), -1},
        {"extensible ADPCM", SL::Fx::RiffFile(Le().Chunk("fmt ", ExtensibleFmt(1, 2)).Chunk("data", Samples(8, false))),
         -1},
        {"sampler chunk after the data claiming gigabytes",
         SL::Fx::RiffFile(Le().Raw(fmt).Chunk("data", Samples(6, false)).ChunkWithSize("smpl", 0x7FFFFFF0u, smplHead)),
         6},
        {"sampler chunk claiming 2^32 - 1 loops",
         SL::Fx::RiffFile(Le().Raw(fmt).Chunk("data", Samples(6, false))
                              .Chunk("smpl", Le().Raw(smplHead).U32(0xFFFFFFFFu).U32(0xFFFFFFFFu))),
         6},
        {"plain aiff", SL::Fx::FormFile(Be().Raw(comm).Raw(ssnd)), 6},
        {"aiff-c NONE", SL::Fx::FormFile(Be().Chunk("FVER", Be().U32(0xA2805140u)).Chunk("COMM", AifcComm(1, "NONE"))
                                             .Raw(ssnd), "AIFC"),
         6},
        {"aiff-c sowt",
         SL::Fx::FormFile(Be().Chunk("COMM", AifcComm(2, "sowt"))
                              .Chunk("SSND", Be().U32(0).U32(0).Raw(Samples(6, false))), "AIFC"),
         3, 2},
        {"aiff-c ima4", SL::Fx::FormFile(Be().Chunk("COMM", AifcComm(1, "ima4")).Raw(ssnd), "AIFC"), -1},
        {"sound data past the end",
         SL::Fx::FormFile(Be().Raw(comm).ChunkWithSize("SSND", 100, Be().U32(0).U32(0).Raw(Samples(4, true)))), 4},
        {"form and sound data size 2^32 - 1",
         Be().Text("FORM").U32(0xFFFFFFFFu).Text("AIFF").Raw(comm).Text("SSND").U32(0xFFFFFFFFu).U32(0).U32(0)
             .Raw(Samples(6, true)),
         6},
        {"form size 0", Be().Text("FORM").U32(0).Text("AIFF").Raw(comm).Raw(ssnd), 6},
        // A sound data size of 0 leaves no room for the offset and block size,
        // unless the form's size says 0 too: then the chunk is the rest.
        {"sound data size 0 in a form of known size",
         SL::Fx::FormFile(Be().Raw(comm).Text("SSND").U32(0).U32(0).U32(0).Raw(Samples(6, true))), -1},
        {"form and sound data size 0, as a pipe leaves them",
         Be().Text("FORM").U32(0).Text("AIFF").Raw(comm).Text("SSND").U32(0).U32(0).U32(0).Raw(Samples(6, true)), 6},
        {"sound data offset 2^32 - 33",
         SL::Fx::FormFile(Be().Raw(comm).Chunk("SSND", Be().U32(0xFFFFFFDFu).U32(0).Raw(Samples(6, true)))), -1},
        {"marker chunk claiming 65535 markers",
         SL::Fx::FormFile(Be().Raw(comm).Raw(ssnd).Chunk("MARK", Be().U16(0xFFFF).U16(1).U32(2).U8(1).Text("a"))), 6},
        {"rate NaN", aiffWithRate(ExtendedSpecial(true)), -1},
        {"rate infinite", aiffWithRate(ExtendedSpecial(false)), -1},
    };
}

class WaveReadPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path base = fs::path(ZTE_BINARY_DIR) / "audio-tests";
        fs::create_directories(base);
        // mkdtemp replaces the six X in place, so it needs a writable string, and the string then
        // holds the name of the new folder. Each run gets its own, and runs side by side do not
        // meet.
        std::string pattern = (base / "paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override { fs::remove_all(folder); }

    // Each file gets a new name, f1, f2 and so on, without an extension: a reader given only this
    // path has to tell the format from the content.
    std::string Write(const std::string& bytes)
    {
        const std::string path = (folder / ("f" + std::to_string(++count))).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a reader opens it. Binary mode keeps bytes that look like line ends
        // unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder;
    int count = 0;
};

// The loader's doubles back on the 16-bit scale: a maximum of 32767 is 1.0.
std::vector<double> LoadedValues(const SL::IWave& wave)
{
    std::vector<double> values;
    const SL::CChannelCollection& channels = *wave.GetChannelCollectionObject();
    // Frame by frame and then channel by channel, the interleaved order of SampleValue and of the
    // cached data.
    for (std::int32_t frame = wave.GetRange().start; frame < wave.GetRange().end; ++frame) {
        // Rounding removes the error of the division and brings back the whole number: -32768 is
        // loaded as slightly below -1.0 and returns as -32768. The cast to a reference throws if a
        // channel does not hold 64-bit floats.
        for (const auto& channel : channels)
            values.push_back(std::round(*dynamic_cast<SL::CChannel<SL::FLOAT64>&>(*channel).GetAt(frame) * 32767.0));
    }
    return values;
}

TEST_F(WaveReadPaths, BothReadersTakeTheSameFramesOrRefuseTheSameFiles)
{
    for (const CCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.bytes);
        // Asks for FLOAT64 because LoadedValues casts the channels to that type.
        const boost::shared_ptr<SL::IWave> wave = SL::CWaveFile(true).Load(path, false, SL::CBitDepth::FLOAT64);
        CBufferedWaveSample<double> cached;
        const bool cachedLoaded = cached.Load(path);
        // Both have to refuse. There is no sound to compare then, so the next case follows.
        if (c.frames < 0) {
            EXPECT_FALSE(wave);
            EXPECT_FALSE(cachedLoaded);
            continue;
        }
        // Fatal, as the wave is dereferenced below. A failure here ends the whole test and the
        // cases after it do not run, while the EXPECT checks let them go on.
        ASSERT_TRUE(wave);
        ASSERT_TRUE(cachedLoaded);
        std::vector<double> expected;
        for (int i = 0; i < c.frames * c.channels; ++i)
            expected.push_back(SampleValue(static_cast<std::size_t>(i)));
        EXPECT_EQ(wave->GetRange(), SL::CLocationRange(0, c.frames));
        EXPECT_EQ(LoadedValues(*wave), expected);
        EXPECT_EQ(cached.GetFrameCount(), c.frames);
        EXPECT_EQ(cached.GetAttribute().GetChannelCount(), c.channels);
        // Compared without scaling: the cache holds doubles, but on the 16-bit scale already. Its
        // sample count covers all channels, so 3 stereo frames give 6 values.
        EXPECT_EQ(std::vector<double>(cached.GetData(), cached.GetData() + cached.GetSampleCount()), expected);
    }
}

} // namespace
