#pragma once

#include "sound/formats/LocationRange.h"

#include <cstdint>

namespace SL {

// Something that stands at one frame, such as a sample iterator.
class ILocatable1D
{
public:
    virtual ~ILocatable1D() = default;
    virtual void SetLocation(std::int32_t location) = 0;
    virtual std::int32_t GetLocation() const = 0;

    // Wraps around instead of overflowing.
    virtual std::int32_t GetOffsetLocation(std::int32_t offset) const
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLocation()) +
                                         static_cast<std::uint32_t>(offset));
    }
};

// Something that occupies a stretch of frames: buffers, channels, collections,
// waves, envelopes. Reached along two paths in a channel, so it is always a
// virtual base and a channel has one range.
class ILocatable2D
{
public:
    virtual ~ILocatable2D() = default;
    virtual void SetRange(const CLocationRange& range) = 0;
    virtual CLocationRange GetRange() const = 0;
};

} // namespace SL
