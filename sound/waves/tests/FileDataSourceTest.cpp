/*
 * Checks how a path turns into read and write streams: which opens are refused, what happens to
 * existing content, and that streams from one source do not share a position. The second
 * constructor argument decides the write mode: true writes over an existing file in place, false
 * truncates it. Sources compare, copy and swap as plain values, without the file having to exist.
 */
#include "sound/waves/DataSource.h"

#include "WaveFileFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace SL {
namespace {

TEST(FileDataSource, OpensWhatExistsAndNothingElse)
{
    Fx::CFileFixture files;
    const std::string empty = files.Write("");
    const std::string folder = files.Path("folder");
    std::filesystem::create_directory(folder);

    EXPECT_FALSE(CFileDataSource(files.Path("missing"), false).OpenRead());
    EXPECT_FALSE(CFileDataSource(folder, false).OpenRead());
    EXPECT_FALSE(CFileDataSource("", false).OpenRead());
    EXPECT_FALSE(CFileDataSource(folder, false).OpenWrite());
    // Writing in place needs an existing file, so the open fails and must not create one as a side
    // effect.
    EXPECT_FALSE(CFileDataSource(files.Path("missing"), true).OpenWrite());
    EXPECT_FALSE(std::filesystem::exists(files.Path("missing")));

    auto stream = CFileDataSource(empty, false).OpenRead();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->peek(), std::char_traits<char>::eof());
}

TEST(FileDataSource, WritingTruncatesOrOverwritesInPlace)
{
    Fx::CFileFixture files;
    const std::string path = files.Write("0123456789");
    {
        auto stream = CFileDataSource(path, true).OpenWrite();
        ASSERT_TRUE(stream);
        *stream << "ab";
    }
    // The stream's scope has ended, so its output is flushed. Only the first two of ten bytes
    // changed.
    EXPECT_EQ(Platform::ReadWholeFile(path), "ab23456789");
    {
        auto stream = CFileDataSource(path, false).OpenWrite();
        ASSERT_TRUE(stream);
        // Checked while the stream is still open and nothing is written: opening alone truncates.
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
    }
}

TEST(FileDataSource, EachOpenIsIndependent)
{
    Fx::CFileFixture files;
    CFileDataSource source(files.Write("abc"), false);
    auto first = source.OpenRead();
    auto second = source.OpenRead();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get(), 'a');
    EXPECT_EQ(first->get(), 'b');
    EXPECT_EQ(second->get(), 'a');
}

TEST(FileDataSource, ValueSemantics)
{
    CFileDataSource a("x.wav", false);
    CFileDataSource b("x.wav", true);
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    CFileDataSource c("y.wav", true);
    c.Swap(a);
    EXPECT_EQ(a.GetPath(), "y.wav");
    EXPECT_EQ(c.GetPath(), "x.wav");
    EXPECT_FALSE(a == c);
}

} // namespace
} // namespace SL
