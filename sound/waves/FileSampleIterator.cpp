/*
 * Moves samples one at a time between a stream and its caller, converting between the file's byte
 * order and the native one. Both iterator kinds share a run holding the byte range, the current
 * position, one sample's bytes and a flag that stays false after the first failure. Input reads
 * one sample ahead, so its position lies just past the sample on offer; output stores a sample on
 * Put and sends it to the stream on Next. Finishing an output hands the written range to the
 * header writer, so it must come after the last Next. The functions at the end select the template
 * instance from the bit depth.
 */
#include "sound/waves/FileSampleIterator.h"

#include <type_traits>

namespace SL {

namespace {

// A stream that has no buffer cannot be used at all: mark it bad, as opening
// it would have.
template <class Stream>
void ResetStreamState(Stream& stream)
{
    stream.clear(stream.rdbuf() ? std::ios_base::goodbit : std::ios_base::badbit);
}

// Works on a copy: callers see native order in the iterator's attribute, while the converter is
// built from the file's own order.
CSampleAttribute WithNativeOrder(CSampleAttribute attribute)
{
    attribute.SetByteOrder(GT::kNativeByteOrder);
    return attribute;
}

} // namespace

// ---------------------------------------------------------------------------

namespace Detail {

template <SampleFormatCode Code, class Stream>
CFileSampleRun<Code, Stream>::CFileSampleRun(const CSampleAttribute& fileAttribute,
                                             boost::shared_ptr<Stream> streamIn, std::int32_t firstIn,
                                             std::int32_t endIn)
    : attribute(WithNativeOrder(fileAttribute))
    , stream(std::move(streamIn))
    , converter(fileAttribute.GetByteOrder())
{
    const CLocationRange range = TrimToWholeFrames(fileAttribute, firstIn, endIn);
    first = range.start;
    end = range.end;
    position = first;
    // The range is already set here, so location arithmetic works without a stream; the false flag
    // keeps later calls from dereferencing it.
    if (!stream) {
        good = false;
        return;
    }
    // Flags left by earlier use must go first, because a seek on a failed stream does nothing.
    ResetStreamState(*stream);
    if constexpr (std::is_base_of_v<std::istream, Stream>)
        stream->seekg(first, std::ios_base::beg);
    else
        stream->seekp(first, std::ios_base::beg);
    good = !stream->fail();
}

} // namespace Detail

// ---------------------------------------------------------------------------
// Input

template <SampleFormatCode Code>
CFileInputSampleIterator<Code>::CFileInputSampleIterator(const CSampleAttribute& fileAttribute,
                                                         boost::shared_ptr<std::istream> stream,
                                                         std::int32_t first, std::int32_t end)
    : CRun(fileAttribute, std::move(stream), first, end)
{
    Read();
}

template <SampleFormatCode Code>
void CFileInputSampleIterator<Code>::Read()
{
    // Nothing is read past the range: a sample there is never delivered, and
    // reading it could only fail the stream at the end of the file.
    if (this->position > this->end - kBytesPerSample) {
        // Steps to one sample past the end, which makes HasNext false, and then stays there
        // however often Next is called. With 16-bit samples in [44, 52), the last sample leaves
        // the position at 52 and the following call moves it to 54.
        if (this->position <= this->end)
            this->position += kBytesPerSample;
        return;
    }
    if (this->good) {
        this->stream->read(reinterpret_cast<char*>(this->sample), kBytesPerSample);
        // A short read ends the iteration for good: nothing sets the flag again, not even
        // SetLocation.
        if (this->stream->gcount() != kBytesPerSample)
            this->good = false;
    }
    this->position += kBytesPerSample;
}

template <SampleFormatCode Code>
bool CFileInputSampleIterator<Code>::HasNext() const
{
    return this->good && this->position - kBytesPerSample >= this->first && this->position <= this->end;
}

template <SampleFormatCode Code>
void CFileInputSampleIterator<Code>::Next()
{
    Read();
}

template <SampleFormatCode Code>
void CFileInputSampleIterator<Code>::SetLocation(std::int32_t frame)
{
    // The leading 64-bit factor keeps the whole product in 64 bits, so a large frame number cannot
    // overflow before the range check.
    const std::int64_t target =
        this->first + std::int64_t{kBytesPerSample} * this->attribute.GetChannelCount() * frame;
    // A target equal to the end passes, but Read then finds no room for a sample and fetches
    // nothing.
    if (target < this->first || target > this->end) {
        // Outside the range: no sample there, and nothing to read.
        this->position = this->end + kBytesPerSample;
        return;
    }
    this->position = target;
    if (this->good)
        this->stream->seekg(this->position, std::ios_base::beg);
    this->good = this->good && !this->stream->fail();
    Read();
}

template <SampleFormatCode Code>
std::int32_t CFileInputSampleIterator<Code>::GetLocation() const
{
    const std::int32_t channels = this->attribute.GetChannelCount();
    if (channels <= 0)
        return 0;
    // Takes back the sample read ahead before dividing. For 16-bit stereo from 44, position 50
    // means the sample at 48 is current: (50 - 44 - 2) / 2 / 2 gives frame 1.
    return static_cast<std::int32_t>((this->position - this->first - kBytesPerSample) / channels / kBytesPerSample);
}

// ---------------------------------------------------------------------------
// Output

template <SampleFormatCode Code>
CFileOutputSampleIterator<Code>::CFileOutputSampleIterator(const CSampleAttribute& fileAttributeIn,
                                                           boost::shared_ptr<std::ostream> stream,
                                                           std::int32_t first, std::int32_t end,
                                                           CFileSampleBufferFactory::CHeaderWriter headerWriterIn)
    : CRun(fileAttributeIn, std::move(stream), first, end)
    , fileAttribute(fileAttributeIn)
    , openEnded(end == CFileSampleBufferFactory::kOpenEnd)
    , headerWriter(std::move(headerWriterIn))
{
}

template <SampleFormatCode Code>
CFileOutputSampleIterator<Code>::~CFileOutputSampleIterator()
{
    // The result is lost here, so a caller who must know whether the file is complete calls Finish
    // beforehand.
    Finish();
}

template <SampleFormatCode Code>
bool CFileOutputSampleIterator<Code>::HasNext() const
{
    return this->good && this->position <= this->end - kBytesPerSample;
}

template <SampleFormatCode Code>
void CFileOutputSampleIterator<Code>::Next()
{
    // A sample past the range would not be counted by the header.
    if (!HasNext() || finished)
        return;
    this->stream->write(reinterpret_cast<const char*>(this->sample), kBytesPerSample);
    this->position += kBytesPerSample;
    // A write the stream refused shows at once, not at the next sample.
    this->good = !this->stream->fail();
}

// A sample that was Put but not followed by Next is not in the file and not counted. Four 16-bit
// samples written from 46 give the header writer the range [46, 54).
template <SampleFormatCode Code>
bool CFileOutputSampleIterator<Code>::Finish()
{
    if (finished)
        return finishResult;
    // Set before the checks, so a failed attempt is final too and the destructor does not try
    // again.
    finished = true;
    if (!this->good || !this->stream || this->stream->fail() || !headerWriter)
        return finishResult = false;
    // Output ranges are cut to 32-bit offsets when they are made.
    finishResult = headerWriter(fileAttribute, this->stream, static_cast<std::int32_t>(this->first),
                                static_cast<std::int32_t>(this->position));
    // Buffered bytes may be refused only now, so the stream is checked once more after the flush.
    this->stream->flush();
    finishResult = finishResult && !this->stream->fail();
    return finishResult;
}

// The member bodies live in this source file, so other files can link only to the formats
// instantiated here.
template class CFileInputSampleIterator<INTEGER8>;
template class CFileInputSampleIterator<INTEGER16>;
template class CFileInputSampleIterator<INTEGER24>;
template class CFileInputSampleIterator<INTEGER32>;
template class CFileInputSampleIterator<FLOAT32>;
template class CFileInputSampleIterator<FLOAT64>;

template class CFileOutputSampleIterator<INTEGER8>;
template class CFileOutputSampleIterator<INTEGER16>;
template class CFileOutputSampleIterator<INTEGER24>;
template class CFileOutputSampleIterator<INTEGER32>;
template class CFileOutputSampleIterator<FLOAT32>;
template class CFileOutputSampleIterator<FLOAT64>;

// ---------------------------------------------------------------------------

boost::shared_ptr<IInputSampleIterator> CreateFileInputSampleIterator(
    const CFileSampleBufferFactory::CInputSource& source)
{
    // Turns the run-time code into a compile-time constant. Formats without file iterators skip
    // the construction and return the empty pointer.
    return DispatchSampleFormat(source.attribute.GetBitDepth().GetCode(), [&](auto code) {
        boost::shared_ptr<IInputSampleIterator> iterator;
        if constexpr (IsFileSampleFormat(code))
            iterator.reset(new CFileInputSampleIterator<code>(source.attribute, source.stream, source.dataBegin,
                                                              source.dataEnd));
        return iterator;
    });
}

boost::shared_ptr<IOutputSampleIterator> CreateFileOutputSampleIterator(
    const CFileSampleBufferFactory::COutputSource& source)
{
    // The iterator shares ownership of the stream, which therefore stays alive until the header is
    // written on release.
    return DispatchSampleFormat(source.attribute.GetBitDepth().GetCode(), [&](auto code) {
        boost::shared_ptr<IOutputSampleIterator> iterator;
        if constexpr (IsFileSampleFormat(code))
            iterator.reset(new CFileOutputSampleIterator<code>(source.attribute, source.stream, source.dataBegin,
                                                               source.dataEnd, source.headerWriter));
        return iterator;
    });
}

bool FinishSampleOutput(IOutputSampleIterator& iterator)
{
    bool result = false;
    DispatchSampleFormat(iterator.GetSampleAttribute().GetBitDepth().GetCode(), [&](auto code) {
        if constexpr (IsFileSampleFormat(code)) {
            // The bit depth alone does not prove the type, as another kind of output may have the
            // same one; the cast then gives null and the result stays false.
            if (auto* file = dynamic_cast<CFileOutputSampleIterator<code>*>(&iterator))
                result = file->Finish();
        }
    });
    return result;
}

} // namespace SL
