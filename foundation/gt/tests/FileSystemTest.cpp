/*
 * Tests the file functions on real files in a temporary folder: existence, copying, deleting,
 * permissions, listing, sizes, free space and the program's own paths. The fixture gives each test
 * a folder of its own, and helpers read a permission mode or flatten a folder tree into sorted
 * text for comparison. A recurring check is that a failed operation leaves its destination as it
 * was, with no temporary items behind. Tests that need a full or measured volume mount a small
 * tmpfs and skip themselves when that is not permitted.
 */
#include "foundation/gt/FileSystem.h"
#include "platform/fakes/FakeShell.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

namespace fs = std::filesystem;
using Platform::ReadWholeFile;

// Uses lstat, so a link reports its own mode and not its target's. A path that cannot be examined
// gives 0, which no test expects as a mode.
mode_t ModeOf(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Lists paths relative to the folder, with "=" and the contents after a regular file; folders and
// links appear by name alone. The iterator does not descend into linked folders.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        items.push_back(entry.path().lexically_relative(folder).string() +
                         (entry.is_regular_file() && !entry.is_symlink() ? "=" + ReadWholeFile(entry.path().string()) : ""));
    }
    // Directory iteration has no specified order, so the comparison needs a sort.
    std::sort(items.begin(), items.end());
    return items;
}

class GtFiles : public ::testing::Test {
protected:
    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "gtfiles"};
};

TEST_F(GtFiles, ExistenceOfFilesAndFolders) {
    const std::string file = m_folder.Write("SONG0001.ZT0/PATTERN.ZT0", "p");
    const std::string folder = m_folder / "SONG0001.ZT0";
    EXPECT_TRUE(GT::FileExists(file));
    EXPECT_FALSE(GT::FileExists(folder));
    EXPECT_TRUE(GT::DirectoryExists(folder));
    EXPECT_TRUE(GT::DirectoryExists(folder + "/"));
    EXPECT_FALSE(GT::DirectoryExists(file));
    EXPECT_FALSE(GT::FileExists(m_folder / "missing"));
    EXPECT_FALSE(GT::DirectoryExists(""));
    // The name holds a NUL byte after the path of a file that exists. Passed to the system as a C
    // string it would be cut there and found, so the function has to reject it.
    EXPECT_FALSE(GT::FileExists(file + std::string("\0x", 2)));
}

TEST_F(GtFiles, CopyFileReplacesTheDestinationWholeOrNotAtAll) {
    const std::string source = m_folder.Write("new.wav", "new tone");
    const std::string destination = m_folder.Write("device/SOUND001.ZT0", "old tone bytes");
    ::chmod(source.c_str(), 0444);
    ::chmod(destination.c_str(), 0440);
    ASSERT_TRUE(GT::CopyFile(source, destination, true));
    EXPECT_EQ(ReadWholeFile(destination), "new tone");
    // The source's 0444 is not carried over. The destination had 0440, and adding the owner's
    // write bit, 0200, gives 0640.
    EXPECT_EQ(ModeOf(destination), 0640u) << "its own mode, made writable for its owner and for nobody else";

    EXPECT_FALSE(GT::CopyFile(m_folder / "missing.wav", destination, true));
    // The parent folders are missing, and CopyFile does not create them.
    EXPECT_FALSE(GT::CopyFile(source, m_folder / "no/such/folder/x", false));
    EXPECT_EQ(ReadWholeFile(destination), "new tone");
    // A single entry in the folder shows that neither the successful copy nor the failed ones left
    // a temporary file.
    EXPECT_EQ(Tree(m_folder / "device"), std::vector<std::string>{"SOUND001.ZT0=new tone"});
}

TEST_F(GtFiles, CopyFileOntoAFullVolumeKeepsTheOldFile) {
    Platform::CTmpfsMount mount(m_folder / "stick", "size=64k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a mount namespace)";
    }
    // Room for the old file, but not for the new one beside it.
    const std::string destination = m_folder.Write("stick/SOUND001.ZT0", std::string(36000, 'o'));
    const std::string source = m_folder.Write("tone.bin", std::string(36000, 'n'));
    // The volume holds 65536 bytes. The old and new files together need 72000, so a copy written
    // beside the old one runs out of room.
    EXPECT_FALSE(GT::CopyFile(source, destination, true));
    EXPECT_EQ(ReadWholeFile(destination), std::string(36000, 'o'));
    EXPECT_EQ(Tree(m_folder / "stick").size(), 1u);
    // No room even in the old file's place: a copy into it would end cut, the old bytes gone.
    const std::string longer = m_folder.Write("long-tone.bin", std::string(70000, 'n'));
    // 70000 bytes exceed the whole volume. Both ways of copying must notice this before they touch
    // the old contents, since neither could restore them afterwards.
    for (const bool byStreams : {false, true}) {
        SCOPED_TRACE(byStreams ? "by streams" : "by the file system");
        EXPECT_FALSE(byStreams ? GT::CopyFileByStreams(longer, destination) : GT::CopyFile(longer, destination, false));
        EXPECT_EQ(ReadWholeFile(destination), std::string(36000, 'o'));
        EXPECT_EQ(Tree(m_folder / "stick").size(), 1u);
    }
}

TEST_F(GtFiles, CopyFolderReplacesTheDestinationAndRefusesToLoseData) {
    const std::string source = m_folder / "SONG0001.ZT0";
    m_folder.Write("SONG0001.ZT0/PATTERN.ZT0", "pattern");
    m_folder.Write("SONG0001.ZT0/tones/SOUND001.ZT0", "tone");
    fs::create_symlink("PATTERN.ZT0", source + "/link");
    const std::string destination = m_folder / "backup";
    m_folder.Write("backup/stale.txt", "stale");

    // Trailing slashes on either path are accepted. The missing stale.txt in the result shows that
    // the old folder is replaced, not merged with the new one.
    ASSERT_TRUE(GT::CopyFolder(source + "/", destination + "/", false));
    const std::vector<std::string> copied{"PATTERN.ZT0=pattern", "link", "tones", "tones/SOUND001.ZT0=tone"};
    EXPECT_EQ(Tree(destination), copied);
    EXPECT_TRUE(fs::is_symlink(destination + "/link")) << "links are copied as links";
    // The two trees have four items each, and the two top folders make 2 * 4 + 2 = 10. An eleventh
    // entry would be something left over from the copy.
    EXPECT_EQ(Tree(m_folder.Path()).size(), 2 * copied.size() + 2) << "no temporary folder left behind";

    // Each of these would have deleted the source or the destination before copying.
    EXPECT_FALSE(GT::CopyFolder(source, source, false));
    EXPECT_FALSE(GT::CopyFolder(source, source + "/../SONG0001.ZT0/", false));
    EXPECT_FALSE(GT::CopyFolder(source, source + "/tones", false));
    EXPECT_FALSE(GT::CopyFolder(source + "/tones", source, false));
    EXPECT_FALSE(GT::CopyFolder(m_folder / "missing", destination, false));
    EXPECT_FALSE(GT::CopyFolder(source + "/PATTERN.ZT0", destination, false));
    EXPECT_EQ(Tree(source), copied);
    EXPECT_EQ(Tree(destination), copied);
}

TEST_F(GtFiles, ACopyOfAFolderThatFailsLeavesTheDestinationAsItWas) {
    Platform::CTmpfsMount mount(m_folder / "stick", "size=64k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a mount namespace)";
    }
    m_folder.Write("song/PATTERN.ZT0", std::string(100000, 'n'));
    m_folder.Write("stick/SONG0001.ZT0/PATTERN.ZT0", "the old pattern");
    // 100000 bytes do not fit on the 64k volume, so the copy fails partway. The old pattern must
    // still be there, with no partial folder beside it.
    EXPECT_FALSE(GT::CopyFolder(m_folder / "song", m_folder / "stick/SONG0001.ZT0", false));
    EXPECT_EQ(Tree(m_folder / "stick"), (std::vector<std::string>{"SONG0001.ZT0", "SONG0001.ZT0/PATTERN.ZT0=the old pattern"}));
}

TEST_F(GtFiles, DeleteFolderRemovesEverythingButDoesNotFollowLinks) {
    const std::string outside = m_folder.Write("outside/keep.txt", "keep");
    m_folder.Write("doomed/a/b.txt", "b");
    fs::create_directory_symlink(m_folder / "outside", m_folder / "doomed/link");
    // The link inside the folder is removed as a link. Following it would delete keep.txt in the
    // other folder.
    EXPECT_TRUE(GT::DeleteFolder(m_folder / "doomed/"));
    EXPECT_FALSE(fs::exists(m_folder / "doomed"));
    EXPECT_EQ(ReadWholeFile(outside), "keep");
    // The folder is gone by now, and deleting a missing folder counts as a failure.
    EXPECT_FALSE(GT::DeleteFolder(m_folder / "doomed"));
    EXPECT_FALSE(GT::DeleteFolder(""));
    // The root is never a folder to delete, whatever names it.
    fs::create_directory_symlink("/", m_folder / "root");
    // With the trailing slash the path names the link's target, "/", so the check has to look at
    // the resolved path and not just at the text. The link itself also has to survive.
    EXPECT_FALSE(GT::DeleteFolder(m_folder / "root/"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(m_folder / "root")));
}

TEST_F(GtFiles, MakeAccessibleToAllNeverWidensPermissions) {
    const std::string folder = m_folder / "song";
    const std::string readOnly = m_folder.Write("song/PATTERN.ZT0", "p");
    const std::string privateFile = m_folder.Write("song/sub/private", "x");
    const std::string outside = m_folder.Write("outside", "o");
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(privateFile.c_str(), 0400);
    ::chmod(outside.c_str(), 0400);
    fs::create_symlink(outside, folder + "/link");
    ::chmod(folder.c_str(), 0500);

    // The walk reaches files in subfolders and adds just the owner's write bit: 0444 becomes 0644
    // and 0400 becomes 0600. Group and others gain nothing, despite the function's name.
    EXPECT_TRUE(GT::MakeAccessibleToAll(folder));
    EXPECT_EQ(ModeOf(readOnly), 0644u);
    EXPECT_EQ(ModeOf(privateFile), 0600u);
    EXPECT_EQ(ModeOf(outside), 0400u) << "a link's target is left alone";
    // Mode 0500 lacks write permission, without which an ordinary user cannot remove the folder's
    // entries. The test therefore sets 0700 again right after this check so that the folder can be
    // cleaned up.
    EXPECT_EQ(ModeOf(folder), 0500u) << "the folder's own mode stays";
    ::chmod(folder.c_str(), 0700);

    EXPECT_TRUE(GT::ClearReadOnly(outside));
    EXPECT_EQ(ModeOf(outside), 0600u);
    EXPECT_FALSE(GT::ClearReadOnly(m_folder / "missing"));
}

TEST_F(GtFiles, CreateDirectoryPathMakesPrivateFolders) {
    const std::string path = m_folder / "data/KELP/ZT-315MX Rhythm Editor/";
    ASSERT_TRUE(GT::CreateDirectoryPath(path, true));
    EXPECT_TRUE(GT::DirectoryExists(path));
    // The folders created along the way get the same private mode as the last one.
    EXPECT_EQ(ModeOf(m_folder / "data/KELP"), 0700u);
    EXPECT_EQ(ModeOf(m_folder / "data/KELP/ZT-315MX Rhythm Editor"), 0700u);
    // A path that already exists counts as success, so callers need not test for it first.
    EXPECT_TRUE(GT::CreateDirectoryPath(path, false));
    // A regular file stands where a parent folder would have to be, so the path cannot be made.
    EXPECT_FALSE(GT::CreateDirectoryPath(m_folder.Write("file", "") + "/sub", false));
}

TEST_F(GtFiles, ListFolderSortsItemsAndFailsWhenTheFolderCannotBeListed) {
    m_folder.Write("dev/SONG0002.ZT0/x", "");
    m_folder.Write("dev/SONG0001.ZT0/x", "");
    m_folder.Write("dev/DISKINF2.ZT0", "");
    m_folder.Write("dev/.hidden", "");
    fs::create_directory_symlink(m_folder / "dev/SONG0001.ZT0", m_folder / "dev/LINKED");
    fs::create_symlink(m_folder / "nowhere", m_folder / "dev/broken");
    std::vector<std::string> folders{"kept"};
    std::vector<std::string> files;
    ASSERT_TRUE(GT::ListFolder(m_folder / "dev/", folders, files));
    const std::string dev = m_folder / "dev/";
    // Items are added after what the vector already held, and each carries the folder's path in
    // front. A link to a folder is listed as a folder, and hidden items are left out.
    EXPECT_EQ(folders, (std::vector<std::string>{"kept", dev + "LINKED", dev + "SONG0001.ZT0", dev + "SONG0002.ZT0"}));
    // A link whose target is missing is listed as a file. The order is by byte value, so capitals
    // come before small letters.
    EXPECT_EQ(files, (std::vector<std::string>{dev + "DISKINF2.ZT0", dev + "broken"}));

    for (const std::string& bad : {m_folder / "missing", m_folder / "dev/DISKINF2.ZT0", std::string()}) {
        std::vector<std::string> none;
        // Passing one vector for both results is enough here, because a failed listing adds
        // nothing to either.
        EXPECT_FALSE(GT::ListFolder(bad, none, none)) << bad;
        EXPECT_TRUE(none.empty());
    }
}

TEST_F(GtFiles, SizesAndTheSpaceAFileTakes) {
    const std::string file = m_folder.Write("tone", std::string(5000, 'x'));
    std::uint64_t size = 7;
    ASSERT_TRUE(GT::GetFileSize(file, size));
    EXPECT_EQ(size, 5000u);
    EXPECT_FALSE(GT::GetFileSize(m_folder.Path(), size));
    EXPECT_FALSE(GT::GetFileSize(m_folder / "missing", size));
    // Both failed calls left the size from the successful one.
    EXPECT_EQ(size, 5000u);
    // Past 2 and 4 GiB (a sparse file: no room needed).
    const std::uint64_t huge = (std::uint64_t{5} << 30) + 7;
    fs::resize_file(m_folder.Write("huge", ""), huge);
    ASSERT_TRUE(GT::GetFileSize(m_folder / "huge", size));
    // 5 GiB + 7 is 5368709127. Cut to 32 bits it would read 1073741831, so this shows a size type
    // that is too narrow.
    EXPECT_EQ(size, huge);

    struct statvfs info{};
    ASSERT_EQ(::statvfs(file.c_str(), &info), 0);
    const std::uint64_t unit = info.f_frsize;
    std::uint64_t required = 0;
    ASSERT_TRUE(GT::GetSpaceRequiredOnDrive(file, required));
    // The space taken is the size rounded up to whole allocation units. With a unit of 4096, for
    // example, 5000 bytes take 8192. The three checks together allow just that one multiple.
    EXPECT_EQ(required % unit, 0u);
    EXPECT_GE(required, 5000u);
    EXPECT_LT(required, 5000u + unit);
    required = 0;
    EXPECT_FALSE(GT::GetSpaceRequiredOnDrive(m_folder / "missing", required));
    EXPECT_EQ(required, 0u);
    ASSERT_TRUE(GT::GetSpaceRequiredOnDrive(m_folder.Write("empty", ""), required));
    EXPECT_EQ(required, 0u);
}

TEST_F(GtFiles, DiskSpaceIsThatOfTheVolumeHoldingThePath) {
    Platform::CTmpfsMount mount(m_folder / "stick", "size=1m");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a mount namespace)";
    }
    m_folder.Write("stick/QUORIX/ZT0/DISKINF2.ZT0", std::string(100000, 'd'));
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    // A file that does not exist yet is measured at its deepest existing folder, the
    // stick, not at "/".
    for (const std::string& path : {m_folder / "stick", m_folder / "stick/QUORIX/ZT0/SONG0009.ZT0/PATTERN.ZT0"}) {
        // The second path goes through a folder that does not exist, so the function has to climb
        // to ZT0 before it can ask the system. A total of 1 MiB proves that the stick was
        // measured.
        ASSERT_TRUE(GT::GetDiskSpace(path, total, free)) << path;
        EXPECT_EQ(total, 1024u * 1024u) << path;
        // The 100000 bytes written above cannot be free. An upper bound is used because the file
        // system also needs some room for itself.
        EXPECT_LE(free, total - 100000) << path;
    }
    EXPECT_FALSE(GT::GetDiskSpace("", total, free));
}

// The data folder of a build folder (beside the program), of an installed tree moved
// anywhere (../share/NAME), and of a program with neither.
TEST_F(GtFiles, DataFolderBesideTheProgramOrInTheInstalledTree) {
    struct SCase {
        std::vector<std::string> made;  // below the temporary folder; "NAME=" is a file
        std::string program;            // the program's folder
        std::string data;               // the data folder found
    };
    // The Script folder marks a data folder beside the program and is looked for first. In the
    // second case opt/zte/bin has none, so ../share/zte-editor is taken; in the third usr/bin has
    // one and wins over the installed folder. When neither is found, the program's own folder is
    // the answer.
    const SCase cases[] = {
        {{"build/app/Script/ZTE"}, "build/app", "build/app"},
        {{"opt/zte/bin", "opt/zte/share/zte-editor/Script"}, "opt/zte/bin", "opt/zte/share/zte-editor"},
        // A build folder beside an installed tree still uses its own data.
        {{"usr/bin/Script", "usr/share/zte-editor"}, "usr/bin", "usr/bin"},
        // Another program's data is not ours.
        {{"usr/bin", "usr/share/other", "usr/share/zte-editor.tmp"}, "usr/bin", "usr/bin"},
        // A file of the name is not a folder.
        {{"app", "app/Script="}, "app", "app"},
        {{"app", "share/zte-editor="}, "app", "app"},
    };
    for (const SCase& c : cases) {
        // A new root for each case keeps folders made for one from being found by the next.
        Platform::CTempFolder root{m_folder.Path(), "data"};
        for (const std::string& item : c.made) {
            if (item.back() == '=') {
                root.Write(item.substr(0, item.size() - 1), "");
            } else {
                fs::create_directories(root / item);
            }
        }
        EXPECT_EQ(GT::FindDataDirectory(root / c.program, "zte-editor"), root / c.data) << c.made.back();
    }
    // The root has no parent to step up to, and the result is still the program's folder.
    EXPECT_EQ(GT::FindDataDirectory("/", "zte-editor"), "/");
}

TEST_F(GtFiles, ProgramFolderAndShellServices) {
    // The expected name is that of the test program itself, so renaming the build target means
    // changing this line.
    EXPECT_EQ(GT::GetModulePath(), GT::GetModuleDirectory() + "/gt_tests");
    const std::string temp = GT::GetTempFolder();
    EXPECT_TRUE(GT::DirectoryExists(temp));
    // Callers can append "/" and a name to the result; the root is the one exception allowed to
    // end in a slash.
    EXPECT_TRUE(temp == "/" || temp.back() != '/');

    Platform::CFakeShell shell;
    // Declared after the fake, so it is destroyed first and does not outlive the shell it refers
    // to.
    Platform::CShellScope scope(shell);
    GT::ShellOpen("/opt/editor/Manual/a b; rm -rf ~.pdf");
    GT::ShellOpen("");
    // The path arrives as one string, with its space and semicolon neither split nor escaped. The
    // empty path is not passed on.
    EXPECT_EQ(shell.opened, std::vector<std::string>{"/opt/editor/Manual/a b; rm -rf ~.pdf"});

    const std::string target = m_folder.Write("real.mid", "");
    fs::create_symlink(target, m_folder / "link.mid");
    // Compared with the canonical path because the temporary folder may itself lie behind a link.
    EXPECT_EQ(GT::ResolveShortcut(m_folder / "link.mid"), fs::canonical(target).string());
    EXPECT_EQ(GT::ResolveShortcut(target), target);
    // A path that cannot be resolved comes back as it was given, so callers receive a usable
    // string and no error.
    EXPECT_EQ(GT::ResolveShortcut(m_folder / "missing.lnk"), m_folder / "missing.lnk");
    // GetShellPath also removes the "./" step and follows the link, and like ResolveShortcut it
    // returns a missing path unchanged.
    EXPECT_EQ(GT::GetShellPath(m_folder / "./link.mid"), fs::canonical(target).string());
    EXPECT_EQ(GT::GetShellPath("/no/such/x"), "/no/such/x");
}

}  // namespace
