#pragma once

#include <portaudio.h>

namespace SL {

// The PortAudio calls the audio device makes, behind an interface so that
// tests can describe host APIs and devices of their own.
//
// PortAudio is not thread-safe, and the device runner thread calls it beside
// the user-interface thread: the library returned by GetPortAudioLibrary
// serialises every call through one process-wide mutex. The stream callback
// makes no PortAudio call, so holding that mutex while a stop or an abort
// waits for the callback cannot deadlock.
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
};

// Set to a non-empty value, lets ALSA and JACK print their own diagnostics
// while PortAudio probes the devices; by default they are kept out of the
// user's terminal.
inline constexpr const char* AudioDebugVariable = "ZTE_AUDIO_DEBUG";

// The real PortAudio, one for the process. Its Initialize first silences the
// diagnostics of the sound libraries under it, unless AudioDebugVariable is set.
IPortAudioLibrary& GetPortAudioLibrary();

} // namespace SL
