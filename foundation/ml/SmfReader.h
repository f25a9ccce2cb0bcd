#pragma once

#include "foundation/ml/LongMessage.h"
#include "foundation/ml/ShortMessage.h"
#include "foundation/ml/Smf.h"

#include <algorithm>
#include <span>

namespace ML
{
// A push reader of Standard MIDI Files. It parses the header chunk, then each track event by
// event, and hands every item to a hook; a derived class supplies the bytes through ReadBytes
// and interprets what the hooks receive. Delta times are passed as they stand in the file.
//
// A track ends at its end-of-track event or at its chunk length, whichever comes first, and
// the next chunk starts where the length says. Header bytes past the six known ones and
// chunks of unknown type are skipped by their length; the header's track count counts track
// chunks only. The running status carries from one track to the next.
class CSmfReader : public CSmf
{
public:
    CSmfReader() = default;
    virtual ~CSmfReader() = default;

    // Parses the whole source. False at the first malformed or missing byte; hooks called
    // before that stay called. A reader may be used again: Read clears its own state.
    bool Read();

protected:
    virtual void OnHeader(const CHeaderChunk& header);
    virtual void OnTrack(const CTrackChunk& track);
    virtual void OnShortMessage(std::int32_t delta, const CShortMessage& message);
    // A system-exclusive event that does not form a complete F0 ... F7 message arrives as the
    // empty message F0 00 F7.
    virtual void OnSysEx(std::int32_t delta, const CLongMessage& message);
    // Called for every meta event, end of track included.
    virtual void OnMetaEvent(std::int32_t delta, const CMetaEvent& event);
    // A system common or real-time byte, or a data byte met without a running status, is passed
    // over; its delta still moves the track's time on, so a class that adds up deltas gets it here.
    virtual void OnSkippedEvent(std::int32_t delta);
    // Fills `out` with the source's bytes from `position` on, at most `count` of them: fewer,
    // or none, where the source ends. Declared lengths in a file can be far larger than the
    // file, so implementations size `out` by the bytes they have, never by `count`.
    virtual void ReadBytes(ByteVector& out, std::uint32_t position, std::uint32_t count) = 0;

private:
    bool Fetch(std::uint32_t count);
    bool FetchByte(std::uint8_t& byte);
    // Moves past `count` bytes without reading them; false when the position would overflow.
    bool Skip(std::uint32_t count);
    // Reads one track chunk's events, from the position to its end.
    bool ReadTrack(std::uint32_t length);
    // At most four bytes, seven bits each; -1 when a byte is missing or the fourth continues.
    std::int32_t ReadVariableLength();
    bool ReadEvent();
    bool ReadMetaEvent(std::int32_t delta);
    bool ReadSysExEvent(std::int32_t delta, std::uint8_t status);
    bool ReadChannelEvent(std::int32_t delta, std::uint8_t status);

    std::int32_t m_trackCount = 0;
    std::uint32_t m_position = 0;
    bool m_endOfTrack = false;
    std::uint8_t m_runningStatus = 0;
    // Reused for every event, so that reading a file allocates only while these grow.
    ByteVector m_scratch;
    ByteVector m_sysExBytes;
    CLongMessage m_sysEx;
    CMetaEvent m_meta;
};

// A ReadBytes over bytes in memory: the bytes of `source` from `position` on, at most `count`.
// Inline, since the reader asks for one or two bytes at a time.
inline void CopySourceBytes(std::span<const std::uint8_t> source, ByteVector& out, std::uint32_t position,
                            std::uint32_t count)
{
    if (position >= source.size())
    {
        out.clear();
        return;
    }
    const std::size_t available = source.size() - position;
    const std::size_t take = count < available ? count : available;
    const std::uint8_t* from = source.data() + position;
    if (take <= 4)
    {
        // Plain stores: no call to a library copy or fill for a byte or two.
        out.clear();
        for (std::size_t i = 0; i < take; ++i)
            out.push_back(from[i]);
    }
    else
        out.assign(from, from + take);
}

} // namespace ML
