#pragma once

#include "foundation/gt/ThreadMark.h"

#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <type_traits>

namespace SL {

// The PortAudio calls the audio device makes, behind an interface so that
// tests can describe host APIs and devices of their own.
class IPortAudioLibrary
{
public:
    virtual ~IPortAudioLibrary() = default;

    virtual PaError Initialize() = 0;
    virtual PaError Terminate() = 0;
    virtual const char* GetErrorText(PaError error) = 0;

    virtual PaHostApiIndex GetDefaultHostApi() = 0;
    virtual PaHostApiIndex GetHostApiCount() = 0;
    virtual const PaHostApiInfo* GetHostApiInfo(PaHostApiIndex index) = 0;
    virtual PaHostApiIndex HostApiTypeIdToHostApiIndex(PaHostApiTypeId type) = 0;
    virtual PaDeviceIndex GetDeviceCount() = 0;
    virtual const PaDeviceInfo* GetDeviceInfo(PaDeviceIndex index) = 0;
    virtual PaError IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                                      double sampleRate) = 0;

    virtual PaError OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                               double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                               PaStreamCallback* callback, void* userData) = 0;
    virtual PaError StartStream(PaStream* stream) = 0;
    virtual PaError StopStream(PaStream* stream) = 0;
    virtual PaError AbortStream(PaStream* stream) = 0;
    virtual PaError IsStreamActive(PaStream* stream) = 0;
    virtual PaError IsStreamStopped(PaStream* stream) = 0;
    virtual PaError CloseStream(PaStream* stream) = 0;

    // A stream whose host stopped serving it, or that could not be stopped:
    // it is never touched again, not even closed, and PortAudio is not
    // terminated while one is left (both would wait for the host again).
    virtual void LeaveStream(PaStream* stream) = 0;
};

// PortAudio as the program may use it from several threads.
//
// PortAudio is not thread-safe, and the device runner thread calls it beside
// the user-interface thread: every call of the inner library runs under one
// mutex. The stream callback makes no PortAudio call, so holding that mutex
// while a stop or an abort waits for the callback cannot deadlock.
//
// A stop, an abort or a close can wait for a host that no longer answers
// (PortAudio's JACK host waits ten minutes for a server that has gone). So a
// call waits for the mutex at most a short ceiling, and then gives up with
// paTimedOut (a null pointer, for the information calls); after one such
// ceiling the calls give up at once until the mutex is free again, so that a
// dialog that asks many questions is not held a ceiling for each. Only a
// thread marked patient (the device runner, for which nobody waits without a
// bound) waits as long as it takes.
class CSerialisedPortAudio final : public IPortAudioLibrary
{
public:
    // Long beside any call of a healthy host, short for a window that waits.
    static constexpr std::chrono::milliseconds kCeiling{1000};

    // A patient thread: CPatient::CScope marks the calling thread while it
    // lives.
    class CPatient : public GT::CThreadMark<CPatient>
    {
    };

    // Over another library, which must outlive this one.
    explicit CSerialisedPortAudio(IPortAudioLibrary& inner, std::chrono::milliseconds ceiling = kCeiling)
        : inner(inner), ceiling(ceiling)
    {
    }

    PaError Initialize() override;
    // Does not end PortAudio while a stream is left to it, nor at all when
    // PortAudio runs a JACK host: that host ends the process in its terminate
    // when its server has gone since the start, which PortAudio cannot tell.
    // The end of the process takes both down.
    PaError Terminate() override;
    const char* GetErrorText(PaError error) override;

    PaHostApiIndex GetDefaultHostApi() override;
    PaHostApiIndex GetHostApiCount() override;
    const PaHostApiInfo* GetHostApiInfo(PaHostApiIndex index) override;
    PaHostApiIndex HostApiTypeIdToHostApiIndex(PaHostApiTypeId type) override;
    PaDeviceIndex GetDeviceCount() override;
    const PaDeviceInfo* GetDeviceInfo(PaDeviceIndex index) override;
    PaError IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                              double sampleRate) override;

    PaError OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                       PaStreamCallback* callback, void* userData) override;
    PaError StartStream(PaStream* stream) override;
    PaError StopStream(PaStream* stream) override;
    PaError AbortStream(PaStream* stream) override;
    PaError IsStreamActive(PaStream* stream) override;
    PaError IsStreamStopped(PaStream* stream) override;
    PaError CloseStream(PaStream* stream) override;
    void LeaveStream(PaStream* stream) override;

    bool HasStreamsLeft() const { return streamsLeft.load() > 0; }
    // How many calls waited a whole ceiling for the library and gave up.
    int CeilingsWaited() const { return ceilingsWaited.load(); }

private:
    // The inner library's call under the mutex; `busy` when the mutex
    // cannot be had.
    template <typename Result, typename... Parameters, typename... Arguments>
    Result Forward(std::type_identity_t<Result> busy, Result (IPortAudioLibrary::*call)(Parameters...),
                   Arguments... arguments);
    bool Acquire();
    bool TryLockWithin(std::chrono::milliseconds limit);

    IPortAudioLibrary& inner;
    const std::chrono::milliseconds ceiling;
    std::mutex mutex;
    std::atomic<bool> overdue{false};
    std::atomic<int> streamsLeft{0};
    std::atomic<int> ceilingsWaited{0};
};

// Set to a non-empty value, lets ALSA and JACK print their own diagnostics
// while PortAudio probes the devices; by default they are kept out of the
// user's terminal.
inline constexpr const char* AudioDebugVariable = "ZTE_AUDIO_DEBUG";

// The real PortAudio, one for the process, serialised. Its Initialize first
// silences the diagnostics of the sound libraries under it, unless
// AudioDebugVariable is set.
IPortAudioLibrary& GetPortAudioLibrary();

} // namespace SL
