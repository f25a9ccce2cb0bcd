#pragma once

#include "sound/formats/Channel.h"

namespace SL {

// A channel without samples: everything else a channel has, a range stored as
// given, and IsNull true. An untyped collection makes these until a typed view
// gives it a factory of real channels.
class CNullChannel : public ABasicChannel
{
public:
    explicit CNullChannel(const CWaveFormat& format);
    CNullChannel(const CNullChannel& other);
    CNullChannel& operator=(const CNullChannel&) = delete;

    CNullChannel* Clone() const override;
    bool Equals(const CObject& other) const override;

    // Stored unchanged, without any check: there is nothing to resize.
    void SetRange(const CLocationRange& range) override { m_range = range; }
    CLocationRange GetRange() const override { return m_range; }

    bool IsNull() const override { return true; }

private:
    CLocationRange m_range;
};

} // namespace SL
