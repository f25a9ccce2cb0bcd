/*
 * Exercises the text output base class and its targets: a string, a queue for one text, a file,
 * message boxes and the clipboard. Indentation, formatting and queueing are checked by reading
 * back the collected text. The box and clipboard tests install a fake through a scope object,
 * write through the real class and then inspect what the fake recorded. The scope has to exist
 * before the first write or question.
 */
#include "framework/script/Clipboard.h"
#include "framework/script/PimTextOut.h"
#include "framework/script/TextOutBox.h"
#include "platform/fakes/FakeClipboard.h"
#include "platform/fakes/FakeMessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

using Platform::EMessageAnswer;
using Platform::EMessageButtons;
using Platform::EMessageIcon;

// Remembers each Output call separately.
class CRecordingTextOut : public CPimTextOut {
public:
    // Copies the text, since the view may point to a temporary that is gone when the test
    // compares.
    void Output(std::string_view text) override { outputs.emplace_back(text); }
    std::vector<std::string> outputs;
};

TEST(PimTextOut, IndentsOnlyAtTheStartOfALine) {
    CPimTextOutStringStream out;
    out.Indent(4);
    out.Write("first\nsecond");
    // The previous write ended inside a line, so this text gets no indentation although 4 is still
    // in force.
    out.Write(" continued\n");
    out.Indent(-4);
    out.Write("flush\n");
    EXPECT_EQ(out.GetText(), "    first\n    second continued\nflush\n");
}

TEST(PimTextOut, IndentationNeverDropsBelowNone) {
    CPimTextOutStringStream out;
    out.Indent(4);
    // 4 - 8 stops at 0 and leaves no debt: the following Indent(2) gives two spaces, not none.
    out.Indent(-8);
    EXPECT_EQ(out.GetIndentation(), "");
    out.Indent(2);
    out.Write("x\n");
    EXPECT_EQ(out.GetText(), "  x\n");
}

TEST(PimTextOut, EachWriteIsOneOutputEvenWhenEmpty) {
    CRecordingTextOut out;
    out.Write("");
    // A line feed inside a text does not split it, and each << is an output of its own.
    out << "a\nb" << "c";
    out.WriteFormat("%s=%d\n", "tempo", 120);
    EXPECT_EQ(out.outputs, (std::vector<std::string>{"", "a\nb", "c", "tempo=120\n"}));
}

TEST(PimTextOut, FormattedWritesAreCutNotOverrun) {
    CPimTextOutStringStream out;
    const std::string name(2000, 'n');
    out.WriteFormat("Unable to read bitmap %s.\n", name.c_str());
    // The fixed part before the name takes 22 bytes, so 489 of the 2000 letters survive and the
    // closing period and line feed are lost.
    EXPECT_EQ(out.GetText().size(), 511u);
    EXPECT_TRUE(out.GetText().starts_with("Unable to read bitmap nnn"));
}

TEST(PimTextOut, BaseAnswersOkAndDropsItsText) {
    CPimTextOut out;
    // The answer is 0 even though button set 2 is a yes/no question, so code running without a
    // user interface gets the OK code here and not a yes.
    EXPECT_EQ(out.Ask(2, "Sure?", 0), 0);
    out.Write("dropped");
}

TEST(PimTextOutBuffer, KeepsOnlyTheLastTextUntilFlushed) {
    CPimTextOutBuffer queued;
    CPimTextOutStringStream shown;
    queued.Write("first");
    queued.Write("second");
    queued.Flush(&shown);
    EXPECT_EQ(shown.GetText(), "second");
    EXPECT_EQ(queued.GetText(), "");

    CRecordingTextOut target;
    // The first Flush emptied the queue. Flushing again must not call Output at all, whereas
    // Write("") on a plain output does.
    queued.Flush(&target);
    EXPECT_TRUE(target.outputs.empty()) << "an empty queue shows nothing";

    queued.Write("lost");
    // A null target still empties the queue, so the text cannot turn up at a later Flush.
    queued.Flush(nullptr);
    EXPECT_EQ(queued.GetText(), "");
}

TEST(PimTextOutFStream, AppendsToTheFileItsOwnerOpened) {
    char folder[] = "/tmp/pimtextout-XXXXXX";
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/report.txt";
    {
        CPimTextOutFStream out;
        out.GetStream().open(path);
        ASSERT_TRUE(out.GetStream().is_open());
        out.Indent(2);
        out.Write("a\n");
        out.Write("b\n");
        // Closing before the check brings out errors of the final flush, and the file is complete
        // before it is read back.
        out.GetStream().close();
        EXPECT_TRUE(out.GetStream().good());
    }
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "  a\n  b\n");
    std::filesystem::remove_all(folder);
}

TEST(TextOutBox, AskShowsTheAskedBoxAndMapsTheAnswer) {
    struct Case {
        int buttons;
        int icon;
        EMessageAnswer pressed;
        EMessageButtons shownButtons;
        EMessageIcon shownIcon;
        int answer;
    };
    // The answer codes are 0 for OK, 1 for Cancel, 2 for Yes and 3 for No; a closed box counts as
    // 1 whatever its buttons were. Button codes 0 and 7 both show a plain OK box, and the unknown
    // icon code 5 falls back to the warning icon.
    const Case cases[] = {
        {1, 0, EMessageAnswer::Ok, EMessageButtons::OkCancel, EMessageIcon::Question, 0},
        {1, 0, EMessageAnswer::Cancel, EMessageButtons::OkCancel, EMessageIcon::Question, 1},
        {2, 2, EMessageAnswer::Yes, EMessageButtons::YesNo, EMessageIcon::Error, 2},
        {2, 1, EMessageAnswer::No, EMessageButtons::YesNo, EMessageIcon::Warning, 3},
        {3, 5, EMessageAnswer::Cancel, EMessageButtons::YesNoCancel, EMessageIcon::Warning, 1},
        {3, 0, EMessageAnswer::Closed, EMessageButtons::YesNoCancel, EMessageIcon::Question, 1},
        {0, 1, EMessageAnswer::Ok, EMessageButtons::Ok, EMessageIcon::Warning, 0},
        {7, 1, EMessageAnswer::Closed, EMessageButtons::Ok, EMessageIcon::Warning, 1},
    };
    for (const auto& c : cases) {
        // A new fake per case keeps the count of shown boxes at one.
        Platform::CFakeMessageBox box;
        Platform::CMessageBoxScope scope(box);
        box.answers = {c.pressed};
        CTextOutBox out;
        EXPECT_EQ(out.Ask(c.buttons, "Overwrite the pattern?", c.icon), c.answer) << c.buttons << "/" << c.icon;
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].text, "Overwrite the pattern?");
        EXPECT_EQ(box.shown[0].buttons, c.shownButtons);
        EXPECT_EQ(box.shown[0].icon, c.shownIcon);
    }
}

TEST(TextOutBox, EachWriteIsAnOkBox) {
    Platform::CFakeMessageBox box;
    Platform::CMessageBoxScope scope(box);
    CTextOutBox out;
    out.Write("Unable to open script.");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Unable to open script.");
    EXPECT_EQ(box.shown[0].buttons, EMessageButtons::Ok);
    EXPECT_EQ(box.shown[0].icon, EMessageIcon::Warning);
}

TEST(Clipboard, EachWriteReplacesTheClipboardText) {
    Platform::CFakeClipboard clipboard;
    Platform::CClipboardScope scope(clipboard);
    CClipboard out;
    out.Write("first");
    out.Write("second");
    EXPECT_EQ(clipboard.text, "second");
    EXPECT_EQ(clipboard.writes, 2);
}

}  // namespace
