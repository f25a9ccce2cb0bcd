#pragma once

#include "audio/Player.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PlayerTest {

// An output device that keeps what it is given to play; the test pulls the
// source the way the stream callback would and sets the position it reports.
class CFakeOutDevice : public SL::IAudioOutDevice {
public:
    explicit CFakeOutDevice(std::string name, int* live = nullptr) : name(std::move(name)), live(live)
    {
        if (live)
            ++*live;
    }
    ~CFakeOutDevice() override
    {
        if (onDestroy)
            onDestroy(*this);
        if (live)
            --*live;
    }

    std::string GetName() const override { return name; }
    bool IsFormatSupported(const SL::CSampleAttribute& attribute) const override
    {
        return formatSupported && attribute.GetChannelCount() == 2;
    }
    int GetPosition() override
    {
        std::lock_guard<std::mutex> lock(callersMutex);
        positionCallers.push_back(std::this_thread::get_id());
        return position.load();
    }
    void AddListener(const boost::shared_ptr<SL::IAudioDeviceEventListener>&) override {}
    bool Play(const boost::shared_ptr<SL::IInputSampleIterator>& next) override
    {
        if (!playResult || source)
            return false;
        source = next;
        return true;
    }
    bool IsPlaying() const override { return source != nullptr; }
    bool Stop() override
    {
        source.reset();
        ++stops;
        return true;
    }

    // Pulls `frames` stereo frames from the source like the stream callback,
    // counting them as played; the count of values that were not silent.
    std::int64_t Pull(int frames, std::vector<std::int16_t>* samples = nullptr);

    std::string name;
    // The facade's count of the devices that exist.
    int* live = nullptr;
    // Runs as the device goes, before it lets go of its source: a stream's
    // last callback.
    std::function<void(CFakeOutDevice&)> onDestroy;
    bool formatSupported = true;
    bool playResult = true;
    int stops = 0;
    std::atomic<int> position{0};
    // The threads that asked the device for its position.
    std::mutex callersMutex;
    std::vector<std::thread::id> positionCallers;
    boost::shared_ptr<SL::IInputSampleIterator> source;
};

// Hands out fake devices by name and keeps the last one made.
class CFakeFacade : public SL::IAudioDeviceFacade {
public:
    int GetInputDeviceCount() const override { return 0; }
    int GetOutputDeviceCount() const override { return 1; }
    std::vector<std::string> GetInputDeviceNames() const override { return {}; }
    std::vector<std::string> GetOutputDeviceNames() const override { return {defaultName}; }
    std::string GetDefaultInputDeviceName() const override { return {}; }
    std::string GetDefaultOutputDeviceName() const override { return defaultName; }
    std::unique_ptr<SL::IAudioDevice> CreateInputDevice(const std::string&) override { return {}; }
    std::unique_ptr<SL::IAudioOutDevice> CreateOutputDevice(const std::string& name) override
    {
        liveAtLastCreation = live;
        auto device = std::make_unique<CFakeOutDevice>(name, &live);
        device->formatSupported = name == defaultName;
        device->playResult = name == defaultName;
        last = device.get();
        ++created;
        return device;
    }
    std::unique_ptr<SL::IAudioDevice> CreateDefaultInputDevice() override { return {}; }
    std::unique_ptr<SL::IAudioOutDevice> CreateDefaultOutputDevice() override
    {
        return CreateOutputDevice(defaultName);
    }
    bool IsInputFormatSupported(const std::string&, const SL::CSampleAttribute&) const override { return false; }
    bool IsOutputFormatSupported(const std::string& name, const SL::CSampleAttribute&) const override
    {
        return name == defaultName;
    }

    std::string defaultName = "speakers";
    CFakeOutDevice* last = nullptr;
    int created = 0;
    // Devices that exist, and how many did when the last one was made.
    int live = 0;
    int liveAtLastCreation = 0;
};

// A drum sound in the process-wide cache while it lives: a constant level
// for `frames` frames.
class CCachedSound {
public:
    CCachedSound(const std::string& name, int frames, double value = 0.5);
    ~CCachedSound();

private:
    std::string m_name;
};

// A 16-bit mono wave file of `frames` frames of one value, in a folder of its
// own under /tmp, so that its path fits a voice's wave name. The file, and
// the process-wide cache's entries named by its path, go with the object.
class CWaveFileOnDisk {
public:
    CWaveFileOnDisk(std::int16_t value, int frames);
    ~CWaveFileOnDisk();
    CWaveFileOnDisk(const CWaveFileOnDisk&) = delete;
    CWaveFileOnDisk& operator=(const CWaveFileOnDisk&) = delete;

    const std::string& GetPath() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

// Plays a kit note with the cached sound "preview-click", the way the
// domain's note routine does with the note's tone: the sound the kit note
// carries, or, off the audio thread, the one the cache has by that name.
bool PlayClick(CSynthesizeGenerator* generator, const IPreviewKitNote& note, double gain, int mode);

}  // namespace PlayerTest
