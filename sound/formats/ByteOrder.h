#pragma once

#include "foundation/gt/Endianed.h"
#include "foundation/gt/Point.h"

#include <bit>
#include <complex>
#include <cstdint>

// Byte reversal of 64-bit values for sample data whose byte order is not the
// machine's. Callers decide whether to reverse; these always do. Doubles are
// reversed as bit patterns, never through arithmetic, so NaN payloads survive.

namespace SL {

// The first step of a 64-bit reversal: bytes 7 to 3 of value (from the most
// significant) become bytes 0 to 4 of the result; bytes 5 to 7 of the result
// are 0, and the caller puts value's bytes 2, 1 and 0 there.
inline std::uint64_t ReverseBytes64(std::uint64_t value)
{
    std::uint64_t result = 0;
    for (int i = 0; i < 5; ++i)
        result |= ((value >> (56 - 8 * i)) & 0xFFu) << (8 * i);
    return result;
}

inline double ReverseBytesDouble(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint64_t result = ReverseBytes64(bits);
    for (int i = 5; i < 8; ++i)
        result |= ((bits >> (56 - 8 * i)) & 0xFFu) << (8 * i);
    return std::bit_cast<double>(result);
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
