/*
 * Checks typed sample buffers laid over raw bytes: byte order, channel selection, iterator copies,
 * peaks, whole-frame trimming and the factory that picks a buffer for a sample format. The helpers
 * lay a buffer over a byte vector, collect what its input iterators yield, or write one element
 * and return the raw bytes. The buffers refer to memory owned by the test, so those bytes must
 * stay alive and in place while a buffer or iterator is used.
 */
#include "sound/waves/ReferentialSampleBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace SL;

namespace {

using Bytes = std::vector<unsigned char>;

// Byte order 0 puts the high byte first and 1 the low byte first, which is the default here. The
// vector is taken by reference because the buffer keeps pointing into it; resizing it afterwards
// could leave the buffer dangling.
template <SampleFormatCode Code>
CReferentialSampleBuffer<Code> Over(Bytes& bytes, std::int32_t channels, int byteOrder = 1)
{
    return CReferentialSampleBuffer<Code>(bytes.data(), bytes.data() + bytes.size(), channels, byteOrder);
}

// A null selection uses the plain iterators; otherwise begin and end must both be made from the
// same selection, since the loop stops when the two compare equal.
template <SampleFormatCode Code>
std::vector<SampleElement<Code>> ReadAll(const ITypedSampleBuffer<Code>& buffer,
                                         const std::vector<std::int32_t>* selection = nullptr)
{
    std::vector<SampleElement<Code>> values;
    auto in = selection ? buffer.BeginInput(*selection) : buffer.BeginInput();
    const auto end = selection ? buffer.EndInput(*selection) : buffer.EndInput();
    // An iterator that stepped past the end would never equal it. The limit of 1000 turns such an
    // endless loop into a wrong result that the test can report.
    for (int guard = 0; in != end && guard < 1000; ++guard)
        values.push_back(*in++);
    return values;
}

template <SampleFormatCode Code>
Bytes WrittenElement(SampleElement<Code> value, int byteOrder)
{
    // The filler differs from the expected bytes, so a byte that was never written shows up in the
    // comparison.
    Bytes bytes(BytesPerSample(Code), 0xEE);
    auto buffer = Over<Code>(bytes, 1, byteOrder);
    *buffer.BeginOutput() = value;
    return bytes;
}

TEST(SampleBufferTest, StoresEachFormatInItsByteOrder)
{
    EXPECT_EQ(WrittenElement<INTEGER16>(1, 0), (Bytes{0x00, 0x01}));
    EXPECT_EQ(WrittenElement<INTEGER16>(1, 1), (Bytes{0x01, 0x00}));
    EXPECT_EQ(WrittenElement<INTEGER24>(0x123456, 0), (Bytes{0x12, 0x34, 0x56}));
    EXPECT_EQ(WrittenElement<INTEGER24>(0x123456, 1), (Bytes{0x56, 0x34, 0x12}));
    EXPECT_EQ(WrittenElement<INTEGER32>(0x01020304, 0), (Bytes{0x01, 0x02, 0x03, 0x04}));
    // 1.0f has the bit pattern 0x3F800000, so the two orders are exact mirrors of each other.
    EXPECT_EQ(WrittenElement<FLOAT32>(1.0f, 0), (Bytes{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(WrittenElement<FLOAT32>(1.0f, 1), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(WrittenElement<FLOAT64>(1.0, 0), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(WrittenElement<INTEGER8>(0x80, 0), (Bytes{0x80}));
}

TEST(SampleBufferTest, ReadsEachFormatInItsByteOrder)
{
    for (int order : {0, 1}) {
        // Three 0xFF bytes read the same in both orders. The result is -1 only if the 24-bit value
        // is sign-extended; without that it would be 16777215.
        Bytes ones{0xFF, 0xFF, 0xFF};
        EXPECT_EQ(ReadAll(Over<INTEGER24>(ones, 1, order)), (std::vector<std::int32_t>{-1})) << order;
    }
    Bytes big{0x12, 0x34, 0x56};
    EXPECT_EQ(ReadAll(Over<INTEGER24>(big, 1, 0)), (std::vector<std::int32_t>{0x123456}));
    Bytes negative{0xFF, 0xFE};
    EXPECT_EQ(ReadAll(Over<INTEGER16>(negative, 1, 0)), (std::vector<std::int16_t>{-2}));
    // Eight-bit samples are unsigned: 0xC8 is 200, where a signed reading would give -56.
    Bytes unsignedByte{0xC8};
    EXPECT_EQ(ReadAll(Over<INTEGER8>(unsignedByte, 1)), (std::vector<std::uint8_t>{200}));
}

TEST(SampleBufferTest, ChannelSelectionsVisitTheSelectedChannels)
{
    // Stereo 16-bit frames (10, 11) (20, 21) (30, 31).
    Bytes stereo{10, 0, 11, 0, 20, 0, 21, 0, 30, 0, 31, 0};
    auto buffer = Over<INTEGER16>(stereo, 2);
    // Reading starts 2 bytes in and moves 4 bytes at a time, one whole stereo frame.
    const std::vector<std::int32_t> right{1};
    EXPECT_EQ(ReadAll(buffer, &right), (std::vector<std::int16_t>{11, 21, 31}));
    // The order within the selection does not reorder the output here: the samples come back as
    // they are stored, channel 0 first.
    const std::vector<std::int32_t> bothReversed{1, 0};
    EXPECT_EQ(ReadAll(buffer, &bothReversed), (std::vector<std::int16_t>{10, 11, 20, 21, 30, 31}));

    // Four 24-bit channels, selection 1 and 3: initial offset 3, steps 6 and 6.
    Bytes quad;
    // The value goes into the low byte of each 3-byte sample, so the frames read 0 to 3 and 10 to
    // 13.
    for (int frame = 0; frame < 2; ++frame)
        for (int channel = 0; channel < 4; ++channel)
            quad.insert(quad.end(), {static_cast<unsigned char>(frame * 10 + channel), 0, 0});
    auto four = Over<INTEGER24>(quad, 4);
    const std::vector<std::int32_t> odd{1, 3};
    EXPECT_EQ(ReadAll(four, &odd), (std::vector<std::int32_t>{1, 3, 11, 13}));
    const std::vector<std::int32_t> even{0, 2};
    EXPECT_EQ(ReadAll(four, &even), (std::vector<std::int32_t>{0, 2, 10, 12}));
    // The second argument is a frame index. Frame 1 starts at byte 12 and the first selected
    // channel lies 3 bytes further, at the sample with value 11.
    auto at = four.InputAt(odd, 1);
    EXPECT_EQ(*at, 11);
}

// Empty, out-of-range and descending selections fall back to reading all channels. Iteration ends
// on equality with the end position, so a step pattern that jumped over it would not stop.
TEST(SampleBufferTest, SelectionsThatWouldNeverMeetTheEndReadEverySample)
{
    Bytes stereo{1, 0, 2, 0, 3, 0, 4, 0};
    auto buffer = Over<INTEGER16>(stereo, 2);
    for (const std::vector<std::int32_t>& bad : {std::vector<std::int32_t>{},
                                                 std::vector<std::int32_t>{2},
                                                 std::vector<std::int32_t>{-1}}) {
        EXPECT_EQ(ReadAll(buffer, &bad), (std::vector<std::int16_t>{1, 2, 3, 4}));
    }
    Bytes quad(16, 0);
    auto four = Over<INTEGER16>(quad, 4);
    // Honouring two of the four channels would give 4 samples; the 8 show that the whole buffer
    // was read.
    const std::vector<std::int32_t> descending{2, 1};
    EXPECT_EQ(ReadAll(four, &descending).size(), 8u);
}

TEST(SampleBufferTest, CopiedIteratorsMoveOnTheirOwn)
{
    Bytes mono{1, 0, 2, 0, 3, 0};
    auto buffer = Over<INTEGER16>(mono, 1);
    auto first = buffer.BeginInput();
    auto copy = first;
    // The copy needs a position of its own. If the two shared one, moving the copy would also move
    // the first iterator.
    ++copy;
    ++copy;
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*copy, 3);
    EXPECT_EQ(*first++, 1);
    EXPECT_EQ(*first, 2);
}

TEST(SampleBufferTest, PeakValuesPerChannel)
{
    Bytes empty;
    // Without frames there is still one entry per channel, each 0.
    EXPECT_EQ(Over<INTEGER16>(empty, 2).GetPeakValues(), (std::vector<double>{0.0, 0.0}));

    // These bytes are in the machine's own order while the buffer reads them low byte first, so
    // the expected peaks assume a little-endian host.
    std::vector<std::int16_t> samples{-3, 5, 7, -9};
    Bytes stereo(reinterpret_cast<unsigned char*>(samples.data()),
                 reinterpret_cast<unsigned char*>(samples.data() + samples.size()));
    // Peaks are absolute values per channel: the left samples -3 and 7 give 7, the right samples 5
    // and -9 give 9.
    EXPECT_EQ(Over<INTEGER16>(stereo, 2).GetPeakValues(), (std::vector<double>{7.0, 9.0}));

    // The magnitude of the lowest value, 2147483648, does not fit in a 32-bit integer, so it has
    // to be taken in a wider type such as double.
    std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    Bytes extreme(reinterpret_cast<unsigned char*>(&lowest), reinterpret_cast<unsigned char*>(&lowest + 1));
    EXPECT_EQ(Over<INTEGER32>(extreme, 1).GetPeakValues(), (std::vector<double>{2147483648.0}));

    Bytes unsignedBytes{0, 255, 128};
    // The peak is the raw level from 0 to 255, not the distance from the centre 128.
    EXPECT_EQ(Over<INTEGER8>(unsignedBytes, 1).GetPeakValues(), (std::vector<double>{255.0}));
    EXPECT_TRUE(Over<INTEGER16>(stereo, 0).GetPeakValues().empty());
}

TEST(ReferentialSampleBufferTest, CoversWholeFramesOfTheRange)
{
    // A stereo 16-bit frame takes 4 bytes, so 10 bytes hold two frames and the last 2 bytes are
    // left out.
    Bytes ten(10, 0);
    auto buffer = Over<INTEGER16>(ten, 2);
    EXPECT_EQ(buffer.GetSampleAttribute().GetFrameCount(), 2);
    // Cut to whole frames, so that iterators meet the end.
    EXPECT_EQ(buffer.GetEndPosition(), 8);
    EXPECT_EQ(buffer.GetDataEnd(), ten.data() + 8);
    EXPECT_EQ(ReadAll(buffer).size(), 4u);
    EXPECT_EQ(buffer.GetFrameData(1), ten.data() + 4);

    // Zero channels would make the frame size 0; the buffer has to come out empty instead of
    // dividing by it.
    auto noChannels = Over<INTEGER16>(ten, 0);
    EXPECT_EQ(noChannels.GetSampleAttribute().GetFrameCount(), 0);
    EXPECT_EQ(noChannels.GetByteSize(), 0);

    // The begin pointer lies after the end pointer. Such a range counts as empty, so begin and end
    // iterators meet at once.
    CReferentialSampleBuffer<INTEGER16> backwards(ten.data() + 4, ten.data(), 1, 1);
    EXPECT_EQ(backwards.GetByteSize(), 0);
    EXPECT_EQ(backwards.BeginInput(), backwards.EndInput());
}

TEST(ReferentialSampleBufferTest, CanBeLaidOverOtherBytes)
{
    Bytes first{1, 0, 2, 0};
    Bytes second{7, 0, 8, 0, 9, 0};
    auto buffer = Over<INTEGER16>(first, 1);
    // Format and channel count stay as they were, while the frame count is worked out again: 6
    // bytes at 2 per frame make 3.
    buffer.SetRange(second.data(), second.data() + second.size());
    EXPECT_EQ(buffer.GetSampleAttribute().GetFrameCount(), 3);
    EXPECT_EQ(ReadAll(buffer), (std::vector<std::int16_t>{7, 8, 9}));
}

TEST(ReferentialSampleBufferTest, ByteLocatorsCompareByAddress)
{
    unsigned char bytes[4] = {};
    CByteSampleLocator locator(bytes);
    // The caller owns the clone. Advance moves it by bytes and leaves the original where it was.
    std::unique_ptr<CByteSampleLocator> clone(locator.Clone());
    EXPECT_TRUE(locator.IsEqual(*clone));
    clone->Advance(2);
    EXPECT_FALSE(locator.IsEqual(*clone));
    EXPECT_EQ(locator.GetSampleAddress(), bytes);
    EXPECT_EQ(clone->GetSampleAddress(), bytes + 2);
}

TEST(ReferentialSampleBufferTest, FactoryMakesBuffersInItsLayout)
{
    CReferentialSampleBufferFactory factory;
    EXPECT_FALSE(factory.CreateBuffer());
    EXPECT_FALSE(factory.CreateBufferOverRange(nullptr, nullptr)) << "default bit depth has no buffer";

    // The buffer takes format, channels and byte order from this attribute. The frame count comes
    // from the CreateBuffer call, 256 and not 99, and the sample rate is not passed on.
    factory.SetSampleAttribute(CSampleAttribute(CBitDepth(INTEGER16), 44100.0, 2, 99, 0));
    Bytes memory(2048);
    auto buffer = factory.CreateBuffer(memory.data(), 256);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetDataBegin(), memory.data());
    // 256 frames of 2 channels at 2 bytes each take 1024 bytes, half of the memory provided.
    EXPECT_EQ(buffer->GetDataEnd(), memory.data() + 1024);
    const CSampleAttribute& attribute = buffer->GetSampleAttribute();
    EXPECT_EQ(attribute.GetFrameCount(), 256);
    EXPECT_EQ(attribute.GetChannelCount(), 2);
    EXPECT_EQ(attribute.GetByteOrder(), 0);
    EXPECT_EQ(attribute.GetSampleRate(), 0.0);
    EXPECT_TRUE(buffer->IsMemoryBacked());

    // Formats without a buffer type yield an empty pointer, so callers have to test the result
    // before using it.
    for (SampleFormatCode code : {NONE, INTEGER8S, COMPLEX32, COMPLEX64, POINT64}) {
        factory.SetSampleAttribute(CSampleAttribute(CBitDepth(code), 44100.0, 2, 0, 1));
        EXPECT_FALSE(factory.CreateBuffer(memory.data(), 4)) << std::hex << code;
    }
    for (SampleFormatCode code : {INTEGER8, INTEGER16, INTEGER24, INTEGER32, FLOAT32, FLOAT64}) {
        factory.SetSampleAttribute(CSampleAttribute(CBitDepth(code), 44100.0, 2, 0, 1));
        auto made = factory.CreateBuffer(memory.data(), 4);
        ASSERT_TRUE(made) << std::hex << code;
        // 4 frames of 2 channels are 8 samples, whatever the format.
        EXPECT_EQ(made->GetDataEnd() - made->GetDataBegin(), 8 * BytesPerSample(code));
    }
}

} // namespace
