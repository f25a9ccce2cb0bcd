// Imports arbitrary bytes as a Standard MIDI File into a pattern: any input gives true or
// false, never a crash, a hang or an allocation the input cannot back; an accepted pattern
// always holds what a pattern may hold.
#include "Editor/domain/transfer/PatternImporter.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    CPattern pattern;
    if (!ImportSmfPattern(stream, pattern))
        return 0;
    if (pattern.notes.size() > CPattern::MaxNotes || !CPattern::IsAllowedLength(pattern.length) ||
        pattern.timeSignature < 0 || pattern.timeSignature > 31)
        std::abort();
    // Codes 0..31: numerators 1..8 over 1, 2, 4 and 8.
    const std::uint64_t measure =
        static_cast<std::uint64_t>(pattern.timeSignature % 8 + 1) * CPattern::TicksPerWhole >> (pattern.timeSignature / 8);
    const auto end = static_cast<std::uint64_t>(pattern.length) * measure;
    for (std::size_t i = 0; i < pattern.notes.size(); ++i) {
        const CPattern::CNote& note = pattern.notes[i];
        if (note.tick >= end || note.IsEndRecord() || (i > 0 && note.tick < pattern.notes[i - 1].tick))
            std::abort();
    }
    return 0;
}
