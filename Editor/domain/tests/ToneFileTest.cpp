/*
 * Checks the tone file format in both directions, first on byte streams and then on files in a
 * folder. The format is an 84-byte header followed by 16-bit little-endian samples, and the
 * header's start and end fix how many samples must follow. Reading either fills the tone and its
 * samples or leaves both alone and gives a reason. Writing to a path relies on a temporary folder
 * set once for the whole class, which the file tests set up and clear again.
 */
#include "Editor/domain/song/Tone.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/tests/MediumBytes.h"
#include "platform/fakes/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {

// A tone file as the device writes one: samples i - count / 2.
std::string DeviceTone(std::int32_t start, std::int32_t end, std::size_t stored, std::uint32_t byte70 = 0,
                       std::uint32_t code = 1)
{
    // The magic texts end at byte 48. Then come the envelope times at 48, 52 and 56, the levels at
    // 60 to 62, the loop code at 69, the start at 72, the loop start at 76, the end at 80 and the
    // samples from 84. Tests below patch and peek at these offsets.
    CMediumBytes b;
    b.Header("RHY TONE Ver1.00", "ZT-315          ").U32(10).U32(0).U32(20).U8(255).U8(128).U8(255).Pad(6);
    b.U8(code).U8(byte70).Pad(1).U32(static_cast<std::uint32_t>(start)).U32(500).U32(static_cast<std::uint32_t>(end));
    // The mask gives the two's complement of negative samples: with 4,400 stored, the first is
    // -2200 and goes out as 0xF768.
    for (std::size_t i = 0; i < stored; ++i)
        b.U16(static_cast<std::uint32_t>(static_cast<std::int32_t>(i) - static_cast<std::int32_t>(stored / 2)) & 0xFFFF);
    return b.bytes;
}

bool ReadTone(const std::string& bytes, CTone& tone, std::vector<double>& samples)
{
    std::istringstream stream(bytes, std::ios::binary);
    return CToneFile().ReadBody(stream, tone, samples);
}

std::string WriteTone(const CTone& tone, const std::vector<double>& samples)
{
    std::ostringstream stream(std::ios::binary);
    EXPECT_TRUE(CToneFile().WriteBody(stream, tone, samples));
    return stream.str();
}

TEST(ToneFileTest, ADeviceToneReadsIntoToneAndSamples)
{
    CTone tone;
    std::vector<double> samples;
    // Both ends are included, so the count is 4499 - 100 + 1 = 4400, the smallest the reader
    // accepts.
    ASSERT_TRUE(ReadTone(DeviceTone(100, 4499, 4400), tone, samples));
    ASSERT_EQ(samples.size(), 4400u);
    // Samples are divided by 32767, the same factor the writer multiplies by.
    EXPECT_DOUBLE_EQ(samples[0], -2200 / 32767.0);
    EXPECT_EQ(tone.loopMode, 1);
    EXPECT_EQ(tone.loopStart, 500);
    EXPECT_EQ(tone.loopValue2, 100);
    EXPECT_EQ(tone.loopValue3, 4499);
    // Times are stored in units of 16 frames, so 10 reads as 160 and 20 as 320.
    EXPECT_EQ(tone.envelope[0].frame, 160);
    EXPECT_EQ(tone.envelope[0].level, 1.0);
    EXPECT_EQ(tone.envelope[1].frame, 320);
    // Levels are bytes over 255: 128 / 255 is about 0.502.
    EXPECT_NEAR(tone.envelope[1].level, 0.502, 0.001);
    EXPECT_EQ(tone.envelope[2], (CTone::CPoint{0, 0.0}));
    EXPECT_EQ(tone.envelope[3], (CTone::CPoint{0, 0.0}));
    EXPECT_TRUE(tone.waveName.empty());
}

TEST(ToneFileTest, LoopModeCodesMapBothWays)
{
    // File codes and loop modes part ways from 2 on, so neither can stand in for the other without
    // the mapping.
    const std::pair<int, int> table[] = {{0, 0}, {1, 1}, {2, 3}, {3, 7}};
    for (const auto& [code, id] : table) {
        EXPECT_EQ(CToneFile::CodeToLoopMode(code), id);
        EXPECT_EQ(CToneFile::LoopModeToCode(id), code);
    }
    EXPECT_EQ(CToneFile::CodeToLoopMode(4), -1);
    EXPECT_EQ(CToneFile::LoopModeToCode(9), 0xFF);
    CTone tone;
    std::vector<double> samples;
    // An unknown loop code doesn't make the file unreadable; the tone is read with mode -1.
    ASSERT_TRUE(ReadTone(DeviceTone(0, 4399, 4400, 0, 200), tone, samples));
    EXPECT_EQ(tone.loopMode, -1);
}

TEST(ToneFileTest, WrittenFieldsAndSampleScaling)
{
    // Six samples are fewer than the reader would take, but the writer sets no such minimum, which
    // keeps the expected bytes short.
    CTone tone;
    tone.loopMode = 3;
    tone.loopStart = 7;
    tone.loopValue2 = 0;
    tone.loopValue3 = 5;
    // 33 / 16 is stored as 2 and -40 / 16 as -2, so a time that isn't a multiple of 16 comes back
    // changed.
    tone.envelope[0] = {33, 1.0};
    tone.envelope[1] = {-40, 0.5};
    const std::vector<double> samples = {1.0, -1.0, 1.5, -2.0, 0.5, 0.0};
    const std::string bytes = WriteTone(tone, samples);
    ASSERT_EQ(bytes.size(), 84u + 2 * samples.size());
    EXPECT_EQ(bytes.substr(16, 32), "RHY TONE Ver1.00ZT-315          ");
    EXPECT_EQ(PeekLE(bytes, 48, 4), 2u);
    EXPECT_EQ(PeekLE(bytes, 52, 4), 0u);
    EXPECT_EQ(static_cast<std::int32_t>(PeekLE(bytes, 56, 4)), -2); // toward zero
    EXPECT_EQ(PeekLE(bytes, 60, 1), 255u);
    EXPECT_EQ(PeekLE(bytes, 61, 1), 128u);
    EXPECT_EQ(PeekLE(bytes, 62, 1), 255u);
    EXPECT_EQ(bytes.substr(63, 6), std::string(6, '\0'));
    EXPECT_EQ(PeekLE(bytes, 69, 1), 2u);
    EXPECT_EQ(PeekLE(bytes, 70, 2), 0u);
    EXPECT_EQ(PeekLE(bytes, 72, 4), 0u);
    EXPECT_EQ(PeekLE(bytes, 76, 4), 7u);
    EXPECT_EQ(PeekLE(bytes, 80, 4), 5u);
    // Values are clamped to -1..1 before scaling, so -32768 isn't reached, and then rounded: 0.5 *
    // 32767 = 16383.5 becomes 16384.
    const std::int16_t expected[] = {32767, -32767, 32767, -32767, 16384, 0};
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(static_cast<std::int16_t>(PeekLE(bytes, 84 + 2 * i, 2)), expected[i]) << i;
}

TEST(ToneFileTest, WriteThenReadGivesTheTone)
{
    CTone tone;
    tone.loopMode = 1;
    tone.loopStart = 16;
    tone.loopValue2 = 0;
    tone.loopValue3 = 4415;
    // These values survive the round trip exactly: 4416 is 276 units of 16, a level of 1.0 is byte
    // 255, and the last two points are the zeros the reader fills in.
    tone.envelope = {{{0, 1.0}, {4416, 1.0}, {0, 0.0}, {0, 0.0}}};
    std::vector<double> samples(4416);
    // Whole steps of 1 / 32767 let the samples be compared for equality, without a tolerance.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<double>(static_cast<int>(i % 200) - 100) / 32767.0;
    CTone back;
    std::vector<double> read;
    ASSERT_TRUE(ReadTone(WriteTone(tone, samples), back, read));
    EXPECT_EQ(back, tone);
    EXPECT_EQ(read, samples);
}

TEST(ToneFileTest, MalformedTonesAreRefusedAndChangeNothingAndSayWhy)
{
    const std::string good = DeviceTone(100, 4499, 4400);
    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    std::string wrongMagic = good;
    wrongMagic[0] = 'k';
    // From INT32_MIN to INT32_MAX is 2^32 samples, which wraps to 0 in 32 bits and would be
    // reported as too few; the count has to be taken in a wider type. The end before the start
    // gives -4899 and must not turn into a huge unsigned count.
    const Case cases[] = {
        {"one sample short of the minimum", DeviceTone(100, 4498, 4399), "it holds fewer than 4,400 samples"},
        {"end before start", DeviceTone(5000, 100, 4400), "it holds fewer than 4,400 samples"},
        {"byte 70 set", DeviceTone(100, 4499, 4400, 1), "its header holds a value the device never writes"},
        {"huge count", DeviceTone(0, 0x7FFFFFFF, 4400), "it ends before its last sample"},
        {"count past 32 bits", DeviceTone(INT32_MIN, INT32_MAX, 4400), "it ends before its last sample"},
        {"samples missing", DeviceTone(100, 4499, 4399), "it ends before its last sample"},
        {"wrong magic", wrongMagic, "it is not a file of the device"},
        {"cut in its header", good.substr(0, 60), "it ends inside its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTone tone;
        // Marks the tone and samples with values that a partly applied read would overwrite. The
        // end stays at its default of -1 for the same reason.
        tone.Id = "kept";
        std::vector<double> samples{0.25};
        std::string why;
        std::istringstream stream(c.bytes, std::ios::binary);
        EXPECT_FALSE(CToneFile().ReadBody(stream, tone, samples, &why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(tone.Id, "kept");
        EXPECT_EQ(samples, std::vector<double>{0.25});
        EXPECT_EQ(tone.loopValue3, -1);
    }
    // Tries each length through the header and into the first samples, then goes in steps of 37.
    // The odd step makes cuts fall both between samples and in the middle of one.
    for (std::size_t n = 0; n < good.size(); n += n < 100 ? 1 : 37) {
        CTone tone;
        std::vector<double> samples;
        ASSERT_FALSE(ReadTone(good.substr(0, n), tone, samples)) << n;
    }
}

TEST(ToneFileTest, EnvelopeTimesBeyondTheFrameRangeAreClamped)
{
    std::string bytes = DeviceTone(0, 4399, 4400);
    // Byte 51 is the top byte of the first time, making it 0x1000000A. Times 16 that is 2^32 +
    // 160, which would wrap to a harmless-looking 160 in 32 bits.
    bytes[48 + 3] = 0x10; // 0x10000000 units of 16 frames
    // The second time becomes 0xF0000014, which is negative when read as signed and falls below
    // INT_MIN once multiplied by 16.
    bytes[56 + 3] = static_cast<char>(0xF0);
    CTone tone;
    std::vector<double> samples;
    ASSERT_TRUE(ReadTone(bytes, tone, samples));
    EXPECT_EQ(tone.envelope[0].frame, INT_MAX);
    EXPECT_EQ(tone.envelope[1].frame, INT_MIN);
}

// A level outside 0..1 is written as the nearest level a byte holds, never as
// the low byte of its product.
TEST(ToneFileTest, EnvelopeLevelsBeyondAByteAreClampedOnWrite)
{
    struct Case {
        double level;
        unsigned byte;
    };
    // 1.5 * 255 is 382.5, whose low byte would be 126, a quieter level than asked for. -1.0
    // matters because it is the level a default envelope point carries.
    for (const Case c : {Case{1.5, 255}, Case{2.0, 255}, Case{-0.5, 0}, Case{-1.0, 0}, Case{0.5, 128}}) {
        CTone tone;
        tone.envelope[0] = {0, c.level};
        tone.envelope[1] = {16, c.level};
        const std::string bytes = WriteTone(tone, std::vector<double>(16, 0.0));
        EXPECT_EQ(PeekLE(bytes, 60, 1), c.byte) << c.level;
        EXPECT_EQ(PeekLE(bytes, 61, 1), c.byte) << c.level;
    }
}

// Gives the permission bits without the file type, or 0 if the path can't be examined.
mode_t ModeOf(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Gives a test one folder for temporaries and another as the song's. The temporary folder is a
// static setting, so the destructor clears it; its body runs before the members go, and the
// setting never names a deleted folder.
class ToneFileWriteTest : public ::testing::Test {
protected:
    ToneFileWriteTest() { CToneFile::SetTemporaryFolder(m_user.Path()); }
    ~ToneFileWriteTest() override { CToneFile::SetTemporaryFolder(""); }

    bool TemporaryFolderIsEmpty() const { return std::filesystem::is_empty(m_user.Path()); }

    Platform::CTempFolder m_user{ZTE_BINARY_DIR, "tone-user"};
    Platform::CTempFolder m_song{ZTE_BINARY_DIR, "tone-song"};
    CTone m_tone;
    std::vector<double> m_samples = std::vector<double>(4400, 0.5);
};

TEST_F(ToneFileWriteTest, WritesTheFileAndLeavesNoTemporary)
{
    // The index of the last sample goes into the header, and the read below takes its count from
    // there.
    m_tone.loopValue3 = 4399;
    const std::string path = m_song / CToneFile::SlotFileName(7);
    EXPECT_EQ(CToneFile::SlotFileName(7), "SOUND007.ZT0");
    // The umask belongs to the whole process. It is fixed here so that a new file's 0666 becomes
    // 0644 on any machine, and put back before an assertion can leave the test.
    const mode_t umaskWas = ::umask(022);
    const bool written = CToneFile::Write(path, m_tone, m_samples);
    ::umask(umaskWas);
    ASSERT_TRUE(written);
    EXPECT_EQ(std::filesystem::file_size(path), 84u + 2 * 4400);
    EXPECT_EQ(ModeOf(path), 0644u) << "the mode of any new file of the folder, not the temporary's";
    EXPECT_TRUE(TemporaryFolderIsEmpty());
    CTone back;
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile::Read(path, back, samples));
    EXPECT_EQ(samples.size(), 4400u);
}

// A slot's name that is a folder is no tone file, and says so.
TEST_F(ToneFileWriteTest, AFolderIsNoToneFile)
{
    const std::string path = m_song / CToneFile::SlotFileName(3);
    std::filesystem::create_directory(path);
    CTone tone;
    std::vector<double> samples;
    std::string why;
    EXPECT_FALSE(CToneFile::Read(path, tone, samples, &why));
    EXPECT_EQ(why, "it is not a plain file");
}

TEST_F(ToneFileWriteTest, AReadOnlyToneIsReplaced)
{
    const std::string path = m_song.Write("SOUND001.ZT0", "old");
    // Takes the owner's write permission away. The write must still succeed and keep the other
    // bits, so 0440 ends as 0640.
    ASSERT_EQ(::chmod(path.c_str(), 0440), 0);
    m_tone.loopValue3 = 4399;
    ASSERT_TRUE(CToneFile::Write(path, m_tone, m_samples));
    EXPECT_EQ(std::filesystem::file_size(path), 84u + 2 * 4400);
    EXPECT_EQ(ModeOf(path), 0640u) << "its own mode, made writable for its owner only";
}

TEST_F(ToneFileWriteTest, FailuresLeaveTheOldFileAndNoTemporary)
{
    // No such folder on the medium.
    EXPECT_FALSE(CToneFile::Write(m_song / "missing/SOUND000.ZT0", m_tone, m_samples));
    // The write fails at the destination, and whatever was put in the temporary folder must be
    // gone by then.
    EXPECT_TRUE(TemporaryFolderIsEmpty());

    // A link in the song folder is never written through.
    const Platform::CTempFolder elsewhere(ZTE_BINARY_DIR, "tone-outside");
    const std::string outside = elsewhere.Write("outside.txt", "outside");
    const std::string link = m_song / "SOUND002.ZT0";
    std::filesystem::create_symlink(outside, link);
    // Following the link would overwrite a file outside the song folder, so the write is refused
    // and the target keeps its text.
    EXPECT_FALSE(CToneFile::Write(link, m_tone, m_samples));
    EXPECT_EQ(Platform::ReadWholeFile(outside), "outside");

    // Without a temporary folder nothing is written.
    CToneFile::SetTemporaryFolder("");
    EXPECT_FALSE(CToneFile::Write(m_song / "SOUND003.ZT0", m_tone, m_samples));
    EXPECT_FALSE(std::filesystem::exists(m_song / "SOUND003.ZT0"));
}

} // namespace
