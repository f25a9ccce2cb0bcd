// The output device against real PortAudio, whose default ALSA device is
// routed to a file. The file sink is not paced, so every wait is bounded by
// what was written, never by time.
#include "audio/PaAudioOutDevice.h"
#include "audio/tests/AlsaFileSink.h"
#include "audio/tests/AudioTestSources.h"
#include "audio/tests/FakePortAudio.h"
#include "platform/fakes/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace SL;
using SL::Testing::CRampSource;
using SL::Testing::Eventually;

namespace {

namespace fs = std::filesystem;

using CFileSinkHome = AudioTest::CAlsaFileSink;

class PaAudioStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        facade = std::make_unique<CPaAudioDeviceFacade>(SL::Testing::kPatientDeviceCeilings);
        ASSERT_EQ(facade->GetDriverName(), "ALSA");
        ASSERT_EQ(facade->GetDefaultOutputDeviceName(), "default");
        device = facade->CreateDefaultOutputDevice();
        ASSERT_TRUE(device);
    }
    void TearDown() override
    {
        device.reset();
        facade.reset();
    }

    Platform::CEnvironmentVariablesScope environment;
    CFileSinkHome home{"audio-sink", environment};
    std::unique_ptr<CPaAudioDeviceFacade> facade;
    std::unique_ptr<IAudioOutDevice> device;
};

TEST_F(PaAudioStreamTest, FileSinkIsTheDefaultAlsaOutput)
{
    const std::vector<std::string> drivers = facade->GetDriverTypes();
    EXPECT_NE(std::find(drivers.begin(), drivers.end(), "ALSA"), drivers.end());
    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paALSA), "ALSA");
    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paDirectSound), "");
    const std::vector<std::string> outputs = facade->GetOutputDeviceNames();
    EXPECT_NE(std::find(outputs.begin(), outputs.end(), "default"), outputs.end());
    EXPECT_GE(facade->GetOutputDeviceIndex("default"), 0);
    const CSampleAttribute stereo(CBitDepth(INTEGER16), 44100.0, 2, 0, 1);
    EXPECT_TRUE(device->IsFormatSupported(stereo));
    const CSampleAttribute wide(CBitDepth(FLOAT64), 44100.0, 2, 0, 1);
    EXPECT_FALSE(device->IsFormatSupported(wide));
}

TEST_F(PaAudioStreamTest, FiniteRampLandsBitExactAfterPrimingSilence)
{
    constexpr std::int64_t kFrames = 20000;
    auto source = boost::make_shared<CRampSource>(kFrames);
    ASSERT_TRUE(device->Play(source));
    EXPECT_TRUE(device->IsPlaying());
    ASSERT_TRUE(Eventually([&] { return !source->HasNext(); }));
    ASSERT_TRUE(Eventually([&] { return !device->IsPlaying(); }));
    EXPECT_EQ(device->GetPosition(), 0);
    device.reset();

    const std::vector<std::int16_t> samples = home.SinkSamples();
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    ASSERT_EQ(first % 2, 0u) << "the ramp starts on a frame";
    ASSERT_GE(samples.size(), first + 2 * kFrames);
    for (std::int64_t frame = 0; frame < kFrames; ++frame) {
        const std::int16_t left = CRampSource::Left(frame);
        ASSERT_EQ(samples[first + 2 * frame], left) << frame;
        ASSERT_EQ(samples[first + 2 * frame + 1], -left) << frame;
    }
    for (std::size_t i = first + 2 * kFrames; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << "after the ramp only silence, at " << i;
}

TEST_F(PaAudioStreamTest, StopEndsALongSourceAndTheSinkGrowsNoFurther)
{
    auto source = boost::make_shared<CRampSource>(-1);
    ASSERT_TRUE(device->Play(source));
    ASSERT_TRUE(Eventually([&] { return home.SinkSize() >= 64 * 1024; }));
    const int position = device->GetPosition();
    EXPECT_GT(position, 0);
    EXPECT_TRUE(device->Stop());
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_EQ(device->GetPosition(), 0);
    ASSERT_TRUE(Eventually([&] { return source.use_count() == 1; }));
    const auto stopped = home.SinkSize();
    const auto delivered = source->Delivered();
    device.reset();
    EXPECT_EQ(home.SinkSize(), stopped);
    EXPECT_EQ(source->Delivered(), delivered);
}

TEST_F(PaAudioStreamTest, DestroyingAPlayingDeviceClosesItsStream)
{
    auto source = boost::make_shared<CRampSource>(-1);
    ASSERT_TRUE(device->Play(source));
    ASSERT_TRUE(Eventually([&] { return home.SinkSize() >= 16 * 1024; }));
    device.reset();
    EXPECT_EQ(source.use_count(), 1) << "the transaction went with the device";
    const auto delivered = source->Delivered();
    const auto size = home.SinkSize();
    // Another device opens the same sink, which the first one let go.
    device = facade->CreateDefaultOutputDevice();
    auto next = boost::make_shared<CRampSource>(100);
    ASSERT_TRUE(device->Play(next));
    ASSERT_TRUE(Eventually([&] { return !device->IsPlaying(); }));
    EXPECT_EQ(source->Delivered(), delivered);
    EXPECT_NE(home.SinkSize(), 0u);
    (void)size;
}

// Plays short sources, stops and plays again while the runner releases
// finished ones. Under the sanitizers a double release, a leak or a use of a
// released transaction shows.
void RacePlayStopAndRunner(IAudioOutDevice& device, int rounds)
{
    int played = 0;
    for (int round = 0; round < rounds; ++round) {
        auto source = boost::make_shared<CRampSource>(64 + round % 7 * 200);
        const bool playing = device.Play(source);
        played += playing ? 1 : 0;
        if (round % 3 == 0) {
            EXPECT_TRUE(device.Stop());
        } else if (round % 3 == 1 && playing) {
            ASSERT_TRUE(Eventually([&] { return !source->HasNext(); })) << round;
        }
        device.GetPosition();
    }
    // A round after a stop always plays, whatever the runner has got to.
    EXPECT_GT(played, rounds / 3);
    EXPECT_TRUE(device.Stop());
    EXPECT_FALSE(device.IsPlaying());
}

// Opening the ALSA stream costs a quarter of a second of work under
// AddressSanitizer (many times that on a busy machine), so the real stream runs
// a short race, each way of ending a round twice, and the fake PortAudio, whose
// streams call back on threads of their own, the thousand rounds.
TEST_F(PaAudioStreamTest, PlayStopRaceWithTheRunner)
{
    RacePlayStopAndRunner(*device, 6);
}

TEST(PaAudioThreadedStreamTest, PlayStopRaceWithTheRunner)
{
    SL::Testing::CFakePortAudio library;
    library.threaded = true;
    library.AddDevice("Out", library.AddHostApi("ALSA", paALSA), 0, 2);
    CPaAudioDeviceFacade facade(library, SL::Testing::kQuickDeviceCeilings);
    auto device = facade.CreateOutputDevice("Out");
    RacePlayStopAndRunner(*device, 1000);
    device.reset();
    for (const auto& stream : library.streams)
        ASSERT_TRUE(stream->closed);
}

TEST(PaAudioNoCardTest, WithoutSoundCardsNothingIsOffered)
{
    if (fs::exists("/proc/asound/cards")) {
        std::ifstream cards("/proc/asound/cards");
        std::string line;
        std::getline(cards, line);
        if (line.find("no soundcards") == std::string::npos)
            GTEST_SKIP() << "this machine has a sound card";
    }
    const fs::path empty = fs::path(ZTE_BINARY_DIR) / ("audio-nocard-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    Platform::CEnvironmentVariablesScope environment;
    environment.Set("HOME", empty.string());
    {
        CPaAudioDeviceFacade facade;
        EXPECT_TRUE(facade.GetOutputDeviceNames().empty());
        EXPECT_TRUE(facade.GetInputDeviceNames().empty());
        EXPECT_EQ(facade.GetDefaultOutputDeviceName(), "");
        auto device = facade.CreateDefaultOutputDevice();
        EXPECT_FALSE(device->Play(boost::make_shared<CRampSource>(100)));
    }
    fs::remove_all(empty);
}

// The sink's folder is HOME while the test's scope lives; then HOME is as the test found
// it, an unset one unset.
TEST(AlsaFileSinkTest, HomeIsTheSinksWhileTheScopeLivesAndThenAsItWas)
{
    const auto home = [] {
        const char* value = std::getenv("HOME");
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    Platform::CEnvironmentVariablesScope outer;
    for (const std::optional<std::string>& found : {std::optional<std::string>("/home/before"),
                                                    std::optional<std::string>()}) {
        SCOPED_TRACE(found.value_or("unset"));
        if (found)
            outer.Set("HOME", *found);
        else
            outer.Unset("HOME");
        {
            Platform::CEnvironmentVariablesScope environment;
            const CFileSinkHome sink("sink-home", environment);
            EXPECT_EQ(home(), sink.folder.string());
        }
        EXPECT_EQ(home(), found);
    }
}

} // namespace
