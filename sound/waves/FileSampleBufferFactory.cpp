/*
 * Finds or plans the sample region of a RIFF wave or AIFF file and builds sample buffers and
 * iterators on it. For input, a probe picks the file kind, the headers are read into a chunk tree,
 * and the sample format and byte range go into a source. For output, a layout fixes byte order,
 * header size and header writer before any sample is written, and the samples go behind the room
 * left for the header. The buffer calls that header writer later, when the written length is
 * known. Requests that cannot be met end in an empty pointer.
 */
#include "sound/waves/FileSampleBufferFactory.h"

#include "foundation/gt/RangedNumber.h"
#include "sound/formats/Rounding.h"
#include "sound/waves/DataSource.h"
#include "sound/waves/FileDto.h"
#include "sound/waves/FileSampleBuffer.h"
#include "sound/waves/FileSampleIterator.h"
#include "sound/waves/SampleStorage.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace SL {

namespace {

// Sources and buffers hold stream offsets in 32 signed bits. The limit itself is a 64-bit value,
// so that offsets can be compared with it before they are narrowed.
constexpr std::int64_t kLargestOffset = std::numeric_limits<std::int32_t>::max();

// Reading only the headers: the chunk of the sample format and the chunk of
// the samples, whose bytes are stepped over. Every other chunk is skipped.
template <class FormatChunk, class SampleChunk>
class CHeaderFactory : public CIffContainerChunk::IChunkFactory
{
public:
    CHeaderFactory(CIffChunk::CFourCharacterCode formatId, CIffChunk::CFourCharacterCode sampleId)
        : formatId(std::move(formatId)), sampleId(std::move(sampleId))
    {
    }

    std::unique_ptr<CIffChunk> CreateChunk(CIffChunk::CFourCharacterCode id) override
    {
        if (id == formatId)
            return std::make_unique<FormatChunk>();
        if (id == sampleId)
            return std::make_unique<SampleChunk>(false);
        return nullptr;
    }

private:
    CIffChunk::CFourCharacterCode formatId;
    CIffChunk::CFourCharacterCode sampleId;
};

// The file's chunk tree as far as the headers go; none when it cannot be read.
template <class Dto, class FormatChunk, class SampleChunk>
std::unique_ptr<Dto> ReadHeaders(const boost::shared_ptr<std::istream>& stream,
                                 const CIffChunk::CFourCharacterCode& formatId,
                                 const CIffChunk::CFourCharacterCode& sampleId)
{
    // A null stream is refused here, so the two readers that call this need no test of their own.
    // A tree whose reading failed is dropped whole.
    if (!stream)
        return nullptr;
    auto dto = std::make_unique<Dto>(boost::make_shared<CHeaderFactory<FormatChunk, SampleChunk>>(formatId, sampleId));
    return dto->Read(*stream) ? std::move(dto) : nullptr;
}

// The length of the stream's content, or -1 when it cannot tell.
std::int64_t StreamLength(std::istream& stream)
{
    // Reading the headers can leave the stream at its end with a failure flag set, and a seek on a
    // failed stream does nothing. The position is not put back: a buffer's shared stream starts
    // with an unknown position and seeks before its first read.
    stream.clear();
    stream.seekg(0, std::ios_base::end);
    const std::int64_t length = stream.fail() ? -1 : static_cast<std::int64_t>(stream.tellg());
    stream.clear();
    return length;
}

// A declared data size can run past the end of the file (a writer that could
// not seek back declares the largest size): only what the file holds counts.
boost::shared_ptr<CFileSampleBufferFactory::CInputSource> MakeInputSource(
    const CWaveFileFormat& format, CSampleAttribute attribute, const boost::shared_ptr<std::istream>& stream,
    std::int64_t begin, std::int64_t end)
{
    const std::int64_t length = StreamLength(*stream);
    if (length >= 0)
        end = std::min(end, length);
    // With 2 channels of 16 bits, samples from offset 44 and a file of 1047 bytes, the 1003 bytes
    // left hold 250 whole frames, so the range becomes 44 to 1044.
    const CLocationRange range = TrimToWholeFrames(attribute, begin, end);
    // A file without one whole frame has no sound to give.
    if (range.end <= range.start)
        return {};
    // The attribute arrives with a frame count of 0. Counting from the trimmed range keeps the
    // count in step with dataBegin and dataEnd, whatever size the header declares.
    attribute.SetFrameCount(attribute.GetFrameCount(std::int64_t{range.end} - range.start));

    auto source = boost::make_shared<CFileSampleBufferFactory::CInputSource>();
    source->format = format;
    source->attribute = attribute;
    source->stream = stream;
    source->dataBegin = range.start;
    source->dataEnd = range.end;
    return source;
}

// How a new file of the format is laid out, when it can hold the attribute's
// samples at all.
struct COutputLayout
{
    int byteOrder = GT::kNativeByteOrder;
    std::int32_t headerSize = 0;
    CFileSampleBufferFactory::CHeaderWriter headerWriter;
};

// Use the layout only when the answer is true: it is already filled in when the channel or size
// check at the end refuses the request.
bool GetOutputLayout(const CWaveFileFormat& format, const CSampleAttribute& attribute, COutputLayout& layout)
{
    const SampleFormatCode code = attribute.GetBitDepth().GetCode();
    // The limit comes from the header's channel field: WriteRiffWaveHeader narrows the count to 16
    // unsigned bits (65535 at most), WriteFormAiffHeader to 16 signed bits (32767 at most).
    std::int32_t largestChannelCount = 0;
    if (format == CWaveFileFormat::WINWAVE) {
        layout = {GT::kLittleEndian, CFileSampleBufferFactory::kRiffWaveHeaderSize,
                  &CFileSampleBufferFactory::WriteRiffWaveHeader};
        largestChannelCount = std::numeric_limits<std::uint16_t>::max();
    } else if (format == CWaveFileFormat::AIFF) {
        // AIFF stores 8-bit samples signed; the unsigned 8-bit format would
        // come out with every sample off by half the range. Nor has AIFF (as
        // opposed to AIFF-C) a way to say that samples are floats.
        if (code == INTEGER8 || (code & 0x10000u) == 0)
            return false;
        layout = {GT::kBigEndian, CFileSampleBufferFactory::kFormAiffHeaderSize,
                  &CFileSampleBufferFactory::WriteFormAiffHeader};
        largestChannelCount = std::numeric_limits<std::int16_t>::max();
    } else {
        return false;
    }
    // A frame count of 0 passes the size check below, since it needs no bytes; MakeOutputSource
    // turns it into an output without a fixed end.
    const std::int32_t channels = attribute.GetChannelCount();
    if (channels < 1 || channels > largestChannelCount)
        return false;
    // The sizes must fit the header's 32-bit fields.
    return attribute.GetByteCount(attribute.GetFrameCount()) <= kLargestOffset - layout.headerSize;
}

boost::shared_ptr<CFileSampleBufferFactory::COutputSource> MakeOutputSource(
    const CWaveFileFormat& format, const CSampleAttribute& attribute, const boost::shared_ptr<std::ostream>& stream)
{
    COutputLayout layout;
    if (!stream || !GetOutputLayout(format, attribute, layout))
        return {};
    auto source = boost::make_shared<CFileSampleBufferFactory::COutputSource>();
    source->format = format;
    source->attribute = attribute;
    // The byte order of the file format replaces the one the caller's attribute carries; the rest
    // of the attribute stays as given.
    source->attribute.SetByteOrder(layout.byteOrder);
    source->stream = stream;
    // Samples start right behind the header, which is not written yet. The room left here must
    // match what the header writer produces, or the header would overlap the samples or leave a
    // gap.
    source->dataBegin = layout.headerSize;
    // For 1000 frames of 2 channels with 16 bits this is 4000, and dataEnd lies 4000 bytes past
    // the header. The narrowing cast below cannot overflow, because GetOutputLayout has already
    // held header and samples together to the largest 32-bit offset.
    const std::int64_t bytes = attribute.GetByteCount(attribute.GetFrameCount());
    source->dataEnd =
        bytes == 0 ? CFileSampleBufferFactory::kOpenEnd : static_cast<std::int32_t>(layout.headerSize + bytes);
    source->headerWriter = layout.headerWriter;
    return source;
}

// Checked before the file is opened, so that a request that cannot be
// written leaves an existing file alone.
bool CanWrite(const CSampleAttribute& attribute, const CWaveFileFormat& format)
{
    COutputLayout layout;
    // The format code needs its own test, as GetOutputLayout does not ask whether files can hold
    // it. Otherwise CreateOutputFileSampleBuffer would refuse it only after the open had emptied
    // the file.
    return IsFileSampleFormat(attribute.GetBitDepth().GetCode()) && GetOutputLayout(format, attribute, layout);
}

// An empty range, with end equal to begin, is accepted: it gives a header for zero samples.
bool IsWritableHeaderRange(const boost::shared_ptr<std::ostream>& stream, std::int32_t begin, std::int32_t end)
{
    // A failed stream reports position -1: nothing may be written then.
    return stream && !stream->fail() && begin >= 0 && end >= begin;
}

} // namespace

// Cuts a byte range to whole frames within the 32-bit offsets. The result never runs backwards: a
// range that is empty, reversed or without a usable frame size collapses to its clamped start.
// Only the end moves to drop a partial frame, so 44 to 1047 with 4-byte frames gives 44 + 1003 / 4
// * 4 = 1044.
CLocationRange TrimToWholeFrames(const CSampleAttribute& attribute, std::int64_t begin, std::int64_t end)
{
    begin = std::clamp<std::int64_t>(begin, 0, kLargestOffset);
    end = std::min(end, kLargestOffset);
    // The product is formed in 64 bits so that a large channel count cannot overflow it. The test
    // for a positive size below also keeps the division from dividing by zero.
    const std::int64_t frameBytes =
        std::int64_t{attribute.GetChannelCount()} * attribute.GetBitDepth().GetBytesPerSample();
    const auto start = static_cast<std::int32_t>(begin);
    if (frameBytes <= 0 || end <= begin)
        return {start, start};
    return {start, static_cast<std::int32_t>(begin + (end - begin) / frameBytes * frameBytes)};
}

// ---------------------------------------------------------------------------
// Sources

boost::shared_ptr<CFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::CreateInputSourceFromRiffWave(
    const boost::shared_ptr<std::istream>& stream) const
{
    using CFormat = CRiffWaveFileChunks::CFormatChunk;
    using CData = CRiffWaveFileChunks::CDataChunk;
    // The chunk pointers found below point into this tree, so it has to stay alive until the
    // source is made.
    const auto dto = ReadHeaders<CRiffWaveDto, CFormat, CData>(stream, ChunkId::FMT, ChunkId::DATA);
    const auto* format = dto ? dto->FindChunkAs<CFormat>(ChunkId::FMT) : nullptr;
    const auto* data = dto ? dto->FindChunkAs<CData>(ChunkId::DATA) : nullptr;
    if (!format || !data || format->channelCount < 1)
        return {};
    const std::optional<CSampleStorage> storage = GetRiffWaveStorage(*format);
    if (!storage || storage->bitDepth == CBitDepth::NONE)
        return {};
    // The frame count of 0 is provisional; MakeInputSource sets the real one from the bytes that
    // the file holds.
    const CSampleAttribute attribute(storage->bitDepth, static_cast<double>(format->sampleRate), format->channelCount,
                                     0, storage->byteOrder);
    return MakeInputSource(CWaveFileFormat::WINWAVE, attribute, stream, data->GetHeader().GetDataPosition(),
                           data->GetHeader().GetDataEnd());
}

boost::shared_ptr<CFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::CreateInputSourceFromFormAiff(
    const boost::shared_ptr<std::istream>& stream) const
{
    using CCommon = CFormAiffFileChunks::CCommonChunk;
    using CSoundData = CFormAiffFileChunks::CSoundDataChunk;
    const auto dto = ReadHeaders<CFormAiffDto, CCommon, CSoundData>(stream, ChunkId::COMM, ChunkId::SSND);
    const auto* common = dto ? dto->FindChunkAs<CCommon>(ChunkId::COMM) : nullptr;
    const auto* sound = dto ? dto->FindChunkAs<CSoundData>(ChunkId::SSND) : nullptr;
    if (!common || !sound || common->channelCount < 1)
        return {};
    // The form type matters as well as the common chunk: whether the file is of the compressed
    // form takes part in deciding how its samples are stored.
    const std::optional<CSampleStorage> storage = GetFormAiffStorage(*common, dto->IsCompressedForm());
    // 8-bit AIFF samples are signed, and there is no signed 8-bit file format.
    if (!storage || storage->bitDepth == CBitDepth::INTEGER8)
        return {};
    const CSampleAttribute attribute(storage->bitDepth, common->sampleRate, common->channelCount, 0,
                                     storage->byteOrder);
    // The samples start after the offset and block size fields, and after
    // as many bytes again as the offset field says.
    const std::int64_t first = sound->GetHeader().GetDataPosition() + 8;
    // The skip is worked out from the bytes left behind the two fields. If the start ends up at or
    // past this end, MakeInputSource finds no whole frame and gives no source.
    const std::int64_t end = sound->GetHeader().GetDataEnd();
    return MakeInputSource(CWaveFileFormat::AIFF, attribute, stream, first + GetSoundDataSkip(*sound, end - first),
                           end);
}

boost::shared_ptr<CFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::CreateInputSource(
    const boost::shared_ptr<std::istream>& stream) const
{
    // The stream must not be null here. CanRead puts back the position and state it found, so the
    // second probe, and then the reader of the matching kind, start where the caller left the
    // stream.
    CRiffWaveDto riffWave(boost::make_shared<CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(true));
    if (riffWave.CanRead(*stream))
        return CreateInputSourceFromRiffWave(stream);
    CFormAiffDto formAiff(boost::make_shared<CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(true));
    if (formAiff.CanRead(*stream))
        return CreateInputSourceFromFormAiff(stream);
    return {};
}

boost::shared_ptr<CFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceToRiffWave(
    const CSampleAttribute& attribute, const boost::shared_ptr<std::ostream>& stream) const
{
    return MakeOutputSource(CWaveFileFormat::WINWAVE, attribute, stream);
}

boost::shared_ptr<CFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceToFormAiff(
    const CSampleAttribute& attribute, const boost::shared_ptr<std::ostream>& stream) const
{
    return MakeOutputSource(CWaveFileFormat::AIFF, attribute, stream);
}

// ---------------------------------------------------------------------------
// Headers

bool CFileSampleBufferFactory::WriteRiffWaveHeader(const CSampleAttribute& attribute,
                                                   const boost::shared_ptr<std::ostream>& stream,
                                                   std::int32_t begin, std::int32_t end)
{
    if (!IsWritableHeaderRange(stream, begin, end))
        return false;
    const SampleFormatCode code = attribute.GetBitDepth().GetCode();
    // The low 16 bits of the code are the bits per sample, and the bit 0x10000 tells integer
    // samples from floats.
    const auto bits = static_cast<std::uint16_t>(code & 0xFFFFu);
    const auto channels = static_cast<std::uint16_t>(attribute.GetChannelCount());

    auto format = boost::make_shared<CRiffWaveFileChunks::CFormatChunk>();
    format->formatTag = (code & 0x10000u) != 0 ? CRiffWaveFileChunks::kIntegerPcm : CRiffWaveFileChunks::kIeeeFloat;
    format->channelCount = channels;
    format->sampleRate = RoundToUInt32(attribute.GetSampleRate());
    // For 2 channels of 16 bits at 44100 Hz this is 2 * 2 * 44100 = 176400 bytes per second, with
    // a block alignment of 4. The rounded rate is used, so the field agrees with the sample rate
    // in the same header.
    format->averageBytesPerSecond = static_cast<std::uint32_t>(bits / 8) * channels * format->sampleRate;
    format->blockAlignment = static_cast<std::uint16_t>(channels * BytesPerSample(code));
    format->bitsPerSample = bits;
    format->extraFormatSize = 0;

    // The samples are already in the stream: the data chunk only steps over
    // them, so that its size is counted.
    auto data = boost::make_shared<CRiffWaveFileChunks::CDataChunk>(false);
    data->SetSkipSize(static_cast<std::uint32_t>(end - begin));

    CRiffWaveDto dto(boost::make_shared<CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(false));
    // The format chunk has to come before the data chunk, and nothing may be added between or
    // before them without changing kRiffWaveHeaderSize: the samples already stand at the offset
    // derived from it.
    dto.push_back(format);
    dto.push_back(data);
    // The samples have left the stream behind the header, so it goes back to the start. The buffer
    // forgets its known stream position after this call, as the write moves the stream without its
    // knowledge.
    stream->seekp(0, std::ios_base::beg);
    return dto.Write(*stream);
}

bool CFileSampleBufferFactory::WriteFormAiffHeader(const CSampleAttribute& attribute,
                                                   const boost::shared_ptr<std::ostream>& stream,
                                                   std::int32_t begin, std::int32_t end)
{
    if (!IsWritableHeaderRange(stream, begin, end))
        return false;
    const SampleFormatCode code = attribute.GetBitDepth().GetCode();
    const std::int32_t channels = attribute.GetChannelCount();

    auto common = boost::make_shared<CFormAiffFileChunks::CCommonChunk>();
    common->channelCount = static_cast<std::int16_t>(channels);
    // Only whole frames count: 4003 bytes with 2 channels of 16 bits give 4003 / 2 / 2 = 1000. The
    // channel test guards the division.
    common->sampleFrameCount =
        channels < 1 ? 0u : static_cast<std::uint32_t>((end - begin) / channels / BytesPerSample(code));
    common->sampleSize = static_cast<std::int16_t>(code & 0xFFFFu);
    // The rate is passed on unrounded here, while the RIFF header takes it as a whole number.
    common->sampleRate = attribute.GetSampleRate();

    auto sound = boost::make_shared<CFormAiffFileChunks::CSoundDataChunk>(false);
    // With an offset of 0 the samples follow directly after the two fields, which is where
    // CreateInputSourceFromFormAiff looks for them when the file is read again.
    sound->offset = 0;
    sound->blockSize = 0;
    sound->SetSkipSize(static_cast<std::uint32_t>(end - begin));

    CFormAiffDto dto(boost::make_shared<CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(false));
    // As in the RIFF header, the order and number of chunks decide where the samples begin, so
    // they must stay in step with kFormAiffHeaderSize.
    dto.push_back(common);
    dto.push_back(sound);
    stream->seekp(0, std::ios_base::beg);
    return dto.Write(*stream);
}

// ---------------------------------------------------------------------------
// Buffers and iterators

boost::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::CreateInputFileSampleBuffer(
    const CInputSource& source) const
{
    if (!source.stream)
        return {};
    // The buffer is a template on the sample format, so the dispatch turns the run-time code into
    // a compile-time constant. The constexpr test keeps the template from being instantiated for
    // formats that files cannot hold; those give an empty pointer.
    return DispatchSampleFormat(source.attribute.GetBitDepth().GetCode(), [&](auto code) {
        boost::shared_ptr<ISampleBuffer> buffer;
        if constexpr (IsFileSampleFormat(code))
            buffer.reset(new CFileSampleBuffer<code>(source.format, source.attribute, source.stream,
                                                     source.dataBegin, source.dataEnd));
        return buffer;
    });
}

boost::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::CreateOutputFileSampleBuffer(
    const COutputSource& source) const
{
    if (!source.stream)
        return {};
    // The end and the header writer travel with the source: kOpenEnd makes the buffer open-ended,
    // and without a header writer its WriteHeader would only answer false.
    return DispatchSampleFormat(source.attribute.GetBitDepth().GetCode(), [&](auto code) {
        boost::shared_ptr<ISampleBuffer> buffer;
        if constexpr (IsFileSampleFormat(code))
            buffer.reset(new CFileSampleBuffer<code>(source.format, source.attribute, source.stream,
                                                     source.dataBegin, source.dataEnd, source.headerWriter));
        return buffer;
    });
}

boost::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::CreateInputBuffer(const std::string& path) const
{
    CFileDataSource file(path, false);
    // The source and then the buffer share ownership of the stream, so it stays open after the
    // local data source is gone.
    const boost::shared_ptr<std::istream> stream = file.OpenRead();
    if (!stream)
        return {};
    const boost::shared_ptr<CInputSource> source = CreateInputSource(stream);
    return source ? CreateInputFileSampleBuffer(*source) : boost::shared_ptr<ISampleBuffer>();
}

boost::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::CreateOutputBuffer(const CSampleAttribute& attribute,
                                                                              const std::string& path,
                                                                              const CWaveFileFormat& format) const
{
    if (!CanWrite(attribute, format))
        return {};
    CFileDataSource file(path, false);
    // OpenWrite empties an existing file, so it must stay behind the CanWrite test. A failed open
    // needs no test of its own, since MakeOutputSource answers an empty stream with an empty
    // source. The header is still missing when the buffer is returned: the caller has to call
    // WriteHeader after the last sample.
    const boost::shared_ptr<COutputSource> source = MakeOutputSource(format, attribute, file.OpenWrite());
    return source ? CreateOutputFileSampleBuffer(*source) : boost::shared_ptr<ISampleBuffer>();
}

boost::shared_ptr<IInputSampleIterator> CFileSampleBufferFactory::CreateInputIterator(const std::string& path) const
{
    CFileDataSource file(path, false);
    const boost::shared_ptr<std::istream> stream = file.OpenRead();
    if (!stream)
        return {};
    // The iterator takes the same source as a buffer would, so both see the same trimmed range and
    // frame count for one file.
    const boost::shared_ptr<CInputSource> source = CreateInputSource(stream);
    return source ? CreateFileInputSampleIterator(*source) : boost::shared_ptr<IInputSampleIterator>();
}

boost::shared_ptr<IOutputSampleIterator> CFileSampleBufferFactory::CreateOutputIterator(
    const std::string& path, const CSampleAttribute& attribute, const CWaveFileFormat& format) const
{
    if (!CanWrite(attribute, format))
        return {};
    CFileDataSource file(path, false);
    // As for the output buffer, the file is opened only once CanWrite has agreed, and a failed
    // open comes back as an empty source.
    const boost::shared_ptr<COutputSource> source = MakeOutputSource(format, attribute, file.OpenWrite());
    return source ? CreateFileOutputSampleIterator(*source) : boost::shared_ptr<IOutputSampleIterator>();
}

} // namespace SL
