#include "foundation/ml/SmfReader.h"

#include <limits>

namespace ML
{
namespace
{
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
// The header's track count is a signed 16-bit number; a larger one marks a malformed file.
constexpr std::uint16_t kMaxTrackCount = 0x7FFF;
// The header fields every reader knows: format, track count, division.
constexpr std::uint32_t kKnownHeaderLength = 6;

// A chunk's length field: bytes 4 to 7, big-endian, unsigned.
std::uint32_t ChunkLength(const ByteVector& chunk)
{
    return static_cast<std::uint32_t>(chunk[4]) << 24 | static_cast<std::uint32_t>(chunk[5]) << 16 |
           static_cast<std::uint32_t>(chunk[6]) << 8 | static_cast<std::uint32_t>(chunk[7]);
}

} // namespace

void CSmfReader::OnHeader(const CHeaderChunk&) {}
void CSmfReader::OnTrack(const CTrackChunk&) {}
void CSmfReader::OnShortMessage(std::int32_t, const CShortMessage&) {}
void CSmfReader::OnSysEx(std::int32_t, const CLongMessage&) {}
void CSmfReader::OnMetaEvent(std::int32_t, const CMetaEvent&) {}
void CSmfReader::OnSkippedEvent(std::int32_t) {}

inline bool CSmfReader::Fetch(std::uint32_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max() - m_position)
        return false;
    m_scratch.clear();
    ReadBytes(m_scratch, m_position, count);
    if (m_scratch.size() != count)
        return false;
    m_position += count;
    return true;
}

inline bool CSmfReader::FetchByte(std::uint8_t& byte)
{
    if (!Fetch(1))
        return false;
    byte = m_scratch[0];
    return true;
}

inline bool CSmfReader::Skip(std::uint32_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max() - m_position)
        return false;
    m_position += count;
    return true;
}

bool CSmfReader::Read()
{
    m_trackCount = 0;
    m_position = 0;
    m_endOfTrack = false;
    m_runningStatus = 0;

    if (!Fetch(CHeaderChunk::kSize))
        return false;
    CHeaderChunk header;
    header.FromBytes(m_scratch);
    const std::uint32_t headerLength = ChunkLength(m_scratch);
    if (!header.HasHeaderTag() || headerLength < kKnownHeaderLength || header.GetTrackCount() > kMaxTrackCount)
        return false;
    // A longer header holds fields of a later version of the format: skipped.
    if (!Skip(headerLength - kKnownHeaderLength))
        return false;
    OnHeader(header);
    m_trackCount = header.GetTrackCount();

    for (std::int32_t track = 0; track < m_trackCount;)
    {
        if (!Fetch(CTrackChunk::kSize))
            return false;
        CTrackChunk chunk;
        chunk.FromBytes(m_scratch);
        const std::uint32_t length = ChunkLength(m_scratch);
        if (!chunk.HasTrackTag())
        {
            // A chunk of a type this reader does not know is stepped over, as the format asks.
            if (!Skip(length))
                return false;
            continue;
        }
        OnTrack(chunk);
        if (!ReadTrack(length))
            return false;
        ++track;
    }
    return true;
}

bool CSmfReader::ReadTrack(std::uint32_t length)
{
    if (length > std::numeric_limits<std::uint32_t>::max() - m_position)
        return false;
    const std::uint32_t end = m_position + length;
    // A track that claims more bytes than the source holds is damaged, even when its
    // end-of-track event comes early.
    if (length > 0)
    {
        m_scratch.clear();
        ReadBytes(m_scratch, end - 1, 1);
        if (m_scratch.size() != 1)
            return false;
    }
    m_endOfTrack = false;
    while (!m_endOfTrack && m_position < end)
    {
        if (!ReadEvent())
            return false;
    }
    // An event that runs past its chunk means the chunk's length is wrong.
    if (m_position > end)
        return false;
    m_position = end;
    return true;
}

std::int32_t CSmfReader::ReadVariableLength()
{
    std::int32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        std::uint8_t byte = 0;
        if (!FetchByte(byte))
            return -1;
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return value;
    }
    return -1;
}

bool CSmfReader::ReadEvent()
{
    const std::int32_t delta = ReadVariableLength();
    if (delta < 0)
        return false;
    std::uint8_t status = 0;
    if (!FetchByte(status))
        return false;
    switch (status)
    {
    case 0xF0:
    case 0xF7:
        return ReadSysExEvent(delta, status);
    case 0xFF:
        return ReadMetaEvent(delta);
    default:
        return ReadChannelEvent(delta, status);
    }
}

bool CSmfReader::ReadMetaEvent(std::int32_t delta)
{
    std::uint8_t type = 0;
    if (!FetchByte(type))
        return false;
    const std::int32_t length = ReadVariableLength();
    if (length < 0 || !Fetch(static_cast<std::uint32_t>(length)))
        return false;
    m_meta.SetType(type);
    m_meta.SetData(m_scratch);
    OnMetaEvent(delta, m_meta);
    if (type == kMetaEndOfTrack)
        m_endOfTrack = true;
    return true;
}

bool CSmfReader::ReadSysExEvent(std::int32_t delta, std::uint8_t status)
{
    const std::int32_t length = ReadVariableLength();
    if (length < 0 || !Fetch(static_cast<std::uint32_t>(length)))
        return false;
    // An F7 event carries its bytes as they are, without a leading F0.
    m_sysExBytes.clear();
    if (status == 0xF0)
        m_sysExBytes.push_back(0xF0);
    m_sysExBytes.insert(m_sysExBytes.end(), m_scratch.begin(), m_scratch.end());
    // Each event starts from the empty message, which stays when the bytes are no complete one.
    m_sysEx.Clear();
    m_sysEx.SetBytes(m_sysExBytes);
    OnSysEx(delta, m_sysEx);
    return true;
}

bool CSmfReader::ReadChannelEvent(std::int32_t delta, std::uint8_t status)
{
    if (status < 0x80)
    {
        // Running status: the byte is the first data byte and is read again below. Without a
        // running status it stays unread and starts the next event's delta time.
        --m_position;
        status = m_runningStatus;
        if (status == 0)
        {
            OnSkippedEvent(delta);
            return true;
        }
    }
    std::uint32_t dataCount = 0;
    switch (status & 0xF0)
    {
    case 0xC0:
    case 0xD0:
        dataCount = 1;
        break;
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        dataCount = 2;
        break;
    default:
        // System common and real-time bytes carry nothing a reader of notes needs.
        OnSkippedEvent(delta);
        return true;
    }
    if (!Fetch(dataCount))
        return false;
    for (std::uint32_t i = 0; i < dataCount; ++i)
    {
        // A status byte where a data byte must stand: the file is malformed.
        if (m_scratch[i] >= 0x80)
            return false;
    }
    m_runningStatus = status;
    const CShortMessage message(status, m_scratch[0], dataCount == 2 ? m_scratch[1] : 0);
    OnShortMessage(delta, message);
    return true;
}

} // namespace ML
