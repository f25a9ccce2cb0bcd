#include "SynthFixture.h"

#include "audio/AudioThread.h"
#include "platform/fakes/HangCeiling.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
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

// A voice that loops until something stops it.
CRequest Looping(const std::string& name, const std::string& wave)
{
    CRequest request = Request(name, wave, 1000.0);
    request.loopModeId = 1;
    return request;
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

// A scope that hands over more changes than a chunk holds keeps handing
// over: all it asked for is applied, in order, and no block is silent; one
// that asks for the voices themselves takes them first.
TEST(SynthThreadsTest, AScopeBeyondAChunkKeepsHandingOverAndLosesNothing)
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
        for (std::uint32_t i = 0; i < 2 * CSynthesizeGenerator::kChangeChunkSize + 10; ++i) {
            CRequest request = Request("v" + std::to_string(i % 4), "bed", 1000.0);
            request.loopModeId = 1;
            scope.PlayVoice(request, i < 4 ? 1 : 0);
            if (i == 4)
                scope.RemoveVoice("v1");
        }
        EXPECT_TRUE(scope.IsHandingOver());
        EXPECT_EQ(generator.GetDeferredBlockCount(), 0);
        scope.GetVoiceStates(states);
        EXPECT_FALSE(scope.IsHandingOver());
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

// A change that needs a chunk the scope cannot allocate is not recorded: the
// scope's earlier changes arrive, nothing stands in for the lost one, and
// later scopes hand over as before.
TEST(SynthThreadsTest, AChangeWhoseChunkCannotBeAllocatedIsNotHandedOver)
{
    CSounds sounds;
    sounds.Add("bed", std::vector<double>(4096, 0.25));
    CSynthesizeGenerator generator(OutputFormat(2), 16, sounds.cache);
    ASSERT_EQ(Play(generator, Looping("bed", "bed")), 1);
    const CSynthesizeGenerator::CSampleIterator stream(generator);
    // The generator comes with two chunks: the change taking the last place
    // of the second needs a third.
    const std::uint32_t fit = 2 * CSynthesizeGenerator::kChangeChunkSize - 1;
    {
        CSynthesizeGenerator::CModifier scope(generator);
        ASSERT_TRUE(scope.IsHandingOver());
        for (std::uint32_t i = 0; i < fit; ++i)
            scope.SetMasterLevel(0.5);
        const ZteTest::CFailingAllocationsFromSize failing(4096);
        CRequest late = Request("late", "bed", 1000.0);
        EXPECT_THROW(scope.PlayVoice(late, 1), std::bad_alloc);
    }
    EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"bed"}));
    EXPECT_EQ(generator.GetAppliedChangeCount(), fit);
    for (const char* name : {"next", "last"}) {
        CSynthesizeGenerator::CModifier scope(generator);
        ASSERT_TRUE(scope.IsHandingOver());
        CRequest request = Request(name, "bed", 1000.0);
        EXPECT_EQ(scope.PlayVoice(request, 1), 1);
    }
    EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"bed", "next", "last"}));
    EXPECT_EQ(generator.GetAppliedChangeCount(), fit + 2);
}

// A scope opened inside another one of the same generator on the same thread
// goes the outer scope's way, whatever the stream did in between, so the
// changes of both arrive in the order they were made: a voice started and
// then removed never sounds on.
TEST(SynthThreadsTest, NestedScopesKeepTheOrderOfTheirChanges)
{
    enum class EOuter {
        kAsksForTheVoices, // while the stream renders
        kHandsOverThenTheStreamStops,
        kHoldsThenAStreamStarts,
    };
    struct CCase
    {
        const char* what;
        EOuter outer;
        bool innerPlays; // else the inner scope removes what the outer played
    };
    const CCase cases[] = {
        {"outer holds the voices, inner plays, outer removes", EOuter::kAsksForTheVoices, true},
        {"outer hands over and plays, the stream stops, inner removes", EOuter::kHandsOverThenTheStreamStops, false},
        {"outer holds, a stream starts, inner plays, outer removes", EOuter::kHoldsThenAStreamStarts, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSounds sounds;
        sounds.Add("bed", std::vector<double>(4096, 0.25));
        CSynthesizeGenerator generator(OutputFormat(2), 16, sounds.cache);
        ASSERT_EQ(Play(generator, Looping("bed", "bed")), 1);
        std::unique_ptr<CStreamThread> stream;
        const auto startStream = [&] {
            stream = std::make_unique<CStreamThread>(generator);
            ASSERT_TRUE(AwaitThreadEvent([&] { return stream->IsRunning(); }));
        };
        if (c.outer != EOuter::kHoldsThenAStreamStarts)
            startStream();
        {
            CSynthesizeGenerator::CModifier outer(generator);
            CRequest a = Request("a", "bed", 1000.0);
            a.loopModeId = 1;
            switch (c.outer) {
            case EOuter::kAsksForTheVoices: ASSERT_NE(outer.FindVoice("bed"), nullptr); break;
            case EOuter::kHandsOverThenTheStreamStops:
                ASSERT_TRUE(outer.IsHandingOver());
                outer.PlayVoice(a, 1);
                stream->Stop();
                break;
            case EOuter::kHoldsThenAStreamStarts:
                ASSERT_FALSE(outer.IsHandingOver());
                startStream();
                break;
            }
            {
                CSynthesizeGenerator::CModifier inner(generator);
                EXPECT_EQ(inner.IsHandingOver(), outer.IsHandingOver());
                if (c.innerPlays)
                    inner.PlayVoice(a, 1);
                else
                    inner.RemoveVoice("a");
            }
            if (c.innerPlays)
                outer.RemoveVoice("a");
        }
        if (c.outer == EOuter::kHandsOverThenTheStreamStops)
            startStream();
        // A scope asking for the voices applies what waits first.
        EXPECT_EQ(VoiceNames(generator), (std::vector<std::string>{"bed"}));
        stream->Stop();
    }
}

// Plays a preview note from the block hook in every block, as the preview's
// note routine does, and notes which chain voices each block starts with. It
// keeps the longest hook scope and the longest render, for the report only.
class CPreviewingGenerator : public CSynthesizeGenerator
{
public:
    CPreviewingGenerator(CSounds& sounds) : CSynthesizeGenerator(OutputFormat(2), 16, sounds.cache)
    {
        m_note = sounds.Add("note", std::vector<double>(48, 0.5));
        chains.reserve(1 << 16);
    }

    void OnBlock(std::int32_t, std::int32_t, std::int32_t) override
    {
        const auto start = std::chrono::steady_clock::now();
        int chainCount = -1;
        {
            CModifier scope(*this);
            CVoiceRequest request;
            request.name = kNoteNames[m_notes++ % 4];
            request.waveName = "note";
            request.wave = m_note;
            request.level = 1000.0;
            if (scope.PlayVoice(request, 1) == 0)
                failedNotes.fetch_add(1);
            if (scope.HoldsVoices()) {
                scope.GetVoiceStates(m_states);
                chainCount = 0;
                for (const auto& state : m_states)
                    if (state.first.rfind("chain-", 0) == 0)
                        chainCount = chainCount == 0 ? std::stoi(state.first.substr(6)) + 1 : -1;
            }
        }
        longestScope = std::max(longestScope, std::chrono::steady_clock::now() - start);
        chains.push_back(chainCount);
        blocks.fetch_add(1, std::memory_order_release);
    }

    void Render(double* block, std::int32_t frames, std::int32_t channels) override
    {
        const auto start = std::chrono::steady_clock::now();
        CSynthesizeGenerator::Render(block, frames, channels);
        longestRender = std::max(longestRender, std::chrono::steady_clock::now() - start);
    }

    static constexpr const char* kNoteNames[4] = {"kick", "snare", "hat", "tom"};
    std::atomic<std::int64_t> blocks{0};
    std::atomic<std::int64_t> failedNotes{0};
    // Per block: 0 without a chain voice, n for "chain-(n-1)" alone, -1 for
    // more than one. Read once the stream has stopped.
    std::vector<int> chains;
    std::chrono::steady_clock::duration longestScope{};
    std::chrono::steady_clock::duration longestRender{};

private:
    CBufferedWaveSamples::SamplePtr m_note;
    std::uint32_t m_notes = 0;
    std::vector<std::pair<std::string, CVoiceState>> m_states;
};

// One editing scope makes 1,000 changes and stays open for more than 200 ms
// of sound while the stream previews: the stream neither waits nor goes
// silent, no hook scope finds the voices held, and the changes arrive whole
// and in order. The longest calls are reported, not judged: a busy machine
// lengthens them without any waiting.
TEST(SynthThreadsTest, AThousandChangesInALongScopeNeitherStopNorSilenceThePreviews)
{
    CSounds sounds;
    sounds.Add("bed", std::vector<double>(4096, 0.25));
    CPreviewingGenerator generator(sounds);
    {
        CSynthesizeGenerator::CModifier scope(generator);
        CRequest chain = Request("chain-0", "bed", 1000.0);
        chain.loopModeId = 1;
        ASSERT_EQ(scope.PlayVoice(chain, 1), 1);
    }
    CStreamThread stream(generator);
    ASSERT_TRUE(AwaitThreadEvent([&] { return generator.blocks.load() > 0; }));
    std::int64_t firstBlockAfter = 0;
    {
        CSynthesizeGenerator::CModifier scope(generator);
        ASSERT_TRUE(scope.IsHandingOver());
        // Each step starts the next chain voice and removes the one before:
        // 1,000 changes in all.
        for (int step = 1; step <= 500; ++step) {
            CRequest chain = Request("chain-" + std::to_string(step), "bed", 1000.0);
            chain.loopModeId = 1;
            EXPECT_EQ(scope.PlayVoice(chain, 1), 1);
            scope.RemoveVoice("chain-" + std::to_string(step - 1));
        }
        ASSERT_TRUE(scope.IsHandingOver()) << "the scope took the voices";
        // 200 ms of sound are 8,820 frames: 552 blocks of 16.
        const std::int64_t before = generator.blocks.load(std::memory_order_acquire);
        ASSERT_TRUE(AwaitThreadEvent([&] { return generator.blocks.load() > before + 552; }));
        firstBlockAfter = generator.blocks.load(std::memory_order_acquire);
    }
    ASSERT_TRUE(AwaitThreadEvent([&] { return generator.GetAppliedChangeCount() == 1000; }));
    const std::int64_t applied = generator.blocks.load(std::memory_order_acquire);
    ASSERT_TRUE(AwaitThreadEvent([&] { return generator.blocks.load() > applied + 8; }));
    stream.Stop();

    EXPECT_EQ(stream.SilentBlocks(), 0);
    EXPECT_EQ(generator.GetDeferredBlockCount(), 0) << "a render found the voices held";
    EXPECT_EQ(generator.GetDeferredScopeCount(), 0) << "a hook scope found the voices held";
    EXPECT_EQ(generator.failedNotes.load(), 0);
    // Until the scope closed every block had the first chain voice; after it
    // was applied, only the last; never anything between.
    int wrong = 0;
    for (std::size_t b = 0; b < generator.chains.size(); ++b) {
        const int chain = generator.chains[b];
        const bool early = static_cast<std::int64_t>(b) < firstBlockAfter;
        const bool late = static_cast<std::int64_t>(b) >= applied;
        if ((early && chain != 1) || (late && chain != 501) || (chain != 1 && chain != 501))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    const auto micro = [](std::chrono::steady_clock::duration d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    };
    // A block of 16 frames lasts 363 microseconds of sound.
    std::cout << "longest render " << micro(generator.longestRender) << " us, longest hook scope "
              << micro(generator.longestScope) << " us, block budget 363 us\n";
    ::testing::Test::RecordProperty("longest_render_us", std::to_string(micro(generator.longestRender)));
    ::testing::Test::RecordProperty("longest_hook_scope_us", std::to_string(micro(generator.longestScope)));
}

// A handed-over play carries its sound: evicted from the cache before the
// next block, it still sounds, and the audio thread neither allocates nor
// frees while it makes, plays and ends the voice. The cache frees the sound
// later, on its own thread, once the voice and the change let go of it.
TEST(SynthThreadsTest, AHandedOverPlayKeepsItsSoundWhenTheCacheEvictsIt)
{
    CSounds sounds;
    const std::weak_ptr<CBufferedWaveSamples::CSample> sound = sounds.Add("hit", std::vector<double>(64, 0.5));
    CSynthesizeGenerator generator(OutputFormat(1), 16, sounds.cache);
    const CSynthesizeGenerator::CSampleIterator stream(generator);
    {
        CSynthesizeGenerator::CModifier scope(generator);
        ASSERT_TRUE(scope.IsHandingOver());
        CRequest hit = Request("hit", "hit", 1000.0);
        EXPECT_EQ(scope.PlayVoice(hit, 1), 1);
    }
    ASSERT_TRUE(sounds.cache.Remove("hit"));
    ASSERT_EQ(sounds.cache.Find("hit"), nullptr);
    // Any change of the cache frees what nothing holds: the change does.
    EXPECT_FALSE(sounds.cache.Remove("nothing"));
    ASSERT_FALSE(sound.expired());

    std::vector<double> played(160, -1.0);
    std::size_t allocations = 1;
    std::size_t frees = 1;
    std::thread audio([&] {
        const CAudioThread::CScope mark;
        const ZteTest::CAllocationCounter counter;
        for (double& value : played)
            value = generator.NextSample();
        allocations = counter.GetAllocations();
        frees = counter.GetFrees();
    });
    audio.join();
    EXPECT_EQ(std::count(played.begin(), played.begin() + 64, 500.0), 64);
    EXPECT_EQ(std::count(played.begin() + 64, played.end(), 0.0), 96) << "the voice ended";
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
    EXPECT_FALSE(sound.expired());
    {
        // The next scope lets go of the sounds of the changes applied.
        CSynthesizeGenerator::CModifier scope(generator);
        scope.SetMasterLevel(1.0);
    }
    EXPECT_FALSE(sounds.cache.Remove("nothing"));
    EXPECT_TRUE(sound.expired());
}

// The block hook plays a note in every block, as the preview's note routine
// does. While another thread holds the voices, it starts a looping voice,
// makes one-change scopes past the room it has for them, then removes the
// loop; once the voices are free, it plays one more loop.
class CHeldHookGenerator : public CSynthesizeGenerator
{
public:
    static constexpr std::int64_t kTicks = CSynthesizeGenerator::kDeferCapacity + 44;

    explicit CHeldHookGenerator(CSounds& sounds) : CSynthesizeGenerator(OutputFormat(2), 16, sounds.cache)
    {
        m_loop = sounds.Add("loop", std::vector<double>(4096, 0.25));
        m_tick = sounds.Add("tick", std::vector<double>(8, 0.5));
    }

    void OnBlock(std::int32_t, std::int32_t, std::int32_t) override
    {
        CModifier scope(*this);
        if (!scope.IsDeferring()) {
            heldBlocks.fetch_add(1, std::memory_order_release);
            if (holderHolds.load(std::memory_order_relaxed))
                tookFromHolder.fetch_add(1, std::memory_order_release);
            if (deferredSteps.load(std::memory_order_relaxed) > kTicks + 1 && !m_after) {
                CVoiceRequest after = Request("after", m_loop);
                m_after = scope.PlayVoice(after, 1) == 1;
            }
            return;
        }
        const std::int64_t step = deferredSteps.load(std::memory_order_relaxed);
        if (step == 0) {
            CVoiceRequest loop = Request("loop", m_loop);
            scope.PlayVoice(loop, 1);
        } else if (step <= kTicks) {
            CVoiceRequest tick = Request("tick", m_tick);
            tick.loopModeId = 0;
            scope.PlayVoice(tick, 1);
        } else if (step == kTicks + 1) {
            scope.RemoveVoice("loop");
        }
        deferredSteps.store(step + 1, std::memory_order_release);
    }

    // Hook scopes that found the voices held; the hook's own count.
    std::atomic<std::int64_t> deferredSteps{0};
    // Blocks whose hook scope held the voices.
    std::atomic<std::int64_t> heldBlocks{0};
    // Set by the test while another thread holds the voices; the hook scopes
    // that held them all the same.
    std::atomic<bool> holderHolds{false};
    std::atomic<std::int64_t> tookFromHolder{0};

private:
    static CVoiceRequest Request(const char* name, const CBufferedWaveSamples::SamplePtr& wave)
    {
        CVoiceRequest request;
        request.name = name;
        request.waveName = wave->GetName();
        request.wave = wave;
        request.level = 1000.0;
        request.loopModeId = 1;
        return request;
    }

    CBufferedWaveSamples::SamplePtr m_loop;
    CBufferedWaveSamples::SamplePtr m_tick;
    bool m_after = false;
};

// After a block in which the hook held the voices, another thread holds
// them while the block hook starts a loop, makes more changes than it has
// room for and removes the loop. The hook never waits for the holder (a hook
// that did would never get past the first step) nor takes the voices from it,
// the renders meanwhile are silent, what did not fit is counted, and once
// the voices are free the loop is silent, not left sounding by a lost
// removal; the next note sounds.
TEST(SynthThreadsTest, AHookThatLosesChangesWhileTheVoicesAreHeldLeavesNoVoiceSounding)
{
    CSounds sounds;
    CHeldHookGenerator generator(sounds);
    CStreamThread stream(generator);
    // A block that kept the voices must have let them go entirely.
    ASSERT_TRUE(AwaitThreadEvent([&] { return generator.heldBlocks.load(std::memory_order_acquire) > 0; }));
    const std::int64_t silentBefore = generator.GetDeferredBlockCount();
    {
        CSynthesizeGenerator::CModifier holder(generator);
        ASSERT_TRUE(holder.HoldsVoices());
        generator.holderHolds.store(true, std::memory_order_relaxed);
        const bool done = AwaitThreadEvent([&] {
            return generator.deferredSteps.load(std::memory_order_acquire) > CHeldHookGenerator::kTicks + 2 ||
                   generator.tookFromHolder.load(std::memory_order_acquire) > 0;
        });
        generator.holderHolds.store(false, std::memory_order_relaxed);
        ASSERT_TRUE(done) << "the hook waited for the holder";
    }
    ASSERT_EQ(generator.tookFromHolder.load(), 0) << "a hook scope held the voices another thread held";
    EXPECT_GT(generator.GetDeferredBlockCount(), silentBefore) << "no render was silenced by the hold";
    // Once the loop sounds on, this waits in vain; what sounds is told below.
    AwaitThreadEvent([&] { return VoiceNames(generator) == std::vector<std::string>{"after"}; });
    stream.Stop();
    EXPECT_EQ(VoiceNames(generator), std::vector<std::string>{"after"});
    // The loop, the ticks and the removal: those past the room are lost.
    const std::int64_t made = CHeldHookGenerator::kTicks + 2;
    EXPECT_EQ(generator.GetDroppedChangeCount(), made - CSynthesizeGenerator::kDeferCapacity);
    EXPECT_GE(generator.GetDeferredScopeCount(), made);
}

// The hook's scope keeps the voices it got for the rest of its block. The
// block's first hook starts a voice, and the block's first hook or render goes
// wrong as the case says; the blocks after it go well.
class CFaultyBlockGenerator : public CSynthesizeGenerator
{
public:
    enum class EFault { kHookThrows, kRenderLeavesOutTheBase, kRenderThrows };
    static constexpr std::int32_t kBlockFrames = 16;

    CFaultyBlockGenerator(CSounds& sounds, EFault fault)
        : CSynthesizeGenerator(OutputFormat(2), kBlockFrames, sounds.cache), m_fault(fault)
    {
        sounds.Add("a", std::vector<double>(3000, 0.5));
    }

    void OnBlock(std::int32_t, std::int32_t, std::int32_t) override
    {
        CModifier scope(*this);
        held = scope.HoldsVoices();
        if (!m_faulty)
            return;
        CRequest request = Request("hook", "a", 1000.0);
        scope.PlayVoice(request, 1);
        if (m_fault == EFault::kHookThrows) {
            m_faulty = false;
            throw std::runtime_error("hook failed");
        }
    }

    void Render(double* block, std::int32_t frames, std::int32_t channels) override
    {
        if (m_fault == EFault::kHookThrows || !std::exchange(m_faulty, false)) {
            CSynthesizeGenerator::Render(block, frames, channels);
        } else if (m_fault == EFault::kRenderThrows) {
            throw std::runtime_error("render failed");
        } else {
            std::fill(block, block + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0);
        }
    }

    bool held = false;

private:
    EFault m_fault;
    bool m_faulty = true;
};

// However a block's hook and render end, the voices the hook got are let go
// after the block: another thread can take them. A hook that throws still has
// its block rendered, as if it had returned: what it did before it threw
// sounds (the voice it started moves on by the block), though the exception
// leaves before the block's first value is handed out and the stream's next
// value starts a block of its own. A render that fails moves nothing on.
TEST(SynthThreadsTest, TheVoicesAreLetGoAfterABlockHoweverItsHookAndRenderEnd)
{
    using EFault = CFaultyBlockGenerator::EFault;
    struct CCase
    {
        const char* what;
        EFault fault;
        bool throws;
        std::int32_t moved;
    };
    const CCase cases[] = {
        {"the hook throws", EFault::kHookThrows, true, CFaultyBlockGenerator::kBlockFrames},
        {"the render does not call the base's", EFault::kRenderLeavesOutTheBase, false, 0},
        {"the render throws", EFault::kRenderThrows, true, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSounds sounds;
        CFaultyBlockGenerator generator(sounds, c.fault);
        if (c.throws)
            EXPECT_THROW(generator.NextSample(), std::runtime_error);
        else
            generator.NextSample();
        ASSERT_TRUE(generator.held);
        bool taken = false;
        std::vector<std::pair<std::string, CSynthesizeGenerator::CVoiceState>> states;
        std::thread other([&] {
            CSynthesizeGenerator::CModifier scope(generator);
            taken = scope.HoldsVoices();
            scope.GetVoiceStates(states);
        });
        {
            // Held for good, they keep the other thread waiting.
            const Platform::CHangCeiling ceiling("another thread taking the voices after the block");
            other.join();
        }
        EXPECT_TRUE(taken) << "the voices stayed held after the block";
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].second.position, c.moved) << "the block's render";
    }
}

} // namespace
