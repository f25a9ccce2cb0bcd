/*
 * Checks that changes in the mount table become notices, with kind 0 for a volume that arrives and
 * 1 for one that goes. One test rewrites a file and calls Check by hand; the other mounts a real
 * tmpfs and waits. Start comes first in both, because it takes the reading that later ones are
 * compared with.
 */
#include "platform/MountWatcher.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/PumpUntil.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Notices = std::vector<std::pair<int, std::string>>;

TEST(MountWatcher, ReportsTheDifferencesBetweenTwoReadings) {
    const Platform::CTempFolder folder(ZTE_BINARY_DIR, "watch");
    const std::string root = "28 1 254:1 / / rw - ext4 /dev/vda1 rw\n";
    const std::string stick = "40 28 8:17 / /media/u/ZT\\040STICK rw - vfat /dev/sdb1 rw\n";
    const std::string other = "41 28 8:33 / /media/u/ZT\\040STICK rw - vfat /dev/sdc1 rw\n";
    const std::string proc = "22 28 0:21 / /proc rw - proc proc rw\n";
    const std::string card = "42 28 8:49 / /media/u/CARD rw - vfat /dev/sdd1 rw\n";
    const std::string path = folder.Write("mountinfo", root);
    Notices notices;
    Platform::CMountWatcher watcher([&](int kind, const std::string& drive) { notices.emplace_back(kind, drive); },
                                    path);
    ASSERT_TRUE(watcher.Start());
    // Each table is compared with the one before it, so the order of the steps matters. Removals
    // are reported before arrivals. When 8:33 replaces 8:17 at one mount point both notices come,
    // so the path alone does not identify a volume. The garbage line is skipped, which leaves an
    // empty table and takes "/" away.
    const struct {
        std::string table;
        Notices expected;
    } steps[] = {
        {root + stick, {{0, "/media/u/ZT STICK"}}},
        {root + stick + proc, {}},  // kernel file systems are no volumes
        {root + stick, {}},
        {root + other, {{1, "/media/u/ZT STICK"}, {0, "/media/u/ZT STICK"}}},  // another stick at the same place
        {root, {{1, "/media/u/ZT STICK"}}},
        {root + stick + card, {{0, "/media/u/ZT STICK"}, {0, "/media/u/CARD"}}},
        {root, {{1, "/media/u/ZT STICK"}, {1, "/media/u/CARD"}}},  // each of the volumes gone at once
        {"garbage\n", {{1, "/"}}},
    };
    for (const auto& step : steps) {
        folder.Write("mountinfo", step.table);
        notices.clear();
        watcher.Check();
        EXPECT_EQ(notices, step.expected) << step.table;
    }
    EXPECT_FALSE(Platform::CMountWatcher(nullptr, folder / "missing").Start());
}

// Mounts a tmpfs and waits for the watcher of the real mount table to name it.
class RealMounts : public ::testing::Test {
protected:
    bool Saw(int kind) const {
        return std::find(m_notices.begin(), m_notices.end(), std::make_pair(kind, m_point)) != m_notices.end();
    }

    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "realmount"};
    // The mount table shows paths with symlinks resolved, so the expected name has to be canonical
    // too. It is built from m_folder, which must stay declared above it.
    std::string m_point = std::filesystem::canonical(m_folder.Path()).string() + "/volume";
    Notices m_notices;
    // Declared last so that it is destroyed first, while the m_notices its callback writes to
    // still exists.
    Platform::CMountWatcher m_watcher{[this](int kind, const std::string& drive) { m_notices.emplace_back(kind, drive); }};
};

TEST_F(RealMounts, ATmpfsMountedAndUnmountedIsReportedAsArrivalAndRemoval) {
    ASSERT_TRUE(m_watcher.Start());
    // Mounted only after Start; otherwise the volume would be part of the first reading and never
    // count as an arrival.
    Platform::CTmpfsMount mount(m_point, "size=1m");
    if (!mount.Mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or a mount namespace)";
    }
    // Other processes may mount things meanwhile: wait until ours shows up.
    EXPECT_TRUE(Platform::Eventually([&] {
        m_watcher.WaitForChange(500);
        return Saw(0);
    }));
    EXPECT_FALSE(Saw(1));

    // The removal comes through the Qt event loop.
    ASSERT_TRUE(mount.Unmount());
    EXPECT_TRUE(Platform::PumpUntil([&] { return Saw(1); }));
}

}  // namespace
