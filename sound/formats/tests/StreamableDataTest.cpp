/*
 * Drives CStreamableData through string streams and one real file, using a subclass whose declared
 * size the test chooses. When data is kept, Read fills the buffer and Write puts the buffer out;
 * when it is not, Read only moves past the body and Write leaves a gap of the same length. Other
 * cases cover sizes larger than the stream, a buffer shared with the caller, and a stream that has
 * already failed.
 */
#include "sound/formats/StreamableData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A data body whose size a test sets, as a chunk header would.
class CFixedSizeData : public SL::CStreamableData
{
public:
    CFixedSizeData(bool keepData, std::uint32_t size) : CStreamableData(keepData), size(size) {}
    // Tells Read how many bytes belong to the body. Write of kept data goes by the buffer instead,
    // as the shared buffer test shows.
    std::uint32_t GetDataSize() const override { return size; }

private:
    std::uint32_t size;
};

std::string BytesOf(const SL::CStreamableData& data)
{
    return std::string(data.GetBuffer()->begin(), data.GetBuffer()->end());
}

TEST(StreamableData, KeptBytesAreReadAndWrittenAsTheyAre)
{
    // XY lies beyond the declared six bytes and must stay in the stream for whoever reads next.
    std::istringstream in(std::string("abcdefXY", 8));
    CFixedSizeData data(true, 6);
    ASSERT_TRUE(data.Read(in));
    EXPECT_EQ(BytesOf(data), "abcdef");
    EXPECT_EQ(in.tellg(), 6);

    std::ostringstream out;
    ASSERT_TRUE(data.Write(out));
    EXPECT_EQ(out.str(), "abcdef");
}

TEST(StreamableData, EmptyBodyReadsAndWritesNothing)
{
    std::istringstream in("xyz");
    CFixedSizeData data(true, 0);
    EXPECT_TRUE(data.Read(in));
    EXPECT_TRUE(data.GetBuffer()->empty());
    EXPECT_EQ(in.tellg(), 0);

    std::ostringstream out;
    EXPECT_TRUE(data.Write(out));
    EXPECT_TRUE(out.str().empty());
}

// Sizes come from files: a body that claims more than the stream holds fails
// without allocating what it claims (ASan would report a 4 GiB request).
TEST(StreamableData, ShortOrLyingBodiesFailWithoutHugeAllocation)
{
    // Read returns false in these rows, yet the bytes that did arrive stay in the buffer. The last
    // row holds 3 MiB and claims 2 GiB, and the capacity must stay below 16 MiB.
    const struct { std::string bytes; std::uint32_t size; std::string kept; } cases[] = {
        {"abc", 5, "abc"},
        {"", 1, ""},
        {"abc", 0xFFFFFFFFu, "abc"},
        {std::string(3u << 20, 'q'), 0x80000000u, std::string(3u << 20, 'q')},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        CFixedSizeData data(true, c.size);
        EXPECT_FALSE(data.Read(in)) << c.size;
        EXPECT_EQ(BytesOf(data), c.kept) << c.size;
        EXPECT_LT(data.GetBuffer()->capacity(), 16u << 20) << c.size;
    }
}

TEST(StreamableData, SkippedBodyLeavesAGapOfTheSameSizeOnWrite)
{
    std::istringstream in("0123456789");
    CFixedSizeData read(false, 7);
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(read.GetSkipSize(), 7u);
    EXPECT_EQ(in.tellg(), 7);
    EXPECT_TRUE(read.GetBuffer()->empty());

    // Writing passes over the bytes; a later writer fills them in.
    const std::string dir = std::string(ZTE_BINARY_DIR) + "/sl_formats_streamable_XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable string.
    std::string path(dir);
    ASSERT_NE(mkdtemp(path.data()), nullptr);
    path += "/gap.bin";
    {
        // The block closes the stream, so the bytes are in the file before it is read back.
        std::ofstream out(path, std::ios::binary);
        out << "H";
        // This needs a real file: a string stream refuses to seek past its end, while a file fills
        // the skipped range with zeros once T is written behind it, nine bytes in all.
        ASSERT_TRUE(read.Write(out));
        out << "T";
    }
    std::string written;
    {
        std::ifstream back(path, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>());
    }
    // Removed before the comparison, so a mismatch leaves no directory behind.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    EXPECT_EQ(written, std::string("H") + std::string(7, '\0') + "T");
}

TEST(StreamableData, SetBufferSharesTheCallersBytes)
{
    auto bytes = boost::shared_ptr<SL::CStreamableData::CBytes>(new SL::CStreamableData::CBytes{'p', 'q'});
    CFixedSizeData data(true, 2);
    data.SetBuffer(bytes);
    // The byte is added after SetBuffer and still gets written, although the declared size remains
    // 2.
    bytes->push_back('r');
    std::ostringstream out;
    ASSERT_TRUE(data.Write(out));
    EXPECT_EQ(out.str(), "pqr");

    data.SetBuffer(nullptr);
    std::ostringstream none;
    EXPECT_TRUE(data.Write(none));
    EXPECT_TRUE(none.str().empty());
}

TEST(StreamableData, AFailedStreamIsReported)
{
    std::istringstream in("abc");
    in.setstate(std::ios::badbit);
    CFixedSizeData skipped(false, 2);
    EXPECT_FALSE(skipped.Read(in));
}

} // namespace
