/*
 * Runs the RIFF and AIFF chunk trees over streams built in memory or in a temporary file. A tree
 * is made empty around a chunk factory, may probe a stream with CanRead, and is filled by Read;
 * Write puts its chunks out again. The probe must leave both stream and tree untouched, because
 * callers try several formats on one stream and then read from the same place.
 */
#include "sound/waves/FileDto.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace SL {
namespace {

using Fx::Be;
using Fx::Le;

// The factory is handed over in a shared pointer. keepData decides whether the chunks it makes
// store sample bytes or only skip them.
template <class Dto, class Factory>
Dto Make(bool keepData = true)
{
    return Dto(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new Factory(keepData)));
}

CRiffWaveDto Riff(bool keepData = true)
{
    return Make<CRiffWaveDto, CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(keepData);
}

CFormAiffDto AiffDto(bool keepData = true)
{
    return Make<CFormAiffDto, CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(keepData);
}

// Reads from the current position, not from the start, so it also shows where a probe left the
// stream.
std::string Rest(std::istream& stream)
{
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TEST(FileDto, ProbesLookAtTheFirstTwelveBytesOnly)
{
    const std::string wave = Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16)));
    const std::string aiff = Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(1, 0, 16, 8000)));
    struct Case
    {
        const char* name;
        std::string bytes;
        bool riff;
        bool form;
    };
    // A declared size of 4 covers just the form type, which makes a file of twelve bytes the
    // shortest one accepted; eleven bytes are refused.
    const Case cases[] = {
        {"wave", wave, true, false},
        {"aiff", aiff, false, true},
        {"riff of size 4 only", Le().Text("RIFF").U32(4).Text("WAVE"), true, false},
        {"declared size beyond the file", Le().Text("RIFF").U32(0x7FFFFFFF).Text("WAVE"), true, false},
        // A writer that cannot seek back leaves the size unknown: the file is
        // what the stream holds.
        {"size with top bit", Le().Text("RIFF").U32(0x80000000u).Text("WAVE"), true, false},
        {"size 0", Le().Text("RIFF").U32(0).Text("WAVE"), true, false},
        {"riff of another form", Le().Text("RIFF").U32(4).Text("AVI "), false, false},
        {"aiff-c", Fx::FormFile("", "AIFC"), false, true},
        {"form of another type", Fx::FormFile("", "8SVX"), false, false},
        {"eleven bytes", wave.substr(0, 11), false, false},
        {"empty", "", false, false},
        {"text", "This is not a sound file at all.", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(c.bytes);
        CRiffWaveDto riff = Riff();
        CFormAiffDto form = AiffDto();
        // Both probes run on the same stream, so the second one gets the right answer only if the
        // first has moved back. For the short inputs that includes clearing the end-of-file state.
        EXPECT_EQ(riff.CanRead(stream), c.riff);
        EXPECT_EQ(form.CanRead(stream), c.form);
        // The stream and the objects are as before.
        EXPECT_TRUE(stream.good());
        EXPECT_EQ(Rest(stream), c.bytes);
        EXPECT_TRUE(riff.empty());
        EXPECT_TRUE(form.empty());
    }
}

TEST(FileDto, ProbeStartsFromTheCurrentPosition)
{
    const std::string wave = Fx::RiffFile("");
    std::istringstream stream("junk" + wave);
    CRiffWaveDto riff = Riff();
    // At position 0 the probe sees "junk" and refuses; after the seek to 4 it accepts, and returns
    // to 4 rather than to the start.
    EXPECT_FALSE(riff.CanRead(stream));
    stream.seekg(4);
    EXPECT_TRUE(riff.CanRead(stream));
    EXPECT_EQ(stream.tellg(), 4);
}

TEST(FileDto, ProbeKeepsAFailedStreamFailed)
{
    std::istringstream stream(Fx::RiffFile(""));
    stream.setstate(std::ios::failbit);
    CRiffWaveDto riff = Riff();
    // The probe may clear only errors it caused itself: a stream that had already failed is
    // refused and stays failed, although its bytes are a valid header.
    EXPECT_FALSE(riff.CanRead(stream));
    EXPECT_TRUE(stream.fail());
}

TEST(FileDto, ReadWithoutKeepingDataHoldsEverythingButTheSamples)
{
    // NAME stands behind the samples on purpose: it is found only if skipping the 12 sample bytes
    // ends exactly at the next chunk.
    const std::string aiff = Fx::FormFile(Be()
                                                .Chunk("COMM", Fx::CommBody(2, 3, 16, 44100))
                                                .Chunk("SSND", Be().U32(0).U32(0).Raw(std::string(12, '\x22')))
                                                .Chunk("NAME", "Kick"));
    Fx::CFileFixture files;
    auto stream = files.Open(aiff);
    CFormAiffDto form = AiffDto(false);
    ASSERT_TRUE(form.Read(*stream));
    auto* ssnd = form.FindChunkAs<CFormAiffFileChunks::CSoundDataChunk>(ChunkId::SSND);
    auto* name = form.FindChunkAs<CFormAiffFileChunks::CTextChunk>(ChunkId::NAME);
    ASSERT_TRUE(ssnd && name);
    EXPECT_TRUE(ssnd->GetBuffer()->empty());
    // The size of the samples is still known although the buffer is empty. It leaves out the two
    // 4-byte fields in front of them.
    EXPECT_EQ(ssnd->GetSkipSize(), 12u);
    EXPECT_EQ(name->text, "Kick");
    EXPECT_EQ(form.FindChunkAs<CFormAiffFileChunks::CCommonChunk>(ChunkId::COMM)->sampleRate, 44100.0);
}

TEST(FileDto, WrittenFileReadsBackTheSame)
{
    CRiffWaveDto riff = Riff();
    auto fmt = boost::shared_ptr<CRiffWaveDto::CFormatChunk>(new CRiffWaveDto::CFormatChunk);
    fmt->formatTag = 3;
    fmt->channelCount = 1;
    fmt->sampleRate = 96000;
    fmt->bitsPerSample = 32;
    auto data = boost::shared_ptr<CRiffWaveDto::CDataChunk>(new CRiffWaveDto::CDataChunk(true));
    // 8 bytes are two frames of one 32-bit channel.
    data->SetBuffer(boost::shared_ptr<CStreamableData::CBytes>(new CStreamableData::CBytes(8, 0x3f)));
    riff.push_back(fmt);
    riff.push_back(data);
    std::stringstream stream;
    ASSERT_TRUE(riff.Write(stream));

    stream.seekg(0);
    CRiffWaveDto read = Riff();
    ASSERT_TRUE(read.CanRead(stream));
    ASSERT_TRUE(read.Read(stream));
    // Exactly the two chunks that were pushed, so writing adds none of its own.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.FindChunkAs<CRiffWaveDto::CFormatChunk>(ChunkId::FMT)->sampleRate, 96000u);
    EXPECT_EQ(*read.FindChunkAs<CRiffWaveDto::CDataChunk>(ChunkId::DATA)->GetBuffer(), *data->GetBuffer());
}

} // namespace
} // namespace SL
