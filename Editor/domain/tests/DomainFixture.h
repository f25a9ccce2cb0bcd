#pragma once

#include "Editor/domain/control/Domain.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/tests/ModelFixture.h"
#include "audio/tests/PlayerFixture.h"
#include "framework/core/PimFunctor.h"
#include "framework/core/PimPopupMenu.h"
#include "platform/fakes/TempFolder.h"

#include <cstdlib>
#include <optional>

// A popup menu that answers with a scripted leaf and keeps the items it offered.
class CScriptedPopupMenu : public CPimPopupMenu {
public:
    std::int32_t Track(const CPimPopupMenuItems& items, CPimPopupMenuPath&, const std::optional<CPimPoint>&,
                       bool) override
    {
        offered.clear();
        for (const auto& item : items)
            offered.push_back(item->GetText());
        return choice;
    }
    std::int32_t choice = -1;
    std::vector<std::string> offered;
};

// A player whose stream start reports a code the test chooses; the stream
// then runs when the code is 0, until stopped.
class CScriptedPlayer : public CPlayer {
public:
    explicit CScriptedPlayer(std::shared_ptr<SL::IAudioDeviceFacade> facade) : CPlayer(std::move(facade)) {}
    bool PlayGenerator(int* code) override
    {
        ++starts;
        if (code)
            *code = startCode;
        running = startCode == 0;
        return running;
    }
    bool Stop() override
    {
        ++stops;
        running = false;
        return true;
    }
    bool IsPlaying() override { return running; }
    int startCode = 0;
    int starts = 0;
    int stops = 0;
    bool running = false;
};

// A domain over the fixture's model, with devicegen devices on fake volumes, a
// user-data folder of its own and the wave data file in the script folder.
class CDomainFixture : public CModelFixture {
protected:
    CDomainFixture()
    {
        PimGetFramework().SetScriptFolder(std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/");
        PimGetFramework().SetUserDataFolder(userData.Path() + "/");
        PimGetFramework().SetErrorTextOut(errorOut = new CPimTextOutStringStream);
        PimGetFramework().SetPopupMenu(popup = new CScriptedPopupMenu);
        environment.Unset(DeviceFolderVariable);
        ResetChoices();
    }
    ~CDomainFixture() override
    {
        SetAppMessagePreviewStop(nullptr);
        CToneFile::SetTemporaryFolder("");
        PimGetFramework().SetPopupMenu(nullptr);
        PimGetFramework().SetErrorTextOut(nullptr);
        ResetChoices();
    }

    static void ResetChoices()
    {
        ChosenSongIndex = ChosenWritePatternIndex = ChosenWriteArrangeIndex = ChosenWriteDrumKitIndex = -1;
        ToneCopySourceKit = nullptr;
        PatternStopByButton = ArrangeStopByButton = false;
    }

    // A devicegen device below a new mount point, listed as a USB volume.
    std::string AddDevice(const std::string& name, std::uint32_t major = 8)
    {
        return AddTestDevice(volumes, mounts.Path(), name, major);
    }
    // A volume without the device folder.
    std::string AddPlainVolume(const std::string& name)
    {
        const std::string root = mounts.Path() + "/" + name;
        std::filesystem::create_directories(root);
        volumes.volumes.push_back({root, name, 8, 2, "ext4", false});
        return root;
    }

    // The domain started with a device "ZT315" and a player that starts, connected to the
    // device; its root.
    std::string StartConnected()
    {
        const std::string device = AddDevice("ZT315");
        UsePlayer(0);
        EXPECT_TRUE(domain.Start());
        EXPECT_TRUE(domain.IsConnected());
        return device;
    }

    void UsePlayer(int startCode)
    {
        player.emplace(facade);
        player->startCode = startCode;
        CAudioAccess::GetInstance().Install(&*player, &player->GetGenerator(), &preview, &patternPreviewer,
                                            &arrangePreviewer);
    }

    // Every message shown so far, flushing the queued one.
    std::vector<std::string> Shown()
    {
        PimFlushMessages();
        std::vector<std::string> texts;
        for (const auto& shown : box.shown)
            texts.push_back(shown.text);
        return texts;
    }

    Platform::CTempFolder userData{ZTE_BINARY_DIR, "domain-user"};
    Platform::CTempFolder mounts{ZTE_BINARY_DIR, "domain-mounts"};
    Platform::CFakeVolumes volumes;
    Platform::CVolumesScope volumesScope{volumes};
    CPimTextOutStringStream* errorOut = nullptr;
    CScriptedPopupMenu* popup = nullptr;
    std::shared_ptr<PlayerTest::CFakeFacade> facade = std::make_shared<PlayerTest::CFakeFacade>();
    std::optional<CScriptedPlayer> player;
    CPimFunctorManager functors;
    CDomain domain{model, &functors};
};
