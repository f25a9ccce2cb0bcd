/*
 * Lays sample buffers over bytes the caller owns, which must outlive the buffer. A frame count is
 * first turned into a byte range, and the range into a buffer typed by sample format.
 */
#include "sound/waves/ReferentialSampleBuffer.h"

namespace SL {

boost::shared_ptr<ISampleBuffer> CReferentialSampleBufferFactory::CreateBuffer(void* first,
                                                                              std::int32_t frameCount) const
{
    auto* begin = static_cast<unsigned char*>(first);
    // A negative count is taken as 0 and gives an empty range.
    const std::int64_t bytes = GetSampleAttribute().GetByteCount(std::max(frameCount, 0));
    return CreateBufferOverRange(begin, begin ? begin + bytes : nullptr);
}

boost::shared_ptr<ISampleBuffer> CReferentialSampleBufferFactory::CreateBufferOverRange(void* begin, void* end) const
{
    const CSampleAttribute& attribute = GetSampleAttribute();
    // Turns the runtime format code into a template argument; codes that fail the test below leave
    // the pointer empty.
    return DispatchSampleFormat(attribute.GetBitDepth().GetCode(), [&](auto code) {
        boost::shared_ptr<ISampleBuffer> buffer;
        if constexpr (IsFileSampleFormat(code))
            buffer.reset(new CReferentialSampleBuffer<code>(static_cast<unsigned char*>(begin),
                                                            static_cast<unsigned char*>(end),
                                                            attribute.GetChannelCount(), attribute.GetByteOrder()));
        return buffer;
    });
}

} // namespace SL
