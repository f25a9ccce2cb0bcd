// Sample buffers over a wave file's data region: each locator reads and
// writes at its own position, and headers count what was written.
#include "sound/waves/FileSampleBuffer.h"
#include "sound/waves/FileSampleIterator.h"
#include "sound/waves/ReferentialSampleBuffer.h"
#include "sound/waves/SampleTransformer.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <typeinfo>
#include <vector>

namespace SL {
namespace {

using Fx::Le;
using CInt16Buffer = CFileSampleBuffer<INTEGER16>;
using CRange = std::pair<std::int32_t, std::int32_t>;

// A frame count of 0 leaves the length open, which the output tests rely on. Byte order 1 is
// little-endian and 0 is big-endian, so the default matches the wave files built here.
CSampleAttribute Attribute(SampleFormatCode code, std::int32_t channels, std::int32_t frames = 0, int byteOrder = 1)
{
    return CSampleAttribute(CBitDepth(code), 44100.0, channels, frames, byteOrder);
}

// Stereo 16-bit frames (f, -f) for f = 0..frames-1, after a header of
// headerSize bytes.
std::string StereoRamp(std::int32_t frames, std::size_t headerSize = 0)
{
    // The filler makes a wrong start position show: two 'H' bytes read as one sample give 0x4848,
    // a value the short ramps never hold.
    auto bytes = Le().Raw(std::string(headerSize, 'H'));
    // Each frame takes four bytes, low byte first: f = 1 becomes 01 00 FF FF. The two channels
    // differ in sign, so a reader that slips by one sample is caught from frame 1 on.
    for (std::int32_t f = 0; f < frames; ++f)
        bytes.U16(static_cast<std::uint32_t>(f)).U16(static_cast<std::uint32_t>(-f));
    return bytes;
}

boost::shared_ptr<std::istream> Stream(const std::string& bytes)
{
    return boost::shared_ptr<std::istream>(new std::istringstream(bytes));
}

// A header writer that records the ranges it is given.
CFileSampleBufferFactory::CHeaderWriter Recorder(std::vector<CRange>& ranges)
{
    // The list is captured by reference and must outlive the buffer that holds the writer, so the
    // tests declare it before the buffer.
    return [&ranges](const CSampleAttribute&, const boost::shared_ptr<std::ostream>&, std::int32_t begin,
                     std::int32_t end) {
        ranges.emplace_back(begin, end);
        // Reporting success lets WriteHeader return true, so a false result in a test comes from
        // the buffer's own checks and not from the recorder.
        return true;
    };
}

// GoogleTest builds a new fixture for each test, so neither the files nor the factory carry state
// from one test to the next.
class FileSampleBuffer : public ::testing::Test
{
protected:
    Fx::CFileFixture files;
    CFileSampleBufferFactory factory;
};

TEST_F(FileSampleBuffer, ReadsTheDataRegionOfAWaveFile)
{
    // The sample data starts at 44: 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for
    // the head of the data chunk. A thousand stereo 16-bit frames then take 4000 bytes, up to
    // 4044.
    const std::string wav =
        Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16)).Chunk("data", StereoRamp(1000)));
    const auto buffer = factory.CreateInputBuffer(files.Write(wav));
    // The factory returns a general buffer and picks the sample type from the format chunk; the
    // cast succeeds only if it chose 16-bit integers.
    auto* typed = dynamic_cast<CInt16Buffer*>(buffer.get());
    ASSERT_TRUE(typed);
    EXPECT_FALSE(typed->IsMemoryBacked());
    // The samples stay in the file, so there is no memory to point at. Callers must accept null
    // here and go through iterators.
    EXPECT_EQ(typed->GetDataBegin(), nullptr);
    EXPECT_EQ(typed->GetFrameData(0), nullptr);
    EXPECT_EQ(typed->GetBeginPosition(), 44);
    EXPECT_EQ(typed->GetEndPosition(), 4044);
    EXPECT_EQ(typed->GetByteSize(), 4000);
    EXPECT_EQ(typed->GetWaveFileFormat(), CWaveFileFormat::WINWAVE);
    EXPECT_TRUE(typed->GetInputStream());
    EXPECT_FALSE(typed->GetOutputStream());

    // The end iterator is made before the first read: it must not move the
    // begin iterator's reading place.
    auto in = typed->BeginInput();
    const auto end = typed->EndInput();
    // The bound of 5000 ends the loop if the end iterator is never met; the count then differs
    // from 2000 and the test fails instead of hanging.
    int count = 0;
    bool inOrder = true;
    // Even counts are left samples, odd ones right: count 6 expects 3, count 7 expects -3.
    for (; in != end && count < 5000; ++in, ++count)
        inOrder = inOrder && *in == static_cast<std::int16_t>(count % 2 == 0 ? count / 2 : -(count / 2));
    EXPECT_EQ(count, 2000);
    EXPECT_TRUE(inOrder);
    // There is one peak per channel, in sample units and by magnitude: the right channel's lowest
    // value, -999, counts as 999. The iterators have already run to the end, so the peaks must not
    // depend on where the stream was left.
    EXPECT_EQ(typed->GetPeakValues(), (std::vector<double>{999.0, 999.0}));
}

// Every format in both byte orders: the bytes written are the converter's,
// and reading them back gives the values, with and without a selection.
template <SampleFormatCode Code>
void CheckRoundTrip(int byteOrder)
{
    using T = SampleElement<Code>;
    // Six different values form three stereo frames, so a swapped channel or a repeated sample
    // shows up in the comparison.
    const std::vector<T> values{T(1), T(2), T(3), T(4), T(5), T(6)};
    const CSampleAttribute attribute = Attribute(Code, 2, 3, byteOrder);
    const int size = BytesPerSample(Code);
    // The shared pointer owns the stream; the raw pointer is kept only to reach str(). Four bytes
    // stand in front of the range, so positions have to be taken from the range's begin and not
    // from zero.
    auto* file = new std::stringstream(std::string(4 + 6 * size, '-'));
    const boost::shared_ptr<std::iostream> stream(file);
    {
        // The inner scope ends the output iterator and its buffer before the bytes are compared,
        // so no sample is still pending. An empty header writer is enough, since no header is
        // asked for.
        CFileSampleBuffer<Code> output(CWaveFileFormat::WINWAVE, attribute, stream, 4, 4 + 6 * size, {});
        auto out = output.BeginOutput();
        for (const T& value : values)
            *out++ = value;
    }
    std::string expected(6 * size, '\0');
    const CSampleEndianConverter<Code> converter(byteOrder);
    // The expected bytes are packed without gaps, so sample i starts at i * size; for 24-bit
    // samples that is every third byte.
    for (std::size_t i = 0; i < values.size(); ++i)
        converter.Write(values[i], reinterpret_cast<unsigned char*>(expected.data()) + i * size);
    EXPECT_EQ(file->str().substr(4), expected) << Code << " order " << byteOrder;

    // The same stream that took the output is now read, so reading has to find its own place and
    // cannot count on where writing stopped.
    CFileSampleBuffer<Code> input(CWaveFileFormat::WINWAVE, attribute, stream, 4, 4 + 6 * size);
    std::vector<T> all;
    std::vector<T> left;
    const std::vector<std::int32_t> channel0{0};
    for (auto in = input.BeginInput(); in != input.EndInput(); ++in)
        all.push_back(*in);
    // With channel 0 selected, begin and end are made with the same selection, and one step passes
    // over a whole frame: 1, 3, 5 are the left samples.
    for (auto in = input.BeginInput(channel0); in != input.EndInput(channel0); ++in)
        left.push_back(*in);
    EXPECT_EQ(all, values) << Code << " order " << byteOrder;
    EXPECT_EQ(left, (std::vector<T>{T(1), T(3), T(5)})) << Code << " order " << byteOrder;
}

TEST_F(FileSampleBuffer, EveryFormatRoundTripsInEitherByteOrder)
{
    // Whichever order the host uses, one of the two differs from it, so both the plain and the
    // swapped path of the converter are run.
    for (int byteOrder : {0, 1}) {
        CheckRoundTrip<INTEGER8>(byteOrder);
        CheckRoundTrip<INTEGER16>(byteOrder);
        CheckRoundTrip<INTEGER24>(byteOrder);
        CheckRoundTrip<INTEGER32>(byteOrder);
        CheckRoundTrip<FLOAT32>(byteOrder);
        CheckRoundTrip<FLOAT64>(byteOrder);
    }
}

TEST_F(FileSampleBuffer, IteratorsOfOneBufferKeepTheirOwnPlaces)
{
    // Ten frames of four bytes after a four-byte header give the range 4 to 44.
    CInt16Buffer buffer(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 2, 10), Stream(StereoRamp(10, 4)), 4, 44);

    // A post-increment copy reads the sample it stood on, and the original
    // goes on with the next one.
    auto in = buffer.BeginInput();
    std::vector<std::int16_t> values;
    for (int i = 0; i < 4; ++i)
        values.push_back(*in++);
    EXPECT_EQ(values, (std::vector<std::int16_t>{0, 0, 1, -1}));

    // Iterators used in turn, each at another frame.
    auto late = buffer.InputAt(7);
    // InputAt counts frames, not samples: frame 2 starts at byte 4 + 2 * 4 = 12. Both iterators
    // share one stream, so each has to return to its own position before it reads.
    auto early = buffer.InputAt(2);
    EXPECT_EQ(*late, 7);
    EXPECT_EQ(*early, 2);
    // Both are moved before either is read, so the stream's position after the last step fits at
    // most one of them.
    ++late;
    ++early;
    EXPECT_EQ(*late, -7);
    EXPECT_EQ(*early, -2);

    // A copy stepped twice leaves the original where it was.
    auto copy = early;
    // From the right sample of frame 2, the first step reaches 3 and the second reaches -3.
    ++copy;
    ++copy;
    EXPECT_EQ(*copy, -3);
    EXPECT_EQ(*early, -2);
}

TEST_F(FileSampleBuffer, SelectedChannelsSkipTheOthers)
{
    CInt16Buffer buffer(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 2, 4), Stream(StereoRamp(4, 4)), 4, 20);
    const std::vector<std::int32_t> right{1};
    std::vector<std::int16_t> values;
    auto in = buffer.BeginInput(right);
    // The end iterator takes the same channel selection as the begin iterator. The limit of ten
    // keeps a missed end from looping forever, since only four values are expected.
    for (const auto end = buffer.EndInput(right); in != end && values.size() < 10; ++in)
        values.push_back(*in);
    EXPECT_EQ(values, (std::vector<std::int16_t>{0, -1, -2, -3}));
}

TEST_F(FileSampleBuffer, RangeIsCutToWholeFrames)
{
    // Ten bytes of stereo 16-bit: two whole frames, and the reader stops
    // after them instead of running on.
    CInt16Buffer buffer(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 2), Stream(StereoRamp(3)), 0, 10);
    // A stereo 16-bit frame is four bytes, so ten bytes hold two frames and the end moves from 10
    // down to 8.
    EXPECT_EQ(buffer.GetEndPosition(), 8);
    // The end lies before the begin here. Such a range counts as empty instead of giving a
    // negative size.
    CInt16Buffer backwards(CWaveFileFormat::AIFF, Attribute(INTEGER16, 2), Stream(StereoRamp(3)), 8, 4);
    EXPECT_EQ(backwards.GetByteSize(), 0);
    // An empty range still yields one peak for each channel, so callers can index the result by
    // channel.
    EXPECT_EQ(backwards.GetPeakValues(), (std::vector<double>{0.0, 0.0}));
}

TEST_F(FileSampleBuffer, SamplesPastTheEndOfTheFileReadAsSilence)
{
    // The range promises four samples; the file holds one and half of the
    // next. What cannot be read is silence, not the sample read before.
    CInt16Buffer buffer(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1), Stream(std::string("\x05\x01\x07", 3)), 0,
                        8);
    // Eight bytes of mono 16-bit promise four samples. Bytes 05 01 give 0x0105; the single byte 07
    // is half a sample and must not leak into the second value.
    std::vector<std::int16_t> values;
    for (auto in = buffer.BeginInput(), end = buffer.EndInput(); in != end; ++in)
        values.push_back(*in);
    EXPECT_EQ(values, (std::vector<std::int16_t>{0x0105, 0, 0, 0}));
}

TEST_F(FileSampleBuffer, OutputSamplesReachTheStreamWhenTheIteratorMoves)
{
    std::stringstream file;
    // The stream lives on the stack, so the deleter does nothing; the default one would delete a
    // local object. The stream has to be declared before the buffer that uses it.
    const boost::shared_ptr<std::ostream> stream(&file, [](std::ostream*) {});
    std::vector<CRange> headers;
    CInt16Buffer buffer(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1, 3), stream, 0, 6, Recorder(headers));

    auto out = buffer.BeginOutput();
    const auto end = buffer.EndOutput();
    *out = 0x0102;
    // Storing only keeps the sample in the iterator. The bytes go out when it moves, as the next
    // check shows.
    EXPECT_TRUE(file.str().empty());
    ++out;
    EXPECT_EQ(file.str(), "\x02\x01");
    // Stored through a post-increment copy: written when the copy goes.
    *out++ = 0x0304;
    *out++ = 0x0506;
    // Three samples of two bytes fill the range 0 to 6, so the iterator now stands at its end.
    EXPECT_TRUE(out == end);
    EXPECT_EQ(file.str(), "\x02\x01\x04\x03\x06\x05");
}

TEST_F(FileSampleBuffer, HeaderCountsWhatWasWritten)
{
    // A string stream cannot seek past what it holds, so it is filled beforehand to the full 4046
    // bytes: 46 for the header and 4000 for the samples.
    std::stringstream file(std::string(4046, '-'));
    const boost::shared_ptr<std::ostream> stream(&file, [](std::ostream*) {});
    std::vector<CRange> headers;
    CInt16Buffer buffer(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 2, 1000), stream, 46, 4046,
                        Recorder(headers));
    auto out = buffer.BeginOutput();
    for (const auto end = buffer.EndOutput(); out != end; ++out)
        *out = 1;
    EXPECT_TRUE(buffer.WriteHeader());
    EXPECT_EQ(headers, (std::vector<CRange>{{46, 4046}}));

    // Samples written after the header go to their own places.
    *buffer.OutputAt(999) = 7;
    // Frame 999 starts at 46 + 999 * 4 = 4042. The temporary iterator is gone at the end of its
    // statement, and the sample has been written by then.
    EXPECT_EQ(file.str().substr(4042, 2), std::string("\x07\0", 2));

    // Written out of order: the header counts up to the furthest byte.
    std::stringstream scattered(std::string(66, '-'));
    const boost::shared_ptr<std::ostream> scatteredStream(&scattered, [](std::ostream*) {});
    std::vector<CRange> furthest;
    CInt16Buffer shuffled(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1, 10), scatteredStream, 46, 66,
                          Recorder(furthest));
    *shuffled.OutputAt(9) = 1;
    *shuffled.OutputAt(0) = 2;
    // Sample 9 takes bytes 64 to 66. Writing sample 0 afterwards must not pull the counted end
    // back to 48.
    EXPECT_TRUE(shuffled.WriteHeader());
    EXPECT_EQ(furthest, (std::vector<CRange>{{46, 66}}));

    std::vector<CRange> empty;
    CInt16Buffer nothing(CWaveFileFormat::AIFF, Attribute(INTEGER16, 2), stream, 54, 100, Recorder(empty));
    EXPECT_TRUE(nothing.WriteHeader());
    // With nothing written, the range given to the header writer is empty and starts at the data
    // begin; the planned end of 100 does not appear.
    EXPECT_EQ(empty, (std::vector<CRange>{{54, 54}}));
}

TEST_F(FileSampleBuffer, NoHeaderForInputOrAfterAFailedWrite)
{
    // A buffer over an input stream has nowhere to put a header, so the call reports failure.
    CInt16Buffer input(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1), Stream("abcd"), 0, 4);
    EXPECT_FALSE(input.WriteHeader());

    std::stringstream file;
    const boost::shared_ptr<std::ostream> stream(&file, [](std::ostream*) {});
    std::vector<CRange> headers;
    CInt16Buffer output(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1), stream, 0, 8, Recorder(headers));
    auto out = output.BeginOutput();
    *out = 1;
    // The stream breaks between the store and the step, so it is the write inside the increment
    // that fails. The buffer must remember this, because the header writer may not run afterwards.
    file.setstate(std::ios_base::badbit);
    ++out;
    EXPECT_FALSE(output.WriteHeader());
    EXPECT_TRUE(headers.empty());
}

TEST_F(FileSampleBuffer, LocatorsOfDifferentKindsDoNotCompare)
{
    std::stringstream file;
    const boost::shared_ptr<std::ostream> stream(&file, [](std::ostream*) {});
    CInt16Buffer output(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1), stream, 0, 8, {});
    CInt16Buffer input(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1), Stream("abcd"), 0, 4);
    const auto reader = input.CreateLocator(0);
    const auto writer = output.CreateLocator(0);
    // Positions in an input and an output have no common meaning. The comparison throws in both
    // directions instead of answering false, so mixing the kinds cannot pass for "not at the end
    // yet".
    EXPECT_THROW(reader->IsEqual(*writer), std::bad_cast);
    EXPECT_THROW(writer->IsEqual(*reader), std::bad_cast);

    CInt16Buffer neither(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 1), boost::shared_ptr<std::istream>(), 0, 4);
    // A null input stream leaves nothing to read or write, so no locator is made; callers have to
    // check the pointer.
    EXPECT_FALSE(neither.CreateLocator(0));
}

// ---------------------------------------------------------------------------
// Transformers between file buffers, memory and sample iterators

TEST_F(FileSampleBuffer, TransformerCopiesAFileIntoMemory)
{
    CInt16Buffer file(CWaveFileFormat::WINWAVE, Attribute(INTEGER16, 2, 3), Stream(StereoRamp(3, 4)), 4, 16);
    // The block has room for four frames and the file holds three. Filling it with 99 beforehand
    // tells silence that was written from memory that was left alone.
    std::vector<std::int16_t> memory(8, 99);
    auto* bytes = reinterpret_cast<unsigned char*>(memory.data());
    CReferentialSampleBuffer<INTEGER16> block(bytes, bytes + 16, 2, GT::kNativeByteOrder);
    const auto transformer = CreateSampleTransformer(CBitDepth::INTEGER16);
    EXPECT_EQ(transformer->TransformBuffer(file, block, 1), 1);
    EXPECT_EQ(memory, (std::vector<std::int16_t>{0, 0, 1, -1, 2, -2, 0, 0}));
}

TEST_F(FileSampleBuffer, OpenEndedOutputsAreNeverFilled)
{
    const std::vector<std::int16_t> samples{1, 2, 3, 4};
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<std::int16_t*>(samples.data()));
    CReferentialSampleBuffer<INTEGER16> block(bytes, bytes + 8, 2, GT::kNativeByteOrder);
    const auto transformer = CreateSampleTransformer(CBitDepth::INTEGER16);
    const CSampleAttribute attribute = Attribute(INTEGER16, 2);

    // Into a file buffer without a frame count, completing with silence.
    const std::string bufferPath = files.Path("buffer.wav");
    {
        // The attribute has no frame count, so the output has no end to be filled up to.
        // Completion with silence must stop after the block's two frames or it would run on
        // without limit.
        const auto buffer = factory.CreateOutputBuffer(attribute, bufferPath, CWaveFileFormat::WINWAVE);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(transformer->TransformBuffer(block, *buffer, 2), 1);
        EXPECT_TRUE(dynamic_cast<IFileSampleBufferMixin&>(*buffer).WriteHeader());
    }
    // The 46 header bytes and two stereo frames of four bytes each; any silence added would make
    // the file longer.
    EXPECT_EQ(Platform::ReadWholeFile(bufferPath).size(), 46u + 8u);

    // Into a file iterator without a frame count, the same.
    const std::string iteratorPath = files.Path("iterator.aiff");
    {
        const auto iterator = factory.CreateOutputIterator(iteratorPath, attribute, CWaveFileFormat::AIFF);
        ASSERT_TRUE(iterator);
        EXPECT_EQ(transformer->TransformToIterator(block, *iterator, 1), 1);
        // Finishing writes the header while the iterator still exists, and its result tells
        // whether that worked.
        EXPECT_TRUE(FinishSampleOutput(*iterator));
    }
    EXPECT_EQ(Platform::ReadWholeFile(iteratorPath).size(), 54u + 8u);

    // A file with a frame count is filled up to it.
    const std::string filledPath = files.Path("filled.wav");
    {
        const auto buffer =
            factory.CreateOutputBuffer(Attribute(INTEGER16, 2, 5), filledPath, CWaveFileFormat::WINWAVE);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(transformer->TransformBuffer(block, *buffer, 1), 1);
        EXPECT_TRUE(dynamic_cast<IFileSampleBufferMixin&>(*buffer).WriteHeader());
    }
    const auto back = factory.CreateInputIterator(filledPath);
    auto* typed = dynamic_cast<ITypedInputSampleIterator<INTEGER16>*>(back.get());
    ASSERT_TRUE(typed);
    std::vector<std::int16_t> read;
    for (; typed->HasNext(); typed->Next())
        read.push_back(typed->Get());
    // Five stereo frames are ten samples: the four from the block, then six zeros up to the
    // declared length.
    EXPECT_EQ(read, (std::vector<std::int16_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
}

TEST_F(FileSampleBuffer, FileIteratorRendersIntoMemory)
{
    // The synthesizer's road: a sample iterator rendered into the device's
    // block; here the iterator reads a file.
    const std::string wav =
        Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16)).Chunk("data", StereoRamp(3)));
    const auto source = factory.CreateInputIterator(files.Write(wav));
    ASSERT_TRUE(source);
    // As with the file buffer above, one frame more than the source holds, preset to 99, shows
    // that the rest of the block is overwritten with silence.
    std::vector<std::int16_t> memory(8, 99);
    auto* bytes = reinterpret_cast<unsigned char*>(memory.data());
    CReferentialSampleBuffer<INTEGER16> block(bytes, bytes + 16, 2, GT::kNativeByteOrder);
    EXPECT_EQ(CreateSampleTransformer(CBitDepth::INTEGER16)->TransformToBuffer(*source, block, 1), 1);
    EXPECT_EQ(memory, (std::vector<std::int16_t>{0, 0, 1, -1, 2, -2, 0, 0}));
}

} // namespace
} // namespace SL
