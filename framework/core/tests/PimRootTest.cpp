/*
 * Tests the framework object that PimGetFramework returns, from manager creation through message
 * output to shutdown. The fixture hands it a fake view manager and a fake MIDI manager, keeps raw
 * pointers to both, and lets the fakes and the logged outputs write to one shared log. The tests
 * compare that whole log, so an extra, absent or misplaced event fails them. The framework
 * outlives each test, which is why whatever a test sets there has to be undone afterwards.
 */
#include "framework/core/PimFramework.h"
#include "framework/core/PimResourceManager.h"
#include "framework/script/PimTextOut.h"

#include "framework/core/tests/FakeViewManager.h"

#include "foundation/gt/FileSystem.h"
#include "foundation/gt/LanguageStringTable.h"
#include "platform/fakes/FakeShell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs its deletion in a log shared with the test.
template <typename Base>
class CLogged final : public Base {
public:
    // The log is held by reference, so it must outlive the object. The fixture's log does, because
    // TearDown has the framework delete its outputs while the fixture still exists.
    CLogged(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~CLogged() override { m_log.push_back("delete " + m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

using CLoggedTextOut = CLogged<CPimTextOutStringStream>;

class PimRootTest : public ::testing::Test {
protected:
    // The raw pointers are taken before the unique_ptrs are moved into the framework; afterwards
    // they only observe. Both managers are in place before the error output is set, so that one
    // call has both to reach.
    void SetUp() override {
        auto views = std::make_unique<CFakeViewManager>(std::vector<CFakeViewManager::CPanel>{}, &m_log);
        m_views = views.get();
        auto midi = std::make_unique<CFakeMidiManager>(&m_log);
        m_midi = midi.get();
        framework().SetViewManager(std::move(views));
        framework().SetMidiManager(std::move(midi));
        // The framework owns this output from the next call on: it deletes it when another
        // replaces it or when DestroyManagers runs. Tests therefore allocate outputs with new and
        // never delete them.
        m_errors = new CLoggedTextOut(m_log, "errors");
        framework().SetErrorTextOut(m_errors);
    }
    void TearDown() override {
        // DestroyManagers comes first because it closes the managers, so they must still be
        // installed. Tests that already called it get a second call here, which has to be
        // harmless.
        framework().DestroyManagers();
        framework().SetViewManager(nullptr);
        framework().SetMidiManager(nullptr);
        framework().GetScriptDefinitions() = {};
    }
    static CPimFramework& framework() { return PimGetFramework(); }

    std::vector<std::string> m_log;
    CFakeViewManager* m_views = nullptr;
    CFakeMidiManager* m_midi = nullptr;
    CLoggedTextOut* m_errors = nullptr;
};

TEST_F(PimRootTest, TheErrorOutputReachesEveryManager) {
    EXPECT_EQ(m_views->errorOut, m_errors);
    EXPECT_EQ(m_midi->errorOut, m_errors);
    EXPECT_EQ(framework().GetResourceManager().GetErrorOutput(), m_errors);
    // A plain output without logging, so the log compared below can hold nothing but the deletion
    // of the replaced one.
    auto* other = new CPimTextOutStringStream;
    framework().SetErrorTextOut(other);
    EXPECT_EQ(m_views->errorOut, other);
    EXPECT_EQ(framework().GetResourceManager().GetErrorOutput(), other);
    EXPECT_EQ(m_log, (std::vector<std::string>{"delete errors"}));
}

TEST_F(PimRootTest, CreatesTheManagersInOrder) {
    ASSERT_TRUE(framework().CreateManagers());
    EXPECT_EQ(m_log, (std::vector<std::string>{"create MIDI manager", "create view manager"}));
    EXPECT_EQ(CPimResourceManager::GetInstance(), &framework().GetResourceManager());
    EXPECT_EQ(m_errors->GetText(), "");
}

// Creation runs resources, MIDI, views and stops at the first failure. Each case breaks one stage
// and checks the complete error text and which fakes were asked to create.
TEST_F(PimRootTest, TheFirstFailingManagerEndsCreation) {
    struct Case {
        const char* name;
        bool badBitmap;
        bool midiFails;
        bool viewsFail;
        const char* message;
        // A fake logs its create call even when it is told to fail, so the "views" case lists both
        // managers while the "resources" case lists none.
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {"resources", true, false, false,
         "Bitmap b state count must be greater than 0.\nUnable to convert bitmap definition bitmap to bitmap.\n"
         "Unable to create resource manager.\n",
         {}},
        {"MIDI", false, true, false, "Unable to create MIDI manager.\n", {"create MIDI manager"}},
        {"views", false, false, true, "Unable to create view manager.\n",
         {"create MIDI manager", "create view manager"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* errors = new CPimTextOutStringStream;
        // In the first turn this deletes the fixture's logged output and adds "delete errors" to
        // the log, so the log is cleared only afterwards. m_errors must not be used from here on.
        framework().SetErrorTextOut(errors);
        m_log.clear();
        framework().GetScriptDefinitions() = {};
        if (c.badBitmap) {
            framework().GetScriptDefinitions().bitmaps = {{"bitmap", {{"name", "b"}, {"stateCount", "0"}}}};
        }
        // Both results are set in each turn, so the failure chosen for one case does not carry
        // over into the next.
        m_midi->createResult = !c.midiFails;
        m_views->createResult = !c.viewsFail;
        EXPECT_FALSE(framework().CreateManagers());
        EXPECT_EQ(errors->GetText(), c.message);
        EXPECT_EQ(m_log, c.created);
        // In the MIDI and view cases the resource stage had already succeeded, so it is closed
        // before the next turn creates it again.
        framework().GetResourceManager().Close();
    }
    // Without a MIDI manager at all the start fails the same way.
    framework().SetMidiManager(nullptr);
    auto* errors = new CPimTextOutStringStream;
    framework().SetErrorTextOut(errors);
    // The last case left the view manager failing. Resetting it leaves the absent MIDI manager as
    // the only cause of failure.
    m_views->createResult = true;
    EXPECT_FALSE(framework().CreateManagers());
    EXPECT_EQ(errors->GetText(), "Unable to create MIDI manager.\n");
}

TEST_F(PimRootTest, ShutdownClosesManagersThenDeletesSharedOutputsOnceAndThePlatformObjects) {
    // One object goes into both the buffered and the error slot. Shutdown must notice this, and
    // the log must show "delete shared" once, not twice.
    auto* shared = new CLoggedTextOut(m_log, "shared");
    framework().SetBufferedTextOut(shared);
    framework().SetErrorTextOut(shared);  // deletes the old error output
    framework().SetMessageBoxTextOut(new CLoggedTextOut(m_log, "box"));
    framework().SetClipboardTextOut(new CLoggedTextOut(m_log, "clipboard"));
    framework().SetTipBar(new CLogged<CPimTipBar>(m_log, "tip bar"));
    auto* progress = new CLogged<CPimProgressBar>(m_log, "progress bar");
    framework().SetProgressBar(progress);
    EXPECT_EQ(m_views->progressBar, progress);
    framework().SetPopupMenu(new CLogged<CPimPopupMenu>(m_log, "popup menu"));
    // Drops the "delete errors" entry that replacing the error output produced above.
    m_log.clear();

    framework().DestroyManagers();
    // The managers close in the reverse of their creation order, and before any output is deleted,
    // so they can still write while closing.
    EXPECT_EQ(m_log, (std::vector<std::string>{"close view manager", "close MIDI manager", "delete box", "delete shared",
                                               "delete clipboard", "delete tip bar", "delete progress bar",
                                               "delete popup menu"}));
    EXPECT_EQ(framework().GetErrorTextOut(), nullptr);
    EXPECT_EQ(framework().GetTipBar(), nullptr);
    EXPECT_EQ(framework().GetProgressBar(), nullptr);
    // DestroyManagers closes the managers but keeps the objects, so the fake can still be read.
    // Its pointers must be cleared, or they would refer to deleted objects.
    EXPECT_EQ(m_views->errorOut, nullptr);
    EXPECT_EQ(m_views->progressBar, nullptr);
}

TEST_F(PimRootTest, DumpListsEveryManagerUnderItsHeading) {
    CPimTextOutStringStream out;
    framework().Dump(out);
    const std::string text = out.GetText();
    const char* const headings[] = {"<!-- buffer manager -->\n", "<!-- MIDI manager -->\nmidi\n",
                                    "<!-- view manager -->\nviews\n", "<!-- resource manager -->\n"};
    // Each search starts where the previous heading was found, so the headings must appear in this
    // order, with other text allowed between them.
    std::size_t position = 0;
    for (const char* heading : headings) {
        const std::size_t found = text.find(heading, position);
        ASSERT_NE(found, std::string::npos) << heading;
        position = found;
    }
}

// Remembers what it was asked and what it showed.
class CAskingTextOut final : public CPimTextOutStringStream {
public:
    // Returns 2 because the framework answers 1 when there is no message box output; the result
    // thus tells which of the two replied.
    int Ask(int buttons, std::string_view text, int icon) override {
        asked.push_back(std::to_string(buttons) + " " + std::string(text) + " " + std::to_string(icon));
        return 2;
    }
    std::vector<std::string> asked;
};

TEST_F(PimRootTest, LocalizedMessagesAreQueuedShownAndAsked) {
    GT::CLanguageStringTable& strings = PimGetLocalizedStrings();
    strings.SetString(0, 12, "Song saved.");
    // Nobody to ask: the question is cancelled, never taken as OK or Yes.
    framework().SetMessageBoxTextOut(nullptr);
    EXPECT_EQ(PimAskMessage(1, 12, 0), 1);
    EXPECT_EQ(PimAskMessage(2, 12, 0), 1);
    EXPECT_EQ(PimAlertMessage(12), 1);
    auto* box = new CAskingTextOut;
    framework().SetMessageBoxTextOut(box);
    PimQueueMessage(12);  // no queued-message buffer yet: nothing happens
    framework().SetBufferedTextOut(new CPimTextOutBuffer);
    PimQueueMessage(99);  // no text
    // String 99 was never set, so queuing it adds nothing and the flush leaves the box empty.
    PimFlushMessages();
    EXPECT_EQ(box->GetText(), "");
    PimQueueMessage(12);
    PimFlushMessages();
    EXPECT_EQ(box->GetText(), "Song saved.");
    EXPECT_EQ(PimAskMessage(2, 12, 0), 2);
    EXPECT_EQ(PimAlertMessage(12), 2);
    // The alert arrives as a question with buttons 0 and icon 1. The calls made before the box was
    // installed left no entry.
    EXPECT_EQ(box->asked, (std::vector<std::string>{"2 Song saved. 0", "0 Song saved. 1"}));

    strings.SetString(0, 13, "Manual.pdf");
    Platform::CFakeShell shell;
    Platform::CShellScope scope(shell);
    PimOpenLocalizedDocument(13);
    ASSERT_EQ(shell.opened.size(), 1u);
    // The string table holds only a file name; the document is looked up in the module directory.
    EXPECT_EQ(shell.opened[0], GT::GetModuleDirectory() + "/Manual.pdf");
    // The table is shared and TearDown does not reset it, so the test empties it itself.
    strings.Clear();
}

}  // namespace
