/*
 * Keeps a channel's attribute record and copies selected parts of one channel to another.
 * ABasicChannel owns one AChannel record and forwards to it; Update clamps the record before the
 * domain sees the channel. IChannel::Assign reduces a selection to its Channel nodes, then copies
 * range, attribute group and envelope in that order. A typed channel runs it first and copies
 * samples afterwards, over the range it leaves behind.
 */
#include "sound/formats/Channel.h"

#include "sound/formats/Domain.h"

#include <boost/make_shared.hpp>

#include <cmath>

namespace SL {

std::string ChannelChangeFlagsToText(std::int32_t flags)
{
    // Each bit adds its own text, so 0x60 appends "(Location)(Level)" to the common texts.
    std::string text = EntityChangeFlagsToText(flags);
    if (flags & ChannelChangeFlag::Sample)
        text += "(Sample)";
    if (flags & ChannelChangeFlag::Location)
        text += "(Location)";
    if (flags & ChannelChangeFlag::Level)
        text += "(Level)";
    if (flags & ChannelChangeFlag::Pan)
        text += "(Pan)";
    if (flags & ChannelChangeFlag::PeakLevel)
        text += "(PeakLevel)";
    return text;
}

AChannel::AChannel()
    : m_envelope(boost::make_shared<CEnvelope>(CWaveFormat::NONE))
{
}

// The envelope is cloned, so changing it in one record does not show in the other.
AChannel::AChannel(const AChannel& other)
    : m_format(other.m_format)
    , m_level(other.m_level)
    , m_pan(other.m_pan)
    , m_peakLevel(other.m_peakLevel)
    , m_envelope(other.m_envelope->Clone())
{
}

AChannel& AChannel::operator=(const AChannel& other)
{
    // The copy is made before anything changes here: if cloning the envelope throws, this record
    // keeps its old values.
    AChannel copy(other);
    swap(copy);
    return *this;
}

void AChannel::swap(AChannel& other) noexcept
{
    std::swap(m_format, other.m_format);
    std::swap(m_level, other.m_level);
    std::swap(m_pan, other.m_pan);
    std::swap(m_peakLevel, other.m_peakLevel);
    m_envelope.swap(other.m_envelope);
}

void AChannel::SetEnvelope(boost::shared_ptr<IEnvelope> envelope)
{
    // The given envelope is shared with the caller, not cloned.
    m_envelope = envelope ? std::move(envelope) : boost::make_shared<CEnvelope>(CWaveFormat::NONE);
}

bool AChannel::Equals(const AChannel& other) const
{
    // Identity shortcuts only the format test. The doubles are still compared, so a record whose
    // pan is NaN does not equal even itself.
    return (this == &other || m_format.GetValue() == other.m_format.GetValue()) && other.m_level == m_level &&
           other.m_pan == m_pan && other.m_peakLevel == m_peakLevel && m_envelope->Equals(*other.m_envelope);
}

bool AChannel::IsValid() const
{
    return m_pan >= -1.0 && m_pan <= 1.0 && m_envelope->IsValid();
}

void AChannel::Normalize()
{
    // NaN fails this test and also fails pan <= 1, so the negated second test sends it to 1 along
    // with values such as 1.5.
    if (m_pan < -1.0)
        m_pan = -1.0;
    else if (!(m_pan <= 1.0))
        m_pan = 1.0;
    m_envelope->Update();
}

ABasicChannel::ABasicChannel(const CWaveFormat& format)
    : m_channel(boost::make_shared<AChannel>())
{
    m_channel->SetWaveFormat(format);
    m_channel->Normalize();
}

ABasicChannel::ABasicChannel(const ABasicChannel& other)
    : ILocatable2D()
    , CEntityMixin(other)
    , m_channel(boost::make_shared<AChannel>(*other.m_channel))
{
}

void ABasicChannel::PresentToDomain()
{
    GetDomain().GetChannelDescription().Update(*this);
}

bool ABasicChannel::HasEqualAttributes(const ABasicChannel& other) const
{
    return HasEqualEntityAttributes(other) && m_channel->Equals(*other.m_channel);
}

void ABasicChannel::Update()
{
    m_channel->Normalize();
    PresentToDomain();
}

bool ABasicChannel::IsValid() const
{
    return m_channel->IsValid() && GetDomain().GetChannelDescription().IsValid(*this);
}

namespace {

// root -> Channel(any index) with the given flags.
CEntityCollection<> ChannelPattern(std::int32_t flags)
{
    CEntityCollection<> pattern;
    pattern.AddChannel(-1).SetAllFlags(flags);
    return pattern;
}

} // namespace

bool SamplesSelected(const CEntityCollection<>& selection)
{
    return selection.Equals(kAllEntities) || selection.Matches(ChannelPattern(ChannelChangeFlag::Sample));
}

// With Location selected, a typed channel over (0, 100) first takes a source range of (50, 150),
// and the later sample copy covers 100 frames; without it, only frames 50 to 100 are shared. The
// wave format is not copied.
void IChannel::Assign(const IChannel& source, const CEntityCollection<>& selection)
{
    const CEntityCollection<> channels = ChannelPattern(0);
    const CEntityCollection<> part = selection.Equals(kAllEntities) ? channels : selection.Restrict(channels);
    // Only the root is left, so the selection names no channel.
    if (part.NodeCount() == 1)
        return;

    // The range goes first: it is the one step that can fail (a buffer refuses
    // a range that ends before it starts), and then nothing has changed yet.
    if (part.Matches(ChannelPattern(ChannelChangeFlag::Location)))
        SetRange(source.GetRange());

    // One bit outside Sample and Location is enough: Pan alone (0x80) also brings the name, level
    // and peak level.
    if (part.Matches(ChannelPattern(~(ChannelChangeFlag::Sample | ChannelChangeFlag::Location)))) {
        CopyAttributes(*this, source);
        SetLevel(source.GetLevel());
        // An out-of-range pan is copied as it stands and stays so until Update.
        SetPan(source.GetPan());
        SetPeakLevel(source.GetPeakLevel());
    }

    CEntityCollection<> envelopes;
    envelopes.AddChannel(-1).AppendEnvelope();
    if (part.Matches(envelopes)) {
        CEntityCollection<> envelopePart = part.Restrict(envelopes);
        if (envelopePart.NodeCount() == 1) {
            // The whole channel was named: the whole envelope goes with it.
            CEntityCollection<> whole;
            whole.AppendEnvelope();
            GetEnvelopeObject()->Assign(*source.GetEnvelopeObject(), whole);
        } else {
            envelopePart.SelectType(EntityType::Envelope);
            GetEnvelopeObject()->Assign(*source.GetEnvelopeObject(), envelopePart);
        }
    }
}

} // namespace SL
