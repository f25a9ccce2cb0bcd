#pragma once

#include "foundation/ml/Message.h"

namespace ML
{
// A channel, system common or real-time message of up to three bytes.
class CShortMessage : public CMessage
{
public:
    CShortMessage() = default;
    CShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    CShortMessage(std::uint8_t status, std::uint8_t channel, std::uint8_t data1, std::uint8_t data2);
    // Byte 0 is the status, bytes 1 and 2 the data; missing bytes stay 0.
    explicit CShortMessage(const ByteVector& bytes);
    virtual ~CShortMessage() = default;

    std::uint8_t GetStatus() const { return m_status; }
    std::uint8_t GetData1() const { return m_data1; }
    std::uint8_t GetData2() const { return m_data2; }
    void SetStatus(std::uint8_t status) { m_status = status; }
    void SetStatus(std::uint8_t status, std::uint8_t channel) { m_status = status | channel; }
    void SetData1(std::uint8_t data1) { m_data1 = data1; }
    void SetData2(std::uint8_t data2) { m_data2 = data2; }

    // Channel messages split into status & 0xF0 and the channel; system messages give the
    // status alone and leave `channel` as it was.
    void GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel) const;
    void GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel, std::uint8_t& data1,
                             std::uint8_t& data2) const;

    // Number of bytes the message takes on the wire, by its status.
    static int GetWireSize(std::uint8_t status);
    ByteVector GetBytes() const;

    virtual void Dump(ITextOutput& output) const;

private:
    std::uint8_t m_status = 0;
    std::uint8_t m_data1 = 0;
    std::uint8_t m_data2 = 0;
};

} // namespace ML
