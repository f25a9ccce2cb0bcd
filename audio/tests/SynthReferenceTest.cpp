/*
 * Renders a four-bar score through the generator and has an independent Python mixer judge the
 * result. The test builds its sounds from formulas, lists voice events and master level changes,
 * and lets CScorePlayer start them from the block hook while the stream is read. It then writes
 * the same sounds and events as text and the rendered values as raw data, and runs the script on
 * both. Score and player must describe the same thing, so both are made from the same vectors.
 */
#include "SynthFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace AudioTest;

struct CEvent
{
    std::int32_t frame;
    int mode;
    CRequest request;
};

struct CMaster
{
    std::int32_t frame;
    double level;
};

// Plays a score from the block hook, as the preview does.
class CScorePlayer : public CSynthesizeGenerator
{
public:
    // Keeps references to both vectors, so they must outlive the player.
    CScorePlayer(const std::vector<CEvent>& events, const std::vector<CMaster>& masters, CBufferedWaveSamples& cache)
        : CSynthesizeGenerator(OutputFormat(2), 16, cache), m_events(events), m_masters(masters)
    {
    }

    // The range is half open, so with blocks that follow one another an event belongs to exactly
    // one. PlayVoice gets no offset: the frame only selects the block. Within a block, events
    // start in list order and level changes come after them.
    void OnBlock(std::int32_t start, std::int32_t frames, std::int32_t) override
    {
        CModifier scope(*this);
        // A copy, because the score is const: PlayVoice gets a request of its own and the list
        // written out later is unchanged.
        for (CEvent event : m_events)
            if (event.frame >= start && event.frame < start + frames)
                scope.PlayVoice(event.request, event.mode);
        for (const CMaster& master : m_masters)
            if (master.frame >= start && master.frame < start + frames)
                scope.SetMasterLevel(master.level);
    }

private:
    const std::vector<CEvent>& m_events;
    const std::vector<CMaster>& m_masters;
};

// A sine of `cycle` frames that falls to 1/e after `decay` frames. A seed of 0 means no noise; any
// other seed mixes in 70 percent. The same seed gives the same sound in each run.
std::vector<double> Decaying(int frames, double cycle, double decay, unsigned noiseSeed)
{
    std::vector<double> values(static_cast<std::size_t>(frames));
    unsigned state = noiseSeed;
    for (int f = 0; f < frames; ++f) {
        double value = std::sin(f * 6.283185307179586 / cycle);
        if (noiseSeed != 0) {
            // Unsigned arithmetic wraps by definition, which this generator relies on.
            state = state * 1103515245u + 12345u;
            // The 16 bits taken give 0..65535, scaled to -1 up to just below 1, so the mix stays
            // within -1..1.
            value = 0.3 * value + 0.7 * ((state >> 8 & 0xFFFF) / 32768.0 - 1.0);
        }
        values[static_cast<std::size_t>(f)] = value * std::exp(-f / decay);
    }
    return values;
}

CRequest Note(const char* name, const char* wave, double gain, std::uint8_t pan)
{
    CRequest request = Request(name, wave, 12000.0);
    request.gain = gain;
    request.pan = pan;
    return request;
}

TEST(SynthReferenceTest, AFourBarRenderAgreesWithTheReferenceMixer)
{
    CSounds sounds;
    struct Sound
    {
        const char* name;
        std::vector<double> values;
        int channels;
    };
    std::vector<Sound> list = {
        {"kick", Decaying(9000, 180.0, 2500.0, 0), 1},
        {"snare", Decaying(6000, 90.0, 1800.0, 7), 1},
        {"hat", Decaying(1500, 12.0, 300.0, 99), 1},
        {"pad", Decaying(3000, 100.0, 1.0e9, 0), 1},
        {"wide", {}, 2},
        {"ride", Decaying(40000, 30.0, 15000.0, 3), 1},
    };
    // Index 4 is "wide", left empty in the list above, so the order of the list matters. Each pass
    // adds one frame, left then right: 4000 values for 2000 frames.
    for (int f = 0; f < 2000; ++f) {
        list[4].values.push_back(std::sin(f / 9.0) * std::exp(-f / 700.0));
        list[4].values.push_back(std::cos(f / 13.0) * std::exp(-f / 500.0));
    }
    for (const Sound& sound : list)
        sounds.Add(sound.name, sound.values, sound.channels);

    // 4 bars of 4/4 at 120 beats per minute, in sixteenths.
    const std::int32_t frames = 4 * 4 * 22050;
    std::vector<CEvent> events;
    for (int step = 0; step < 64; ++step) {
        // A sixteenth is 5512.5 frames. Multiplying first and cutting afterwards keeps the error
        // below one frame: step 1 is at 5512, step 2 at exactly 11025.
        const auto at = static_cast<std::int32_t>(step * 5512.5);
        // Off the beat the accent is 0.55, 0.60 or 0.65; step 2, for example, gives 0.65.
        const double accent = step % 4 == 0 ? 1.0 : 0.55 + 0.05 * (step % 3);
        if (step % 4 == 0)
            events.push_back({at, 1, Note("kick", "kick", accent, 64)});
        if (step % 8 == 4) {
            CRequest snare = Note("snare", "snare", 0.9, 50);
            snare.attackTime = 30;
            snare.decayTime = 400;
            snare.decayLevel = 0.6;
            snare.secondDecayTime = 2000;
            snare.sustainLevel = 0.0;
            snare.releaseLevel = 0.0;
            events.push_back({at, 1, snare});
        }
        // The hat is listed before the ride although its frame is 4 later. If both fall into one
        // block, the hat starts first, and the score file keeps that order.
        if (step % 2 == 0)
            events.push_back({at + 7, 0, Note("hat", "hat", accent * 0.7, static_cast<std::uint8_t>(20 + step))});
        // Layered under new names: they pile up until the limit cuts them.
        events.push_back({at + 3, 2, Note("ride", "ride", 0.3, static_cast<std::uint8_t>(step * 2))});
        if (step % 16 == 10)
            events.push_back({at, 2, Note("wide", "wide", 0.8, 64)});
        // The pad is looped from 1000 to 2900 within its 3000 frames and levels off at 0.4 instead
        // of 0, so it goes on sounding beneath the other voices.
        if (step % 32 == 0) {
            CRequest pad = Note("pad", "pad", 0.5, 100);
            pad.loopModeId = 1;
            pad.start = 100;
            pad.loopStart = 1000;
            pad.loopEnd = 2900;
            pad.attackTime = 3000;
            pad.decayTime = 5000;
            pad.decayLevel = 0.5;
            pad.secondDecayTime = 100;
            pad.sustainLevel = 0.4;
            pad.releaseTime = 8000;
            events.push_back({at, 1, pad});
        }
        if (step % 16 == 8) {
            // Plays the same wave as the pad but under another name, with another loop and an
            // envelope that ends at 0.
            CRequest swell = Note("swell", "pad", 0.6, 10);
            swell.loopModeId = 3;
            swell.start = 50;
            swell.loopStart = 400;
            swell.loopEnd = 1400;
            swell.attackTime = 2000;
            swell.decayTime = 3000;
            swell.decayLevel = 0.3;
            swell.secondDecayTime = 4000;
            swell.sustainLevel = 0.0;
            swell.releaseLevel = 0.0;
            events.push_back({at, 1, swell});
        }
    }
    // Halves the level from frame 220480, 20 frames before step 40 at 220500, and restores it 28
    // frames before step 56.
    const std::vector<CMaster> masters = {{40 * 5512, 0.5}, {56 * 5512, 1.0}};

    CScorePlayer player(events, masters, sounds.cache);
    {
        CSynthesizeGenerator::CModifier scope(player);
        // The limit is set before the stream exists, so it holds from the first block, and the
        // score file below states the same 8. A ride lasts 40000 frames, over seven steps, so
        // eight rides overlap and reach the limit by themselves.
        scope.SetVoiceLimit(8);
    }
    CSynthesizeGenerator::CSampleIterator stream(player);
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (std::int16_t& value : out) {
        value = stream.Get();
        stream.Next();
    }

    const std::filesystem::path folder = std::filesystem::path(ZTE_BINARY_DIR) / "audio-tests" / "reference-mixer";
    std::filesystem::create_directories(folder);
    const std::filesystem::path scorePath = folder / "score.txt";
    const std::filesystem::path outputPath = folder / "output.raw";
    {
        // The inner block closes both files before the script runs; otherwise buffered data might
        // not have been written yet.
        std::ofstream score(scorePath);
        char number[32];
        for (const Sound& sound : list) {
            score << "sound " << sound.name << ' ' << sound.channels << '\n';
            for (const double value : sound.values) {
                // 17 significant digits bring back exactly the same double, so the mixer works on
                // identical samples.
                std::snprintf(number, sizeof number, "%.17g ", value);
                score << number;
            }
            score << '\n';
        }
        for (const CEvent& e : events) {
            const CRequest& r = e.request;
            // Fields are told apart by spaces and position alone, so names must contain no spaces.
            score << "event " << e.frame << ' ' << e.mode << ' ' << r.name.View() << ' ' << r.waveName.View();
            for (const double value : {r.gain, static_cast<double>(r.pan), r.level}) {
                std::snprintf(number, sizeof number, " %.17g", value);
                score << number;
            }
            // loopStart is written before start here. The order is the file format, and a change
            // has to be made in the script as well.
            score << ' ' << r.loopModeId << ' ' << r.loopStart << ' ' << r.start << ' ' << r.loopEnd;
            // Written with the stream's default six digits, which is enough for short values such
            // as 0.6.
            score << ' ' << r.attackTime << ' ' << r.attackLevel << ' ' << r.decayTime << ' ' << r.decayLevel << ' '
                  << r.secondDecayTime << ' ' << r.sustainLevel << ' ' << r.releaseTime << ' ' << r.releaseLevel
                  << '\n';
        }
        for (const CMaster& master : masters)
            score << "master " << master.frame << ' ' << master.level << '\n';
        score << "limit 8\nframes " << frames << '\n';
        std::ofstream raw(outputPath, std::ios::binary);
        // Two bytes per value, in the machine's own byte order.
        raw.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
    }
    // The quotes keep paths with spaces together as single arguments.
    const std::string command = std::string("/usr/bin/python3 '") + ZTE_SOURCE_DIR +
                                "/audio/tests/reference/mixer.py' '" + scorePath.string() + "' '" +
                                outputPath.string() + "'";
    // The script's exit status is the verdict; a status other than 0 also results when it cannot
    // be run at all.
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
