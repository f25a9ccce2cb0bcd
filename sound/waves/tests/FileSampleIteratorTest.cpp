// File sample iterators over a byte stream: values per format and byte order,
// where the range ends, locations, and what a short file delivers.
#include "sound/waves/FileSampleIterator.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <streambuf>
#include <vector>

namespace SL {
namespace {

// A plain literal ends at its first zero byte when it becomes a std::string, so data with zeros is
// passed with its length.
boost::shared_ptr<std::istream> IteratorStream(const std::string& bytes)
{
    return boost::shared_ptr<std::istream>(new std::istringstream(bytes));
}

// Byte order 1 stands for little-endian data and 0 for big-endian data, as the expected values in
// the tests show.
CSampleAttribute IteratorAttribute(SampleFormatCode code, std::int32_t channels, int byteOrder)
{
    return CSampleAttribute(CBitDepth(code), 44100.0, channels, 0, byteOrder);
}

// Collects from the iterator's present position and leaves it moved on, so a second call needs
// SetLocation first.
template <SampleFormatCode Code>
std::vector<SampleElement<Code>> ReadIterator(CFileInputSampleIterator<Code>& iterator)
{
    std::vector<SampleElement<Code>> values;
    // The guard stops after 100 values: an iterator whose HasNext() stays true then fails the
    // comparison instead of hanging the test.
    for (int guard = 0; iterator.HasNext() && guard < 100; ++guard, iterator.Next())
        values.push_back(iterator.Get());
    return values;
}

// The range spans the whole string. EXPECT_TRUE does not stop the test, so Get() is called even
// when no sample is there.
template <SampleFormatCode Code>
SampleElement<Code> First(const std::string& bytes, int byteOrder)
{
    CFileInputSampleIterator<Code> iterator(IteratorAttribute(Code, 1, byteOrder), IteratorStream(bytes), 0,
                                            static_cast<std::int32_t>(bytes.size()));
    EXPECT_TRUE(iterator.HasNext());
    return iterator.Get();
}

TEST(FileSampleIteratorTest, DeliversNativeValuesFromEitherByteOrder)
{
    // The same two bytes give both values: little-endian takes 0x34 as the low byte, big-endian
    // takes it as the high one.
    EXPECT_EQ(First<INTEGER16>("\x34\x12", 1), 0x1234);
    EXPECT_EQ(First<INTEGER16>("\x34\x12", 0), 0x3412);
    // The 24-bit sign has to be extended to 32 bits: 0xFF807F is 16744575, and less 2^24 =
    // 16777216 that is -32641. Read the other way round, the top byte is 0x7F and the value stays
    // positive.
    EXPECT_EQ(First<INTEGER24>("\xFF\x80\x7F", 0), -32641);
    EXPECT_EQ(First<INTEGER24>("\xFF\x80\x7F", 1), 0x7F80FF);
    EXPECT_EQ(First<INTEGER24>(std::string("\x80\x00\x01", 3), 0), -8388607);
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int, so negating that literal would give a wider type.
    EXPECT_EQ(First<INTEGER32>(std::string("\x00\x00\x00\x80", 4), 1), -2147483647 - 1);
    EXPECT_EQ(First<FLOAT32>(std::string("\x3F\x80\x00\x00", 4), 0), 1.0f);
    EXPECT_EQ(First<FLOAT64>(std::string("\x3F\xF0\0\0\0\0\0\0", 8), 0), 1.0);
    EXPECT_EQ(First<FLOAT64>(std::string("\0\0\0\0\0\0\xF0\x3F", 8), 1), 1.0);
    // INTEGER8 is unsigned: 0x80 is delivered as 128, not as -128.
    EXPECT_EQ(First<INTEGER8>("\x80", 0), 0x80);
}

TEST(FileSampleIteratorTest, RangeOfWholeSamplesEndsAfterItsLast)
{
    // Three samples from offset 2 on; the bytes around them are not samples.
    CFileInputSampleIterator<INTEGER16> iterator(IteratorAttribute(INTEGER16, 1, 1),
                                                 IteratorStream(std::string("HH\x01\0\x02\0\x03\0TT", 10)), 2, 8);
    // Bytes 2 to 8 hold three two-byte samples. If begin or end were ignored, the letters around
    // them would show up as extra values.
    EXPECT_EQ(ReadIterator(iterator), (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_FALSE(iterator.HasNext());
    // Running off the end of the range is not an error, so IsGood() stays true, and a further
    // Next() must not bring a sample back.
    EXPECT_TRUE(iterator.IsGood());
    iterator.Next();
    EXPECT_FALSE(iterator.HasNext());
}

TEST(FileSampleIteratorTest, RangeAtTheLargestOffsetStepsWithoutOverflow)
{
    // A file's offset field can put the samples at the end of the 32-bit
    // range, far past a short file: nothing is delivered and stepping on is
    // harmless.
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    // With two-byte samples the three starts leave one byte, exactly one sample, and nothing
    // before the end. The middle one is a whole sample by its range alone, so there it is the
    // short file that has to stop it.
    for (const std::int32_t first : {largest - 1, largest - 2, largest}) {
        SCOPED_TRACE(first);
        CFileInputSampleIterator<INTEGER16> iterator(IteratorAttribute(INTEGER16, 1, 1), IteratorStream("\x01\x00"), first, largest);
        // Each step would move the offset by two bytes. From 2147483646 the first step alone would
        // already leave the 32-bit range if it were added without a check.
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(iterator.HasNext());
            iterator.Next();
        }
        // Frame 1 lies two bytes after the start, so computing its offset can pass the 32-bit
        // limit just as stepping can.
        iterator.SetLocation(1);
        EXPECT_FALSE(iterator.HasNext());
    }
}

TEST(FileSampleIteratorTest, PartialSamplesAreNeverDelivered)
{
    struct CCase
    {
        const char* name;
        std::string bytes;
        // Offset just past the range, counted from the start of the file like the begin, which is
        // 0 in these cases.
        std::int32_t end;
        std::int32_t channels;
        std::vector<std::int16_t> values;
    };
    // The expected values are whole frames only. Six bytes of 16-bit stereo hold one frame of four
    // bytes, which gives {1, 2} and leaves the 3 out. An end of -4 lies before the begin and has
    // to act like an empty range, not like a huge unsigned length.
    const CCase cases[] = {
        // Five bytes of range: the third sample would end at byte 6.
        {"range of five bytes", std::string("\x01\0\x02\0\x03\0", 6), 5, 1, {1, 2}},
        // A stereo frame cut in half counts as no frame.
        {"half a frame", std::string("\x01\0\x02\0\x03\0", 6), 6, 2, {1, 2}},
        // The file ends inside the range: the cut sample is not garbled into
        // a value, it is simply not there.
        {"file shorter than its range", std::string("\x01\0\x02\0\x03", 5), 6, 1, {1, 2}},
        {"empty range", std::string("\x01\0", 2), 0, 1, {}},
        {"end before begin", std::string("\x01\0", 2), -4, 1, {}},
    };
    for (const CCase& c : cases) {
        // The iterator takes the stream itself, so each case gets a new one that starts at its
        // first byte.
        CFileInputSampleIterator<INTEGER16> iterator(IteratorAttribute(INTEGER16, c.channels, 1), IteratorStream(c.bytes), 0, c.end);
        EXPECT_EQ(ReadIterator(iterator), c.values) << c.name;
    }
}

TEST(FileSampleIteratorTest, LocationsCountFrames)
{
    // Ten 16-bit values equal to their own index make 20 bytes, so a value read back tells its
    // byte offset: value 8 lies at byte 16.
    std::string bytes;
    for (int i = 0; i < 10; ++i)
        bytes += Fx::Le().U16(static_cast<std::uint32_t>(i)).Str();
    // Five stereo frames from offset 4 on.
    CFileInputSampleIterator<INTEGER16> iterator(IteratorAttribute(INTEGER16, 2, 1), IteratorStream(bytes), 4, 20);
    EXPECT_EQ(iterator.GetLocation(), 0);
    // Frame 3 starts at 4 + 3 * 4 = byte 16, which holds the value 8.
    iterator.SetLocation(3);
    EXPECT_EQ(iterator.Get(), 8);
    EXPECT_EQ(iterator.GetLocation(), 3);
    // Next() moves by one sample, not by one frame: this reaches the second channel of frame 3, so
    // the location stays 3.
    iterator.Next();
    EXPECT_EQ(iterator.Get(), 9);
    EXPECT_EQ(iterator.GetLocation(), 3);
    // The offset is added to the current location, 3 + 2 = 5, without being held to the frames of
    // the range.
    EXPECT_EQ(iterator.GetOffsetLocation(2), 5);

    // Back to the start after the end was reached.
    iterator.Next();
    EXPECT_FALSE(iterator.HasNext());
    iterator.SetLocation(0);
    EXPECT_EQ(ReadIterator(iterator), (std::vector<std::int16_t>{2, 3, 4, 5, 6, 7, 8, 9}));

    // Frames outside the range hold no sample, on either side.
    iterator.SetLocation(4);
    EXPECT_FALSE(iterator.HasNext());
    iterator.SetLocation(-1);
    EXPECT_FALSE(iterator.HasNext());

    // With no channels a frame has no size to divide an offset by, so the location is expected to
    // be 0.
    CFileInputSampleIterator<INTEGER16> noChannels(IteratorAttribute(INTEGER16, 0, 1), IteratorStream(bytes), 0, 20);
    EXPECT_EQ(noChannels.GetLocation(), 0);
}

TEST(FileSampleIteratorTest, AttributeIsInNativeOrder)
{
    // The stream is big-endian, while the attribute handed out describes the values after
    // conversion. A caller that swapped by the file's order would swap a second time; here the
    // bytes 00 01 already arrive as 1.
    CFileInputSampleIterator<INTEGER16> iterator(IteratorAttribute(INTEGER16, 2, 0), IteratorStream(std::string("\0\x01\0\x02", 4)),
                                                 0, 4);
    EXPECT_EQ(iterator.GetSampleAttribute().GetByteOrder(), 1);
    EXPECT_EQ(iterator.GetSampleAttribute().GetChannelCount(), 2);
    EXPECT_EQ(iterator.Get(), 1);
}

TEST(FileSampleIteratorTest, UnusableStreamsDeliverNothing)
{
    CFileInputSampleIterator<INTEGER16> none(IteratorAttribute(INTEGER16, 1, 1), nullptr, 0, 4);
    EXPECT_FALSE(none.HasNext());
    EXPECT_FALSE(none.IsGood());

    // A std::istream without a buffer starts with badbit set: the pointer is valid, but nothing
    // can be read through it.
    auto unbuffered = boost::shared_ptr<std::istream>(new std::istream(nullptr));
    CFileInputSampleIterator<INTEGER16> bad(IteratorAttribute(INTEGER16, 1, 1), unbuffered, 0, 4);
    EXPECT_FALSE(bad.HasNext());
    EXPECT_FALSE(bad.IsGood());
}

TEST(FileSampleIteratorTest, OutputWritesInFileOrderAndStopsAtItsEnd)
{
    // The dashes make stray writes visible: a default stringstream overwrites from its start, and
    // bytes that are not written stay '-'.
    std::stringstream sink(std::string(8, '-'));
    // The sink lives on the stack, so the shared pointer gets a deleter that does nothing.
    const boost::shared_ptr<std::ostream> stream(&sink, [](std::ostream*) {});
    std::vector<std::pair<std::int32_t, std::int32_t>> headers;
    // Stands in for the header writer and records the begin and end it is given, so the test can
    // check both the range and the number of calls.
    auto writer = [&](const CSampleAttribute&, const boost::shared_ptr<std::ostream>&, std::int32_t b,
                      std::int32_t e) {
        headers.emplace_back(b, e);
        return true;
    };
    CFileOutputSampleIterator<INTEGER24> out(IteratorAttribute(INTEGER24, 1, 0), stream, 2, 8, writer);
    EXPECT_EQ(out.GetSampleAttribute().GetByteOrder(), 1);
    EXPECT_FALSE(out.IsOpenEnded());
    // The range of 8 - 2 = 6 bytes holds two 24-bit samples, so the 7 has no room and has to be
    // dropped.
    for (std::int32_t value : {0x123456, -1, 7}) {
        out.Put(value);
        out.Next();
    }
    // Two samples fit in the six bytes; nothing is written past them.
    EXPECT_FALSE(out.HasNext());
    // Writing starts at offset 2 and keeps the big-endian order asked for: 0x123456 goes out as 12
    // 34 56, although the attribute reports native order.
    EXPECT_EQ(sink.str(), std::string("--\x12\x34\x56\xFF\xFF\xFF", 8));
    // Output runs strictly forward: SetLocation() does not move it, and both location queries
    // answer 0 even after two samples.
    out.SetLocation(5);
    EXPECT_EQ(out.GetLocation(), 0);
    EXPECT_EQ(out.GetOffsetLocation(3), 0);

    // Finishing twice succeeds both times but calls the writer once, which the single entry in
    // headers proves.
    EXPECT_TRUE(out.Finish());
    EXPECT_TRUE(out.Finish());
    EXPECT_EQ(headers, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 8}}));
}

TEST(FileSampleIteratorTest, FailedOutputIsNotFinishedWithAHeader)
{
    std::ostringstream sink;
    const boost::shared_ptr<std::ostream> stream(&sink, [](std::ostream*) {});
    int headers = 0;
    auto writer = [&](const CSampleAttribute&, const boost::shared_ptr<std::ostream>&, std::int32_t, std::int32_t) {
        ++headers;
        return true;
    };
    {
        CFileOutputSampleIterator<INTEGER16> out(IteratorAttribute(INTEGER16, 1, 1), stream,
                                                 0, CFileSampleBufferFactory::kOpenEnd, writer);
        EXPECT_TRUE(out.IsOpenEnded());
        out.Put(1);
        out.Next();
        // The failure is set from outside between two samples, after the first has gone through,
        // as when a device fails in the middle of a file.
        sink.setstate(std::ios_base::badbit);
        out.Put(2);
        out.Next();
        EXPECT_FALSE(out.IsGood());
        EXPECT_FALSE(out.HasNext());
    }
    EXPECT_EQ(headers, 0);
}

// Takes the first `room` bytes written and refuses the rest.
class CRoomForFewBytes : public std::streambuf
{
public:
    // The string is the whole put area. Its buffer must not move afterwards, since the stream's
    // pointers go straight into it.
    explicit CRoomForFewBytes(std::size_t room) : bytes(room, '-') { setp(bytes.data(), bytes.data() + bytes.size()); }
    std::string bytes;

protected:
    // Called when the put area is full. Returning eof refuses the byte, and the ostream then sets
    // badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }

    // Only absolute positions from 0 to the size are accepted. Asking for the current position, as
    // tellp() does, gives -1.
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode) override
    {
        if (from != std::ios_base::beg || offset < 0 || offset > static_cast<off_type>(bytes.size()))
            return pos_type(off_type(-1));
        // pbump() moves relative to the current pointer, so setp() first puts it back to the
        // start. Without that, a seek would add to the old position.
        setp(bytes.data(), bytes.data() + bytes.size());
        pbump(static_cast<int>(offset));
        return pos_type(offset);
    }
    // The base class version just fails, so seekp() with a position needs this one to reach
    // seekoff().
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

// A write the stream refuses shows at once: the iterator is no longer good,
// takes no more samples, and its file gets no header. Once finished, an
// iterator writes nothing more: its header counts what came before.
TEST(FileSampleIteratorTest, AFailedWriteShowsAtOnceAndNothingFollowsTheHeader)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> headers;
    auto writer = [&](const CSampleAttribute&, const boost::shared_ptr<std::ostream>&, std::int32_t b,
                      std::int32_t e) {
        headers.emplace_back(b, e);
        return true;
    };
    {
        // Three bytes hold one and a half samples. The buffer is declared before the stream and
        // the iterator, so it outlives both.
        CRoomForFewBytes room(3);
        const boost::shared_ptr<std::ostream> stream(new std::ostream(&room));
        CFileOutputSampleIterator<INTEGER16> out(IteratorAttribute(INTEGER16, 1, 1), stream, 0,
                                                 CFileSampleBufferFactory::kOpenEnd, writer);
        out.Put(1);
        out.Next();
        EXPECT_TRUE(out.IsGood());
        out.Put(2);
        out.Next(); // one of its two bytes fits
        EXPECT_FALSE(out.IsGood());
        EXPECT_FALSE(out.HasNext());
        EXPECT_FALSE(out.Finish());
        // Only the first sample is compared: whether the odd third byte was filled is left open.
        EXPECT_EQ(room.bytes.substr(0, 2), std::string("\x01\0", 2));
    }
    EXPECT_TRUE(headers.empty());

    std::stringstream sink;
    const boost::shared_ptr<std::ostream> stream(&sink, [](std::ostream*) {});
    CFileOutputSampleIterator<INTEGER16> out(IteratorAttribute(INTEGER16, 1, 1), stream, 0,
                                             CFileSampleBufferFactory::kOpenEnd, writer);
    out.Put(1);
    out.Next();
    EXPECT_TRUE(out.Finish());
    out.Put(2);
    out.Next();
    EXPECT_EQ(sink.str(), std::string("\x01\0", 2));
    // For an open end the header gets the real end, two bytes for one sample, and not the kOpenEnd
    // the iterator was made with.
    EXPECT_EQ(headers, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}}));
}

// The output range is cut to whole frames: half a frame at its end is not
// written, as the header counts frames. Without a stream nothing is written
// and nothing finished.
TEST(FileSampleIteratorTest, OutputTakesWholeFramesAndNeedsAStream)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> headers;
    auto writer = [&](const CSampleAttribute&, const boost::shared_ptr<std::ostream>&, std::int32_t b,
                      std::int32_t e) {
        headers.emplace_back(b, e);
        return true;
    };
    std::stringstream sink(std::string(8, '-'));
    const boost::shared_ptr<std::ostream> stream(&sink, [](std::ostream*) {});
    // A 16-bit stereo frame takes four bytes, so the six-byte range is cut to 0 to 4 and the value
    // 3 is not taken.
    CFileOutputSampleIterator<INTEGER16> out(IteratorAttribute(INTEGER16, 2, 1), stream, 0, 6, writer);
    for (std::int16_t value : {1, 2, 3}) {
        out.Put(value);
        out.Next();
    }
    EXPECT_FALSE(out.HasNext());
    EXPECT_EQ(sink.str(), std::string("\x01\0\x02\0----", 8));
    EXPECT_TRUE(out.Finish());
    EXPECT_EQ(headers, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 4}}));

    CFileOutputSampleIterator<INTEGER16> none(IteratorAttribute(INTEGER16, 1, 1), nullptr, 0, 4, writer);
    EXPECT_FALSE(none.IsGood());
    EXPECT_FALSE(none.HasNext());
    none.Put(1);
    none.Next();
    EXPECT_FALSE(none.Finish());
    // Still the one header from the stereo iterator: the one without a stream added none.
    EXPECT_EQ(headers.size(), 1u);
}

TEST(FileSampleIteratorTest, FactoriesKnowOnlyTheFileFormats)
{
    CFileSampleBufferFactory::CInputSource input;
    input.stream = IteratorStream("abcd");
    input.dataEnd = 4;
    CFileSampleBufferFactory::COutputSource output;
    std::ostringstream sink;
    output.stream.reset(&sink, [](std::ostream*) {});
    // These codes are sample formats of the library that both factories answer with a null
    // pointer, although stream and range are usable.
    for (SampleFormatCode code : {INTEGER8S, COMPLEX32, POINT64, NONE}) {
        input.attribute = IteratorAttribute(code, 1, 1);
        output.attribute = IteratorAttribute(code, 1, 1);
        EXPECT_FALSE(CreateFileInputSampleIterator(input)) << code;
        EXPECT_FALSE(CreateFileOutputSampleIterator(output)) << code;
    }
    // The same four bytes now make one big-endian sample: "abcd" is 61 62 63 64 in hex.
    input.attribute = IteratorAttribute(INTEGER32, 1, 0);
    const auto iterator = CreateFileInputSampleIterator(input);
    ASSERT_TRUE(dynamic_cast<CFileInputSampleIterator<INTEGER32>*>(iterator.get()));
    EXPECT_EQ(dynamic_cast<CFileInputSampleIterator<INTEGER32>&>(*iterator).Get(), 0x61626364);
}

} // namespace
} // namespace SL
