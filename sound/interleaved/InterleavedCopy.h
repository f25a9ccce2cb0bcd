#pragma once

#include "sound/formats/SampleConversion.h"
#include "sound/interleaved/InterleavedBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The per-sample loops under the interleave and deinterleave builders: one
// loop per direction for every pair of codes, the pair fixed at compile time
// so that nothing is decided per sample but the byte order.

namespace SL {

// Whether the pair's formats are of different kinds (integer or real against
// complex, anything against point): such a pair carries zeros, never values.
template <SampleFormatCode From, SampleFormatCode To>
inline constexpr bool kConvertsToZero = [] {
    const auto scalar = [](ESampleKind kind) { return kind == ESampleKind::Integer || kind == ESampleKind::Real; };
    const ESampleKind from = CSampleFormatTraits<From>::kind;
    const ESampleKind to = CSampleFormatTraits<To>::kind;
    return !(scalar(from) && scalar(to)) && from != to;
}();

// ConvertSample for one pair, with the same results. Within one integer
// format the round trip through the normalised value changes nothing but the
// lowest values, which clamp to the symmetric floor; saying so directly keeps
// floating point out of the commonest file copy.
template <SampleFormatCode From, SampleFormatCode To>
inline SampleElement<To> ConvertColumnSample(const SampleElement<From>& x)
{
    using Traits = CSampleFormatTraits<To>;
    if constexpr (From == To && Traits::kind == ESampleKind::Integer)
        return std::clamp(x, Traits::floor, Traits::maximum);
    else
        return ConvertSample<From, To>(x);
}

// Copies the channel samples [first, last) onto the output column, converting
// each; returns the iterator after the last sample written.
template <SampleFormatCode ChannelCode, SampleFormatCode BufferCode>
typename CInterleavedBuffer<BufferCode>::COutputIterator
CopyToInterleaved(const SampleElement<ChannelCode>* first, const SampleElement<ChannelCode>* last,
                  typename CInterleavedBuffer<BufferCode>::COutputIterator out)
{
    for (; first != last; ++first) {
        if constexpr (kConvertsToZero<ChannelCode, BufferCode>)
            out.Store(SampleElement<BufferCode>{});
        else
            out.Store(ConvertColumnSample<ChannelCode, BufferCode>(*first));
        out.Increment();
    }
    return out;
}

// Writes lastFrame - firstFrame zero samples (all-zero bytes in every format:
// 00 also for unsigned 8-bit, not its centre) onto the output column; nothing
// when lastFrame is not after firstFrame.
template <SampleFormatCode BufferCode>
typename CInterleavedBuffer<BufferCode>::COutputIterator
ZeroFillInterleaved(std::int32_t firstFrame, std::int32_t lastFrame,
                    typename CInterleavedBuffer<BufferCode>::COutputIterator out)
{
    for (std::int64_t count = static_cast<std::int64_t>(lastFrame) - firstFrame; count > 0; --count) {
        out.Store(SampleElement<BufferCode>{});
        out.Increment();
    }
    return out;
}

// Copies the column from first until it reaches last into dest, converting
// each sample; returns the element after the last one written. last must be
// reachable from first (whole frames of one column span).
template <SampleFormatCode BufferCode, SampleFormatCode ChannelCode>
SampleElement<ChannelCode>* CopyFromInterleaved(typename CInterleavedBuffer<BufferCode>::CInputIterator first,
                                                typename CInterleavedBuffer<BufferCode>::CInputIterator last,
                                                SampleElement<ChannelCode>* dest)
{
    for (; !first.Equals(last); first.Increment(), ++dest) {
        if constexpr (kConvertsToZero<BufferCode, ChannelCode>)
            *dest = SampleElement<ChannelCode>{};
        else
            *dest = ConvertColumnSample<BufferCode, ChannelCode>(first.Load());
    }
    return dest;
}

// CopyFromInterleaved over column `column` of the first `frames` whole frames
// of view, with the same results: the per-sample loop of the builders. Here
// the byte order is settled once for the column, not at every sample.
template <SampleFormatCode BufferCode, SampleFormatCode ChannelCode>
SampleElement<ChannelCode>* CopyColumnFromInterleaved(const CInterleavedBuffer<BufferCode>& view, std::int32_t column,
                                                      std::size_t frames, SampleElement<ChannelCode>* dest)
{
    using Buffer = CInterleavedBuffer<BufferCode>;
    if constexpr (kConvertsToZero<BufferCode, ChannelCode>) {
        return std::fill_n(dest, frames, SampleElement<ChannelCode>{});
    } else {
        const auto begin = view.BeginInput({column, column + 1});
        const auto copy = [&](auto order) {
            const GT::CEndianed endianed(decltype(order)::value);
            const std::size_t stride = static_cast<std::size_t>(view.GetChannelCount()) * Buffer::kSampleSize;
            const unsigned char* bytes = begin.GetBytePointer();
            for (std::size_t i = 0; i < frames; ++i, bytes += stride)
                dest[i] = ConvertColumnSample<BufferCode, ChannelCode>(Buffer::LoadSample(endianed, bytes));
            return dest + frames;
        };
        if (frames == 0)
            return dest;
        if (view.GetByteOrder() == GT::kLittleEndian)
            return copy(std::integral_constant<int, GT::kLittleEndian>{});
        if (view.GetByteOrder() == GT::kBigEndian)
            return copy(std::integral_constant<int, GT::kBigEndian>{});
        auto end = begin;
        for (std::size_t i = 0; i < frames; ++i)
            end.Increment();
        return CopyFromInterleaved<BufferCode, ChannelCode>(begin, end, dest);
    }
}

} // namespace SL
