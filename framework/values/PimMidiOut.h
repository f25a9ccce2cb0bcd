#pragma once

#include "framework/values/PimAddress.h"

#include <cstdint>
#include <vector>

class CPimShortMessage;
class CPimLongMessage;
class CPimQuorixMessage;

// Where a value tree's messages go. The interface itself sends nothing, so a tree
// without a real output can still be asked to send.
class IPimMidiOut {
public:
    virtual void SendShortMessage(const CPimShortMessage& message) { (void)message; }
    virtual void SendLongMessage(const CPimLongMessage& message) { (void)message; }
    virtual void SendMakerMessage(const CPimQuorixMessage& message) { (void)message; }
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
    virtual std::vector<std::uint8_t> GetLastMessage() const { return {}; }

protected:
    ~IPimMidiOut() = default;
};
