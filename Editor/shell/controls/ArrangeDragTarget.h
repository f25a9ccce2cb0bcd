#pragma once

// What a drag in the arrange editor would do: the change of a step's measure
// count while its right edge is dragged, the measure a step moved with the
// pointer would go to, and how far the playing step has been played.

#include "Editor/domain/song/Arrange.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ArrangeDrag {

struct CPending {
    enum EKind : std::int32_t { kNone = 0, kResize = 1, kMove = 2 };
    std::int32_t kind = kNone;
    std::int32_t sourceStart = 0;
    // Resize: the step's start; move: the target measure.
    std::int32_t measure = 0;
    // Resize: the change of the measure count; move: the step's measure count.
    std::int32_t value = 0;
    friend bool operator==(const CPending&, const CPending&) = default;
};

// The step of `measures` measures at `start`, its right edge dragged to `dragRight`
// (pixels; `cellWidth` pixels per measure, above 0). The nearest measure edge counts.
CPending ResizeTarget(std::int32_t dragRight, std::int32_t cellWidth, std::int32_t start, std::int32_t measures);

// The step at `start` moved with the pointer at content x `pointX`. Onto its own
// start or its own end nothing happens; past the last step it is appended.
CPending MoveTarget(std::int32_t pointX, std::int32_t cellWidth, std::int32_t start, std::int32_t measures,
                    const CArrange& arrange);

// The part of a step already played, `offset` ticks into it. None when the step
// or its pattern has no measures (a pattern of only a tempo event), or a measure no ticks.
std::optional<double> PlayFraction(std::uint32_t offset, std::int32_t patternMeasures, std::int32_t stepMeasures,
                                   std::int32_t measureTicks);

// Whether the name value's text differs from the arrangement's name. The value
// holds the name as written to it (padded to `width`, blanks from the first NUL
// on), so the arrangement's name is compared in that form: a name read from the
// device with NUL bytes must not count as changed.
bool NameValueDiffers(std::string_view valueText, std::string_view arrangeName, int width);

}  // namespace ArrangeDrag
