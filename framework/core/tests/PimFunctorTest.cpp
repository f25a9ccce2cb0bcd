/*
 * Tests the registry that calls functors by name, at once or from a queue, and the buffer functor
 * that turns a comma-separated list of full names into calls on structs and values. A fake clock
 * supplies the tick count, so a queued call runs when a test has moved the clock and then calls
 * RunDueCalls. The recording functors keep the arguments they were given, which lets the tests
 * check order, number of runs and copying. The last group builds a small value tree for the names
 * to be found in.
 */
#include "framework/core/PimFunctor.h"
#include "framework/values/PimStruct.h"

#include "framework/values/tests/ValueTreeFixture.h"

#include "platform/fakes/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every argument it runs with; the optional action runs in between.
class CRecordingFunctor : public IPimFunctor {
public:
    explicit CRecordingFunctor(std::string result = "done") : m_result(std::move(result)) {}
    std::string Execute(const std::string& argument) override {
        // The entry is finished through arguments.back() after the action, so an action must not
        // run this same functor again, or the suffix would go to the inner entry.
        arguments.push_back(argument);
        if (action) {
            action(argument);
        }
        // Read the argument again after the action: it must still be intact.
        arguments.back() += "|" + argument;
        return m_result;
    }

    std::vector<std::string> arguments;
    std::function<void(const std::string&)> action;

private:
    std::string m_result;
};

class PimFunctorTest : public ::testing::Test {
protected:
    // Declared before the scope built from it, so that it is destroyed after the scope.
    Platform::CFakeClock m_clock{1000};
    Platform::CClockScope m_clockScope{m_clock};
    CPimFunctorManager m_registry;
    CRecordingFunctor m_send{"sent"};
    CRecordingFunctor m_read{"read"};
};

TEST_F(PimFunctorTest, FirstRegistrationOfANameStays) {
    EXPECT_TRUE(m_registry.Register("SendDt1", &m_send));
    EXPECT_FALSE(m_registry.Register("SendDt1", &m_read));
    EXPECT_EQ(m_registry.Find("SendDt1"), &m_send);
    EXPECT_EQ(m_registry.Find("senddt1"), nullptr);  // names compare case-sensitively
    // A delay of -1 runs the functor inside Call and returns its result. A queued call has no
    // result yet and returns an empty text.
    EXPECT_EQ(m_registry.Call("SendDt1", "a", -1), "sent");
}

TEST_F(PimFunctorTest, UnknownNamesDoNothing) {
    EXPECT_EQ(m_registry.Call("Missing", "a", -1), "");
    // The name is checked when the call is made, so an unknown one never enters the queue.
    EXPECT_EQ(m_registry.Call("Missing", "a", 0), "");
    EXPECT_EQ(m_registry.GetQueuedCount(), 0u);
}

TEST_F(PimFunctorTest, QueuedCallRunsOnceAfterTheTickMovesWithACopyOfTheArgument) {
    m_registry.Register("ReadSong", &m_read);
    std::string argument = "song 1";
    EXPECT_EQ(m_registry.Call("ReadSong", argument, 0), "");
    // Changes the caller's string while the call waits; the text recorded later must still be the
    // old one.
    argument = "changed";
    m_registry.RunDueCalls();  // same millisecond: waits
    EXPECT_TRUE(m_read.arguments.empty());
    m_clock.Advance(1);
    m_registry.RunDueCalls();
    // The second pass shows that an entry leaves the queue once it has run.
    m_registry.RunDueCalls();
    ASSERT_EQ(m_read.arguments.size(), 1u);
    EXPECT_EQ(m_read.arguments[0], "song 1|song 1");
    EXPECT_EQ(m_registry.GetQueuedCount(), 0u);
}

TEST_F(PimFunctorTest, NegativeDelaysOtherThanMinusOneRunAtTheNextPass) {
    m_registry.Register("ReadSong", &m_read);
    // Only -1 asks for an immediate call. With the clock at 1000, a delay of -2 gives the due tick
    // 998, which has already passed, so the next pass runs the entry without the clock moving.
    m_registry.Call("ReadSong", "x", -2);
    m_registry.RunDueCalls();
    EXPECT_EQ(m_read.arguments.size(), 1u);
}

TEST_F(PimFunctorTest, DueEntriesRunInQueueOrderAndWaitingOnesDoNotHoldThemBack) {
    m_registry.Register("Send", &m_send);
    std::vector<std::string> order;
    m_send.action = [&](const std::string& argument) { order.push_back(argument); };
    // Queued at 1000, A has the due tick 1500, B 1000 and C 1050. The pass at 1100 steps over A
    // and runs B and C; the pass at 1600 runs A.
    m_registry.Call("Send", "A", 500);
    m_registry.Call("Send", "B", 0);
    m_registry.Call("Send", "C", 50);
    m_clock.Advance(100);
    m_registry.RunDueCalls();
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(m_registry.GetQueuedCount(), 1u);
    m_clock.Advance(500);
    m_registry.RunDueCalls();
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C", "A"}));
}

// Near a wrap of the tick count a call must neither run early nor wait ~49 days.
TEST_F(PimFunctorTest, DueTicksCompareAcrossTheWrapOfTheTickCount) {
    struct Case {
        std::uint32_t queuedAt;
        std::int32_t delay;
        // A clock reading at which the call must still wait; late is one at which it must run.
        std::uint32_t tooEarly;
        std::uint32_t late;
    };
    // In the second row the due tick is 0xFFFFFFF0 + 0x10, which wraps to 0. The reading
    // 0xFFFFFFF8 is the larger number but lies 8 ticks before that, so a plain comparison would
    // run the call too early. Taken as a signed 32-bit value the difference is -8, which gives the
    // right order.
    const Case cases[] = {
        {0x7FFFFFF0u, 0x10, 0x7FFFFFF8u, 0x80000010u},  // signed overflow of the due tick
        {0xFFFFFFF0u, 0x10, 0xFFFFFFF8u, 0x00000010u},  // unsigned wrap
        {0xFFFFFFF0u, 0, 0xFFFFFFF0u, 0x00000010u},
        {0x7FFFFFFFu, 0, 0x7FFFFFFFu, 0x80000000u},
    };
    m_registry.Register("Send", &m_send);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queuedAt);
        m_send.arguments.clear();
        m_clock.Set(c.queuedAt);
        m_registry.Call("Send", "x", c.delay);
        m_clock.Set(c.tooEarly);
        m_registry.RunDueCalls();
        EXPECT_TRUE(m_send.arguments.empty());
        m_clock.Set(c.late);
        m_registry.RunDueCalls();
        EXPECT_EQ(m_send.arguments.size(), 1u);
    }
}

TEST_F(PimFunctorTest, AFunctorMayQueueAndRunCallsWhileItIsRun) {
    m_registry.Register("Send", &m_send);
    m_registry.Register("Read", &m_read);
    bool first = true;
    m_send.action = [&](const std::string&) {
        if (!first) {
            return;
        }
        first = false;
        // Enough new entries to move the queue's storage while the entry runs.
        for (int i = 0; i < 64; ++i) {
            m_registry.Call("Read", "later " + std::to_string(i), 0);
        }
        // An immediate call made during a pass runs nested and returns its result to the functor
        // that made it.
        EXPECT_EQ(m_registry.Call("Read", "now", -1), "read");
    };
    // The functor holds a reference to this text and reads it again after its action has added 64
    // entries, so the text must survive the growth of the queue.
    m_registry.Call("Send", "a long argument that lives on the heap, not in the string", 0);
    m_clock.Advance(1);
    m_registry.RunDueCalls();
    ASSERT_EQ(m_send.arguments.size(), 1u);
    EXPECT_EQ(m_send.arguments[0],
              "a long argument that lives on the heap, not in the string|"
              "a long argument that lives on the heap, not in the string");
    // Queued within the same tick: examined in that pass but not yet due.
    EXPECT_EQ(m_read.arguments.size(), 1u);
    EXPECT_EQ(m_registry.GetQueuedCount(), 64u);
    m_clock.Advance(1);
    m_registry.RunDueCalls();
    // One immediate run and 64 queued ones make 65, and the last argument shows that they ran in
    // the order they were queued.
    EXPECT_EQ(m_read.arguments.size(), 65u);
    EXPECT_EQ(m_read.arguments.back(), "later 63|later 63");
}

}  // namespace

namespace {

// Buffer functors over a small value tree.

const char* const kTree = R"(
<structType><type>part</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>level</name></value>
</structType>
<structType><type>root</type><name>$name</name><address>$address</address>
  <struct><type>part</type><name>a</name><address>00 00</address></struct>
  <struct><type>part</type><name>b</name><address>01 00</address></struct>
</structType>
<struct><type>root</type><name>wq</name><address>10 00 00 00</address></struct>
)";

class CLoggingBufferFunctor final : public APimBufferFunctor {
public:
    bool ApplyToStruct(CPimStruct& structure) override {
        log.push_back("struct " + structure.GetFullName());
        return structure.GetFullName() != "wq.b";  // b's struct operation fails
    }
    bool ApplyToValue(CPimValue& value) override {
        log.push_back("value " + value.GetFullName());
        return true;
    }
    std::vector<std::string> log;
};

class PimBufferFunctorTest : public CValueTreeFixture {
protected:
    // A fatal failure here keeps the test body from running without its tree.
    void SetUp() override { ASSERT_TRUE(Build(kTree)) << errors.GetText(); }
    CLoggingBufferFunctor m_functor;
};

TEST_F(PimBufferFunctorTest, AppliesToEachNamedStructOrValueInListOrder) {
    // Blanks around a name are ignored, and empty items and the unknown name are skipped. Naming
    // wq.a calls the struct operation alone, without visiting its values. The result stays 1
    // although the operation on wq.b returns false.
    EXPECT_EQ(m_functor.Execute("  wq.a.level , ,wq.a,unknown,wq.b,"), "1");
    EXPECT_EQ(m_functor.log, (std::vector<std::string>{"value wq.a.level", "struct wq.a", "struct wq.b"}));
    m_functor.log.clear();
    EXPECT_EQ(m_functor.Execute(""), "1");
    EXPECT_TRUE(m_functor.log.empty());
}

}  // namespace
