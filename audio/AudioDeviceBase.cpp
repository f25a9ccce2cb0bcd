#include "audio/AudioDeviceBase.h"

#include "foundation/gt/TimeoutTable.h"

namespace SL {

bool CAudioDeviceBase::ATransaction::Render(ISampleBuffer* buffer)
{
    return transformer && buffer && transformer->TransformToBuffer(*source, *buffer, 1) >= 0;
}

bool CAudioDeviceBase::ATransaction::Capture(ISampleBuffer* buffer)
{
    // Streams are opened for output only; a source that is not also a sink
    // has nowhere to put recorded samples.
    auto* sink = dynamic_cast<IOutputSampleIterator*>(source.get());
    return transformer && buffer && sink && transformer->TransformToIterator(*buffer, *sink, 3) >= 0;
}

CAudioDeviceBase::CAudioDeviceBase(const std::string& name, IAudioDeviceFacade* facade,
                                   boost::shared_ptr<ASampleBufferFactory> bufferFactory)
    : name(name), facade(facade), bufferFactory(std::move(bufferFactory))
{
    runner = std::make_unique<CRunner>(this);
    thread = GT::CThread::Create(runner.get());
    thread->SetPriority(GT::kThreadPriorityNormal);
    thread->Start();
}

CAudioDeviceBase::~CAudioDeviceBase()
{
    Shutdown();
}

void CAudioDeviceBase::Shutdown()
{
    stopRequested.store(true);
    if (thread) {
        thread->RequestStop();
        // Waits for the runner, which reads nothing of the thread object.
        thread.reset();
    }
    runner.reset();
    boost::shared_ptr<ITransaction> last;
    {
        const std::lock_guard<std::mutex> lock(slotMutex);
        last.swap(transaction);
    }
    last.reset();
    listeners.store(nullptr);
}

void CAudioDeviceBase::RunLoop()
{
    while (!stopRequested.load()) {
        boost::shared_ptr<ITransaction> current = GetTransaction();
        if (current && current->IsFinished())
            ReleaseTransaction(current);
        current.reset();
        GT::Sleep(10);
    }
}

boost::shared_ptr<CAudioDeviceBase::ITransaction> CAudioDeviceBase::GetTransaction() const
{
    const std::lock_guard<std::mutex> lock(slotMutex);
    return transaction;
}

bool CAudioDeviceBase::PutTransaction(const boost::shared_ptr<ITransaction>& next)
{
    const std::lock_guard<std::mutex> lock(slotMutex);
    if (transaction)
        return false;
    transaction = next;
    return true;
}

void CAudioDeviceBase::ReleaseTransaction(const boost::shared_ptr<ITransaction>& expected)
{
    boost::shared_ptr<ITransaction> released;
    {
        const std::lock_guard<std::mutex> lock(slotMutex);
        if (transaction == expected)
            released.swap(transaction);
    }
}

int CAudioDeviceBase::GetPosition()
{
    const boost::shared_ptr<ITransaction> current = GetTransaction();
    if (!current)
        return 0;
    Update();
    const boost::shared_ptr<IInputSampleIterator> source = current->GetSource();
    return source ? source->ToSourceSampleCount(GetFrameCount()) : 0;
}

void CAudioDeviceBase::AddListener(const boost::shared_ptr<IAudioDeviceEventListener>& listener)
{
    const std::lock_guard<std::mutex> lock(listenerMutex);
    const std::shared_ptr<const CListeners> current = listeners.load();
    auto next = current ? std::make_shared<CListeners>(*current) : std::make_shared<CListeners>();
    next->Add(listener, 0);
    listeners.store(std::move(next));
}

void CAudioDeviceBase::Notify(int isOutput, ISampleBuffer* buffer)
{
    const std::shared_ptr<const CListeners> current = listeners.load();
    if (!current || !current->HasLiveEntries())
        return;
    const CAudioDeviceEvent event(boost::any(this), isOutput, buffer);
    const auto iterator = current->CreateIterator();
    while (iterator->HasNext())
        iterator->Next()->OnDeviceEvent(event);
}

} // namespace SL
