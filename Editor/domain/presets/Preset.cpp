/*
 * Builds the preset content: patterns and arrangements from record tables in the constructor,
 * tones and drum kits from the tables below and the wave data file. ReadSynthesisWaves only
 * decodes the file into sample lists; LoadSynthesisWaves takes them, or silence in their place,
 * fills the wave rows and the buffered-wave cache, and then sets tones and kit notes. That order
 * is needed, as SetTones reads the wave rows and SetKitNotes checks its cells against the tone
 * list. The wave rows are shared by the whole program, not held by each preset.
 */
#include "Editor/domain/presets/Preset.h"

#include "Editor/domain/presets/PresetTables.h"
#include "Editor/domain/presets/SynthesisWaveTable.h"
#include "audio/BufferedWaveSamples.h"
#include "sound/formats/SampleAttribute.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

struct CToneRow {
    int row; // wave row
    int c; // attack-to-decay time / 16
    int d; // decay time / 16
    int f; // level after the attack, of 255
};

// A row's position is the tone number that CKitCell::tone refers to, so rows cannot be reordered
// alone. Tones may share a wave and differ in envelope: 9 and 18 both use wave row 9, with levels
// of 186 and 240.
const std::array<CToneRow, CPreset::ToneCount> ToneRows{{
    {0, 240, 336, 182}, // 0
    {1, 789, 339, 255}, // 1
    {2, 759, 306, 255}, // 2
    {3, 256, 2106, 170}, // 3
    {4, 328, 414, 213}, // 4
    {5, 256, 384, 250}, // 5
    {6, 500, 1400, 138}, // 6
    {7, 758, 504, 182}, // 7
    {8, 384, 1296, 138}, // 8
    {9, 304, 2239, 186}, // 9
    {10, 296, 1200, 155}, // 10
    {11, 1528, 3239, 122}, // 11
    {12, 368, 1056, 110}, // 12
    {13, 360, 4130, 200}, // 13
    {14, 96, 344, 65}, // 14
    {15, 48, 328, 99}, // 15
    {0, 240, 336, 182}, // 16
    {16, 2056, 720, 198}, // 17
    {9, 304, 2239, 240}, // 18
    {17, 2384, 630, 233}, // 19
    {18, 1152, 472, 230}, // 20
    {19, 1182, 296, 255}, // 21
    {20, 1498, 0, 255}, // 22
    {7, 702, 458, 127}, // 23
    {4, 535, 430, 220}, // 24
    {21, 792, 464, 221}, // 25
    {22, 1246, 486, 217}, // 26
    {23, 520, 432, 222}, // 27
    {24, 959, 502, 195}, // 28
    {16, 539, 448, 55}, // 29
    {25, 256, 290, 172}, // 30
    {26, 312, 1088, 215}, // 31
    {27, 718, 2225, 205}, // 32
    {13, 240, 3690, 213}, // 33
    {28, 752, 608, 240}, // 34
    {29, 1320, 638, 248}, // 35
    {30, 928, 440, 234}, // 36
    {31, 306, 1021, 255}, // 37
    {32, 306, 1021, 255}, // 38
    {33, 284, 1021, 255}, // 39
    {34, 284, 1021, 255}, // 40
}};

struct CKitCell {
    int tone;
    int attenuation; // of 255
};

// One note across the kits: pan and choke hold for all of them, while tone and attenuation are
// chosen by kit number, the position in kits.
struct CKitRow {
    int note;
    int pan;
    bool choke;
    std::array<CKitCell, CPreset::DrumKitCount> kits;
};

// In the same kit order as CKitRow::kits; LoadSynthesisWaves takes the name by kit number.
const std::array<const char*, CPreset::DrumKitCount> KitNames{"STD 1", "STD 2", "ROOM", "HARD", "JAZZ",
                                                             "HIP-HOP", "HOUSE", "REGGAE", "808"};

// Each note may have one row only: PresetKitNoteTone stops at the first match, while SetKitNotes
// would let a later row overwrite it. A note without a row keeps the default CNote in the loaded
// kit.
const std::array<CKitRow, 18> KitRows{{
    {27, 64, false, {{{0, 0}, {16, 0}, {16, 0}, {16, 93}, {16, 0}, {16, 93}, {16, 93}, {16, 0}, {16, 0}}}},
    {31, 64, false, {{{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}}},
    {33, 64, false, {{{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}}}},
    {34, 64, false, {{{3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}}}},
    {35, 64, false, {{{4, 0}, {4, 0}, {19, 0}, {21, 0}, {24, 0}, {26, 16}, {28, 54}, {4, 0}, {35, 18}}}},
    {36, 64, false, {{{4, 0}, {4, 0}, {19, 0}, {21, 0}, {24, 0}, {26, 16}, {28, 54}, {4, 0}, {35, 18}}}},
    {38, 64, false, {{{5, 0}, {17, 0}, {20, 0}, {22, 0}, {25, 0}, {27, 34}, {29, 0}, {34, 32}, {36, 0}}}},
    {40, 64, false, {{{5, 0}, {17, 0}, {20, 0}, {22, 0}, {25, 0}, {27, 34}, {29, 0}, {34, 32}, {36, 0}}}},
    {41, 96, false, {{{6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {37, 0}}}},
    {42, 47, true, {{{7, 51}, {7, 51}, {7, 51}, {23, 51}, {7, 51}, {7, 51}, {30, 53}, {7, 16}, {30, 53}}}},
    {45, 80, false, {{{8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {38, 0}}}},
    {46, 47, true, {{{9, 48}, {18, 48}, {18, 48}, {18, 51}, {18, 48}, {18, 48}, {31, 64}, {18, 16}, {31, 53}}}},
    {48, 69, false, {{{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {39, 0}}}},
    {49, 48, false, {{{11, 48}, {11, 48}, {11, 48}, {11, 0}, {11, 80}, {11, 80}, {32, 21}, {11, 0}, {32, 21}}}},
    {50, 37, false, {{{12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {40, 0}}}},
    {51, 84, false, {{{13, 27}, {13, 27}, {13, 27}, {13, 42}, {13, 119}, {13, 119}, {33, 128}, {13, 0}, {33, 128}}}},
    {56, 56, false, {{{14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}}}},
    {75, 64, false, {{{15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}}}},
}};

// The drum sounds live as long as the program; cache entries refer to them.
struct CWaveRow {
    std::string name;
    int loopMode = 0;
    int loopStart = 0;
    // Loading does not write this or loopValue3, so the preset tones get the defaults, 0 and -1.
    int loopValue2 = 0;
    int loopValue3 = -1;
    std::shared_ptr<const std::vector<double>> samples;
};

// One table for the whole program, made on the first call; each load writes over the rows of the
// one before.
std::array<CWaveRow, SynthesisWaves::Rows.size()>& WaveRows()
{
    static std::array<CWaveRow, SynthesisWaves::Rows.size()> rows;
    return rows;
}

void SetTones(CTones& tones)
{
    const auto& rows = WaveRows();
    for (std::size_t i = 0; i < ToneRows.size(); ++i) {
        const CToneRow& t = ToneRows[i];
        // A tone past the end of the list or with a wave row out of range is passed over and keeps
        // what it had.
        if (i >= tones.size() || t.row < 0 || t.row >= static_cast<int>(rows.size()))
            continue;
        const CWaveRow& row = rows[static_cast<std::size_t>(t.row)];
        CTone& tone = tones[i];
        tone.Id = "presetTone." + std::to_string(i);
        tone.FileName.clear();
        tone.waveName = row.name;
        tone.loopMode = row.loopMode;
        tone.loopStart = row.loopStart;
        tone.loopValue2 = row.loopValue2;
        tone.loopValue3 = row.loopValue3;
        // Pairs of time and level, the times stored in sixteenths: tone 0 has 16 * 240 = 3840 with
        // level 182 / 255, about 0.71, then 16 * 336 = 5376 with level 0. The first and last pairs
        // are the same for each tone.
        tone.envelope = {{{0, 1.0}, {16 * t.c, t.f / 255.0}, {16 * t.d, 0.0}, {0, -1.0}}};
    }
}

void SetKitNotes(CDrumKits& kits, const CTones& tones)
{
    for (const CKitRow& row : KitRows) {
        for (std::size_t k = 0; k < row.kits.size(); ++k) {
            const CKitCell& cell = row.kits[k];
            if (k >= kits.size() || cell.tone < 0 || cell.tone >= static_cast<int>(tones.size()))
                continue;
            CDrumKit& kit = kits[k];
            // The kit's note list starts at FirstNote, so the note number is turned into a
            // position, and one outside the list is skipped.
            const int index = row.note - CDrumKit::FirstNote;
            if (index < 0 || index >= static_cast<int>(kit.notes.size()))
                continue;
            CDrumKit::CNote& note = kit.notes[static_cast<std::size_t>(index)];
            note.note = row.note;
            note.toneGroup = 0;
            note.tone = static_cast<std::uint8_t>(cell.tone);
            // Attenuation counts down from full level: 0 gives 1.0, and 51 gives 204 / 255 = 0.8.
            note.level = (255 - cell.attenuation) / 255.0;
            note.pan = static_cast<std::uint8_t>(row.pan);
            note.choke = row.choke;
            note.gain = 32767.0;
            char name[48];
            std::snprintf(name, sizeof name, "presetVoice.%02d-%02d.%02d", static_cast<int>(k),
                          static_cast<int>(kit.notes.size()), cell.tone);
            note.name = name;
        }
    }
}

} // namespace

int PresetKitNoteTone(int kit, int note)
{
    // Checked first because the kit number indexes a fixed array below. As an example, kit 8 and
    // note 36 give tone 35.
    if (kit < 0 || kit >= CPreset::DrumKitCount)
        return -1;
    for (const CKitRow& row : KitRows)
        if (row.note == note)
            return row.kits[static_cast<std::size_t>(kit)].tone;
    return -1;
}

CPreset::CPreset()
{
    const auto& patternRecords = GetPresetPatternRecords();
    patterns.clear();
    patterns.reserve(patternRecords.size());
    for (const CPresetPatternRecord& record : patternRecords)
        patterns.emplace_back(record);
    arranges.clear();
    for (const CPresetArrangeRecord& record : GetPresetArrangeRecords())
        arranges.emplace_back(record);
    // Whatever followed "Metro" in the record's name gives way to the pattern's own time signature
    // text, so the name agrees with the pattern.
    for (CPattern& pattern : patterns)
        if (pattern.name.starts_with("Metro"))
            pattern.SetName("Metro" + pattern.GetTimeSignatureText());
}

CSynthesisWaveSamples ReadSynthesisWaves(const std::string& path)
{
    // This runs while the window opens: each sound is read through a small
    // buffer and its values are written once, so neither a copy of the whole
    // file nor zeroed memory about to be overwritten costs page faults.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so tellg gives its size. A file that is too short is turned
    // down before any samples are allocated; a longer one is accepted.
    if (!file || file.tellg() < static_cast<std::streamoff>(SynthesisWaves::FileBytes))
        return std::nullopt;

    std::array<char, 16384> chunk;
    std::vector<std::shared_ptr<const std::vector<double>>> rows;
    rows.reserve(SynthesisWaves::Rows.size());
    for (const SynthesisWaves::CRow& table : SynthesisWaves::Rows) {
        auto samples = std::make_shared<std::vector<double>>();
        samples->reserve(table.frames);
        // Each row is found by its own offset, so the rows need not follow one another in the
        // file.
        if (!file.seekg(table.byteOffset))
            return std::nullopt;
        for (std::uint32_t left = table.frames; left > 0;) {
            // A frame is two bytes, so the buffer holds 8192 of them: a row of 20000 frames is
            // read as 8192, 8192 and 3616.
            const std::uint32_t count = std::min<std::uint32_t>(left, chunk.size() / 2);
            // One short read gives up the whole result, so a caller gets every row or none.
            if (!file.read(chunk.data(), static_cast<std::streamsize>(count) * 2))
                return std::nullopt;
            for (std::uint32_t f = 0; f < count; ++f) {
                // Without the cast to unsigned, a low byte of 0x80 or more could be sign-extended
                // and spoil the high byte. The low byte comes first whatever the machine's own
                // order: FF 7F is 32767 and gives 1.0, while 00 80 is -32768 and gives slightly
                // less than -1.0.
                const auto low = static_cast<std::uint8_t>(chunk[2 * f]);
                const auto high = static_cast<std::uint8_t>(chunk[2 * f + 1]);
                const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
                samples->push_back(value / 32767.0);
            }
            left -= count;
        }
        rows.push_back(std::move(samples));
    }
    return rows;
}

bool LoadSynthesisWaves(CPreset& preset, const std::string& path)
{
    return LoadSynthesisWaves(preset, ReadSynthesisWaves(path));
}

// Samples that are present must hold one list for each row of SynthesisWaves::Rows, with at least
// that row's number of frames, as ReadSynthesisWaves delivers them; neither is checked here. They
// are taken by value, so silence can be filled in without touching the caller's.
bool LoadSynthesisWaves(CPreset& preset, CSynthesisWaveSamples samples)
{
    preset.tones.assign(CPreset::ToneCount, CTone());
    preset.drumKits.clear();
    for (int i = 0; i < CPreset::DrumKitCount; ++i) {
        CDrumKit kit;
        // This is the address of the list, not of a tone, so it stays good when the list is
        // refilled, but only as long as the preset itself stays in place.
        kit.presetTones = &preset.tones;
        kit.songTones = nullptr;
        preset.drumKits.push_back(std::move(kit));
    }
    // Without the file the kits and tones are still the device's, only silent:
    // kit memory is counted and kits are edited and written as usual.
    const bool read = samples.has_value();
    if (!read) {
        samples.emplace();
        for (const SynthesisWaves::CRow& table : SynthesisWaves::Rows)
            samples->push_back(std::make_shared<const std::vector<double>>(table.frames, 0.0));
    }

    // A second pass, because each note keeps a pointer to its kit: taken while the kits were still
    // being added, it could be left behind if the list moved them as it grew.
    for (std::size_t k = 0; k < preset.drumKits.size(); ++k) {
        CDrumKit& kit = preset.drumKits[k];
        kit.name = KitNames[k];
        kit.notes.assign(CDrumKit::NoteCount, CDrumKit::CNote());
        for (CDrumKit::CNote& note : kit.notes)
            note.kit = &kit;
    }

    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    auto& rows = WaveRows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const SynthesisWaves::CRow& table = SynthesisWaves::Rows[r];
        CWaveRow& row = rows[r];
        row.name = std::string("presetWave.") + table.name;
        row.loopMode = table.loopMode;
        row.loopStart = table.loopStart;
        row.samples = (*samples)[r];
        // A second load replaces the sounds instead of hiding them behind the first.
        cache.Remove(row.name);
        const auto entry = cache.AddNew();
        // The owning pointer is passed along with the raw data, since the next load replaces
        // row.samples and would free the old sounds if nothing else held them.
        entry->Assign(row.samples->data(), table.frames,
                      SL::CSampleAttribute(SL::CBitDepth::FLOAT64,
                                                                       SynthesisWaves::SampleRate, 1,
                                                                       static_cast<int>(table.frames), 1),
                      row.name, row.samples);
    }

    SetTones(preset.tones);
    SetKitNotes(preset.drumKits, preset.tones);
    return read;
}
