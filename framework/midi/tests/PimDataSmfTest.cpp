/*
 * Tests writing and reading Standard MIDI Files, first the chunk and event coding alone, then
 * whole struct data sets stored as SysEx events. The low-level part writes into a byte vector and
 * reads the same bytes back through the parser's hooks. The fixture builds the struct tree, writes
 * files to a string stream and feeds them, intact or damaged, to the reader. Two outside programs,
 * mido and midicsv, parse one written file as well, so that an error shared by our writer and
 * reader would still show.
 */
#include "MidiLoopback.h"

#include "framework/midi/PimDataSmf.h"
#include "framework/core/PimFramework.h"

#include "foundation/gt/LanguageStringTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Collects the file in memory.
class CMemorySmfWriter : public CPimSmfWrite {
public:
    ML::ByteVector bytes;

protected:
    std::int32_t WriteBytes(std::uint32_t position, const ML::ByteVector& block) override {
        // The vector only grows, so a block written at an earlier position overwrites bytes in
        // place instead of cutting the file short.
        if (bytes.size() < position + block.size()) {
            bytes.resize(position + block.size());
        }
        std::copy(block.begin(), block.end(), bytes.begin() + position);
        return static_cast<std::int32_t>(block.size());
    }
};

// Lists what the framework's reader hands its hooks.
class CListingSmfReader : public CPimSmfRead {
public:
    // Takes the bytes by value, so the reader keeps its own copy for as long as it reads.
    explicit CListingSmfReader(ML::ByteVector source) : m_source(std::move(source)) {}
    std::vector<std::string> events;

protected:
    void OnShortMessage(std::int32_t delta, const CPimShortMessage& message) override {
        events.push_back(std::to_string(delta) + " short " + std::to_string(message.GetWord()));
    }
    void OnSysEx(std::int32_t delta, const CPimLongMessage& message) override {
        events.push_back(std::to_string(delta) + " sysex " + Hex(message.GetBytes()));
    }
    void OnMetaEvent(std::int32_t delta, const CMetaEvent& event) override {
        events.push_back(std::to_string(delta) + " meta " + std::to_string(event.GetType()));
    }
    void ReadBytes(ML::ByteVector& out, std::uint32_t position, std::uint32_t count) override {
        ML::CopySourceBytes(m_source, out, position, count);
    }

private:
    ML::ByteVector m_source;
};

TEST(CPimSmfWriteTest, VariableLengthQuantities) {
    // Seven bits go in each byte, highest group first, with bit 7 set on all but the last: 0x80 is
    // 1 x 128 + 0 and gives 81 00. Only the low 28 bits count, so 0x10000081 is coded like 0x81.
    struct Case {
        std::uint32_t value;
        const char* bytes;
    } const cases[] = {
        {0, "00"}, {0x7F, "7F"}, {0x80, "81 00"}, {0x3FFF, "FF 7F"}, {0x4000, "81 80 00"},
        {0x0FFFFFFF, "FF FF FF 7F"}, {0x10000000, "00"}, {0x10000081, "81 01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(CPimSmfWrite::EncodeVariableLength(c.value)), c.bytes) << c.value;
    }
}

TEST(CPimSmfWriteTest, WrittenTrackReadsBackThroughTheSharedParser) {
    CMemorySmfWriter writer;
    ASSERT_TRUE(writer.Begin());
    ASSERT_TRUE(writer.BeginTrack());
    ASSERT_TRUE(writer.WriteShortEvent(0, CPimShortMessage(0x90, 0x3C, 0x64)));
    // A real-time message leaves no bytes in the track, and its delta of 5 is not added to the
    // next event, which is still written with 0x80 (81 00).
    ASSERT_TRUE(writer.WriteShortEvent(5, CPimShortMessage(0xF8, 0, 0)));
    ASSERT_TRUE(writer.WriteShortEvent(0x80, CPimShortMessage(0xC1, 0x05, 0x00)));
    CPimSmf::CMetaEvent tempo(0x51, {});
    tempo.SetTempoBpm(120);
    // 60,000,000 / 120 = 500,000 microseconds per quarter note, which is 0x07A120.
    EXPECT_EQ(Hex(tempo.GetData()), "07 A1 20");
    EXPECT_DOUBLE_EQ(tempo.GetTempoBpm(), 120.0);
    ASSERT_TRUE(writer.WriteMetaEvent(0, tempo));
    CPimLongMessage sysEx;
    ASSERT_TRUE(sysEx.SetBytes({0xF0, 0x41, 0x01, 0xF7}));
    ASSERT_TRUE(writer.WriteSysExEvent(3, sysEx));
    ASSERT_TRUE(writer.EndTrack(7));
    ASSERT_TRUE(writer.Finish());
    // The track length 0x19 counts the 25 bytes from the first delta to the end-of-track event.
    // The SysEx length 03 leaves out the F0, which the file stores before the length.
    EXPECT_EQ(Hex(writer.bytes), "4D 54 68 64 00 00 00 06 00 00 00 01 00 60 "
                                 "4D 54 72 6B 00 00 00 19 "
                                 "00 90 3C 64 81 00 C1 05 00 FF 51 03 07 A1 20 03 F0 03 41 01 F7 07 FF 2F 00");

    CListingSmfReader reader(writer.bytes);
    ASSERT_TRUE(reader.Read());
    // Words hold the status in the low byte and the data above it: C1 05 is 0x05C1 = 1473. The end
    // of the track reaches the hook too, as meta type 47 (0x2F).
    EXPECT_EQ(reader.events, (std::vector<std::string>{"0 short " + std::to_string(0x643C90), "128 short 1473",
                                                       "0 meta 81", "3 sysex F0 41 01 F7", "7 meta 47"}));
}

TEST(CPimSmfMetaTest, TempoOfZeroOrBeyondThreeBytesStaysFinite) {
    CPimSmf::CMetaEvent tempo;
    // With no data bytes the tempo reads as 0, so there is no division by a zero period.
    EXPECT_EQ(tempo.GetTempoBpm(), 0.0);
    tempo.SetTempoBpm(4.0);
    // 60,000,000 / 4 = 15,000,000 still fits in three bytes; one beat per minute would need
    // 60,000,000, above the limit of 16,777,215, so the period stays at FF FF FF. Zero and
    // negative tempos end at the same limit.
    EXPECT_EQ(Hex(tempo.GetData()), "E4 E1 C0");
    tempo.SetTempoBpm(1.0);
    EXPECT_EQ(Hex(tempo.GetData()), "FF FF FF");
    tempo.SetTempoBpm(0.001);
    EXPECT_EQ(Hex(tempo.GetData()), "FF FF FF");
    tempo.SetTempoBpm(0);
    EXPECT_EQ(Hex(tempo.GetData()), "FF FF FF");
    tempo.SetTempoBpm(-120);
    EXPECT_EQ(Hex(tempo.GetData()), "FF FF FF");
}

struct CToolResult {
    // Stays at -1 when the pipe cannot be opened, so a failed start never looks like exit status
    // 0.
    int status = -1;
    std::string text;
};

// Runs a shell command and collects its standard output. Error output is not captured unless the
// command redirects it.
CToolResult RunTool(const std::string& command) {
    CToolResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[4096];
    std::size_t got = 0;
    // Reads to the end of the output before pclose, so the command is not cut off while it still
    // has text to write.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.text.append(buffer, got);
    }
    result.status = ::pclose(pipe);
    return result;
}

class CDataSmfTest : public CMidiFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(BuildMidi(kMidiScript)) << errors.GetText();
        std::string pattern = std::string(ZTE_BINARY_DIR) + "/datasmf-XXXXXX";
        // mkdtemp replaces the six X characters in the string's own buffer, so the folder name may
        // be taken from the pattern only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string WriteFile(const std::vector<std::string>& paths) {
        std::ostringstream stream;
        CPimDataSmfWriter writer;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(writer.Write(stream, paths));
        return stream.str();
    }

    std::filesystem::path folder;
};

TEST_F(CDataSmfTest, WrittenFileHoldsTheDataSetMessagesSpacedForTheDevice) {
    Value("wq.common.level").SetInteger(0x11);
    Value("wq.extra.tempo").SetInteger(300);
    const std::string file = WriteFile({"wq.common", "wq.extra"});
    const std::filesystem::path path = folder / "data.mid";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tools open it.
    std::ofstream(path, std::ios::binary) << file;

    // 19 bytes each: (19 x 192 + 12000) / 3125 + 1 = 6 ticks after each message.
    const CToolResult mido = RunTool(
        "/usr/bin/python3 -c \"import mido,sys\n"
        "f = mido.MidiFile(sys.argv[1])\n"
        "print(f.type, f.ticks_per_beat, len(f.tracks))\n"
        "for m in f.tracks[0]: print(m.time, m.type, ' '.join('%02X' % b for b in m.bytes()))\" '" +
        path.string() + "'");
    ASSERT_EQ(mido.status, 0) << mido.text;
    // Tempo 300 appears as 02 2C, since 2 x 128 + 44 = 300. The untouched fields carry their
    // defaults, such as tempo 120 (00 78).
    EXPECT_EQ(mido.text, "0 96 1\n"
                         "0 sysex F0 41 10 00 6B 12 10 00 00 00 11 00 78 41 42 20 20 24 F7\n"
                         "6 sysex F0 41 10 00 6B 12 10 00 01 00 64 02 2C 41 42 20 20 1A F7\n"
                         "6 end_of_track FF 2F 00\n");

    const CToolResult csv = RunTool("midicsv '" + path.string() + "'");
    ASSERT_EQ(csv.status, 0) << csv.text;
    EXPECT_NE(csv.text.find("0, 0, Header, 0, 1, 96\n"), std::string::npos) << csv.text;
    // midicsv counts the bytes after the F0, hence 18 for a message of 19 bytes, and prints them
    // in decimal.
    EXPECT_NE(csv.text.find("1, 0, System_exclusive, 18, 65, 16, 0, 107, 18, 16, 0, 0, 0, 17, 0, 120, 65, 66, 32, 32, "
                            "36, 247\n"),
              std::string::npos)
        << csv.text;
    EXPECT_NE(csv.text.find("1, 6, System_exclusive, 18,"), std::string::npos) << csv.text;
    // Times are absolute here where mido showed deltas: 0, then 6, then 6 + 6 = 12.
    EXPECT_NE(csv.text.find("1, 12, End_track\n"), std::string::npos) << csv.text;
}

TEST_F(CDataSmfTest, FileReadBackRestoresTheStructsAndReachesTheDevice) {
    Connect();
    Value("wq.common.level").SetInteger(0x11);
    Value("wq.last.tempo").SetInteger(1000);
    const std::string file = WriteFile({"wq"});
    EXPECT_TRUE(memory.received.empty()) << "writing sends nothing to the device";
    // Other values than the stored ones, so that only reading the file can bring 0x11 and 1000
    // back.
    Value("wq.common.level").SetInteger(1);
    Value("wq.last.tempo").SetInteger(2);

    std::istringstream stream(file);
    CPimDataSmfReader reader;
    // The path serves to find the input that takes the messages; it does not filter them, as
    // wq.common is restored too.
    ASSERT_TRUE(reader.Read(stream, "wq.last"));
    EXPECT_EQ(Value("wq.common.level").GetInteger(), 0x11);
    EXPECT_EQ(Value("wq.last.tempo").GetInteger(), 1000);
    EXPECT_EQ(memory.received.size(), 3u) << "each message goes on to the output device";
    EXPECT_FALSE(views.batches.empty());
    EXPECT_FALSE(reader.ShowsProgress());
}

TEST_F(CDataSmfTest, WriteFailsWithoutWritingAnything) {
    std::ostringstream stream;
    CPimDataSmfWriter writer;
    EXPECT_FALSE(writer.Write(stream, {"wq.nope"}));
    EXPECT_FALSE(writer.Write(stream, {"other.common"})) << "no MIDI output";
    // An int1x7 number above 127 would put a status byte inside the message.
    Value("wq.extra.level").SetInteger(200);
    // The first struct is valid, but its message must not reach the stream when a later one fails.
    EXPECT_FALSE(writer.Write(stream, {"wq.common", "wq.extra"}));
    EXPECT_TRUE(stream.str().empty());
    // Connect() was not called, so null is the device that was there before the writer ran.
    EXPECT_EQ(midi.GetOutputs()[0]->GetOutputDevice(), nullptr) << "the output's device is put back";
}

TEST_F(CDataSmfTest, MalformedFilesAreRefused) {
    const std::string good = WriteFile({"wq.common"});
    // The header chunk is 14 bytes: a 4-byte tag, a 4-byte length and 6 bytes of data.
    const std::string header = good.substr(0, 14);
    std::string wrongTag = good;
    wrongTag[0] = 'X';
    std::string longHeader = good;
    // Low byte of the big-endian header length, which is normally 6.
    longHeader[7] = 7;
    std::string manyTracks = good;
    // High byte of the track count; with the low byte still 1 the count becomes 0x8001.
    manyTracks[10] = '\x80';
    // The explicit size is needed because the literal holds zero bytes, at which a plain C string
    // would end. The SysEx length FF FF FF 7F is the largest one that four bytes can express,
    // 0x0FFFFFFF.
    const std::string hugeSysEx = header + std::string("MTrk\0\0\0\x08\0\xF0\xFF\xFF\xFF\x7F\x41\xF7", 16);
    const std::string hugeDelta = header + std::string("MTrk\0\0\0\x08\xFF\xFF\xFF\xFF\x00", 13);
    const std::string statusInData = header + std::string("MTrk\0\0\0\x08\0\x90\x3C\x80", 12);
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"empty", ""},
        {"header cut", good.substr(0, 10)},
        {"track cut", good.substr(0, good.size() - 3)},
        {"wrong tag", wrongTag},
        {"header length 7", longHeader},
        {"track count 0x8000", manyTracks},
        {"sysex length past the end", hugeSysEx},
        {"five-byte delta", hugeDelta},
        {"status byte as data", statusInData},
    };
    for (const Case& c : cases) {
        std::istringstream stream(c.bytes);
        CPimDataSmfReader reader;
        EXPECT_FALSE(reader.Read(stream, "wq.common")) << c.name;
    }
    // Intact bytes this time, so the refusal can only come from the path.
    std::istringstream stream(good);
    CPimDataSmfReader reader;
    EXPECT_FALSE(reader.Read(stream, "other.common")) << "no input serves the struct";
}

TEST_F(CDataSmfTest, OversizedFilesAreNotReadAndLargeOnesShowProgress) {
    struct Case {
        std::size_t size;
        bool read;
        bool progress;
    } const cases[] = {
        {16383, true, false},
        {16384, true, true},
        {std::size_t{CPimDataSmfReader::kMaxFileBytes} + 1, false, false},
    };
    Value("wq.common.level").SetInteger(0x33);
    const std::string good = WriteFile({"wq.common"});
    for (const Case& c : cases) {
        // Reset for each size, so the level shows whether this very file was stored.
        Value("wq.common.level").SetInteger(1);
        std::string bytes = good;
        // Zeros are appended up to the wanted size; the progress threshold lies at exactly 16384
        // bytes.
        bytes.resize(c.size, '\0');
        std::istringstream stream(bytes);
        CPimDataSmfReader reader;
        // The header names one track: the padding after it is never read.
        EXPECT_EQ(reader.Read(stream, "wq.common"), c.read) << c.size;
        EXPECT_EQ(reader.ShowsProgress(), c.progress) << c.size;
        EXPECT_EQ(Value("wq.common.level").GetInteger(), c.read ? 0x33 : 1) << c.size;
    }
}

// Records what the reader asks of the root's progress bar.
class CRecordingProgressBar final : public CPimProgressBar {
public:
    void Begin(std::int32_t steps, const std::string& text, bool cancelable) override {
        log.push_back("begin " + std::to_string(steps) + " [" + text + "]" + (cancelable ? " cancelable" : ""));
    }
    void End() override { log.push_back("end"); }
    void SetPos(std::int32_t position) override {
        // The base class is still called, so the bar keeps its normal behaviour while the highest
        // position is noted.
        CPimProgressBar::SetPos(position);
        highest = std::max(highest, position);
    }
    std::vector<std::string> log;
    std::int32_t highest = 0;
};

TEST_F(CDataSmfTest, LargeFilesDriveTheRootsProgressBar) {
    auto* bar = new CRecordingProgressBar;
    PimGetFramework().SetProgressBar(bar);
    const std::string text = PimGetLocalizedStrings().GetString(CPimDataSmfReader::kProgressTextId);
    const std::string good = WriteFile({"wq.common"});
    for (std::size_t size : {std::size_t{16383}, std::size_t{16384}}) {
        // The same bar serves both sizes, so the entries of the earlier pass must go.
        bar->log.clear();
        std::string bytes = good;
        bytes.resize(size, '\0');
        std::istringstream stream(bytes);
        CPimDataSmfReader reader;
        EXPECT_TRUE(reader.Read(stream, "wq.common"));
        if (size == 16383) {
            EXPECT_TRUE(bar->log.empty());
        } else {
            // The number of steps is the file size in bytes, and one begin is matched by one end.
            // Positions are left out of the log, so the check does not depend on how often the bar
            // moves.
            EXPECT_EQ(bar->log, (std::vector<std::string>{"begin 16384 [" + text + "]", "end"}));
            EXPECT_GT(bar->highest, 0) << "reading moves the bar";
        }
    }
    // The framework is shared beyond this test, so the bar is taken out again before other tests
    // read files.
    PimGetFramework().SetProgressBar(nullptr);
}

TEST(CPimDataSmfWriterTest, DelayCoversTheCableTimeAndTheDevicePause) {
    // In whole numbers, (14 x 192 + 12000) / 3125 + 1 = 4 + 1 = 5. Even an empty message gets
    // (12000 / 3125) + 1 = 4 ticks, which is the device's pause.
    EXPECT_EQ(CPimDataSmfWriter::GetDelayTicks(14), 5);
    EXPECT_EQ(CPimDataSmfWriter::GetDelayTicks(0), 4);
    EXPECT_EQ(CPimDataSmfWriter::GetDelayTicks(300), 23);
}

} // namespace
