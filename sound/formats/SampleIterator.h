#pragma once

#include "foundation/gt/Iterator.h"
#include "sound/formats/Locatable.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/formats/SampleFormat.h"

#include <cstdint>

namespace SL {

// A stream of samples between files, buffers, decorators and the audio output.
// Read it as: Get the value, test HasNext, then Next. Stream trouble shows only
// through IsGood.
class ISampleIteratorBase : public GT::IIteratorBase, public ILocatable1D
{
public:
    // Valid while the iterator lives.
    virtual const CSampleAttribute& GetSampleAttribute() const = 0;
    virtual bool IsGood() const { return true; }
    // A count of the device's frames as the underlying source counts its
    // samples: a decorator that presents a mono source as two channels gives
    // each frame one source sample, so it answers its source's answer for the
    // same count.
    virtual std::int32_t ToSourceSampleCount(std::int32_t count) const { return count; }
};

class IInputSampleIterator : public ISampleIteratorBase
{
};

class IOutputSampleIterator : public ISampleIteratorBase
{
};

// An input stream of one format's samples, delivered as the format's element.
template <SampleFormatCode Code>
class ITypedInputSampleIterator : public GT::IInputIterator<SampleElement<Code>, IInputSampleIterator>
{
};

} // namespace SL
