#pragma once

#include <memory>
#include <stdexcept>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "sound/formats/Domain.h"
#include "sound/formats/SampleFormat.h"
#include "sound/formats/TypedChannelCollection.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveAttribute.h"

namespace SL {

// The wave whose channels hold samples of one sample-format code. Instances
// exist for the six codes a wave file can carry (see CreateWave).
template <SampleFormatCode Code>
class CWave : public CEntityMixin<IWave>
{
public:
    using Channels = CTypedChannelCollection<Code>;

    // No channels, the default values, the given format, and Code as the
    // bit depth until a reader stores the file's.
    explicit CWave(CWaveFormat format)
        : m_wave(boost::make_shared<AWave>()), m_channels(boost::make_shared<Channels>(format))
    {
        m_wave->format = format;
        m_wave->bitDepth = CBitDepth(Code);
        Update();
    }

    // Own copies of the entity and wave values (loop and envelope cloned); a
    // new collection whose channels are cloned, or shared with other when
    // cloneChannels is false.
    CWave(const CWave& other, bool cloneChannels)
        : CEntityMixin<IWave>(other), m_wave(boost::make_shared<AWave>(*other.m_wave)),
          m_channels(boost::make_shared<Channels>(*other.m_channels, cloneChannels))
    {
    }

    CWave(const CWave& other) : CWave(other, true) {}
    CWave& operator=(const CWave&) = delete;

    CWave* Clone() const override { return new CWave(*this, true); }

    // Only a wave of the same code with equal values and equal channels.
    bool Equals(const CObject& other) const override
    {
        const auto* wave = dynamic_cast<const CWave*>(&other);
        return wave != nullptr && HasEqualEntityAttributes(*wave) && *m_wave == *wave->m_wave
            && m_channels->GetChannelCollection()->IsEqual(*wave->m_channels->GetChannelCollection());
    }

    void Update() override
    {
        m_wave->Update();
        m_channels->Update();
        GetDomain().GetWaveDescription().Update(*this);
    }

    bool IsValid() const override
    {
        return m_wave->IsValid() && m_channels->IsValid() && GetDomain().GetWaveDescription().IsValid(*this);
    }

    CBitDepth GetSampleFormat() const override { return CBitDepth(Code); }
    CWaveFormat GetWaveFormat() const override { return m_wave->format; }
    void SetSampleRate(double rate) override { m_wave->sampleRate = rate; }
    double GetSampleRate() const override { return m_wave->sampleRate; }
    void SetBitDepth(CBitDepth depth) override { m_wave->bitDepth = depth; }
    CBitDepth GetBitDepth() const override { return m_wave->bitDepth; }
    void SetKey1(double key) override { m_wave->key1 = key; }
    void SetKey2(double key) override { m_wave->key2 = key; }
    void SetKey3(double key) override { m_wave->key3 = key; }
    double GetKey1() const override { return m_wave->key1; }
    double GetKey2() const override { return m_wave->key2; }
    double GetKey3() const override { return m_wave->key3; }
    void SetAux1(double value) override { m_wave->aux1 = value; }
    void SetAux2(double value) override { m_wave->aux2 = value; }
    void SetAux3(double value) override { m_wave->aux3 = value; }
    double GetAux1() const override { return m_wave->aux1; }
    double GetAux2() const override { return m_wave->aux2; }
    double GetAux3() const override { return m_wave->aux3; }
    void SetRegion(const CLocationRange& region) override { m_wave->region = region; }
    CLocationRange GetRegion() const override { return m_wave->region; }
    void SetNumber(std::int32_t number) override { m_wave->number = number; }
    std::int32_t GetNumber() const override { return m_wave->number; }
    void SetLines(const std::string& text) override { m_wave->SetLines(text); }
    std::string GetLines() const override { return m_wave->GetLines(); }
    const std::vector<std::string>& GetLineList() const override { return m_wave->lines; }
    void SetMemo(const std::string& memo) override { m_wave->memo = memo; }
    const std::string& GetMemo() const override { return m_wave->memo; }
    void SetHorizontalSelection(const CSelectionRange& selection) override { m_wave->horizontalSelection = selection; }
    CSelectionRange GetHorizontalSelection() const override { return m_wave->horizontalSelection; }
    void SetVerticalSelection(const CSelectionRange& selection) override { m_wave->verticalSelection = selection; }
    CSelectionRange GetVerticalSelection() const override { return m_wave->verticalSelection; }

    // A wave always has a loop and an envelope: an empty pointer is refused
    // and the current one stays.
    void SetLoop(boost::shared_ptr<ILoop> loop) override
    {
        if (loop)
            m_wave->loop = std::move(loop);
    }
    boost::shared_ptr<ILoop> GetLoop() const override { return m_wave->loop; }
    const ILoop* GetLoopObject() const override { return m_wave->loop.get(); }
    ILoop* GetLoopObject() override { return m_wave->loop.get(); }
    void SetEnvelope(boost::shared_ptr<IEnvelope> envelope) override
    {
        if (envelope)
            m_wave->envelope = std::move(envelope);
    }
    boost::shared_ptr<IEnvelope> GetEnvelope() const override { return m_wave->envelope; }
    const IEnvelope* GetEnvelopeObject() const override { return m_wave->envelope.get(); }
    IEnvelope* GetEnvelopeObject() override { return m_wave->envelope.get(); }

    // Likewise the wave keeps its channels when given no collection.
    void SetChannelCollection(boost::shared_ptr<CChannelCollection> collection) override
    {
        if (collection)
            m_channels = boost::make_shared<Channels>(std::move(collection));
    }
    boost::shared_ptr<CChannelCollection> GetChannelCollection() const override
    {
        return m_channels->GetChannelCollection();
    }
    const CChannelCollection* GetChannelCollectionObject() const override
    {
        return m_channels->GetChannelCollection().get();
    }
    CChannelCollection* GetChannelCollectionObject() override { return m_channels->GetChannelCollection().get(); }

    // The typed view of the channels, for code that knows the sample type.
    Channels& GetTypedChannels() { return *m_channels; }
    const Channels& GetTypedChannels() const { return *m_channels; }

    void SetRange(const CLocationRange& range) override { m_channels->SetRange(range); }
    CLocationRange GetRange() const override { return m_channels->GetRange(); }

private:
    boost::shared_ptr<AWave> m_wave;
    boost::shared_ptr<Channels> m_channels;
};

// The six waves are made once, in the library.
extern template class CWave<INTEGER8>;
extern template class CWave<INTEGER16>;
extern template class CWave<INTEGER24>;
extern template class CWave<INTEGER32>;
extern template class CWave<FLOAT32>;
extern template class CWave<FLOAT64>;

// A new wave of the given format whose sample type follows depth: unsigned
// 8-bit, 16-, 24- and 32-bit integers and 32-bit floats have their own wave,
// every other code (64-bit floats, NONE, signed 8-bit, complex, point) makes
// a 64-bit float wave.
std::unique_ptr<IWave> CreateWave(const CWaveFormat& format, const CBitDepth& depth);

} // namespace SL
