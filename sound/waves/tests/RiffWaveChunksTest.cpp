/*
 * Checks reading and writing of RIFF WAVE chunks. The tests assemble little-endian images with the
 * fixture builders, let CRiffWaveDto or a single chunk read them from a stream, and then compare
 * fields, data bytes and stream positions. Some write the chunks back to check sizes and padding.
 * The chunk factory handed to the dto decides which ids become chunk objects and whether sample
 * data is held in memory or passed over.
 */
#include "sound/waves/FileDto.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace SL {
namespace {

using RiffChunks = CRiffWaveFileChunks;
using Fx::Le;

// With keepData false, a data chunk that is read ends up with an empty buffer and records the
// number of bytes it skipped.
boost::shared_ptr<CIffContainerChunk::IChunkFactory> RiffFactory(bool keepData = true)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new RiffChunks::CRiffWaveChunk::CDefaultChunkFactory(keepData));
}

std::string RiffBytes(const CStreamableData& data)
{
    return std::string(data.GetBuffer()->begin(), data.GetBuffer()->end());
}

TEST(RiffWaveChunks, CanonicalFileReadsAndIsWrittenWithAnExtraFormatSize)
{
    const std::string file = Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16)).Chunk("data", ""));
    // The parts add up to 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for an empty
    // data chunk.
    ASSERT_EQ(file.size(), 44u);
    std::istringstream stream(file);
    CRiffWaveDto dto(RiffFactory());
    ASSERT_TRUE(dto.Read(stream));
    auto* fmt = dto.FindChunkAs<RiffChunks::CFormatChunk>(ChunkId::FMT);
    auto* data = dto.FindChunkAs<RiffChunks::CDataChunk>(ChunkId::DATA);
    ASSERT_TRUE(fmt && data);
    EXPECT_EQ(fmt->formatTag, 1);
    EXPECT_EQ(fmt->channelCount, 2);
    EXPECT_EQ(fmt->sampleRate, 44100u);
    EXPECT_EQ(fmt->averageBytesPerSecond, 176400u);
    EXPECT_EQ(fmt->blockAlignment, 4);
    EXPECT_EQ(fmt->bitsPerSample, 16);
    // The 16-byte format body ends before this field, so it has to come out as 0 and not as bytes
    // of the next chunk.
    EXPECT_EQ(fmt->extraFormatSize, 0);
    EXPECT_TRUE(data->GetBuffer()->empty());

    std::stringstream out;
    ASSERT_TRUE(dto.Write(out));
    EXPECT_EQ(out.str(),
              Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16) + std::string(2, '\0')).Chunk("data", "")));
    // The size leaves out the id and the size field themselves: 4 for WAVE, 8 + 18 for the format
    // chunk and 8 for the data chunk give 38, two more than in the file that was read.
    EXPECT_EQ(dto.GetHeader().GetSize(), 36 + 2);
}

TEST(RiffWaveChunks, LongFormatAndListChunksDoNotDisturbTheData)
{
    // A 40-byte body: the 16 plain bytes, a 2-byte count of 22, and 22 extension bytes that must
    // be passed before the next chunk header.
    std::string extensible = Fx::FmtBody(0xFFFE, 1, 8000, 16) + Le().U16(22).Raw(std::string(22, '\x7f')).Str();
    const std::string file = Fx::RiffFile(
        Le().Chunk("fmt ", extensible).Chunk("LIST", Le().Text("INFO").Chunk("ISFT", "tool")).Chunk("data", "abcd"));
    std::istringstream stream(file);
    CRiffWaveDto dto(RiffFactory());
    ASSERT_TRUE(dto.Read(stream));
    auto* fmt = dto.FindChunkAs<RiffChunks::CFormatChunk>(ChunkId::FMT);
    ASSERT_TRUE(fmt);
    EXPECT_EQ(fmt->formatTag, 0xFFFE);
    EXPECT_EQ(fmt->extraFormatSize, 22);
    // The LIST chunk lies between the other two. The factory makes no object for it, so it is
    // stepped over and not counted.
    EXPECT_EQ(dto.size(), 2u);
    EXPECT_EQ(RiffBytes(*dto.FindChunkAs<RiffChunks::CDataChunk>(ChunkId::DATA)), "abcd");
}

TEST(RiffWaveChunks, OddDataIsPaddedOnWritingAndThePadSkippedOnReading)
{
    // The fact chunk comes after the odd data on purpose: a reader that forgot the pad byte would
    // look for its header one byte early and miss it.
    const std::string file =
        Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 8)).Chunk("data", "abc").Chunk("fact", Le().U32(3)));
    std::istringstream stream(file);
    CRiffWaveDto dto(RiffFactory());
    ASSERT_TRUE(dto.Read(stream));
    EXPECT_EQ(RiffBytes(*dto.FindChunkAs<RiffChunks::CDataChunk>(ChunkId::DATA)), "abc");
    ASSERT_TRUE(dto.FindChunkAs<RiffChunks::CFactChunk>(ChunkId::FACT));
    EXPECT_EQ(dto.FindChunkAs<RiffChunks::CFactChunk>(ChunkId::FACT)->sampleLength, 3u);

    std::stringstream out;
    ASSERT_TRUE(dto.Write(out));
    // The size field stays 3, because the zero pad byte is written but not counted.
    EXPECT_NE(out.str().find(Le().Text("data").U32(3).Text("abc").U8(0).Text("fact").Str()), std::string::npos);
}

TEST(RiffWaveChunks, SamplerChunkWithTwoLoopsAndSamplerData)
{
    RiffChunks::CSamplerChunk smpl;
    smpl.midiUnityNote = 60;
    smpl.midiPitchFraction = 0x80000000u;
    smpl.loops.push_back({1, 0, 100, 199, 0, 0});
    smpl.loops.push_back({2, 1, 5, 6, 7, 8});
    smpl.samplerData = {1, 2, 3, 4};
    std::stringstream out;
    // The test sets neither of the two counts checked below; Write derives them from the loops and
    // samplerData containers.
    ASSERT_TRUE(smpl.Write(out));
    // 36 bytes of fixed fields, two loops of 24 bytes and 4 bytes of sampler data.
    EXPECT_EQ(smpl.GetHeader().GetSize(), 88);
    EXPECT_EQ(smpl.sampleLoopCount, 2u);
    EXPECT_EQ(smpl.samplerDataLength, 4u);

    std::istringstream in(out.str());
    RiffChunks::CSamplerChunk read;
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(read.midiUnityNote, 60u);
    EXPECT_EQ(read.midiPitchFraction, 0x80000000u);
    ASSERT_EQ(read.loops.size(), 2u);
    EXPECT_EQ(read.loops[0].start, 100u);
    EXPECT_EQ(read.loops[0].end, 199u);
    EXPECT_EQ(read.loops[1].playCount, 8u);
    EXPECT_EQ(read.samplerData, (std::vector<unsigned char>{1, 2, 3, 4}));
}

TEST(RiffWaveChunks, DataReadWithoutKeepingItLeavesTheStreamAfterIt)
{
    const std::string file =
        Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16)).Chunk("data", std::string(1000, 'x')));
    Fx::CFileFixture files;
    auto stream = files.Open(file);
    CRiffWaveDto dto(RiffFactory(false));
    ASSERT_TRUE(dto.Read(*stream));
    auto* data = dto.FindChunkAs<RiffChunks::CDataChunk>(ChunkId::DATA);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->GetBuffer()->empty());
    // The skipped length remains available, so the size of the audio is known without loading it.
    EXPECT_EQ(data->GetSkipSize(), 1000u);
    EXPECT_EQ(data->GetHeader().GetDataPosition(), 12 + 8 + 16 + 8);

    // The chunk alone, read from its header: positioned after its bytes.
    auto direct = files.Open(Le().Chunk("data", std::string(1000, 'x')).Str() + "tail");
    RiffChunks::CDataChunk chunk(false);
    ASSERT_TRUE(chunk.Read(*direct));
    // 8 header bytes plus 1000 data bytes, which is where "tail" begins.
    EXPECT_EQ(direct->tellg(), 1008);
}

TEST(RiffWaveChunks, FactoryKnowsTheWaveSet)
{
    RiffChunks::CRiffWaveChunk::CDefaultChunkFactory factory(true);
    for (const auto& id : {ChunkId::FMT, ChunkId::DATA, ChunkId::SMPL, ChunkId::FACT}) {
        auto chunk = factory.CreateChunk(id);
        ASSERT_TRUE(chunk) << id.GetText();
        EXPECT_EQ(chunk->GetHeader().GetId().GetText(), id.GetText());
        EXPECT_EQ(chunk->GetByteOrder(), GT::kLittleEndian);
    }
    // Ids are matched exactly, case included: "FMT " is refused although "fmt " is the format
    // chunk.
    for (const char* unknown : {"LIST", "cue ", "bext", "FMT ", "SSND"})
        EXPECT_FALSE(factory.CreateChunk(CIffChunk::CFourCharacterCode(unknown))) << unknown;
}

} // namespace
} // namespace SL
