/*
 * Tests the view tree from script text to live panels: building it, the messages when that fails,
 * its dumps, saved window positions and values that follow an index. Each script goes through
 * Build, which reads it and creates the managers through the framework root; tests then look views
 * up by their dotted path. Building leaves the windows closed, so a test that needs a frame opens
 * the root panel first. Input and windows come from fakes, and the fixture destroys the managers
 * afterwards.
 */
#include "ViewsFixture.h"

#include "foundation/gt/FileSystem.h"
#include "platform/fakes/TempFolder.h"

#include <fstream>

namespace {

// Puts the fixture's values in front of the panels, so a test can replace the panels and still
// refer to values such as wq.v.level.
std::string Script(const std::string& panels = kFixturePanels) { return std::string(kFixtureValues) + panels; }

class ViewTreeTest : public CViewsFixture {};

TEST_F(ViewTreeTest, BuildsPanelsAndControlsFromTheScript) {
    ASSERT_TRUE(Build(Script())) << Errors();
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(Views().GetRootPanelCount(), 2);
    EXPECT_EQ(Views().GetRootPanelName(0), "main");
    EXPECT_EQ(Views().GetRootPanelName(1), "dialog");

    CTestControl* ok = Find("main.tools.ok");
    ASSERT_NE(ok, nullptr);
    // Positions add up along the parents: tools at (100, 40) plus ok at (5, 5) gives (105, 45),
    // and the size 20 x 10 gives the other corner. The rectangle in the parent leaves out the
    // offset of tools.
    EXPECT_EQ(ok->GetRect(), (CPimRect{105, 45, 125, 55})) << "absolute in the root window";
    EXPECT_EQ(ok->GetRectInParent(), (CPimRect{5, 5, 25, 15}));
    EXPECT_EQ(ok->GetFullName(), "main.tools.ok");
    EXPECT_EQ(ok->GetTypeName(), "test");
    EXPECT_EQ(ok->GetRootPanel(), Root("main"));
    EXPECT_EQ(ok->GetValue(0), &Value("wq.v.level"));
    EXPECT_EQ(ok->GetValue(1), &Value("wq.v.pan"));
    // Index -1 stands for the first reference. The control has two, so index 2 is past the end and
    // gives null instead of failing.
    EXPECT_EQ(ok->GetValueReference(-1), ok->GetValueReference(0));
    EXPECT_EQ(ok->GetValueReference(2), nullptr);
    EXPECT_EQ(ok->GetValue(2), nullptr);

    CPimPanel* tools = Panel("main.tools");
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsNode());
    EXPECT_EQ(tools->GetRect(), (CPimRect{100, 40, 300, 140}));
    EXPECT_EQ(Panel("main"), Root("main"));
    // A path must match whole names from the root down: no trailing dot, no longer name that
    // merely begins with "main", and no skipped parent, as ok belongs to tools and not to main.
    for (const char* path : {"main.", "mainx", "mainx.tools.ok", "main.ok", "main.tools.", ""}) {
        EXPECT_EQ(Find(path), nullptr) << path;
    }
    EXPECT_EQ(Panel("main."), nullptr);
    EXPECT_EQ(Panel("mainx"), nullptr);
    EXPECT_NE(Find("main.free"), nullptr);

    EXPECT_EQ(Root("dialog")->GetWindowPosition(), (CPimPoint{300, 200})) << "macros substituted";
    EXPECT_EQ(Root("dialog")->GetCloseValueIndex(), 0) << "the condition's value";
    // Only the panel's own controls count, free and gain; ok is held by the child panel tools.
    EXPECT_EQ(Root("main")->GetControls().size(), 2u);
    EXPECT_FALSE(Root("main")->IsOpen()) << "everything starts closed";
    EXPECT_TRUE(host.created.empty());
}

// Read takes the tags it knows out of the map and leaves the others. What remains is how a caller
// can tell that a tag was unknown, so a new tag must be removed once it is read. Neither a name, a
// position nor a size is required.
TEST_F(ViewTreeTest, AViewWithoutPositionOrSizeHasTheZeroRectangle) {
    CTestControl control;
    CPimTags tags{{"name", "bare"}, {"other", "kept"}};
    ASSERT_TRUE(control.Read(tags));
    EXPECT_EQ(control.GetRect(), CPimRect{});
    EXPECT_EQ(tags, (CPimTags{{"other", "kept"}}));
    CPimTags none;
    EXPECT_TRUE(control.Read(none));
}

TEST_F(ViewTreeTest, BuildFailuresNameTheirCause) {
    struct Case {
        const char* name;
        std::string panels;
        const char* expected;
    };
    // These scripts are all well formed, so Build gets past reading and fails while creating the
    // managers. Where several lines are expected they run from the cause outwards: for an
    // unresolvable valueRef first the value, then the view, the control and the child control. The
    // type that holds itself would expand without end, so it must be stopped by a limit on the
    // depth.
    const Case cases[] = {
        {"blank instead of the comma",
         R"(<panelType><type>p</type><name>main</name>
              <control><type>test</type><name>c</name><position>5 5</position></control></panelType>
            <panel><type>p</type></panel>)",
         "Position is invalid for view. : c : 5 5\n"},
        {"size without a comma",
         R"(<panelType><type>p</type><name>main</name><size>5</size></panelType><panel><type>p</type></panel>)",
         "Size is invalid for view. : main : 5\n"},
        {"unknown panel type", R"(<panel><type>nothing</type></panel>)",
         "Unable to find panel definition nothing.\n"
         "Unable to convert root panel definition nothing to root panel.\n"},
        {"unknown child panel type",
         R"(<panelType><type>p</type><name>main</name><panel><type>gone</type></panel></panelType>
            <panel><type>p</type></panel>)",
         "Unable to find child panel type definition gone.\n"},
        {"left-over control tags",
         R"(<panelType><type>p</type><name>main</name>
              <control><type>test</type><name>c</name><colour>1</colour><shade>2</shade></control></panelType>
            <panel><type>p</type></panel>)",
         "Control c unknown tags. : colour, shade, \n"},
        {"left-over panel tags",
         R"(<panelType><type>p</type><name>main</name><flavour>1</flavour></panelType><panel><type>p</type></panel>)",
         "Panel main unknown tags. : flavour, \n"},
        {"unknown control type",
         R"(<panelType><type>p</type><name>main</name><control><type>Slider</type></control></panelType>
            <panel><type>p</type></panel>)",
         "Unable to create child control Slider.\n"},
        {"unresolvable valueRef",
         R"(<panelType><type>p</type><name>main</name>
              <control><type>test</type><name>c</name><valueRef>wq.v.nothing</valueRef></control></panelType>
            <panel><type>p</type></panel>)",
         "Unable to convert value reference name wq.v.nothing to value.\nUnable to associate view c.\n"
         "Unable to create control c.\nUnable to create child control c.\n"},
        {"unreadable open condition",
         R"(<panelType><type>p</type><name>main</name><openCondition>wq.v.nothing</openCondition></panelType>
            <panel><type>p</type></panel>)",
         "Unable to interpret open condition for panel. : main : wq.v.nothing\n"},
        {"missing bitmap",
         R"(<panelType><type>p</type><name>main</name><bitmapRef>back</bitmapRef></panelType>
            <panel><type>p</type></panel>)",
         "Unable to find bitmap for panel. : main : back\n"},
        {"reverse order not a number",
         R"(<panelType><type>p</type><name>main</name><reverseHandleMouse>yes</reverseHandleMouse></panelType>
            <panel><type>p</type></panel>)",
         "Panel main reverseHandleMouse is invalid. : yes\n"},
        {"a panel type holding itself",
         R"(<panelType><type>p</type><name>main</name><panel><type>p</type></panel></panelType>
            <panel><type>p</type></panel>)",
         "nests too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Build(Script(c.panels)));
        // Looks for the expected part only, since the levels above add lines of their own. The
        // last of these, from the view manager, must be there in each case.
        EXPECT_NE(Errors().find(c.expected), std::string::npos) << Errors();
        EXPECT_NE(Errors().find("Unable to create view manager.\n"), std::string::npos);
        // Clears away what the failed build left, so that the next case starts without it.
        PimGetFramework().DestroyManagers();
    }
}

TEST_F(ViewTreeTest, DumpsAndNames) {
    ASSERT_TRUE(Build(Script()));
    CPimTextOutStringStream dump;
    PimGetFramework().Dump(dump);
    const std::string text = dump.GetText();
    EXPECT_NE(text.find("<!-- view manager -->\n    <!-- root panels -->\n"), std::string::npos) << text;
    EXPECT_NE(text.find("main, position=0 0, size=640 480, openCondition=wq.v.showMain\n"), std::string::npos)
        << text;
    // The dump gives the absolute position, 105 45, and not the 5,5 of the script.
    EXPECT_NE(text.find("main.tools.ok, position=105 45, size=20 10, \n"), std::string::npos) << text;
    EXPECT_NE(text.find("<!--child panels-->"), std::string::npos);

    CPimTextOutStringStream names;
    Views().DumpViewNames(names);
    // Each level is indented by four more blanks, and a panel's child panels come before its
    // controls.
    EXPECT_EQ(names.GetText(),
              "    main\n"
              "        main.tools\n"
              "            main.tools.ok\n"
              "        main.free\n"
              "        main.gain\n"
              "    dialog\n");
}

TEST_F(ViewTreeTest, WindowPositionsSaveAndLoad) {
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "views");
    ASSERT_TRUE(Build(Script()));
    PimGetFramework().SetUserDataFolder(folder.Path() + "/");
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    // Moves the frame as a user would, without telling the panel. The panel learns the new
    // position when its window closes, which is why saving has to close the windows first.
    host.MoveFrame(*Frame("main"), {77, 88});
    PimGetFramework().SaveWindowPositions();
    EXPECT_FALSE(Root("main")->IsOpen()) << "saving closes the windows to know where they are";
    EXPECT_EQ(Root("main")->GetWindowPosition(), (CPimPoint{77, 88}));

    // Both positions are overwritten so that the values checked below can only come from loading.
    // The dialog was never opened, yet its position from the script is saved too.
    Root("main")->SetWindowPosition({0, 0});
    Root("dialog")->SetWindowPosition({0, 0});
    PimGetFramework().LoadWindowPositions();
    EXPECT_EQ(Root("main")->GetWindowPosition(), (CPimPoint{77, 88}));
    EXPECT_EQ(Root("dialog")->GetWindowPosition(), (CPimPoint{300, 200}));
}

// The reference is wq.p[wq.v.pad].gain, so a change of wq.v.pad must bind the control to another
// element and refresh it once. After that only the new element counts.
TEST_F(ViewTreeTest, ReferencesWithIndexValuesFollowTheirIndex) {
    ASSERT_TRUE(Build(Script()));
    ASSERT_TRUE(Views().OpenRootPanel("main"));
    CTestControl* gain = Find("main.gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetValue(0), &Value("wq.p[0].gain"));
    // Compared with this count and not with zero, as opening the panel may already have refreshed
    // the control.
    const int before = gain->refreshed;
    Set("wq.v.pad", 1);
    EXPECT_EQ(gain->GetValue(0), &Value("wq.p[1].gain"));
    EXPECT_EQ(gain->refreshed, before + 1);
    Set("wq.p[0].gain", 5);
    EXPECT_EQ(gain->refreshed, before + 1) << "the element no longer shown";
    Set("wq.p[1].gain", 5);
    EXPECT_EQ(gain->refreshed, before + 2);
}

}  // namespace
