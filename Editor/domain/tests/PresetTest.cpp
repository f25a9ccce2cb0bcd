/*
 * Checks the built-in preset against its tables and the wave data file. Patterns and arranges are
 * there as soon as a CPreset is constructed, but tones, drum kits and sounds come from
 * LoadSynthesisWaves, which must run before they are examined. That call fills the preset it is
 * given and also the single CBufferedWaveSamples cache, where each sound is found under
 * "presetWave." plus its row name. The cache is shared by all presets and outlives each test, so a
 * later load replaces what an earlier one left there. Failed loads are tested as well, since they
 * still have to leave complete kits with silent sounds.
 */
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/presets/PresetTables.h"
#include "Editor/domain/presets/SynthesisWaveTable.h"
#include "Editor/domain/tests/TestCollectionRef.h"
#include "audio/BufferedWaveSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// ZTE_BINARY_DIR is a string supplied by the build, and the data file has to be in place under it
// before these tests run.
const std::string WaveFile = std::string(ZTE_BINARY_DIR) + "/app/Script/ZTE/zt315wavE.dat";

// A copy of the first `size` bytes of the wave data file in a folder of its own.
class CShortCopy {
public:
    explicit CShortCopy(std::size_t size)
    {
        m_folder = std::string(ZTE_BINARY_DIR) + "/presettest-XXXXXX";
        // mkdtemp writes the final folder name over the X characters in m_folder. If it fails,
        // path stays empty, which the tests check before they rely on the copy.
        if (!mkdtemp(m_folder.data()))
            return;
        path = m_folder + "/zt315wavE.dat";
        std::ifstream in(WaveFile, std::ios::binary);
        std::vector<char> bytes(size);
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        // The temporary stream closes at the end of this statement, so the copy is completely
        // written when the constructor returns.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    }
    ~CShortCopy()
    {
        // The file has to go first, because a folder can be removed only when it is empty.
        std::remove(path.c_str());
        std::remove(m_folder.c_str());
    }
    std::string path;

private:
    std::string m_folder;
};

TEST(PresetPatterns, MetronomeAndBreak)
{
    const CPreset preset;
    ASSERT_EQ(preset.patterns.size(), 327u);
    ASSERT_EQ(preset.arranges.size(), 50u);
    EXPECT_EQ(preset.GetName(), "PRESET");

    const CPattern& metro = preset.patterns[313];
    EXPECT_EQ(metro.name, "Metro4/4");
    EXPECT_EQ(metro.GetTimeSignatureText(), "4/4");
    ASSERT_EQ(metro.notes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(metro.notes[i].tick, 96u * i);
        // The first beat has its own note, 34, and the other beats play 33.
        EXPECT_EQ(metro.notes[i].note, i == 0 ? 34 : 33);
        EXPECT_EQ(metro.notes[i].velocity, 100);
        EXPECT_EQ(metro.notes[i].length, 0);
    }
    for (int code = 0; code < 32; ++code) {
        // The metronome patterns are stored in order of time signature code, so the code is the
        // offset: 4/4 is code 19 and sits at 313, 3/8 is code 26 and sits at 320.
        const CPattern& p = preset.patterns[PresetFirstMetronome + code];
        int numerator = 0;
        int denominator = 0;
        EXPECT_EQ(p.GetTimeSignature(&numerator, &denominator), code);
        // A pattern name holds eight characters, so a signature text longer than three is cut.
        EXPECT_EQ(p.name, ("Metro" + p.GetTimeSignatureText()).substr(0, 8));
        ASSERT_EQ(p.notes.size(), static_cast<std::size_t>(numerator));
        // One click falls on each beat, the first at tick 0. For 3/4 the last is at 2 * 384 / 4 =
        // 192, inside a measure of 288.
        EXPECT_EQ(p.notes.back().tick, static_cast<std::uint32_t>((numerator - 1) * 384 / denominator));
        EXPECT_LT(p.notes.back().tick, static_cast<std::uint32_t>(p.GetMeasureTicks()));
    }
    EXPECT_EQ(preset.patterns[320].name, "Metro3/8");
    EXPECT_EQ(preset.patterns[326].name, "BREAK   ");
    EXPECT_TRUE(preset.patterns[326].notes.empty());
    EXPECT_EQ(preset.patterns[326].length, 1);
}

TEST(PresetPatterns, StylePatternsAreWellFormed)
{
    const CPreset preset;
    const std::set<int> rowNotes{36, 38, 42, 46, 49, 51, 50, 48, 45, 41, 31, 56};
    EXPECT_EQ(preset.patterns[0].name, "ROCK1-IN");
    EXPECT_EQ(preset.patterns[5].name, "ROCK1-E ");
    // A style owns six patterns in a row, so the index is 6 * style + part. Style 16 starts at 96,
    // and the last part of style 48 is 48 * 6 + 5 = 293.
    EXPECT_EQ(preset.patterns[16 * 6].name, "POP1 -IN");
    EXPECT_EQ(preset.patterns[293].name, "Othr3-E ");
    EXPECT_EQ(preset.patterns[1].length, 2); // ROCK1-V1
    for (int i = 0; i < PresetStyleCount * PresetPartsPerStyle; ++i) {
        const CPattern& p = preset.patterns[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.timeSignature, 19);
        EXPECT_GE(p.length, 1);
        EXPECT_LE(p.length, 5);
        EXPECT_FALSE(p.notes.empty());
        // Comparing ticks alone lets notes struck together stand in any order.
        EXPECT_TRUE(std::is_sorted(p.notes.begin(), p.notes.end(),
                                   [](const auto& a, const auto& b) { return a.tick < b.tick; }));
        EXPECT_TRUE(std::adjacent_find(p.notes.begin(), p.notes.end(), [](const auto& a, const auto& b) {
                        return a.tick == b.tick && a.note == b.note;
                    }) == p.notes.end());
        for (const CPattern::CNote& n : p.notes) {
            // The limit is the end of the whole pattern, not of one measure: two measures of 4/4
            // allow ticks 0 to 767.
            EXPECT_LT(n.tick, static_cast<std::uint32_t>(p.length * p.GetMeasureTicks()));
            EXPECT_TRUE(rowNotes.count(n.note)) << int(n.note);
            EXPECT_GE(n.velocity, 1);
            EXPECT_LE(n.velocity, 127);
            EXPECT_LE(n.length, 96);
        }
    }
    // Styles of one family do not all play the same notes.
    EXPECT_NE(preset.patterns[1].notes, preset.patterns[7].notes);  // ROCK1-V1, ROCK2-V1
    EXPECT_NE(preset.patterns[7].notes, preset.patterns[13].notes); // ROCK2-V1, ROCK3-V1
    // The table's records end their note lists with an end record.
    for (const CPresetPatternRecord& record : GetPresetPatternRecords())
        ASSERT_TRUE(!record.notes.empty() && record.notes.back().IsEndRecord());
}

TEST(PresetArranges, StepsPlayWholePatterns)
{
    CPreset preset;
    CTestCollectionRef ref(&preset, nullptr);
    for (int i = 0; i < PresetStyleCount; ++i) {
        const CArrange& a = preset.arranges[i];
        SCOPED_TRACE(a.name);
        // The length of 2 keeps the zero byte in the search set. Arrange names carry no padding,
        // unlike pattern names, which are filled with spaces to eight.
        EXPECT_EQ(a.name.find_first_of(std::string(" \0", 2)), std::string::npos);
        EXPECT_EQ(a.kitGroup, 0);
        ASSERT_EQ(a.steps.size(), 9u);
        // The part played by each of the nine steps, with -1 standing for the BREAK pattern at
        // 326. For style 12 the first step is pattern 72 and the last is 73.
        const int parts[] = {0, 1, 2, 3, 4, 3, 5, -1, 1};
        for (std::size_t k = 0; k < 9; ++k) {
            const CArrange::CMap& step = a.steps[k];
            EXPECT_EQ(step.pattern, parts[k] < 0 ? 326 : 6 * i + parts[k]);
            EXPECT_EQ(step.bank, 0);
            EXPECT_EQ(step.tempo, a.steps[0].tempo);
            // Each pattern fits its step a whole number of times.
            if (k + 1 < 9) {
                // A pattern of two measures may fill a step of 2, 4 or 6 measures but not 3, which
                // would cut its last repeat short. The closing step is left out of this rule.
                EXPECT_EQ(step.measureCount % preset.patterns[step.pattern].length, 0) << k;
            }
        }
    }
    EXPECT_EQ(preset.arranges[48].name, "Other3");
    EXPECT_EQ(preset.arranges[12].steps[0].tempo, 1200); // HEAVY2
    const CArrange& metro = preset.arranges[49];
    EXPECT_EQ(metro.name, "Metro4/4");
    ASSERT_EQ(metro.steps.size(), 1u);
    EXPECT_EQ(metro.steps[0].pattern, 313);
    EXPECT_EQ(metro.steps[0].tempo, 1200);

    // Normalise changes the steps, so it is run on a copy and the preset keeps its own.
    CArrange rock1 = preset.arranges[0];
    rock1.Normalise();
    ASSERT_EQ(rock1.steps.size(), 9u);
    EXPECT_EQ(rock1.steps.back().pattern, 1);
    EXPECT_EQ(preset.patterns[1].name, "ROCK1-V1");
    // Two measures is the length of ROCK1-V1, the pattern this closing step plays.
    EXPECT_EQ(rock1.steps.back().measureCount, 2);
    EXPECT_EQ(rock1.steps.back().start, 18);
}

// Googletest builds a new fixture for each test, so every test starts with a preset that has not
// been loaded. The sound cache is not renewed with it.
class PresetWavesTest : public ::testing::Test {
protected:
    CPreset preset;
};

TEST_F(PresetWavesTest, LoadFillsTheCacheFromTheWaveDataFile)
{
    // This has to stop the test on failure, because the loop below indexes the file's bytes by the
    // offsets in the rows.
    ASSERT_TRUE(LoadSynthesisWaves(preset, WaveFile));
    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    std::ifstream file(WaveFile, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    for (const auto& row : SynthesisWaves::Rows) {
        const auto sample = cache.Find(std::string("presetWave.") + row.name);
        ASSERT_NE(sample, nullptr) << row.name;
        EXPECT_EQ(sample->GetFrameCount(), static_cast<int>(row.frames));
        EXPECT_EQ(sample->GetSampleCount(), row.frames);
        EXPECT_EQ(sample->GetAttribute().GetBitDepth(), SL::CBitDepth::FLOAT64);
        EXPECT_EQ(sample->GetAttribute().GetChannelCount(), 1);
        EXPECT_EQ(sample->GetAttribute().GetSampleRate(), 44100.0);
        EXPECT_EQ(sample->GetAttribute().GetByteOrder(), 1);
        // Little-endian 16-bit values over 32767, every one: the file is read
        // in pieces, and a slip at their seams shows only there.
        std::uint32_t firstWrong = row.frames;
        for (std::uint32_t f = 0; f < row.frames && firstWrong == row.frames; ++f) {
            // The cast to unsigned char matters where char is signed: a low byte of 0x80 or more
            // would otherwise turn negative and overwrite the high byte when the two are joined.
            const auto low = static_cast<unsigned char>(bytes[row.byteOffset + 2 * f]);
            const auto high = static_cast<unsigned char>(bytes[row.byteOffset + 2 * f + 1]);
            // Going through 16 bits restores the sign: bytes FF FF make 65535, which becomes -1,
            // and bytes 00 80 make 32768, which becomes -32768.
            const int value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
            if (sample->GetData()[f] != value / 32767.0)
                firstWrong = f;
        }
        // The loop stops at the first mismatch, so firstWrong still equals row.frames only if
        // every frame matched, and a bad sound gives one message instead of thousands.
        EXPECT_EQ(firstWrong, row.frames) << "the first wrong frame of " << row.name;
    }
    // A second load replaces the entries instead of adding 35 more.
    const std::size_t count = cache.GetCount();
    ASSERT_TRUE(LoadSynthesisWaves(preset, WaveFile));
    EXPECT_EQ(cache.GetCount(), count);
}

TEST_F(PresetWavesTest, TonesComeFromTheToneTable)
{
    ASSERT_TRUE(LoadSynthesisWaves(preset, WaveFile));
    ASSERT_EQ(preset.tones.size(), 41u);
    const CTone& tone0 = preset.tones[0];
    EXPECT_EQ(tone0.Id, "presetTone.0");
    EXPECT_EQ(tone0.FileName, "");
    EXPECT_EQ(tone0.waveName, "presetWave.hiq.wav            /");
    // Levels are fractions of 255, so 182 becomes about 0.714. The final point carries -1.0,
    // outside that range.
    const std::array<CTone::CPoint, 4> envelope{{{0, 1.0}, {3840, 182 / 255.0}, {5376, 0.0}, {0, -1.0}}};
    EXPECT_EQ(tone0.envelope, envelope);
    const CTone& crash = preset.tones[11];
    EXPECT_EQ(crash.waveName, "presetWave.crash1cs.wav       /");
    EXPECT_EQ(crash.loopMode, 3);
    EXPECT_EQ(crash.loopStart, 21565);
    EXPECT_EQ(crash.loopValue2, 0);
    EXPECT_EQ(crash.loopValue3, -1);
    EXPECT_EQ(preset.tones[40].Id, "presetTone.40");
    EXPECT_EQ(preset.tones[40].waveName, "presetWave.150-1_808tom.wav   /");
    // There are 41 tones but only 35 wave rows, so the two cannot be paired one to one by index. A
    // tone is tied to its sound by waveName, and each must lead to a sound.
    for (const CTone& tone : preset.tones)
        EXPECT_NE(tone.GetWave(), nullptr) << tone.Id;
}

TEST_F(PresetWavesTest, KitsComeFromTheKitTable)
{
    ASSERT_TRUE(LoadSynthesisWaves(preset, WaveFile));
    const char* names[] = {"STD 1", "STD 2", "ROOM", "HARD", "JAZZ", "HIP-HOP", "HOUSE", "REGGAE", "808"};
    ASSERT_EQ(preset.drumKits.size(), 9u);
    int set = 0;
    for (std::size_t k = 0; k < 9; ++k) {
        const CDrumKit& kit = preset.drumKits[k];
        EXPECT_EQ(kit.name, names[k]);
        // Kits refer to the tones inside this very preset by address and hold no copy, so the
        // pointer must match the preset being checked.
        EXPECT_EQ(kit.presetTones, &preset.tones);
        EXPECT_EQ(kit.songTones, nullptr);
        ASSERT_EQ(kit.notes.size(), 65u);
        for (const CDrumKit::CNote& n : kit.notes) {
            // Each record points back to the kit that holds it. Moving or copying kits without
            // renewing these pointers would break this.
            EXPECT_EQ(n.kit, &kit);
            // A kit has 65 records whether or not they are used. A negative note marks an empty
            // one, and its tone must then be 255; the others add up to 162 over the nine kits.
            if (n.note >= 0)
                ++set;
            else
                EXPECT_EQ(n.tone, 255);
        }
        EXPECT_TRUE(kit.FindNote(42)->choke);
        EXPECT_TRUE(kit.FindNote(46)->choke);
        EXPECT_FALSE(kit.FindNote(36)->choke);
        // Note 37 has no sound in any kit, and FindNote answers with null rather than an empty
        // record.
        EXPECT_EQ(kit.FindNote(37), nullptr);
    }
    EXPECT_EQ(set, 162);

    const CDrumKit::CNote& kick808 = *preset.drumKits[8].FindNote(36);
    EXPECT_EQ(kick808.toneGroup, 0);
    EXPECT_EQ(kick808.tone, 35);
    // The level is what remains after an attenuation is taken from 255: 237 / 255, about 0.929,
    // here, and 202 / 255 for the hat below.
    EXPECT_EQ(kick808.level, (255 - 18) / 255.0);
    // The 08 is the kit's index and the closing 35 is the tone checked above.
    EXPECT_EQ(kick808.name, "presetVoice.08-65.35");
    EXPECT_EQ(kick808.pan, 64);
    EXPECT_EQ(kick808.gain, 32767.0);
    const CDrumKit::CNote& hat = *preset.drumKits[6].FindNote(42);
    EXPECT_EQ(hat.tone, 30);
    EXPECT_EQ(hat.pan, 47);
    EXPECT_EQ(hat.level, (255 - 53) / 255.0);
    EXPECT_EQ(preset.drumKits[0].FindNote(27)->name, "presetVoice.00-65.00");
    // Known without the wave data, the same tones as the loaded kits.
    for (int k = -1; k <= 9; ++k) {
        // Both loops run one step past each end, so kits -1 and 9 and the notes just outside the
        // range are tried as well. All of those must give -1, as an empty note does.
        for (int note = CDrumKit::FirstNote - 1; note <= CDrumKit::FirstNote + CDrumKit::NoteCount; ++note) {
            const CDrumKit::CNote* record =
                k >= 0 && k < 9 ? preset.drumKits[static_cast<std::size_t>(k)].FindNote(note) : nullptr;
            EXPECT_EQ(PresetKitNoteTone(k, note), record ? record->tone : -1) << k << " " << note;
        }
    }
    // Metronome sounds take no kit memory.
    const CDrumKit& std1 = preset.drumKits[0];
    const long long withClick = std1.GetTotalToneFrames(-1);
    // 33 is the note the metronome patterns play after their first beat. The totals must agree,
    // and the next check makes sure they are not merely both zero.
    EXPECT_EQ(withClick, std1.GetTotalToneFrames(33));
    EXPECT_GT(withClick, 0);
}

// Without the whole file only the sound is missing: the kits and tones are the
// device's, and the sounds are silence of their own lengths, so kit memory
// counts as with the file.
TEST_F(PresetWavesTest, AShortOrMissingFileFailsAndLeavesTheKitsSilent)
{
    // One byte short is the closest a file can come to being whole, so it shows that the full size
    // is required.
    const CShortCopy shortCopy(SynthesisWaves::FileBytes - 1);
    ASSERT_FALSE(shortCopy.path.empty());
    const CShortCopy whole(SynthesisWaves::FileBytes);
    ASSERT_TRUE(LoadSynthesisWaves(preset, whole.path));
    // The tones, notes and frame totals of a good load are copied now, because each failing load
    // below fills the same preset again.
    const CTones tones = preset.tones;
    std::vector<std::vector<CDrumKit::CNote>> notes;
    std::vector<long long> frames;
    for (const CDrumKit& kit : preset.drumKits) {
        notes.push_back(kit.notes);
        frames.push_back(kit.GetTotalToneFrames(-1));
    }
    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    for (const std::string& path : {shortCopy.path, std::string("/no/such/zt315wavE.dat")}) {
        SCOPED_TRACE(path);
        // The result is false, yet the call still has to set up the tones and kits, as the checks
        // that follow require.
        EXPECT_FALSE(LoadSynthesisWaves(preset, path));
        EXPECT_EQ(preset.tones, tones);
        ASSERT_EQ(preset.drumKits.size(), notes.size());
        for (std::size_t k = 0; k < notes.size(); ++k) {
            const CDrumKit& kit = preset.drumKits[k];
            EXPECT_FALSE(kit.name.empty());
            EXPECT_EQ(kit.presetTones, &preset.tones);
            ASSERT_EQ(kit.notes.size(), notes[k].size());
            for (std::size_t n = 0; n < kit.notes.size(); ++n) {
                // Fields are compared one at a time because a saved record still holds the kit
                // pointer from the earlier load. The pointer is checked against the present kit
                // instead.
                EXPECT_EQ(kit.notes[n].kit, &kit);
                EXPECT_EQ(kit.notes[n].tone, notes[k][n].tone);
                EXPECT_EQ(kit.notes[n].level, notes[k][n].level);
                EXPECT_EQ(kit.notes[n].pan, notes[k][n].pan);
                EXPECT_EQ(kit.notes[n].name, notes[k][n].name);
            }
            EXPECT_EQ(kit.GetTotalToneFrames(-1), frames[k]) << kit.name;
        }
        for (const auto& row : SynthesisWaves::Rows) {
            const auto sample = cache.Find(std::string("presetWave.") + row.name);
            ASSERT_NE(sample, nullptr) << row.name;
            ASSERT_EQ(sample->GetFrameCount(), static_cast<int>(row.frames));
            // The good load above had put real sounds under these same keys, so all zeros proves
            // that the failing load replaced them and did not leave them behind.
            EXPECT_TRUE(std::all_of(sample->GetData(), sample->GetData() + row.frames,
                                    [](double v) { return v == 0.0; }))
                << row.name;
        }
    }
    // A good load after failed ones must bring the sounds back, so the silent entries may not be
    // kept just because their keys already exist.
    EXPECT_TRUE(LoadSynthesisWaves(preset, whole.path));
    const auto kick = cache.Find(std::string("presetWave.") + SynthesisWaves::Rows[4].name);
    EXPECT_TRUE(std::any_of(kick->GetData(), kick->GetData() + kick->GetFrameCount(), [](double v) { return v != 0.0; }))
        << "the file's sounds are back";
}

// The program reads the sounds on another thread while its window opens: loaded
// from there they give the tones, kits and cached sounds a load from the file
// gives, and a short or missing file fails the same way.
TEST_F(PresetWavesTest, SoundsReadOnAnotherThreadLoadAsTheFileDoes)
{
    const CShortCopy shortCopy(SynthesisWaves::FileBytes - 1);
    ASSERT_FALSE(shortCopy.path.empty());
    CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance();
    for (const std::string& path : {WaveFile, shortCopy.path, std::string("/no/such/zt315wavE.dat")}) {
        SCOPED_TRACE(path);
        CPreset fromFile;
        const bool loaded = LoadSynthesisWaves(fromFile, path);
        // The samples are copied out because the second load below writes to the same cache keys,
        // which would leave nothing to compare with.
        std::vector<std::vector<double>> sounds;
        for (const auto& row : SynthesisWaves::Rows) {
            const auto sample = cache.Find(std::string("presetWave.") + row.name);
            sounds.emplace_back(sample ? std::vector<double>(sample->GetData(), sample->GetData() + row.frames)
                                       : std::vector<double>());
        }

        // The async policy forces a separate thread, where the default could run the read inside
        // get(). The lambda holds path by reference, which is sound because get() waits for it
        // within the same round of the loop.
        auto reading = std::async(std::launch::async, [&path] { return ReadSynthesisWaves(path); });
        // Only the reading happens on the other thread. Its result is handed over here, and the
        // preset is filled on the test's own thread.
        EXPECT_EQ(LoadSynthesisWaves(preset, reading.get()), loaded);
        EXPECT_EQ(preset.tones, fromFile.tones);
        ASSERT_EQ(preset.drumKits.size(), fromFile.drumKits.size());
        for (std::size_t k = 0; k < preset.drumKits.size(); ++k) {
            const CDrumKit& kit = preset.drumKits[k];
            const CDrumKit& expected = fromFile.drumKits[k];
            EXPECT_EQ(kit.name, expected.name);
            ASSERT_EQ(kit.notes.size(), expected.notes.size());
            for (std::size_t n = 0; n < kit.notes.size(); ++n) {
                EXPECT_EQ(kit.notes[n].note, expected.notes[n].note);
                EXPECT_EQ(kit.notes[n].tone, expected.notes[n].tone);
                EXPECT_EQ(kit.notes[n].name, expected.notes[n].name);
            }
        }
        for (std::size_t r = 0; r < SynthesisWaves::Rows.size(); ++r) {
            const auto sample = cache.Find(std::string("presetWave.") + SynthesisWaves::Rows[r].name);
            ASSERT_NE(sample, nullptr);
            // Each sound is compared with the copy taken after the direct load, so for the failing
            // paths this compares the silence as well.
            EXPECT_TRUE(std::equal(sounds[r].begin(), sounds[r].end(), sample->GetData())) << r;
        }
    }
}

} // namespace
