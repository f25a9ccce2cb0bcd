// The pattern import and the track merge against python3-mido: fixtures that
// mido writes, and what a small model over mido's reading of them expects.

#include "Editor/domain/PatternImporter.h"
#include "Editor/domain/tests/RunProgram.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

const std::string kModel = std::string(ZTE_SOURCE_DIR) + "/Editor/domain/tests/smf_import_model.py";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<std::string> AskModel(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"/usr/bin/python3", kModel};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    EXPECT_EQ(RunProgram(command, &output), 0) << "the model failed: " << arguments.front();
    return Lines(output);
}

// Our import as the model prints it.
std::vector<std::string> Imported(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    CPattern pattern;
    if (!ImportSmfPattern(stream, pattern))
        return {"refused"};
    std::vector<std::string> lines{std::to_string(pattern.timeSignature) + " " + std::to_string(pattern.length)};
    for (const CPattern::CNote& n : pattern.notes)
        lines.push_back(std::to_string(n.tick) + " " + std::to_string(n.length) + " " + std::to_string(n.note) + " " +
                        std::to_string(n.velocity));
    return lines;
}

class SmfImportCrossCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new Platform::CTempFolder(ZTE_BINARY_DIR, "smf-import");
        s_fixtures = AskModel({"fixtures", s_folder->Path()});
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static std::string Fixture(const std::string& name) { return *s_folder / name; }

    static inline Platform::CTempFolder* s_folder = nullptr;
    static inline std::vector<std::string> s_fixtures;
};

TEST_F(SmfImportCrossCheck, ImportedPatternsAreWhatTheRulesGiveFromMidosReading)
{
    ASSERT_GE(s_fixtures.size(), 20u);
    for (const std::string& name : s_fixtures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Imported(Fixture(name)), AskModel({"pattern", Fixture(name)}));
    }
}

TEST_F(SmfImportCrossCheck, TheFixturesCoverWhatTheImportDecides)
{
    // The model and the import could agree on nonsense: a few outcomes by hand.
    EXPECT_EQ(Imported(Fixture("size-2097152.mid")).size(), 9u);
    EXPECT_EQ(Imported(Fixture("size-2097153.mid")), std::vector<std::string>{"refused"});
    EXPECT_EQ(Imported(Fixture("notes-5000.mid")), std::vector<std::string>{"refused"});
    EXPECT_EQ(Imported(Fixture("notes-4999.mid")).size(), 5000u);
    EXPECT_EQ(Imported(Fixture("no-drums.mid")), std::vector<std::string>{"19 2"});
    EXPECT_EQ(Imported(Fixture("clock.mid")), Imported(Fixture("no-clock.mid")));
    EXPECT_EQ(Imported(Fixture("signature-12-8.mid")).front(), "29 7");
    EXPECT_EQ(Imported(Fixture("signature-6-8.mid")).front(), "29 7");
    EXPECT_EQ(Imported(Fixture("end-at-100.mid")).front(), "19 1");
    EXPECT_EQ(Imported(Fixture("past-999.mid")).front(), "19 999");
    EXPECT_EQ(Imported(Fixture("past-999.mid")).size(), 3u);
}

TEST_F(SmfImportCrossCheck, MergedTracksAreMidosMergeFiltered)
{
    struct Case {
        std::string file;
        int division, channel;
        bool sysEx, tempo;
    };
    const Case cases[] = {
        {"tracks-33.mid", 96, -1, true, true},  {"tracks-33.mid", 480, 9, false, true},
        {"tracks-33.mid", 1000, 0, true, false}, {"format1-div480.mid", 96, -1, true, true},
        {"format0-div96.mid", 480, 9, true, true}, {"div1.mid", 96, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.division << " " << c.channel);
        std::ifstream in(Fixture(c.file), std::ios::binary);
        const std::vector<std::uint8_t> source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::uint8_t> target(source.size() * 12 + 64);
        const std::int32_t size = NormalizeSmf(source, target, c.division, c.channel, c.sysEx, c.tempo);
        ASSERT_GT(size, 0);
        const std::string merged = *s_folder / "merged.mid";
        std::ofstream(merged, std::ios::binary).write(reinterpret_cast<const char*>(target.data()), size);
        const std::vector<std::string> theirs =
            AskModel({"merged", Fixture(c.file), std::to_string(c.division), std::to_string(c.channel),
                      c.sysEx ? "1" : "0", c.tempo ? "1" : "0"});
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(AskModel({"events", merged}), theirs);
    }
}

} // namespace
