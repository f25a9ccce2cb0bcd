/*
 * Writes song folders and disk information into a temporary folder and checks the list that
 * BuildSongList makes of them: which folders count, how they are sorted and which one is current.
 * SongInfo and DiskInfo build the file contents, AddSong puts a song's file in place, and the
 * results land in the fixture's list and current path. Every test starts with a new folder of its
 * own. The last test needs no files and tries the setters of CSong::CInfo directly.
 */
#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/tests/MediumBytes.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string SongInfo(std::string_view name, std::uint32_t protect)
{
    CMediumBytes b;
    b.Header("SONGINFO Ver2.00", "ZT-315          ");
    std::string field(name);
    // Fills the name field to its 32 bytes with NUL, so names of any shorter length leave the
    // bytes after them in place.
    field.resize(32, '\0');
    b.bytes += field;
    return b.U8(protect).Pad(15).bytes;
}

// The id is the four characters between SONG and the extension: ABCD stands for SONGABCD.ZT0.
std::string DiskInfo(std::string_view id)
{
    CMediumBytes b;
    b.Header("DISKINFO Ver2.00", "ZT-315          ");
    b.bytes += id;
    return b.Pad(12).bytes;
}

class InfoFilesTest : public ::testing::Test {
protected:
    std::string AddSong(const std::string& folder, std::string_view name, std::uint32_t protect = 0)
    {
        return m_device.Write(folder + "/SONGINF2.ZT0", SongInfo(name, protect));
    }

    std::string Device() const { return m_device.Path() + "/"; }

    Platform::CTempFolder m_device{ZTE_BINARY_DIR, "device"};
    CSongInfos m_songs;
    std::string m_current;
};

TEST_F(InfoFilesTest, SongFoldersAreListedByNameAndTheDiskNamesTheCurrentOne)
{
    AddSong("SONG0001.ZT0", "Zebra   ");
    AddSong("SONGABCD.ZT0", "Apple   ", 1);
    AddSong("SONG0002.ZT0", "Zebra   ");
    // Names that are not song folders.
    AddSong("SONG01.ZT0", "Short   ");
    // The name is matched with its case. The other two fail on too few characters after SONG and
    // on the extension.
    AddSong("song0003.ZT0", "Lower   ");
    AddSong("SONG0004.ZT1", "Ext     ");
    // A folder whose information does not read is left out.
    m_device.Write("SONG0005.ZT0/SONGINF2.ZT0", SongInfo("Broken", 0).substr(0, 80));
    // The folder's name fits, but it holds no SONGINF2.ZT0.
    m_device.Write("SONG0006.ZT0/PATTERN.ZT0", "");
    m_device.Write("DISKINF2.ZT0", DiskInfo("ABCD"));

    ASSERT_TRUE(BuildSongList(Device(), m_songs, m_current));
    ASSERT_EQ(m_songs.size(), 3u);
    EXPECT_EQ(m_songs[0].name, "Apple   ");
    EXPECT_TRUE(m_songs[0].protect);
    EXPECT_EQ(m_songs[0].folder, Device() + "SONGABCD.ZT0/");
    EXPECT_EQ(m_songs[1].name, "Zebra   ");
    EXPECT_EQ(m_songs[2].name, "Zebra   ");
    EXPECT_FALSE(m_songs[1].protect);
    EXPECT_EQ(m_current, Device() + "SONGABCD.ZT0/");
}

// First means by folder name, not by place in the list: SONG0002 is current although Apple, in
// SONG0003, is listed before it.
TEST_F(InfoFilesTest, WithoutAUsableDiskIdTheFirstReadableFolderIsCurrent)
{
    m_device.Write("SONG0001.ZT0/SONGINF2.ZT0", "unreadable");
    AddSong("SONG0002.ZT0", "Second  ");
    AddSong("SONG0003.ZT0", "Apple   ");
    for (const std::string& disk : {std::string(), DiskInfo("9999"), DiskInfo("/../"), DiskInfo("0001").substr(0, 50)}) {
        // Clears the file of the turn before; on the first turn there is none, and remove then
        // just returns false.
        std::filesystem::remove(m_device / "DISKINF2.ZT0");
        if (!disk.empty())
            m_device.Write("DISKINF2.ZT0", disk);
        // The path is given without its closing slash here, and the folders still come out with
        // one. The list is not emptied between turns, so a count of 2 shows that it is replaced.
        ASSERT_TRUE(BuildSongList(m_device.Path(), m_songs, m_current));
        EXPECT_EQ(m_songs.size(), 2u);
        EXPECT_EQ(m_songs[0].name, "Apple   ");
        EXPECT_EQ(m_current, Device() + "SONG0002.ZT0/");
    }
}

TEST_F(InfoFilesTest, NamesAreCutToEightAndPaddedWithNul)
{
    AddSong("SONG0001.ZT0", "A much longer name");
    AddSong("SONG0002.ZT0", "AB");
    ASSERT_TRUE(BuildSongList(Device(), m_songs, m_current));
    ASSERT_EQ(m_songs.size(), 2u);
    // Sorted by bytes: a blank comes before a letter.
    EXPECT_EQ(m_songs[0].name, "A much l");
    // The length is given because a string made from the literal alone would end at the first NUL.
    EXPECT_EQ(m_songs[1].name, std::string("AB\0\0\0\0\0\0", 8));
}

TEST_F(InfoFilesTest, NoSongFoldersNoList)
{
    // Starts with one entry, so the check for an empty list below shows that it was cleared, while
    // the current path is left as it was.
    CSongInfos songs(1);
    std::string current = "unchanged";
    EXPECT_FALSE(BuildSongList(m_device / "missing", songs, current));
    EXPECT_EQ(current, "unchanged");
    m_device.Write("DISKINF2.ZT0", DiskInfo("0001"));
    EXPECT_FALSE(BuildSongList(Device(), songs, current));
    EXPECT_TRUE(songs.empty());
    EXPECT_EQ(current, "unchanged");
}

TEST_F(InfoFilesTest, LinkedSongFoldersAreNotFollowed)
{
    const Platform::CTempFolder elsewhere(ZTE_BINARY_DIR, "elsewhere");
    elsewhere.Write("SONG0009.ZT0/SONGINF2.ZT0", SongInfo("Outside ", 0));
    // The link's name and the information behind it are both good, so being a link is all that
    // keeps it out.
    std::filesystem::create_directory_symlink(elsewhere / "SONG0009.ZT0", m_device / "SONG0009.ZT0");
    AddSong("SONG0001.ZT0", "Inside  ");
    ASSERT_TRUE(BuildSongList(Device(), m_songs, m_current));
    ASSERT_EQ(m_songs.size(), 1u);
    EXPECT_EQ(m_songs[0].name, "Inside  ");
}

TEST(InfoSetterTest, SongInfoHelpers)
{
    CSong::CInfo info;
    // An empty name stays empty and is not padded.
    info.SetName("");
    EXPECT_EQ(info.name, "");
    info.SetName("Longer than eight");
    EXPECT_EQ(info.name, "Longer t");
    const std::pair<const char*, const char*> folders[] = {
        {"/m/SONG0001.ZT0", "/m/SONG0001.ZT0/"}, {"/m/SONG0001.ZT0/", "/m/SONG0001.ZT0/"}, {"a\\", "a\\"}};
    // A slash is added unless the path already ends in one of either kind.
    for (const auto& [given, stored] : folders) {
        info.SetFolder(given);
        EXPECT_EQ(info.folder, stored);
    }
}

} // namespace
