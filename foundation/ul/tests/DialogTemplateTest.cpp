/*
 * Checks the dialog template parser on a plain template built in memory and on the registered
 * about box, which is an extended one. The tests compare parsed fields and items with known
 * values, feed in cut and altered bytes that must be refused, and reuse one object to see that no
 * old content remains. The last test covers the conversion from dialog units to pixels.
 */
#include "foundation/ul/DialogResources.h"
#include "foundation/ul/DialogTemplate.h"
#include "foundation/ul/tests/TestTemplates.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using UL::CDialogTemplate;
using UL::Rect;

TEST(DialogTemplateTest, PlainTemplateGivesItsItemRectangles) {
    CDialogTemplate parsed;
    const auto bytes = UL::Test::TestTemplate();
    ASSERT_TRUE(parsed.Parse(bytes.data(), bytes.size()));
    EXPECT_TRUE(parsed.IsLoaded());
    EXPECT_FALSE(parsed.IsExtended());
    EXPECT_EQ(parsed.GetRect(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(parsed.GetCaption(), "Test");
    EXPECT_EQ(parsed.GetFontPointSize(), 9);
    EXPECT_EQ(parsed.GetFontFace(), "Sans");
    ASSERT_EQ(parsed.GetItems().size(), 5u);

    struct Expected {
        std::uint32_t id;
        Rect rect;
        std::uint16_t classOrdinal;
        const char* title;
    };
    // Rectangles are left, top, right, bottom in dialog units, so the OK button from 90 to 140 and
    // 78 to 92 is 50 wide and 14 high. The last item names its class by text, which is why its
    // ordinal is 0; the text is checked after the loop.
    const std::array<Expected, 5> items{{
        {100, {7, 7, 193, 67}, 0x81, ""},
        {0xFFFF, {7, 72, 47, 80}, 0x82, "Names"},
        {0xFFFF, {7, 84, 47, 92}, 0x82, ""},
        {1, {90, 78, 140, 92}, 0x80, "OK"},
        {2, {143, 78, 193, 92}, 0, "Cancel"},
    }};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = parsed.GetItems()[i];
        EXPECT_EQ(item.GetId(), items[i].id) << i;
        EXPECT_EQ(item.GetRect(), items[i].rect) << i;
        EXPECT_EQ(item.GetClass().ordinal, items[i].classOrdinal) << i;
        EXPECT_EQ(item.GetTitle().text, items[i].title) << i;
    }
    EXPECT_EQ(parsed.GetItems()[4].GetClass().text, "Button");

    ASSERT_NE(parsed.FindItem(100), nullptr);
    EXPECT_EQ(parsed.FindItem(100)->GetRect(), (Rect{7, 7, 193, 67}));
    // Several unnamed statics share their id: counted, never found.
    EXPECT_EQ(parsed.CountItems(0xFFFF), 2u);
    EXPECT_EQ(parsed.FindItem(0xFFFF), nullptr);
    EXPECT_EQ(parsed.FindItem(4242), nullptr);
    EXPECT_EQ(parsed.CountItems(4242), 0u);
}

TEST(DialogTemplateTest, AboutBoxIsAnExtendedTemplateWithItsControls) {
    CDialogTemplate about;
    ASSERT_TRUE(about.Load(UL::kAboutBoxTemplateId));
    EXPECT_TRUE(about.IsExtended());
    EXPECT_EQ(about.GetRect(), (Rect{0, 0, 235, 62}));
    EXPECT_EQ(about.GetFontFace(), "Sans");
    ASSERT_NE(about.FindItem(UL::kAboutBoxIconId), nullptr);
    // The title of an icon static is an ordinal, the id of the icon to show, rather than text.
    EXPECT_EQ(about.FindItem(UL::kAboutBoxIconId)->GetTitle().ordinal, 3072);
    EXPECT_EQ(about.FindItem(UL::kAboutBoxIconId)->GetStyle() & 0xF, 3u);  // icon static
    for (std::int32_t id : {UL::kAboutBoxDescriptionId, UL::kAboutBoxVersionId, UL::kAboutBoxLegalNoticeId}) {
        ASSERT_NE(about.FindItem(static_cast<std::uint32_t>(id)), nullptr) << id;
        EXPECT_TRUE(about.FindItem(static_cast<std::uint32_t>(id))->IsExtended());
    }
    EXPECT_EQ(about.FindItem(UL::kAboutBoxVersionId)->GetRect(), (Rect{40, 22, 228, 30}));
    ASSERT_NE(about.FindItem(1), nullptr);
    EXPECT_EQ(about.FindItem(1)->GetTitle().text, "OK");
}

// One object is used for all the failing calls, so each of them must also leave it unloaded.
TEST(DialogTemplateTest, MalformedTemplatesFailWithoutReadingPastTheEnd) {
    const auto bytes = UL::Test::TestTemplate();
    CDialogTemplate parsed;
    // Every prefix of a good template ends inside it.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Copied into a vector of exactly this size, so that a read past the end leaves the
        // allocation instead of landing unnoticed in the rest of the good template.
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(parsed.Parse(prefix.data(), prefix.size())) << size;
        EXPECT_FALSE(parsed.IsLoaded()) << size;
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> hugeCount(bytes.begin(), bytes.end());
    // Both bytes of the item count are set, which claims 65535 items where the data holds five.
    hugeCount[8] = 0xFF;
    hugeCount[9] = 0xFF;
    std::vector<std::uint8_t> hugeCreationData(bytes.begin(), bytes.end());
    // The same for the size of one item's creation data: 65535 bytes are announced, far more than
    // the template has left.
    hugeCreationData[136] = 0xFF;
    hugeCreationData[137] = 0xFF;
    // The data stops right after the second two-byte letter of the caption, with no zero character
    // to end it.
    std::vector<std::uint8_t> unterminatedCaption{0x40, 0, 0xCC, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0, 'T', 0, 'e', 0};
    const std::array<Case, 3> cases{{
        {"item count past the end", hugeCount},
        {"creation data past the end", hugeCreationData},
        {"caption without its terminator", unterminatedCaption},
    }};
    for (const Case& c : cases) {
        EXPECT_FALSE(parsed.Parse(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_FALSE(parsed.IsLoaded()) << c.name;
        // Items read before the error was met must not remain visible.
        EXPECT_TRUE(parsed.GetItems().empty()) << c.name;
    }
    // A null pointer is refused even with a size that claims data, and loading an id with no
    // registered template fails as well.
    EXPECT_FALSE(parsed.Parse(nullptr, 100));
    EXPECT_FALSE(parsed.Load(12345));
}

TEST(DialogTemplateTest, ParsingAgainReplacesAndClearEmpties) {
    CDialogTemplate parsed;
    ASSERT_TRUE(parsed.Load(UL::kAboutBoxTemplateId));
    const auto bytes = UL::Test::TestTemplate();
    // Parses over the loaded about box without clearing first; the about box's version item must
    // be gone and just the five new items left.
    ASSERT_TRUE(parsed.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(parsed.FindItem(UL::kAboutBoxVersionId), nullptr);
    EXPECT_EQ(parsed.GetItems().size(), 5u);
    parsed.Clear();
    EXPECT_FALSE(parsed.IsLoaded());
    EXPECT_EQ(parsed.FindItem(100), nullptr);
}

TEST(DialogTemplateTest, DialogUnitsMapByTheFixedBaseUnits) {
    // x: 7/4 pixel per unit, y: 2 pixels per unit, rounded half away from zero.
    EXPECT_EQ(UL::MapDialogRect({7, 7, 193, 67}), (Rect{12, 14, 338, 134}));
    // These values fall on halves: 2 x 7/4 is 3.5 and becomes 4, 6 x 7/4 is 10.5 and becomes 11.
    // The negative line shows that -3.5 goes to -4, so the rounding is the same on both sides of
    // zero.
    EXPECT_EQ(UL::MapDialogRect({2, 1, 6, 0}), (Rect{4, 2, 11, 0}));
    EXPECT_EQ(UL::MapDialogRect({-2, -1, -6, 0}), (Rect{-4, -2, -11, 0}));
}

}  // namespace
