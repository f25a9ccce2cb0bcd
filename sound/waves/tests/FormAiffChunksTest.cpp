/*
 * Checks the chunks of AIFF files at the level of bytes, both alone and inside a whole FORM
 * container. Most tests build the expected bytes with the big-endian builder, run them through a
 * chunk's Read() or Write(), and compare fields or output, often in both directions. Single chunks
 * go through ReadChunk() and Written(), while container tests let CFormAiffDto create the children
 * through a factory. The main concerns are padding to even lengths, the limits of the count
 * fields, signed against unsigned fields, and sizes that do not match the content.
 */
#include "sound/waves/FileDto.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace SL {
namespace {

using Chunks = CFormAiffFileChunks;
using Fx::Be;

// The flag is handed to the chunk factory and decides whether the sound data chunks it makes keep
// their sample bytes.
boost::shared_ptr<CIffContainerChunk::IChunkFactory> Factory(bool keepData = true)
{
    return boost::shared_ptr<CIffContainerChunk::IChunkFactory>(
        new Chunks::CFormAiffChunk::CDefaultChunkFactory(keepData));
}

// Reads one chunk of the AIFF set from its bytes.
template <class T, class... A>
std::unique_ptr<T> ReadChunk(const std::string& bytes, A... args)
{
    // The arguments go to the chunk's constructor: a text chunk, for one, has to be told which id
    // it stands for.
    auto chunk = std::make_unique<T>(args...);
    std::istringstream stream(bytes);
    // A failed read gives a null pointer, so callers check the result with ASSERT_TRUE before
    // using a field.
    if (!chunk->Read(stream))
        return nullptr;
    return chunk;
}

// A failed write is reported but does not stop the test: the bytes written so far are still
// returned and compared.
std::string Written(CIffChunk& chunk)
{
    std::stringstream stream;
    EXPECT_TRUE(chunk.Write(stream));
    return stream.str();
}

TEST(FormAiffChunks, SampleRatesAsExtendedNumbers)
{
    struct Case
    {
        double rate;
        std::string bytes;
    };
    // An 80-bit number holds a sign and exponent in two bytes and a mantissa in eight. For 44100
    // the exponent 0x400E less the bias 16383 is 15, and the mantissa's top 16 bits, 0xAC44, are
    // 44100 itself. For 32000 the exponent is 14, so 0xFA00 = 64000 is halved.
    const Case cases[] = {
        {44100.0, std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10)},
        {32000.0, std::string("\x40\x0D\xFA\x00\0\0\0\0\0\0", 10)},
        {48000.0, std::string("\x40\x0E\xBB\x80\0\0\0\0\0\0", 10)},
    };
    for (const Case& c : cases) {
        const std::string body = Be().U16(2).U32(1234).U16(16).Raw(c.bytes);
        auto comm = ReadChunk<Chunks::CCommonChunk>(Be().Chunk("COMM", body));
        ASSERT_TRUE(comm);
        EXPECT_EQ(comm->sampleRate, c.rate);
        EXPECT_EQ(comm->channelCount, 2);
        EXPECT_EQ(comm->sampleFrameCount, 1234u);
        EXPECT_EQ(comm->sampleSize, 16);
        // Writing has to give back the same bytes, so the conversion must be exact in both
        // directions.
        EXPECT_EQ(Written(*comm), Be().Chunk("COMM", body).Str());
    }
}

TEST(FormAiffChunks, MarkersKeepTheirLengthEven)
{
    Chunks::CMarkerChunk mark;
    // The third value, the name length, is left at 0 here. The writer takes the length from the
    // name itself, as the expected bytes show.
    mark.markers.push_back({1, 0, 0, ""});
    mark.markers.push_back({2, 1000, 0, "loop start position"});
    mark.markers.push_back({3, 0xFFFFFFFFu, 0, std::string(200, 'n')});
    const std::string written = Written(mark);
    // The size covers the count and the pad bytes. An empty name takes 2 + 4 + 1 + 1 pad = 8
    // bytes, 19 letters take 26 without a pad, and 200 letters take 207 + 1 = 208.
    const std::string expected = Be()
                                     .Text("MARK")
                                     .U32(2 + 8 + 26 + 208)
                                     .U16(3)
                                     .U16(1).U32(0).U8(0).U8(0)
                                     .U16(2).U32(1000).U8(19).Text("loop start position")
                                     .U16(3).U32(0xFFFFFFFFu).U8(200).Text(std::string(200, 'n')).U8(0);
    EXPECT_EQ(written, expected);

    auto read = ReadChunk<Chunks::CMarkerChunk>(written);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->markers.size(), 3u);
    EXPECT_EQ(read->markers[1].name, "loop start position");
    EXPECT_EQ(read->markers[2].name, std::string(200, 'n'));
    // 200 does not fit a signed byte, so the length has to be read as unsigned. The same holds for
    // the largest 32-bit position.
    EXPECT_EQ(read->markers[2].nameLength, 200);
    EXPECT_EQ(read->markers[2].position, 0xFFFFFFFFu);
}

TEST(FormAiffChunks, ManyMarkersReadBack)
{
    // 40000 is more than a signed 16-bit count can hold, which would turn negative and lose the
    // markers. The ids do wrap in the cast, so they are not compared.
    Chunks::CMarkerChunk mark;
    for (int i = 0; i < 40000; ++i)
        mark.markers.push_back({static_cast<std::int16_t>(i), static_cast<std::uint32_t>(i * 3), 0, "m"});
    auto read = ReadChunk<Chunks::CMarkerChunk>(Written(mark));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->markers.size(), 40000u);
    EXPECT_EQ(read->markers.back().position, 39999u * 3);
}

TEST(FormAiffChunks, NamesAndTextsTheLengthFieldsCannotCountAreRefused)
{
    struct Case
    {
        const char* what;
        std::size_t markers, nameLength, comments, textLength;
        bool written;
    };
    // A name has a length field of one byte, a text and both counts have fields of two bytes. Each
    // limit is tried at its largest value and one above, where writing must fail instead of
    // storing a wrapped length.
    const Case cases[] = {
        {"longest name and text", 1, 255, 1, 65535, true},
        {"name of 256 bytes", 1, 256, 0, 0, false},
        {"text of 65536 bytes", 0, 0, 1, 65536, false},
        {"65535 markers and comments", 65535, 0, 65535, 0, true},
        {"65536 markers", 65536, 0, 0, 0, false},
        {"65536 comments", 0, 0, 65536, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chunks::CMarkerChunk mark;
        mark.markers.assign(c.markers, {1, 0, 0, std::string(c.nameLength, 'x')});
        Chunks::CCommentsChunk comments;
        comments.comments.assign(c.comments, {0, 0, 0, std::string(c.textLength, 'x')});
        std::stringstream stream;
        // Both chunks go to one stream, markers first, and the read below follows the same order.
        // If the markers are refused, the comments are not tried.
        EXPECT_EQ(mark.Write(stream) && comments.Write(stream), c.written);
        if (c.written) {
            // What was written reads back whole.
            stream.seekg(0);
            Chunks::CMarkerChunk markRead;
            Chunks::CCommentsChunk commentsRead;
            ASSERT_TRUE(markRead.Read(stream) && commentsRead.Read(stream));
            EXPECT_EQ(markRead.markers.size(), c.markers);
            EXPECT_EQ(commentsRead.comments.size(), c.comments);
            // back() needs at least one comment, which both cases that can be written have.
            EXPECT_EQ(commentsRead.comments.back().text.size(), c.textLength);
        }
    }
}

TEST(FormAiffChunks, CommentsPadOddTexts)
{
    Chunks::CCommentsChunk comt;
    comt.comments.push_back({7, 1, 0, "abc"});
    comt.comments.push_back({8, 2, 0, "abcd"});
    const std::string written = Written(comt);
    // Each comment takes 12 bytes: 4 + 2 + 2 + 3 letters and a pad, or 8 + 4 letters. The stored
    // text length stays 3, so the pad does not become part of the text.
    EXPECT_EQ(written, Be()
                           .Text("COMT")
                           .U32(2 + 12 + 12)
                           .U16(2)
                           .U32(7).U16(1).U16(3).Text("abc").U8(0)
                           .U32(8).U16(2).U16(4).Text("abcd")
                           .Str());
    auto read = ReadChunk<Chunks::CCommentsChunk>(written);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->comments.size(), 2u);
    EXPECT_EQ(read->comments[0].text, "abc");
    EXPECT_EQ(read->comments[1].text, "abcd");
    EXPECT_EQ(read->comments[1].timeStamp, 8u);
}

TEST(FormAiffChunks, TextChunkWithOddLength)
{
    Chunks::CTextChunk name(ChunkId::NAME);
    name.text = "Snare";
    const std::string written = Written(name);
    // Here the stored size is the bare text length, 5, and the pad follows outside it, unlike the
    // pads of markers and comments, which count towards their chunk's size.
    EXPECT_EQ(written, Be().Text("NAME").U32(5).Text("Snare").U8(0).Str());
    auto read = ReadChunk<Chunks::CTextChunk>(written, ChunkId::NAME);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, "Snare");
}

TEST(FormAiffChunks, InstrumentFieldsInFileOrder)
{
    // Detune and gain are signed: 0xCE reads as 206 - 256 = -50, and 0xFFFA as 65530 - 65536 = -6.
    const std::string body = Be()
                                 .U8(60).U8(0xCE).U8(1).U8(127).U8(1).U8(127).U16(0xFFFA)
                                 .U16(1).U16(2).U16(3)
                                 .U16(0).U16(0).U16(0);
    auto inst = ReadChunk<Chunks::CInstrumentChunk>(Be().Chunk("INST", body));
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->baseNote, 60);
    EXPECT_EQ(inst->detune, -50);
    EXPECT_EQ(inst->gain, -6);
    EXPECT_EQ(inst->sustainLoop.playMode, 1);
    EXPECT_EQ(inst->sustainLoop.beginMarker, 2);
    EXPECT_EQ(inst->sustainLoop.endMarker, 3);
    EXPECT_EQ(Written(*inst), Be().Chunk("INST", body).Str());
}

TEST(FormAiffChunks, SoundDataKeepsEveryByteAfterTheBlockSize)
{
    const std::string samples(20, '\x11');
    // The offset field says 16, yet all 20 bytes are expected in the buffer: reading keeps the
    // offset as a field and does not skip by it.
    const std::string file = Fx::FormFile(Be().Chunk("SSND", Be().U32(16).U32(0).Raw(samples)));
    std::istringstream stream(file);
    CFormAiffDto dto(Factory());
    ASSERT_TRUE(dto.Read(stream));
    auto* ssnd = dto.FindChunkAs<Chunks::CSoundDataChunk>(ChunkId::SSND);
    ASSERT_TRUE(ssnd);
    EXPECT_EQ(ssnd->offset, 16u);
    EXPECT_EQ(ssnd->GetDataSize(), 20u);
    EXPECT_EQ(std::string(ssnd->GetBuffer()->begin(), ssnd->GetBuffer()->end()), samples);
}

TEST(FormAiffChunks, UnheldChunksAreSkippedAndWrittenEmpty)
{
    // "something" has an odd length of 9 bytes, so the reader also has to step over the pad byte
    // to find the common chunk behind it.
    const std::string file = Fx::FormFile(Be().Chunk("APPL", "something").Chunk("COMM", Fx::CommBody(1, 0, 16, 8000)));
    std::istringstream stream(file);
    CFormAiffDto dto(Factory());
    ASSERT_TRUE(dto.Read(stream));
    ASSERT_TRUE(dto.FindChunkAs<Chunks::CApplicationSpecificChunk>(ChunkId::APPL));
    ASSERT_TRUE(dto.FindChunkAs<Chunks::CCommonChunk>(ChunkId::COMM));

    std::stringstream out;
    ASSERT_TRUE(dto.Write(out));
    // The chunk stays in its place with size 0, and the size of the form shrinks to match.
    EXPECT_EQ(out.str(), Fx::FormFile(Be().Chunk("APPL", "").Chunk("COMM", Fx::CommBody(1, 0, 16, 8000))));
}

TEST(FormAiffChunks, CommonChunkTooShortAsTheLastChildFailsTheFile)
{
    // Stored size 10, but the reader takes its 18 bytes.
    const std::string body = Fx::CommBody(1, 0, 16, 8000);
    // The other 8 bytes of the body follow after the form, so the stream itself does not run out.
    // The failure has to come from comparing the sizes.
    const std::string file = Fx::FormFile(Be().ChunkWithSize("COMM", 10, body.substr(0, 10))) + body.substr(10);
    std::istringstream stream(file);
    CFormAiffDto dto(Factory());
    EXPECT_FALSE(dto.Read(stream));
}

TEST(FormAiffChunks, FactoryKnowsTheAiffSet)
{
    Chunks::CFormAiffChunk::CDefaultChunkFactory factory(false);
    for (const auto& id : {ChunkId::COMM, ChunkId::SSND, ChunkId::MARK, ChunkId::INST, ChunkId::MIDI, ChunkId::AESD,
                           ChunkId::APPL, ChunkId::COMT, ChunkId::NAME, ChunkId::AUTH, ChunkId::COPYRIGHT,
                           ChunkId::ANNO}) {
        auto chunk = factory.CreateChunk(id);
        ASSERT_TRUE(chunk) << id.GetText();
        // Text ids such as NAME and ANNO are served by a class that is told its id, so the id in
        // the header is checked for each.
        EXPECT_EQ(chunk->GetHeader().GetId().GetText(), id.GetText());
        EXPECT_EQ(chunk->GetByteOrder(), GT::kBigEndian);
    }
    // DATA belongs to RIFF files, and ids are compared with their case, so "comm" is not COMM.
    // Both give a null pointer.
    EXPECT_FALSE(factory.CreateChunk(ChunkId::DATA));
    EXPECT_FALSE(factory.CreateChunk(CIffChunk::CFourCharacterCode("comm")));
    auto ssnd = factory.CreateChunk(ChunkId::SSND);
    // The false given to the factory above has to reach the sound data chunk it creates.
    EXPECT_FALSE(dynamic_cast<Chunks::CSoundDataChunk&>(*ssnd).IsDataKept());
}

} // namespace
} // namespace SL
