// Patterns and arrangements exported as Standard MIDI Files: the events each
// file holds, read back by two outside readers (python3-mido and midicsv);
// the round trip through our own import; and the arrangement's notes against
// what its preview schedules.

#include "Editor/domain/transfer/PatternImporter.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/transfer/ExportSchedule.h"
#include "Editor/domain/transfer/SmfExport.h"
#include "Editor/domain/tests/RunProgram.h"
#include "Editor/domain/tests/SmfExportSupport.h"
#include "audio/Previewers.h"
#include "platform/FileSystem.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using SmfExportTest::Lines;
using SmfExportTest::ReadOutside;

// Lists the plain names of the folder's direct entries. The failed-write test compares the whole
// set, so a leftover temporary file shows up as an extra name, whatever it is called.
std::set<std::string> NamesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Notes are written {tick, length, number, velocity} and taken in the order given, with no sorting
// here. The time signature is a code: code / 8 is the power of two of the denominator and code % 8
// + 1 the numerator, so 19 is 4/4 (19 / 8 = 2, 19 % 8 + 1 = 4), 18 is 3/4 and 29 is 6/8.
CPattern MakeExportPattern(int timeSignature, int length, std::vector<CPattern::CNote> notes, std::string name = "Test")
{
    CPattern pattern;
    pattern.SetName(name);
    pattern.timeSignature = timeSignature;
    pattern.length = length;
    pattern.notes = std::move(notes);
    return pattern;
}

// Goes through a string built from both iterators, so zero bytes inside the file are kept. The
// returned path is also the key under which ReadOutside gives the file's events back.
std::string WriteExported(const Platform::CTempFolder& folder, const std::string& name,
                      const std::vector<std::uint8_t>& bytes)
{
    return folder.Write(name, std::string(bytes.begin(), bytes.end()));
}

// Builds with EXPECT, because a function that returns a value cannot use ASSERT: a refusal fails
// the test, and the caller goes on with whatever is in the bytes. The default hit length 0 leaves
// notes of length 0 as they are.
std::vector<std::uint8_t> PatternSmf(const CPattern& pattern, std::int32_t tempo = 1200, std::uint16_t hitLength = 0)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(BuildPatternSmf(pattern, tempo, bytes, why, hitLength)) << why;
    return bytes;
}

// ---- What a pattern's file holds, as the outside readers see it ------------------------------------------------

struct CPatternCase {
    const char* what;
    CPattern pattern;
    // In tenths of a beat per minute: 1200 is 120.0 and gives 500000 microseconds a quarter note;
    // 965 is 96.5 and gives 60,000,000 / 96.5 = 621,761.7, rounded to 621762.
    std::int32_t tempo;
    std::vector<std::string> events; // after the header line
    // Ticks given to notes of length 0. With 0 here such a note ends at the tick it starts on.
    std::uint16_t hitLength = 0;
};

// Each case pairs a pattern with the exact lines expected, in file order. The order at one tick
// matters: a note-off that ends an earlier note comes before the next note-on, but the note-off of
// a zero-length note must follow its own note-on.
std::vector<CPatternCase> PatternCases()
{
    // A quarter note is 96 ticks, so one 4/4 measure ends at 384, two of 6/8 at 2 * 288 = 576 and
    // 999 of 8/1 at 999 * 3072 = 3,068,928. A note of 500 ticks at 300 is therefore cut at 384.
    // The long deltas run from the previous note-off: 16394 - 10 = 0x4000 and 2113556 - 16404 =
    // 0x200000. In the last case hits get 12 ticks: the one at 96 ends at 108, the one at 0 is cut
    // at 6 and the one at 380 at 384, while the note with a length of its own keeps its 30 ticks.
    return {
        {"two notes, their lengths",
         MakeExportPattern(19, 1, {{0, 48, 36, 100}, {96, 24, 38, 90}}, "Verse A"),
         1200,
         {"0 track_name Verse A", "0 time_signature 4 2 24 8", "0 tempo 500000", "0 note_on 10 36 100",
          "48 note_off 10 36 64", "96 note_on 10 38 90", "120 note_off 10 38 64", "384 end"}},
        {"a note cut at the pattern's end, the last tick, a tempo with tenths",
         MakeExportPattern(19, 1, {{300, 500, 42, 1}, {383, 1, 49, 127}}),
         965,
         {"0 track_name Test", "0 time_signature 4 2 24 8", "0 tempo 621762", "300 note_on 10 42 1",
          "383 note_on 10 49 127", "384 note_off 10 42 64", "384 note_off 10 49 64", "384 end"}},
        {"overlapping notes of one number: the earlier is cut where the next begins, its note-off first",
         MakeExportPattern(19, 1, {{0, 200, 36, 80}, {96, 10, 36, 70}}),
         1200,
         {"0 track_name Test", "0 time_signature 4 2 24 8", "0 tempo 500000", "0 note_on 10 36 80",
          "96 note_off 10 36 64", "96 note_on 10 36 70", "106 note_off 10 36 64", "384 end"}},
        {"length 0: the note-off right after its note-on, before the next note-on",
         MakeExportPattern(19, 1, {{10, 0, 36, 50}, {10, 5, 38, 60}}),
         1200,
         {"0 track_name Test", "0 time_signature 4 2 24 8", "0 tempo 500000", "10 note_on 10 36 50",
          "10 note_off 10 36 64", "10 note_on 10 38 60", "15 note_off 10 38 64", "384 end"}},
        {"two of one number at one tick: the louder; velocity 0 and notes past the end are left out",
         MakeExportPattern(19, 1, {{0, 10, 36, 40}, {0, 20, 36, 90}, {0, 10, 38, 0}, {384, 10, 42, 100}}),
         1200,
         {"0 track_name Test", "0 time_signature 4 2 24 8", "0 tempo 500000", "0 note_on 10 36 90",
          "20 note_off 10 36 64", "384 end"}},
        {"any note number the pattern stores, 6/8 over two measures, an empty name",
         MakeExportPattern(29, 2, {{0, 10, 0, 64}, {288, 10, 127, 64}, {500, 300, 60, 64}}, ""),
         2500,
         {"0 track_name ", "0 time_signature 6 3 24 8", "0 tempo 240000", "0 note_on 10 0 64",
          "10 note_off 10 0 64", "288 note_on 10 127 64", "298 note_off 10 127 64", "500 note_on 10 60 64",
          "576 note_off 10 60 64", "576 end"}},
        {"numbers above 127 have no MIDI note and are left out; a velocity above 127 is written as 127",
         MakeExportPattern(19, 1, {{0, 10, 36, 200}, {0, 10, 200, 64}, {5, 10, 128, 64}, {6, 10, 255, 1}}),
         1200,
         {"0 track_name Test", "0 time_signature 4 2 24 8", "0 tempo 500000", "0 note_on 10 36 127",
          "10 note_off 10 36 64", "384 end"}},
        {"deltas of 0x4000 and 0x200000 ticks, three and four bytes: 999 measures of 8/1",
         MakeExportPattern(7, 999, {{0, 10, 36, 64}, {16394, 10, 38, 64}, {2113556, 10, 42, 64}}),
         1200,
         {"0 track_name Test", "0 time_signature 8 0 24 8", "0 tempo 500000", "0 note_on 10 36 64",
          "10 note_off 10 36 64", "16394 note_on 10 38 64", "16404 note_off 10 38 64", "2113556 note_on 10 42 64",
          "2113566 note_off 10 42 64", "3068928 end"}},
        {"hits sound the hit length, cut by the next note of their number and by the pass's end",
         MakeExportPattern(19, 1, {{0, 0, 36, 100}, {6, 0, 36, 90}, {96, 0, 38, 80}, {200, 30, 46, 60}, {380, 0, 42, 70}}),
         1200,
         {"0 track_name Test", "0 time_signature 4 2 24 8", "0 tempo 500000", "0 note_on 10 36 100",
          "6 note_off 10 36 64", "6 note_on 10 36 90", "18 note_off 10 36 64", "96 note_on 10 38 80",
          "108 note_off 10 38 64", "200 note_on 10 46 60", "230 note_off 10 46 64", "380 note_on 10 42 70",
          "384 note_off 10 42 64", "384 end"},
         CMidiExportVerb::kDefaultHitLength},
    };
}

TEST(SmfExport, PatternFilesHoldTheirEventsAsBothOutsideReadersSeeThem)
{
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "smf-export");
    const std::vector<CPatternCase> cases = PatternCases();
    std::vector<std::string> paths;
    // The index goes into the file name, so that no two cases share a path and overwrite each
    // other before the single read below.
    for (std::size_t i = 0; i < cases.size(); ++i)
        paths.push_back(WriteExported(folder, "case" + std::to_string(i) + ".mid",
                                      PatternSmf(cases[i].pattern, cases[i].tempo, cases[i].hitLength)));
    const std::map<std::string, std::vector<std::string>> read = ReadOutside(paths);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // An ASSERT, because at() below would throw for a path the readers returned nothing for.
        ASSERT_EQ(read.count(paths[i]), 1u);
        // The same for every pattern file: one track, with 96 ticks a quarter note, the pattern's
        // own resolution, so ticks appear in the file unscaled.
        std::vector<std::string> expected{"format 0 tracks 1 division 96"};
        expected.insert(expected.end(), cases[i].events.begin(), cases[i].events.end());
        EXPECT_EQ(read.at(paths[i]), expected);
    }
}

TEST(SmfExport, RefusesWhatNoFileCanSay)
{
    // One case for each refusal. Code 32 is the first beyond the codes 0 to 31 that the round trip
    // below accepts, and the pattern of length 0 has a note, which shows that it is the missing
    // measure that counts and not a lack of notes.
    const struct {
        CPattern pattern;
        std::int32_t tempo;
        const char* why;
    } cases[] = {
        {MakeExportPattern(32, 1, {}), 1200, "the pattern \"Test\" has a time signature the device does not know"},
        {MakeExportPattern(19, 1, {}), 0, "the tempo must be above 0"},
        {MakeExportPattern(19, 0, {{0, 10, 36, 64}}), 1200, kPlaysNoMeasure},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so that the last check can tell an untouched output from one that was
        // cleared or partly written: a refusal must leave the caller's bytes alone.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string why;
        EXPECT_FALSE(BuildPatternSmf(c.pattern, c.tempo, bytes, why, 0));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

// ---- Round trip through the import ------------------------------------------------------------------------------

using SmfExportTest::ExpectedBack;
using SmfExportTest::NoteKeys;

// Exports at the default tempo with hit length 0, so notes of length 0 must survive the trip as
// hits.
void ExpectRoundTrip(const CPattern& pattern)
{
    const std::vector<std::uint8_t> bytes = PatternSmf(pattern);
    SmfExportTest::ExpectImportsBack(std::string(bytes.begin(), bytes.end()), pattern);
}

// With a hit length, a hit comes back as a note of that length (or shorter
// where the next note of its number or the end cuts it); without, as a hit.
TEST(SmfExport, EveryBuiltInPatternImportsBack)
{
    CPreset preset;
    // Pins the number of built-in patterns first, as the loop would pass without checking anything
    // if the list were empty.
    ASSERT_EQ(preset.patterns.size(), static_cast<std::size_t>(CPreset::PatternCount));
    constexpr std::uint16_t kHit = CMidiExportVerb::kDefaultHitLength;
    for (std::size_t i = 0; i < preset.patterns.size(); ++i) {
        SCOPED_TRACE("built-in pattern " + std::to_string(i + 1));
        ExpectRoundTrip(preset.patterns[i]);
        const std::vector<std::uint8_t> hits = PatternSmf(preset.patterns[i], 1200, kHit);
        // The same pattern again with the hit length, which ExpectImportsBack also needs so that
        // it can expect the lengthened hits.
        SmfExportTest::ExpectImportsBack(std::string(hits.begin(), hits.end()), preset.patterns[i], kHit);
        // Stops at the first pattern that fails, so one fault does not repeat itself through the
        // whole list.
        if (HasFailure())
            break;
    }
}

// Song patterns at the limits of what a pattern holds.
std::vector<std::pair<std::string, CPattern>> LimitPatterns()
{
    // Pairs of a description for the failure trace and the pattern. The test of the outside
    // readers keeps pointers into the returned list, so it has to hold on to it.
    std::vector<std::pair<std::string, CPattern>> patterns;
    {
        // 4,999 notes over 999 measures of 4/4, the twelve sounds in turn, some at the last tick.
        static constexpr std::uint8_t kSounds[] = {31, 36, 38, 41, 42, 45, 46, 48, 49, 50, 51, 56};
        std::vector<CPattern::CNote> notes;
        // Notes are 76 ticks apart, but every seventh is pushed to the last tick of its measure: i
        // = 7 starts at 532, which is 148 into its measure, and gets 383 - 148 = 235 more, so 767.
        // No two notes share a tick, as 76 * i is even and a measure's last tick is odd; none can
        // be dropped as a twin. The last one lands at 380,159, in measure 990, which leaves nine
        // measures without a note-on before the end.
        for (std::uint32_t i = 0; i < CPattern::MaxNotes; ++i)
            notes.push_back({i * 76 + (i % 7 == 0 ? 383 - (i * 76) % 384 : 0), static_cast<std::uint16_t>(i % 400),
                             kSounds[i % 12], static_cast<std::uint8_t>(1 + i % 127)});
        // Needed because a pushed note can pass those after it: note 7 moves to 767 while note 8
        // stays at 608.
        std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
        patterns.emplace_back("4,999 notes over 999 measures", MakeExportPattern(19, 999, notes, "Longest"));
    }
    // Runs through every valid time signature code, from 1/1 at code 0 to 8/8 at code 31.
    for (int code = 0; code < 32; ++code) {
        CPattern pattern = MakeExportPattern(code, 3, {}, "TS" + std::to_string(code));
        // Three measures in ticks, taken from the pattern itself since each code has its own
        // measure length: 3 * 48 = 144 for 1/8, 3 * 3072 = 9216 for 8/1.
        const auto end = static_cast<std::uint32_t>(pattern.GetMeasureTicks() * 3);
        // One hit at the start, one note of the greatest 16-bit length and one at the last tick.
        // The length 65535 exceeds even the longest of these patterns, so that note is always cut
        // at the end.
        pattern.notes = {{0, 0, 36, 1}, {end / 2, 65535, 38, 127}, {end - 1, 1, 42, 64}};
        patterns.emplace_back("time signature code " + std::to_string(code), pattern);
    }
    // The note 42 that starts at 0 for 300 ticks is cut at 100 by the next 42. Of the two 38s at
    // 200 only the one of velocity 90 remains, and the hit at 767 sits on the last tick of two 4/4
    // measures.
    patterns.emplace_back("velocities 1 and 127, length 0, overlap of one number, a louder twin",
                          MakeExportPattern(19, 2,
                                      {{0, 0, 36, 1},
                                       {0, 300, 42, 127},
                                       {100, 50, 42, 20},
                                       {200, 10, 38, 30},
                                       {200, 10, 38, 90},
                                       {767, 0, 49, 127}}));
    patterns.emplace_back("one measure of 8/1 at its last tick", MakeExportPattern(31, 1, {{3071, 9, 56, 5}}));
    return patterns;
}

TEST(SmfExport, SongPatternsAtTheLimitsImportBack)
{
    for (const auto& [what, pattern] : LimitPatterns()) {
        SCOPED_TRACE(what);
        // Not stopped at the first failure, unlike the built-in patterns, so a run shows which of
        // the limits fail.
        ExpectRoundTrip(pattern);
    }
}

// The outside readers agree with each other and with the pattern on every
// built-in and limit pattern: each note-on at its tick with its velocity, a
// note-off for each, the time signature and the end.
TEST(SmfExport, OutsideReadersReadEveryExportedPattern)
{
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "smf-export");
    CPreset preset;
    // Each path goes with a pointer to its source pattern. The pointers lead into the preset and
    // the list of limit patterns, so both must outlive the comparison loop.
    std::vector<std::pair<std::string, const CPattern*>> files;
    for (std::size_t i = 0; i < preset.patterns.size(); ++i)
        files.emplace_back(WriteExported(folder, "p" + std::to_string(i) + ".mid", PatternSmf(preset.patterns[i])),
                           &preset.patterns[i]);
    // Kept in a named local because the file list points into it; a temporary would be gone before
    // the loop that compares.
    const auto limits = LimitPatterns();
    for (std::size_t i = 0; i < limits.size(); ++i)
        files.emplace_back(WriteExported(folder, "l" + std::to_string(i) + ".mid", PatternSmf(limits[i].second)),
                           &limits[i].second);
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.first);
    const std::map<std::string, std::vector<std::string>> read = ReadOutside(paths);
    for (const auto& [path, pattern] : files) {
        SCOPED_TRACE(path);
        ASSERT_EQ(read.count(path), 1u);
        const std::vector<std::string>& events = read.at(path);
        // The pattern's end in ticks. Notes at or after it are not exported, and the file's end
        // event must stand exactly here.
        const auto end = static_cast<std::uint32_t>(pattern->GetMeasureTicks() * pattern->length);
        // A multiset compares the note-ons whatever their order in the file; the exact order is
        // the business of the hand-written cases above.
        std::multiset<std::string> ons;
        // Keyed by number and tick, so notes that coincide collapse into one with the greatest
        // velocity. The two 38s at tick 200, velocities 30 and 90, become the single line "200
        // note_on 10 38 90".
        std::map<std::pair<int, std::uint32_t>, int> louder;
        for (const CPattern::CNote& n : pattern->notes)
            if (n.velocity > 0 && n.tick < end && n.note <= 127) {
                // A new key starts at 0, below any velocity that gets here, so the first note
                // always sets it.
                int& v = louder[{n.note, n.tick}];
                v = std::max<int>(v, n.velocity);
            }
        for (const auto& [key, velocity] : louder)
            ons.insert(std::to_string(key.second) + " note_on 10 " + std::to_string(key.first) + " " +
                       std::to_string(velocity));
        std::multiset<std::string> readOns;
        std::size_t offs = 0;
        for (const std::string& e : events) {
            if (e.find(" note_on ") != std::string::npos)
                readOns.insert(e);
            // Adds 1 for a note-off line and 0 for others.
            offs += e.find(" note_off ") != std::string::npos;
        }
        EXPECT_EQ(readOns, ons);
        // Each kept note-on needs a note-off of its own, also where the next note or the pattern's
        // end cuts it.
        EXPECT_EQ(offs, ons.size());
        int numerator = 0;
        int denominator = 0;
        pattern->GetTimeSignature(&numerator, &denominator);
        // The file stores the denominator as a power of two, which is the upper part of the code:
        // 29 / 8 = 3 stands for eighths.
        EXPECT_NE(std::find(events.begin(), events.end(),
                            "0 time_signature " + std::to_string(numerator) + " " +
                                std::to_string(pattern->timeSignature / 8) + " 24 8"),
                  events.end());
        EXPECT_EQ(events.back(), std::to_string(end) + " end");
        if (HasFailure())
            break;
    }
}

}  // namespace

namespace {

// ---- Arrangements against their preview ---------------------------------------------------------------------

// A kit with a record for every note number, which tells the number back.
struct CNumberedNote final : IPreviewKitNote {
    // Set by the kit to the record's own index, so a scheduled event that carries only the record
    // still tells which note it plays.
    int number = 0;
};

// Finds a record for each number from 0 to 255, so no note of a pattern can go unscheduled for
// lack of a sound. With a real kit, notes without an instrument could differ from the exported
// file.
class CEveryNoteKit final : public IPreviewKit {
public:
    CEveryNoteKit()
    {
        for (int i = 0; i < 256; ++i)
            m_notes[static_cast<std::size_t>(i)].number = i;
    }
    const IPreviewKitNote* FindNote(int note) const override
    {
        // Points into the kit's own array, so the record lives as long as the kit.
        return note >= 0 && note < 256 ? &m_notes[static_cast<std::size_t>(note)] : nullptr;
    }

private:
    std::array<CNumberedNote, 256> m_notes;
};

// A sounding note: absolute tick, number, the gain its velocity gives.
using CSounding = std::tuple<std::uint64_t, int, double>;

struct CScheduled {
    // In ascending order of tick, then number, as they are read out of a map; ExpectAsScheduled
    // sorts the file's notes the same way.
    std::vector<CSounding> notes;
    std::vector<std::string> tempos; // "tick tempo microseconds", as the readers print them
    // Absolute tick at which the last played step ends, where the file's end event must be.
    std::uint64_t end = 0;
};

// What the arrangement preview schedules, round after round, up to the closing
// step, with each step's ticks placed after the steps before it.
CScheduled Schedule(const CArrange& arrange, const CPatterns& presets, const CPatterns* song)
{
    CPreview preview;
    preview.SetDrumKit(std::make_shared<CEveryNoteKit>());
    CArrangePreviewer previewer(preview);
    previewer.SetArrange(MakeArrangeSnapshot(arrange, &presets, song));
    // The index of the closing step. It marks where the arrangement stops and is itself not
    // played.
    const auto last = static_cast<std::int32_t>(arrange.steps.size()) - 1;
    CScheduled scheduled;
    // Keyed by absolute tick and number. Notes that coincide keep the greatest gain, just as the
    // export keeps the louder of two.
    std::map<std::pair<std::uint64_t, int>, double> louder;
    std::int32_t step = -1;
    // The absolute tick at which the current step starts. Events carry ticks counted from their
    // step's start, so this is added to each.
    std::uint64_t base = 0;
    std::uint64_t stepLength = 0;
    // The bound only keeps the test from running for ever if the previewer never reaches the
    // closing step.
    for (std::int32_t round = 0; round < 1000000; ++round) {
        previewer.BuildEvents(round, 1200);
        // Tested after building and before reading the list, so nothing built once the closing
        // step is reached counts as played.
        if (previewer.GetCurrentStep() >= last)
            break;
        for (const CPreview::CEvent& event : preview.GetBuildList()) {
            // The first value of an event is its step. When it changes, the start moves on by the
            // length of the step just finished: after five measures of 3/4 the next step starts at
            // 5 * 288 = 1440. A step that spans several rounds keeps its start.
            if (event.values[0] != step) {
                base += stepLength;
                stepLength = 0;
                step = event.values[0];
            }
            // Placed at the step's start, with the tempo read from the arrangement and turned into
            // microseconds, so that the line can be compared with the readers' text as it is.
            if (event.type == CPreview::kTempoEvent) {
                scheduled.tempos.push_back(
                    std::to_string(base) + " tempo " +
                    std::to_string(TempoToMicroseconds(arrange.steps[static_cast<std::size_t>(step)].tempo)));
                continue;
            }
            const auto tick = static_cast<std::uint64_t>(event.values[1]);
            // The greatest tick seen in the step, over all its rounds and all events that are not
            // tempo events, is taken as the step's length.
            stepLength = std::max(stepLength, tick);
            if (event.type == CPreview::kNoteEvent && event.gain > 1.0 / 256) { // velocity 0 gives 1/256
                // The cast holds because the only kit given to this preview is CEveryNoteKit,
                // whose records are all CNumberedNote.
                double& gain = louder[{base + tick, static_cast<const CNumberedNote*>(event.note)->number}];
                gain = std::max(gain, event.gain);
            }
        }
    }
    // The last step has no successor to move the start on, so its length is added here.
    scheduled.end = base + stepLength;
    for (const auto& [key, gain] : louder)
        scheduled.notes.emplace_back(key.first, key.second, gain);
    return scheduled;
}

// Reads the note-ons and tempos out of the printed lines and compares them with the schedule. The
// other kinds of event are passed over, except that the last line must be the end. The list must
// not be empty.
void ExpectAsScheduled(const std::vector<std::string>& events, const CScheduled& scheduled)
{
    std::vector<CSounding> notes;
    std::vector<std::string> tempos;
    for (const std::string& e : events) {
        std::istringstream line(e);
        std::uint64_t tick = 0;
        std::string kind;
        line >> tick >> kind;
        if (kind == "note_on") {
            int channel = 0;
            int number = 0;
            int velocity = 0;
            line >> channel >> number >> velocity;
            EXPECT_EQ(channel, 10);
            // The velocity goes through the preview's own conversion, as the schedule holds gains.
            // The comparison is for exact equality, so both sides have to arrive at the very same
            // double.
            notes.emplace_back(tick, number, CPreview::VelocityToGain(velocity, false));
        } else if (kind == "tempo") {
            tempos.push_back(e);
        }
    }
    // The order of notes within a tick in the file is not checked here; sorting puts them in the
    // order of the schedule.
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, scheduled.notes);
    EXPECT_EQ(tempos, scheduled.tempos);
    EXPECT_EQ(events.back(), std::to_string(scheduled.end) + " end");
}

// The song may be null as long as no step refers to a song pattern. The hit length is 0, so only
// the pattern's own lengths count.
std::vector<std::uint8_t> ArrangeSmf(const CArrange& arrange, const CPatterns& presets, const CPatterns* song)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(BuildArrangeSmf(arrange, presets, song, bytes, why, 0)) << why;
    return bytes;
}

TEST(SmfExport, EveryBuiltInArrangementHoldsWhatItsPreviewPlays)
{
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "smf-export");
    CPreset preset;
    // One slot for each arrangement, at the same index. The slot of an arrangement that was
    // refused stays empty and is passed over later.
    std::vector<std::string> paths(preset.arranges.size());
    std::size_t refused = 0;
    for (std::size_t i = 0; i < preset.arranges.size(); ++i) {
        SCOPED_TRACE("built-in arrangement " + std::to_string(i + 1));
        if (preset.arranges[i].HasSteps()) {
            paths[i] = WriteExported(folder, "a" + std::to_string(i) + ".mid",
                                     ArrangeSmf(preset.arranges[i], preset.patterns, nullptr));
            continue;
        }
        // An arrangement of no played step plays nothing: no file, as no wave file either.
        std::vector<std::uint8_t> bytes;
        std::string why;
        EXPECT_FALSE(BuildArrangeSmf(preset.arranges[i], preset.patterns, nullptr, bytes, why, 0));
        EXPECT_EQ(why, kPlaysNoMeasure);
        ++refused;
    }
    // Makes sure that the refusal above was really exercised: the built-in set must contain an
    // arrangement without steps.
    EXPECT_GT(refused, 0u);
    std::vector<std::string> written;
    // Only the files that exist go to the readers; the empty slots name no file.
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(written), [](const std::string& p) { return !p.empty(); });
    const std::map<std::string, std::vector<std::string>> read = ReadOutside(written);
    for (std::size_t i = 0; i < preset.arranges.size(); ++i) {
        if (paths[i].empty())
            continue;
        SCOPED_TRACE("built-in arrangement " + std::to_string(i + 1));
        ASSERT_EQ(read.count(paths[i]), 1u);
        const CScheduled scheduled = Schedule(preset.arranges[i], preset.patterns, nullptr);
        // Without this, a file without notes would agree with a preview that scheduled none.
        EXPECT_FALSE(scheduled.notes.empty());
        ExpectAsScheduled(read.at(paths[i]), scheduled);
    }
}

TEST(SmfExport, AnArrangementChangingTempoAndTimeSignatureHoldsWhatItsPreviewPlays)
{
    CPreset preset;
    CPatterns song(3);
    // In 3/4 a measure is 288 ticks, so the pattern lasts 576. Played for 5 measures, its third
    // pass has only the first measure: the note at 500 sounds at 500 and 1076 but not a third
    // time, while the one at 287, the last tick of the first measure, sounds in all three passes.
    // The note of velocity 0 is in neither the file nor the schedule.
    song[0] = MakeExportPattern(18, 2, {{0, 500, 36, 100}, {200, 30, 38, 0}, {287, 10, 42, 60}, {500, 96, 49, 127}}, "Waltz");
    // In 7/8 a measure is 336 ticks. The 36 of velocity 20 gives way to its louder twin, and the
    // 46 would last beyond the measure.
    song[1] = MakeExportPattern(30, 1, {{0, 10, 36, 90}, {0, 10, 36, 20}, {100, 400, 46, 70}}, "Seven");
    // The step below plays 3 of the 4 measures, 1152 ticks, so the note at 1535 must not appear.
    song[2] = MakeExportPattern(19, 4, {{0, 5, 36, 1}, {1535, 5, 56, 127}}, "Four");
    // A step gives its first measure, its tempo, 1 for a song pattern or 0 for a preset, the
    // pattern's index and its measures. Each first measure is the sum of those before it: 0 + 5 =
    // 5, 5 + 3 = 8. Index 99 is beyond the three song patterns and makes the step without pattern.
    CArrange arrange;
    arrange.name = "Changes ";
    // 5 measures of a 2-measure pattern (passes of 2, 2 and 1), a preset step,
    // a step without pattern, 3 measures of a 4-measure pattern, the closing step.
    arrange.steps = {{0, 900, 1, 0, 5},  {5, 1400, 1, 1, 3},  {8, 1400, 0, 4, 2},  {10, 2500, 1, 99, 1},
                     {11, 333, 1, 2, 3}, {14, 1200, 1, 1, 1}, {15, 1200, 1, 0, 1}};
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "smf-export");
    const std::string path = WriteExported(folder, "changes.mid", ArrangeSmf(arrange, preset.patterns, &song));
    const std::vector<std::string> events = ReadOutside({path}).at(path);
    const CScheduled scheduled = Schedule(arrange, preset.patterns, &song);
    ExpectAsScheduled(events, scheduled);
    // The time signature where it changes, the markers at each played step's start.
    std::vector<std::string> heads;
    for (const std::string& e : events)
        if (e.find(" time_signature ") != std::string::npos || e.find(" marker ") != std::string::npos)
            heads.push_back(e);
    // The start of each later step, summed by hand: 5 * 288 = 1440, then 1440 + 3 * 336 = 2448.
    // The preset's measure length is asked of the preset, so the test does not depend on its time
    // signature.
    const std::uint64_t waltz = 5 * 288;
    const std::uint64_t seven = waltz + 3 * 336;
    const std::uint64_t presetStep = seven + 2 * static_cast<std::uint64_t>(preset.patterns[4].GetMeasureTicks());
    std::vector<std::string> expected{"0 time_signature 3 2 24 8", "0 marker Waltz",
                                      std::to_string(waltz) + " time_signature 7 3 24 8",
                                      std::to_string(waltz) + " marker Seven"};
    std::string presetSignature;
    {
        int numerator = 0;
        preset.patterns[4].GetTimeSignature(&numerator, nullptr);
        presetSignature = std::to_string(numerator) + " " + std::to_string(preset.patterns[4].timeSignature / 8) + " 24 8";
    }
    // A time signature is written only where it differs from the one before. The preset follows
    // 7/8 and precedes 4/4, so each of the two events around it is expected only if the preset's
    // own signature makes a change.
    if (presetSignature != "7 3 24 8")
        expected.push_back(std::to_string(seven) + " time_signature " + presetSignature);
    std::string presetName = preset.patterns[4].name;
    // Markers carry the name without its trailing spaces. For a name of spaces alone the search
    // gives npos, and npos + 1 is 0, so the whole name is erased.
    presetName.erase(presetName.find_last_not_of(' ') + 1);
    expected.push_back(std::to_string(seven) + " marker " + presetName);
    if (presetSignature != "4 2 24 8")
        expected.push_back(std::to_string(presetStep) + " time_signature 4 2 24 8");
    // The step without pattern takes no time and gets no marker: this one stands right where the
    // preset ends.
    expected.push_back(std::to_string(presetStep) + " marker Four");
    expected.push_back(std::to_string(presetStep + 3 * 384) + " time_signature 7 3 24 8");
    expected.push_back(std::to_string(presetStep + 3 * 384) + " marker Seven");
    EXPECT_EQ(heads, expected);
    // The last played step is one measure of 7/8, 336 ticks; the closing step adds nothing.
    EXPECT_EQ(events.back(), std::to_string(presetStep + 3 * 384 + 336) + " end");
}

TEST(SmfExport, AnArrangementOfSongPatternsNeedsTheSong)
{
    CPreset preset;
    CArrange arrange;
    // The middle step is the one that refers to a song pattern, and it is a played step, so a
    // missing song cannot be overlooked.
    arrange.steps = {{0, 1200, 0, 0, 1}, {1, 1200, 1, 0, 1}, {2, 1200, 0, 0, 1}};
    std::vector<std::uint8_t> bytes;
    std::string why;
    EXPECT_FALSE(BuildArrangeSmf(arrange, preset.patterns, nullptr, bytes, why, 0));
    EXPECT_NE(why.find("no song"), std::string::npos) << why;
    EXPECT_TRUE(bytes.empty());
}

}  // namespace

namespace {

// ---- Names and the whole-or-nothing write ------------------------------------------------------------------------

TEST(ExportFilesTest, NamesFilesAfterTheirItems)
{
    // Trailing spaces and zero bytes are dropped, leading spaces stay, and characters such as
    // slashes, quotes and tabs each become an underscore: " lead" with a tab and a space after it
    // gives " lead_". If nothing is left, the plain name is "untitled" and the numbered one is the
    // number alone. The padded name needs its length given, since a plain literal would stop at
    // the first zero.
    const struct {
        std::string name;
        std::string fileName;
        std::string numbered;
    } cases[] = {
        {"Verse A ", "Verse A.mid", "003 Verse A.mid"},
        {"        ", "untitled.mid", "003.mid"},
        {"", "untitled.mid", "003.mid"},
        {"a/b\\c:d*", "a_b_c_d_.mid", "003 a_b_c_d_.mid"},
        {"<t?\"|>  ", "_t____.mid", "003 _t____.mid"},
        {std::string("Pad\0\0\0\0\0", 8), "Pad.mid", "003 Pad.mid"},
        {" lead\t ", " lead_.mid", "003  lead_.mid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportDefaultFileName(c.name, ".mid"), c.fileName);
        EXPECT_EQ(NumberedExportFileName(3, c.name, ".mid"), c.numbered);
    }
    // Numbers are padded to three digits: 3 becomes 003, and 100 needs no zeros.
    EXPECT_EQ(NumberedExportFileName(100, "Last", ".wav"), "100 Last.wav");
}

// A verb that writes a number of bytes in pieces, or fails on its own.
bool WritePieces(IExportSink& sink, std::size_t bytes)
{
    const std::string piece(1000, 'x');
    for (std::size_t written = 0; written < bytes; written += piece.size())
        if (!sink.Write(piece.data(), std::min(piece.size(), bytes - written)))
            return false;
    return true;
}

// Bytes the pretended disk still takes. It is global because the write call is replaced by a plain
// function, which cannot carry state of its own.
std::size_t g_writeBudget = 0;

ssize_t WriteWithinBudget(int fd, const void* bytes, size_t count)
{
    // Takes a part of the request when the budget is short, as a real write may, and returns 0
    // once it is used up. The test expects the writer to report that 0 as a full disk and not to
    // try again for ever.
    const std::size_t taken = std::min(count, g_writeBudget);
    g_writeBudget -= taken;
    return taken == 0 ? 0 : ::write(fd, bytes, taken);
}

TEST(ExportFilesTest, AFailedWriteLeavesNothingBehind)
{
    Platform::CTempFolder folder(ZTE_BINARY_DIR, "export-files");
    // A file that already exists, to show that a failed export over it leaves the old bytes in
    // place.
    const std::string target = folder.Write("old.mid", "old bytes");
    std::string why;
    // First the same export with the real write call, so that the failures below are known to come
    // from the budget. The file is then removed, because the later checks expect old.mid alone.
    ASSERT_TRUE(WriteExportFile(
        folder / "new.mid", [](IExportSink& sink, std::string&) { return WritePieces(sink, 300000); }, why));
    EXPECT_EQ(std::filesystem::file_size(folder / "new.mid"), 300000u);
    std::filesystem::remove(folder / "new.mid");

    // A disk that fills up at once, after a block, and at the last byte.
    Platform::CWriteCall& call = Platform::AtomicFileWriteCall();
    // The call is a reference to the slot the platform writes through, so assigning to it changes
    // writing for the whole process; the original is kept here to be put back.
    const Platform::CWriteCall real = call;
    for (const std::size_t budget : {std::size_t{0}, std::size_t{65536}, std::size_t{299999}}) {
        SCOPED_TRACE(budget);
        g_writeBudget = budget;
        call = WriteWithinBudget;
        for (const std::string& path : {target, folder / "new.mid"}) {
            EXPECT_FALSE(WriteExportFile(
                path, [](IExportSink& sink, std::string&) { return WritePieces(sink, 300000); }, why));
            EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
        }
        // Put back before the folder is inspected. The checks above are EXPECTs, which do not
        // leave the loop, so this line is reached even when they fail.
        call = real;
        EXPECT_EQ(NamesOf(folder.Path()), std::set<std::string>{"old.mid"});
        std::ifstream old(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old bytes");
    }
    call = real;

    // The verb's own refusal is the reason, after it wrote part of the file.
    EXPECT_FALSE(WriteExportFile(
        target,
        [](IExportSink& sink, std::string& reason) {
            // Writes a good part first, so the test covers a refusal that comes when data has
            // already gone to the sink. Neither a changed target nor a temporary file may remain.
            WritePieces(sink, 100000);
            reason = "the verb says no";
            return false;
        },
        why));
    EXPECT_EQ(why, "the verb says no");
    EXPECT_EQ(NamesOf(folder.Path()), std::set<std::string>{"old.mid"});
}

}  // namespace
