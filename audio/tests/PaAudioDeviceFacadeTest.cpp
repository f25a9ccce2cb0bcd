/*
 * Checks the PortAudio facade against a fake library: which driver it selects, how it lists and
 * looks up devices, when it passes a format question on, and what it answers while another thread
 * holds the library. The fixture fills the fake with drivers and devices; each test then changes
 * the fake's fields, asks the facade, and compares the answer or the request the fake recorded.
 * Where the driver picked at construction matters, the fake is prepared before the facade is
 * built. The held-library test puts a counting wrapper between the two, runs a question once to
 * count its library calls, then repeats it with the library taken before each call in turn.
 */
#include "audio/AudioDevice.h"
#include "audio/PaAudioDeviceFacade.h"
#include "audio/tests/FakePortAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace SL;
using SL::Testing::CFakePortAudio;
using SL::Testing::CGate;

namespace {

using Names = std::vector<std::string>;

// With its defaults this gives two channels of INTEGER16 at 44100 Hz; the table of format cases
// varies the channel count and the code, so a result need not be stereo or 16-bit.
CSampleAttribute Stereo16(int channels = 2, SampleFormatCode code = INTEGER16)
{
    return CSampleAttribute(CBitDepth(code), 44100.0, channels, 0, 1);
}

// Two drivers; "ALSA" has a duplex card, a mono output, a second device of the
// duplex card's name and an input-only device; "Sketch" is in development.
class PaAudioDeviceFacadeTest : public ::testing::Test
{
protected:
    PaAudioDeviceFacadeTest()
    {
        alsa = library.AddHostApi("ALSA", paALSA);
        sketch = library.AddHostApi("Sketch", paInDevelopment);
        oss = library.AddHostApi("OSS", paOSS);
        // The order of these calls fixes the library-wide indexes that tests compare with: Card 0,
        // Mono 1, Hidden 2, the second Card 3, Mic 4, dsp 5. A device inserted in the middle would
        // shift the literal 4 expected for Mic.
        duplex = library.AddDevice("Card", alsa, 2, 2);
        mono = library.AddDevice("Mono", alsa, 0, 1);
        library.AddDevice("Hidden", sketch, 0, 2);
        library.AddDevice("Card", alsa, 0, 8);
        library.AddDevice("Mic", alsa, 1, 0);
        ossOut = library.AddDevice("dsp", oss, 0, 2);
        SetDefaults(alsa, duplex, mono);
    }

    void SetDefaults(int api, int input, int output)
    {
        // The library hands out its host API record as const. The cast writes into the fake's own
        // record, so a facade built earlier sees the new defaults at its next question.
        auto* info = const_cast<PaHostApiInfo*>(library.GetHostApiInfo(api));
        info->defaultInputDevice = input;
        info->defaultOutputDevice = output;
    }

    CFakePortAudio library;
    int alsa = 0, sketch = 0, oss = 0, duplex = 0, mono = 0, ossOut = 0;
};

TEST_F(PaAudioDeviceFacadeTest, InitialisationFailureCarriesPortAudioText)
{
    library.initializeError = paNotInitialized;
    try {
        CPaAudioDeviceFacade facade(library);
        FAIL() << "no error";
    } catch (const CPaAudioDeviceFacade::CError& error) {
        EXPECT_STREQ(error.what(), "fake failure");
    }
    // Initialisation failed, so there is nothing to balance: a Terminate here would be one more
    // than the successful Initialize calls.
    EXPECT_EQ(library.terminations, 0);
}

TEST_F(PaAudioDeviceFacadeTest, DriverTypesAreHostApisByExactName)
{
    CPaAudioDeviceFacade facade(library);
    EXPECT_EQ(facade.GetDriverName(), "ALSA");
    EXPECT_EQ(facade.GetDriverTypes(), (Names{"ALSA", "OSS"}));

    struct Case
    {
        const char* name;
        bool accepted;
    };
    // One facade goes through the cases in order, so the order matters: the first four must leave
    // ALSA selected, then OSS replaces it, and the last case switches back. A wrong case, a
    // trailing space or a driver in development is refused.
    for (const Case& c : {Case{"alsa", false}, Case{"ALSA ", false}, Case{"Sketch", false}, Case{"", false},
                          Case{"OSS", true}, Case{"ALSA", true}}) {
        const std::string before = facade.GetDriverName();
        EXPECT_EQ(facade.SetDriverType(c.name), c.accepted) << c.name;
        EXPECT_EQ(facade.GetDriverName(), c.accepted ? std::string(c.name) : before) << c.name;
    }

    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paALSA, library), "ALSA");
    // No DirectSound driver was added, so its type has no name. The next type does have a driver,
    // Sketch, but being in development it gets no name either.
    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paDirectSound, library), "");
    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paInDevelopment, library), "");
}

TEST_F(PaAudioDeviceFacadeTest, DefaultHostApiInDevelopmentSelectsNothing)
{
    // Set before the facade is built, because its first driver comes from the library's default.
    // ALSA and OSS are present, yet the facade does not fall back to them: the name stays empty
    // and the lists with it.
    library.defaultHostApi = sketch;
    CPaAudioDeviceFacade facade(library);
    EXPECT_EQ(facade.GetDriverName(), "");
    EXPECT_EQ(facade.GetOutputDeviceCount(), 0);
    EXPECT_TRUE(facade.GetOutputDeviceNames().empty());
    EXPECT_EQ(facade.GetDefaultOutputDeviceName(), "");
}

TEST_F(PaAudioDeviceFacadeTest, ListsDevicesOfTheDriverByDirection)
{
    CPaAudioDeviceFacade facade(library);
    // Names come in index order and duplicates are kept: indexes 0, 1 and 3 give Card, Mono, Card.
    // Hidden and dsp belong to other drivers, and Mic has no output channels.
    EXPECT_EQ(facade.GetOutputDeviceNames(), (Names{"Card", "Mono", "Card"}));
    EXPECT_EQ(facade.GetInputDeviceNames(), (Names{"Card", "Mic"}));
    EXPECT_EQ(facade.GetOutputDeviceCount(), 3);
    EXPECT_EQ(facade.GetInputDeviceCount(), 2);
    EXPECT_EQ(facade.GetOutputDeviceNames("OSS"), (Names{"dsp"}));
    EXPECT_TRUE(facade.GetOutputDeviceNames("Sketch").empty());
    EXPECT_TRUE(facade.GetOutputDeviceNames("Nothing").empty());

    EXPECT_EQ(facade.GetDefaultOutputDeviceName(), "Mono");
    EXPECT_EQ(facade.GetDefaultInputDeviceName(), "Card");
    EXPECT_EQ(facade.GetDefaultOutputDeviceName("OSS"), "");
    // An output default of 99 lies beyond the six devices, so it must give an empty name and not a
    // lookup past the end.
    SetDefaults(oss, paNoDevice, 99);
    EXPECT_EQ(facade.GetDefaultOutputDeviceName("OSS"), "");

    // Duplicate names resolve to the lower index; devices of other drivers
    // are not found.
    EXPECT_EQ(facade.GetOutputDeviceIndex("Card"), duplex);
    // The index is the library's own, not a place in the driver's list: Mic is the second ALSA
    // input but has index 4.
    EXPECT_EQ(facade.GetInputDeviceIndex("Mic"), 4);
    EXPECT_EQ(facade.GetOutputDeviceIndex("Mic"), -1);
    EXPECT_EQ(facade.GetOutputDeviceIndex("dsp"), -1);
    EXPECT_EQ(facade.GetOutputDeviceIndex("card"), -1);
}

TEST_F(PaAudioDeviceFacadeTest, NegativeDeviceCountMeansNoDevices)
{
    // PortAudio reports a failed count as a negative error code in place of a number, which must
    // be read as an empty list.
    library.deviceCountError = paNotInitialized;
    CPaAudioDeviceFacade facade(library);
    EXPECT_TRUE(facade.GetOutputDeviceNames().empty());
    EXPECT_EQ(facade.GetOutputDeviceIndex("Card"), -1);
}

TEST_F(PaAudioDeviceFacadeTest, FormatCheckAsksPortAudioOnlyForPlayableRequests)
{
    CPaAudioDeviceFacade facade(library);
    struct Case
    {
        const char* device;
        CSampleAttribute attribute;
        bool supported;
        bool asked;
    };
    // A request is refused without asking when the device is not an output of the current driver,
    // when the channel count is 0 or above the device's maximum (2 on Mono, which has 1), or when
    // the sample format is not playable. FLOAT64 and INTEGER8S are refused here although
    // ToPaSampleFormat has a mapping for them.
    const Case cases[] = {
        {"Card", Stereo16(), true, true},
        {"Mono", Stereo16(2), false, false},
        {"Mono", Stereo16(1), true, true},
        {"Card", Stereo16(2, FLOAT64), false, false},
        {"Card", Stereo16(2, INTEGER8S), false, false},
        {"Card", Stereo16(2, COMPLEX32), false, false},
        {"Card", Stereo16(0), false, false},
        {"Nowhere", Stereo16(), false, false},
        {"dsp", Stereo16(), false, false},
        {"Card", Stereo16(2, FLOAT32), true, true},
        {"Card", Stereo16(2, INTEGER8), true, true},
    };
    for (const Case& c : cases) {
        // Reset for each case, so the count below belongs to one question and also shows that a
        // playable request is asked exactly once.
        library.formatQueries = 0;
        EXPECT_EQ(facade.IsOutputFormatSupported(c.device, c.attribute), c.supported)
            << c.device << " " << c.attribute.GetBitDepth().GetShortName() << " x" << c.attribute.GetChannelCount();
        EXPECT_EQ(library.formatQueries, c.asked ? 1 : 0) << c.device;
    }

    // Asked again for what it leaves in the fake: the last case of the table was INTEGER8, so
    // without this call the recorded format would not be paInt16.
    facade.IsOutputFormatSupported("Card", Stereo16());
    ASSERT_TRUE(library.lastFormatOutput);
    EXPECT_FALSE(library.lastFormatInput);
    EXPECT_EQ(library.lastFormatOutput->device, duplex);
    EXPECT_EQ(library.lastFormatOutput->channelCount, 2);
    EXPECT_EQ(library.lastFormatOutput->sampleFormat, paInt16);
    EXPECT_EQ(library.lastFormatOutput->suggestedLatency, 0.0);
    EXPECT_EQ(library.lastFormatRate, 44100.0);

    library.formatAnswer = paInvalidSampleRate;
    EXPECT_FALSE(facade.IsOutputFormatSupported("Card", Stereo16()));

    // Undoes the refusal set just above; the input question below would otherwise fail for the
    // wrong reason.
    library.formatAnswer = paFormatIsSupported;
    EXPECT_TRUE(facade.IsInputFormatSupported("Mic", Stereo16(1)));
    ASSERT_TRUE(library.lastFormatInput);
    EXPECT_FALSE(library.lastFormatOutput);
    EXPECT_FALSE(facade.IsInputFormatSupported("Mic", Stereo16(2)));
}

TEST_F(PaAudioDeviceFacadeTest, OffersNoInputDevices)
{
    CPaAudioDeviceFacade facade(library);
    EXPECT_FALSE(facade.CreateInputDevice("Card"));
    EXPECT_FALSE(facade.CreateDefaultInputDevice());
    auto output = facade.CreateDefaultOutputDevice();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->GetName(), "Mono");
    // Creating a device does not look the name up: an unknown name still yields an object that
    // carries it.
    EXPECT_EQ(facade.CreateOutputDevice("Nowhere")->GetName(), "Nowhere");
}

int SilentCallback(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void*)
{
    return paContinue;
}

// The program's serialised PortAudio over the fake, which another thread takes
// before the facade's call number `heldFrom` (counted from Arm) and holds in an
// abort, as the device runner holds it while a host ends a stream: that call
// and the ones after it find the library held.
class CLibraryTakenMidway final : public IPortAudioLibrary
{
public:
    explicit CLibraryTakenMidway(CFakePortAudio& fake) : fake(fake), serialised(fake, std::chrono::milliseconds(20))
    {
        PaStreamParameters output{};
        output.channelCount = 2;
        output.sampleFormat = paInt16;
        // Opened on the serialised library directly, not through this class's own OpenStream, so
        // it is not counted. The stream exists to give the other thread something to abort.
        EXPECT_EQ(serialised.OpenStream(&stream, nullptr, &output, 44100.0, 0, paNoFlag, &SilentCallback, nullptr),
                  paNoError);
    }
    // The order matters. The gate opens first, or the wait for the held abort would not end; the
    // wait comes before the members go, since the other thread uses them. The gate is then taken
    // off the fake, which the next round shares. The future is not valid when the library was not
    // taken, as after Arm(0).
    ~CLibraryTakenMidway() override
    {
        gate->Open();
        if (held.valid()) {
            EXPECT_EQ(held.get(), paNoError);
        }
        fake.haltGate = nullptr;
    }

    // Counts the calls from here; 0 never takes the library.
    void Arm(int heldFrom)
    {
        calls = 0;
        this->heldFrom = heldFrom;
    }
    int Calls() const { return calls; }

    // The comma runs Next before the forwarded call, so the call whose number is heldFrom already
    // finds the library taken. The overrides below follow the same pattern, except LeaveStream,
    // which is not counted.
    PaError Initialize() override { return Next(), serialised.Initialize(); }
    PaError Terminate() override { return Next(), serialised.Terminate(); }
    const char* GetErrorText(PaError error) override { return Next(), serialised.GetErrorText(error); }
    PaHostApiIndex GetDefaultHostApi() override { return Next(), serialised.GetDefaultHostApi(); }
    PaHostApiIndex GetHostApiCount() override { return Next(), serialised.GetHostApiCount(); }
    const PaHostApiInfo* GetHostApiInfo(PaHostApiIndex index) override
    {
        return Next(), serialised.GetHostApiInfo(index);
    }
    PaHostApiIndex HostApiTypeIdToHostApiIndex(PaHostApiTypeId type) override
    {
        return Next(), serialised.HostApiTypeIdToHostApiIndex(type);
    }
    PaDeviceIndex GetDeviceCount() override { return Next(), serialised.GetDeviceCount(); }
    const PaDeviceInfo* GetDeviceInfo(PaDeviceIndex index) override { return Next(), serialised.GetDeviceInfo(index); }
    PaError IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                              double sampleRate) override
    {
        return Next(), serialised.IsFormatSupported(input, output, sampleRate);
    }
    PaError OpenStream(PaStream** opened, const PaStreamParameters* input, const PaStreamParameters* output,
                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                       PaStreamCallback* callback, void* userData) override
    {
        return Next(), serialised.OpenStream(opened, input, output, sampleRate, framesPerBuffer, flags, callback,
                                             userData);
    }
    PaError StartStream(PaStream* s) override { return Next(), serialised.StartStream(s); }
    PaError StopStream(PaStream* s) override { return Next(), serialised.StopStream(s); }
    PaError AbortStream(PaStream* s) override { return Next(), serialised.AbortStream(s); }
    PaError IsStreamActive(PaStream* s) override { return Next(), serialised.IsStreamActive(s); }
    PaError IsStreamStopped(PaStream* s) override { return Next(), serialised.IsStreamStopped(s); }
    PaError CloseStream(PaStream* s) override { return Next(), serialised.CloseStream(s); }
    void LeaveStream(PaStream* s) override { serialised.LeaveStream(s); }

private:
    // Takes the library once, when the count equals heldFrom. The gate is set before the thread
    // starts, so that its abort stops there, and the caller goes on after the abort has arrived;
    // without that wait the caller's own call could get in first. The library then stays held
    // until the destructor opens the gate.
    void Next()
    {
        if (++calls != heldFrom)
            return;
        fake.haltGate = gate;
        held = std::async(std::launch::async, [this] {
            const CSerialisedPortAudio::CPatient::CScope patient;
            return serialised.AbortStream(stream);
        });
        ASSERT_TRUE(gate->WaitForArrivals()) << "the other thread never took the library";
    }

    CFakePortAudio& fake;
    CSerialisedPortAudio serialised;
    PaStream* stream = nullptr;
    std::shared_ptr<CGate> gate = std::make_shared<CGate>();
    std::future<PaError> held;
    int calls = 0;
    int heldFrom = 0;
};

// Whichever of its calls first finds the library held elsewhere, a question to
// the facade gets an answer for a device it cannot reach, or the answer of a
// free library, and never reads an answer the library did not give.
TEST_F(PaAudioDeviceFacadeTest, AQuestionThatFindsTheLibraryHeldMidwayGetsNoDevice)
{
    using Question = std::function<std::string(CPaAudioDeviceFacade&)>;
    // Flattens a list into one string so that all questions compare alike: Card and Mono become
    // "Card;Mono;", and an empty list becomes "".
    const auto listed = [](const Names& names) {
        std::string text;
        for (const std::string& name : names)
            text += name + ";";
        return text;
    };
    const struct
    {
        const char* what;
        Question ask;
        // For the output names these are all the shorter lists that keep the order of Card, Mono,
        // Card, so a device may be missing but not invented or moved. The driver types allow a
        // list cut short after ALSA, but not OSS alone.
        Names heldAnswers;  // beside the free library's answer
    } questions[] = {
        {"output format",
         [](CPaAudioDeviceFacade& f) { return std::to_string(f.IsOutputFormatSupported("Card", Stereo16())); },
         {"0"}},
        {"input format",
         [](CPaAudioDeviceFacade& f) { return std::to_string(f.IsInputFormatSupported("Mic", Stereo16(1))); },
         {"0"}},
        {"output index", [](CPaAudioDeviceFacade& f) { return std::to_string(f.GetOutputDeviceIndex("Mono")); },
         {"-1"}},
        {"output names", [&](CPaAudioDeviceFacade& f) { return listed(f.GetOutputDeviceNames()); },
         {"", "Card;", "Mono;", "Card;Mono;", "Card;Card;", "Mono;Card;"}},
        {"default output", [](CPaAudioDeviceFacade& f) { return f.GetDefaultOutputDeviceName(); }, {""}},
        {"driver types", [&](CPaAudioDeviceFacade& f) { return listed(f.GetDriverTypes()); }, {"", "ALSA;"}},
    };
    for (const auto& question : questions) {
        std::string free;
        int calls = 0;
        {
            CLibraryTakenMidway taken(library);
            CPaAudioDeviceFacade facade(taken);
            // Armed after the facade is built, so the calls made by its constructor are not
            // counted and it starts with its driver selected.
            taken.Arm(0);
            free = question.ask(facade);
            calls = taken.Calls();
        }
        // With no calls counted, the loop below would run no round and the test would pass without
        // checking anything.
        ASSERT_GT(calls, 0) << question.what;
        // A question that makes three calls gets three rounds, with the library taken before call
        // 1, 2 and 3. Each round builds a new wrapper and facade, so it starts with a free library
        // and a closed gate.
        for (int heldFrom = 1; heldFrom <= calls; ++heldFrom) {
            CLibraryTakenMidway taken(library);
            CPaAudioDeviceFacade facade(taken);
            taken.Arm(heldFrom);
            const std::string answer = question.ask(facade);
            const Names& held = question.heldAnswers;
            EXPECT_TRUE(answer == free || std::find(held.begin(), held.end(), answer) != held.end())
                << question.what << ", held from call " << heldFrom << " of " << calls << ": " << answer;
        }
    }
}

// The mapping gives a format for any code tested here, so it does not tell whether the code is
// playable: FLOAT64 is narrowed to paFloat32, while INTEGER8S, COMPLEX64 and NONE fall to paInt16.
TEST(PaSampleFormatTest, MapsBitDepthsToPortAudioFormats)
{
    struct Case
    {
        SampleFormatCode code;
        PaSampleFormat format;
    };
    for (const Case& c : {Case{INTEGER16, paInt16}, Case{INTEGER24, paInt24}, Case{INTEGER32, paInt32},
                          Case{FLOAT32, paFloat32}, Case{FLOAT64, paFloat32}, Case{INTEGER8, paUInt8},
                          Case{INTEGER8S, paInt16},
                          Case{COMPLEX64, paInt16}, Case{NONE, paInt16}}) {
        EXPECT_EQ(CPaAudioDeviceFacade::ToPaSampleFormat(CBitDepth(c.code)), c.format) << std::hex << c.code;
    }
}

} // namespace
