#pragma once

// What view and control tests build on: the framework root with the real view
// manager, created from a script text by CreateManagers, over a fake window system,
// window host and clock. Frames are fake: tests deliver input through a root
// panel's frame client, as the windows do. What a test changes of the environment
// or of the language of the messages is put back.

#include "framework/values/PimBufferManager.h"
#include "framework/core/PimFramework.h"
#include "framework/core/PimGraphDrawer.h"
#include "framework/midi/PimMidi.h"
#include "framework/core/PimResourceManager.h"
#include "framework/core/tests/EnvironmentScope.h"
#include "framework/script/PimTextOut.h"
#include "framework/views/DrawInfo.h"
#include "framework/views/PimControl.h"
#include "framework/views/PimControlFactory.h"
#include "framework/views/PimPanel.h"
#include "framework/views/PimViewManager.h"
#include "framework/views/RootPanel.h"
#include "framework/views/WindowEnabler.h"

#include "platform/fakes/FakeClock.h"
#include "platform/fakes/FakeWindowHost.h"
#include "platform/fakes/FakeWindowSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A small value tree: the leaf "wq.v" with a few numbers, two pads "wq.p[0]" and
// "wq.p[1]".
inline const char* const kFixtureValues = R"(
<structType><type>common</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>showMain</name><default>1</default></value>
  <value><type>int1x7</type><name>showTools</name><default>1</default></value>
  <value><type>int1x7</type><name>level</name><default>0</default></value>
  <value><type>int1x7</type><name>pan</name><default>0</default></value>
  <value><type>int1x7</type><name>pick</name><default>0</default></value>
  <value><type>int1x7</type><name>showDialog</name><default>0</default></value>
  <value><type>int1x7</type><name>answer</name><default>0</default></value>
  <value><type>int1x7</type><name>pad</name><range>0,3</range><default>0</default></value>
</structType>
<structType><type>pad</type><name>$name</name><address>$address</address>
  <value><type>int1x7</type><name>gain</name><default>0</default></value>
</structType>
<structType><type>song</type><name>$name</name><address>$address</address>
  <struct><type>common</type><name>v</name><address>00 00</address></struct>
  <struct><type>pad</type><name>p</name><address>01 00</address><address>02 00</address></struct>
</structType>
<struct><type>song</type><name>wq</name><address>10 00 00 00</address></struct>
)";

// Root panel "main" (640 x 480 at window position 30, 20, open while wq.v.showMain)
// holds node panel "tools" at (100, 40) (open while wq.v.showTools) with control "ok"
// at (5, 5) bound to wq.v.level and wq.v.pan, then controls "free" (no value) and
// "gain" (wq.p[wq.v.pad].gain). Root panel "dialog" is open while wq.v.showDialog.
inline const char* const kFixturePanels = R"(
<panelType><type>toolsPanel</type><name>tools</name><position>100,40</position><size>200,100</size>
  <openCondition>wq.v.showTools</openCondition>
  <control><type>test</type><name>ok</name><position>5,5</position><size>20,10</size>
    <valueRef>wq.v.level</valueRef><valueRef>wq.v.pan</valueRef></control>
</panelType>
<panelType><type>mainPanel</type><name>main</name><size>640,480</size><windowPosition>30,20</windowPosition>
  <openCondition>wq.v.showMain</openCondition>
  <panel><type>toolsPanel</type></panel>
  <control><type>test</type><name>free</name><position>400,300</position><size>10,10</size></control>
  <control><type>test</type><name>gain</name><position>0,0</position><size>10,10</size>
    <valueRef>wq.p[wq.v.pad].gain</valueRef></control>
</panelType>
<panelType><type>dialogPanel</type><name>$name</name><size>120,80</size><windowPosition>$at</windowPosition>
  <openCondition>$condition</openCondition>
</panelType>
<panel><type>mainPanel</type></panel>
<panel><type>dialogPanel</type><name>dialog</name><at>300,200</at><condition>wq.v.showDialog</condition></panel>
)";

// A control that records what reaches it. Script type "test"; it fills its
// rectangle in its colour when drawn.
class CTestControl : public CPimControl {
public:
    const std::string& GetTypeName() const override {
        static const std::string name = "test";
        return name;
    }
    void Draw(const CDrawInfo& drawInfo) override {
        if (IsOpen() && drawInfo.IsVisible(GetRect())) {
            drawn.push_back(GetRect());
            if (fill) {
                CGraphDrawer().FillRect(drawInfo, GetRect(), *fill);
            }
        }
    }
    bool OnMouse(const CPimMouseInfo& mouse) override {
        if (!IsOpen() || (!HasCapture() && !GetRect().Contains(mouse.point))) {
            return false;
        }
        mice.push_back(mouse);
        return onMouse ? onMouse(*this, mouse) : true;
    }
    bool OnKey(const CPimKeyInfo& key) override {
        keys.push_back(key);
        return true;
    }
    bool OnTimer(const CPimTimerInfo&) override {
        ++ticks;
        return tickAnswer;
    }
    bool OnBuffersChanged(const CPimChangedBuffers& changed) override {
        if (!changed.empty()) {
            batchSizes.push_back(changed.size());
        }
        return CPimControl::OnBuffersChanged(changed);
    }
    bool Open() override {
        CPimControl::Open();
        ++opened;
        if (onOpen) {
            onOpen(*this);
        }
        return true;
    }
    void Refresh() override { ++refreshed; }
    bool TakesFocus() const override { return takesFocus; }

    // Public doors to the commit helpers.
    using CPimControl::CommitIndex;
    using CPimControl::CommitInteger;
    using CPimControl::CommitString;

    std::vector<CPimMouseInfo> mice;
    std::vector<CPimKeyInfo> keys;
    std::vector<CPimRect> drawn;
    std::vector<std::size_t> batchSizes;
    int ticks = 0;
    int opened = 0;
    int refreshed = 0;
    bool tickAnswer = false;
    bool takesFocus = false;
    // Drawn over the whole rectangle when set.
    std::optional<CPimColor> fill;
    std::function<bool(CTestControl&, const CPimMouseInfo&)> onMouse;
    std::function<void(CTestControl&)> onOpen;
};

// A test control that takes the keyboard focus (script type "focusTest").
inline std::unique_ptr<CPimControl> NewFocusTakingTestControl() {
    auto control = std::make_unique<CTestControl>();
    control->takesFocus = true;
    return control;
}

// The application factory of the tests: "test", "focusTest" and whatever a test adds,
// then the framework's names.
class CTestControlFactory final : public CPimControlFactory {
public:
    CTestControlFactory() : CPimControlFactory(CRegister{}) {
        Add("test", &PimNewControl<CTestControl>);
        Add("focusTest", &NewFocusTakingTestControl);
    }
    void Add(const std::string& name, CCreate create) { m_types[name] = create; }
    std::unique_ptr<CPimControl> Create(std::string_view typeName) override {
        const auto found = m_types.find(std::string(typeName));
        return found != m_types.end() ? found->second() : CPimControlFactory::Create(typeName);
    }

private:
    std::map<std::string, CCreate> m_types;
};

class CViewsFixture : public ::testing::Test {
public:
    // The fixture's values with other panels.
    static std::string FixtureScript(const std::string& panels = kFixturePanels) {
        return std::string(kFixtureValues) + panels;
    }

protected:
    CViewsFixture() { CWindowEnabler::GetInstance().Reset(); }
    ~CViewsFixture() override {
        CPimFramework& root = PimGetFramework();
        root.DestroyManagers();
        root.SetViewManager(nullptr);
        root.SetMidiManager(nullptr);
        root.GetScriptDefinitions() = {};
        CWindowEnabler::GetInstance().Reset();
    }

    // Reads the script (elements only, no wrapper) and creates the managers through
    // the root. False, with the reasons in Errors(), when that fails.
    bool Build(const std::string& script) {
        CPimFramework& root = PimGetFramework();
        root.GetScriptDefinitions() = {};
        m_errors = new CPimTextOutStringStream;
        root.SetErrorTextOut(m_errors);
        auto views = std::make_unique<CPimViewManager>();
        m_views = views.get();
        root.SetViewManager(std::move(views));
        root.SetMidiManager(std::make_unique<CPimMidiManager>());
        std::istringstream input(script);
        if (!root.ReadScript(input)) {
            ADD_FAILURE() << "the script does not read: " << Errors();
            return false;
        }
        return root.CreateManagers();
    }

    std::string Errors() const { return m_errors ? m_errors->GetText() : std::string(); }
    CPimViewManager& Views() { return *m_views; }
    CPimBufferManager& Buffers() { return PimGetFramework().GetBufferManager(); }

    CPimValue& Value(const std::string& name) {
        CPimValue* value = nullptr;
        if (!Buffers().FindValue(name, value)) {
            ADD_FAILURE() << "no value " << name;
            static CPimValue none;
            return none;
        }
        return *value;
    }
    // Writes a number through the change road and commits, as a control would.
    void Set(const std::string& name, std::int32_t number) {
        Buffers().SetValue(Value(name), number);
        PimCommitChanges();
    }

    CRootPanel* Root(const std::string& name) { return dynamic_cast<CRootPanel*>(m_views->FindRootPanel(name)); }
    CPimPanel* Panel(const std::string& path) {
        CPimPanel* panel = nullptr;
        return m_views->FindPanel(path, panel) ? panel : nullptr;
    }
    template <typename Control = CTestControl>
    Control* Find(const std::string& path) {
        CPimControl* control = nullptr;
        return m_views->FindControl(path, control) ? dynamic_cast<Control*>(control) : nullptr;
    }
    // The live frame of a root panel, or null.
    Platform::CFakeFrame* Frame(const std::string& name) { return host.FindLive(name); }
    Platform::IFrameClient& Client(const std::string& name) { return Root(name)->GetFrameClient(); }

    // First, so that it ends last: what the test changed of the process is put back, and what
    // it changed without saying so fails it.
    CTestEnvironmentScope environment;
    Platform::CFakeClock clock{1000};
    Platform::CClockScope clockScope{clock};
    Platform::CFakeWindowSystem windows;
    Platform::CWindowSystemScope windowsScope{windows};
    Platform::CFakeWindowHost host{&windows};
    Platform::CWindowHostScope hostScope{host};
    CTestControlFactory factory;

private:
    CPimTextOutStringStream* m_errors = nullptr;
    CPimViewManager* m_views = nullptr;
};
