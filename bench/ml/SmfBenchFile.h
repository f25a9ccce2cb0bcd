#pragma once

// Standard MIDI Files of the import limit (2 MiB) for benchmarks: 16 tracks of notes under
// running status at 480 ticks to the beat, with a tempo, a text and a short system-exclusive
// event now and then. The caller picks each track's channel, each delta and each note from
// the same pseudo-random sequence, so a file is the same on every run.

#include "foundation/ml/Smf.h"

#include <cstddef>
#include <cstdint>

namespace BenchSmf
{
inline constexpr std::size_t kFileSize = 2 * 1024 * 1024;

inline void AppendVlq(ML::ByteVector& to, std::uint32_t value)
{
    std::uint8_t groups[4];
    int count = 0;
    do
    {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        to.push_back(0x80 | groups[--count]);
    to.push_back(groups[0]);
}

inline void AppendBigEndian(ML::ByteVector& to, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// channelOf(track) -> channel; deltaOf(next) and noteOf(next) draw from `next`, a function
// giving the next pseudo-random number.
template <class ChannelOf, class DeltaOf, class NoteOf>
ML::ByteVector MakeFile(ChannelOf channelOf, DeltaOf deltaOf, NoteOf noteOf)
{
    constexpr int kTracks = 16;
    ML::ByteVector file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x01, 0xE0};
    const std::size_t trackBytes = kFileSize / kTracks - 64;
    std::uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int t = 0; t < kTracks; ++t)
    {
        ML::ByteVector events;
        const std::uint8_t status = 0x90 | (channelOf(t) & 0x0F);
        events.insert(events.end(), {0x00, status, 36, 100});
        while (events.size() < trackBytes)
        {
            const unsigned kind = next() % 64;
            AppendVlq(events, deltaOf(next));
            if (kind == 0)
                events.insert(events.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, status});
            else if (kind == 1)
                events.insert(events.end(), {0xFF, 0x01, 0x04, 'f', 'i', 'l', 'l', 0x00, status});
            else if (kind == 2)
                events.insert(events.end(), {0xF0, 0x05, 0x41, 0x10, 0x42, 0x12, 0xF7, 0x00, status});
            events.push_back(noteOf(next));
            events.push_back(static_cast<std::uint8_t>(next() % 128));
        }
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        AppendBigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
        file.insert(file.end(), events.begin(), events.end());
    }
    return file;
}

} // namespace BenchSmf
