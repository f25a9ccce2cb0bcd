/*
 * Copies samples of one format, one element at a time, between typed buffers and typed iterators.
 * Each transform first views both sides as the format's own types and returns before touching a
 * sample when either view fails. It then copies until one side ends, settles the result from where
 * both sides stand, and only after that drains or fills as the mode asks. CWalk gives buffers in
 * memory and other buffers the same reading and writing steps.
 */
#include "sound/waves/SampleTransformer.h"

#include "sound/waves/OpenEndedOutput.h"

#include <optional>

namespace SL {
namespace {

bool Drains(int mode) { return mode == 0 || mode == 2; }

// A destination without a declared end (a file written without a frame
// count) takes what the source has; filling it "to its end" would never stop.
bool Fills(int mode, const ISampleBuffer& destination)
{
    return (mode == 1 || mode == 2) && (destination.IsMemoryBacked() || !IsOpenEndedOutput(destination));
}
bool Fills(int mode, const IOutputSampleIterator& destination)
{
    return (mode == 1 || mode == 2) && !IsOpenEndedOutput(destination);
}

// The buffer as the typed buffer of the format; null when it is of another.
template <SampleFormatCode Code>
const ITypedSampleBuffer<Code>* AsTyped(const ISampleBuffer& buffer)
{
    // The reported code is compared before the cast; a buffer that reports the code but lacks the
    // typed interface still gives null.
    if (buffer.GetSampleAttribute().GetBitDepth().GetCode() != Code)
        return nullptr;
    return dynamic_cast<const ITypedSampleBuffer<Code>*>(&buffer);
}

// The samples of a buffer walked in storage order, for reading or for writing.
// Buffers in memory are walked directly, so that the audio callback's path
// allocates nothing; other buffers through their own iterators.
template <SampleFormatCode Code, bool Output>
class CWalk
{
public:
    using CTyped = ITypedSampleBuffer<Code>;
    using CIterator = std::conditional_t<Output, typename CTyped::COutputIterator, typename CTyped::CInputIterator>;

    explicit CWalk(const CTyped& buffer) : converter(buffer.GetSampleAttribute().GetByteOrder())
    {
        // The in-memory branch leaves both optionals empty, and that emptiness is what every
        // method tests to choose between pointer and iterator.
        if (buffer.IsMemoryBacked()) {
            at = buffer.GetDataBegin();
            end = buffer.GetDataEnd();
        } else if constexpr (Output) {
            iterator.emplace(buffer.BeginOutput());
            last.emplace(buffer.EndOutput());
        } else {
            iterator.emplace(buffer.BeginInput());
            last.emplace(buffer.EndInput());
        }
    }

    // A null data pointer counts as ended, and so does a rest shorter than one sample: with a
    // width of 3 and 8 bytes, the walk stops after two samples and leaves the last 2 bytes alone.
    // Read, Write and Step check nothing themselves, so call them only while this is false.
    bool AtEnd() const { return iterator ? *iterator == *last : !at || at + kWidth > end; }
    SampleElement<Code> Read() const { return iterator ? **iterator : converter.Read(at); }
    void Write(SampleElement<Code> value)
    {
        if (iterator)
            **iterator = value;
        else
            converter.Write(value, at);
    }
    void Step()
    {
        if (iterator)
            ++*iterator;
        else
            at += kWidth;
    }

private:
    static constexpr int kWidth = BytesPerSample(Code);
    CSampleEndianConverter<Code> converter;
    unsigned char* at = nullptr;
    unsigned char* end = nullptr;
    std::optional<CIterator> iterator;
    std::optional<CIterator> last;
};

template <SampleFormatCode Code>
using CInputWalk = CWalk<Code, false>;
template <SampleFormatCode Code>
using COutputWalk = CWalk<Code, true>;

} // namespace

template <SampleFormatCode Code>
int CSampleTransformer<Code>::TransformToBuffer(IInputSampleIterator& source, const ISampleBuffer& destination,
                                                int completionMode)
{
    auto* in = dynamic_cast<CTypedInput*>(&source);
    const auto* buffer = AsTyped<Code>(destination);
    if (!in || !buffer)
        return kWrongFormat;
    COutputWalk<Code> out(*buffer);
    // When the destination fills first, the next source sample has not been consumed, so a caller
    // whose mode does not drain can continue from it.
    while (in->HasNext() && !out.AtEnd()) {
        out.Write(in->Get());
        in->Next();
        out.Step();
    }
    // Taken before draining and filling, which would move both sides to their ends. With 5 samples
    // into room for 3 it is 0, with 3 into 5 it is 1, and with equal counts, even none, it is 2.
    const int result = in->HasNext() ? 0 : (out.AtEnd() ? 2 : 1);
    if (Drains(completionMode)) {
        while (in->HasNext())
            in->Next();
    }
    // The walk stands just behind the last copied sample, so 3 samples into room for 5 leave
    // exactly the last two to fill.
    if (Fills(completionMode, destination)) {
        for (; !out.AtEnd(); out.Step())
            out.Write(Element{});
    }
    return result;
}

template <SampleFormatCode Code>
int CSampleTransformer<Code>::TransformToIterator(const ISampleBuffer& source, IOutputSampleIterator& destination,
                                                  int completionMode)
{
    const auto* buffer = AsTyped<Code>(source);
    auto* out = dynamic_cast<CTypedOutput*>(&destination);
    if (!buffer || !out)
        return kWrongFormat;
    CInputWalk<Code> in(*buffer);
    while (!in.AtEnd() && out->HasNext()) {
        // Put writes at the current position, so the destination may advance only afterwards.
        out->Put(in.Read());
        in.Step();
        out->Next();
    }
    const int result = !in.AtEnd() ? 0 : (out->HasNext() ? 1 : 2);
    if (Drains(completionMode)) {
        while (!in.AtEnd())
            in.Step();
    }
    if (Fills(completionMode, destination)) {
        const Element silence{};
        while (out->HasNext()) {
            out->Put(silence);
            out->Next();
        }
    }
    return result;
}

template <SampleFormatCode Code>
int CSampleTransformer<Code>::TransformBuffer(const ISampleBuffer& source, const ISampleBuffer& destination,
                                              int completionMode)
{
    const auto* from = AsTyped<Code>(source);
    const auto* to = AsTyped<Code>(destination);
    if (!from || !to)
        return kWrongFormat;
    CInputWalk<Code> in(*from);
    COutputWalk<Code> out(*to);
    while (!in.AtEnd() && !out.AtEnd()) {
        // Each walk converts with its own buffer's byte order, which is where the order changes: a
        // 16-bit 0x1234 stored as 12 34 in a big-endian source in memory is written as 34 12 to a
        // little-endian destination.
        out.Write(in.Read());
        in.Step();
        out.Step();
    }
    const int result = !in.AtEnd() ? 0 : (out.AtEnd() ? 2 : 1);
    if (Drains(completionMode)) {
        while (!in.AtEnd())
            in.Step();
    }
    if (Fills(completionMode, destination)) {
        for (; !out.AtEnd(); out.Step())
            out.Write(Element{});
    }
    return result;
}

// The member bodies exist only in this file, so a format needs its line here before
// CreateSampleTransformer can link with it.
template class CSampleTransformer<INTEGER8>;
template class CSampleTransformer<INTEGER16>;
template class CSampleTransformer<INTEGER24>;
template class CSampleTransformer<INTEGER32>;
template class CSampleTransformer<FLOAT32>;
template class CSampleTransformer<FLOAT64>;

boost::shared_ptr<ISampleTransformer> CreateSampleTransformer(const CBitDepth& bitDepth)
{
    return DispatchSampleFormat(bitDepth.GetCode(), [](auto code) {
        boost::shared_ptr<ISampleTransformer> transformer;
        // For other codes the branch is discarded at compile time, so no transformer is
        // instantiated for them and the pointer stays empty.
        if constexpr (IsFileSampleFormat(code))
            transformer.reset(new CSampleTransformer<code>());
        return transformer;
    });
}

} // namespace SL
