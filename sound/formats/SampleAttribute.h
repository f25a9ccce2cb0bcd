#pragma once

#include "foundation/gt/Endianed.h"
#include "sound/formats/BitDepth.h"

#include <cstdint>

namespace SL {

// What a reader or writer of a sample stream must know: format, rate, channels,
// frames and the byte order of the data.
class CSampleAttribute : public GT::CEndianed
{
public:
    CSampleAttribute() : GT::CEndianed(GT::kNativeByteOrder) {}
    CSampleAttribute(const CBitDepth& bitDepth, double sampleRate, std::int32_t channelCount,
                     std::int32_t frameCount, int byteOrder)
        : GT::CEndianed(byteOrder)
        , bitDepth(bitDepth)
        , sampleRate(sampleRate)
        , channelCount(channelCount)
        , frameCount(frameCount)
    {
    }

    const CBitDepth& GetBitDepth() const { return bitDepth; }
    void SetBitDepth(const CBitDepth& value) { bitDepth = value; }
    double GetSampleRate() const { return sampleRate; }
    void SetSampleRate(double value) { sampleRate = value; }
    std::int32_t GetChannelCount() const { return channelCount; }
    void SetChannelCount(std::int32_t value) { channelCount = value; }
    std::int32_t GetFrameCount() const { return frameCount; }
    void SetFrameCount(std::int32_t value) { frameCount = value; }

    // Whole frames in byteCount bytes of interleaved data. 0 when there are no
    // channels or the format has no size (NONE); at most the largest int32.
    std::int32_t GetFrameCount(std::int64_t byteCount) const;
    // Bytes of frameCount interleaved frames; 0 for no frames or channels.
    std::int64_t GetByteCount(std::int64_t frameCount) const;

private:
    CBitDepth bitDepth;
    double sampleRate = 0.0;
    std::int32_t channelCount = 0;
    std::int32_t frameCount = 0;
};

} // namespace SL
