#pragma once

#include "foundation/gt/Endianed.h"
#include "foundation/gt/Point.h"

#include <complex>
#include <cstdint>

// Byte reversal of 64-bit values for sample data whose byte order is not the
// machine's. Callers decide whether to reverse; these always do. Doubles are
// reversed as bit patterns, never through arithmetic, so NaN payloads survive.

namespace SL {

inline std::uint64_t ReverseBytes64(std::uint64_t value)
{
    return GT::CEndianness::Reversed(value);
}

inline double ReverseBytesDouble(double value)
{
    return GT::CEndianness::Reversed(value);
}

// Both halves of a two-double sample, each reversed, their order kept.
inline std::complex<double> ReverseBytesDoublePair(const std::complex<double>& value)
{
    return {ReverseBytesDouble(value.real()), ReverseBytesDouble(value.imag())};
}

inline GT::CPointT<double> ReverseBytesDoublePair(const GT::CPointT<double>& value)
{
    return {ReverseBytesDouble(value.x), ReverseBytesDouble(value.y)};
}

} // namespace SL
