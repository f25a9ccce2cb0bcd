/*
 * Stores a signal's channels as a vector of shared pointers and applies operations to them in
 * index order. Reset fills the vector through the current factory, which makes null channels until
 * SetChannelFactory installs another. The collection holds only the format and the factory itself;
 * its range is read from channel 0 and written to the channels.
 */
#include "sound/formats/ChannelCollection.h"

#include "sound/formats/NullChannel.h"

#include <utility>

namespace SL {

boost::shared_ptr<IChannel> CreateNullChannel(CWaveFormat format)
{
    return boost::make_shared<CNullChannel>(format);
}

CChannelCollection::CChannelCollection(const CWaveFormat& format)
    : m_waveFormat(format)
    , m_channelFactory(&CreateNullChannel)
{
}

CChannelCollection::CChannelCollection(const CChannelCollection& other, bool clone)
    : ILocatable2D()
    , std::vector<boost::shared_ptr<IChannel>>(other)
    , IChannelCollection(other)
    , m_waveFormat(other.m_waveFormat)
    , m_channelFactory(other.m_channelFactory)
{
    if (!clone)
        return;
    // The vector copy shares the channels; here each pointer is replaced by a clone. A channel
    // held at two indexes becomes two separate clones.
    for (auto& channel : *this) {
        if (channel)
            channel.reset(channel->Clone());
    }
}

CChannelCollection& CChannelCollection::operator=(const CChannelCollection& other)
{
    if (this != &other) {
        CChannelCollection copy(other, true);
        // This is the vector's swap and exchanges only the elements, so format and factory are
        // swapped separately.
        swap(copy);
        std::swap(m_waveFormat, copy.m_waveFormat);
        m_channelFactory.swap(copy.m_channelFactory);
    }
    return *this;
}

CChannelCollection* CChannelCollection::Clone() const
{
    return new CChannelCollection(*this, true);
}

bool CChannelCollection::Equals(const CObject& other) const
{
    const auto* collection = dynamic_cast<const CChannelCollection*>(&other);
    return collection != nullptr && IsEqual(*collection);
}

bool CChannelCollection::IsEqual(const CChannelCollection& other) const
{
    if (this != &other && m_waveFormat.GetValue() != other.m_waveFormat.GetValue())
        return false;
    if (size() != other.size())
        return false;
    // Channels are compared even when both sides are the same object, so a typed channel with a
    // NaN level makes the collection unequal to itself.
    for (std::size_t i = 0; i < size(); ++i) {
        const auto& mine = (*this)[i];
        const auto& theirs = other[i];
        if (!mine || !theirs) {
            if (mine || theirs)
                return false;
        } else if (!mine->Equals(*theirs)) {
            return false;
        }
    }
    return true;
}

void CChannelCollection::Reset(std::int32_t count)
{
    // The old channels go first: if the factory throws midway, the collection keeps only the new
    // ones made so far.
    clear();
    for (std::int32_t i = 0; i < count; ++i)
        push_back(m_channelFactory(m_waveFormat));
}

void CChannelCollection::Update()
{
    for (const auto& channel : *this) {
        if (channel)
            channel->Update();
    }
}

bool CChannelCollection::IsValid() const
{
    for (const auto& channel : *this) {
        if (channel && !channel->IsValid())
            return false;
    }
    return true;
}

bool CChannelCollection::IsConsistent() const
{
    // The empty test comes first, so channel 0 is known to exist before front() is dereferenced. A
    // collection without channels is consistent.
    for (const auto& channel : *this) {
        if (!channel || channel->GetWaveFormat().GetValue() != m_waveFormat.GetValue() ||
            channel->GetRange() != front()->GetRange())
            return false;
    }
    return true;
}

bool CChannelCollection::IsStereo() const
{
    // The pans are compared exactly: -0.99 and 1 is not stereo, nor is 1 followed by -1.
    return size() == 2 && (*this)[0] && (*this)[1] && (*this)[0]->GetPan() == -1.0 && (*this)[1]->GetPan() == 1.0;
}

void CChannelCollection::SetRange(const CLocationRange& range)
{
    // If channel 2 throws, channels 0 and 1 already have the new range.
    for (const auto& channel : *this) {
        if (channel)
            channel->SetRange(range);
    }
}

CLocationRange CChannelCollection::GetRange() const
{
    if (empty() || !front())
        return {};
    return front()->GetRange();
}

void CChannelCollection::AssignChannels(const CChannelCollection& source, const CEntityCollection<>& selection)
{
    // With 2 channels here and 3 in the source, the source's third is ignored.
    const std::size_t count = std::min(size(), source.size());
    for (std::size_t i = 0; i < count; ++i) {
        if ((*this)[i] && source[i])
            (*this)[i]->Assign(*source[i], selection);
    }
}

void CChannelCollection::SetChannelFactory(ChannelFactory factory)
{
    // The new factory takes effect at the next Reset.
    m_channelFactory = std::move(factory);
}

} // namespace SL
