#pragma once

#include "audio/AudioDeviceBase.h"
#include "audio/PortAudioLibrary.h"

#include "platform/fakes/Eventually.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SL::Testing {

// Ceilings for devices whose runner a test does not hold: the fake's stops
// take microseconds, so a runner that never ends them fails its test within
// seconds; real PortAudio's take longer, and get the ceiling no healthy run
// reaches however busy the machine.
inline constexpr CAudioDeviceBase::SCeilings kQuickDeviceCeilings{Platform::kQuickCeiling, Platform::kQuickCeiling};
inline constexpr CAudioDeviceBase::SCeilings kPatientDeviceCeilings{Platform::kTestCeiling, Platform::kTestCeiling};

// Holds every thread that passes it until it is opened, as a host holds a
// stop while it waits for a server that has gone.
class CGate
{
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrivals;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    // Waits until that many threads have come to it.
    bool WaitForArrivals(int count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, Platform::kQuickCeiling, [&] { return arrivals >= count; });
    }
    int Arrivals()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return arrivals;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int arrivals = 0;
    bool open = false;
};

// A PortAudio described by the test: host APIs, devices, and streams that
// never run on their own; the test calls their callback.
class CFakePortAudio : public IPortAudioLibrary
{
public:
    struct CStream
    {
        PaStreamParameters output{};
        double sampleRate = 0.0;
        PaStreamCallback* callback = nullptr;
        void* userData = nullptr;
        std::atomic<bool> active{false};
        std::atomic<bool> stopped{true};
        int starts = 0;
        int stops = 0;
        int aborts = 0;
        std::atomic<bool> closed{false};
        std::atomic<bool> halt{false};
        std::thread thread;

        ~CStream() { Join(); }

        int Call(const void* input, void* output, unsigned long frames)
        {
            return callback(input, output, frames, nullptr, 0, userData);
        }

        // Plays 256-frame stereo 16-bit buffers until the callback completes
        // or the stream is halted, as PortAudio's own thread would.
        void Run()
        {
            thread = std::thread([this] {
                std::vector<std::int16_t> buffer(512);
                while (!halt.load()) {
                    if (Call(nullptr, buffer.data(), 256) != paContinue)
                        break;
                }
                active = false;
            });
        }
        void Join()
        {
            halt = true;
            if (thread.joinable())
                thread.join();
        }
    };

    int AddHostApi(const std::string& name, PaHostApiTypeId type)
    {
        apiNames.push_back(name);
        PaHostApiInfo info{};
        info.structVersion = 1;
        info.type = type;
        info.defaultInputDevice = paNoDevice;
        info.defaultOutputDevice = paNoDevice;
        apis.push_back(info);
        return static_cast<int>(apis.size()) - 1;
    }

    int AddDevice(const std::string& name, int hostApi, int inputs, int outputs)
    {
        deviceNames.push_back(name);
        PaDeviceInfo info{};
        info.structVersion = 2;
        info.hostApi = hostApi;
        info.maxInputChannels = inputs;
        info.maxOutputChannels = outputs;
        info.defaultLowOutputLatency = 0.01;
        info.defaultSampleRate = 44100.0;
        devices.push_back(info);
        return static_cast<int>(devices.size()) - 1;
    }

    PaError Initialize() override { return initializeError; }
    PaError Terminate() override
    {
        ++terminations;
        return paNoError;
    }
    const char* GetErrorText(PaError) override { return "fake failure"; }
    PaHostApiIndex GetDefaultHostApi() override { return defaultHostApi; }
    PaHostApiIndex GetHostApiCount() override { return static_cast<PaHostApiIndex>(apis.size()); }
    const PaHostApiInfo* GetHostApiInfo(PaHostApiIndex index) override
    {
        if (index < 0 || index >= GetHostApiCount())
            return nullptr;
        apis[index].name = apiNames[index].c_str();
        return &apis[index];
    }
    PaHostApiIndex HostApiTypeIdToHostApiIndex(PaHostApiTypeId type) override
    {
        for (std::size_t i = 0; i < apis.size(); ++i)
            if (apis[i].type == type)
                return static_cast<PaHostApiIndex>(i);
        return paHostApiNotFound;
    }
    PaDeviceIndex GetDeviceCount() override { return deviceCountError ? deviceCountError : static_cast<PaDeviceIndex>(devices.size()); }
    const PaDeviceInfo* GetDeviceInfo(PaDeviceIndex index) override
    {
        if (index < 0 || index >= static_cast<PaDeviceIndex>(devices.size()))
            return nullptr;
        devices[index].name = deviceNames[index].c_str();
        return &devices[index];
    }
    PaError IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                              double sampleRate) override
    {
        ++formatQueries;
        lastFormatInput = input ? std::make_unique<PaStreamParameters>(*input) : nullptr;
        lastFormatOutput = output ? std::make_unique<PaStreamParameters>(*output) : nullptr;
        lastFormatRate = sampleRate;
        return formatAnswer;
    }

    PaError OpenStream(PaStream** stream, const PaStreamParameters*, const PaStreamParameters* output,
                       double sampleRate, unsigned long, PaStreamFlags, PaStreamCallback* callback,
                       void* userData) override
    {
        if (openError != paNoError)
            return openError;
        auto& made = streams.emplace_back(std::make_unique<CStream>());
        made->output = *output;
        made->sampleRate = sampleRate;
        made->callback = callback;
        made->userData = userData;
        *stream = made.get();
        return paNoError;
    }
    PaError StartStream(PaStream* stream) override
    {
        if (startError != paNoError)
            return startError;
        CStream& s = Of(stream);
        ++s.starts;
        s.active = true;
        s.stopped = false;
        if (threaded) {
            s.halt = false;
            s.Run();
        }
        return paNoError;
    }
    PaError StopStream(PaStream* stream) override
    {
        PassHaltGate();
        return Halt(Of(stream), Of(stream).stops);
    }
    PaError AbortStream(PaStream* stream) override
    {
        PassHaltGate();
        if (onAbort)
            onAbort(Of(stream));
        if (abortError != paNoError) {
            ++Of(stream).aborts;
            return abortError;
        }
        return Halt(Of(stream), Of(stream).aborts);
    }
    PaError IsStreamActive(PaStream* stream) override
    {
        if (onIsStreamActive)
            onIsStreamActive();
        return Of(stream).active ? 1 : 0;
    }
    PaError IsStreamStopped(PaStream* stream) override { return Of(stream).stopped ? 1 : 0; }
    PaError CloseStream(PaStream* stream) override
    {
        PassHaltGate();
        Of(stream).Join();
        Of(stream).closed = true;
        return paNoError;
    }
    void LeaveStream(PaStream* stream) override
    {
        const std::lock_guard<std::mutex> lock(leftMutex);
        left.push_back(&Of(stream));
    }
    std::vector<CStream*> Left()
    {
        const std::lock_guard<std::mutex> lock(leftMutex);
        return left;
    }

    // The host stops serving the stream, as PortAudio's JACK host when its
    // server goes away: no more callbacks, inactive, yet never stopped.
    static void Lose(CStream& stream)
    {
        stream.Join();
        stream.active = false;
    }

    static CStream& Of(PaStream* stream) { return *static_cast<CStream*>(stream); }

    static PaError Halt(CStream& stream, int& count)
    {
        ++count;
        stream.Join();
        stream.active = false;
        stream.stopped = true;
        return paNoError;
    }

    // When set, stop, abort and close wait there first.
    std::shared_ptr<CGate> haltGate;
    // What an abort returns, when not paNoError (the stream stays as it was).
    PaError abortError = paNoError;

    // Called inside the calls, as PortAudio's own work would run there.
    std::function<void(CStream&)> onAbort;
    std::function<void()> onIsStreamActive;

    // Started streams run their callback on a thread of their own.
    bool threaded = false;
    PaError initializeError = paNoError;
    PaError openError = paNoError;
    PaError startError = paNoError;
    PaDeviceIndex deviceCountError = 0;
    PaHostApiIndex defaultHostApi = 0;
    PaError formatAnswer = paFormatIsSupported;
    int formatQueries = 0;
    int terminations = 0;
    std::unique_ptr<PaStreamParameters> lastFormatInput;
    std::unique_ptr<PaStreamParameters> lastFormatOutput;
    double lastFormatRate = 0.0;
    std::vector<std::unique_ptr<CStream>> streams;

private:
    void PassHaltGate()
    {
        if (const std::shared_ptr<CGate> gate = haltGate)
            gate->Pass();
    }

    std::mutex leftMutex;
    std::vector<CStream*> left;
    std::deque<std::string> apiNames;
    std::deque<std::string> deviceNames;
    std::vector<PaHostApiInfo> apis;
    std::vector<PaDeviceInfo> devices;
};

} // namespace SL::Testing
