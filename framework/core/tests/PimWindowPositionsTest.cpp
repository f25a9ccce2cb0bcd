/*
 * Tests how the framework saves panel positions to WindowPosition.txt in the user data folder and
 * reads them back. The file alternates a line with a panel name and a line with "x,y". A fake view
 * manager supplies four panels, whose positions the tests set and compare directly. The fixture
 * points the framework at a temporary folder and resets that afterwards, because the framework
 * outlives the test.
 */
#include "framework/core/PimFramework.h"

#include "framework/core/tests/FakeViewManager.h"

#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class PimWindowPositionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two panels share the name "kit" on purpose, to pin down what loading does with duplicate
        // names.
        auto views = std::make_unique<CFakeViewManager>(std::vector<CFakeViewManager::CPanel>{
            {"main", {1, 2}}, {"kit", {3, 4}}, {"kit", {5, 6}}, {"pattern", {7, 8}}});
        m_views = views.get();
        framework().SetViewManager(std::move(views));
        framework().SetUserDataFolder(m_folder.Path() + "/");
    }
    void TearDown() override {
        framework().SetViewManager(nullptr);
        framework().SetUserDataFolder("");
    }
    static CPimFramework& framework() { return PimGetFramework(); }
    void Load(const std::string& text) {
        m_folder.Write("WindowPosition.txt", text);
        framework().LoadWindowPositions();
    }
    // Reads the file in binary, so the comparison covers its exact bytes, line ends included.
    std::string Saved() const {
        std::ifstream input(m_folder / "WindowPosition.txt", std::ios::binary);
        std::ostringstream text;
        text << input.rdbuf();
        return text.str();
    }
    CPimPoint At(std::size_t index) const { return m_views->panels[index].position; }

    Platform::CTempFolder m_folder{ZTE_BINARY_DIR, "windowpositions"};
    CFakeViewManager* m_views = nullptr;
};

TEST_F(PimWindowPositionsTest, SavingClosesOpenPanelsAndRoundTrips) {
    m_views->panels[3].open = true;
    // Saving must close the open panel first: that is what brings the window's place, -40,900,
    // into the panel's position, which was 7,8 until then.
    m_views->panels[3].windowAt = {-40, 900};
    framework().SaveWindowPositions();
    EXPECT_FALSE(m_views->panels[3].open);
    EXPECT_EQ(Saved(), "main\n1,2\nkit\n3,4\nkit\n5,6\npattern\n-40,900\n");

    // Clears the positions so that whatever is found after loading must come from the file.
    for (auto& panel : m_views->panels) {
        panel.position = {};
    }
    framework().LoadWindowPositions();
    EXPECT_EQ(At(0), (CPimPoint{1, 2}));
    EXPECT_EQ(At(1), (CPimPoint{5, 6}));  // the first panel of a name takes each pair, the later last
    // Lookup by name stops at the first "kit", so the second never gets a position and keeps the
    // cleared one.
    EXPECT_EQ(At(2), (CPimPoint{}));
    EXPECT_EQ(At(3), (CPimPoint{-40, 900}));
}

TEST_F(PimWindowPositionsTest, MalformedFilesApplyWhatPrecedesTheFault) {
    // One character more than the 255 a line may have. Such a line ends the loading, while pairs
    // applied before it stay.
    const std::string longLine(256, 'x');
    const struct {
        const char* name;
        std::string text;
        // The positions expected for panels 0 and 3. {1, 2} and {7, 8} are the values set before
        // each load and so mean "unchanged". In the 255-character case, 252 blanks and "3,4" just
        // fit, and the blanks are skipped before the number.
        CPimPoint main;
        CPimPoint pattern;
    } cases[] = {
        {"empty", "", {1, 2}, {7, 8}},
        {"blank after the comma scans", "main\n10, 20\n", {10, 20}, {7, 8}},
        {"semicolon is skipped, reading goes on", "main\n10;20\npattern\n5,5\n", {1, 2}, {5, 5}},
        {"unknown name is skipped", "nobody\n9,9\npattern\n5,5\n", {1, 2}, {5, 5}},
        {"incomplete pair", "pattern\n5,5\nmain\n", {1, 2}, {5, 5}},
        {"last line without line end", "main\n10,20", {10, 20}, {7, 8}},
        {"garbage", "\x01\xff\n\x7f,\n\n\n", {1, 2}, {7, 8}},
        {"over-long name stops", "pattern\n5,5\n" + longLine + "\n1,1\nmain\n9,9\n", {1, 2}, {5, 5}},
        {"over-long position stops", "main\n" + std::string(300, '1') + "\npattern\n5,5\n", {1, 2}, {7, 8}},
        {"255 characters are still a line", "main\n" + std::string(252, ' ') + "3,4\n", {3, 4}, {7, 8}},
        {"name compared exactly", "main \n10,20\nMAIN\n10,20\n", {1, 2}, {7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading changes only panels it finds a valid pair for, so results of the previous case
        // would otherwise remain.
        m_views->panels[0].position = {1, 2};
        m_views->panels[3].position = {7, 8};
        Load(c.text);
        EXPECT_EQ(At(0), c.main);
        EXPECT_EQ(At(3), c.pattern);
    }
}

TEST_F(PimWindowPositionsTest, MissingOrUnwritableFilesChangeNothing) {
    // Nothing has written the file yet, so there is none to read.
    framework().LoadWindowPositions();
    EXPECT_EQ(At(0), (CPimPoint{1, 2}));
    framework().SetUserDataFolder(m_folder.Path() + "/no such folder/");
    m_views->panels[0].open = true;
    framework().SaveWindowPositions();
    // The panel is still open, so a file that cannot be created must be noticed before any panel
    // is closed.
    EXPECT_TRUE(m_views->panels[0].open);
}

}  // namespace
