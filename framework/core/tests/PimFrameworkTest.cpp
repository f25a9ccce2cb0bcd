/*
 * Feeds script text to the global framework object and checks which definition lists it fills,
 * what it writes to the error output and which input it refuses. The fixture puts a string stream
 * in the error slot and empties the definitions around each test, because the same framework
 * object serves them all; Read wraps a string as an input stream for ReadScript. Tests that loop
 * over cases call SetUp again so that each case starts empty. The last tests cover who deletes the
 * objects in the two text output slots and where PimWriteError sends its text.
 */
#include "framework/core/PimFramework.h"
#include "framework/script/PimTextOut.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each test starts from an empty root with a fresh error output.
class PimFrameworkTest : public ::testing::Test {
protected:
    // The framework takes over the stream, and installing a new one deletes the old one unless the
    // other slot still holds it. That is why SetUp may be called again in the middle of a test to
    // get an empty error text.
    void SetUp() override {
        m_errors = new CPimTextOutStringStream;
        framework().SetErrorTextOut(m_errors);
        framework().GetScriptDefinitions() = {};
    }
    void TearDown() override {
        // This deletes the stream, so m_errors must not be read between here and the next SetUp.
        framework().SetErrorTextOut(nullptr);
        framework().GetScriptDefinitions() = {};
    }
    static CPimFramework& framework() { return PimGetFramework(); }
    bool Read(const std::string& text) {
        std::istringstream input(text);
        return framework().ReadScript(input);
    }
    std::string Errors() const { return m_errors->GetText(); }

    // Owned by the framework's error slot, not by the fixture.
    CPimTextOutStringStream* m_errors = nullptr;
};

const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

TEST_F(PimFrameworkTest, SortsTopLevelElementsIntoTheirLists) {
    // The second panel stands after the panel type, so its place in rootPanels has to follow from
    // file order and not from the two panels being neighbours.
    const std::string script = std::string(kDeclaration) +
        "<!-- every kind once, and two panels -->\n"
        "<script>\n"
        "<panel><type>mainType</type><name>main</name></panel>\n"
        "<structType><type>part</type><value><type>int1x7</type></value><struct><type>x</type></struct>"
        "</structType>\n"
        "<struct><type>part</type><name>wq</name></struct>\n"
        "<midiStruct><type>m</type></midiStruct>\n"
        "<midiIn><name>in</name></midiIn>\n"
        "<midiOut><name>out</name></midiOut>\n"
        "<panelType><type>mainType</type><control><type>knob</type></control></panelType>\n"
        "<panel><type>mainType</type><name>sub</name></panel>\n"
        "<bitmap><name>knob.bmp</name></bitmap>\n"
        "<textWriter><name>small</name></textWriter>\n"
        "<stringTable><name>onOff</name><table>Off, On</table></stringTable>\n"
        "<numberTable><name>rates</name><table>1,2</table></numberTable>\n"
        "</script>\n";
    ASSERT_TRUE(Read(script)) << Errors();
    EXPECT_EQ(Errors(), "");
    const CPimScriptDefinitions& d = framework().GetScriptDefinitions();
    ASSERT_EQ(d.structTypes.size(), 1u);
    EXPECT_EQ(d.structTypes[0].type, "part");
    // The value child counts as a leaf and the struct child as a node. The type child is in
    // neither list, because its text becomes the type field.
    EXPECT_EQ(d.structTypes[0].leaves.size(), 1u);
    EXPECT_EQ(d.structTypes[0].nodes.size(), 1u);
    ASSERT_EQ(d.rootStructs.size(), 1u);
    // The type is taken out of the tags, so only the name is left here.
    EXPECT_EQ(d.rootStructs[0].tags, (CPimTags{{"name", "wq"}}));
    ASSERT_EQ(d.midiStructs.size(), 1u);
    EXPECT_EQ(d.midiStructs[0].type, "m");
    ASSERT_EQ(d.midiIns.size(), 1u);
    EXPECT_EQ(d.midiIns[0].tags, (CPimTags{{"name", "in"}}));
    ASSERT_EQ(d.midiOuts.size(), 1u);
    EXPECT_EQ(d.midiOuts[0].tags, (CPimTags{{"name", "out"}}));
    ASSERT_EQ(d.panelTypes.size(), 1u);
    EXPECT_EQ(d.panelTypes[0].leaves.size(), 1u);
    ASSERT_EQ(d.rootPanels.size(), 2u);
    EXPECT_EQ(d.rootPanels[0].tags, (CPimTags{{"name", "main"}}));
    EXPECT_EQ(d.rootPanels[1].tags, (CPimTags{{"name", "sub"}}));
    ASSERT_EQ(d.bitmaps.size(), 1u);
    EXPECT_EQ(d.bitmaps[0].tags, (CPimTags{{"name", "knob.bmp"}}));
    ASSERT_EQ(d.textWriters.size(), 1u);
    ASSERT_EQ(d.stringTables.size(), 1u);
    // The table text is still one string at this stage, with its comma and blank; reading the
    // script does not split it.
    EXPECT_EQ(d.stringTables[0].tags, (CPimTags{{"name", "onOff"}, {"table", "Off, On"}}));
    ASSERT_EQ(d.numberTables.size(), 1u);
    EXPECT_EQ(d.numberTables[0].tags, (CPimTags{{"name", "rates"}, {"table", "1,2"}}));
}

TEST_F(PimFrameworkTest, AcceptsTheShapesOfAValidScript) {
    struct Case {
        const char* name;
        const char* text;
        // Number of bitmap definitions expected after the read, which must itself succeed in each
        // row.
        std::size_t bitmaps;
    };
    const Case cases[] = {
        {"without the script wrapper", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><bitmap></bitmap>", 1},
        {"declaration with a blank before '?'",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?><script><bitmap></bitmap></script>", 1},
        {"no declaration at all", "<bitmap></bitmap><bitmap></bitmap>", 2},
        {"empty file", "", 0},
        {"an empty tag ends the read", "<bitmap></bitmap><>\n<bogus>", 1},
        {"a missing closing tag takes the rest", "<bitmap><name>a</name><bogus>", 1},
        {"a panel inside a panel stays in its content", "<panel><panel></panel></panel>", 0},
    };
    for (const auto& c : cases) {
        // Drops the definitions of the row before, so that the count belongs to this row alone.
        SetUp();
        EXPECT_TRUE(Read(c.text)) << c.name << ": " << Errors();
        EXPECT_EQ(framework().GetScriptDefinitions().bitmaps.size(), c.bitmaps) << c.name;
    }
}

TEST_F(PimFrameworkTest, NestedPanelIsKeptInTheOuterPanelsContent) {
    ASSERT_TRUE(Read("<panel><name>outer</name><panel><name>inner</name></panel></panel><panel></panel>"));
    const auto& panels = framework().GetScriptDefinitions().rootPanels;
    ASSERT_EQ(panels.size(), 2u);
    // The inner panel comes back as a tag whose text is its unparsed content. Three panel elements
    // therefore give two root panels.
    EXPECT_EQ(panels[0].tags, (CPimTags{{"name", "outer"}, {"panel", "<name>inner</name>"}}));
}

TEST_F(PimFrameworkTest, UnknownTopLevelTagsFailWithTheirText) {
    // These are near misses: another case, an attribute, a closing tag without its opening one,
    // and declarations that differ from the accepted one in the encoding or by one more attribute.
    // The value tag is accepted inside a structType but not at the top level.
    const char* const tags[] = {
        "Struct",
        "struct name=\"a\"",
        "/panel",
        "?xml version=\"1.0\" encoding=\"UTF-8\"?",
        "?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?",
        "value",
    };
    for (const char* tag : tags) {
        SetUp();
        const std::string script = std::string("<bitmap><name>before</name></bitmap><") + tag + "><bitmap></bitmap>";
        EXPECT_FALSE(Read(script)) << tag;
        EXPECT_EQ(Errors(), std::string("Unknown tag. : ") + tag + "\n");
        // What was read before the failure stays; nothing after it is read.
        EXPECT_EQ(framework().GetScriptDefinitions().bitmaps.size(), 1u) << tag;
    }
}

TEST_F(PimFrameworkTest, ReadingWithoutAnErrorOutputStillFails) {
    framework().SetErrorTextOut(nullptr);
    // With no output to write to, the return value is the only sign of the failure.
    EXPECT_FALSE(Read("<nonsense>"));
}

// Counts its deletions so that ownership mistakes show as a count, not a crash.
class CCountedTextOut : public CPimTextOut {
public:
    // The counter is held by reference and must outlive each object that counts into it.
    explicit CCountedTextOut(int& deleted) : m_deleted(deleted) {}
    ~CCountedTextOut() override { ++m_deleted; }

private:
    int& m_deleted;
};

TEST_F(PimFrameworkTest, TextOutputSlotsDeleteEachObjectOnce) {
    // Removes the fixture's stream first, so that only counted objects take part.
    framework().SetErrorTextOut(nullptr);
    int deleted = 0;
    auto* shared = new CCountedTextOut(deleted);
    framework().SetBufferedTextOut(shared);
    // One object now sits in both slots, so clearing or replacing one of them must not delete it
    // while the other still holds it.
    framework().SetErrorTextOut(shared);
    framework().SetBufferedTextOut(shared);  // reinstalling keeps it
    EXPECT_EQ(deleted, 0);
    framework().SetBufferedTextOut(nullptr);  // still held by the error slot
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(framework().GetErrorTextOut(), shared);
    // The error slot was the last to hold the shared object, so replacing it deletes that object
    // and the count becomes 1. The new object goes when the slot is cleared, which makes 2.
    framework().SetErrorTextOut(new CCountedTextOut(deleted));
    EXPECT_EQ(deleted, 1);
    framework().SetErrorTextOut(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(framework().GetBufferedTextOut(), nullptr);
    // The stream it pointed to was deleted when the slot was first cleared. SetUp installs a new
    // one for TearDown to remove.
    m_errors = nullptr;
    SetUp();
}

TEST_F(PimFrameworkTest, WriteErrorGoesToTheErrorSlot) {
    PimWriteError("Unable to read bitmap %s.\n", "knob");
    EXPECT_EQ(Errors(), "Unable to read bitmap knob.\n");
    framework().SetErrorTextOut(nullptr);
    // Without an error output the text is dropped, and the call just has to return.
    PimWriteError("dropped %d\n", 1);
    SetUp();
}

}  // namespace
