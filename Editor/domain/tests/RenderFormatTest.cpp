// Renders at a DAW's rates and formats, as AIFF files and as stems: read back
// by libsndfile and sox, and compared with the 16-bit render the preview plays.

#include "Editor/domain/transfer/RenderFile.h"
#include "Editor/domain/transfer/WavExport.h"

#include "Editor/domain/tests/ModelFixture.h"
#include "Editor/domain/tests/RunProgram.h"
#include "Editor/domain/tests/WavFileSupport.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace {

using namespace WavFileTest;

// A file as libsndfile reads it: its format, rate and frames, values scaled to ±1.
struct CSound {
    int format = 0;
    int rate = 0;
    std::vector<double> values;
    std::int64_t Frames() const { return static_cast<std::int64_t>(values.size() / 2); }
};

CSound ReadSound(const std::string& path)
{
    CSound sound;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file)
        return sound;
    EXPECT_EQ(info.channels, 2);
    sound.format = info.format;
    sound.rate = info.samplerate;
    sound.values.resize(static_cast<std::size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_double(file, sound.values.data(), info.frames), info.frames);
    sf_close(file);
    return sound;
}

std::string Soxi(const std::string& what, const std::string& path)
{
    std::string out;
    EXPECT_EQ(RunProgram({"soxi", what, path}, &out), 0);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class RenderFormatTest : public CModelFixture {
protected:
    void SetUp() override
    {
        CModelFixture::SetUp();
        verb.Prepare(model.GetPreset(), why);
        context.preset = &model.GetPreset();
        context.tempo = 1337;
        // Eight loud notes at once, which clip, then a beat of kick, snare and hi-hats.
        ASSERT_TRUE(model.SelectDrumKit(0, 1, false, false, false));
        context.kit = &model.GetWorkingDrumKit();
        pattern.length = 1;
        for (const std::uint8_t note : {36, 38, 42, 46, 49, 51, 50, 48})
            pattern.notes.push_back({0, 24, note, 127});
        for (const std::uint8_t note : {36, 42, 38, 42})
            pattern.notes.push_back({static_cast<std::uint32_t>(96 * pattern.notes.size() / 4), 24, note, 90});
    }

    // Exports the pattern with the options to `name`; the files written.
    std::vector<std::string> Export(const std::string& name, std::map<std::string, std::string> options)
    {
        context.options = std::move(options);
        std::vector<std::string> written;
        EXPECT_TRUE(ExportPatternToFile(verb, context, pattern, m_files / name, why, &written)) << why;
        return written;
    }

    Platform::CTempFolder m_files{ZTE_BINARY_DIR, "render-files"};
    CWavExportVerb verb;
    CExportContext context;
    CPattern pattern;
    std::string why;
};

// Each rate, format and container is read by libsndfile and sox without a
// warning as what its name and options say; at 44,100 Hz its frames are the
// 16-bit render's before they were rounded, at 48,000 Hz it is as long as
// the 44,100 Hz file scaled by 48,000 / 44,100, within one frame.
TEST_F(RenderFormatTest, EachRateAndFormatIsReadAsWhatItIsAndHoldsThePreviewsFrames)
{
    Export("preview.wav", {});
    const CSound preview = ReadSound(m_files / "preview.wav");
    ASSERT_GT(preview.Frames(), 44100);
    ASSERT_NE(std::find(preview.values.begin(), preview.values.end(), 32767.0 / 32768.0), preview.values.end())
        << "the fixture clips";
    struct CCase {
        const char* name;
        const char* rate;
        const char* samples;
        int sndfileType;
        int sndfileSubtype;
        const char* soxType;
        const char* soxBits;
    };
    const CCase cases[] = {
             CCase{"a.wav", "44100", "16", SF_FORMAT_WAV, SF_FORMAT_PCM_16, "wav", "16"},
             CCase{"b.wav", "44100", "24", SF_FORMAT_WAV, SF_FORMAT_PCM_24, "wav", "24"},
             CCase{"c.wav", "44100", "float", SF_FORMAT_WAV, SF_FORMAT_FLOAT, "wav", "32"},
             CCase{"d.wav", "48000", "16", SF_FORMAT_WAV, SF_FORMAT_PCM_16, "wav", "16"},
             CCase{"e.wav", "48000", "24", SF_FORMAT_WAV, SF_FORMAT_PCM_24, "wav", "24"},
             CCase{"f.wav", "48000", "float", SF_FORMAT_WAV, SF_FORMAT_FLOAT, "wav", "32"},
             CCase{"g.aiff", "44100", "16", SF_FORMAT_AIFF, SF_FORMAT_PCM_16, "aiff", "16"},
             CCase{"h.aif", "48000", "24", SF_FORMAT_AIFF, SF_FORMAT_PCM_24, "aiff", "24"},
             CCase{"i.AIFF", "44100", "float", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, "aifc", "32"},
         };
    // A row added to the render's table (RenderFile.h) needs its case here.
    std::set<std::string> rates;
    std::set<std::string> kinds;
    for (const CCase& c : cases) {
        rates.insert(c.rate);
        kinds.insert(c.samples);
    }
    std::set<std::string> tableRates;
    for (const std::int32_t rate : RenderRates())
        tableRates.insert(std::to_string(rate));
    std::set<std::string> tableKinds;
    for (const CRenderSampleKind& kind : RenderSampleKinds())
        tableKinds.insert(kind.option);
    EXPECT_EQ(rates, tableRates);
    EXPECT_EQ(kinds, tableKinds);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> written = Export(c.name, {{"--rate", c.rate}, {"--format", c.samples}});
        const std::string path = m_files / c.name;
        ASSERT_EQ(written, std::vector<std::string>{path});
        const CSound sound = ReadSound(path);
        EXPECT_EQ(sound.format & SF_FORMAT_TYPEMASK, c.sndfileType);
        EXPECT_EQ(sound.format & SF_FORMAT_SUBMASK, c.sndfileSubtype);
        EXPECT_EQ(sound.rate, std::stoi(c.rate));
        ExpectOutsideReadersAgree(path, sound.Frames());
        EXPECT_EQ(Soxi("-t", path), c.soxType);
        EXPECT_EQ(Soxi("-b", path), c.soxBits);
        EXPECT_EQ(Soxi("-r", path), c.rate);
        if (std::string(c.rate) == "48000") {
            const double scaled = static_cast<double>(preview.Frames()) * 48000.0 / 44100.0;
            EXPECT_LE(std::abs(static_cast<double>(sound.Frames()) - scaled), 1.0);
            continue;
        }
        ASSERT_EQ(sound.Frames(), preview.Frames());
        // Within the step of the wider format, and the 16-bit one's rounding.
        const double step = std::string(c.samples) == "16" ? 0.0 : std::string(c.samples) == "24" ? 1.0 / 256 : 0.01;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < sound.values.size(); ++i) {
            // Float keeps what passes full scale; the 16-bit file clips it.
            const double value = std::clamp(sound.values[i] * 32768.0, -32767.0, 32767.0);
            differing += std::abs(value - preview.values[i] * 32768.0) > 0.5 + step;
        }
        EXPECT_EQ(differing, 0u);
    }
}

// The first frame of a channel pair louder than `floor`.
std::int64_t FirstOnset(const CSound& sound, double floor)
{
    for (std::size_t i = 0; i < sound.values.size(); ++i)
        if (std::abs(sound.values[i]) > floor)
            return static_cast<std::int64_t>(i / 2);
    return -1;
}

// A render at 48,000 Hz is the 44,100 Hz render converted (as sox converts
// it, within -60 dB), its first sound on the frame the rate ratio gives; its
// 16-bit file is the float one with triangular dither of one step, not merely
// rounded.
TEST_F(RenderFormatTest, A48kRenderIsThe44kRenderConvertedAndDithered)
{
    // Quiet enough that nothing clips, for sox converts on a fixed-point scale.
    pattern.notes.clear();
    for (const std::uint8_t note : {36, 42, 38, 42})
        pattern.notes.push_back({static_cast<std::uint32_t>(96 * pattern.notes.size() + 24), 24, note, 50});
    Export("f44.wav", {{"--format", "float"}});
    Export("f48.wav", {{"--format", "float"}, {"--rate", "48000"}});
    Export("s48.wav", {{"--rate", "48000"}});
    ASSERT_EQ(RunProgram({"sox", m_files / "f44.wav", "-e", "floating-point", "-b", "32", m_files / "sox48.wav", "rate",
                          "-v", "48000"}),
              0);
    const CSound f44 = ReadSound(m_files / "f44.wav");
    const CSound f48 = ReadSound(m_files / "f48.wav");
    const CSound s48 = ReadSound(m_files / "s48.wav");
    const CSound converted = ReadSound(m_files / "sox48.wav");
    ASSERT_LT(*std::max_element(f44.values.begin(), f44.values.end()), 0.99) << "nothing clips";
    ASSERT_EQ(f48.Frames(), s48.Frames());
    ASSERT_LE(std::abs(f48.Frames() - converted.Frames()), 1);

    double worst = 0.0;
    for (std::size_t i = 200; i + 200 < std::min(f48.values.size(), converted.values.size()); ++i)
        worst = std::max(worst, std::abs(f48.values[i] - converted.values[i]));
    EXPECT_LT(worst, 1e-3);

    const std::int64_t onset44 = FirstOnset(f44, 1e-3);
    const std::int64_t onset48 = FirstOnset(f48, 1e-3);
    ASSERT_GT(onset44, 0) << "the first note starts after the render's start";
    // Within a tenth of a millisecond: the converter's linear-phase filter rings a few frames ahead of
    // the onset; 44.1 kHz samples written as 48 kHz ones would put it 9 % late (hundreds of frames).
    EXPECT_NEAR(static_cast<double>(onset48), static_cast<double>(onset44) * 48000.0 / 44100.0, 4.8);

    std::size_t sounding = 0;
    std::size_t dithered = 0;
    for (std::size_t i = 0; i < f48.values.size(); ++i) {
        const double value = f48.values[i] * 32768.0;
        const double written = s48.values[i] * 32768.0;
        ASSERT_LE(std::abs(written - value), 1.5) << i;
        if (std::abs(value) < 8.0)
            continue;
        ++sounding;
        dithered += written != std::nearbyint(value);
    }
    ASSERT_GT(sounding, 10000u);
    EXPECT_GT(dithered, sounding / 10) << "the 16-bit samples are dithered, not merely rounded";
}

// The float file keeps the values past full scale that the 16-bit file clips.
TEST_F(RenderFormatTest, FloatKeepsWhatPassesFullScale)
{
    Export("float.wav", {{"--format", "float"}});
    const CSound sound = ReadSound(m_files / "float.wav");
    const auto loudest = std::max_element(sound.values.begin(), sound.values.end(),
                                          [](double a, double b) { return std::abs(a) < std::abs(b); });
    ASSERT_NE(loudest, sound.values.end());
    EXPECT_GT(std::abs(*loudest), 1.0);
}

// One file per drum row the pattern plays, named after the target and the
// row, all as long as the mix; in float they add up to the float mix.
TEST_F(RenderFormatTest, FloatStemsAddUpToTheMix)
{
    Export("Verse A.wav", {{"--format", "float"}});
    const CSound mix = ReadSound(m_files / "Verse A.wav");
    std::vector<std::string> written = Export("Verse A.wav", {{"--format", "float"}, {"--stems", ""}});
    std::set<std::string> rows;
    for (const CPattern::CNote& note : pattern.notes)
        rows.insert(m_files / ("Verse A - " + DrumRowName(note.note) + ".wav"));
    // The rows whose voices the voice limit cut before they sounded have no file.
    EXPECT_GE(written.size(), 4u);
    for (const std::string& path : written)
        EXPECT_TRUE(rows.contains(path)) << path;
    EXPECT_NE(std::find(written.begin(), written.end(), m_files / "Verse A - KICK.wav"), written.end());
    std::vector<double> sum(mix.values.size(), 0.0);
    for (const std::string& path : written) {
        SCOPED_TRACE(path);
        const CSound stem = ReadSound(path);
        ASSERT_EQ(stem.Frames(), mix.Frames());
        EXPECT_NE(std::count(stem.values.begin(), stem.values.end(), 0.0), static_cast<std::ptrdiff_t>(stem.values.size()));
        ExpectOutsideReadersAgree(path, stem.Frames());
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += stem.values[i];
    }
    double worst = 0.0;
    for (std::size_t i = 0; i < sum.size(); ++i)
        worst = std::max(worst, std::abs(sum[i] - mix.values[i]));
    EXPECT_LT(worst, 1e-6);
}

// A row whose notes make no sound gets no file; an item whose rows all are
// silent writes nothing and says why.
TEST_F(RenderFormatTest, ASilentRowGetsNoStem)
{
    pattern.notes.push_back({0, 24, 100, 127}); // a note no pad of the kit has
    const std::vector<std::string> written = Export("x.aiff", {{"--stems", ""}, {"--rate", "48000"}});
    EXPECT_FALSE(written.empty());
    EXPECT_FALSE(std::filesystem::exists(m_files / "x - NOTE 100.aiff"));
    for (const std::string& path : written) {
        const CSound stem = ReadSound(path);
        EXPECT_EQ(stem.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
        EXPECT_EQ(stem.rate, 48000);
    }
    pattern.notes = {{0, 24, 100, 127}};
    context.options = {{"--stems", ""}};
    std::vector<std::string> none;
    EXPECT_FALSE(ExportPatternToFile(verb, context, pattern, m_files / "y.wav", why, &none));
    EXPECT_EQ(why, "no drum row of the item makes a sound");
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_files.Path()), {}),
              static_cast<std::ptrdiff_t>(written.size()))
        << "nothing else, no temporary, is left";
}

// The header sizes and the 80-bit rate AIFF's COMM chunk holds.
TEST(RenderFileHeader, SaysTheRateFramesAndFormat)
{
    CRenderFormat format;
    format.aiff = true;
    format.rate = 48000;
    const std::string aiff = MakeRenderFileHeader(format, 2, 10);
    ASSERT_EQ(aiff.size(), format.GetHeaderSize());
    EXPECT_EQ(aiff.substr(0, 4) + aiff.substr(8, 4), "FORMAIFF");
    EXPECT_EQ(aiff.substr(28, 10), std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10));
    format.aiff = false;
    format.samples = ERenderSamples::kFloat;
    const std::string wave = MakeRenderFileHeader(format, 2, 10);
    ASSERT_EQ(wave.size(), format.GetHeaderSize());
    EXPECT_EQ(wave.substr(38, 4), "fact");
    EXPECT_TRUE(IsAiffFileName("a.AiF") && IsAiffFileName("b.aiff") && !IsAiffFileName("c.aiff.wav"));
    EXPECT_EQ(RenderOutputFrames(format, 44100), 48000);
    EXPECT_EQ(RenderOutputFrames(format, 1), 1);
    // Rounded to the nearest frame: 47,998.9 and 48,001.09.
    EXPECT_EQ(RenderOutputFrames(format, 44099), 47999);
    EXPECT_EQ(RenderOutputFrames(format, 44101), 48001);
}

}  // namespace
