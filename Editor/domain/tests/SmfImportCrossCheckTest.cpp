// The pattern import and the track merge against python3-mido: fixtures that
// mido writes, and what a small model over mido's reading of them expects.

#include "Editor/domain/transfer/PatternImporter.h"
#include "Editor/domain/tests/RunProgram.h"
#include "foundation/ml/tests/SmfTestSupport.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The script answers four requests here: "fixtures" writes the test files and prints their names,
// "pattern" prints what an import should give, "merged" the expected merge and "events" what a
// file holds.
const std::string kModel = std::string(ZTE_SOURCE_DIR) + "/Editor/domain/tests/smf_import_model.py";

// Leaves out blank lines, so the output compares line for line with lists built here.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The first argument names the request. If the script fails, the test is marked as failed but goes
// on with whatever was printed, so callers that loop over the result must check that it is not
// empty.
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
    // Runs once for all tests of the suite, since the fixtures are costly to make and only read
    // afterwards. The folder has to exist before the model is asked to write into it.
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

    // A pointer, so that the folder is made and removed with the suite and not at the start and
    // end of the program. Fixture() may only be called in between.
    static inline Platform::CTempFolder* s_folder = nullptr;
    static inline std::vector<std::string> s_fixtures;
};

TEST_F(SmfImportCrossCheck, ImportedPatternsAreWhatTheRulesGiveFromMidosReading)
{
    // If the model printed nothing, the loop below would pass without comparing a single file.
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
    // The count includes the first line: 5000 lines are 4,999 notes, the most a pattern holds.
    EXPECT_EQ(Imported(Fixture("notes-4999.mid")).size(), 5000u);
    // A file without notes for the pattern is still imported, with its time signature and length
    // and nothing after them.
    EXPECT_EQ(Imported(Fixture("no-drums.mid")), std::vector<std::string>{"19 2"});
    EXPECT_EQ(Imported(Fixture("clock.mid")), Imported(Fixture("no-clock.mid")));
    // Code 29 is 6/8, since 29 / 8 = 3 gives eighths and 29 % 8 + 1 = 6. Both fixtures are
    // expected to end up with the same code and length.
    EXPECT_EQ(Imported(Fixture("signature-12-8.mid")).front(), "29 7");
    EXPECT_EQ(Imported(Fixture("signature-6-8.mid")).front(), "29 7");
    EXPECT_EQ(Imported(Fixture("end-at-100.mid")).front(), "19 1");
    EXPECT_EQ(Imported(Fixture("past-999.mid")).front(), "19 999");
    EXPECT_EQ(Imported(Fixture("past-999.mid")).size(), 3u);
    EXPECT_EQ(Imported(Fixture("signature-0-8-then-3-4.mid")).front(), "18 4");
    EXPECT_EQ(Imported(Fixture("signature-0-8-then-0-2.mid")).front(), "8 4");
}

// Files mido cannot write (it always ends a track with end-of-track) are made
// here, and the model reads them.

// The twelve drum sounds of a pattern, as file notes that map onto themselves.
constexpr std::uint8_t kTwelveDrumNotes[] = {31, 36, 38, 41, 42, 45, 46, 48, 49, 50, 51, 56};

// `count` note-ons on channel 10 in running status: twelve drums a tick, one
// tick of the file apart, never closed. The first waits `firstDelta` ticks.
MlTest::Bytes DrumGridEvents(int count, std::uint32_t firstDelta = 0)
{
    // The first delta can need several bytes, as 48000 does. After it the status byte is written
    // once and holds for all the notes that follow, so `count` must be at least 1.
    MlTest::Bytes events = MlTest::Vlq(firstDelta);
    events.push_back(0x99);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            events.push_back(i % 12 == 0 ? 1 : 0);
        events.push_back(kTwelveDrumNotes[i % 12]);
        events.push_back(100);
    }
    return events;
}

// Four bars of quarter notes at division 96, each closed half a beat later:
// the last event is the last note-off at tick 1,488.
MlTest::Bytes GrooveEvents()
{
    static constexpr std::uint8_t drums[] = {36, 42, 38, 42};
    MlTest::Bytes events;
    // Note-ons are 96 ticks apart, 48 to the note-off and 48 to the next note-on. The last starts
    // at 15 * 96 = 1440 and closes at 1488, 48 short of the full 1536 of four measures.
    for (int i = 0; i < 16; ++i)
        MlTest::Append(events, {static_cast<std::uint8_t>(i == 0 ? 0 : 48), 0x99, drums[i % 4], 100, 48, 0x89,
                                drums[i % 4], 0});
    return events;
}

MlTest::Bytes SignatureEvent(std::uint8_t numerator, std::uint8_t power)
{
    // The denominator is given as its power of two, so (1, 3) is 1/8. The leading zero is the
    // delta: the signature falls on the tick of the event before it.
    return {0x00, 0xFF, 0x58, 0x04, numerator, power, 24, 8};
}

// The delta sets the end apart from the last event: 48 after the groove's 1488 gives exactly 1536.
// With 0 the track ends at its last event.
MlTest::Bytes WithEndOfTrack(MlTest::Bytes events, std::uint32_t delta = 0)
{
    MlTest::Append(events, MlTest::Vlq(delta));
    MlTest::Append(events, {0xFF, 0x2F, 0x00});
    return events;
}

MlTest::Bytes SmfOfTracks(const std::vector<MlTest::Bytes>& tracks)
{
    // A single track makes a format 0 file, several make format 1. The division of 96 equals the
    // pattern's own resolution, so ticks come through unscaled.
    MlTest::Bytes file = MlTest::Header(tracks.size() == 1 ? 0 : 1, static_cast<std::uint16_t>(tracks.size()), 96);
    for (const MlTest::Bytes& events : tracks)
        MlTest::Append(file, MlTest::Track(events));
    return file;
}

TEST_F(SmfImportCrossCheck, ATrackWithoutEndOfTrackEndsAtItsLastEventAndTheNoteLimitHolds)
{
    using MlTest::Bytes;
    using MlTest::Concat;
    // 4,980 notes before 999 bars of 1/8 and 100 notes after them, which the
    // pattern drops: the early count must not take them for kept.
    const Bytes past999Of1_8 = Concat({DrumGridEvents(4980), DrumGridEvents(100, 48000)});
    const Bytes past999Of3_4 = Concat({DrumGridEvents(4980), DrumGridEvents(100, 999 * 288)});
    struct Case {
        const char* name;
        Bytes file;
        const char* first; // the "code length" line, or "refused"
        // Not looked at when the file is to be refused.
        std::size_t notes;
    };
    // Most contents come with and without end-of-track and must give the same result. The
    // signature in a later track and the 0/8 before 3/4 matter because the limit in ticks depends
    // on the signature: until it is known, notes cannot be counted as kept or dropped.
    const Case cases[] = {
        {"groove of 4 bars", SmfOfTracks({WithEndOfTrack(GrooveEvents(), 48)}), "19 4", 16},
        {"groove of 4 bars, no end-of-track", SmfOfTracks({GrooveEvents()}), "19 4", 16},
        {"groove in the second track, no end-of-track",
         SmfOfTracks({WithEndOfTrack({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}), GrooveEvents()}), "19 4", 16},
        {"4,999 notes", SmfOfTracks({WithEndOfTrack(DrumGridEvents(4999))}), "19 2", 4999},
        {"4,999 notes, no end-of-track", SmfOfTracks({DrumGridEvents(4999)}), "19 2", 4999},
        {"5,000 notes", SmfOfTracks({WithEndOfTrack(DrumGridEvents(5000))}), "refused", 0},
        {"5,000 notes, no end-of-track", SmfOfTracks({DrumGridEvents(5000)}), "refused", 0},
        {"419 ticks of 12 drums, no end-of-track", SmfOfTracks({DrumGridEvents(419 * 12)}), "refused", 0},
        {"419 ticks of 12 drums", SmfOfTracks({WithEndOfTrack(DrumGridEvents(419 * 12))}), "refused", 0},
        {"notes past 999 bars of 1/8", SmfOfTracks({Concat({SignatureEvent(1, 3), past999Of1_8})}), "24 999", 4980},
        {"notes past 999 bars of 1/8, end-of-track",
         SmfOfTracks({WithEndOfTrack(Concat({SignatureEvent(1, 3), past999Of1_8}))}), "24 999", 4980},
        {"notes past 999 bars of 1/8, the signature in a later track",
         SmfOfTracks({past999Of1_8, SignatureEvent(1, 3)}), "24 999", 4980},
        {"notes past 999 bars of 3/4 after a 0/8",
         SmfOfTracks({Concat({SignatureEvent(0, 3), SignatureEvent(3, 2), past999Of3_4})}), "18 999", 4980},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = *s_folder / "made.mid";
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is read. Each case overwrites the same file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                                    static_cast<std::streamsize>(c.file.size()));
        const std::vector<std::string> ours = Imported(path);
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours.front(), c.first);
        if (ours.front() != "refused") {
            EXPECT_EQ(ours.size() - 1, c.notes);
        }
        // Asks the model as well, which compares the notes themselves and not just their number.
        EXPECT_EQ(ours, AskModel({"pattern", path}));
    }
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
        // Much larger than the source, because a higher division makes larger deltas, which can
        // take more bytes each.
        std::vector<std::uint8_t> target(source.size() * 12 + 64);
        const std::int32_t size = NormalizeSmf(source, target, c.division, c.channel, c.sysEx, c.tempo);
        ASSERT_GT(size, 0);
        const std::string merged = *s_folder / "merged.mid";
        // Only the bytes the merge reports are written; the rest of the target is spare room and
        // would be read as rubbish after the last track.
        std::ofstream(merged, std::ios::binary).write(reinterpret_cast<const char*>(target.data()), size);
        const std::vector<std::string> theirs =
            AskModel({"merged", Fixture(c.file), std::to_string(c.division), std::to_string(c.channel),
                      c.sysEx ? "1" : "0", c.tempo ? "1" : "0"});
        // Two empty lists would be equal, so the model must have printed something for the
        // comparison to mean anything.
        EXPECT_FALSE(theirs.empty());
        // Both sides are read and printed by the model: here the file we merged, and above its own
        // merge of the source under the same division, channel and flags.
        EXPECT_EQ(AskModel({"events", merged}), theirs);
    }
}

} // namespace
