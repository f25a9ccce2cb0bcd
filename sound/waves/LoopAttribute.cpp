/*
 * Keeps a record of loop positions consistent. SetValue and GetValue reach five of its doubles by
 * number through Slot and check nothing, so the positions may stand in any order until Normalize
 * sorts and clamps them.
 */
#include "sound/waves/LoopAttribute.h"

#include <utility>

namespace SL {

namespace {

double* Slot(ALoop& loop, std::int32_t index)
{
    switch (index) {
    case 0: return &loop.StartFrame;
    case 1: return &loop.JumpFrame;
    case 2: return &loop.LoopStartFrame;
    case 3: return &loop.LoopEndFrame;
    case 4: return &loop.CurrentFrame;
    default: return nullptr;
    }
}

// Written with plain comparisons so that a NaN passes through unchanged
// instead of being decided by argument order.
double ClampInto(double value, double lo, double hi)
{
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

} // namespace

void ALoop::SetValue(std::int32_t index, double value)
{
    if (double* slot = Slot(*this, index))
        *slot = value;
}

double ALoop::GetValue(std::int32_t index) const
{
    // Slot takes a mutable record; here the result is only read, through a const pointer.
    const double* slot = Slot(const_cast<ALoop&>(*this), index);
    return slot != nullptr ? *slot : 0.0;
}

bool ALoop::IsValid() const
{
    return StartFrame <= JumpFrame && JumpFrame <= LoopStartFrame && LoopStartFrame <= LoopEndFrame
        && PointA.x >= 0.0 && PointB.x >= 0.0
        && LoopEndFrame - LoopStartFrame >= PointB.x + PointA.x
        && PointA.y >= 0.0 && PointB.y >= 0.0;
}

void ALoop::Normalize()
{
    double lo = LoopStartFrame;
    double hi = LoopEndFrame;
    if (hi < lo)
        std::swap(lo, hi);
    // StartFrame is lowered first, because the clamp of JumpFrame needs its lower bound at or
    // below lo.
    if (lo < StartFrame)
        StartFrame = lo;
    JumpFrame = ClampInto(JumpFrame, StartFrame, lo);
    LoopStartFrame = lo;
    LoopEndFrame = hi;
    const double length = hi - lo;
    // PointB takes its share first and PointA gets what is left: in a loop of length 20, x values
    // of 15 for PointB and 10 for PointA become 15 and 5.
    PointB.x = ClampInto(PointB.x, 0.0, length);
    PointA.x = ClampInto(PointA.x, 0.0, length - PointB.x);
    if (PointA.y < 0.0)
        PointA.y = 0.0;
    if (PointB.y < 0.0)
        PointB.y = 0.0;
}

void ALoop::swap(ALoop& other) noexcept
{
    std::swap(*this, other);
}

bool operator==(const ALoop& a, const ALoop& b)
{
    return a.StartFrame == b.StartFrame && a.JumpFrame == b.JumpFrame && a.LoopStartFrame == b.LoopStartFrame
        && a.LoopEndFrame == b.LoopEndFrame && a.CurrentFrame == b.CurrentFrame && a.PointA == b.PointA
        && a.PointB == b.PointB && a.LoopMode.GetValue() == b.LoopMode.GetValue()
        && a.LoopParameter == b.LoopParameter;
}

} // namespace SL
