#include "Editor/domain/transfer/WavExport.h"

#include "Editor/domain/control/AppMessages.h"
#include "Editor/domain/model/Model.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/model/PreviewSnapshots.h"
#include "Editor/domain/song/Tone.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/song/ZTCollection.h"
#include "audio/Preview.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/waves/FileSampleBufferFactory.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr char kKitOption[] = "--kit";
constexpr std::string_view kPresetPrefix = "preset:";

// What is wrong with a sound named by a wave file's path (or a cache name
// that no file has).
std::string WhyWaveCannotBeRead(const std::string& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0)
        return AppErrorText(errno);
    return AppText("it is not a WAV or AIFF file of 8 or 16 bits that can be read",
                   "読み込める 8 ビットまたは 16 ビットの WAV または AIFF ファイルではありません");
}

// The first tone one of the notes plays whose sound cannot be read, as the
// reason the bounce stops; empty when every one can be read. A note without
// a tone is silent on purpose and passes.
std::string FindUnreadableTone(const CDrumKitSnapshot& kit, const std::set<int>& notes)
{
    for (const int number : notes) {
        const auto* record = static_cast<const CPreviewKitNote*>(kit.FindNote(number));
        if (!record || record->wave)
            continue;
        const CDrumKit::CNote& note = record->record;
        const CTone* tone = kit.GetKit().GetTone(note);
        if (!tone)
            continue;
        const bool songTone = note.toneGroup == 1;
        std::string why;
        if (tone->unreadable)
            why = tone->whyUnreadable.empty() ? AppText("its file cannot be read", "ファイルを読み込めません")
                                                : tone->whyUnreadable;
        else if (!tone->waveName.empty())
            why = WhyWaveCannotBeRead(tone->waveName);
        else if (songTone)
            why = AppText("the song has no such file", "ソングにそのファイルがありません");
        else
            continue;
        const std::string name = !tone->FileName.empty() ? tone->FileName
                                 : songTone              ? CToneFile::SlotFileName(note.tone)
                                                         : tone->waveName;
        return AppText("the tone \"", "トーン \"") + name + AppText("\" cannot be read: ", "\" を読み込めません: ") + why;
    }
    return {};
}

void AddNotes(const IPreviewPattern& pattern, std::set<int>& notes)
{
    for (const CPreviewNote& note : pattern.GetNotes())
        notes.insert(note.note);
}

std::shared_ptr<const CDrumKitSnapshot> CheckedKit(const CDrumKit& kit, const std::set<int>& notes, std::string& why)
{
    auto snapshot = MakeDrumKitSnapshot(kit);
    why = FindUnreadableTone(*snapshot, notes);
    return why.empty() ? snapshot : nullptr;
}

SL::CSampleAttribute RenderAttribute()
{
    return SL::CSampleAttribute(SL::CBitDepth::INTEGER16, CPreviewRender::kSampleRate, CPreviewRender::kChannels, 0, 1);
}

// Keeps what is written to the first bytes of a stream and lets writes and
// seeks go anywhere beyond: the header writer steps over the samples, which
// are in the file already.
class CHeaderBuffer final : public std::streambuf {
public:
    std::string bytes = std::string(kWavHeaderSize, '\0');

protected:
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            Put(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i)
            Put(s[i]);
        return n;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const off_type base = dir == std::ios_base::beg ? 0 : m_position;
        if (dir == std::ios_base::end || base + off < 0)
            return pos_type(off_type(-1));
        m_position = base + off;
        return pos_type(m_position);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    void Put(char c)
    {
        if (m_position >= 0 && m_position < static_cast<off_type>(bytes.size()))
            bytes[static_cast<std::size_t>(m_position)] = c;
        ++m_position;
    }
    off_type m_position = 0;
};

// The header for `dataBytes` bytes of samples.
bool MakeHeader(std::uint32_t dataBytes, std::string& header)
{
    CHeaderBuffer buffer;
    auto stream = boost::make_shared<std::ostream>(&buffer);
    const auto end = static_cast<std::int32_t>(kWavHeaderSize + dataBytes);
    if (!SL::CFileSampleBufferFactory::WriteRiffWaveHeader(RenderAttribute(), stream,
                                                            static_cast<std::int32_t>(kWavHeaderSize), end))
        return false;
    header = buffer.bytes;
    return true;
}

// A kit number as the choosers show it (from 1), and whether it is a built-in
// one ("preset:3"); false for any other text.
bool ParseKit(std::string_view text, bool& preset, int& number)
{
    preset = text.starts_with(kPresetPrefix);
    if (preset)
        text.remove_prefix(kPresetPrefix.size());
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number >= 1;
}

const CDrumKit* FirstKit(const CZTCollection& preset)
{
    return preset.drumKits.empty() ? nullptr : &preset.drumKits.front();
}

// The kit a pattern plays from the command line: the one "--kit" names, else
// the song's working kit.
const CDrumKit* FindPatternKit(const CExportContext& context, std::string& why)
{
    const auto option = context.options.find(kKitOption);
    if (option == context.options.end())
        return FindSongWorkingKit(*context.preset, context.song);
    bool preset = false;
    int number = 0;
    if (!ParseKit(option->second, preset, number)) {
        why = "a kit is a number from 1, or preset: and a number: " + option->second;
        return nullptr;
    }
    const CZTCollection* collection = preset ? context.preset : context.song;
    if (!collection) {
        why = "kit " + option->second + " is a kit of a song, and no song is read";
        return nullptr;
    }
    if (static_cast<std::size_t>(number) > collection->drumKits.size()) {
        why = "no kit " + std::to_string(number) + " among " + (preset ? "the built-in" : "the song's") + " kits (1 to " +
              std::to_string(collection->drumKits.size()) + ")";
        return nullptr;
    }
    return &collection->drumKits[static_cast<std::size_t>(number - 1)];
}

// A kit as the editor's working copy of it plays.
CDrumKit AsSelected(const CDrumKit& kit)
{
    CDrumKit copy = kit;
    copy.ClearSelectionSilencedTones();
    return copy;
}

bool WriteRender(std::unique_ptr<CPreviewRender> render, IExportSink& sink, const CExportProgress& progress,
                 std::string& why)
{
    return render && WriteRenderAsWav(*render, sink, progress, why);
}

}  // namespace

std::string WavExportProgressText()
{
    return AppText("Exporting to a WAV file...", "WAV ファイルに書き出しています...");
}

std::unique_ptr<CPreviewRender> MakePatternRender(const CPattern& pattern, const CDrumKit& kit, std::int32_t tempo,
                                                  double masterLevel, std::string& why)
{
    auto snapshot = MakePatternSnapshot(pattern);
    std::set<int> notes;
    AddNotes(*snapshot, notes);
    auto kitSnapshot = CheckedKit(kit, notes, why);
    if (!kitSnapshot)
        return nullptr;
    auto render = std::make_unique<CPreviewRender>(std::move(kitSnapshot), masterLevel);
    render->StartPattern(std::move(snapshot), tempo);
    return render;
}

std::unique_ptr<CPreviewRender> MakeArrangeRender(const CArrange& arrange, const CPatterns* presets,
                                                  const CPatterns* song, const CDrumKit& kit, double masterLevel,
                                                  std::string& why)
{
    // The closing step marks the arrangement's end, as the arrangement editor
    // shows it and the MIDI export writes it: it is not played.
    CArrange played;
    if (!arrange.steps.empty())
        played.steps.assign(arrange.steps.begin(), arrange.steps.end() - 1);
    auto snapshot = MakeArrangeSnapshot(played, presets, song);
    std::set<int> notes;
    for (std::size_t i = 0; i < snapshot->GetStepCount(); ++i)
        if (const IPreviewPattern* pattern = snapshot->GetStepPattern(i))
            AddNotes(*pattern, notes);
    auto kitSnapshot = CheckedKit(kit, notes, why);
    if (!kitSnapshot)
        return nullptr;
    auto render = std::make_unique<CPreviewRender>(std::move(kitSnapshot), masterLevel);
    render->StartArrange(std::move(snapshot));
    return render;
}

bool WriteRenderAsWav(CPreviewRender& render, IExportSink& sink, const CExportProgress& progress, std::string& why)
{
    constexpr std::int64_t kFrameBytes = 2 * CPreviewRender::kChannels;
    // The header's sizes are 32-bit, and our reader keeps every offset in a
    // signed one: the longest render must fit there.
    const std::int64_t largest = (std::numeric_limits<std::int32_t>::max() - std::int64_t{kWavHeaderSize}) / kFrameBytes;
    if (render.GetItemFrames() + CPreviewRender::kLongestTail > largest) {
        why = AppText("the item is too long for a WAV file", "この項目は WAV ファイルにするには長すぎます");
        return false;
    }
    // A file of no frame is one that libsndfile takes for a broken one.
    if (render.GetItemFrames() <= 0) {
        why = AppText("the item plays no measure", "この項目は 1 小節も演奏しません");
        return false;
    }
    const std::array<char, kWavHeaderSize> placeholder{};
    if (!sink.Write(placeholder.data(), placeholder.size()))
        return false;
    // A tenth of a second at a time: the progress moves often enough, and a
    // stop is heard at once.
    constexpr std::size_t kChunkFrames = CPreviewRender::kSampleRate / 10;
    std::vector<std::int16_t> samples(kChunkFrames * CPreviewRender::kChannels);
    std::vector<unsigned char> bytes(samples.size() * 2);
    std::int64_t frames = 0;
    const std::int64_t expected = render.GetItemFrames();
    while (true) {
        if (progress && !progress(render.GetFramesMade(), expected)) {
            why = "the export was cancelled";
            return false;
        }
        const std::size_t count = render.Render(samples.data(), kChunkFrames);
        if (count == 0)
            break;
        // Little-endian whatever the processor.
        for (std::size_t i = 0; i < count * CPreviewRender::kChannels; ++i) {
            const auto value = static_cast<std::uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
            bytes[2 * i + 1] = static_cast<unsigned char>(value >> 8);
        }
        if (!sink.Write(bytes.data(), count * kFrameBytes))
            return false;
        frames += static_cast<std::int64_t>(count);
    }
    std::string header;
    if (!MakeHeader(static_cast<std::uint32_t>(frames * kFrameBytes), header) ||
        !sink.WriteAt(0, header.data(), header.size()))
        return false;
    if (progress)
        progress(render.GetFramesMade(), expected);
    return true;
}

const CDrumKit* FindArrangeKit(const CArrange& arrange, const CZTCollection& preset, const CZTCollection* song)
{
    const CZTCollection* collection = arrange.kitGroup == 0 ? &preset : arrange.kitGroup == 1 ? song : nullptr;
    if (!collection || collection->drumKits.empty())
        return FirstKit(preset);
    const std::size_t number = std::min<std::size_t>(arrange.kitNumber, collection->drumKits.size() - 1);
    return &collection->drumKits[number];
}

const CDrumKit* FindSongWorkingKit(const CZTCollection& preset, const CZTCollection* song)
{
    return song && !song->arranges.empty() ? FindArrangeKit(song->arranges.front(), preset, song) : FirstKit(preset);
}

CWavExportVerb::CWavExportVerb(std::string waveDataPath) : m_waveDataPath(std::move(waveDataPath)) {}

std::vector<IExportVerb::COption> CWavExportVerb::GetOptions() const
{
    return {{kKitOption, "N|preset:N",
             "the kit a pattern plays with, a song's or a built-in one\n"
             "(default: the kit the editor works with after reading the song;\n"
             "built-in kit 1 when no song is read)",
             "an arrangement plays with its own kit"}};
}

bool CWavExportVerb::CheckOption(const std::string& name, const std::string& value, std::string& why) const
{
    bool preset = false;
    int number = 0;
    if (name != kKitOption || ParseKit(value, preset, number))
        return true;
    why = "a kit is a number from 1, or preset: and a number: " + value;
    return false;
}

bool CWavExportVerb::NeedsSongForBuiltIn(const std::map<std::string, std::string>& options, bool songNamed) const
{
    const auto kit = options.find(kKitOption);
    return kit == options.end() ? songNamed : !std::string_view(kit->second).starts_with(kPresetPrefix);
}

bool CWavExportVerb::Prepare(CPreset& preset, std::string& why) const
{
    // A program without the editor's model has the notes sound as the model has the previews sound them.
    CPreview::SetNoteRoutine(&PlayPreviewNote);
    if (m_waveDataPath.empty() || LoadSynthesisWaves(preset, m_waveDataPath))
        return true;
    why = "the drum sounds cannot be read from \"" + m_waveDataPath + "\"";
    return false;
}

bool CWavExportVerb::WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                                  std::string& why) const
{
    if (context.kit)
        return WriteRender(MakePatternRender(pattern, *context.kit, context.tempo, context.masterLevel, why), sink,
                           context.progress, why);
    const CDrumKit* kit = context.preset ? FindPatternKit(context, why) : nullptr;
    if (!kit) {
        if (why.empty())
            why = "the item has no kit to play with";
        return false;
    }
    return WriteRender(MakePatternRender(pattern, AsSelected(*kit), context.tempo, context.masterLevel, why), sink,
                       context.progress, why);
}

bool CWavExportVerb::WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                                  std::string& why) const
{
    const CPatterns* song = context.song ? &context.song->patterns : nullptr;
    for (std::size_t i = 0; i < arrange.steps.size(); ++i)
        if (!song && arrange.steps[i].bank == 1) {
            why = "step " + std::to_string(i + 1) + " plays a song pattern, and no song is read";
            return false;
        }
    const CDrumKit* kit = context.kit;
    std::optional<CDrumKit> selected;
    if (!kit && context.preset) {
        if (const CDrumKit* own = FindArrangeKit(arrange, *context.preset, context.song))
            kit = &selected.emplace(AsSelected(*own));
    }
    if (!kit) {
        why = "the item has no kit to play with";
        return false;
    }
    const CPatterns* presets = context.preset ? &context.preset->patterns : nullptr;
    return WriteRender(MakeArrangeRender(arrange, presets, song, *kit, context.masterLevel, why), sink,
                       context.progress, why);
}
