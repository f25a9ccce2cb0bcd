#include "platform/FileSystem.h"
#include "platform/fakes/ForkedChild.h"
#include "platform/fakes/TempFolder.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "atomic");
    const std::string target = folder.Write("PATTERN.ZT0", "old bytes");
    {
        Platform::CAtomicFile file(target);
        ASSERT_TRUE(file.Open(0644));
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(Platform::ReadWholeFile(target), "old bytes");
        // Dropped without Commit: the old file stays and nothing is left beside it.
    }
    EXPECT_EQ(Platform::ReadWholeFile(target), "old bytes");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"PATTERN.ZT0"});

    EXPECT_TRUE(Platform::WriteFileAtomically(target, std::string("new\0bytes", 9), 0600));
    EXPECT_EQ(Platform::ReadWholeFile(target), std::string("new\0bytes", 9));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"PATTERN.ZT0"});
    EXPECT_FALSE(Platform::WriteFileAtomically(folder / "no-such-folder/file", "x", 0600));
}

// A new file gets the permissions any new file gets (0666 less the umask), whatever
// those of the copy's source (a private temporary, say); a replaced file keeps its
// own, as a write in place would, even where the umask would give fewer. A replaced
// symbolic link is not a file of its own: the new file takes its place with the usual
// mode, and the file it pointed to keeps its mode and its bytes.
TEST(AtomicFile, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "modes");
    const std::string source = folder.Write("tone-a1B2c3", "new bytes");
    ::chmod(source.c_str(), 0600);
    struct Case {
        mode_t umask;
        mode_t existing;  // 0: no file there yet
        bool link;        // the target is a link to the existing file
        mode_t expected;
    };
    const Case cases[] = {{022, 0, false, 0644},    {077, 0, false, 0600},    {022, 0640, false, 0640},
                          {077, 0664, false, 0664}, {022, 0400, false, 0400}, {022, 0400, true, 0644}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string copied = folder / ("copied" + std::to_string(n));
        const std::string written = folder / ("written" + std::to_string(n++));
        for (const std::string& target : {copied, written}) {
            if (c.existing != 0) {
                const std::string name = target.substr(target.rfind('/') + 1);
                const std::string existing = folder.Write(c.link ? name + "-linked" : name, "old");
                ::chmod(existing.c_str(), c.existing);
                if (c.link) {
                    ASSERT_EQ(::symlink(existing.c_str(), target.c_str()), 0);
                }
            }
        }
        const mode_t before = ::umask(c.umask);
        const bool copiedOk = Platform::CopyFileAtomically(source, copied);
        const bool writtenOk = Platform::WriteFileAtomically(written, "new bytes", 0666);
        ::umask(before);
        char trace[64];
        std::snprintf(trace, sizeof trace, "umask %03o, existing %04o%s", static_cast<unsigned>(c.umask),
                      static_cast<unsigned>(c.existing), c.link ? " behind a link" : "");
        SCOPED_TRACE(trace);
        ASSERT_TRUE(copiedOk);
        ASSERT_TRUE(writtenOk);
        for (const std::string& target : {copied, written}) {
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(ModeOf(target), c.expected);
            EXPECT_EQ(Platform::ReadWholeFile(target), "new bytes");
            if (c.link) {
                EXPECT_EQ(ModeOf(target + "-linked"), c.existing);
                EXPECT_EQ(Platform::ReadWholeFile(target + "-linked"), "old");
            }
        }
    }
}

TEST(AtomicFile, CopyReplacesTheTargetAndRefusesFolders) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "copy");
    const std::string source = folder.Write("source.wav", std::string(200000, 'w'));
    const std::string target = folder.Write("target.wav", "old");
    ASSERT_TRUE(Platform::CopyFileAtomically(source, target));
    EXPECT_EQ(Platform::ReadWholeFile(target), std::string(200000, 'w'));
    EXPECT_FALSE(Platform::CopyFileAtomically(folder.Path(), folder / "copy-of-folder"));
    EXPECT_FALSE(Platform::CopyFileAtomically(folder / "missing", target));
    EXPECT_EQ(Platform::ReadWholeFile(target), std::string(200000, 'w'));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"source.wav", "target.wav"}));
}

TEST(AtomicFile, AFullVolumeLeavesTheOldFile) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "full");
    Platform::CTmpfsMount mount(folder / "volume", "size=64k");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a mount namespace)";
    }
    const std::string target = folder.Write("volume/SOUND001.ZT0", std::string(40000, 'o'));
    const std::string source = folder.Write("big", std::string(40000, 'n'));
    EXPECT_FALSE(Platform::CopyFileAtomically(source, target));
    EXPECT_EQ(Platform::ReadWholeFile(target), std::string(40000, 'o'));
    EXPECT_EQ(Names(folder / "volume"), std::vector<std::string>{"SOUND001.ZT0"});
}

// Whether the writes may make files without a name, for one scope.
class CUnnamedFiles {
public:
    explicit CUnnamedFiles(bool allowed) { Platform::AtomicFileUnnamedAllowed() = allowed; }
    ~CUnnamedFiles() { Platform::AtomicFileUnnamedAllowed() = true; }
};

// Any name the folder takes is a target, new or replaced, though the temporary's name, the
// target's and more, would be longer: with a file system's unnamed files and without them.
TEST(AtomicFile, ANameAsLongAsTheFolderTakesIsWritten) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "long-names");
    std::string kana;  // 85 characters of 3 bytes
    for (int i = 0; i < 85; ++i) {
        kana += "\u3042";
    }
    const std::string names[] = {std::string(246, 'n') + ".wav", std::string(255, 'x'), kana, "a"};
    for (const bool unnamed : {true, false}) {
        const CUnnamedFiles scope(unnamed);
        for (const std::string& name : names) {
            SCOPED_TRACE((unnamed ? "unnamed, " : "named, ") + std::to_string(name.size()) + " bytes");
            EXPECT_TRUE(Platform::WriteFileAtomically(folder / name, "new", 0644));
            EXPECT_TRUE(Platform::WriteFileAtomically(folder / name, "newer", 0644));
            EXPECT_EQ(Platform::ReadWholeFile(folder / name), "newer");
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{name});
            std::filesystem::remove(folder / name);
        }
    }
}

// The temporary of a long name keeps whole characters where it cuts the name to fit the folder:
// a file system that takes only UTF-8 names (as the device's FAT does, in UTF-16) takes it.
TEST(AtomicFile, ATemporaryCutFromALongNameIsWholeCharacters) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "cut-names");
    const CUnnamedFiles scope(false);
    const auto wholeCharacters = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                                        : (lead & 0xF8) == 0xF0 ? 4 : 0;
            if (length == 0 || i + length > text.size()) {
                return false;
            }
            for (std::size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                    return false;
                }
            }
            i += length;
        }
        return true;
    };
    // Names of 3-byte and 4-byte characters of every length the folder takes, so that the cut
    // falls at each byte of a character.
    for (const char* character : {"\u3042", "\U0001F941"}) {
        const std::size_t size = std::strlen(character);
        for (std::size_t count = 255 / size - 2; count <= 255 / size; ++count) {
            std::string name;
            for (std::size_t i = 0; i < count; ++i) {
                name += character;
            }
            SCOPED_TRACE(std::to_string(name.size()) + " bytes");
            Platform::CAtomicFile file(folder / name);
            ASSERT_TRUE(file.Open(0644));
            const std::vector<std::string> names = Names(folder.Path());
            ASSERT_EQ(names.size(), 1u);
            EXPECT_TRUE(wholeCharacters(names.front())) << names.front();
            EXPECT_LE(names.front().size(), 255u);
            file.Abandon();
            EXPECT_TRUE(Names(folder.Path()).empty());
        }
    }
}

// A writer that a signal ends while it writes leaves the old file and nothing beside it: killed,
// where the file system makes a file without a name; ended by a signal whose handler removes the
// named temporaries first, where it does not.
TEST(AtomicFile, AWriterEndedBySignalLeavesNothingBesideTheTarget) {
    struct Case {
        bool unnamed;
        int signal;
    } const cases[] = {{true, SIGKILL}, {false, SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unnamed ? "killed, unnamed" : "terminated, named");
        const Platform::CTempFolder folder(ZTE_BINARY_DIR, "signalled");
        const std::string target = folder.Write("take.wav", "old");
        const CUnnamedFiles scope(c.unnamed);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t starter = ::getpid();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Platform::EndWithTheStarter(starter);
            struct sigaction action{};
            action.sa_handler = [](int signal) {
                Platform::RemoveNamedTemporaries();
                ::signal(signal, SIG_DFL);
                ::raise(signal);
            };
            ::sigaction(SIGTERM, &action, nullptr);
            Platform::CAtomicFile file(target);
            const bool writing = file.Open(0644) && file.Write("new bytes", 9);
            (void)!::write(ready[1], writing ? "w" : "f", 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char state = 0;
        ASSERT_EQ(::read(ready[0], &state, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(state, 'w');
        // Under way: the folder shows the temporary only where it has a name.
        EXPECT_EQ(Names(folder.Path()).size(), c.unnamed ? 1u : 2u);
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);
        EXPECT_EQ(Platform::ReadWholeFile(target), "old");
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"take.wav"});
    }
}

TEST(AtomicFile, AWriteThatTakesNothingFailsInsteadOfRetryingForEver) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "stalled");
    const std::string target = folder.Write("Editor.ini", "old");
    Platform::AtomicFileWriteCall() = [](int, const void*, size_t) -> ssize_t { return 0; };
    const bool written = Platform::WriteFileAtomically(target, "new bytes", 0600);
    Platform::AtomicFileWriteCall() = ::write;
    EXPECT_FALSE(written);
    EXPECT_EQ(Platform::ReadWholeFile(target), "old");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Editor.ini"});
}

// Memory may run out at any step of a write: each allocation failing in turn throws, and leaves
// the old file as it was and, once the atomic file is gone, nothing beside it. Open allocates
// nothing between making the temporary and knowing its name, Commit nothing after the rename.
TEST(AtomicFile, EachAllocationOfAWriteMayFail) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "allocations");
    const std::string target = folder.Write("PATTERN.ZT0", "old bytes");
    const ZteTest::SWholeRun whole = ZteTest::FailEachAllocationInTurn(
        [&] {
            Platform::CAtomicFile file(target);
            return file.Open(0644) && file.Write("new bytes", 9) && file.Commit();
        },
        [&](std::size_t allocation, bool committed, bool threw) {
            SCOPED_TRACE("allocation " + std::to_string(allocation) + " failed");
            EXPECT_TRUE(threw);
            EXPECT_FALSE(committed);
            EXPECT_EQ(Platform::ReadWholeFile(target), "old bytes");
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"PATTERN.ZT0"});
            return !::testing::Test::HasFailure();
        });
    EXPECT_GT(whole.allocations, 0u);
    EXPECT_LT(whole.allocations, 100000u) << "a write that never stops allocating, or a fault above";
    EXPECT_TRUE(whole.answer);
    EXPECT_EQ(Platform::ReadWholeFile(target), "new bytes");
}

TEST(FileSystem, CreatesMissingFoldersWithTheGivenMode) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "folders");
    ::chmod(folder.Path().c_str(), 0755);
    const std::string deep = folder / "KELP/Editor/inner";
    ASSERT_TRUE(Platform::CreateFolders(deep + "/", 0700));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(ModeOf(folder / "KELP"), 0700u);
    EXPECT_EQ(ModeOf(folder.Path()), 0755u);  // an existing folder keeps its mode
    EXPECT_TRUE(Platform::CreateFolders(deep, 0700));  // already there
    const std::string file = folder.Write("file", "x");
    EXPECT_FALSE(Platform::CreateFolders(file + "/sub", 0700));
    EXPECT_FALSE(Platform::CreateFolders("", 0700));
}

TEST(FileSystem, KnowsTheProgramFileAndTheAllocationUnit) {
    const std::string exe = Platform::GetExecutablePath();
    EXPECT_EQ(fs::path(exe).filename(), "platform_tests");
    std::uint64_t unit = 0;
    ASSERT_TRUE(Platform::GetAllocationUnit(ZTE_BINARY_DIR, unit));
    EXPECT_GE(unit, 512u);
    EXPECT_FALSE(Platform::GetAllocationUnit("/no/such/folder", unit));
}

}  // namespace
