#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sound/formats/BitDepth.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/Entity.h"
#include "sound/formats/EntityCollection.h"
#include "sound/formats/Envelope.h"
#include "sound/formats/Locatable.h"
#include "sound/formats/LocationRange.h"
#include "sound/formats/SelectionRange.h"
#include "sound/formats/WaveFormat.h"
#include "sound/waves/Loop.h"

namespace SL {

// Change flags of a wave, beside the ones every entity has. Any other wave
// flag stands for the wave's values as a whole.
struct WaveChangeFlag
{
    enum : std::int32_t { HorizontalSelection = 0x10, VerticalSelection = 0x20 };
};

// The entity text, then "(HorizontalSelection)" and "(VerticalSelection)".
std::string WaveChangeFlagsToString(std::int32_t flags);

// A sampled sound in memory: channels of typed samples with the wave's own
// values, one loop and one envelope. Its range is its channels' range.
class IWave : public IEntity, public virtual ILocatable2D
{
public:
    IWave* Clone() const override = 0;

    // The code of the channels' samples; fixed per implementation.
    virtual CBitDepth GetSampleFormat() const = 0;
    virtual CWaveFormat GetWaveFormat() const = 0;
    virtual void SetSampleRate(double rate) = 0;
    virtual double GetSampleRate() const = 0;
    virtual void SetBitDepth(CBitDepth depth) = 0;
    virtual CBitDepth GetBitDepth() const = 0;
    virtual void SetKey1(double key) = 0;
    virtual void SetKey2(double key) = 0;
    virtual void SetKey3(double key) = 0;
    virtual double GetKey1() const = 0;
    virtual double GetKey2() const = 0;
    virtual double GetKey3() const = 0;
    virtual void SetAux1(double value) = 0;
    virtual void SetAux2(double value) = 0;
    virtual void SetAux3(double value) = 0;
    virtual double GetAux1() const = 0;
    virtual double GetAux2() const = 0;
    virtual double GetAux3() const = 0;
    virtual void SetRegion(const CLocationRange& region) = 0;
    virtual CLocationRange GetRegion() const = 0;
    virtual void SetNumber(std::int32_t number) = 0;
    virtual std::int32_t GetNumber() const = 0;
    virtual void SetLines(const std::string& text) = 0;
    virtual std::string GetLines() const = 0;
    virtual const std::vector<std::string>& GetLineList() const = 0;
    virtual void SetMemo(const std::string& memo) = 0;
    virtual const std::string& GetMemo() const = 0;
    virtual void SetHorizontalSelection(const CSelectionRange& selection) = 0;
    virtual CSelectionRange GetHorizontalSelection() const = 0;
    virtual void SetVerticalSelection(const CSelectionRange& selection) = 0;
    virtual CSelectionRange GetVerticalSelection() const = 0;
    virtual void SetLoop(boost::shared_ptr<ILoop> loop) = 0;
    virtual boost::shared_ptr<ILoop> GetLoop() const = 0;
    // The wave keeps owning the loop.
    virtual const ILoop* GetLoopObject() const = 0;
    virtual ILoop* GetLoopObject() = 0;
    virtual void SetEnvelope(boost::shared_ptr<IEnvelope> envelope) = 0;
    virtual boost::shared_ptr<IEnvelope> GetEnvelope() const = 0;
    virtual const IEnvelope* GetEnvelopeObject() const = 0;
    virtual IEnvelope* GetEnvelopeObject() = 0;
    // The wave shares the given collection as it is, unconverted.
    virtual void SetChannelCollection(boost::shared_ptr<CChannelCollection> collection) = 0;
    virtual boost::shared_ptr<CChannelCollection> GetChannelCollection() const = 0;
    virtual const CChannelCollection* GetChannelCollectionObject() const = 0;
    virtual CChannelCollection* GetChannelCollectionObject() = 0;

    // Copies from source what the selection names: the wave's values, its
    // two selections, its channels (up to the smaller count), its envelope
    // and its loop. An empty selection copies all of it. Nothing is
    // normalised here.
    void Assign(const IWave& source, const CEntityCollection<>& selection);
};

} // namespace SL
