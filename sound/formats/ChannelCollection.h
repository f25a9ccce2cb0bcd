#pragma once

#include "sound/formats/Channel.h"
#include "sound/formats/Entity.h"
#include "sound/formats/EntityCollection.h"
#include "sound/formats/Locatable.h"
#include "sound/formats/WaveFormat.h"

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace SL {

// The channels of one signal, all of one wave format and, when consistent,
// over one range.
class IChannelCollection : public CObject, public virtual ILocatable2D
{
public:
    IChannelCollection* Clone() const override = 0;
    // Drops every channel, then makes count new ones (none for count <= 0).
    virtual void Reset(std::int32_t count) = 0;
    virtual void Update() = 0;
    virtual bool IsValid() const = 0;
    // Every element holds a channel of the collection's format over the range
    // of channel 0.
    virtual bool IsConsistent() const = 0;
    // Exactly two channels, panned hard left and hard right in this order.
    virtual bool IsStereo() const = 0;
    virtual CWaveFormat GetWaveFormat() const = 0;
};

using ChannelFactory = boost::function<boost::shared_ptr<IChannel>(CWaveFormat)>;

// The factory every collection starts with.
boost::shared_ptr<IChannel> CreateNullChannel(CWaveFormat format);

// The factory a typed view installs: empty channels of one code.
template <SampleFormatCode Code>
boost::shared_ptr<IChannel> CreateChannel(CWaveFormat format)
{
    return boost::make_shared<CChannel<Code>>(format);
}

// The one class that stores channels: it is the vector of its channels. A
// channel may belong to several collections at once (after a sharing copy);
// it lives until its last holder lets it go.
//
// An element is empty only when a caller puts an empty pointer in. Only
// IsConsistent reports such elements; the other operations pass over them.
class CChannelCollection : public std::vector<boost::shared_ptr<IChannel>>, public IChannelCollection
{
public:
    explicit CChannelCollection(const CWaveFormat& format);
    // Format and factory copied; the channels cloned, or shared when clone is
    // false (then changing a channel shows in both, adding or removing does not).
    CChannelCollection(const CChannelCollection& other, bool clone = true);
    CChannelCollection& operator=(const CChannelCollection& other);

    CChannelCollection* Clone() const override;
    // Only another untyped collection can be equal (a typed view is not).
    bool Equals(const CObject& other) const override;
    // Same format (or the same object), same count, channels equal pairwise.
    bool IsEqual(const CChannelCollection& other) const;

    void Reset(std::int32_t count) override;
    void Update() override;
    bool IsValid() const override;
    bool IsConsistent() const override;
    bool IsStereo() const override;
    CWaveFormat GetWaveFormat() const override { return m_waveFormat; }

    // On every channel, in order; a collection keeps no range of its own.
    void SetRange(const CLocationRange& range) override;
    // The range of channel 0, (0, 0) without one.
    CLocationRange GetRange() const override;

    // Channel i takes Assign from the source's channel i, for i below the
    // smaller count; no channel is added or removed.
    void AssignChannels(const CChannelCollection& source, const CEntityCollection<>& selection);
    // The channels already present stay.
    void SetChannelFactory(ChannelFactory factory);

private:
    CWaveFormat m_waveFormat;
    ChannelFactory m_channelFactory;
};

} // namespace SL
