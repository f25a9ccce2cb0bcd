#pragma once

// Patterns and arrangements as Standard MIDI Files for a sequencer: format 0,
// one track, 96 ticks per quarter note (a pattern's own resolution, so no tick
// is rounded), the drum notes on channel 10 with the note numbers the pattern
// stores. A note ends with a note-off (velocity 64) at its tick plus its
// length, cut at the end of its pass and where the next note of its number
// begins; a note of velocity 0, silent on the device, is left out, and of two
// notes of one number at one tick the louder stays. A note of length 0 (a
// hit, as most drum notes are) sounds a short length of its own, cut the same
// way, so that notation programs and piano rolls show it; a hit length of 0
// ends it on its own tick. What the editor and the command line export both
// comes from here.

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
// time signature the device does not know, a tempo of 0 or less, or a
// pattern that plays nothing (ExportSchedule.h).
bool BuildPatternSmf(const CPattern& pattern, std::int32_t tempo, std::vector<std::uint8_t>& bytes, std::string& why,
                     std::uint16_t hitLength);

// The file of an arrangement: the notes its preview plays, from the
// preview's own schedule (ExportSchedule.h), step after step up to its
// closing step, each step's pattern repeated over the step's measures; at
// each step's start its tempo, its time signature where it differs from the
// step before, and a marker with the pattern's name; the end of track where
// the last played step ends. Steps of bank 1 take their patterns from `song`;
// without it such a step fails the export. A step that plays nothing takes
// no time, as in the preview.
bool BuildArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song,
                     std::vector<std::uint8_t>& bytes, std::string& why, std::uint16_t hitLength);

// The "midi" verb of the export command and of the editor's menu. Its option
// "--hit-length TICKS" sets the length of a hit; without it a hit sounds a
// 32nd note, from the menu and the command alike.
class CMidiExportVerb final : public IExportVerb {
public:
    static constexpr char kHitLengthOption[] = "--hit-length";
    static constexpr int kDefaultHitLength = 12; // a 32nd note at 96 ticks a quarter note
    static constexpr int kLongestHitLength = 0xFFFE; // the longest length a note holds

    std::string_view GetName() const override { return "midi"; }
    std::string_view GetExtension() const override { return ".mid"; }
    std::vector<COption> GetOptions() const override;
    bool CheckOption(const std::string& name, const std::string& value, std::string& why) const override;
    bool WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                      std::string& why) const override;
    bool WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                      std::string& why) const override;

private:
    static std::uint16_t HitLength(const CExportContext& context);
};
