#pragma once

// How the development test songs are filled: the built-in self tests offer
// them as songs of the device, and the device generator writes them as song
// folders for tests and for trying the editor without the device.

#include "Editor/domain/song/Arrange.h"

#include <array>

class CPreset;
class CSong;

// The pattern editor's twelve rows and the drum notes they play.
inline constexpr std::array<int, 12> TestRowNotes{36, 38, 42, 46, 49, 51, 50, 48, 45, 41, 31, 56};

// A step of song patterns unless the bank says otherwise.
CArrange::CMap MakeTestStep(int start, int measures, int pattern, int tempo = 1200, int bank = 1);

// Patterns "Patt.001" .., arrangements "Arrange1" .., kits "SongKit1" .. with
// 65 blank note records each.
void NameTestSong(CSong& song);

// Every pattern one measure with two notes; every arrangement a step of 998
// measures and a step of one.
void FillTestSong1(CSong& song);
// Every pattern eight measures of rising velocities on one row.
void FillTestSong2(CSong& song);
// Pattern 0: 4,999 notes on consecutive ticks over 100 measures.
void FillTestSong3(CSong& song);
// Every time signature, notes at every spacing, a long first pattern filling
// the song to 4,895 note records, and an arrangement of changing tempos.
void FillTickSong(CSong& song);
// Preset patterns 100 to 199, arrangements 10 to 14 and (with the waves
// loaded) kits 4 to 8.
void FillClonePresetSong(CSong& song, const CPreset& preset);
