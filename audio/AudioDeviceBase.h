#pragma once

#include "audio/AudioDevice.h"
#include "audio/AudioDeviceFacade.h"
#include "foundation/gt/SafeReferenceSet.h"
#include "sound/waves/ReferentialSampleBuffer.h"
#include "sound/waves/SampleTransformer.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace SL {

// What every audio device shares, whatever library plays its streams: its
// name, the facade, the buffer factory, the current transaction, listeners,
// and a runner thread that ends streams.
//
// Every stop, abort and close of a stream runs on the runner, because the
// library can wait there for a host that no longer answers: the device's Stop
// hands its transaction over and waits for the runner at most a ceiling. The
// runner also ends a transaction whose stream finished on its own, and takes
// out of use one whose host stopped serving it (the output is then lost:
// that stream is left to the library, never touched again, and the device
// plays no more).
//
// A runner that a waiter gave up on (a stop past its ceiling, a device that
// went without it) is held: it counts among the runners the program's end
// must not destroy anything under, until it has nothing more in hand.
//
// The slot, the hand-over and the runner's state are guarded by one mutex
// that is never held while a stream is stopped, aborted or closed. The slot
// is emptied only while it still holds the transaction the emptying thread
// looked at, so a transaction is ended exactly once. The stream callback never
// touches the slot: it reaches its transaction through the stream, and a
// transaction stops its stream before it releases anything.
class CAudioDeviceBase
{
public:
    // One playback: an open stream and the source that feeds it.
    class ITransaction
    {
    public:
        virtual ~ITransaction() = default;
        virtual boost::shared_ptr<IInputSampleIterator> GetSource() const = 0;
        virtual bool IsOpen() const = 0;
        virtual bool Start() = 0;
        // Started, and no longer playing: the stream ended on its own.
        virtual bool IsFinished() const = 0;
        virtual bool Render(ISampleBuffer* buffer) = 0;
        virtual bool Capture(ISampleBuffer* buffer) = 0;
        virtual bool IsRenderComplete() const = 0;
        virtual bool IsCaptureComplete() const = 0;
        // Started, and no longer served although nobody stopped it and its
        // source did not end: its host went away.
        virtual bool IsLost() const = 0;
        // Aborts the stream unless it is stopped, then closes it. A lost
        // stream, or one whose abort failed, is left to the library instead,
        // open and never touched again: false. Runs on the runner.
        virtual bool End() = 0;
    };

    class ATransaction : public ITransaction
    {
    public:
        explicit ATransaction(boost::shared_ptr<IInputSampleIterator> source) : source(std::move(source)) {}

        boost::shared_ptr<IInputSampleIterator> GetSource() const override { return source; }
        // Source samples into the buffer, silence after the source ended.
        // False when there is no transformer or the formats do not match.
        bool Render(ISampleBuffer* buffer) override;
        // The buffer into the source, when the source can take samples.
        bool Capture(ISampleBuffer* buffer) override;
        bool IsRenderComplete() const override { return !source->HasNext(); }
        bool IsCaptureComplete() const override { return !source->HasNext(); }

    protected:
        boost::shared_ptr<IInputSampleIterator> source;
        boost::shared_ptr<ISampleTransformer> transformer;
    };

    // How long the user-interface thread waits for the runner: for the end
    // of a stream (Stop), and for the whole end of the device (its stream,
    // then the runner itself). Both are far beyond a healthy host's stop and
    // close.
    struct SCeilings
    {
        std::chrono::milliseconds stop{3000};
        std::chrono::milliseconds end{2000};
    };
    // Whether a runner that a waiter gave up on is still at work: whatever it
    // uses must then outlive the program, which ends without its static
    // objects' destruction.
    static bool IsAnyRunnerHeld();

    CAudioDeviceBase(const CAudioDeviceBase&) = delete;
    CAudioDeviceBase& operator=(const CAudioDeviceBase&) = delete;

    virtual int GetPosition();
    // Called before every buffer notification, before the position is read
    // and before a stop.
    virtual void Update() = 0;
    // Frames the stream has processed since it was last started.
    virtual std::int32_t GetFrameCount() const = 0;

    void AddListener(const boost::shared_ptr<IAudioDeviceEventListener>& listener);
    // Called by the stream callback: returns at once when no listener lives.
    void Notify(int isOutput, ISampleBuffer* buffer);

protected:
    // What the device can do, read at once.
    enum class EUse
    {
        // Nothing plays: a stream may start.
        Idle,
        // A stream is in the slot.
        Playing,
        // The runner has not yet ended every stream handed to it.
        Behind,
        // The host stopped serving the device's stream: it plays no more.
        Lost,
    };

    // Starts the runner thread.
    CAudioDeviceBase(const std::string& name, IAudioDeviceFacade* facade,
                     boost::shared_ptr<ASampleBufferFactory> bufferFactory, const SCeilings& ceilings);
    // Destroyed through the most derived class, which calls Shutdown first.
    ~CAudioDeviceBase();

    const std::string& GetDeviceName() const { return name; }
    IAudioDeviceFacade* GetFacade() const { return facade; }
    ASampleBufferFactory& GetBufferFactory() const { return *bufferFactory; }

    EUse GetUse() const;
    boost::shared_ptr<ITransaction> GetTransaction() const;
    // Into the slot while the device is idle; false, leaving the slot alone,
    // otherwise.
    bool PutTransaction(const boost::shared_ptr<ITransaction>& transaction);
    // Takes the transaction out of the slot and, when its stream is open, has
    // the runner end it: true once it has, false after the stop ceiling. From
    // the slot: nothing when the slot no longer holds it, because the runner
    // took it out to end it. Otherwise (a transaction that never got into the
    // slot) always.
    bool EndTransaction(const boost::shared_ptr<ITransaction>& transaction, bool fromSlot);
    // Has the runner end the transaction in the slot, then ends the runner,
    // both within the end ceiling, then lets the listeners go. A runner still
    // at work then is left to finish on its own, with what it uses, and is
    // held until it has. The most derived device calls it first thing in its
    // destructor, while its overrides still exist, because the callback of a
    // stream being aborted may still call them. Calling it again does nothing.
    void Shutdown();

private:
    using CListeners = GT::CSafeReferenceSet<IAudioDeviceEventListener>;
    using CClock = std::chrono::steady_clock;
    // What the runner uses: it keeps it when the device goes without it.
    struct CRunnerState;

    static void RunLoop(const std::shared_ptr<CRunnerState>& state);
    // Ends the transaction's stream, or leaves it to the library for good,
    // the output then lost.
    static void EndOrLeave(CRunnerState& state, const boost::shared_ptr<ITransaction>& transaction);
    bool EndTransactionBy(const boost::shared_ptr<ITransaction>& transaction, bool fromSlot,
                          CClock::time_point deadline);

    std::string name;
    IAudioDeviceFacade* facade;
    boost::shared_ptr<ASampleBufferFactory> bufferFactory;
    SCeilings ceilings;

    std::shared_ptr<CRunnerState> state;
    bool shutDown = false;

    // Listeners are added on the user-interface thread and walked on the
    // callback thread: each addition publishes a new set.
    std::mutex listenerMutex;
    std::atomic<std::shared_ptr<const CListeners>> listeners;

    std::thread runner;
};

// Where a device runner is held (see CAudioDeviceBase), ends the process with
// that status at once: the static objects it uses (the player, PortAudio) are
// not destroyed under it. Otherwise returns. For the end of the program, once
// everything is written.
void EndProcessIfAudioHeld(int status);

// Play, stop and the rest of an output device, for any device base that can
// make transactions.
template <class DeviceBase>
class AAudioOutDevice : public DeviceBase, public IAudioOutDevice
{
public:
    template <class... Arguments>
    explicit AAudioOutDevice(Arguments&&... arguments) : DeviceBase(std::forward<Arguments>(arguments)...)
    {
    }
    ~AAudioOutDevice() override { this->Shutdown(); }

    std::string GetName() const override { return this->GetDeviceName(); }
    // False also once the output is lost or while the runner is behind: the
    // caller then reports the output as not available.
    bool IsFormatSupported(const CSampleAttribute& attribute) const override
    {
        const typename DeviceBase::EUse use = this->GetUse();
        if (use == DeviceBase::EUse::Lost || use == DeviceBase::EUse::Behind)
            return false;
        return this->GetFacade()->IsOutputFormatSupported(this->GetDeviceName(), attribute);
    }
    int GetPosition() override { return DeviceBase::GetPosition(); }
    void AddListener(const boost::shared_ptr<IAudioDeviceEventListener>& listener) override
    {
        DeviceBase::AddListener(listener);
    }
    bool IsLost() const override { return this->GetUse() == DeviceBase::EUse::Lost; }

    bool Play(const boost::shared_ptr<IInputSampleIterator>& source) override
    {
        if (!source || IsPlaying())
            return false;
        const CSampleAttribute& attribute = source->GetSampleAttribute();
        if (!IsFormatSupported(attribute))
            return false;
        this->GetBufferFactory().SetSampleAttribute(attribute);
        const boost::shared_ptr<CAudioDeviceBase::ITransaction> transaction = CreateTransaction(source);
        if (!transaction)
            return false;
        const bool put = this->PutTransaction(transaction);
        if (put && transaction->IsOpen() && transaction->Start())
            return true;
        this->EndTransaction(transaction, put);
        return false;
    }

    // Also while a stream handed to the runner is not ended yet.
    bool IsPlaying() const override
    {
        const typename DeviceBase::EUse use = this->GetUse();
        return use == DeviceBase::EUse::Playing || use == DeviceBase::EUse::Behind;
    }

    // Hands the stream to the runner, which aborts it (sound already buffered
    // is dropped at once) and closes it; false when that has not happened
    // within the stop ceiling.
    bool Stop() override
    {
        const boost::shared_ptr<CAudioDeviceBase::ITransaction> transaction = this->GetTransaction();
        if (!transaction)
            return this->GetUse() != DeviceBase::EUse::Behind;
        this->Update();
        return this->EndTransaction(transaction, true);
    }

    virtual boost::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(const boost::shared_ptr<IInputSampleIterator>& source) = 0;
};

} // namespace SL
