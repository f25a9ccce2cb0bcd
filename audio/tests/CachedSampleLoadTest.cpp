#include "audio/AudioThread.h"
#include "audio/BufferedWaveSamples.h"
#include "audio/tests/PlayerFixture.h"
#include "audio/tests/SynthFixture.h"
#include "foundation/gt/Endianed.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Wave files made by sox, whose own decoding of them is the expectation.
class CachedSampleLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path base = fs::path(ZTE_BINARY_DIR) / "audio-tests";
        fs::create_directories(base);
        std::string pattern = (base / "load-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override { fs::remove_all(folder); }

    // `format` holds sox's output options, e.g. "-b 16 -e signed-integer".
    std::string Make(const std::string& name, const std::string& format, int channels, int frames)
    {
        // sox reads a length of 0 as "for ever".
        EXPECT_GT(frames, 0);
        const std::string path = (folder / name).string();
        const std::string command = "sox -r 44100 -c " + std::to_string(channels) + " -n " + format + " '" + path +
                                    "' synth " + std::to_string(frames) + "s sine 440 sine 661 vol 0.8";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    // The file's samples as sox decodes them: 16-bit, interleaved.
    std::vector<double> Decode(const std::string& path)
    {
        const std::string raw = (folder / "decoded.raw").string();
        const std::string command = "sox '" + path + "' -t raw -e signed-integer -b 16 -L '" + raw + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> values;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            values.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                       static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        return values;
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The file's bytes without its last `bytes`.
    static std::string Cut(const std::string& path, int bytes)
    {
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GE(content.size(), static_cast<std::size_t>(bytes));
        content.resize(content.size() - bytes);
        return content;
    }

    static std::vector<double> Values(const CBufferedWaveSamples::SamplePtr& sample)
    {
        return std::vector<double>(sample->GetData(), sample->GetData() + sample->GetSampleCount());
    }

    fs::path folder;
    CBufferedWaveSamples cache;
};

TEST_F(CachedSampleLoadTest, ASixteenBitStereoFileIsCachedWithItsValues)
{
    const std::string path = Make("44100-2-16.wav", "-b 16 -e signed-integer", 2, 1000);
    const CBufferedWaveSamples::SamplePtr sample = cache.Get(path, true);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetName(), path);
    EXPECT_EQ(sample->GetSampleCount(), 2000u);
    EXPECT_EQ(Values(sample), Decode(path));
    const SL::CSampleAttribute& attribute = sample->GetAttribute();
    EXPECT_EQ(attribute.GetBitDepth().GetCode(), SL::INTEGER16);
    EXPECT_EQ(attribute.GetChannelCount(), 2);
    EXPECT_EQ(attribute.GetFrameCount(), 1000);
    EXPECT_EQ(attribute.GetSampleRate(), 44100.0);
    EXPECT_EQ(attribute.GetByteOrder(), 1);
    // Later look-ups find the cached sample without the file.
    fs::remove(path);
    EXPECT_EQ(cache.Get(path, true), sample);
    EXPECT_EQ(cache.GetCount(), 1u);
}

TEST_F(CachedSampleLoadTest, ASixteenBitAiffFileIsCachedToo)
{
    const std::string path = Make("44100-1-16.aiff", "-b 16 -e signed-integer", 1, 777);
    const CBufferedWaveSamples::SamplePtr sample = cache.Get(path, true);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(Values(sample), Decode(path));
    EXPECT_EQ(sample->GetAttribute().GetChannelCount(), 1);
    // The values are native numbers whatever the file's byte order.
    EXPECT_EQ(sample->GetAttribute().GetByteOrder(), GT::kNativeByteOrder);
}

// Files cut short after sox wrote them: the data chunk still declares every
// frame. What the file holds is kept, down to its last whole frame.
TEST_F(CachedSampleLoadTest, AFileShorterThanItsDataChunkKeepsTheWholeFramesItHolds)
{
    struct Case
    {
        const char* name;
        int channels;
        int bytesCut;
        int framesKept;
    };
    // 1000 frames of 2 bytes per channel; the data chunk ends the file.
    const Case cases[] = {
        {"at-a-frame.wav", 2, 400, 900},
        // One whole sample and one byte of the next are left of frame 899.
        {"mid-frame-mid-sample.wav", 2, 401, 899},
        {"one-frame-left.wav", 2, 3996, 1},
        {"mid-sample.aiff", 1, 401, 799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = Make(std::string("whole-") + c.name, "-b 16 -e signed-integer", c.channels, 1000);
        const std::vector<double> values = Decode(whole);
        ASSERT_EQ(values.size(), 1000u * c.channels);
        const std::string path = Write(c.name, Cut(whole, c.bytesCut));
        const CBufferedWaveSamples::SamplePtr sample = cache.Get(path, true);
        ASSERT_NE(sample, nullptr);
        const std::size_t kept = static_cast<std::size_t>(c.framesKept) * c.channels;
        EXPECT_EQ(sample->GetSampleCount(), kept);
        EXPECT_EQ(Values(sample), std::vector<double>(values.begin(), values.begin() + kept));
        EXPECT_EQ(sample->GetFrameCount(), c.framesKept);
        EXPECT_EQ(sample->GetAttribute().GetChannelCount(), c.channels);
    }
    EXPECT_EQ(cache.GetCount(), std::size(cases));
}

TEST_F(CachedSampleLoadTest, FilesThatAreNotSixteenBitWavesCacheNothing)
{
    // 16-bit mono PCM with an empty data chunk.
    const std::string kNoFrames = std::string("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                                              "\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00" "data" "\x00\x00\x00\x00",
                                              44);
    const std::string riffHeaderOnly = std::string("RIFF\x04\x00\x00\x00WAVE", 12);
    // Cut short to one sample and one byte: not one whole stereo frame is left.
    const std::string whole = Make("whole.wav", "-b 16 -e signed-integer", 2, 1000);
    const std::vector<std::string> paths = {
        Write("less-than-a-frame.wav", Cut(whole, 3997)),
        Make("44100-2-24.wav", "-b 24 -e signed-integer", 2, 100),
        Make("44100-1-32f.wav", "-b 32 -e floating-point", 1, 100),
        Make("44100-1-8.wav", "-b 8 -e unsigned-integer", 1, 100),
        Make("44100-1-24.aiff", "-b 24 -e signed-integer", 1, 100),
        Write("44100-1-16-empty.wav", kNoFrames),
        Write("text.wav", "not a wave file at all"),
        Write("empty.wav", ""),
        Write("header-only.wav", riffHeaderOnly),
        Write("huge-data.wav", riffHeaderOnly.substr(0, 4) + std::string("\xff\xff\xff\x7f", 4) + "WAVEdata" +
                                   std::string("\xff\xff\xff\x7f", 4)),
        (folder / "missing.wav").string(),
        folder.string(),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(cache.Get(path, true), nullptr);
        EXPECT_EQ(cache.GetCount(), 0u);
        CBufferedWaveSample<double> sample;
        EXPECT_FALSE(sample.Load(path));
        EXPECT_EQ(sample.GetName(), "");
        EXPECT_EQ(sample.GetSampleCount(), 0u);
    }
}

// The audio thread never waits for a disk: there a miss is answered as for a
// file that cannot be read, without allocating; other threads read the file,
// and then the audio thread finds it.
TEST_F(CachedSampleLoadTest, OnTheAudioThreadAMissReadsNoFile)
{
    const std::string path = Make("tone.wav", "-b 16 -e signed-integer", 2, 100);
    CBufferedWaveSamples cache;
    CBufferedWaveSamples::SamplePtr there;
    std::size_t allocations = 1;
    std::thread audio([&] {
        const CAudioThread::CScope scope;
        const ZteTest::CAllocationCounter counter;
        there = cache.Get(path, true);
        allocations = counter.GetAllocations();
    });
    audio.join();
    EXPECT_EQ(there, nullptr);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(cache.GetCount(), 0u);

    const CBufferedWaveSamples::SamplePtr here = cache.Get(path, true);
    ASSERT_NE(here, nullptr);
    EXPECT_EQ(Values(here), Decode(path));
    std::thread again([&] {
        const CAudioThread::CScope scope;
        there = cache.Get(path, true);
    });
    again.join();
    EXPECT_EQ(there, here);
}

// A voice naming a wave file the cache lacks reads it and plays its values.
// The audio thread neither reads the file nor looks in the cache: there a
// voice is made only from the sound its request carries.
TEST(CachedSampleVoices, AVoiceNamingAWaveFilePlaysItButTheAudioThreadPlaysOnlyWhatItIsGiven)
{
    const PlayerTest::CWaveFileOnDisk file(1000, 64);
    ASSERT_FALSE(file.GetPath().empty());
    ASSERT_LE(file.GetPath().size(), CSynthesizeGenerator::CName::kCapacity);
    AudioTest::CSounds sounds;
    CSynthesizeGenerator generator(AudioTest::OutputFormat(1), 16, sounds.cache);
    const auto playOnTheAudioThread = [&](const char* name, CBufferedWaveSamples::SamplePtr wave) {
        int result = -1;
        std::thread audio([&] {
            const CAudioThread::CScope scope;
            AudioTest::CRequest request = AudioTest::Request(name, file.GetPath());
            request.wave = wave;
            result = AudioTest::Play(generator, request);
        });
        audio.join();
        return result;
    };
    EXPECT_EQ(playOnTheAudioThread("early", nullptr), 0);
    EXPECT_EQ(sounds.cache.GetCount(), 0u);

    EXPECT_EQ(AudioTest::Play(generator, AudioTest::Request("hit", file.GetPath())), 1);
    const CBufferedWaveSamples::SamplePtr cached = sounds.cache.Find(file.GetPath());
    ASSERT_NE(cached, nullptr);
    AudioTest::CSounds same;
    same.Add("same", std::vector<double>(64, 1000.0));
    CSynthesizeGenerator reference(AudioTest::OutputFormat(1), 16, same.cache);
    ASSERT_EQ(AudioTest::Play(reference, AudioTest::Request("hit", "same")), 1);
    const std::vector<double> played = AudioTest::Pull(generator, 80);
    EXPECT_EQ(played, AudioTest::Pull(reference, 80));
    EXPECT_NE(std::count(played.begin(), played.end(), 0.0), 80);

    EXPECT_EQ(playOnTheAudioThread("named", nullptr), 0) << "cached, but only by name";
    EXPECT_EQ(playOnTheAudioThread("given", cached), 1);
    EXPECT_EQ(sounds.cache.GetCount(), 1u);
}

// While a stream renders, a scope elsewhere hands the voice over: the file is
// read on the scope's thread, and the audio thread, which makes the voice,
// finds it cached.
TEST(CachedSampleVoices, AHandedOverVoiceHasItsWaveFileReadBeforeItIsHandedOver)
{
    const PlayerTest::CWaveFileOnDisk file(1000, 64);
    ASSERT_FALSE(file.GetPath().empty());
    AudioTest::CSounds sounds;
    CSynthesizeGenerator generator(AudioTest::OutputFormat(1), 16, sounds.cache);
    const CSynthesizeGenerator::CSampleIterator stream(generator);
    {
        CSynthesizeGenerator::CModifier scope(generator);
        ASSERT_TRUE(scope.IsHandingOver());
        AudioTest::CRequest request = AudioTest::Request("hit", file.GetPath());
        EXPECT_EQ(scope.PlayVoice(request, 1), 1);
    }
    EXPECT_NE(sounds.cache.Find(file.GetPath()), nullptr);
    std::vector<double> played;
    std::thread audio([&] {
        const CAudioThread::CScope scope;
        played = AudioTest::Pull(generator, 80);
    });
    audio.join();
    EXPECT_EQ(std::count(played.begin(), played.begin() + 64, 1000.0), 64);
}

} // namespace
