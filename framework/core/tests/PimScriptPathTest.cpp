/*
 * Tests the shared script path object, which joins a folder and a file name into a path, loads the
 * script found there into the framework's definitions, and lets the user pick another script in a
 * dialog. Load reports its errors through the framework's error output, which the fixture replaces
 * with a readable one. Path, definitions and error output all outlive a test, so the fixture
 * resets them around each one. Dialogs and settings are fakes, installed only in the scope of the
 * test that needs them.
 */
#include "framework/core/PimFramework.h"
#include "framework/core/PimScriptPath.h"
#include "framework/script/PimTextOut.h"
#include "foundation/gt/FileSystem.h"
#include "platform/Settings.h"
#include "platform/fakes/FakeFileDialogs.h"
#include "platform/fakes/FakeSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class PimScriptPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = path().GetPath();
        m_errors = new CPimTextOutStringStream;
        PimGetFramework().SetErrorTextOut(m_errors);
        PimGetFramework().GetScriptDefinitions() = {};
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = std::filesystem::path(ZTE_BINARY_DIR) / ("script-path-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        // The path is the plain concatenation of folder and file name, so an empty folder plus the
        // whole saved path as file name gives the saved path back.
        path().SetFolder("");
        path().SetFileName(m_saved);
        PimGetFramework().SetErrorTextOut(nullptr);
        PimGetFramework().GetScriptDefinitions() = {};
        std::filesystem::remove_all(m_folder);
    }
    static CPimScriptPath& path() { return CPimScriptPath::GetInstance(); }
    // The slash at the end is needed because SetFolder and GetPath add none.
    std::string Folder() const { return m_folder.string() + "/"; }
    void WriteFile(const std::string& name, const std::string& bytes) {
        // Binary mode keeps the CRLF pairs and Shift_JIS bytes as given. The temporary stream
        // closes at the end of the statement, so the file is complete before a test loads it.
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }

    std::string m_saved;
    std::filesystem::path m_folder;
    CPimTextOutStringStream* m_errors = nullptr;
};

TEST_F(PimScriptPathTest, SplitsIntoFolderAndFileParts) {
    // Expects the default path, so it also relies on earlier tests in the same process having
    // restored it.
    EXPECT_EQ(m_saved, GT::GetModuleDirectory() + "/Script/Script.xml");
    path().SetFolder("/opt/editor/Script/ZTE/");
    path().SetFileName("Script.xml");
    EXPECT_EQ(path().GetPath(), "/opt/editor/Script/ZTE/Script.xml");
    EXPECT_EQ(path().GetFolder(), "/opt/editor/Script/ZTE/");
    EXPECT_EQ(path().GetFileName(), "Script.xml");
    path().SetFolder("/other");  // no separator is inserted
    EXPECT_EQ(path().GetPath(), "/otherScript.xml");
    path().SetFolder("/a/b/");
    path().SetFileName("ドラム.xml");
    EXPECT_EQ(path().GetPath(), "/a/b/ドラム.xml");
}

TEST_F(PimScriptPathTest, LoadsAShiftJisScriptWithCrLfLines) {
    // "<bitmap><name>ドラム</name></bitmap>" in Shift_JIS, with CRLF line ends.
    WriteFile("Script.xml",
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<script>\r\n"
              "<bitmap><name>\x83\x68\x83\x89\x83\x80</name><text>a\r\nb</text></bitmap>\r\n</script>\r\n");
    path().SetFolder(Folder());
    path().SetFileName("Script.xml");
    ASSERT_TRUE(path().Load()) << m_errors->GetText();
    const auto& bitmaps = PimGetFramework().GetScriptDefinitions().bitmaps;
    ASSERT_EQ(bitmaps.size(), 1u);
    // The six Shift_JIS bytes of the name become three UTF-8 characters, and the CRLF inside the
    // text becomes a single line feed. The child elements are kept as tags in file order.
    EXPECT_EQ(bitmaps[0].tags, (CPimTags{{"name", "ドラム"}, {"text", "a\nb"}}));
}

TEST_F(PimScriptPathTest, FailsOnMissingFilesFoldersAndInvalidBytes) {
    path().SetFolder(Folder());
    path().SetFileName("absent.xml");
    EXPECT_FALSE(path().Load());
    path().SetFileName("");
    EXPECT_FALSE(path().Load());  // the folder itself
    EXPECT_EQ(m_errors->GetText(), "") << "a file that cannot be opened writes nothing";

    // 0x7F cannot follow the lead byte 0x81 in Shift_JIS. "<bitmap>" and "<name>" take 8 + 6 = 14
    // bytes, so the zero-based offset of the bad character is 14. The text is rejected before any
    // definition is stored.
    WriteFile("bad.xml", "<bitmap><name>\x81\x7F</name></bitmap>");
    path().SetFileName("bad.xml");
    EXPECT_FALSE(path().Load());
    EXPECT_EQ(m_errors->GetText(), "Script is not Shift_JIS text at byte 14. : " + Folder() + "bad.xml\n");
    EXPECT_TRUE(PimGetFramework().GetScriptDefinitions().bitmaps.empty());

    WriteFile("unknown.xml", "<bitmap></bitmap><bogus>");
    path().SetFileName("unknown.xml");
    EXPECT_FALSE(path().Load());
    // Unlike the encoding error, an unknown element is found while parsing. Load fails, yet the
    // bitmap read before it stays in the definitions.
    EXPECT_EQ(PimGetFramework().GetScriptDefinitions().bitmaps.size(), 1u);
}

TEST_F(PimScriptPathTest, AskOpenTakesTheChosenFileAndRemembersTheDialog) {
    Platform::CMemorySettings settings;
    Platform::CSettingsScope settingsScope(settings);
    Platform::CFakeFileDialogs dialogs;
    Platform::CFileDialogsScope dialogsScope(dialogs);
    path().SetFolder("/opt/editor/Script/ZTE/");
    path().SetFileName("Script.xml");

    // Cancelled: the path stays, the dialog opened on the current folder and file.
    dialogs.answers.push_back({{}, {false, {}, 0}});
    EXPECT_FALSE(path().AskOpen());
    EXPECT_EQ(path().GetPath(), "/opt/editor/Script/ZTE/Script.xml");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    // This refers to an element of the request vector, which later AskOpen calls extend, so it is
    // used only before the next call.
    const Platform::FileDialogRequest& first = dialogs.requests[0];
    EXPECT_TRUE(first.open);
    EXPECT_EQ(first.folder, "/opt/editor/Script/ZTE/");
    EXPECT_EQ(first.fileName, "Script.xml");
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[0].patterns, (std::vector<std::string>{"*.xml"}));
    EXPECT_EQ(first.filters[1].patterns, (std::vector<std::string>{"*.*"}));

    // Chosen: a backslash in the name is a file-name character and stays.
    dialogs.answers.push_back({{"/home/me/scripts"}, {true, {"/home/me/scripts/try\\1.xml"}, 0}});
    EXPECT_TRUE(path().AskOpen());
    // Only the forward slash separates here: the chosen path splits into "/home/me/scripts/" and
    // "try\1.xml".
    EXPECT_EQ(path().GetPath(), "/home/me/scripts/try\\1.xml");
    EXPECT_EQ(path().GetFolder(), "/home/me/scripts/");

    // The next dialog starts where the last one ended.
    dialogs.answers.push_back({{}, {false, {}, 0}});
    EXPECT_FALSE(path().AskOpen());
    ASSERT_EQ(dialogs.requests.size(), 3u);
    // No slash at the end, unlike the first request: the folder comes from what the previous
    // dialog reported, not from the script path's own folder.
    EXPECT_EQ(dialogs.requests[2].folder, "/home/me/scripts");
    EXPECT_EQ(dialogs.requests[2].fileName, "try\\1.xml");
    std::string stored;
    // The file name is also kept in the settings.
    EXPECT_TRUE(settings.Read("Script", "InitialFileName", stored));
    EXPECT_EQ(stored, "try\\1.xml");
}

}  // namespace
