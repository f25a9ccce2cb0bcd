#include "tools/devicegen/DeviceGenerator.h"

#include "Editor/domain/InfoFiles.h"
#include "Editor/domain/Preset.h"
#include "Editor/domain/Song.h"
#include "Editor/domain/SongFiles.h"
#include "Editor/domain/SongFolder.h"
#include "Editor/domain/ToneFile.h"
#include "foundation/gt/FileSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace DeviceGen {

namespace {

// The pattern editor's rows and the drum notes they play.
constexpr std::array<int, 12> RowNotes{36, 38, 42, 46, 49, 51, 50, 48, 45, 41, 31, 56};

enum class EKind { Test1, Test2, Test3, Ticks, ClonePreset, Foreign, Tones200 };

struct CSongPlan {
    CSongSpec spec;
    EKind kind;
    char pad = '\0';
    const char* patternType = "PATTERN  Ver1.00";
    const char* arrangeType = "ARRANGE  Ver2.00";
    const char* kitType = "DRUMKIT  Ver1.00";
    const char* model = "ZT-315MX        ";
    const char* kitModel = "ZT-315          ";
};

std::vector<CSongPlan> Plans()
{
    std::vector<CSongPlan> plans = {
        {{"SONG0001.ZT0", "<test-1>"}, EKind::Test1},
        {{"SONG0002.ZT0", "<test-2>"}, EKind::Test2},
        {{"SONG0003.ZT0", "<test-3>"}, EKind::Test3},
        {{"SONG0004.ZT0", "<tick..>"}, EKind::Ticks},
        {{"SONG0005.ZT0", "<cloneP>", true}, EKind::ClonePreset},
        {{"SONGFRGN.ZT0", "Foreign "}, EKind::Foreign, '\x5A', "PATTERN  Ver1.07", "ARRANGE  Ver2.10",
         "DRUMKIT  Ver1.42", "ZT-999 PROTO    ", "ZT-999          "},
        {{"SONG0200.ZT0", "Tones200"}, EKind::Tones200},
    };
    return plans;
}

std::string Numbered(const char* prefix, int n)
{
    return FormatNumbered(prefix, n);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(stream.flush());
}

// A whole song file: pads filled, the header texts set, then the program's
// own writer fills every field over them.
std::string SongFileBytes(std::uint64_t size, char pad, std::string_view type, std::string_view model,
                          const std::function<bool(std::ostream&)>& write)
{
    std::string bytes(static_cast<std::size_t>(size), pad);
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    if (!WriteText(stream, AZtFile::Magic) || !WriteFixedText(stream, 16, type) ||
        !WriteFixedText(stream, 16, model) || !stream.seekp(0) || !write(stream))
        return {};
    return stream.str();
}

class CInfoFile : public AZtFile {
public:
    explicit CInfoFile(std::string_view type) : m_type(type) {}
    std::string_view GetTypeText() const override { return m_type; }
    std::string_view GetModelText() const override { return "ZT-315          "; }

private:
    std::string_view m_type;
};

std::string InfoBytes(std::string_view type, std::string_view body, std::size_t size)
{
    std::ostringstream stream(std::ios::binary);
    WriteZtHeader(CInfoFile(type), stream);
    stream << body;
    std::string bytes = stream.str();
    bytes.resize(std::max(size, bytes.size()), '\0');
    return bytes;
}

void NameEntities(CSong& song)
{
    for (std::size_t i = 0; i < song.patterns.size(); ++i)
        song.patterns[i].SetName(Numbered("Patt.", static_cast<int>(i) + 1));
    for (std::size_t i = 0; i < song.arranges.size(); ++i)
        song.arranges[i].name = "Arrange" + std::to_string(i + 1);
    for (std::size_t i = 0; i < song.drumKits.size(); ++i) {
        CDrumKit& kit = song.drumKits[i];
        kit.name = "SongKit" + std::to_string(i + 1);
        if (kit.notes.size() != static_cast<std::size_t>(CDrumKit::NoteCount))
            kit.notes.assign(CDrumKit::NoteCount, CDrumKit::CNote());
    }
}

CArrange::CMap Step(int start, int measures, int pattern, int tempo = 1200, int bank = 1)
{
    CArrange::CMap step;
    step.start = static_cast<std::uint16_t>(start);
    step.measureCount = measures;
    step.pattern = static_cast<std::uint16_t>(pattern);
    step.tempo = static_cast<std::uint16_t>(tempo);
    step.bank = static_cast<std::uint8_t>(bank);
    return step;
}

void FillTest1(CSong& song)
{
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        CPattern& p = song.patterns[i];
        p.length = 1;
        p.timeSignature = 16;
        const auto note = static_cast<std::uint8_t>(RowNotes[i % 10]);
        p.notes = {{0, 12, note, 95}, {static_cast<std::uint32_t>(i / 10 * 10 + 2), 12, note, 0}};
    }
    for (CArrange& a : song.arranges)
        a.steps = {Step(0, 998, 0), Step(998, 1, 1)};
}

void FillTest2(CSong& song)
{
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        CPattern& p = song.patterns[i];
        p.length = 8;
        p.timeSignature = 16;
        std::uint32_t tick = 0;
        const auto note = static_cast<std::uint8_t>(RowNotes[i % 10]);
        for (int velocity = 1; velocity <= 121; velocity += 10, tick += 48)
            p.notes.push_back({tick, 24, note, static_cast<std::uint8_t>(velocity)});
        p.notes.push_back({tick, 24, note, 127});
    }
}

void FillTest3(CSong& song)
{
    CPattern& p = song.patterns[0];
    p.length = 100;
    p.timeSignature = 16;
    for (std::uint32_t tick = 0; tick < 4999; ++tick)
        p.notes.push_back({tick, 1, static_cast<std::uint8_t>(RowNotes[tick % 12]), 20});
}

void FillTicks(CSong& song)
{
    for (std::size_t i = 1; i < song.patterns.size(); ++i) {
        CPattern& p = song.patterns[i];
        p.length = 1;
        p.timeSignature = static_cast<int>(i % 32);
        const int measure = p.GetMeasureTicks();
        for (int tick = 0; tick < measure && p.notes.size() < 48; tick += static_cast<int>(i) + 1)
            p.notes.push_back({static_cast<std::uint32_t>(tick), 6, static_cast<std::uint8_t>(RowNotes[p.notes.size() % 12]),
                               static_cast<std::uint8_t>(50 + tick % 50)});
    }
    CPattern& first = song.patterns[0];
    first.length = 999;
    first.timeSignature = 19;
    const int room = 4895 - song.patterns.CountNoteRecords(0) - 1;
    for (std::uint32_t tick = 0; static_cast<int>(first.notes.size()) < room; tick += 24)
        for (int k = 0; k < 4 && static_cast<int>(first.notes.size()) < room; ++k)
            first.notes.push_back({tick, 12, static_cast<std::uint8_t>(RowNotes[static_cast<std::size_t>(k)]), 100});
    const std::pair<int, int> early[] = {{48, 600}, {24, 900}, {12, 300}};
    CArrange& a = song.arranges[0];
    for (int j = 0; j < 10; ++j) {
        const auto [pattern, tempo] = j < 3 ? early[j] : std::pair<int, int>{96, 1200};
        a.steps.push_back(Step(3 * j, 3, pattern, tempo));
    }
}

void FillClonePreset(CSong& song, const CPreset& preset)
{
    for (int i = 0; i < 100; ++i)
        song.patterns[static_cast<std::size_t>(i)] = preset.patterns[static_cast<std::size_t>(100 + i)];
    for (int i = 0; i < 5; ++i)
        song.arranges[static_cast<std::size_t>(i)] = preset.arranges[static_cast<std::size_t>(10 + i)];
    if (preset.drumKits.size() >= 9)
        for (int i = 0; i < 5; ++i)
            song.drumKits[static_cast<std::size_t>(i)] = preset.drumKits[static_cast<std::size_t>(4 + i)];
}

// Kit notes spread over the tone slots that exist: note i of kit k plays song
// tone (65 k + i) mod `tones`, with levels, pans and chokes that vary.
void FillKits(CSong& song, int tones)
{
    for (std::size_t k = 0; k < song.drumKits.size(); ++k) {
        CDrumKit& kit = song.drumKits[k];
        for (int i = 0; i < CDrumKit::NoteCount; ++i) {
            CDrumKit::CNote& note = kit.notes[static_cast<std::size_t>(i)];
            note.note = CDrumKit::FirstNote + i;
            if (tones > 0) {
                note.toneGroup = 1;
                note.tone = static_cast<std::uint8_t>((65 * static_cast<int>(k) + i) % tones);
            } else {
                note.toneGroup = 0;
                note.tone = static_cast<std::uint8_t>(i % 41);
            }
            note.level = (255 - (i * 4) % 256) / 255.0;
            note.pan = static_cast<std::uint8_t>((i * 2) % 128);
            note.choke = note.note == 42 || note.note == 44 || note.note == 46;
        }
    }
}

std::vector<double> ToneSamples(int slot, std::size_t frames)
{
    std::vector<double> samples(frames);
    const double frequency = 60.0 + 15.0 * slot;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        samples[i] = 0.7 * std::exp(-6.0 * t) * std::sin(2.0 * 3.14159265358979 * frequency * t);
    }
    return samples;
}

bool WriteTone(const std::string& folder, int slot, std::size_t frames)
{
    CTone tone;
    tone.loopMode = slot % 3 == 0 ? 0 : slot % 3 == 1 ? 1 : 3;
    tone.loopValue2 = 0;
    tone.loopValue3 = static_cast<int>(frames) - 1;
    tone.loopStart = static_cast<int>(frames / 2);
    tone.envelope = {{{0, 1.0}, {static_cast<int>(frames), 0.5}, {0, 0.0}, {0, 0.0}}};
    std::ofstream stream(folder + CToneFile::SlotFileName(slot), std::ios::binary | std::ios::trunc);
    return CToneFile().WriteBody(stream, tone, ToneSamples(slot, frames)) && stream.flush();
}

bool WriteSong(const std::string& deviceFolder, const CSongPlan& plan, CSong& song)
{
    const std::string folder = deviceFolder + plan.spec.folder + "/";
    if (!GT::CreateDirectoryPath(folder, false))
        return false;
    const std::string pattern = SongFileBytes(CPatternFile::WrittenSize, plan.pad, plan.patternType, plan.model,
                                              [&](std::ostream& s) { return WritePatternFile(s, song.patterns); });
    const std::string arrange = SongFileBytes(CArrangeFile::WrittenSize, plan.pad, plan.arrangeType, plan.model,
                                              [&](std::ostream& s) { return WriteArrangeFile(s, song.arranges); });
    const std::string kit = SongFileBytes(CDrumKitFile::WrittenSize, plan.pad, plan.kitType, plan.kitModel,
                                          [&](std::ostream& s) { return WriteDrumKitFile(s, song.drumKits); });
    std::string name = plan.spec.name;
    name.resize(32, '\0');
    const std::string info = InfoBytes("SONGINFO Ver2.00", name + std::string(1, plan.spec.protect ? '\1' : '\0'), 128);
    if (pattern.empty() || arrange.empty() || kit.empty() || !WriteFile(folder + "PATTERN.ZT0", pattern) ||
        !WriteFile(folder + "ARRANGE2.ZT0", arrange) || !WriteFile(folder + "DRUMKIT.ZT0", kit) ||
        !WriteFile(folder + "SONGINF2.ZT0", info))
        return false;
    if (plan.kind == EKind::Tones200 || plan.kind == EKind::Foreign) {
        const int tones = plan.kind == EKind::Tones200 ? ToneSlotCount : 3;
        for (int slot = 0; slot < tones; ++slot)
            if (!WriteTone(folder, slot, 4400 + 64 * static_cast<std::size_t>(slot)))
                return false;
    }
    return true;
}

CSong BuildSong(const CSongPlan& plan, CPreset& preset)
{
    CSong song(&preset);
    NameEntities(song);
    switch (plan.kind) {
    case EKind::Test1: FillTest1(song); break;
    case EKind::Test2: FillTest2(song); break;
    case EKind::Test3: FillTest3(song); break;
    case EKind::Ticks: FillTicks(song); break;
    case EKind::ClonePreset: FillClonePreset(song, preset); break;
    case EKind::Foreign:
        FillTest2(song);
        song.arranges[1].steps = {Step(0, 2, 5, 1400), Step(2, 4, 6, 800, 0)};
        break;
    case EKind::Tones200: FillTest1(song); break;
    }
    // Contiguous steps, as the editor keeps them, so that a read and write
    // leaves the file as it is.
    for (CArrange& arrange : song.arranges)
        arrange.Normalise();
    if (plan.kind != EKind::ClonePreset)
        FillKits(song, plan.kind == EKind::Tones200 ? ToneSlotCount : plan.kind == EKind::Foreign ? 3 : 0);
    return song;
}

} // namespace

std::vector<CSongSpec> ListSongs()
{
    std::vector<CSongSpec> specs;
    for (const CSongPlan& plan : Plans())
        specs.push_back(plan.spec);
    return specs;
}

bool GenerateDevice(const std::string& root, const std::string& waveDataPath)
{
    const std::string device = root + "/QUORIX/ZT0/";
    if (!GT::CreateDirectoryPath(device, false))
        return false;
    CPreset preset;
    if (!waveDataPath.empty() && !LoadSynthesisWaves(preset, waveDataPath))
        return false;
    for (const CSongPlan& plan : Plans()) {
        CSong song = BuildSong(plan, preset);
        if (!WriteSong(device, plan, song))
            return false;
    }
    // The current song is not the first folder, so that a reader must look.
    return WriteFile(device + std::string(CDiskInfoFile::FileName), InfoBytes("DISKINFO Ver2.00", "0004", 64));
}

bool GenerateToneSong(const std::string& songFolder)
{
    std::string folder = songFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::size_t slash = folder.find_last_of('/', folder.size() - 2);
    CSongPlan plan = Plans().back();
    plan.spec.folder = folder.substr(slash + 1, folder.size() - slash - 2);
    CPreset preset;
    CSong song = BuildSong(plan, preset);
    return WriteSong(folder.substr(0, slash + 1), plan, song);
}

} // namespace DeviceGen
