/*
 * Checks the readers and writers of pattern, arrangement and drum kit files against byte images
 * that CCanonicalFiles builds in memory. Bytes go through ReadFrom into a collection, and through
 * WriteOver back on top of an existing image, because the writers update a file in place and keep
 * the bytes they do not own. The tests then look at single bytes with PeekLE or read the result
 * again. The later tests feed damaged, shortened and failing input, where a refusal has to be a
 * plain false.
 */
#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/tests/MediumBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>

namespace {

// Runs a writer over the bytes of an existing file, as an update in place.
template <typename Collection>
std::string WriteOver(std::string existing, const Collection& collection,
                      bool (*writer)(std::ostream&, const Collection&), bool* ok = nullptr)
{
    // A stringstream opened this way starts writing at position 0, so the writer replaces bytes
    // from the front, and whatever it steps over or does not reach keeps its old value.
    std::stringstream stream(std::move(existing), std::ios::in | std::ios::out | std::ios::binary);
    const bool written = writer(stream, collection);
    if (ok)
        *ok = written;
    return stream.str();
}

// The collection is handed on as it is. Some tests read twice into the same one, so a reader has
// to replace the old content and not add to it.
template <typename Collection>
bool ReadFrom(const std::string& bytes, Collection& collection, bool (*reader)(std::istream&, Collection&))
{
    std::istringstream stream(bytes, std::ios::binary);
    return reader(stream, collection);
}

TEST(SongFilesTest, CanonicalFilesReadAndRewriteToTheSameBytes)
{
    // Two pad values are needed: a writer that filled unused bytes with zeros would pass with the
    // first and fail with 0xA5. The odd type and model texts do the same for the header, which has
    // to come through unchanged.
    for (const char pad : {'\0', '\xA5'}) {
        CCanonicalFiles canonical;
        canonical.pad = pad;
        canonical.patternType = "PATTERN  Ver9.99";
        canonical.model = "OTHER MODEL     ";
        SCOPED_TRACE(static_cast<int>(pad));

        CPatterns patterns;
        ASSERT_TRUE(ReadFrom(canonical.Pattern(), patterns, ReadPatternFile));
        EXPECT_EQ(WriteOver(canonical.Pattern(), patterns, WritePatternFile), canonical.Pattern());

        CArranges arranges;
        ASSERT_TRUE(ReadFrom(canonical.Arrange(), arranges, ReadArrangeFile));
        EXPECT_EQ(WriteOver(canonical.Arrange(), arranges, WriteArrangeFile), canonical.Arrange());

        CDrumKits kits;
        ASSERT_TRUE(ReadFrom(canonical.DrumKit(), kits, ReadDrumKitFile));
        EXPECT_EQ(WriteOver(canonical.DrumKit(), kits, WriteDrumKitFile), canonical.DrumKit());
    }
}

TEST(SongFilesTest, WrittenSizesMatchTheDevice)
{
    // The sizes add up from the layouts: 64 + 100 * 28 + 5000 * 8 for patterns, 64 + 5 * 16 + 5 *
    // 50 * 12 for arrangements, and 132 + 5 * 65 * 8 for kits.
    EXPECT_EQ(CCanonicalFiles().Pattern().size(), 42864u);
    EXPECT_EQ(CPatternFile::WrittenSize, 42864u);
    EXPECT_EQ(CArrangeFile::WrittenSize, 3144u);
    EXPECT_EQ(CDrumKitFile::WrittenSize, 2732u);
    // Writing into an existing file of the right size never grows it.
    CPatterns patterns(100);
    EXPECT_EQ(WriteOver(std::string(42864, 'x'), patterns, WritePatternFile).size(), 42864u);
}

TEST(SongFilesTest, PatternFieldsReadAsTheDeviceWroteThem)
{
    CPatterns patterns;
    ASSERT_TRUE(ReadFrom(CCanonicalFiles().Pattern(), patterns, ReadPatternFile));
    ASSERT_EQ(patterns.size(), 100u);
    EXPECT_EQ(patterns[0].name, "Patt.001");
    EXPECT_EQ(patterns[3].timeSignature, 3);
    EXPECT_EQ(patterns[3].length, 4);
    ASSERT_EQ(patterns[0].notes.size(), 3u);
    // Tick comes first and length second. In the file a note takes eight bytes, with the length at
    // byte 4 and the note number at byte 6.
    EXPECT_EQ(patterns[0].notes[1], (CPattern::CNote{96, 20, 38, 90}));
    ASSERT_EQ(patterns[2].notes.size(), 1u);
    EXPECT_EQ(patterns[2].notes[0], (CPattern::CNote{48, 5, 49, 127}));
    EXPECT_TRUE(patterns[1].notes.empty());
}

TEST(SongFilesTest, PatternOffsetsAreTakenFromTheSmallest)
{
    // The same notes with offsets based elsewhere, and one pattern pointing at
    // an end record.
    std::string bytes = CCanonicalFiles().Pattern();
    const auto setOffset = [&bytes](int pattern, std::uint32_t offset) {
        for (int i = 0; i < 4; ++i)
            bytes[64 + 28 * pattern + 20 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    };
    // The smallest offset in use, 0x100, stands for the first note record, and the others count in
    // bytes from there. Pattern 2 at +32 starts at record 4, behind pattern 0's three notes and
    // their end record; pattern 5 at +24 hits that end record.
    setOffset(0, 0x100);
    setOffset(2, 0x100 + 32);
    setOffset(5, 0x100 + 24);
    CPatterns patterns;
    ASSERT_TRUE(ReadFrom(bytes, patterns, ReadPatternFile));
    EXPECT_EQ(patterns[0].notes.size(), 3u);
    EXPECT_EQ(patterns[2].notes.size(), 1u);
    EXPECT_TRUE(patterns[5].notes.empty());

    // An offset past the note area starts nothing; one between records starts
    // at the record it falls in.
    setOffset(5, 0x100 + 8 * 5000);
    // A distance of 11 bytes divided by 8 gives record 1, so pattern 6 shares the last two notes
    // of pattern 0.
    setOffset(6, 0x100 + 8 + 3);
    ASSERT_TRUE(ReadFrom(bytes, patterns, ReadPatternFile));
    EXPECT_TRUE(patterns[5].notes.empty());
    ASSERT_EQ(patterns[6].notes.size(), 2u);
    EXPECT_EQ(patterns[6].notes[0].tick, 96u);

    // Every offset 0: no notes anywhere.
    setOffset(6, 0);
    setOffset(0, 0);
    setOffset(2, 0);
    setOffset(5, 0);
    ASSERT_TRUE(ReadFrom(bytes, patterns, ReadPatternFile));
    for (const CPattern& p : patterns)
        EXPECT_TRUE(p.notes.empty());
}

TEST(SongFilesTest, WrittenPatternOffsetsFollowTheNoteCounts)
{
    CPatterns patterns(100);
    patterns[0].notes = {{0, 1, 36, 1}, {1, 1, 36, 1}, {2, 1, 36, 1}};
    patterns[2].notes = {{0, 1, 38, 1}};
    const std::string bytes = WriteOver(CCanonicalFiles().Pattern(), patterns, WritePatternFile);
    // The written base cannot be 0, since 0 marks a pattern without notes, as pattern 1 shows.
    // Pattern 2 follows at +32: three notes and one end record of 8 bytes each.
    EXPECT_EQ(PeekLE(bytes, 64 + 20, 4), 0x8000000u);
    EXPECT_EQ(PeekLE(bytes, 64 + 28 + 20, 4), 0u);
    EXPECT_EQ(PeekLE(bytes, 64 + 56 + 20, 4), 0x8000000u + 32);
    // The end record follows pattern 0's notes, then pattern 2's note.
    EXPECT_EQ(PeekLE(bytes, 2864 + 3 * 8, 4), 0xFFFFFFFFu);
    EXPECT_EQ(PeekLE(bytes, 2864 + 4 * 8 + 6, 1), 38u);
}

TEST(SongFilesTest, ANoteOfAllOnesLengthStaysANote)
{
    CPatterns patterns(100);
    // A length of 0xFFFF ends a pattern, so the writer lowers it to 0xFFFE. Written unchanged, it
    // would cut the pattern off at its first note and lose the second on reading.
    patterns[0].notes = {{0, 0xFFFF, 36, 100}, {10, 3, 38, 100}};
    CPatterns back;
    ASSERT_TRUE(ReadFrom(WriteOver(CCanonicalFiles().Pattern(), patterns, WritePatternFile), back,
                         ReadPatternFile));
    ASSERT_EQ(back[0].notes.size(), 2u);
    EXPECT_EQ(back[0].notes[0].length, 0xFFFE);
    // Read from a device file, such a length ends the pattern.
    std::string bytes = CCanonicalFiles().Pattern();
    bytes[2864 + 8 + 4] = '\xFF';
    bytes[2864 + 8 + 5] = '\xFF';
    ASSERT_TRUE(ReadFrom(bytes, back, ReadPatternFile));
    EXPECT_EQ(back[0].notes.size(), 1u);
}

TEST(SongFilesTest, NoteAreaStopsAtItsCapacity)
{
    CPatterns patterns(100);
    // Pattern 0 takes records 0 to 3999 and its end record 4000, which leaves 4001 to 4999, or 999
    // records, for the 1500 notes of pattern 1. The surplus is dropped, and the reader has to
    // accept a pattern that ends with the area itself.
    patterns[0].notes.assign(4000, CPattern::CNote{0, 1, 36, 1});
    patterns[1].notes.assign(1500, CPattern::CNote{0, 1, 38, 1});
    std::string existing = CCanonicalFiles().Pattern() + "TAIL";
    const std::string bytes = WriteOver(existing, patterns, WritePatternFile);
    ASSERT_EQ(bytes.size(), existing.size());
    EXPECT_EQ(bytes.substr(42864), "TAIL");
    // Pattern 1's notes run to the last record; no end record follows them.
    EXPECT_EQ(PeekLE(bytes, 2864 + 4999 * 8 + 6, 1), 38u);
    CPatterns back;
    ASSERT_TRUE(ReadFrom(bytes, back, ReadPatternFile));
    EXPECT_EQ(back[0].notes.size(), 4000u);
    EXPECT_EQ(back[1].notes.size(), 999u);
}

TEST(SongFilesTest, ArrangementStepsAndMeasureCounts)
{
    CArranges arranges;
    ASSERT_TRUE(ReadFrom(CCanonicalFiles().Arrange(), arranges, ReadArrangeFile));
    ASSERT_EQ(arranges.size(), 5u);
    EXPECT_EQ(arranges[1].kitGroup, 1);
    EXPECT_EQ(arranges[1].kitNumber, 1);
    ASSERT_EQ(arranges[0].steps.size(), 3u);
    // The count is derived as the next step's start minus this step's own start.
    EXPECT_EQ(arranges[0].steps[0].measureCount, 2);
    // The last step before the end records counts to 65535.
    EXPECT_EQ(arranges[0].steps[2].measureCount, 65535 - 4);
    EXPECT_EQ(arranges[0].steps[1].tempo, 1201);
    EXPECT_TRUE(arranges[1].steps.empty());
    ASSERT_EQ(arranges[3].steps.size(), 50u);
    // All 50 steps of arrangement 3 are used, so there is no following start to subtract from, and
    // the last step counts one measure.
    EXPECT_EQ(arranges[3].steps[49].measureCount, 1);
}

TEST(SongFilesTest, MoreThanFiftyStepsNeverSpillIntoTheNextArrangement)
{
    // A file of 60 steps per arrangement, all used in arrangement 0.
    CMediumBytes b;
    // The four numbers are record size, arrangement count, step size and steps per arrangement.
    // The reader keeps 50 of the 60 steps and has to skip the other 10 * 12 = 120 bytes, or
    // arrangement 1 would begin with leftovers of arrangement 0.
    b.Header("ARRANGE  Ver2.00", "ZT-315MX        ").U32(16).U32(5).U32(12).U32(60);
    for (int i = 0; i < 5; ++i)
        b.Text(12, "A").U8(0).U8(0).Pad(2);
    for (int a = 0; a < 5; ++a)
        for (int s = 0; s < 60; ++s)
            if (a == 0 || s == 0)
                b.U16(s).U16(1000 + a).Pad(1).U8(1).U16(a).Pad(4);
            else
                b.U16(0xFFFF).U16(0xFFFF).Pad(1).U8(0xFF).U16(0xFFFF).Pad(4);
    CArranges arranges;
    ASSERT_TRUE(ReadFrom(b.bytes, arranges, ReadArrangeFile));
    EXPECT_EQ(arranges[0].steps.size(), 50u);
    EXPECT_EQ(arranges[1].steps.at(0).tempo, 1001);

    // Even a longer map in memory is written as 50 steps.
    arranges[0].steps.resize(70, arranges[0].steps[0]);
    CArranges back;
    ASSERT_TRUE(ReadFrom(WriteOver(CCanonicalFiles().Arrange(), arranges, WriteArrangeFile), back,
                         ReadArrangeFile));
    EXPECT_EQ(back[0].steps.size(), 50u);
    ASSERT_EQ(back[1].steps.size(), 1u);
    EXPECT_EQ(back[1].steps[0].tempo, 1001);
}

TEST(SongFilesTest, KitNotesLevelsAndChoke)
{
    CDrumKits kits;
    ASSERT_TRUE(ReadFrom(CCanonicalFiles().DrumKit(), kits, ReadDrumKitFile));
    ASSERT_EQ(kits.size(), 5u);
    EXPECT_EQ(kits[2].name, "SongKit3");
    const CDrumKit::CNote& note = kits[1].notes[36 - 24];
    EXPECT_EQ(note.note, 36);
    EXPECT_EQ(note.kit, &kits[1]);
    EXPECT_EQ(note.name, "songVoice.036");
    EXPECT_EQ(note.toneGroup, 1);
    EXPECT_EQ(note.tone, 13);
    // The file stores an attenuation, 0 for full level and 255 for silence, so a byte of 72 gives
    // 183 / 255, about 0.72.
    EXPECT_DOUBLE_EQ(note.level, (255.0 - 72) / 255.0);
    EXPECT_EQ(note.pan, 36);
    EXPECT_TRUE(note.choke);
    EXPECT_FALSE(kits[1].notes[37 - 24].choke);

    struct Case {
        double level;
        unsigned attenuation;
    };
    // Level 0.5 lies at 127.5 and is expected as 128. Levels outside 0 to 1 are clamped, so 2.0
    // and -1.0 give 0 and 255 instead of wrapping round in the byte.
    for (const Case c : {Case{1.0, 0}, Case{0.0, 255}, Case{0.5, 128}, Case{2.0, 0}, Case{-1.0, 255}}) {
        kits[0].notes[0].level = c.level;
        const std::string bytes = WriteOver(CCanonicalFiles().DrumKit(), kits, WriteDrumKitFile);
        EXPECT_EQ(PeekLE(bytes, 132 + 2, 1), c.attenuation) << c.level;
    }
    std::string bytes = CCanonicalFiles().DrumKit();
    bytes[132 + 2] = '\0';
    bytes[132 + 8 + 2] = '\xFF';
    ASSERT_TRUE(ReadFrom(bytes, kits, ReadDrumKitFile));
    EXPECT_EQ(kits[0].notes[0].level, 1.0);
    EXPECT_EQ(kits[0].notes[1].level, 0.0);
}

TEST(SongFilesTest, AKitFileOfAWiderNoteRangeKeepsItsKitsApart)
{
    // Each kit holds a record for every declared note; notes 24..88 are kept, those the
    // file does not declare keep their defaults.
    for (const auto& [low, high] : {std::pair{20, 90}, std::pair{30, 100}}) {
        SCOPED_TRACE(std::to_string(low) + ".." + std::to_string(high));
        CDrumKits kits;
        ASSERT_TRUE(ReadFrom(CCanonicalFiles().DrumKit(low, high), kits, ReadDrumKitFile));
        ASSERT_EQ(kits.size(), 5u);
        for (std::size_t k = 0; k < kits.size(); ++k) {
            ASSERT_EQ(kits[k].notes.size(), 65u);
            for (int n = 24; n <= 88; ++n) {
                const CDrumKit::CNote& note = kits[k].notes[static_cast<std::size_t>(n - 24)];
                ASSERT_EQ(note.note, n);
                ASSERT_EQ(note.tone, n < low ? 255 : (n - 24 + static_cast<int>(k)) & 0xFF) << "kit " << k << " note " << n;
                ASSERT_EQ(note.pan, n < low ? 64 : n);
            }
        }
    }
    CDrumKits kits;
    ASSERT_TRUE(ReadFrom(CCanonicalFiles().DrumKit(20, 90), kits, ReadDrumKitFile));
    // Written back, the file is the device's usual 24..88 layout.
    CDrumKits back;
    ASSERT_TRUE(ReadFrom(WriteOver(CCanonicalFiles().DrumKit(), kits, WriteDrumKitFile), back, ReadDrumKitFile));
    // Note 88 of kit 4 is the last record of the file, where a shift in an earlier kit would show.
    EXPECT_EQ(back[4].notes[64].tone, kits[4].notes[64].tone);
}

TEST(SongFilesTest, KitsWithoutNoteRecordsWriteSilentRecords)
{
    CDrumKits kits(5);
    kits[0].name = "Empty";
    const std::string bytes = WriteOver(CCanonicalFiles().DrumKit(), kits, WriteDrumKitFile);
    // The file underneath already holds notes here, so 255 shows that kits without records are
    // written over and not skipped.
    EXPECT_EQ(PeekLE(bytes, 132, 1), 255u);
    EXPECT_EQ(PeekLE(bytes, 132 + 1, 1), 255u);
    EXPECT_EQ(PeekLE(bytes, 132 + 4, 1), 0xFFu);
}

// Each reader refuses a broken file with false, never crashes and never
// allocates by a count the file cannot back.
struct MalformedCase {
    const char* what;
    std::function<std::string()> bytes;
};

std::string Patch(std::string bytes, std::size_t at, std::uint32_t value, int width = 4)
{
    // The value goes in low byte first. at() throws when a patch would miss the file, so a wrong
    // offset cannot pass unnoticed.
    for (int i = 0; i < width; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(SongFilesTest, MalformedFilesAreRefused)
{
    const CCanonicalFiles c;
    // A case changes one field of a valid file, so its refusal has a single cause. Counts are
    // tried just below the needed 100 and 5000 and far above what the file can back; 0xFFFFFFFF is
    // -1 as a signed 32-bit number.
    const std::vector<MalformedCase> patternCases = {
        {"wrong magic", [&] { return Patch(c.Pattern(), 0, 'X', 1); }},
        {"record size", [&] { return Patch(c.Pattern(), 48, 27); }},
        {"too few patterns", [&] { return Patch(c.Pattern(), 52, 99); }},
        {"huge pattern count", [&] { return Patch(c.Pattern(), 52, 0x7FFFFFFF); }},
        {"negative pattern count", [&] { return Patch(c.Pattern(), 52, 0xFFFFFFFF); }},
        {"note size", [&] { return Patch(c.Pattern(), 56, 16); }},
        {"too few notes", [&] { return Patch(c.Pattern(), 60, 4999); }},
        {"huge note capacity", [&] { return Patch(c.Pattern(), 60, 0x7FFFFFFF); }},
        {"empty", [] { return std::string(); }},
    };
    for (const MalformedCase& m : patternCases) {
        CPatterns patterns;
        EXPECT_FALSE(ReadFrom(m.bytes(), patterns, ReadPatternFile)) << m.what;
    }
    // With both counts at 0x7FFFFFFF, about 2^62 steps of 12 bytes overflow even 64 bits, so a
    // size check that simply multiplies could wrap round and pass.
    const std::vector<MalformedCase> arrangeCases = {
        {"record size", [&] { return Patch(c.Arrange(), 48, 15); }},
        {"too few arrangements", [&] { return Patch(c.Arrange(), 52, 4); }},
        {"huge arrangement count", [&] { return Patch(c.Arrange(), 52, 0x7FFFFFFF); }},
        {"step size", [&] { return Patch(c.Arrange(), 56, 13); }},
        {"too few steps", [&] { return Patch(c.Arrange(), 60, 49); }},
        {"huge step count", [&] { return Patch(c.Arrange(), 60, 0x7FFFFFFF); }},
        {"both counts huge", [&] { return Patch(Patch(c.Arrange(), 52, 0x7FFFFFFF), 60, 0x7FFFFFFF); }},
    };
    for (const MalformedCase& m : arrangeCases) {
        CArranges arranges;
        EXPECT_FALSE(ReadFrom(m.bytes(), arranges, ReadArrangeFile)) << m.what;
    }
    // Count, low note and high note are single bytes at 48, 50 and 51. A high note of 87 leaves 64
    // notes, one fewer than the 65 needed.
    const std::vector<MalformedCase> kitCases = {
        {"too few kits", [&] { return Patch(c.DrumKit(), 48, 4, 1); }},
        {"255 kits", [&] { return Patch(c.DrumKit(), 48, 255, 1); }},
        {"range of 64 notes", [&] { return Patch(c.DrumKit(), 51, 87, 1); }},
        {"high below low", [&] { return Patch(c.DrumKit(), 50, 200, 1); }},
        {"declared 0..255", [&] { return Patch(Patch(c.DrumKit(), 50, 0, 1), 51, 255, 1); }},
    };
    for (const MalformedCase& m : kitCases) {
        CDrumKits kits;
        EXPECT_FALSE(ReadFrom(m.bytes(), kits, ReadDrumKitFile)) << m.what;
    }
}

TEST(SongFilesTest, EveryTruncationIsRefused)
{
    const CCanonicalFiles c;
    const std::string arrange = c.Arrange();
    for (std::size_t n = 0; n < arrange.size(); ++n) {
        CArranges arranges;
        ASSERT_FALSE(ReadFrom(arrange.substr(0, n), arranges, ReadArrangeFile)) << n;
    }
    const std::string kit = c.DrumKit();
    for (std::size_t n = 0; n < kit.size(); ++n) {
        CDrumKits kits;
        ASSERT_FALSE(ReadFrom(kit.substr(0, n), kits, ReadDrumKitFile)) << n;
    }
    // The pattern file: every cut in the header and records, then across the note area.
    const std::string pattern = c.Pattern();
    // The records end at byte 2864, so the single steps cover them all. The stride of 61 is odd
    // and still moves the cut through all eight positions of a note.
    for (std::size_t n = 0; n < pattern.size(); n += n < 3000 ? 1 : 61) {
        CPatterns patterns;
        ASSERT_FALSE(ReadFrom(pattern.substr(0, n), patterns, ReadPatternFile)) << n;
    }
    // The stride does not land on the last byte, so a cut by one is tried on its own.
    CPatterns patterns;
    EXPECT_FALSE(ReadFrom(pattern.substr(0, pattern.size() - 1), patterns, ReadPatternFile));
}

// A file that takes only so many written bytes, as a full or pulled medium does.
class CFailingBuffer : public std::stringbuf {
public:
    CFailingBuffer(std::string bytes, std::streamsize limit)
        : std::stringbuf(std::move(bytes), std::ios::in | std::ios::out | std::ios::binary), m_left(limit)
    {
    }

protected:
    // Takes a block whole or not at all. Returning fewer than n makes std::ostream::write set
    // badbit, which is how a writer can notice. A refused block uses up nothing of the limit, so a
    // smaller one may still go in.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n > m_left)
            return 0;
        m_left -= n;
        return std::stringbuf::xsputn(s, n);
    }

private:
    std::streamsize m_left;
};

TEST(SongFilesTest, AFailingStreamStopsTheWriter)
{
    CPatterns patterns(100);
    CArranges arranges(5);
    CDrumKits kits(5);
    // The arrangement and kit writers finish within 2500 bytes though their layouts span 3144 and
    // 2732, as they step over bytes they do not own. The pattern writer needs more than 40000 even
    // without notes, because it fills the note area too.
    for (const std::streamsize limit : {0, 10, 50, 1000, 2500, 40000}) {
        CFailingBuffer patternBuffer(CCanonicalFiles().Pattern(), limit);
        std::iostream patternStream(&patternBuffer);
        EXPECT_FALSE(WritePatternFile(patternStream, patterns)) << limit;
        CFailingBuffer arrangeBuffer(CCanonicalFiles().Arrange(), limit);
        std::iostream arrangeStream(&arrangeBuffer);
        EXPECT_EQ(WriteArrangeFile(arrangeStream, arranges), limit >= 2500) << limit;
        CFailingBuffer kitBuffer(CCanonicalFiles().DrumKit(), limit);
        std::iostream kitStream(&kitBuffer);
        EXPECT_EQ(WriteDrumKitFile(kitStream, kits), limit >= 2500) << limit;
    }
}

} // namespace
