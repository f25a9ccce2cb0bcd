/*
 * Plays a sample source through a PortAudio callback stream. CreateTransaction looks up the device
 * and builds a transaction, whose constructor opens the stream; after Start, PortAudio enters
 * StreamCallback, Process and Pass, which render straight into the host's memory. Progress passes
 * from the callback to the controlling side through atomics, one of them a frame counter shared by
 * all devices. End closes the stream or leaves it to the library, after which the transaction
 * counts as unopened.
 */
#include "audio/PaAudioOutDevice.h"

#include "audio/AudioThread.h"

#include <cstring>

namespace SL {
namespace {

// Frames processed by the stream that last started. Only one stream plays at
// a time; the count wraps modulo 2^32.
std::atomic<std::uint32_t> frameCounter{0};

} // namespace

CPaAudioDeviceBase::CPaAudioDeviceBase(const std::string& name, CPaAudioDeviceFacade* facade)
    : CAudioDeviceBase(name, facade, boost::shared_ptr<ASampleBufferFactory>(new CReferentialSampleBufferFactory()),
                       facade->GetDeviceCeilings())
{
}

std::int32_t CPaAudioDeviceBase::GetFrameCount() const
{
    // Above 2147483647 the conversion turns negative: a count of 2147483648 reads as -2147483648.
    return static_cast<std::int32_t>(frameCounter.load());
}

// Each early return leaves stream null, which is how IsOpen, Start and End recognise a transaction
// that could not be opened.
CPaAudioDeviceBase::CTransaction::CTransaction(CPaAudioDeviceBase* device, int deviceIndex,
                                               boost::shared_ptr<IInputSampleIterator> source)
    : ATransaction(std::move(source)), device(device), library(device->GetPaFacade()->GetLibrary())
{
    const CSampleAttribute attribute = device->GetBufferFactory().GetSampleAttribute();
    // A stream whose samples are not as wide as the transformer's would be
    // overrun by it.
    if (!this->source || !CPaAudioDeviceFacade::IsStreamableFormat(attribute.GetBitDepth()) ||
        attribute.GetChannelCount() <= 0)
        return;
    const PaDeviceInfo* info = library.GetDeviceInfo(deviceIndex);
    if (!info)
        return;

    // The cast holds because the device's constructor installs a CReferentialSampleBufferFactory.
    // The buffers start over an empty range, and Pass points them at real memory in each callback.
    auto& factory = static_cast<CReferentialSampleBufferFactory&>(device->GetBufferFactory());
    outputBuffer = factory.CreateBufferOverRange(nullptr, nullptr);
    inputBuffer = factory.CreateBufferOverRange(nullptr, nullptr);
    outputRange = dynamic_cast<IReferentialSampleBuffer*>(outputBuffer.get());
    inputRange = dynamic_cast<IReferentialSampleBuffer*>(inputBuffer.get());
    frameBytes = attribute.GetByteCount(1);
    if (!outputRange || !inputRange)
        return;

    PaStreamParameters output;
    std::memset(&output, 0, sizeof output);
    output.device = deviceIndex;
    output.channelCount = attribute.GetChannelCount();
    output.sampleFormat = CPaAudioDeviceFacade::ToPaSampleFormat(attribute.GetBitDepth());
    output.suggestedLatency = info->defaultLowOutputLatency;
    output.hostApiSpecificStreamInfo = nullptr;
    PaStream* opened = nullptr;
    if (library.OpenStream(&opened, nullptr, &output, attribute.GetSampleRate(), paFramesPerBufferUnspecified,
                           paNoFlag, &CTransaction::StreamCallback, this) != paNoError)
        return;
    // The callback does not run before Start, so the transformer made next is in place for the
    // first Render.
    stream = opened;
    transformer = CreateSampleTransformer(attribute.GetBitDepth());
}

CPaAudioDeviceBase::CTransaction::~CTransaction()
{
    if (!stream)
        return;
    // 0 means not stopped, 1 stopped and a negative value an error; on an error the abort is
    // skipped.
    if (library.IsStreamStopped(stream) == 0)
        library.AbortStream(stream);
    library.CloseStream(stream);
    stream = nullptr;
}

bool CPaAudioDeviceBase::CTransaction::IsLost() const
{
    if (!stream || !started.load())
        return false;
    // The state first, then the callback's word: its paComplete comes before
    // PortAudio deactivates the stream.
    if (library.IsStreamStopped(stream) != 0 || library.IsStreamActive(stream) != 0)
        return false;
    return !completed.load();
}

// Returns false when the stream had to be left behind, being lost or refusing the abort. Either
// way stream becomes null, so the destructor has nothing to do and a second End returns true.
bool CPaAudioDeviceBase::CTransaction::End()
{
    if (!stream)
        return true;
    bool halted = !IsLost();
    if (halted && library.IsStreamStopped(stream) == 0)
        halted = library.AbortStream(stream) == paNoError;
    if (!halted) {
        // Never touched again, not even by this object's end.
        library.LeaveStream(stream);
        stream = nullptr;
        return false;
    }
    library.CloseStream(stream);
    stream = nullptr;
    return true;
}

bool CPaAudioDeviceBase::CTransaction::Start()
{
    if (!stream)
        return false;
    // A stream already running counts as success and keeps its frame count.
    if (library.IsStreamActive(stream) == 1)
        return true;
    // Zeroed before the start, because the callback may run before StartStream returns and its
    // first frames would be wiped from the count.
    frameCounter.store(0);
    if (library.StartStream(stream) != paNoError)
        return false;
    started.store(true);
    return true;
}

bool CPaAudioDeviceBase::CTransaction::IsFinished() const
{
    // Also true once End has cleared the stream of a started transaction; an error from
    // IsStreamActive counts as no longer active.
    return started.load() && !(stream && library.IsStreamActive(stream) == 1);
}

int CPaAudioDeviceBase::CTransaction::StreamCallback(const void* input, void* output, unsigned long frameCount,
                                                     const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                                                     void* userData)
{
    return static_cast<CTransaction*>(userData)->Process(input, output, frameCount);
}

void CPaAudioDeviceBase::CTransaction::Pass(IReferentialSampleBuffer* range, ISampleBuffer* buffer, void* bytes,
                                            unsigned long frameCount, int isOutput)
{
    auto* begin = static_cast<unsigned char*>(bytes);
    // With a frameBytes of 4, 256 frames cover 1024 bytes.
    range->SetRange(begin, begin + frameBytes * static_cast<std::int64_t>(frameCount));
    bool done = false;
    try {
        done = isOutput ? Render(buffer) : Capture(buffer);
        device->Update();
        device->Notify(isOutput, buffer);
    } catch (...) {
        // Whatever failed, the stream goes on.
    }
    // done is set before Update and Notify, so the rendered samples stay if one of those throws. A
    // Render that failed or threw is replaced by zeros, or the host would play whatever its memory
    // held.
    if (isOutput && !done)
        std::memset(begin, 0, static_cast<std::size_t>(frameBytes * static_cast<std::int64_t>(frameCount)));
}

int CPaAudioDeviceBase::CTransaction::Process(const void* input, void* output, unsigned long frameCount)
{
    const CAudioThread::CScope audioThread;
    if (output)
        Pass(outputRange, outputBuffer.get(), output, frameCount, 1);
    // The constructor opens the stream without input parameters, so PortAudio passes null here and
    // only the output branch runs.
    if (input)
        Pass(inputRange, inputBuffer.get(), const_cast<void*>(input), frameCount, 0);
    // Frames replaced by silence count too.
    frameCounter.fetch_add(static_cast<std::uint32_t>(frameCount));
    bool complete = false;
    try {
        complete = output && IsRenderComplete();
    } catch (...) {
        complete = false;
    }
    if (!complete)
        return paContinue;
    completed.store(true);
    return paComplete;
}

CPaAudioOutDevice::CPaAudioOutDevice(const std::string& name, CPaAudioDeviceFacade* facade)
    : AAudioOutDevice<CPaAudioDeviceBase>(name, facade)
{
}

CPaAudioOutDevice::~CPaAudioOutDevice()
{
    Shutdown();
}

boost::shared_ptr<CAudioDeviceBase::ITransaction>
CPaAudioOutDevice::CreateTransaction(const boost::shared_ptr<IInputSampleIterator>& source)
{
    // Looked up for each transaction, as indices are not kept. A name not found passes on -1, and
    // the transaction stays unopened when the library has no info for it.
    const int index = GetPaFacade()->GetOutputDeviceIndex(GetDeviceName());
    return boost::shared_ptr<CAudioDeviceBase::ITransaction>(new CPaAudioDeviceBase::CTransaction(this, index, source));
}

} // namespace SL
