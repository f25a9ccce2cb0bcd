// What files of other programs hold beyond their samples: loops that do not
// fit the frames, counts larger than their chunks, and sample storage the
// library does not read.
#include "sound/waves/FileDto.h"
#include "sound/waves/FileSampleBufferFactory.h"
#include "sound/waves/FileSampleIterator.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

namespace SL {
namespace {

using Fx::Be;
using Fx::Le;

// Frames in the files with a single loop, which makes 999 the last valid frame.
constexpr std::uint32_t kFrames = 1000;

// Nine 32-bit fields, then the loop records. The count is passed apart from the records so that a
// test can make the two disagree. The 125000 is the sample period in nanoseconds, 10^9 / 8000.
std::string VariantSmplBody(std::uint32_t loopCount, const std::string& loops)
{
    return Le().U32(0).U32(0).U32(125000).U32(60).U32(0).U32(0).U32(0).U32(loopCount).U32(0).Raw(loops);
}

// One loop record of six 32-bit fields, 24 bytes. Callers that cut a record in half rely on that
// size.
std::string VariantSampleLoop(std::uint32_t type, std::uint32_t start, std::uint32_t end, std::uint32_t playCount = 0)
{
    return Le().U32(0).U32(type).U32(start).U32(end).U32(0).U32(playCount);
}

// A mono file of 16-bit samples, hence two bytes for each of its kFrames frames, with exactly one
// loop record.
std::string WaveWithLoop(const std::string& loop)
{
    return Fx::RiffFile(Le()
                            .Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16))
                            .Chunk("data", std::string(2 * kFrames, '\x01'))
                            .Chunk("smpl", VariantSmplBody(1, loop)));
}

// A sustain loop of the play mode between markers 1 and 2.
std::string AiffWithLoop(std::int16_t playMode, std::uint32_t begin, std::uint32_t end, std::int16_t beginId = 1)
{
    // The 20 bytes of an instrument chunk: six single-byte fields, the gain, the sustain loop as
    // play mode and two marker ids, and an empty release loop. The end id is fixed at 2, so only
    // the begin can name a missing marker.
    const std::string inst = Be()
                                  .U8(60).U8(0).U8(1).U8(127).U8(1).U8(127)
                                  .U16(0)
                                  .U16(static_cast<std::uint16_t>(playMode)).U16(static_cast<std::uint16_t>(beginId))
                                  .U16(2)
                                  .U16(0).U16(0).U16(0);
    // Markers 1 and 2 have names of one letter. With the length byte that makes two bytes, so
    // neither needs a pad byte.
    return Fx::FormFile(Be()
                            .Chunk("COMM", Fx::CommBody(1, kFrames, 16, 8000))
                            .Chunk("SSND", Be().U32(0).U32(0).Raw(std::string(2 * kFrames, '\x01')))
                            .Chunk("MARK", Be().U16(2).U16(1).U32(begin).U8(1).Text("b").U16(2).U32(end).U8(1).Text("e"))
                            .Chunk("INST", inst));
}

TEST(FileVariants, OfTwoSampleChunksTheFirstIsRead)
{
    // 16-bit mono: three frames of 0x0101, then five of 0x0202.
    const std::string first(6, '\x01');
    // Length and value both differ from the first chunk, so reading the wrong one shows in the
    // range as well as in the samples.
    const std::string second(10, '\x02');
    const std::string files[] = {
        Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16)).Chunk("data", first).Chunk("data", second)),
        Fx::FormFile(Be()
                         .Chunk("COMM", Fx::CommBody(1, 3, 16, 8000))
                         .Chunk("SSND", Be().U32(0).U32(0).Raw(first))
                         .Chunk("SSND", Be().U32(0).U32(0).Raw(second))),
    };
    Fx::CFileFixture fixture;
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 4));
        const std::string path = fixture.Write(file);
        auto wave = CWaveFile(true).Load(path, false, CBitDepth::INTEGER16);
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->GetRange(), CLocationRange(0, 3));

        // The iterator finds the sample chunk on a path of its own, without CWaveFile, so it is
        // checked separately for the same choice.
        auto iterator = CFileSampleBufferFactory().CreateInputIterator(path);
        auto* typed = dynamic_cast<ITypedInputSampleIterator<INTEGER16>*>(iterator.get());
        ASSERT_TRUE(typed);
        std::vector<std::int16_t> samples;
        for (; typed->HasNext(); typed->Next())
            samples.push_back(typed->Get());
        // Both bytes of a sample are equal, so the expected value is the same for the
        // little-endian and the big-endian file.
        EXPECT_EQ(samples, std::vector<std::int16_t>(3, 0x0101));
    }
}

TEST(FileVariants, LoopsOutsideTheFramesAreDropped)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        CLoopMode mode;
        double loopStart;
        double loopEnd;
    };
    const double last = kFrames - 1;
    // A WAV loop stored as 101 to 999 reads as 100 to 999: the start becomes one less and the end
    // stays. AIFF markers both become one less, so 101 to 1000 also reads as 100 to 999. A loop
    // that does not fit is not clipped but replaced by a one-shot over frames 0 to 999. With play
    // mode 0 the missing begin marker does not matter, and the end marker 500 still sets the end
    // to frame 499.
    const Case cases[] = {
        {"wave loop inside", WaveWithLoop(VariantSampleLoop(0, 101, 999)), CLoopMode::FWD, 100, 999},
        {"wave loop to frame 6000", WaveWithLoop(VariantSampleLoop(0, 101, 6000)), CLoopMode::ONE_SHOT, 0, last},
        {"wave loop to one past the last frame", WaveWithLoop(VariantSampleLoop(0, 101, kFrames)), CLoopMode::ONE_SHOT, 0,
         last},
        {"wave loop starting past the end", WaveWithLoop(VariantSampleLoop(0, 2001, 2100)), CLoopMode::ONE_SHOT, 0, last},
        {"wave loop ending before its start", WaveWithLoop(VariantSampleLoop(0, 501, 100)), CLoopMode::ONE_SHOT, 0, last},
        {"wave one-shot past the end", WaveWithLoop(VariantSampleLoop(0, 0, 5000, 1)), CLoopMode::ONE_SHOT, 0, last},
        {"aiff loop inside", AiffWithLoop(1, 101, kFrames), CLoopMode::FWD, 100, last},
        {"aiff loop to frame 6000", AiffWithLoop(1, 101, 6001), CLoopMode::ONE_SHOT, 0, last},
        {"aiff loop ending before its start", AiffWithLoop(2, 600, 100), CLoopMode::ONE_SHOT, 0, last},
        {"aiff loop from a missing marker", AiffWithLoop(1, 101, 500, 7), CLoopMode::ONE_SHOT, 0, last},
        {"aiff without looping, missing marker", AiffWithLoop(0, 101, 500, 7), CLoopMode::ONE_SHOT, 0, 499},
    };
    Fx::CFileFixture files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop has to come out the same whether or not the sample bytes are kept.
        for (const bool keepData : {true, false}) {
            const auto wave = CWaveFile(keepData).Load(files.Write(c.bytes), false, CBitDepth::FLOAT64);
            ASSERT_TRUE(wave);
            // A loop that does not fit costs only the loop: the file still loads with its full
            // range.
            ASSERT_EQ(wave->GetRange(), CLocationRange(0, kFrames));
            const ILoop& loop = *wave->GetLoopObject();
            EXPECT_EQ(loop.GetLoopMode(), c.mode);
            EXPECT_EQ(loop.GetLoopStartFrame(), c.loopStart);
            EXPECT_EQ(loop.GetLoopEndFrame(), c.loopEnd);
            EXPECT_TRUE(wave->IsValid());
        }
    }
}

TEST(FileVariants, CountsLargerThanTheirChunkReadTheRecordsItHolds)
{
    // The valid parts are built once and joined with Raw() in each case, so the cases differ only
    // in the chunk with the wrong count.
    const std::string fmt = Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 16));
    const std::string data = Le().Chunk("data", "abcd");
    // Both loops stay within frames 0 and 1, the two 16-bit frames that "abcd" makes.
    const std::string twoLoops = VariantSampleLoop(0, 1, 1) + VariantSampleLoop(1, 0, 1);
    const std::string comm = Be().Chunk("COMM", Fx::CommBody(1, 2, 16, 8000));
    const std::string ssnd = Be().Chunk("SSND", Be().U32(0).U32(0).Text("abcd"));
    // The second marker's name runs past the chunk: only the first is whole.
    const std::string marks = Be().U16(9).U16(1).U32(1).U8(1).Text("a").U16(2).U32(2).U8(9).Text("bb");
    // Announces three comments but holds one of 4 + 2 + 2 + 2 = 10 bytes.
    const std::string comments = Be().U16(3).U32(0).U16(0).U16(2).Text("hi");
    struct Case
    {
        const char* name;
        std::string bytes;
        std::size_t records;
    };
    // With 2^32 - 1 loops of 24 bytes the product overflows 32 bits, so the bytes left in the
    // chunk have to limit the reading, not the count. The cut at 36 bytes leaves one record of 24
    // and half of the next, which must not be counted.
    const Case cases[] = {
        {"5 loops, 2 held", Fx::RiffFile(Le().Raw(fmt).Raw(data).Chunk("smpl", VariantSmplBody(5, twoLoops))), 2},
        {"2^32 - 1 loops, 2 held", Fx::RiffFile(Le().Raw(fmt).Raw(data).Chunk("smpl", VariantSmplBody(0xFFFFFFFFu, twoLoops))),
         2},
        {"2 loops, 1 and a half held",
         Fx::RiffFile(Le().Raw(fmt).Raw(data).Chunk("smpl", VariantSmplBody(2, twoLoops.substr(0, 36)))), 1},
        {"9 markers, 1 whole", Fx::FormFile(Be().Raw(comm).Raw(ssnd).Chunk("MARK", marks)), 1},
        {"3 comments, 1 held", Fx::FormFile(Be().Raw(comm).Raw(ssnd).Chunk("COMT", comments)), 1},
    };
    Fx::CFileFixture files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = files.Open(c.bytes);
        std::size_t records = 0;
        // The first four bytes tell which of the two container classes has to read the file.
        if (c.bytes.substr(0, 4) == "RIFF") {
            CRiffWaveDto dto(boost::make_shared<CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(true));
            ASSERT_TRUE(dto.Read(*stream));
            const auto* sampler = dto.FindChunkAs<CRiffWaveFileChunks::CSamplerChunk>(ChunkId::SMPL);
            ASSERT_NE(sampler, nullptr);
            records = sampler->loops.size();
        } else {
            CFormAiffDto dto(boost::make_shared<CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(true));
            ASSERT_TRUE(dto.Read(*stream));
            // Each AIFF case holds either markers or comments. If neither chunk is found, records
            // stays 0 and the comparison fails.
            if (const auto* markers = dto.FindChunkAs<CFormAiffFileChunks::CMarkerChunk>(ChunkId::MARK))
                records = markers->markers.size();
            if (const auto* comments = dto.FindChunkAs<CFormAiffFileChunks::CCommentsChunk>(ChunkId::COMT))
                records = comments->comments.size();
        }
        EXPECT_EQ(records, c.records);
        // The wrong count must not stop the file from loading as a wave either.
        EXPECT_TRUE(CWaveFile(true).Load(files.Write(c.bytes), true, CBitDepth::FLOAT64));
    }
}

TEST(FileVariants, AiffCompressionTypesThatAreNoPcmAreRefusedByName)
{
    // A reference to the collected log text. It is cleared before each load, so a type name found
    // in it comes from that load.
    std::string& logged = Fx::LoggedText();
    Fx::CFileFixture files;
    // Adds to the common fields a four-letter compression type and an empty name, a zero length
    // byte with its pad. The 16 sample bytes are the same for each type.
    const auto aifc = [](const std::string& type, std::int16_t bits) {
        return Fx::FormFile(Be()
                                .Chunk("COMM", Be().Raw(Fx::CommBody(1, 2, bits, 8000)).Text(type).U8(0).U8(0))
                                .Chunk("SSND", Be().U32(0).U32(0).Raw(std::string(16, '\x3F'))),
                            "AIFC");
    };
    for (const char* type : {"ima4", "ulaw", "42n1"}) {
        logged.clear();
        EXPECT_FALSE(CWaveFile(true).Load(files.Write(aifc(type, 16)), true, CBitDepth::FLOAT64)) << type;
        EXPECT_NE(logged.find(std::string("'") + type + "'"), std::string::npos) << logged;
    }
    // The float types read whatever the sample size field says.
    const std::pair<const char*, CBitDepth> floats[] = {
        {"fl32", CBitDepth::FLOAT32}, {"FL32", CBitDepth::FLOAT32}, {"fl64", CBitDepth::FLOAT64}};
    for (const auto& [type, depth] : floats) {
        const auto wave = CWaveFile(true).Load(files.Write(aifc(type, 0)), true, CBitDepth::NONE);
        ASSERT_TRUE(wave) << type;
        EXPECT_EQ(wave->GetBitDepth(), depth);
        // The frames come from the 16 data bytes, not from the common chunk, which says 2: "fl32"
        // gives 16 / 4 = 4 frames and "fl64" gives 2.
        EXPECT_EQ(wave->GetRange(), CLocationRange(0, 16 / depth.GetBytesPerSample()));
    }
    // An extensible WAV names its samples by a sub-format: floats read as
    // floats.
    const std::string extensibleFloat = Le()
                                            .Raw(Fx::FmtBody(0xFFFE, 1, 8000, 32))
                                            .U16(22).U16(32).U32(4).U16(3)
                                            .Raw(std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14));
    // The two samples are the bit patterns of 0.5 and -0.25. A reader that took them for integers
    // would give other values.
    const auto wave = CWaveFile(true).Load(
        files.Write(Fx::RiffFile(Le().Chunk("fmt ", extensibleFloat).Chunk("data", Le().U32(0x3F000000u).U32(0xBE800000u)))), true,
        CBitDepth::FLOAT64);
    ASSERT_TRUE(wave);
    // The wave reports the depth of the file, although its channel holds the FLOAT64 elements that
    // were asked for.
    EXPECT_EQ(wave->GetBitDepth(), CBitDepth::FLOAT32);
    EXPECT_EQ(*dynamic_cast<CChannel<FLOAT64>&>(*wave->GetChannelCollectionObject()->at(0)).GetAt(1), -0.25);
    // Plain AIFF files keep reading as they always did, whatever follows
    // their common chunk's fields.
    const std::string plain = Fx::FormFile(Be()
                                               .Chunk("COMM", Be().Raw(Fx::CommBody(1, 2, 16, 8000)).Text("ima4"))
                                               .Chunk("SSND", Be().U32(0).U32(0).Text("abcd")));
    EXPECT_TRUE(CWaveFile(true).Load(files.Write(plain), true, CBitDepth::FLOAT64));
}

} // namespace
} // namespace SL
