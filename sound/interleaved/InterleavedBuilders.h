/*
 * Converts between interleaved sample bytes and collections of typed channels, with the channel
 * format and the buffer format both fixed at compile time. On the way in, the channels are first
 * sized to the frame count, then filled either by a one-pass route for 16-bit mono and stereo or
 * column by column, and each column's peak level is set from the converted samples. On the way
 * out, each channel becomes one column of a new byte vector, with zeros wherever the channel does
 * not cover the requested range. Run-time format codes reach these templates by a dispatch or
 * through a table of type-erased functions.
 */
#pragma once

// The definitions behind Deinterleave.h, Interleave.h and InterleavedPairs.h,
// for the library's own files only: each channel format's file includes this
// and makes the members of its format once (SL_INTERLEAVED_PAIRS_OF).

#include "sound/formats/ChannelUtility.h"
#include "sound/formats/TypedChannelCollection.h"
#include "sound/interleaved/Deinterleave.h"
#include "sound/interleaved/Int16Frames.h"
#include "sound/interleaved/Interleave.h"
#include "sound/interleaved/InterleavedCopy.h"
#include "sound/interleaved/InterleavedPairs.h"
#include "sound/interleaved/InterleavedSize.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace SL {

namespace Detail {

// The peak level of the samples of one channel as they are written, the value
// CChannelUtility<Code>::UpdatePeakLevel finds afterwards. Integer and real
// formats only; the others measure afterwards.
template <SampleFormatCode Code, ESampleKind Kind = CSampleFormatTraits<Code>::kind>
class CRunningPeak;

// Keeps the lowest and highest sample and leaves the distance from the zero level to Peak.
// Unsigned formats need this: the magnitude is measured from Traits::zero, which need not be 0.
template <SampleFormatCode Code>
class CRunningPeak<Code, ESampleKind::Integer>
{
    using Traits = CSampleFormatTraits<Code>;
    using Element = SampleElement<Code>;

public:
    void Add(Element x)
    {
        // Both limits are tested for every sample, not one or the other, because the first sample
        // has to replace both starting values.
        m_low = x < m_low ? x : m_low;
        m_high = x > m_high ? x : m_high;
    }

    // Stands in for adding a whole run of samples whose extremes are already known, since Peak
    // depends on nothing but the two limits.
    void AddExtremes(Element low, Element high)
    {
        Add(low);
        Add(high);
    }

    // Count must be the number of samples the limits cover. The samples pointer is unused here; it
    // is taken so that both specialisations are called the same way.
    double Peak(const Element*, std::size_t count) const
    {
        // With nothing added the limits are still inverted, low at the type's maximum and high at
        // its lowest, and would give a meaningless magnitude.
        if (count == 0)
            return 0.0;
        // The 64-bit zero makes both subtractions below 64-bit, so the distance between two
        // extreme 32-bit values cannot overflow.
        const std::int64_t zero = Traits::zero;
        // The farther of the two limits decides. With a zero of 128 and a maximum of 255, a low of
        // 28 and a high of 200 give max(72, 100) = 100, and the peak is 100 / 127, about 0.787.
        const std::int64_t magnitude = std::max<std::int64_t>(m_high - zero, zero - m_low);
        return static_cast<double>(magnitude)
            / (static_cast<double>(Traits::maximum) - static_cast<double>(Traits::zero));
    }

private:
    // Starting from the opposite ends of the type lets the first sample set both limits without a
    // separate first-time flag.
    Element m_low = std::numeric_limits<Element>::max();
    Element m_high = std::numeric_limits<Element>::lowest();
};

// Keeps just the largest magnitude seen; Peak goes back to the samples when that is still 0, so
// the samples must be finished by then.
template <SampleFormatCode Code>
class CRunningPeak<Code, ESampleKind::Real>
{
    using Element = SampleElement<Code>;

public:
    // A NaN never counts as larger.
    void Add(Element x)
    {
        // The new magnitude stands on the left of the comparison, so a NaN makes it false and the
        // earlier value stays.
        const double magnitude = std::fabs(static_cast<double>(x));
        m_largest = magnitude > m_largest ? magnitude : m_largest;
    }

    // When nothing beats 0 the first sample's own magnitude is the answer.
    double Peak(const Element* samples, std::size_t count) const
    {
        if (count == 0)
            return 0.0;
        // The fallback matters for a NaN: {NaN, 0} gives NaN and {0, NaN} gives 0, while {NaN,
        // 0.5} gives 0.5 because 0.5 beat the starting value.
        return m_largest > 0.0 ? m_largest : std::fabs(static_cast<double>(samples[0]));
    }

private:
    double m_largest = 0.0;
};

// The peak level of n finished samples, as CChannelUtility<Code>::UpdatePeakLevel
// finds it, without making the whole utility for every format pair.
template <SampleFormatCode Code>
double PeakOfSamples(const SampleElement<Code>* samples, std::size_t n)
{
    constexpr ESampleKind kind = CSampleFormatTraits<Code>::kind;
    // CRunningPeak is defined for these two kinds alone, so the choice must be made at compile
    // time; an ordinary if would try to instantiate the undefined class for the rest.
    if constexpr (kind == ESampleKind::Integer || kind == ESampleKind::Real) {
        CRunningPeak<Code> peak;
        for (std::size_t i = 0; i < n; ++i)
            peak.Add(samples[i]);
        return peak.Peak(samples, n);
    } else {
        // The first sample of the largest magnitude.
        using Measure = CSampleMeasure<Code>;
        if (n == 0)
            return 0.0;
        double largest = 0.0;
        // Stays at the first sample when no magnitude beats 0, which makes samples[at] valid for
        // any n above 0.
        std::size_t at = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double magnitude = Measure::Magnitude(samples[i]);
            // The strict comparison keeps the earliest of equal magnitudes and passes over a NaN.
            if (magnitude > largest) {
                largest = magnitude;
                at = i;
            }
        }
        // Magnitude serves to rank the samples; the level returned is what Measure::Peak gives for
        // the winner.
        return Measure::Peak(samples[at]);
    }
}

// CopyColumnFromInterleaved with the column's peak level found on the way;
// the byte order is settled once for the column.
template <SampleFormatCode BufferCode, SampleFormatCode ChannelCode>
double CopyColumnWithPeak(const CInterleavedBuffer<BufferCode>& view, std::int32_t column, std::size_t frames,
                          SampleElement<ChannelCode>* dest)
{
    using Buffer = CInterleavedBuffer<BufferCode>;
    CRunningPeak<ChannelCode> peak;
    // The order arrives as a type, so each call below instantiates a loop with a constant byte
    // order.
    const auto copy = [&](auto order) {
        const GT::CEndianed endianed(decltype(order)::value);
        // One frame in bytes: two channels of 2-byte samples give a stride of 4, which leads from
        // a sample to the same column in the next frame.
        const std::size_t stride = static_cast<std::size_t>(view.GetChannelCount()) * Buffer::kSampleSize;
        const unsigned char* bytes = view.BeginInput({column, column + 1}).GetBytePointer();
        for (std::size_t i = 0; i < frames; ++i, bytes += stride) {
            // The peak is taken from the converted sample, not the stored one, so it describes
            // what the channel holds after any clamping.
            const auto x = ConvertColumnSample<BufferCode, ChannelCode>(Buffer::LoadSample(endianed, bytes));
            peak.Add(x);
            dest[i] = x;
        }
    };
    if (frames > 0) {
        if (view.GetByteOrder() == GT::kBigEndian)
            copy(std::integral_constant<int, GT::kBigEndian>{});
        else if (view.GetByteOrder() == GT::kLittleEndian)
            copy(std::integral_constant<int, GT::kLittleEndian>{});
        else {
            // A byte order that is neither constant goes through the iterator loop, and the peak
            // then needs a second pass over the finished samples.
            CopyColumnFromInterleaved<BufferCode, ChannelCode>(view, column, frames, dest);
            for (std::size_t i = 0; i < frames; ++i)
                peak.Add(dest[i]);
        }
    }
    // Must come after the copy, because the real-format peak may read dest[0].
    return peak.Peak(dest, frames);
}

// 16-bit mono and stereo frames in the machine's order into 16-bit or double
// channels, every column in one pass; false for any other shape.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
bool SplitCommonShape(const unsigned char* bytes, std::size_t frames, int byteOrder, std::int32_t channelCount,
                      CTypedChannelCollection<ChannelCode>& collection)
{
    // Every other pair of formats compiles down to returning false, so the caller can try this for
    // any pair.
    if constexpr (BufferCode == INTEGER16 && (ChannelCode == INTEGER16 || ChannelCode == FLOAT64)) {
        // Refusing here happens before anything is written, so the caller's general loop starts
        // from untouched channels.
        if ((channelCount != 1 && channelCount != 2) || !GT::CEndianed(byteOrder).IsNativeByteOrder())
            return false;
        // Room for the two columns allowed above; for mono the second entry stays null.
        SampleElement<ChannelCode>* dest[2] = {};
        for (std::int32_t c = 0; c < channelCount; ++c)
            dest[c] = collection[static_cast<std::uint32_t>(c)]->GetData();
        CInt16Extremes extremes[2];
        if constexpr (ChannelCode == INTEGER16)
            SplitInt16Frames(bytes, frames, channelCount, dest, extremes);
        else
            SplitInt16FramesToDouble(bytes, frames, channelCount, dest, extremes);
        // The peak levels are set here as well, so a true result means the channels are complete
        // and the caller has nothing left to do.
        for (std::int32_t c = 0; c < channelCount; ++c) {
            CRunningPeak<ChannelCode> peak;
            if constexpr (ChannelCode == INTEGER16) {
                peak.AddExtremes(extremes[c].low, extremes[c].high);
            } else {
                // Division by the positive full scale keeps the order, so
                // the extremes give the largest magnitude.
                peak.Add(static_cast<double>(extremes[c].low) / 32767.0);
                // Extremes of -8000 and 12000 become about -0.244 and 0.366, and the peak is
                // 0.366.
                peak.Add(static_cast<double>(extremes[c].high) / 32767.0);
            }
            collection[static_cast<std::uint32_t>(c)]->SetPeakLevel(peak.Peak(dest[c], frames));
        }
        return true;
    } else {
        return false;
    }
}

} // namespace Detail

// Refills an existing collection, replacing the range, samples and peak level of its channels. A
// channel count below 1 leaves the collection as it was.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
void DeinterleaveChannelsInto(CTypedChannelCollection<ChannelCode>& collection, const std::vector<unsigned char>& bytes,
                              int byteOrder, std::int32_t channelCount)
{
    constexpr std::int32_t S = BytesPerSample(BufferCode);
    if (channelCount < 1)
        return;

    const std::int32_t frames = InterleavedFrameCount(bytes.size(), S, channelCount);
    // A collection that already has the right number of channels keeps its channel objects; they
    // are just given a new range below.
    if (collection.Size() != static_cast<std::uint32_t>(channelCount))
        collection.Reset(channelCount);
    // The collection's factory made every channel, so each is of ChannelCode.
    const auto channel = [&](std::int32_t i) -> CChannel<ChannelCode>& {
        return *collection[static_cast<std::uint32_t>(i)];
    };
    // Every sample is written below, so the new channels are not zeroed first.
    for (std::int32_t i = 0; i < channelCount; ++i)
        channel(i).SetRangeForOverwrite({0, frames});
    // An empty vector's data() may be null, so no pointer arithmetic is done on it.
    if (bytes.empty())
        return;

    const auto count = static_cast<std::size_t>(frames);
    // Must follow the SetRangeForOverwrite calls, since it writes straight into each channel's
    // storage.
    if (Detail::SplitCommonShape<ChannelCode, BufferCode>(bytes.data(), count, byteOrder, channelCount, collection))
        return;

    // Only input iterators are made, so the bytes are never written.
    auto* first = const_cast<unsigned char*>(bytes.data());
    // Leaves bytes after the last whole frame out of the view, so a column's end can be reached in
    // whole-frame steps. Two whole frames of two 2-byte channels take 8 bytes, and of 10 input
    // bytes the last 2 are ignored. The cast on channelCount keeps the product in std::size_t.
    const std::size_t wholeFrames = count * static_cast<std::size_t>(channelCount) * S;
    const CInterleavedBuffer<BufferCode> view(byteOrder, first, first + wholeFrames, channelCount);
    for (std::int32_t i = 0; i < channelCount; ++i) {
        auto* dest = channel(i).GetData();
        // Tested first, because the peak-tracking copy below converts samples and is meant for
        // pairs that carry values. The peak is measured even here, since an element of 0 is not at
        // the zero level in a format whose Traits::zero differs from 0.
        if constexpr (kConvertsToZero<BufferCode, ChannelCode>) {
            std::fill_n(dest, count, SampleElement<ChannelCode>{});
            channel(i).SetPeakLevel(Detail::PeakOfSamples<ChannelCode>(dest, count));
        } else if constexpr (CSampleFormatTraits<ChannelCode>::kind == ESampleKind::Integer
                             || CSampleFormatTraits<ChannelCode>::kind == ESampleKind::Real) {
            channel(i).SetPeakLevel(Detail::CopyColumnWithPeak<BufferCode, ChannelCode>(view, i, count, dest));
        } else {
            // Complex and point channels have no running peak, so they are copied first and
            // measured in a second pass.
            CopyColumnFromInterleaved<BufferCode, ChannelCode>(view, i, count, dest);
            channel(i).SetPeakLevel(Detail::PeakOfSamples<ChannelCode>(dest, count));
        }
    }
}

// The result is a new collection and not null, even when channelCount is below 1 and nothing is
// filled in.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
boost::shared_ptr<CTypedChannelCollection<ChannelCode>>
DeinterleaveChannels(const CWaveFormat& kind, const std::vector<unsigned char>& bytes, int byteOrder,
                     std::int32_t channelCount)
{
    auto collection = boost::make_shared<CTypedChannelCollection<ChannelCode>>(kind);
    DeinterleaveChannelsInto<ChannelCode, BufferCode>(*collection, bytes, byteOrder, channelCount);
    return collection;
}

template <SampleFormatCode ChannelCode>
boost::shared_ptr<CTypedChannelCollection<ChannelCode>>
DeinterleaveChannelsByBufferFormat(const CWaveFormat& kind, const std::vector<unsigned char>& bytes,
                                   CBitDepth bufferFormat, int byteOrder, std::int32_t channelCount)
{
    // The dispatch hands the lambda a value whose type carries the format code, which turns the
    // run-time format into the BufferCode template argument.
    return DispatchSampleFormat(bufferFormat.GetCode(), [&](auto buffer) {
        return DeinterleaveChannels<ChannelCode, decltype(buffer)::value>(kind, bytes, byteOrder, channelCount);
    });
}

// The result covers the whole requested range for every channel, whatever the channels themselves
// hold. For a range of {10, 20} and a channel over {12, 15}, the column gets 2 zeros, 3 samples
// and 5 zeros.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
ByteVectorPtr InterleaveChannels(const CTypedChannelCollection<ChannelCode>& channels, CLocationRange range,
                                 int byteOrder)
{
    constexpr std::int32_t S = BytesPerSample(BufferCode);
    const auto* elements = channels.GetVector();
    const auto N = static_cast<std::int32_t>(channels.Size());
    // Nothing to write gives an empty vector, not a null pointer.
    if (N == 0 || range.end <= range.start)
        return boost::make_shared<std::vector<unsigned char>>();

    // Widened before subtracting: a range from -2000000000 to 2000000000 spans 4000000000 frames,
    // too many for 32 bits.
    const std::int64_t frames = static_cast<std::int64_t>(range.end) - range.start;
    auto bytes = boost::make_shared<std::vector<unsigned char>>(InterleavedByteCount(frames, N, S));
    // The view points into the vector's storage, so the vector must not be resized while the
    // columns are written.
    const CInterleavedBuffer<BufferCode> view(byteOrder, bytes->data(), bytes->data() + bytes->size(), N);
    for (std::int32_t i = 0; i < N; ++i) {
        auto out = view.BeginOutput({i, i + 1});
        // A null entry or a channel of another format makes the cast null and takes the default
        // range. That range has to be empty, because channel is dereferenced once the test below
        // is passed.
        const auto* channel = dynamic_cast<const CChannel<ChannelCode>*>((*elements)[static_cast<std::size_t>(i)].get());
        const CLocationRange overlap = channel ? IntersectRange(channel->GetRange(), range) : CLocationRange{};
        if (overlap.start >= overlap.end) {
            ZeroFillInterleaved<BufferCode>(range.start, range.end, out);
            continue;
        }
        // The iterator returned by each step is where the next one starts, so these three calls
        // must stay in this order.
        out = ZeroFillInterleaved<BufferCode>(range.start, overlap.start, out);
        // The second pointer is one past the last sample to copy and serves as the loop's end; it
        // is not read through.
        out = CopyToInterleaved<ChannelCode, BufferCode>(channel->GetAt(overlap.start), channel->GetAt(overlap.end), out);
        ZeroFillInterleaved<BufferCode>(overlap.end, range.end, out);
    }
    return bytes;
}

template <SampleFormatCode ChannelCode>
ByteVectorPtr InterleaveChannelsByBufferFormat(const CTypedChannelCollection<ChannelCode>& channels,
                                               CLocationRange range, CBitDepth bufferFormat, int byteOrder)
{
    return DispatchSampleFormat(bufferFormat.GetCode(), [&](auto buffer) {
        return InterleaveChannels<ChannelCode, decltype(buffer)::value>(channels, range, byteOrder);
    });
}

namespace Detail {

// Wraps the loops of one format pair in functions whose signatures name neither format, so that
// pointers to them fit one table. The void pointers are cast back unchecked: callers must pass
// samples of ChannelCode's element type.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
struct CPairLoops
{
    using Channel = SampleElement<ChannelCode>;
    using Buffer = CInterleavedBuffer<BufferCode>;

    // Looks at the caller's memory without copying it, so that memory must outlive the view.
    static Buffer View(const CInterleavedBytes& bytes)
    {
        return Buffer(bytes.byteOrder, bytes.first, bytes.end, bytes.channelCount);
    }

    // Does not check the space: the buffer must have room for count frames. The result is the byte
    // offset from bytes.first of the position after the last sample, in the same column one frame
    // on. For stereo 2-byte samples, 3 samples into column 1 give 2 + 3 * 4 = 14.
    static std::ptrdiff_t CopyTo(const void* samples, std::size_t count, const CInterleavedBytes& bytes,
                                 std::int32_t column)
    {
        const auto* first = static_cast<const Channel*>(samples);
        const auto out = CopyToInterleaved<ChannelCode, BufferCode>(first, first + count,
                                                                    View(bytes).BeginOutput({column, column + 1}));
        return out.GetBytePointer() - bytes.first;
    }

    // Runs to the end of the buffer and returns how many samples it wrote. The bytes must make up
    // whole frames, or the end would not be met, and dest needs room for all of them.
    static std::size_t CopyFrom(const CInterleavedBytes& bytes, std::int32_t column, void* dest)
    {
        const Buffer view = View(bytes);
        auto* first = static_cast<Channel*>(dest);
        return static_cast<std::size_t>(CopyFromInterleaved<BufferCode, ChannelCode>(
                                            view.BeginInput({column, column + 1}), view.EndInput({column, column + 1}),
                                            first)
                                        - first);
    }

    // Unlike CopyFrom, this stops after the given number of frames and does not look at where the
    // buffer ends, so the caller must keep frames within it.
    static void CopyColumn(const CInterleavedBytes& bytes, std::int32_t column, std::size_t frames, void* dest)
    {
        CopyColumnFromInterleaved<BufferCode, ChannelCode>(View(bytes), column, frames, static_cast<Channel*>(dest));
    }

    static boost::shared_ptr<CChannelCollection> Deinterleave(const CWaveFormat& kind,
                                                              const std::vector<unsigned char>& bytes, int byteOrder,
                                                              std::int32_t channelCount)
    {
        return ToChannelCollection<ChannelCode>(
            DeinterleaveChannels<ChannelCode, BufferCode>(kind, bytes, byteOrder, channelCount));
    }

    static ByteVectorPtr Interleave(const CChannelCollection& channels, CLocationRange range, int byteOrder)
    {
        // The typed collection is a temporary that lives until the end of this statement, long
        // enough for the whole interleaving.
        return InterleaveChannels<ChannelCode, BufferCode>(*MakeTypedChannelCollection<ChannelCode>(channels), range,
                                                           byteOrder);
    }

    // The initialisers are positional and must follow the order of CInterleavedPair's fields.
    static constexpr CInterleavedPair kLoops{&CopyTo, &CopyFrom, &CopyColumn, &Deinterleave, &Interleave};
};

} // namespace Detail

template <SampleFormatCode ChannelCode>
const CInterleavedPair* InterleavedPairsOf()
{
    // Static storage keeps the returned pointer valid for the rest of the program.
    static constexpr CInterleavedPair pairs[] = {
        Detail::CPairLoops<ChannelCode, INTEGER8S>::kLoops, Detail::CPairLoops<ChannelCode, INTEGER8>::kLoops,
        Detail::CPairLoops<ChannelCode, INTEGER16>::kLoops, Detail::CPairLoops<ChannelCode, INTEGER24>::kLoops,
        Detail::CPairLoops<ChannelCode, INTEGER32>::kLoops, Detail::CPairLoops<ChannelCode, FLOAT32>::kLoops,
        Detail::CPairLoops<ChannelCode, FLOAT64>::kLoops,   Detail::CPairLoops<ChannelCode, COMPLEX32>::kLoops,
        Detail::CPairLoops<ChannelCode, COMPLEX64>::kLoops, Detail::CPairLoops<ChannelCode, POINT64>::kLoops,
    };
    // Compares the number of entries, not their order: two swapped entries would still compile, so
    // the order needs care when a format is added.
    static_assert(std::size(pairs) == std::size(kSampleFormatCodes));
    return pairs;
}

} // namespace SL

// The members of one channel format: its builders for the ten buffer formats,
// its two dispatches and its table of pairs.
#define SL_INTERLEAVED_PAIR(X, Y)                                                                                      \
    template void DeinterleaveChannelsInto<X, Y>(CTypedChannelCollection<X>&, const std::vector<unsigned char>&, int, \
                                                 std::int32_t);                                                        \
    template boost::shared_ptr<CTypedChannelCollection<X>> DeinterleaveChannels<X, Y>(                                 \
        const CWaveFormat&, const std::vector<unsigned char>&, int, std::int32_t);                                     \
    template ByteVectorPtr InterleaveChannels<X, Y>(const CTypedChannelCollection<X>&, CLocationRange, int);

// Opens namespace SL itself, so it must be used at global scope. A new buffer format needs a line
// here as well as an entry in InterleavedPairsOf, or its builders are not instantiated by name for
// other files to link against.
#define SL_INTERLEAVED_PAIRS_OF(X)                                                                                     \
    namespace SL {                                                                                                     \
    SL_INTERLEAVED_PAIR(X, INTEGER8S)                                                                                  \
    SL_INTERLEAVED_PAIR(X, INTEGER8)                                                                                   \
    SL_INTERLEAVED_PAIR(X, INTEGER16)                                                                                  \
    SL_INTERLEAVED_PAIR(X, INTEGER24)                                                                                  \
    SL_INTERLEAVED_PAIR(X, INTEGER32)                                                                                  \
    SL_INTERLEAVED_PAIR(X, FLOAT32)                                                                                    \
    SL_INTERLEAVED_PAIR(X, FLOAT64)                                                                                    \
    SL_INTERLEAVED_PAIR(X, COMPLEX32)                                                                                  \
    SL_INTERLEAVED_PAIR(X, COMPLEX64)                                                                                  \
    SL_INTERLEAVED_PAIR(X, POINT64)                                                                                    \
    template boost::shared_ptr<CTypedChannelCollection<X>> DeinterleaveChannelsByBufferFormat<X>(                      \
        const CWaveFormat&, const std::vector<unsigned char>&, CBitDepth, int, std::int32_t);                          \
    template ByteVectorPtr InterleaveChannelsByBufferFormat<X>(const CTypedChannelCollection<X>&, CLocationRange,      \
                                                               CBitDepth, int);                                        \
    template const CInterleavedPair* InterleavedPairsOf<X>();                                                          \
    }
