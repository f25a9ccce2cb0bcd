#include "audio/AudioDeviceBase.h"

#include "audio/PortAudioLibrary.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <system_error>
#include <vector>

namespace SL {
namespace {

// Runners that a waiter gave up on and that are still at work.
std::atomic<int> heldRunners{0};

// Transactions whose streams were left to the library. The callback's user
// data is the transaction, so it is never destroyed; the list is never
// destroyed either, so that a runner finishing late still finds it.
std::mutex leftMutex;
std::vector<boost::shared_ptr<CAudioDeviceBase::ITransaction>>* leftTransactions = nullptr;

void KeepForever(const boost::shared_ptr<CAudioDeviceBase::ITransaction>& transaction)
{
    const std::lock_guard<std::mutex> lock(leftMutex);
    if (!leftTransactions)
        leftTransactions = new std::vector<boost::shared_ptr<CAudioDeviceBase::ITransaction>>();
    leftTransactions->push_back(transaction);
}

} // namespace

struct CAudioDeviceBase::CRunnerState
{
    std::mutex mutex;
    std::condition_variable changed;
    boost::shared_ptr<ITransaction> transaction;
    // Handed over by the user-interface thread, ended by the runner in order;
    // a hand-over's ticket is the count of those handed so far.
    std::vector<boost::shared_ptr<ITransaction>> toEnd;
    std::uint64_t handed = 0;
    std::uint64_t ended = 0;
    bool lost = false;
    bool stopRequested = false;
    bool runnerEnded = false;
    // Counted in heldRunners.
    bool held = false;

    // The rest under the mutex.
    EUse Use() const
    {
        if (lost)
            return EUse::Lost;
        if (ended != handed)
            return EUse::Behind;
        return transaction ? EUse::Playing : EUse::Idle;
    }
    // A waiter gave up on the runner while it was at work.
    void Hold()
    {
        if (!held && !runnerEnded) {
            held = true;
            heldRunners.fetch_add(1);
        }
    }
    // The runner has nothing more in hand, or has ended.
    void Release()
    {
        if (held) {
            held = false;
            heldRunners.fetch_sub(1);
        }
    }
};

void CAudioDeviceBase::EndOrLeave(CRunnerState& state, const boost::shared_ptr<ITransaction>& transaction)
{
    if (transaction->End())
        return;
    KeepForever(transaction);
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.lost = true;
}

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

bool CAudioDeviceBase::IsAnyRunnerHeld()
{
    return heldRunners.load() > 0;
}

void EndProcessIfAudioHeld(int status)
{
    if (!CAudioDeviceBase::IsAnyRunnerHeld())
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

CAudioDeviceBase::CAudioDeviceBase(const std::string& name, IAudioDeviceFacade* facade,
                                   boost::shared_ptr<ASampleBufferFactory> bufferFactory, const SCeilings& ceilings)
    : name(name), facade(facade), bufferFactory(std::move(bufferFactory)), ceilings(ceilings),
      state(std::make_shared<CRunnerState>())
{
    try {
        runner = std::thread([state = state] { RunLoop(state); });
    } catch (const std::system_error&) {
        // Without a runner the streams end on the thread that stops them.
        state->runnerEnded = true;
    }
}

CAudioDeviceBase::~CAudioDeviceBase()
{
    Shutdown();
}

void CAudioDeviceBase::Shutdown()
{
    if (shutDown)
        return;
    shutDown = true;
    const CClock::time_point deadline = CClock::now() + ceilings.end;
    if (const boost::shared_ptr<ITransaction> last = GetTransaction())
        EndTransactionBy(last, true, deadline);
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->stopRequested = true;
        state->changed.notify_all();
        ended = state->changed.wait_until(lock, deadline, [&] { return state->runnerEnded; });
        if (!ended)
            state->Hold();
    }
    if (runner.joinable()) {
        if (ended) {
            runner.join();
        } else {
            // It keeps the state and the transactions it was handed.
            runner.detach();
        }
    }
    listeners.store(nullptr);
}

void CAudioDeviceBase::RunLoop(const std::shared_ptr<CRunnerState>& state)
{
    // Nobody waits for this thread without a ceiling: it may wait for the
    // library as long as the library takes.
    const CSerialisedPortAudio::CPatient::CScope patient;
    for (;;) {
        std::vector<boost::shared_ptr<ITransaction>> ending;
        boost::shared_ptr<ITransaction> current;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->changed.wait_for(lock, std::chrono::milliseconds(10),
                                    [&] { return state->stopRequested || !state->toEnd.empty(); });
            if (state->stopRequested && state->toEnd.empty())
                break;
            ending.swap(state->toEnd);
            current = state->transaction;
        }
        for (const boost::shared_ptr<ITransaction>& transaction : ending)
            EndOrLeave(*state, transaction);
        if (!ending.empty()) {
            const std::uint64_t count = ending.size();
            // The last references go before the waiter hears: what the
            // transactions held is released when Stop returns.
            ending.clear();
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->ended += count;
            state->changed.notify_all();
        }
        // Read before the stream's state: a stream that is lost now was
        // lost when it was looked at.
        if (current && (current->IsLost() || current->IsFinished())) {
            bool mine = false;
            {
                const std::lock_guard<std::mutex> lock(state->mutex);
                mine = state->transaction == current;
                if (mine)
                    state->transaction.reset();
            }
            if (mine)
                EndOrLeave(*state, current);
        }
        current.reset();
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (state->ended == state->handed)
            state->Release();
    }
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->runnerEnded = true;
    state->Release();
    state->changed.notify_all();
}

CAudioDeviceBase::EUse CAudioDeviceBase::GetUse() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->Use();
}

boost::shared_ptr<CAudioDeviceBase::ITransaction> CAudioDeviceBase::GetTransaction() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->transaction;
}

bool CAudioDeviceBase::PutTransaction(const boost::shared_ptr<ITransaction>& next)
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    if (state->Use() != EUse::Idle)
        return false;
    state->transaction = next;
    return true;
}

bool CAudioDeviceBase::EndTransaction(const boost::shared_ptr<ITransaction>& expected, bool fromSlot)
{
    return EndTransactionBy(expected, fromSlot, CClock::now() + ceilings.stop);
}

bool CAudioDeviceBase::EndTransactionBy(const boost::shared_ptr<ITransaction>& expected, bool fromSlot,
                                        CClock::time_point deadline)
{
    if (!expected)
        return true;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->transaction == expected)
            state->transaction.reset();
        else if (fromSlot)
            return true;  // the runner took it out: a finished or lost stream, which it ends
        if (!expected->IsOpen())
            return true;
        if (!state->runnerEnded) {
            state->toEnd.push_back(expected);
            const std::uint64_t ticket = ++state->handed;
            state->changed.notify_all();
            if (state->changed.wait_until(lock, deadline, [&] { return state->ended >= ticket; }))
                return true;
            state->Hold();
            return false;
        }
    }
    // No runner: ended here.
    EndOrLeave(*state, expected);
    return true;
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
