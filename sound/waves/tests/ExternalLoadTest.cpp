// Waves loaded from files of sox and libsndfile hold the samples those tools
// decode; files we save decode to the same samples in both tools.
#include "sound/formats/ChannelCollection.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace SL {
namespace {

struct CEncoding
{
    const char* name;
    std::string makeWave; // SRC the 16-bit stereo source, %s the output
    std::string makeAiff;
    int bits;
    bool isFloat;
    bool unsigned8;
    std::size_t channels = 2;
};

// Samples of a raw little-endian file, normalised as the sound library does:
// an integer format's zero maps to 0, its maximum to 1.
std::vector<double> NormalisedRaw(const std::string& raw, int bits, bool isFloat, bool unsigned8)
{
    std::vector<double> values;
    const std::size_t size = static_cast<std::size_t>(bits / 8);
    for (std::size_t at = 0; at + size <= raw.size(); at += size) {
        const auto* p = reinterpret_cast<const unsigned char*>(raw.data() + at);
        if (isFloat && bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            values.push_back(f);
        } else if (isFloat) {
            double d;
            std::memcpy(&d, p, 8);
            values.push_back(d);
        } else if (unsigned8) {
            values.push_back((p[0] - 128.0) / 127.0);
        } else {
            std::int64_t v = 0;
            for (std::size_t i = 0; i < size; ++i)
                v |= static_cast<std::int64_t>(p[i]) << (8 * i);
            if ((p[size - 1] & 0x80) != 0)
                v -= std::int64_t{1} << (8 * size);
            values.push_back(static_cast<double>(v) / static_cast<double>((std::int64_t{1} << (bits - 1)) - 1));
        }
    }
    return values;
}

std::vector<double> Interleaved(const IWave& wave)
{
    const CChannelCollection& channels = *wave.GetChannelCollectionObject();
    std::vector<double> values;
    const CLocationRange range = wave.GetRange();
    for (std::int32_t frame = range.start; frame < range.end; ++frame) {
        for (const auto& channel : channels)
            values.push_back(*dynamic_cast<CChannel<FLOAT64>&>(*channel).GetAt(frame));
    }
    return values;
}

class ExternalLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = files.Path("src.wav");
        ASSERT_EQ(Fx::Run("sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 0.01 sine 440 sine 660 gain -3"), 0);
    }

    // The file's samples as libsndfile decodes them, raw little-endian in
    // the file's own encoding.
    std::string Decoded(const std::string& path)
    {
        const std::string raw = files.Path("decoded.raw");
        std::remove(raw.c_str());
        EXPECT_EQ(Fx::Run("sndfile-convert -endian=little '" + path + "' '" + raw + "' > /dev/null"), 0);
        return Platform::ReadWholeFile(raw);
    }

    // The same with sox, as 32-bit floats for float files.
    std::string SoxDecoded(const std::string& path, bool isFloat)
    {
        const std::string raw = files.Path("sox.raw");
        std::remove(raw.c_str());
        EXPECT_EQ(Fx::Run("sox '" + path + "' " + (isFloat ? "-e floating-point -b 32 " : "") + "-t raw -L '" + raw +
                          "' 2> /dev/null"),
                  0);
        return Platform::ReadWholeFile(raw);
    }

    // Makes each tool file from the source and hands it over.
    template <class F>
    void ForEachToolFile(F check);

    Fx::CFileFixture files;
    std::string source;
};

// 8-bit WAV files are unsigned, 8-bit AIFF files signed.
const CEncoding kEncodings[] = {
    {"libsndfile 8", "sndfile-convert -pcmu8 SRC %s", "sndfile-convert -pcms8 SRC %s", 8, false, true},
    {"sox 8", "sox SRC -b 8 -e unsigned-integer %s", "sox SRC -b 8 %s", 8, false, true},
    {"sox 16", "sox SRC %s", "sox SRC %s", 16, false, false},
    {"sox 16 mono", "sox SRC -c 1 %s", "sox SRC -c 1 %s", 16, false, false, 1},
    {"libsndfile 16", "sndfile-convert -pcm16 SRC %s", "sndfile-convert -pcm16 SRC %s", 16, false, false},
    {"libsndfile 24", "sndfile-convert -pcm24 SRC %s", "sndfile-convert -pcm24 SRC %s", 24, false, false},
    // sox writes every WAV of more than 16 bits, or of more than two channels,
    // in the extensible format.
    {"sox 24", "sox SRC -b 24 %s", "sox SRC -b 24 %s", 24, false, false},
    {"libsndfile 32", "sndfile-convert -pcm32 SRC %s", "sndfile-convert -pcm32 SRC %s", 32, false, false},
    {"sox 32", "sox SRC -b 32 %s", "sox SRC -b 32 %s", 32, false, false},
    {"sox 16 three channels", "sox SRC %s remix 1 2 1", "", 16, false, false, 3},
    // AIFF-C: sox names plain samples "NONE", libsndfile little-endian ones
    // "sowt" and floats "FL32" and "FL64"; sox floats are "fl32".
    {"sox aiff-c 16", "", "sox SRC -t aifc %s", 16, false, false},
    {"libsndfile aiff-c 16 little-endian", "", "sndfile-convert -pcm16 -endian=little SRC %s", 16, false, false},
    {"sox aiff-c float 32", "", "sox SRC -t aifc -e floating-point -b 32 %s", 32, true, false},
    {"libsndfile float 32", "sndfile-convert -float32 SRC %s", "sndfile-convert -float32 SRC %s", 32, true, false},
    {"libsndfile float 64", "sndfile-convert -float64 SRC %s", "sndfile-convert -float64 SRC %s", 64, true, false},
};

template <class F>
void ExternalLoad::ForEachToolFile(F check)
{
    for (const CEncoding& e : kEncodings) {
        for (const bool aiff : {false, true}) {
            const std::string& command = aiff ? e.makeAiff : e.makeWave;
            if (command.empty())
                continue;
            SCOPED_TRACE(std::string(e.name) + (aiff ? " aiff" : " wave"));
            const std::string path = files.Path(aiff ? "in.aiff" : "in.wav");
            ASSERT_EQ(Fx::Run(Fx::Expand(command, source, path)), 0);
            check(e, aiff, path);
        }
    }
}

TEST_F(ExternalLoad, LoadedSamplesAreTheDecodedOnes)
{
    ForEachToolFile([&](const CEncoding& e, bool aiff, const std::string& path) {
        auto wave = CWaveFile(true).Load(path, true, CBitDepth::FLOAT64);
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->GetSampleRate(), 44100.0);
        EXPECT_EQ(wave->GetChannelCollectionObject()->size(), e.channels);
        EXPECT_EQ(wave->GetRange(), CLocationRange(0, 441));
        EXPECT_EQ(Interleaved(*wave), NormalisedRaw(Decoded(path), e.bits, e.isFloat, e.unsigned8 && !aiff));
    });
}

TEST_F(ExternalLoad, SavedFilesDecodeToTheSameSamples)
{
    ForEachToolFile([&](const CEncoding& e, bool aiff, const std::string& path) {
        // We write plain AIFF files only, which cannot hold floats.
        if (aiff && e.isFloat)
            return;
        // Loaded in the file's own format and saved in it again.
        auto wave = CWaveFile(true).Load(path, true, CBitDepth::NONE);
        ASSERT_TRUE(wave);
        const std::string saved = files.Path(aiff ? "saved.aiff" : "saved.wav");
        ASSERT_TRUE(CWaveFile(true).Save(*wave, saved, aiff ? CWaveFileFormat::AIFF : CWaveFileFormat::WINWAVE,
                                         CBitDepth::NONE));
        EXPECT_EQ(Decoded(saved), Decoded(path));
        const std::string bySox = SoxDecoded(saved, e.isFloat);
        const std::string original = SoxDecoded(path, e.isFloat);
        if (!e.isFloat) {
            EXPECT_EQ(bySox, original);
        } else {
            const auto a = NormalisedRaw(bySox, 32, true, false);
            const auto b = NormalisedRaw(original, 32, true, false);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], b[i], 1e-7) << i;
        }
        // libsndfile reads our files without a complaint.
        EXPECT_EQ(Fx::Run("sndfile-info '" + saved + "' | grep -q '\\*\\*\\*'"), 1);
    });
}

TEST_F(ExternalLoad, LibsndfileShowsTheLoopWeSave)
{
    auto wave = CWaveFile(true).Load(source, true, CBitDepth::NONE);
    ASSERT_TRUE(wave);
    wave->SetRange(CLocationRange(0, 3000));
    ILoop* loop = wave->GetLoopObject();
    loop->SetLoopMode(CLoopMode::FWD);
    loop->SetLoopStartFrame(999);
    loop->SetLoopEndFrame(1999);
    const std::string saved = files.Path("loop.wav");
    ASSERT_TRUE(CWaveFile(true).Save(*wave, saved, CWaveFileFormat::WINWAVE, CBitDepth::NONE));
    EXPECT_EQ(Fx::Run("sndfile-info --instrument '" + saved +
                      "' | grep -Eq 'Mode : fwd +Start : +1000 +End : +2000'"),
              0);

    auto read = CWaveFile(true).Load(saved, false, CBitDepth::NONE);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetLoopObject()->GetLoopStartFrame(), 999.0);
    EXPECT_EQ(read->GetLoopObject()->GetLoopEndFrame(), 1999.0);
}

TEST_F(ExternalLoad, CommentedAiffOfSoxLoads)
{
    const std::string path = files.Path("comment.aiff");
    ASSERT_EQ(Fx::Run("sox '" + source + "' --comment 'a comment' '" + path + "'"), 0);
    auto wave = CWaveFile(true).Load(path, true, CBitDepth::FLOAT64);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetRange(), CLocationRange(0, 441));
}

} // namespace
} // namespace SL
