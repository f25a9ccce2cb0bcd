#pragma once

#include "foundation/ml/Message.h"

namespace ML
{
// A system-exclusive message held as its whole byte sequence: F0, manufacturer ID, data, F7.
// It always holds at least those three bytes; the empty message is F0 00 F7.
class CLongMessage : public CMessage
{
public:
    CLongMessage();
    virtual ~CLongMessage() = default;

    virtual void Clear();
    // The message becomes F0, the kept manufacturer ID, `data` and F7.
    virtual void SetData(const ByteVector& data);
    virtual ByteVector GetData() const;
    virtual int GetDataSize() const;
    // The device ID is the first data byte. A message without data bytes is left as it is, and
    // reads as 0xFF.
    virtual void SetDeviceId(std::uint8_t deviceId);
    virtual std::uint8_t GetDeviceId() const;
    // Takes `bytes` as the whole message when they form one: at least three bytes, F0 first,
    // F7 last and no status byte between. Otherwise false, and the message is unchanged.
    virtual bool SetBytes(const ByteVector& bytes);
    virtual const ByteVector& GetBytes() const;
    virtual void Dump(ITextOutput& output) const;

    std::uint8_t GetManufacturerId() const { return m_bytes[1]; }
    // A value of 0x80 or above is not a data byte and is ignored.
    void SetManufacturerId(std::uint8_t manufacturerId);
    // Offsets 3 and 4 of the one-byte layout (device, model, command). As with the device ID,
    // only data bytes are written, and a missing one reads as 0xFF.
    std::uint8_t GetModelIdByte() const { return GetDataByte(3); }
    void SetModelIdByte(std::uint8_t modelId) { SetDataByte(3, modelId); }
    std::uint8_t GetCommandIdByte() const { return GetDataByte(4); }
    void SetCommandIdByte(std::uint8_t commandId) { SetDataByte(4, commandId); }

    static bool IsCompleteMessage(const ByteVector& bytes);

protected:
    std::uint8_t GetDataByte(std::size_t offset) const;
    void SetDataByte(std::size_t offset, std::uint8_t value);

    ByteVector m_bytes;
};

} // namespace ML
