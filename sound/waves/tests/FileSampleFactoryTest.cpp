// Input and output sources of wave files, their headers, and files written
// through the output path as other tools decode them.
#include "sound/waves/FileSampleBuffer.h"
#include "sound/waves/FileSampleBufferFactory.h"
#include "sound/waves/FileSampleIterator.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace SL {
namespace {

using Fx::Be;
using Fx::Le;

// The input-source operations are for the factory itself; tests reach them
// through a subclass.
class CTestBufferFactory : public CFileSampleBufferFactory
{
public:
    using CFileSampleBufferFactory::CreateInputSourceFromFormAiff;
    using CFileSampleBufferFactory::CreateInputSourceFromRiffWave;
};

// Seven is odd, so the pattern runs through all 256 byte values before it repeats, and
// neighbouring bytes always differ.
std::string SampleBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i * 7);
    return bytes;
}

// Whatever is passed as between goes in raw after the format chunk, so it has to be complete
// chunks with their own heads. Without it the samples start at byte 44.
std::string Wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, const std::string& data,
                const std::string& between = "")
{
    return Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(tag, channels, 44100, bits)).Raw(between).Chunk("data", data));
}

std::string FactoryAiff(std::int16_t channels, std::int16_t bits, const std::string& samples, std::uint32_t offset = 0)
{
    // The sound chunk opens with two 32-bit fields, offset and block size, before the first
    // sample. The samples follow at once even when an offset is given, so an offset of 2 skips
    // real sample bytes.
    const std::string ssnd = Be().U32(offset).U32(0).Raw(samples);
    // The frame count in the common chunk is left at 0, so the counts that the tests expect can
    // only come from the size of the data.
    return Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(channels, 0, bits, 44100)).Chunk("SSND", ssnd));
}

class FileSampleFactory : public ::testing::Test
{
protected:
    boost::shared_ptr<std::istream> Open(const std::string& bytes)
    {
        // Ownership moves from the fixture's pointer to the shared pointer that the factory takes.
        return boost::shared_ptr<std::istream>(files.Open(bytes).release());
    }

    Fx::CFileFixture files;
    CTestBufferFactory factory;
};

TEST_F(FileSampleFactory, RiffWaveSourceLocatesTheSampleBytes)
{
    const auto source = factory.CreateInputSourceFromRiffWave(Open(Wav(1, 2, 16, SampleBytes(4000))));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->format, CWaveFileFormat::WINWAVE);
    EXPECT_EQ(source->dataBegin, 44);
    EXPECT_EQ(source->dataEnd, 4044);
    EXPECT_EQ(source->attribute.GetByteOrder(), 1);
    EXPECT_EQ(source->attribute.GetBitDepth().GetCode(), INTEGER16);
    EXPECT_EQ(source->attribute.GetChannelCount(), 2);
    EXPECT_EQ(source->attribute.GetSampleRate(), 44100.0);
    // The count comes from the data size: 4000 bytes at four bytes a frame.
    EXPECT_EQ(source->attribute.GetFrameCount(), 1000);

    // A chunk between format and data is stepped over.
    const auto listed =
        factory.CreateInputSourceFromRiffWave(Open(Wav(1, 2, 16, SampleBytes(4000), Le().Chunk("LIST", "INFOabcd"))));
    ASSERT_TRUE(listed);
    // The extra chunk takes 16 bytes, 8 of head and 8 of body, and moves both ends of the range by
    // that much.
    EXPECT_EQ(listed->dataBegin, 44 + 16);
    EXPECT_EQ(listed->dataEnd, 4044 + 16);
    EXPECT_EQ(listed->attribute.GetFrameCount(), 1000);
}

TEST_F(FileSampleFactory, FormAiffSourceStartsAfterOffsetAndBlockSize)
{
    const auto source = factory.CreateInputSourceFromFormAiff(Open(FactoryAiff(2, 16, SampleBytes(4000))));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->format, CWaveFileFormat::AIFF);
    // The samples start at 54: 12 bytes of FORM header, 8 + 18 for the common chunk, 8 for the
    // sound chunk's head and 8 for its offset and block size.
    EXPECT_EQ(source->dataBegin, 54);
    EXPECT_EQ(source->dataEnd, 4054);
    EXPECT_EQ(source->attribute.GetByteOrder(), 0);
    EXPECT_EQ(source->attribute.GetFrameCount(), 1000);

    // The offset field moves the first sample; the range stays whole frames.
    const auto offset = factory.CreateInputSourceFromFormAiff(Open(FactoryAiff(2, 16, SampleBytes(4000), 2)));
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->dataBegin, 56);
    // An offset of 2 leaves 3998 bytes from position 56. That is 999 whole frames, or 3996 bytes,
    // so the end is 4052 and not 4054.
    EXPECT_EQ(offset->dataEnd, 4052);
    EXPECT_EQ(offset->attribute.GetFrameCount(), 999);
}

TEST_F(FileSampleFactory, BitDepthFollowsTagAndSampleSize)
{
    // Each case pairs a complete file with the sample code expected from it. Integer wave files
    // carry tag 1 and float files tag 3; the size in bits then chooses within the kind, and a pair
    // without a matching code gives no source.
    struct CCase
    {
        const char* name;
        std::string file;
        SampleFormatCode code; // NONE: no source
    };
    const CCase cases[] = {
        {"wav 8-bit is unsigned", Wav(1, 1, 8, SampleBytes(10)), INTEGER8},
        {"wav 24-bit", Wav(1, 1, 24, SampleBytes(9)), INTEGER24},
        {"wav 32-bit", Wav(1, 1, 32, SampleBytes(8)), INTEGER32},
        {"wav float", Wav(3, 1, 32, SampleBytes(8)), FLOAT32},
        {"wav double", Wav(3, 1, 64, SampleBytes(8)), FLOAT64},
        {"wav 24-bit float", Wav(3, 1, 24, SampleBytes(9)), NONE},
        {"wav 12-bit", Wav(1, 1, 12, SampleBytes(8)), NONE},
        {"wav extensible", Wav(65534, 1, 16, SampleBytes(8)), NONE},
        {"wav no channels", Wav(1, 0, 16, SampleBytes(8)), NONE},
        {"aiff 24-bit", FactoryAiff(1, 24, SampleBytes(9)), INTEGER24},
        {"aiff 8-bit is signed", FactoryAiff(1, 8, SampleBytes(8)), NONE},
        {"aiff 20-bit", FactoryAiff(1, 20, SampleBytes(8)), NONE},
        {"aiff no channels", FactoryAiff(0, 16, SampleBytes(8)), NONE},
    };
    for (const CCase& c : cases) {
        // The first word of the case name decides which reader is used, so a new case has to begin
        // with "aiff" when its file is one.
        const bool aiff = std::string(c.name).starts_with("aiff");
        const auto stream = Open(c.file);
        const auto source = aiff ? factory.CreateInputSourceFromFormAiff(stream)
                                 : factory.CreateInputSourceFromRiffWave(stream);
        // Refusal is a null source, not an exception. That covers sizes without a sample code and
        // also signed 8-bit AIFF, since the 8-bit code used here stands for unsigned samples.
        if (c.code == NONE) {
            EXPECT_FALSE(source) << c.name;
        } else {
            ASSERT_TRUE(source) << c.name;
            EXPECT_EQ(source->attribute.GetBitDepth().GetCode(), c.code) << c.name;
        }
    }
}

TEST_F(FileSampleFactory, DataRangeIsWholeFramesInsideTheFile)
{
    // The expected range is given in file positions. For the piped file, 402 bytes are present
    // behind a declared size of about 2 GiB: 100 whole frames, so the range is 44 to 444.
    struct CCase
    {
        const char* name;
        std::string file;
        std::int32_t begin;
        std::int32_t end;
    };
    // A writer that could not seek back (sox to a pipe) declares sizes of
    // about 2 GiB: only the bytes the file holds count.
    const std::string pipeWav = Le()
                                    .Text("RIFF")
                                    .U32(0x7FFFF024u)
                                    .Text("WAVE")
                                    .Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16))
                                    .Text("data")
                                    .U32(0x7FFFF000u)
                                    .Raw(SampleBytes(402));
    // begin -1: no source, since not one whole frame is there.
    const CCase cases[] = {
        {"partial frame dropped", Wav(1, 2, 16, SampleBytes(10)), 44, 52},
        {"less than a frame", Wav(1, 2, 16, SampleBytes(3)), -1, -1},
        {"declared past the end", pipeWav, 44, 444},
        {"aiff offset past the data", FactoryAiff(1, 16, SampleBytes(4), 100), -1, -1},
        {"aiff offset 2^32 - 33", FactoryAiff(1, 16, SampleBytes(4), 0xFFFFFFDFu), -1, -1},
    };
    for (const CCase& c : cases) {
        auto stream = Open(c.file);
        // Files of both kinds go through the RIFF reader first, which must turn the AIFF ones
        // away. The second attempt opens the bytes afresh, since the first may have moved the
        // stream.
        auto source = factory.CreateInputSourceFromRiffWave(stream);
        if (!source)
            source = factory.CreateInputSourceFromFormAiff(Open(c.file));
        if (c.begin < 0) {
            // The largest offset is -33 when taken as a signed number; added to 54 it would point
            // to byte 21, inside the header. It has to be treated as unsigned and so lies far past
            // the data.
            EXPECT_FALSE(source) << c.name;
            continue;
        }
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->dataBegin, c.begin) << c.name;
        // Ten bytes of stereo 16-bit hold two frames, so the first case ends at 44 + 8 = 52.
        EXPECT_EQ(source->dataEnd, c.end) << c.name;
    }
}

TEST_F(FileSampleFactory, MalformedFilesGiveNothing)
{
    // The two valid files are the base for the cut and altered cases. Byte 30 lies inside the
    // first chunk's body in both: it runs from 20 to 36 in the wave file and from 20 to 38 in the
    // AIFF file.
    const std::string wav = Wav(1, 2, 16, SampleBytes(400));
    const std::string aiff = FactoryAiff(2, 16, SampleBytes(400));
    // Each case breaks one thing: a missing chunk, a cut, a foreign type or a size that the file
    // cannot satisfy. The huge format chunk declares almost 2 GiB, a size that must be checked
    // before it is believed.
    struct CCase
    {
        const char* name;
        std::string bytes;
    };
    const CCase cases[] = {
        {"empty", ""},
        {"text", "Just some text, certainly not a wave file at all."},
        {"shorter than a header", wav.substr(0, 11)},
        {"wav cut inside fmt", wav.substr(0, 30)},
        {"aiff cut inside COMM", aiff.substr(0, 30)},
        {"wav without data", Fx::RiffFile(Le().Chunk("fmt ", Fx::FmtBody(1, 2, 44100, 16)))},
        {"wav without fmt", Fx::RiffFile(Le().Chunk("data", SampleBytes(8)))},
        {"aiff without SSND", Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(2, 0, 16, 44100)))},
        {"aiff-c", Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(1, 0, 16, 44100)), "AIFC")},
        {"wrong magic", "RIFX" + wav.substr(4)},
        {"ssnd smaller than its fields",
         Fx::FormFile(Be().Chunk("COMM", Fx::CommBody(1, 0, 16, 44100)).Chunk("SSND", "abcd"))},
        {"huge fmt", Fx::RiffFile(Le().ChunkWithSize("fmt ", 0x7FFFFFF0u, Fx::FmtBody(1, 2, 44100, 16)))},
    };
    for (const CCase& c : cases) {
        const std::string path = files.Write(c.bytes);
        // Buffer and iterator are separate ways in, and both have to answer a bad file with null.
        EXPECT_FALSE(factory.CreateInputBuffer(path)) << c.name;
        EXPECT_FALSE(factory.CreateInputIterator(path)) << c.name;
    }
    // A file that cannot be opened gives the same null result as one that cannot be understood.
    EXPECT_FALSE(factory.CreateInputIterator(files.Path("missing.wav")));
    EXPECT_FALSE(factory.CreateInputIterator(files.Path("")));
}

TEST_F(FileSampleFactory, InputIteratorTriesRiffWaveThenFormAiff)
{
    // AIFF samples are big-endian and signed: the bytes FF FE must come back as -2, and 01 02 as
    // 0x0102 and not 0x0201.
    const std::string samples = Be().U16(0x0102).U16(0xFFFE).U16(0x7FFF);
    const auto iterator = factory.CreateInputIterator(files.Write(FactoryAiff(1, 16, samples)));
    auto* typed = dynamic_cast<ITypedInputSampleIterator<INTEGER16>*>(iterator.get());
    ASSERT_TRUE(typed);
    std::vector<std::int16_t> values;
    for (; typed->HasNext(); typed->Next())
        values.push_back(typed->Get());
    EXPECT_EQ(values, (std::vector<std::int16_t>{0x0102, -2, 0x7FFF}));

    // The bit pattern 0x3F800000 is 1.0 as a 32-bit IEEE float, so the value can be compared
    // exactly.
    const auto wav = factory.CreateInputIterator(files.Write(Wav(3, 1, 32, Le().U32(0x3F800000))));
    auto* floats = dynamic_cast<ITypedInputSampleIterator<FLOAT32>*>(wav.get());
    ASSERT_TRUE(floats);
    ASSERT_TRUE(floats->HasNext());
    EXPECT_EQ(floats->Get(), 1.0f);
}

// ---------------------------------------------------------------------------
// Output sources and headers

CSampleAttribute FactoryAttribute(SampleFormatCode code, std::int32_t channels, std::int32_t frames, double rate = 44100.0)
{
    // The byte order is given as 1 even for AIFF output. The output source replaces it with the
    // order of its format, which the next test checks.
    return CSampleAttribute(CBitDepth(code), rate, channels, frames, 1);
}

TEST_F(FileSampleFactory, OutputSourcesReserveTheHeader)
{
    // All the sources share one sink, so a single look at it shows whether any of them has written
    // something.
    std::ostringstream sink;
    const boost::shared_ptr<std::ostream> stream(&sink, [](std::ostream*) {});

    const auto wav = factory.CreateOutputSourceToRiffWave(FactoryAttribute(INTEGER16, 2, 1000), stream);
    ASSERT_TRUE(wav);
    // The header written here is two bytes longer than the 44 of the files built for input,
    // because its format chunk has 18 bytes and ends in a 16-bit extension size of zero.
    EXPECT_EQ(wav->dataBegin, 46);
    EXPECT_EQ(wav->dataEnd, 4046);
    EXPECT_EQ(wav->attribute.GetByteOrder(), 1);

    const auto aiff = factory.CreateOutputSourceToFormAiff(FactoryAttribute(INTEGER16, 2, 1000), stream);
    ASSERT_TRUE(aiff);
    EXPECT_EQ(aiff->dataBegin, 54);
    EXPECT_EQ(aiff->dataEnd, 4054);
    // The attribute went in with byte order 1 and comes back with 0, the order that AIFF samples
    // need.
    EXPECT_EQ(aiff->attribute.GetByteOrder(), 0);

    const auto open = factory.CreateOutputSourceToRiffWave(FactoryAttribute(INTEGER16, 2, 0), stream);
    ASSERT_TRUE(open);
    // Without a frame count the end is a fixed marker instead of a position worked out from the
    // length.
    EXPECT_EQ(open->dataEnd, CFileSampleBufferFactory::kOpenEnd);
    // Making a source only lays out positions. The header's bytes are left free and filled in
    // later, once the amount of data is known.
    EXPECT_TRUE(sink.str().empty());

    // What no file of the format can hold.
    EXPECT_FALSE(factory.CreateOutputSourceToFormAiff(FactoryAttribute(INTEGER8, 1, 10), stream));
    EXPECT_FALSE(factory.CreateOutputSourceToFormAiff(FactoryAttribute(FLOAT32, 1, 10), stream));
    EXPECT_FALSE(factory.CreateOutputSourceToRiffWave(FactoryAttribute(INTEGER16, 0, 10), stream));
    // Two 64-bit channels make 16 bytes a frame, and 0x10000000 frames of them are exactly 2^32
    // bytes. A 32-bit product would wrap to zero and look harmless, so the size has to be worked
    // out in a wider type.
    EXPECT_FALSE(factory.CreateOutputSourceToRiffWave(FactoryAttribute(FLOAT64, 2, 0x10000000), stream));
    // A missing stream is refused here, before anything could try to write through it.
    EXPECT_FALSE(factory.CreateOutputSourceToRiffWave(FactoryAttribute(INTEGER16, 2, 10), nullptr));
}

TEST_F(FileSampleFactory, RiffWaveHeaderCountsTheWrittenSamples)
{
    // The 'S' bytes stand in for the samples, so the final comparison also shows that the header
    // stops exactly at byte 46.
    std::stringstream file(std::string(4046, 'S'));
    const boost::shared_ptr<std::ostream> stream(&file, [](std::ostream*) {});
    // The attribute has no frame count; the sizes in the header have to come from the range 46 to
    // 4046.
    ASSERT_TRUE(CFileSampleBufferFactory::WriteRiffWaveHeader(FactoryAttribute(INTEGER16, 2, 0), stream, 46, 4046));
    // The RIFF size is the file without its first eight bytes, 4046 - 8 = 4038. A frame is 2 * 2 =
    // 4 bytes, which gives 44100 * 4 = 176400 bytes a second.
    const std::string expected = Le()
                                     .Text("RIFF")
                                     .U32(4038)
                                     .Text("WAVE")
                                     .Text("fmt ")
                                     .U32(18)
                                     .U16(1)
                                     .U16(2)
                                     .U32(44100)
                                     .U32(176400)
                                     .U16(4)
                                     .U16(16)
                                     .U16(0)
                                     .Text("data")
                                     .U32(4000);
    EXPECT_EQ(file.str(), expected + std::string(4000, 'S'));

    // Half a hertz rounds up; floats are tag 3.
    std::stringstream half(std::string(50, 'S'));
    const boost::shared_ptr<std::ostream> halfStream(&half, [](std::ostream*) {});
    ASSERT_TRUE(
        CFileSampleBufferFactory::WriteRiffWaveHeader(FactoryAttribute(FLOAT32, 1, 0, 22050.5), halfStream, 46, 50));
    // Bytes 20 to 27 hold the tag, the channel count and the rate. The header stores a whole
    // number of hertz, so 22050.5 becomes 22051.
    EXPECT_EQ(half.str().substr(20, 8), Le().U16(3).U16(1).U32(22051).Str());
}

TEST_F(FileSampleFactory, FormAiffHeaderCountsTheWrittenFrames)
{
    std::stringstream file(std::string(4054, 'S'));
    const boost::shared_ptr<std::ostream> stream(&file, [](std::ostream*) {});
    // The common chunk needs frames and not bytes: 4000 bytes at four a frame give 1000, although
    // the attribute says 0.
    ASSERT_TRUE(CFileSampleBufferFactory::WriteFormAiffHeader(FactoryAttribute(INTEGER16, 2, 0), stream, 54, 4054));
    // The FORM size is 4054 - 8 = 4046. The sound chunk counts its two zero fields along with the
    // samples, 8 + 4000 = 4008.
    const std::string expected = Be()
                                     .Text("FORM")
                                     .U32(4046)
                                     .Text("AIFF")
                                     .Text("COMM")
                                     .U32(18)
                                     .Raw(Fx::CommBody(2, 1000, 16, 44100))
                                     .Text("SSND")
                                     .U32(4008)
                                     .U32(0)
                                     .U32(0);
    EXPECT_EQ(file.str(), expected + std::string(4000, 'S'));
}

TEST_F(FileSampleFactory, HeaderOnAFailedStreamWritesNothing)
{
    std::stringstream file(std::string(60, 'S'));
    const boost::shared_ptr<std::ostream> stream(&file, [](std::ostream*) {});
    // Both header writers have to notice a stream that has already failed and report it, so that a
    // broken file does not pass for a finished one.
    file.setstate(std::ios_base::failbit);
    EXPECT_FALSE(CFileSampleBufferFactory::WriteRiffWaveHeader(FactoryAttribute(INTEGER16, 1, 0), stream, 46, 50));
    EXPECT_FALSE(CFileSampleBufferFactory::WriteFormAiffHeader(FactoryAttribute(INTEGER16, 1, 0), stream, 54, 60));
    file.clear();
    // The stream is healthy again, so this refusal comes from the range alone: an end of -1 lies
    // before the begin.
    EXPECT_FALSE(CFileSampleBufferFactory::WriteRiffWaveHeader(FactoryAttribute(INTEGER16, 1, 0), stream, 46, -1));
    // Read after all three refusals, the unchanged bytes show that none of them left part of a
    // header behind.
    EXPECT_EQ(file.str(), std::string(60, 'S'));
}

TEST_F(FileSampleFactory, RefusedOutputLeavesAnExistingFileAlone)
{
    const std::string path = files.Write("precious");
    // Opening a file for output empties it, so format and sample type must be checked before the
    // file is opened. Each of these calls fails for a different reason and must leave the old
    // content in place.
    EXPECT_FALSE(factory.CreateOutputIterator(path, FactoryAttribute(INTEGER16, 1, 0), CWaveFileFormat::INVALID));
    EXPECT_FALSE(factory.CreateOutputBuffer(FactoryAttribute(INTEGER8, 1, 0), path, CWaveFileFormat::AIFF));
    EXPECT_FALSE(factory.CreateOutputIterator(path, FactoryAttribute(COMPLEX32, 1, 0), CWaveFileFormat::WINWAVE));
    EXPECT_EQ(Platform::ReadWholeFile(path), "precious");
}

// ---------------------------------------------------------------------------
// Files written through the output path, decoded by sox and libsndfile.

// Eight samples: libsndfile frowns on odd-sized data chunks, even padded.
template <SampleFormatCode Code>
std::vector<SampleElement<Code>> TestSignal()
{
    using T = SampleElement<Code>;
    // The branches are chosen at compile time, because the lists for one type would not fit
    // another. The integers cover both ends of their range and values around zero. The floats are
    // sums of powers of two, such as -0.0078125 = -1/128, so converting them through integers
    // loses nothing.
    if constexpr (Code == INTEGER8)
        return {0, 1, 127, 128, 129, 255, 64, 200};
    else if constexpr (Code == INTEGER16)
        return {0, 1, -1, 32767, -32768, 0x1234, -300, 77};
    else if constexpr (Code == INTEGER24)
        return {0, 1, -1, 8388607, -8388608, 0x123456, -300, 77};
    else if constexpr (Code == INTEGER32)
        return {0, 1, -1, 2147483647, -2147483647 - 1, 0x12345678, -300, 77};
    else
        // sox works in 32-bit integers, where +1.0 is out of reach.
        return {T(0), T(0.5), T(-0.25), T(0.875), T(-1.0), T(0.125), T(-0.0078125), T(0.75)};
}

// The samples as little-endian bytes: what both tools put in a raw file.
template <SampleFormatCode Code>
std::string LittleEndianBytes(const std::vector<SampleElement<Code>>& values)
{
    // The order is fixed to little-endian and not taken from the host, to match what both tools
    // are asked to produce.
    const CSampleEndianConverter<Code> converter(GT::kLittleEndian);
    std::string bytes(values.size() * BytesPerSample(Code), '\0');
    // Samples are packed at their own width: a 24-bit -300 becomes the three bytes D4 FE FF.
    for (std::size_t i = 0; i < values.size(); ++i)
        converter.Write(values[i], reinterpret_cast<unsigned char*>(bytes.data()) + i * BytesPerSample(Code));
    return bytes;
}

// Writes the test signal through the factory, lets sox and sndfile-convert decode the file, and
// compares their raw output with the same samples packed directly. Two independent decoders show
// an error that the project's own reader might share with its writer. A failed ASSERT leaves only
// this function, so the caller goes on with the next format.
template <SampleFormatCode Code>
void CheckDecodedByTools(Fx::CFileFixture& files, const CWaveFileFormat& format, std::int32_t frames)
{
    // Format, sample code and frame count are all part of the name, so the runs do not overwrite
    // each other's files within one fixture.
    const std::string name = std::string(format == CWaveFileFormat::AIFF ? "aiff" : "wav") + "-" +
                             std::to_string(Code) + "-" + std::to_string(frames);
    // Sox tells the file type by the extension, so it has to fit the format.
    const std::string path = files.Path(name + (format == CWaveFileFormat::AIFF ? ".aiff" : ".wav"));
    const std::vector<SampleElement<Code>> values = TestSignal<Code>();
    {
        CFileSampleBufferFactory factory;
        // Mono: an odd count of 8-bit samples needs the pad byte.
        const auto iterator = factory.CreateOutputIterator(path, FactoryAttribute(Code, 1, frames, 8000.0), format);
        auto* typed = dynamic_cast<ITypedOutputSampleIterator<Code>*>(iterator.get());
        ASSERT_TRUE(typed) << name;
        for (const auto& value : values) {
            // With a declared length of eight there must be room before each of the eight samples;
            // with an open length there must be room at any point.
            ASSERT_TRUE(typed->HasNext()) << name;
            typed->Put(value);
            typed->Next();
        }
        // Only a file with a declared length runs full. With frames of 0 the condition is false
        // whatever HasNext says.
        EXPECT_FALSE(frames != 0 && typed->HasNext()) << name;
        // The header is finished inside the scope, and the iterator is released at its end, so the
        // tools start on a complete file.
        EXPECT_TRUE(FinishSampleOutput(*iterator)) << name;
    }
    const std::string expected = LittleEndianBytes<Code>(values);

    const std::string soxRaw = files.Path(name + "-sox.raw");
    // The sample code carries its own description: the low 16 bits are the sample size and bit
    // 0x20000 marks floating point. Eight-bit samples are the one unsigned kind.
    const std::string encoding = Code == INTEGER8 ? "unsigned-integer" : (Code & 0x20000u) ? "floating-point"
                                                                                            : "signed-integer";
    const std::string soxFormat = "-t raw -L -e " + encoding + " -b " + std::to_string(Code & 0xFFFFu);
    // A tool that is missing or fails stops the check here, before its output is compared.
    ASSERT_EQ(Fx::Run("sox -V1 '" + path + "' " + soxFormat + " '" + soxRaw + "'"), 0) << name;
    EXPECT_EQ(Platform::ReadWholeFile(soxRaw), expected) << name << " (sox)";

    const std::string sfRaw = files.Path(name + "-sf.raw");
    ASSERT_EQ(Fx::Run("sndfile-convert -endian=little '" + path + "' '" + sfRaw + "' > /dev/null"), 0) << name;
    EXPECT_EQ(Platform::ReadWholeFile(sfRaw), expected) << name << " (libsndfile)";

    // libsndfile finds nothing wrong with the header (it only notes that
    // float files usually carry a "fact" chunk, which the header has no room
    // for).
    const std::string info = files.Path(name + ".info");
    // The exit status is not checked, since in a pipe it belongs to grep and not to sndfile-info;
    // the log itself is examined instead.
    Fx::Run("sndfile-info '" + path + "' | grep -v \"'fact' chunk\" > '" + info + "' 2>&1");
    const std::string log = Platform::ReadWholeFile(info);
    // Leaving out the first letter catches both "Should" and "should", the word that libsndfile
    // uses when a header field differs from what it works out.
    EXPECT_EQ(log.find("hould"), std::string::npos) << name << "\n" << log;
    // All eight samples have to be counted, also when the length was not known until the end.
    EXPECT_NE(log.find("Frames      : 8"), std::string::npos) << name << "\n" << log;
}

TEST_F(FileSampleFactory, WrittenFilesDecodeBitExactlyWithSoxAndLibsndfile)
{
    for (const CWaveFileFormat& format : {CWaveFileFormat::WINWAVE, CWaveFileFormat::AIFF}) {
        // With the length known beforehand, and without.
        for (std::int32_t frames : {8, 0}) {
            // These three kinds are written only as wave files: the factory refuses unsigned 8-bit
            // and float samples for AIFF.
            if (format == CWaveFileFormat::WINWAVE) {
                CheckDecodedByTools<INTEGER8>(files, format, frames);
                CheckDecodedByTools<FLOAT32>(files, format, frames);
                CheckDecodedByTools<FLOAT64>(files, format, frames);
            }
            CheckDecodedByTools<INTEGER16>(files, format, frames);
            CheckDecodedByTools<INTEGER24>(files, format, frames);
            CheckDecodedByTools<INTEGER32>(files, format, frames);
        }
    }
}

TEST_F(FileSampleFactory, OddSizedDataIsPadded)
{
    const std::string path = files.Path("odd.wav");
    const std::vector<std::uint8_t> values{1, 2, 3};
    {
        // The length is left open, so the odd number of bytes is known only when the iterator is
        // released. Header and pad byte are then written without a call to finish.
        const auto out = factory.CreateOutputIterator(path, FactoryAttribute(INTEGER8, 1, 0), CWaveFileFormat::WINWAVE);
        auto* typed = dynamic_cast<ITypedOutputSampleIterator<INTEGER8>*>(out.get());
        ASSERT_TRUE(typed);
        for (std::uint8_t value : values) {
            typed->Put(value);
            typed->Next();
        }
    }
    const std::string file = Platform::ReadWholeFile(path);
    // 46 bytes of header, three samples and one pad byte.
    EXPECT_EQ(file.size(), 50u);
    // The RIFF size includes the pad byte: 50 - 8 = 42.
    EXPECT_EQ(file.substr(4, 4), Le().U32(42).Str());
    // The data chunk's own size stays 3. The pad byte follows the samples but does not count as
    // one, so a reader that goes by the size never sees it.
    EXPECT_EQ(file.substr(42, 8), Le().U32(3).U8(1).U8(2).U8(3).U8(0).Str());
    const std::string raw = files.Path("odd.raw");
    ASSERT_EQ(Fx::Run("sox -V1 '" + path + "' -t raw '" + raw + "'"), 0);
    // Sox has to return exactly three bytes, which shows that the padding is not played as a
    // fourth sample.
    EXPECT_EQ(Platform::ReadWholeFile(raw), "\x01\x02\x03");
}

TEST_F(FileSampleFactory, ReadsWhatSoxWritesToAPipe)
{
    const std::string path = files.Path("pipe.wav");
    const std::string raw = files.Path("pipe.raw");
    // Output to a pipe cannot be rewound, so sox cannot correct the sizes in the header
    // afterwards.
    ASSERT_EQ(Fx::Run("sox -V1 -n -b 16 -c 2 -r 8000 -t wav - synth 0.01 sine 440 > '" + path + "'"), 0);
    ASSERT_EQ(Fx::Run("sox -V1 '" + path + "' -t raw -L '" + raw + "'"), 0);
    const std::string expected = Platform::ReadWholeFile(raw);
    // A hundredth of a second at 8000 Hz is 80 frames, and at four bytes each that makes 320.
    // Checking this first keeps an empty decode from matching an empty read.
    ASSERT_EQ(expected.size(), 320u);

    const auto in = factory.CreateInputIterator(path);
    auto* typed = dynamic_cast<ITypedInputSampleIterator<INTEGER16>*>(in.get());
    ASSERT_TRUE(typed);
    // The count has to come from the bytes present, 320 / 4, and not from the declared size.
    EXPECT_EQ(in->GetSampleAttribute().GetFrameCount(), 80);
    std::vector<std::int16_t> read;
    for (; typed->HasNext(); typed->Next())
        read.push_back(typed->Get());
    // The values read are packed again as little-endian bytes, the order that -L asked sox for, so
    // both sides can be compared byte by byte.
    EXPECT_EQ(LittleEndianBytes<INTEGER16>(read), expected);
}

TEST_F(FileSampleFactory, WrittenFilesReadBackThroughTheInputPath)
{
    const std::string path = files.Path("back.aiff");
    // The 24-bit signal holds the largest and smallest values and several negative ones, so a
    // missing sign extension on reading would show.
    const std::vector<std::int32_t> values = TestSignal<INTEGER24>();
    {
        const auto out = factory.CreateOutputIterator(path, FactoryAttribute(INTEGER24, 1, 0), CWaveFileFormat::AIFF);
        auto* typed = dynamic_cast<ITypedOutputSampleIterator<INTEGER24>*>(out.get());
        ASSERT_TRUE(typed);
        for (std::int32_t value : values) {
            typed->Put(value);
            typed->Next();
        }
        // Released without Finish: the header is written all the same.
    }
    const auto in = factory.CreateInputIterator(path);
    auto* typed = dynamic_cast<ITypedInputSampleIterator<INTEGER24>*>(in.get());
    ASSERT_TRUE(typed);
    // The common chunk's frame count and the data size must agree in the finished file: 24 bytes
    // at three a frame are 8.
    EXPECT_EQ(in->GetSampleAttribute().GetFrameCount(), 8);
    std::vector<std::int32_t> read;
    for (; typed->HasNext(); typed->Next())
        read.push_back(typed->Get());
    EXPECT_EQ(read, values);
}

} // namespace
} // namespace SL
