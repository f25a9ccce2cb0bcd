/*
 * Lists audio devices by name, creates them and answers format questions about them; the name is
 * the key throughout, and an output device passes its own back to IsOutputFormatSupported each
 * time it is asked about a format.
 */
#pragma once

#include "sound/formats/SampleAttribute.h"

#include <memory>
#include <string>
#include <vector>

namespace SL {

class IAudioDevice;
class IAudioOutDevice;

// What the program asks about the audio hardware of the selected driver type.
class IAudioDeviceFacade
{
public:
    virtual ~IAudioDeviceFacade() = default;
    virtual int GetInputDeviceCount() const = 0;
    virtual int GetOutputDeviceCount() const = 0;
    virtual std::vector<std::string> GetInputDeviceNames() const = 0;
    virtual std::vector<std::string> GetOutputDeviceNames() const = 0;
    virtual std::string GetDefaultInputDeviceName() const = 0;
    virtual std::string GetDefaultOutputDeviceName() const = 0;
    // The caller owns the device. CAudioDeviceBase keeps a plain pointer to its facade, so a
    // facade handed to such a device must outlive it.
    virtual std::unique_ptr<IAudioDevice> CreateInputDevice(const std::string& name) = 0;
    virtual std::unique_ptr<IAudioOutDevice> CreateOutputDevice(const std::string& name) = 0;
    virtual std::unique_ptr<IAudioDevice> CreateDefaultInputDevice() = 0;
    virtual std::unique_ptr<IAudioOutDevice> CreateDefaultOutputDevice() = 0;
    virtual bool IsInputFormatSupported(const std::string& name, const CSampleAttribute& attribute) const = 0;
    virtual bool IsOutputFormatSupported(const std::string& name, const CSampleAttribute& attribute) const = 0;
};

} // namespace SL
