/*
 * Keeps a maker's system-exclusive message as one byte vector plus a table of segments, each an
 * offset and a length, for the device, model and command IDs, address, data and checksum. Parse
 * builds the table from received bytes and Clear sets up an empty message. The setters go through
 * ReplaceSegment, which edits the bytes and moves the segments behind. Reading goes through
 * Located, which limits a table entry to the bytes present. Changing the data leaves the checksum
 * as it was, so UpdateChecksum belongs after the last change.
 */
#include "foundation/ml/QuorixMessage.h"

#include <algorithm>

namespace ML
{
namespace
{
// Matches the six bytes that Clear stores: three one-byte IDs at offsets 2 to 4, then three empty
// segments that all stand at F7, offset 5.
constexpr std::array<CQuorixMessage::CSegment, CQuorixMessage::SegmentCount> kEmptySegments{{
    {2, 1}, {3, 1}, {4, 1}, {5, 0}, {5, 0}, {5, 0},
}};

// Length of an ID that starts at `offset`: every 0x00 byte extends it by one and the first
// other byte ends it. `limit` is the largest end offset the message allows. 0 when it does
// not fit.
std::int32_t ZeroExtendedIdLength(const ByteVector& bytes, std::int32_t offset, std::int32_t limit)
{
    std::int32_t length = 1;
    if (offset + length > limit)
        return 0;
    // The limit is tested before each read, so an ID made only of zeros ends with 0 instead of
    // running into F7. The bytes 00 00 2B give 3; a first byte of 42 gives 1.
    while (bytes[offset + length - 1] == 0x00)
    {
        ++length;
        if (offset + length > limit)
            return 0;
    }
    return length;
}

} // namespace

CQuorixMessage::CQuorixMessage()
{
    // The base constructor has already stored its own empty message; this call replaces it and
    // fills the table to match.
    CQuorixMessage::Clear();
}

void CQuorixMessage::Clear()
{
    m_bytes = {0xF0, 0x41, 0x7F, 0x42, 0x12, 0xF7};
    m_segments = kEmptySegments;
}

// Limits a table entry to the bytes between F0 and F7. The end is the index of F7, so offset plus
// length can reach F7 but not include it.
CQuorixMessage::CSegment CQuorixMessage::Located(int index) const
{
    const auto end = static_cast<std::int32_t>(m_bytes.size()) - 1;
    const CSegment& segment = m_segments[index];
    const std::int32_t offset = std::clamp(segment.offset, std::int32_t{1}, end);
    const std::int32_t length = std::clamp(segment.length, std::int32_t{0}, end - offset);
    return {offset, length};
}

ByteVector CQuorixMessage::GetSegment(int index) const
{
    if (index < 0 || index >= SegmentCount)
        return {};
    const CSegment segment = Located(index);
    const auto begin = m_bytes.begin() + segment.offset;
    return ByteVector(begin, begin + segment.length);
}

// Swaps the bytes of one segment and keeps the table in step. This relies on the segment indexes
// following the order of the bytes, since only higher indexes move. Storing three data bytes in an
// empty message makes the data {5, 3} and moves the checksum from 5 to 8, while the empty address
// stays at 5.
void CQuorixMessage::ReplaceSegment(int index, const ByteVector& bytes)
{
    const CSegment old = Located(index);
    const auto at = m_bytes.begin() + old.offset;
    m_bytes.erase(at, at + old.length);
    // The iterator from before the erase is not reused, because inserting needs a position taken
    // from the changed vector.
    m_bytes.insert(m_bytes.begin() + old.offset, bytes.begin(), bytes.end());
    const auto count = static_cast<std::int32_t>(bytes.size());
    m_segments[index] = {old.offset, count};
    for (int later = index + 1; later < SegmentCount; ++later)
        m_segments[later].offset += count - old.length;
}

void CQuorixMessage::SetData(const ByteVector& data)
{
    ReplaceSegment(DataSegment, data);
}

ByteVector CQuorixMessage::GetData() const
{
    return GetSegment(DataSegment);
}

int CQuorixMessage::GetDataSize() const
{
    return Located(DataSegment).length;
}

void CQuorixMessage::SetDeviceId(std::uint8_t deviceId)
{
    ReplaceSegment(DeviceIdSegment, ByteVector{deviceId});
}

std::uint8_t CQuorixMessage::GetDeviceId() const
{
    const CSegment segment = Located(DeviceIdSegment);
    return segment.length > 0 ? m_bytes[segment.offset] : 0xFF;
}

void CQuorixMessage::SetModelId(const ByteVector& modelId)
{
    // An empty ID is ignored, because Parse requires at least one byte for it.
    if (!modelId.empty())
        ReplaceSegment(ModelIdSegment, modelId);
}

void CQuorixMessage::SetCommandId(const ByteVector& commandId)
{
    if (!commandId.empty())
        ReplaceSegment(CommandIdSegment, commandId);
}

// The value that brings the sum of address, data and checksum to a multiple of 128. Address 40 00
// 7F with data 00 sums to 0xBF, or 191; the checksum is 0x41, or 65, and the total 256. A result
// of 0xFF means there is nothing to sum, and cannot be a real checksum, since those end at 0x7F.
std::uint8_t CQuorixMessage::ComputeChecksum() const
{
    const CSegment address = Located(AddressSegment);
    const CSegment data = Located(DataSegment);
    if (address.length == 0 && data.length == 0)
        return 0xFF;
    unsigned sum = 0;
    for (const CSegment& segment : {address, data})
        for (std::int32_t i = 0; i < segment.length; ++i)
            sum += m_bytes[segment.offset + i];
    return static_cast<std::uint8_t>((0u - sum) & 0x7F);
}

void CQuorixMessage::UpdateChecksum()
{
    const std::uint8_t checksum = ComputeChecksum();
    // With neither address nor data, the checksum byte is removed rather than stored as 0xFF,
    // which is no data byte.
    ReplaceSegment(ChecksumSegment, checksum == 0xFF ? ByteVector{} : ByteVector{checksum});
}

std::uint8_t CQuorixMessage::GetChecksum() const
{
    const CSegment segment = Located(ChecksumSegment);
    return segment.length > 0 ? m_bytes[segment.offset] : 0xFF;
}

// With an address size of 3, F0 41 10 42 12 40 00 7F 00 41 F7 gives model {3, 1}, command {4, 1},
// address {5, 3}, data {8, 1} and checksum {9, 1}. The address size has to come from the caller,
// because the bytes do not show where the address ends.
bool CQuorixMessage::Parse(const ByteVector& bytes, int addressSize)
{
    if (!IsCompleteMessage(bytes) || bytes.size() < 6 || addressSize < 0)
        return false;
    // Offsets are 32-bit; a message that large is no maker message.
    if (bytes.size() > 0x7FFFFFF0u || addressSize > 0x7FFFFFF0)
        return false;
    const auto size = static_cast<std::int32_t>(bytes.size());

    // Built apart from the member table, so a failed parse leaves the message as it was.
    std::array<CSegment, SegmentCount> segments{};
    segments[DeviceIdSegment] = {2, 1};

    // This limit leaves one byte before F7 for the command ID.
    const std::int32_t modelLength = ZeroExtendedIdLength(bytes, 3, size - 2);
    if (modelLength == 0)
        return false;
    segments[ModelIdSegment] = {3, modelLength};

    const std::int32_t commandOffset = 3 + modelLength;
    const std::int32_t commandLength = ZeroExtendedIdLength(bytes, commandOffset, size - 1);
    if (commandLength == 0)
        return false;
    segments[CommandIdSegment] = {commandOffset, commandLength};

    const std::int32_t addressOffset = commandOffset + commandLength;
    const std::int32_t addressEnd = addressOffset + addressSize;
    // An address requires a checksum, so one more byte stays reserved before F7.
    if (addressEnd > (addressSize > 0 ? size - 2 : size - 1))
        return false;
    segments[AddressSegment] = {addressOffset, addressSize};

    std::int32_t dataLength = 0;
    // With no address and nothing between the command and F7, data and checksum are both empty.
    // Otherwise the last byte before F7 is the checksum and the rest is data.
    if (addressSize > 0 || addressEnd < size - 1)
        dataLength = size - addressEnd - 2;
    if (dataLength < 0)
        return false;
    segments[DataSegment] = {addressEnd, dataLength};

    // Whatever stands between the data and F7 is the checksum, so the table covers every byte.
    const std::int32_t checksumOffset = addressEnd + dataLength;
    segments[ChecksumSegment] = {checksumOffset, size - 1 - checksumOffset};

    m_bytes = bytes;
    m_segments = segments;
    return true;
}

void CQuorixMessage::Dump(ITextOutput& output) const
{
    std::string text;
    text.reserve(2048);
    AppendHexByte(text, m_bytes[0]);
    AppendHexByte(text, m_bytes[1]);
    for (const int head : {DeviceIdSegment, ModelIdSegment, CommandIdSegment})
        for (const std::uint8_t byte : GetSegment(head))
            AppendHexByte(text, byte);
    text += '\n';
    text += "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";

    const ByteVector address = GetAddress();
    for (const std::uint8_t byte : address)
        AppendHexByte(text, byte);
    text += '\n';

    // The first data byte stands under the ruler column that follows the last address byte.
    int column = address.empty() ? 0 : (address.back() & 0x0F);
    // A ruler column is three characters wide. A last address byte of 0x0E gives column 14 and 42
    // spaces, so two data bytes fit before the row breaks.
    text.append(static_cast<std::size_t>(column) * 3, ' ');
    const ByteVector data = GetData();
    for (const std::uint8_t byte : data)
    {
        AppendHexByte(text, byte);
        if (column == 15)
        {
            text += '\n';
            column = 0;
        }
        else
            ++column;
    }
    // A row filled up to column F was already closed in the loop.
    if (!data.empty() && column != 0)
        text += '\n';

    // Prints FF when the message holds no checksum.
    AppendHexByte(text, GetChecksum());
    AppendHexByte(text, m_bytes.back(), '\n');
    output.Write(text);
}

} // namespace ML
