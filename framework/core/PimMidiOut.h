#pragma once

#include "framework/core/PimAddress.h"

#include <cstdint>
#include <vector>

// Where a value tree's data messages go. The interface itself sends nothing, so a
// tree without a real output can still be asked to send.
class IPimMidiOut {
public:
    // A data message: the bytes to store from `start` on.
    virtual void SendDt1(const CPimAddress& start, const std::vector<std::uint8_t>& data) {
        (void)start;
        (void)data;
    }
    // A request for `size` bytes from `start` on.
    virtual void SendRq1(const CPimAddress& start, std::int32_t size) {
        (void)start;
        (void)size;
    }

protected:
    ~IPimMidiOut() = default;
};
