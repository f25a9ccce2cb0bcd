#pragma once

#include "audio/AudioDeviceBase.h"
#include "audio/AudioDeviceFacade.h"
#include "audio/PortAudioLibrary.h"
#include "sound/formats/BitDepth.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace SL {

// The audio hardware as PortAudio reports it. A driver type is the name of a
// PortAudio host API; devices are addressed by name within the selected driver
// type, and their PortAudio indices are looked up whenever they are needed.
class CPaAudioDeviceFacade : public IAudioDeviceFacade
{
public:
    class CError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Initialises PortAudio; throws CError with PortAudio's text when it cannot.
    // The selected driver type starts as PortAudio's default host API. The
    // devices it creates wait for their runners at most those ceilings.
    explicit CPaAudioDeviceFacade(const CAudioDeviceBase::SCeilings& ceilings = {});
    // Over another PortAudio, which must outlive the facade.
    explicit CPaAudioDeviceFacade(IPortAudioLibrary& library, const CAudioDeviceBase::SCeilings& ceilings = {});
    ~CPaAudioDeviceFacade() override;

    CPaAudioDeviceFacade(const CPaAudioDeviceFacade&) = delete;
    CPaAudioDeviceFacade& operator=(const CPaAudioDeviceFacade&) = delete;

    std::string GetDriverName() const { return driverType; }
    // False, keeping the selection, when no host API has exactly that name.
    bool SetDriverType(const std::string& driver);
    std::vector<std::string> GetDriverTypes() const;
    // The name of the host API of that type; empty when PortAudio has none.
    static std::string DriverTypeFromTypeId(PaHostApiTypeId type);
    static std::string DriverTypeFromTypeId(PaHostApiTypeId type, IPortAudioLibrary& library);

    std::vector<std::string> GetInputDeviceNames(const std::string& driver) const;
    std::vector<std::string> GetOutputDeviceNames(const std::string& driver) const;
    std::string GetDefaultInputDeviceName(const std::string& driver) const;
    std::string GetDefaultOutputDeviceName(const std::string& driver) const;
    // The PortAudio index of a device of the selected driver type; -1 when absent.
    int GetInputDeviceIndex(const std::string& device) const;
    int GetOutputDeviceIndex(const std::string& device) const;

    int GetInputDeviceCount() const override;
    int GetOutputDeviceCount() const override;
    std::vector<std::string> GetInputDeviceNames() const override;
    std::vector<std::string> GetOutputDeviceNames() const override;
    std::string GetDefaultInputDeviceName() const override;
    std::string GetDefaultOutputDeviceName() const override;
    // No input devices are offered: always empty.
    std::unique_ptr<IAudioDevice> CreateInputDevice(const std::string& name) override;
    // The name is not checked here: an unknown one fails when the device plays.
    std::unique_ptr<IAudioOutDevice> CreateOutputDevice(const std::string& name) override;
    std::unique_ptr<IAudioDevice> CreateDefaultInputDevice() override;
    std::unique_ptr<IAudioOutDevice> CreateDefaultOutputDevice() override;
    bool IsInputFormatSupported(const std::string& name, const CSampleAttribute& attribute) const override;
    bool IsOutputFormatSupported(const std::string& name, const CSampleAttribute& attribute) const override;

    IPortAudioLibrary& GetLibrary() const { return library; }
    const CAudioDeviceBase::SCeilings& GetDeviceCeilings() const { return deviceCeilings; }

    static PaSampleFormat ToPaSampleFormat(const CBitDepth& bitDepth);
    // The formats a stream can be opened in and filled by a sample transformer
    // of the same sample size.
    static bool IsStreamableFormat(const CBitDepth& bitDepth);

private:
    enum class EDirection { Input, Output };

    std::string HostApiName(PaHostApiIndex index) const;
    PaHostApiIndex HostApiIndex(const std::string& driver) const;
    std::vector<PaDeviceIndex> Devices(PaHostApiIndex hostApi, EDirection direction) const;
    std::vector<std::string> DeviceNames(const std::string& driver, EDirection direction) const;
    int DeviceIndex(const std::string& device, EDirection direction) const;
    std::string DefaultDeviceName(const std::string& driver, EDirection direction) const;
    bool IsFormatSupported(const std::string& device, const CSampleAttribute& attribute,
                           EDirection direction) const;

    IPortAudioLibrary& library;
    const CAudioDeviceBase::SCeilings deviceCeilings;
    std::string driverType;
};

} // namespace SL
