#pragma once

#include "Editor/domain/song/ZTCollection.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The device's built-in patterns, arrangements, kits and tones (bank "P",
// tone group 0). Patterns and arrangements exist from construction; tones and
// kits come with LoadSynthesisWaves.
class CPreset : public CZTCollection {
public:
    static constexpr int PatternCount = 327;
    static constexpr int ArrangeCount = 50;
    static constexpr int ToneCount = 41;
    static constexpr int DrumKitCount = 9;

    CPreset();
    // Kits point into the tone list: a copy would point into the original's.
    CPreset(const CPreset&) = delete;
    CPreset& operator=(const CPreset&) = delete;

    std::string GetName() const override { return "PRESET"; }
};

// The preset tone that preset kit `kit` gives `note`, -1 where it gives none.
// Known without the wave data file.
int PresetKitNoteTone(int kit, int note);

// The drum sounds of the wave data file, one sample list per wave row; none
// when the file cannot be read whole. Reading them touches nothing else, so any
// thread may: the program reads them while its window opens.
using CSynthesisWaveSamples = std::optional<std::vector<std::shared_ptr<const std::vector<double>>>>;
CSynthesisWaveSamples ReadSynthesisWaves(const std::string& path);

// Builds the preset tones and kits and puts the drum sounds of the wave data
// file into the buffered-wave cache. False when the file cannot be read whole;
// the tones and kits are then built all the same, with silent sounds of the
// same lengths.
bool LoadSynthesisWaves(CPreset& preset, const std::string& path);
// The same with the sounds read before (ReadSynthesisWaves).
bool LoadSynthesisWaves(CPreset& preset, CSynthesisWaveSamples samples);
