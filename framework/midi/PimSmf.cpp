/*
 * Hands the library reader's events on as framework messages, and writes a Standard MIDI File
 * through the subclass's WriteBytes. Writing runs as Begin, then BeginTrack, events and EndTrack
 * for each track, and Finish last. m_position is where the next block goes, and m_trackStart marks
 * the open track's header. Both kinds of header are written twice, so the target must accept
 * writes at earlier positions.
 */
#include "framework/midi/PimSmf.h"

#include <cmath>

double CPimSmf::CMetaEvent::GetTempoBpm() const {
    const std::uint32_t microseconds = GetUInt24();
    return microseconds == 0 ? 0.0 : 60000000.0 / microseconds;
}

void CPimSmf::CMetaEvent::SetTempoBpm(double bpm) {
    // 120 bpm gives 500000, while 3 bpm would give 20000000 and is held to 0xFFFFFF. Zero,
    // negative and NaN rates fail the test and take the slowest tempo without a division.
    const double microseconds = bpm > 0 ? std::trunc(60000000.0 / bpm) : 0xFFFFFF;
    SetUInt24(static_cast<std::uint32_t>(std::clamp(microseconds, 0.0, double{0xFFFFFF})));
}

void CPimSmfRead::CParser::OnShortMessage(std::int32_t delta, const ML::CShortMessage& message) {
    m_owner.OnShortMessage(delta, CPimShortMessage(message.GetStatus(), message.GetData1(), message.GetData2()));
}

void CPimSmfRead::CParser::OnSysEx(std::int32_t delta, const ML::CLongMessage& message) {
    CPimLongMessage copy;
    copy.SetBytes(message.GetBytes());
    m_owner.OnSysEx(delta, copy);
}

void CPimSmfRead::CParser::OnMetaEvent(std::int32_t delta, const ML::CSmf::CMetaEvent& event) {
    m_owner.OnMetaEvent(delta, CPimSmf::CMetaEvent(event));
}

// ---- CPimSmfWrite ----

void CPimSmfWrite::Reset() {
    m_trackCount = 0;
    m_position = 0;
    m_trackStart = 0;
    m_header = CHeaderChunk();
    m_track = CTrackChunk();
}

bool CPimSmfWrite::WriteBlock(const ML::ByteVector& bytes) {
    // The position moves only after a complete write, so it never counts a block that failed.
    if (WriteBytes(m_position, bytes) < static_cast<std::int32_t>(bytes.size())) {
        return false;
    }
    m_position += static_cast<std::uint32_t>(bytes.size());
    return true;
}

bool CPimSmfWrite::Begin() {
    Reset();
    ML::ByteVector bytes;
    m_header.ToBytes(bytes);
    return WriteBlock(bytes);
}

bool CPimSmfWrite::Begin(const CHeaderChunk& header) {
    Reset();
    m_header = header;
    ML::ByteVector bytes;
    m_header.ToBytes(bytes);
    return WriteBlock(bytes);
}

bool CPimSmfWrite::BeginTrack() {
    m_trackStart = m_position;
    m_track = CTrackChunk();
    ML::ByteVector bytes;
    m_track.ToBytes(bytes);
    return WriteBlock(bytes);
}

ML::ByteVector CPimSmfWrite::EncodeVariableLength(std::uint32_t value) {
    ML::ByteVector bytes;
    bool started = false;
    // Seven bits per byte, highest group first, top bit set on all but the last: 200 becomes 81
    // 48. Leading zero groups are dropped, yet shift 0 is always written, so 0 gives one byte.
    for (int shift = 21; shift >= 0; shift -= 7) {
        const auto group = static_cast<std::uint8_t>((value >> shift) & 0x7F);
        if (group != 0 || started || shift == 0) {
            bytes.push_back(shift == 0 ? group : static_cast<std::uint8_t>(group | 0x80));
            started = true;
        }
    }
    return bytes;
}

bool CPimSmfWrite::WriteShortEvent(std::int32_t delta, const CPimShortMessage& message) {
    const std::uint8_t status = message.GetStatus();
    if (status < 0x80 || status >= 0xF0) {
        return true;
    }
    ML::ByteVector bytes = EncodeVariableLength(static_cast<std::uint32_t>(delta));
    const ML::ByteVector wire = message.GetBytes();
    bytes.insert(bytes.end(), wire.begin(), wire.end());
    return WriteBlock(bytes);
}

bool CPimSmfWrite::WriteSysExEvent(std::int32_t delta, const CPimLongMessage& message) {
    const ML::ByteVector& body = message.GetBytes();
    ML::ByteVector bytes = EncodeVariableLength(static_cast<std::uint32_t>(delta));
    bytes.push_back(0xF0);
    // The body's first byte is replaced by the F0 pushed above, so it is left out of the length:
    // F0 41 F7 is stored as F0 02 41 F7.
    const ML::ByteVector length = EncodeVariableLength(static_cast<std::uint32_t>(body.size() - 1));
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), body.begin() + 1, body.end());
    return WriteBlock(bytes);
}

bool CPimSmfWrite::WriteMetaEvent(std::int32_t delta, const CMetaEvent& event) {
    ML::ByteVector bytes = EncodeVariableLength(static_cast<std::uint32_t>(delta));
    bytes.push_back(0xFF);
    bytes.push_back(static_cast<std::uint8_t>(event.GetType()));
    const ML::ByteVector data = event.GetData();
    const ML::ByteVector length = EncodeVariableLength(static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return WriteBlock(bytes);
}

bool CPimSmfWrite::EndTrack(std::int32_t delta) {
    if (!WriteMetaEvent(delta, CMetaEvent(0x2F, {}))) {
        return false;
    }
    // The chunk's own 8 header bytes do not count. A track begun at 14 that holds only 00 FF 2F 00
    // ends at 26, and 26 - 14 - 8 = 4.
    m_track.SetLength(static_cast<std::int32_t>(m_position - m_trackStart - 8));
    ML::ByteVector bytes;
    m_track.ToBytes(bytes);
    // Bypasses WriteBlock because m_position must stay at the end of the file for the next track.
    if (WriteBytes(m_trackStart, bytes) < static_cast<std::int32_t>(bytes.size())) {
        return false;
    }
    ++m_trackCount;
    return true;
}

bool CPimSmfWrite::Finish() {
    // Counts the tracks that EndTrack completed, replacing any count in the header given to Begin.
    m_header.SetTrackCount(m_trackCount);
    ML::ByteVector bytes;
    m_header.ToBytes(bytes);
    return WriteBytes(0, bytes) >= static_cast<std::int32_t>(bytes.size());
}
