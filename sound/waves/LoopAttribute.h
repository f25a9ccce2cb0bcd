#pragma once

#include <cstdint>

#include "foundation/gt/Point.h"
#include "sound/waves/LoopMode.h"

namespace SL {

// The values of a wave's loop. Positions are frame numbers held as doubles so
// that fractional loop ends read from a file survive until they are rounded.
//
// Setters elsewhere store raw values; Normalize makes the record consistent
// again and IsValid tells whether it is.
struct ALoop
{
    double StartFrame = 0.0;
    // Somewhere between StartFrame and LoopStartFrame.
    double JumpFrame = 0.0;
    double LoopStartFrame = 0.0;
    double LoopEndFrame = 0.0;
    // A free position that no rule binds.
    double CurrentFrame = 0.0;
    // x is a length inside the loop, y a non-negative factor. PointB is served
    // first when the loop is too short for both.
    GT::CPointT<double> PointA{0.0, 0.5};
    GT::CPointT<double> PointB{0.0, 0.5};
    CLoopMode LoopMode;
    double LoopParameter = 0.0;

    // Index 0..4: start, jump, loop start, loop end, current. Other indices
    // set nothing and read 0.
    void SetValue(std::int32_t index, double value);
    double GetValue(std::int32_t index) const;

    // Start <= jump <= loop start <= loop end, both point lengths fit into the
    // loop and both factors are non-negative. Any NaN there fails.
    bool IsValid() const;

    // Orders the loop ends, pulls start and jump in front of the loop, and
    // shrinks the points into it. A record without NaNs is valid afterwards.
    void Normalize();

    void swap(ALoop& other) noexcept;

    // Doubles compare exactly, so a NaN makes records unequal.
    friend bool operator==(const ALoop& a, const ALoop& b);
};

} // namespace SL
