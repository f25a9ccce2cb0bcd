// Whole device folders from the generator: an independent reader agrees with
// ours on every field, songs survive a read and write unchanged, and the same
// holds on a real FAT volume.
#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/tests/RunProgram.h"
#include "Editor/domain/tests/TestCollectionRef.h"
#include "foundation/gt/FileSystem.h"
#include "platform/fakes/TempFolder.h"
#include "sound/formats/Rounding.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Device trees are generated afresh into temporary folders and then taken two ways. DescribeDevice
// prints one through the program's readers, to be matched with the output of a Python script.
// RoundTripEverySong loads each listed song into the shared m_song, writes entities back into the
// same folder and compares three files with their earlier bytes. FatMediumTest inherits that
// fixture and points the same check at a mounted image. Tone reading depends on process-wide
// state, a temporary folder and a sample cache, which the fixture sets up and clears again.
std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

// The same lines as tools/devicegen/check_medium.py, from the program's readers.
std::string DescribeDevice(const std::string& device)
{
    std::ostringstream out;
    std::string current;
    if (CDiskInfoFile::Read(device + "DISKINF2.ZT0", current))
        out << "disk current=" << current << "\n";
    std::vector<std::string> folders;
    std::vector<std::string> files;
    // The folders come back as paths without a trailing slash. Songs are printed in this order, so
    // it has to match the order in which the script visits them.
    GT::ListFolder(device, folders, files);
    for (const std::string& folder : folders) {
        const std::string name = folder.substr(folder.rfind('/') + 1);
        CSong::CInfo info;
        CSongInfoFile::Read(folder + "/SONGINF2.ZT0", info);
        out << "song " << name << " name=" << info.name << " protect=" << info.protect << "\n";
        CPatterns patterns;
        CArranges arranges;
        CDrumKits kits;
        std::ifstream p(folder + "/PATTERN.ZT0", std::ios::binary);
        std::ifstream a(folder + "/ARRANGE2.ZT0", std::ios::binary);
        std::ifstream k(folder + "/DRUMKIT.ZT0", std::ios::binary);
        // The first reader that fails stops the chain, so the later files of that song stay
        // unread. The loops below still run, on whatever the containers hold.
        if (!ReadPatternFile(p, patterns) || !ReadArrangeFile(a, arranges) || !ReadDrumKitFile(k, kits))
            out << "unreadable\n";
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            std::vector<std::string> notes;
            // A note is written as tick:length:note:velocity, for example 48:12:36:111.
            for (const CPattern::CNote& n : patterns[i].notes)
                notes.push_back(std::to_string(n.tick) + ":" + std::to_string(n.length) + ":" +
                                std::to_string(n.note) + ":" + std::to_string(n.velocity));
            out << "pattern " << i << " name=" << patterns[i].name << " ts=" << patterns[i].timeSignature
                << " len=" << patterns[i].length << " notes=" << Join(notes) << "\n";
        }
        for (std::size_t i = 0; i < arranges.size(); ++i) {
            std::vector<std::string> steps;
            for (const CArrange::CMap& s : arranges[i].steps)
                steps.push_back(std::to_string(s.start) + ":" + std::to_string(s.tempo) + ":" + std::to_string(s.bank) +
                                ":" + std::to_string(s.pattern));
            out << "arrange " << i << " name=" << arranges[i].name << " kit=" << int(arranges[i].kitGroup) << ":"
                << int(arranges[i].kitNumber) << " steps=" << Join(steps) << "\n";
        }
        for (std::size_t i = 0; i < kits.size(); ++i) {
            std::vector<std::string> notes;
            // The level is a fraction here and is printed on a 0 to 255 scale that runs the other
            // way: 1.0 gives 0, 0.2 gives 204 and 0.0 gives 255.
            for (const CDrumKit::CNote& n : kits[i].notes)
                notes.push_back(std::to_string(n.toneGroup) + ":" + std::to_string(n.tone) + ":" +
                                std::to_string(RoundToInt32(255.0 - n.level * 255.0)) + ":" + std::to_string(n.pan) +
                                ":" + std::to_string(n.choke));
            out << "kit " << i << " name=" << kits[i].name << " notes=" << Join(notes) << "\n";
        }
        for (int slot = 0; slot < ToneSlotCount; ++slot) {
            CTone tone;
            std::vector<double> samples;
            // A slot whose file cannot be read gets no line, so the printed slot numbers may have
            // gaps.
            if (!CToneFile::Read(folder + "/" + CToneFile::SlotFileName(slot), tone, samples))
                continue;
            // Samples are scaled back to 16-bit integers before adding. The sum needs the wide
            // type: 65,539 samples of 32767 already exceed a 32-bit int.
            long long sum = 0;
            for (const double v : samples)
                sum += RoundToInt32(v * 32767.0);
            // The envelope is converted to the units the script prints: frame 160 becomes 10,
            // level 0.2 becomes 51. Note that loopValue2 is printed as the start and loopValue3 as
            // the end.
            out << "tone " << slot << " code=" << CToneFile::LoopModeToCode(tone.loopMode) << " start=" << tone.loopValue2
                << " loop=" << tone.loopStart << " end=" << tone.loopValue3 << " env=" << tone.envelope[0].frame / 16
                << ":" << tone.envelope[1].frame / 16 << ":" << RoundToInt32(tone.envelope[0].level * 255) << ":"
                << RoundToInt32(tone.envelope[1].level * 255) << " samples=" << samples.size() << " sum=" << sum
                << "\n";
        }
    }
    return out.str();
}

class DeviceMediumTest : public ::testing::Test {
protected:
    DeviceMediumTest() { CToneFile::SetTemporaryFolder(m_user.Path()); }
    // This body runs before the members are destroyed, so the tone code gives up the path while
    // m_user still exists. The cache is a singleton that outlives the fixture; emptying its slots
    // keeps one test's samples out of the next.
    ~DeviceMediumTest() override
    {
        CToneFile::SetTemporaryFolder("");
        for (int slot = 0; slot < ToneSlotCount; ++slot)
            CToneSampleCache::GetInstance().Set(slot, nullptr);
    }

    // Reads every song, writes every entity back and checks the files did not change.
    void RoundTripEverySong(const std::string& device)
    {
        CSongInfos songs;
        std::string current;
        ASSERT_TRUE(BuildSongList(device, songs, current));
        // Checked against the generator's own list, because a song missing here would simply be
        // skipped by the loop below.
        ASSERT_EQ(songs.size(), DeviceGen::ListSongs().size());
        EXPECT_EQ(current, device + "SONG0004.ZT0/");
        for (const CSong::CInfo& info : songs) {
            SCOPED_TRACE(info.folder);
            std::map<std::string, std::string> before;
            for (const char* file : {"PATTERN.ZT0", "ARRANGE2.ZT0", "DRUMKIT.ZT0"})
                before[file] = Platform::ReadWholeFile(info.folder + file);
            // The same m_song is refilled for each folder, so data left over from the previous
            // song could show up as changed bytes.
            ASSERT_TRUE(m_song.ReadFromFolder(info));
            // Only the song of this name is expected to be protected, and the writes below must
            // succeed for it too.
            EXPECT_EQ(m_song.info.protect, info.name == "<cloneP>");
            // Each write rewrites the whole file, so a few patterns cover it.
            for (const int i : {0, 1, 99})
                ASSERT_TRUE(m_song.WritePattern(i, CPattern(m_song.patterns[static_cast<std::size_t>(i)])));
            // Normalising re-derives the measure counts, which are not stored.
            for (int i = 0; i < 5; ++i) {
                if (!m_song.arranges[static_cast<std::size_t>(i)].steps.empty()) {
                    ASSERT_TRUE(m_song.WriteArrange(i, CArrange(m_song.arranges[static_cast<std::size_t>(i)])));
                }
            }
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(m_song.WriteDrumKit(i, CDrumKit(m_song.drumKits[static_cast<std::size_t>(i)])));
            // Comparing inside EXPECT_TRUE keeps a failure from dumping the binary contents; only
            // the file name is printed.
            for (const auto& [file, bytes] : before)
                EXPECT_TRUE(Platform::ReadWholeFile(info.folder + file) == bytes) << file << " changed";
        }
    }

    Platform::CTempFolder m_user{ZTE_BINARY_DIR, "medium-user"};
    // Keep this order: m_song is built with a pointer to m_preset, and m_ref with pointers to
    // both. Destruction runs in reverse, so the holders go first.
    CPreset m_preset;
    CSong m_song{&m_preset};
    CTestCollectionRef m_ref{&m_preset, &m_song};
};

TEST_F(DeviceMediumTest, PythonStructAgreesOnEveryField)
{
    const Platform::CTempFolder root(ZTE_BINARY_DIR, "devicegen");
    ASSERT_TRUE(DeviceGen::GenerateDevice(root.Path()));
    // The trailing slash is required, since DescribeDevice appends file names directly to this
    // path.
    const std::string device = root.Path() + "/QUORIX/ZT0/";
    std::string theirs;
    ASSERT_EQ(RunProgram({"/usr/bin/python3", std::string(ZTE_SOURCE_DIR) + "/tools/devicegen/check_medium.py", device}, &theirs), 0);
    const std::string ours = DescribeDevice(device);
    // A lower bound on the size, so that two nearly empty descriptions cannot pass as agreement.
    EXPECT_GT(ours.size(), 100000u);
    // Compared line by line, so that a failure names the first field that differs.
    std::istringstream a(ours);
    std::istringstream b(theirs);
    std::string ourLine;
    std::string theirLine;
    int line = 0;
    while (std::getline(a, ourLine)) {
        ++line;
        ASSERT_TRUE(std::getline(b, theirLine)) << "python stopped before line " << line;
        ASSERT_EQ(ourLine, theirLine) << "line " << line;
    }
    // The loop ends with our last line, so a line still left here is something only the script
    // found.
    EXPECT_FALSE(std::getline(b, theirLine)) << "python has more lines";
}

TEST_F(DeviceMediumTest, EverySongRewritesToTheSameBytes)
{
    const Platform::CTempFolder root(ZTE_BINARY_DIR, "devicegen");
    ASSERT_TRUE(DeviceGen::GenerateDevice(root.Path()));
    // A fatal assertion in the helper returns only from the helper; the rest of this test still
    // runs.
    RoundTripEverySong(root.Path() + "/QUORIX/ZT0/");
    // The song of 200 tones reads them all.
    CSong::CInfo info;
    info.SetFolder(root.Path() + "/QUORIX/ZT0/SONG0200.ZT0");
    ASSERT_TRUE(m_song.ReadFromFolder(info));
    // Each slot must carry its own id, which exposes a tone that was missed or put into another
    // slot.
    for (int slot = 0; slot < ToneSlotCount; ++slot)
        ASSERT_EQ(m_song.tones[static_cast<std::size_t>(slot)].Id, ToneIdOfSlot(slot));
}

// A FAT image built by mkfs.fat and mcopy, loop-mounted as the device would be.
class FatMediumTest : public DeviceMediumTest {
protected:
    // The image is filled with mcopy before mounting, so only the mount itself needs privileges.
    // If it is refused the test is skipped, and m_mounted stays false so that TearDown, which
    // still runs, has nothing to unmount. The option shortname=mixed shows short names as stored
    // instead of in lower case.
    void SetUp() override
    {
        const Platform::CTempFolder content(ZTE_BINARY_DIR, "fat-content");
        ASSERT_TRUE(DeviceGen::GenerateDevice(content.Path()));
        const std::string image = m_work / "medium.img";
        ASSERT_EQ(RunProgram({"mkfs.fat", "-C", "-n", "ZT315", image, "16384"}), 0);
        ASSERT_EQ(RunProgram({"mcopy", "-s", "-i", image, content / "QUORIX", "::/"}), 0);
        fs::create_directory(m_mount);
        if (RunProgram({"mount", "-o", "loop,shortname=mixed", image, m_mount}) != 0)
            GTEST_SKIP() << "loop-mounting the FAT image was refused";
        m_mounted = true;
    }
    void TearDown() override
    {
        // The lazy unmount detaches the folder at once even if something is still open on it,
        // before m_work is destroyed.
        if (m_mounted)
            ::umount2(m_mount.c_str(), MNT_DETACH);
    }

    Platform::CTempFolder m_work{ZTE_BINARY_DIR, "fat"};
    // Initialised from m_work, so it has to be declared after it.
    std::string m_mount = m_work / "mnt";
    bool m_mounted = false;
};

TEST_F(FatMediumTest, RoundTripOnFat)
{
    RoundTripEverySong(m_mount + "/QUORIX/ZT0/");
}

TEST_F(FatMediumTest, ListsUpperCaseNamesAndReplacesAReadOnlyFile)
{
    const std::string device = m_mount + "/QUORIX/ZT0/";
    std::vector<std::string> folders;
    std::vector<std::string> files;
    ASSERT_TRUE(GT::ListFolder(device, folders, files));
    ASSERT_FALSE(folders.empty());
    for (const std::string& folder : folders)
        EXPECT_TRUE(folder.substr(folder.rfind('/') + 1).starts_with("SONG")) << folder;
    // FAT opens any case, but the list keeps only the names it shows.
    EXPECT_TRUE(fs::exists(device + "song0001.zt0/songinf2.zt0"));

    const std::string kitFile = device + "SONG0001.ZT0/DRUMKIT.ZT0";
    ASSERT_EQ(::chmod(kitFile.c_str(), 0444), 0);
    struct stat info{};
    ASSERT_EQ(::stat(kitFile.c_str(), &info), 0);
    // Confirms that the chmod took effect on this volume; without it the write below would prove
    // nothing about read-only files.
    ASSERT_FALSE(info.st_mode & S_IWUSR) << "FAT keeps the read-only attribute";
    CSongInfos songs;
    std::string current;
    ASSERT_TRUE(BuildSongList(device, songs, current));
    CSong::CInfo first;
    first.SetFolder(device + "SONG0001.ZT0");
    ASSERT_TRUE(m_song.ReadFromFolder(first));
    CDrumKit kit = m_song.drumKits[0];
    kit.notes[3].pan = 99;
    // The write must succeed although the target is read-only.
    ASSERT_TRUE(m_song.WriteDrumKit(0, kit));
    CDrumKits back;
    // Read through a new stream into a new container, so the check sees the file and not the copy
    // held in m_song.
    std::ifstream stream(kitFile, std::ios::binary);
    ASSERT_TRUE(ReadDrumKitFile(stream, back));
    EXPECT_EQ(back[0].notes[3].pan, 99);
    // No entry starting with a dot may remain in the song folder, such as a temporary file left
    // behind by the write.
    for (const auto& entry : fs::directory_iterator(device + "SONG0001.ZT0"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

} // namespace
