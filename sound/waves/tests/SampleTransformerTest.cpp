/*
 * Checks the transformers that move samples between iterators and buffers of one format.
 * CVectorSource feeds samples in, CShortSink records what comes out, and CIteratedBuffer makes a
 * memory buffer report that it is not memory backed, so the same cases can run both ways. Each
 * transform returns 0 when the destination filled up first, 1 when the source ran out first and 2
 * when both ended together. The mode argument decides whether spare room is zeroed and whether
 * surplus source samples are consumed.
 */
#include "sound/waves/ReferentialSampleBuffer.h"
#include "sound/waves/SampleTransformer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace SL;

namespace {

// Position and Remaining count single samples, not frames. Get uses at(), so reading beyond the
// last sample throws and fails the test instead of returning stray memory.
template <SampleFormatCode Code>
class CVectorSource : public ITypedInputSampleIterator<Code>
{
public:
    explicit CVectorSource(std::vector<SampleElement<Code>> samples) : samples(std::move(samples)) {}
    bool HasNext() const override { return position < samples.size(); }
    void Next() override { ++position; }
    SampleElement<Code> Get() const override { return samples.at(position); }
    const CSampleAttribute& GetSampleAttribute() const override { return attribute; }
    void SetLocation(std::int32_t location) override { position = static_cast<std::size_t>(location); }
    std::int32_t GetLocation() const override { return static_cast<std::int32_t>(position); }

    std::size_t Remaining() const { return samples.size() - position; }

private:
    std::vector<SampleElement<Code>> samples;
    std::size_t position = 0;
    CSampleAttribute attribute;
};

// Put only holds a value and Next commits it, so a sample counts as written after both calls in
// that order. Next does not check the capacity: a caller that ignored HasNext would leave too many
// samples in written, where the comparison shows it. Setting a location has no effect, so the sink
// cannot be rewound.
class CShortSink : public GT::IOutputIterator<const std::int16_t&, IOutputSampleIterator>
{
public:
    explicit CShortSink(std::size_t capacity) : capacity(capacity) {}
    bool HasNext() const override { return written.size() < capacity; }
    void Next() override { written.push_back(pending); }
    void Put(const std::int16_t& value) override { pending = value; }
    const CSampleAttribute& GetSampleAttribute() const override { return attribute; }
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }

    std::vector<std::int16_t> written;

private:
    std::size_t capacity;
    std::int16_t pending = 0;
    CSampleAttribute attribute;
};

// Walked through its iterators, as a buffer over a file is.
class CIteratedBuffer : public CReferentialSampleBuffer<INTEGER16>
{
public:
    using CReferentialSampleBuffer<INTEGER16>::CReferentialSampleBuffer;
    bool IsMemoryBacked() const override { return false; }
};

// Makes stereo frames as interleaved samples counting up from 1: two frames give 1, 2, 3, 4. A
// lost or swapped sample is therefore visible in the result.
std::vector<std::int16_t> Frames(int count)
{
    std::vector<std::int16_t> samples;
    for (int i = 1; i <= 2 * count; ++i)
        samples.push_back(static_cast<std::int16_t>(i));
    return samples;
}

TEST(SampleTransformerTest, RendersSourceIntoBufferByCompletionMode)
{
    // A non-zero filler tells samples left alone from samples set to silence.
    const std::int16_t garbage = 0x5555;
    struct Case
    {
        int sourceFrames;
        int mode;
        int result;
        std::vector<std::int16_t> buffer;
        // Counted in samples: with 5 source frames and room for 4, the one frame left over is 2
        // samples.
        std::size_t sourceLeft;
    };
    // In the rows with too few frames, modes 1 and 2 zero the rest of the buffer while 0 and 3
    // leave it as it was. In the rows with too many, mode 1 leaves the surplus in the source and
    // modes 0 and 2 consume it. The last row shows that an empty source in mode 2 silences the
    // whole buffer.
    const Case cases[] = {
        {3, 1, 1, {1, 2, 3, 4, 5, 6, 0, 0}, 0},
        {3, 0, 1, {1, 2, 3, 4, 5, 6, garbage, garbage}, 0},
        {3, 3, 1, {1, 2, 3, 4, 5, 6, garbage, garbage}, 0},
        {4, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {5, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 2},
        {5, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {5, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {0, 2, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    auto transformer = CreateSampleTransformer(CBitDepth(INTEGER16));
    ASSERT_TRUE(transformer);
    // Both ways of reaching the buffer have to give the same result, memory and source position.
    for (bool iterated : {false, true})
    for (const Case& c : cases) {
        // Fresh memory for each case, since the transform overwrites it. Both buffers below view
        // these 16 bytes, room for 4 stereo frames, but just one of them is used per pass.
        std::vector<std::int16_t> memory(8, garbage);
        auto* bytes = reinterpret_cast<unsigned char*>(memory.data());
        CReferentialSampleBuffer<INTEGER16> plain(bytes, bytes + 16, 2, 1);
        CIteratedBuffer hidden(bytes, bytes + 16, 2, 1);
        const ISampleBuffer& buffer = iterated ? static_cast<const ISampleBuffer&>(hidden) : plain;
        CVectorSource<INTEGER16> source(Frames(c.sourceFrames));
        EXPECT_EQ(transformer->TransformToBuffer(source, buffer, c.mode), c.result)
            << c.sourceFrames << " frames, mode " << c.mode << (iterated ? ", iterated" : "");
        EXPECT_EQ(memory, c.buffer) << c.sourceFrames << " frames, mode " << c.mode << (iterated ? ", iterated" : "");
        EXPECT_EQ(source.Remaining(), c.sourceLeft) << c.sourceFrames << " frames, mode " << c.mode << (iterated ? ", iterated" : "");
    }
}

TEST(SampleTransformerTest, WritesTheBufferByteOrder)
{
    auto transformer = CreateSampleTransformer(CBitDepth(FLOAT32));
    ASSERT_TRUE(transformer);
    for (int order : {0, 1}) {
        unsigned char bytes[4] = {};
        CReferentialSampleBuffer<FLOAT32> buffer(bytes, bytes + 4, 1, order);
        CVectorSource<FLOAT32> source({1.0f});
        // One sample for a one-sample buffer: both sides end together, hence 2, and the fill of
        // mode 1 has nothing left to do.
        EXPECT_EQ(transformer->TransformToBuffer(source, buffer, 1), 2);
        const std::vector<unsigned char> expected =
            order == 0 ? std::vector<unsigned char>{0x3F, 0x80, 0, 0} : std::vector<unsigned char>{0, 0, 0x80, 0x3F};
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), expected) << order;
    }
}

TEST(SampleTransformerTest, UnsignedEightBitSilenceIsTheByteZero)
{
    auto transformer = CreateSampleTransformer(CBitDepth(INTEGER8));
    ASSERT_TRUE(transformer);
    unsigned char bytes[4] = {0x55, 0x55, 0x55, 0x55};
    CReferentialSampleBuffer<INTEGER8> buffer(bytes, bytes + 4, 1, 1);
    // One sample for four places, so mode 1 has to fill the other three.
    CVectorSource<INTEGER8> source({0x90});
    EXPECT_EQ(transformer->TransformToBuffer(source, buffer, 1), 1);
    // The lowest level, not the centre 128.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{0x90, 0, 0, 0}));
}

TEST(SampleTransformerTest, CapturesBufferIntoIterator)
{
    auto transformer = CreateSampleTransformer(CBitDepth(INTEGER16));
    std::vector<std::int16_t> memory{1, 2, 3, 4};
    auto* bytes = reinterpret_cast<unsigned char*>(memory.data());
    CReferentialSampleBuffer<INTEGER16> buffer(bytes, bytes + 8, 2, 1);

    // Room for 6 samples and only 4 to give: mode 3 stops there and leaves the sink short.
    CShortSink roomy(6);
    EXPECT_EQ(transformer->TransformToIterator(buffer, roomy, 3), 1);
    EXPECT_EQ(roomy.written, (std::vector<std::int16_t>{1, 2, 3, 4}));

    // Mode 1 keeps writing zeros until the sink reports that it is full, which adds two samples.
    CShortSink filled(6);
    EXPECT_EQ(transformer->TransformToIterator(buffer, filled, 1), 1);
    EXPECT_EQ(filled.written, (std::vector<std::int16_t>{1, 2, 3, 4, 0, 0}));

    // The capacity ends in the middle of the second stereo frame. Copying stops after 3 samples,
    // so the sink is not held to whole frames.
    CShortSink small(3);
    EXPECT_EQ(transformer->TransformToIterator(buffer, small, 3), 0);
    EXPECT_EQ(small.written, (std::vector<std::int16_t>{1, 2, 3}));

    CShortSink exact(4);
    EXPECT_EQ(transformer->TransformToIterator(buffer, exact, 2), 2);

    // Begin and end are the same address, giving a buffer without frames. The source has run out
    // at the start, so the result is 1 and nothing is written.
    CReferentialSampleBuffer<INTEGER16> empty(bytes, bytes, 2, 1);
    CShortSink sink(2);
    EXPECT_EQ(transformer->TransformToIterator(empty, sink, 3), 1);
    EXPECT_TRUE(sink.written.empty());
}

TEST(SampleTransformerTest, CopiesBetweenBuffersOfDifferentByteOrders)
{
    auto transformer = CreateSampleTransformer(CBitDepth(INTEGER24));
    // Big-endian 0x123456 and -2. They must arrive with their bytes reversed, as 56 34 12 and FE
    // FF FF.
    unsigned char from[6] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFE};
    unsigned char to[9];
    // Filled with 0xEE so that the zeros expected in the third sample must come from the
    // transform, not from the array's earlier content.
    std::fill(std::begin(to), std::end(to), 0xEE);
    CReferentialSampleBuffer<INTEGER24> source(from, from + 6, 1, 0);
    CReferentialSampleBuffer<INTEGER24> destination(to, to + 9, 1, 1);
    EXPECT_EQ(transformer->TransformBuffer(source, destination, 1), 1);
    EXPECT_EQ(std::vector<unsigned char>(to, to + 9),
              (std::vector<unsigned char>{0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0, 0, 0}));

    CShortSink sink(4);
    std::vector<std::int16_t> memory{5, 6, 7};
    auto* bytes = reinterpret_cast<unsigned char*>(memory.data());
    // Here the source buffer is the one that reports not being memory backed, which covers reading
    // through iterators as well as writing.
    CIteratedBuffer hidden(bytes, bytes + 6, 1, 1);
    EXPECT_EQ(CreateSampleTransformer(CBitDepth(INTEGER16))->TransformToIterator(hidden, sink, 3), 1);
    EXPECT_EQ(sink.written, (std::vector<std::int16_t>{5, 6, 7}));
}

TEST(SampleTransformerTest, OnlyTheSixFileFormatsHaveTransformers)
{
    // Creation gives an empty pointer for these formats, so a caller has to test it before
    // transforming.
    for (SampleFormatCode code : {NONE, INTEGER8S, COMPLEX32, COMPLEX64, POINT64})
        EXPECT_FALSE(CreateSampleTransformer(CBitDepth(code))) << std::hex << code;
    for (SampleFormatCode code : {INTEGER8, INTEGER16, INTEGER24, INTEGER32, FLOAT32, FLOAT64})
        EXPECT_TRUE(CreateSampleTransformer(CBitDepth(code))) << std::hex << code;
}

// A transformer takes samples of its own format on both sides. The three calls mismatch the
// destination buffer, the source iterator and the source buffer in turn, and each must be refused
// before anything is read or written.
TEST(SampleTransformerTest, RefusesSidesOfAnotherFormatWithoutTouchingThem)
{
    auto transformer = CreateSampleTransformer(CBitDepth(INTEGER16));
    unsigned char bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    CReferentialSampleBuffer<INTEGER32> wideBuffer(bytes, bytes + 8, 1, 1);
    CVectorSource<INTEGER16> shorts({1, 2});
    EXPECT_EQ(transformer->TransformToBuffer(shorts, wideBuffer, 1), ISampleTransformer::kWrongFormat);
    CVectorSource<INTEGER32> ints({1, 2});
    CReferentialSampleBuffer<INTEGER16> shortBuffer(bytes, bytes + 8, 1, 1);
    EXPECT_EQ(transformer->TransformToBuffer(ints, shortBuffer, 1), ISampleTransformer::kWrongFormat);
    EXPECT_EQ(transformer->TransformBuffer(wideBuffer, shortBuffer, 1), ISampleTransformer::kWrongFormat);
    // Mode 1 would normally zero spare room, so unchanged bytes also show that no fill took place.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8), std::vector<unsigned char>(8, 9));
    // The source was not advanced either, so the caller can still pass it to a matching
    // transformer.
    EXPECT_EQ(ints.Remaining(), 2u);
}

} // namespace
