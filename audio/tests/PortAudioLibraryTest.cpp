// PortAudio as the program shares it between its threads, over a fake whose
// stops, aborts and closes the test holds inside the library.
#include "audio/PortAudioLibrary.h"
#include "audio/tests/FakePortAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace SL;
using SL::Testing::CFakePortAudio;
using SL::Testing::CGate;

namespace {

int Callback(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void*)
{
    return paContinue;
}

// A library with one started stream, and a patient thread's abort of it
// that the test holds inside the library.
class HeldLibraryTest : public ::testing::Test
{
protected:
    HeldLibraryTest()
    {
        library.AddDevice("Out", library.AddHostApi("ALSA", paALSA), 0, 2);
        output.device = 0;
        output.channelCount = 2;
        output.sampleFormat = paInt16;
    }
    ~HeldLibraryTest() override
    {
        if (gate)
            gate->Open();
        if (held.valid())
            held.wait();
    }

    void Start(CSerialisedPortAudio& serialised)
    {
        ASSERT_EQ(serialised.OpenStream(&stream, nullptr, &output, 44100.0, 0, paNoFlag, &Callback, nullptr),
                  paNoError);
        ASSERT_EQ(serialised.StartStream(stream), paNoError);
    }
    // Holds the library in a patient thread's abort until Free.
    void Hold(CSerialisedPortAudio& serialised)
    {
        gate = std::make_shared<CGate>();
        library.haltGate = gate;
        held = std::async(std::launch::async, [&serialised, this] {
            const CSerialisedPortAudio::CPatient::CScope patient;
            return serialised.AbortStream(stream);
        });
        ASSERT_TRUE(gate->WaitForArrivals());
    }
    void Free()
    {
        gate->Open();
        EXPECT_EQ(held.get(), paNoError);
    }

    CFakePortAudio library;
    PaStreamParameters output{};
    PaStream* stream = nullptr;
    std::shared_ptr<CGate> gate;
    std::future<PaError> held;
};

TEST_F(HeldLibraryTest, CallsThatFindTheLibraryHeldGiveUpAndPatientOnesWait)
{
    CSerialisedPortAudio serialised(library, std::chrono::milliseconds(20));
    Start(serialised);
    Hold(serialised);

    // Each returns, with the answer for a library that does not answer.
    EXPECT_EQ(serialised.GetHostApiCount(), paTimedOut);
    EXPECT_EQ(serialised.GetHostApiInfo(0), nullptr);
    EXPECT_EQ(serialised.GetDeviceCount(), paTimedOut);
    EXPECT_EQ(serialised.GetDeviceInfo(0), nullptr);
    EXPECT_EQ(serialised.IsFormatSupported(nullptr, &output, 44100.0), paTimedOut);
    PaStream* other = nullptr;
    EXPECT_EQ(serialised.OpenStream(&other, nullptr, &output, 44100.0, 0, paNoFlag, &Callback, nullptr), paTimedOut);
    EXPECT_EQ(library.streams.size(), 1u);
    EXPECT_EQ(serialised.CloseStream(stream), paTimedOut);
    EXPECT_EQ(library.streams.at(0)->closed, false);

    // A patient thread waits for the answer, and so does PortAudio's start,
    // which may come from a thread nobody marked.
    auto patient = std::async(std::launch::async, [&] {
        const CSerialisedPortAudio::CPatient::CScope patience;
        return serialised.GetDeviceCount();
    });
    auto start = std::async(std::launch::async, [&] { return serialised.Initialize(); });
    EXPECT_EQ(patient.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(start.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the start gave up on the held library";

    Free();
    EXPECT_EQ(patient.get(), 1);
    EXPECT_EQ(start.get(), paNoError);
    EXPECT_EQ(serialised.GetHostApiCount(), 1) << "answers again once the library is free";
    EXPECT_EQ(serialised.CloseStream(stream), paNoError);
    EXPECT_TRUE(library.streams.at(0)->closed);
}

// The ceiling the program ships with: a call that finds the library held
// waits a second for it and gives up; the calls after it give up at once
// until the library has been free.
TEST_F(HeldLibraryTest, ACallWaitsASecondForAHeldLibraryAndTheNextOnesNotAtAllUntilItIsFree)
{
    using namespace std::chrono_literals;
    using CClock = std::chrono::steady_clock;
    CSerialisedPortAudio serialised(library);
    Start(serialised);
    Hold(serialised);

    const auto start = CClock::now();
    EXPECT_EQ(serialised.GetDeviceCount(), paTimedOut);
    const auto waited = CClock::now() - start;
    EXPECT_GE(waited, 1000ms);
    EXPECT_EQ(serialised.CeilingsWaited(), 1) << "one ceiling";

    // Five failed tries of the lock take microseconds: a call that slept out a ceiling
    // before it gave up would make them take seconds.
    const auto fiveStart = CClock::now();
    for (int call = 0; call < 5; ++call)
        EXPECT_EQ(serialised.GetHostApiCount(), paTimedOut);
    EXPECT_LT(CClock::now() - fiveStart, 1000ms) << "five calls given up, together within one ceiling";
    EXPECT_EQ(serialised.CeilingsWaited(), 1) << "five calls, each given up at once";

    Free();
    EXPECT_EQ(serialised.GetDeviceCount(), 1) << "answers again once the library is free";
}

// Once the library answered again, a call that finds it held for a moment
// waits for it again instead of giving up at once.
TEST_F(HeldLibraryTest, AfterTheLibraryAnsweredAgainCallsWaitForItAgain)
{
    using namespace std::chrono_literals;
    // Long beside the moment the library is held below, however busy the
    // machine.
    CSerialisedPortAudio serialised(library, 3000ms);
    Start(serialised);
    Hold(serialised);
    EXPECT_EQ(serialised.GetDeviceCount(), paTimedOut);
    Free();
    EXPECT_EQ(serialised.GetDeviceCount(), 1);

    Hold(serialised);
    auto asked = std::async(std::launch::async, [&] { return serialised.GetDeviceCount(); });
    EXPECT_EQ(asked.wait_for(100ms), std::future_status::timeout) << "not given up at once";
    Free();
    EXPECT_EQ(asked.get(), 1);
}

// PortAudio's end is passed on only when it cannot wait for a host: no stream
// is left to the library and PortAudio runs no JACK host, whose terminate
// ends the process when its server went away since the start.
TEST(SerialisedPortAudioTest, PortAudioIsEndedOnlyWithoutALeftStreamOrAJackHost)
{
    struct SCase
    {
        const char* name;
        bool jack;
        bool left;
        int terminations;
    };
    const SCase cases[] = {
        {"ALSA alone", false, false, 1},
        {"a stream left", false, true, 0},
        {"a JACK host", true, false, 0},
    };
    for (const SCase& sample : cases) {
        SCOPED_TRACE(sample.name);
        CFakePortAudio library;
        library.AddDevice("Out", library.AddHostApi("ALSA", paALSA), 0, 2);
        if (sample.jack)
            library.AddDevice("system", library.AddHostApi("JACK Audio Connection Kit", paJACK), 0, 2);
        CSerialisedPortAudio serialised(library);
        ASSERT_EQ(serialised.Initialize(), paNoError);
        if (sample.left) {
            PaStreamParameters output{};
            output.channelCount = 2;
            output.sampleFormat = paInt16;
            PaStream* stream = nullptr;
            ASSERT_EQ(serialised.OpenStream(&stream, nullptr, &output, 44100.0, 0, paNoFlag, &Callback, nullptr),
                      paNoError);
            serialised.LeaveStream(stream);
            EXPECT_EQ(library.Left().size(), 1u);
        }
        EXPECT_EQ(serialised.Terminate(), paNoError);
        EXPECT_EQ(library.terminations, sample.terminations);
    }
}

} // namespace
