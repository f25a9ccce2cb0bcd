#pragma once

#include "Editor/domain/song/ZTEntity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CPresetPatternRecord;

// Timed drum notes over a number of measures, 96 ticks per quarter note.
class CPattern : public AZTEntity {
public:
    // Same fields, widths and order as a note record of the pattern file.
    struct CNote {
        std::uint32_t tick = 0;
        std::uint16_t length = 0;
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;

        // Any one field at its all-ones value ends a note list.
        bool IsEndRecord() const
        {
            return tick == 0xFFFFFFFFu || length == 0xFFFFu || note == 0xFFu || velocity == 0xFFu;
        }
        static constexpr CNote EndRecord() { return {0xFFFFFFFFu, 0xFFFFu, 0xFFu, 0xFFu}; }
        bool operator==(const CNote&) const = default;
    };

    static constexpr std::size_t MaxNotes = 4999;
    static constexpr int MaxMeasures = 999;
    static constexpr int DefaultTimeSignature = 19; // 4/4
    static constexpr int TicksPerWhole = 384;

    CPattern() = default;
    // A built-in pattern: its name, time signature, length and the notes before
    // the end record.
    explicit CPattern(const CPresetPatternRecord& record);

    // Pads or cuts to 8 characters; "~" and bytes outside 32..125 become blanks,
    // except 127, which becomes "}".
    void SetName(std::string_view text);

    // Whether a pattern may be `measures` long: the one check of MaxMeasures, for
    // every edit that lengthens a pattern and every command greyed at the limit.
    static constexpr bool IsAllowedLength(int measures) { return measures >= 1 && measures <= MaxMeasures; }

    int GetTimeSignature(int* numerator, int* denominator) const;
    int GetMeasureTicks() const;
    std::string GetTimeSignatureText() const;

    // Inserts after every note at the same tick. code: 1 before the call, 0
    // when added, 2 when the pattern is full. Returns the stored record.
    CNote* AddNote(const CNote& note, int& code);
    // The record is given by its address in `notes`.
    bool RemoveNote(const CNote* record);
    bool SetNoteVelocity(const CNote* record, std::uint8_t velocity);

    std::vector<CNote> notes;
    int timeSignature = DefaultTimeSignature;
    int length = 1;

private:
    std::ptrdiff_t IndexOf(const CNote* record) const;
};

class CPatterns : public std::vector<CPattern> {
public:
    using std::vector<CPattern>::vector;
    virtual ~CPatterns() = default;

    // Records the pattern file needs for all patterns but `except` (-1: all):
    // each pattern with notes takes its notes plus one end record.
    int CountNoteRecords(int except) const;
};
