/*
 * Constructs, clones and compares channels that carry a range but no samples.
 */
#include "sound/formats/NullChannel.h"

namespace SL {

CNullChannel::CNullChannel(const CWaveFormat& format)
    : ABasicChannel(format)
{
    PresentToDomain();
}

CNullChannel::CNullChannel(const CNullChannel& other)
    : ILocatable2D()
    , ABasicChannel(other)
    , m_range(other.m_range)
{
}

CNullChannel* CNullChannel::Clone() const
{
    return new CNullChannel(*this);
}

bool CNullChannel::Equals(const CObject& other) const
{
    const auto* channel = dynamic_cast<const CNullChannel*>(&other);
    // Ranges count as well as attributes: with equal attributes, (0, 10) and (0, 20) still make
    // two channels unequal.
    return channel != nullptr && HasEqualAttributes(*channel) && (channel == this || channel->m_range == m_range);
}

} // namespace SL
