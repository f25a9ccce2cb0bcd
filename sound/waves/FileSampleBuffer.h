#pragma once

#include "sound/formats/LocationRange.h"
#include "sound/waves/FileSampleBufferFactory.h"
#include "sound/waves/OpenEndedOutput.h"
#include "sound/waves/SampleBuffer.h"
#include "sound/waves/WaveFileFormat.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>
#include <typeinfo>

namespace SL {

// What a file-backed buffer adds to a sample buffer.
class IFileSampleBufferMixin
{
public:
    virtual ~IFileSampleBufferMixin() = default;
    virtual const CWaveFileFormat& GetWaveFileFormat() const = 0;
    // Output buffers: rewrites the file's header for the samples written
    // (the data begin up to the furthest byte written). False, with nothing
    // written, for an input buffer or when a write failed.
    virtual bool WriteHeader() = 0;
    virtual boost::shared_ptr<std::istream> GetInputStream() const = 0;
    virtual boost::shared_ptr<std::ostream> GetOutputStream() const = 0;
    // Absolute stream offsets, whole frames.
    virtual const CLocationRange& GetDataRange() const = 0;
};

// The stream of a file-backed buffer, shared by all its locators. It knows
// where the stream stands, so that a locator seeks only when the stream is not
// already at its own position: reading or writing in storage order costs no
// seek, and iterators of one buffer used in turn do not disturb each other.
template <class Stream>
class CSharedSampleStream
{
public:
    explicit CSharedSampleStream(boost::shared_ptr<Stream> stream) : stream(std::move(stream)) {}

    const boost::shared_ptr<Stream>& GetStream() const { return stream; }

    // False when the bytes could not all be read; the stream keeps its state.
    bool ReadAt(std::int32_t position, unsigned char* bytes, int count)
        requires std::is_base_of_v<std::istream, Stream>
    {
        if (!MoveTo(position, [&] { stream->seekg(position, std::ios_base::beg); }))
            return false;
        stream->read(reinterpret_cast<char*>(bytes), count);
        if (stream->gcount() != count) {
            at = -1;
            return false;
        }
        at = position + count;
        return true;
    }

    bool WriteAt(std::int32_t position, const unsigned char* bytes, int count)
        requires std::is_base_of_v<std::ostream, Stream>
    {
        // A failed write is final: the header must not count what is missing.
        if (failed || !MoveTo(position, [&] { stream->seekp(position, std::ios_base::beg); })) {
            failed = true;
            return false;
        }
        stream->write(reinterpret_cast<const char*>(bytes), count);
        if (stream->fail()) {
            failed = true;
            at = -1;
            return false;
        }
        at = position + count;
        writtenEnd = std::max(writtenEnd, at);
        return true;
    }

    // Someone else moved the stream (the header writer).
    void Forget() { at = -1; }

    bool HasFailed() const { return failed || !stream || stream->fail(); }
    // Past the furthest byte written; -1 before the first write.
    std::int64_t GetWrittenEnd() const { return writtenEnd; }

private:
    template <class Seek>
    bool MoveTo(std::int32_t position, Seek seek)
    {
        if (!stream)
            return false;
        if (at == position && !stream->fail())
            return true;
        if constexpr (std::is_base_of_v<std::istream, Stream>) {
            // A read that stopped at the end of the file must not keep a
            // locator elsewhere from reading.
            if (!stream->bad())
                stream->clear();
        }
        seek();
        if (stream->fail()) {
            at = -1;
            return false;
        }
        at = position;
        return true;
    }

    boost::shared_ptr<Stream> stream;
    std::int64_t at = -1;
    std::int64_t writtenEnd = -1;
    bool failed = false;
};

// Stands at one sample of a file and reads it when it is first asked for,
// keeping it until the locator moves.
template <SampleFormatCode Code>
class CInputFileSampleLocator : public ISampleLocator
{
public:
    static constexpr int kBytesPerSample = BytesPerSample(Code);
    using CStream = CSharedSampleStream<std::istream>;

    CInputFileSampleLocator(boost::shared_ptr<CStream> stream, std::int32_t position)
        : stream(std::move(stream)), position(position)
    {
    }

    CInputFileSampleLocator* Clone() const override { return new CInputFileSampleLocator(*this); }

    // A sample that cannot be read whole reads as zero bytes.
    unsigned char* GetSampleAddress() const override
    {
        if (!cached) {
            if (!stream->ReadAt(position, cache, kBytesPerSample))
                std::memset(cache, 0, sizeof cache);
            cached = true;
        }
        return cache;
    }

    void Advance(std::int32_t byteCount) override
    {
        if (byteCount == 0)
            return;
        position += byteCount;
        cached = false;
    }

    // Throws std::bad_cast for a locator of another kind.
    bool IsEqual(const ISampleLocator& other) const override
    {
        return position == dynamic_cast<const CInputFileSampleLocator&>(other).position;
    }

    std::int32_t GetPosition() const { return position; }

private:
    boost::shared_ptr<CStream> stream;
    std::int32_t position;
    mutable unsigned char cache[kBytesPerSample] = {};
    mutable bool cached = false;
};

// Stands at one sample of a file being written. The caller stores the sample
// into the address it is given; the sample is written when the locator moves
// on or is released, so that "*out++ = value" loses nothing.
template <SampleFormatCode Code>
class COutputFileSampleLocator : public ISampleLocator
{
public:
    static constexpr int kBytesPerSample = BytesPerSample(Code);
    using CStream = CSharedSampleStream<std::ostream>;

    COutputFileSampleLocator(boost::shared_ptr<CStream> stream, std::int32_t position)
        : stream(std::move(stream)), position(position)
    {
    }
    // A copy has nothing pending: the sample belongs to the locator it was
    // stored through, and is written once.
    COutputFileSampleLocator(const COutputFileSampleLocator& other)
        : ISampleLocator(other), stream(other.stream), position(other.position)
    {
    }
    COutputFileSampleLocator& operator=(const COutputFileSampleLocator&) = delete;
    ~COutputFileSampleLocator() override { Flush(); }

    COutputFileSampleLocator* Clone() const override { return new COutputFileSampleLocator(*this); }

    unsigned char* GetSampleAddress() const override
    {
        pending = true;
        return cache;
    }

    void Advance(std::int32_t byteCount) override
    {
        if (byteCount == 0)
            return;
        Flush();
        position += byteCount;
    }

    // Throws std::bad_cast for a locator of another kind.
    bool IsEqual(const ISampleLocator& other) const override
    {
        return position == dynamic_cast<const COutputFileSampleLocator&>(other).position;
    }

    std::int32_t GetPosition() const { return position; }
    bool IsPending() const { return pending; }

private:
    void Flush()
    {
        if (pending)
            stream->WriteAt(position, cache, kBytesPerSample);
        pending = false;
    }

    boost::shared_ptr<CStream> stream;
    std::int32_t position;
    mutable unsigned char cache[kBytesPerSample] = {};
    mutable bool pending = false;
};

// Samples in a wave file's data region, read or written through the file's
// stream one at a time. Positions are absolute stream offsets. A buffer is an
// input or an output buffer for its whole life; an output buffer has its
// header written only by WriteHeader, never on release.
template <SampleFormatCode Code>
class CFileSampleBuffer : public ASampleBuffer<Code>, public IFileSampleBufferMixin, public IOpenEndedOutput
{
public:
    using CInputStream = CSharedSampleStream<std::istream>;
    using COutputStream = CSharedSampleStream<std::ostream>;

    // The range is cut to whole frames.
    CFileSampleBuffer(const CWaveFileFormat& format, const CSampleAttribute& attribute,
                      boost::shared_ptr<std::istream> stream, std::int32_t dataBegin, std::int32_t dataEnd)
        : ASampleBuffer<Code>(attribute)
        , format(format)
        , input(new CInputStream(std::move(stream)))
        , range(TrimToWholeFrames(attribute, dataBegin, dataEnd))
    {
    }

    // End kOpenEnd: as many samples as are written.
    CFileSampleBuffer(const CWaveFileFormat& format, const CSampleAttribute& attribute,
                      boost::shared_ptr<std::ostream> stream, std::int32_t dataBegin, std::int32_t dataEnd,
                      CFileSampleBufferFactory::CHeaderWriter headerWriter)
        : ASampleBuffer<Code>(attribute)
        , format(format)
        , output(new COutputStream(std::move(stream)))
        , range(TrimToWholeFrames(attribute, dataBegin, dataEnd))
        , openEnded(dataEnd == CFileSampleBufferFactory::kOpenEnd)
        , headerWriter(std::move(headerWriter))
    {
    }

    bool IsMemoryBacked() const override { return false; }
    unsigned char* GetDataBegin() const override { return nullptr; }
    unsigned char* GetDataEnd() const override { return nullptr; }
    unsigned char* GetFrameData(std::int32_t) const override { return nullptr; }

    std::int32_t GetBeginPosition() const override { return range.start; }
    std::int32_t GetEndPosition() const override { return range.end; }
    std::int32_t GetByteSize() const override { return range.end - range.start; }

    boost::shared_ptr<ISampleLocator> CreateLocator(std::int32_t position) const override
    {
        if (input && input->GetStream())
            return boost::shared_ptr<ISampleLocator>(new CInputFileSampleLocator<Code>(input, position));
        if (output && output->GetStream())
            return boost::shared_ptr<ISampleLocator>(new COutputFileSampleLocator<Code>(output, position));
        return {};
    }

    const CWaveFileFormat& GetWaveFileFormat() const override { return format; }

    bool WriteHeader() override
    {
        if (!output || !headerWriter || output->HasFailed())
            return false;
        const std::int64_t written = output->GetWrittenEnd();
        const auto end = static_cast<std::int32_t>(written < range.start ? range.start : written);
        const bool result = headerWriter(this->GetSampleAttribute(), output->GetStream(), range.start, end);
        output->Forget();
        output->GetStream()->flush();
        return result && !output->GetStream()->fail();
    }

    boost::shared_ptr<std::istream> GetInputStream() const override
    {
        return input ? input->GetStream() : boost::shared_ptr<std::istream>();
    }
    boost::shared_ptr<std::ostream> GetOutputStream() const override
    {
        return output ? output->GetStream() : boost::shared_ptr<std::ostream>();
    }
    const CLocationRange& GetDataRange() const override { return range; }

    bool IsOpenEnded() const override { return openEnded; }

private:
    CWaveFileFormat format;
    boost::shared_ptr<CInputStream> input;
    boost::shared_ptr<COutputStream> output;
    CLocationRange range;
    bool openEnded = false;
    CFileSampleBufferFactory::CHeaderWriter headerWriter;
};

} // namespace SL
