#include "audio/AudioDevice.h"
#include "audio/PaAudioDeviceFacade.h"
#include "audio/tests/FakePortAudio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SL;
using SL::Testing::CFakePortAudio;

namespace {

using Names = std::vector<std::string>;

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
    for (const Case& c : {Case{"alsa", false}, Case{"ALSA ", false}, Case{"Sketch", false}, Case{"", false},
                          Case{"OSS", true}, Case{"ALSA", true}}) {
        const std::string before = facade.GetDriverName();
        EXPECT_EQ(facade.SetDriverType(c.name), c.accepted) << c.name;
        EXPECT_EQ(facade.GetDriverName(), c.accepted ? std::string(c.name) : before) << c.name;
    }

    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paALSA, library), "ALSA");
    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paDirectSound, library), "");
    EXPECT_EQ(CPaAudioDeviceFacade::DriverTypeFromTypeId(paInDevelopment, library), "");
}

TEST_F(PaAudioDeviceFacadeTest, DefaultHostApiInDevelopmentSelectsNothing)
{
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
    SetDefaults(oss, paNoDevice, 99);
    EXPECT_EQ(facade.GetDefaultOutputDeviceName("OSS"), "");

    // Duplicate names resolve to the lower index; devices of other drivers
    // are not found.
    EXPECT_EQ(facade.GetOutputDeviceIndex("Card"), duplex);
    EXPECT_EQ(facade.GetInputDeviceIndex("Mic"), 4);
    EXPECT_EQ(facade.GetOutputDeviceIndex("Mic"), -1);
    EXPECT_EQ(facade.GetOutputDeviceIndex("dsp"), -1);
    EXPECT_EQ(facade.GetOutputDeviceIndex("card"), -1);
}

TEST_F(PaAudioDeviceFacadeTest, NegativeDeviceCountMeansNoDevices)
{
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
        library.formatQueries = 0;
        EXPECT_EQ(facade.IsOutputFormatSupported(c.device, c.attribute), c.supported)
            << c.device << " " << c.attribute.GetBitDepth().GetShortName() << " x" << c.attribute.GetChannelCount();
        EXPECT_EQ(library.formatQueries, c.asked ? 1 : 0) << c.device;
    }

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
    EXPECT_EQ(facade.CreateOutputDevice("Nowhere")->GetName(), "Nowhere");
}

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
