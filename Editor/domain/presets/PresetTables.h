#pragma once

#include "Editor/domain/song/PresetRecords.h"

#include <vector>

// The built-in pattern and arrangement tables, in preset-number order.

// 327 patterns: 49 styles of six parts (0..293), 32 metronome patterns, one
// for each time-signature code (294..325), and "BREAK" (326).
const std::vector<CPresetPatternRecord>& GetPresetPatternRecords();
// 50 arrangements: one per style, then "Metro4/4".
const std::vector<CPresetArrangeRecord>& GetPresetArrangeRecords();

constexpr int PresetStyleCount = 49;
constexpr int PresetPartsPerStyle = 6;
constexpr int PresetFirstMetronome = 294;
constexpr int PresetBreakPattern = 326;
