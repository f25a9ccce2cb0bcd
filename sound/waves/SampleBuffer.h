/*
 * Gives typed access to interleaved samples without the caller knowing where the bytes lie or in
 * which order. A concrete buffer supplies positions and a locator for a position; ASampleBuffer
 * joins that locator with an incrementer chosen for the channel selection and a byte-order
 * converter to form an input or output iterator. To step, an iterator asks its incrementer for a
 * byte count and hands it to its locator; to read or write, it runs the converter at the locator's
 * address. Ranges end by comparing locators alone, so both ends must be made with the same
 * selection.
 */
#pragma once

#include "sound/formats/Entity.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/waves/SampleEndianConverter.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace SL {

// Interleaved sample bytes of one format and byte order, in memory or in a file.
class ISampleBuffer
{
public:
    virtual ~ISampleBuffer() = default;
    virtual const CSampleAttribute& GetSampleAttribute() const = 0;
    // True when GetDataBegin..GetDataEnd are the bytes themselves.
    virtual bool IsMemoryBacked() const = 0;
    // Const covers the buffer object, not its sample bytes: const methods hand out writable
    // pointers here and output iterators further down.
    virtual unsigned char* GetDataBegin() const = 0;
    virtual unsigned char* GetDataEnd() const = 0;
    virtual unsigned char* GetFrameData(std::int32_t frame) const = 0;
    // The largest magnitude per channel.
    virtual std::vector<double> GetPeakValues() const = 0;
};

// Where an iterator's next sample bytes are.
class ISampleLocator : public CObject
{
public:
    // The caller owns the returned object; the iterators put it straight into a shared_ptr. The
    // clone needs a position of its own, or a copied iterator would move along with its source.
    ISampleLocator* Clone() const override = 0;
    // The converter reads or writes a whole sample at this address, so all of its bytes must be
    // reachable there.
    virtual unsigned char* GetSampleAddress() const = 0;
    // Must accept 0 and positions beyond the end of the data: an end iterator over a selection
    // that skips the first channel is advanced past the end by the initial offset.
    virtual void Advance(std::int32_t byteCount) = 0;
    virtual bool IsEqual(const ISampleLocator& other) const = 0;
};

// How far an iterator steps, in bytes, for samples of N bytes.
template <int N>
class ISampleIncrementer : public CObject
{
public:
    ISampleIncrementer* Clone() const override = 0;
    virtual std::int32_t GetInitialOffset() const = 0;
    // Not const, since an implementation may keep its place in a cycle of steps. It is to be
    // called once for each step taken.
    virtual std::int32_t GetNextStep() = 0;
};

// Visits every sample.
template <int N>
class CLinearSampleIncrementer : public ISampleIncrementer<N>
{
public:
    CLinearSampleIncrementer* Clone() const override { return new CLinearSampleIncrementer(*this); }
    std::int32_t GetInitialOffset() const override { return 0; }
    std::int32_t GetNextStep() override { return N; }
};

// Visits the selected channels of each frame. The selection must be ascending
// and inside the frame; see MakeSampleIncrementer.
template <int N>
class CSampleIncrementer : public ISampleIncrementer<N>
{
public:
    // For 4 channels of 2 bytes and the selection {1, 2}, the initial offset is 2 and the steps
    // are 2 and 6. From byte 2 that leads to byte 4, then to byte 10, which is channel 1 of the
    // next frame, as that frame starts at byte 8. The selection must not be empty, because its
    // first and last entries are read unchecked.
    CSampleIncrementer(std::int32_t channelCount, const std::vector<std::int32_t>& selection)
    {
        initialOffset = selection.front() * N;
        for (std::size_t i = 1; i < selection.size(); ++i)
            steps.push_back((selection[i] - selection[i - 1]) * N);
        const std::int32_t wrap = (channelCount - selection.back()) * N;
        // For a selection inside the frame, wrap is at least N, so this closing step gets added
        // and GetNextStep has a nonzero size to take the remainder by.
        if (initialOffset > 0 || wrap > 0)
            steps.push_back(wrap + initialOffset);
    }

    CSampleIncrementer* Clone() const override { return new CSampleIncrementer(*this); }
    std::int32_t GetInitialOffset() const override { return initialOffset; }
    std::int32_t GetNextStep() override
    {
        const std::int32_t step = steps[current];
        // After the closing step the cycle starts over, which matches the iterator being on the
        // first selected channel again.
        current = (current + 1) % steps.size();
        return step;
    }

private:
    std::int32_t initialOffset = 0;
    std::vector<std::int32_t> steps;
    std::size_t current = 0;
};

// A selection that lists fewer channels than the frame has gives the selecting
// incrementer. An empty selection, or one out of range or not strictly
// ascending, would step nowhere or outside the frames, so it reads as "all".
template <int N>
boost::shared_ptr<ISampleIncrementer<N>> MakeSampleIncrementer(std::int32_t channelCount,
                                                               const std::vector<std::int32_t>* selection)
{
    // A full-length list can only mean all channels, so the linear incrementer serves it. The max
    // keeps a negative channel count from turning into a huge unsigned size.
    const bool selects = selection && !selection->empty() &&
                         selection->size() != static_cast<std::size_t>(std::max(channelCount, 0));
    if (selects) {
        // Checking only the two ends is enough because the loop proves the order, which puts the
        // other entries between them. A list longer than the frame cannot pass both checks and so
        // reads as all channels.
        bool valid = selection->front() >= 0 && selection->back() < channelCount;
        for (std::size_t i = 1; valid && i < selection->size(); ++i)
            valid = (*selection)[i] > (*selection)[i - 1];
        if (valid)
            return boost::shared_ptr<ISampleIncrementer<N>>(new CSampleIncrementer<N>(channelCount, *selection));
    }
    return boost::shared_ptr<ISampleIncrementer<N>>(new CLinearSampleIncrementer<N>());
}

// Code must be one of the six file sample formats, because the iterators hold a converter that
// asserts this at compile time.
template <SampleFormatCode Code>
class ITypedSampleBuffer : public ISampleBuffer
{
public:
    using Element = SampleElement<Code>;
    using CSelection = std::vector<std::int32_t>;
    using CConverter = CSampleEndianConverter<Code>;
    static constexpr int kBytesPerSample = BytesPerSample(Code);
    using CIncrementer = ISampleIncrementer<kBytesPerSample>;

    // Shared by both iterators: a copy clones locator and incrementer, so
    // copies move independently.
    class CIteratorBase
    {
    public:
        // The locator must not be shared with another iterator, since it is moved at once to the
        // first selected channel.
        CIteratorBase(boost::shared_ptr<ISampleLocator> locator, boost::shared_ptr<CIncrementer> incrementer,
                      int byteOrder)
            : locator(std::move(locator)), incrementer(std::move(incrementer)), converter(byteOrder)
        {
            // The parameters of the same names were moved from above and are now empty, so the
            // members have to be named through this.
            this->locator->Advance(this->incrementer->GetInitialOffset());
        }
        // The incrementer is cloned along with the locator because it can hold a place in its step
        // cycle. Sharing it would let one iterator's step change the next step of the other.
        CIteratorBase(const CIteratorBase& other)
            : locator(other.locator->Clone()), incrementer(other.incrementer->Clone()), converter(other.converter)
        {
        }
        CIteratorBase& operator=(const CIteratorBase& other)
        {
            if (this != &other) {
                locator.reset(other.locator->Clone());
                incrementer.reset(other.incrementer->Clone());
                converter = other.converter;
            }
            return *this;
        }

        // Incrementers and byte order are not compared, so two iterators at the same place are
        // equal even if they would step differently.
        bool operator==(const CIteratorBase& other) const { return locator->IsEqual(*other.locator); }
        bool operator!=(const CIteratorBase& other) const { return !(*this == other); }

    protected:
        void Step() { locator->Advance(incrementer->GetNextStep()); }
        unsigned char* Address() const { return locator->GetSampleAddress(); }
        const CConverter& Converter() const { return converter; }

    private:
        boost::shared_ptr<ISampleLocator> locator;
        boost::shared_ptr<CIncrementer> incrementer;
        CConverter converter;
    };

    class CInputIterator : public CIteratorBase
    {
    public:
        using CIteratorBase::CIteratorBase;
        Element operator*() const { return this->Converter().Read(this->Address()); }
        CInputIterator& operator++()
        {
            this->Step();
            return *this;
        }
        // The copy clones the locator and the incrementer, so the prefix form is cheaper where the
        // old position is not needed.
        CInputIterator operator++(int)
        {
            CInputIterator before(*this);
            this->Step();
            return before;
        }
    };

    class COutputIterator : public CIteratorBase
    {
    public:
        // Assignment stores a sample where its iterator stands.
        class CProxy
        {
        public:
            explicit CProxy(const COutputIterator& iterator) : iterator(iterator) {}
            CProxy& operator=(Element value)
            {
                iterator.Converter().Write(value, iterator.Address());
                return *this;
            }

        private:
            // Held by reference. In *out++ = value the temporary iterator lives until the end of
            // the full expression, long enough for the store; a proxy must not outlive its
            // iterator.
            const COutputIterator& iterator;
        };

        using CIteratorBase::CIteratorBase;
        CProxy operator*() const { return CProxy(*this); }
        COutputIterator& operator++()
        {
            this->Step();
            return *this;
        }
        COutputIterator operator++(int)
        {
            COutputIterator before(*this);
            this->Step();
            return before;
        }
    };

    // Take both ends of a range with the same selection. For 100 frames of 16-bit stereo starting
    // at position 0 and the selection {1}, the begin iterator stands at byte 2 and steps by 4,
    // reaching 402 after 100 steps. The end iterator for that selection is also at 400 + 2, while
    // the plain one at 400 would be stepped over.
    virtual CInputIterator BeginInput(const CSelection& selection) const = 0;
    virtual CInputIterator BeginInput() const = 0;
    virtual CInputIterator EndInput(const CSelection& selection) const = 0;
    virtual CInputIterator EndInput() const = 0;
    // With a selection, the iterator stands on the first selected channel of the frame, not on the
    // frame's first byte.
    virtual CInputIterator InputAt(const CSelection& selection, std::int32_t frame) const = 0;
    virtual CInputIterator InputAt(std::int32_t frame) const = 0;
    virtual COutputIterator BeginOutput(const CSelection& selection) const = 0;
    virtual COutputIterator BeginOutput() const = 0;
    virtual COutputIterator EndOutput(const CSelection& selection) const = 0;
    virtual COutputIterator EndOutput() const = 0;
    virtual COutputIterator OutputAt(const CSelection& selection, std::int32_t frame) const = 0;
    virtual COutputIterator OutputAt(std::int32_t frame) const = 0;

    std::vector<double> GetPeakValues() const override
    {
        const std::int32_t channels = GetSampleAttribute().GetChannelCount();
        std::vector<double> peaks(static_cast<std::size_t>(std::max(channels, 0)), 0.0);
        if (channels <= 0)
            return peaks;
        CInputIterator in = BeginInput();
        const CInputIterator end = EndInput();
        std::size_t channel = 0;
        // Only equality stops the loop, so the data must hold a whole number of samples.
        while (in != end) {
            const double magnitude = Magnitude(*in++);
            // A NaN sample leaves the peak as it was, because max keeps its first argument when
            // the comparison is false.
            peaks[channel] = std::max(peaks[channel], magnitude);
            // The plain iterators visit samples in interleaved order, so the channel index runs in
            // a cycle beside them, starting from channel 0.
            channel = (channel + 1) % peaks.size();
        }
        return peaks;
    }

private:
    // Signed integers are widened to 64 bits before abs, since the magnitude of the lowest 32-bit
    // value does not fit in 32 bits: -2147483648 gives 2147483648.
    static double Magnitude(Element value)
    {
        if constexpr (std::is_floating_point_v<Element>)
            return std::abs(static_cast<double>(value));
        else if constexpr (std::is_unsigned_v<Element>)
            return static_cast<double>(value);
        else
            return static_cast<double>(std::abs(static_cast<std::int64_t>(value)));
    }
};

// Builds the iterators of a buffer from its positions and locators.
template <SampleFormatCode Code>
class ASampleBuffer : public ITypedSampleBuffer<Code>
{
public:
    using Base = ITypedSampleBuffer<Code>;
    using typename Base::CInputIterator;
    using typename Base::COutputIterator;
    using typename Base::CSelection;

    explicit ASampleBuffer(const CSampleAttribute& attribute) : attribute(attribute) {}

    const CSampleAttribute& GetSampleAttribute() const override { return attribute; }

    CInputIterator BeginInput(const CSelection& selection) const override
    {
        return CreateInputIterator(GetBeginPosition(), &selection);
    }
    CInputIterator BeginInput() const override { return CreateInputIterator(GetBeginPosition()); }
    CInputIterator EndInput(const CSelection& selection) const override
    {
        return CreateInputIterator(GetEndPosition(), &selection);
    }
    CInputIterator EndInput() const override { return CreateInputIterator(GetEndPosition()); }
    CInputIterator InputAt(const CSelection& selection, std::int32_t frame) const override
    {
        return CreateInputIterator(FramePosition(frame), &selection);
    }
    CInputIterator InputAt(std::int32_t frame) const override { return CreateInputIterator(FramePosition(frame)); }
    COutputIterator BeginOutput(const CSelection& selection) const override
    {
        return CreateOutputIterator(GetBeginPosition(), &selection);
    }
    COutputIterator BeginOutput() const override { return CreateOutputIterator(GetBeginPosition()); }
    COutputIterator EndOutput(const CSelection& selection) const override
    {
        return CreateOutputIterator(GetEndPosition(), &selection);
    }
    COutputIterator EndOutput() const override { return CreateOutputIterator(GetEndPosition()); }
    COutputIterator OutputAt(const CSelection& selection, std::int32_t frame) const override
    {
        return CreateOutputIterator(FramePosition(frame), &selection);
    }
    COutputIterator OutputAt(std::int32_t frame) const override { return CreateOutputIterator(FramePosition(frame)); }

    // A null selection means all channels. Each call builds a new incrementer, so iterators made
    // separately do not share a step cycle.
    virtual CInputIterator CreateInputIterator(std::int32_t position, const CSelection* selection = nullptr) const
    {
        return CInputIterator(CreateLocator(position),
                              MakeSampleIncrementer<Base::kBytesPerSample>(attribute.GetChannelCount(), selection),
                              attribute.GetByteOrder());
    }
    virtual COutputIterator CreateOutputIterator(std::int32_t position, const CSelection* selection = nullptr) const
    {
        return COutputIterator(CreateLocator(position),
                               MakeSampleIncrementer<Base::kBytesPerSample>(attribute.GetChannelCount(), selection),
                               attribute.GetByteOrder());
    }
    // Positions count bytes, as FramePosition adds a byte offset to this one.
    virtual std::int32_t GetBeginPosition() const = 0;
    virtual std::int32_t GetEndPosition() const = 0;
    virtual std::int32_t GetByteSize() const = 0;
    // Must return a new locator on each call, because the iterator built on it moves it right
    // away.
    virtual boost::shared_ptr<ISampleLocator> CreateLocator(std::int32_t position) const = 0;

protected:
    // A change of channel count or byte order reaches only iterators made afterwards; existing
    // ones keep the steps and converter they were built with.
    CSampleAttribute& MutableAttribute() { return attribute; }

private:
    std::int32_t FramePosition(std::int32_t frame) const
    {
        // Multiplied in 64 bits so that the product itself does not overflow. Frame 10 of 16-bit
        // stereo is 2 * 2 * 10 = 40 bytes past the begin position.
        const std::int64_t offset = std::int64_t{Base::kBytesPerSample} * attribute.GetChannelCount() * frame;
        return static_cast<std::int32_t>(GetBeginPosition() + offset);
    }

    CSampleAttribute attribute;
};

} // namespace SL
