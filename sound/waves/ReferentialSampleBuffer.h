#pragma once

#include "sound/waves/SampleBuffer.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace SL {

// Locates samples at an address in memory.
class CByteSampleLocator : public ISampleLocator
{
public:
    explicit CByteSampleLocator(unsigned char* address) : address(address) {}

    CByteSampleLocator* Clone() const override { return new CByteSampleLocator(*this); }
    unsigned char* GetSampleAddress() const override { return address; }
    void Advance(std::int32_t byteCount) override { address += byteCount; }
    // The other locator is taken to be a byte locator as well.
    bool IsEqual(const ISampleLocator& other) const override
    {
        return address == static_cast<const CByteSampleLocator&>(other).address;
    }

private:
    unsigned char* address;
};

// A referential buffer can be laid over other bytes, so that the audio
// callback reuses one buffer object instead of making one per call.
class IReferentialSampleBuffer
{
public:
    virtual ~IReferentialSampleBuffer() = default;
    virtual void SetRange(unsigned char* begin, unsigned char* end) = 0;
};

// Sample bytes owned by someone else, such as the audio stream's buffer. The
// range is cut to whole frames, so that iterators always meet the end.
template <SampleFormatCode Code>
class CReferentialSampleBuffer : public ASampleBuffer<Code>, public IReferentialSampleBuffer
{
public:
    CReferentialSampleBuffer(unsigned char* begin, unsigned char* end, std::int32_t channelCount, int byteOrder)
        : ASampleBuffer<Code>(CSampleAttribute(CBitDepth(Code), 0.0, channelCount, 0, byteOrder))
    {
        SetRange(begin, end);
    }

    void SetRange(unsigned char* begin, unsigned char* end) override
    {
        CSampleAttribute& attribute = this->MutableAttribute();
        const std::int32_t channels = attribute.GetChannelCount();
        std::int32_t frames = 0;
        if (channels > 0 && begin && end > begin)
            frames = attribute.GetFrameCount(static_cast<std::int64_t>(end - begin));
        attribute.SetFrameCount(frames);
        this->begin = begin;
        this->end = begin + attribute.GetByteCount(frames);
    }

    bool IsMemoryBacked() const override { return true; }
    unsigned char* GetDataBegin() const override { return begin; }
    unsigned char* GetDataEnd() const override { return end; }
    unsigned char* GetFrameData(std::int32_t frame) const override
    {
        return begin + std::int64_t{this->kBytesPerSample} * this->GetSampleAttribute().GetChannelCount() * frame;
    }

    std::int32_t GetBeginPosition() const override { return 0; }
    std::int32_t GetEndPosition() const override { return static_cast<std::int32_t>(end - begin); }
    std::int32_t GetByteSize() const override { return static_cast<std::int32_t>(end - begin); }
    boost::shared_ptr<ISampleLocator> CreateLocator(std::int32_t position) const override
    {
        return boost::shared_ptr<ISampleLocator>(new CByteSampleLocator(begin + position));
    }

private:
    unsigned char* begin = nullptr;
    unsigned char* end = nullptr;
};

// Makes sample buffers in the layout of its attribute.
class ASampleBufferFactory
{
public:
    virtual ~ASampleBufferFactory() = default;
    virtual boost::shared_ptr<ISampleBuffer> CreateBuffer() = 0;

    const CSampleAttribute& GetSampleAttribute() const { return attribute; }
    void SetSampleAttribute(const CSampleAttribute& value) { attribute = value; }

private:
    CSampleAttribute attribute;
};

class CReferentialSampleBufferFactory : public ASampleBufferFactory
{
public:
    // A referential buffer needs the caller's bytes: always empty.
    boost::shared_ptr<ISampleBuffer> CreateBuffer() override { return {}; }
    // frameCount frames from first on, in the attribute's layout.
    boost::shared_ptr<ISampleBuffer> CreateBuffer(void* first, std::int32_t frameCount) const;
    // Empty for a code without a referential buffer.
    boost::shared_ptr<ISampleBuffer> CreateBufferOverRange(void* begin, void* end) const;
};

} // namespace SL
