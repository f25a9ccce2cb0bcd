#pragma once

// What the previews read of the editor's patterns, arrangements and drum
// kits. The editor hands over frozen copies that implement these interfaces;
// the audio thread only reads them, and they are freed on the editing thread.

#include <cstddef>
#include <cstdint>
#include <span>

// One note of a pattern, 96 ticks per quarter note from the pattern's start.
struct CPreviewNote {
    std::uint32_t tick = 0;
    std::uint16_t length = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
};

class IPreviewPattern {
public:
    virtual ~IPreviewPattern() = default;
    // In ascending tick order.
    virtual std::span<const CPreviewNote> GetNotes() const = 0;
    virtual std::int32_t GetMeasureTicks() const = 0;
    virtual std::int32_t GetMeasureCount() const = 0;
    // The beat of the time signature (its lower number's note): where the
    // metronome clicks. A quarter note unless the pattern says otherwise.
    virtual std::int32_t GetBeatTicks() const { return 96; }
};

struct CPreviewStep {
    std::int32_t tempo = 1200; // tenths of a beat per minute
    std::int32_t measureCount = 1;
};

class IPreviewArrange {
public:
    virtual ~IPreviewArrange() = default;
    virtual std::size_t GetStepCount() const = 0;
    virtual CPreviewStep GetStep(std::size_t index) const = 0;
    // The pattern a step plays; none outside the steps or where the step names none.
    virtual const IPreviewPattern* GetStepPattern(std::size_t index) const = 0;
};

// A kit's record of one drum note. The scheduler does not look inside: it
// hands the record back to the note routine, which knows what it is.
class IPreviewKitNote {
protected:
    ~IPreviewKitNote() = default;
};

class IPreviewKit {
public:
    virtual ~IPreviewKit() = default;
    // The record of a note number, none when the kit has none.
    virtual const IPreviewKitNote* FindNote(int note) const = 0;
};
