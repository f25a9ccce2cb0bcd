#include "SynthFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AudioTest;

// The audio thread renders while the user-interface thread starts, removes
// and clears voices, moves the master level, resets the play position and
// replaces the sounds the voices play. Meant for the ThreadSanitizer build as
// much as for this one.
TEST(SynthThreadsTest, VoicesChangeWhileTheAudioThreadRenders)
{
    CSounds sounds;
    sounds.Add("a", std::vector<double>(3000, 0.5));
    sounds.Add("b", std::vector<double>(700, -0.25));
    CSynthesizeGenerator generator(OutputFormat(2), 16, sounds.cache);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> heard{0};
    std::thread audio([&] {
        CSynthesizeGenerator::CSampleIterator stream(generator);
        while (!done.load()) {
            if (stream.Get() != 0)
                heard.fetch_add(1);
            stream.Next();
        }
    });
    std::vector<std::pair<std::string, CSynthesizeGenerator::CVoiceState>> states;
    for (int round = 0; round < 400; ++round) {
        {
            CSynthesizeGenerator::CModifier scope(generator);
            CRequest request = Request(round % 2 ? "x" : "y", round % 3 ? "a" : "b", 1000.0);
            scope.PlayVoice(request, round % 3);
            if (round % 5 == 0)
                scope.RemoveVoice("y");
            if (round % 17 == 0)
                scope.ClearVoices();
            scope.SetMasterLevel(round % 2 ? 0.5 : 1.0);
            scope.GetVoiceStates(states);
        }
        if (round % 10 == 0) {
            // The voices keep what they play; the cache lets go of it.
            sounds.cache.Remove("a");
            sounds.Add("a", std::vector<double>(3000, 0.5));
            generator.SetSampleCounter(0);
        }
        std::this_thread::yield();
    }
    // On a loaded machine the audio thread may not have run at all yet: give it
    // one voice that nothing takes away and wait until it has been heard.
    {
        CSynthesizeGenerator::CModifier scope(generator);
        CRequest request = Request("z", "a", 1000.0);
        scope.PlayVoice(request, 1);
        scope.SetMasterLevel(1.0);
    }
    while (heard.load() == 0)
        std::this_thread::yield();
    done = true;
    audio.join();
    EXPECT_GT(heard.load(), 0);
}

} // namespace
