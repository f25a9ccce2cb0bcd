/*
 * Exercises a cache of named sample buffers, and the sine tones that register themselves in it.
 * The fixture tests each work on a private recording cache, filled through a helper that adds an
 * empty sample and then assigns data and a name to it. The tone tests go through the process-wide
 * instance instead, so each one removes its name before it ends. Several tests depend on the order
 * of calls, because a removed sample is only retired at first and is released by a later change of
 * the cache, once nobody else holds it.
 */
#include "audio/BufferedWaveSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using SamplePtr = CBufferedWaveSamples::SamplePtr;

// The last argument is the byte order, and the frame count is stored as given rather than worked
// out from the data.
SL::CSampleAttribute Mono(int frames)
{
    return SL::CSampleAttribute(SL::CBitDepth::FLOAT64, 44100.0, 1, frames, 1);
}

// Records which samples the cache takes out of use, in order.
class CRecordingCache : public CBufferedWaveSamples {
public:
    std::vector<std::string> deleted;

protected:
    void DeleteSample(SamplePtr sample) override
    {
        // The name is recorded before the base call, since the move leaves `sample` null.
        deleted.push_back(sample ? sample->GetName() : "(null)");
        CBufferedWaveSamples::DeleteSample(std::move(sample));
    }
};

class BufferedWaveSamplesTest : public ::testing::Test {
protected:
    // The sample is in the cache, still nameless, before Assign fills it. The vector goes along as
    // the last argument to keep the raw data pointer valid after this function returns.
    SamplePtr Add(const std::string& name, double value = 0.5, int frames = 4)
    {
        auto samples = std::make_shared<std::vector<double>>(static_cast<std::size_t>(frames), value);
        SamplePtr sample = cache.AddNew();
        sample->Assign(samples->data(), static_cast<std::uint32_t>(frames), Mono(frames), name, samples);
        return sample;
    }

    CRecordingCache cache;
};

TEST_F(BufferedWaveSamplesTest, ANewSampleIsEmpty)
{
    const SamplePtr sample = cache.AddNew();
    EXPECT_EQ(sample->GetName(), "");
    EXPECT_EQ(sample->GetData(), nullptr);
    EXPECT_EQ(sample->GetSampleCount(), 0u);
    EXPECT_EQ(sample->GetAttribute().GetByteOrder(), 1);
    EXPECT_EQ(sample->GetAttribute().GetSampleRate(), 0.0);
    EXPECT_EQ(sample->GetAttribute().GetChannelCount(), 0);
    EXPECT_EQ(sample->GetFrameCount(), 0);
    EXPECT_EQ(cache.GetCount(), 1u);
}

TEST_F(BufferedWaveSamplesTest, AssignRefersToTheCallersSamples)
{
    const double values[] = {0.1, -0.2, 0.3, -0.4, 0.5, -0.6};
    const SamplePtr sample = cache.AddNew();
    // No owner is passed here, so the array on the stack has to outlive every read through the
    // sample. Six values over two channels make the three frames declared.
    sample->Assign(values, 6, SL::CSampleAttribute(SL::CBitDepth::INTEGER16, 22050.0, 2, 3, 0), "pair");
    EXPECT_EQ(sample->GetData(), values);
    EXPECT_EQ(sample->GetSampleCount(), 6u);
    EXPECT_EQ(sample->GetFrameCount(), 3);
    EXPECT_EQ(sample->GetAttribute().GetChannelCount(), 2);
    EXPECT_EQ(sample->GetAttribute().GetByteOrder(), 0);
    EXPECT_EQ(sample->GetName(), "pair");
    EXPECT_EQ(cache.Find("pair"), sample);
}

TEST_F(BufferedWaveSamplesTest, FindIsExact)
{
    Add("kick");
    struct Case {
        const char* name;
        bool found;
    };
    // Different case, a trailing space, a prefix and an empty name must all miss.
    const Case cases[] = {{"kick", true}, {"Kick", false}, {"kick ", false}, {"kic", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(cache.Find(c.name) != nullptr, c.found) << "'" << c.name << "'";
}

// Equal names may coexist: each removal takes the earliest one left, which uncovers the next.
TEST_F(BufferedWaveSamplesTest, TheEarlierOfTwoEqualNamesIsFoundAndRemovedFirst)
{
    const SamplePtr first = Add("snare", 0.1);
    const SamplePtr second = Add("snare", 0.2);
    EXPECT_EQ(cache.Find("snare"), first);
    EXPECT_TRUE(cache.Remove("snare"));
    EXPECT_EQ(cache.Find("snare"), second);
    EXPECT_TRUE(cache.Remove("snare"));
    EXPECT_FALSE(cache.Remove("snare"));
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.deleted, (std::vector<std::string>{"snare", "snare"}));
}

TEST_F(BufferedWaveSamplesTest, RemoveAndClearKeepTheOrderOfTheRest)
{
    Add("a");
    Add("b");
    Add("c");
    Add("d");
    EXPECT_TRUE(cache.Remove("b"));
    // A removed sample gives up its name at once, so "b" comes back without a suffix.
    EXPECT_EQ(cache.MakeUniqueName("b"), "b");
    cache.Clear();
    EXPECT_EQ(cache.deleted, (std::vector<std::string>{"b", "a", "c", "d"}));
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.Find("a"), nullptr);
}

TEST_F(BufferedWaveSamplesTest, GetReturnsACachedNameWithoutReadingAFile)
{
    // No file exists at this path, so a non-null answer can only have come from the cache.
    const SamplePtr cached = Add("/no/such/file.wav");
    EXPECT_EQ(cache.Get("/no/such/file.wav", true), cached);
    EXPECT_EQ(cache.Get("/no/such/file.wav", false), cached);
    EXPECT_EQ(cache.GetCount(), 1u);
}

TEST_F(BufferedWaveSamplesTest, GetOfAnUnknownNameCachesNothing)
{
    EXPECT_EQ(cache.Get("/no/such/file.wav", false), nullptr);
    EXPECT_EQ(cache.Get("/no/such/file.wav", true), nullptr);
    EXPECT_EQ(cache.Get("", true), nullptr);
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(BufferedWaveSamplesTest, MakeUniqueNameCountsUpFromZero)
{
    EXPECT_EQ(cache.MakeUniqueName("hat"), "hat");
    Add("hat");
    EXPECT_EQ(cache.MakeUniqueName("hat"), "hat-000");
    Add("hat-000");
    EXPECT_EQ(cache.MakeUniqueName("hat"), "hat-001");
    // Added out of order on purpose: with 000, 001 and 002 all taken, the first free suffix is 003
    // whatever the order of insertion.
    Add("hat-002");
    Add("hat-001");
    EXPECT_EQ(cache.MakeUniqueName("hat"), "hat-003");
}

TEST_F(BufferedWaveSamplesTest, ARemovedSampleLivesWhileAVoiceHoldsIt)
{
    // Observes the sample's lifetime without extending it.
    std::weak_ptr<CBufferedWaveSamples::CSample> watch;
    {
        SamplePtr voice = cache.Get("crash", false);
        EXPECT_EQ(voice, nullptr);
        Add("crash", 0.75, 1000);
        voice = cache.Get("crash", false);
        watch = voice;
        EXPECT_TRUE(cache.Remove("crash"));
        EXPECT_EQ(cache.Find("crash"), nullptr);
        EXPECT_EQ(cache.GetRetiredCount(), 1u);
        // The voice still reads its samples (ASan would catch a freed array).
        double sum = 0.0;
        for (std::uint32_t i = 0; i < voice->GetSampleCount(); ++i)
            sum += voice->GetData()[i];
        EXPECT_DOUBLE_EQ(sum, 750.0);
        // Adding is a change that could release retired samples, but "crash" still has a holder
        // and must stay.
        Add("other");
        EXPECT_EQ(cache.GetRetiredCount(), 1u); // still held
    }
    // The voice has let go, but only the next change of the cache frees the
    // sample, on the thread that changes the cache.
    EXPECT_FALSE(watch.expired());
    // Retired samples are released before the newly removed one joins them: "crash" goes, "other"
    // takes its place, and the count stays at 1.
    cache.Remove("other");
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(cache.GetRetiredCount(), 1u); // "other", freed at the next change
    Add("third");
    EXPECT_EQ(cache.GetRetiredCount(), 0u);
}

TEST_F(BufferedWaveSamplesTest, AVoicePlaysOnWhileTheCacheChanges)
{
    Add("loop", 0.25, 4096);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    // The audio side: looks samples up without loading and plays them.
    std::thread audio([&] {
        while (!stop.load()) {
            // A null result is normal here, as the lookup may fall between the removal and the new
            // Add.
            if (const SamplePtr voice = cache.Get("loop", false)) {
                double sum = 0.0;
                for (std::uint32_t i = 0; i < voice->GetSampleCount(); ++i)
                    sum += voice->GetData()[i];
                // 4096 times 0.25 is exactly 1024 in binary floating point, so the exact
                // comparison is sound and counts only complete, intact passes.
                if (sum == 1024.0)
                    ++reads;
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        cache.Remove("loop");
        Add("loop", 0.25, 4096);
        Add("noise", 0.1, 64);
        cache.Remove("noise");
    }
    // The last round left "loop" in the cache, so the reader can still reach ten passes even if it
    // got none during the changes.
    while (reads.load() < 10)
        std::this_thread::yield();
    stop = true;
    // The thread uses locals by reference, so it must be joined before they go out of scope.
    audio.join();
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST(SineTone, FillsTheCacheWithOneSecondOfSamples)
{
    const auto tone = CSineTone::Create("test.sine440", 440.0, 1.0, 0.5);
    ASSERT_NE(tone, nullptr);
    const auto sample = CBufferedWaveSamples::GetInstance().Find("test.sine440");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetSampleCount(), 44100u);
    // The cache refers to the tone's own array instead of a copy.
    EXPECT_EQ(sample->GetData(), tone->GetSamples().data());
    EXPECT_EQ(sample->GetAttribute().GetBitDepth(), SL::CBitDepth::INTEGER16);
    EXPECT_EQ(sample->GetAttribute().GetSampleRate(), 44100.0);
    EXPECT_EQ(sample->GetAttribute().GetChannelCount(), 1);
    EXPECT_EQ(sample->GetFrameCount(), 0);
    EXPECT_EQ(tone->GetSamples()[0], 0.0);
    // A quarter period (25.06 frames) in: near the crest, half of full scale.
    EXPECT_NEAR(tone->GetSamples()[25], 16383.5, 5.0);
    EXPECT_GT(tone->GetLastCycleStart(), 44000);
    EXPECT_GT(tone->GetFirstThreeQuarterPoint(), 0);
    // One period is 44100 / 440, about 100.2 frames, so the point must lie within the first cycle.
    EXPECT_LT(tone->GetFirstThreeQuarterPoint(), 100);

    // A name already in the cache is refused, even for a different frequency.
    EXPECT_EQ(CSineTone::Create("test.sine440", 220.0, 1.0, 0.5), nullptr);
    CBufferedWaveSamples::GetInstance().Remove("test.sine440");
}

TEST(SineTone, ShortTonesHaveNoSamples)
{
    // 0.00001 s at 44100 Hz is 0.44 of a frame, which leaves no whole sample, yet the tone is
    // still created and cached under its name.
    const auto tone = CSineTone::Create("test.sine.short", 440.0, 0.00001, 1.0);
    ASSERT_NE(tone, nullptr);
    EXPECT_TRUE(tone->GetSamples().empty());
    const auto sample = CBufferedWaveSamples::GetInstance().Find("test.sine.short");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetSampleCount(), 0u);
    CBufferedWaveSamples::GetInstance().Remove("test.sine.short");
}

TEST(SineTone, TheCachedSampleOutlivesTheToneObject)
{
    // Declared outside the block so that it is still held after the tone is destroyed.
    std::shared_ptr<CBufferedWaveSamples::CSample> sample;
    {
        const auto tone = CSineTone::Create("test.sine.kept", 1000.0, 0.01, 1.0);
        ASSERT_NE(tone, nullptr);
        sample = CBufferedWaveSamples::GetInstance().Find("test.sine.kept");
    }
    ASSERT_EQ(sample->GetSampleCount(), 441u);
    double peak = 0.0;
    for (std::uint32_t i = 0; i < sample->GetSampleCount(); ++i)
        peak = std::max(peak, sample->GetData()[i]);
    // A quarter period is 11.025 frames, so sample 11 falls almost exactly on the crest at full
    // scale.
    EXPECT_NEAR(peak, 32767.0, 1.0);
    CBufferedWaveSamples::GetInstance().Remove("test.sine.kept");
}

} // namespace
