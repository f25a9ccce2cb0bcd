/*
 * Checks the player from its device handling up to whole previews. Most tests use a fake device:
 * the player hands it a source, the test pulls frames from that source, and positions, result
 * codes, samples and allocations are compared with numbers worked out by hand. The last tests go
 * through PortAudio's ALSA device into a file and wait for sound there. The note routine and the
 * sound cache are shared by the process, so tests that fill them also clear them.
 */
#include "audio/PaAudioDeviceFacade.h"
#include "audio/Player.h"
#include "audio/Previewers.h"
#include "tools/testsupport/AllocationCounter.h"
#include "audio/tests/AlsaFileSink.h"
#include "audio/tests/PlayerFixture.h"
#include "audio/tests/PreviewFixture.h"
#include "platform/fakes/EnvironmentScope.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace PlayerTest;

// A mono 16-bit source: sample i is i + 1.
class CMonoRamp : public SL::ITypedInputSampleIterator<SL::INTEGER16> {
public:
    // Values start at 1, so within the counts used here no sample is zero and the ramp can be told
    // from silence. Past 32767 the value wraps to negative.
    explicit CMonoRamp(int count) : m_count(count), m_attribute(SL::CBitDepth::INTEGER16, 22050.0, 1, count, 1) {}
    bool HasNext() const override { return m_at < m_count; }
    void Next() override { ++m_at; }
    std::int16_t Get() const override { return static_cast<std::int16_t>(m_at + 1); }
    const SL::CSampleAttribute& GetSampleAttribute() const override { return m_attribute; }
    void SetLocation(std::int32_t location) override { m_at = location; }
    std::int32_t GetLocation() const override { return m_at; }

private:
    int m_count;
    int m_at = 0;
    SL::CSampleAttribute m_attribute;
};

// The test never hands this to the player and still expects codes, so creating it is enough to be
// told. Codes sent before it exists, such as while the fixture's player is built, are not in the
// list.
class CRecordingPlayerListener : public APlayer::IListener {
public:
    void OnPlayerEvent(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Three mono samples come out as six values, while the rate stays 22050: the decorator widens the
// frame and does not resample.
TEST(StereoDecorator, EachMonoSampleGoesToBothChannels)
{
    SL::CSampleIteratorStereoDecorator stereo(boost::make_shared<CMonoRamp>(3));
    std::vector<std::int16_t> values;
    for (; stereo.HasNext(); stereo.Next())
        values.push_back(stereo.Get());
    EXPECT_EQ(values, (std::vector<std::int16_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(stereo.GetSampleAttribute().GetChannelCount(), 2);
    EXPECT_EQ(stereo.GetSampleAttribute().GetSampleRate(), 22050.0);
    // A device frame takes one inner sample: positions run at the source's pace.
    EXPECT_EQ(stereo.ToSourceSampleCount(1000), 1000);
}

// The facade is declared before the player because the player is built from it. Device() is the
// last device made, so a reference taken from it dangles once the player selects another one.
class PlayerWithFakeDevice : public ::testing::Test {
protected:
    CFakeOutDevice& Device() { return *facade->last; }

    std::shared_ptr<CFakeFacade> facade = std::make_shared<CFakeFacade>();
    CPlayerWin player{facade};
};

// The fake refuses to play while it holds a source, so the second Play can succeed only if the
// player stops the device first. That stop shows up as the 1 between the two 0 codes.
TEST_F(PlayerWithFakeDevice, PlayStopsWhatPlaysAndWidensMonoSources)
{
    EXPECT_EQ(player.GetDeviceName(), "speakers");
    CRecordingPlayerListener listener;
    auto mono = boost::make_shared<CMonoRamp>(10);
    mono->SetLocation(5);
    ASSERT_TRUE(player.Play(mono));
    EXPECT_EQ(mono->GetLocation(), 0) << "rewound";
    ASSERT_TRUE(Device().source);
    EXPECT_EQ(Device().source->GetSampleAttribute().GetChannelCount(), 2);
    ASSERT_TRUE(player.Play(boost::make_shared<CMonoRamp>(10)));
    EXPECT_EQ(listener.codes, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(player.Stop());
    // Stopping with nothing playing still succeeds and still sends a 1, which is why the list ends
    // in two of them.
    EXPECT_TRUE(player.Stop()) << "nothing plays";
    EXPECT_EQ(listener.codes, (std::vector<int>{0, 1, 0, 1, 1}));
    EXPECT_FALSE(player.Play(nullptr));
}

// The player remembers the device's count at the last reset and reports the difference: started at
// 100 and read at 150, it gives 50.
TEST(PlayerPosition, ASourcesPositionCountsFromTheDevicesAtTheLastReset)
{
    auto facade = std::make_shared<CFakeFacade>();
    APlayer player(facade);
    player.SelectDefaultDevice();
    CFakeOutDevice& device = *facade->last;
    device.position = 100;
    ASSERT_TRUE(player.Play(boost::make_shared<CMonoRamp>(10)));
    device.position = 150;
    EXPECT_EQ(player.GetPosition(), 50);
    device.position = 20;
    player.ResetPosition();
    device.position = 10; // the device counter started again
    // The difference 10 - 20 is negative, so 0x7fffffff is added to it, as for a counter that
    // wrapped around.
    EXPECT_EQ(player.GetPosition(), 0x7fffffff - 10);
    // This moves the remembered count from 20 to 0, so the device's 10 now reads as 10 with no
    // wrap.
    player.AddPosition(-20);
    EXPECT_EQ(player.GetPosition(), 10);
}

// For the generator the base is a frame count of its own. The reset puts the base at 100; after 7
// more frames the count is 107, and adding 3 makes the base 103, hence 4. Adding -6 makes it 97,
// hence 10.
TEST_F(PlayerWithFakeDevice, TheGeneratorsPositionIsItsOwnCountOfFramesHandedOut)
{
    ASSERT_TRUE(player.PlayGenerator(nullptr));
    Device().position = 5000;
    Device().Pull(100);
    EXPECT_EQ(player.GetPosition(), 100) << "frames pulled, whatever the device counts";
    player.ResetPosition();
    EXPECT_EQ(player.GetPosition(), 0);
    Device().Pull(7);
    // Frames added go to where the position counts from: it goes back.
    player.AddPosition(3);
    EXPECT_EQ(player.GetPosition(), 4);
    player.AddPosition(-6);
    EXPECT_EQ(player.GetPosition(), 10);
    Device().Pull(16);
    EXPECT_EQ(player.GetPosition(), 26);
}

// If the device still held the generator as its source while going away, the Pull in onDestroy
// would render from a player that is being destroyed. With the stream stopped first, the source is
// empty and that Pull does nothing.
TEST(PlayerEnd, APlayerGoingWhileItsGeneratorPlaysStopsTheStreamFirst)
{
    auto facade = std::make_shared<CFakeFacade>();
    auto player = std::make_unique<CPlayerWin>(facade);
    ASSERT_TRUE(player->PlayGenerator(nullptr));
    bool sourceLeft = false;
    facade->last->onDestroy = [&sourceLeft](CFakeOutDevice& device) {
        sourceLeft = device.source != nullptr;
        // What a stream still running would pull as its device ends.
        device.Pull(32);
    };
    player.reset();
    EXPECT_FALSE(sourceLeft);
    EXPECT_EQ(facade->live, 0);
}

TEST_F(PlayerWithFakeDevice, SelectingTheCurrentDeviceDoesNothing)
{
    const int created = facade->created;
    player.SelectDevice("speakers");
    EXPECT_EQ(facade->created, created);
    player.SelectDevice("headphones");
    EXPECT_EQ(player.GetDeviceName(), "headphones");
    EXPECT_EQ(player.GetOutputDevice()->GetName(), "headphones");
    // The facade notes its live count before it makes a device, so 1 means the old device still
    // existed at that moment.
    EXPECT_EQ(facade->liveAtLastCreation, 1) << "the new device is made before the old one goes";
    EXPECT_EQ(facade->live, 1);
}

TEST_F(PlayerWithFakeDevice, PlayGeneratorResultCodes)
{
    int code = -1;
    EXPECT_TRUE(player.PlayGenerator(&code));
    EXPECT_EQ(code, 0);
    Device().position = 500;
    EXPECT_TRUE(player.PlayGenerator(&code)) << "again: stops and starts a new stream";
    EXPECT_EQ(Device().stops, 1);
    // The device still counts 500 here, so a zero shows that the new start reset the generator's
    // own count.
    EXPECT_EQ(player.GetPosition(), 0);

    // Emptying the device directly leaves playResult as the one reason for the refusal, so the
    // code tells a device that will not start from one that rejects the format.
    Device().Stop();
    Device().playResult = false;
    EXPECT_FALSE(player.PlayGenerator(&code));
    EXPECT_EQ(code, 1) << "the device takes the format but does not play";

    // The fake facade makes a device for an unknown name too, but one that supports no format, and
    // that gives 3.
    player.SelectDevice("no such device");
    EXPECT_FALSE(player.PlayGenerator(&code));
    EXPECT_EQ(code, 3);
    // The result pointer is optional on the failing path as well.
    EXPECT_FALSE(player.PlayGenerator(nullptr));
}

// The player's source pulled like the stream callback drives the previews.
class PlayerPreview : public PlayerWithFakeDevice {
protected:
    void SetUp() override
    {
        // The routine is static and outlives the fixture, so TearDown clears it; otherwise later
        // tests would play through PlayClick. Once PlayGenerator has given the device its source,
        // a Pull renders the preview on the calling thread.
        CPreview::SetNoteRoutine(&PlayClick);
        preview.SetDrumKit(PreviewTest::MakeKit());
        ASSERT_TRUE(player.PlayGenerator(nullptr));
    }
    void TearDown() override { CPreview::SetNoteRoutine(nullptr); }

    // The name must match the wave name PlayClick requests.
    CCachedSound click{"preview-click", 3000};
    CPreview preview{&player};
};

TEST_F(PlayerPreview, NoteAtTickOneSoundsFromItsBlock)
{
    preview.ClearBuild();
    preview.AddTempoEvent(1200, 0, 0, 0, 0);
    preview.AddNoteEvent({1, 24, 36, 127}, 1, 0, 1, -1); // frame 229
    preview.AddEvent(CPreview::kTimeEvent, 95, 1, 96, -1);
    preview.Start(true);
    std::vector<std::int16_t> samples;
    Device().Pull(1000, &samples);
    const auto first = std::find_if(samples.begin(), samples.end(), [](std::int16_t v) { return v != 0; });
    ASSERT_NE(first, samples.end());
    // Halving the index turns interleaved values into frames. Blocks are 16 frames long and 229 /
    // 16 is 14, so the note sounds from 14 * 16 = 224.
    EXPECT_EQ((first - samples.begin()) / 2, 224) << "the block 224..239 holds frame 229";
}

TEST_F(PlayerPreview, RoundsPulledOnTheAudioThreadNeverAskTheDevice)
{
    CPatternPreviewer pattern(preview);
    pattern.SetPattern(PreviewTest::MakePatternSnapshot(PreviewTest::MakePattern(1, {0, 24, 48})));
    pattern.Start(2500);
    std::thread::id audio;
    std::thread puller([&] {
        audio = std::this_thread::get_id();
        Device().Pull(44100); // many 24-tick rounds, each ending in a position reset
    });
    // The join makes the thread id and the recorded callers readable here without a race.
    puller.join();
    std::array<std::int32_t, 3> values{};
    pattern.GetPlayCursor(&values, nullptr);
    // Stop comes before the lock because the fake's GetPosition takes the same mutex: a position
    // asked for while the test holds it would block forever.
    pattern.Stop();
    std::lock_guard<std::mutex> lock(Device().callersMutex);
    EXPECT_EQ(std::count(Device().positionCallers.begin(), Device().positionCallers.end(), audio), 0);
    EXPECT_TRUE(Device().positionCallers.empty()) << "nor does the editing thread";
}

// The counters surround nothing but the pulls, since setting up patterns and starting previews may
// allocate. Pull gets no vector to fill, because growing one would be counted as well.
TEST_F(PlayerPreview, RenderingAllocatesNothing)
{
    CPatternPreviewer pattern(preview);
    CArrangePreviewer arrange(preview);
    pattern.SetPattern(PreviewTest::MakePatternSnapshot(PreviewTest::MakePattern(1, {0, 24, 30, 96, 200, 201, 202}, 36)));
    PreviewTest::CPatterns patterns{PreviewTest::MakePattern(1, {0, 100, 300}, 38), PreviewTest::MakePattern(2, {5, 700})};
    PreviewTest::CArrange steps;
    steps.steps = {{0, 1200, 0, 0, 2}, {2, 1500, 0, 1, 3}, {5, 900, 0, 5, 1}, {6, 1800, 0, 0, 1}};
    arrange.SetArrange(PreviewTest::MakeArrangeSnapshot(steps, &patterns, nullptr));

    pattern.Start(1200);
    std::int64_t sounding = 0;
    {
        ZteTest::CAllocationCounter hook;
        sounding += Device().Pull(44100 * 2);
        EXPECT_EQ(hook.GetAllocations(), 0u) << "pattern rounds";
    }
    pattern.SetTempo(1800);
    arrange.Start(1000);
    {
        ZteTest::CAllocationCounter hook;
        sounding += Device().Pull(44100 * 12);
        EXPECT_EQ(hook.GetAllocations(), 0u) << "arrangement rounds and step changes";
        EXPECT_EQ(hook.GetFrees(), 0u);
    }
    // Without this, a render that stayed silent would pass as free of allocations.
    EXPECT_GT(sounding, 0);
    // Index 3 is the last of the four steps, so the long pull did cross the step changes it is
    // meant to measure.
    EXPECT_EQ(arrange.GetCurrentStep(), 3);
    arrange.Stop();

    // Loops with their seams, the clicks and a count-in.
    preview.SetMetronome(true);
    preview.SetCountInMeasures(2);
    pattern.SetLoopRange(96, 288);
    arrange.SetLoopSteps(1, 2);
    pattern.Start(2500);
    // The casts give both pointers one type, which the braced list needs. The pattern is already
    // running when it is started again, so a restart is covered too.
    for (APreviewer* previewer : {static_cast<APreviewer*>(&pattern), static_cast<APreviewer*>(&arrange)}) {
        previewer->Start(1000);
        ZteTest::CAllocationCounter hook;
        Device().Pull(44100 * 8);
        EXPECT_EQ(hook.GetAllocations(), 0u) << "loops, clicks and count-ins";
    }
    // After eight more seconds' worth of frames, the step must still lie inside the loop from 1 to
    // 2.
    EXPECT_GE(arrange.GetCurrentStep(), 1);
    EXPECT_LE(arrange.GetCurrentStep(), 2);
    arrange.Stop();
    preview.SetMetronome(false);
    preview.SetCountInMeasures(0);
}

// ---------------------------------------------------------------------------
// Through PortAudio's ALSA device, routed to a file.

namespace fs = std::filesystem;

TEST(PlayerAlsa, PreviewedPatternReachesTheSink)
{
    Platform::CEnvironmentVariablesScope environment;
    // The sink makes its folder HOME, so it has to exist before the facade starts PortAudio, which
    // then finds the file as ALSA's default device.
    AudioTest::CAlsaFileSink sink("player-sink", environment);
    CCachedSound click("preview-click", 3000);
    auto facade = std::make_shared<SL::CPaAudioDeviceFacade>();
    CPlayerWin player(facade);
    EXPECT_EQ(facade->GetDriverName(), "ALSA");
    EXPECT_EQ(player.GetDeviceName(), "default");
    {
        CPreview preview(&player);
        preview.SetDrumKit(PreviewTest::MakeKit());
        CPreview::SetNoteRoutine(&PlayClick);
        CPatternPreviewer previewer(preview);
        previewer.SetPattern(PreviewTest::MakePatternSnapshot(PreviewTest::MakePattern(1, {0, 96, 192, 288})));
        int code = -1;
        ASSERT_TRUE(player.PlayGenerator(&code));
        EXPECT_EQ(code, 0);
        previewer.Start(1200);
        const bool heard = sink.WaitForSound();
        previewer.Stop();
        EXPECT_TRUE(heard);
    }
    CPreview::SetNoteRoutine(nullptr);
    // The real facade must give the same code 3 for an unknown name as the fake one.
    player.SelectDevice("no such device");
    int code = -1;
    EXPECT_FALSE(player.PlayGenerator(&code));
    EXPECT_EQ(code, 3);
}

// PortAudio started on another thread while the player is asked for, as the program
// starts it while its window opens: the one player, and it sounds. That player is the
// process's own and keeps PortAudio started, with ALSA's configuration of the moment,
// to the process's end: it lives in a process of its own, which says what failed.
const char* StartTheLibraryAsideAndPlay()
{
    Platform::CEnvironmentVariablesScope environment;
    const AudioTest::CAlsaFileSink sink("player-started-aside", environment);
    bool started = false;
    // The thread and the GetInstance call below may overlap in either order, which is the case
    // under test. The plain bool is enough because it is read after the join.
    std::thread starting([&] { started = APlayer::StartAudioLibrary(); });
    APlayer& player = APlayer::GetInstance();
    starting.join();
    if (!started)
        return "the start on another thread failed";
    if (&APlayer::GetInstance() != &player)
        return "a second player";
    if (!APlayer::StartAudioLibrary())
        return "a second start failed";
    if (player.GetDeviceName() != "default")
        return "not ALSA's default device";
    // At 22050 samples a second the ramp lasts two seconds, which leaves sound to be heard while
    // the sink is watched.
    if (!player.Play(boost::make_shared<CMonoRamp>(44100)))
        return "it does not play";
    const bool heard = sink.WaitForSound();
    player.Stop();
    return heard ? nullptr : "nothing reached the sink";
}

TEST(PlayerAlsa, TheLibraryStartedOnAnotherThreadServesTheFirstUse)
{
    // In this style the child runs the test binary afresh for this test, so it does not inherit
    // threads or a started PortAudio from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's verdict comes back as its exit code and its text on stderr, and both must match.
    // _Exit skips static destructors and does not flush, hence the explicit flush before it.
    EXPECT_EXIT(
        {
            const char* failed = StartTheLibraryAsideAndPlay();
            std::fprintf(stderr, "%s\n", failed ? failed : "played");
            std::fflush(stderr);
            std::_Exit(failed ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "played");
}

}  // namespace
