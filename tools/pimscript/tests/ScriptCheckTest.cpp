// The script check against the editor's own script and resources, and against
// copies of them with one fault each.
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kScriptFolder = fs::path(ZTE_BINARY_DIR) / "app/Script/ZTE";
const fs::path kResourceFolder = fs::path(ZTE_BINARY_DIR) / "app/Resources";

// Standard error is merged in, so the tests see the problems whichever stream they are written to.
CRun RunCheck(const fs::path& script, const fs::path& resources) {
    return RunCommand(std::string("'") + PIMSCRIPT_EXE + "' --check '" + script.string() + "' '" +
                      resources.string() + "' 2>&1");
}

// Reads the bytes unchanged, since the script need not be in this source's encoding. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch copy of a folder, removed at the end of the test.
class CScratch {
public:
    // The process id keeps test processes that run side by side out of each other's folders.
    // Anything left under the same name is removed first, so the copy holds nothing but what the
    // source holds.
    CScratch(const fs::path& source, const std::string& name)
        : m_folder(fs::path(ZTE_BINARY_DIR) / ("script-check-" + std::to_string(getpid())) / name) {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder.parent_path());
        fs::copy(source, m_folder, fs::copy_options::recursive);
    }
    // Removes the folder of the whole process, not just this copy, so only one scratch may live at
    // a time in a process.
    ~CScratch() { fs::remove_all(m_folder.parent_path()); }
    const fs::path& Folder() const { return m_folder; }

private:
    fs::path m_folder;
};

// The baseline for the fault cases: with the unchanged script and resources nothing else may be
// printed, so a problem reported later comes from the change the test made.
TEST(ScriptCheck, TheEditorsScriptAndResourcesPass) {
    const CRun run = RunCheck(kScriptFolder / "Script.xml", kResourceFolder);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "script check passed\n");
}

// One fault each: where it is made in the editor's script (the first occurrence of
// `from` becomes `to`, or a bitmap file is removed) and what the check says.
struct SCase {
    // Has to carry enough of the neighbouring tags to hit the intended place first. Empty when the
    // fault is a removed file.
    const char* from;  // first occurrence replaced
    const char* to;
    // Relative to the script folder; null when the fault is in the text alone.
    const char* removedFile;
    // A part of the output, not all of it.
    const char* expected;
    // The editor the fault is made in, by its name in the main window: the script
    // leaves an editor out until its control is built.
    const char* inAnEditor = nullptr;
};
// Several rows sit right at a limit: embankmentLeft 49 where 50 is the least allowed, or 5 states
// where 6 are needed. For the division checks, the last entry of a table goes from 6 to 0 and a
// range of 12,40 becomes 0,40, so that 0 becomes a possible value. Others misspell a tag, a type
// or a reference, as a slip in editing the script would. A row whose text belongs to one editor
// names that editor last.
const SCase kFaults[] = {
    {"<type>int2x7</type><name>tempo</name>", "<type>int1x7</type><name>tempo</name>", nullptr,
     "wq.common.tempo has the wrong type"},
    {"<name>isEdit</name><range>0,1</range><default>0</default>",
     "<name>isEdit</name><range>0,1</range><default>1</default>", nullptr,
     "wq.patternEdit.isEdit must default to 0"},
    {"<name>visibleMeasure</name>", "<name>visibleMeasures</name>", nullptr,
     "no value wq.patternEdit.visibleMeasure"},
    {"<name>volume</name><range>", "<name>volume</name><rang>", nullptr, "values do not build"},
    {"<table>96, 48, 32, 24, 16, 12, 6</table>", "<table>96, 48, 32, 24, 16, 12, 0</table>", nullptr,
     "wq.patternEdit.tickResolution can be 0", "patternEditor"},
    {"<name>cellHeight</name><range>12,40</range>", "<name>cellHeight</name><range>0,40</range>", nullptr,
     "wq.patternEdit.cellHeight can be 0", "patternEditor"},
    {"<embankmentLeft>60</embankmentLeft>", "<embankmentLeft>49</embankmentLeft>", nullptr,
     "embankmentLeft must be at least 50", "arrangeEditor"},
    {"<embankmentLeft>136</embankmentLeft>", "<embankmentLeft>100</embankmentLeft>", nullptr,
     "too narrow for CRASH CYMBAL", "patternEditor"},
    {"<name>noteItem.png</name><stateCount>6</stateCount>", "<name>noteItem.png</name><stateCount>5</stateCount>",
     nullptr, "noteItem.png has 5 states, needs 6", "patternEditor"},
    {"<bitmapRef>dragSymbol.png</bitmapRef>", "<bitmapRef>playStop.png</bitmapRef>", nullptr,
     "playStop.png has 4 states, needs 3"},
    {"<padNote>36</padNote>", "<padNote>20</padNote>", nullptr, "needs its note as pressValue"},
    {"<name>drumPad.png</name><stateCount>10</stateCount>", "<name>drumPad.png</name><stateCount>8</stateCount>",
     nullptr, "drumPad.png has 8 states, needs 10"},
    {"<omitSize>110,28</omitSize>", "<omitSize>110,30</omitSize>", nullptr,
     "main.connect: omitSize is larger than a state of button.png"},
    {"<valueRef>wq.common.songName</valueRef><textWriterRef>fieldText</textWriterRef>",
     "<valueRef>wq.common.songName</valueRef><textWriterref>fieldText</textWriterref>", nullptr,
     "main.songName: a nameEdit does not read textWriterref"},
    {"<function>ToneLoad</function>", "<function>LoadTone</function>", nullptr,
     "main needs a commandButton with function ToneLoad"},
    {"<windowPosition>0,0</windowPosition>", "<windowPosition>0,0</windowPosition><openCondition>1</openCondition>",
     nullptr, "main must open unconditionally"},
    {"<name>songCaption</name>", "<name>tempoCaption</name>", nullptr, "two views are named main.tempoCaption"},
    {"<type>silkText</type><name>songCaption</name>", "<type>silkTxt</type><name>songCaption</name>", nullptr,
     "unknown control type silkTxt"},
    {"<valueRef>wq.common.songName</valueRef>", "<valueRef>wq.common.songTitle</valueRef>", nullptr,
     "names no value: wq.common.songTitle"},
    {"<columnWidths>64</columnWidths>", "<columnWidths>400</columnWidths>", nullptr, "leave no room"},
    {"<releaseValue>0</releaseValue>", "<releaseValue>1</releaseValue>", nullptr,
     "readSongPanel needs a rectButton writing 0 to wq.panel.readSong"},
    {"<fontFaceName>DejaVu Sans</fontFaceName>", "<fontFaceName>Arial</fontFaceName>", nullptr,
     "names the font Arial"},
    {"<size>980,240</size>", "<size>1980,240</size>", nullptr, "main.patternEditor reaches outside its window",
     "patternEditor"},
    // The knob takes its bitmap's size whatever the script says.
    {"<name>tempoKnob</name><position>372,22</position>", "<name>tempoKnob</name><position>372,12</position>",
     nullptr, "main.tempoKnob covers main.tempoCaption"},
    {"", "", "sliderKnob.png", "bitmap sliderKnob.png does not load"},
    {"<tip>Reads a song from the device for editing</tip>", "", nullptr, "main.readSong has no tip"},
    {"<tip>Drag onto the arrangement to add this pattern as a step (write unsaved pattern edits first)</tip>", "",
     nullptr, "main.dragPattern has no tip"},
    // Found by building the panels as the view manager does.
    {"0, ==</openCondition>", "0, =</openCondition>", nullptr, "Unable to interpret open condition for panel"},
    {"<position>12,16</position>", "<position>12 16</position>", nullptr, "Position is invalid for view"},
    // A blank face name is reported and the start goes on: the check still fails.
    {"<fontFaceName>DejaVu Sans</fontFaceName>", "<fontFaceName> </fontFaceName>", nullptr,
     "the framework reported:\nTextWriter label fontFaceName is invalid."},
};

// Test listings name a case by what it expects to be reported.
void PrintTo(const SCase& c, std::ostream* out) { *out << c.expected; }

// Each row runs as a test of its own, with a fresh copy of the script folder, so one failing or
// skipped row does not hide the others.
class ScriptFault : public ::testing::TestWithParam<SCase> {};

// Puts one fault into a copy of the script folder, runs the check on the copy and looks for the
// expected words. The resources stay the unchanged ones, so the fault can only come from the
// script side.
TEST_P(ScriptFault, IsReported) {
    const SCase& c = GetParam();
    SCOPED_TRACE(c.expected);
    const std::string original = ReadText(kScriptFolder / "Script.xml");
    ASSERT_FALSE(original.empty());
    CScratch scratch(kScriptFolder, "fault");
    std::string text = original;
    // Decided before the replacement is tried: without the editor its text would be absent too,
    // and the row would fail where it should be skipped. A row with no editor named always runs.
    if (c.inAnEditor && text.find(std::string("<name>") + c.inAnEditor + "</name>") == std::string::npos) {
        GTEST_SKIP() << c.inAnEditor << " is not in the script yet";
    }
    // Tests the first character: an empty `from` would be found at 0 and change nothing, so such a
    // row goes straight to removing its file.
    if (*c.from) {
        const std::size_t at = text.find(c.from);
        // Once the script is edited so that `from` no longer occurs, the row has to be updated.
        // Stopping here says so, instead of checking a copy without a fault.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
    }
    // Written as bytes and closed at the end of the statement, before the tool reads it.
    std::ofstream(scratch.Folder() / "Script.xml", std::ios::binary | std::ios::trunc) << text;
    if (c.removedFile) {
        fs::remove(scratch.Folder() / c.removedFile);
    }
    const CRun run = RunCheck(scratch.Folder() / "Script.xml", kResourceFolder);
    EXPECT_EQ(run.status, 1);
    // A search, because one fault can lead to more than one line.
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
}

// The cases are numbered by their row, so a row put in the middle shifts the numbers of those
// after it.
INSTANTIATE_TEST_SUITE_P(ScriptCheck, ScriptFault, ::testing::ValuesIn(kFaults));

// Makes a resource go missing in two ways: the cursor loses its file but keeps its line in the
// index, while the dialog loses its Japanese line but keeps its file.
TEST(ScriptCheck, AResourceTheProgramRegistersWithoutItsFileIsReported) {
    CScratch scratch(kResourceFolder, "resources");
    fs::remove(scratch.Folder() / "cursor-3096.png");
    std::string index = ReadText(scratch.Folder() / "resources.txt");
    const std::size_t japanese = index.find("dialog\t3099\tdialog-3099-ja.bin\tja\n");
    ASSERT_NE(japanese, std::string::npos);
    // The length includes the newline, so the line goes without leaving an empty one behind.
    index.erase(japanese, std::string("dialog\t3099\tdialog-3099-ja.bin\tja\n").size());
    std::ofstream(scratch.Folder() / "resources.txt", std::ios::trunc) << index;

    const CRun run = RunCheck(kScriptFolder / "Script.xml", scratch.Folder());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("resource cursor 3096: no file cursor-3096.png"), std::string::npos) << run.out;
    // The removed cursor file is expected to be reported twice: for the index line that points to
    // no file, and for the registered id left without a resource.
    EXPECT_NE(run.out.find("no resource cursor 3096"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("no resource dialog 3099 ja"), std::string::npos) << run.out;
}

}  // namespace
