// The small pieces of the shell: list choice, language, resource look-up, menu
// tables, the audio dialog's template.
#include "Editor/shell/App.h"
#include "Editor/shell/AudioSettings.h"
#include "Editor/shell/MainMenu.h"
#include "Editor/shell/ShellResources.h"
#include "foundation/ul/DialogTemplate.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ChooseListEntry, PicksTheLastExactMatchElseTheFirst) {
    using Names = std::vector<std::string>;
    struct SCase {
        Names names;
        std::string wanted;
        int expected;
    };
    const SCase cases[] = {
        {{"default", "hw:0", "hw:1"}, "hw:1", 2},
        {{"Card", "Mono", "Card"}, "Card", 2},  // two devices of one name: the last
        {{"default", "hw:0"}, "gone", 0},       // a vanished name: the first entry
        {{"default", "hw:0"}, "", 0},
        {{"Hw:0"}, "hw:0", 0},                  // exact comparison only
        {{}, "anything", -1},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(ChooseListEntry(c.names, c.wanted), c.expected) << "wanted '" << c.wanted << "'";
    }
}

TEST(LanguageName, FollowsTheMessagesLocale) {
    EXPECT_EQ(GetLanguageName("ja_JP.UTF-8"), "Japanese");
    EXPECT_EQ(GetLanguageName("ja"), "Japanese");
    EXPECT_EQ(GetLanguageName("en_US.UTF-8"), "English");
    EXPECT_EQ(GetLanguageName("C"), "English");
    EXPECT_EQ(GetLanguageName("jv_ID"), "English");
    EXPECT_EQ(GetLanguageName(nullptr), "English");
}

TEST(ResourceImages, AreFoundByTheirIdInTheFileName) {
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "resources");
    folder.Write("3072.png", "i");
    folder.Write("cursor-3079.png", "c");
    folder.Write("splash_3074.xpm", "s");
    folder.Write("13079.png", "other id");
    folder.Write("3101.txt", "not an image");
    folder.Write("3102-closed.png", "id not at the end");
    SetResourceFolder(folder.Path());
    EXPECT_EQ(FindResourceImage(3072), folder / "3072.png");
    EXPECT_EQ(FindResourceImage(3079), folder / "cursor-3079.png");
    EXPECT_EQ(FindResourceImage(3074), folder / "splash_3074.xpm");
    EXPECT_EQ(FindResourceImage(3101), "");
    EXPECT_EQ(FindResourceImage(3102), "");
    EXPECT_EQ(FindResourceImage(79), "");
    SetResourceFolder(folder / "missing");
    EXPECT_EQ(FindResourceImage(3072), "");
    SetResourceFolder("");
}

TEST(MainMenu, BothLanguagesCarryTheSameCommandsAndNoToolMenu) {
    const std::vector<std::int32_t> expected = {kCommandExit, kCommandSetUpAudioDevice, kCommandManual, kCommandAbout};
    for (int language : {0, 1}) {
        std::vector<std::int32_t> commands;
        for (const SMenuPopup& popup : GetMainMenu(language)) {
            EXPECT_EQ(std::string(popup.text).find("Tool"), std::string::npos);
            for (const SMenuItem& item : popup.items) {
                commands.push_back(item.command);
            }
        }
        EXPECT_EQ(commands, expected) << "language " << language;
    }
    EXPECT_STREQ(GetMainMenu(0)[1].items[0].text, "&Set Up Audio Device...");
}

TEST(AudioDeviceTemplate, ParsesInBothLanguagesWithItsControls) {
    const struct {
        int language;
        const char* caption;
        const char* cancel;
    } cases[] = {{0, "Set Up Audio Device", "Cancel"}, {1, "オーディオデバイスの設定", "キャンセル"}};
    for (const auto& c : cases) {
        CAudioDeviceDialog::RegisterTemplate(c.language);
        UL::CDialogTemplate dialog;
        ASSERT_TRUE(dialog.Load(CAudioDeviceDialog::kTemplateId));
        EXPECT_EQ(dialog.GetCaption(), c.caption);
        std::vector<std::uint32_t> ids;
        std::string cancel;
        for (const auto& item : dialog.GetItems()) {
            ids.push_back(item.GetId());
            if (item.GetId() == 2) {
                cancel = item.GetTitle().text;
            }
        }
        EXPECT_EQ(ids, (std::vector<std::uint32_t>{0xFFFF, 4104, 0xFFFF, 4103, 1, 2}));
        EXPECT_EQ(cancel, c.cancel);
    }
    CAudioDeviceDialog::RegisterTemplate(0);
}

}  // namespace
