// The output device kept in the profile, the "Set Up Audio Device" dialog, and
// the command that runs it, over a PortAudio the test describes.
#include "Editor/shell/tests/AppFixture.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/shell/AudioSettings.h"
#include "audio/PaAudioDeviceFacade.h"
#include "audio/Player.h"
#include "audio/PortAudioLibrary.h"
#include "audio/tests/FakePortAudio.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/script/TextOutBox.h"
#include "platform/Settings.h"
#include "platform/fakes/FakeSettings.h"

#include <QComboBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <future>
#include <string>

namespace {

using SL::Testing::CFakePortAudio;
using Names = std::vector<std::string>;

class CTestDialog final : public CAudioDeviceDialog {
public:
    Names Entries(std::int32_t id) const {
        Names names;
        if (QComboBox* list = GetList(id)) {
            for (int i = 0; i < list->count(); ++i) {
                names.push_back(list->itemText(i).toStdString());
            }
        }
        return names;
    }
    std::string Shown(std::int32_t id) const {
        QComboBox* list = GetList(id);
        return list ? list->currentText().toStdString() : "(no list)";
    }
    // As the user picks an entry.
    void Pick(std::int32_t id, const std::string& text) {
        QComboBox* list = GetList(id);
        ASSERT_NE(list, nullptr);
        const int index = list->findText(QString::fromStdString(text));
        ASSERT_GE(index, 0) << text;
        list->setCurrentIndex(index);
    }
    void PressOk() { OnOK(); }
};

// ALSA with "default", "Card" and "Mono"; OSS with "dsp" and another "Card"; JACK
// with "system". PortAudio's own default is OSS.
class AudioSettings : public ::testing::Test {
protected:
    AudioSettings() {
        const int alsa = library.AddHostApi("ALSA", paALSA);
        const int oss = library.AddHostApi("OSS", paOSS);
        const int jack = library.AddHostApi("JACK", paJACK);
        const int alsaDefault = library.AddDevice("default", alsa, 0, 2);
        library.AddDevice("Card", alsa, 0, 2);
        library.AddDevice("Mono", alsa, 0, 1);
        const int dsp = library.AddDevice("dsp", oss, 0, 2);
        library.AddDevice("Card", oss, 0, 2);
        const int system = library.AddDevice("system", jack, 0, 2);
        SetDefaultOutput(alsa, alsaDefault);
        SetDefaultOutput(oss, dsp);
        SetDefaultOutput(jack, system);
        library.defaultHostApi = oss;
        facade = std::make_shared<SL::CPaAudioDeviceFacade>(library);
        player = std::make_unique<CPlayer>(facade);
        CAudioAccess::GetInstance().Install(player.get(), &player->GetGenerator(), nullptr, nullptr, nullptr);
        CAudioDeviceDialog::RegisterTemplate(0);
    }
    ~AudioSettings() override {
        player->Stop();
        CAudioAccess::GetInstance().Reset();
    }

    void SetDefaultOutput(int api, int device) {
        const_cast<PaHostApiInfo*>(library.GetHostApiInfo(api))->defaultOutputDevice = device;
    }
    std::string Stored(const char* entry) {
        std::string value = "(none)";
        settings.Read("AudioOutConnection", entry, value);
        return value;
    }
    void Store(const std::string& driver, const std::string& device) {
        settings.Write("AudioOutConnection", "AudioOutDriver", driver);
        settings.Write("AudioOutConnection", "AudioOutDevice", device);
    }

    CFakePortAudio library;
    std::shared_ptr<SL::CPaAudioDeviceFacade> facade;
    std::unique_ptr<CPlayer> player;
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope{settings};
};

TEST_F(AudioSettings, AnEmptyProfileChoosesAlsaAndItsDefaultDevice) {
    LoadAudioOutSettings();
    EXPECT_EQ(facade->GetDriverName(), "ALSA");
    EXPECT_EQ(player->GetDeviceName(), "default");
    EXPECT_NE(player->GetOutputDevice(), nullptr);
}

TEST_F(AudioSettings, StoredNamesAreTakenBackWhereBothAreThere) {
    const struct {
        std::string driver, device;
        std::string expectedDriver, expectedDevice;
    } cases[] = {
        {"OSS", "Card", "OSS", "Card"},
        {"OSS", "", "OSS", "dsp"},          // no device: the driver's default
        {"", "Card", "ALSA", "default"},    // no driver: ALSA and its default
        {"Gone", "Card", "OSS", "Card"},    // an unknown driver keeps PortAudio's own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver + "/" + c.device);
        facade->SetDriverType("OSS");
        Store(c.driver, c.device);
        LoadAudioOutSettings();
        EXPECT_EQ(facade->GetDriverName(), c.expectedDriver);
        EXPECT_EQ(player->GetDeviceName(), c.expectedDevice);
    }
}

TEST_F(AudioSettings, TheDialogListsDriversAndTheirDevicesAndStoresTheChoiceOnOk) {
    Store("ALSA", "Card");
    LoadAudioOutSettings();
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.Entries(4104), (Names{"ALSA", "OSS", "JACK"}));
    EXPECT_EQ(dialog.Shown(4104), "ALSA");
    EXPECT_EQ(dialog.Entries(4103), (Names{"default", "Card", "Mono"}));
    EXPECT_EQ(dialog.Shown(4103), "Card");

    dialog.Pick(4104, "OSS");  // OSS has a "Card" too: it stays chosen
    EXPECT_EQ(dialog.Entries(4103), (Names{"dsp", "Card"}));
    EXPECT_EQ(dialog.Shown(4103), "Card");
    dialog.Pick(4104, "JACK");  // no "Card" there: the first device
    EXPECT_EQ(dialog.Entries(4103), (Names{"system"}));
    EXPECT_EQ(dialog.Shown(4103), "system");
    // Nothing is taken before OK.
    EXPECT_EQ(facade->GetDriverName(), "ALSA");
    EXPECT_EQ(Stored("AudioOutDriver"), "ALSA");

    ASSERT_TRUE(player->PlayGenerator(nullptr));
    dialog.PressOk();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(facade->GetDriverName(), "JACK");
    EXPECT_EQ(player->GetDeviceName(), "system");
    EXPECT_EQ(Stored("AudioOutDriver"), "JACK");
    EXPECT_EQ(Stored("AudioOutDevice"), "system");
    dialog.DestroyWindow();
}

TEST_F(AudioSettings, AVanishedDeviceNamePreselectsTheFirstEntry) {
    Store("ALSA", "USB Headset");
    LoadAudioOutSettings();
    CTestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.Shown(4103), "default");
    dialog.DestroyWindow();
    // Closing without OK keeps the stored name.
    EXPECT_EQ(Stored("AudioOutDevice"), "USB Headset");
}

// The menu command around the dialog: the sound comes back whatever the answer.
class CDialogAnswers final : public CApp {
public:
    using CApp::CApp;
    int answer = UL::kIdCancel;
    int runs = 0;

protected:
    int RunAudioDeviceDialog() override {
        ++runs;
        return answer;
    }
};

class AudioCommand : public AudioSettings {
protected:
    AudioCommand() {
        CPimFramework& framework = PimGetFramework();
        framework.SetMessageBoxTextOut(new CTextOutBox);
        framework.SetBufferedTextOut(new CPimTextOutBuffer);
        LoadAppMessages(PimGetLocalizedStrings());
    }
    ~AudioCommand() override { PimGetFramework().DestroyManagers(); }

    CFakeAppDomain domain;
    Platform::CFakeMessageBox boxes;
    Platform::CMessageBoxScope boxScope{boxes};
};

TEST_F(AudioCommand, CancelStillRestartsTheSound) {
    LoadAudioOutSettings();
    CDialogAnswers app(domain);
    app.OnSetUpAudioDevice();
    EXPECT_EQ(app.runs, 1);
    EXPECT_EQ(domain.previewStops, 1);
    EXPECT_TRUE(player->IsPlaying());
    app.OnIdle();
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AudioCommand, ADeviceThatTakesNoStreamSaysItCannotBeUsed) {
    LoadAudioOutSettings();
    library.openError = paInvalidDevice;
    library.formatAnswer = paInvalidSampleRate;
    CDialogAnswers app(domain);
    app.OnSetUpAudioDevice();
    EXPECT_FALSE(player->IsPlaying());
    app.OnIdle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "The audio device cannot be used.");
}

// While another thread is held inside the audio library (a stop waiting for a sound server
// that has gone), the command waits for the library at most its ceiling, opens no dialog that
// would offer nothing, and says that the output cannot be used.
TEST_F(AudioCommand, ALibraryHeldElsewhereOpensNoDialogAndSaysTheOutputCannotBeUsed) {
    SL::CSerialisedPortAudio serialised(library, std::chrono::milliseconds(20));
    {
        CPlayer held(std::make_shared<SL::CPaAudioDeviceFacade>(serialised));
        CAudioAccess::GetInstance().Install(&held, &held.GetGenerator(), nullptr, nullptr, nullptr);
        PaStreamParameters output{};
        output.channelCount = 2;
        output.sampleFormat = paInt16;
        PaStream* stream = nullptr;
        ASSERT_EQ(serialised.OpenStream(&stream, nullptr, &output, 44100.0, 0, paNoFlag, nullptr, nullptr), paNoError);
        const auto gate = std::make_shared<SL::Testing::CGate>();
        library.haltGate = gate;
        auto abort = std::async(std::launch::async, [&] {
            const SL::CSerialisedPortAudio::CPatient::CScope patient;
            return serialised.AbortStream(stream);
        });
        ASSERT_TRUE(gate->WaitForArrivals());

        CDialogAnswers app(domain);
        app.OnSetUpAudioDevice();
        EXPECT_EQ(app.runs, 0);
        app.OnIdle();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "The audio device cannot be used.");
        gate->Open();
        EXPECT_EQ(abort.get(), paNoError);
        library.haltGate.reset();
    }
    CAudioAccess::GetInstance().Install(player.get(), &player->GetGenerator(), nullptr, nullptr, nullptr);
}

}  // namespace

namespace {

// ALSA reads its configuration, ~/.asoundrc with it, once and keeps it for the process: the
// HOME of whichever test opened a device first would decide where the default device plays.
// Dropped, the configuration is read again, from the HOME of the day, as the next device
// opens; dropped once more at the end, this test's does not outlive it either.
class CAlsaConfigurationScope {
public:
    CAlsaConfigurationScope() { Drop(); }
    ~CAlsaConfigurationScope() { Drop(); }
    CAlsaConfigurationScope(const CAlsaConfigurationScope&) = delete;
    CAlsaConfigurationScope& operator=(const CAlsaConfigurationScope&) = delete;

private:
    // ALSA comes in with PortAudio, so it is looked up in the process rather than linked. Not
    // found, the configuration would outlive the test in silence: the test fails instead.
    static void Drop() {
        using Free = int (*)();
        const auto free = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "snd_config_update_free_global"));
        if (!free) {
            ADD_FAILURE() << "ALSA's configuration cannot be dropped: no snd_config_update_free_global";
            return;
        }
        free();
    }
};

// The program's own player over PortAudio's ALSA, whose default device is a file. The player
// keeps PortAudio started to the end of its process, with the devices ALSA listed in this
// test's HOME: it is tried in a child process, so that it neither depends on an earlier test's
// start nor leaves its own to the tests after it.
class AudioOverAlsa : public CAppFixture {
protected:
    // Where the child's first fault is; empty where it played and stored what it played on.
    std::string PlayFromAnEmptyProfile() {
        Platform::CMemorySettings settings;
        Platform::CSettingsScope settingsScope{settings};
        CAudioAccess::GetInstance().Reset();
        LoadAudioOutSettings();
        CPlayer* player = CAudioAccess::GetInstance().GetPlayer();
        if (!player) {
            return "PortAudio did not start";
        }
        auto* facade = dynamic_cast<SL::CPaAudioDeviceFacade*>(player->GetDeviceFacade().get());
        if (!facade || facade->GetDriverName() != "ALSA") {
            return "not ALSA";
        }
        if (player->GetDeviceName() != "default") {
            return "not ALSA's default device but '" + player->GetDeviceName() + "'";
        }
        int code = -1;
        if (!player->PlayGenerator(&code)) {
            return "it does not play: " + std::to_string(code);
        }
        const bool reached =
            PumpUntil([&] { return std::filesystem::exists(sink) && std::filesystem::file_size(sink) > 0; });
        player->Stop();
        if (!reached) {
            return "nothing reached " + sink;
        }
        SaveAudioOutSettings();
        std::string driver, device;
        settings.Read("AudioOutConnection", "AudioOutDriver", driver);
        settings.Read("AudioOutConnection", "AudioOutDevice", device);
        if (driver != "ALSA" || device != "default") {
            return "stored " + driver + "/" + device;
        }
        return {};
    }

    const std::string sink = home / "out.raw";
    const std::string asoundrc =
        home.Write(".asoundrc", "pcm.!default { type file slave.pcm \"null\" file \"" + sink + "\" format \"raw\" }\n");
    CAlsaConfigurationScope alsa;
};

TEST_F(AudioOverAlsa, AnEmptyProfileSoundsOnAlsasDefaultDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failed = PlayFromAnEmptyProfile();
            std::fprintf(stderr, "%s\n", failed.empty() ? "played" : failed.c_str());
            std::fflush(stderr);
            std::_Exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "played");
}

}  // namespace
