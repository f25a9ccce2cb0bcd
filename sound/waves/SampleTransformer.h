#pragma once

#include "foundation/gt/Iterator.h"
#include "sound/formats/BitDepth.h"
#include "sound/formats/SampleIterator.h"
#include "sound/waves/SampleBuffer.h"

#include <boost/shared_ptr.hpp>

namespace SL {

// Moves samples of one format between buffers and sample iterators, changing
// only the byte order.
//
// Completion modes: 0 drains the source after the copy; 1 fills the rest of the
// destination with silence; 2 does both; any other value neither. An
// open-ended destination (IOpenEndedOutput) is never filled.
// Results: 0 the source still had samples, 1 the source ran out first, 2 both
// ran out together; kWrongFormat when a side is not of the transformer's
// format, in which case nothing is touched.
class ISampleTransformer
{
public:
    static constexpr int kWrongFormat = -1;

    virtual ~ISampleTransformer() = default;
    virtual int TransformToIterator(const ISampleBuffer& source, IOutputSampleIterator& destination,
                                    int completionMode) = 0;
    virtual int TransformToBuffer(IInputSampleIterator& source, const ISampleBuffer& destination,
                                  int completionMode) = 0;
    virtual int TransformBuffer(const ISampleBuffer& source, const ISampleBuffer& destination,
                                int completionMode) = 0;
};

template <SampleFormatCode Code>
class CSampleTransformer : public ISampleTransformer
{
public:
    using Element = SampleElement<Code>;
    using CTypedInput = GT::IInputIterator<Element, IInputSampleIterator>;
    using CTypedOutput = GT::IOutputIterator<const Element&, IOutputSampleIterator>;

    int TransformToIterator(const ISampleBuffer& source, IOutputSampleIterator& destination,
                            int completionMode) override;
    int TransformToBuffer(IInputSampleIterator& source, const ISampleBuffer& destination,
                          int completionMode) override;
    int TransformBuffer(const ISampleBuffer& source, const ISampleBuffer& destination, int completionMode) override;
};

// Empty for a bit depth other than the six file formats.
boost::shared_ptr<ISampleTransformer> CreateSampleTransformer(const CBitDepth& bitDepth);

} // namespace SL
