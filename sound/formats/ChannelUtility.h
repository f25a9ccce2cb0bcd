#pragma once

#include "sound/formats/Channel.h"
#include "sound/formats/LocationRange.h"
#include "sound/formats/SampleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace SL {

// Analyses the samples of one channel. Positions are element indexes from 0,
// not frames: the channel's start plays no part. Answers that fall outside
// the channel are given as computed, saturated to the 32-bit range.
class IChannelUtility
{
public:
    virtual ~IChannelUtility() = default;
    // Stores the largest magnitude, scaled to the format's full scale, as
    // the channel's peak level; 0 for no samples.
    virtual void UpdatePeakLevel() = 0;
    // The first index of the largest magnitude within range (cut to the
    // channel); range.start when nothing of it lies in the channel.
    virtual std::int32_t GetPeakPosition(const CLocationRange& range) const = 0;
    // Walks from position by step (0 walks up, by 1) to the next sign change
    // and answers the side of smaller magnitude (the later one on a tie); the
    // first position outside the channel when the walk leaves it.
    virtual std::int32_t FindZeroCrossing(std::int32_t position, std::int32_t step) const = 0;
    // Walks by step until a position is the largest magnitude of its own
    // window of width (at least half-width 1).
    virtual std::int32_t FindLocalPeak(std::int32_t position, std::int32_t step, std::int32_t width) const = 0;
    // The nearer of the crossings found around position, upward on a tie.
    virtual std::int32_t FindNearestZeroCrossing(std::int32_t position) const = 0;
    virtual std::int32_t FindNearestPeak(std::int32_t position, std::int32_t width) const = 0;
};

namespace Detail {

// How one format measures a sample: magnitude orders samples, sign decides
// crossings, peak is what the peak level stores.
template <SampleFormatCode Code, ESampleKind Kind = CSampleFormatTraits<Code>::kind>
struct CSampleMeasure;

template <SampleFormatCode Code>
struct CSampleMeasure<Code, ESampleKind::Integer>
{
    using Traits = CSampleFormatTraits<Code>;
    using Element = typename Traits::Element;

    // Exact: the most negative value has the magnitude 2^(bits - 1).
    static double Magnitude(Element x) { return std::fabs(static_cast<double>(x) - Traits::zero); }
    static int Sign(Element x) { return x < Traits::zero ? -1 : (x > Traits::zero ? 1 : 0); }
    static double Peak(Element x)
    {
        return Magnitude(x) / (static_cast<double>(Traits::maximum) - static_cast<double>(Traits::zero));
    }
};

template <SampleFormatCode Code>
struct CSampleMeasure<Code, ESampleKind::Real>
{
    using Element = SampleElement<Code>;

    static double Magnitude(Element x) { return std::fabs(static_cast<double>(x)); }
    static int Sign(Element x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }
    static double Peak(Element x) { return Magnitude(x); }
};

// Complex numbers and points: magnitude is the squared modulus, sign the sign
// of the phase angle (0 at the origin), peak the modulus.
template <SampleFormatCode Code>
struct CSampleMeasure<Code, ESampleKind::Complex>
{
    using Element = SampleElement<Code>;
    using Part = typename Element::value_type;

    static double Magnitude(const Element& x)
    {
        const double re = x.real();
        const double im = x.imag();
        return re * re + im * im;
    }
    static int Sign(const Element& x) { return PhaseSign<Part>(x.real(), x.imag()); }
    static double Peak(const Element& x) { return std::hypot(static_cast<double>(x.real()), static_cast<double>(x.imag())); }

    template <class P>
    static int PhaseSign(P re, P im)
    {
        if (re == 0 && im == 0)
            return 0;
        const P phase = std::atan2(im, re);
        return phase < 0 ? -1 : (phase > 0 ? 1 : 0);
    }
};

template <SampleFormatCode Code>
struct CSampleMeasure<Code, ESampleKind::Point>
{
    using Element = SampleElement<Code>;

    static double Magnitude(const Element& p) { return p.x * p.x + p.y * p.y; }
    static int Sign(const Element& p) { return CSampleMeasure<COMPLEX64>::PhaseSign<double>(p.x, p.y); }
    static double Peak(const Element& p) { return std::hypot(p.x, p.y); }
};

inline std::int32_t Saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace Detail

// The utility of one code over one channel it does not own.
template <SampleFormatCode Code>
class CChannelUtility : public IChannelUtility
{
    using Measure = Detail::CSampleMeasure<Code>;

public:
    explicit CChannelUtility(CChannel<Code>& channel) : m_channel(&channel) {}

    void UpdatePeakLevel() override
    {
        const std::int64_t n = Count();
        double peak = 0.0;
        if (n > 0)
            peak = LargestPeak(n);
        m_channel->SetPeakLevel(peak);
    }

    std::int32_t GetPeakPosition(const CLocationRange& range) const override
    {
        const CLocationRange r = IntersectRange(range, {0, static_cast<std::int32_t>(Count())});
        if (r.start == r.end)
            return range.start;
        if (r.start > r.end)
            return r.start;
        return static_cast<std::int32_t>(FirstLargest(r.start, r.end));
    }

    std::int32_t FindZeroCrossing(std::int32_t position, std::int32_t step) const override
    {
        // A step of 0 would stay on its position for ever: it walks up.
        const std::int64_t s = step == 0 ? 1 : step;
        const std::int64_t n = Count();
        std::int64_t p = static_cast<std::int64_t>(position) + s;
        if (p < 0 || p >= n)
            return Detail::Saturate(p);
        int previous = Measure::Sign(Sample(p));
        p += s;
        for (; p >= 0 && p < n; p += s) {
            const int current = Measure::Sign(Sample(p));
            if ((previous < 0 && current >= 0) || (previous > 0 && current <= 0))
                return static_cast<std::int32_t>(Measure::Magnitude(Sample(p)) > Measure::Magnitude(Sample(p - s)) ? p - s : p);
            previous = current;
        }
        return Detail::Saturate(p);
    }

    std::int32_t FindLocalPeak(std::int32_t position, std::int32_t step, std::int32_t width) const override
    {
        const bool down = step == -1;
        const std::int64_t n = Count();
        std::int64_t p = static_cast<std::int64_t>(position) + (down ? -1 : 1);
        if (p < 0 || p >= n)
            return Detail::Saturate(p);
        const std::int64_t d = std::max<std::int64_t>(width / 2, 1);
        while (p > 0 && p < n - 1) {
            const std::int64_t from = std::max<std::int64_t>(p - d, 0);
            const std::int64_t to = std::min<std::int64_t>(p + d, n - 1);
            double largest = 0.0;
            std::int64_t first = from;
            std::int64_t last = to;
            bool found = false;
            for (std::int64_t i = from; i <= to; ++i) {
                const double magnitude = Measure::Magnitude(Sample(i));
                if (magnitude > largest) {
                    largest = magnitude;
                    first = last = i;
                    found = true;
                } else if (found && magnitude == largest) {
                    last = i;
                }
            }
            if (down) {
                if (last == p)
                    break;
                if (p <= first)
                    p = first - d - 1;
                else if (last < p)
                    p = last;
                else
                    p = d < last - first ? first : last - d - 1;
            } else {
                if (first == p)
                    break;
                if (last <= p)
                    p = last + d + 1;
                else if (first >= p)
                    p = first;
                else
                    p = d < last - first ? last : first + d + 1;
            }
        }
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, 0, std::max<std::int64_t>(n - 1, 0)));
    }

    std::int32_t FindNearestZeroCrossing(std::int32_t position) const override
    {
        const std::int64_t p = position;
        const std::int64_t below = FindZeroCrossing(Detail::Saturate(p + 2), -1);
        const std::int64_t above = FindZeroCrossing(Detail::Saturate(p - 2), +1);
        return static_cast<std::int32_t>(p - below < above - p ? below : above);
    }

    std::int32_t FindNearestPeak(std::int32_t position, std::int32_t width) const override
    {
        const std::int64_t p = position;
        const std::int64_t below = FindLocalPeak(Detail::Saturate(p + 2), -1, width);
        const std::int64_t above = FindLocalPeak(Detail::Saturate(p - 2), +1, width);
        return static_cast<std::int32_t>(p - below < above - p ? below : above);
    }

private:
    std::int64_t Count() const { return static_cast<std::int64_t>(m_channel->GetSize()); }
    const SampleElement<Code>& Sample(std::int64_t index) const { return m_channel->GetData()[index]; }

    // Peak of the sample of largest magnitude among the first n (n > 0). This
    // runs over every sample of an imported tone, so where the peak depends on
    // the magnitude alone the walk keeps no index and its lanes are
    // independent, which lets it vectorise; the answers are those of
    // FirstLargest.
    double LargestPeak(std::int64_t n) const
    {
        using Traits = CSampleFormatTraits<Code>;
        using Element = SampleElement<Code>;
        const Element* samples = m_channel->GetData();
        if constexpr (Traits::kind == ESampleKind::Integer) {
            // The largest magnitude lies at the lowest or the highest sample;
            // it is exact in 64 bits and, once, in double.
            Element lowest[kLanes];
            Element highest[kLanes];
            std::fill_n(lowest, kLanes, samples[0]);
            std::fill_n(highest, kLanes, samples[0]);
            std::int64_t i = 0;
            for (; i + kLanes <= n; i += kLanes) {
#pragma GCC unroll 16
                for (int k = 0; k < kLanes; ++k) {
                    const Element x = samples[i + k];
                    lowest[k] = x < lowest[k] ? x : lowest[k];
                    highest[k] = x > highest[k] ? x : highest[k];
                }
            }
            for (; i < n; ++i) {
                lowest[0] = std::min(lowest[0], samples[i]);
                highest[0] = std::max(highest[0], samples[i]);
            }
            const Element low = *std::min_element(lowest, lowest + kLanes);
            const Element high = *std::max_element(highest, highest + kLanes);
            const std::int64_t zero = Traits::zero;
            const std::int64_t magnitude = std::max<std::int64_t>(high - zero, zero - low);
            return static_cast<double>(magnitude)
                / (static_cast<double>(Traits::maximum) - static_cast<double>(Traits::zero));
        } else if constexpr (Traits::kind == ESampleKind::Real) {
            // The peak is the magnitude itself. A NaN never counts as larger;
            // when nothing beats 0 the first sample's own peak is the answer.
            double largest[kLanes] = {};
            std::int64_t i = 0;
            for (; i + kLanes <= n; i += kLanes) {
#pragma GCC unroll 16
                for (int k = 0; k < kLanes; ++k) {
                    const double magnitude = Measure::Magnitude(samples[i + k]);
                    largest[k] = magnitude > largest[k] ? magnitude : largest[k];
                }
            }
            for (; i < n; ++i) {
                const double magnitude = Measure::Magnitude(samples[i]);
                largest[0] = magnitude > largest[0] ? magnitude : largest[0];
            }
            const double peak = *std::max_element(largest, largest + kLanes);
            return peak > 0.0 ? peak : Measure::Peak(samples[0]);
        } else {
            return Measure::Peak(samples[FirstLargest(0, n)]);
        }
    }

    static constexpr int kLanes = 16;

    // The first index of [from, to) whose magnitude beats all before it,
    // starting from 0; from itself when all are 0.
    std::int64_t FirstLargest(std::int64_t from, std::int64_t to) const
    {
        // One look-up of the samples for the whole walk: the buffer accessor
        // is virtual, and this pass runs over every sample of an imported tone.
        const SampleElement<Code>* samples = m_channel->GetData();
        double largest = 0.0;
        std::int64_t at = from;
        for (std::int64_t i = from; i < to; ++i) {
            const double magnitude = Measure::Magnitude(samples[i]);
            if (magnitude > largest) {
                largest = magnitude;
                at = i;
            }
        }
        return at;
    }

    CChannel<Code>* m_channel;
};

// Made once per format in the library, like the channels themselves.
#define SL_CHANNEL_UTILITY_CLASS(prefix, Code) prefix template class CChannelUtility<Code>;
#define SL_EXTERN_CHANNEL_UTILITY_CLASS(Code) SL_CHANNEL_UTILITY_CLASS(extern, Code)
SL_FOR_EACH_SAMPLE_FORMAT(SL_EXTERN_CHANNEL_UTILITY_CLASS)
#undef SL_EXTERN_CHANNEL_UTILITY_CLASS

} // namespace SL
