/*
 * Works out in measures what a drag given in pixels would do, and how far a step has been played.
 * The functions keep no state and change nothing; a result of kind kNone means that the drag has
 * no effect.
 */
#include "Editor/shell/controls/ArrangeDragTarget.h"

#include "Editor/domain/model/ValueHelpers.h"

namespace ArrangeDrag {

CPending ResizeTarget(std::int32_t dragRight, std::int32_t cellWidth, std::int32_t start, std::int32_t measures) {
    CPending pending;
    pending.sourceStart = start;
    if (cellWidth <= 0) {
        return pending;
    }
    // With 20 pixels a measure, a step of 2 measures at 4 and its edge at 147, the edge snaps to
    // 140, which is measure 7; the change is 7 - 2 - 4 = 1.
    const std::int64_t end = SnapToMultiple(dragRight, cellWidth) / cellWidth;
    const std::int64_t delta = end - measures - start;
    if (delta != 0) {
        pending.kind = CPending::kResize;
        pending.measure = start;
        pending.value = static_cast<std::int32_t>(delta);
    }
    return pending;
}

CPending MoveTarget(std::int32_t pointX, std::int32_t cellWidth, std::int32_t start, std::int32_t measures,
                    const CArrange& arrange) {
    CPending pending;
    pending.sourceStart = start;
    if (cellWidth <= 0) {
        return pending;
    }
    const std::int32_t total = arrange.GetTotalMeasuresExcept(-1);
    std::int32_t x = pointX / cellWidth;
    // If no step is found at the pointer's measure, the next measure is tried, once.
    if (!arrange.HasStepAt(x)) {
        ++x;
    }
    if (x == start || static_cast<std::int64_t>(x) == std::int64_t{start} + measures || !arrange.HasStepAt(x)) {
        // Short of the end this is a drop without effect; from the end on, the step is appended at
        // the total.
        if (x < total) {
            return pending;
        }
        pending.kind = CPending::kMove;
        pending.measure = total;
        pending.value = measures;
        return pending;
    }
    pending.kind = CPending::kMove;
    pending.measure = x;
    pending.value = measures;
    return pending;
}

std::optional<double> PlayFraction(std::uint32_t offset, std::int32_t patternMeasures, std::int32_t stepMeasures,
                                   std::int32_t measureTicks) {
    if (patternMeasures <= 0 || stepMeasures <= 0 || measureTicks <= 0) {
        return std::nullopt;
    }
    // The pattern's length cancels out: 192 ticks into 4 measures of 96 ticks give 0.5.
    const double p = patternMeasures;
    return (double(offset) * p / double(stepMeasures)) / (double(measureTicks) * p);
}

bool NameValueDiffers(std::string_view valueText, std::string_view arrangeName, int width) {
    return PadBufferString(valueText, width) != PadBufferString(arrangeName, width);
}

}  // namespace ArrangeDrag
