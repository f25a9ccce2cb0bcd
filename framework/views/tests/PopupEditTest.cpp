/*
 * Drives the popup editor and the popup combo against a fake platform popup, so no real window has
 * to be typed into. A test sets the answer in advance through typed or chosen, runs the popup,
 * then checks the recorded request and what became of the caller's value. An answer left unset
 * counts as a cancel.
 */
#include "framework/views/PopupEdit.h"

#include "ViewsFixture.h"

#include "platform/fakes/FakePopupEdit.h"

namespace {

class PopupEditTest : public CViewsFixture {
protected:
    Platform::CFakePopupEdit popups;
    // Declared after the fake it refers to, so it is destroyed first.
    Platform::CPopupEditScope popupScope{popups};
};

TEST_F(PopupEditTest, TheEditCoversTheControlOnTheScreenOwnedByItsWindow) {
    ASSERT_TRUE(Build(FixtureScript()));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CRootPanel& main = *Root("main");
    popups.typed = "Snare";
    std::string text = "old";
    // The popup starts with "Kick", not with the old content of text, which only receives the
    // result.
    EXPECT_TRUE(CPimPopupEdit::GetInstance().Edit(main, {105, 45, 185, 65}, text, "Kick", nullptr));
    EXPECT_EQ(text, "Snare");
    ASSERT_EQ(popups.edits.size(), 1u);
    const Platform::PopupEditRequest& request = popups.edits[0];
    // Only the corner is converted; the size stays 185 - 105 = 80 by 65 - 45 = 20.
    const Platform::Point corner = host.ClientToScreen(main.GetWindow(), {105, 45});
    EXPECT_EQ(request.rect, (Platform::Rect{corner.x, corner.y, corner.x + 80, corner.y + 20}));
    EXPECT_EQ(request.text, "Kick");
    EXPECT_EQ(request.parent, main.GetWindow());
    EXPECT_FALSE(request.inputMethod);
    EXPECT_EQ(request.align, Platform::EPopupAlign::Left);
}

TEST_F(PopupEditTest, CancellingLeavesTheCallersText) {
    ASSERT_TRUE(Build(FixtureScript()));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    std::string text = "caller's";
    EXPECT_FALSE(CPimPopupEdit::GetInstance().Edit(*Root("main"), {0, 0, 10, 10}, text, "Kick", nullptr));
    EXPECT_EQ(text, "caller's");
}

TEST_F(PopupEditTest, AComboChoiceReportsTheSelectedItem) {
    CPopupCombo combo({"Rock", "Jazz", "Latin"}, 1);
    popups.chosen = 2;
    EXPECT_TRUE(combo.RunModal({10, 20, 90, 40}, nullptr));
    EXPECT_EQ(combo.GetCurrent(), 2);
    ASSERT_EQ(popups.choices.size(), 1u);
    EXPECT_EQ(popups.choices[0].current, 1);
    EXPECT_EQ(popups.choices[0].items, (std::vector<std::string>{"Rock", "Jazz", "Latin"}));

    // The 2 expected below is left from the first run, so a cancel must not fall back to the
    // initial 1.
    popups.chosen.reset();
    EXPECT_FALSE(combo.RunModal({10, 20, 90, 40}, nullptr));
    EXPECT_EQ(combo.GetCurrent(), 2);
}

}  // namespace
