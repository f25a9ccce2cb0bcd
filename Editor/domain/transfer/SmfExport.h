#pragma once

// Patterns and arrangements as Standard MIDI Files for a sequencer: format 0,
// one track, 96 ticks per quarter note (a pattern's own resolution, so no tick
// is rounded), the drum notes on channel 10 with the note numbers the pattern
// stores. A note ends with a note-off (velocity 64) at its tick plus its
// length, cut at the end of its pass and where the next note of its number
// begins; a note of velocity 0, silent on the device, is left out, and of two
// notes of one number at one tick the louder stays. What the editor and the
// command line export both comes from here.

#include "Editor/domain/transfer/ExportFiles.h"

#include <cstdint>
#include <string>
#include <vector>

class CArrange;
class CPattern;
class CPatterns;

// Tempo in tenths of a beat per minute as microseconds per quarter note.
std::uint32_t TempoToMicroseconds(std::int32_t tempo);

// The file of one pattern: at tick 0 its name, time signature and the tempo;
// the end of track at its length. False with the reason for a pattern whose
// time signature the device does not know or a tempo of 0 or less.
bool BuildPatternSmf(const CPattern& pattern, std::int32_t tempo, std::vector<std::uint8_t>& bytes,
                     std::string& why);

// The file of an arrangement: the notes its preview plays, step after step
// up to its closing step, each step's pattern repeated over the step's
// measures; at each step's start its tempo, its time signature where it
// differs from the step before, and a marker with the pattern's name. Steps of
// bank 1 take their patterns from `song`; without it such a step fails the
// export. A step whose pattern does not exist or has no measure plays nothing
// and takes no time, as in the preview.
bool BuildArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song,
                     std::vector<std::uint8_t>& bytes, std::string& why);

// The "midi" verb of the export command and of the editor's menu.
class CMidiExportVerb final : public IExportVerb {
public:
    std::string_view GetName() const override { return "midi"; }
    std::string_view GetExtension() const override { return ".mid"; }
    bool WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                      std::string& why) const override;
    bool WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                      std::string& why) const override;
};
