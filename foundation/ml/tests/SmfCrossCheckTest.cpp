// The reader against two outside readers of Standard MIDI Files, on conformant files:
// python3-mido (delta times and message bytes) and midicsv (absolute times, decoded fields).

#include "SmfTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace
{
using namespace MlTest;

// The status is what pclose returns, or -1 when the command could not be started. The tests
// compare it with 0 only, so its encoding does not matter to them.
struct CToolResult
{
    int status;
    std::vector<std::string> lines;
};

// The command goes through the shell, and only its standard output is collected. An error text
// from a tool appears on the test's own error stream and is not compared.
CToolResult RunTool(const std::string& command)
{
    CToolResult result{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    // Reads until the tool closes its output, and only then calls pclose, which waits for it to
    // finish. Closing earlier could break off a tool that is still writing and turn its status
    // into a failure.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    result.status = ::pclose(pipe);
    std::istringstream stream(text);
    // getline drops the line ends, and a newline at the very end adds no empty line: "a\nb\n"
    // gives two entries.
    for (std::string line; std::getline(stream, line);)
        result.lines.push_back(line);
    return result;
}

// The single quotes keep a path with blanks or other shell characters together as one argument.
std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// Reports the first difference only. One missing event shifts all later lines, so comparing on
// would bury the cause under hundreds of failures. Lengths are compared last, which catches a list
// that merely stops early.
void ExpectSameLines(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                     const char* tool)
{
    const std::size_t common = std::min(ours.size(), theirs.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        if (ours[i] != theirs[i])
        {
            ADD_FAILURE() << tool << " differs at line " << i << "\n ours:   " << ours[i]
                          << "\n theirs: " << theirs[i];
            return;
        }
    }
    EXPECT_EQ(ours.size(), theirs.size()) << tool << " gives another number of lines";
}

// Our events as mido prints them: "track <n> <delta> <message bytes>".
std::vector<std::string> AsMidoLines(const std::vector<CRecord>& records)
{
    std::vector<std::string> lines;
    for (const CRecord& r : records)
        lines.push_back("track " + std::to_string(r.track) + " " + std::to_string(r.delta) + " " + Hex(r.bytes));
    return lines;
}

// `a"b\c` turns into `"a""b\\c"`. midicsv writes unprintable characters as octal escapes, which
// this function does not do, so the text has to be printable.
std::string CsvText(const Bytes& bytes)
{
    std::string text = "\"";
    for (const std::uint8_t b : bytes)
    {
        // midicsv doubles quotes and escapes backslashes.
        if (b == '\\')
            text += '\\';
        text += static_cast<char>(b);
        if (b == '"')
            text += '"';
    }
    return text + "\"";
}

// The count comes first and the values are decimal: the bytes 01 02 03 give "3, 1, 2, 3".
std::string CsvBytes(const Bytes& bytes)
{
    std::string text = std::to_string(bytes.size());
    for (const std::uint8_t b : bytes)
        text += ", " + std::to_string(b);
    return text;
}

std::string CsvEvent(const CRecord& r)
{
    // midicsv leaves out the leading F0 and counts the closing F7, so F0 43 10 4C F7 becomes
    // "System_exclusive, 4, 67, 16, 76, 247".
    if (r.kind == "sysex")
        return "System_exclusive, " + CsvBytes(Bytes(r.bytes.begin() + 1, r.bytes.end()));
    if (r.kind == "short")
    {
        const int channel = r.bytes[0] & 0x0F;
        const int d1 = r.bytes[1];
        // Program change and channel aftertouch have one data byte. The 0 only avoids reading past
        // the end; their two branches do not use it.
        const int d2 = r.bytes.size() > 2 ? r.bytes[2] : 0;
        const std::string head = ", " + std::to_string(channel) + ", " + std::to_string(d1);
        switch (r.bytes[0] & 0xF0)
        {
        case 0x80: return "Note_off_c" + head + ", " + std::to_string(d2);
        // A note-on with velocity 0 keeps its name, as midicsv does not rewrite it into a
        // note-off.
        case 0x90: return "Note_on_c" + head + ", " + std::to_string(d2);
        case 0xA0: return "Poly_aftertouch_c" + head + ", " + std::to_string(d2);
        case 0xB0: return "Control_c" + head + ", " + std::to_string(d2);
        case 0xC0: return "Program_c" + head;
        case 0xD0: return "Channel_aftertouch_c" + head;
        default:
            // Pitch bend is what remains of the channel messages. Its low seven bits come first:
            // 00 40 gives 64 << 7 = 8192, the centre, and 7F 7F gives 16383.
            return "Pitch_bend_c, " + std::to_string(channel) + ", " + std::to_string(d1 | (d2 << 7));
        }
    }
    // Indexed by meta type minus 1, so the order has to follow types 1 to 7; type 3 finds Title_t
    // at index 2.
    static const char* const texts[] = {"Text_t", "Copyright_t", "Title_t", "Instrument_name_t",
                                        "Lyric_t", "Marker_t", "Cue_point_t"};
    const Bytes& d = r.metaData;
    switch (r.metaType)
    {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
        return std::string(texts[r.metaType - 1]) + ", " + CsvText(d);
    case 0x2F:
        return "End_track";
    case 0x51:
        // Three bytes, highest first: 07 A1 20 gives 500000 microseconds per quarter note. The
        // fixed-size meta events here are indexed without a length check, so their data has to be
        // complete.
        return "Tempo, " + std::to_string((d[0] << 16) | (d[1] << 8) | d[2]);
    case 0x58:
        // The second number is the power of two of the denominator and is printed as stored: 3, 2
        // stands for 3/4 time.
        return "Time_signature, " + std::to_string(d[0]) + ", " + std::to_string(d[1]) + ", " +
               std::to_string(d[2]) + ", " + std::to_string(d[3]);
    case 0x59:
        // The number of sharps or flats is signed. Without the cast the byte 0xFD would print as
        // 253 instead of -3.
        return "Key_signature, " + std::to_string(static_cast<std::int8_t>(d[0])) + ", " +
               (d[1] != 0 ? "\"minor\"" : "\"major\"");
    case 0x7F:
        return "Sequencer_specific, " + CsvBytes(d);
    default:
        return "Unknown_meta_event, " + std::to_string(r.metaType) + ", " + CsvBytes(d);
    }
}

// Our events as midicsv prints them, with times added up per track.
std::vector<std::string> AsMidicsvLines(const CRecordingReader& reader, int tracks)
{
    // The header line is built from what the reader parsed, so format, track count and division
    // are compared along with the events.
    std::vector<std::string> lines{"0, 0, Header, " + std::to_string(reader.header.GetFormat()) + ", " +
                                   std::to_string(reader.header.GetTrackCount()) + ", " +
                                   std::to_string(reader.header.GetDivision())};
    // One iterator runs through all tracks, so the records have to come in track order. A record
    // with an unexpected track number stops it for good, and the missing lines then fail the
    // comparison.
    auto record = reader.records.begin();
    for (int track = 0; track < tracks; ++track)
    {
        const std::string prefix = std::to_string(track + 1) + ", ";
        lines.push_back(prefix + "0, Start_track");
        // Nine deltas of the largest size, 268435455, would already exceed a signed 32-bit sum.
        std::int64_t time = 0;
        for (; record != reader.records.end() && record->track == track; ++record)
        {
            time += record->delta;
            lines.push_back(prefix + std::to_string(time) + ", " + CsvEvent(*record));
        }
    }
    lines.push_back("0, 0, End_of_file");
    return lines;
}

// A conformant file of random content: every channel message kind under running status
// (renewed after meta and sysex events and at each track start), note-ons with velocity 0,
// meta events between channel messages, sysex events and deltas of every length.
Bytes GenerateFile(std::uint32_t seed, int trackCount, int eventsPerTrack, std::uint16_t division)
{
    // A seed repeats its file from run to run. Another standard library may give a different one,
    // because the mapping done by uniform_int_distribution is not fixed by the C++ standard.
    std::mt19937 random(seed);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Stays below 128, so a data byte can not be taken for a status byte.
    auto data = [&pick]() { return static_cast<std::uint8_t>(pick(0, 127)); };

    Bytes file = Header(1, static_cast<std::uint16_t>(trackCount), division);
    for (int t = 0; t < trackCount; ++t)
    {
        Bytes events;
        std::uint8_t running = 0;
        for (int e = 0; e < eventsPerTrack; ++e)
        {
            const int deltaKind = pick(0, 20);
            // Of 21 draws, 12 give delta 0, 6 a one-byte delta, 2 a delta of two or three bytes
            // and 1 a delta of three or four. The largest value, 0x0FFFFFFF, is possible at the
            // middle event only, so a track holds it at most once.
            const std::uint32_t delta = deltaKind < 12 ? 0
                                        : deltaKind < 18 ? pick(1, 127)
                                        : deltaKind < 20 ? pick(128, 2000000)
                                        : (e == eventsPerTrack / 2 ? 0x0FFFFFFF : pick(2000000, 0x0FFFFFF));
            Append(events, Vlq(delta));
            // Of 41 draws, 0 to 33 give channel messages, 34 and 35 sysex events, 36 to 38 tempo,
            // time signature and key signature, and 39 and 40 text events.
            const int kind = pick(0, 40);
            if (kind < 34)
            {
                static const std::uint8_t statuses[] = {0x90, 0x90, 0x90, 0x80, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
                const std::uint8_t status = statuses[pick(0, 8)] | pick(0, 15);
                // The status byte is left out when it repeats the last one. No real status is 0,
                // so after a reset to 0 the next channel message writes its status byte.
                if (status != running)
                    events.push_back(status);
                running = status;
                const std::uint8_t d1 = data();
                events.push_back(d1);
                // Program change (0xC0) and channel aftertouch (0xD0) end after one data byte. A
                // second one would be read as the next delta and shift the rest of the track.
                if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0)
                    events.push_back((status & 0xF0) == 0x90 && pick(0, 3) == 0 ? 0 : data());
                continue;
            }
            // Standard MIDI Files end running status at sysex and meta events. The reader under
            // test carries it on, so a file relying on that would not be a fair comparison between
            // tools.
            running = 0;
            if (kind < 36)
            {
                Bytes sysex{0x43, 0x10};
                // The count is drawn once, when the loop starts. With up to 200 bytes here the
                // length reaches 203, so both one-byte and two-byte lengths occur.
                for (int n = pick(0, 200); n > 0; --n)
                    sysex.push_back(data());
                sysex.push_back(0xF7);
                events.push_back(0xF0);
                // The length counts the closing F7 but not the F0 before it.
                Append(events, Vlq(static_cast<std::uint32_t>(sysex.size())));
                Append(events, sysex);
                continue;
            }
            Bytes meta;
            std::uint8_t type = 0;
            switch (kind)
            {
            case 36:
                type = 0x51;
                // Elements of a braced list are evaluated from left to right, so the three draws
                // keep a fixed order.
                meta = {data(), data(), data()};
                break;
            case 37:
                type = 0x58;
                meta = {static_cast<std::uint8_t>(pick(1, 16)), static_cast<std::uint8_t>(pick(0, 5)),
                        static_cast<std::uint8_t>(pick(1, 96)), 8};
                break;
            case 38:
                type = 0x59;
                // A negative key wraps into the byte, -3 to 0xFD, and CsvEvent turns it back.
                meta = {static_cast<std::uint8_t>(pick(-7, 7)), static_cast<std::uint8_t>(pick(0, 1))};
                break;
            default:
                type = static_cast<std::uint8_t>(pick(1, 7));
                // From blank to tilde is the printable range that CsvText can reproduce. It
                // includes the quote and the backslash, so both escapes get used.
                for (int n = pick(0, 40); n > 0; --n)
                    meta.push_back(static_cast<std::uint8_t>(pick(' ', '~')));
                break;
            }
            events.push_back(0xFF);
            events.push_back(type);
            Append(events, Vlq(static_cast<std::uint32_t>(meta.size())));
            Append(events, meta);
        }
        Append(events, kEndOfTrack);
        Append(file, Track(events));
    }
    return file;
}

// Gives each test a directory of its own and the helpers that run both tools on a file there. The
// reader gets its bytes from memory and the tools get theirs from disk.
class SmfCrossCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = std::string(ZTE_BINARY_DIR) + "/ml-crosscheck-XXXXXX";
        // mkdtemp replaces the six X in place, which is why the pattern is a writable string and
        // is taken as the directory name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // Prints one line per event in the format of AsMidoLines; the two have to change together.
        // The temporary stream closes at the end of the statement, so the script is complete
        // before Python starts.
        std::ofstream(m_dir / "events.py") << "import sys, mido\n"
                                              "for i, track in enumerate(mido.MidiFile(sys.argv[1]).tracks):\n"
                                              "    for msg in track:\n"
                                              "        print('track %d %d %s' % (i, msg.time, "
                                              "' '.join('%02X' % b for b in msg.bytes())))\n";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path Write(const std::string& name, const Bytes& bytes)
    {
        const std::filesystem::path path = m_dir / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // mido's reading of the file, line by line, against our records.
    void ExpectMidoReads(const std::filesystem::path& file, const std::vector<CRecord>& records)
    {
        const CToolResult mido = RunTool("/usr/bin/python3 " + Quoted(m_dir / "events.py") + " " + Quoted(file));
        // ASSERT leaves only this helper. CrossCheck goes on and still compares with midicsv when
        // mido fails.
        ASSERT_EQ(mido.status, 0) << "mido could not read the file";
        ExpectSameLines(AsMidoLines(records), mido.lines, "mido");
    }

    // Reads `bytes` with our reader and with both tools, and compares the events.
    void CrossCheck(const std::string& name, const Bytes& bytes, int tracks)
    {
        SCOPED_TRACE(name);
        const std::filesystem::path file = Write(name, bytes);
        CRecordingReader reader(bytes);
        ASSERT_TRUE(reader.Read());
        ExpectMidoReads(file, reader.records);

        // Without an output file, midicsv writes its text to standard output, where RunTool
        // collects it.
        const CToolResult midicsv = RunTool("midicsv " + Quoted(file));
        ASSERT_EQ(midicsv.status, 0) << "midicsv could not read the file";
        ExpectSameLines(AsMidicsvLines(reader, tracks), midicsv.lines, "midicsv");
    }

    // Reads `bytes` with our reader and `forMido` with mido, and compares the events.
    void CheckWithMido(const std::string& name, const Bytes& bytes, const Bytes& forMido)
    {
        SCOPED_TRACE(name);
        CRecordingReader reader(bytes);
        ASSERT_TRUE(reader.Read());
        // The two byte strings may differ, but they have to describe the same events, since the
        // records of one are compared with mido's reading of the other.
        ExpectMidoReads(Write(name, forMido), reader.records);
    }

    std::filesystem::path m_dir;
};

// Files of other programs that the format allows: a longer header, tracks that end at
// their chunk length without an end-of-track event, chunks of other types. mido skips no
// unknown chunk, so it reads those files without them.
TEST_F(SmfCrossCheck, VariantsOfOtherProgramsReadAsMidoReadsThem)
{
    const Bytes first = Concat({{0x00, 0xFF, 0x03, 0x01, 'A'}, {0x00, 0x99, 0x24, 0x64}, {0x60, 0x24, 0x00}});
    const Bytes second = {0x00, 0xC0, 0x05, 0x10, 0xB0, 0x07, 0x64};
    // A chunk of a type that is not MTrk: four type bytes, the length 3 with its highest byte
    // first, and three bytes of content.
    const Bytes unknown = {'X', 'F', 'I', 'R', 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c'};
    struct Case
    {
        const char* name;
        Bytes file;
        Bytes forMido;
    };
    // The same two tracks as in the unknown-chunk case, without the chunks that mido does not
    // skip.
    const Bytes plain = Concat({Header(1, 2, 96), Track(Concat({first, kEndOfTrack})), Track(Concat({second, kEndOfTrack}))});
    const Case cases[] = {
        {"long-header.mid",
         Concat({Header(1, 2, 96, 10), {0x00, 0x01, 0x02, 0x03}, Track(Concat({first, kEndOfTrack})),
                 Track(Concat({second, kEndOfTrack}))}),
         {}},
        {"no-end-of-track.mid", Concat({Header(1, 2, 96), Track(first), Track(second)}), {}},
        {"unknown-chunks.mid",
         Concat({Header(1, 2, 96), unknown, Track(Concat({first, kEndOfTrack})), unknown,
                 Track(Concat({second, kEndOfTrack})), unknown}),
         plain},
    };
    // An empty forMido means that mido reads the same file as our reader.
    for (const Case& c : cases)
        CheckWithMido(c.name, c.file, c.forMido.empty() ? c.file : c.forMido);
}

// Bytes after a track's end-of-track event and before its chunk's end: the chunk length
// says where the next chunk starts. midicsv passes over them as we do; mido reads them as
// more events of the track, and fails when they are not whole events.
TEST_F(SmfCrossCheck, BytesAfterAnEndOfTrackAreSkippedAsMidicsvSkipsThem)
{
    const struct
    {
        const char* name;
        Bytes after;
        const char* midoSees;  // null: mido cannot read the file
    } cases[] = {
        {"whole-event-after-end.mid", {0x00, 0x90, 0x24, 0x64}, "track 0 0 90 24 64"},
        {"part-event-after-end.mid", {0x00, 0x90}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The extra bytes go inside Track, so the chunk length counts them and the second track
        // starts after them.
        const Bytes bytes = Concat({Header(1, 2, 96), Track(Concat({kEndOfTrack, c.after})), Track(kEndOfTrack)});
        const std::filesystem::path file = Write(c.name, bytes);
        CRecordingReader reader(bytes);
        ASSERT_TRUE(reader.Read());
        // One end-of-track event per track; the bytes behind the first one must not show up as an
        // event.
        EXPECT_EQ(reader.records.size(), 2u);
        const CToolResult midicsv = RunTool("midicsv " + Quoted(file));
        ASSERT_EQ(midicsv.status, 0);
        ExpectSameLines(AsMidicsvLines(reader, 2), midicsv.lines, "midicsv");

        const CToolResult mido = RunTool("/usr/bin/python3 " + Quoted(m_dir / "events.py") + " " + Quoted(file));
        if (c.midoSees)
        {
            ASSERT_EQ(mido.status, 0);
            EXPECT_EQ(mido.lines, (std::vector<std::string>{"track 0 0 FF 2F 00", c.midoSees, "track 1 0 FF 2F 00"}));
        }
        else
        {
            EXPECT_NE(mido.status, 0);
        }
    }
}

TEST_F(SmfCrossCheck, HandWrittenFileWithEveryFeature)
{
    // The times midicsv prints for the first track are 0 up to the running-status note, 24 for the
    // velocity 0 and the two events after it, and 24 + 268435455 = 268435479 from the largest
    // delta on. After each meta event a full status byte follows, so the tools need not agree on
    // running status there.
    const Bytes file = Concat({
        Header(1, 2, 96),
        Track(Concat({{0x00, 0xFF, 0x03, 0x05, 'D', 'r', 'u', 'm', 's'},
                      {0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08},
                      {0x00, 0x99, 0x24, 0x64},                   // note on
                      {0x00, 0x26, 0x50},                         // running status
                      {0x18, 0x24, 0x00},                         // velocity 0
                      {0x00, 0xFF, 0x01, 0x04, 'f', 'i', 'l', 'l'}, // meta between notes
                      {0x00, 0x99, 0x2A, 0x40},
                      {0xFF, 0xFF, 0xFF, 0x7F, 0x89, 0x2A, 0x40}, // largest delta
                      {0x00, 0xF0, 0x04, 0x43, 0x10, 0x4C, 0xF7},
                      kEndOfTrack})),
        Track(Concat({{0x00, 0xC0, 0x05, 0x00, 0xE0, 0x00, 0x40, 0x10, 0xD0, 0x22}, kEndOfTrack})),
    });
    CrossCheck("features.mid", file, 2);
}

TEST_F(SmfCrossCheck, TimecodeDivision)
{
    // The high byte 0xE7 is -25 as a signed byte, meaning 25 frames per second, and the low byte
    // 0x28 gives 40 ticks per frame.
    const Bytes file = Concat({Header(0, 1, 0xE728), Track(Concat({{0x00, 0x90, 0x3C, 0x64, 0x28, 0x3C, 0x00}, kEndOfTrack}))});
    CrossCheck("smpte.mid", file, 1);
    CRecordingReader reader(file);
    ASSERT_TRUE(reader.Read());
    EXPECT_TRUE(reader.header.IsTimecodeDivision());
    EXPECT_EQ(reader.header.GetTimecodeFrames(), 25);
    EXPECT_EQ(reader.header.GetTicksPerFrame(), 40);
}

TEST_F(SmfCrossCheck, GeneratedFiles)
{
    // The last argument repeats the track count given to GenerateFile. AsMidicsvLines needs it to
    // write a Start_track line for each track.
    CrossCheck("random-1.mid", GenerateFile(1, 3, 400, 480), 3);
    CrossCheck("random-2.mid", GenerateFile(2, 1, 1500, 96), 1);
    // 0xE250 has its top bit set, so this file uses timecode: 0xE2 is -30 and 0x50 is 80 ticks per
    // frame.
    CrossCheck("random-3.mid", GenerateFile(3, 5, 200, 0xE250), 5);
}

// csvmidi writes the file from text; midicsv's view of it must be what our reader saw.
TEST_F(SmfCrossCheck, FileWrittenByCsvmidi)
{
    const std::filesystem::path csv = m_dir / "song.csv";
    // The doubled quotes in the title stand for single ones, so the stored text is `Beat, "one"`.
    // Times are absolute here: the end of track 2 at 2000000 follows an event at 30 and becomes a
    // delta of 1999970, three bytes long.
    std::ofstream(csv) << "0, 0, Header, 1, 2, 480\n"
                          "1, 0, Start_track\n"
                          "1, 0, Title_t, \"Beat, \"\"one\"\"\"\n"
                          "1, 0, Tempo, 500000\n"
                          "1, 0, Key_signature, -3, \"minor\"\n"
                          "1, 0, Note_on_c, 9, 36, 127\n"
                          "1, 0, Note_on_c, 9, 42, 90\n"
                          "1, 240, Note_on_c, 9, 36, 0\n"
                          "1, 240, Note_off_c, 9, 42, 64\n"
                          "1, 480, Marker_t, \"B\"\n"
                          "1, 480, Pitch_bend_c, 1, 16383\n"
                          "1, 960, End_track\n"
                          "2, 0, Start_track\n"
                          "2, 10, System_exclusive, 5, 65, 16, 66, 18, 247\n"
                          "2, 20, Sequencer_specific, 3, 1, 2, 3\n"
                          "2, 30, Control_c, 0, 7, 100\n"
                          "2, 30, Program_c, 0, 12\n"
                          "2, 2000000, End_track\n"
                          "0, 0, End_of_file\n";
    const std::filesystem::path mid = m_dir / "song.mid";
    ASSERT_EQ(RunTool("csvmidi " + Quoted(csv) + " " + Quoted(mid)).status, 0);
    std::ifstream in(mid, std::ios::binary);
    // istreambuf_iterator takes the raw bytes; an istream_iterator would skip those that look like
    // white space.
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // CrossCheck writes song.mid again with the bytes just read, so the tools see the content
    // csvmidi produced.
    CrossCheck("song.mid", bytes, 2);
}

} // namespace
