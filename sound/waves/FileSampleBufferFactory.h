#pragma once

#include "sound/formats/LocationRange.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/waves/WaveFileFormat.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

namespace SL {

class ISampleBuffer;
class IInputSampleIterator;
class IOutputSampleIterator;

// Streams samples to and from RIFF WAVE and FORM AIFF files without loading
// them. An input source says where a file keeps its sample bytes and in which
// format; an output source prepares a new file whose header is written once
// the samples are in. Buffers and iterators are built over either. The factory
// holds nothing: make one where it is needed.
//
// Data ranges are absolute stream offsets, always whole frames: a reader never
// meets half a frame, so iterators always meet their end.
class CFileSampleBufferFactory
{
public:
    // Rewrites the header at the start of the stream for the samples in
    // [begin, end); false when it could not.
    using CHeaderWriter = std::function<bool(const CSampleAttribute& attribute,
                                             const boost::shared_ptr<std::ostream>& stream, std::int32_t begin,
                                             std::int32_t end)>;

    // The data end of an output whose length is not known beforehand: it
    // takes as many samples as are written, and is never filled with silence.
    static constexpr std::int32_t kOpenEnd = 0x7fffffff;
    // "RIFF" size "WAVE", "fmt " with an 18-byte body, "data" header.
    static constexpr std::int32_t kRiffWaveHeaderSize = 46;
    // "FORM" size "AIFF", "COMM" with an 18-byte body, "SSND" header, offset
    // and block size.
    static constexpr std::int32_t kFormAiffHeaderSize = 54;

    struct CInputSource
    {
        CWaveFileFormat format;
        CSampleAttribute attribute;
        boost::shared_ptr<std::istream> stream;
        std::int32_t dataBegin = 0;
        std::int32_t dataEnd = 0;
    };

    struct COutputSource
    {
        CWaveFileFormat format;
        CSampleAttribute attribute;
        boost::shared_ptr<std::ostream> stream;
        std::int32_t dataBegin = 0;
        std::int32_t dataEnd = 0;
        CHeaderWriter headerWriter;
    };

    virtual ~CFileSampleBufferFactory() = default;

    // Nothing is written to the stream. Empty for an attribute without
    // channels, one whose bytes a header cannot count, or 8-bit samples in
    // AIFF (stored signed there, while the 8-bit file format is unsigned).
    boost::shared_ptr<COutputSource> CreateOutputSourceToRiffWave(const CSampleAttribute& attribute,
                                                                  const boost::shared_ptr<std::ostream>& stream) const;
    boost::shared_ptr<COutputSource> CreateOutputSourceToFormAiff(const CSampleAttribute& attribute,
                                                                  const boost::shared_ptr<std::ostream>& stream) const;

    // Empty unless the source's format is one of the six file sample formats.
    boost::shared_ptr<ISampleBuffer> CreateInputFileSampleBuffer(const CInputSource& source) const;
    boost::shared_ptr<ISampleBuffer> CreateOutputFileSampleBuffer(const COutputSource& source) const;

    static bool WriteRiffWaveHeader(const CSampleAttribute& attribute, const boost::shared_ptr<std::ostream>& stream,
                                    std::int32_t begin, std::int32_t end);
    static bool WriteFormAiffHeader(const CSampleAttribute& attribute, const boost::shared_ptr<std::ostream>& stream,
                                    std::int32_t begin, std::int32_t end);

    // RIFF WAVE is tried first, then FORM AIFF. Empty on any failure.
    boost::shared_ptr<ISampleBuffer> CreateInputBuffer(const std::string& path) const;
    // The file is created or emptied; its header is written by the buffer's
    // WriteHeader once the samples are in. Empty for a format other than
    // "WINWAVE" and "AIFF".
    boost::shared_ptr<ISampleBuffer> CreateOutputBuffer(const CSampleAttribute& attribute, const std::string& path,
                                                        const CWaveFileFormat& format) const;

    // A sample iterator over the file's samples in their own format; it keeps
    // the file open. Empty on any failure.
    boost::shared_ptr<IInputSampleIterator> CreateInputIterator(const std::string& path) const;
    // A sample iterator that writes a new file; the header is written when
    // the iterator is finished (FinishSampleOutput, or its release).
    boost::shared_ptr<IOutputSampleIterator> CreateOutputIterator(const std::string& path,
                                                                  const CSampleAttribute& attribute,
                                                                  const CWaveFileFormat& format) const;

protected:
    // Read the headers and step over the sample bytes. Empty when the file
    // is not of the kind, lacks its format or data chunk, has no channels, or
    // holds samples of a size or type without a file sample format.
    boost::shared_ptr<CInputSource> CreateInputSourceFromRiffWave(const boost::shared_ptr<std::istream>& stream) const;
    boost::shared_ptr<CInputSource> CreateInputSourceFromFormAiff(const boost::shared_ptr<std::istream>& stream) const;

private:
    boost::shared_ptr<CInputSource> CreateInputSource(const boost::shared_ptr<std::istream>& stream) const;
};

// Byte offsets [begin, end) cut to whole frames of the attribute. An end below
// begin, or no channels, gives the empty range at begin.
CLocationRange TrimToWholeFrames(const CSampleAttribute& attribute, std::int64_t begin, std::int64_t end);

} // namespace SL
