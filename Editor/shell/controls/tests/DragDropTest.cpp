/*
 * Drives drags with mouse and key events sent to a root panel and checks who hears what, in which
 * order. A source's operator turns the moves into a payload text such as "item:7/", the control
 * under the pointer gets it in OnDragDrop, and that control's own operator reads it and calls its
 * handler. CDragControl logs these handler calls, so one log shows the source side and the
 * receiver side. CDragSymbol is a source of its own, whose pressed and dragging states and
 * listeners are shared by the whole class, so its tests end with the button released.
 */
#include "Editor/shell/controls/DragDropOperator.h"
#include "Editor/shell/controls/DragSymbol.h"
#include "Editor/shell/controls/tests/ShellTestSupport.h"

#include "platform/fakes/PaintSurface.h"

#include <gtest/gtest.h>

namespace {

using ShellTest::CodedPixel;

TEST(PayloadTest, ReceiversReadKindNumberAndFile) {
    struct Case {
        const char* receiverKind;
        const char* text;
        std::string kind;
        std::int32_t number;
        bool isFile;
    };
    // The kind is whatever stands before the colon, also for a foreign payload. The number is read
    // only when the kind is the receiver's own, and it must stand complete between the prefix and
    // a "/".
    const Case cases[] = {
        {"dragPattern", "dragPattern:0/", "dragPattern", 0, false},
        {"dragPattern", "dragPattern:17/", "dragPattern", 17, false},
        {"dragPattern", "dragPattern:-3/", "dragPattern", -3, false},
        // no "/" after the prefix, no number before it, a number too large: 0
        {"dragPattern", "dragPattern:17", "dragPattern", 0, false},
        {"dragPattern", "dragPattern:x/", "dragPattern", 0, false},
        {"dragPattern", "dragPattern:99999999999/", "dragPattern", 0, false},
        // another kind is never read
        {"dragPattern", "arrangeItem:5/", "arrangeItem", 0, false},
        {"dragPattern", "file:/x/y.mid", "file", 0, true},
        {"dragPattern", "no colon at all", "", 0, false},
        // the unknown prefix reads no payload as its own
        {"<unknown>", "<unknown>:5/", "<unknown>", 0, false},
        {"<unknown>:", "<unknown>:5/", "<unknown>", 0, false},
    };
    for (const Case& c : cases) {
        const CDragDropOperator receiver(false, true, c.receiverKind);
        const auto payload = receiver.MakePayload(c.text);
        EXPECT_EQ(payload.kind, c.kind) << c.text;
        EXPECT_EQ(payload.number, c.number) << c.text;
        EXPECT_EQ(payload.isFile, c.isFile) << c.text;
    }
    // A kind that already ends in a colon gets no second one, and an empty kind gets none at all.
    EXPECT_EQ(CDragDropOperator(true, false, "a:").GetPrefix(), "a:");
    EXPECT_EQ(CDragDropOperator(true, false, "").GetPrefix(), "");
}

// A control with an embedded operator that records what its handler hears.
class CDragControl final : public CPimControl, public CDragDropOperator::IHandler {
public:
    // The factory creates controls without arguments, so the kind for the next one comes from this
    // static. It is returned by reference so that it can be changed between two creations.
    static std::string& NextKind() {
        static std::string kind = "item";
        return kind;
    }
    CDragControl() : op(true, true, NextKind()) {}
    const std::string& GetTypeName() const override {
        static const std::string name = "dragTest";
        return name;
    }
    // The operator is registered only once the base class has created the control. The control is
    // passed twice, as the control itself and as the handler that hears the calls.
    bool Create(CPimPanel* parent) override { return CPimControl::Create(parent) && op.Register(this, this); }
    void Draw(const CDrawInfo&) override {}
    bool OnMouse(const CPimMouseInfo& mouse) override {
        // Without the capture only points inside the control count. With it, moves and the release
        // outside must still reach the operator, or a drag could never leave its source.
        if (!HasCapture() && !GetRect().Contains(mouse.point)) {
            return false;
        }
        if (mouse.kind == CPimMouseInfo::kLeftDown) {
            // The press itself is not handed to the operator's OnMouse, so the operator learns its
            // start point from the first move.
            op.TakeCapture();
            return true;
        }
        return op.OnMouse(mouse);
    }
    bool OnKey(const CPimKeyInfo& key) override { return op.OnKey(key); }
    // The receiving side: drags from other controls, and from this one too, come in here.
    bool OnDragDrop(const CPimDragDropInfo& drop) override { return op.OnDragDrop(drop); }

    void DdoDragBegin(const CPimMouseInfo& mouse, bool started) override {
        log.push_back("begin " + std::to_string(mouse.point.x) + (started ? " started" : ""));
    }
    // The mouse is null when a drag ends without a mouse event, as with Escape, so it is tested
    // before use.
    void DdoDragEnd(const CPimMouseInfo* mouse, bool dropped) override {
        log.push_back(std::string("end ") + (mouse ? "mouse" : "none") + (dropped ? " dropped" : ""));
    }
    // Becomes the number in the payload: 7 gives "item:7/".
    std::int32_t DdoGetDragData(const CPimMouseInfo&) override { return data; }
    // With accept set to false the control refuses, but the question is still logged.
    bool DdoCanAccept(const std::string& text, const CDragDropOperator::CPayload&) override {
        log.push_back("can " + text);
        return accept;
    }
    // Called while a drag passes over the control as well, not only at the release, hence "over"
    // in the log. The real drop is logged by DdoDropped.
    bool DdoDrop(CPimPoint point, const CDragDropOperator::CPayload& payload) override {
        log.push_back("over " + std::to_string(point.x) + " " + std::to_string(payload.number));
        return true;
    }
    void DdoDropped(const std::string& text, const CDragDropOperator::CPayload&) override {
        log.push_back("dropped " + text);
    }

    CDragDropOperator op;
    std::vector<std::string> log;
    std::int32_t data = 7;
    bool accept = true;
};

// There is no call to register it: a listener is in the list from its construction to its
// destruction. In the tests state 0 arrives when a drag begins and 1 when it ends.
class CStateListener final : public CDragSymbol::IListener {
public:
    void OnDragSymbolState(int state) override { states.push_back(state); }
    std::vector<int> states;
};

// Root "main" 300 x 200: source "a" (item kind) at (10, 10) 40 x 40, receiver
// "b" (item kind) at (100, 10), "other" (another kind) at (200, 10); drag
// symbol "sym" at (10, 100) bound to wq.v.pick.
class DragDropTest : public ShellTest::CShellFixture {
protected:
    void SetUp() override {
        factory.Add("dragTest", &PimNewControl<CDragControl>);
        factory.Add("dragSymbol", &PimNewControl<CDragSymbol>);
        // Three states of 12 x 10, so the symbol covers 10..21 across and 100..109 down; the
        // presses at (15, 105) rely on that.
        ShellTest::WriteCodedBitmap(folder, "sym", 12, 10, 3, true);
        ASSERT_TRUE(Build(FixtureScript(R"(
<bitmap><name>sym</name><stateCount>3</stateCount><direction>1</direction></bitmap>
<panelType><type>p</type><name>main</name><size>300,200</size>
  <control><type>dragTest</type><name>a</name><position>10,10</position><size>40,40</size></control>
  <control><type>dragTest</type><name>b</name><position>100,10</position><size>40,40</size></control>
  <control><type>dragSymbol</type><name>sym</name><position>10,100</position><bitmapRef>sym</bitmapRef>
    <valueRef>wq.v.pick</valueRef></control>
</panelType>
<panel><type>p</type></panel>)"))) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        a = Find<CDragControl>("main.a");
        b = Find<CDragControl>("main.b");
        symbol = Find<CDragSymbol>("main.sym");
        ASSERT_TRUE(a && b && symbol);
    }
    // Points are in the root panel's coordinates, and the panel decides which control hears the
    // event.
    void Mouse(std::int32_t kind, CPimPoint point) { Client("main").OnFrameMouse(kind, {point.x, point.y}, 0); }

    // Keeps each cursor kind that was set, so kinds.back() is the one showing now.
    ShellTest::CRecordingCursor cursor;
    CDragControl* a = nullptr;
    CDragControl* b = nullptr;
    CDragSymbol* symbol = nullptr;
};

TEST_F(DragDropTest, AnEmbeddedOperatorStartsOnlyPastTenPixels) {
    Mouse(CPimMouseInfo::kLeftDown, {20, 20});
    // Needed in each of these drags: without it the next move would only become the start point
    // and nothing would begin.
    Mouse(CPimMouseInfo::kMove, {20, 20});  // the first move sets the start point
    Mouse(CPimMouseInfo::kMove, {30, 20});  // exactly 10: nothing starts
    Mouse(CPimMouseInfo::kMove, {20, 30});
    EXPECT_TRUE(a->log.empty());
    EXPECT_FALSE(a->op.IsDragging());
    // 31 - 20 = 11 is past the limit of 10.
    Mouse(CPimMouseInfo::kMove, {31, 20});
    // The source hears its own drag-over too, as any control under the pointer.
    EXPECT_EQ(a->log, (std::vector<std::string>{"begin 31 started", "over 31 7", "can item:7/"}));
    EXPECT_EQ(cursor.kinds.back(), 14);  // over its own control
    Mouse(CPimMouseInfo::kMove, {110, 20});
    EXPECT_EQ(cursor.kinds.back(), 14);  // the receiver accepted: its cursor
    EXPECT_EQ(b->log, (std::vector<std::string>{"over 110 7", "can item:7/"}));
    // The release ends both sides: the receiver hears the drop, the source hears the end, and
    // capture and cursor go back.
    Mouse(CPimMouseInfo::kLeftUp, {110, 20});
    EXPECT_EQ(b->log.back(), "dropped item:7/");
    EXPECT_EQ(a->log.back(), "end mouse dropped");
    EXPECT_FALSE(a->HasCapture());
    EXPECT_EQ(cursor.kinds.back(), 0);
}

TEST_F(DragDropTest, OutsideTheWindowOnlyTheDefaultCursorShows) {
    Mouse(CPimMouseInfo::kLeftDown, {20, 20});
    Mouse(CPimMouseInfo::kMove, {20, 20});
    // The panel is 300 wide, so x = 400 is outside. The distance is enough for a drag, but the
    // handler hears nothing until the pointer is back.
    Mouse(CPimMouseInfo::kMove, {400, 20});  // outside the root panel: started, nothing sent
    EXPECT_TRUE(a->log.empty());
    EXPECT_TRUE(b->log.empty());
    EXPECT_EQ(cursor.kinds.back(), 0);
    Mouse(CPimMouseInfo::kMove, {200, 20});  // back in: begins now, elsewhere cursor
    // The begin call carries the point of the return, 200, and not the one where the limit was
    // passed.
    EXPECT_EQ(a->log, (std::vector<std::string>{"begin 200 started"}));
    EXPECT_EQ(cursor.kinds.back(), 13);
}

TEST_F(DragDropTest, RefusedAndZeroPayloadDropsAreStillTaken) {
    b->accept = false;
    Mouse(CPimMouseInfo::kLeftDown, {20, 20});
    Mouse(CPimMouseInfo::kLeftUp, {110, 20});  // a release outside drops though no drag began
    // The flag tells that a control took the drop, not that its handler agreed: b refuses and logs
    // no "dropped", yet the source hears that it was dropped.
    EXPECT_EQ(a->log, (std::vector<std::string>{"end mouse dropped"}));
    EXPECT_EQ(b->log, (std::vector<std::string>{"can item:7/"}));

    // An own payload numbered 0 is taken without asking the handler.
    b->log.clear();
    // The payload becomes "item:0/". The handler would still refuse, so the empty log shows that
    // it was not even asked.
    a->data = 0;
    Mouse(CPimMouseInfo::kLeftDown, {20, 20});
    Mouse(CPimMouseInfo::kLeftUp, {110, 20});
    EXPECT_TRUE(b->log.empty());
}

TEST_F(DragDropTest, EscapeCancelsEveryOperator) {
    Mouse(CPimMouseInfo::kLeftDown, {20, 20});
    Mouse(CPimMouseInfo::kMove, {20, 20});
    // 40 pixels from the start, so the drag is on; the point lies between the two controls.
    Mouse(CPimMouseInfo::kMove, {60, 20});
    // The key is meant for the control with the focus, so this has to hold before Escape is sent.
    ASSERT_TRUE(a->HasFocus());
    Client("main").OnFrameKey(CPimKeyInfo::kDown, 27, 0);  // Escape's virtual-key code
    EXPECT_FALSE(a->HasCapture());
    EXPECT_EQ(a->log.back(), "end none");
    // This drag never passed over b, and still its handler is told of the end, without a mouse
    // event.
    EXPECT_EQ(b->log.back(), "end none");
    EXPECT_EQ(cursor.kinds.back(), 0);
}

TEST_F(DragDropTest, TheSymbolDragsAtTheFirstMoveThatChangesPosition) {
    CStateListener listener;
    Mouse(CPimMouseInfo::kLeftDown, {15, 105});
    EXPECT_TRUE(CDragSymbol::IsPressed());
    EXPECT_TRUE(symbol->HasCapture());
    EXPECT_EQ(cursor.kinds.back(), 14);
    Mouse(CPimMouseInfo::kMove, {15, 105});
    // The pointer has not moved from the press point, so the symbol is pressed but not dragging.
    Mouse(CPimMouseInfo::kMove, {15, 105});
    EXPECT_FALSE(CDragSymbol::IsDragging());
    // One pixel is enough here, unlike the more than ten that the embedded operator asks for.
    Mouse(CPimMouseInfo::kMove, {16, 105});
    EXPECT_TRUE(CDragSymbol::IsDragging());
    EXPECT_EQ(listener.states, (std::vector<int>{0}));
    // The item receivers do not read the symbol's kind: the number is 0 for them.
    Mouse(CPimMouseInfo::kMove, {110, 20});
    EXPECT_EQ(b->log, (std::vector<std::string>{"over 110 0", "can dragPattern:1/"}));
    Mouse(CPimMouseInfo::kLeftUp, {110, 20});
    EXPECT_EQ(b->log.back(), "dropped dragPattern:1/");
    // The 1 joins the 0 from the start: each drag gives one pair.
    EXPECT_EQ(listener.states, (std::vector<int>{0, 1}));
    EXPECT_FALSE(CDragSymbol::IsDragging());
    EXPECT_FALSE(CDragSymbol::IsPressed());
}

// Point (17, 106) is still on the symbol, so no other control is offered the payload. The
// listeners hear the same 0 and 1 as after a real drop.
TEST_F(DragDropTest, ASymbolReleasedInsideEndsWithoutDrop) {
    CStateListener listener;
    Mouse(CPimMouseInfo::kLeftDown, {15, 105});
    Mouse(CPimMouseInfo::kMove, {15, 105});
    Mouse(CPimMouseInfo::kMove, {17, 106});
    Mouse(CPimMouseInfo::kLeftUp, {17, 106});
    EXPECT_EQ(listener.states, (std::vector<int>{0, 1}));
    EXPECT_TRUE(b->log.empty());
    EXPECT_FALSE(symbol->HasCapture());
}

TEST_F(DragDropTest, ASymbolWithUnsavedEditsRefusesThePressAndShowsItsThirdState) {
    // A value of 1 in wq.v.pick is what makes the symbol refuse; the other tests leave the value
    // alone.
    Set("wq.v.pick", 1);
    Mouse(CPimMouseInfo::kLeftDown, {15, 105});
    EXPECT_FALSE(CDragSymbol::IsPressed());
    EXPECT_FALSE(symbol->HasCapture());
    Platform::CPaintSurface surface(300, 200);
    Client("main").OnFramePaint(surface.GetPainter(), {{0, 0, 300, 200}});
    // The painting has to be finished before pixels are read back.
    surface.Finish();
    // States count from 0, so 2 is the third. The first and the last pixel of the 12 x 10 image
    // are checked, (10, 100) as 0,0 and (21, 109) as 11,9, which also fixes its place and size.
    EXPECT_EQ(surface.GetPixel(10, 100), CodedPixel(0, 0, 2));
    EXPECT_EQ(surface.GetPixel(21, 109), CodedPixel(11, 9, 2));
}

TEST(DragSymbolListenerTest, ADestroyedListenerHearsNothing) {
    auto gone = std::make_unique<CStateListener>();
    CStateListener first;
    std::unique_ptr<CStateListener> second;
    // Destroyed before any notification, so it must have left the list by itself.
    gone.reset();
    // A listener takes the one registered after it away while it is told.
    struct CTaking final : CDragSymbol::IListener {
        // Points to the owner and not to the listener, because the victim does not exist yet when
        // this is set.
        std::unique_ptr<CStateListener>* victim = nullptr;
        void OnDragSymbolState(int) override { victim->reset(); }
    } taking;
    taking.victim = &second;
    // Constructed after taking, so it comes later in the list and is destroyed while the list is
    // being walked. The walk must neither call it nor lose its place.
    second = std::make_unique<CStateListener>();
    CDragSymbol::NotifyListeners(1);
    // The listener ahead of the change hears the state exactly once.
    EXPECT_EQ(first.states, (std::vector<int>{1}));
    EXPECT_EQ(second, nullptr);
}

}  // namespace
