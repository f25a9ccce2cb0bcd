#pragma once

// The synthesizer's inner loops, shared by the voice (reading its runs with
// the envelope) and the generator (mixing them into the block). Everything
// here is inline, so that each of the generator's two copies of the voice
// loop (the build's vector width and AVX2) holds a whole voice's block
// without a call: with blocks of 16 frames the calls, and the setting up
// they repeat, cost as much as the arithmetic.
//
// Two or four values at once; each lane computes exactly what the scalar
// expression would, so every copy gives the same values to the bit.

#include "audio/SynthesizeGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace SynthKernels {

// Copies a run of a sound: what Get gives without envelope.
[[gnu::always_inline]] inline void CopyRun(double* out, const CWaveInputSampleIterator::CRun& run)
{
    if (run.from == nullptr) {
        std::fill_n(out, run.count, 0.0);
    } else if (run.step > 0) {
        for (std::int32_t s = 0; s < run.count; ++s)
            out[s] = run.from[s];
    } else {
        for (std::int32_t s = 0; s < run.count; ++s)
            out[s] = run.from[-s];
    }
}

using CPair = double __attribute__((vector_size(16)));
using CQuad = double __attribute__((vector_size(32)));

// What a run of silence reads.
constexpr double kSilence = 0.0;

// The sample times the envelope value on a straight line from a to b, as the
// decorator's Get computes it, for the frames at x, x + 1, ...; x is whole,
// so x + s is what the cursor's steps of 1 give.
template <int kStep>
[[gnu::always_inline]] inline double ShapeRunBody(double* out, const double* from, std::int32_t count, double x,
                                                  const SL::CEnvelopePoint& a, const SL::CEnvelopePoint& b)
{
    const double span = b.x - a.x;
    double value = 1.0;
    std::int32_t s = 0;
    {
        const CQuad ax = {a.x, a.x, a.x, a.x};
        const CQuad bx = {b.x, b.x, b.x, b.x};
        const CQuad ay = {a.y, a.y, a.y, a.y};
        const CQuad by = {b.y, b.y, b.y, b.y};
        const CQuad spans = {span, span, span, span};
        // Four whole frames at a time are only read from a whole x below
        // 2^52: stepping `at` by 4 gives x + s exactly.
        const CQuad fours = {4.0, 4.0, 4.0, 4.0};
        CQuad at = {x, x + 1.0, x + 2.0, x + 3.0};
        for (; s + 3 < count; s += 4, at += fours) {
            const CQuad values = ((at - ax) * by + (bx - at) * ay) / spans;
            CQuad samples;
            if constexpr (kStep == 1)
                std::memcpy(&samples, from + s, sizeof samples);
            else
                samples = CQuad{from[kStep * s], from[kStep * (s + 1)], from[kStep * (s + 2)], from[kStep * (s + 3)]};
            const CQuad shaped = samples * values;
            std::memcpy(out + s, &shaped, sizeof shaped);
            value = values[3];
        }
    }
    const CPair ax = {a.x, a.x};
    const CPair bx = {b.x, b.x};
    const CPair ay = {a.y, a.y};
    const CPair by = {b.y, b.y};
    const CPair spans = {span, span};
    for (; s + 1 < count; s += 2) {
        const CPair at = {x + s, x + (s + 1)};
        const CPair values = ((at - ax) * by + (bx - at) * ay) / spans;
        out[s] = from[kStep * s] * values[0];
        out[s + 1] = from[kStep * (s + 1)] * values[1];
        value = values[1];
    }
    if (s < count) {
        const double at = x + s;
        value = ((at - a.x) * b.y + (b.x - at) * a.y) / span;
        out[s] = from[kStep * s] * value;
    }
    return value;
}

// Vectors go in and out by reference: passed by value, a 32-byte vector
// would take a different calling convention in the two copies of a loop.
template <class V>
[[gnu::always_inline]] inline const V& Load(const double* from, V& v)
{
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void Store(double* to, const V& v)
{
    std::memcpy(to, &v, sizeof v);
}

// The four values from f on of a run whose values are kStep apart.
template <int kStep>
[[gnu::always_inline]] inline const CQuad& LoadFour(const double* values, std::int32_t f, CQuad& x)
{
    if constexpr (kStep == 1)
        std::memcpy(&x, values + f, sizeof x);
    else
        x = CQuad{values[kStep * f], values[kStep * (f + 1)], values[kStep * (f + 2)], values[kStep * (f + 3)]};
    return x;
}

// `values` are `step` apart (0: one value for all).
struct CRunMix
{
    double* block;
    const double* values;
    std::ptrdiff_t step;
    const double* fades;
    const double* master;
    double gain;
    double level;
    CPair channelGains;
    std::int32_t frames;
};

// The kernels copy the run's description into locals: the stores into the
// block could otherwise alias it and force a reload per value. The step is
// the template's kStep. kSteady: every master level of the run is the first
// (the level rests at its target), so it stays in a register.
template <bool kFirst, bool kFading, int kStep, bool kSteady>
[[gnu::always_inline]] inline void MixMono(const CRunMix& run)
{
    const auto [block, values, step, fades, master, gain, level, gains, frames] = run;
    const CQuad steady = {master[0], master[0], master[0], master[0]};
    std::int32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        CQuad t;
        CQuad x = LoadFour<kStep>(values, f, t);
        x = x * gain;
        if constexpr (kFading)
            x = x * Load(fades + f, t);
        if constexpr (kSteady)
            x = x * steady * level;
        else
            x = x * Load(master + f, t) * level;
        if constexpr (!kFirst)
            x = Load(block + f, t) + x;
        Store(block + f, x);
    }
    for (; f < frames; ++f) {
        double x = values[kStep * f] * gain;
        if constexpr (kFading)
            x = x * fades[f];
        x = x * (kSteady ? steady[0] : master[f]) * level;
        block[f] = kFirst ? x : block[f] + x;
    }
}

// Two frames of one value each, spread over two channels by their gains.
template <bool kFirst, bool kFading, bool kSteady>
[[gnu::always_inline]] inline void MixStereoPair(const CRunMix& run, const CQuad& held, const CQuad& gains2,
                                                 const CQuad& steady, std::int32_t f)
{
    const auto [block, values, step, fades, master, gain, level, gains, frames] = run;
    CQuad t;
    CQuad x = held * gains2;
    x = x * gain;
    if constexpr (kFading)
        x = x * Load(fades + 2 * f, t);
    if constexpr (kSteady)
        x = x * steady * level;
    else
        x = x * CQuad{master[f], master[f], master[f + 1], master[f + 1]} * level;
    double* out = block + 2 * f;
    if constexpr (!kFirst)
        x = Load(out, t) + x;
    Store(out, x);
}

template <bool kFirst, bool kFading, int kStep, bool kSteady>
[[gnu::always_inline]] inline void MixStereo(const CRunMix& run)
{
    using CQuadIndex = std::int64_t __attribute__((vector_size(32)));
    const auto [block, values, step, fades, master, gain, level, gains, frames] = run;
    const CQuad gains2 = {gains[0], gains[1], gains[0], gains[1]};
    const CQuad steady = {master[0], master[0], master[0], master[0]};
    std::int32_t f = 0;
    // Four frames read at once, each value doubled for the two channels.
    for (; f + 4 <= frames; f += 4) {
        CQuad held;
        LoadFour<kStep>(values, f, held);
        MixStereoPair<kFirst, kFading, kSteady>(run, __builtin_shuffle(held, CQuadIndex{0, 0, 1, 1}), gains2,
                                                steady, f);
        MixStereoPair<kFirst, kFading, kSteady>(run, __builtin_shuffle(held, CQuadIndex{2, 2, 3, 3}), gains2,
                                                steady, f + 2);
    }
    for (; f + 2 <= frames; f += 2) {
        const double held0 = values[kStep * f];
        const double held1 = values[kStep * (f + 1)];
        MixStereoPair<kFirst, kFading, kSteady>(run, CQuad{held0, held0, held1, held1}, gains2, steady, f);
    }
    for (; f < frames; ++f) {
        const double held = values[kStep * f];
        CPair x = CPair{held, held} * gains;
        CPair t;
        x = x * gain;
        if constexpr (kFading)
            x = x * Load(fades + 2 * f, t);
        x = x * (kSteady ? steady[0] : master[f]) * level;
        double* out = block + 2 * f;
        if constexpr (!kFirst)
            x = Load(out, t) + x;
        Store(out, x);
    }
}

template <int kStep, bool kFirst, bool kFading, bool kSteady>
[[gnu::always_inline]] inline void MixShape(const CRunMix& m, std::int32_t channels)
{
    if (channels == 1)
        MixMono<kFirst, kFading, kStep, kSteady>(m);
    else
        MixStereo<kFirst, kFading, kStep, kSteady>(m);
}

template <int kStep>
[[gnu::always_inline]] inline void MixStep(const CRunMix& m, std::int32_t channels, bool first, bool fading,
                                           bool steady)
{
    switch ((first ? 4 : 0) + (fading ? 2 : 0) + (steady ? 1 : 0)) {
    case 0: MixShape<kStep, false, false, false>(m, channels); break;
    case 1: MixShape<kStep, false, false, true>(m, channels); break;
    case 2: MixShape<kStep, false, true, false>(m, channels); break;
    case 3: MixShape<kStep, false, true, true>(m, channels); break;
    case 4: MixShape<kStep, true, false, false>(m, channels); break;
    case 5: MixShape<kStep, true, false, true>(m, channels); break;
    case 6: MixShape<kStep, true, true, false>(m, channels); break;
    default: MixShape<kStep, true, true, true>(m, channels); break;
    }
}

[[gnu::always_inline]] inline void MixAnyRun(const CRunMix& m, std::int32_t channels, bool first, bool fading,
                                             bool steady)
{
    if (m.step == 1)
        MixStep<1>(m, channels, first, fading, steady);
    else if (m.step == -1)
        MixStep<-1>(m, channels, first, fading, steady);
    else
        MixStep<0>(m, channels, first, fading, steady);
}

} // namespace SynthKernels

// The next `count` values of a voice that reads in runs, with its envelope.
template <bool kWide>
[[gnu::always_inline]] inline void CSynthesizeGenerator::CVoice::ReadRunsWith(double* out, std::int32_t count)
{
    CDecorator& decorator = *m_decorator;
    if (!decorator.IsEnabled()) {
        for (std::int32_t f = 0; f < count;) {
            const CWaveInputSampleIterator::CRun run = m_wave->TakeRun(count - f);
            SynthKernels::CopyRun(out + f, run);
            f += run.count;
        }
        return;
    }
    const SL::CEnvelopePoint* first = &m_envelope[0];
    const SL::CEnvelopePoint* last = first + (m_envelope.size() - 1);
    SL::CEnvelopeSegment segment = decorator.GetCursor().GetSegment();
    double x = decorator.GetCursor().GetX();
    double value = 1.0;
    for (std::int32_t f = 0; f < count;) {
        const CWaveInputSampleIterator::CRun run = m_wave->TakeRun(count - f);
        for (std::int32_t done = 0; done < run.count;) {
            // The cursor keeps its segment for this frame and every following
            // one before b. Whole frames below 2^52 add up exactly however
            // they are grouped; any other position goes one step at a time.
            const bool whole = x == std::trunc(x) && std::fabs(x) < 4503599627370496.0;
            std::int32_t length = whole ? run.count - done : 1;
            if (segment.a != last) {
                const double room = std::ceil(segment.b->x - x);
                if (room < length)
                    length = room < 1.0 ? 1 : static_cast<std::int32_t>(room);
            }
            double* values = out + f + done;
            const double* from = run.from ? run.from + std::ptrdiff_t{run.step} * done : nullptr;
            if (segment.b == first || segment.a == last) {
                // Before the first point and from the last one on the curve holds.
                value = segment.b == first ? first->y : last->y;
                for (std::int32_t s = 0; s < length; ++s)
                    values[s] = (from ? from[std::ptrdiff_t{run.step} * s] : 0.0) * value;
            } else if (from == nullptr) {
                value = SynthKernels::ShapeRunBody<0>(values, &SynthKernels::kSilence, length, x, *segment.a, *segment.b);
            } else if (run.step > 0) {
                value = SynthKernels::ShapeRunBody<1>(values, from, length, x, *segment.a, *segment.b);
            } else {
                value = SynthKernels::ShapeRunBody<-1>(values, from, length, x, *segment.a, *segment.b);
            }
            done += length;
            x = whole ? x + length : x + 1.0;
            while (segment.a != last && x >= segment.b->x) {
                segment.a = segment.b;
                if (segment.b != last)
                    ++segment.b;
            }
        }
        f += run.count;
    }
    decorator.MoveCursor(x, segment, value);
}