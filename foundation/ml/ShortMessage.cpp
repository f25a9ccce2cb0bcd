/*
 * Builds a message of up to three bytes and turns it back into wire bytes or a line of hex. The
 * three bytes are stored unchecked, so the status alone decides, through GetWireSize, how many of
 * them GetBytes returns. Dump prints just those bytes, which for a status below 0x80 are none.
 */
#include "foundation/ml/ShortMessage.h"

namespace ML
{
CShortMessage::CShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    : m_status(status), m_data1(data1), m_data2(data2)
{
}

// The parts are joined by OR, so `status` needs a clear low nibble and `channel` must stay within
// 0 to 15: 0x90 with 9 gives 0x99.
CShortMessage::CShortMessage(std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                             std::uint8_t data2)
    : m_status(status | channel), m_data1(data1), m_data2(data2)
{
}

CShortMessage::CShortMessage(const ByteVector& bytes)
{
    if (bytes.size() > 0)
        m_status = bytes[0];
    if (bytes.size() > 1)
        m_data1 = bytes[1];
    if (bytes.size() > 2)
        m_data2 = bytes[2];
}

void CShortMessage::GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel) const
{
    if (m_status >= 0xF0)
    {
        status = m_status;
        return;
    }
    status = m_status & 0xF0;
    channel = m_status & 0x0F;
}

void CShortMessage::GetStatusAndChannel(std::uint8_t& status, std::uint8_t& channel,
                                        std::uint8_t& data1, std::uint8_t& data2) const
{
    GetStatusAndChannel(status, channel);
    data1 = m_data1;
    data2 = m_data2;
}

int CShortMessage::GetWireSize(std::uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0)
    {
        // Dropping the channel lets one comparison cover all sixteen: 0xC9 becomes 0xC0 and takes
        // 2 bytes.
        const std::uint8_t kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status)
    {
    case 0xF2:
        return 3;
    case 0xF1:
    case 0xF3:
        return 2;
    default:
        return 1;
    }
}

ByteVector CShortMessage::GetBytes() const
{
    const std::uint8_t all[3] = {m_status, m_data1, m_data2};
    return ByteVector(all, all + GetWireSize(m_status));
}

void CShortMessage::Dump(ITextOutput& output) const
{
    std::string text;
    for (const std::uint8_t byte : GetBytes())
        AppendHexByte(text, byte);
    text += '\n';
    output.Write(text);
}

} // namespace ML
