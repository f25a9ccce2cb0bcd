#pragma once

#include "audio/AudioDevice.h"
#include "audio/AudioDeviceFacade.h"
#include "foundation/gt/SafeReferenceSet.h"
#include "foundation/gt/Thread.h"
#include "sound/waves/ReferentialSampleBuffer.h"
#include "sound/waves/SampleTransformer.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace SL {

// What every audio device shares, whatever library plays its streams: its
// name, the facade, the buffer factory, the current transaction, listeners,
// and a runner thread that releases a transaction whose stream has finished
// on its own.
//
// The transaction slot is read and swapped under a mutex that is never held
// while a stream is stopped, aborted or closed; a transaction is destroyed
// after that mutex is let go. The slot is emptied only while it still holds
// the transaction the emptying thread looked at, so a transaction is released
// exactly once. The stream callback never touches the slot: it reaches its
// transaction through the stream, and a transaction stops its stream before
// it releases anything.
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
        virtual bool Stop() = 0;
        virtual bool Abort() = 0;
        virtual bool IsActive() const = 0;
        virtual bool IsStopped() const = 0;
        virtual bool IsFinished() const = 0;
        virtual bool Render(ISampleBuffer* buffer) = 0;
        virtual bool Capture(ISampleBuffer* buffer) = 0;
        virtual bool IsRenderComplete() const = 0;
        virtual bool IsCaptureComplete() const = 0;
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

    class CRunner : public GT::IRunnable
    {
    public:
        explicit CRunner(CAudioDeviceBase* device) : device(device) {}
        void Run() override { device->RunLoop(); }

    private:
        CAudioDeviceBase* device;
    };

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
    // Starts the runner thread.
    CAudioDeviceBase(const std::string& name, IAudioDeviceFacade* facade,
                     boost::shared_ptr<ASampleBufferFactory> bufferFactory);
    // Destroyed through the most derived class, which calls Shutdown first.
    ~CAudioDeviceBase();

    const std::string& GetDeviceName() const { return name; }
    IAudioDeviceFacade* GetFacade() const { return facade; }
    ASampleBufferFactory& GetBufferFactory() const { return *bufferFactory; }

    boost::shared_ptr<ITransaction> GetTransaction() const;
    // False, leaving the slot alone, when it holds a transaction already.
    bool PutTransaction(const boost::shared_ptr<ITransaction>& transaction);
    // Empties the slot if it still holds this transaction.
    void ReleaseTransaction(const boost::shared_ptr<ITransaction>& transaction);
    // Ends the runner thread, then releases the transaction, then the
    // listeners. The most derived device calls it first thing in its
    // destructor, while its overrides still exist, because the callback of a
    // stream being aborted may still call them. Calling it again does nothing.
    void Shutdown();

private:
    using CListeners = GT::CSafeReferenceSet<IAudioDeviceEventListener>;

    void RunLoop();

    std::string name;
    IAudioDeviceFacade* facade;
    boost::shared_ptr<ASampleBufferFactory> bufferFactory;

    mutable std::mutex slotMutex;
    boost::shared_ptr<ITransaction> transaction;

    // Listeners are added on the user-interface thread and walked on the
    // callback thread: each addition publishes a new set.
    std::mutex listenerMutex;
    std::atomic<std::shared_ptr<const CListeners>> listeners;

    std::atomic<bool> stopRequested{false};
    std::unique_ptr<CRunner> runner;
    std::unique_ptr<GT::CThread> thread;
};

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
    bool IsFormatSupported(const CSampleAttribute& attribute) const override
    {
        return this->GetFacade()->IsOutputFormatSupported(this->GetDeviceName(), attribute);
    }
    int GetPosition() override { return DeviceBase::GetPosition(); }
    void AddListener(const boost::shared_ptr<IAudioDeviceEventListener>& listener) override
    {
        DeviceBase::AddListener(listener);
    }

    bool Play(const boost::shared_ptr<IInputSampleIterator>& source) override
    {
        if (!source || IsPlaying())
            return false;
        const CSampleAttribute& attribute = source->GetSampleAttribute();
        if (!IsFormatSupported(attribute))
            return false;
        this->GetBufferFactory().SetSampleAttribute(attribute);
        const boost::shared_ptr<CAudioDeviceBase::ITransaction> transaction = CreateTransaction(source);
        if (!transaction || !this->PutTransaction(transaction))
            return false;
        if (transaction->IsOpen() && transaction->Start())
            return true;
        this->ReleaseTransaction(transaction);
        return false;
    }

    bool IsPlaying() const override { return static_cast<bool>(this->GetTransaction()); }

    bool Stop() override
    {
        const boost::shared_ptr<CAudioDeviceBase::ITransaction> transaction = this->GetTransaction();
        if (!transaction)
            return true;
        this->Update();
        transaction->Abort();
        this->ReleaseTransaction(transaction);
        return true;
    }

    virtual boost::shared_ptr<CAudioDeviceBase::ITransaction>
    CreateTransaction(const boost::shared_ptr<IInputSampleIterator>& source) = 0;
};

} // namespace SL
