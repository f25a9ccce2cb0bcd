// Files written by sox and libsndfile, read as chunk trees: the sample bytes
// we find must be the ones sox itself decodes.
#include "sound/waves/DataSource.h"
#include "sound/waves/FileDto.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>

namespace SL {
namespace {

// One file made by a tool, with the header fields it must show when read back. AIFF rows carry 0
// as formatTag, and nothing compares it.
struct CToolFile
{
    const char* name;
    // Makes the file from a sox source file "src.wav" (16-bit stereo) or
    // from nothing; %s is the output path.
    std::string command;
    bool aiff;
    int channels;
    int bits;
    int formatTag; // WAV only
};

// Opens, probes and reads a file in one go. Null stands for a file that does not open, a form the
// probe rejects or a failed read, so a caller's single ASSERT_TRUE(dto) covers all three. Factory
// has to be the one that belongs to Dto's file format.
template <class Dto, class Factory>
std::unique_ptr<Dto> ReadFile(const std::string& path)
{
    auto stream = CFileDataSource(path, false).OpenRead();
    if (!stream)
        return nullptr;
    // With true the chunks keep their sample bytes; with false the buffer would stay empty and
    // StreamedBytes would have nothing to compare.
    auto dto = std::make_unique<Dto>(boost::shared_ptr<CIffContainerChunk::IChunkFactory>(new Factory(true)));
    // CanRead puts the stream back where it was, so Read starts at the file header again.
    if (!dto->CanRead(*stream) || !dto->Read(*stream))
        return nullptr;
    return dto;
}

std::string StreamedBytes(const CStreamableData& data)
{
    return std::string(data.GetBuffer()->begin(), data.GetBuffer()->end());
}

class ExternalFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 0.01 s at 44100 Hz gives the 441 frames that the size checks count on. A failing ASSERT
        // here keeps the test body from running without a source file.
        source = files.Path("src.wav");
        // 441 frames: odd, so that 8-bit mono data needs its pad byte.
        ASSERT_EQ(Fx::Run("sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 0.01 sine 440 sine 660 gain -3"), 0);
    }

    // What libsndfile decodes from the file, as raw bytes of the same
    // encoding in the file's own byte order (sox would pass floats through
    // integers).
    std::string DecodedRaw(const std::string& path, bool bigEndian)
    {
        const std::string raw = files.Path("decoded.raw");
        // The name is the same for every row, so the previous row's output must go first;
        // otherwise a failed conversion could be compared against old bytes.
        std::remove(raw.c_str());
        // EXPECT rather than ASSERT, because a fatal ASSERT can only be used in a function that
        // returns void.
        EXPECT_EQ(Fx::Run(std::string("sndfile-convert ") + (bigEndian ? "-endian=big" : "-endian=little") + " '" +
                          path + "' '" + raw + "' > /dev/null"),
                  0);
        return Platform::ReadWholeFile(raw);
    }

    Fx::CFileFixture files;
    std::string source;
};

TEST_F(ExternalFiles, WaveFilesOfSoxAndLibsndfile)
{
    // Format tag 1 is integer PCM, 3 is float and 0xFFFE is extensible. The mono libsndfile rows
    // first mix down with sox into a temporary file; the && lets a failure of either tool reach
    // the exit status.
    const CToolFile cases[] = {
        {"sox unsigned 8 mono, odd size", "sox SRC -c 1 -b 8 %s", false, 1, 8, 1},
        {"libsndfile unsigned 8 mono, padded", "sox SRC -c 1 %s.tmp.wav && sndfile-convert -pcmu8 %s.tmp.wav %s", false,
         1, 8, 1},
        {"sox 16 stereo", "sox SRC %s", false, 2, 16, 1},
        {"libsndfile 16 mono", "sox SRC -c 1 %s.tmp.wav && sndfile-convert -pcm16 %s.tmp.wav %s", false, 1, 16, 1},
        {"libsndfile unsigned 8", "sndfile-convert -pcmu8 SRC %s", false, 2, 8, 1},
        {"libsndfile 24", "sndfile-convert -pcm24 SRC %s", false, 2, 24, 1},
        {"libsndfile 32", "sndfile-convert -pcm32 SRC %s", false, 2, 32, 1},
        {"libsndfile float 32", "sndfile-convert -float32 SRC %s", false, 2, 32, 3},
        {"libsndfile float 64", "sndfile-convert -float64 SRC %s", false, 2, 64, 3},
        {"sox 24 (extensible)", "sox SRC -b 24 %s", false, 2, 24, 0xFFFE},
        {"sox 32 (extensible)", "sox SRC -b 32 %s", false, 2, 32, 0xFFFE},
    };
    for (const CToolFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.Path("out.wav");
        ASSERT_EQ(Fx::Run(Fx::Expand(c.command, source, path)), 0);

        auto dto = ReadFile<CRiffWaveDto, CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(path);
        ASSERT_TRUE(dto);
        auto* fmt = dto->FindChunkAs<CRiffWaveDto::CFormatChunk>(ChunkId::FMT);
        auto* data = dto->FindChunkAs<CRiffWaveDto::CDataChunk>(ChunkId::DATA);
        ASSERT_TRUE(fmt && data);
        // The tag is expected as stored: extensible files show 0xFFFE here, not the format named
        // inside the extension.
        EXPECT_EQ(fmt->formatTag, c.formatTag);
        EXPECT_EQ(fmt->channelCount, c.channels);
        EXPECT_EQ(fmt->bitsPerSample, c.bits);
        EXPECT_EQ(fmt->blockAlignment, c.channels * c.bits / 8);
        // The pad byte must not be counted: 8-bit mono holds 441 * 1 = 441 bytes, an odd size.
        // 24-bit stereo has 6 bytes a frame and so 2646.
        EXPECT_EQ(data->GetDataSize(), 441u * fmt->blockAlignment);
        EXPECT_EQ(StreamedBytes(*data), DecodedRaw(path, false));
    }
}

TEST_F(ExternalFiles, AiffFilesOfSoxAndLibsndfile)
{
    const CToolFile cases[] = {
        {"sox 8 mono, odd size", "sox SRC -c 1 -b 8 %s", true, 1, 8, 0},
        {"sox 16 stereo", "sox SRC %s", true, 2, 16, 0},
        {"sox 24", "sox SRC -b 24 %s", true, 2, 24, 0},
        {"sox 32", "sox SRC -b 32 %s", true, 2, 32, 0},
        {"libsndfile 8", "sndfile-convert -pcms8 SRC %s", true, 2, 8, 0},
        {"libsndfile 16", "sndfile-convert -pcm16 SRC %s", true, 2, 16, 0},
        {"libsndfile 24", "sndfile-convert -pcm24 SRC %s", true, 2, 24, 0},
        {"libsndfile 32", "sndfile-convert -pcm32 SRC %s", true, 2, 32, 0},
    };
    for (const CToolFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.Path("out.aiff");
        ASSERT_EQ(Fx::Run(Fx::Expand(c.command, source, path)), 0);

        auto dto = ReadFile<CFormAiffDto, CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(path);
        ASSERT_TRUE(dto);
        auto* comm = dto->FindChunkAs<CFormAiffDto::CCommonChunk>(ChunkId::COMM);
        auto* ssnd = dto->FindChunkAs<CFormAiffDto::CSoundDataChunk>(ChunkId::SSND);
        ASSERT_TRUE(comm && ssnd);
        EXPECT_EQ(comm->channelCount, c.channels);
        EXPECT_EQ(comm->sampleSize, c.bits);
        // Counts frames, not single samples, so mono and stereo rows both expect 441.
        EXPECT_EQ(comm->sampleFrameCount, 441u);
        EXPECT_EQ(comm->sampleRate, 44100.0);
        EXPECT_EQ(ssnd->offset, 0u);
        // Only the samples count, without the chunk's own offset and block size fields.
        // Multiplying before dividing keeps the result exact: 24-bit stereo is 441 * 2 * 24 / 8 =
        // 2646.
        EXPECT_EQ(ssnd->GetDataSize(), 441u * c.channels * c.bits / 8);
        // AIFF samples are big-endian here, so the reference is decoded in that order and no bytes
        // need swapping.
        EXPECT_EQ(StreamedBytes(*ssnd), DecodedRaw(path, true));
    }
}

TEST_F(ExternalFiles, SoxCommentChunk)
{
    const std::string path = files.Path("out.aiff");
    ASSERT_EQ(Fx::Run("sox '" + source + "' --comment 'made for the test' '" + path + "'"), 0);
    auto dto = ReadFile<CFormAiffDto, CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(path);
    ASSERT_TRUE(dto);
    auto* comt = dto->FindChunkAs<CFormAiffDto::CCommentsChunk>(ChunkId::COMT);
    ASSERT_TRUE(comt);
    // The given text has 17 characters, so the stored one has 18.
    ASSERT_EQ(comt->comments.size(), 1u);
    // sox evens an odd text with a space and counts it in the length.
    EXPECT_EQ(comt->comments[0].text, "made for the test ");
}

// Writes a 16-bit mono WAV with one loop through libsndfile's instrument data.
std::string WriteLoopedWave(const std::string& path, int mode, unsigned start, unsigned end, unsigned count)
{
    SF_INFO info = {};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // An empty result means success; anything else is the reason, which the caller's ASSERT_EQ
    // against "" prints. Without a file handle, sf_strerror takes nullptr and reports the failed
    // open.
    if (file == nullptr)
        return sf_strerror(nullptr);
    SF_INSTRUMENT instrument = {};
    instrument.basenote = 62;
    instrument.velocity_hi = 127;
    instrument.key_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = mode;
    instrument.loops[0].start = start;
    instrument.loops[0].end = end;
    instrument.loops[0].count = count;
    // Set before the first sample is written. The outcome is only remembered here, so that a
    // refusal still passes through sf_close and is reported at the end.
    const bool set = sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE;
    std::vector<short> samples(3000);
    // The largest value is 2999 * 7 = 20993, which fits in a short.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(i * 7);
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the file, so it has to come before the file is read back.
    sf_close(file);
    return set ? "" : "instrument refused";
}

TEST_F(ExternalFiles, LibsndfileSamplerLoop)
{
    const std::string path = files.Path("loop.wav");
    ASSERT_EQ(WriteLoopedWave(path, SF_LOOP_FORWARD, 1000, 2000, 0), "");
    auto dto = ReadFile<CRiffWaveDto, CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(path);
    ASSERT_TRUE(dto);
    auto* smpl = dto->FindChunkAs<CRiffWaveDto::CSamplerChunk>(ChunkId::SMPL);
    ASSERT_TRUE(smpl);
    EXPECT_EQ(smpl->midiUnityNote, 62u);
    ASSERT_EQ(smpl->loops.size(), 1u);
    EXPECT_EQ(smpl->loops[0].type, 0u);
    EXPECT_EQ(smpl->loops[0].start, 1000u);
    // libsndfile's end is exclusive; the file holds the last frame of the loop.
    EXPECT_EQ(smpl->loops[0].end, 1999u);
    EXPECT_EQ(smpl->loops[0].playCount, 0u);
    ASSERT_TRUE(dto->FindChunkAs<CRiffWaveDto::CDataChunk>(ChunkId::DATA));
    // 3000 mono frames of 2 bytes each; the loop data must not change this size.
    EXPECT_EQ(dto->FindChunkAs<CRiffWaveDto::CDataChunk>(ChunkId::DATA)->GetDataSize(), 6000u);
}

} // namespace
} // namespace SL
