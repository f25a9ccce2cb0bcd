/*
 * Runs CSong against real song folders on disk: reading a whole song, and writing single patterns,
 * arrangements and kits back. The fixture lays out a folder, and a test that writes reads it
 * first, since a song that was not read refuses the write. A write fills a hidden temporary beside
 * the file, flushes it and renames it over the old one, so the tests look at the file, the song in
 * memory and the leftovers together. The system calls behind this sit in the table of
 * GetMediumCalls, which tests swap to count or fail them; it has to be put back afterwards, as do
 * the cached samples.
 */
#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/medium/MediumIo.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/tests/FolderBytes.h"
#include "Editor/domain/tests/MediumBytes.h"
#include "Editor/domain/tests/TestCollectionRef.h"
#include "audio/BufferedWaveSamples.h"
#include "foundation/gt/FileSystem.h"
#include "platform/fakes/TempFolder.h"
#include "sound/formats/Rounding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ASSERT_TRUE needs a function returning void and leaves only this helper, so after a failure the
// calling test goes on. loopValue3 gets the index of the last sample, 4399 for 4400 samples.
void WriteToneFile(const std::string& path, std::size_t samples, double value = 0.25)
{
    CTone tone;
    tone.loopValue3 = static_cast<int>(samples) - 1;
    std::ofstream stream(path, std::ios::binary);
    ASSERT_TRUE(CToneFile().WriteBody(stream, tone, std::vector<double>(samples, value)));
}

// Names in a folder that a failed or finished write must not leave behind.
std::vector<std::string> Leftovers(const std::string& folder)
{
    // Hidden entries of every kind count, so a test can ask for an empty list without knowing the
    // varying part of a temporary's name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    return names;
}

// A song folder as the device leaves it: pads of 0xA5, tones in slots 0, 1
// and 150 (kits use only slot 1 of them) and an unreadable file in slot 151.
class SongFolderTest : public ::testing::Test {
protected:
    SongFolderTest()
    {
        // Has to come before MakeSong, which builds the files with this pad.
        m_files.pad = '\xA5';
        MakeSong("SONG0001.ZT0", "First   ");
    }

    ~SongFolderTest() override
    {
        // This also runs when an ASSERT has left the test early, so neither failing calls nor
        // samples in the shared cache reach the next test.
        GetMediumCalls() = m_calls;
        for (int slot = 0; slot < ToneSlotCount; ++slot)
            CToneSampleCache::GetInstance().Set(slot, nullptr);
    }

    // Can be called again for the same name to put its files back to their first state. Other
    // files in the folder stay as they are.
    CSong::CInfo MakeSong(const std::string& name, const std::string& title)
    {
        m_device.Write(name + "/PATTERN.ZT0", m_files.Pattern());
        m_device.Write(name + "/ARRANGE2.ZT0", m_files.Arrange());
        m_device.Write(name + "/DRUMKIT.ZT0", m_files.DrumKit());
        CMediumBytes info;
        info.Header("SONGINFO Ver2.00", "ZT-315          ").Text(32, title).U8(0);
        m_device.Write(name + "/SONGINF2.ZT0", info.bytes);
        WriteToneFile(m_device / (name + "/SOUND000.ZT0"), 4400);
        WriteToneFile(m_device / (name + "/SOUND001.ZT0"), 5000, -0.5);
        WriteToneFile(m_device / (name + "/SOUND150.ZT0"), 4400);
        m_device.Write(name + "/SOUND151.ZT0", "not a tone");
        CSong::CInfo result;
        result.SetFolder(m_device / name);
        result.SetName(title);
        return result;
    }

    std::string SongFile(const std::string& name) const { return m_info.folder + name; }

    CCanonicalFiles m_files;
    Platform::CTempFolder m_device{ZTE_BINARY_DIR, "song-folder"};
    // Members are initialised in the order of their declaration, so m_device has to stand above
    // this lambda, which uses its path.
    CSong::CInfo m_info = [this] {
        CSong::CInfo info;
        info.SetFolder(m_device / "SONG0001.ZT0");
        info.SetName("First   ");
        return info;
    }();
    CPreset m_preset;
    CSong m_song{&m_preset};
    CTestCollectionRef m_ref{&m_preset, &m_song};
    CMediumCalls m_calls = GetMediumCalls();
};

TEST_F(SongFolderTest, ReadsTheWholeSong)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    EXPECT_TRUE(m_song.IsRead());
    EXPECT_EQ(m_song.info, m_info);
    EXPECT_EQ(m_song.patterns[0].notes.size(), 3u);
    ASSERT_EQ(m_song.drumKits.size(), 5u);
    // The kits have to point into this very song and preset. A read that builds its result
    // elsewhere and then takes it over must set these pointers afresh.
    EXPECT_EQ(m_song.drumKits[0].songTones, &m_song.tones);
    EXPECT_EQ(m_song.drumKits[0].presetTones, &m_preset.tones);
    EXPECT_EQ(m_song.drumKits[0].notes[0].kit, &m_song.drumKits[0]);

    const CTone& tone = m_song.tones[1];
    EXPECT_EQ(tone.Id, "songTone.001");
    EXPECT_EQ(tone.waveName, "songWave.001");
    const auto wave = CBufferedWaveSamples::GetInstance().Find("songWave.001");
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetFrameCount(), 5000);
    // -0.5 * 32767 is -16383.5, which no 16-bit sample can hold exactly, so the expected value
    // goes through rounding as well.
    EXPECT_DOUBLE_EQ(wave->GetData()[0], RoundToInt16(-0.5 * 32767) / 32767.0);
    // The cache and the wave share one buffer; equal samples in two copies would not pass.
    EXPECT_EQ(CToneSampleCache::GetInstance().Get(1)->data(), wave->GetData());
    EXPECT_TRUE(m_song.tones[2].Id.empty());
    // An unreadable file still takes its slot: it gets an Id and the flag but no samples, while
    // slot 2, which has no file, stays free.
    EXPECT_TRUE(m_song.tones[151].unreadable);
    EXPECT_EQ(m_song.tones[151].Id, "songTone.151");
    EXPECT_FALSE(CBufferedWaveSamples::GetInstance().Find("songWave.151"));

    // Arrangements come normalised: contiguous steps.
    ASSERT_EQ(m_song.arranges[0].steps.size(), 3u);
    EXPECT_EQ(m_song.arranges[0].steps[1].start, 2);
    // 65535 - 4 is the open-ended count that ReadArrangeFile gives the last step. Reading the song
    // must replace it with a real length.
    EXPECT_NE(m_song.arranges[0].steps[2].measureCount, 65535 - 4);
}

TEST_F(SongFolderTest, AFailedReadChangesNothing)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    const CSong before = m_song;
    // Both songs use the same wave name for slot 0, so a read that loaded tones before it had
    // checked the other files would put a new object under this name. Comparing the pointers shows
    // that even though the samples are equal.
    const auto wave = CBufferedWaveSamples::GetInstance().Find("songWave.000");

    const CSong::CInfo broken = MakeSong("SONG0002.ZT0", "Broken  ");
    const auto attempt = [&](const char* what) {
        EXPECT_FALSE(m_song.ReadFromFolder(broken)) << what;
        EXPECT_EQ(m_song.info, before.info) << what;
        EXPECT_EQ(m_song.patterns[0].notes, before.patterns[0].notes) << what;
        EXPECT_EQ(m_song.tones, before.tones) << what;
        EXPECT_EQ(CBufferedWaveSamples::GetInstance().Find("songWave.000"), wave) << what;
    };
    // The arrangements are mended again before the patterns are broken, so that each failure comes
    // from one file alone.
    m_device.Write("SONG0002.ZT0/ARRANGE2.ZT0", m_files.Arrange().substr(0, 1000));
    attempt("truncated arrangements");
    m_device.Write("SONG0002.ZT0/ARRANGE2.ZT0", m_files.Arrange());
    m_device.Write("SONG0002.ZT0/PATTERN.ZT0", std::string(64, '\x7F'));
    attempt("broken patterns");
    fs::remove(m_device / "SONG0002.ZT0/PATTERN.ZT0");
    attempt("missing patterns");

    CSong::CInfo none;
    EXPECT_FALSE(m_song.ReadFromFolder(none));
    EXPECT_EQ(m_song.info, before.info);
}

TEST_F(SongFolderTest, ALinkedSongFolderIsNotRead)
{
    const Platform::CTempFolder elsewhere(ZTE_BINARY_DIR, "elsewhere");
    // The link leads to a complete song that reads well by its own path, so the refusal comes from
    // the link itself.
    fs::create_directory_symlink(m_device / "SONG0001.ZT0", m_device / "SONG0003.ZT0");
    CSong::CInfo linked;
    linked.SetFolder(m_device / "SONG0003.ZT0");
    EXPECT_FALSE(m_song.ReadFromFolder(linked));
    EXPECT_FALSE(m_song.IsRead());
}

TEST_F(SongFolderTest, WritingAPatternKeepsTheDevicesBytes)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    CPattern pattern;
    pattern.SetName("NewOne");
    pattern.notes = {{0, 12, 36, 100}, {48, 12, 38, 90}};
    ASSERT_TRUE(m_song.WritePattern(7, pattern));

    const std::string bytes = Platform::ReadWholeFile(SongFile("PATTERN.ZT0"));
    ASSERT_EQ(bytes.size(), 42864u);
    EXPECT_EQ(bytes.substr(0, 48), m_files.Pattern().substr(0, 48));
    // Pads of pattern 7's record still hold the device's bytes.
    const std::size_t record = 64 + 7 * 28;
    EXPECT_EQ(bytes.substr(record, 12), "NewOne      ");
    EXPECT_EQ(bytes[record + 13], '\xA5');
    EXPECT_EQ(bytes.substr(record + 16, 4), std::string(4, '\xA5'));
    EXPECT_EQ(bytes.substr(record + 24, 4), std::string(4, '\xA5'));
    EXPECT_TRUE(Leftovers(m_info.folder).empty());

    CPatterns back;
    std::istringstream stream(bytes, std::ios::binary);
    ASSERT_TRUE(ReadPatternFile(stream, back));
    EXPECT_EQ(back[7].notes, pattern.notes);
    // All patterns share one note area, which is written again for a change to any of them, so the
    // notes of another pattern are checked too.
    EXPECT_EQ(back[0].notes, m_song.patterns[0].notes);
}

TEST_F(SongFolderTest, WritesThatCannotGoAheadChangeNothing)
{
    CPattern pattern;
    pattern.SetName("Named");
    CArrange arrange;
    arrange.name = "Arr";
    arrange.steps.resize(1);
    EXPECT_FALSE(m_song.WritePattern(0, pattern)) << "song not read";

    // A file of 101 patterns reads them all, but the device stores 100.
    CMediumBytes wide;
    std::string bytes = m_files.Pattern();
    // The count is little-endian and 100 fits its low byte, so one byte makes it 101. The inserted
    // record of 12 + 16 = 28 bytes moves the notes back by 28, yet the offsets stay valid because
    // they count from the smallest one and not from the start of the file.
    bytes[52] = 101;
    bytes.insert(64 + 100 * 28, wide.Text(12, "Extra").Pad(16).bytes);
    m_device.Write("SONG0001.ZT0/PATTERN.ZT0", bytes);
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    ASSERT_EQ(m_song.patterns.size(), 101u);
    const CSong before = m_song;

    CPattern unnamed;
    CArrange empty;
    empty.name = "Empty";
    // Index 100 exists in memory, but the written layout ends at 99. The others fail for a
    // negative index, a missing name, an arrangement index past 4, and an arrangement without
    // steps.
    EXPECT_FALSE(m_song.WritePattern(100, pattern));
    EXPECT_FALSE(m_song.WritePattern(-1, pattern));
    EXPECT_FALSE(m_song.WritePattern(0, unnamed));
    EXPECT_FALSE(m_song.WriteArrange(5, arrange));
    EXPECT_FALSE(m_song.WriteArrange(0, empty));
    EXPECT_EQ(Platform::ReadWholeFile(SongFile("PATTERN.ZT0")), bytes);
    EXPECT_EQ(Platform::ReadWholeFile(SongFile("ARRANGE2.ZT0")), m_files.Arrange());

    // The file is updated, never created.
    fs::remove(SongFile("PATTERN.ZT0"));
    EXPECT_FALSE(m_song.WritePattern(3, pattern));
    EXPECT_FALSE(fs::exists(SongFile("PATTERN.ZT0")));
    // The pattern in memory has to keep its old state as well, or the song would show something
    // that is on no file.
    EXPECT_EQ(m_song.patterns[3].name, before.patterns[3].name);
    EXPECT_TRUE(Leftovers(m_info.folder).empty());
}

TEST_F(SongFolderTest, WritingAKitReplacesAReadOnlyFileAndReleasesTonesAfterwards)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    // A rename changes the folder and needs no write permission on the file it replaces, so mode
    // 0444 does not stop the write. The new file must not take that mode over, which the check for
    // S_IWUSR shows.
    ASSERT_EQ(::chmod(SongFile("DRUMKIT.ZT0").c_str(), 0444), 0);
    CDrumKit kit = m_song.drumKits[2];
    kit.name = "Renamed";
    kit.notes[0].pan = 5;
    ASSERT_TRUE(m_song.WriteDrumKit(2, kit));

    // The notes of the passed kit are taken over but not its name: the slot keeps its own, in
    // memory and in the file.
    EXPECT_EQ(m_song.drumKits[2].name, "SongKit3");
    EXPECT_EQ(m_song.drumKits[2].notes[0].pan, 5);
    EXPECT_EQ(m_song.drumKits[2].songTones, &m_song.tones);
    struct stat info{};
    ASSERT_EQ(::stat(SongFile("DRUMKIT.ZT0").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IWUSR);
    CDrumKits back;
    std::ifstream stream(SongFile("DRUMKIT.ZT0"), std::ios::binary);
    ASSERT_TRUE(ReadDrumKitFile(stream, back));
    EXPECT_EQ(back[2].notes[0].pan, 5);
    EXPECT_EQ(back[2].name, "SongKit3");

    // Slot 150 was unused and goes; the unreadable slot 151 stays.
    EXPECT_FALSE(fs::exists(SongFile("SOUND150.ZT0")));
    EXPECT_FALSE(CBufferedWaveSamples::GetInstance().Find("songWave.150"));
    EXPECT_FALSE(CToneSampleCache::GetInstance().Get(150));
    EXPECT_TRUE(fs::exists(SongFile("SOUND151.ZT0")));
    EXPECT_TRUE(m_song.tones[151].unreadable);
    EXPECT_TRUE(fs::exists(SongFile("SOUND001.ZT0")));
    EXPECT_TRUE(Leftovers(m_info.folder).empty());
}

// Releasing a protected song's unused tones frees their slots and samples
// but keeps their files; writing a kit into it is a write the user agreed to
// and cleans them up as in any song.
TEST_F(SongFolderTest, OnlyAKitWriteDeletesAProtectedSongsUnusedToneFiles)
{
    CSong::CInfo info = m_info;
    info.protect = true;
    ASSERT_TRUE(m_song.ReadFromFolder(info));
    const CFolderBytes bytes = FolderBytes(info.folder);

    // The song is protected, so this call may clear slots and samples only; the folder is compared
    // byte for byte afterwards.
    ASSERT_TRUE(m_song.ReleaseUnusedTones(true));
    for (int slot : {0, 150}) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(m_song.tones[static_cast<std::size_t>(slot)].Id.empty());
        EXPECT_FALSE(CBufferedWaveSamples::GetInstance().Find(WaveNameOfSlot(slot)));
        EXPECT_FALSE(CToneSampleCache::GetInstance().Get(slot));
    }
    EXPECT_EQ(ChangedFiles(bytes, FolderBytes(info.folder)), std::vector<std::string>{});

    // Slots 0 and 150 are already free in memory, so the write has to find their files without a
    // tone to point at them. The kit passed in is the song's own element, so source and target are
    // the same object here.
    ASSERT_TRUE(m_song.WriteDrumKit(2, m_song.drumKits[2]));
    const CFolderBytes written = FolderBytes(info.folder);
    EXPECT_FALSE(written.contains("SOUND000.ZT0"));
    EXPECT_FALSE(written.contains("SOUND150.ZT0"));
    EXPECT_TRUE(written.contains("SOUND001.ZT0"));
    EXPECT_TRUE(written.contains("SOUND151.ZT0"));
}

TEST_F(SongFolderTest, AFailedKitWriteRestoresTheKitAndDeletesNoTone)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    const CDrumKit before = m_song.drumKits[1];
    fs::remove(SongFile("DRUMKIT.ZT0"));
    // A folder under the file's name makes the write fail even for a user whom file permissions do
    // not stop.
    fs::create_directory(SongFile("DRUMKIT.ZT0"));
    CDrumKit kit = before;
    kit.notes.assign(65, CDrumKit::CNote());
    EXPECT_FALSE(m_song.WriteDrumKit(1, kit));
    EXPECT_EQ(m_song.drumKits[1].notes[0].tone, before.notes[0].tone);
    // The new kit consists of default notes, but since it was not saved, no tone may be deleted on
    // its account. Tones go only after the kit file is in place.
    EXPECT_TRUE(fs::exists(SongFile("SOUND150.ZT0")));
    EXPECT_TRUE(CBufferedWaveSamples::GetInstance().Find("songWave.150"));

    // A kit with no song tone list cannot be written.
    kit.songTones = nullptr;
    EXPECT_FALSE(m_song.WriteDrumKit(1, kit));
}

TEST_F(SongFolderTest, AToneSlotWithoutFileStaysFreeAndDeletesNothing)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    EXPECT_EQ(m_song.tones[2], CTone());
    // This song is not protected, so the release deletes files as well. Slot 2 has neither tone
    // nor file and is passed over without an error; slot 151 holds a file that could not be read
    // and is left alone.
    ASSERT_TRUE(m_song.ReleaseUnusedTones(true));
    EXPECT_TRUE(fs::exists(SongFile("SOUND001.ZT0")));
    EXPECT_FALSE(fs::exists(SongFile("SOUND150.ZT0")));
    EXPECT_TRUE(fs::exists(SongFile("SOUND151.ZT0")));
}

// The n-th call of a kind fails; every earlier one goes through.
struct CFailingCalls {
    // The call table takes plain functions, which have no object to keep state in, so the limits
    // and counters are static and run on until the next Install. The first call counts as 1, so a
    // limit of 0 lets them all through.
    static inline int writeFailAt = 0;
    static inline int fsyncFailAt = 0;
    static inline int renameFailAt = 0;
    static inline int writes = 0;
    static inline int fsyncs = 0;
    static inline int renames = 0;

    static void Install(int write, int fsync, int rename)
    {
        writeFailAt = write;
        fsyncFailAt = fsync;
        renameFailAt = rename;
        writes = fsyncs = renames = 0;
        GetMediumCalls() = {Write, Fsync, Rename};
    }
    static ssize_t Write(int fd, const void* bytes, size_t count)
    {
        if (++writes == writeFailAt) {
            errno = ENOSPC;
            return -1;
        }
        // Short writes must be carried on, not taken for the whole.
        return ::write(fd, bytes, count > 1000 ? count / 2 : count);
    }
    // The comma expression sets errno first and then yields -1, as the real call does on an error.
    static int Fsync(int fd) { return ++fsyncs == fsyncFailAt ? (errno = EIO, -1) : ::fsync(fd); }
    static int Rename(const char* from, const char* to)
    {
        return ++renames == renameFailAt ? (errno = EIO, -1) : ::rename(from, to);
    }
};

TEST_F(SongFolderTest, FailingAnyCallLeavesTheOldFileOrTheNewAndNoTemporary)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    const std::string path = SongFile("ARRANGE2.ZT0");
    const std::string old = Platform::ReadWholeFile(path);
    // A longer file: the bytes after the written part are copied too.
    m_device.Write("SONG0001.ZT0/ARRANGE2.ZT0", old + std::string(70000, 'T'));
    const std::string original = Platform::ReadWholeFile(path);
    CArrange arrange = m_song.arranges[0];
    arrange.steps[0].tempo = 999;

    struct Case {
        int write, fsync, rename;
        bool succeeds;
    };
    // Asked for in one piece, 3144 + 70000 bytes would take eight calls with the halving in Write,
    // so failing calls 1 to 6 hits the middle of the copy as well as its start. The case that
    // succeeds has to stay last: it changes the tempo in memory, and the failing cases expect the
    // old 1200.
    std::vector<Case> cases;
    for (int n = 1; n <= 6; ++n)
        cases.push_back({n, 0, 0, false});
    cases.push_back({0, 1, 0, false});
    cases.push_back({0, 0, 1, false});
    // The new file already has its name by then, so a failure here cannot bring the old one back
    // and the write still counts as done.
    cases.push_back({0, 2, 0, true}); // the folder's flush comes after the rename
    for (const Case& c : cases) {
        m_device.Write("SONG0001.ZT0/ARRANGE2.ZT0", original);
        CFailingCalls::Install(c.write, c.fsync, c.rename);
        const bool written = m_song.WriteArrange(0, arrange);
        // Put back before the checks, and the counters stay readable: the last line of the test
        // looks at those of the final case.
        GetMediumCalls() = m_calls;
        SCOPED_TRACE(testing::Message() << "write " << c.write << " fsync " << c.fsync << " rename " << c.rename);
        EXPECT_EQ(written, c.succeeds);
        const std::string now = Platform::ReadWholeFile(path);
        if (written) {
            EXPECT_NE(now, original);
            EXPECT_EQ(now.size(), original.size());
            EXPECT_EQ(now.substr(3144), original.substr(3144));
        } else {
            EXPECT_EQ(now, original);
            EXPECT_EQ(m_song.arranges[0].steps[0].tempo, 1200);
        }
        EXPECT_TRUE(Leftovers(m_info.folder).empty());
    }
    EXPECT_GE(CFailingCalls::writes, 3);
}

TEST_F(SongFolderTest, RoomIsCountedInUnitsOfTheMedium)
{
    // 42864 bytes take three units of 16384, and 16385 bytes already take two. A tone needs 84
    // bytes and two per sample, so 4400 samples make 8884 bytes and fill one unit.
    EXPECT_EQ(RoundUpToRoom(CPatternFile::WrittenSize), 49152u);
    EXPECT_EQ(RoundUpToRoom(CArrangeFile::WrittenSize), 16384u);
    EXPECT_EQ(RoundUpToRoom(CDrumKitFile::WrittenSize), 16384u);
    EXPECT_EQ(RoundUpToRoom(84 + 2 * 4400), 16384u);
    EXPECT_EQ(RoundUpToRoom(16385), 32768u);

    const Platform::CTempFolder mount(ZTE_BINARY_DIR, "room");
    Platform::CTmpfsMount tmpfs(mount.Path(), "size=256k");
    // Mounting needs rights that a test run may not have, so a refusal skips the rest.
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "mounting a tmpfs was refused";
    const CSong::CInfo info = [&] {
        fs::create_directory(mount / "SONG0001.ZT0");
        std::ofstream(mount / "SONG0001.ZT0/PATTERN.ZT0") << "x";
        std::ofstream(mount / "SONG0001.ZT0/ARRANGE2.ZT0") << "x";
        std::ofstream(mount / "SONG0001.ZT0/DRUMKIT.ZT0") << "x";
        WriteToneFile(mount / "SONG0001.ZT0/SOUND004.ZT0", 40000);
        CSong::CInfo i;
        i.SetFolder(mount / "SONG0001.ZT0");
        return i;
    }();
    // The song is not read here. HasRoomForTone works from the folder in info and the state of the
    // medium.
    m_song.info = info;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    ASSERT_TRUE(GT::GetDiskSpace(info.folder, total, free));
    const auto framesFilling = [](std::uint64_t bytes) { return static_cast<std::int64_t>((bytes - 84) / 2); };
    // Free space cut down to whole units. framesFilling turns a size into the frames that fill it,
    // so a tone of this size just fits and one of a further unit does not.
    const std::uint64_t units = free / RoomUnit * RoomUnit;
    EXPECT_TRUE(m_song.HasRoomForTone(3, framesFilling(units)));
    EXPECT_FALSE(m_song.HasRoomForTone(3, framesFilling(units + RoomUnit)));
    // The slot's own file stays until the new one is complete: its space is
    // not free for the new one.
    std::uint64_t own = 0;
    ASSERT_TRUE(GT::GetSpaceRequiredOnDrive(info.folder + "SOUND004.ZT0", own));
    ASSERT_GE(own, RoomUnit);
    EXPECT_TRUE(m_song.HasRoomForTone(4, framesFilling(units)));
    // The old file takes at least one unit, so this size lies at least one unit above what is
    // free. It would fit only if the old file's space were counted in.
    EXPECT_FALSE(m_song.HasRoomForTone(4, framesFilling((free + own) / RoomUnit * RoomUnit)));
    EXPECT_FALSE(m_song.HasRoomForTone(3, -1));
    // Ten frames fit easily, so it is the slot number that is refused.
    EXPECT_FALSE(m_song.HasRoomForTone(200, 10));
    tmpfs.Unmount();
}

TEST_F(SongFolderTest, ReadingASongRemovesOnlyOurLeftoverTemporaries)
{
    const std::string outside = m_device.Write("outside.bin", "keep me");
    // Stands for a writer other than this process. A temporary with our own process ID is spared,
    // because one of our writes may still be filling it.
    const std::string otherProcess = std::to_string(::getpid() + 1);
    // Temporaries come in two forms: the file's name followed by six characters, or by a process
    // ID and a number.
    const std::vector<std::string> leftovers = {
        ".PATTERN.ZT0.Ab3dE9.tmp",
        ".SOUND004.ZT0." + otherProcess + ".7.tmp",
        ".DRUMKIT.ZT0.000000.tmp",
    };
    const std::vector<std::string> others = {
        ".NOTES.TXT.abcdef.tmp",   // not a file of a song folder
        ".PATTERN.ZT0.abc.tmp",    // not our pattern
        ".PATTERN.ZT0.abcdefg.tmp",
        "PATTERN.ZT0.abcdef.tmp",  // not hidden
        ".PATTERN.ZT0.abcdef.TMP",
        ".SOUND004.ZT0." + std::to_string(::getpid()) + ".1.tmp", // a write of ours under way
    };
    for (const std::string& name : leftovers)
        m_device.Write("SONG0001.ZT0/" + name, "partial");
    for (const std::string& name : others)
        m_device.Write("SONG0001.ZT0/" + name, "someone's");
    // A link or a folder of our pattern is never ours.
    fs::create_symlink(outside, SongFile(".ARRANGE2.ZT0.qwerty.tmp"));
    fs::create_directory(SongFile(".ARRANGE2.ZT0.asdfgh.tmp"));

    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    for (const std::string& name : leftovers)
        EXPECT_FALSE(fs::exists(fs::symlink_status(SongFile(name)))) << name;
    for (const std::string& name : others)
        EXPECT_EQ(Platform::ReadWholeFile(SongFile(name)), "someone's") << name;
    EXPECT_TRUE(fs::is_symlink(SongFile(".ARRANGE2.ZT0.qwerty.tmp")));
    EXPECT_TRUE(fs::is_directory(SongFile(".ARRANGE2.ZT0.asdfgh.tmp")));
    // Had the clean-up followed the link, this file outside the song would have been hit.
    EXPECT_EQ(Platform::ReadWholeFile(outside), "keep me");
}

TEST_F(SongFolderTest, AWriteKilledBeforeItsRenameLeavesTheOldFileAndTheNextReadCleansUp)
{
    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    const std::string path = SongFile("ARRANGE2.ZT0");
    const std::string original = Platform::ReadWholeFile(path);
    CArrange arrange = m_song.arranges[0];
    arrange.steps[0].tempo = 999;

    // The child works on a copy of the process, so the rename it swaps in does not reach the
    // parent. SIGKILL runs no clean-up, which leaves the temporary behind. Should the write
    // return, _exit skips the fixture's destructor and with it the removal of the folder that the
    // parent still needs.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The temporary is complete and flushed; the process dies before it
        // takes the file's place, as at a crash or a pulled medium.
        GetMediumCalls().rename = [](const char*, const char*) { return ::kill(::getpid(), SIGKILL); };
        m_song.WriteArrange(0, arrange);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that ended by itself never reached its rename, and the checks below would then prove
    // nothing about a killed write.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(Platform::ReadWholeFile(path), original);
    ASSERT_EQ(Leftovers(m_info.folder).size(), 1u);

    ASSERT_TRUE(m_song.ReadFromFolder(m_info));
    EXPECT_TRUE(Leftovers(m_info.folder).empty());
    EXPECT_TRUE(m_song.WriteArrange(0, arrange));
    EXPECT_TRUE(Leftovers(m_info.folder).empty());
}

TEST_F(SongFolderTest, AShortenedFileIsWrittenInItsWholeLayout)
{
    struct Case {
        const char* file;
        std::uint64_t size;
        std::size_t cut;
    };
    // An arrangement step ends in four pad bytes, which the writer steps over. With a cut of 4 the
    // step data is complete, and the file would stay short unless the write brings it to its full
    // size. The larger cuts lose whole records, which have to come from the song in memory.
    const Case cases[] = {
        {"ARRANGE2.ZT0", CArrangeFile::WrittenSize, 4},
        {"ARRANGE2.ZT0", CArrangeFile::WrittenSize, 1000},
        {"DRUMKIT.ZT0", CDrumKitFile::WrittenSize, 3},
        {"DRUMKIT.ZT0", CDrumKitFile::WrittenSize, 1000},
        {"PATTERN.ZT0", CPatternFile::WrittenSize, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " cut by " << c.cut);
        // The case before has changed a file, and a kit write also deletes unused tones, so the
        // folder is laid out afresh.
        MakeSong("SONG0001.ZT0", "First   ");
        ASSERT_TRUE(m_song.ReadFromFolder(m_info));
        // Another program shortens the file after the song was read.
        const std::string path = SongFile(c.file);
        const std::string whole = Platform::ReadWholeFile(path);
        ASSERT_GE(whole.size(), c.size);
        m_device.Write("SONG0001.ZT0/" + std::string(c.file), whole.substr(0, c.size - c.cut));
        bool written = false;
        if (std::string(c.file) == "ARRANGE2.ZT0") {
            CArrange arrange = m_song.arranges[0];
            arrange.steps[0].tempo = 1000;
            written = m_song.WriteArrange(0, arrange);
        } else if (std::string(c.file) == "DRUMKIT.ZT0") {
            written = m_song.WriteDrumKit(2, m_song.drumKits[2]);
        } else {
            CPattern pattern = m_song.patterns[4];
            pattern.SetName("Again");
            written = m_song.WritePattern(4, pattern);
        }
        ASSERT_TRUE(written);
        EXPECT_EQ(Platform::ReadWholeFile(path).size(), c.size);
        // The readers refuse a shortened file, so a second song that can read the folder confirms
        // the layout.
        CSong again{&m_preset};
        EXPECT_TRUE(again.ReadFromFolder(m_info));
    }
}

TEST_F(SongFolderTest, AWriteTheMediumHasNoRoomForIsRefusedBeforeAnythingIsWritten)
{
    const Platform::CTempFolder mount(ZTE_BINARY_DIR, "full");
    Platform::CTmpfsMount tmpfs(mount.Path(), "size=256k");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "mounting a tmpfs was refused";
    fs::create_directory(mount / "SONG0001.ZT0");
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"PATTERN.ZT0", m_files.Pattern()},
                                      {"ARRANGE2.ZT0", m_files.Arrange()},
                                      {"DRUMKIT.ZT0", m_files.DrumKit()}})
        mount.Write("SONG0001.ZT0/" + name, bytes);
    CSong::CInfo info;
    info.SetFolder(mount / "SONG0001.ZT0");
    // These three files are enough for a read; the folder has no song info and no tones.
    ASSERT_TRUE(m_song.ReadFromFolder(info));
    const std::string path = info.folder + "ARRANGE2.ZT0";
    const std::string original = Platform::ReadWholeFile(path);
    CArrange arrange = m_song.arranges[0];
    arrange.steps[0].tempo = 999;

    // Fills the medium up to `left` free bytes.
    const auto leaveFree = [&](std::uint64_t left) {
        fs::remove(mount / "filler");
        std::uint64_t total = 0;
        std::uint64_t free = 0;
        ASSERT_TRUE(GT::GetDiskSpace(info.folder, total, free));
        ASSERT_GE(free, left);
        mount.Write("filler", std::string(static_cast<std::size_t>(free - left), 'f'));
        ASSERT_TRUE(GT::GetDiskSpace(info.folder, total, free));
        ASSERT_EQ(free, left);
    };
    // The new file needs a whole room unit beside the old one; the medium
    // counts in pages, so one page short is as close as it gets.
    leaveFree(RoomUnit - 4096);
    // With three zeros no call fails and the table only counts. A count of 0 then shows that the
    // room was checked before the first byte went out.
    CFailingCalls::Install(0, 0, 0);
    EXPECT_FALSE(m_song.WriteArrange(0, arrange));
    EXPECT_EQ(CFailingCalls::writes, 0);
    GetMediumCalls() = m_calls;
    EXPECT_EQ(Platform::ReadWholeFile(path), original);
    EXPECT_EQ(m_song.arranges[0].steps[0].tempo, 1200);
    EXPECT_TRUE(Leftovers(info.folder).empty());
    // This many frames make a tone file of exactly one unit, and slot 4 has no file here.
    EXPECT_FALSE(m_song.HasRoomForTone(4, (RoomUnit - CToneFile::FixedSize) / 2));

    // The limit is inclusive: exactly one free unit is enough for the tone and for the
    // arrangement, whose 3144 bytes are rounded up to a unit.
    leaveFree(RoomUnit);
    EXPECT_TRUE(m_song.HasRoomForTone(4, (RoomUnit - CToneFile::FixedSize) / 2));
    EXPECT_TRUE(m_song.WriteArrange(0, arrange));
    EXPECT_NE(Platform::ReadWholeFile(path), original);
    tmpfs.Unmount();
}

} // namespace
