#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ML
{
// A note-on played on a controller: channel 0 to 15, note and velocity 1 to 127.
struct CLiveNoteOn
{
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    bool operator==(const CLiveNoteOn&) const = default;
};

// Reads one message as a MIDI input library hands it over (outside data: any bytes).
// Only a whole note-on of a sounding velocity gives a note: exactly a status byte 0x9n
// and two data bytes below 0x80. Everything else gives none, without a word: a note-on
// of velocity 0 (a note-off), other channel messages, system exclusive, clock, active
// sensing and every other system message, a message that begins with a data byte
// (running status, which the libraries resolve before us), a short or overlong message.
std::optional<CLiveNoteOn> ReadLiveNoteOn(std::span<const std::uint8_t> message);

} // namespace ML
