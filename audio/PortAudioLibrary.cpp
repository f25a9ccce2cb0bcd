#include "audio/PortAudioLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <thread>

namespace SL {
namespace {

// Without a sound card or a JACK server, every device PortAudio probes makes
// ALSA and JACK print lines to stderr: dozens at each start, none of them
// meant for a musician. Both libraries come in with PortAudio, so their
// handlers are looked up in the process rather than linked.
void SilentAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}
void SilentJackDiagnostic(const char*) {}

void SilenceSoundLibraryDiagnostics()
{
    const char* debug = std::getenv(AudioDebugVariable);
    if (debug && *debug)
        return;
    using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetAlsaHandler = int (*)(AlsaHandler);
    if (auto set = reinterpret_cast<SetAlsaHandler>(::dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
        set(&SilentAlsaDiagnostic);
    using JackHandler = void (*)(const char*);
    using SetJackHandler = void (*)(JackHandler);
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<SetJackHandler>(::dlsym(RTLD_DEFAULT, name)))
            set(&SilentJackDiagnostic);
}

// PortAudio itself, unguarded.
class CPortAudio final : public IPortAudioLibrary
{
public:
    PaError Initialize() override
    {
        SilenceSoundLibraryDiagnostics();
        return Pa_Initialize();
    }
    PaError Terminate() override { return Pa_Terminate(); }
    const char* GetErrorText(PaError error) override { return Pa_GetErrorText(error); }

    PaHostApiIndex GetDefaultHostApi() override { return Pa_GetDefaultHostApi(); }
    PaHostApiIndex GetHostApiCount() override { return Pa_GetHostApiCount(); }
    const PaHostApiInfo* GetHostApiInfo(PaHostApiIndex index) override { return Pa_GetHostApiInfo(index); }
    PaHostApiIndex HostApiTypeIdToHostApiIndex(PaHostApiTypeId type) override
    {
        return Pa_HostApiTypeIdToHostApiIndex(type);
    }
    PaDeviceIndex GetDeviceCount() override { return Pa_GetDeviceCount(); }
    const PaDeviceInfo* GetDeviceInfo(PaDeviceIndex index) override { return Pa_GetDeviceInfo(index); }
    PaError IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                              double sampleRate) override
    {
        return Pa_IsFormatSupported(input, output, sampleRate);
    }

    PaError OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                       PaStreamCallback* callback, void* userData) override
    {
        return Pa_OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
    }
    PaError StartStream(PaStream* stream) override { return Pa_StartStream(stream); }
    PaError StopStream(PaStream* stream) override { return Pa_StopStream(stream); }
    PaError AbortStream(PaStream* stream) override { return Pa_AbortStream(stream); }
    PaError IsStreamActive(PaStream* stream) override { return Pa_IsStreamActive(stream); }
    PaError IsStreamStopped(PaStream* stream) override { return Pa_IsStreamStopped(stream); }
    PaError CloseStream(PaStream* stream) override { return Pa_CloseStream(stream); }
    void LeaveStream(PaStream*) override {}
};

} // namespace

// A timed lock made of tries: the library's own timed lock waits in a call
// that this toolchain's ThreadSanitizer does not see, so it would take every
// unlock after it for an unlock of a free mutex. The mutex is held only by
// PortAudio calls, so a wait in steps of a millisecond costs nothing a healthy
// call would notice.
bool CSerialisedPortAudio::TryLockWithin(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool CSerialisedPortAudio::Acquire()
{
    if (s_patient) {
        mutex.lock();
    } else if (overdue.load()) {
        if (!mutex.try_lock())
            return false;
    } else if (!TryLockWithin(ceiling)) {
        overdue.store(true);
        return false;
    }
    overdue.store(false);
    return true;
}

template <typename Result, typename Call>
Result CSerialisedPortAudio::Locked(Result busy, Call call)
{
    if (!Acquire())
        return busy;
    const std::lock_guard<std::mutex> lock(mutex, std::adopt_lock);
    return call();
}

PaError CSerialisedPortAudio::Initialize()
{
    // The start, before any other thread uses the library; it probes every
    // card and server, which may take longer than a ceiling.
    const CPatience patient;
    return Locked<PaError>(paTimedOut, [&] { return inner.Initialize(); });
}

PaError CSerialisedPortAudio::Terminate()
{
    if (HasStreamsLeft())
        return paNoError;
    return Locked<PaError>(paTimedOut, [&]() -> PaError {
        if (inner.HostApiTypeIdToHostApiIndex(paJACK) >= 0)
            return paNoError;
        return inner.Terminate();
    });
}

const char* CSerialisedPortAudio::GetErrorText(PaError error)
{
    return Locked<const char*>("The audio library is busy", [&] { return inner.GetErrorText(error); });
}

PaHostApiIndex CSerialisedPortAudio::GetDefaultHostApi()
{
    return Locked<PaHostApiIndex>(paTimedOut, [&] { return inner.GetDefaultHostApi(); });
}

PaHostApiIndex CSerialisedPortAudio::GetHostApiCount()
{
    return Locked<PaHostApiIndex>(paTimedOut, [&] { return inner.GetHostApiCount(); });
}

const PaHostApiInfo* CSerialisedPortAudio::GetHostApiInfo(PaHostApiIndex index)
{
    return Locked<const PaHostApiInfo*>(nullptr, [&] { return inner.GetHostApiInfo(index); });
}

PaHostApiIndex CSerialisedPortAudio::HostApiTypeIdToHostApiIndex(PaHostApiTypeId type)
{
    return Locked<PaHostApiIndex>(paTimedOut, [&] { return inner.HostApiTypeIdToHostApiIndex(type); });
}

PaDeviceIndex CSerialisedPortAudio::GetDeviceCount()
{
    return Locked<PaDeviceIndex>(paTimedOut, [&] { return inner.GetDeviceCount(); });
}

const PaDeviceInfo* CSerialisedPortAudio::GetDeviceInfo(PaDeviceIndex index)
{
    return Locked<const PaDeviceInfo*>(nullptr, [&] { return inner.GetDeviceInfo(index); });
}

PaError CSerialisedPortAudio::IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                                                double sampleRate)
{
    return Locked<PaError>(paTimedOut, [&] { return inner.IsFormatSupported(input, output, sampleRate); });
}

PaError CSerialisedPortAudio::OpenStream(PaStream** stream, const PaStreamParameters* input,
                                         const PaStreamParameters* output, double sampleRate,
                                         unsigned long framesPerBuffer, PaStreamFlags flags,
                                         PaStreamCallback* callback, void* userData)
{
    return Locked<PaError>(paTimedOut, [&] {
        return inner.OpenStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
    });
}

PaError CSerialisedPortAudio::StartStream(PaStream* stream)
{
    return Locked<PaError>(paTimedOut, [&] { return inner.StartStream(stream); });
}

PaError CSerialisedPortAudio::StopStream(PaStream* stream)
{
    return Locked<PaError>(paTimedOut, [&] { return inner.StopStream(stream); });
}

PaError CSerialisedPortAudio::AbortStream(PaStream* stream)
{
    return Locked<PaError>(paTimedOut, [&] { return inner.AbortStream(stream); });
}

PaError CSerialisedPortAudio::IsStreamActive(PaStream* stream)
{
    return Locked<PaError>(paTimedOut, [&] { return inner.IsStreamActive(stream); });
}

PaError CSerialisedPortAudio::IsStreamStopped(PaStream* stream)
{
    return Locked<PaError>(paTimedOut, [&] { return inner.IsStreamStopped(stream); });
}

PaError CSerialisedPortAudio::CloseStream(PaStream* stream)
{
    return Locked<PaError>(paTimedOut, [&] { return inner.CloseStream(stream); });
}

void CSerialisedPortAudio::LeaveStream(PaStream* stream)
{
    // Counted first: a terminate that comes while the inner library is busy
    // already finds it.
    streamsLeft.fetch_add(1);
    inner.LeaveStream(stream);
}

IPortAudioLibrary& GetPortAudioLibrary()
{
    static CPortAudio portAudio;
    static CSerialisedPortAudio library(portAudio);
    return library;
}

} // namespace SL
