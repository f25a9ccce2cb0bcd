/*
 * Runs the script tool as a separate process and judges it by its exit status and the text it
 * prints. One test compares the complete output for a fixture script; the other writes small
 * broken scripts to a scratch folder and looks for the reason in the messages. Both go through
 * RunTool, which builds the shell command and hands it to RunCommand.
 */
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Runs the tool with one argument; standard error goes into the captured text too
// when `withErrors` is set.
CRun RunTool(const std::string& argument, bool withErrors) {
    // The single quotes keep spaces in a path from splitting it, so neither path may itself hold a
    // single quote. RunCommand captures standard output alone; hence the redirection decides
    // whether messages are seen or dropped.
    return RunCommand(std::string("'") + PIMSCRIPT_EXE + "' '" + argument + "'" +
                      (withErrors ? " 2>&1" : " 2>/dev/null"));
}

TEST(PimScriptTool, PrintsTheElevenListsOfAShiftJisScript) {
    const CRun run = RunTool(std::string(ZTE_SOURCE_DIR) + "/tools/pimscript/tests/Fixture.xml", false);
    ASSERT_EQ(run.status, 0);
    // Compared whole, so the order of the lists, the count in each heading and the indentation all
    // matter. The ampersand must come out escaped, and table text stays as text: 0x10 is not
    // turned into 16.
    EXPECT_EQ(run.out,
              "<!-- structType: 1 -->\n"
              "<structType>\n"
              "    <type>common</type>\n"
              "    <address>$base</address>\n"
              "    <struct>\n"
              "        <type>name</type>\n"
              "        <name>song</name>\n"
              "    </struct>\n"
              "    <value>\n"
              "        <type>int1x7</type>\n"
              "        <name>tempo</name>\n"
              "    </value>\n"
              "</structType>\n"
              "<!-- struct: 1 -->\n"
              "<struct>\n"
              "    <type>common</type>\n"
              "    <name>wq</name>\n"
              "    <base>00 10</base>\n"
              "</struct>\n"
              "<!-- midiStruct: 1 -->\n"
              "<midiStruct>\n"
              "    <type>sysex</type>\n"
              "</midiStruct>\n"
              "<!-- midiIn: 1 -->\n"
              "<midiIn>\n"
              "    <name>入力</name>\n"
              "</midiIn>\n"
              "<!-- midiOut: 1 -->\n"
              "<midiOut>\n"
              "    <name>出力</name>\n"
              "</midiOut>\n"
              "<!-- panelType: 1 -->\n"
              "<panelType>\n"
              "    <type>window</type>\n"
              "    <control>\n"
              "        <type>knob</type>\n"
              "        <name>テンポ</name>\n"
              "    </control>\n"
              "</panelType>\n"
              "<!-- panel: 1 -->\n"
              "<panel>\n"
              "    <type>window</type>\n"
              "    <name>main</name>\n"
              "    <text>A &amp; B</text>\n"
              "</panel>\n"
              "<!-- bitmap: 1 -->\n"
              "<bitmap>\n"
              "    <name>knob</name>\n"
              "    <stateCount>64</stateCount>\n"
              "</bitmap>\n"
              "<!-- textWriter: 1 -->\n"
              "<textWriter>\n"
              "    <name>small</name>\n"
              "    <fontFaceName>ＭＳ ゴシック</fontFaceName>\n"
              "</textWriter>\n"
              "<!-- stringTable: 1 -->\n"
              "<stringTable>\n"
              "    <name>onOff</name>\n"
              "    <table>オフ, オン</table>\n"
              "</stringTable>\n"
              "<!-- numberTable: 1 -->\n"
              "<numberTable>\n"
              "    <name>rates</name>\n"
              "    <table>1,0x10</table>\n"
              "</numberTable>\n");
}

TEST(PimScriptTool, ReportsWhyAScriptCannotBeRead) {
    const std::filesystem::path folder =
        std::filesystem::path(ZTE_BINARY_DIR) / ("pimscript-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        const char* file;
        std::string bytes;
        const char* message;
    };
    // Tags are matched with their case, so Bitmap is unknown although bitmap is accepted. In the
    // second script 8 + 8 + 6 bytes of tags come first, which puts 0x83 at byte 22 counted from 0;
    // it opens a two-byte Shift_JIS character that 0x20 cannot complete.
    const Case cases[] = {
        {"unknown.xml", "<script><bitmap></bitmap><Bitmap></Bitmap></script>", "Unknown tag. : Bitmap\n"},
        {"utf8.xml", "<script><midiIn><name>\x83\x20</name></midiIn></script>", "Script is not Shift_JIS text at byte 22."},
        {"missing.xml", "", "Unable to open script."},
    };
    for (const auto& c : cases) {
        const std::string path = (folder / c.file).string();
        // Empty bytes mean that no file is written, which is how the missing script stays missing.
        if (!c.bytes.empty()) {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the tool opens it.
            std::ofstream(path, std::ios::binary) << c.bytes;
        }
        const CRun run = RunTool(path, true);
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.file << ": " << run.out;
        // Whatever the reason, the path of the script must be reported as well.
        EXPECT_NE(run.out.find("Unable to open script. : " + path), std::string::npos) << run.out;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
