#include "SynthFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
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

// Waits for something the other thread does. The ceiling is far beyond any
// healthy run, loaded machine or sanitizer included: reaching it means the
// thing never happened.
bool AwaitThreadEvent(const std::function<bool()>& happened)
{
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!happened()) {
        if (std::chrono::steady_clock::now() > ceiling)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Notes, block by block on the audio thread, which voices each block starts
// with: its hook is where the preview starts voices, and the changes handed
// over before the block are applied by then.
class CBlockWatchingGenerator : public CSynthesizeGenerator
{
public:
    using CSynthesizeGenerator::CSynthesizeGenerator;

    void OnBlock(std::int32_t, std::int32_t, std::int32_t) override
    {
        std::vector<std::pair<std::string, CVoiceState>> states;
        {
            CModifier scope(*this);
            scope.GetVoiceStates(states);
        }
        std::vector<std::string> names;
        for (const auto& state : states)
            names.push_back(state.first);
        std::lock_guard<std::mutex> lock(mutex);
        blocks.push_back(std::move(names));
    }

    std::size_t BlockCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return blocks.size();
    }

    std::mutex mutex;
    std::vector<std::vector<std::string>> blocks;
};

// A stream on its own thread, pulling the generator like the stream callback
// until told to stop; it counts the blocks that came out all zero.
class CStreamThread
{
public:
    explicit CStreamThread(CSynthesizeGenerator& generator)
        : m_thread([this, &generator] {
              CSynthesizeGenerator::CSampleIterator stream(generator);
              m_running = true;
              const std::size_t values = 16 * static_cast<std::size_t>(generator.GetChannelCount());
              while (!m_done.load()) {
                  bool silent = true;
                  for (std::size_t i = 0; i < values; ++i) {
                      silent = silent && stream.Get() == 0;
                      stream.Next();
                  }
                  if (silent)
                      m_silentBlocks.fetch_add(1);
              }
          })
    {
    }
    ~CStreamThread() { Stop(); }
    CStreamThread(const CStreamThread&) = delete;
    CStreamThread& operator=(const CStreamThread&) = delete;

    void Stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool IsRunning() const { return m_running.load(); }
    std::int64_t SilentBlocks() const { return m_silentBlocks.load(); }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_running{false};
    std::atomic<std::int64_t> m_silentBlocks{0};
    std::thread m_thread;
};

// Under a bed of sound that never ends, the editing thread hits pads (each a
// short sound of its own name) and, in single scopes, swaps a chain voice for
// the next one, while a stream renders. Every hit sounds; every block has
// exactly one chain voice and its number never falls (scopes are applied
// whole and in order); no block is silent; and a scope held open for a long
// time neither stops the blocks nor is seen before it closes.
TEST(SynthThreadsTest, HandedOverChangesArriveWholeInOrderAndNeverSilenceTheStream)
{
    CSounds sounds;
    sounds.Add("bed", std::vector<double>(4096, 0.25));
    sounds.Add("hit", std::vector<double>(96, 0.5));
    CBlockWatchingGenerator generator(OutputFormat(2), 16, sounds.cache);
    {
        CSynthesizeGenerator::CModifier scope(generator);
        CRequest bed = Request("bed", "bed", 1000.0);
        bed.loopModeId = 1;
        ASSERT_EQ(scope.PlayVoice(bed, 1), 1);
        CRequest chain = Request("chain-0", "bed", 1000.0);
        chain.loopModeId = 1;
        ASSERT_EQ(scope.PlayVoice(chain, 1), 1);
    }
    CStreamThread stream(generator);
    ASSERT_TRUE(AwaitThreadEvent([&] { return stream.IsRunning() && generator.BlockCount() > 0; }));

    constexpr int kSteps = 240;
    std::uint32_t handedOver = 0;
    for (int step = 1; step <= kSteps; ++step) {
        {
            CSynthesizeGenerator::CModifier scope(generator);
            ASSERT_TRUE(scope.IsHandingOver());
            CRequest hit = Request("hit-" + std::to_string(step), "hit", 1000.0);
            EXPECT_EQ(scope.PlayVoice(hit, 1), 1);
            scope.SetMasterLevel(step % 2 ? 0.5 : 1.0);
            handedOver += 2;
        }
        {
            CSynthesizeGenerator::CModifier scope(generator);
            CRequest chain = Request("chain-" + std::to_string(step), "bed", 1000.0);
            chain.loopModeId = 1;
            scope.RemoveVoice("chain-" + std::to_string(step - 1));
            scope.PlayVoice(chain, 1);
            handedOver += 2;
            if (step == kSteps / 2) {
                // Held open while the stream goes on for many blocks; the
                // chain step it holds is not applied meanwhile.
                const std::size_t before = generator.BlockCount();
                ASSERT_TRUE(AwaitThreadEvent([&] { return generator.BlockCount() > before + 200; }));
                const std::string previous = "chain-" + std::to_string(step - 1);
                std::lock_guard<std::mutex> lock(generator.mutex);
                const std::vector<std::string>& last = generator.blocks.back();
                EXPECT_NE(std::find(last.begin(), last.end(), previous), last.end());
            }
        }
        // Hits are short; waiting now and then keeps them within the pool.
        if (step % 8 == 0) {
            ASSERT_TRUE(AwaitThreadEvent([&] { return generator.GetAppliedChangeCount() == handedOver; }));
        }
    }
    ASSERT_TRUE(AwaitThreadEvent([&] { return generator.GetAppliedChangeCount() == handedOver; }));
    const std::size_t applied = generator.BlockCount();
    ASSERT_TRUE(AwaitThreadEvent([&] { return generator.BlockCount() > applied + 8; }));
    stream.Stop();

    EXPECT_EQ(stream.SilentBlocks(), 0);
    EXPECT_EQ(generator.GetDeferredBlockCount(), 0);
    std::set<std::string> heard;
    int lastChain = 0;
    int badBlocks = 0;
    for (const std::vector<std::string>& names : generator.blocks) {
        int chains = 0;
        for (const std::string& name : names) {
            heard.insert(name);
            if (name.rfind("chain-", 0) == 0) {
                const int number = std::stoi(name.substr(6));
                ++chains;
                if (number < lastChain)
                    ++badBlocks;
                lastChain = number;
            }
        }
        if (chains != 1 || std::count(names.begin(), names.end(), "bed") != 1)
            ++badBlocks;
    }
    EXPECT_EQ(badBlocks, 0);
    EXPECT_EQ(lastChain, kSteps);
    for (int step = 1; step <= kSteps; ++step)
        EXPECT_TRUE(heard.count("hit-" + std::to_string(step))) << step;
}

// A scope that hands over more changes than wait at once, or asks for the
// voices themselves, takes the voices: all it asked for is applied, in order.
TEST(SynthThreadsTest, AScopeBeyondTheQueueTakesTheVoicesAndLosesNothing)
{
    CSounds sounds;
    sounds.Add("bed", std::vector<double>(4096, 0.25));
    CSynthesizeGenerator generator(OutputFormat(2), 16, sounds.cache);
    CStreamThread stream(generator);
    ASSERT_TRUE(AwaitThreadEvent([&] { return stream.IsRunning(); }));
    std::vector<std::pair<std::string, CSynthesizeGenerator::CVoiceState>> states;
    {
        CSynthesizeGenerator::CModifier scope(generator);
        ASSERT_TRUE(scope.IsHandingOver());
        for (std::uint32_t i = 0; i < CSynthesizeGenerator::kChangeCapacity + 10; ++i) {
            CRequest request = Request("v" + std::to_string(i % 4), "bed", 1000.0);
            request.loopModeId = 1;
            scope.PlayVoice(request, i < 4 ? 1 : 0);
            if (i == 4)
                scope.RemoveVoice("v1");
        }
        EXPECT_FALSE(scope.IsHandingOver());
        scope.GetVoiceStates(states);
    }
    std::vector<std::string> names;
    for (const auto& state : states)
        names.push_back(state.first);
    EXPECT_EQ(names, (std::vector<std::string>{"v0", "v2", "v3", "v1"}));
    {
        CSynthesizeGenerator::CModifier scope(generator);
        scope.ClearVoices();
        EXPECT_EQ(scope.FindVoice("v0"), nullptr) << "what the scope asked for before comes first";
    }
    stream.Stop();
}

} // namespace
