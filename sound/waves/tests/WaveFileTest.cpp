/*
 * Builds small WAVE and AIFF files byte by byte, puts them on disk and checks what CWaveFile makes
 * of them: sample values, keys, loops, frame ranges, refusals and log text. The saving tests take
 * the other way round: a loaded or merely described wave is saved and the file read back, or left
 * standing with its former contents when the save is refused. The last group skips the disk and
 * looks at the chunk objects the two converters produce, so that exact header fields can be
 * compared. The log is one string shared by the whole program, so a test that compares it clears
 * it first.
 */
#include "sound/waves/WaveFile.h"

#include "sound/formats/ChannelCollection.h"
#include "sound/waves/FormAiffConverter.h"
#include "sound/waves/RiffWaveConverter.h"
#include "sound/waves/TypedWave.h"
#include "sound/waves/Wave.h"

#include "tools/testsupport/AllocationCounter.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace SL {
namespace {

using Fx::Be;
using Fx::Le;

// The nine 32-bit fields come to 36 bytes, and the loop records follow them. The loop count is not
// worked out from `loops`, so a caller that passes records must pass their number too.
std::string SmplBody(std::uint32_t unity, std::uint32_t fraction, std::string loops = "", std::uint32_t count = 0)
{
    return Le().U32(0).U32(0).U32(0).U32(unity).U32(fraction).U32(0).U32(0).U32(count).U32(0).Raw(loops);
}

// One loop record of six 32-bit fields, 24 bytes, to be handed to SmplBody. `end` is the last
// frame played, not the one after it, and a `playCount` of 0 means endless.
std::string SampleLoop(std::uint32_t type, std::uint32_t start, std::uint32_t end, std::uint32_t fraction,
                       std::uint32_t playCount)
{
    return Le().U32(0).U32(type).U32(start).U32(end).U32(fraction).U32(playCount);
}

// Frames of 16-bit stereo samples.
std::string Stereo16(std::initializer_list<std::pair<int, int>> frames)
{
    // The casts below wrap negative samples into two's complement, so -1 is stored as FF FF and
    // -32768 as 00 80 in little-endian order.
    Fx::CBytes bytes(false);
    for (const auto& [left, right] : frames)
        bytes.U16(static_cast<std::uint16_t>(left)).U16(static_cast<std::uint16_t>(right));
    return bytes;
}

// The sample bytes must fit the channel count: with the default two channels a frame takes 4
// bytes. `extra` is placed after the data chunk as it stands, so it must hold whole chunks with
// their headers.
std::string Wave16(const std::string& samples, const std::string& extra = "", std::uint16_t channels = 2)
{
    return Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, channels, 44100, 16)).Chunk("data", samples).Raw(extra));
}

// The common chunk claims 12345 frames whatever `samples` holds, so a reader that trusted that
// field would give wrong ranges in the tests below. `offset` is only written into the sound data
// header; the caller puts that many padding bytes in front of the samples itself.
std::string AiffFile(std::int16_t channels, std::int16_t bits, const std::string& samples, const std::string& extra = "",
                     std::uint32_t offset = 0)
{
    return Fx::FormFile(Be()
                            .Chunk("COMM", Fx::CommBody(channels, 12345, bits, 22050))
                            .Chunk("SSND", Be().U32(offset).U32(0).Raw(samples))
                            .Raw(extra));
}

// The loop names marker ids 2 and 3, the ones Markers() defines, and the second loop is left all
// zero. A negative detune is cut to its low byte: -50 becomes 206 (0xCE), which reads as -50 again
// in a signed byte.
std::string Instrument(int baseNote, int detune, std::int16_t playMode)
{
    return Be()
        .Chunk("INST", Be()
                           .U8(static_cast<unsigned>(baseNote)).U8(static_cast<unsigned>(detune)).U8(1).U8(127).U8(1)
                           .U8(127).U16(0)
                           .U16(static_cast<std::uint16_t>(playMode)).U16(2).U16(3)
                           .U16(0).U16(0).U16(0));
}

// Ids 2 and 3 must stay the same as in Instrument(), or the loop finds no ends. Each name is a
// length byte and one letter, two bytes together, so no padding is needed between markers.
std::string Markers(std::uint32_t begin, std::uint32_t end)
{
    return Be().Chunk("MARK", Be()
                                  .U16(2)
                                  .U16(2).U32(begin).U8(1).Text("b")
                                  .U16(3).U32(end).U8(1).Text("e"));
}

// Copies one channel's samples out as doubles. A channel of another sample type gives an empty
// vector, so a comparison in the test fails instead of reading through a null pointer. The range
// end is exclusive, hence the plain difference as the length.
std::vector<double> ChannelSamples(const IWave& wave, std::size_t channel)
{
    const CChannelCollection& collection = *wave.GetChannelCollectionObject();
    auto* typed = dynamic_cast<CChannel<FLOAT64>*>(collection[channel].get());
    if (typed == nullptr)
        return {};
    const CLocationRange range = typed->GetRange();
    return std::vector<double>(typed->GetAt(range.start), typed->GetAt(range.start) + (range.end - range.start));
}

// Common ground of the loading tests: bytes go into a new file of the temporary folder and are
// read back through a CWaveFile made for that one call, so a format list set in one load cannot
// carry over to the next.
class WaveFileTest : public ::testing::Test
{
protected:
    // An empty `formats` keeps the list CWaveFile starts with, so loading with a list that is
    // truly empty needs a CWaveFile of the test's own, as in FormatListDecidesWhoReads.
    boost::shared_ptr<IWave> Load(const std::string& bytes, const CBitDepth& depth = CBitDepth::FLOAT64,
                                  bool normalise = true, std::vector<CWaveFileFormat> formats = {})
    {
        CWaveFile file(keepData);
        if (!formats.empty())
            file.SetFormats(formats);
        return file.Load(files.Write(bytes), normalise, depth);
    }

    Fx::CFileFixture files;
    // Handed to the CWaveFile constructor at each Load, so a test that wants headers only must set
    // it to false before it loads.
    bool keepData = true;
};

// ---------------------------------------------------------------------------
// RIFF WAVE

TEST_F(WaveFileTest, StereoWaveFile)
{
    // Samples are divided by 32767, so 32767 gives exactly 1.0 while -32768 comes out slightly
    // below -1.0. The expected values are written as the same divisions, which lets them be
    // compared exactly.
    auto wave = Load(Wave16(Stereo16({{16384, -32768}, {0, 32767}, {-1, 1}})));
    ASSERT_TRUE(wave);
    // Two different things: the sample format is the one asked for in Load, the bit depth is the
    // one the file was stored in.
    EXPECT_EQ(wave->GetSampleFormat(), CBitDepth::FLOAT64);
    EXPECT_EQ(wave->GetBitDepth(), CBitDepth::INTEGER16);
    EXPECT_EQ(wave->GetSampleRate(), 44100.0);
    // The file has no sampler chunk, so the keys are the default of 60.
    EXPECT_EQ(wave->GetKey1(), 60.0);
    EXPECT_EQ(wave->GetKey3(), 60.0);
    const CChannelCollection& channels = *wave->GetChannelCollectionObject();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->GetPan(), -1.0);
    EXPECT_EQ(channels[1]->GetPan(), 1.0);
    EXPECT_EQ(ChannelSamples(*wave, 0), (std::vector<double>{16384 / 32767.0, 0.0, -1 / 32767.0}));
    EXPECT_EQ(ChannelSamples(*wave, 1), (std::vector<double>{-32768 / 32767.0, 1.0, 1 / 32767.0}));
    const ILoop& loop = *wave->GetLoopObject();
    // Without a stored loop the loop spans the whole wave, and its end is the last frame: 2 for
    // three frames.
    EXPECT_EQ(loop.GetLoopMode(), CLoopMode::ONE_SHOT);
    EXPECT_EQ(loop.GetLoopStartFrame(), 0.0);
    EXPECT_EQ(loop.GetLoopEndFrame(), 2.0);
}

TEST_F(WaveFileTest, UnsignedEightBitWaveSamplesAreCentredOn128)
{
    // The explicit length 3 keeps the zero byte in the string. As the body is odd, Chunk adds a
    // pad byte that the chunk size does not count, so a reader that took it for a sample would
    // return four values instead of three.
    const std::string file =
        Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 8000, 8)).Chunk("data", std::string("\x80\xff\x00", 3)));
    auto wave = Load(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetBitDepth(), CBitDepth::INTEGER8);
    // 128 is subtracted before dividing by 127: 0x80 gives 0, 0xFF gives 127 / 127 = 1.0, and 0
    // gives -128 / 127.
    EXPECT_EQ(ChannelSamples(*wave, 0), (std::vector<double>{0.0, 1.0, -128 / 127.0}));
}

TEST_F(WaveFileTest, SamplerKeyCountsTheFractionDownward)
{
    auto wave = Load(Wave16(Stereo16({{0, 0}}), Le().Chunk("smpl", SmplBody(60, 2147483648u))));
    ASSERT_TRUE(wave);
    // The full scale of the fraction is 2^32 - 1, not 2^32, so 2^31 is a hair more than one half
    // and the key ends just below 59.5.
    const double key = 60.0 - 2147483648.0 / 4294967295.0;
    EXPECT_EQ(wave->GetKey1(), key);
    EXPECT_EQ(wave->GetKey2(), key);
    EXPECT_EQ(wave->GetKey3(), key);
    EXPECT_LT(key, 59.5);
}

// Both the type and the play count decide the mode. A forward loop (type 0) stays a loop for
// counts 0 and 5 but is one-shot for 1; type 1 loops only with count 0 here; type 2 gives a
// reversed loop for 0, a reversed one-shot for 1 and a plain one-shot for 5. Only a forward loop
// has its start moved back by one frame, 100 to 99.
TEST_F(WaveFileTest, SamplerLoopKinds)
{
    struct Case
    {
        std::uint32_t type, playCount, start, end;
        CLoopMode mode;
        double loopStart, loopEnd;
    };
    const Case cases[] = {
        {0, 0, 100, 199, CLoopMode::FWD, 99, 199},
        {0, 5, 100, 199, CLoopMode::FWD, 99, 199},
        {0, 1, 100, 199, CLoopMode::ONE_SHOT, 100, 199},
        {1, 0, 100, 199, CLoopMode::ALT_PLUS_PLUS, 100, 199},
        {2, 1, 100, 199, CLoopMode::ONE_SHOT_REVERSE, 100, 199},
        {2, 0, 100, 199, CLoopMode::FWD_REVERSE, 100, 199},
        {1, 3, 100, 199, CLoopMode::ONE_SHOT, 100, 199},
        {2, 5, 100, 199, CLoopMode::ONE_SHOT, 100, 199},
    };
    // 300 stereo frames of 4 bytes, enough for the loop end at frame 199 to lie inside the wave.
    const std::string samples(4 * 300, '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.ToString() + " from " + std::to_string(c.type) + "," + std::to_string(c.playCount));
        auto wave = Load(Wave16(samples, Le().Chunk("smpl", SmplBody(60, 0, SampleLoop(c.type, c.start, c.end, 0,
                                                                                      c.playCount), 1))));
        ASSERT_TRUE(wave);
        const ILoop& loop = *wave->GetLoopObject();
        EXPECT_EQ(loop.GetLoopMode(), c.mode);
        EXPECT_EQ(loop.GetLoopStartFrame(), c.loopStart);
        EXPECT_EQ(loop.GetLoopEndFrame(), c.loopEnd);
        EXPECT_EQ(loop.GetStartFrame(), 0.0);
    }
}

// A forward loop start is moved back by one on reading, so a stored start of 0 becomes -1, which
// makes the wave invalid. Loading without normalising must show that value as it is; loading with
// it must give a valid wave and say so in the log.
TEST_F(WaveFileTest, ForwardLoopFromFrameZeroIsInvalidAndNormalisedOnRequest)
{
    const std::string file =
        Wave16(std::string(4 * 300, '\0'), Le().Chunk("smpl", SmplBody(60, 0, SampleLoop(0, 0, 199, 0, 0), 1)));
    auto asRead = Load(file, CBitDepth::FLOAT64, false);
    ASSERT_TRUE(asRead);
    EXPECT_EQ(asRead->GetLoopObject()->GetLoopStartFrame(), -1.0);
    EXPECT_FALSE(asRead->IsValid());

    // Clears whatever earlier loads logged, so the message found below can only come from the
    // normalising load.
    Fx::LoggedText().clear();
    auto normalised = Load(file, CBitDepth::FLOAT64, true);
    ASSERT_TRUE(normalised);
    EXPECT_TRUE(normalised->IsValid());
    EXPECT_NE(Fx::LoggedText().find("Invalid parameter has normalized.: "), std::string::npos);
}

TEST_F(WaveFileTest, WaveFilesWithoutUsableSamples)
{
    const std::string fmt16 = Le().Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Each file fails for one reason of its own, while samples are wanted. The zero-channel format
    // is refused here but accepted in HeaderOnlyLoadDescribesTheFrames, where no samples are read.
    const Case cases[] = {
        {"extensible format", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(0xFFFE, 2, 44100, 16)).Chunk("data", "abcd"))},
        {"12-bit PCM", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 1, 44100, 12)).Chunk("data", "ab"))},
        {"16-bit float", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(3, 1, 44100, 16)).Chunk("data", "ab"))},
        {"no format chunk", Fx::RiffFile(Le().Chunk("data", "abcd"))},
        {"no data chunk", Fx::RiffFile(Le().Raw(fmt16))},
        {"zero channels", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 0, 44100, 16)).Chunk("data", "abcd"))},
        {"shorter than a header", "RIFF\x04\0\0"},
        {"not a sound file", "Just some text, long enough to be probed."},
    };
    // Cleared once before the loop, so the check after it covers the loads of every case together.
    Fx::LoggedText().clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.bytes));
    }
    // Only a file that cannot be opened is logged.
    EXPECT_EQ(Fx::LoggedText(), "");
}

// When sample data is not kept, the frame range must come from the headers: 100 data bytes at 4
// bytes a frame give 25 frames. For a format whose samples cannot be decoded, the count in the
// fact chunk is used, 1234 here, and not one worked out from the 100 data bytes.
TEST_F(WaveFileTest, HeaderOnlyLoadDescribesTheFrames)
{
    keepData = false;
    auto wave = Load(Wave16(std::string(4 * 25, '\x11')), CBitDepth::NONE);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetChannelCollectionObject()->size(), 2u);
    EXPECT_EQ(wave->GetRange(), CLocationRange(0, 25));

    // Without sample bytes an unknown format still describes its frames
    // through the fact chunk.
    auto adpcm = Load(Fx::RiffFile(Le()
                                       .Chunk("fmt ", Fx::FmtBody(2, 1, 8000, 4))
                                       .Chunk("fact", Le().U32(1234))
                                       .Chunk("data", std::string(100, '\x22'))),
                      CBitDepth::NONE);
    ASSERT_TRUE(adpcm);
    EXPECT_EQ(adpcm->GetRange(), CLocationRange(0, 1234));

    // Zero channels: nothing to divide by, no frames.
    auto none = Load(Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 0, 8000, 16)).Chunk("data", "abcd")),
                     CBitDepth::NONE);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetRange(), CLocationRange(0, 0));
}

// ---------------------------------------------------------------------------
// FORM AIFF

TEST_F(WaveFileTest, AiffEightBitSamplesAreSigned)
{
    auto wave = Load(AiffFile(1, 8, std::string("\x80\x7f\x00", 3)));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetBitDepth(), CBitDepth::INTEGER8);
    EXPECT_EQ(wave->GetSampleRate(), 22050.0);
    EXPECT_EQ(ChannelSamples(*wave, 0), (std::vector<double>{-128 / 127.0, 1.0, 0.0}));
}

// Four 16-bit values over two channels are two frames, although the common chunk made by AiffFile
// says 12345. The size of the sound data wins.
TEST_F(WaveFileTest, AiffFramesComeFromTheSoundData)
{
    auto wave = Load(AiffFile(2, 16, Be().U16(0x4000).U16(0x8000).U16(0).U16(0x7FFF)));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetRange(), CLocationRange(0, 2));
    EXPECT_EQ(wave->GetChannelCollectionObject()->at(0)->GetPan(), -1.0);
    EXPECT_EQ(wave->GetChannelCollectionObject()->at(1)->GetPan(), 1.0);
    EXPECT_EQ(ChannelSamples(*wave, 0), (std::vector<double>{16384 / 32767.0, 0.0}));
    EXPECT_EQ(ChannelSamples(*wave, 1), (std::vector<double>{-32768 / 32767.0, 1.0}));
}

// The 16 padding bytes stand between the sound data header and the first sample. If the offset
// were ignored, the result would start with eight samples of 0x5555 and be ten long instead of
// two.
TEST_F(WaveFileTest, AiffSoundDataOffsetSkipsThePadding)
{
    const std::string padding(16, '\x55');
    auto wave = Load(AiffFile(1, 16, padding + Be().U16(0x7FFF).U16(0).Str(), "", 16));
    ASSERT_TRUE(wave);
    EXPECT_EQ(ChannelSamples(*wave, 0), (std::vector<double>{1.0, 0.0}));
}

// The key is the base note plus the detune in hundredths: 60 - 50 / 100 = 59.5. Markers stand
// between frames, so the end marker 2000 means that 1999 is the last looped frame. The begin
// marker is taken as it is, except for a forward loop, whose start is one lower: 1000 becomes 999.
TEST_F(WaveFileTest, AiffInstrumentKeyAndLoop)
{
    struct Case
    {
        std::int16_t playMode;
        std::uint32_t begin, end;
        bool withMarkers;
        CLoopMode mode;
        double loopStart, loopEnd;
    };
    // Play modes 0 and 7 give a one-shot but still take their ends from the markers. Without a
    // marker chunk the loop falls back to the whole wave, 0 to 2999. A begin marker of 0 in a
    // forward loop gives -1.
    const Case cases[] = {
        {1, 1000, 2000, true, CLoopMode::FWD, 999, 1999},
        {2, 1000, 2000, true, CLoopMode::ALT_PLUS_PLUS, 1000, 1999},
        {0, 1000, 2000, true, CLoopMode::ONE_SHOT, 1000, 1999},
        {7, 1000, 2000, true, CLoopMode::ONE_SHOT, 1000, 1999},
        // A loop without its markers is no loop.
        {1, 1000, 2000, false, CLoopMode::ONE_SHOT, 0, 2999},
        {1, 0, 2000, true, CLoopMode::FWD, -1, 1999},
    };
    const std::string samples(2 * 3000, '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.playMode) + " " + std::to_string(c.begin));
        // The instrument chunk stands before the marker chunk, so its marker ids can only be
        // resolved once later chunks have been read.
        const std::string extra = Instrument(60, -50, c.playMode) + (c.withMarkers ? Markers(c.begin, c.end) : "");
        // Normalising is off, since it would alter the -1 that the last case expects.
        auto wave = Load(AiffFile(1, 16, samples, extra), CBitDepth::FLOAT64, false);
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->GetKey1(), 59.5);
        EXPECT_EQ(wave->GetKey2(), 59.5);
        const ILoop& loop = *wave->GetLoopObject();
        EXPECT_EQ(loop.GetLoopMode(), c.mode);
        EXPECT_EQ(loop.GetLoopStartFrame(), c.loopStart);
        EXPECT_EQ(loop.GetLoopEndFrame(), c.loopEnd);
    }
}

// Files from other programs repeat marker ids, or name one marker as both ends.
TEST_F(WaveFileTest, AiffLoopMarkersTheLastOfAnIdCounts)
{
    struct Case
    {
        const char* name;
        std::uint16_t beginId, endId;
        std::vector<std::pair<std::uint16_t, std::uint32_t>> markers; // id, position
        CLoopMode mode;
        double loopStart, loopEnd;
    };
    const Case cases[] = {
        {"two begins", 2, 3, {{2, 100}, {3, 2000}, {2, 300}}, CLoopMode::FWD, 299, 1999},
        {"two begins, the earlier last", 2, 3, {{2, 300}, {2, 100}, {3, 2000}}, CLoopMode::FWD, 99, 1999},
        {"two ends", 2, 3, {{3, 2000}, {2, 100}, {3, 1500}}, CLoopMode::FWD, 99, 1499},
        {"other ids between", 2, 3, {{2, 100}, {7, 5}, {3, 2000}, {1, 9}}, CLoopMode::FWD, 99, 1999},
        // Begin only: without an end marker there is no loop.
        {"one marker as both ends", 4, 4, {{4, 500}}, CLoopMode::ONE_SHOT, 0, 2999},
        {"two markers of an id named as both ends", 4, 4, {{4, 500}, {4, 700}}, CLoopMode::ONE_SHOT, 0, 2999},
    };
    const std::string samples(2 * 3000, '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker count comes first in the chunk and must match the records appended below;
        // each of them is 8 bytes with its one-letter name.
        Fx::CBytes marks = Be().U16(static_cast<std::uint16_t>(c.markers.size()));
        for (const auto& [id, position] : c.markers)
            marks.U16(id).U32(position).U8(1).Text("m");
        const std::string extra = Be()
                                      .Chunk("INST", Be()
                                                         .U8(60).U8(0).U8(1).U8(127).U8(1).U8(127).U16(0)
                                                         .U16(1).U16(c.beginId).U16(c.endId)
                                                         .U16(0).U16(0).U16(0))
                                      .Chunk("MARK", marks)
                                      .Str();
        auto wave = Load(AiffFile(1, 16, samples, extra), CBitDepth::FLOAT64, false);
        ASSERT_TRUE(wave);
        const ILoop& loop = *wave->GetLoopObject();
        EXPECT_EQ(loop.GetLoopMode(), c.mode);
        EXPECT_EQ(loop.GetLoopStartFrame(), c.loopStart);
        EXPECT_EQ(loop.GetLoopEndFrame(), c.loopEnd);
    }
}

TEST_F(WaveFileTest, AiffFilesWithoutUsableSamples)
{
    // Holds two 16-bit mono frames, in agreement with the common chunks built below, so these
    // cases fail for the reason they name and not for a wrong length.
    const Fx::CBytes ssnd = Be().Chunk("SSND", Be().U32(0).U32(0).Text("abcd"));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The channel count is a signed field in AIFF, so -2 can really be stored and has to be
    // refused like 0. The compressed case has the AIFC form type and a common chunk extended by a
    // compression type and an empty name.
    const Case cases[] = {
        {"12-bit", AiffFile(1, 12, "abcd")},
        {"no common chunk", Fx::FormFile(ssnd)},
        {"no sound data", Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(1, 2, 16, 8000)))},
        {"zero channels", AiffFile(0, 16, "abcd")},
        {"negative channels", AiffFile(-2, 16, "abcd")},
        {"compressed", Fx::FormFile(Be().Chunk("COMM", Be().Raw(Fx::CommBody(1, 2, 16, 8000)).Text("ima4").U16(0))
                                        .Raw(ssnd),
                                    "AIFC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.bytes));
    }
}

// ---------------------------------------------------------------------------
// Formats, load and save

TEST_F(WaveFileTest, FormatListDecidesWhoReads)
{
    const std::string wave = Wave16(Stereo16({{1, 2}}));
    const std::string aiff = AiffFile(1, 16, "ab");
    EXPECT_TRUE(Load(wave, CBitDepth::FLOAT64, true, {CWaveFileFormat::WINWAVE, CWaveFileFormat::AIFF}));
    EXPECT_FALSE(Load(wave, CBitDepth::FLOAT64, true, {CWaveFileFormat::AIFF}));
    EXPECT_TRUE(Load(aiff));
    EXPECT_FALSE(Load(aiff, CBitDepth::FLOAT64, true, {CWaveFileFormat::WINWAVE, CWaveFileFormat::INVALID}));

    // Load() of the fixture treats an empty list as "leave the default", so the empty list is set
    // directly here.
    CWaveFile none(true);
    none.SetFormats({});
    EXPECT_FALSE(none.Load(files.Write(wave), true, CBitDepth::FLOAT64));
    auto loaded = Load(wave);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(none.Save(*loaded, files.Path("none.wav"), CWaveFileFormat::WINWAVE, CBitDepth::NONE));
    // A refused save must not leave an empty target behind.
    EXPECT_FALSE(std::filesystem::exists(files.Path("none.wav")));
}

TEST_F(WaveFileTest, MissingFileIsLogged)
{
    // The comparison below is for the whole log, so text from earlier tests would make it fail.
    Fx::LoggedText().clear();
    const std::string path = files.Path("missing.wav");
    EXPECT_FALSE(CWaveFile(true).Load(path, true, CBitDepth::FLOAT64));
    EXPECT_EQ(Fx::LoggedText(), "Cannot open the file.: " + path + "\n");
}

// A wave that describes its channels and frames without holding samples, so
// that counts past what a file can label cost no memory.
boost::shared_ptr<IWave> DescribedWave(std::int32_t channels, std::int32_t frames)
{
    // release() gives the wave up to the shared pointer, which is its sole owner from then on.
    boost::shared_ptr<IWave> wave(CreateWave(CWaveFormat::WAVE, CBitDepth::INTEGER16).release());
    wave->SetBitDepth(CBitDepth::INTEGER16);
    boost::shared_ptr<CChannelCollection> collection(new CChannelCollection(CWaveFormat::WAVE));
    collection->Reset(channels);
    collection->SetRange(CLocationRange{0, frames});
    wave->SetChannelCollection(collection);
    return wave;
}

// Adds a small source wave and a checked save to the loading fixture. Save always writes to the
// same path, so a file must be read back before the next call replaces it.
class WaveFileSaveTest : public WaveFileTest
{
protected:
    // A 16-bit stereo wave of five frames, read from our own file.
    boost::shared_ptr<IWave> Source()
    {
        return Load(Wave16(Stereo16({{100, -100}, {32767, -32768}, {0, 1}, {-5, 5}, {7, 7}})), CBitDepth::NONE);
    }

    // A wrong result is recorded without ending the test, and the path is returned either way, so
    // callers still assert that the file loads.
    std::string Save(const IWave& wave, const CWaveFileFormat& format, const CBitDepth& depth, bool expected = true)
    {
        const std::string path = files.Path("saved");
        EXPECT_EQ(CWaveFile(true).Save(wave, path, format, depth), expected);
        return path;
    }
};

// What a WAVE file can hold must come back unchanged. Key 61.25 is stored as note 62 with a
// downward fraction of 0.75, which is rounded to a 32-bit step, hence the near comparison. The
// rate field holds whole numbers, so 22050.4 returns as 22050. The forward loop start is raised by
// one on writing and lowered by one on reading, so 1 survives.
TEST_F(WaveFileSaveTest, RiffWaveRoundTrip)
{
    auto source = Source();
    ASSERT_TRUE(source);
    source->SetKey2(61.25);
    source->SetSampleRate(22050.4);
    ILoop* loop = source->GetLoopObject();
    loop->SetLoopMode(CLoopMode::FWD);
    loop->SetLoopStartFrame(1);
    loop->SetLoopEndFrame(3);
    const std::string path = Save(*source, CWaveFileFormat::WINWAVE, CBitDepth::NONE);
    auto read = CWaveFile(true).Load(path, false, CBitDepth::NONE);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetSampleRate(), 22050.0);
    EXPECT_EQ(read->GetBitDepth(), CBitDepth::INTEGER16);
    EXPECT_NEAR(read->GetKey2(), 61.25, 1e-9);
    EXPECT_EQ(read->GetLoopObject()->GetLoopMode(), CLoopMode::FWD);
    EXPECT_EQ(read->GetLoopObject()->GetLoopStartFrame(), 1.0);
    EXPECT_EQ(read->GetLoopObject()->GetLoopEndFrame(), 3.0);
    EXPECT_TRUE(read->GetChannelCollectionObject()->IsEqual(*source->GetChannelCollectionObject()));
}

// The file has no place for a start position, so a wave that covers frames 5 up to 10 is written
// from frame 0 and reads back as ten frames.
TEST_F(WaveFileSaveTest, FramesBeforeTheWaveStartAreWrittenAsZeros)
{
    auto source = Source();
    ASSERT_TRUE(source);
    source->SetRange(CLocationRange(5, 10));
    const std::string path = Save(*source, CWaveFileFormat::WINWAVE, CBitDepth::NONE);
    auto read = CWaveFile(true).Load(path, false, CBitDepth::NONE);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetRange(), CLocationRange(0, 10));
}

// Neither container has a code for these two modes. In WAVE, ALT_PLUS_MINUS for one is written as
// a forward loop played once, which SamplerLoopKinds shows to be read as a one-shot.
TEST_F(WaveFileSaveTest, LoopModesWithoutASamplerKindReadBackAsOneShot)
{
    auto source = Source();
    ASSERT_TRUE(source);
    for (const CLoopMode& mode : {CLoopMode::ALT_PLUS_MINUS, CLoopMode::ALT_PLUS_PLUS_REVERSE}) {
        source->GetLoopObject()->SetLoopMode(mode);
        for (const CWaveFileFormat& format : {CWaveFileFormat::WINWAVE, CWaveFileFormat::AIFF}) {
            auto read = CWaveFile(true).Load(Save(*source, format, CBitDepth::NONE), false, CBitDepth::NONE);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->GetLoopObject()->GetLoopMode(), CLoopMode::ONE_SHOT);
        }
    }
}

// AIFF keeps a whole note and a detune in hundredths, so keys with two decimals survive: 60.7 is
// stored as 61 and -30. A key above the range is held at 127, as the case of 200 shows.
TEST_F(WaveFileSaveTest, AiffKeySplitsIntoNoteAndDetune)
{
    auto source = Source();
    ASSERT_TRUE(source);
    struct Case
    {
        double key;
        double readBack;
    };
    for (const Case& c : {Case{60.7, 60.7}, Case{60.25, 60.25}, Case{200.0, 127.0}}) {
        source->SetKey2(c.key);
        auto read = CWaveFile(true).Load(Save(*source, CWaveFileFormat::AIFF, CBitDepth::NONE), false, CBitDepth::NONE);
        ASSERT_TRUE(read);
        EXPECT_NEAR(read->GetKey2(), c.readBack, 1e-9) << c.key;
    }
}

TEST_F(WaveFileSaveTest, TargetsTheContainerCannotLabelAreRefused)
{
    auto source = Source();
    ASSERT_TRUE(source);
    // The same file serves every refused save up to the end of the test, so a single one that
    // touched it would show in the next check of its contents.
    const std::string path = files.Write("old contents");
    struct Case
    {
        CWaveFileFormat format;
        CBitDepth depth;
    };
    // The WAVE cases are depths without a label in that container, signed 8-bit among them, since
    // 8-bit WAVE samples are unsigned. AIFF refuses the floating-point depths, and INVALID names
    // no container at all.
    const Case cases[] = {
        {CWaveFileFormat::WINWAVE, CBitDepth::INTEGER8S}, {CWaveFileFormat::WINWAVE, CBitDepth::COMPLEX32},
        {CWaveFileFormat::WINWAVE, CBitDepth::COMPLEX64}, {CWaveFileFormat::WINWAVE, CBitDepth::POINT64},
        {CWaveFileFormat::AIFF, CBitDepth::FLOAT32},      {CWaveFileFormat::AIFF, CBitDepth::FLOAT64},
        {CWaveFileFormat::AIFF, CBitDepth::COMPLEX32},    {CWaveFileFormat::INVALID, CBitDepth::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.ToString() + " " + c.depth.ToString());
        EXPECT_FALSE(CWaveFile(true).Save(*source, path, c.format, c.depth));
        EXPECT_EQ(Platform::ReadWholeFile(path), "old contents");
    }

    // Channel counts past the container's field, a frame past WAV's block
    // alignment field, and samples past what a sample chunk holds (2^31 - 1
    // bytes, where the interleaver refuses with an exception, or memory,
    // where allocating fails).
    struct WideCase
    {
        const char* name;
        CWaveFileFormat format;
        std::int32_t channels;
        std::int32_t frames;
        CBitDepth depth;
        bool saved;
    };
    // The channel limits follow from the 16-bit fields, signed in AIFF and unsigned in WAVE. The
    // WAVE channel cases use 8-bit samples so that a frame of 65535 channels is 65535 bytes and
    // still fits the block alignment; 8192 channels of 8 bytes make 65536 and do not. Two channels
    // of 2^31 - 1 frames at 2 bytes come to nearly 8 GiB.
    const WideCase wide[] = {
        {"aiff 32767 channels", CWaveFileFormat::AIFF, 32767, 1, CBitDepth::NONE, true},
        {"aiff 32768 channels", CWaveFileFormat::AIFF, 32768, 1, CBitDepth::NONE, false},
        {"wave 65535 channels", CWaveFileFormat::WINWAVE, 65535, 1, CBitDepth::INTEGER8, true},
        {"wave 65536 channels", CWaveFileFormat::WINWAVE, 65536, 1, CBitDepth::INTEGER8, false},
        {"wave frame of 65536 bytes", CWaveFileFormat::WINWAVE, 8192, 1, CBitDepth::FLOAT64, false},
        {"wave samples past 2^31 - 1 bytes", CWaveFileFormat::WINWAVE, 2, 0x7FFFFFFF, CBitDepth::NONE, false},
        {"aiff samples past 2^31 - 1 bytes", CWaveFileFormat::AIFF, 2, 0x7FFFFFFF, CBitDepth::NONE, false},
    };
    for (const WideCase& c : wide) {
        SCOPED_TRACE(c.name);
        // A new file for each case, because the cases that succeed replace the contents.
        const std::string target = files.Write("old contents");
        EXPECT_EQ(CWaveFile(true).Save(*DescribedWave(c.channels, c.frames), target, c.format, c.depth), c.saved);
        EXPECT_EQ(Platform::ReadWholeFile(target) == "old contents", !c.saved);
    }
    // 4096 frames: 16 KiB of samples, where nothing else the save makes
    // takes 8 KiB.
    auto large = Load(Wave16(std::string(4 * 4096, '\x01')), CBitDepth::NONE);
    ASSERT_TRUE(large);
    for (const CWaveFileFormat& format : {CWaveFileFormat::WINWAVE, CWaveFileFormat::AIFF}) {
        SCOPED_TRACE(format.ToString() + " out of memory");
        // Starts as true, so the check passes only if Save itself returned false.
        bool saved = true;
        {
            // The inner block ends the failing allocations before the checks, which need memory
            // for reading the file back.
            ZteTest::CFailingAllocationsFromSize failing(8192);
            saved = CWaveFile(true).Save(*large, path, format, CBitDepth::NONE);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(Platform::ReadWholeFile(path), "old contents");
    }

    // A float wave is not written as AIFF at all.
    source->SetBitDepth(CBitDepth::FLOAT32);
    // The target depth is one AIFF can hold, so the refusal comes from the wave's own depth.
    EXPECT_FALSE(CWaveFile(true).Save(*source, path, CWaveFileFormat::AIFF, CBitDepth::INTEGER16));

    // A format missing from the list leaves the old file as it was.
    CWaveFile waveOnly(true);
    waveOnly.SetFormats({CWaveFileFormat::WINWAVE});
    EXPECT_FALSE(waveOnly.Save(*source, path, CWaveFileFormat::AIFF, CBitDepth::NONE));
    EXPECT_EQ(Platform::ReadWholeFile(path), "old contents");
}

// Memory may run out at any step of a save, the copy to disk among them: each
// allocation failing in turn gives false, no exception, the old file as it was
// and nothing else beside it.
TEST_F(WaveFileSaveTest, EachAllocationOfASaveMayFail)
{
    auto source = Source();
    ASSERT_TRUE(source);
    // A folder of its own, so that the listing below contains the target and nothing else unless a
    // save leaves something behind.
    const std::filesystem::path folder = files.Path("each allocation");
    std::filesystem::create_directory(folder);
    const std::string path = folder / "target";
    for (const CWaveFileFormat& format : {CWaveFileFormat::WINWAVE, CWaveFileFormat::AIFF}) {
        SCOPED_TRACE(format.ToString());
        // Written anew for each format, because the last run for the previous format succeeds and
        // replaces the contents. The temporary stream closes the file at the end of the statement,
        // before any save starts.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "old contents";
        // One object serves all runs, so a save that failed half way must also leave it able to
        // complete the last one.
        CWaveFile file(true);
        const ZteTest::SWholeRun whole = ZteTest::FailEachAllocationInTurn(
            [&] { return file.Save(*source, path, format, CBitDepth::NONE); },
            [&](std::size_t allocation, bool saved, bool threw) {
                SCOPED_TRACE("allocation " + std::to_string(allocation) + " failed");
                const std::string contents = Platform::ReadWholeFile(path);
                std::vector<std::string> names;
                for (const auto& entry : std::filesystem::directory_iterator(folder))
                    names.push_back(entry.path().filename().string());
                EXPECT_FALSE(threw);
                EXPECT_FALSE(saved);
                EXPECT_EQ(contents, "old contents");
                EXPECT_EQ(names, std::vector<std::string>{"target"});
                return !threw && !saved && contents == "old contents" && names.size() == 1;
            });
        EXPECT_GT(whole.allocations, 0u);
        EXPECT_LT(whole.allocations, 100000u) << "a save that never stops allocating, or a fault above";
        // The run in which no allocation failed must succeed, and the file it leaves is then
        // compared with the source.
        EXPECT_TRUE(whole.answer);
        auto read = CWaveFile(true).Load(path, false, CBitDepth::NONE);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->GetChannelCollectionObject()->IsEqual(*source->GetChannelCollectionObject()));
    }
}

// The folders are not created on the way: the save fails and logs the same line as a load that
// cannot open its file.
TEST_F(WaveFileSaveTest, SaveIntoAMissingFolderIsLoggedAndFails)
{
    auto source = Source();
    ASSERT_TRUE(source);
    Fx::LoggedText().clear();
    const std::string path = files.Path("no/such/folder.wav");
    EXPECT_FALSE(CWaveFile(true).Save(*source, path, CWaveFileFormat::WINWAVE, CBitDepth::NONE));
    EXPECT_EQ(Fx::LoggedText(), "Cannot open the file.: " + path + "\n");
}

} // namespace
} // namespace SL

namespace SL {
namespace {

// Groups the tests that look at chunk objects straight from the converters, where a field can be
// checked that reading back would hide, such as a loop start shifted on writing and shifted back
// on reading.
class WrittenHeadersTest : public WaveFileSaveTest
{
};

TEST_F(WrittenHeadersTest, AiffInstrumentAndMarkers)
{
    auto source = Source();
    ASSERT_TRUE(source);
    struct Case
    {
        double key;
        int baseNote, detune;
    };
    // The note is the nearest whole one and the detune the rest in hundredths: 60.7 is 61 - 30,
    // 60.25 is 60 + 25. A tie goes up, so 59.5 is 60 - 50. A key below the range is held at -127
    // with no detune.
    for (const Case& c : {Case{60.7, 61, -30}, Case{60.25, 60, 25}, Case{59.5, 60, -50}, Case{-300.0, -127, 0}}) {
        source->SetKey2(c.key);
        auto dto = WaveToFormAiffDto(*source, CBitDepth::NONE);
        ASSERT_TRUE(dto);
        auto* instrument = dto->FindChunkAs<CFormAiffDto::CInstrumentChunk>(ChunkId::INST);
        ASSERT_TRUE(instrument);
        EXPECT_EQ(instrument->baseNote, c.baseNote) << c.key;
        EXPECT_EQ(instrument->detune, c.detune) << c.key;
    }

    ILoop* loop = source->GetLoopObject();
    loop->SetLoopMode(CLoopMode::FWD);
    loop->SetStartFrame(0);
    loop->SetLoopStartFrame(1);
    loop->SetLoopEndFrame(3);
    auto dto = WaveToFormAiffDto(*source, CBitDepth::NONE);
    ASSERT_TRUE(dto);
    auto* markers = dto->FindChunkAs<CFormAiffDto::CMarkerChunk>(ChunkId::MARK);
    auto* instrument = dto->FindChunkAs<CFormAiffDto::CInstrumentChunk>(ChunkId::INST);
    auto* common = dto->FindChunkAs<CFormAiffDto::CCommonChunk>(ChunkId::COMM);
    ASSERT_TRUE(markers && instrument && common);
    ASSERT_EQ(markers->markers.size(), 3u);
    // Marker positions lie between frames, the reverse of what the reader undoes: the wave start 0
    // stays 0, the forward loop start 1 becomes 2, and the last looped frame 3 becomes 4, the
    // point after it.
    EXPECT_EQ(markers->markers[0].position, 0u);
    EXPECT_EQ(markers->markers[1].position, 2u);
    EXPECT_EQ(markers->markers[2].position, 4u);
    EXPECT_EQ(markers->markers[1].name, "loop start position");
    EXPECT_EQ(instrument->sustainLoop.playMode, 1);
    // Markers are named by id, not by index: ids 2 and 3 are the second and third entries of the
    // list above.
    EXPECT_EQ(instrument->sustainLoop.beginMarker, 2);
    EXPECT_EQ(instrument->sustainLoop.endMarker, 3);
    EXPECT_EQ(common->sampleFrameCount, 5u);
    EXPECT_EQ(common->sampleSize, 16);
}

TEST_F(WrittenHeadersTest, WaveFormatSamplerAndFact)
{
    auto source = Source();
    ASSERT_TRUE(source);
    source->SetKey2(59.5);
    // Stretches the wave beyond its five frames so that the loop from 99 to 199 lies inside it;
    // the fact chunk must then report 300.
    source->SetRange(CLocationRange{0, 300});
    struct Case
    {
        CLoopMode mode;
        double parameter;
        std::uint32_t type, playCount, start, end, fraction;
    };
    // A forward loop is written with its start raised by one, 99 to 100, and the other modes keep
    // 99. With parameter 12 the 100 frames from 100 to 199 shrink to 50, so the end is 100 + 50 -
    // 1 = 149. ALT_PLUS_MINUS has no sampler type and goes out as a forward loop played once.
    const Case cases[] = {
        {CLoopMode::FWD, 0.0, 0, 0, 100, 199, 0},
        // An octave up: the loop covers half as many source frames.
        {CLoopMode::FWD, 12.0, 0, 0, 100, 149, 0},
        {CLoopMode::ALT_PLUS_PLUS, 0.0, 1, 0, 99, 199, 0},
        {CLoopMode::FWD_REVERSE, 0.0, 2, 0, 99, 199, 0},
        {CLoopMode::ONE_SHOT_REVERSE, 0.0, 2, 1, 99, 199, 0},
        {CLoopMode::ALT_PLUS_MINUS, 0.0, 0, 1, 99, 199, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.ToString());
        ILoop* loop = source->GetLoopObject();
        loop->SetLoopMode(c.mode);
        // The wave is reused for all cases, so the parameter has to be set each time; otherwise
        // the 12 of the second case would shorten the loops after it.
        loop->SetLoopParameter(c.parameter);
        loop->SetLoopStartFrame(99);
        loop->SetLoopEndFrame(199);
        auto dto = WaveToRiffWaveDto(*source, CBitDepth::INTEGER24);
        ASSERT_TRUE(dto);
        auto* format = dto->FindChunkAs<CRiffWaveDto::CFormatChunk>(ChunkId::FMT);
        auto* sampler = dto->FindChunkAs<CRiffWaveDto::CSamplerChunk>(ChunkId::SMPL);
        auto* fact = dto->FindChunkAs<CRiffWaveDto::CFactChunk>(ChunkId::FACT);
        ASSERT_TRUE(format && sampler && fact);
        EXPECT_EQ(format->formatTag, 1);
        EXPECT_EQ(format->bitsPerSample, 24);
        // Two channels of 3 bytes: the header describes the target depth given to the converter,
        // not the 16 bits of the source.
        EXPECT_EQ(format->blockAlignment, 6);
        EXPECT_EQ(format->averageBytesPerSecond, 6u * 44100);
        EXPECT_EQ(fact->sampleLength, 300u);
        // Nanoseconds per frame, cut to a whole number: 1000000000 / 44100 is 22675.7.
        EXPECT_EQ(sampler->samplePeriod, 22675u);
        EXPECT_EQ(sampler->midiUnityNote, 60u);
        // Half of 4294967295 is 2147483647.5, which is rounded up.
        EXPECT_EQ(sampler->midiPitchFraction, 2147483648u);
        ASSERT_EQ(sampler->loops.size(), 1u);
        const auto& written = sampler->loops[0];
        EXPECT_EQ(written.type, c.type);
        EXPECT_EQ(written.playCount, c.playCount);
        EXPECT_EQ(written.start, c.start);
        EXPECT_EQ(written.end, c.end);
        EXPECT_EQ(written.fraction, c.fraction);
    }
}

// Converting a double to an integer type that cannot hold it is undefined in C++, so the converter
// has to limit such values first. These cases pin down where each field ends up.
TEST_F(WrittenHeadersTest, ValuesNoFieldCanHoldAreClamped)
{
    auto source = Source();
    ASSERT_TRUE(source);
    struct Case
    {
        double rate, key;
        std::uint32_t period, rateField, unityNote;
    };
    // The period is 10^9 divided by the rate: a rate of 1e-300 overflows to infinity and gives the
    // largest value, 1e12 gives 0.001 and so 0, and a negative rate gives 0 in both fields. NaN
    // ends at the upper limit everywhere. The note stops at 2^31 - 1 although its field is
    // unsigned.
    const Case cases[] = {
        {1e-300, 60.0, 4294967295u, 0, 60},
        {-8000.0, 60.0, 0, 0, 60},
        {NAN, NAN, 4294967295u, 4294967295u, 2147483647u},
        {1e12, 1e12, 0, 4294967295u, 2147483647u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.key));
        source->SetSampleRate(c.rate);
        source->SetKey2(c.key);
        auto dto = WaveToRiffWaveDto(*source, CBitDepth::NONE);
        ASSERT_TRUE(dto);
        EXPECT_EQ(dto->FindChunkAs<CRiffWaveDto::CSamplerChunk>(ChunkId::SMPL)->samplePeriod, c.period);
        EXPECT_EQ(dto->FindChunkAs<CRiffWaveDto::CFormatChunk>(ChunkId::FMT)->sampleRate, c.rateField);
        EXPECT_EQ(dto->FindChunkAs<CRiffWaveDto::CSamplerChunk>(ChunkId::SMPL)->midiUnityNote, c.unityNote);
    }
}

} // namespace
} // namespace SL
