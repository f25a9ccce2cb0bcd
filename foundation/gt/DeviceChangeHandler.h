#pragma once

// The one handler that hears of volumes arriving and going.

#include <string>

namespace GT {

class IDeviceChangeHandler {
public:
    static constexpr int kArrival = 0;
    static constexpr int kRemoval = 1;

    virtual ~IDeviceChangeHandler() = default;
    // kind: kArrival or kRemoval; drive: the volume's drive text (its mount point).
    virtual bool OnDeviceChange(int kind, const std::string& drive);

    // The installed handler, or a default one that ignores every notice.
    static IDeviceChangeHandler& GetInstance();
    // Replaces the installed handler; null brings back the default.
    static void Install(IDeviceChangeHandler* handler);
};

}  // namespace GT
