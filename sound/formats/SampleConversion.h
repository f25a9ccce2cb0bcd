#pragma once

#include "sound/formats/Rounding.h"
#include "sound/formats/SampleFormat.h"

#include <cfloat>
#include <cstddef>

// Conversion of one sample value between formats. All integer formats share one
// normalised scale (zero level -> 0.0, full scale -> 1.0); real samples are
// values on that scale. Arithmetic is plain double and must stay so (no fused
// multiply-add): files written here must hold the same bytes on every machine.

namespace SL {

// A normalised value as an integer sample: (maximum - zero) * x + zero,
// rounded half away from zero, clamped to [2 * zero - maximum, maximum].
// NaN gives maximum.
template <typename T>
inline T ScaleToInteger(double x, T zero, T maximum)
{
    const double range = static_cast<double>(maximum) - static_cast<double>(zero);
    const double v = range * x + static_cast<double>(zero);
    const double floorValue = 2.0 * static_cast<double>(zero) - static_cast<double>(maximum);
    return RoundToInteger<T>(v, static_cast<T>(floorValue), maximum);
}

template <typename T>
inline T ScaleToInteger(float x, T zero, T maximum)
{
    return ScaleToInteger<T>(static_cast<double>(x), zero, maximum);
}

// Double to float; with clamp, values beyond the float range and NaN become
// the largest finite float of their side (NaN the positive one).
inline float NarrowToFloat(double x, bool clamp)
{
    if (clamp) {
        if (x < -static_cast<double>(FLT_MAX))
            return -FLT_MAX;
        if (!(x <= static_cast<double>(FLT_MAX)))
            return FLT_MAX;
    }
    return static_cast<float>(x);
}

// Rounds a plain (not normalised) value into a signed byte, [-127, 127].
inline std::int8_t RoundClampToInt8(double v)
{
    return RoundToInteger<std::int8_t>(v, -127, 127);
}

template <SampleFormatCode Code>
inline double NormalizeSample(SampleElement<Code> x)
{
    using Traits = CSampleFormatTraits<Code>;
    return (static_cast<double>(x) - static_cast<double>(Traits::zero))
        / (static_cast<double>(Traits::maximum) - static_cast<double>(Traits::zero));
}

// One sample of format From as a sample of format To. Pairs of different kinds
// (integer and real on one side, complex, point on the others) give the
// target's zero: 0 also for INTEGER8, not its centre 128.
template <SampleFormatCode From, SampleFormatCode To>
inline SampleElement<To> ConvertSample(SampleElement<From> x)
{
    using FromTraits = CSampleFormatTraits<From>;
    using ToTraits = CSampleFormatTraits<To>;
    using Target = SampleElement<To>;
    constexpr ESampleKind fromKind = FromTraits::kind;
    constexpr ESampleKind toKind = ToTraits::kind;
    constexpr bool fromScalar = fromKind == ESampleKind::Integer || fromKind == ESampleKind::Real;
    constexpr bool toScalar = toKind == ESampleKind::Integer || toKind == ESampleKind::Real;

    if constexpr (fromScalar && toScalar) {
        double n;
        if constexpr (fromKind == ESampleKind::Integer)
            n = NormalizeSample<From>(x);
        else
            n = static_cast<double>(x);

        if constexpr (toKind == ESampleKind::Integer)
            return ScaleToInteger<Target>(n, ToTraits::zero, ToTraits::maximum);
        else if constexpr (From == FLOAT32 && To == FLOAT32)
            return x; // keeps NaN payloads and infinities as they are
        else if constexpr (From == FLOAT64 && To == FLOAT32)
            return NarrowToFloat(n, true);
        else
            return static_cast<Target>(n);
    } else if constexpr (fromKind == ESampleKind::Complex && toKind == ESampleKind::Complex) {
        if constexpr (From == COMPLEX64 && To == COMPLEX32)
            return Target(NarrowToFloat(x.real(), true), NarrowToFloat(x.imag(), true));
        else
            return Target(x.real(), x.imag());
    } else if constexpr (fromKind == ESampleKind::Point && toKind == ESampleKind::Point) {
        return x;
    } else {
        return Target{};
    }
}

// ConvertSample with both formats chosen at run time: the element of format
// from at in, converted, written as the element of format to at out. Every
// pair is made once, in this library. False, writing nothing, when either
// format is outside the ten.
bool ConvertSampleByFormat(SampleFormatCode from, const void* in, SampleFormatCode to, void* out);

// sizeof(SampleElement<code>); 0 for a format outside the ten.
std::size_t SampleElementSize(SampleFormatCode code);

} // namespace SL
