/*
 * Stores a system-exclusive message as one byte vector from F0 to F7 and reads or edits its parts
 * by offset. Fixed offsets work because F0, the manufacturer ID and F7 are present after each
 * operation here. SetBytes checks a foreign sequence before taking it over, and the data-byte
 * accessors refuse offsets outside the data.
 */
#include "foundation/ml/LongMessage.h"

#include <algorithm>

namespace ML
{
CLongMessage::CLongMessage()
{
    // A virtual call in a constructor does not reach a derived class, so the class is named
    // outright.
    CLongMessage::Clear();
}

void CLongMessage::Clear()
{
    m_bytes = {0xF0, 0x00, 0xF7};
}

void CLongMessage::SetData(const ByteVector& data)
{
    // Keeps F0 and the manufacturer ID; the old data and the old F7 go.
    m_bytes.resize(2);
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    m_bytes.push_back(0xF7);
}

ByteVector CLongMessage::GetData() const
{
    return ByteVector(m_bytes.begin() + 2, m_bytes.end() - 1);
}

int CLongMessage::GetDataSize() const
{
    return static_cast<int>(m_bytes.size()) - 3;
}

void CLongMessage::SetDeviceId(std::uint8_t deviceId)
{
    SetDataByte(2, deviceId);
}

std::uint8_t CLongMessage::GetDeviceId() const
{
    return GetDataByte(2);
}

bool CLongMessage::IsCompleteMessage(const ByteVector& bytes)
{
    if (bytes.size() < 3 || bytes.front() != 0xF0 || bytes.back() != 0xF7)
        return false;
    // The manufacturer ID is checked along with the data; only the two framing bytes may be 0x80
    // or above.
    return std::all_of(bytes.begin() + 1, bytes.end() - 1, [](std::uint8_t b) { return b < 0x80; });
}

bool CLongMessage::SetBytes(const ByteVector& bytes)
{
    if (!IsCompleteMessage(bytes))
        return false;
    m_bytes = bytes;
    return true;
}

const ByteVector& CLongMessage::GetBytes() const
{
    return m_bytes;
}

void CLongMessage::SetManufacturerId(std::uint8_t manufacturerId)
{
    if (manufacturerId < 0x80)
        m_bytes[1] = manufacturerId;
}

std::uint8_t CLongMessage::GetDataByte(std::size_t offset) const
{
    // The first test excludes F7, the second F0 and the manufacturer ID. In F0 00 F7 offset 2 is
    // already F7, so it reads as 0xFF, which no data byte can be.
    return offset + 1 < m_bytes.size() && offset >= 2 ? m_bytes[offset] : 0xFF;
}

void CLongMessage::SetDataByte(std::size_t offset, std::uint8_t value)
{
    // Writing past the data would overwrite the closing F7 or run off the message.
    if (offset + 1 < m_bytes.size() && offset >= 2)
        m_bytes[offset] = value;
}

void CLongMessage::Dump(ITextOutput& output) const
{
    std::string text;
    text.reserve(2048);
    AppendHexByte(text, m_bytes.front(), '\n');
    text += "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";
    const std::size_t last = m_bytes.size() - 2;
    for (std::size_t offset = 1; offset <= last; ++offset)
    {
        AppendHexByte(text, m_bytes[offset]);
        if (offset % 16 == 15)
            text += '\n';
    }
    // A row that ended at an offset such as 15 or 31 was already closed in the loop.
    if (last % 16 != 15)
        text += '\n';
    AppendHexByte(text, m_bytes.back(), '\n');
    output.Write(text);
}

} // namespace ML
