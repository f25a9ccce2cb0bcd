/*
 * Builds Standard MIDI Files byte by byte and checks two readers of them. ImportSmfPattern turns
 * the notes of channel 10 into a pattern counted at 96 ticks a beat, and NormalizeSmf merges the
 * tracks into the single track of a format 0 file. Header, Track and Concat assemble the bytes,
 * while DrumTrack and OneTrackFile add the usual ending and header. Time runs through all of it:
 * deltas add up to file ticks, these are scaled to the target division, and the result decides
 * order, note lengths and measures.
 */
#include "Editor/domain/transfer/PatternImporter.h"
#include "foundation/ml/tests/SmfTestSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace MlTest;
using Note = CPattern::CNote;

std::istringstream StreamOf(const Bytes& bytes)
{
    // Built from a range rather than a C string, because the files contain zero bytes that would
    // end one.
    return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}

bool Import(const Bytes& file, CPattern& pattern)
{
    std::istringstream stream = StreamOf(file);
    return ImportSmfPattern(stream, pattern);
}

// The added end-of-track event has a delta of 0, so the track ends at its last event. Tests that
// need another ending, or none, call Track directly.
Bytes DrumTrack(const Bytes& events)
{
    return Track(Concat({events, kEndOfTrack}));
}

// 96 is the pattern's own division, so file ticks and pattern ticks agree unless a test passes
// another one.
Bytes OneTrackFile(const Bytes& events, std::uint16_t division = 96)
{
    return Concat({Header(0, 1, division), DrumTrack(events)});
}

// A track of `count` distinct notes, one tick of the pattern apart.
Bytes ManyNotes(int count)
{
    // 0x99 is a note-on for channel 10. The notes added in the loop leave it out and rely on
    // running status, and the last of count notes lies at tick count - 1.
    Bytes events{0x00, 0x99, 36, 100};
    for (int i = 1; i < count; ++i)
        Append(events, {0x01, 36, 100});
    return events;
}

TEST(PatternImporter, RefusesWhatItCannotImport)
{
    const Bytes note{0x00, 0x99, 36, 100};
    struct Case {
        const char* what;
        Bytes file;
    };
    // 0xE728 has its top bit set, which marks a time code division instead of ticks per beat. The
    // last row sits on the limit: 5,000 notes are refused, the 4,999 below are taken.
    const Case cases[] = {
        {"format 2", Concat({Header(2, 1, 96), DrumTrack(note)})},
        {"a time code division", Concat({Header(0, 1, 0xE728), DrumTrack(note)})},
        {"division 0", Concat({Header(0, 1, 0), DrumTrack(note)})},
        {"no header tag", Concat({Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, DrumTrack(note)})},
        {"a chunk other than a track", Concat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'x', 0, 0, 0, 4},
                                               kEndOfTrack})},
        // A track without its end-of-track event ends at its chunk length; one
        // whose chunk runs past the end of the file is cut.
        {"a track cut before its end", Concat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 12}, note})},
        {"an empty file", {}},
        {"5,000 notes", OneTrackFile(ManyNotes(5000))},
    };
    for (const Case& c : cases) {
        CPattern pattern;
        EXPECT_FALSE(Import(c.file, pattern)) << c.what;
    }
    CPattern pattern;
    EXPECT_TRUE(Import(OneTrackFile(ManyNotes(4999)), pattern));
    EXPECT_EQ(pattern.notes.size(), 4999u);
}

TEST(PatternImporter, AStreamThatCannotBeSizedIsRefused)
{
    std::istringstream stream(std::string(20, 'x'));
    // With badbit set, seeking and telling fail, so the length cannot be found although 20 bytes
    // are there.
    stream.setstate(std::ios::badbit);
    CPattern pattern;
    EXPECT_FALSE(ImportSmfPattern(stream, pattern));
}

TEST(PatternImporter, TheFirstTimeSignatureWithANumeratorGivesCodeAndMeasures)
{
    struct Case {
        std::vector<std::pair<int, int>> signatures; // numerator, power of the denominator
        int code;
        int length; // of a track ending at pattern tick 2,000
    };
    // The code is the numerator plus eight times the power, less 1. Numerators above 8 fall to
    // their largest factor up to 8, and a power above 3 is taken as 3. So 7/32 becomes 7/8, a
    // measure of 7 * 48 = 336 ticks, and 2,000 / 336 = 5.95 makes 6 measures.
    const Case cases[] = {
        {{{6, 3}, {4, 2}}, 6 + 24 - 1, 7},   // 6/8: measures of 288 ticks; a second never counts
        {{{12, 3}, {4, 2}}, 6 + 24 - 1, 7},  // 12 falls to 6
        {{{9, 3}, {4, 2}}, 3 + 24 - 1, 14},  // 9 to 3: 144 ticks, 2,000 rounds up to 2,016
        {{{16, 2}, {4, 2}}, 8 + 16 - 1, 3},  // 16 to 8
        {{{11, 2}, {4, 2}}, 1 + 16 - 1, 21}, // no small factor: 1
        {{{7, 5}, {4, 2}}, 7 + 24 - 1, 6},   // 7/32 is taken as 7/8
        {{{3, 0}, {4, 2}}, 3 + 0 - 1, 2},    // 3/1
        {{}, 4 + 16 - 1, 6},                 // none: 4/4
        // A numerator of 0 waits for the next signature.
        {{{0, 3}, {3, 2}, {5, 3}}, 3 + 16 - 1, 7}, // 3/4: 2,000 rounds up to 2,016
        {{{0, 2}, {4, 2}}, 4 + 16 - 1, 6},
        {{{0, 3}}, 1 + 24 - 1, 42},                // alone it is read as 1: 1/8
        {{{0, 3}, {0, 1}}, 1 + 8 - 1, 11},         // the later 0/2 counts: 1/2
    };
    for (const Case& c : cases) {
        Bytes events;
        for (const auto& [numerator, power] : c.signatures)
            Append(events, {0x08, 0xFF, 0x58, 0x04, static_cast<std::uint8_t>(numerator),
                            static_cast<std::uint8_t>(power), 24, 8});
        // The track ends at tick 2,000 whatever the signatures' deltas add up to.
        Append(events, Vlq(static_cast<std::uint32_t>(2000 - 8 * c.signatures.size())));
        // Written without a delta because the line before supplied it; after two signatures of 8
        // ticks that is 1,984. kEndOfTrack would bring a delta of its own and spoil the event.
        Append(events, {0xFF, 0x2F, 0x00});
        CPattern pattern;
        SCOPED_TRACE(testing::Message() << c.signatures.size() << " signatures, code " << c.code);
        ASSERT_TRUE(Import(Concat({Header(0, 1, 96), Track(events)}), pattern));
        EXPECT_EQ(pattern.timeSignature, c.code);
        EXPECT_EQ(pattern.length, c.length);
    }
}

TEST(PatternImporter, TheLongestTrackSetsTheLength)
{
    struct Case {
        const char* what;
        Bytes file;
        int length;
        std::vector<Note> notes;
    };
    // 65534 is the length of a note that nothing closes. A measure has 384 ticks here. In the row
    // with division 1 the track ends at 8 * 96 = 768 ticks, exactly two measures, so the note that
    // starts there is dropped.
    const Case cases[] = {
        {"a track ending at tick 100",
         OneTrackFile({0x00, 0x99, 36, 100, 0x63, 38, 100, 0x01, 42, 100}), 1,
         {{0, 65534, 36, 100}, {99, 65534, 38, 100}, {100, 65534, 42, 100}}},
        {"drums in the shorter second track, ticks at 480",
         Concat({Header(1, 2, 480), DrumTrack({0x8B, 0x60, 0xB0, 0x07, 0x64}), // ends at pattern tick 300
                 DrumTrack({0x83, 0x60, 0x99, 42, 90, 0x83, 0x60, 0x89, 42, 0})}),
         1, {{96, 96, 42, 90}}},
        // A note at the very end of the longest track lies past the pattern.
        {"one tick of the file a beat", OneTrackFile({0x00, 0x99, 36, 100, 0x04, 36, 0, 0x04, 38, 1}, 1), 2,
         {{0, 384, 36, 100}}},
        {"nothing on channel 10", OneTrackFile({0x00, 0x90, 36, 100, 0x60, 0x80, 36, 0}), 1, {}},
        // Without an end-of-track event a track ends at its last event, here a
        // note-off at tick 1,488: four measures.
        {"a track ending at its chunk length",
         Concat({Header(0, 1, 96),
                 Track({0x00, 0x99, 36, 100, 0x30, 0x89, 36, 0, 0x8A, 0x70, 0x99, 38, 100, 0x30, 0x89, 38, 0})}),
         4, {{0, 48, 36, 100}, {1440, 48, 38, 100}}},
        {"the longest track without end-of-track, the other with one",
         Concat({Header(1, 2, 96), DrumTrack({0x83, 0x00, 0x99, 42, 90}),
                 Track({0x00, 0xFF, 0x03, 0x01, 'x', 0x8B, 0x40, 0xFF, 0x01, 0x01, 'y'})}),
         4, {{384, 65534, 42, 90}}},
        {"a track without end-of-track shorter than one with it",
         Concat({Header(1, 2, 96), Track({0x00, 0x99, 36, 100, 0x10, 0x89, 36, 0}),
                 DrumTrack({0x8B, 0x40, 0x99, 38, 100})}),
         4, {{0, 16, 36, 100}, {1472, 65534, 38, 100}}},
    };
    for (const Case& c : cases) {
        CPattern pattern;
        ASSERT_TRUE(Import(c.file, pattern)) << c.what;
        // No row has a signature event, so 4/4 applies: 4 + 16 - 1 = 19.
        EXPECT_EQ(pattern.timeSignature, 19) << c.what;
        EXPECT_EQ(pattern.length, c.length) << c.what;
        EXPECT_EQ(pattern.notes, c.notes) << c.what;
    }
}

TEST(PatternImporter, NotesFoldOntoDrumSoundsOneAPerTick)
{
    // Note 37 starts at tick 48 but its note-off in the second track lies at 16, so its length
    // becomes 0 instead of going negative. The last delta, 0x84 0xA2 0x70, is 4 * 16,384 + 34 *
    // 128 + 112 = 70,000 ticks.
    const Bytes file = Concat({
        Header(1, 2, 96),
        DrumTrack({0x00, 0x99, 35, 90, 0x00, 36, 110, // 35 and 36 are one sound: the louder stays
                   0x00, 60, 100,                     // no drum sound
                   0x00, 0x99, 38, 70, 0x00, 40, 70,  // equal twins: the first, closed by the second
                   0x00, 0x91, 42, 100,               // another channel
                   0x30, 0x99, 36, 0,                 // velocity 0 closes
                   0x00, 0x89, 38, 64,                // so does a note-off, for 40's sound too
                   0x00, 0x99, 37, 80}),              // 37 is 31, never closed
        // A note-off in a later track may come before the note it closes.
        DrumTrack({0x10, 0x89, 37, 0, 0x81, 0x00, 0x99, 42, 100, 0x84, 0xA2, 0x70, 0x89, 42, 0}),
    });
    CPattern pattern;
    ASSERT_TRUE(Import(file, pattern));
    const std::vector<Note> expected{
        {0, 48, 36, 110},      {0, 0, 38, 70}, {48, 0, 31, 80},
        {144, 65534, 42, 100}, // closed 70,000 ticks later: longer than a length can say
    };
    EXPECT_EQ(pattern.notes, expected);
    // The second track ends at 16 + 128 + 70,000 = 70,144 ticks, and 70,144 / 384 = 182.7 rounds
    // up to 183.
    EXPECT_EQ(pattern.length, 183);
}

TEST(PatternImporter, OfOneSoundAtOneTickTheLoudestStaysAndOnATieTheFirst)
{
    struct Case {
        const char* what;
        Bytes file;
        Note kept;
    };
    // The note that stays keeps its own length. In the second row the softer hit closes the louder
    // one at tick 0 and is then dropped, so the result has length 0 and the closing event at tick
    // 48 does not stretch it.
    const Case cases[] = {
        {"a louder second in one track",
         OneTrackFile({0x00, 0x99, 36, 50, 0x00, 36, 90, 0x30, 36, 0}), {0, 48, 36, 90}},
        {"a softer second in one track, closing the first",
         OneTrackFile({0x00, 0x99, 36, 90, 0x00, 36, 50, 0x30, 36, 0}), {0, 0, 36, 90}},
        {"a louder third after a note-off at the same tick",
         OneTrackFile({0x00, 0x99, 36, 50, 0x00, 0x89, 36, 0, 0x00, 0x99, 35, 80, 0x00, 36, 70, 0x30, 36, 0}),
         {0, 0, 36, 80}},
        {"a tie across tracks", Concat({Header(1, 2, 96), DrumTrack({0x00, 0x99, 36, 70, 0x0A, 36, 0}),
                                        DrumTrack({0x00, 0x99, 36, 70, 0x14, 36, 0})}),
         {0, 10, 36, 70}},
        {"a louder one in a later track", Concat({Header(1, 2, 96), DrumTrack({0x00, 0x99, 36, 70, 0x0A, 36, 0}),
                                                  DrumTrack({0x00, 0x99, 36, 80, 0x14, 36, 0})}),
         {0, 20, 36, 80}},
    };
    for (const Case& c : cases) {
        CPattern pattern;
        ASSERT_TRUE(Import(c.file, pattern)) << c.what;
        EXPECT_EQ(pattern.notes, std::vector<Note>{c.kept}) << c.what;
    }
}

TEST(PatternImporter, NotesThePatternDropsDoNotCountTowardsTheLimit)
{
    // 4,999 notes, and more at the track's very end or past 999 measures of
    // 4/4: the pattern keeps 4,999.
    const Bytes signature{0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8};
    // 5,376 is 14 measures of 384 ticks, so the extra note starts exactly at the pattern's end and
    // falls outside it.
    const Bytes atTheEnd = Concat({ManyNotes(4999), {0x82, 0x7A, 42, 100}}); // 4,998 + 378: tick 5,376
    // 999 measures of 384 ticks end at 383,616, so both extra notes lie beyond the longest
    // pattern.
    const Bytes past999 =
        Concat({signature, ManyNotes(4999), {0x97, 0xB7, 0x14, 42, 100, 0x01, 46, 100}}); // ticks 388,890 and 1
    // If the extra notes were counted before being dropped, the total would reach 5,000 and the
    // import would be refused.
    for (const Bytes& events : {atTheEnd, past999}) {
        CPattern pattern;
        ASSERT_TRUE(Import(OneTrackFile(events), pattern));
        EXPECT_EQ(pattern.notes.size(), 4999u);
    }
}

TEST(PatternImporter, TimesPastThirtyTwoBitsAreNotWrappedBackIntoThePattern)
{
    // 16 of the largest deltas and 112 ticks more: 2^32 + 96 ticks, which in
    // 32 bits would put the second note at tick 96.
    Bytes events{0x00, 0x99, 36, 100};
    // A delta needs an event to carry it, here an empty meta event. 16 * 268,435,455 is 2^32 - 16,
    // and the 0x70 after the loop makes it 2^32 + 96.
    for (int i = 0; i < 16; ++i)
        Append(events, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x06, 0x00});
    Append(events, {0x70, 0x99, 38, 100});
    CPattern pattern;
    ASSERT_TRUE(Import(OneTrackFile(events), pattern));
    EXPECT_EQ(pattern.notes, (std::vector<Note>{{0, 65534, 36, 100}}));
    // The length is held at 999 measures, and the second note, far past them, is dropped.
    EXPECT_EQ(pattern.length, 999);
}

TEST(PatternImporter, PassedOverBytesKeepTheirDelta)
{
    const Bytes plain{0x0A, 0x99, 36, 100, 0x14, 38, 100};
    // The clock byte 0xF8 splits the delta of 20 into 5 + 15. Both parts have to count, and the
    // note after it still uses the running status 0x99.
    const Bytes clock{0x0A, 0x99, 36, 100, 0x05, 0xF8, 0x0F, 38, 100};
    CPattern a;
    CPattern b;
    ASSERT_TRUE(Import(OneTrackFile(plain), a));
    ASSERT_TRUE(Import(OneTrackFile(clock), b));
    EXPECT_EQ(b.notes, a.notes);
    EXPECT_EQ(b.notes.at(1).tick, 30u);
}

// The normaliser ------------------------------------------------------------------

std::int32_t Normalize(const Bytes& source, Bytes& target, int division = 96, int channel = -1,
                       bool sysEx = true, bool tempo = true)
{
    // A channel of -1 applies no channel filter. Channels count from 0 here, so 9 stands for
    // channel 10.
    return NormalizeSmf(source, target, division, channel, sysEx, tempo);
}

TEST(NormalizeSmf, MergesTracksInTimeOrderWithRunningStatus)
{
    // The source has five times as many ticks a beat as the target: 240 becomes 48 and 480 becomes
    // 96. Both tracks have an event at 480, and the first track's goes first.
    const Bytes source = Concat({
        Header(1, 2, 480),
        Track(Concat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, // tempo
                      {0x00, 0xFF, 0x03, 0x01, 'A'},              // name: dropped
                      {0x83, 0x60, 0x99, 36, 100},                // 480: a beat
                      {0x83, 0x60, 0xF0, 0x03, 0x43, 0x10, 0xF7}, // 960
                      {0x00, 0x99, 38, 90},                       // status again after the sysex
                      kEndOfTrack,
                      {0x00, 0x99, 40, 1}})), // after the end: not read
        Track(Concat({{0x81, 0x70, 0x92, 60, 70, 0x81, 0x70, 64, 70}, kEndOfTrack})), // 240 and 480
    });
    // The filler 0xEE shows whether the byte after the returned size was written.
    Bytes target(200, 0xEE);
    const std::int32_t size = Normalize(source, target);
    const Bytes expected = Concat({
        Header(0, 1, 96),
        Track(Concat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                      {0x30, 0x92, 60, 70},
                      {0x30, 0x99, 36, 100},
                      {0x00, 0x92, 64, 70},
                      {0x60, 0xF0, 0x03, 0x43, 0x10, 0xF7},
                      {0x00, 0x99, 38, 90},
                      kEndOfTrack})),
    });
    ASSERT_EQ(size, static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(Bytes(target.begin(), target.begin() + size), expected);
    EXPECT_EQ(target[static_cast<std::size_t>(size)], 0xEE);

    Bytes filtered(200);
    // With the sysex filtered out, the two notes of channel 10 follow each other directly and
    // share one status byte.
    const std::int32_t drums = Normalize(source, filtered, 96, 9, false, false);
    EXPECT_EQ(Bytes(filtered.begin(), filtered.begin() + drums),
              Concat({Header(0, 1, 96), Track(Concat({{0x60, 0x99, 36, 100, 0x60, 38, 90}, kEndOfTrack}))}));
}

TEST(NormalizeSmf, RefusesSourcesItCannotMerge)
{
    const Bytes track = DrumTrack({0x00, 0x99, 36, 100});
    Bytes lying = Concat({Header(0, 1, 96), track});
    // Byte 7 is the low byte of the header's length, so the header now claims seven bytes instead
    // of six.
    lying[7] = 7;
    const Bytes header = Header(0, 1, 96);
    struct Case {
        const char* what;
        Bytes source;
        int division = 96;
    };
    // The row with the long gap starts with the largest delta a file can hold, 0x0FFFFFFF. It fits
    // at division 96, but scaled by 97 / 96 it no longer does.
    const Case cases[] = {
        {"an empty source", {}},
        {"a short header", Bytes(header.begin(), header.end() - 1)},
        {"a header of seven bytes", lying},
        {"format 2", Concat({Header(2, 1, 96), track})},
        {"no tracks", Header(0, 0, 96)},
        {"division 0", Concat({Header(0, 1, 0), track})},
        {"a time code division", Concat({Header(0, 1, 0xE728), track})},
        {"a missing track", Concat({Header(1, 2, 96), track})},
        {"a chunk that is no track", Concat({Header(1, 2, 96), track, {'X', 'T', 'r', 'k', 0, 0, 0, 0}})},
        {"an event cut at the source's end", Concat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9},
                                                     Bytes{0x00, 0x99, 36}})},
        {"a status byte as data", OneTrackFile({0x00, 0x99, 36, 0x90})},
        {"a meta length past the track", OneTrackFile({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'})},
        {"a gap too long for a delta at the new division",
         OneTrackFile({0xFF, 0xFF, 0xFF, 0x7F, 0x99, 36, 100}), 97},
        {"division 0 asked for", OneTrackFile({0x00, 0x99, 36, 100}), 0},
        {"a time code division asked for", OneTrackFile({0x00, 0x99, 36, 100}), 0x8000},
    };
    for (const Case& c : cases) {
        // There is ample room, so -1 speaks of the source or the division. A target that is too
        // small gives -2, as the next test shows.
        Bytes target(4096);
        EXPECT_EQ(Normalize(c.source, target, c.division), -1) << c.what;
    }
}

TEST(NormalizeSmf, NeverWritesPastTheTarget)
{
    const Bytes source = Concat({Header(1, 2, 96), DrumTrack({0x00, 0x99, 36, 100, 0x10, 38, 100}),
                                 DrumTrack({0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7})});
    Bytes full(100);
    const std::int32_t size = Normalize(source, full);
    ASSERT_GT(size, 0);
    // Tries each capacity from 0 to one byte short of the result, so the room runs out inside the
    // header as well as inside the track.
    for (std::int32_t capacity = 0; capacity < size; ++capacity) {
        Bytes target(static_cast<std::size_t>(size) + 8, 0xEE);
        EXPECT_EQ(NormalizeSmf(source, std::span(target).first(static_cast<std::size_t>(capacity)), 96, -1, true,
                               true),
                  -2)
            << capacity;
        // Bytes below the capacity may hold part of the result; those from the capacity on have to
        // be untouched.
        EXPECT_EQ(Bytes(target.begin() + capacity, target.end()),
                  Bytes(target.size() - static_cast<std::size_t>(capacity), 0xEE))
            << capacity;
    }
}

TEST(NormalizeSmf, HostileLengthsReadOnlyTheSource)
{
    // A track claiming four gigabytes ends where the source ends; the 32
    // tracks of a header claiming 0xFFFF start inside it or are refused.
    Bytes huge = Concat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x99, 36, 100}});
    Bytes target(64);
    ZteTest::CAllocationCounter probe;
    // The merged file has 14 bytes of header, 8 of track head, 4 for the note and 4 for an
    // end-of-track event that the source lacks: 30.
    EXPECT_EQ(Normalize(huge, target), 30);
    EXPECT_EQ(Normalize(Concat({Header(1, 0xFFFF, 96), DrumTrack({})}), target), -1);
    // Memory reserved from a claimed length or track count, before checking it against the source,
    // would show as a large allocation.
    EXPECT_LT(probe.GetLargest(), 4096u);
}

// The first tempo is the earliest of any track; a tempo event too short or of
// 0 microseconds is no tempo.
TEST(PatternImporter, TheFirstTempoIsTheEarliestOfAnyTrack)
{
    // Writes the tempo as three bytes, high byte first. The delta is a single byte and has to stay
    // below 128.
    const auto tempo = [](std::uint8_t delta, std::uint32_t micros) {
        return Bytes{delta, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16),
                     static_cast<std::uint8_t>(micros >> 8), static_cast<std::uint8_t>(micros)};
    };
    struct Case {
        const char* what;
        Bytes file;
        std::optional<CSmfTempo> expected;
    };
    // Tenths are 600,000,000 divided by the microseconds: 625,000 gives 960. In the first row a
    // different tempo follows at tick 100 and sets changesLater; in the second the same tempo
    // twice is no change.
    const Case cases[] = {
        {"a later track's earlier tempo",
         Concat({Header(1, 2, 96), DrumTrack(tempo(100, 500000)), DrumTrack(tempo(0, 625000))}),
         CSmfTempo{960, true}},
        {"one tempo in two tracks", Concat({Header(1, 2, 96), DrumTrack(tempo(0, 500000)), DrumTrack(tempo(0, 500000))}),
         CSmfTempo{1200, false}},
        {"300 BPM is held to 250.0", OneTrackFile(tempo(0, 200000)), CSmfTempo{2500, false}},
        // A DAW writes 133 BPM as 451,128 microseconds (132.9999 BPM): the nearest tenth, not the one below.
        {"133 BPM as a DAW writes it", OneTrackFile(tempo(0, 451128)), CSmfTempo{1330, false}},
        {"96.5 BPM", OneTrackFile(tempo(0, 621762)), CSmfTempo{965, false}},
        // 25.0 BPM exactly is taken; below it is held there.
        {"25 BPM", OneTrackFile(tempo(0, 2400000)), CSmfTempo{250, false}},
        {"24.9 BPM is held to 25.0", OneTrackFile(tempo(0, 2409639)), CSmfTempo{250, false}},
        {"0 microseconds", OneTrackFile(tempo(0, 0)), std::nullopt},
        {"two data bytes", OneTrackFile(Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}), std::nullopt},
        {"none", OneTrackFile(Bytes{0x00, 0x99, 36, 100}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPattern pattern;
        std::istringstream stream = StreamOf(c.file);
        // Starts with a value in it, so a file without a usable tempo passes just when the import
        // empties it.
        std::optional<CSmfTempo> taken{CSmfTempo{1, true}};
        ASSERT_TRUE(ImportSmfPattern(stream, pattern, &taken));
        // Has to stop the test on a mismatch, because the checks below read through taken.
        ASSERT_EQ(taken.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(taken->tenths, c.expected->tenths);
            EXPECT_EQ(taken->changesLater, c.expected->changesLater);
        }
    }
}

} // namespace
