#pragma once

#include "foundation/gt/Nullable.h"
#include "sound/formats/ChannelAttributes.h"
#include "sound/formats/Entity.h"
#include "sound/formats/EntityCollection.h"
#include "sound/formats/LocatableBuffer.h"
#include "sound/formats/SampleFormat.h"

#include <boost/shared_ptr.hpp>

#include <complex>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace SL {

// One mono run of samples at a frame range, with entity attributes and channel
// attributes (wave format, level, pan, peak level, envelope). Channels live
// only behind boost::shared_ptr<IChannel>.
class IChannel : public IEntity, public virtual ILocatable2D, public GT::INullable
{
public:
    IChannel* Clone() const override = 0;

    // Copies from source what the selection names: the attribute group
    // (activity, name, caption, text, level, pan, peak level), the range
    // (0x20) and the envelope. Samples are the typed channel's affair. Every
    // Channel node applies whatever its index: which channel receives what is
    // up to the caller.
    virtual void Assign(const IChannel& source, const CEntityCollection<>& selection);

    virtual CWaveFormat GetWaveFormat() const = 0;
    virtual void SetLevel(double level) = 0;
    virtual double GetLevel() const = 0;
    // Stored as given; Update clamps it into [-1, 1].
    virtual void SetPan(double pan) = 0;
    virtual double GetPan() const = 0;
    virtual void SetPeakLevel(double peakLevel) = 0;
    virtual double GetPeakLevel() const = 0;
    virtual void SetEnvelope(boost::shared_ptr<IEnvelope> envelope) = 0;
    virtual boost::shared_ptr<IEnvelope> GetEnvelope() const = 0;
    // The envelope itself, not shared; never null.
    virtual const IEnvelope* GetEnvelopeObject() const = 0;
    virtual IEnvelope* GetEnvelopeObject() = 0;
};

// What every channel class shares: the two attribute records, owned by this
// channel alone, and the operations on them.
class ABasicChannel : public CEntityMixin<IChannel>
{
public:
    // Normalises the channel attributes, then hands the channel to the domain.
    void Update() override;
    // The channel attributes first; the domain is asked only when they hold.
    bool IsValid() const override;

    CWaveFormat GetWaveFormat() const override { return m_channel->GetWaveFormat(); }
    void SetLevel(double level) override { m_channel->SetLevel(level); }
    double GetLevel() const override { return m_channel->GetLevel(); }
    void SetPan(double pan) override { m_channel->SetPan(pan); }
    double GetPan() const override { return m_channel->GetPan(); }
    void SetPeakLevel(double peakLevel) override { m_channel->SetPeakLevel(peakLevel); }
    double GetPeakLevel() const override { return m_channel->GetPeakLevel(); }
    void SetEnvelope(boost::shared_ptr<IEnvelope> envelope) override { m_channel->SetEnvelope(std::move(envelope)); }
    boost::shared_ptr<IEnvelope> GetEnvelope() const override { return m_channel->GetEnvelope(); }
    const IEnvelope* GetEnvelopeObject() const override { return m_channel->GetEnvelopeObject(); }
    IEnvelope* GetEnvelopeObject() override { return m_channel->GetEnvelopeObject(); }

protected:
    // New default records with the given format, normalised. The most derived
    // constructor then calls PresentToDomain, once the object is complete.
    explicit ABasicChannel(const CWaveFormat& format);
    // Copies of both records (the envelope cloned); the domain is not asked.
    ABasicChannel(const ABasicChannel& other);
    ABasicChannel& operator=(const ABasicChannel&) = delete;

    void PresentToDomain();
    bool HasEqualAttributes(const ABasicChannel& other) const;

private:
    boost::shared_ptr<AChannel> m_channel;
};

// Whether a selection asks for a channel's samples: everything, or a Channel
// node whose flags take in Sample.
bool SamplesSelected(const CEntityCollection<>& selection);

// The channel of one sample-format code: a located buffer of the code's
// element with the channel attributes. The ten members differ only in the
// element.
template <SampleFormatCode Code>
class CChannel : public CLocatableBuffer<SampleElement<Code>>, public ABasicChannel
{
public:
    using Element = SampleElement<Code>;
    using Buffer = CLocatableBuffer<Element>;
    static constexpr SampleFormatCode kCode = Code;

    // Empty at (0, 0), default attributes with this format.
    explicit CChannel(const CWaveFormat& format)
        : ABasicChannel(format)
    {
        PresentToDomain();
    }

    // New records copied from other's, other's start, and other's samples
    // when copySamples (else the range is (start, start)).
    CChannel(const CChannel& other, bool copySamples = true)
        : ILocatable2D()
        , Buffer()
        , ABasicChannel(other)
    {
        this->m_start = other.m_start;
        if (copySamples)
            this->m_samples = other.m_samples;
    }

    CChannel& operator=(const CChannel&) = delete;

    CChannel* Clone() const override { return new CChannel(*this, true); }

    // Same code, equal entity and channel attributes, equal samples and start.
    bool Equals(const CObject& other) const override
    {
        const auto* channel = dynamic_cast<const CChannel*>(&other);
        return channel != nullptr && HasEqualAttributes(*channel) &&
               static_cast<const Buffer&>(*this) == static_cast<const Buffer&>(*channel);
    }

    // The default assignment, then the samples of the frames both channels
    // cover when the source has this code and the samples are selected. The
    // range is not changed by the sample copy.
    void Assign(const IChannel& source, const CEntityCollection<>& selection) override
    {
        IChannel::Assign(source, selection);
        const auto* same = dynamic_cast<const CChannel*>(&source);
        if (same == nullptr || same == this || !SamplesSelected(selection))
            return;
        const CLocationRange r = IntersectRange(GetRange(), same->GetRange());
        if (r.start == r.end)
            return;
        static_assert(std::is_trivially_copyable_v<Element>);
        std::memmove(this->GetAt(r.start), same->GetAt(r.start),
                     static_cast<std::size_t>(static_cast<std::int64_t>(r.end) - r.start) * sizeof(Element));
    }

    bool IsNull() const override { return false; }
};

// Every format's channel and sample buffer are made once, in the library (one
// file per format), not again in each file that uses them: made from these
// headers in every test and caller, they cost more than the library itself.
#define SL_CHANNEL_CLASS(prefix, Code) prefix template class CChannel<Code>;
#define SL_EXTERN_CHANNEL_CLASS(Code) SL_CHANNEL_CLASS(extern, Code)
SL_FOR_EACH_SAMPLE_FORMAT(SL_EXTERN_CHANNEL_CLASS)
#undef SL_EXTERN_CHANNEL_CLASS

// 24- and 32-bit integer channels share one buffer of 32-bit elements.
extern template class CLocatableBuffer<std::int8_t>;
extern template class CLocatableBuffer<std::uint8_t>;
extern template class CLocatableBuffer<std::int16_t>;
extern template class CLocatableBuffer<std::int32_t>;
extern template class CLocatableBuffer<float>;
extern template class CLocatableBuffer<double>;
extern template class CLocatableBuffer<std::complex<float>>;
extern template class CLocatableBuffer<std::complex<double>>;
extern template class CLocatableBuffer<GT::CPointT<double>>;

} // namespace SL
