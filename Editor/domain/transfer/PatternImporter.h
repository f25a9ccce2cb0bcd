#pragma once

// Drum patterns from Standard MIDI Files: the note-ons and note-offs of MIDI
// channel 10, mapped onto the drum sounds a pattern holds, with the file's
// first time signature (the first with a numerator above 0) and the length of
// its longest track.

#include "Editor/domain/song/Pattern.h"
#include "foundation/ml/SmfReader.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <vector>

// The file's first tempo (the earliest tempo event of any track), as the TEMPO
// field takes it.
struct CSmfTempo {
    // Tenths of a beat per minute, held to 25.0 .. 250.0.
    std::int32_t tenths = 0;
    // Another tempo event of the file says another tempo.
    bool changesLater = false;
};

class CPatternImporter : public ML::CSmfReader {
public:
    // Larger files are refused before they are read.
    static constexpr std::uint64_t MaxFileSize = 2 * 1024 * 1024;
    // The largest pattern: its most measures of 8/1.
    static constexpr std::uint64_t TickLimit = std::uint64_t{CPattern::MaxMeasures} * 8 * CPattern::TicksPerWhole;
    // What an unclosed note, or one closed later than a note length can say,
    // gets: 65535 would end the pattern's notes once written and read back.
    static constexpr std::uint16_t LongestNote = 65534;

    CPatternImporter();

    // Replaces the pattern's notes, time signature and length. On failure the
    // pattern holds whatever was imported so far; the caller restores it.
    bool Import(std::istream& stream, CPattern& pattern);

    // After an import: the file's first tempo; none for a file without one.
    std::optional<CSmfTempo> GetTempo() const;

    // The drum sound a file's note number becomes, 0 for notes that are dropped.
    static std::uint8_t MapNote(std::uint8_t note);

protected:
    void OnHeader(const CHeaderChunk& header) override;
    void OnTrack(const CTrackChunk& track) override;
    void OnShortMessage(std::int32_t delta, const ML::CShortMessage& message) override;
    void OnSysEx(std::int32_t delta, const ML::CLongMessage& message) override;
    void OnMetaEvent(std::int32_t delta, const CMetaEvent& event) override;
    void OnSkippedEvent(std::int32_t delta) override;
    void ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) override;

private:
    bool Load(std::istream& stream);
    std::uint64_t ToPatternTicks(std::uint64_t fileTicks) const;
    void SetTimeSignatureAndLength();
    bool FinishNotes();

    // Notes of one track at one tick. Two of one sound there can only end as
    // one, so the second is settled at once; and once a track holds more
    // notes of ticks the pattern surely keeps than a pattern may, the import
    // has failed and the rest of the file is only read.
    struct CTickGroup {
        std::uint64_t tick = ~std::uint64_t{0};
        std::uint16_t sounds = 0;
        std::array<std::int32_t, 12> index{};
        // This track's notes surely kept at ticks no signature can put past
        // the pattern's end: those after 999 of the shortest measures.
        std::size_t keptLate = 0;
    };

    void AddNote(std::uint64_t tick, std::uint8_t sound, std::uint8_t velocity, std::int32_t& open);
    // Counts the group's notes where they are sure to stay; false once they
    // are more than a pattern may hold.
    bool CountKeptNotes();
    std::uint64_t GetSurelyKeptLimit() const;
    // The end of a track that has no end-of-track event is its last event.
    void EndTrackAtItsLastEvent();

    // The file is read through a window rather than held whole: a file of the
    // limit then costs no copy of its own.
    std::istream* m_stream = nullptr;
    std::uint64_t m_fileSize = 0;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    std::int32_t m_division = 96;
    // File ticks summed over one track; 64 bits, since deltas of up to
    // 0x0FFFFFFF add up past 32 bits in a file of 2 MiB.
    std::uint64_t m_trackTime = 0;
    // A track was begun and its end-of-track event not met yet.
    bool m_trackOpen = false;
    std::uint64_t m_endTick = 0;
    // Any time signature: without one the pattern is 4/4.
    bool m_timeSignatureSeen = false;
    int m_numerator = 0;
    int m_denominatorPower = 0;
    bool m_usable = true;
    // The earliest tempo event (microseconds per quarter note, 0 none) and its
    // track time; whether any tempo event says another.
    std::uint32_t m_tempo = 0;
    std::uint64_t m_tempoTime = 0;
    bool m_tempoDiffers = false;
    CPattern* m_pattern = nullptr;
    // Per mapped note number, the index of the note waiting for its note-off
    // (-1 none, -2 one that was folded into another at its tick).
    std::array<std::int32_t, 128> m_openNotes{};
    CTickGroup m_group;
    // The sounds of every track at the ticks within 999 of the shortest
    // measures, which every pattern keeps, and how many they are.
    std::vector<std::uint16_t> m_earlySounds;
    std::size_t m_keptEarly = 0;
    // The last conversion to pattern ticks: most events share their tick.
    std::uint64_t m_lastTrackTime = ~std::uint64_t{0};
    std::uint64_t m_lastTick = 0;
};

// `tempo`, when given, receives the file's first tempo.
bool ImportSmfPattern(std::istream& stream, CPattern& pattern, std::optional<CSmfTempo>* tempo = nullptr);

// Merges the tracks of a format 0 or 1 file (the first 32) into one track of a
// format 0 file written into `target`, at a new division. Channel messages pass
// when their channel is `channel` (-1: every channel); system-exclusive events
// and tempo events only when asked; other meta events are dropped. Returns the
// size written, -1 for a source it does not take and -2 when the target is too
// small.
std::int32_t NormalizeSmf(std::span<const std::uint8_t> source, std::span<std::uint8_t> target,
                          int newDivision, int channel, bool keepSysEx, bool keepTempo);
