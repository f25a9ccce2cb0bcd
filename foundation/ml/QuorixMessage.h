#pragma once

#include "foundation/ml/LongMessage.h"

#include <array>

namespace ML
{
// The maker's system-exclusive layout: F0, manufacturer 0x41, device ID, model ID, command ID,
// address, data, checksum, F7. A segment table locates each part inside the bytes; the
// message's own operations keep the two in step.
class CQuorixMessage : public CLongMessage
{
public:
    enum Segment
    {
        DeviceIdSegment,
        ModelIdSegment,
        CommandIdSegment,
        AddressSegment,
        DataSegment,
        ChecksumSegment,
        SegmentCount
    };
    struct CSegment
    {
        std::int32_t offset;
        std::int32_t length;
    };

    static inline const ByteVector RQ1{0x11}; // data request
    static inline const ByteVector DT1{0x12}; // data set

    CQuorixMessage();

    void Clear() override;
    void SetData(const ByteVector& data) override;
    ByteVector GetData() const override;
    int GetDataSize() const override;
    void SetDeviceId(std::uint8_t deviceId) override;
    std::uint8_t GetDeviceId() const override;
    void Dump(ITextOutput& output) const override;

    // Empty model and command IDs are ignored; the address may be emptied.
    ByteVector GetModelId() const { return GetSegment(ModelIdSegment); }
    void SetModelId(const ByteVector& modelId);
    ByteVector GetCommandId() const { return GetSegment(CommandIdSegment); }
    void SetCommandId(const ByteVector& commandId);
    ByteVector GetAddress() const { return GetSegment(AddressSegment); }
    void SetAddress(const ByteVector& address) { ReplaceSegment(AddressSegment, address); }
    int GetModelIdSize() const { return Located(ModelIdSegment).length; }
    int GetCommandIdSize() const { return Located(CommandIdSegment).length; }
    int GetAddressSize() const { return Located(AddressSegment).length; }
    ByteVector GetSegment(int index) const;

    // Address, data and checksum add up to a multiple of 128. 0xFF stands for "no checksum",
    // which is the case when both address and data are empty.
    std::uint8_t ComputeChecksum() const;
    void UpdateChecksum();
    std::uint8_t GetChecksum() const;

    // Loads received bytes and finds their segments, the address being `addressSize` bytes
    // long. On failure the message is left as it was.
    bool Parse(const ByteVector& bytes, int addressSize);

protected:
    // The segment clipped to the bytes before the closing F7: the inherited SetBytes replaces
    // the bytes without touching the table, and no stale entry may reach outside them.
    CSegment Located(int index) const;
    // Removes the segment's bytes, inserts `bytes` in their place and moves the later
    // segments along.
    void ReplaceSegment(int index, const ByteVector& bytes);

private:
    std::array<CSegment, SegmentCount> m_segments{};
};

} // namespace ML
