/*
 * Checks that rendering does not touch the heap, even while voices are started, replaced and
 * removed from inside the block hook. A worker thread reads one second of stereo from the
 * generator under an allocation counter, and each block drives OnBlock, which picks its action
 * from a running block number. The counts and tallies are checked after the thread has been
 * joined.
 */
#include "tools/testsupport/AllocationCounter.h"
#include "SynthFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AudioTest;

// Starts voices from the block hook, as the preview does on the audio
// thread: every mode, the voice limit, replaced voices fading, cut voices and
// sounds that end.
class CBusyGenerator : public CSynthesizeGenerator
{
public:
    using CSynthesizeGenerator::CSynthesizeGenerator;

    void OnBlock(std::int32_t, std::int32_t, std::int32_t) override
    {
        static const char* const kNames[] = {"kick", "snare", "hat", "presetWave.hiq.wav            /"};
        static const char* const kWaves[] = {"long", "short", "looped", "long"};
        // The sound repeats every 4 blocks and the mode every 3, so each pairing of the two comes
        // up once in 12 blocks.
        const int i = m_block % 4;
        // Built from the texts directly: a std::string of this length would
        // allocate in the test itself.
        CRequest request;
        request.name = kNames[i];
        request.waveName = kWaves[i];
        request.level = 20000.0;
        // Wraps at 256 and so sweeps the whole range: block 20 gives 260, stored as 4.
        request.pan = static_cast<std::uint8_t>(m_block * 13);
        // The loop from 10 to 40 lies inside the 64 frames of this sound.
        if (i == 2) {
            request.loopModeId = 3;
            request.start = 5;
            request.loopStart = 10;
            request.loopEnd = 40;
            request.attackTime = 20;
            request.decayTime = 30;
            request.decayLevel = 0.5;
            request.secondDecayTime = 40;
            request.sustainLevel = 0.0;
            request.releaseLevel = 0.0;
        }
        CModifier scope(*this);
        if (m_block == 0)
            scope.SetVoiceLimit(8);
        // Hits blocks 3, 10, 17, 24 and so on, which are odd and even in turn, so the level
        // switches between 1.0 and 0.25.
        if (m_block % 7 == 3)
            scope.SetMasterLevel(m_block % 2 == 0 ? 0.25 : 1.0);
        if (m_block % 11 == 5)
            scope.RemoveVoice("snare");
        // PlayVoice's result serves as the index and must stay within 0..2.
        results[scope.PlayVoice(request, m_block % 3)]++;
        ++m_block;
    }

    int results[3] = {};

private:
    int m_block = 0;
};

TEST(SynthRealTimeTest, TheRenderingThreadNeitherAllocatesNorFrees)
{
    CSounds sounds;
    sounds.Add("long", std::vector<double>(3000, 0.5));
    sounds.Add("short", std::vector<double>(10, 0.5));
    sounds.Add("looped", std::vector<double>(64, 0.5));
    CBusyGenerator generator(OutputFormat(2), 16, sounds.cache);
    // Starts at 1, so the test fails unless the thread really stores its counts.
    std::size_t allocations = 1;
    std::size_t frees = 1;
    std::vector<std::int16_t> out(2 * 44100);
    std::thread renderer([&] {
        CSynthesizeGenerator::CSampleIterator stream(generator);
        // Created after the stream and the output buffer, so their own allocations are not
        // counted.
        ZteTest::CAllocationCounter hook;
        for (std::int16_t& value : out) {
            value = stream.Get();
            stream.Next();
        }
        // Still under the counter: going back to the start must not use the heap either.
        stream.SetLocation(0);
        allocations = hook.GetAllocations();
        frees = hook.GetFrees();
    });
    renderer.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    // The run went through every path it is meant to.
    EXPECT_GT(generator.results[1], 100);
    // Together the two checks need at least 202 blocks within the run.
    EXPECT_GT(generator.results[2], 100);
    std::vector<std::pair<std::string, CSynthesizeGenerator::CVoiceState>> states;
    CSynthesizeGenerator::CModifier scope(generator);
    scope.GetVoiceStates(states);
    // Leaves room for four entries beyond the limit of 8.
    EXPECT_LE(states.size(), 12u);
}

} // namespace
