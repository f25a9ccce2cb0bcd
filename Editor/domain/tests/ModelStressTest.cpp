// The editing thread and the audio thread meet through the model's previews:
// one thread pulls the player's source like the stream callback while this
// one adds notes, selects kits and reads songs. Built on its own under
// ThreadSanitizer with a longer run.
#include "Editor/domain/tests/ModelFixture.h"
#include "audio/Player.h"
#include "audio/tests/PlayerFixture.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/TempFolder.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <atomic>
#include <chrono>
#include <thread>

#ifndef ZTE_STRESS_SECONDS
#define ZTE_STRESS_SECONDS 1
#endif

namespace {

class ModelStress : public CModelFixture {
protected:
    ModelStress()
    {
        CAudioAccess::GetInstance().Install(&player, &player.GetGenerator(), &playerPreview, &playerPatterns,
                                            &playerArranges);
    }

    std::shared_ptr<PlayerTest::CFakeFacade> facade = std::make_shared<PlayerTest::CFakeFacade>();
    CPlayerWin player{facade};
    CPreview playerPreview{&player};
    CPatternPreviewer playerPatterns{playerPreview};
    CArrangePreviewer playerArranges{playerPreview};
};

TEST_F(ModelStress, EditingWhileAPreviewPlays)
{
    const Platform::CTempFolder root(ZTE_BINARY_DIR, "model-stress");
    ASSERT_TRUE(DeviceGen::GenerateDevice(root.Path(), kWaveDataFile));
    std::string current;
    ASSERT_TRUE(model.ReloadSongList(root.Path() + "/QUORIX/ZT0/", current));
    const int songs = static_cast<int>(model.GetSongInfos().size());
    ASSERT_TRUE(model.ReadSong(0, true, false, false));
    ASSERT_TRUE(player.PlayGenerator(nullptr));

    PlayerTest::CFakeOutDevice& device = *facade->last;
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> sounding{0};
    std::thread audio([&] {
        while (!done.load())
            sounding += device.Pull(256);
    });

    // On a loaded machine the audio thread may not have run at all by the end: the
    // editing goes on until it has sounded, up to the shared test ceiling.
    const auto start = std::chrono::steady_clock::now();
    const auto keepEditing = [&, end = start + std::chrono::seconds(ZTE_STRESS_SECONDS),
                               giveUp = start + Platform::kTestCeiling] {
        const auto now = std::chrono::steady_clock::now();
        return (now < end || sounding.load() == 0) && now < giveUp;
    };
    for (int i = 0; keepEditing(); ++i) {
        switch (i % 8) {
        case 0: playerPatterns.Start(900 + i % 1500); break;
        case 1:
        case 2: {
            CModel::CPatternModifier scope(model);
            int code = 1;
            scope.Edit()->AddNote({static_cast<std::uint32_t>(i * 7 % 384), 24, static_cast<std::uint8_t>(36 + i % 12),
                                   100},
                                  code);
            break;
        }
        case 3: model.SelectDrumKit(i % 16 < 8 ? 0 : 1, i % 5, false, false, true); break;
        case 4: playerArranges.Start(1200); break;
        case 5: model.SelectArrange(i % 16 < 8 ? 0 : 1, i % 5, false, false, true); break;
        case 6:
            if (i % 24 == 6) {
                CModel::CDisableConfirmScope noQuestions(model.NoAskFlag(), true, model.StoredAnswerSlot(), 2);
                model.ReadSong(i / 24 % songs, true, false, i % 48 == 6);
            }
            break;
        default:
            model.SelectPattern(i % 16 < 8 ? 0 : 1, i % 100, false, false);
            playerPreview.ReleaseRetired();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    done = true;
    audio.join();
    playerPatterns.Stop();
    playerArranges.Stop();
    EXPECT_GT(sounding.load(), 0);
}

}  // namespace
