#pragma once

#include "Editor/domain/ZTCollection.h"

#include <string>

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

// Builds the preset tones and kits and puts the drum sounds of the wave data
// file into the buffered-wave cache. False when the file cannot be read whole;
// the tones and kits are then built all the same, with silent sounds of the
// same lengths.
bool LoadSynthesisWaves(CPreset& preset, const std::string& path);
