#pragma once

#include "audio/AudioDevice.h"
#include "audio/AudioDeviceFacade.h"
#include "audio/LiveInput.h"
#include "audio/Preview.h"
#include "audio/SynthesizeGenerator.h"
#include "foundation/gt/Observable.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace SL {

// Presents a mono 16-bit source as two channels: the left and the right
// sample of a frame are the same inner sample.
class CSampleIteratorStereoDecorator : public ITypedInputSampleIterator<INTEGER16> {
public:
    explicit CSampleIteratorStereoDecorator(boost::shared_ptr<ITypedInputSampleIterator<INTEGER16>> inner);

    bool HasNext() const override { return m_inner->HasNext(); }
    void Next() override;
    std::int16_t Get() const override { return m_inner->Get(); }
    const CSampleAttribute& GetSampleAttribute() const override { return m_attribute; }
    // A device frame takes one inner sample, so frames map one to one.
    std::int32_t ToSourceSampleCount(std::int32_t count) const override { return m_inner->ToSourceSampleCount(count); }
    void SetLocation(std::int32_t location) override { m_inner->SetLocation(location); }
    std::int32_t GetLocation() const override { return m_inner->GetLocation(); }
    std::int32_t GetOffsetLocation(std::int32_t offset) const override { return m_inner->GetOffsetLocation(offset); }

private:
    boost::shared_ptr<ITypedInputSampleIterator<INTEGER16>> m_inner;
    CSampleAttribute m_attribute;
    int m_phase = 0;
};

}  // namespace SL

// The program's single audio output: plays one 16-bit source at a time on
// the selected output device and reports the play position in frames since
// its last reset.
class APlayer : public GT::IObservable {
public:
    using Source = boost::shared_ptr<SL::ITypedInputSampleIterator<SL::INTEGER16>>;

    // Told 0 after a successful Play and 1 after every Stop; listeners
    // register themselves while they live.
    class IListener {
    public:
        IListener();
        IListener(const IListener&) = delete;
        IListener& operator=(const IListener&) = delete;
        virtual ~IListener();
        virtual void OnPlayerEvent(int code);
    };

    // The player, built on first use over PortAudio; a PortAudio that cannot
    // start throws and the next call tries again.
    static APlayer& GetInstance();
    // Starts PortAudio for GetInstance, from any thread: it looks at every sound
    // card and server, the slow part of the first use, and a program can have it
    // done while its window opens. False when it cannot start; GetInstance then
    // tries again.
    static bool StartAudioLibrary();

    explicit APlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade);
    APlayer(const APlayer&) = delete;
    APlayer& operator=(const APlayer&) = delete;
    ~APlayer() override;

    virtual bool Play(Source source);
    virtual bool Stop();
    virtual bool IsPlaying();
    virtual void ResetPosition();
    virtual int GetPosition();
    virtual void AddPosition(int frames);
    virtual void ScalePosition(double factor);

    // Switches to that output device of the selected driver type.
    void SelectDevice(const std::string& name);
    void SelectDefaultDevice();
    bool IsFormatSupported(const Source& source);
    const std::shared_ptr<SL::IAudioDeviceFacade>& GetDeviceFacade() const { return m_facade; }
    const std::shared_ptr<SL::IAudioOutDevice>& GetOutputDevice() const { return m_device; }
    const std::string& GetDeviceName() const { return m_deviceName; }

private:
    void NotifyListeners(int code);

    // Written on the audio thread by the preview's position reset.
    std::atomic<int> m_positionOffset{0};
    std::string m_deviceName;
    const void* m_currentSource = nullptr;
    std::shared_ptr<SL::IAudioDeviceFacade> m_facade;
    std::shared_ptr<SL::IAudioOutDevice> m_device;
};

// The player with the drum synthesizer as its built-in source: once started,
// the stream plays the synthesizer and the previews for the rest of the program.
class CPlayer : public APlayer, public CPreview::IOutput {
public:
    // Its block hook drives the preview scheduler.
    class CGenerator : public CSynthesizeGenerator {
    public:
        CGenerator();
        void OnBlock(std::int32_t startFrame, std::int32_t frames, std::int32_t channels) override;
        // The synthesizer's block, then the preview's metronome clicks over it.
        void Render(double* block, std::int32_t frames, std::int32_t channels) override;
        void SetPreview(CPreview* preview) { m_preview.store(preview); }
        // The controller's notes, taken after the previews' events of the block; null none.
        void SetLiveInput(CLiveInput* input) { m_live.store(input); }

    private:
        std::atomic<CPreview*> m_preview{nullptr};
        std::atomic<CLiveInput*> m_live{nullptr};
    };

    explicit CPlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade);
    ~CPlayer() override;

    // The position is the generator's own count of the frames it handed out,
    // kept atomically: the round-end reset on the audio thread never calls
    // into the device.
    void ResetPosition() override;
    void AddPosition(int frames) override;
    void ScalePosition(double factor) override;
    int GetPosition() override;

    // Code 0 plays; 1 failed though the device takes the format; 2 no source;
    // 3 failed and the device does not take the format.
    virtual bool PlayGenerator(int* code);
    CGenerator& GetGenerator() { return m_generator; }

    CSynthesizeGenerator* GetPreviewGenerator() override { return &m_generator; }
    void StopOutput() override { Stop(); }
    void AttachPreview(CPreview* preview) override { m_generator.SetPreview(preview); }

private:
    CGenerator m_generator;
};

// The player the program makes: it prefers ALSA's default output device.
class CPlayerWin : public CPlayer {
public:
    explicit CPlayerWin(std::shared_ptr<SL::IAudioDeviceFacade> facade);
};
