#pragma once

#include "platform/fakes/Eventually.h"
#include "sound/formats/SampleIterator.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace SL::Testing {

// Stereo 16-bit frames whose left sample is frame % 30000 + 1 and whose right
// sample is its negation; endless when the frame count is negative. Counts
// are read on the test thread while the callback thread plays the source.
class CRampSource : public ITypedInputSampleIterator<INTEGER16>
{
public:
    explicit CRampSource(std::int64_t frames, std::int64_t throwAtSample = -1)
        : attribute(CBitDepth(INTEGER16), 44100.0, 2, frames < 0 ? 0 : static_cast<std::int32_t>(frames), 1)
        , samples(frames < 0 ? -1 : frames * 2)
        , throwAt(throwAtSample)
    {
    }

    static std::int16_t Left(std::int64_t frame) { return static_cast<std::int16_t>(frame % 30000 + 1); }

    bool HasNext() const override { return samples < 0 || position.load() < samples; }
    void Next() override { position.fetch_add(1); }
    std::int16_t Get() const override
    {
        const std::int64_t at = position.load();
        if (at == throwAt)
            throw std::runtime_error("source failure");
        const std::int16_t left = Left(at / 2);
        return at % 2 == 0 ? left : static_cast<std::int16_t>(-left);
    }
    const CSampleAttribute& GetSampleAttribute() const override { return attribute; }
    void SetLocation(std::int32_t location) override { position.store(location * 2); }
    std::int32_t GetLocation() const override { return static_cast<std::int32_t>(position.load() / 2); }
    std::int32_t ToSourceSampleCount(std::int32_t count) const override { return count / divisor; }

    std::int64_t Delivered() const { return position.load(); }
    int divisor = 1;

private:
    CSampleAttribute attribute;
    std::int64_t samples;
    std::int64_t throwAt;
    std::atomic<std::int64_t> position{0};
};

// Waits until a condition holds, with a ceiling that only a hang reaches; the
// callers' conditions are what the stream wrote or released, never a time.
using Platform::Eventually;

} // namespace SL::Testing
