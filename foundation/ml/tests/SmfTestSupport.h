/*
 * Test input is built from the inside out: Vlq and Append form events, Track and Header make
 * chunks, and Concat joins them. CRecordingReader hands that source to the base reader through
 * ReadBytes, and its event hooks pass their bytes to Record, which keeps the same call as a text
 * line and as a structured record. OnTrack advances the track number those records carry, so it
 * has to run before the events of its track.
 */
#pragma once

// Small builders of Standard MIDI File bytes and a reader that records what its hooks receive.

#include "foundation/ml/SmfReader.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace MlTest
{
using Bytes = std::vector<std::uint8_t>;

// Splits the value into groups of seven bits from the low end, putting each higher group in front
// with its top bit set to say that more follows. For 200 the low group is 0x48 and the rest is 1,
// giving 81 48. Zero still yields one byte, 00.
inline Bytes Vlq(std::uint32_t value)
{
    Bytes groups{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0)
        groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return groups;
}

inline void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Writes the highest of the count bytes first and drops whatever lies above them: 0x010203 with a
// count of 2 gives 02 03. The count may be at most 4, since a wider shift of a 32-bit value is
// undefined.
inline void AppendBigEndian(Bytes& to, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The length argument changes only the length field; six data bytes follow whatever it says, so a
// test can make the two disagree.
inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division,
                    std::uint32_t length = 6)
{
    Bytes bytes{'M', 'T', 'h', 'd'};
    AppendBigEndian(bytes, length, 4);
    AppendBigEndian(bytes, format, 2);
    AppendBigEndian(bytes, tracks, 2);
    AppendBigEndian(bytes, division, 2);
    return bytes;
}

// A track chunk whose length field matches its events.
inline Bytes Track(const Bytes& events)
{
    Bytes bytes{'M', 'T', 'r', 'k'};
    AppendBigEndian(bytes, static_cast<std::uint32_t>(events.size()), 4);
    Append(bytes, events);
    return bytes;
}

// Delta 0, then meta type 0x2F with length 0. Track does not add it, so a test puts it into the
// events itself.
inline const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        Append(all, part);
    return all;
}

inline std::string Hex(const Bytes& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : bytes)
    {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// One hook call. Meta events keep their bytes as they stand in a file (FF, type, length, data),
// so that they compare with other tools.
struct CRecord
{
    int track;
    std::string kind; // "short", "sysex" or "meta"
    std::int32_t delta;
    Bytes bytes;
    // Stays -1 for short and sysex records; OnMetaEvent fills it in after Record has added the
    // entry.
    int metaType = -1;
    Bytes metaData;
};

// Records every hook call, also as one line: "track <n> <kind> <delta> <hex bytes>".
class CRecordingReader : public ML::CSmfReader
{
public:
    explicit CRecordingReader(Bytes source) : m_source(std::move(source)) {}

    std::vector<std::string> events;
    std::vector<CRecord> records;
    ML::CSmf::CHeaderChunk header;
    int headerCalls = 0;
    std::uint32_t largestRequest = 0;

protected:
    void OnHeader(const CHeaderChunk& chunk) override
    {
        header = chunk;
        ++headerCalls;
    }
    // Counts the tracks begun. Record subtracts 1, so events of the first track carry 0 and events
    // before any track would carry -1.
    void OnTrack(const CTrackChunk&) override { ++m_track; }
    void OnShortMessage(std::int32_t delta, const ML::CShortMessage& message) override
    {
        Record("short", delta, message.GetBytes());
    }
    void OnSysEx(std::int32_t delta, const ML::CLongMessage& message) override
    {
        Record("sysex", delta, message.GetBytes());
    }
    void OnMetaEvent(std::int32_t delta, const CMetaEvent& event) override
    {
        Bytes bytes{0xFF, static_cast<std::uint8_t>(event.GetType())};
        // The length is encoded anew from the data size, so the record shows its shortest form
        // even if the source padded it.
        Append(bytes, Vlq(static_cast<std::uint32_t>(event.GetDataSize())));
        Append(bytes, event.GetData());
        Record("meta", delta, bytes);
        records.back().metaType = event.GetType();
        records.back().metaData = event.GetData();
    }
    void ReadBytes(Bytes& out, std::uint32_t position, std::uint32_t count) override
    {
        // Noted before the copy, so a request counts even when the source cannot fill it.
        largestRequest = std::max(largestRequest, count);
        ML::CopySourceBytes(m_source, out, position, count);
    }

private:
    void Record(const char* kind, std::int32_t delta, const Bytes& bytes)
    {
        events.push_back("track " + std::to_string(m_track - 1) + " " + kind + " " +
                         std::to_string(delta) + " " + Hex(bytes));
        records.push_back({m_track - 1, kind, delta, bytes, -1, {}});
    }

    Bytes m_source;
    int m_track = 0;
};

} // namespace MlTest
