#pragma once

#include <cmath>
#include <cstdint>

// Rounding shared by the sound library and the editor domain. Every routine
// rounds half away from zero by the same formula (ceil(x - 0.5) below zero,
// floor(x + 0.5) otherwise), so that a value gives the same integer wherever it
// is written: file headers, envelope points, loop positions, 16-bit output.
//
// The clamping forms never hand a NaN or an infinity to a cast (which would be
// undefined): NaN gives the upper bound, infinities clamp to the nearer bound.

inline double RoundHalfAwayFromZero(double x)
{
    return x < 0.0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
}

namespace SL {

// Rounds x half away from zero and clamps it to [lo, hi]; NaN gives hi.
// Both bounds must be exactly representable as double (true for every
// integer type up to 32 bits).
template <typename T>
inline T RoundClampTo(double x, T lo, T hi)
{
    const double r = RoundHalfAwayFromZero(x);
    if (std::isnan(r) || r >= static_cast<double>(hi))
        return hi;
    if (r <= static_cast<double>(lo))
        return lo;
    return static_cast<T>(r);
}

inline std::uint32_t RoundToUInt32(double x)
{
    return RoundClampTo<std::uint32_t>(x, 0u, 4294967295u);
}

} // namespace SL

inline int RoundAndClamp(double x, int lo, int hi)
{
    return SL::RoundClampTo<int>(x, lo, hi);
}

// The symmetric ranges leave out the lowest value of the type on purpose: a
// value and its negation always both fit.
inline std::int32_t RoundToInt32(double x)
{
    return SL::RoundClampTo<std::int32_t>(x, -2147483647, 2147483647);
}

inline std::int16_t RoundToInt16(double x)
{
    return SL::RoundClampTo<std::int16_t>(x, -32767, 32767);
}
