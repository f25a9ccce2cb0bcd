#pragma once

#include "foundation/gt/Iterator.h"
#include "sound/formats/SampleIterator.h"
#include "sound/waves/FileSampleBufferFactory.h"
#include "sound/waves/OpenEndedOutput.h"
#include "sound/waves/SampleEndianConverter.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <istream>
#include <ostream>

namespace SL {

// An output stream of one format's samples, taken as the format's element.
template <SampleFormatCode Code>
class ITypedOutputSampleIterator : public GT::IOutputIterator<const SampleElement<Code>&, IOutputSampleIterator>
{
};

namespace Detail {

// What both file iterators keep: the file's run of samples in a stream and
// the one sample on its way.
template <SampleFormatCode Code, class Stream>
class CFileSampleRun
{
protected:
    static constexpr int kBytesPerSample = BytesPerSample(Code);

    // The attribute's byte order is that of the file; [first, end) is cut to
    // whole frames. The stream is positioned at the first sample.
    CFileSampleRun(const CSampleAttribute& fileAttribute, boost::shared_ptr<Stream> stream, std::int32_t first,
                   std::int32_t end);

    CSampleAttribute attribute;
    boost::shared_ptr<Stream> stream;
    // Byte offsets in the stream. 64-bit, so that stepping past a range that
    // ends near the largest 32-bit offset cannot overflow.
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t position = 0;
    unsigned char sample[kBytesPerSample] = {};
    CSampleEndianConverter<Code> converter;
    bool good = true;
};

} // namespace Detail

// Reads the samples of a file's data range one at a time, in storage order,
// and delivers them in native byte order. The stream is read sequentially:
// nobody else may move it while the iterator is used.
//
// The first sample is read on construction. HasNext is true while the current
// sample was read whole and lies inside the range; a sample cut short by the
// end of the file is never delivered.
template <SampleFormatCode Code>
class CFileInputSampleIterator : public ITypedInputSampleIterator<Code>,
                                 private Detail::CFileSampleRun<Code, std::istream>
{
public:
    using Element = SampleElement<Code>;

    // The attribute's byte order is that of the file; [first, end) is cut to
    // whole frames.
    CFileInputSampleIterator(const CSampleAttribute& attribute, boost::shared_ptr<std::istream> stream,
                             std::int32_t first, std::int32_t end);

    bool HasNext() const override;
    void Next() override;
    // In native byte order.
    const CSampleAttribute& GetSampleAttribute() const override { return this->attribute; }
    bool IsGood() const override { return this->good; }
    Element Get() const override { return this->converter.Read(this->sample); }

    // Reads channel 0 of the frame.
    void SetLocation(std::int32_t frame) override;
    // The frame of the current sample.
    std::int32_t GetLocation() const override;

private:
    using CRun = Detail::CFileSampleRun<Code, std::istream>;
    using CRun::kBytesPerSample;

    // Reads the sample at the position and moves the position past it.
    void Read();
};

// Takes samples in native byte order and writes them to a file's data range
// in the file's byte order: Put stores the sample, Next writes it. Finishing
// the iterator writes the file's header for the samples written (Finish, or
// the release of the iterator), so that the file is complete.
template <SampleFormatCode Code>
class CFileOutputSampleIterator : public ITypedOutputSampleIterator<Code>,
                                  public IOpenEndedOutput,
                                  private Detail::CFileSampleRun<Code, std::ostream>
{
public:
    using Element = SampleElement<Code>;

    // The attribute's byte order is that of the file; [first, end) is cut to
    // whole frames, end kOpenEnd meaning as many samples as are written.
    CFileOutputSampleIterator(const CSampleAttribute& attribute, boost::shared_ptr<std::ostream> stream,
                              std::int32_t first, std::int32_t end,
                              CFileSampleBufferFactory::CHeaderWriter headerWriter);
    ~CFileOutputSampleIterator() override;

    // True while one more sample fits in the range.
    bool HasNext() const override;
    void Next() override;
    const CSampleAttribute& GetSampleAttribute() const override { return this->attribute; }
    bool IsGood() const override { return this->good; }
    void Put(const Element& value) override { this->converter.Write(value, this->sample); }

    // An output iterator does not move back.
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }
    std::int32_t GetOffsetLocation(std::int32_t) const override { return 0; }

    bool IsOpenEnded() const override { return openEnded; }

    // Writes the header for the samples written so far and flushes the file;
    // later calls answer the first result. False when a write failed: the
    // header is then not written.
    bool Finish();

private:
    using CRun = Detail::CFileSampleRun<Code, std::ostream>;
    using CRun::kBytesPerSample;

    // The header is written in the file's byte order.
    CSampleAttribute fileAttribute;
    bool openEnded = false;
    CFileSampleBufferFactory::CHeaderWriter headerWriter;
    bool finished = false;
    bool finishResult = false;
};

// An iterator of the source's sample format; empty for a format without file
// iterators.
boost::shared_ptr<IInputSampleIterator> CreateFileInputSampleIterator(
    const CFileSampleBufferFactory::CInputSource& source);
boost::shared_ptr<IOutputSampleIterator> CreateFileOutputSampleIterator(
    const CFileSampleBufferFactory::COutputSource& source);

// Finishes a file output iterator (see CFileOutputSampleIterator::Finish);
// false for any other iterator.
bool FinishSampleOutput(IOutputSampleIterator& iterator);

} // namespace SL
