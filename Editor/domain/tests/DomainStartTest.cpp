// The domain's start-up, connection, disconnection and device removal.
#include "Editor/domain/tests/DomainFixture.h"

#include "Editor/domain/medium/InfoFiles.h"
#include "audio/BufferedWaveSamples.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

namespace {

using Platform::EMessageAnswer;
using CHeard = CRecordingModelListener::CHeard;

// Adds a recorder of model events to the domain fixture. The fixture does not attach the listener,
// so a test that checks events calls model.AddListener itself, before Start, to hear the
// connection as well. Tests that leave it detached see an empty list.
class DomainStartTest : public CDomainFixture {
protected:
    // Reduces the recorded events to their codes, in the order they arrived, so a test can count
    // one code or look at the last.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const CHeard& h : heard)
            codes.push_back(h.code);
        return codes;
    }
    // Declared before the listener, which is constructed with it: members are built in declaration
    // order and destroyed in reverse, so the list outlives its writer.
    std::vector<CHeard> heard;
    CRecordingModelListener listener{"editor", heard};
};

// Without the wave data file only the preset sounds are missing: the start says
// which file, and connects, registers and plays on as any other start.
TEST_F(DomainStartTest, WithoutTheWaveFileTheStartSaysWhichFileAndRunsOnSilent)
{
    // This folder is never created, so the wave data file cannot be opened there.
    PimGetFramework().SetScriptFolder(mounts.Path() + "/nowhere/");
    const std::string root = AddDevice("USB");
    UsePlayer(0);
    // False reports the missing waves and not a failed start: the domain counts as started and is
    // connected, as the checks below show.
    EXPECT_FALSE(domain.Start());
    // Only the tail is compared, so whatever precedes the message in the error text does not
    // matter.
    EXPECT_THAT(errorOut->GetText(),
                testing::EndsWith("Unable to load synthesis waves. : " + mounts.Path() + "/nowhere/zt315wavE.dat\n"));
    EXPECT_TRUE(domain.IsStarted());
    EXPECT_EQ(domain.GetDevicePath(), root);
    EXPECT_TRUE(model.HasSong());
    for (const char* name :
         {"ReadSong", "WriteDrumKit", "ToneCopy", "WritePattern", "ExportPattern", "WriteArrange", "ExportArrange"})
        EXPECT_NE(functors.Find(name), nullptr) << name;
    EXPECT_EQ(player->starts, 1);
    EXPECT_EQ(CToneFile::GetTemporaryFolder(), userData.Path() + "/");
    EXPECT_EQ(domain.GetPreferencePath(), userData.Path() + "/Pref.$$$");
    ASSERT_FALSE(model.GetPreset().drumKits.empty());
    EXPECT_EQ(model.GetPreset().drumKits[0].name, "STD 1");
    EXPECT_NE(model.GetPreset().drumKits[0].FindNote(36), nullptr);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(DomainStartTest, AStartWithOneDeviceReadsItsCurrentSongAndRegistersTheFunctors)
{
    const std::string root = AddDevice("ZT315");
    // A volume without the device folder is no candidate, so one device remains and the start
    // connects to it without a choice.
    AddPlainVolume("DATA");
    UsePlayer(0);
    CSongInfos infos;
    std::string current;
    // The expected current song is worked out from the device's own folder before the start, to be
    // compared with the song the domain reads.
    ASSERT_TRUE(BuildSongList(root + "/QUORIX/ZT0/", infos, current));

    model.AddListener(&listener);
    ASSERT_TRUE(domain.Start());
    EXPECT_TRUE(domain.IsStarted());
    EXPECT_EQ(domain.GetDevicePath(), root);
    EXPECT_EQ(domain.GetTitle(), "ZT-315MX Rhythm Editor - " + root + "/QUORIX/ZT0/");
    EXPECT_EQ(model.GetSong().info.folder, current);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(player->starts, 1);
    EXPECT_EQ(CToneFile::GetTemporaryFolder(), userData.Path() + "/");
    // Guards front() and back(), which are undefined on an empty vector. The connection event
    // comes first and the start event last, so listeners hear of the start once the device is
    // dealt with.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().code, CModelEvent::kConnection);
    EXPECT_EQ(heard.back().code, CModelEvent::kStart);
    for (const char* name :
         {"ReadSong", "WriteDrumKit", "ToneCopy", "WritePattern", "ExportPattern", "WriteArrange", "ExportArrange"})
        EXPECT_NE(functors.Find(name), nullptr) << name;
    EXPECT_EQ(domain.GetPreferencePath(), userData.Path() + "/Pref.$$$");
}

TEST_F(DomainStartTest, StartUpWithoutADeviceSaysSoAndKeepsThePresetItems)
{
    AddPlainVolume("DATA");
    AddDevice("NET", 0);  // no block device behind it: never asked
    UsePlayer(0);
    model.AddListener(&listener);
    ASSERT_TRUE(domain.Start());
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_EQ(domain.GetTitle(), "ZT-315MX Rhythm Editor");
    // Shown() flushes the queued message before it collects the texts. Comparing the whole list
    // also proves that nothing else was said.
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(29)});
    EXPECT_FALSE(model.HasSong());
    EXPECT_EQ(Number(&CBufferAccessor::GetPatternCurrentBank), 0);
    EXPECT_EQ(Codes().back(), CModelEvent::kStart);
}

TEST_F(DomainStartTest, TwoDevicesAtStartUpAskForConnectWhichOffersBoth)
{
    const std::string first = AddDevice("ZT_A");
    const std::string second = AddDevice("ZT_B");
    UsePlayer(0);
    // Two candidates are no failure: the start succeeds unconnected and leaves the choice to the
    // Connect action.
    ASSERT_TRUE(domain.Start());
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(30)});

    // With -1 the menu reports no choice: both devices are offered, nothing is connected and
    // message 28 follows. Only the last text is compared because the box still holds message 30
    // from the start.
    popup->choice = -1;
    domain.DoNamedAction("Connect");
    EXPECT_EQ(popup->offered, (std::vector<std::string>{"ZT_A", "ZT_B"}));
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_EQ(Shown().back(), Message(28));

    // The choice is an index into the offered items: 1 in {"ZT_A", "ZT_B"} is ZT_B, whose root is
    // the second device.
    popup->choice = 1;
    domain.DoNamedAction("Connect");
    EXPECT_EQ(domain.GetDevicePath(), second);
    EXPECT_TRUE(model.HasSong());
}

TEST_F(DomainStartTest, AudioThatCannotStartIsReportedOnce)
{
    AddDevice("ZT315");
    struct Case {
        const char* what;
        bool player;
        int code;
        bool reported;
    };
    // Message 36 depends on the code the stream start gives, not on failure alone. Code 3 makes
    // PlayGenerator return false and is reported once; code 1 also returns false, yet this message
    // stays away. Having no player at all is reported too.
    for (const Case& c : {Case{"plays", true, 0, false}, Case{"format refused", true, 3, true},
                          Case{"other failure", true, 1, false}, Case{"no player", false, 0, true}}) {
        SCOPED_TRACE(c.what);
        box.shown.clear();
        CPimFunctorManager freshFunctors;
        // Each case starts a domain of its own, and the fixture's domain stays unstarted. The
        // functor manager is declared first so that it outlives the domain holding its address.
        CDomain fresh(model, &freshFunctors);
        if (c.player)
            UsePlayer(c.code);
        else
            CAudioAccess::GetInstance().Install(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(fresh.Start());
        const std::vector<std::string> shown = Shown();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), Message(36)), c.reported ? 1 : 0);
        if (!c.player) {
            // Previews have nothing to play through and stay silent.
            fresh.StartPatternPreview(false);
            EXPECT_FALSE(patternPreviewer.IsRunning());
        }
        // The cases share the model and the installed audio, and the next UsePlayer destroys this
        // case's player, so the domain must be shut down before the loop goes on.
        fresh.Shutdown();
    }
}

TEST_F(DomainStartTest, ADeviceWithoutSongFoldersIsDisconnectedAtOnce)
{
    const std::string root = mounts.Path() + "/EMPTY";
    // The device folder exists but holds no song, so the volume passes as a device and fails only
    // once the songs are looked for.
    std::filesystem::create_directories(root + "/QUORIX/ZT0");
    volumes.volumes.push_back({root, "EMPTY", 8, 1, "vfat", true});
    UsePlayer(0);
    model.AddListener(&listener);
    ASSERT_TRUE(domain.Start());
    EXPECT_FALSE(domain.IsConnected());
    // Connected, then disconnected again: two connection events, no eject.
    const std::vector<int> codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CModelEvent::kConnection), 2);
    EXPECT_TRUE(volumes.ejected.empty());
    EXPECT_TRUE(Shown().empty()) << "a start says nothing of a device without songs";

    // The same empty device, now connected by an explicit call instead of the start, does bring up
    // message 28.
    domain.Connect(false);
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(28)});
}

// A current song that cannot be read: the read says so (22) and the domain lets
// the device go. A connection the user asked for then also says that nothing is
// connected (28), after the 22, not in its place; at start-up the 22 is enough.
TEST_F(DomainStartTest, ACurrentSongThatCannotBeReadIsReportedThenNotConnectedWhenAskedFor)
{
    const std::string root = AddDevice("ZT315");
    CSongInfos infos;
    std::string current;
    ASSERT_TRUE(BuildSongList(root + "/QUORIX/ZT0/", infos, current));
    // Without its pattern file the song is still listed as current but can no longer be read. The
    // assertion also proves the file was there, since remove returns false for a missing one.
    ASSERT_TRUE(std::filesystem::remove(current + "PATTERN.ZT0"));
    UsePlayer(0);
    ASSERT_TRUE(domain.Start());
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_EQ(Shown(), std::vector<std::string>{Message(22)});

    // Drops the start's message 22, so the comparison below sees only what the requested
    // connection says.
    box.shown.clear();
    domain.DoNamedAction("Connect");
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_TRUE(volumes.ejected.empty());
    EXPECT_EQ(Shown(), (std::vector<std::string>{Message(22), Message(28)}));
}

TEST_F(DomainStartTest, RemovingTheDeviceDisconnectsWithoutAskingAndEjectsIt)
{
    const std::string root = AddDevice("ZT315");
    const std::string other = AddPlainVolume("DATA");
    UsePlayer(0);
    ASSERT_TRUE(domain.Start());
    ASSERT_TRUE(domain.IsConnected());
    {
        // The edit gives the song a change that a disconnect through the Connect action would ask
        // about; removal must not ask. The block ends the modifier before the domain goes on.
        CModel::CPatternModifier scope(model);
        scope.Edit()->length = 2;
    }
    const std::size_t asked = box.shown.size();

    EXPECT_FALSE(domain.OnDeviceRemoved(other));
    // The path has to match the device path exactly: the same root with a trailing slash is not
    // taken for the connected device.
    EXPECT_FALSE(domain.OnDeviceRemoved(root + "/"));
    EXPECT_TRUE(domain.IsConnected());

    EXPECT_TRUE(domain.OnDeviceRemoved(root));
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_FALSE(model.HasSong());
    EXPECT_EQ(box.shown.size(), asked);
    EXPECT_EQ(volumes.ejected, std::vector<std::string>{root});
}

TEST_F(DomainStartTest, CancelToTheDisconnectQuestionKeepsTheSong)
{
    AddDevice("ZT315");
    UsePlayer(0);
    ASSERT_TRUE(domain.Start());
    const std::string folder = model.GetSong().info.folder;

    box.answers = {EMessageAnswer::Cancel};
    // While a device is connected, the Connect action asks to disconnect. An unedited song brings
    // question 10, an edited one question 11, and Cancel keeps the connection either way.
    domain.DoNamedAction("Connect");
    EXPECT_EQ(box.shown.back().text, Message(10));
    EXPECT_TRUE(domain.IsConnected());

    {
        CModel::CPatternModifier scope(model);
        scope.Edit()->length = 2;
    }
    box.answers = {EMessageAnswer::Cancel};
    domain.DoNamedAction("Connect");
    EXPECT_EQ(box.shown.back().text, Message(11));
    EXPECT_TRUE(domain.IsConnected());
    EXPECT_EQ(model.GetSong().info.folder, folder);

    box.answers = {EMessageAnswer::Ok};
    domain.DoNamedAction("Connect");
    EXPECT_FALSE(domain.IsConnected());
    // One ejection in total: the two cancelled attempts ejected nothing.
    EXPECT_EQ(volumes.ejected.size(), 1u);
}

TEST_F(DomainStartTest, EditsWithoutASongAreWarnedOfOncePerDisconnect)
{
    AddDevice("ZT315");
    UsePlayer(0);
    ASSERT_TRUE(domain.Start());
    box.answers = {EMessageAnswer::Ok};
    domain.DoNamedAction("Connect");
    ASSERT_FALSE(domain.IsConnected());
    // Counts over everything shown since the test began, as the box is not cleared here. The
    // expected totals therefore add up: 0 after the disconnect, 1 after the first edit, 2 after
    // the second round.
    const auto warnings = [&] {
        return std::count_if(box.shown.begin(), box.shown.end(),
                             [&](const auto& s) { return s.text == Message(17); });
    };
    EXPECT_EQ(warnings(), 0);

    {
        CModel::CPatternModifier scope(model);
        scope.Edit()->length = 3;
    }
    domain.WarnEditsWithoutSong();
    // The second call finds the warning already given and adds nothing, so the count stays at 1.
    domain.WarnEditsWithoutSong();
    EXPECT_EQ(warnings(), 1);

    // A connect and another disconnect arm it again.
    domain.Connect(false);
    ASSERT_TRUE(domain.IsConnected());
    box.answers = {EMessageAnswer::Ok};
    domain.Disconnect(true, false);
    {
        CModel::CPatternModifier scope(model);
        scope.Edit()->length = 4;
    }
    domain.WarnEditsWithoutSong();
    EXPECT_EQ(warnings(), 2);
}

TEST_F(DomainStartTest, TheEnvironmentsFolderCountsAsOneMoreDevice)
{
    const std::string root = mounts.Path() + "/tryout";
    // The device is generated in a plain folder that is not added to the fake volumes, so only the
    // environment variable leads to it.
    ASSERT_TRUE(DeviceGen::GenerateDevice(root, kWaveDataFile));
    // Set with a trailing slash, while the path is expected without one. The candidate's name is
    // the last folder of the path, "tryout".
    environment.Set(DeviceFolderVariable, root + "/");
    UsePlayer(0);
    ASSERT_TRUE(domain.Start());
    EXPECT_EQ(domain.GetDevicePath(), root);
    EXPECT_TRUE(model.HasSong());

    std::vector<CDeviceCandidate> candidates;
    EXPECT_EQ(LocateDevice(candidates), root);
    EXPECT_EQ(candidates, (std::vector<CDeviceCandidate>{{root, "tryout"}}));

    // Disconnecting a folder never asks the disk manager to eject anything.
    box.answers = {EMessageAnswer::Ok};
    domain.DoNamedAction("Connect");
    EXPECT_FALSE(domain.IsConnected());
    EXPECT_TRUE(volumes.ejected.empty());
}

TEST_F(DomainStartTest, TheLocatorPassesOverTheRootAndMountsWithoutABlockDevice)
{
    const std::string usb = AddDevice("USB");
    // The root has major number 8, as the USB volume does, so it is not the number that leaves it
    // out.
    volumes.volumes.push_back({"/", "/", 8, 1, "ext4", false});
    AddDevice("FUSE", 0);
    std::vector<CDeviceCandidate> candidates;
    EXPECT_EQ(LocateDevice(candidates), usb);
    EXPECT_EQ(candidates, (std::vector<CDeviceCandidate>{{usb, "USB"}}));

    const std::string second = AddDevice("LOOP", 7);
    // A path is returned only for a single candidate. With two it is empty, and the list holds
    // both in the order of the volumes.
    EXPECT_EQ(LocateDevice(candidates), "");
    EXPECT_EQ(candidates, (std::vector<CDeviceCandidate>{{usb, "USB"}, {second, "LOOP"}}));

    // The list still holds two candidates from the call before, so a failed listing has to empty
    // it and not leave stale devices behind.
    volumes.listFails = true;
    EXPECT_EQ(LocateDevice(candidates), "");
    EXPECT_TRUE(candidates.empty());
}

TEST_F(DomainStartTest, ShutdownStopsThePlayerAndWritesThePreferences)
{
    AddDevice("ZT315");
    UsePlayer(0);
    ASSERT_TRUE(domain.Start());
    domain.Shutdown();
    EXPECT_FALSE(domain.IsStarted());
    EXPECT_EQ(player->stops, 1);
    EXPECT_TRUE(std::filesystem::exists(userData.Path() + "/Pref.$$$"));
    // The sample store is one instance for the whole process, so shutdown has to empty it or its
    // waves would outlast the domain.
    EXPECT_EQ(CBufferedWaveSamples::GetInstance().GetCount(), 0u);
}

}  // namespace
