/*
 * Answers by name what PortAudio knows by index: host APIs, their devices, the default devices and
 * the supported formats. The constructor initialises the library and the destructor ends it, so
 * the queries fall between the two. A query resolves a driver name to a host API index, walks the
 * library's devices for that API and one direction, and turns the hits back into names or an
 * index. No index is kept between calls; driverType is the one piece of state that changes, and it
 * scopes the calls that take no driver.
 */
#include "audio/PaAudioDeviceFacade.h"

#include "audio/AudioDevice.h"
#include "audio/PaAudioOutDevice.h"

#include <cstring>

namespace SL {
namespace {

// A host API in development has no name the program can select.
std::string NameOf(const PaHostApiInfo* info)
{
    // Null info and a null name end here too, so callers see one empty string for every API that
    // cannot be selected.
    if (!info || info->type == paInDevelopment || !info->name)
        return {};
    return info->name;
}

} // namespace

CPaAudioDeviceFacade::CPaAudioDeviceFacade(const CAudioDeviceBase::SCeilings& ceilings)
    : CPaAudioDeviceFacade(GetPortAudioLibrary(), ceilings)
{
}

CPaAudioDeviceFacade::CPaAudioDeviceFacade(IPortAudioLibrary& library, const CAudioDeviceBase::SCeilings& ceilings)
    : library(library), deviceCeilings(ceilings)
{
    // A throw here leaves the object unbuilt, so the destructor does not run and Terminate is not
    // called after an Initialize that failed.
    const PaError error = library.Initialize();
    if (error != paNoError) {
        const char* text = library.GetErrorText(error);
        throw CError(text ? text : "PortAudio cannot be initialised");
    }
    // A negative default index gives an empty driverType, and with it empty lists, counts of 0 and
    // index -1 until SetDriverType succeeds.
    driverType = HostApiName(library.GetDefaultHostApi());
}

CPaAudioDeviceFacade::~CPaAudioDeviceFacade()
{
    library.Terminate();
}

std::string CPaAudioDeviceFacade::HostApiName(PaHostApiIndex index) const
{
    return index < 0 ? std::string() : NameOf(library.GetHostApiInfo(index));
}

PaHostApiIndex CPaAudioDeviceFacade::HostApiIndex(const std::string& driver) const
{
    // HostApiName gives an empty string for an API without a usable name, so an empty driver would
    // otherwise match the first of those.
    if (driver.empty())
        return -1;
    const PaHostApiIndex count = library.GetHostApiCount();
    for (PaHostApiIndex index = 0; index < count; ++index) {
        if (HostApiName(index) == driver)
            return index;
    }
    return -1;
}

// Checks the name against the APIs present now, so driverType changes only to a name that could be
// resolved. An empty name is refused.
bool CPaAudioDeviceFacade::SetDriverType(const std::string& driver)
{
    if (HostApiIndex(driver) < 0)
        return false;
    driverType = driver;
    return true;
}

std::vector<std::string> CPaAudioDeviceFacade::GetDriverTypes() const
{
    std::vector<std::string> names;
    const PaHostApiIndex count = library.GetHostApiCount();
    // Unnamed APIs are skipped, so a position in the result is not a host API index: with the APIs
    // A, unnamed and B the list is A, B, while B has index 2.
    for (PaHostApiIndex index = 0; index < count; ++index) {
        std::string name = HostApiName(index);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

std::string CPaAudioDeviceFacade::DriverTypeFromTypeId(PaHostApiTypeId type)
{
    return DriverTypeFromTypeId(type, GetPortAudioLibrary());
}

std::string CPaAudioDeviceFacade::DriverTypeFromTypeId(PaHostApiTypeId type, IPortAudioLibrary& library)
{
    // PortAudio answers with a negative error code for a type it lacks; the test below keeps that
    // from being used as an index.
    const PaHostApiIndex index = library.HostApiTypeIdToHostApiIndex(type);
    return index < 0 ? std::string() : NameOf(library.GetHostApiInfo(index));
}

// Walks the one device list PortAudio has for all host APIs and keeps, in ascending order, the
// indices that belong to hostApi and have channels in the wanted direction. With devices 0, 1, 2
// on APIs 0, 1, 1 and output channels 2, 2, 0, the outputs of API 1 are just device 1. A device
// with channels both ways is found under both directions.
std::vector<PaDeviceIndex> CPaAudioDeviceFacade::Devices(PaHostApiIndex hostApi, EDirection direction) const
{
    std::vector<PaDeviceIndex> devices;
    if (hostApi < 0)
        return devices;
    const PaDeviceIndex count = library.GetDeviceCount();
    for (PaDeviceIndex index = 0; index < count; ++index) {
        const PaDeviceInfo* info = library.GetDeviceInfo(index);
        if (!info || info->hostApi != hostApi)
            continue;
        const int channels = direction == EDirection::Input ? info->maxInputChannels : info->maxOutputChannels;
        if (channels != 0)
            devices.push_back(index);
    }
    return devices;
}

// The names follow the order of Devices. A device without a name keeps its place as an empty
// string, though DeviceIndex never matches it.
std::vector<std::string> CPaAudioDeviceFacade::DeviceNames(const std::string& driver, EDirection direction) const
{
    std::vector<std::string> names;
    for (PaDeviceIndex index : Devices(HostApiIndex(driver), direction)) {
        // No answer: the library is held elsewhere since the walk.
        const PaDeviceInfo* info = library.GetDeviceInfo(index);
        if (info)
            names.emplace_back(info->name ? info->name : "");
    }
    return names;
}

// Looks only in the selected driver type. Where devices share a name, the lowest index is
// returned.
int CPaAudioDeviceFacade::DeviceIndex(const std::string& device, EDirection direction) const
{
    for (PaDeviceIndex index : Devices(HostApiIndex(driverType), direction)) {
        const PaDeviceInfo* info = library.GetDeviceInfo(index);
        if (info && info->name && device == info->name)
            return index;
    }
    return -1;
}

std::string CPaAudioDeviceFacade::DefaultDeviceName(const std::string& driver, EDirection direction) const
{
    const PaHostApiIndex hostApi = HostApiIndex(driver);
    if (hostApi < 0)
        return {};
    const PaHostApiInfo* api = library.GetHostApiInfo(hostApi);
    if (!api)
        return {};
    // Default indices count over PortAudio's whole device list, not within the API; a negative one
    // means there is no default in that direction.
    const PaDeviceIndex index = direction == EDirection::Input ? api->defaultInputDevice : api->defaultOutputDevice;
    if (index < 0)
        return {};
    const PaDeviceInfo* info = library.GetDeviceInfo(index);
    if (!info || !info->name)
        return {};
    return info->name;
}

std::vector<std::string> CPaAudioDeviceFacade::GetInputDeviceNames(const std::string& driver) const
{
    return DeviceNames(driver, EDirection::Input);
}

std::vector<std::string> CPaAudioDeviceFacade::GetOutputDeviceNames(const std::string& driver) const
{
    return DeviceNames(driver, EDirection::Output);
}

std::string CPaAudioDeviceFacade::GetDefaultInputDeviceName(const std::string& driver) const
{
    return DefaultDeviceName(driver, EDirection::Input);
}

std::string CPaAudioDeviceFacade::GetDefaultOutputDeviceName(const std::string& driver) const
{
    return DefaultDeviceName(driver, EDirection::Output);
}

int CPaAudioDeviceFacade::GetInputDeviceIndex(const std::string& device) const
{
    return DeviceIndex(device, EDirection::Input);
}

int CPaAudioDeviceFacade::GetOutputDeviceIndex(const std::string& device) const
{
    return DeviceIndex(device, EDirection::Output);
}

int CPaAudioDeviceFacade::GetInputDeviceCount() const
{
    return static_cast<int>(Devices(HostApiIndex(driverType), EDirection::Input).size());
}

int CPaAudioDeviceFacade::GetOutputDeviceCount() const
{
    return static_cast<int>(Devices(HostApiIndex(driverType), EDirection::Output).size());
}

std::vector<std::string> CPaAudioDeviceFacade::GetInputDeviceNames() const
{
    return GetInputDeviceNames(driverType);
}

std::vector<std::string> CPaAudioDeviceFacade::GetOutputDeviceNames() const
{
    return GetOutputDeviceNames(driverType);
}

std::string CPaAudioDeviceFacade::GetDefaultInputDeviceName() const
{
    return GetDefaultInputDeviceName(driverType);
}

std::string CPaAudioDeviceFacade::GetDefaultOutputDeviceName() const
{
    return GetDefaultOutputDeviceName(driverType);
}

std::unique_ptr<IAudioDevice> CPaAudioDeviceFacade::CreateInputDevice(const std::string&)
{
    return {};
}

std::unique_ptr<IAudioOutDevice> CPaAudioDeviceFacade::CreateOutputDevice(const std::string& name)
{
    // The device gets a plain pointer to this facade and asks it for the library and for indices
    // later, so the facade must outlive the device.
    return std::make_unique<CPaAudioOutDevice>(name, this);
}

std::unique_ptr<IAudioDevice> CPaAudioDeviceFacade::CreateDefaultInputDevice()
{
    return CreateInputDevice(GetDefaultInputDeviceName());
}

std::unique_ptr<IAudioOutDevice> CPaAudioDeviceFacade::CreateDefaultOutputDevice()
{
    // Without a default the name is empty and a device object is still returned, so a non-null
    // result does not show that there is hardware behind it.
    return CreateOutputDevice(GetDefaultOutputDeviceName());
}

// Must agree with IsStreamableFormat. PortAudio has no 64-bit float, so FLOAT64 gets the 4-byte
// paFloat32, and unlisted codes get the 2-byte paInt16; IsStreamableFormat refuses both, so a
// caller that asks it first never fills a stream with samples of another width.
PaSampleFormat CPaAudioDeviceFacade::ToPaSampleFormat(const CBitDepth& bitDepth)
{
    switch (bitDepth.GetCode()) {
    case INTEGER16: return paInt16;
    case INTEGER24: return paInt24;
    case INTEGER32: return paInt32;
    case FLOAT32: return paFloat32;
    case FLOAT64: return paFloat32;
    case INTEGER8: return paUInt8;
    default: return paInt16;
    }
}

bool CPaAudioDeviceFacade::IsStreamableFormat(const CBitDepth& bitDepth)
{
    switch (bitDepth.GetCode()) {
    case INTEGER16:
    case INTEGER24:
    case INTEGER32:
    case FLOAT32:
    case INTEGER8: return true;
    default: return false;
    }
}

bool CPaAudioDeviceFacade::IsFormatSupported(const std::string& device, const CSampleAttribute& attribute,
                                             EDirection direction) const
{
    const int index = DeviceIndex(device, direction);
    if (index < 0 || !IsStreamableFormat(attribute.GetBitDepth()) || attribute.GetChannelCount() <= 0)
        return false;
    // The library may be held elsewhere since the device was found (the
    // runner ends a stream): then it gives no answer, and the device cannot be
    // reached now.
    const PaDeviceInfo* info = library.GetDeviceInfo(index);
    if (!info)
        return false;
    const int channels = direction == EDirection::Input ? info->maxInputChannels : info->maxOutputChannels;
    // A request for 2 channels is refused here on a 1-channel device, while an 8-channel one goes
    // on to PortAudio's own check.
    if (channels < attribute.GetChannelCount())
        return false;
    PaStreamParameters parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.device = index;
    parameters.channelCount = attribute.GetChannelCount();
    parameters.sampleFormat = ToPaSampleFormat(attribute.GetBitDepth());
    parameters.suggestedLatency = 0.0;
    parameters.hostApiSpecificStreamInfo = nullptr;
    // The direction not asked about is null, so PortAudio judges a one-way stream; nothing is
    // opened.
    const PaError result = direction == EDirection::Input
                               ? library.IsFormatSupported(&parameters, nullptr, attribute.GetSampleRate())
                               : library.IsFormatSupported(nullptr, &parameters, attribute.GetSampleRate());
    return result == paFormatIsSupported;
}

bool CPaAudioDeviceFacade::IsInputFormatSupported(const std::string& name, const CSampleAttribute& attribute) const
{
    return IsFormatSupported(name, attribute, EDirection::Input);
}

bool CPaAudioDeviceFacade::IsOutputFormatSupported(const std::string& name, const CSampleAttribute& attribute) const
{
    return IsFormatSupported(name, attribute, EDirection::Output);
}

} // namespace SL
