/*
 * Tests the text output window against settings in memory and a fake window factory. Placement
 * travels in a circle: Create reads the stored text and passes it to the factory, and closing
 * writes the current placement back under the same keys. The fake window stays readable through
 * m_factory.last, which lets the tests change its state and look at it even after the real object
 * has gone.
 */
#include "framework/script/TextOutputWindow.h"
#include "platform/Settings.h"
#include "platform/fakes/FakeSettings.h"
#include "platform/fakes/FakeTextWindow.h"

#include <gtest/gtest.h>

namespace {

using Platform::Rect;

class TextOutputWindowTest : public ::testing::Test {
protected:
    // Each scope is declared after the object it refers to, so it is removed before that object is
    // destroyed.
    Platform::CMemorySettings m_settings;
    Platform::CSettingsScope m_settingsScope{m_settings};
    Platform::CFakeTextWindowFactory m_factory;
    Platform::CTextWindowFactoryScope m_factoryScope{m_factory};

    // The result of Read is ignored: value starts empty, and the tests take the empty text as
    // nothing stored.
    std::string Stored(const char* section = "TextOutputWindow", const char* entry = "Position") {
        std::string value;
        m_settings.Read(section, entry, value);
        return value;
    }
};

TEST_F(TextOutputWindowTest, OpensWhereTheProfileSays) {
    struct Case {
        const char* stored;
        std::optional<Rect> rect;
        bool minimized;
    };
    // Five numbers are needed: x, y, width, height and a minimized flag, where any number but 0,
    // such as 7, means minimized. Hexadecimal is accepted, so 0x10 is 16. Blanks may follow a
    // comma but not precede one. A rejected text leaves the placement open instead of using part
    // of it.
    const Case cases[] = {
        {"10,20,300,400,0", Rect{10, 20, 300, 400}, false},
        {"10, 20, 300, 400, 1", Rect{10, 20, 300, 400}, true},
        {"-5,-6,0x10,200,7", Rect{-5, -6, 16, 200}, true},
        {"10,20,300,400", std::nullopt, false},
        {"10 ,20,300,400,0", std::nullopt, false},
        {"junk", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Written anew in each pass, because the window closed at the end of the pass before has
        // stored its own placement.
        m_settings.Write("TextOutputWindow", "Position", c.stored);
        CTextOutputWindow window;
        ASSERT_TRUE(window.Create()) << c.stored;
        ASSERT_TRUE(m_factory.last);
        EXPECT_EQ(m_factory.last->createdAt, c.rect) << c.stored;
        EXPECT_EQ(m_factory.last->createdMinimized, c.minimized) << c.stored;
    }
}

TEST_F(TextOutputWindowTest, AppendsOnlyWhileNotMinimized) {
    CTextOutputWindow window;
    // Text written before Create is dropped, not kept for later.
    window.Write("before create\n");
    ASSERT_TRUE(window.Create());
    window.Indent(2);
    window.Write("one\n");
    m_factory.last->minimized = true;
    window.Write("hidden\n");
    m_factory.last->minimized = false;
    window.Write("two\n");
    EXPECT_EQ(m_factory.last->text, "  one\n  two\n");
}

TEST_F(TextOutputWindowTest, ClosingRecordsTheRestoredPlacement) {
    {
        CTextOutputWindow window;
        window.SetProfileKeys("Monitor", "Where");
        ASSERT_TRUE(window.Create());
        // The restored rectangle is stored even while the window is minimized, so the next one
        // does not open at an iconic position.
        m_factory.last->normalRect = Rect{-40, 5, 600, 480};
        m_factory.last->minimized = true;
    }
    EXPECT_TRUE(m_factory.last->destroyed);
    EXPECT_EQ(Stored("Monitor", "Where"), "-40,5,600,480,1");
    // The default keys stay untouched once others are set.
    EXPECT_EQ(Stored(), "");

    CTextOutputWindow again;
    again.SetProfileKeys("Monitor", "Where");
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(m_factory.last->createdAt, (Rect{-40, 5, 600, 480}));
    EXPECT_TRUE(m_factory.last->createdMinimized);
}

TEST_F(TextOutputWindowTest, WithoutAWindowNothingIsShownOrStored) {
    m_factory.refuse = true;
    CTextOutputWindow window;
    EXPECT_FALSE(window.Create());
    window.Write("dropped\n");
    // Destroy must cope with a window that never came into being.
    window.Destroy();
    EXPECT_EQ(Stored(), "");
}

}  // namespace
