#pragma once

#include "foundation/gt/Event.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/formats/SampleIterator.h"
#include "sound/waves/SampleBuffer.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace SL {

class IAudioDeviceEventListener;

// One named device of the selected driver type.
class IAudioDevice
{
public:
    virtual ~IAudioDevice() = default;
    virtual std::string GetName() const = 0;
    virtual bool IsFormatSupported(const CSampleAttribute& attribute) const = 0;
    // Frames played since the stream started, as the source counts them; 0 when idle.
    virtual int GetPosition() = 0;
    virtual void AddListener(const boost::shared_ptr<IAudioDeviceEventListener>& listener) = 0;
};

class IAudioOutDevice : public IAudioDevice
{
public:
    // False while a stream is present (also a finished one not yet released),
    // for a format the device cannot play, or when the stream cannot start.
    virtual bool Play(const boost::shared_ptr<IInputSampleIterator>& source) = 0;
    virtual bool IsPlaying() const = 0;
    // Drops what is buffered and releases the stream; true also when idle,
    // false when the stream could not be ended in time.
    virtual bool Stop() = 0;
    // The host stopped serving the device's stream (a sound server went
    // away): the device plays no more.
    virtual bool IsLost() const { return false; }
};

// Sent for every buffer the stream processes, on the audio callback thread.
class CAudioDeviceEvent : public GT::CEvent
{
public:
    CAudioDeviceEvent(const boost::any& source, int isOutput, ISampleBuffer* buffer)
        : GT::CEvent(source), isOutput(isOutput), buffer(buffer)
    {
    }

    // 1: an output buffer about to be played; 0: an input buffer just recorded.
    int isOutput;
    // Valid only during the notification.
    ISampleBuffer* buffer;
};

class IAudioDeviceEventListener
{
public:
    virtual ~IAudioDeviceEventListener() = default;
    virtual void OnDeviceEvent(const CAudioDeviceEvent& event) = 0;
};

} // namespace SL
