// The user-interface side and the audio thread meet in the scheduler: one
// thread pulls the player's source like the stream callback while this one
// starts and stops previews, changes tempo, hands over new snapshots and
// replaces the sound the notes play. Built on its own under ThreadSanitizer.
#include "audio/Previewers.h"
#include "audio/tests/PlayerFixture.h"
#include "audio/tests/PreviewFixture.h"
#include "platform/fakes/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#ifndef ZTE_STRESS_SECONDS
#define ZTE_STRESS_SECONDS 1
#endif

namespace {

using namespace PlayerTest;

TEST(PreviewStress, EditingMeetsTheAudioThread)
{
    auto facade = std::make_shared<CFakeFacade>();
    CPlayerWin player(facade);
    auto click = std::make_unique<CCachedSound>("preview-click", 2000);
    {
        CPreview preview(&player);
        CPreview::SetNoteRoutine(&PlayClick);
        preview.SetDrumKit(PreviewTest::MakeKit());
        CPatternPreviewer pattern(preview);
        CArrangePreviewer arrange(preview);
        PreviewTest::CPatterns patterns{PreviewTest::MakePattern(1, {0, 10, 50, 300}, 36), PreviewTest::MakePattern(2, {5, 38})};
        PreviewTest::CArrange steps;
        steps.steps = {{0, 2500, 0, 0, 1}, {1, 2400, 0, 1, 2}, {3, 2500, 0, 0, 1}};
        pattern.SetPattern(PreviewTest::MakePatternSnapshot(patterns[0]));
        arrange.SetArrange(PreviewTest::MakeArrangeSnapshot(steps, &patterns, nullptr));
        ASSERT_TRUE(player.PlayGenerator(nullptr));

        CFakeOutDevice& device = *facade->last;
        std::atomic<bool> done{false};
        std::atomic<std::int64_t> sounding{0};
        std::thread audio([&] {
            while (!done.load())
                sounding += device.Pull(512);
        });

        // On a loaded machine the audio thread may not have run at all by the end: the
        // editing goes on until it has sounded, up to the shared test ceiling.
        const auto start = std::chrono::steady_clock::now();
        const auto keepEditing = [&, end = start + std::chrono::seconds(ZTE_STRESS_SECONDS),
                                   giveUp = start + Platform::kTestCeiling] {
            const auto now = std::chrono::steady_clock::now();
            return (now < end || sounding.load() == 0) && now < giveUp;
        };
        std::array<std::int32_t, 3> values{};
        for (int i = 0; keepEditing(); ++i) {
            switch (i % 8) {
            case 0: pattern.Start(600 + i % 1900); break;
            case 1: pattern.SetTempo(2500 - i % 1900); break;
            case 2: preview.SetDrumKit(PreviewTest::MakeKit()); break;
            case 3: pattern.SetPattern(PreviewTest::MakePatternSnapshot(patterns[static_cast<std::size_t>(i / 8 % 2)])); break;
            case 4: arrange.Start(1200); break;
            case 5: arrange.SetArrange(PreviewTest::MakeArrangeSnapshot(steps, &patterns, nullptr)); break;
            case 6:
                click = std::make_unique<CCachedSound>("preview-click", 1000 + i % 3000);
                break;
            default:
                arrange.GetPlayCursor(&values, nullptr);
                if (i % 3 == 0)
                    arrange.Stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        done = true;
        audio.join();
        pattern.Stop();
        arrange.Stop();
        EXPECT_GT(sounding.load(), 0);
    }
    CPreview::SetNoteRoutine(nullptr);
}

}  // namespace
