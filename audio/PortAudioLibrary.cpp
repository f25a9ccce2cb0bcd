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
        if (std::chrono::steady_clock::now() >= deadline) {
            ceilingsWaited.fetch_add(1);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool CSerialisedPortAudio::Acquire()
{
    if (CPatient::IsCurrent()) {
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

template <typename Result, typename... Parameters, typename... Arguments>
Result CSerialisedPortAudio::Forward(std::type_identity_t<Result> busy,
                                     Result (IPortAudioLibrary::*call)(Parameters...), Arguments... arguments)
{
    if (!Acquire())
        return busy;
    const std::lock_guard<std::mutex> lock(mutex, std::adopt_lock);
    return (inner.*call)(arguments...);
}

PaError CSerialisedPortAudio::Initialize()
{
    // The start, before any other thread uses the library; it probes every
    // card and server, which may take longer than a ceiling.
    const CPatient::CScope patient;
    return Forward(paTimedOut, &IPortAudioLibrary::Initialize);
}

PaError CSerialisedPortAudio::Terminate()
{
    if (HasStreamsLeft())
        return paNoError;
    if (!Acquire())
        return paTimedOut;
    const std::lock_guard<std::mutex> lock(mutex, std::adopt_lock);
    if (inner.HostApiTypeIdToHostApiIndex(paJACK) >= 0)
        return paNoError;
    return inner.Terminate();
}

// Each call gives up as the library's own answer for "not now" would: an
// error code, or no information.
const char* CSerialisedPortAudio::GetErrorText(PaError error)
{
    return Forward("The audio library is busy", &IPortAudioLibrary::GetErrorText, error);
}
PaHostApiIndex CSerialisedPortAudio::GetDefaultHostApi()
{
    return Forward(paTimedOut, &IPortAudioLibrary::GetDefaultHostApi);
}
PaHostApiIndex CSerialisedPortAudio::GetHostApiCount()
{
    return Forward(paTimedOut, &IPortAudioLibrary::GetHostApiCount);
}
const PaHostApiInfo* CSerialisedPortAudio::GetHostApiInfo(PaHostApiIndex index)
{
    return Forward(nullptr, &IPortAudioLibrary::GetHostApiInfo, index);
}
PaHostApiIndex CSerialisedPortAudio::HostApiTypeIdToHostApiIndex(PaHostApiTypeId type)
{
    return Forward(paTimedOut, &IPortAudioLibrary::HostApiTypeIdToHostApiIndex, type);
}
PaDeviceIndex CSerialisedPortAudio::GetDeviceCount()
{
    return Forward(paTimedOut, &IPortAudioLibrary::GetDeviceCount);
}
const PaDeviceInfo* CSerialisedPortAudio::GetDeviceInfo(PaDeviceIndex index)
{
    return Forward(nullptr, &IPortAudioLibrary::GetDeviceInfo, index);
}
PaError CSerialisedPortAudio::IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                                                double sampleRate)
{
    return Forward(paTimedOut, &IPortAudioLibrary::IsFormatSupported, input, output, sampleRate);
}
PaError CSerialisedPortAudio::OpenStream(PaStream** stream, const PaStreamParameters* input,
                                         const PaStreamParameters* output, double sampleRate,
                                         unsigned long framesPerBuffer, PaStreamFlags flags,
                                         PaStreamCallback* callback, void* userData)
{
    return Forward(paTimedOut, &IPortAudioLibrary::OpenStream, stream, input, output, sampleRate, framesPerBuffer,
                   flags, callback, userData);
}
// The calls on one stream.
#define ZTE_FORWARD_STREAM_CALL(Call) \
    PaError CSerialisedPortAudio::Call(PaStream* stream) \
    { \
        return Forward(paTimedOut, &IPortAudioLibrary::Call, stream); \
    }
ZTE_FORWARD_STREAM_CALL(StartStream)
ZTE_FORWARD_STREAM_CALL(StopStream)
ZTE_FORWARD_STREAM_CALL(AbortStream)
ZTE_FORWARD_STREAM_CALL(IsStreamActive)
ZTE_FORWARD_STREAM_CALL(IsStreamStopped)
ZTE_FORWARD_STREAM_CALL(CloseStream)
#undef ZTE_FORWARD_STREAM_CALL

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
