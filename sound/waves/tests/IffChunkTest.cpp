/*
 * Checks reading and writing of IFF and RIFF chunks byte for byte, against files that the Fx
 * builders put together. Most container tests follow one path: MakeRiff builds a container, Read
 * or Write runs on a stream, and then Ids and DataOf turn the children into short strings to
 * compare. CTestFactory decides which children are known, and CFixedReadChunk deliberately reads
 * less or more than its stored size. Real files are used where a gap is written, and a counting
 * stream buffer stands in for output beyond 2 GiB.
 */
#include "sound/waves/IffChunk.h"
#include "sound/waves/FormAiffFileChunks.h"
#include "sound/waves/RiffWaveFileChunks.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

#include <boost/make_shared.hpp>

namespace SL {
namespace {

using Fx::Be;
using Fx::CFileFixture;
using Fx::Le;

// A chunk that reads a fixed number of bytes whatever its size says, to see
// that the container repositions by the stored size.
class CFixedReadChunk : public CIffChunk
{
public:
    CFixedReadChunk(const CFourCharacterCode& id, int bytes) : CIffChunk(GT::kLittleEndian, id), bytes(bytes) {}
    bool ReadData(std::istream& stream) override
    {
        read.resize(bytes);
        stream.read(read.data(), bytes);
        // A read cut short by the end of the stream sets the fail bit, so the chunk reports
        // failure even though part of the bytes arrived.
        return !stream.fail();
    }
    bool WriteData(std::ostream& stream) override
    {
        stream.write(read.data(), static_cast<std::streamsize>(read.size()));
        return !stream.fail();
    }
    int bytes;
    std::string read;
};

// "data" keeps its bytes, "shrt" reads 2 bytes, "long" reads 6; anything else
// is unknown.
class CTestFactory : public CIffContainerChunk::IChunkFactory
{
public:
    // A null result is the way to say that the identifier is unknown; the container then steps
    // over the body and its pad and adds no child. The true given to the data chunk makes it keep
    // its bytes, while false would record only the size.
    std::unique_ptr<CIffChunk> CreateChunk(CIffChunk::CFourCharacterCode id) override
    {
        if (id == ChunkId::DATA)
            return std::make_unique<CIffDataChunk>(GT::kLittleEndian, id, true);
        if (id == CIffChunk::CFourCharacterCode("shrt"))
            return std::make_unique<CFixedReadChunk>(id, 2);
        if (id == CIffChunk::CFourCharacterCode("long"))
            return std::make_unique<CFixedReadChunk>(id, 6);
        return nullptr;
    }
};

// Without a factory the container gets an empty pointer, so on reading it skips all children, even
// those CTestFactory would know.
CIffContainerChunk MakeRiff(bool withFactory = true)
{
    boost::shared_ptr<CIffContainerChunk::IChunkFactory> factory;
    if (withFactory)
        factory.reset(new CTestFactory);
    return CIffContainerChunk(GT::kLittleEndian, ChunkId::RIFF, ChunkId::WAVE, factory);
}

// Each identifier is followed by a semicolon, in container order, so one comparison checks which
// children exist, how many and in what order. An empty container gives an empty string.
std::string Ids(const CIffContainerChunk& container)
{
    std::string ids;
    for (const auto& child : container)
        ids += child->GetHeader().GetId().GetText() + ";";
    return ids;
}

std::string DataOf(const CIffChunk* chunk)
{
    const auto* data = dynamic_cast<const CIffDataChunk*>(chunk);
    if (data == nullptr)
        return "<none>";
    return std::string(data->GetBuffer()->begin(), data->GetBuffer()->end());
}

TEST(IffChunk, OddDataIsPaddedAndTheContainerCountsThePad)
{
    CIffContainerChunk riff = MakeRiff();
    boost::shared_ptr<CIffDataChunk> data(new CIffDataChunk(GT::kLittleEndian, ChunkId::DATA, true));
    data->SetBuffer(boost::shared_ptr<CStreamableData::CBytes>(new CStreamableData::CBytes{'a', 'b', 'c'}));
    riff.push_back(data);

    std::stringstream stream;
    ASSERT_TRUE(riff.Write(stream));
    EXPECT_EQ(stream.str(), Fx::RiffFile(Le().Text("data").U32(3).Text("abc").U8(0)));
    // The chunk's own size leaves out the pad byte, while the container's size includes it: 4 for
    // the form type, 8 for the child's header, 3 for the data and 1 for the pad, 16 in all.
    EXPECT_EQ(data->GetHeader().GetSize(), 3);
    EXPECT_EQ(riff.GetHeader().GetSize(), 4 + 8 + 3 + 1);
}

TEST(IffChunk, BigEndianSizesAreWrittenMostSignificantByteFirst)
{
    CIffContainerChunk form(GT::kBigEndian, ChunkId::FORM, ChunkId::AIFF, nullptr);
    std::stringstream stream;
    ASSERT_TRUE(form.Write(stream));
    // The size of 4 covers the form type alone, since the container has no children; in this byte
    // order it is stored as 00 00 00 04.
    EXPECT_EQ(stream.str(), Be().Text("FORM").U32(4).Text("AIFF").Str());
}

TEST(IffChunk, ContainerReadsItsChildren)
{
    struct Case
    {
        const char* name;
        std::string body;
        bool withFactory;
        std::string ids;
        // Bytes of the chunk that FindChunk returns. With two data chunks, "zz" and then "q", the
        // expected value is "zz", so the search must give the first match.
        std::string lastData;
    };
    // The "shrt" child of 8 bytes reads 2, so the container has to move 6 forward. The "long"
    // child of 4 bytes reads 6, which ends inside the next header, so it has to move 2 back. Going
    // on from where the child stopped would take body bytes for a header in either case.
    const Case cases[] = {
        {"form type only", "", true, "", "<none>"},
        {"unknown child and its pad skipped", Le().Chunk("LIST", "odd").Chunk("data", "xy"), true, "data;", "xy"},
        {"no factory skips everything", Le().Chunk("data", "xy").Chunk("shrt", "1234"), false, "", "<none>"},
        {"short read still finds the next child", Le().Chunk("shrt", "12345678").Chunk("data", "z"), true,
         "shrt;data;", "z"},
        {"long read still finds the next child", Le().Chunk("long", "1234").Chunk("data", "zz").Chunk("data", "q"),
         true, "long;data;data;", "zz"},
        {"odd data chunk followed by another", Le().Chunk("data", "abc").Chunk("shrt", "12"), true, "data;shrt;",
         "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(Fx::RiffFile(c.body));
        CIffContainerChunk riff = MakeRiff(c.withFactory);
        EXPECT_TRUE(riff.Read(stream));
        EXPECT_EQ(Ids(riff), c.ids);
        EXPECT_EQ(DataOf(riff.FindChunk(ChunkId::DATA)), c.lastData);
    }
}

TEST(IffChunk, ContainerLongerThanTheFileKeepsCompleteChildrenAndLeavesTheStreamFailed)
{
    const std::string body = Le().Chunk("data", "ab").Chunk("shrt", "12");
    // The stored size promises 1000 bytes, but only the form type and two complete chunks of 10
    // bytes each follow.
    std::string file = Le().Text("RIFF").U32(1000).Text("WAVE").Raw(body);
    file += "da"; // a torn header
    CFileFixture files;
    auto stream = files.Open(file);
    CIffContainerChunk riff = MakeRiff();
    EXPECT_TRUE(riff.Read(*stream));
    EXPECT_EQ(Ids(riff), "data;shrt;");
    // Success of Read says nothing about the stream here: the fail bit stays set, and a caller
    // that wants to go on using the stream has to clear it first.
    EXPECT_TRUE(stream->fail());
}

TEST(IffChunk, ZeroSizedSampleChunkHoldsTheRestOnlyWhereItsContainersSizeIsUnknownToo)
{
    struct Case
    {
        const char* name;
        std::uint32_t containerSize; // 0 and 2^32 - 1 are a writer's placeholders
        std::string body;
        std::string ids;
        std::string samples;
    };
    const std::string list = Le().Chunk("LIST", "abcd");
    // The sizes add up as 4 for the form type, 8 for the empty data header and 12 for the LIST
    // chunk with its 4 bytes. In the second case the container ends at the data header, so "junk"
    // lies outside it and must not become samples.
    const Case cases[] = {
        {"known size, a chunk after it", 4 + 8 + 12, Le().Chunk("data", "").Raw(list), "data;", ""},
        {"known size, bytes after the container", 4 + 8, Le().Chunk("data", "").Text("junk"), "data;", ""},
        {"known size, a size that is not 0", 4 + 8 + 2 + 12, Le().Chunk("data", "xy").Raw(list), "data;", "xy"},
        {"size 0", 0, Le().Chunk("data", "").Text("sound"), "data;", "sound"},
        {"size 2^32 - 1", 0xFFFFFFFFu, Le().Chunk("data", "").Text("sound"), "data;", "sound"},
    };
    CFileFixture files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = files.Open(Le().Text("RIFF").U32(c.containerSize).Text("WAVE").Raw(c.body));
        CRiffWaveFileChunks::CRiffWaveChunk riff(
            boost::make_shared<CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(true));
        EXPECT_TRUE(riff.Read(*stream));
        EXPECT_EQ(Ids(riff), c.ids);
        EXPECT_EQ(DataOf(riff.FindChunk(ChunkId::DATA)), c.samples);
    }
}

TEST(IffChunk, ChildsDataReadEndingBeyondTheContainerFailsTheContainer)
{
    // A "long" child of size 4 that reads 6 bytes, as the container's last child.
    std::string file = Fx::RiffFile(Le().Chunk("long", "1234"));
    // The extra bytes let the child's 6-byte read succeed, so only its end position can cause the
    // failure: its data starts at offset 20 and the read ends at 26, while the container ends at
    // 24.
    file += "trailing";
    std::istringstream stream(file);
    CIffContainerChunk riff = MakeRiff();
    EXPECT_FALSE(riff.Read(stream));
}

TEST(IffChunk, ReadingAppendsBehindChildrenAlreadyThere)
{
    CIffContainerChunk riff = MakeRiff();
    // The trailing space belongs to the four-character identifier and has to survive in the text,
    // hence "old ;" below.
    riff.push_back(boost::shared_ptr<CIffChunk>(new CFixedReadChunk("old ", 0)));
    std::istringstream stream(Fx::RiffFile(Le().Chunk("data", "xy")));
    ASSERT_TRUE(riff.Read(stream));
    EXPECT_EQ(Ids(riff), "old ;data;");
}

TEST(IffChunk, HeaderRefusals)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Sizes from 2^31 up would be negative in a signed 32-bit field. The torn header has only 6 of
    // its 8 bytes.
    const Case cases[] = {
        {"size with its top bit set", Le().Text("data").U32(0x80000000u).Text("xxxx")},
        {"size 2^32 - 1", Le().Text("data").U32(0xFFFFFFFFu).Text("xxxx")},
        {"another identifier", Le().Text("date").U32(2).Text("xx")},
        {"torn header", Le().Text("data").U16(2)},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(c.bytes);
        CIffDataChunk chunk(GT::kLittleEndian, ChunkId::DATA, true);
        EXPECT_FALSE(chunk.ReadHeader(stream));
    }
}

TEST(IffChunk, ContainerRefusesAWrongIdentifierOrFormType)
{
    // An empty RIFF file is 12 bytes: identifier at 0, size at 4, form type at 8. The replacements
    // hit the identifier and the form type in turn, and the cut to 10 bytes leaves half a form
    // type.
    for (const std::string& file : {Fx::RiffFile("").replace(0, 4, "RIFX"), Fx::RiffFile("").replace(8, 4, "WAVf"),
                                    Fx::RiffFile("").substr(0, 10)}) {
        std::istringstream stream(file);
        CIffContainerChunk riff = MakeRiff();
        EXPECT_FALSE(riff.Read(stream)) << file;
    }
}

TEST(IffChunk, IdentifierStopsAtAZeroByte)
{
    // The explicit length keeps the two zero bytes; built from the literal alone, the string would
    // end after "ab" and the read would run short.
    std::istringstream stream(std::string("ab\0\0", 4));
    CIffChunk::CFourCharacterCode id;
    ASSERT_TRUE(id.Read(stream));
    EXPECT_EQ(id.GetText(), "ab");
    for (const auto& known : {ChunkId::FORM, ChunkId::AIFF, ChunkId::DATA, ChunkId::FMT, ChunkId::COPYRIGHT})
        EXPECT_FALSE(id == known);
}

TEST(IffChunk, DataChunkSizeRunningPastTheEndOfTheFile)
{
    // The declared size is what a streaming writer leaves in the header.
    const std::string file = Le().ChunkWithSize("data", 0x7FFFF000u, "only a few bytes");
    CFileFixture files;
    {
        auto stream = files.Open(file);
        CIffDataChunk kept(GT::kLittleEndian, ChunkId::DATA, true);
        EXPECT_FALSE(kept.Read(*stream));
        // Capacity is checked rather than size, because reserving the declared 2 GiB up front
        // would show only there. The limit is the whole file, 24 bytes.
        EXPECT_LT(kept.GetBuffer()->capacity(), file.size());
    }
    {
        auto stream = files.Open(file);
        CIffDataChunk skipped(GT::kLittleEndian, ChunkId::DATA, false);
        // Skipping succeeds although the bytes are not there, so a true result and GetSkipSize
        // give the declared size, not proof that the file holds that much.
        EXPECT_TRUE(skipped.Read(*stream));
        EXPECT_EQ(skipped.GetSkipSize(), 0x7FFFF000u);
        EXPECT_TRUE(skipped.GetBuffer()->empty());
    }
}

TEST(IffChunk, SkippedDataIsWrittenAsAGapOfItsSize)
{
    CFileFixture files;
    auto stream = files.Open(Le().Chunk("data", "12345"));
    CIffDataChunk chunk(GT::kLittleEndian, ChunkId::DATA, false);
    ASSERT_TRUE(chunk.Read(*stream));
    // The chunk stops right after its 5 data bytes, at 13, and leaves the pad byte unread;
    // stepping over the pad is the container's part.
    EXPECT_EQ(stream->tellg(), 8 + 5);

    // Only a file can have a gap left in it.
    const std::string path = files.Write("");
    {
        // Opening for both reading and writing does not create a file, so the empty one has to be
        // written first.
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(chunk.Write(out));
    }
    EXPECT_EQ(Platform::ReadWholeFile(path), Le().Text("data").U32(5).Raw(std::string(5, '\0')).U8(0).Str());
}

// An output stream that keeps only its first bytes and counts the others, so
// that a chunk can run past 2 GiB without those bytes being written.
class CCountingBuffer : public std::streambuf
{
public:
    // Room for the 8-byte header and a little more; a write at a position beyond it only moves the
    // position.
    std::string head = std::string(16, '\0');

protected:
    // The buffer never sets up a put area, so single characters arrive here and are passed on to
    // xsputn. An eof argument writes nothing and still counts as success.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char byte = traits_type::to_char_type(c);
            xsputn(&byte, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i, ++position) {
            if (position < static_cast<std::int64_t>(head.size()))
                head[static_cast<std::size_t>(position)] = bytes[i];
        }
        return count;
    }
    // Seeking from the end is refused because no end is recorded. A query for the current position
    // arrives as an offset of 0 from the current one and returns the position unchanged.
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        if (dir == std::ios_base::beg)
            position = offset;
        else if (dir == std::ios_base::cur)
            position += offset;
        else
            return pos_type(off_type(-1));
        return pos_type(position);
    }
    // The base class version fails on every call, so without this override seekp with an absolute
    // position would set the fail bit.
    pos_type seekpos(pos_type to, std::ios_base::openmode mode) override
    {
        return seekoff(off_type(to), std::ios_base::beg, mode);
    }

private:
    std::int64_t position = 0;
};

TEST(IffChunk, SizeUpdateRefusesWhatTheSizeFieldCannotHold)
{
    struct Case
    {
        std::int64_t written;
        bool fits;
        std::uint32_t storedSize;
    };
    // The field is read back as a signed 32-bit value: from 2^31 up every
    // reader would refuse the file, or take the size as another one.
    const Case cases[] = {
        {0x7FFFFFFF, true, 0x7FFFFFFFu},
        {0x80000000LL, false, 0u},
        {0x100000004LL, false, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CCountingBuffer buffer;
        std::ostream stream(&buffer);
        CIffChunk::CHeader header(GT::kLittleEndian, ChunkId::DATA);
        ASSERT_TRUE(header.Write(stream));
        // The seek stands in for writing the data: UpdateSize takes the size from the current
        // position, less the 8 header bytes.
        stream.seekp(8 + c.written);
        EXPECT_EQ(header.UpdateSize(stream), c.fits);
        EXPECT_EQ(stream.fail(), !c.fits);
        // After a refusal the size field holds 0, never a truncated value.
        EXPECT_EQ(buffer.head.substr(0, 8), Le().Text("data").U32(c.storedSize).Str());
    }
}

TEST(IffChunk, HeaderCopyKeepsItsOwnByteOrder)
{
    CIffChunk::CHeader little(GT::kLittleEndian, ChunkId::DATA);
    little.SetSize(7);
    CIffChunk::CHeader big(GT::kBigEndian);
    // Assignment carries over the identifier and the size as a value, but the target keeps the
    // byte order it was constructed with.
    big = little;
    EXPECT_EQ(big.GetByteOrder(), GT::kBigEndian);
    EXPECT_EQ(big.GetId().GetText(), "data");
    EXPECT_EQ(big.GetSize(), 7);
}

} // namespace
} // namespace SL
