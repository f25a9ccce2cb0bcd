/*
 * Writes names, notes, steps and kits into songs whose slots already exist; it adds no slots.
 * NameTestSong gives the kits their note records, and one of the Fill functions then supplies the
 * content. FillTestSong2, FillTestSong3 and FillTickSong append to the note and step lists, so
 * they need a song in which those are still empty.
 */
#include "Editor/domain/selftest/TestSongs.h"

#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/ZtFile.h"

#include <cstdint>
#include <string>
#include <utility>

CArrange::CMap MakeTestStep(int start, int measures, int pattern, int tempo, int bank)
{
    CArrange::CMap step;
    step.start = static_cast<std::uint16_t>(start);
    step.measureCount = measures;
    step.pattern = static_cast<std::uint16_t>(pattern);
    step.tempo = static_cast<std::uint16_t>(tempo);
    step.bank = static_cast<std::uint8_t>(bank);
    return step;
}

void NameTestSong(CSong& song)
{
    for (std::size_t i = 0; i < song.patterns.size(); ++i)
        song.patterns[i].SetName(FormatNumbered("Patt.", static_cast<int>(i) + 1));
    for (std::size_t i = 0; i < song.arranges.size(); ++i)
        song.arranges[i].name = "Arrange" + std::to_string(i + 1);
    for (std::size_t i = 0; i < song.drumKits.size(); ++i) {
        CDrumKit& kit = song.drumKits[i];
        kit.name = "SongKit" + std::to_string(i + 1);
        if (kit.notes.size() != static_cast<std::size_t>(CDrumKit::NoteCount))
            kit.notes.assign(CDrumKit::NoteCount, CDrumKit::CNote());
    }
}

void FillTestSong1(CSong& song)
{
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        CPattern& p = song.patterns[i];
        p.length = 1;
        p.timeSignature = 16;
        const auto note = static_cast<std::uint8_t>(TestRowNotes[i % 10]);
        // The row repeats every ten patterns, and the second note comes ten ticks later with each
        // group of ten: pattern 37 plays row 7 at ticks 0 and 3 * 10 + 2 = 32.
        p.notes = {{0, 12, note, 95}, {static_cast<std::uint32_t>(i / 10 * 10 + 2), 12, note, 0}};
    }
    for (CArrange& a : song.arranges)
        a.steps = {MakeTestStep(0, 998, 0), MakeTestStep(998, 1, 1)};
}

void FillTestSong2(CSong& song)
{
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        CPattern& p = song.patterns[i];
        p.length = 8;
        p.timeSignature = 16;
        std::uint32_t tick = 0;
        const auto note = static_cast<std::uint8_t>(TestRowNotes[i % 10]);
        // Velocities 1, 11 and so on to 121 make 13 notes, 48 ticks apart; the note after the loop
        // adds 127 at tick 624.
        for (int velocity = 1; velocity <= 121; velocity += 10, tick += 48)
            p.notes.push_back({tick, 24, note, static_cast<std::uint8_t>(velocity)});
        p.notes.push_back({tick, 24, note, 127});
    }
}

void FillTestSong3(CSong& song)
{
    CPattern& p = song.patterns[0];
    p.length = 100;
    p.timeSignature = 16;
    for (std::uint32_t tick = 0; tick < 4999; ++tick)
        p.notes.push_back({tick, 1, static_cast<std::uint8_t>(TestRowNotes[tick % 12]), 20});
}

void FillTickSong(CSong& song)
{
    for (std::size_t i = 1; i < song.patterns.size(); ++i) {
        CPattern& p = song.patterns[i];
        p.length = 1;
        p.timeSignature = static_cast<int>(i % 32);
        const int measure = p.GetMeasureTicks();
        // Pattern i spaces its notes i + 1 ticks apart and stops at the end of the measure or at
        // 48 notes.
        for (int tick = 0; tick < measure && p.notes.size() < 48; tick += static_cast<int>(i) + 1)
            p.notes.push_back({static_cast<std::uint32_t>(tick), 6, static_cast<std::uint8_t>(TestRowNotes[p.notes.size() % 12]),
                               static_cast<std::uint8_t>(50 + tick % 50)});
    }
    CPattern& first = song.patterns[0];
    first.length = 999;
    first.timeSignature = 19;
    // Has to follow the loop above, since pattern 0 takes the room that the other patterns'
    // records leave.
    const int room = 4895 - song.patterns.CountNoteRecords(0) - 1;
    // The size is checked again for each of the four notes on a tick, because room need not be a
    // multiple of four.
    for (std::uint32_t tick = 0; static_cast<int>(first.notes.size()) < room; tick += 24)
        for (int k = 0; k < 4 && static_cast<int>(first.notes.size()) < room; ++k)
            first.notes.push_back({tick, 12, static_cast<std::uint8_t>(TestRowNotes[static_cast<std::size_t>(k)]), 100});
    const std::pair<int, int> early[] = {{48, 600}, {24, 900}, {12, 300}};
    CArrange& a = song.arranges[0];
    for (int j = 0; j < 10; ++j) {
        // Ten steps of three measures without gaps, starting at 0, 3 and so on to 27.
        const auto [pattern, tempo] = j < 3 ? early[j] : std::pair<int, int>{96, 1200};
        a.steps.push_back(MakeTestStep(3 * j, 3, pattern, tempo));
    }
}

void FillClonePresetSong(CSong& song, const CPreset& preset)
{
    for (int i = 0; i < 100; ++i)
        song.patterns[static_cast<std::size_t>(i)] = preset.patterns[static_cast<std::size_t>(100 + i)];
    for (int i = 0; i < 5; ++i)
        song.arranges[static_cast<std::size_t>(i)] = preset.arranges[static_cast<std::size_t>(10 + i)];
    // Index 8 is the highest one read, hence nine kits. With fewer, the song keeps the kits it
    // has.
    if (preset.drumKits.size() >= 9)
        for (int i = 0; i < 5; ++i)
            song.drumKits[static_cast<std::size_t>(i)] = preset.drumKits[static_cast<std::size_t>(4 + i)];
}

