#pragma once

#include "audio/AudioDeviceBase.h"
#include "audio/PaAudioDeviceFacade.h"

#include <portaudio.h>

#include <atomic>
#include <cstdint>

namespace SL {

// A device base whose transactions are PortAudio output streams.
class CPaAudioDeviceBase : public CAudioDeviceBase
{
public:
    // One PortAudio output stream with a callback that pulls samples from the
    // source. The stream's user data is the transaction; the callback makes
    // no PortAudio call, takes no lock, allocates nothing and lets no
    // exception out.
    class CTransaction : public ATransaction
    {
    public:
        // Opens the stream for the device of that index in the layout of the
        // device's buffer factory; stays unopened when it cannot.
        CTransaction(CPaAudioDeviceBase* device, int deviceIndex, boost::shared_ptr<IInputSampleIterator> source);
        // A stream nobody ended (a transaction never handed to the runner):
        // aborted unless stopped, then closed, before the source and
        // transformer go.
        ~CTransaction() override;

        CTransaction(const CTransaction&) = delete;
        CTransaction& operator=(const CTransaction&) = delete;

        bool IsOpen() const override { return stream != nullptr; }
        bool Start() override;
        // Started, and no longer active: the stream ended on its own.
        bool IsFinished() const override;
        // PortAudio reports the stream neither active nor stopped while its
        // callback never said it was complete: the host stopped calling it,
        // as PortAudio's JACK host does when its server goes away. A stop
        // would then wait for that server for ten minutes, and a close end
        // the process.
        bool IsLost() const override;
        bool End() override;

        static int StreamCallback(const void* input, void* output, unsigned long frameCount,
                                  const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                                  void* userData);

    private:
        int Process(const void* input, void* output, unsigned long frameCount);
        void Pass(IReferentialSampleBuffer* range, ISampleBuffer* buffer, void* bytes, unsigned long frameCount,
                  int isOutput);

        CPaAudioDeviceBase* device;
        IPortAudioLibrary& library;
        PaStream* stream = nullptr;
        std::atomic<bool> started{false};
        // Set by the callback before it returns paComplete.
        std::atomic<bool> completed{false};
        // One buffer object per direction, laid over PortAudio's memory in
        // each callback.
        boost::shared_ptr<ISampleBuffer> outputBuffer;
        boost::shared_ptr<ISampleBuffer> inputBuffer;
        IReferentialSampleBuffer* outputRange = nullptr;
        IReferentialSampleBuffer* inputRange = nullptr;
        std::int64_t frameBytes = 0;
    };

    CPaAudioDeviceBase(const std::string& name, CPaAudioDeviceFacade* facade);

    void Update() override {}
    std::int32_t GetFrameCount() const override;

protected:
    CPaAudioDeviceFacade* GetPaFacade() const { return static_cast<CPaAudioDeviceFacade*>(GetFacade()); }
};

// The output device the facade creates.
class CPaAudioOutDevice : public AAudioOutDevice<CPaAudioDeviceBase>
{
public:
    CPaAudioOutDevice(const std::string& name, CPaAudioDeviceFacade* facade);
    // Ends the runner and the stream before this object's own destruction
    // begins: a last callback during the abort still calls the device.
    ~CPaAudioOutDevice() override;

    boost::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(const boost::shared_ptr<IInputSampleIterator>& source) override;
};

} // namespace SL
