/*
 * Feeds hand-made MIDI files to the reader and checks which events reach its hooks, with which
 * deltas, and whether Read succeeds. CRecordingReader turns the hook calls into text lines for
 * most tests, while two small readers defined here supply wrong amounts of bytes or add up times.
 * Events handed out before an error still count, so a failing file is judged by its result and by
 * its events. Further tests cut files short, declare huge lengths and watch the largest allocation
 * made while reading.
 */
#include "tools/testsupport/AllocationCounter.h"
#include "SmfTestSupport.h"

#include <gtest/gtest.h>


namespace
{
using namespace MlTest;

// One track of notes under running status, a tempo between them, a complete sysex and the end.
const Bytes kTwoTrackFile = Concat({
    Header(1, 2, 96),
    Track(Concat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20},
                  {0x00, 0x99, 0x24, 0x64},
                  {0x10, 0x26, 0x50},
                  {0x00, 0xFF, 0x01, 0x02, 'h', 'i'},
                  {0x08, 0x24, 0x00},
                  {0x81, 0x00, 0xF0, 0x05, 0x43, 0x10, 0x4C, 0x00, 0xF7},
                  kEndOfTrack})),
    Track(Concat({{0x00, 0xC9, 0x05}, {0x60, 0x89, 0x26, 0x40}, kEndOfTrack})),
});

TEST(SmfReader, DeliversEveryEventWithItsOwnDelta)
{
    CRecordingReader reader(kTwoTrackFile);
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.headerCalls, 1);
    EXPECT_EQ(reader.header.GetFormat(), 1);
    EXPECT_EQ(reader.header.GetDivision(), 96);
    // Running status is written out in full, so the file bytes 26 50 appear as 99 26 50. It also
    // holds across the text event for the note 24 00. The delta 81 00 before the sysex is 1 * 128
    // + 0 = 128.
    const std::vector<std::string> expected{
        "track 0 meta 0 FF 51 03 07 A1 20",
        "track 0 short 0 99 24 64",
        "track 0 short 16 99 26 50",
        "track 0 meta 0 FF 01 02 68 69",
        "track 0 short 8 99 24 00",
        "track 0 sysex 128 F0 43 10 4C 00 F7",
        "track 0 meta 0 FF 2F 00",
        "track 1 short 0 C9 05",
        "track 1 short 96 89 26 40",
        "track 1 meta 0 FF 2F 00",
    };
    EXPECT_EQ(reader.events, expected);

    // A second Read starts over.
    ASSERT_TRUE(reader.Read());
    // The recorder appends, so a complete second pass doubles the list. A Read that went on from
    // the old position would add fewer events.
    EXPECT_EQ(reader.events.size(), 2 * expected.size());
}

// Cases where this reader's rules decide, whatever other tools make of the bytes.
struct ReaderCase
{
    const char* what;
    Bytes file;
    bool result;
    // What the hooks receive before Read returns, also when the result is false.
    std::vector<std::string> events;
};

// Wraps the events in a one-track file and adds no end-of-track event, so a case can leave it out.
Bytes OneTrack(const Bytes& events)
{
    return Concat({Header(0, 1, 96), Track(events)});
}

// Read reports an error only after earlier events have gone out: in a track of declared length 3,
// the four-byte note event is delivered and Read then fails. A header count of 0x7FFF likewise
// delivers its one track before the next is found missing, while 0x8000 fails with no event.
TEST(SmfReader, FollowsItsOwnRulesWhereToolsDiffer)
{
    // A data byte without running status is not used up. In 00 40 90 24 64 the first delta 0 finds
    // 40, which then serves as the next delta, so the note comes with delta 64. Unknown chunks
    // have to fit in the file while a track is still awaited; once the counted tracks are read
    // nothing more is looked at, so the last one may claim nine bytes it lacks.
    const ReaderCase cases[] = {
        {"running status carries across tracks",
         Concat({Header(1, 2, 96), Track(Concat({{0x00, 0x92, 0x24, 0x64}, kEndOfTrack})),
                 Track(Concat({{0x05, 0x26, 0x40}, kEndOfTrack}))}),
         true,
         {"track 0 short 0 92 24 64", "track 0 meta 0 FF 2F 00", "track 1 short 5 92 26 40",
          "track 1 meta 0 FF 2F 00"}},
        {"running status survives meta and sysex events",
         OneTrack(Concat({{0x00, 0xB1, 0x07, 0x64, 0x00, 0xFF, 0x06, 0x00, 0x00, 0xF0, 0x03, 0x41, 0x10,
                           0xF7, 0x00, 0x0A, 0x10},
                          kEndOfTrack})),
         true,
         {"track 0 short 0 B1 07 64", "track 0 meta 0 FF 06 00", "track 0 sysex 0 F0 41 10 F7",
          "track 0 short 0 B1 0A 10", "track 0 meta 0 FF 2F 00"}},
        {"an F7 event arrives as the empty message",
         OneTrack(Concat({{0x00, 0xF7, 0x02, 0x43, 0xF7}, kEndOfTrack})),
         true,
         {"track 0 sysex 0 F0 00 F7", "track 0 meta 0 FF 2F 00"}},
        {"an F0 event without its F7 arrives as the empty message",
         OneTrack(Concat({{0x00, 0xF0, 0x03, 0x43, 0x10, 0x4C}, kEndOfTrack})),
         true,
         {"track 0 sysex 0 F0 00 F7", "track 0 meta 0 FF 2F 00"}},
        {"a stray data byte starts the next delta",
         OneTrack(Concat({{0x00, 0x40, 0x90, 0x24, 0x64}, kEndOfTrack})),
         true,
         {"track 0 short 64 90 24 64", "track 0 meta 0 FF 2F 00"}},
        {"real-time and system common bytes reach no hook",
         OneTrack(Concat({{0x00, 0x90, 0x24, 0x64, 0x03, 0xF8, 0x00, 0xF3, 0x00, 0x26, 0x00},
                          kEndOfTrack})),
         true,
         {"track 0 short 0 90 24 64", "track 0 short 0 90 26 00", "track 0 meta 0 FF 2F 00"}},
        {"the largest four-byte delta",
         OneTrack(Concat({{0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x24, 0x64}, kEndOfTrack})),
         true,
         {"track 0 short 268435455 90 24 64", "track 0 meta 0 FF 2F 00"}},
        {"a five-byte delta", OneTrack(Concat({{0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 0x24, 0x64}, kEndOfTrack})),
         false, {}},
        {"a five-byte meta length", OneTrack({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00}), false, {}},
        {"a missing end of track ends at the chunk length",
         Concat({Header(1, 2, 96), Track({0x00, 0x90, 0x24, 0x64}), Track(kEndOfTrack)}),
         true,
         {"track 0 short 0 90 24 64", "track 1 meta 0 FF 2F 00"}},
        {"an empty track chunk", Concat({OneTrack({})}), true, {}},
        {"bytes left after end of track are skipped",
         Concat({Header(1, 2, 96), Track(Concat({kEndOfTrack, {0x00, 0x90}})), Track(kEndOfTrack)}),
         true,
         {"track 0 meta 0 FF 2F 00", "track 1 meta 0 FF 2F 00"}},
        {"an event running past its track chunk",
         Concat({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 3, 0x00, 0x90, 0x24, 0x64}, kEndOfTrack}),
         false,
         {"track 0 short 0 90 24 64"}},
        {"a track claiming more bytes than the file holds",
         Concat({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 9}, kEndOfTrack}), false, {}},
        {"a header of eight bytes",
         Concat({Header(0, 1, 96, 8), {0x00, 0x00}, Track(kEndOfTrack)}), true, {"track 0 meta 0 FF 2F 00"}},
        {"a header of five bytes", Concat({Header(0, 1, 96, 5), Track(kEndOfTrack)}), false, {}},
        {"a header claiming 2^32 - 1 bytes", Concat({Header(0, 1, 96, 0xFFFFFFFFu), Track(kEndOfTrack)}), false,
         {}},
        {"unknown chunks between and after tracks count as no track",
         Concat({Header(1, 2, 96), Bytes{'X', 'x', 'x', 'x', 0, 0, 0, 0}, Track(kEndOfTrack),
                 Bytes{'M', 'T', 'r', 'x', 0, 0, 0, 2, 0x90, 0x24}, Track(kEndOfTrack),
                 Bytes{'X', 'y', 'y', 'y', 0, 0, 0, 9}}),
         true,
         {"track 0 meta 0 FF 2F 00", "track 1 meta 0 FF 2F 00"}},
        {"an unknown chunk running past the file",
         Concat({Header(1, 2, 96), Track(kEndOfTrack), Bytes{'X', 'x', 'x', 'x', 0, 0, 1, 0}, Track(kEndOfTrack)}),
         false,
         {"track 0 meta 0 FF 2F 00"}},
        {"no tracks", Header(0, 0, 96), true, {}},
        {"a header count of 0x7FFF with one track", Concat({Header(1, 0x7FFF, 96), Track(kEndOfTrack)}),
         false,
         {"track 0 meta 0 FF 2F 00"}},
        {"a header count of 0x8000", Concat({Header(1, 0x8000, 96), Track(kEndOfTrack)}), false, {}},
        {"a header count of 0xFFFF", Concat({Header(1, 0xFFFF, 96), Track(kEndOfTrack)}), false, {}},
        {"a status byte as second data byte", OneTrack(Concat({{0x00, 0x99, 0x24, 0x99}, kEndOfTrack})),
         false, {}},
        {"a status byte as first data byte", OneTrack(Concat({{0x00, 0xC0, 0x90, 0x24, 0x64}, kEndOfTrack})),
         false, {}},
        {"a status byte under running status",
         OneTrack(Concat({{0x00, 0x90, 0x24, 0x64, 0x00, 0x26, 0xFF}, kEndOfTrack})),
         false,
         {"track 0 short 0 90 24 64"}},
        {"an empty meta event", OneTrack(Concat({{0x00, 0xFF, 0x7F, 0x00}, kEndOfTrack})), true,
         {"track 0 meta 0 FF 7F 00", "track 0 meta 0 FF 2F 00"}},
    };
    for (const ReaderCase& c : cases)
    {
        CRecordingReader reader(c.file);
        EXPECT_EQ(reader.Read(), c.result) << c.what;
        // The deltas shown here leave out passed-over events: the 3 before F8 is not added to the
        // note that follows. OnSkippedEvent hands such deltas over.
        EXPECT_EQ(reader.events, c.events) << c.what;
    }
}

TEST(SmfReader, TrackCountOf0x8000OrMoreIsRefusedBeforeAnyHook)
{
    CRecordingReader reader(Concat({Header(1, 0x8000, 96), Track(kEndOfTrack)}));
    EXPECT_FALSE(reader.Read());
    // The count is checked before the header hook runs, so a derived class does not get to see a
    // header that is refused.
    EXPECT_EQ(reader.headerCalls, 0);
}

TEST(SmfReader, EveryTruncationFails)
{
    // Stops one byte short of the full file, which has to succeed. Even a cut exactly between the
    // two tracks fails, because the header announces two.
    for (std::size_t size = 0; size < kTwoTrackFile.size(); ++size)
    {
        CRecordingReader reader(Bytes(kTwoTrackFile.begin(), kTwoTrackFile.begin() + size));
        EXPECT_FALSE(reader.Read()) << "cut at " << size;
    }
}

TEST(SmfReader, HugeDeclaredLengthsAllocateNothingLarge)
{
    // As a variable-length number this is 268435455, the largest that four bytes can hold.
    const Bytes huge{0xFF, 0xFF, 0xFF, 0x7F};
    const Bytes cases[] = {
        OneTrack(Concat({{0x00, 0xFF, 0x01}, huge, {'a', 'b'}})),
        OneTrack(Concat({{0x00, 0xF0}, huge, {0x43, 0x10}})),
        OneTrack(Concat({{0x00, 0xF7}, huge})),
        Concat({Header(1, 0x7FFF, 96), Track(kEndOfTrack)}),
    };
    for (const Bytes& file : cases)
    {
        CRecordingReader reader(file);
        // Created after the reader, so the copy of the file is not counted and only what Read
        // allocates is measured.
        ZteTest::CAllocationCounter probe;
        EXPECT_FALSE(reader.Read());
        // Room has to follow the bytes that are there, not the declared length. The last case
        // checks the same for a header that announces 32767 tracks.
        EXPECT_LT(probe.GetLargest(), 4096u);
    }
}

TEST(SmfReader, CopySourceBytesGivesOnlyWhatTheSourceHas)
{
    const Bytes source{1, 2, 3, 4, 5};
    // The old content shows that the result replaces what was in the vector and is not appended to
    // it.
    Bytes out{9, 9, 9};
    ML::CopySourceBytes(source, out, 1, 3);
    EXPECT_EQ(out, (Bytes{2, 3, 4}));
    // Two bytes are left from position 3, so the count is cut to 2.
    ML::CopySourceBytes(source, out, 3, 0x0FFFFFFF);
    EXPECT_EQ(out, (Bytes{4, 5}));
    ML::CopySourceBytes(source, out, 5, 1);
    EXPECT_TRUE(out.empty());
    // Position plus count would wrap in 32 bits to 0xFFFFFFFE. The position lies past the end, so
    // nothing may be copied.
    ML::CopySourceBytes(source, out, 0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_TRUE(out.empty());

    // A new vector has no capacity yet, so the copy has to allocate and the probe sees how much.
    // Reusing `out` could hide that.
    Bytes fresh;
    ZteTest::CAllocationCounter probe;
    ML::CopySourceBytes(source, fresh, 0, 0x0FFFFFFF);
    EXPECT_EQ(fresh, source);
    EXPECT_LE(probe.GetLargest(), source.size());
}

// A source that hands back more or other than asked is treated as short.
class COverfullReader : public ML::CSmfReader
{
protected:
    void ReadBytes(Bytes& out, std::uint32_t position, std::uint32_t count) override
    {
        // Asks for one byte more than the reader wants, so the answer has the wrong size although
        // its first bytes are right.
        ML::CopySourceBytes(m_file, out, position, count + 1);
    }

private:
    // The extra byte at the end lets even a read up to the last track byte come back one too long;
    // otherwise it would be cut to the right size.
    Bytes m_file = Concat({Header(0, 1, 96), Track(kEndOfTrack), {0}});
};

TEST(SmfReader, OverfullSourceFails)
{
    COverfullReader reader;
    EXPECT_FALSE(reader.Read());
}

// Adds up every delta it is handed, passed-over events included, as an importer does.
class CTimingReader : public ML::CSmfReader
{
public:
    explicit CTimingReader(Bytes source) : m_source(std::move(source)) {}
    std::vector<std::int64_t> noteTimes;
    std::vector<std::int32_t> skippedDeltas;

protected:
    // Deltas count from the start of their track, so the sum begins again at 0.
    void OnTrack(const CTrackChunk&) override { m_time = 0; }
    void OnShortMessage(std::int32_t delta, const ML::CShortMessage&) override
    {
        m_time += delta;
        noteTimes.push_back(m_time);
    }
    void OnMetaEvent(std::int32_t delta, const CMetaEvent&) override { m_time += delta; }
    // Without this hook the note after a timing clock would come too early: with deltas 10, 5 and
    // 15 it would land at tick 25 instead of 30.
    void OnSkippedEvent(std::int32_t delta) override
    {
        m_time += delta;
        skippedDeltas.push_back(delta);
    }
    void ReadBytes(Bytes& out, std::uint32_t position, std::uint32_t count) override
    {
        ML::CopySourceBytes(m_source, out, position, count);
    }

private:
    Bytes m_source;
    std::int64_t m_time = 0;
};

TEST(SmfReader, PassedOverEventsHandTheirDeltaOn)
{
    struct Case
    {
        const char* what;
        Bytes events;
        std::vector<std::int32_t> skipped;
    };
    // Each file puts its two notes at ticks 10 and 30.
    const Case cases[] = {
        {"nothing passed over", {0x0A, 0x99, 0x24, 0x64, 0x14, 0x99, 0x26, 0x64}, {}},
        {"a timing clock between the notes", {0x0A, 0x99, 0x24, 0x64, 0x05, 0xF8, 0x0F, 0x99, 0x26, 0x64}, {5}},
        {"a song select byte under running status",
         {0x0A, 0x99, 0x24, 0x64, 0x0C, 0xF3, 0x08, 0x26, 0x64}, {12}},
        {"a data byte before any status",
         {0x03, 0x07, 0x99, 0x24, 0x64, 0x14, 0x99, 0x26, 0x64}, {3}},
    };
    // The clock case adds 10 + 5 + 15 = 30. After F3 only that one byte is passed over, so the 08
    // behind it is the next delta: 10 + 12 + 8 = 30. In the last case 03 is skipped and 07 becomes
    // a delta, which puts the first note at 3 + 7 = 10.
    for (const Case& c : cases)
    {
        CTimingReader reader(OneTrack(Concat({c.events, kEndOfTrack})));
        ASSERT_TRUE(reader.Read()) << c.what;
        EXPECT_EQ(reader.noteTimes, (std::vector<std::int64_t>{10, 30})) << c.what;
        // Equal note times could also come from a wrong split of the deltas, so the skipped ones
        // are compared on their own.
        EXPECT_EQ(reader.skippedDeltas, c.skipped) << c.what;
    }
}

} // namespace
