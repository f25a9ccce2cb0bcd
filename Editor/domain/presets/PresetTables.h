#pragma once

#include "Editor/domain/song/Pattern.h"

#include <cstdint>
#include <vector>

// The built-in pattern and arrangement tables, in preset-number order.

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

// 327 patterns: 49 styles of six parts (0..293), 32 metronome patterns, one
// for each time-signature code (294..325), and "BREAK" (326).
const std::vector<CPresetPatternRecord>& GetPresetPatternRecords();
// 50 arrangements: one per style, then "Metro4/4".
const std::vector<CPresetArrangeRecord>& GetPresetArrangeRecords();

constexpr int PresetStyleCount = 49;
constexpr int PresetPartsPerStyle = 6;
constexpr int PresetFirstMetronome = 294;
constexpr int PresetBreakPattern = 326;
