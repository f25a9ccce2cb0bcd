#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

// Rounding shared by the sound library and the editor domain. Every routine
// rounds half away from zero by the same formula (ceil(x - 0.5) below zero,
// floor(x + 0.5) otherwise), so that a value gives the same integer wherever it
// is written: sample data, file headers, envelope points, loop positions.
//
// The clamping forms never hand a NaN or an infinity to a cast (which would be
// undefined): NaN gives the upper bound, infinities clamp to the nearer bound.

inline double RoundHalfAwayFromZero(double x)
{
    // The same value as the formula above, bit for bit: ceil(x - 0.5) is
    // -floor(-x + 0.5) exactly, and floor of a positive value below 2^52 is
    // its truncation (from there on every double is whole). Written this way
    // it needs no library call and no branch on the sign, which sample data
    // would mispredict half the time.
    double away = std::fabs(x) + 0.5;
    if (away < 4503599627370496.0)
        away = static_cast<double>(static_cast<std::int64_t>(away));
    const std::uint64_t negative = x < 0.0 ? 1u : 0u;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(away) | (negative << 63));
}

namespace SL {

// Clamps a whole-numbered r into the bounds, given in either order; NaN gives
// the larger bound. Bounds must be exact as doubles (any integer type up to 32
// bits is).
template <typename T>
inline T ClampToInteger(double r, T lo, T hi)
{
    if (hi < lo)
        std::swap(lo, hi);
    if (r < static_cast<double>(lo))
        return lo;
    if (!(r <= static_cast<double>(hi)))
        return hi;
    return static_cast<T>(r);
}

// Rounds v half away from zero, then clamps as ClampToInteger.
template <typename T>
inline T RoundToInteger(double v, T a, T b)
{
    return ClampToInteger<T>(RoundHalfAwayFromZero(v), a, b);
}

inline std::uint32_t RoundToUInt32(double x)
{
    return RoundToInteger<std::uint32_t>(x, 0u, 4294967295u);
}

} // namespace SL

inline int RoundAndClamp(double x, int lo, int hi)
{
    return SL::RoundToInteger<int>(x, lo, hi);
}

// The symmetric ranges leave out the lowest value of the type on purpose: a
// value and its negation always both fit.
inline std::int32_t RoundToInt32(double x)
{
    return SL::RoundToInteger<std::int32_t>(x, -2147483647, 2147483647);
}

inline std::int16_t RoundToInt16(double x)
{
    return SL::RoundToInteger<std::int16_t>(x, -32767, 32767);
}
