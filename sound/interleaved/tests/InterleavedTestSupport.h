/*
 * Shared helpers for the interleaving tests: they step through the sample formats at compile time,
 * build probe values for each, and compare or print the results. ForEachCode hands a test one
 * format as a type, ProbeSamples turns that into values, and SameSample decides equality while
 * SampleText and HexBytes make failures readable.
 */
#pragma once

#include "sound/formats/SampleFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace SLTest {

using SL::SampleFormatCode;

// Returns string literals, so the pointer stays valid; a code outside the ten gives "?" rather
// than null.
inline const char* CodeName(SampleFormatCode code)
{
    switch (code) {
    case SL::INTEGER8S: return "INTEGER8S";
    case SL::INTEGER8: return "INTEGER8";
    case SL::INTEGER16: return "INTEGER16";
    case SL::INTEGER24: return "INTEGER24";
    case SL::INTEGER32: return "INTEGER32";
    case SL::FLOAT32: return "FLOAT32";
    case SL::FLOAT64: return "FLOAT64";
    case SL::COMPLEX32: return "COMPLEX32";
    case SL::COMPLEX64: return "COMPLEX64";
    case SL::POINT64: return "POINT64";
    default: return "?";
    }
}

// Calls f(SampleFormatConstant<Code>{}) for each of the ten codes in order.
template <class F>
void ForEachCode(F&& f)
{
    // The code travels in the argument's type, so a callback can recover it as a constant with
    // decltype(code)::value. The comma fold makes the calls from left to right, in array order.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(SL::SampleFormatConstant<SL::kSampleFormatCodes[I]>{}), ...);
    }(std::make_index_sequence<std::size(SL::kSampleFormatCodes)>{});
}

// Lets SampleText tell std::complex, read through real() and imag(), from a two-part type with x
// and y members.
template <class T>
struct IsComplex : std::false_type
{
};
template <class T>
struct IsComplex<std::complex<T>> : std::true_type
{
};

// The scalar type of each part of a two-part sample.
template <class T>
struct PartOf
{
    using Type = double;
};
// std::complex names its own part type; another two-part sample type falls back to double above.
template <class T>
struct PartOf<std::complex<T>>
{
    using Type = T;
};

// Scalars that probe every rule: ends of the integer ranges (the lowest value
// below the symmetric floor included), halves, NaN, infinities, values beyond
// the float range, a denormal.
template <class T>
std::vector<T> ProbeScalars()
{
    if constexpr (std::is_integral_v<T>) {
        // Some entries coincide for narrow types, such as 0 and the minimum of an unsigned type;
        // the repeats do no harm.
        std::vector<T> values{std::numeric_limits<T>::min(), static_cast<T>(std::numeric_limits<T>::min() + 1),
                              T(0), T(1), T(2), T(64), T(127), std::numeric_limits<T>::max(),
                              static_cast<T>(std::numeric_limits<T>::max() - 1)};
        if constexpr (std::is_signed_v<T>)
            values.push_back(T(-1));
        // 129 and 16384 do not fit in a signed byte, so they wait for wider types.
        if constexpr (sizeof(T) >= 2) {
            values.push_back(T(129));
            values.push_back(T(16384));
        }
        if constexpr (sizeof(T) == 4) {
            // A 24-bit sample's ends sit inside the 32-bit element.
            for (std::int32_t v : {-8388608, -8388607, 8388607, 8388608, 66052})
                values.push_back(static_cast<T>(v));
        }
        return values;
    } else {
        const T inf = std::numeric_limits<T>::infinity();
        std::vector<T> values{T(0), -T(0), T(1), T(-1), T(0.5), T(-0.5), T(0.25), T(2), T(-2),
                              std::numeric_limits<T>::quiet_NaN(), inf, -inf,
                              std::numeric_limits<T>::denorm_min(), T(1.0 / 3.0)};
        // 1e39 is above the float maximum of about 3.4e38, so these values exist only for double.
        if constexpr (sizeof(T) == 8) {
            values.push_back(1e39);
            values.push_back(-1e39);
            values.push_back(1e300);
        }
        return values;
    }
}

// Probe samples of a format's element type, plus seeded random ones.
template <SampleFormatCode Code>
std::vector<SL::SampleElement<Code>> ProbeSamples(std::size_t randomCount = 40)
{
    using T = SL::SampleElement<Code>;
    // Seeding with the format code repeats the same samples on each run, so a failure can be
    // reproduced.
    std::mt19937 random(Code);
    std::vector<T> samples;
    if constexpr (std::is_arithmetic_v<T>) {
        samples = ProbeScalars<T>();
        // Must come before the general integer case: the element is 32 bits wide, and its full
        // range would rarely hit values that fit in 24 bits.
        if constexpr (Code == SL::INTEGER24) {
            std::uniform_int_distribution<std::int32_t> spread(-8388608, 8388607);
            for (std::size_t i = 0; i < randomCount; ++i)
                samples.push_back(spread(random));
        } else if constexpr (std::is_integral_v<T>) {
            // Drawn as long long because the standard distribution does not support 8-bit types;
            // the cast back is exact, since the bounds are those of T.
            std::uniform_int_distribution<long long> spread(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            for (std::size_t i = 0; i < randomCount; ++i)
                samples.push_back(static_cast<T>(spread(random)));
        } else {
            // Reaches past -1 and 1, so some samples lie beyond full scale and exercise the
            // limits.
            std::uniform_real_distribution<double> spread(-1.2, 1.2);
            for (std::size_t i = 0; i < randomCount; ++i)
                samples.push_back(static_cast<T>(spread(random)));
        }
    } else {
        using Part = typename PartOf<T>::Type;
        const auto parts = ProbeScalars<Part>();
        // Pairs each scalar with one from elsewhere in the list, wrapping at the end: the first
        // takes index 3, giving (0, -1).
        for (std::size_t i = 0; i < parts.size(); ++i)
            samples.push_back(T(parts[i], parts[(i * 7 + 3) % parts.size()]));
    }
    return samples;
}

// Exact sameness, bit for bit for floating-point parts (NaN equals NaN, -0 is
// not +0). Elements of the 24-bit format compare as numbers.
template <class T>
bool SameSample(const T& a, const T& b)
{
    // The memcmp branch covers the whole object, so T must have no padding bytes.
    if constexpr (std::is_integral_v<T>)
        return a == b;
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
std::string SampleText(const T& value)
{
    if constexpr (std::is_integral_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        // 17 significant digits identify a double exactly, and the longest such text, about 24
        // characters, fits in 40.
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
        return text;
    } else if constexpr (IsComplex<T>::value) {
        return "(" + SampleText(value.real()) + ", " + SampleText(value.imag()) + ")";
    } else {
        return "(" + SampleText(value.x) + ", " + SampleText(value.y) + ")";
    }
}

inline std::string HexBytes(const unsigned char* bytes, std::size_t count)
{
    std::string text;
    // Room for a space, two hex digits and the terminator.
    char part[4];
    for (std::size_t i = 0; i < count; ++i) {
        // Only the first byte goes without a leading space, giving text such as "01 80"; a count
        // of zero gives an empty string.
        std::snprintf(part, sizeof part, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += part;
    }
    return text;
}

inline std::string HexBytes(const std::vector<unsigned char>& bytes)
{
    return HexBytes(bytes.data(), bytes.size());
}

} // namespace SLTest
