/*
 * Builds test songs in memory and writes them as device folders. Plans is the single table behind
 * it all: for each entry BuildSong fills a song according to its kind, and WriteSong turns that
 * song into its pattern, arrangement, kit and information files, with tone files for two of the
 * kinds. The kit notes and the tone files must agree on the number of tones, which both derive
 * from the kind. Failures travel up as empty strings or false and end the run at once.
 */
#include "tools/devicegen/DeviceGenerator.h"

#include "Editor/domain/medium/InfoFiles.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/selftest/TestSongs.h"
#include "Editor/domain/medium/ToneFile.h"
#include "foundation/gt/FileSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace DeviceGen {

namespace {

// Selects the filler in BuildSong and decides in WriteSong whether tone files are written; a new
// kind needs a look at both.
enum class EKind { Test1, Test2, Test3, Ticks, ClonePreset, Foreign, Tones200 };

// The defaults describe an ordinary song, so only the foreign one spells out its pad and header
// texts. Each text is padded with blanks to the 16 characters of its header field.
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

// The order matters: ListSongs and GenerateDevice follow it, and GenerateToneSong takes the last
// entry, so the song of 200 tones has to stay at the end.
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

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors still held back by buffering. A file that could
    // not be opened also ends as false here, because the stream is already in a failed state.
    return static_cast<bool>(stream.flush());
}

// A whole song file: pads filled, the header texts set, then the program's
// own writer fills every field over them.
std::string SongFileBytes(std::uint64_t size, char pad, std::string_view type, std::string_view model,
                          const std::function<bool(std::ostream&)>& write)
{
    // Starts at the full file size, so bytes that no later write touches keep the pad value.
    std::string bytes(static_cast<std::size_t>(size), pad);
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    // The header is written from the start of the buffer, then the position goes back to 0 for the
    // song writer. Any failure returns an empty string, which WriteSong takes as an error.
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
    // Only a view, so the text must outlive the object; the callers here pass string literals.
    std::string_view m_type;
};

std::string InfoBytes(std::string_view type, std::string_view body, std::size_t size)
{
    std::ostringstream stream(std::ios::binary);
    WriteZtHeader(CInfoFile(type), stream);
    stream << body;
    std::string bytes = stream.str();
    // The larger of the two sizes is used so that a long body is never cut. A song's body of 33
    // bytes, name and protect flag, is filled up with zeros to 128 in all.
    bytes.resize(std::max(size, bytes.size()), '\0');
    return bytes;
}

// Kit notes with levels, pans and chokes that vary. With song tones, note i
// of kit k plays song tone (65 k + i) mod `tones`; without, kit k plays the
// preset tones of preset kit k and its other notes none, as a kit the device
// made: every note with its own preset sound would leave no room for a tone.
void FillKits(CSong& song, int tones)
{
    for (std::size_t k = 0; k < song.drumKits.size(); ++k) {
        CDrumKit& kit = song.drumKits[k];
        for (int i = 0; i < CDrumKit::NoteCount; ++i) {
            CDrumKit::CNote& note = kit.notes[static_cast<std::size_t>(i)];
            note.note = CDrumKit::FirstNote + i;
            if (tones > 0) {
                note.toneGroup = 1;
                // With 3 tones, note 1 of kit 1 plays (65 + 1) mod 3 = 0. The remainder stays
                // below the tone count, so it names a slot that WriteTone fills.
                note.tone = static_cast<std::uint8_t>((65 * static_cast<int>(k) + i) % tones);
            } else if (const int tone = PresetKitNoteTone(static_cast<int>(k), note.note); tone >= 0) {
                note.toneGroup = 0;
                note.tone = static_cast<std::uint8_t>(tone);
            } else {
                note.toneGroup = 255;
                note.tone = 255;
            }
            // Falls by 4/255 per note, from 1.0 at i = 0 to 3/255 at i = 63, and then starts again
            // at 1.0, so it never reaches zero. The pan on the next line takes the even values
            // from 0 to 126.
            note.level = (255 - (i * 4) % 256) / 255.0;
            note.pan = static_cast<std::uint8_t>((i * 2) % 128);
            note.choke = note.note == 42 || note.note == 44 || note.note == 46;
        }
    }
}

// A sine that dies away, with a pitch that tells the slots apart: 60 Hz for slot 0, 75 Hz for slot
// 1, 3045 Hz for slot 199. The peak stays below 0.7, so nothing clips.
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
    // Goes round the modes 0, 1 and 3 as the slot rises, so neighbouring slots differ.
    tone.loopMode = slot % 3 == 0 ? 0 : slot % 3 == 1 ? 1 : 3;
    tone.loopValue2 = 0;
    // The last frame, as frames count from 0: a tone of 4400 frames gets 4399 here and a loop
    // start of 2200. At least one frame is needed, or this would be -1.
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
    // Pads or cuts the name to exactly 32 bytes, which puts the protect flag at a fixed place
    // right behind it.
    name.resize(32, '\0');
    const std::string info = InfoBytes("SONGINFO Ver2.00", name + std::string(1, plan.spec.protect ? '\1' : '\0'), 128);
    // The three buffers are checked before anything is written, so a song that cannot be built
    // leaves no files, though its folder already exists. A later write error leaves the earlier
    // files in place.
    if (pattern.empty() || arrange.empty() || kit.empty() || !WriteFile(folder + "PATTERN.ZT0", pattern) ||
        !WriteFile(folder + "ARRANGE2.ZT0", arrange) || !WriteFile(folder + "DRUMKIT.ZT0", kit) ||
        !WriteFile(folder + "SONGINF2.ZT0", info))
        return false;
    // These are the two kinds for which BuildSong gives FillKits a tone count above zero; the
    // counts here must match those.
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
    // The song keeps a pointer to the preset, so the preset has to outlive the song returned.
    CSong song(&preset);
    NameTestSong(song);
    switch (plan.kind) {
    case EKind::Test1: FillTestSong1(song); break;
    case EKind::Test2: FillTestSong2(song); break;
    case EKind::Test3: FillTestSong3(song); break;
    case EKind::Ticks: FillTickSong(song); break;
    case EKind::ClonePreset: FillClonePresetSong(song, preset); break;
    case EKind::Foreign:
        FillTestSong2(song);
        song.arranges[1].steps = {MakeTestStep(0, 2, 5, 1400), MakeTestStep(2, 4, 6, 800, 0)};
        break;
    case EKind::Tones200: FillTestSong1(song); break;
    }
    // Contiguous steps, as the editor keeps them, so that a read and write
    // leaves the file as it is.
    for (CArrange& arrange : song.arranges)
        arrange.Normalise();
    // The cloned-preset song keeps the kits its own filler made. The others get 200 song tones, 3,
    // or none, in which case their notes use preset tones.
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
    // One preset serves all songs. The waves are loaded into it before the first song is built,
    // and a path that cannot be loaded ends the run before any song is written.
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
    // The search starts before the closing slash and so finds the one in front of the last folder
    // name: "out/S/" gives "S" with the parent "out/". Without such a slash the result is npos,
    // and adding 1 wraps to 0, so the whole name is the folder and the parent is empty.
    const std::size_t slash = folder.find_last_of('/', folder.size() - 2);
    CSongPlan plan = Plans().back();
    plan.spec.folder = folder.substr(slash + 1, folder.size() - slash - 2);
    CPreset preset;
    CSong song = BuildSong(plan, preset);
    return WriteSong(folder.substr(0, slash + 1), plan, song);
}

} // namespace DeviceGen
