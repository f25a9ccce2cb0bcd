#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/transfer/ToneDecoder.h"
#include "Editor/domain/transfer/ToneImport.h"
#include "Editor/domain/tests/CacheFixture.h"
#include "Editor/domain/tests/RunProgram.h"
#include "audio/BufferedWaveSamples.h"
#include "platform/fakes/Eventually.h"
#include "platform/fakes/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer allocator's interface; GCC ships no header for it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void*);
int __sanitizer_get_ownership(const volatile void*);
}
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <tuple>

namespace {

namespace fs = std::filesystem;

int Sox(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"sox"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command);
}

// The channels of a file as sox decodes them in the file's own encoding,
// scaled as the wave reader scales that encoding.
std::vector<std::vector<double>> Decoded(const std::string& path, int bits, bool isUnsigned, int channels)
{
    const std::string raw = path + ".raw";
    EXPECT_EQ(Sox({path, "-t", "raw", "-e", isUnsigned ? "unsigned-integer" : "signed-integer", "-b",
                   std::to_string(bits), "-L", raw}),
              0);
    const std::string bytes = Platform::ReadWholeFile(raw);
    const std::size_t size = static_cast<std::size_t>(bits / 8);
    std::vector<std::vector<double>> decoded(static_cast<std::size_t>(channels));
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
        double value = 0;
        if (bits == 8) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            value = isUnsigned ? (byte - 128.0) / 127.0 : static_cast<signed char>(byte) / 127.0;
        } else {
            std::int16_t sample = 0;
            std::memcpy(&sample, bytes.data() + at, 2);
            value = sample / 32767.0;
        }
        decoded[(at / size) % static_cast<std::size_t>(channels)].push_back(value);
    }
    return decoded;
}

// A song read from a folder of the device: five kits of notes 24..88 without
// tones, all tone slots free, tone files written into the folder.
class ToneImportTest : public CCacheFixture {
protected:
    ToneImportTest()
    {
        fs::create_directories(m_device / "SONG0001.ZT0");
        m_song.info.SetFolder(m_device / "SONG0001.ZT0");
        m_song.info.SetName("Song");
        CDrumKit kit;
        for (int n = CDrumKit::FirstNote; n < CDrumKit::FirstNote + CDrumKit::NoteCount; ++n) {
            CDrumKit::CNote note;
            note.note = n;
            note.name = "songVoice.0" + std::to_string(n);
            kit.notes.push_back(note);
        }
        for (CDrumKit& songKit : m_song.drumKits) {
            songKit = kit;
            songKit.songTones = &m_song.tones;
            songKit.presetTones = &m_preset.tones;
        }
        m_kit = m_song.drumKits[0];
        CToneFile::SetTemporaryFolder(m_temporary.Path());
    }

    ~ToneImportTest() override
    {
        for (int slot = 0; slot < ToneSlotCount; ++slot)
            CToneSampleCache::GetInstance().Set(slot, nullptr);
        CToneFile::SetTemporaryFolder({});
    }

    std::string MakeWave(const std::string& name, const std::vector<std::string>& format, const std::string& length)
    {
        const std::string path = m_files / name;
        // The null input runs at the file's rate, so that a length in samples is the file's.
        const auto rate = std::find(format.begin(), format.end(), "-r");
        std::vector<std::string> arguments{"-r", rate + 1 < format.end() ? *(rate + 1) : "44100", "-n"};
        arguments.insert(arguments.end(), format.begin(), format.end());
        arguments.insert(arguments.end(), {path, "synth", length, "sine", "440", "sine", "660", "sine", "100"});
        EXPECT_EQ(Sox(arguments), 0) << name;
        return path;
    }

    // A song tone in slot `slot` whose wave holds `frames` frames.
    void TakeSlot(int slot, int frames)
    {
        m_song.tones[static_cast<std::size_t>(slot)] = MakeToneRecord(slot, frames);
        while (CBufferedWaveSamples::GetInstance().Remove(WaveNameOfSlot(slot))) {
        }
        AddWave(WaveNameOfSlot(slot), frames);
    }

    static void UseSongTone(CDrumKit& kit, int note, int slot)
    {
        kit.FindNote(note)->toneGroup = 1;
        kit.FindNote(note)->tone = static_cast<std::uint8_t>(slot);
    }

    std::string SlotFile(int slot) const { return m_song.info.folder + CToneFile::SlotFileName(slot); }

    CToneImportResult Import(const std::string& path, int note, int selectedKit = 0)
    {
        return ImportToneFile(path, note, m_kit, m_song, selectedKit);
    }

    Platform::CTempFolder m_device{ZTE_BINARY_DIR, "tone-import-device"};
    Platform::CTempFolder m_files{ZTE_BINARY_DIR, "tone-import-files"};
    Platform::CTempFolder m_temporary{ZTE_BINARY_DIR, "tone-import-user"};
    CPreset m_preset;
    CSong m_song{&m_preset};
    CDrumKit m_kit;
};

// Everything of a kit that an import could change.
auto KitState(const CDrumKit& kit)
{
    std::vector<std::tuple<int, bool, int, int, std::string, double, int, double>> state;
    for (const CDrumKit::CNote& n : kit.notes)
        state.emplace_back(n.note, n.choke, n.toneGroup, n.tone, n.name, n.level, n.pan, n.gain);
    return state;
}

TEST_F(ToneImportTest, AStereoSecondBecomesTheMeanCutToBlocksInANewSlot)
{
    const std::string path = MakeWave("stereo-16.wav", {"-r", "44100", "-c", "2", "-b", "16"}, "1");
    CDrumKit::CNote& record = *m_kit.FindNote(36);
    record.level = 0.5;
    record.pan = 10;
    record.choke = true;
    ASSERT_TRUE(Import(path, 36));

    EXPECT_EQ(record.toneGroup, 1);
    EXPECT_EQ(record.tone, 0);
    EXPECT_EQ(record.name, "songVoice.036");
    EXPECT_EQ(record.level, 1.0);
    EXPECT_EQ(record.pan, 64);
    EXPECT_EQ(record.gain, 32767.0);
    EXPECT_FALSE(record.choke);
    EXPECT_EQ(m_song.tones[0], MakeToneRecord(0, 44096));

    // The tone file reads back as the record says, holding the mean of the
    // channels within one step of its 16-bit scale.
    CTone read;
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile::Read(SlotFile(0), read, samples));
    read.Id = ToneIdOfSlot(0);
    read.waveName = WaveNameOfSlot(0);
    EXPECT_EQ(read, MakeToneRecord(0, 44096));
    const auto channels = Decoded(path, 16, false, 2);
    ASSERT_EQ(channels[0].size(), 44100u);
    ASSERT_EQ(samples.size(), 44096u);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(samples[i], (channels[0][i] + channels[1][i]) / 2, 1.0 / 32767) << i;

    // The synthesizer's cache holds the new wave.
    const auto wave = CBufferedWaveSamples::GetInstance().Find(WaveNameOfSlot(0));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->GetFrameCount(), 44096);
    EXPECT_EQ(wave->GetData(), CToneSampleCache::GetInstance().Get(0)->data());
}

TEST_F(ToneImportTest, OnlyPcmOfEightOrSixteenBitsInOneOrTwoChannelsAt44100Loads)
{
    struct Case {
        const char* name;
        std::vector<std::string> format;
        const char* length;
        bool loads;
        int bits = 0;
        bool isUnsigned = false;
        int channels = 0;
    };
    const Case cases[] = {
        {"u8-mono.wav", {"-r", "44100", "-c", "1", "-b", "8", "-e", "unsigned"}, "0.2", true, 8, true, 1},
        {"u8-stereo.wav", {"-r", "44100", "-c", "2", "-b", "8", "-e", "unsigned"}, "0.2", true, 8, true, 2},
        {"s16-mono.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "0.2", true, 16, false, 1},
        {"s8-stereo.aiff", {"-r", "44100", "-c", "2", "-b", "8"}, "0.2", true, 8, false, 2},
        {"s16-mono.aiff", {"-r", "44100", "-c", "1", "-b", "16"}, "0.2", true, 16, false, 1},
        {"s16-stereo.aiff", {"-r", "44100", "-c", "2", "-b", "16"}, "0.2", true, 16, false, 2},
        {"s24.wav", {"-r", "44100", "-c", "1", "-b", "24"}, "0.2", false},
        {"s24.aiff", {"-r", "44100", "-c", "1", "-b", "24"}, "0.2", false},
        {"f32.wav", {"-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point"}, "0.2", false},
        {"s16-48k.wav", {"-r", "48000", "-c", "1", "-b", "16"}, "0.2", false},
        {"s16-22k.aiff", {"-r", "22050", "-c", "2", "-b", "16"}, "0.2", false},
        {"s16-3ch.aiff", {"-r", "44100", "-c", "3", "-b", "16"}, "0.2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeWave(c.name, c.format, c.length);
        const auto mono = LoadWaveAsMono(path);
        ASSERT_EQ(mono.has_value(), c.loads);
        if (!c.loads)
            continue;
        const auto channels = Decoded(path, c.bits, c.isUnsigned, c.channels);
        ASSERT_EQ(mono->size(), 8820u);
        for (std::size_t i = 0; i < mono->size(); ++i) {
            double mean = 0;
            for (const auto& channel : channels)
                mean += channel.at(i) / c.channels;
            ASSERT_NEAR((*mono)[i], mean, 1e-12) << i;
        }
    }
    EXPECT_FALSE(LoadWaveAsMono(m_files / "missing.wav"));
    EXPECT_FALSE(LoadWaveAsMono(m_files.Write("text.wav", "RIFF, but not a wave")));
}

TEST_F(ToneImportTest, FilesLargerThanTheLimitAreRefusedUnread)
{
    // A file of the limit loads; a byte more after its wave, which a smaller
    // file may carry, makes it too large.
    const std::vector<std::string> format{"-r", "44100", "-c", "1", "-b", "8", "-e", "unsigned"};
    const std::string probe = MakeWave("probe.wav", format, "1000s");
    const auto header = static_cast<std::int64_t>(fs::file_size(probe)) - 1000;
    const std::string path = MakeWave("limit.wav", format, std::to_string(4718592 - header) + "s");
    ASSERT_EQ(fs::file_size(path), 4718592u);
    EXPECT_TRUE(LoadWaveAsMono(path));
    for (const std::string& file : {probe, path})
        std::ofstream(file, std::ios::binary | std::ios::app) << 'x';
    EXPECT_TRUE(LoadWaveAsMono(probe));
    EXPECT_FALSE(LoadWaveAsMono(path));
}

TEST_F(ToneImportTest, TheKitBudgetCountsTheUncutToneWithTheOthers)
{
    struct Case {
        int held; // frames of the kit's other tones
        const char* length;
        bool fits;
        std::size_t kept;
    };
    const Case cases[] = {
        {560000, "1", false, 0},           // 44,100 + 560,000 > 589,824
        {545000, "44800s", true, 44800},   // 589,800: kept whole, a multiple of 16
        {545000, "44825s", false, 0},      // 589,825: over, though its cut would fit
        {0, "4410s", true, 4400},          // the shortest tone
        {0, "4409s", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " " << c.length);
        CDrumKit kit = m_kit;
        if (c.held > 0) {
            TakeSlot(10, c.held - 100000);
            TakeSlot(11, 100000);
            UseSongTone(kit, 40, 10);
            UseSongTone(kit, 41, 11);
        }
        // The note's own old tone does not count.
        TakeSlot(12, 300000);
        UseSongTone(kit, 36, 12);
        auto samples = LoadWaveAsMono(MakeWave("budget.wav", {"-r", "44100", "-c", "1", "-b", "16"}, c.length));
        ASSERT_TRUE(samples);
        EXPECT_EQ(CheckToneLength(*samples, kit, *kit.FindNote(36)), c.fits);
        if (c.fits) {
            EXPECT_EQ(samples->size(), c.kept);
        }
    }
    std::vector<double> none;
    EXPECT_FALSE(CheckToneLength(none, m_kit, *m_kit.FindNote(36)));
}

TEST_F(ToneImportTest, ASlotIsReusedOnlyWhenNothingElseCanSoundIt)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int selectedKit;
        int slot;
    };
    // Slot 5 is the note's song tone; slots 0 and 1 are taken, slot 2 is free
    // but named by a record of song kit 4, so 3 is the first new one.
    const Case cases[] = {
        {"the note alone", [] {}, 0, 5},
        {"the song kit it came from holds the note's old settings",
         [this] { UseSongTone(m_song.drumKits[0], 36, 5); }, 0, 5},
        {"another note of the kit", [this] { UseSongTone(m_kit, 38, 5); }, 0, 3},
        {"another note of the song kit it came from",
         [this] { UseSongTone(m_song.drumKits[0], 38, 5); }, 0, 3},
        {"the same note of another song kit, after a tone copy",
         [this] { UseSongTone(m_song.drumKits[3], 36, 5); }, 0, 3},
        {"a song kit's note while the kit came from the presets",
         [this] { UseSongTone(m_song.drumKits[0], 36, 5); }, -1, 3},
        {"a slot whose file could not be read",
         [this] { m_song.tones[5].unreadable = true; }, 0, 3},
        {"a preset tone", [this] { m_kit.FindNote(36)->toneGroup = 0; }, 0, 3},
        {"no tone", [this] { m_kit.FindNote(36)->tone = 255; }, 0, 3},
        {"a tone group the kit does not know", [this] { m_kit.FindNote(36)->toneGroup = 7; }, 0, 3},
        {"an unreadable slot is never a new one",
         [this] {
             m_song.tones[3].Id = ToneIdOfSlot(3);
             m_song.tones[3].unreadable = true;
             m_kit.FindNote(36)->toneGroup = 0;
         },
         0, 4},
    };
    for (const Case& c : cases) {
        m_song.tones = CTones(ToneSlotCount);
        for (CDrumKit& kit : m_song.drumKits)
            for (CDrumKit::CNote& note : kit.notes)
                note.toneGroup = note.tone = 255;
        m_kit = m_song.drumKits[0];
        TakeSlot(0, 5000);
        TakeSlot(1, 5000);
        TakeSlot(5, 5000);
        UseSongTone(m_song.drumKits[4], 50, 2);
        UseSongTone(m_kit, 36, 5);
        c.arrange();
        EXPECT_EQ(ChooseToneSlot(*m_kit.FindNote(36), m_song, m_kit, c.selectedKit), c.slot) << c.what;
    }
}

TEST_F(ToneImportTest, ReusingASlotOverwritesItsFileAndAnUnreadableFileKeepsItsBytes)
{
    const std::string path = MakeWave("tone.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "0.5");
    TakeSlot(5, 8000);
    m_device.Write("SONG0001.ZT0/SOUND005.ZT0", "old tone");
    UseSongTone(m_kit, 36, 5);
    UseSongTone(m_song.drumKits[0], 36, 5);
    ASSERT_TRUE(Import(path, 36));
    EXPECT_EQ(m_kit.FindNote(36)->tone, 5);
    EXPECT_NE(Platform::ReadWholeFile(SlotFile(5)), "old tone");
    EXPECT_EQ(CBufferedWaveSamples::GetInstance().Find(WaveNameOfSlot(5))->GetFrameCount(), 22048);

    // The device wrote something into slot 6 that could not be read.
    m_device.Write("SONG0001.ZT0/SOUND006.ZT0", "device bytes");
    m_song.tones[6].Id = ToneIdOfSlot(6);
    m_song.tones[6].unreadable = true;
    UseSongTone(m_kit, 38, 6);
    ASSERT_TRUE(Import(path, 38));
    EXPECT_EQ(m_kit.FindNote(38)->tone, 0);
    EXPECT_EQ(Platform::ReadWholeFile(SlotFile(6)), "device bytes");
    EXPECT_TRUE(m_song.tones[6].unreadable);
}

TEST_F(ToneImportTest, TheHiHatsChokeEachOther)
{
    const std::string path = MakeWave("tone.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "0.2");
    m_kit.FindNote(38)->choke = true;
    for (const int note : {42, 46, 38}) {
        ASSERT_TRUE(Import(path, note));
        EXPECT_EQ(m_kit.FindNote(note)->choke, note != 38) << note;
    }
}

TEST_F(ToneImportTest, AFailedImportChangesNeitherKitNorSongNorTheDevice)
{
    const std::string good = MakeWave("tone.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "0.2");
    TakeSlot(5, 8000);
    m_device.Write("SONG0001.ZT0/SOUND005.ZT0", "old tone");
    UseSongTone(m_kit, 36, 5);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string path;
        int note = 36;
    };
    const Case cases[] = {
        {"a note the kit lacks", [] {}, good, 90},
        {"a file that is no wave", [] {}, m_files.Write("no.wav", "RIFF....WAVEfmt ")},
        {"a tone shorter than 100 ms", [] {},
         MakeWave("short.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "4409s")},
        {"no free slot",
         [this] {
             for (int slot = 0; slot < ToneSlotCount; ++slot)
                 m_song.tones[static_cast<std::size_t>(slot)].Id = ToneIdOfSlot(slot);
             UseSongTone(m_kit, 38, 5);
         },
         good},
        {"a song not read from the device", [this] { m_song.info.folder.clear(); }, good},
        {"a song folder gone", [this] { m_song.info.SetFolder(m_device / "SONG0002.ZT0"); },
         good},
        {"a kit not playing the song's tones", [this] { m_kit.songTones = nullptr; }, good},
        {"a tone file that cannot be written",
         [this] { CToneFile::SetTemporaryFolder(m_device / "nowhere"); }, good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDrumKit kit = m_kit;
        const CSong::CInfo info = m_song.info;
        const CTones tones = m_song.tones;
        c.arrange();
        const auto kitBefore = KitState(m_kit);
        const CTones tonesBefore = m_song.tones;
        EXPECT_FALSE(Import(c.path, c.note));
        EXPECT_EQ(KitState(m_kit), kitBefore);
        EXPECT_EQ(m_song.tones, tonesBefore);
        EXPECT_EQ(Platform::ReadWholeFile(m_device / "SONG0001.ZT0/SOUND005.ZT0"), "old tone");
        EXPECT_EQ(CBufferedWaveSamples::GetInstance().Find(WaveNameOfSlot(5))->GetFrameCount(), 8000);
        m_kit = kit;
        m_kit.songTones = &m_song.tones;
        m_song.info = info;
        m_song.tones = tones;
        CToneFile::SetTemporaryFolder(m_temporary.Path());
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_temporary.Path()), fs::directory_iterator()), 0);
}

TEST_F(ToneImportTest, TwoHundredTonesInUseRefuseAPresetToneNote)
{
    for (int slot = 0; slot < ToneSlotCount; ++slot)
        m_song.tones[static_cast<std::size_t>(slot)].Id = ToneIdOfSlot(slot);
    m_kit.FindNote(36)->toneGroup = 0;
    m_kit.FindNote(36)->tone = 3;
    EXPECT_EQ(ChooseToneSlot(*m_kit.FindNote(36), m_song, m_kit, 0), -1);
    EXPECT_FALSE(Import(MakeWave("tone.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "0.2"), 36));
    EXPECT_EQ(m_kit.FindNote(36)->toneGroup, 0);
}

// ---- Sound files of every type and rate ------------------------------------------------------------------

// Writes `frames` frames of `channels` channels through libsndfile, each
// sample given by `value`(frame, channel).
std::string WriteWithSndfile(const std::string& path, int format, int rate, int channels, sf_count_t frames,
                             const std::function<double(sf_count_t, int)>& value)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    if (!file)
        return path;
    // Values past full scale stay as they are in a float file.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    std::vector<double> block(static_cast<std::size_t>(channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            block[static_cast<std::size_t>(c)] = value(i, c);
        sf_writef_double(file, block.data(), 1);
    }
    sf_close(file);
    return path;
}

double Sine(double frequency, double rate, sf_count_t frame, double amplitude = 0.5)
{
    return amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(frame) / rate);
}

TEST_F(ToneImportTest, EveryCommonSoundFileImportsAtTheDeviceRateOrIsRefusedWithItsReason)
{
    using R = CToneImportResult;
    struct Case {
        std::string name;
        std::vector<std::string> format; // sox's output options; empty: written by `write`
        const char* length;              // sox's length
        std::int64_t expected;           // frames at 44,100 Hz before the cut to blocks
        R::EReason reason = R::kImported;
        std::function<std::string(const std::string&)> write = nullptr;
        std::int64_t slack = 1; // frames a conversion or a codec may differ by
    };
    const auto sndfile = [](int format, int rate, int channels, sf_count_t frames, double amplitude = 0.5) {
        return [=](const std::string& path) {
            return WriteWithSndfile(path, format, rate, channels, frames, [&](sf_count_t i, int c) {
                return Sine(440.0 * (c + 1), rate, i, amplitude);
            });
        };
    };
    const Case cases[] = {
        {"s24-48k-1.wav", {"-r", "48000", "-c", "1", "-b", "24"}, "0.5", 22050},
        {"s32-44k-2.wav", {"-r", "44100", "-c", "2", "-b", "32"}, "0.2", 8820},
        {"f32-96k-2.wav", {"-r", "96000", "-c", "2", "-b", "32", "-e", "floating-point"}, "0.25", 11025},
        {"f64-22k-1.wav", {"-r", "22050", "-c", "1", "-b", "64", "-e", "floating-point"}, "0.4", 17640},
        {"u8-8k-1.wav", {"-r", "8000", "-c", "1", "-b", "8", "-e", "unsigned"}, "1", 44100},
        {"s16-384k-1.wav", {"-r", "384000", "-c", "1", "-b", "16"}, "0.2", 8820},
        {"s16-48k-6.wav", {"-r", "48000", "-c", "6", "-b", "16"}, "0.2", 8820}, // WAVE_FORMAT_EXTENSIBLE
        {"s16-44k-6.wav", {"-r", "44100", "-c", "6", "-b", "16"}, "0.2", 8820},
        {"s24-96k-2.aiff", {"-r", "96000", "-c", "2", "-b", "24"}, "0.2", 8820},
        {"f32-32k-1.aifc", {"-t", "aifc", "-r", "32000", "-c", "1", "-b", "32", "-e", "floating-point"}, "0.2", 8820},
        {"s16-48k-2.flac", {"-r", "48000", "-c", "2", "-b", "16"}, "0.3", 13230},
        {"s24-192k-1.flac", {"-r", "192000", "-c", "1", "-b", "24"}, "0.2", 8820},
        {"vorbis-44k-2.ogg", {"-r", "44100", "-c", "2"}, "0.5", 22050},
        {"vorbis-16k-1.ogg", {"-r", "16000", "-c", "1"}, "0.5", 22050},
        {"opus-48k-2.opus", {}, "", 22050, R::kImported, sndfile(SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 24000)},
        {"mp3-44k-1.mp3", {}, "", 22050, R::kImported,
         sndfile(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1, 22050), 2304},
        // Past full scale: clipped at it, as the device's 16 bits hold it.
        {"f32-over-48k-1.wav", {}, "", 22050, R::kImported, sndfile(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, 24000, 3.0)},
        {"s16-48k-short.wav", {"-r", "48000", "-c", "1", "-b", "16"}, "4799s", 4409, R::kTooShort},
        {"s16-48k-shortest.wav", {"-r", "48000", "-c", "1", "-b", "16"}, "4800s", 4410},
        {"s16-7999-1.wav", {"-r", "7999", "-c", "1", "-b", "16"}, "1", 0, R::kUnsupportedRate},
        {"s16-400k-1.wav", {"-r", "400000", "-c", "1", "-b", "16"}, "0.1", 0, R::kUnsupportedRate},
        {"text.flac", {}, "", 0, R::kUnreadable, [this](const std::string&) {
             return m_files.Write("text.flac", "fLaC but nothing of it");
         }},
        {"empty.wav", {}, "", 0, R::kUnreadable, [this](const std::string&) { return m_files.Write("empty.wav", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.write ? c.write(m_files / c.name) : MakeWave(c.name, c.format, c.length);
        const CToneSource source = LoadToneSource(path);
        const CToneImportResult fits = CheckToneFits(source, m_kit, 36);
        ASSERT_EQ(fits.reason, c.reason);
        if (c.reason == R::kUnsupportedRate) {
            EXPECT_EQ(fits.rate, std::stoi(c.format[1]));
            continue;
        }
        if (c.reason != R::kImported && c.reason != R::kTooShort)
            continue;
        EXPECT_NEAR(static_cast<double>(source.frames), static_cast<double>(c.expected), static_cast<double>(c.slack));
        EXPECT_EQ(static_cast<std::int64_t>(source.samples.size()), source.frames);
        if (c.reason == R::kTooShort) {
            EXPECT_EQ(fits.frames, source.frames);
            continue;
        }
        EXPECT_LE(*std::max_element(source.samples.begin(), source.samples.end()), 1.0);
        EXPECT_GE(*std::min_element(source.samples.begin(), source.samples.end()), -1.0);
        ASSERT_TRUE(ImportToneFile(path, 36, m_kit, m_song, 0));
        CTone read;
        std::vector<double> samples;
        ASSERT_TRUE(CToneFile::Read(SlotFile(m_kit.FindNote(36)->tone), read, samples));
        EXPECT_EQ(static_cast<std::int64_t>(samples.size()), source.frames / 16 * 16);
    }
    // The clipped file reaches full scale and stays there.
    const CToneSource over = LoadToneSource(m_files / "f32-over-48k-1.wav");
    EXPECT_EQ(*std::max_element(over.samples.begin(), over.samples.end()), 1.0);
    EXPECT_EQ(*std::min_element(over.samples.begin(), over.samples.end()), -1.0);
}

// A header claiming hours costs what its bytes hold, and the file is cut short.
TEST_F(ToneImportTest, AHeaderClaimingHoursIsBoundedByItsBytesAndSaidToBeCutShort)
{
    // A WAV file whose data chunk claims about six hours of 48 kHz but holds one second.
    const std::string wav = MakeWave("hours.wav", {"-r", "48000", "-c", "1", "-b", "16"}, "1");
    std::string bytes = Platform::ReadWholeFile(wav);
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::uint32_t claimed = 0x7FFFFFF0;
    std::memcpy(bytes.data() + data + 4, &claimed, 4);
    const std::string claiming = m_files.Write("claims-hours.wav", bytes);
    CToneSource source = LoadToneSource(claiming);
    ASSERT_EQ(source.reason, CToneImportResult::kImported);
    EXPECT_NEAR(static_cast<double>(source.frames), 44100, 1);

    // The header promises hours: the file is cut short, and says so.
    EXPECT_GT(source.promised, 6 * 3600 * 44100LL);
    EXPECT_EQ(CheckToneFits(source, m_kit, 36).reason, CToneImportResult::kCutShort);
}

std::string Overwritten(std::string bytes, std::size_t at, std::size_t count, char fill)
{
    for (std::size_t i = at; i < at + count && i < bytes.size(); ++i)
        bytes[i] = fill;
    return bytes;
}

// A decoder's error anywhere in the file, or a FLAC file ending before the
// frames it states, refuses the tone as damaged, with what was decoded; a WAV
// or AIFF file whose data run past its end is cut short: the part present is
// offered, with the frames its header promised. Where the header leaves the
// size open, the data are what the file holds.
TEST_F(ToneImportTest, ADamagedFileIsRefusedAndOneCutShortSaysHowMuchItHolds)
{
    using R = CToneImportResult;
    const auto bytesOf = [this](const std::string& name, const std::vector<std::string>& format) {
        return Platform::ReadWholeFile(MakeWave(name, format, "1"));
    };
    const std::string flac = bytesOf("whole.flac", {"-r", "44100", "-c", "1", "-b", "16"});
    const std::string mono = bytesOf("mono.wav", {"-r", "44100", "-c", "1", "-b", "16"});
    const std::string stereo = bytesOf("stereo.wav", {"-r", "44100", "-c", "2", "-b", "16"});
    const std::string deep = bytesOf("deep.wav", {"-r", "48000", "-c", "1", "-b", "24"});
    const std::string aiff = bytesOf("mono.aiff", {"-r", "44100", "-c", "1", "-b", "16"});
    const std::string aiff48 = bytesOf("deep.aiff", {"-r", "48000", "-c", "2", "-b", "24"});
    const std::string aifc = bytesOf("float.aifc", {"-t", "aifc", "-r", "32000", "-c", "1", "-b", "32", "-e", "floating-point"});
    const auto third = [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 3); };
    const auto dataSize = [](std::string bytes, std::uint32_t size) {
        std::memcpy(bytes.data() + bytes.find("data") + 4, &size, 4);
        return bytes;
    };
    // The frames at 44,100 Hz the data present after the header hold.
    const auto present = [](const std::string& cut, const std::string& whole, double frameBytes, double rate) {
        const double header = static_cast<double>(whole.size()) - frameBytes * rate; // one second of data
        return std::llround(std::floor((static_cast<double>(cut.size()) - header) / frameBytes) * 44100.0 / rate);
    };
    struct Case {
        const char* name;
        std::string bytes;
        R::EReason reason;
        std::int64_t frames = 0;   // -1: fewer than promised, as far as the decoder got
        std::int64_t promised = 0;
    };
    const Case cases[] = {
        {"flac-500-bytes-near-its-start.flac", Overwritten(flac, 200, 500, '\0'), R::kDamaged, -1, 44100},
        {"flac-500-bytes-at-a-third.flac", Overwritten(flac, flac.size() / 3, 500, '\xff'), R::kDamaged, -1, 44100},
        {"flac-500-bytes-near-its-end.flac", Overwritten(flac, flac.size() - 600, 500, 'R'), R::kDamaged, -1, 44100},
        {"flac-cut-to-half.flac", flac.substr(0, flac.size() / 2), R::kDamaged, -1, 44100},
        {"wav-cut-to-a-third.wav", third(mono), R::kCutShort, present(third(mono), mono, 2, 44100), 44100},
        {"stereo-wav-cut-to-a-third.wav", third(stereo), R::kCutShort, present(third(stereo), stereo, 4, 44100), 44100},
        {"24-bit-48k-wav-cut-to-a-third.wav", third(deep), R::kCutShort, present(third(deep), deep, 3, 48000), 44100},
        {"aiff-cut-to-a-third.aiff", third(aiff), R::kCutShort, present(third(aiff), aiff, 2, 44100), 44100},
        {"24-bit-48k-aiff-cut-to-a-third.aiff", third(aiff48), R::kCutShort, present(third(aiff48), aiff48, 6, 48000), 44100},
        {"float-aifc-cut-to-a-third.aifc", third(aifc), R::kCutShort, present(third(aifc), aifc, 4, 32000), 44100},
        {"whole.wav", mono, R::kImported, 44100},
        {"size-left-open.wav", dataSize(mono, 0xFFFFFFFF), R::kImported, 44100},
        {"24-bit-48k-size-left-open.wav", dataSize(deep, 0xFFFFFFFF), R::kImported, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CToneSource source = LoadToneSource(m_files.Write(c.name, c.bytes));
        const CToneImportResult fits = CheckToneFits(source, m_kit, 36);
        ASSERT_EQ(fits.reason, c.reason);
        EXPECT_EQ(fits.promised, c.promised);
        if (c.frames < 0) {
            EXPECT_LT(fits.frames, c.promised);
            EXPECT_TRUE(source.samples.empty());
            continue;
        }
        EXPECT_NEAR(static_cast<double>(source.frames), static_cast<double>(c.frames), 1.0);
        EXPECT_EQ(static_cast<std::int64_t>(source.samples.size()), source.frames);
        if (c.reason != R::kCutShort)
            continue;
        EXPECT_EQ(fits.frames, source.frames);
        // Once the part present is taken, it is imported as it is.
        source.promised = 0;
        ASSERT_TRUE(ImportToneSource(source, 36, m_kit, m_song, 0));
        EXPECT_EQ(CToneSampleCache::GetInstance().Get(m_kit.FindNote(36)->tone)->size(),
                  static_cast<std::size_t>(source.frames) / 16 * 16);
        EXPECT_FALSE(ImportToneFile(m_files / c.name, 38, m_kit, m_song, 0)) << "the file alone is not taken";
    }
}

// Only a regular file is read: a pipe without a writer, a device or a folder
// is refused at once, with its reason, and nothing waits on it.
TEST_F(ToneImportTest, AnythingButARegularFileIsRefusedBeforeItIsRead)
{
    const std::string pipe = m_files / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = m_files / "folder.wav";
    fs::create_directories(folder);
    const std::string link = m_files / "link.wav";
    fs::create_symlink(pipe, link);
    for (const std::string& path : {pipe, link, folder, std::string("/dev/zero"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        std::future<CToneSource> loading = std::async(std::launch::async, [path] { return LoadToneSource(path); });
        if (loading.wait_for(Platform::kTestCeiling) != std::future_status::ready) {
            // Let the reader go: a writer that comes and goes at once.
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            ADD_FAILURE() << "the load waits on the file";
        }
        const CToneSource source = loading.get();
        EXPECT_EQ(source.reason, CToneImportResult::kNotAFile);
        EXPECT_TRUE(source.samples.empty());
        EXPECT_EQ(CheckToneFits(source, m_kit, 36).reason, CToneImportResult::kNotAFile);
    }
    // A link to a sound file is that file.
    const std::string wave = MakeWave("tone.wav", {"-r", "44100", "-c", "1", "-b", "16"}, "0.2");
    fs::create_symlink(wave, m_files / "tone-link.wav");
    EXPECT_EQ(LoadToneSource(m_files / "tone-link.wav").reason, CToneImportResult::kImported);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator reports every block malloc and new hand out, also
// libsndfile's and libsoxr's: the test keeps the largest and the most held at once.
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_largest{0};

void CountAllocation(const volatile void* block, std::size_t size)
{
    if (!g_counting || !block)
        return;
    const std::size_t held = g_held += size;
    std::size_t peak = g_peak;
    while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
    }
    std::size_t largest = g_largest;
    while (size > largest && !g_largest.compare_exchange_weak(largest, size)) {
    }
}

void CountFree(const volatile void* block)
{
    if (!g_counting || !block || !__sanitizer_get_ownership(block))
        return;
    const std::size_t size = __sanitizer_get_allocated_size(block);
    std::size_t held = g_held;
    while (!g_held.compare_exchange_weak(held, held - std::min(held, size))) {
    }
}

struct CHeld {
    std::size_t peak;
    std::size_t largest;
};

CHeld Counted(const std::function<void()>& work)
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountFree) != 0;
    EXPECT_TRUE(installed);
    g_held = g_peak = g_largest = 0;
    g_counting = true;
    work();
    g_counting = false;
    return {g_peak, g_largest};
}

// What any decode holds at once: the longest tone (589,825 doubles, 4.5 MiB)
// and no more than 3 MiB for reading and converting.
constexpr std::size_t kDecodeBound = 589825 * sizeof(double) + 3 * 1024 * 1024;

TEST_F(ToneImportTest, ADecodeNeverHoldsMoreThanTheLongestToneWhateverTheFileSays)
{
    // 30 s of 96 kHz stereo (17 MB), a minute of 8-channel FLAC, and a header claiming hours.
    const std::string wav = MakeWave("long-96k.wav", {"-r", "96000", "-c", "2", "-b", "24"}, "30");
    const std::string flac = MakeWave("long-8ch.flac", {"-r", "48000", "-c", "8", "-b", "16"}, "60");
    std::string bytes = Platform::ReadWholeFile(MakeWave("short-48k.wav", {"-r", "48000", "-c", "1", "-b", "16"}, "1"));
    const std::uint32_t claimed = 0x7FFFFFF0;
    std::memcpy(bytes.data() + bytes.find("data") + 4, &claimed, 4);
    const std::string hours = m_files.Write("hours.wav", bytes);
    for (const std::string& path : {wav, flac, hours}) {
        SCOPED_TRACE(path);
        CDecodedTone tone;
        const CHeld held = Counted([&] { tone = DecodeToneFile(path, CDrumKit::MaxToneFrames); });
        ASSERT_EQ(tone.result, CDecodedTone::kDecoded);
        EXPECT_LE(held.peak, kDecodeBound);
        EXPECT_LE(held.largest, 589825 * sizeof(double));
        EXPECT_LE(static_cast<std::int64_t>(tone.samples.size()), CDrumKit::MaxToneFrames);
    }
    // The long files are longer than any kit: decoding stopped there, their length is the header's.
    const CDecodedTone longest = DecodeToneFile(wav, CDrumKit::MaxToneFrames);
    EXPECT_EQ(static_cast<std::int64_t>(longest.samples.size()), CDrumKit::MaxToneFrames);
    EXPECT_NEAR(static_cast<double>(longest.frames), 30 * 44100, 1);
}
#endif

// An MP3 sound whose first frames are known: silence, then a decaying noise
// from `onset` on (a lag shows as one peak of the correlation).
double KnownOnset(sf_count_t frame, int channel, sf_count_t onset, int rate)
{
    if (frame < onset)
        return 0.0;
    std::uint32_t state = static_cast<std::uint32_t>(frame * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u);
    state ^= state >> 15;
    state *= 2246822519u;
    state ^= state >> 13;
    const double noise = static_cast<double>(state & 0xFFFF) / 32768.0 - 1.0;
    return 0.5 * noise * std::exp(-3.0 * static_cast<double>(frame - onset) / rate);
}

// The lag (in frames) at which `tone` best matches `reference`, within ±`reach`.
int LagAgainst(const std::vector<double>& tone, const std::vector<double>& reference, std::size_t from, int reach)
{
    int best = 0;
    double bestSum = -1.0;
    for (int lag = -reach; lag <= reach; ++lag) {
        double sum = 0.0;
        for (std::size_t i = from; i < from + 8192 && i < reference.size(); ++i) {
            const auto at = static_cast<std::ptrdiff_t>(i) + lag;
            if (at >= 0 && at < static_cast<std::ptrdiff_t>(tone.size()))
                sum += reference[i] * tone[static_cast<std::size_t>(at)];
        }
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// Leaves the encoder's name out of the LAME extension of the Info frame
// opening an MP3 file, and gives the extension its CRC again: the delay and
// padding are still stated, but a decoder that reads only named extensions
// passes them over.
std::string WithoutEncoderName(std::string bytes)
{
    const std::size_t name = bytes.find("LAME");
    EXPECT_NE(name, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << "the file opens with its Info frame";
    if (name == std::string::npos || name > 200)
        return bytes;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(name), 9, '\0');
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < name + 34; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    bytes[name + 34] = static_cast<char>(crc >> 8);
    bytes[name + 35] = static_cast<char>(crc & 0xFF);
    return bytes;
}

// An MP3 tone starts where its sound starts and is as long as it: the
// encoder's delay and padding, as the file's Info frame states them, are cut,
// also where the extension does not name its encoder. The reference is the
// same sound in a WAV file, through the same conversion.
TEST_F(ToneImportTest, AnMp3ToneStartsOnTheFrameItsSoundStartsOn)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
        bool named;
    };
    const Case cases[] = {
        {"named-44k-mono", 44100, 1, true},
        {"unnamed-44k-mono", 44100, 1, false},
        {"unnamed-48k-stereo", 48000, 2, false},
        {"unnamed-22k-mono", 22050, 1, false}, // MPEG-2: frames of 576
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sf_count_t onset = c.rate / 20;
        const auto sound = [&](sf_count_t frame, int channel) { return KnownOnset(frame, channel, onset, c.rate); };
        const std::string wav = WriteWithSndfile(m_files / (std::string(c.name) + ".wav"), SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
                                                 c.rate, c.channels, c.rate / 2, sound);
        std::string mp3 = Platform::ReadWholeFile(WriteWithSndfile(m_files / (std::string(c.name) + ".mp3"),
                                                                   SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, c.rate,
                                                                   c.channels, c.rate / 2, sound));
        if (!c.named)
            mp3 = WithoutEncoderName(mp3);
        const CToneSource reference = LoadToneSource(wav);
        const CToneSource tone = LoadToneSource(m_files.Write(std::string(c.name) + "-as-given.mp3", mp3));
        ASSERT_EQ(reference.reason, CToneImportResult::kImported);
        ASSERT_EQ(tone.reason, CToneImportResult::kImported);
        EXPECT_EQ(LagAgainst(tone.samples, reference.samples, 44100 / 20 - 100, 1200), 0);
        EXPECT_NEAR(static_cast<double>(tone.frames), static_cast<double>(reference.frames), 1.0);
    }
}

// The conversion's quality, measured on the tone file the device gets.
double ResidualAfterFittingSine(const std::vector<double>& samples, double frequency, std::size_t skip)
{
    // Least squares over sine, cosine and offset; the three by three system
    // solved by Cramer's rule.
    double m[3][3] = {};
    double v[3] = {};
    const std::size_t end = samples.size() - skip;
    for (std::size_t i = skip; i < end; ++i) {
        const double phase = 2 * M_PI * frequency * static_cast<double>(i) / 44100.0;
        const double basis[3] = {std::sin(phase), std::cos(phase), 1.0};
        for (int r = 0; r < 3; ++r) {
            v[r] += basis[r] * samples[i];
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    double coefficients[3] = {};
    // Nothing to fit: the residual is all that is there.
    for (int k = 0; k < 3 && frequency > 0; ++k) {
        double replaced[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                replaced[r][c] = c == k ? v[r] : m[r][c];
        coefficients[k] = det(replaced) / det(m);
    }
    double energy = 0;
    for (std::size_t i = skip; i < end; ++i) {
        const double phase = 2 * M_PI * frequency * static_cast<double>(i) / 44100.0;
        const double fitted = coefficients[0] * std::sin(phase) + coefficients[1] * std::cos(phase) + coefficients[2];
        energy += (samples[i] - fitted) * (samples[i] - fitted);
    }
    return 20 * std::log10(std::sqrt(energy / static_cast<double>(end - skip)));
}

// Two channels become their mean, and a converted rate keeps a sine within
// what libsoxr's very-high-quality recipe gives, measured on the decoded
// values before the tone file rounds them to 16 bits.
TEST_F(ToneImportTest, TheDecoderMixesTheChannelsToTheirMeanAndConvertsWithoutAudibleError)
{
    const std::string stereo = WriteWithSndfile(m_files / "dc-48k.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 48000, 2, 48000,
                                                [](sf_count_t, int channel) { return channel == 0 ? 0.6 : 0.2; });
    const CDecodedTone mixed = DecodeToneFile(stereo, CDrumKit::MaxToneFrames);
    ASSERT_EQ(mixed.result, CDecodedTone::kDecoded);
    ASSERT_EQ(mixed.samples.size(), 44100u);
    // Past the conversion's start and end, where the step from silence rings.
    for (std::size_t i = 2000; i < mixed.samples.size() - 2000; ++i)
        ASSERT_NEAR(mixed.samples[i], 0.4, 1e-6) << i;

    const std::string sine = WriteWithSndfile(m_files / "sine-1k-48k.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 48000, 1, 48000,
                                              [](sf_count_t i, int) { return Sine(1000, 48000, i, std::pow(10.0, -1.0 / 20)); });
    const CDecodedTone converted = DecodeToneFile(sine, CDrumKit::MaxToneFrames);
    ASSERT_EQ(converted.result, CDecodedTone::kDecoded);
    // libsoxr's high quality leaves about -138 dB, its low quality -118 dB.
    EXPECT_LT(ResidualAfterFittingSine(converted.samples, 1000, 441), -150.0);
}

TEST_F(ToneImportTest, AConvertedToneKeepsItsSineCleanAndLosesWhatLiesAboveTheDevicesBand)
{
    struct Case {
        const char* name;
        int rate;
        int format;
        double frequency;
        double amplitude;
        double fittedFrequency; // 0: nothing is to be left
    };
    const double minus1dB = std::pow(10.0, -1.0 / 20);
    const Case cases[] = {
        {"sine-1k-48k-24.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1000, minus1dB, 1000},
        {"sine-30k-96k-24.wav", 96000, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 30000, minus1dB, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteWithSndfile(m_files / c.name, c.format, c.rate, 1, c.rate,
                                                  [&](sf_count_t i, int) { return Sine(c.frequency, c.rate, i, c.amplitude); });
        const CToneImportResult imported = ImportToneFile(path, 36, m_kit, m_song, 0);
        ASSERT_TRUE(imported) << imported.reason;
        CTone read;
        std::vector<double> samples;
        ASSERT_TRUE(CToneFile::Read(SlotFile(m_kit.FindNote(36)->tone), read, samples));
        ASSERT_EQ(samples.size(), 44096u);
        // The first and last 10 ms hold the conversion's start and end.
        const double residual = ResidualAfterFittingSine(samples, c.fittedFrequency, 441);
        EXPECT_LT(residual, -90.0);
    }
}

// A file the wave reader took before goes through it still: its tone file holds
// the bytes that reader's samples give, not libsndfile's.
TEST_F(ToneImportTest, FilesTheWaveReaderTakesGiveTheSameToneBytesAsBefore)
{
    const std::pair<const char*, std::vector<std::string>> files[] = {
        {"u8-mono.wav", {"-r", "44100", "-c", "1", "-b", "8", "-e", "unsigned"}},
        {"u8-stereo.wav", {"-r", "44100", "-c", "2", "-b", "8", "-e", "unsigned"}},
        {"s16-stereo.wav", {"-r", "44100", "-c", "2", "-b", "16"}},
        {"s8-stereo.aiff", {"-r", "44100", "-c", "2", "-b", "8"}},
        {"s16-mono.aiff", {"-r", "44100", "-c", "1", "-b", "16"}},
    };
    for (const auto& [name, format] : files) {
        SCOPED_TRACE(name);
        const std::string path = MakeWave(name, format, "0.3");
        std::vector<double> before = *LoadWaveAsMono(path);
        before.resize(before.size() / 16 * 16);
        ASSERT_TRUE(Import(path, 36));
        const int slot = m_kit.FindNote(36)->tone;
        const std::string written = m_files / (std::string(name) + ".tone");
        ASSERT_TRUE(CToneFile::Write(written, MakeToneRecord(slot, static_cast<int>(before.size())), before));
        EXPECT_EQ(Platform::ReadWholeFile(SlotFile(slot)), Platform::ReadWholeFile(written));
    }
}

TEST_F(ToneImportTest, ThePartThatFitsIsCutToBlocksAndFadesToSilence)
{
    CToneSource source;
    source.reason = CToneImportResult::kImported;
    source.samples.assign(50000, 0.5);
    source.frames = 800000;
    TakePartThatFits(source, 10007);
    ASSERT_EQ(source.samples.size(), 10000u);
    EXPECT_EQ(source.frames, 10000);
    EXPECT_EQ(source.samples[10000 - kCutFadeFrames - 1], 0.5);
    EXPECT_EQ(source.samples.back(), 0.0);
    EXPECT_TRUE(std::is_sorted(source.samples.rbegin(), source.samples.rend()));
}

} // namespace
