/*
 * Feeds damaged WAVE and AIFF files to the chunk readers and checks what they keep and how much
 * memory they take. The files are built in memory, either by cutting a good one at each length or
 * by writing sizes and counts that the bytes do not back up. ReadAs probes a file, reads it under
 * an allocation counter and gathers the outcome in a CReadResult, which the tests compare with the
 * expected chunks and a bound that depends on the file's real size. A reader that reserved memory
 * by a claimed size would break that bound.
 */
#include "sound/waves/FileDto.h"

#include "tools/testsupport/AllocationCounter.h"
#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

namespace SL {
namespace {

using Fx::Be;
using Fx::Le;

// Gives a repeatable pattern in which neighbouring bytes differ. The value wraps at 256, so byte 7
// is 7 * 37 - 256 = 3.
std::string Samples(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i * 37);
    return bytes;
}

// The loop count and data length are written as given, whatever the rest holds, so they can claim
// more than is there. The fixed part takes nine 32-bit fields, or 36 bytes, and each loop record
// another 24.
std::string MalformedSmplBody(std::uint32_t loops, std::uint32_t dataLength, const std::string& rest)
{
    return Le().U32(0).U32(0).U32(22675).U32(60).U32(0).U32(0).U32(0).U32(loops).U32(dataLength).Raw(rest);
}

// The numbers agree with each other: 100 bytes of 16-bit stereo are 25 frames, as the fact chunk
// says, and the smpl chunk announces the one loop that follows.
std::string GoodWave()
{
    return Fx::RiffFile(Le()
                            .Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16))
                            .Chunk("fact", Le().U32(25))
                            .Chunk("data", Samples(100))
                            .Chunk("smpl", MalformedSmplBody(1, 0, Le().U32(0).U32(0).U32(10).U32(20).U32(0).U32(0))));
}

// The sound chunk (8 + 9 bytes) and the name (1 byte) have odd lengths, which IFF pads to even
// ones, so the reader has to step over padding as well.
std::string GoodAiff()
{
    return Fx::FormFile(Be()
                            .Chunk("COMM", Fx::CommBody(1, 9, 8, 22050))
                            .Chunk("SSND", Be().U32(0).U32(0).Raw(Samples(9)))
                            .Chunk("MARK", Be().U16(1).U16(2).U32(3).U8(3).Text("abc"))
                            .Chunk("COMT", Be().U16(1).U32(0).U16(0).U16(2).Text("hi"))
                            .Chunk("NAME", "x"));
}

// The defaults describe a file that was not recognised. In that case nothing is read and they stay
// as they are.
struct CReadResult
{
    bool recognised = false;
    bool read = false;
    std::size_t largestAllocation = 0;
    std::size_t totalAllocation = 0;
    // The children read, and the bytes the first sample chunk holds (-1
    // without one).
    std::string ids;
    std::int64_t sampleBytes = -1;
};

// Probes and reads the file as the loader does, counting what the read
// allocates.
template <class Dto, class Factory>
CReadResult ReadAs(Fx::CFileFixture& files, const std::string& bytes)
{
    CReadResult result;
    auto stream = files.Open(bytes);
    boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory(new Factory(true));
    Dto dto(factory);
    result.recognised = dto.CanRead(*stream);
    if (result.recognised) {
        // The counter starts after the stream, the factory and the probe, so it covers the read
        // alone. Its numbers are taken before the list of ids is built, because those strings
        // allocate too.
        ZteTest::CAllocationCounter counter;
        result.read = dto.Read(*stream);
        result.largestAllocation = counter.GetLargest();
        result.totalAllocation = counter.GetTotal();
        for (const auto& child : dto)
            result.ids += child->GetHeader().GetId().GetText() + ";";
        const auto* samples = dynamic_cast<const CIffDataChunk*>(dto.FindChunk(ChunkId::DATA));
        // WAVE files keep their samples in the data chunk and AIFF files in SSND, so the second is
        // looked up only if the first is missing. If neither is there, the size stays -1.
        if (samples == nullptr)
            samples = dynamic_cast<const CIffDataChunk*>(dto.FindChunk(ChunkId::SSND));
        if (samples != nullptr)
            result.sampleBytes = static_cast<std::int64_t>(samples->GetBuffer()->size());
    }
    return result;
}

CReadResult ReadWave(Fx::CFileFixture& files, const std::string& bytes)
{
    return ReadAs<CRiffWaveDto, CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(files, bytes);
}

CReadResult ReadAiff(Fx::CFileFixture& files, const std::string& bytes)
{
    return ReadAs<CFormAiffDto, CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(files, bytes);
}

// What a reader may allocate for a file: a few times its size, plus the
// fixed cost of the chunk objects.
void ExpectBounded(const CReadResult& result, std::size_t fileSize)
{
    // The bound follows the bytes really present: a file of 100 bytes may use 400 + 16384 = 16784,
    // however many gigabytes its headers claim.
    const std::size_t bound = 4 * fileSize + 16 * 1024;
    EXPECT_LE(result.largestAllocation, bound);
    EXPECT_LE(result.totalAllocation, bound);
}

TEST(MalformedFiles, TruncatedFilesAreRecognisedAndAllocateInProportionToTheirBytes)
{
    Fx::CFileFixture files;
    for (const std::string& whole : {GoodWave(), GoodAiff()}) {
        const bool wave = whole.compare(0, 4, "RIFF") == 0;
        const CReadResult complete = wave ? ReadWave(files, whole) : ReadAiff(files, whole);
        // The whole file has to be read first, or the cuts below would prove little.
        ASSERT_TRUE(complete.read);
        // The counter sees the sample bytes themselves.
        EXPECT_GE(complete.largestAllocation, wave ? 100u : 9u);
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE((wave ? "wave cut at " : "aiff cut at ") + std::to_string(length));
            const std::string cut = whole.substr(0, length);
            const CReadResult result = wave ? ReadWave(files, cut) : ReadAiff(files, cut);
            // Twelve bytes hold the container id, its size and the form type, which is what the
            // probe needs. Any shorter cut, the empty file included, is not recognised.
            EXPECT_EQ(result.recognised, length >= 12);
            ExpectBounded(result, cut.size());
        }
    }
}

TEST(MalformedFiles, SizesAndCountsBeyondTheFile)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        // Only a failed read is a false here; a chunk that was dropped can still leave a
        // successful read.
        bool read;
        // When the read succeeds: the children kept, and what the sample chunk holds.
        const char* ids = nullptr;
        // Compared only if ids is given. The default then states that no sample chunk was kept.
        std::int64_t sampleBytes = -1;
        bool recognised = true;
    };
    // Sizes of samples and containers past the file, unknown (0, 2^31 and up)
    // or counts past their chunk read what the file holds; any other chunk cut
    // by the end of the file (or claiming 2 GiB) is dropped and ends the read,
    // keeping the chunks before it.
    const std::string fmt = Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16));
    // Four frames of 16-bit mono, or 8 sample bytes. The cases below vary what follows this chunk.
    const std::string comm = Be().Chunk("COMM", Fx::CommBody(1, 4, 16, 8000));
    // The two sizes of the stream header fit together: 0x7FFFF024 - 0x7FFFF000 is 36 bytes, made
    // up of 4 for the form type, 24 for the fmt chunk and 8 for the data header. Where SSND claims
    // 2^31 - 1, the file has 16 bytes for it, of which 8 are the offset and block size, so 8 are
    // left as samples.
    const Case cases[] = {
        {"riff size 2^32 - 1", Le().Text("RIFF").U32(0xFFFFFFFFu).Text("WAVE").Raw(fmt), true, "fmt ;"},
        // A streaming writer's header: both sizes just under 2 GiB.
        {"riff and data sizes of a stream", Le().Text("RIFF").U32(0x7FFFF024u).Text("WAVE").Raw(fmt)
                                                .ChunkWithSize("data", 0x7FFFF000u, Samples(64)),
         true, "fmt ;data;", 64},
        {"data size 2^32 - 1", Fx::RiffFile(Le().Raw(fmt).ChunkWithSize("data", 0xFFFFFFFFu, Samples(64))), true,
         "fmt ;data;", 64},
        {"data size 2^31 - 1 as last child", Fx::RiffFile(Le().Raw(fmt).ChunkWithSize("data", 0x7FFFFFFFu, Samples(64))),
         true, "fmt ;data;", 64},
        {"smpl loop count 2^32 - 1", Fx::RiffFile(Le().Raw(fmt).Chunk("smpl", MalformedSmplBody(0xFFFFFFFFu, 0, Samples(24)))),
         true},
        {"smpl data length 2^32 - 1", Fx::RiffFile(Le().Raw(fmt).Chunk("smpl", MalformedSmplBody(0, 0xFFFFFFFFu, Samples(24)))),
         true},
        {"smpl loops past its chunk", Fx::RiffFile(Le().Raw(fmt).Chunk("smpl", MalformedSmplBody(3, 0, Samples(24)))), true},
        {"smpl size past the file", Fx::RiffFile(Le().Raw(fmt).ChunkWithSize("smpl", 0x7FFFFF00u, MalformedSmplBody(1, 0, ""))),
         true, "fmt ;"},
        {"smpl cut short", Fx::RiffFile(Le().Raw(fmt).ChunkWithSize("smpl", 60, MalformedSmplBody(1, 0, Samples(8)))),
         true, "fmt ;"},
        {"fmt cut short", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16).substr(0, 10))), false},
        {"form size 2^32 - 1", Be().Text("FORM").U32(0xFFFFFFFFu).Text("AIFF").Raw(comm), true, "COMM;"},
        {"ssnd size 2^31 - 1", Fx::FormFile(Be().Raw(comm).ChunkWithSize("SSND", 0x7FFFFFFFu, Samples(16))), true,
         "COMM;SSND;", 8},
        {"ssnd size below 8", Fx::FormFile(Be().Raw(comm).Chunk("SSND", Be().U32(0).Str())), false},
        {"ssnd size below 8 before another chunk",
         Fx::FormFile(Be().Raw(comm).Chunk("SSND", Be().U32(0).Str()).Chunk("NAME", "name")), false},
        // A sound data chunk of size 0 has no room for its offset and block
        // size, unless the form's size says 0 too: then it takes the rest.
        {"ssnd size 0", Fx::FormFile(Be().Raw(comm).Chunk("SSND", "")), false},
        {"ssnd size 0 with its fields and samples after it",
         Fx::FormFile(Be().Raw(comm).Text("SSND").U32(0).U32(0).U32(0).Raw(Samples(16))), false},
        {"ssnd and form size 0, as a pipe leaves them",
         Be().Text("FORM").U32(0).Text("AIFF").Raw(comm).Text("SSND").U32(0).U32(0).U32(0).Raw(Samples(16)), true,
         "COMM;SSND;", 16},
        {"mark count 65535", Fx::FormFile(Be().Raw(comm).Chunk("MARK", Be().U16(0xFFFF).U16(1).U32(0).U8(0).U8(0))),
         true},
        {"marker name past its chunk", Fx::FormFile(Be().Raw(comm).Chunk("MARK", Be().U16(1).U16(1).U32(0).U8(255))),
         true},
        {"comt count 65535", Fx::FormFile(Be().Raw(comm).Chunk("COMT", Be().U16(0xFFFF).U32(0).U16(0).U16(0))),
         true},
        {"comment text 65535", Fx::FormFile(Be().Raw(comm).Chunk("COMT", Be().U16(1).U32(0).U16(0).U16(0xFFFF))),
         true},
        {"name size 2^31 - 1", Fx::FormFile(Be().Raw(comm).ChunkWithSize("NAME", 0x7FFFFFFFu, "abc")), true, "COMM;"},
        {"name cut short", Fx::FormFile(Be().Raw(comm).ChunkWithSize("NAME", 8, "abc")), true, "COMM;"},
        {"child header size with top bit", Fx::FormFile(Be().Raw(comm).ChunkWithSize("ANNO", 0x80000000u, "abc")),
         true, "COMM;"},
    };
    Fx::CFileFixture files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first four bytes choose the reader, so each case has to begin with RIFF or FORM.
        const bool wave = c.bytes.compare(0, 4, "RIFF") == 0;
        const CReadResult result = wave ? ReadWave(files, c.bytes) : ReadAiff(files, c.bytes);
        EXPECT_EQ(result.recognised, c.recognised);
        EXPECT_EQ(result.read, c.read);
        if (c.ids != nullptr) {
            EXPECT_EQ(result.ids, c.ids);
            EXPECT_EQ(result.sampleBytes, c.sampleBytes);
        }
        // The bound is checked after failed reads too, since memory may be claimed before the
        // error is found.
        ExpectBounded(result, c.bytes.size());
    }
}

} // namespace
} // namespace SL
