/*
 * Commits long change lists through the view layer and checks how a panel receives them. A list
 * above 8192 values reaches the control "ok" in batches, whose sizes it records, while the
 * installed progress bar logs what it is told. The fixture builds the layout, opens "main" and
 * empties the recorded sizes before a test marks values and commits. Other tests use the bar's
 * position callback or a control's own hooks to run code in the middle of an update: a nested
 * commit, pumped input, or the closing of the panel being served.
 */
#include "ViewsFixture.h"

#include "foundation/gt/LanguageStringTable.h"

namespace {

// Records what the views ask of it.
class CRecordingProgressBar final : public CPimProgressBar {
public:
    void Begin(std::int32_t steps, const std::string& text, bool cancelable) override {
        // An empty text leaves a trailing blank, which is why the tests expect "begin 2 " rather
        // than "begin 2".
        log.push_back("begin " + std::to_string(steps) + " " + text + (cancelable ? " cancelable" : ""));
    }
    void End() override { log.push_back("end"); }
    // The position goes to the base class first, so GetPos stays right, and is not logged. The
    // hook then runs inside the update, where a test can act as a message pump.
    void SetPos(std::int32_t position) override {
        CPimProgressBar::SetPos(position);
        if (onPos) {
            onPos();
        }
    }
    void SetText(const std::string& text) override {
        CPimProgressBar::SetText(text);
        log.push_back(text);
    }
    std::vector<std::string> log;
    std::function<void()> onPos;
};

class BatchesTest : public CViewsFixture {
protected:
    void SetUp() override {
        m_bar = new CRecordingProgressBar;
        PimGetFramework().SetProgressBar(m_bar);
        ASSERT_TRUE(Build(FixtureScript())) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        m_ok = Find("main.tools.ok");
        // Opening the panel may already have delivered values, so the record starts empty here.
        m_ok->batchSizes.clear();
    }
    // The change list as the road leaves it after `count` marks of one value.
    void MarkLevel(std::size_t count) {
        // One pointer is repeated: the batches count list entries, not distinct values.
        std::vector<CPimValue*> values(count, &Value("wq.v.level"));
        Buffers().MarkChangedAll(values);
    }

    CRecordingProgressBar* m_bar = nullptr;
    CTestControl* m_ok = nullptr;
};

TEST_F(BatchesTest, LongListsGoInBatchesUnderProgress) {
    PimGetLocalizedStrings();
    struct Case {
        std::size_t count;
        std::vector<std::size_t> batches;
        std::vector<std::string> progress;
    };
    // Exactly 8192 entries still fit one batch and show no progress. The announced steps agree
    // with count / 8192 + 1: 8193 gives 2, and 16384 gives 3 although two batches follow.
    const Case cases[] = {
        {1, {1}, {}},
        {8192, {8192}, {}},
        {8193, {8192, 1}, {"begin 2 ", "", "", "end"}},
        {16384, {8192, 8192}, {"begin 3 ", "", "", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        m_ok->batchSizes.clear();
        m_bar->log.clear();
        // The same bar serves every case, so its position must return to zero for the check after
        // the loop.
        m_bar->SetPos(0);
        MarkLevel(c.count);
        EXPECT_TRUE(PimCommitChanges());
        EXPECT_EQ(m_ok->batchSizes, c.batches);
        EXPECT_EQ(m_bar->log, c.progress);
        EXPECT_TRUE(Buffers().GetChangedValues().empty());
    }
    EXPECT_EQ(m_bar->GetPos(), 2) << "one step per batch";
}

TEST_F(BatchesTest, AnEmptyListReachesNoPanel) {
    const int refreshed = m_ok->refreshed;
    EXPECT_FALSE(Views().OnBuffersChanged(CPimValueList{}));
    EXPECT_TRUE(m_ok->batchSizes.empty());
    EXPECT_EQ(m_ok->refreshed, refreshed);
    CPimValue& other = Value("wq.v.answer");
    EXPECT_FALSE(Views().OnBuffersChanged(CPimValueList{&other})) << "nobody shows that value";
}

TEST_F(BatchesTest, ACommitFromOpenInsideALongUpdateRunsClean) {
    // "late" opens during the update and commits at once, as a name list does.
    ASSERT_TRUE(Build(FixtureScript(std::string(kFixturePanels) + R"(
<panelType><type>latePanel</type><name>late</name><size>50,50</size><openCondition>wq.v.pick</openCondition>
  <control><type>test</type><name>writer</name><valueRef>wq.v.answer</valueRef></control>
</panelType>
<panel><type>latePanel</type></panel>
)")))
        << Errors();
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CTestControl* writer = Find("late.writer");
    writer->onOpen = [](CTestControl& control) { control.CommitInteger(0, 9); };
    CTestControl* ok = Find("main.tools.ok");
    ok->batchSizes.clear();

    // The change of "pick" and these 9000 entries make 9001. The first batch takes 8192 and leaves
    // 809; the 1 between them is the answer committed by the opening panel.
    std::vector<CPimValue*> values(9000, &Value("wq.v.level"));
    Buffers().SetValue(Value("wq.v.pick"), 1);
    Buffers().MarkChangedAll(values);
    PimCommitChanges();
    EXPECT_TRUE(Root("late")->IsOpen());
    EXPECT_EQ(Value("wq.v.answer").GetInteger(), 9);
    EXPECT_EQ(ok->batchSizes, (std::vector<std::size_t>{8192, 1, 809})) << "the nested commit showed only its own";
    EXPECT_TRUE(Buffers().GetChangedValues().empty());
}

TEST_F(BatchesTest, InputPumpedDuringAnUpdateIsDropped) {
    // A progress dialog pumps the window's messages while the batches run.
    m_bar->onPos = [this] {
        Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {110, 50}, 0);
        Client("main").OnFrameKey(CPimKeyInfo::kDown, 'A', 0);
        Client("main").OnFrameTimer();
    };
    m_ok->SetFocus(true);
    // One entry over the batch size is needed, since a shorter list never moves the bar and the
    // hook would not run.
    MarkLevel(8193);
    PimCommitChanges();
    EXPECT_TRUE(m_ok->mice.empty());
    EXPECT_TRUE(m_ok->keys.empty());
    EXPECT_EQ(m_ok->ticks, 0);
    m_bar->onPos = nullptr;
    // The same click arrives once the update is over, which proves that the point does hit the
    // control.
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {110, 50}, 0);
    EXPECT_EQ(m_ok->mice.size(), 1u);
}

TEST_F(BatchesTest, AControlClosingItsOwnPanelThenReleasingTheCapture) {
    // An unlatch button whose function closes the panel it lives in.
    CTestControl* ok = Find("main.tools.ok");
    ok->onMouse = [this](CTestControl& control, const CPimMouseInfo& mouse) {
        if (mouse.kind == CPimMouseInfo::kLeftDown) {
            // The capture is taken before the commit, so the panel closes while its own control
            // holds it. The later release then runs without a window.
            control.SetCapture(true);
            Buffers().SetValue(Value("wq.v.showMain"), 0);
            PimCommitChanges();
            control.SetCapture(false);
        }
        return true;
    };
    Client("main").OnFrameMouse(CPimMouseInfo::kLeftDown, {110, 50}, 0);
    EXPECT_FALSE(Root("main")->IsOpen());
    EXPECT_EQ(Frame("main"), nullptr);
    EXPECT_FALSE(ok->HasCapture());
    EXPECT_EQ(Views().GetCaptureView(), nullptr);
    EXPECT_EQ(host.strayCalls, 0) << "nothing reached the destroyed window";
}

}  // namespace
