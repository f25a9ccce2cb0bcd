#pragma once

#include "Editor/domain/song/Pattern.h"

#include <cstdint>
#include <vector>

// The records the built-in patterns and arrangements are written in; the
// entities are built from them (presets/PresetTables.h holds the tables).

struct CPresetPatternRecord {
    char name[12]; // the first 8 characters are the name
    int timeSignature;
    int length; // measures
    std::vector<CPattern::CNote> notes; // ended by an end record
};

struct CPresetStepRecord {
    std::uint16_t start;
    std::uint16_t tempo;
    std::uint8_t pad;
    std::uint8_t bank;
    std::uint16_t pattern;

    bool IsEndRecord() const { return start == 0xFFFF || tempo == 0xFFFF || pattern == 0xFFFF; }
};

struct CPresetArrangeRecord {
    char name[12]; // the first 8 characters are the name
    std::uint8_t kitGroup;
    std::uint8_t kitNumber;
    std::vector<CPresetStepRecord> steps; // ended by an end record
};
