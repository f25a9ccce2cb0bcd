#pragma once

namespace GT {

// Bounds are taken as given: a low above high yields low for values below it, else high.
template <typename T>
constexpr T Clamp(T value, T low, T high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Clamps into the range spanned by a and b, whichever order they come in.
template <typename T>
constexpr T ClampBetween(T value, T a, T b)
{
    return b < a ? Clamp(value, b, a) : Clamp(value, a, b);
}

} // namespace GT
