/*
 * Splits a raw three-byte message into channel, note and velocity, or gives nothing if it is no
 * sounding note-on.
 */
#include "foundation/ml/LiveMessage.h"

namespace ML
{
std::optional<CLiveNoteOn> ReadLiveNoteOn(std::span<const std::uint8_t> message)
{
    if (message.size() != 3 || (message[0] & 0xF0) != 0x90)
        return std::nullopt;
    const std::uint8_t note = message[1];
    const std::uint8_t velocity = message[2];
    if (note >= 0x80 || velocity >= 0x80 || velocity == 0)
        return std::nullopt;
    // The low four bits are the channel: status 0x93 gives 3.
    return CLiveNoteOn{static_cast<std::uint8_t>(message[0] & 0x0F), note, velocity};
}

} // namespace ML
