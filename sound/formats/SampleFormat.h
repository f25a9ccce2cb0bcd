#pragma once

#include "foundation/gt/Point.h"

#include <complex>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace SL {

// (kind << 16) | bits per stored sample; bit 31 marks the one unsigned format.
// Kinds: 1 integer PCM, 2 IEEE float, 4 complex, 8 two-dimensional point.
using SampleFormatCode = std::uint32_t;

inline constexpr SampleFormatCode NONE = 0;
inline constexpr SampleFormatCode INTEGER8S = 0x00010008;
inline constexpr SampleFormatCode INTEGER8 = 0x80010008;
inline constexpr SampleFormatCode INTEGER16 = 0x00010010;
inline constexpr SampleFormatCode INTEGER24 = 0x00010018;
inline constexpr SampleFormatCode INTEGER32 = 0x00010020;
inline constexpr SampleFormatCode FLOAT32 = 0x00020020;
inline constexpr SampleFormatCode FLOAT64 = 0x00020040;
inline constexpr SampleFormatCode COMPLEX32 = 0x00040040;
inline constexpr SampleFormatCode COMPLEX64 = 0x00040080;
inline constexpr SampleFormatCode POINT64 = 0x00080080;

// The ten codes in their canonical order; every per-format family and every
// switch over codes follows it.
inline constexpr SampleFormatCode kSampleFormatCodes[] = {
    INTEGER8S, INTEGER8, INTEGER16, INTEGER24, INTEGER32,
    FLOAT32, FLOAT64, COMPLEX32, COMPLEX64, POINT64,
};

// Calls M(code) for each of the ten codes, in the canonical order: for lists
// of declarations that must name every format.
#define SL_FOR_EACH_SAMPLE_FORMAT(M) \
    M(INTEGER8S) M(INTEGER8) M(INTEGER16) M(INTEGER24) M(INTEGER32) \
    M(FLOAT32) M(FLOAT64) M(COMPLEX32) M(COMPLEX64) M(POINT64)

enum class ESampleKind { Integer, Real, Complex, Point };

// Bytes one sample takes in interleaved data; 0 for NONE.
constexpr int BytesPerSample(SampleFormatCode code)
{
    return static_cast<int>((code >> 3) & 0x1FFF);
}

template <SampleFormatCode Code>
struct CSampleFormatTraits;

namespace Detail {

template <typename T, T Zero, T Maximum>
struct CIntegerTraits
{
    using Element = T;
    static constexpr ESampleKind kind = ESampleKind::Integer;
    static constexpr T zero = Zero;
    static constexpr T maximum = Maximum;
    // Conversions never produce anything below this, so a value and its
    // mirror about zero always both fit.
    static constexpr T floor = static_cast<T>(2 * Zero - Maximum);
};

template <typename T, ESampleKind Kind>
struct CNonIntegerTraits
{
    using Element = T;
    static constexpr ESampleKind kind = Kind;
};

} // namespace Detail

template <> struct CSampleFormatTraits<INTEGER8S> : Detail::CIntegerTraits<std::int8_t, 0, 127> {};
template <> struct CSampleFormatTraits<INTEGER8> : Detail::CIntegerTraits<std::uint8_t, 128, 255> {};
template <> struct CSampleFormatTraits<INTEGER16> : Detail::CIntegerTraits<std::int16_t, 0, 32767> {};
// 24-bit samples live in 32-bit elements; only the full scale differs.
template <> struct CSampleFormatTraits<INTEGER24> : Detail::CIntegerTraits<std::int32_t, 0, 8388607> {};
template <> struct CSampleFormatTraits<INTEGER32> : Detail::CIntegerTraits<std::int32_t, 0, 2147483647> {};
template <> struct CSampleFormatTraits<FLOAT32> : Detail::CNonIntegerTraits<float, ESampleKind::Real> {};
template <> struct CSampleFormatTraits<FLOAT64> : Detail::CNonIntegerTraits<double, ESampleKind::Real> {};
template <>
struct CSampleFormatTraits<COMPLEX32> : Detail::CNonIntegerTraits<std::complex<float>, ESampleKind::Complex> {};
template <>
struct CSampleFormatTraits<COMPLEX64> : Detail::CNonIntegerTraits<std::complex<double>, ESampleKind::Complex> {};
template <>
struct CSampleFormatTraits<POINT64> : Detail::CNonIntegerTraits<GT::CPointT<double>, ESampleKind::Point> {};

// The element type a channel of the format stores.
template <SampleFormatCode Code>
using SampleElement = typename CSampleFormatTraits<Code>::Element;

template <SampleFormatCode Code>
using SampleFormatConstant = std::integral_constant<SampleFormatCode, Code>;

// Calls f with SampleFormatConstant<Code> for the matching one of the ten
// codes and returns its result; any other code (NONE included) gives a
// value-initialised result, so a dispatch answering a pointer answers empty.
template <typename F>
auto DispatchSampleFormat(SampleFormatCode code, F&& f) -> decltype(f(SampleFormatConstant<INTEGER8S>{}))
{
    using Result = decltype(f(SampleFormatConstant<INTEGER8S>{}));
    switch (code) {
    case INTEGER8S: return f(SampleFormatConstant<INTEGER8S>{});
    case INTEGER8: return f(SampleFormatConstant<INTEGER8>{});
    case INTEGER16: return f(SampleFormatConstant<INTEGER16>{});
    case INTEGER24: return f(SampleFormatConstant<INTEGER24>{});
    case INTEGER32: return f(SampleFormatConstant<INTEGER32>{});
    case FLOAT32: return f(SampleFormatConstant<FLOAT32>{});
    case FLOAT64: return f(SampleFormatConstant<FLOAT64>{});
    case COMPLEX32: return f(SampleFormatConstant<COMPLEX32>{});
    case COMPLEX64: return f(SampleFormatConstant<COMPLEX64>{});
    case POINT64: return f(SampleFormatConstant<POINT64>{});
    default: break;
    }
    if constexpr (std::is_void_v<Result>)
        return;
    else
        return Result{};
}

} // namespace SL
