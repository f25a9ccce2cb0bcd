#include "audio/PortAudioLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace SL {
namespace {

std::mutex portAudioMutex;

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

template <typename Function, typename... Arguments>
auto Locked(Function function, Arguments... arguments)
{
    const std::lock_guard<std::mutex> lock(portAudioMutex);
    return function(arguments...);
}

class CSerialisedPortAudio : public IPortAudioLibrary
{
public:
    PaError Initialize() override
    {
        return Locked([] {
            SilenceSoundLibraryDiagnostics();
            return Pa_Initialize();
        });
    }
    PaError Terminate() override { return Locked(Pa_Terminate); }
    const char* GetErrorText(PaError error) override { return Locked(Pa_GetErrorText, error); }

    PaHostApiIndex GetDefaultHostApi() override { return Locked(Pa_GetDefaultHostApi); }
    PaHostApiIndex GetHostApiCount() override { return Locked(Pa_GetHostApiCount); }
    const PaHostApiInfo* GetHostApiInfo(PaHostApiIndex index) override { return Locked(Pa_GetHostApiInfo, index); }
    PaHostApiIndex HostApiTypeIdToHostApiIndex(PaHostApiTypeId type) override
    {
        return Locked(Pa_HostApiTypeIdToHostApiIndex, type);
    }
    PaDeviceIndex GetDeviceCount() override { return Locked(Pa_GetDeviceCount); }
    const PaDeviceInfo* GetDeviceInfo(PaDeviceIndex index) override { return Locked(Pa_GetDeviceInfo, index); }
    PaError IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                              double sampleRate) override
    {
        return Locked(Pa_IsFormatSupported, input, output, sampleRate);
    }

    PaError OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                       double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                       PaStreamCallback* callback, void* userData) override
    {
        return Locked(Pa_OpenStream, stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData);
    }
    PaError StartStream(PaStream* stream) override { return Locked(Pa_StartStream, stream); }
    PaError StopStream(PaStream* stream) override { return Locked(Pa_StopStream, stream); }
    PaError AbortStream(PaStream* stream) override { return Locked(Pa_AbortStream, stream); }
    PaError IsStreamActive(PaStream* stream) override { return Locked(Pa_IsStreamActive, stream); }
    PaError IsStreamStopped(PaStream* stream) override { return Locked(Pa_IsStreamStopped, stream); }
    PaError CloseStream(PaStream* stream) override { return Locked(Pa_CloseStream, stream); }

};

} // namespace

IPortAudioLibrary& GetPortAudioLibrary()
{
    static CSerialisedPortAudio library;
    return library;
}

} // namespace SL
