/*
 * Tests the message table and the two ways its texts reach the user, with a scripted box in place
 * of the real one. ShowAppMessage queues a text that PimFlushMessages then shows, while
 * AskAppMessage returns the code of the answer directly. The fixture installs the framework's
 * outputs, loads the texts and counts how often a preview is stopped.
 */
#include "Editor/domain/messages/AppMessages.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "framework/script/PimTextOut.h"
#include "framework/script/TextOutBox.h"
#include "platform/fakes/FakeMessageBox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Platform::EMessageAnswer;
using Platform::EMessageButtons;

// Indexes 0 to 29 hold the ids 10 to 39 in order, so an id's index is the id less 10; the manual's
// path has id 9 and comes last.
TEST(AppMessageTable, ThirtyOneRecordsEndingWithTheManual)
{
    ASSERT_EQ(GetAppMessageCount(), 31);
    for (int i = 0; i < 30; ++i) {
        const CAppMessageEntry* entry = GetAppMessageEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->id, 10 + i);
        EXPECT_STRNE(entry->english, "");
        EXPECT_STRNE(entry->japanese, "");
        EXPECT_STRNE(entry->english, entry->japanese) << entry->id;
    }
    const CAppMessageEntry* manual = GetAppMessageEntry(30);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->id, 9);
    EXPECT_STREQ(manual->english, "Manual/ZT-315MXRhythmEditorManualE.pdf");
    EXPECT_STREQ(manual->japanese, "Manual/ZT-315MXRhythmEditorManualJ.pdf");
    // One past either end must give null, which is what a caller can test for.
    EXPECT_EQ(GetAppMessageEntry(31), nullptr);
    EXPECT_EQ(GetAppMessageEntry(-1), nullptr);
    // Index 13 is id 23, the message the queue test below sends second.
    EXPECT_STREQ(GetAppMessageEntry(13)->english,
                 "The file could not be saved. \nMake sure that the media is not write protected, and that there "
                 "is sufficient free space.");
    EXPECT_EQ(std::string(GetAppMessageEntry(9)->english).back(), '\n');
}

// The framework's message box and queued-text outputs over a scripted box.
class AppMessagesTest : public ::testing::Test {
protected:
    AppMessagesTest()
    {
        PimGetFramework().SetMessageBoxTextOut(new CTextOutBox);
        PimGetFramework().SetBufferedTextOut(new CPimTextOutBuffer);
        LoadAppMessages(PimGetLocalizedStrings());
        environment.SetLanguage(GT::CLanguageStringTable::kEnglish);
        SetAppMessagePreviewStop([this] { ++stops; });
    }
    ~AppMessagesTest() override
    {
        // The callback holds this fixture's address, so it is taken out before the fixture ends.
        // The outputs are reset too, so that the next test starts without them.
        SetAppMessagePreviewStop(nullptr);
        PimGetFramework().SetBufferedTextOut(nullptr);
        PimGetFramework().SetMessageBoxTextOut(nullptr);
    }

    CTestEnvironmentScope environment;
    Platform::CFakeMessageBox box;
    // Declared after the box it refers to, so it is destroyed first.
    Platform::CMessageBoxScope boxScope{box};
    int stops = 0;
};

TEST_F(AppMessagesTest, OfTwoMessagesBeforeTheIdleTurnTheFirstIsShown)
{
    ShowAppMessage(31);
    // This message is dropped because one is already waiting, yet it still stops the previews,
    // hence two stops for one box.
    ShowAppMessage(23);
    EXPECT_EQ(stops, 2) << "previews stop before every message";
    EXPECT_TRUE(box.shown.empty()) << "shown at the idle turn, not at once";
    PimFlushMessages();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Specify a name.");
    EXPECT_EQ(box.shown[0].buttons, EMessageButtons::Ok);
    EXPECT_EQ(box.shown[0].icon, Platform::EMessageIcon::Warning);

    ShowAppMessage(26);
    PimFlushMessages();
    ASSERT_EQ(box.shown.size(), 2u) << "after the flush the queue takes a message again";
    EXPECT_EQ(box.shown[1].text, "No song has been loaded.");
}

// An id without a text shows no box and leaves the queue to the message after it.
TEST_F(AppMessagesTest, AMessageWithoutATextShowsNothingAndTheNextOneIsShown)
{
    // The table's ids run from 9 to 39, so 1000 has no text.
    ShowAppMessage(1000);
    PimFlushMessages();
    EXPECT_TRUE(box.shown.empty());
    // No flush comes between these two calls: the message without a text must not take the place
    // of the one after it.
    ShowAppMessage(1000);
    ShowAppMessage(31);
    PimFlushMessages();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Specify a name.");
}

TEST_F(AppMessagesTest, JapaneseTextsFollowTheLanguage)
{
    environment.SetLanguage(GT::CLanguageStringTable::kJapanese);
    ShowAppMessage(28);
    PimFlushMessages();
    ASSERT_EQ(box.shown.size(), 1u);
    // Id 28 is at index 18.
    EXPECT_EQ(box.shown[0].text, GetAppMessageEntry(18)->japanese);
    EXPECT_EQ(box.shown[0].text, "ZT-315MX に接続されていません。");
}

TEST_F(AppMessagesTest, QuestionsMapButtonsAndAnswers)
{
    struct Case {
        int buttons;
        EMessageAnswer answer;
        EMessageButtons shown;
        int code;
    };
    // The button codes 0 to 3 stand for OK, OK/Cancel, Yes/No and Yes/No/Cancel. The answers come
    // back as 0 for OK, 1 for Cancel, 2 for Yes and 3 for No, and closing the box counts as
    // Cancel.
    const Case cases[] = {
        {1, EMessageAnswer::Ok, EMessageButtons::OkCancel, 0},
        {1, EMessageAnswer::Cancel, EMessageButtons::OkCancel, 1},
        {1, EMessageAnswer::Closed, EMessageButtons::OkCancel, 1},
        {2, EMessageAnswer::Yes, EMessageButtons::YesNo, 2},
        {2, EMessageAnswer::No, EMessageButtons::YesNo, 3},
        {3, EMessageAnswer::Closed, EMessageButtons::YesNoCancel, 1},
        {0, EMessageAnswer::Ok, EMessageButtons::Ok, 0},
    };
    for (const Case& c : cases) {
        // One answer is scripted for each question, just before it is asked.
        box.answers.push_back(c.answer);
        EXPECT_EQ(AskAppMessage(c.buttons, 16, 1), c.code) << c.buttons;
        EXPECT_EQ(box.shown.back().buttons, c.shown);
        EXPECT_EQ(box.shown.back().text, "OK to discard the data being edited?");
        EXPECT_EQ(box.shown.back().icon, Platform::EMessageIcon::Warning);
    }
    // One stop for each of the seven cases; checked before the next question.
    EXPECT_EQ(stops, 7);
    EXPECT_EQ(AskAppMessage(1, 1000, 1), 1) << "an id without text asks an empty question";
    EXPECT_EQ(box.shown.back().text, "");
}

TEST_F(AppMessagesTest, WithoutAMessageBoxAQuestionAnswersCancel)
{
    PimGetFramework().SetMessageBoxTextOut(nullptr);
    EXPECT_EQ(AskAppMessage(1, 16, 1), 1);
    // Yes/No offers no Cancel button, but without a box the answer is still the Cancel code.
    EXPECT_EQ(AskAppQuestion(2, "Go on?", 1), 1);
    EXPECT_TRUE(box.shown.empty());
}

}  // namespace
