// The domain's start as the program makes it: the audio library and the wave
// data file are got ready on worker threads while the window opens, or, where
// the system starts no thread, by the start itself. Either way the editor
// starts with its preset sounds and a stream that plays them. Every case runs
// in a process of its own (PortAudio and ALSA's configuration are the
// process's), and once more under ThreadSanitizer.
#include "Editor/domain/tests/DomainFixture.h"

#include "Editor/domain/presets/SynthesisWaveTable.h"
#include "audio/BufferedWaveSamples.h"
#include "audio/PortAudioLibrary.h"
#include "audio/tests/AlsaFileSink.h"
#include "foundation/gt/RunAside.h"
#include "platform/fakes/HangCeiling.h"
#include "platform/fakes/TempFolder.h"

#include <algorithm>
#include <filesystem>

namespace {

// ALSA's default device goes to a file, in a folder that stays for the process: the
// audio library's first start reads ALSA's configuration, with the HOME of the day, once.
const AudioTest::CAlsaFileSink& Sink()
{
    static const AudioTest::CAlsaFileSink sink("domain-prepare-sink");
    return sink;
}

class DomainPrepareTest : public CDomainFixture {
protected:
    void SetUp() override
    {
        CDomainFixture::SetUp();
        // HOME is the sink's for the process's first start of the audio library, which reads it
        // once.
        Sink().UseAsHome(environment);
        // The program's own audio, and no preset sound before the start loads it.
        CAudioAccess::GetInstance().Reset();
        CBufferedWaveSamples::GetInstance().Clear();
    }
    void TearDown() override
    {
        GT::SetAsideThreadsRefused(false);
        GT::SetAsideWorkHeld(false);
        if (domain.IsStarted())
            domain.Shutdown();
    }

    void StartAndHearAPattern()
    {
        EXPECT_TRUE(domain.Start()) << errorOut->GetText();
        const auto kick =
            CBufferedWaveSamples::GetInstance().Find("presetWave." + std::string(SynthesisWaves::Rows[1].name));
        ASSERT_NE(kick, nullptr);
        EXPECT_TRUE(std::any_of(kick->GetData(), kick->GetData() + SynthesisWaves::Rows[1].frames,
                                [](double value) { return value != 0.0; }))
            << "the preset kick has its wave";
        ASSERT_NE(CAudioAccess::GetInstance().GetPlayer(), nullptr);
        EXPECT_TRUE(CAudioAccess::GetInstance().GetPlayer()->IsPlaying()) << "the stream runs from the start";

        const std::uintmax_t before = Sink().SinkSize();
        domain.StartPatternPreview(false);
        const bool heard = Sink().WaitForSound(before);
        domain.StopPreviews();
        EXPECT_TRUE(heard) << "the preset pattern sounds";
    }
};

TEST_F(DomainPrepareTest, TheStartTakesWhatTheWorkersGotReady)
{
    domain.Prepare();
    StartAndHearAPattern();
}

// Waiting for the workers (as the program does on its way out) ends the work of
// each, and keeps what they got ready: a start after the wait takes it. Each
// worker only begins at the wait, so only the wait for its own work ends it: the
// audio library has started, and the wave data was read while its file was there.
TEST_F(DomainPrepareTest, WaitedForBeforeTheStartTheWorkersHaveEndedAndStillServeIt)
{
    Platform::CTempFolder scripts{ZTE_BINARY_DIR, "domain-prepare-scripts"};
    const std::filesystem::path waves = scripts / "zt315wavE.dat";
    std::filesystem::copy_file(PimGetFramework().GetScriptFolder() + "zt315wavE.dat", waves);
    PimGetFramework().SetScriptFolder(scripts.Path() + "/");
    GT::SetAsideWorkHeld(true);
    domain.Prepare();
    {
        const Platform::CHangCeiling ceiling("the wait for the start's workers");
        domain.FinishPreparing();
    }
    EXPECT_NE(SL::GetPortAudioLibrary().GetDeviceCount(), paNotInitialized) << "the audio library's start had not ended";
    std::filesystem::remove(waves);
    StartAndHearAPattern();
}

TEST_F(DomainPrepareTest, WhereNoThreadStartsTheStartDoesTheWorkItself)
{
    GT::SetAsideThreadsRefused(true);
    domain.Prepare();
    StartAndHearAPattern();
}

}  // namespace
