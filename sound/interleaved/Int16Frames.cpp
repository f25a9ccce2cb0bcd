#include "sound/interleaved/Int16Frames.h"

#include "sound/formats/VectorUnits.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(SL_AVX2_COPIES)
#include <immintrin.h>
#endif

namespace SL {

namespace {

constexpr std::int16_t kFloor = -32767;
constexpr double kScale = 32767.0;

std::int16_t LoadInt16(const unsigned char* bytes)
{
    std::int16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The frames [from, frames) one sample at a time: the tail of the vector
// loops, or all of it where there are none.
template <class Element, class Convert>
void SplitTail(const unsigned char* bytes, std::size_t from, std::size_t frames, std::int32_t channelCount,
               Element* const* dest, CInt16Extremes* extremes, Convert convert)
{
    const std::size_t stride = static_cast<std::size_t>(channelCount) * 2;
    for (std::int32_t c = 0; c < channelCount; ++c) {
        CInt16Extremes& e = extremes[c];
        const unsigned char* at = bytes + from * stride + static_cast<std::size_t>(c) * 2;
        for (std::size_t f = from; f < frames; ++f, at += stride) {
            std::int16_t x = LoadInt16(at);
            x = convert(x, dest[c] + f);
            e.low = std::min(e.low, x);
            e.high = std::max(e.high, x);
        }
    }
}

void StartExtremes(const unsigned char* bytes, std::int32_t channelCount, CInt16Extremes* extremes, bool clamp)
{
    for (std::int32_t c = 0; c < channelCount; ++c) {
        std::int16_t first = LoadInt16(bytes + 2 * c);
        if (clamp)
            first = std::max(first, kFloor);
        extremes[c] = {first, first};
    }
}

#if defined(__SSE2__)

// Eight frames of the columns: one register of eight samples per channel.
struct CEightFrames
{
    __m128i column[2];
};

CEightFrames LoadEightFrames(const unsigned char* bytes, std::int32_t channelCount)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    if (channelCount == 1)
        return {{a, a}};
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    // Each 32-bit lane holds one frame, left sample low: shifts take the
    // halves apart with their signs, the saturating pack (exact here) joins
    // four frames of a and four of b.
    const __m128i left = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                         _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    const __m128i right = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    return {{left, right}};
}

struct CLaneExtremes
{
    __m128i low[2];
    __m128i high[2];

    void Add(std::int32_t c, __m128i x)
    {
        low[c] = _mm_min_epi16(low[c], x);
        high[c] = _mm_max_epi16(high[c], x);
    }

    void Fold(std::int32_t channelCount, CInt16Extremes* extremes) const
    {
        for (std::int32_t c = 0; c < channelCount; ++c) {
            alignas(16) std::int16_t lows[8];
            alignas(16) std::int16_t highs[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lows), low[c]);
            _mm_store_si128(reinterpret_cast<__m128i*>(highs), high[c]);
            extremes[c].low = std::min(extremes[c].low, *std::min_element(lows, lows + 8));
            extremes[c].high = std::max(extremes[c].high, *std::max_element(highs, highs + 8));
        }
    }
};

CLaneExtremes StartLanes(const CInt16Extremes* extremes, std::int32_t channelCount)
{
    CLaneExtremes lanes;
    for (std::int32_t c = 0; c < 2; ++c) {
        const CInt16Extremes& e = extremes[c < channelCount ? c : 0];
        lanes.low[c] = _mm_set1_epi16(e.low);
        lanes.high[c] = _mm_set1_epi16(e.high);
    }
    return lanes;
}

// x / 32767 for whole x of 16 bits, to the bit, without the slow division:
// x / 32767 = x (2^-15 + 2^-30 + 2^-45 + 2^-60 + 2^-75 + ...). Both products
// below are exact (the factors' bits span 31 and 16 places, x's 16), and the
// one rounding of their sum gives the quotient: what the series leaves out
// is below 2^-22 of an ulp, while a whole x over the odd 32767 lies at least
// 2^-16 of an ulp from any midpoint between doubles.
inline __m128d DivideByScale(__m128d x)
{
    static_assert(kScale == 32767.0);
    const __m128d head = _mm_set1_pd(0x1p-15 + 0x1p-30 + 0x1p-45);
    const __m128d tail = _mm_set1_pd(0x1p-60 + 0x1p-75);
    return _mm_add_pd(_mm_mul_pd(x, head), _mm_mul_pd(x, tail));
}

// The whole groups of eight frames of one or two channels; gives the frames
// done. The pointers and lane extremes are kept in locals: the stores of
// doubles may alias neither, so nothing goes back to memory inside the loop.
template <std::int32_t Channels>
std::size_t SplitToDoubleVectors(const unsigned char* bytes, std::size_t frames, double* const* dest,
                                 CInt16Extremes* extremes)
{
    constexpr std::size_t stride = static_cast<std::size_t>(Channels) * 2;
    const CLaneExtremes start = StartLanes(extremes, Channels);
    double* out[Channels];
    __m128i low[Channels];
    __m128i high[Channels];
    for (std::int32_t c = 0; c < Channels; ++c) {
        out[c] = dest[c];
        low[c] = start.low[c];
        high[c] = start.high[c];
    }
    std::size_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        const CEightFrames eight = LoadEightFrames(bytes + f * stride, Channels);
        // Unrolled, so the lane extremes stay in registers.
        #pragma GCC unroll 2
        for (std::int32_t c = 0; c < Channels; ++c) {
            const __m128i x = eight.column[c];
            low[c] = _mm_min_epi16(low[c], x);
            high[c] = _mm_max_epi16(high[c], x);
            // Sign-extended to 32 bits, then two at a time to double and
            // divided to the bit as the scalar conversion does.
            const __m128i sign = _mm_srai_epi16(x, 15);
            const __m128i low4 = _mm_unpacklo_epi16(x, sign);
            const __m128i high4 = _mm_unpackhi_epi16(x, sign);
            double* to = out[c] + f;
            _mm_storeu_pd(to, DivideByScale(_mm_cvtepi32_pd(low4)));
            _mm_storeu_pd(to + 2, DivideByScale(_mm_cvtepi32_pd(_mm_shuffle_epi32(low4, 0xEE))));
            _mm_storeu_pd(to + 4, DivideByScale(_mm_cvtepi32_pd(high4)));
            _mm_storeu_pd(to + 6, DivideByScale(_mm_cvtepi32_pd(_mm_shuffle_epi32(high4, 0xEE))));
        }
    }
    CLaneExtremes lanes = start;
    for (std::int32_t c = 0; c < Channels; ++c) {
        lanes.low[c] = low[c];
        lanes.high[c] = high[c];
    }
    lanes.Fold(Channels, extremes);
    return f;
}
// The whole groups of eight frames into 16-bit channels; gives the frames
// done.
std::size_t SplitVectors(const unsigned char* bytes, std::size_t frames, std::int32_t channelCount,
                         std::int16_t* const* dest, CInt16Extremes* extremes)
{
    const std::size_t stride = static_cast<std::size_t>(channelCount) * 2;
    const __m128i floor = _mm_set1_epi16(kFloor);
    CLaneExtremes lanes = StartLanes(extremes, channelCount);
    std::size_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        const CEightFrames eight = LoadEightFrames(bytes + f * stride, channelCount);
        for (std::int32_t c = 0; c < channelCount; ++c) {
            const __m128i x = _mm_max_epi16(eight.column[c], floor);
            lanes.Add(c, x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest[c] + f), x);
        }
    }
    lanes.Fold(channelCount, extremes);
    return f;
}
#endif

#if defined(SL_AVX2_COPIES)

// Folds lanes of lowest and highest values into a channel's extremes.
template <class Lane, std::size_t N>
void FoldLanes(const Lane (&lows)[N], const Lane (&highs)[N], CInt16Extremes& e)
{
    e.low = std::min(e.low, static_cast<std::int16_t>(*std::min_element(lows, lows + N)));
    e.high = std::max(e.high, static_cast<std::int16_t>(*std::max_element(highs, highs + N)));
}

// Sixteen frames of 16-bit samples per channel. Within each 128-bit half the
// pack joins four frames of a and four of b; the permute puts the 64-bit
// groups back in frame order.
template <std::int32_t Channels>
SL_TARGET_AVX2 std::size_t SplitAvx2(const unsigned char* bytes, std::size_t frames, std::int16_t* const* dest,
                                     CInt16Extremes* extremes)
{
    constexpr std::size_t stride = static_cast<std::size_t>(Channels) * 2;
    const __m256i floor = _mm256_set1_epi16(kFloor);
    std::int16_t* out[Channels];
    __m256i low[Channels];
    __m256i high[Channels];
    for (std::int32_t c = 0; c < Channels; ++c) {
        out[c] = dest[c];
        low[c] = _mm256_set1_epi16(extremes[c].low);
        high[c] = _mm256_set1_epi16(extremes[c].high);
    }
    std::size_t f = 0;
    for (; f + 16 <= frames; f += 16) {
        const unsigned char* at = bytes + f * stride;
        __m256i column[Channels];
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        if constexpr (Channels == 1) {
            column[0] = a;
        } else {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
            const __m256i left = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16),
                                                    _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
            const __m256i right = _mm256_packs_epi32(_mm256_srai_epi32(a, 16), _mm256_srai_epi32(b, 16));
            column[0] = _mm256_permute4x64_epi64(left, 0xD8);
            column[1] = _mm256_permute4x64_epi64(right, 0xD8);
        }
        // Unrolled, so the lane extremes stay in registers.
        #pragma GCC unroll 2
        for (std::int32_t c = 0; c < Channels; ++c) {
            const __m256i x = _mm256_max_epi16(column[c], floor);
            low[c] = _mm256_min_epi16(low[c], x);
            high[c] = _mm256_max_epi16(high[c], x);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[c] + f), x);
        }
    }
    std::int16_t lows[Channels][16];
    std::int16_t highs[Channels][16];
    for (std::int32_t c = 0; c < Channels; ++c) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lows[c]), low[c]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(highs[c]), high[c]);
    }
    // Clean upper halves before any code of the plain instruction set runs:
    // left dirty, they slow down the caller's vector code (a library's too).
    _mm256_zeroupper();
    for (std::int32_t c = 0; c < Channels; ++c)
        FoldLanes(lows[c], highs[c], extremes[c]);
    return f;
}

// Four values over 32767, to the bit, as DivideByScale does two.
SL_TARGET_AVX2 inline __m256d DivideByScaleAvx2(__m256d x)
{
    const __m256d head = _mm256_set1_pd(0x1p-15 + 0x1p-30 + 0x1p-45);
    const __m256d tail = _mm256_set1_pd(0x1p-60 + 0x1p-75);
    return _mm256_add_pd(_mm256_mul_pd(x, head), _mm256_mul_pd(x, tail));
}

// Eight frames per channel as sign-extended 32-bit lanes in frame order,
// four at a time to double.
template <std::int32_t Channels>
SL_TARGET_AVX2 std::size_t SplitToDoubleAvx2(const unsigned char* bytes, std::size_t frames, double* const* dest,
                                             CInt16Extremes* extremes)
{
    constexpr std::size_t stride = static_cast<std::size_t>(Channels) * 2;
    double* out[Channels];
    __m256i low[Channels];
    __m256i high[Channels];
    for (std::int32_t c = 0; c < Channels; ++c) {
        out[c] = dest[c];
        low[c] = _mm256_set1_epi32(extremes[c].low);
        high[c] = _mm256_set1_epi32(extremes[c].high);
    }
    std::size_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        const unsigned char* at = bytes + f * stride;
        __m256i column[Channels];
        if constexpr (Channels == 1) {
            column[0] = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
        } else {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            column[0] = _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16);
            column[1] = _mm256_srai_epi32(a, 16);
        }
        // Unrolled, so the lane extremes stay in registers.
        #pragma GCC unroll 2
        for (std::int32_t c = 0; c < Channels; ++c) {
            const __m256i x = column[c];
            low[c] = _mm256_min_epi32(low[c], x);
            high[c] = _mm256_max_epi32(high[c], x);
            double* to = out[c] + f;
            _mm256_storeu_pd(to, DivideByScaleAvx2(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x))));
            _mm256_storeu_pd(to + 4, DivideByScaleAvx2(_mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1))));
        }
    }
    std::int32_t lows[Channels][8];
    std::int32_t highs[Channels][8];
    for (std::int32_t c = 0; c < Channels; ++c) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lows[c]), low[c]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(highs[c]), high[c]);
    }
    _mm256_zeroupper();
    for (std::int32_t c = 0; c < Channels; ++c)
        FoldLanes(lows[c], highs[c], extremes[c]);
    return f;
}
#endif

// The path asked for, or the next narrower one the processor has.
CInt16SplitPath Resolve(CInt16SplitPath path)
{
    if (path == CInt16SplitPath::Best || (path == CInt16SplitPath::Avx2 && !ProcessorHasAvx2()))
        path = ProcessorHasAvx2() ? CInt16SplitPath::Avx2 : CInt16SplitPath::Sse2;
#if !defined(__SSE2__)
    if (path == CInt16SplitPath::Sse2)
        path = CInt16SplitPath::Plain;
#endif
    return path;
}

} // namespace

CInt16SplitPath BestInt16SplitPath()
{
    return Resolve(CInt16SplitPath::Best);
}

void SplitInt16Frames(const unsigned char* bytes, std::size_t frames, std::int32_t channelCount,
                      std::int16_t* const* dest, CInt16Extremes* extremes, CInt16SplitPath path)
{
    if (frames == 0)
        return;
    StartExtremes(bytes, channelCount, extremes, true);
    std::size_t f = 0;
    switch (Resolve(path)) {
#if defined(SL_AVX2_COPIES)
    case CInt16SplitPath::Avx2:
        f = channelCount == 1 ? SplitAvx2<1>(bytes, frames, dest, extremes)
                              : SplitAvx2<2>(bytes, frames, dest, extremes);
        break;
#endif
#if defined(__SSE2__)
    case CInt16SplitPath::Sse2:
        f = SplitVectors(bytes, frames, channelCount, dest, extremes);
        break;
#endif
    default:
        break;
    }
    SplitTail(bytes, f, frames, channelCount, dest, extremes, [](std::int16_t x, std::int16_t* out) {
        x = std::max(x, kFloor);
        *out = x;
        return x;
    });
}

void SplitInt16FramesToDouble(const unsigned char* bytes, std::size_t frames, std::int32_t channelCount,
                              double* const* dest, CInt16Extremes* extremes, CInt16SplitPath path)
{
    if (frames == 0)
        return;
    StartExtremes(bytes, channelCount, extremes, false);
    std::size_t f = 0;
    switch (Resolve(path)) {
#if defined(SL_AVX2_COPIES)
    case CInt16SplitPath::Avx2:
        f = channelCount == 1 ? SplitToDoubleAvx2<1>(bytes, frames, dest, extremes)
                              : SplitToDoubleAvx2<2>(bytes, frames, dest, extremes);
        break;
#endif
#if defined(__SSE2__)
    case CInt16SplitPath::Sse2:
        f = channelCount == 1 ? SplitToDoubleVectors<1>(bytes, frames, dest, extremes)
                              : SplitToDoubleVectors<2>(bytes, frames, dest, extremes);
        break;
#endif
    default:
        break;
    }
    SplitTail(bytes, f, frames, channelCount, dest, extremes, [](std::int16_t x, double* out) {
        *out = static_cast<double>(x) / kScale;
        return x;
    });
}

} // namespace SL
