/*
 * Reads and writes the fields of MIDI file chunk headers and the fixed-size values of meta events.
 * Chunk accessors work directly on the stored image at fixed offsets, most significant byte first,
 * so no second copy of a field can fall out of step. Meta event getters go through a zero-padded
 * copy, while setters resize the data before writing into it.
 */
#include "foundation/ml/Smf.h"

#include "foundation/ml/BigEndian.h"

#include <cstring>

namespace ML
{
namespace
{
// Compares exactly four bytes and checks no length, so `bytes` must hold at least four.
bool HasTag(const std::uint8_t* bytes, const char* tag)
{
    return std::memcmp(bytes, tag, 4) == 0;
}

} // namespace

CSmf::CHeaderChunk::CHeaderChunk()
{
    std::memcpy(m_bytes.data(), "MThd", 4);
    WriteBigEndian(&m_bytes[4], 6, 4);
    // Format and track count keep the zeros of the fresh image.
    SetDivision(96);
}

bool CSmf::CHeaderChunk::HasHeaderTag() const
{
    return HasTag(m_bytes.data(), "MThd");
}

bool CSmf::CHeaderChunk::HasValidLength() const
{
    return ReadBigEndian(&m_bytes[4], 4) == 6;
}

std::uint16_t CSmf::CHeaderChunk::GetFormat() const
{
    return static_cast<std::uint16_t>(ReadBigEndian(&m_bytes[8], 2));
}

void CSmf::CHeaderChunk::SetFormat(std::uint16_t format)
{
    WriteBigEndian(&m_bytes[8], format, 2);
}

std::uint16_t CSmf::CHeaderChunk::GetTrackCount() const
{
    return static_cast<std::uint16_t>(ReadBigEndian(&m_bytes[10], 2));
}

void CSmf::CHeaderChunk::SetTrackCount(std::uint16_t count)
{
    WriteBigEndian(&m_bytes[10], count, 2);
}

std::int16_t CSmf::CHeaderChunk::GetDivision() const
{
    return static_cast<std::int16_t>(ReadBigEndian(&m_bytes[12], 2));
}

void CSmf::CHeaderChunk::SetDivision(std::int16_t division)
{
    WriteBigEndian(&m_bytes[12], division, 2);
}

bool CSmf::CHeaderChunk::IsTimecodeDivision() const
{
    return (m_bytes[12] & 0x80) != 0;
}

// Meaningful only when IsTimecodeDivision is true: 0xE7 is -25 as a signed byte and gives 25,
// while the default 96 ticks have a high byte of 0 and give 0.
int CSmf::CHeaderChunk::GetTimecodeFrames() const
{
    return -static_cast<int>(static_cast<std::int8_t>(m_bytes[12]));
}

void CSmf::CHeaderChunk::SetTimecodeFrames(int framesPerSecond)
{
    // 25 is stored as 0xE7, whose top bit also switches the division to time code. Byte 13 stays
    // as it was, so the ticks per frame are set separately.
    m_bytes[12] = static_cast<std::uint8_t>(-framesPerSecond);
}

std::uint8_t CSmf::CHeaderChunk::GetTicksPerFrame() const
{
    return m_bytes[13];
}

void CSmf::CHeaderChunk::SetTicksPerFrame(std::uint8_t ticks)
{
    m_bytes[13] = ticks;
}

CSmf::CTrackChunk::CTrackChunk()
{
    std::memcpy(m_bytes.data(), "MTrk", 4);
}

bool CSmf::CTrackChunk::HasTrackTag() const
{
    return HasTag(m_bytes.data(), "MTrk");
}

std::int32_t CSmf::CTrackChunk::GetLength() const
{
    return ReadBigEndian(&m_bytes[4], 4);
}

void CSmf::CTrackChunk::SetLength(std::int32_t length)
{
    WriteBigEndian(&m_bytes[4], length, 4);
}

std::uint8_t CSmf::CMetaEvent::GetFirstByte() const
{
    return FirstBytes<1>()[0];
}

void CSmf::CMetaEvent::SetByte(std::uint8_t byte)
{
    m_data.assign(1, byte);
}

std::uint16_t CSmf::CMetaEvent::GetUInt16() const
{
    const auto bytes = FirstBytes<2>();
    return static_cast<std::uint16_t>(ReadBigEndian(bytes.data(), 2));
}

void CSmf::CMetaEvent::SetUInt16(std::uint16_t value)
{
    m_data.resize(2);
    WriteBigEndian(m_data.data(), value, 2);
}

std::uint32_t CSmf::CMetaEvent::GetUInt24() const
{
    const auto bytes = FirstBytes<3>();
    return static_cast<std::uint32_t>(ReadBigEndian(bytes.data(), 3));
}

void CSmf::CMetaEvent::SetUInt24(std::uint32_t value)
{
    m_data.resize(3);
    // The mask keeps the value within three bytes and the signed cast non-negative: 0x1000001 is
    // stored as 00 00 01.
    WriteBigEndian(m_data.data(), static_cast<std::int32_t>(value & 0xFFFFFF), 3);
}

void CSmf::CMetaEvent::Clear()
{
    // No type byte can be -1, so an empty event differs from one of type 0.
    m_type = -1;
    m_data.clear();
}

} // namespace ML
