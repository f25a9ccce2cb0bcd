// TouchControlBuffer re-sends the value a control shows, found through the views.
#include "Editor/domain/model/ValueHelpers.h"
#include "framework/views/tests/ViewsFixture.h"

#include <map>
#include <string>

namespace {

// "first" shows level and pan, "second" pan only; "picked" shows the gain of the
// pad wq.v.pad picks, "pad0" always pad 0's; "free" shows nothing.
const char* const kPanels = R"(
<panelType><type>mainPanel</type><name>main</name><size>320,200</size>
  <openCondition>wq.v.showMain</openCondition>
  <control><type>test</type><name>first</name><position>0,0</position><size>10,10</size>
    <valueRef>wq.v.level</valueRef><valueRef>wq.v.pan</valueRef></control>
  <control><type>test</type><name>second</name><position>20,0</position><size>10,10</size>
    <valueRef>wq.v.pan</valueRef></control>
  <control><type>test</type><name>picked</name><position>40,0</position><size>10,10</size>
    <valueRef>wq.p[wq.v.pad].gain</valueRef></control>
  <control><type>test</type><name>pad0</name><position>60,0</position><size>10,10</size>
    <valueRef>wq.p[0].gain</valueRef></control>
  <control><type>test</type><name>free</name><position>80,0</position><size>10,10</size></control>
</panelType>
<panel><type>mainPanel</type></panel>
)";

class ControlBufferTest : public CViewsFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build(FixtureScript(kPanels))) << Errors();
        ASSERT_TRUE(Views().OpenRootPanel("main"));
        Set("wq.v.level", 5);
        Set("wq.v.pan", 7);
        Set("wq.v.pad", 1);
        Set("wq.p[1].gain", 9);
    }
    // How often each control refreshed since the last call.
    std::map<std::string, int> TakeRefreshes()
    {
        std::map<std::string, int> counts;
        for (const char* name : {"first", "second", "picked", "pad0", "free"}) {
            CTestControl* control = Find("main." + std::string(name));
            if (control->refreshed)
                counts[name] = control->refreshed;
            control->refreshed = 0;
        }
        return counts;
    }
};

TEST_F(ControlBufferTest, ReSendsOnlyTheControlsFirstValueUnchanged)
{
    const struct {
        const char* control;
        std::map<std::string, int> refreshed;
    } cases[] = {
        // Its first reference only: "second" shares the second one and stays.
        {"first", {{"first", 1}}},
        // The indexed reference as the views resolve it: pad 1, not pad 0.
        {"picked", {{"picked", 1}}},
        {"pad0", {{"pad0", 1}}},
        {"free", {}},
    };
    TakeRefreshes();
    for (const auto& c : cases) {
        TouchControlBuffer(Find(std::string("main.") + c.control), &Buffers());
        EXPECT_EQ(TakeRefreshes(), c.refreshed) << c.control;
    }
    TouchControlBuffer(nullptr, &Buffers());
    EXPECT_EQ(TakeRefreshes(), (std::map<std::string, int>{}));
    EXPECT_EQ(Value("wq.v.level").GetInteger(), 5);
    EXPECT_EQ(Value("wq.v.pan").GetInteger(), 7);
    EXPECT_EQ(Value("wq.p[1].gain").GetInteger(), 9);
    EXPECT_EQ(Value("wq.p[0].gain").GetInteger(), 0);
}

}  // namespace
