#include "audio/PaAudioOutDevice.h"
#include "audio/AudioThread.h"
#include "audio/tests/AudioTestSources.h"
#include "audio/tests/FakePortAudio.h"
#include "platform/fakes/HangCeiling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace SL;
using SL::Testing::CFakePortAudio;
using SL::Testing::CRampSource;
using SL::Testing::kQuickDeviceCeilings;
using Platform::Soon;

namespace {

// Opens the device's protected side to the tests.
class CProbeDevice : public CPaAudioOutDevice
{
public:
    using CPaAudioOutDevice::CPaAudioOutDevice;
    using CAudioDeviceBase::EUse;
    using CAudioDeviceBase::GetTransaction;
    using CAudioDeviceBase::GetUse;
};

class CRecordingDeviceListener : public IAudioDeviceEventListener
{
public:
    void OnDeviceEvent(const CAudioDeviceEvent& event) override
    {
        flags.push_back(event.isOutput);
        frames.push_back(event.buffer ? event.buffer->GetSampleAttribute().GetFrameCount() : -1);
        if (throws)
            throw std::runtime_error("listener failure");
    }
    std::vector<int> flags;
    std::vector<int> frames;
    bool throws = false;
};

class PaAudioOutDeviceTest : public ::testing::Test
{
protected:
    PaAudioOutDeviceTest()
    {
        const int api = library.AddHostApi("ALSA", paALSA);
        library.AddDevice("Mono", api, 0, 1);
        library.AddDevice("Out", api, 0, 2);
        facade = std::make_unique<CPaAudioDeviceFacade>(library, kQuickDeviceCeilings);
        device = std::make_unique<CProbeDevice>("Out", facade.get());
    }

    CFakePortAudio::CStream& Stream(std::size_t index = 0) { return *library.streams.at(index); }

    // One callback of n frames; the output bytes in rendered.
    int Render(unsigned long frames, std::vector<std::int16_t>& rendered, std::size_t stream = 0)
    {
        rendered.assign(frames * 2, 0x7777);
        return Stream(stream).Call(nullptr, rendered.data(), frames);
    }

    CFakePortAudio library;
    std::unique_ptr<CPaAudioDeviceFacade> facade;
    std::unique_ptr<CProbeDevice> device;
};

TEST_F(PaAudioOutDeviceTest, PlayOpensAStreamInTheSourceLayoutAndRendersIt)
{
    auto source = boost::make_shared<CRampSource>(5);
    ASSERT_TRUE(device->Play(source));
    EXPECT_TRUE(device->IsPlaying());
    ASSERT_EQ(library.streams.size(), 1u);
    const CFakePortAudio::CStream& stream = Stream();
    EXPECT_EQ(stream.output.device, 1);
    EXPECT_EQ(stream.output.channelCount, 2);
    EXPECT_EQ(stream.output.sampleFormat, paInt16);
    EXPECT_EQ(stream.output.suggestedLatency, 0.01);
    EXPECT_EQ(stream.sampleRate, 44100.0);
    EXPECT_EQ(stream.starts, 1);

    std::vector<std::int16_t> rendered;
    EXPECT_EQ(Render(3, rendered), paContinue);
    EXPECT_EQ(rendered, (std::vector<std::int16_t>{1, -1, 2, -2, 3, -3}));
    EXPECT_EQ(device->GetPosition(), 3);
    // The source ends inside this buffer: the rest is silence.
    EXPECT_EQ(Render(4, rendered), paComplete);
    EXPECT_EQ(rendered, (std::vector<std::int16_t>{4, -4, 5, -5, 0, 0, 0, 0}));
    EXPECT_EQ(device->GetPosition(), 7);
    source->divisor = 2;
    EXPECT_EQ(device->GetPosition(), 3);
}

TEST_F(PaAudioOutDeviceTest, RefusedPlaysLeaveNoStream)
{
    auto source = boost::make_shared<CRampSource>(5);
    EXPECT_FALSE(device->Play(nullptr));

    CProbeDevice mono("Mono", facade.get());
    EXPECT_FALSE(mono.Play(source)) << "two channels on a one-channel device";
    CProbeDevice absent("Elsewhere", facade.get());
    EXPECT_FALSE(absent.Play(source));
    EXPECT_TRUE(library.streams.empty());

    library.openError = paInvalidDevice;
    EXPECT_FALSE(device->Play(source));
    EXPECT_FALSE(device->IsPlaying());

    library.openError = paNoError;
    library.startError = paDeviceUnavailable;
    EXPECT_FALSE(device->Play(source));
    EXPECT_FALSE(device->IsPlaying());
    ASSERT_EQ(library.streams.size(), 1u);
    EXPECT_TRUE(Stream().closed);
    EXPECT_EQ(Stream().aborts, 0) << "a stream that never started is only closed";
    EXPECT_EQ(source.use_count(), 1);
}

TEST_F(PaAudioOutDeviceTest, StopAbortsAndReleasesAtOnce)
{
    EXPECT_TRUE(device->Stop()) << "idle";
    auto source = boost::make_shared<CRampSource>(-1);
    ASSERT_TRUE(device->Play(source));
    EXPECT_TRUE(device->Stop());
    EXPECT_FALSE(device->IsPlaying());
    EXPECT_EQ(Stream().aborts, 1);
    EXPECT_EQ(Stream().stops, 0);
    EXPECT_TRUE(Stream().closed);
    EXPECT_EQ(device->GetPosition(), 0);
    EXPECT_TRUE(Soon([&] { return source.use_count() == 1; }));
    ASSERT_TRUE(device->Play(source)) << "a device plays any number of times";
    EXPECT_EQ(library.streams.size(), 2u);
}

TEST_F(PaAudioOutDeviceTest, RunnerReleasesAFinishedStreamAndPlayIsRefusedUntilThen)
{
    // Holds the runner inside its check of the finished stream.
    std::mutex gateMutex;
    std::condition_variable gate;
    bool open = false;
    std::atomic<bool> runnerWaiting{false};
    const std::thread::id testThread = std::this_thread::get_id();
    library.onIsStreamActive = [&] {
        if (std::this_thread::get_id() == testThread)
            return;
        std::unique_lock<std::mutex> lock(gateMutex);
        runnerWaiting = true;
        gate.wait(lock, [&] { return open; });
    };

    auto source = boost::make_shared<CRampSource>(2);
    ASSERT_TRUE(device->Play(source));
    std::vector<std::int16_t> rendered;
    EXPECT_EQ(Render(4, rendered), paComplete);
    Stream().active = false;
    ASSERT_TRUE(Soon([&] { return runnerWaiting.load(); }));

    EXPECT_TRUE(device->IsPlaying());
    EXPECT_FALSE(device->Play(boost::make_shared<CRampSource>(2)));
    EXPECT_EQ(library.streams.size(), 1u);
    {
        const std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gate.notify_all();

    EXPECT_TRUE(Soon([&] { return !device->IsPlaying(); }));
    EXPECT_TRUE(Soon([&] { return Stream().closed.load(); }));
    EXPECT_EQ(Stream().aborts, 1) << "a completed stream is not stopped: it is aborted before closing";
    EXPECT_TRUE(library.Left().empty()) << "a stream whose source ended is not lost";
    EXPECT_FALSE(device->IsLost());
    EXPECT_EQ(device->GetPosition(), 0);
    library.onIsStreamActive = nullptr;
}

TEST_F(PaAudioOutDeviceTest, CallbackSurvivesAFailingSource)
{
    auto source = boost::make_shared<CRampSource>(-1, 3);
    ASSERT_TRUE(device->Play(source));
    std::vector<std::int16_t> rendered;
    EXPECT_EQ(Render(4, rendered), paContinue);
    EXPECT_EQ(rendered, std::vector<std::int16_t>(8, 0));
    EXPECT_EQ(device->GetPosition(), 4);
}

// What the callback renders runs on the audio thread, where no file is read;
// the mark ends with the callback.
TEST_F(PaAudioOutDeviceTest, TheCallbackRendersOnTheAudioThread)
{
    class CThreadProbe final : public CRampSource
    {
    public:
        using CRampSource::CRampSource;
        std::int16_t Get() const override
        {
            (CAudioThread::IsCurrent() ? marked : unmarked).fetch_add(1);
            return CRampSource::Get();
        }
        mutable std::atomic<int> marked{0};
        mutable std::atomic<int> unmarked{0};
    };
    auto source = boost::make_shared<CThreadProbe>(-1);
    ASSERT_TRUE(device->Play(source));
    std::vector<std::int16_t> rendered;
    EXPECT_EQ(Render(4, rendered), paContinue);
    EXPECT_GT(source->marked.load(), 0);
    EXPECT_EQ(source->unmarked.load(), 0);
    EXPECT_FALSE(CAudioThread::IsCurrent());
}

TEST_F(PaAudioOutDeviceTest, ListenersHearEachBufferOnce)
{
    auto listener = boost::make_shared<CRecordingDeviceListener>();
    auto gone = boost::make_shared<CRecordingDeviceListener>();
    device->AddListener(listener);
    device->AddListener(listener);
    device->AddListener(gone);
    gone.reset();
    ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(-1)));
    std::vector<std::int16_t> rendered;
    Render(5, rendered);
    EXPECT_EQ(listener->flags, (std::vector<int>{1}));
    EXPECT_EQ(listener->frames, (std::vector<int>{5}));

    // An input buffer is captured and reported with flag 0.
    std::vector<std::int16_t> recorded(6, 1);
    EXPECT_EQ(Stream().Call(recorded.data(), nullptr, 3), paContinue);
    EXPECT_EQ(listener->flags, (std::vector<int>{1, 0}));
    EXPECT_EQ(device->GetPosition(), 8);

    listener->throws = true;
    EXPECT_EQ(Render(2, rendered), paContinue);
    EXPECT_EQ(rendered[0], 6) << "the rendered samples stay when a listener fails";
}

TEST_F(PaAudioOutDeviceTest, DestructionStopsTheStreamBeforeListenersGo)
{
    auto listener = boost::make_shared<CRecordingDeviceListener>();
    device->AddListener(listener);
    auto source = boost::make_shared<CRampSource>(-1);
    ASSERT_TRUE(device->Play(source));
    // A last callback may run while the stream is aborted.
    std::vector<std::int16_t> last(4);
    library.onAbort = [&](CFakePortAudio::CStream& stream) { stream.Call(nullptr, last.data(), 2); };
    device.reset();
    EXPECT_EQ(listener->flags, (std::vector<int>{1}));
    EXPECT_EQ(last, (std::vector<std::int16_t>{1, -1, 2, -2}));
    EXPECT_TRUE(Stream().closed);
    EXPECT_EQ(source.use_count(), 1);
}

// A stream is taken out of use when its host stops serving it (PortAudio's JACK
// host when its server goes away: no more callbacks, inactive, never stopped)
// or when an abort fails (that host's answer after ten minutes). Either way a
// stop or a close would wait for the host again or end the process: the stream
// is left to the library, never touched again, and the device plays no more.
TEST(PaAudioLostStreamTest, AStreamItsHostNoLongerServesIsLeftToTheLibraryAndTheOutputIsLost)
{
    struct SCase
    {
        const char* name;
        std::function<void(CFakePortAudio&, CProbeDevice&)> lose;
        int aborts;
    };
    const SCase cases[] = {
        {"the host stops calling", [](CFakePortAudio& library, CProbeDevice&) { CFakePortAudio::Lose(*library.streams.at(0)); }, 0},
        {"the abort fails",
         [](CFakePortAudio& library, CProbeDevice& device) {
             library.abortError = paTimedOut;
             device.Stop();
         },
         1},
    };
    const CSampleAttribute stereo(CBitDepth(INTEGER16), 44100.0, 2, 0, 1);
    for (const SCase& lost : cases) {
        SCOPED_TRACE(lost.name);
        CFakePortAudio library;
        library.AddDevice("Out", library.AddHostApi("ALSA", paALSA), 0, 2);
        CPaAudioDeviceFacade facade(library, kQuickDeviceCeilings);
        auto device = std::make_unique<CProbeDevice>("Out", &facade);
        auto source = boost::make_shared<CRampSource>(-1);
        ASSERT_TRUE(device->Play(source));
        CFakePortAudio::CStream& stream = *library.streams.at(0);
        std::vector<std::int16_t> rendered(8);
        EXPECT_EQ(stream.Call(nullptr, rendered.data(), 4), paContinue);
        lost.lose(library, *device);

        ASSERT_TRUE(Soon([&] { return device->IsLost(); }));
        EXPECT_EQ(library.Left(), std::vector<CFakePortAudio::CStream*>{&stream});
        EXPECT_FALSE(device->IsPlaying());
        EXPECT_FALSE(device->IsFormatSupported(stereo)) << "the output is reported not available";
        EXPECT_FALSE(device->Play(boost::make_shared<CRampSource>(-1)));
        EXPECT_TRUE(device->Stop());
        device.reset();
        EXPECT_EQ(library.streams.size(), 1u) << "no other stream was opened";
        EXPECT_EQ(stream.stops, 0);
        EXPECT_EQ(stream.aborts, lost.aborts);
        EXPECT_FALSE(stream.closed) << "never closed, not even when the device goes";
        EXPECT_GT(source.use_count(), 1) << "the callback's transaction stays with its source";
    }
}

// The seam: stops, aborts and closes held in the library until the test lets
// them go, as PortAudio's JACK host holds them for a server that has gone.
// Every wait of the user-interface thread ends at its ceiling.
class HeldStreamTest : public ::testing::Test
{
protected:
    HeldStreamTest()
    {
        const int api = library.AddHostApi("ALSA", paALSA);
        library.AddDevice("Out", api, 0, 2);
        library.haltGate = gate;
        facade = std::make_unique<CPaAudioDeviceFacade>(serialised, CAudioDeviceBase::SCeilings{kShort, kShort});
        device = std::make_unique<CProbeDevice>("Out", facade.get());
    }
    ~HeldStreamTest() override
    {
        OpenTheGates();
        device.reset();
        // A runner left to finish on its own has let the library go.
        EXPECT_TRUE(Soon([] { return !CAudioDeviceBase::IsAnyRunnerHeld(); }));
    }

    CFakePortAudio::CStream& Stream(std::size_t index = 0) { return *library.streams.at(index); }

    // Lets every held call go, and waits for the one held elsewhere.
    void OpenTheGates()
    {
        gate->Open();
        later->Open();
        if (elsewhere.valid()) {
            EXPECT_EQ(elsewhere.get(), paNoError);
        }
    }

    // A wait of the user-interface thread for a held runner, which gives up
    // at the facade's ceiling: not before it, and not at a bound of its own.
    template <class Wait>
    void GiveUpWithin(const char* step, std::chrono::milliseconds ceiling, Wait wait)
    {
        const Platform::CHangCeiling hang(step, kHangStep);
        const auto start = std::chrono::steady_clock::now();
        wait();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, ceiling) << step << ": given up before the facade's ceiling";
        EXPECT_LT(waited, ceiling + kCeilingMargin) << step << ": not the facade's ceiling";
    }

    // The ways a runner is left inside the library.
    // A stop gives up on it at its ceiling.
    void LeaveByAStop()
    {
        ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(-1)));
        GiveUpWithin("a stop held in the library", facade->GetDeviceCeilings().stop,
                     [&] { EXPECT_FALSE(device->Stop()) << "given up at the stop ceiling"; });
    }
    // Another thread holds the library, in a close of its own, while a stop
    // waits: the runner waits for the library as long as it takes, and the
    // stop gives up on it.
    void LeaveByAStopWhileAnotherThreadHoldsTheLibrary()
    {
        ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(-1)));
        elsewhere = std::async(std::launch::async, [this] {
            const CSerialisedPortAudio::CPatient::CScope patient;
            return serialised.CloseStream(&spare);
        });
        ASSERT_TRUE(gate->WaitForArrivals()) << "the other thread holds the library";
        GiveUpWithin("a stop while the library is held", facade->GetDeviceCeilings().stop,
                     [&] { EXPECT_FALSE(device->Stop()) << "given up at the stop ceiling"; });
    }
    // The device goes while its stream plays: it hands the stream over.
    void LeaveByTheEndOfAPlayingDevice()
    {
        ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(-1)));
        GiveUpWithin("the end of a device whose stream is held", facade->GetDeviceCeilings().end,
                     [&] { device.reset(); });
    }
    // The device goes while the runner ends a stream that finished on its
    // own: nothing is handed over, and the runner is still at work.
    void LeaveByTheEndOfADeviceWhoseStreamFinished()
    {
        ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(2)));
        CFakePortAudio::CStream& stream = *library.streams.back();
        std::vector<std::int16_t> rendered(8);
        EXPECT_EQ(stream.Call(nullptr, rendered.data(), 4), paComplete);
        stream.active = false;
        ASSERT_TRUE(gate->WaitForArrivals()) << "the runner ends the finished stream";
        EXPECT_FALSE(CAudioDeviceBase::IsAnyRunnerHeld()) << "nobody has given up on it yet";
        const Platform::CHangCeiling ceiling("the end of a device whose runner is held", kHangStep);
        device.reset();
    }
    using CWayToLeave = void (HeldStreamTest::*)();
    struct SWayToLeave
    {
        const char* name;
        CWayToLeave leave;
    };
    static constexpr SWayToLeave kWaysToLeave[] = {
        {"a stop past its ceiling", &HeldStreamTest::LeaveByAStop},
        {"a stop while another thread holds the library", &HeldStreamTest::LeaveByAStopWhileAnotherThreadHoldsTheLibrary},
        {"the end of a playing device", &HeldStreamTest::LeaveByTheEndOfAPlayingDevice},
        {"the end of a device whose stream finished", &HeldStreamTest::LeaveByTheEndOfADeviceWhoseStreamFinished},
    };

    static constexpr std::chrono::milliseconds kShort{20};
    // What a loaded machine may add to a wait of kShort, with room to spare; below a second,
    // so that a device bound by a time of its own instead of its facade's fails here, and in
    // ShippedCeilingsTest where that time is below the shipped ceilings.
    static constexpr std::chrono::milliseconds kCeilingMargin{900};
    // A wait bounded by kShort that never ends fails the test here.
    static constexpr std::chrono::seconds kHangStep{10};

    std::shared_ptr<SL::Testing::CGate> gate = std::make_shared<SL::Testing::CGate>();
    // For a test that lets one held call go before another.
    std::shared_ptr<SL::Testing::CGate> later = std::make_shared<SL::Testing::CGate>();
    CFakePortAudio library;
    CSerialisedPortAudio serialised{library, kShort};
    // A stream of the thread that holds the library elsewhere.
    CFakePortAudio::CStream spare;
    std::future<PaError> elsewhere;
    std::unique_ptr<CPaAudioDeviceFacade> facade;
    std::unique_ptr<CProbeDevice> device;
};

TEST_F(HeldStreamTest, AStopHeldInTheLibraryGivesUpAtItsCeilingAndTheProgramGoesOn)
{
    const CSampleAttribute stereo(CBitDepth(INTEGER16), 44100.0, 2, 0, 1);
    LeaveByAStop();
    ASSERT_TRUE(gate->WaitForArrivals());
    EXPECT_TRUE(CAudioDeviceBase::IsAnyRunnerHeld());
    EXPECT_EQ(device->GetUse(), CProbeDevice::EUse::Behind);
    EXPECT_TRUE(device->IsPlaying()) << "the stream is not ended yet";
    EXPECT_FALSE(device->IsFormatSupported(stereo)) << "the output is reported not available";
    EXPECT_FALSE(device->Play(boost::make_shared<CRampSource>(-1)));
    {
        const Platform::CHangCeiling ceiling("a second stop", kHangStep);
        EXPECT_FALSE(device->Stop()) << "a second stop does not wait again";
    }
    // The runner holds the library: what the dialog asks gets no answer.
    EXPECT_TRUE(facade->GetDriverTypes().empty());
    EXPECT_TRUE(facade->GetOutputDeviceNames().empty());
    EXPECT_EQ(gate->Arrivals(), 1) << "the held abort only; no other stop, abort or close came";

    gate->Open();
    ASSERT_TRUE(Soon([&] { return device->GetUse() == CProbeDevice::EUse::Idle; }));
    EXPECT_TRUE(Soon([] { return !CAudioDeviceBase::IsAnyRunnerHeld(); }));
    EXPECT_TRUE(Stream().closed);
    EXPECT_EQ(Stream().aborts, 1);
    EXPECT_FALSE(device->IsLost()) << "the host answered in the end";
    EXPECT_EQ(facade->GetDriverTypes(), std::vector<std::string>{"ALSA"});
    ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(-1)));
    EXPECT_EQ(library.streams.size(), 2u);
}

// However the runner was left inside the library, it is held until it comes
// out, and then finishes on its own with what it was handed.
TEST_F(HeldStreamTest, ARunnerLeftInTheLibraryIsHeldUntilItComesOut)
{
    for (const SWayToLeave& way : kWaysToLeave) {
        SCOPED_TRACE(way.name);
        gate = std::make_shared<SL::Testing::CGate>();
        library.haltGate = gate;
        const std::size_t stream = library.streams.size();
        if (!device)
            device = std::make_unique<CProbeDevice>("Out", facade.get());
        (this->*way.leave)();
        ASSERT_TRUE(gate->WaitForArrivals());
        EXPECT_TRUE(CAudioDeviceBase::IsAnyRunnerHeld());
        EXPECT_FALSE(Stream(stream).closed);

        OpenTheGates();
        EXPECT_TRUE(Soon([] { return !CAudioDeviceBase::IsAnyRunnerHeld(); }));
        EXPECT_TRUE(Soon([&] { return Stream(stream).closed.load(); }));
        EXPECT_EQ(Stream(stream).aborts, 1);
        EXPECT_TRUE(library.Left().empty()) << "the output is not lost";
        if (device) {
            EXPECT_FALSE(device->IsLost());
        }
        device.reset();
    }
}

// A runner held while it ends a stream that finished by itself, then handed
// the stream of a new play that a stop gave up on: it stays held until it has
// ended that one too, not only the one it was at.
TEST_F(HeldStreamTest, ARunnerStaysHeldUntilItHasEndedEveryStreamHandedToIt)
{
    // Over the library itself, so that only the runner is held and the device
    // opens a stream meanwhile; the first abort waits at the gate, the next
    // one at the later gate.
    library.haltGate = nullptr;
    const auto finished = std::make_shared<std::atomic<CFakePortAudio::CStream*>>(nullptr);
    library.onAbort = [this, finished](CFakePortAudio::CStream& stream) {
        (&stream == finished->load() ? gate : later)->Pass();
    };
    device.reset();
    facade = std::make_unique<CPaAudioDeviceFacade>(library, CAudioDeviceBase::SCeilings{kShort, kShort});
    device = std::make_unique<CProbeDevice>("Out", facade.get());

    ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(2)));
    finished->store(&Stream(0));
    std::vector<std::int16_t> rendered(8);
    EXPECT_EQ(Stream(0).Call(nullptr, rendered.data(), 4), paComplete);
    Stream(0).active = false;
    ASSERT_TRUE(gate->WaitForArrivals()) << "the runner ends the finished stream";
    EXPECT_FALSE(CAudioDeviceBase::IsAnyRunnerHeld()) << "nobody has given up on it yet";

    ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(-1)));
    GiveUpWithin("a stop while the runner ends another stream", facade->GetDeviceCeilings().stop,
                 [&] { EXPECT_FALSE(device->Stop()) << "given up at the stop ceiling"; });
    EXPECT_TRUE(CAudioDeviceBase::IsAnyRunnerHeld());

    gate->Open();
    ASSERT_TRUE(later->WaitForArrivals()) << "the runner aborts the stream the stop gave up on";
    EXPECT_TRUE(Stream(0).closed);
    EXPECT_TRUE(CAudioDeviceBase::IsAnyRunnerHeld()) << "still at work on what the stop handed it";

    later->Open();
    EXPECT_TRUE(Soon([] { return !CAudioDeviceBase::IsAnyRunnerHeld(); }));
    EXPECT_TRUE(Soon([&] { return Stream(1).closed.load(); }));
    EXPECT_EQ(Stream(1).aborts, 1);
    EXPECT_EQ(device->GetUse(), CProbeDevice::EUse::Idle);
    device.reset();
    library.onAbort = nullptr;
}

// The end of the program with a runner held in the library: the process ends
// at once with the status it was given, its static objects left alone.
TEST_F(HeldStreamTest, AProcessWhoseRunnerIsHeldEndsWithItsOwnStatus)
{
    EndProcessIfAudioHeld(3);  // nothing held: it returns
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SWayToLeave& way : kWaysToLeave) {
        SCOPED_TRACE(way.name);
        for (const int status : {0, 5}) {
            EXPECT_EXIT(
                {
                    (this->*way.leave)();
                    EndProcessIfAudioHeld(status);
                    std::abort();
                },
                ::testing::ExitedWithCode(status), "");
        }
    }
}

// The ceilings the program ships with, against a library that holds every
// stop: a stop waits 3 s for the runner; the whole end of a device, its
// stream and then its runner, 2 s.
TEST(ShippedCeilingsTest, AStopWaitsThreeSecondsAndTheWholeEndOfADeviceTwo)
{
    using namespace std::chrono_literals;
    struct SCase
    {
        const char* what;
        void (*wait)(std::unique_ptr<CProbeDevice>& device);
        std::chrono::milliseconds ceiling;
    };
    const SCase cases[] = {
        {"a stop", [](std::unique_ptr<CProbeDevice>& device) { EXPECT_FALSE(device->Stop()); }, 3000ms},
        {"the end of a device", [](std::unique_ptr<CProbeDevice>& device) { device.reset(); }, 2000ms},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto gate = std::make_shared<SL::Testing::CGate>();
        CFakePortAudio library;
        library.AddDevice("Out", library.AddHostApi("ALSA", paALSA), 0, 2);
        library.haltGate = gate;
        CSerialisedPortAudio serialised(library);
        CPaAudioDeviceFacade facade(serialised);
        auto device = std::make_unique<CProbeDevice>("Out", &facade);
        ASSERT_TRUE(device->Play(boost::make_shared<CRampSource>(-1)));
        const auto start = std::chrono::steady_clock::now();
        c.wait(device);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, c.ceiling);
        // One bound for the whole wait: far from a second ceiling, however
        // busy the machine.
        EXPECT_LT(waited, c.ceiling + 1000ms);
        gate->Open();
        EXPECT_TRUE(Soon([] { return !CAudioDeviceBase::IsAnyRunnerHeld(); }));
        device.reset();
    }
}

} // namespace
