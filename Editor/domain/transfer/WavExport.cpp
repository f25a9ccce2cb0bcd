/*
 * Renders a pattern or an arrangement to WAV or AIFF, either as one mix or as one file per drum
 * row. The verb picks a drum kit, and the render makers take snapshots of the item and the kit,
 * refuse tones that cannot be read and start a CPreviewRender. WriteRenderFiles then pulls that
 * render in short chunks until it yields no more frames and passes each chunk to a writer per
 * sink. For stems the render has to be split before writing starts, because the writing loop picks
 * its mode and checks its sinks by the stem count. Failures come back as false or null, with the
 * reason in `why` where one is known.
 */
#include "Editor/domain/transfer/WavExport.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/transfer/PreviewSnapshots.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/song/Tone.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/song/ZTCollection.h"
#include "Editor/domain/transfer/ExportSchedule.h"
#include "audio/Preview.h"
#include "foundation/gt/LanguageStringTable.h"
#include "framework/core/PimFramework.h"
#include "Editor/domain/transfer/RenderFile.h"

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
constexpr char kRateOption[] = "--rate";
constexpr char kFormatOption[] = "--format";
constexpr char kStemsOption[] = "--stems";
constexpr char kClickOption[] = "--click";
constexpr std::string_view kPresetPrefix = "preset:";

// What is wrong with a sound named by a wave file's path (or a cache name
// that no file has).
std::string WhyWaveCannotBeRead(const std::string& path)
{
    // A failed stat gives the system's own reason, so errno is read before another call can change
    // it. A file that is there can then only be at fault in its format.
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
    // The set is in ascending order, so with several bad tones the one on the lowest note is
    // reported.
    for (const int number : notes) {
        // The cast is unchecked: it relies on the kit snapshot's notes being CPreviewKitNote
        // objects. A note with no record, or one whose wave is already loaded, needs no
        // explanation.
        const auto* record = static_cast<const CPreviewKitNote*>(kit.FindNote(number));
        if (!record || record->wave)
            continue;
        const CDrumKit::CNote& note = record->record;
        const CTone* tone = kit.GetKit().GetTone(note);
        if (!tone)
            continue;
        // Group 1 marks a tone of the song. It decides both the wording when no file is known and
        // where the name comes from.
        const bool songTone = note.toneGroup == 1;
        std::string why;
        // The most specific reason wins: the one recorded with the tone, then the state of its
        // wave file, then the absence of a song file. A tone outside the song with neither mark
        // nor wave name is passed over.
        if (tone->unreadable)
            why = tone->whyUnreadable.empty() ? AppText("its file cannot be read", "ファイルを読み込めません")
                                                : tone->whyUnreadable;
        else if (!tone->waveName.empty())
            why = WhyWaveCannotBeRead(tone->waveName);
        else if (songTone)
            why = AppText("the song has no such file", "ソングにそのファイルがありません");
        else
            continue;
        // A song tone without a file name is called by the name its slot's file would have, so the
        // user still learns which file is meant.
        const std::string name = !tone->FileName.empty() ? tone->FileName
                                 : songTone              ? CToneFile::SlotFileName(note.tone)
                                                         : tone->waveName;
        return AppText("the tone \"", "トーン \"") + name + AppText("\" cannot be read: ", "\" を読み込めません: ") + why;
    }
    return {};
}

// The names of the pattern editor's drum rows, by note.
constexpr std::pair<int, const char*> kRowNames[] = {
    {31, "CROSS STICK"}, {36, "KICK"}, {38, "SNARE"}, {41, "TOM4"}, {42, "CLOSED HIHAT"}, {45, "TOM3"},
    {46, "OPEN HIHAT"}, {48, "TOM2"}, {49, "CRASH CYMBAL"}, {50, "TOM1"}, {51, "RIDE CYMBAL"}, {56, "COWBELL"},
};

void AddNotes(const IPreviewPattern& pattern, std::set<int>& notes)
{
    // The set drops repeated notes and keeps them ascending; that order later becomes the order of
    // the stems.
    for (const CPreviewNote& note : pattern.GetNotes())
        notes.insert(note.note);
}

// A render of the kit for an item that plays these notes (handed back where asked), not yet
// started; none, and why, when a tone the notes sound cannot be read.
std::unique_ptr<CPreviewRender> KitRender(const CDrumKit& kit, const std::set<int>& notes, double masterLevel,
                                          std::string& why, std::vector<int>* playedNotes)
{
    // Filled before the tones are checked, so the caller gets the notes even when no render is
    // made.
    if (playedNotes)
        playedNotes->assign(notes.begin(), notes.end());
    auto snapshot = MakeDrumKitSnapshot(kit);
    // Assigning replaces any earlier text in `why`, so the test below depends on this check alone.
    why = FindUnreadableTone(*snapshot, notes);
    if (!why.empty())
        return nullptr;
    return std::make_unique<CPreviewRender>(std::move(snapshot), masterLevel);
}

// A kit number as the choosers show it (from 1), and whether it is a built-in
// one ("preset:3"); false for any other text.
bool ParseKit(std::string_view text, bool& preset, int& number)
{
    preset = text.starts_with(kPresetPrefix);
    if (preset)
        text.remove_prefix(kPresetPrefix.size());
    // Only up to three characters are taken, which keeps the number small. Text that does not
    // parse becomes 0 and fails the test below, as does a typed "0"; "preset:3" gives 3 with
    // `preset` set. Whether such a kit exists is checked in FindPatternKit.
    const std::optional<int> parsed = text.size() <= 3 ? ParseDigits(text) : std::nullopt;
    number = parsed.value_or(0);
    return number >= 1;
}

// "16-bit, 24-bit or 32-bit float": the kinds' English names.
std::string RenderSampleLabels()
{
    const std::vector<CRenderSampleKind>& kinds = RenderSampleKinds();
    std::string labels;
    // The last label is joined with " or " and the others with commas: three labels give "a, b or
    // c".
    for (std::size_t i = 0; i < kinds.size(); ++i)
        labels += std::string(i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + kinds[i].label[0];
    return labels;
}

// A render asked for the click has the metronome's clicks mixed in, at the
// medium level of the editor's Setup.
void WithClick(CPreviewRender& render, bool click)
{
    if (!click)
        return;
    // Both render makers call this before starting the render. The transport's other fields keep
    // their defaults.
    CPreviewRender::CTransport transport;
    transport.click = true;
    transport.clickLevel = 0.7;
    render.SetTransport(transport);
}

const CDrumKit* FirstKit(const CZTCollection& preset)
{
    // The pointer refers into the collection, so it is good only while that collection lives and
    // its kits are not moved. It is null when there are no kits.
    return preset.drumKits.empty() ? nullptr : &preset.drumKits.front();
}

// The kit a pattern plays from the command line: the one "--kit" names, else
// the song's working kit.
const CDrumKit* FindPatternKit(const CExportContext& context, std::string& why)
{
    // `context.preset` must not be null here, as it is dereferenced when no kit is named;
    // MakeRender checks it first.
    const auto option = context.options.find(kKitOption);
    if (option == context.options.end())
        return FindSongWorkingKit(*context.preset, context.song);
    bool preset = false;
    int number = 0;
    if (!ParseKit(option->second, preset, number)) {
        why = "a kit is a number from 1, or preset: and a number: " + option->second;
        return nullptr;
    }
    // A plain number means a kit of the song, so it cannot be resolved when no song is read.
    const CZTCollection* collection = preset ? context.preset : context.song;
    if (!collection) {
        why = "kit " + option->second + " is a kit of a song, and no song is read";
        return nullptr;
    }
    // Numbers count from 1, so a number equal to the count is still good; "--kit 3" ends up as
    // index 2 below.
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
    // The change is made to a copy, so the kit in the song or the built-in collection keeps its
    // settings.
    CDrumKit copy = kit;
    copy.ClearSelectionSilencedTones();
    return copy;
}

bool ClickOf(const CExportContext& context)
{
    return context.options.contains(kClickOption);
}

CRenderFormat FormatOf(const CExportContext& context)
{
    // Options that were not given leave the format's defaults. The parsers' results are ignored
    // here because CheckOption is where a bad value is reported.
    CRenderFormat format;
    if (const auto rate = context.options.find(kRateOption); rate != context.options.end())
        ParseRenderRate(rate->second, format.rate);
    if (const auto samples = context.options.find(kFormatOption); samples != context.options.end())
        ParseRenderSamples(samples->second, format.samples);
    // WAV or AIFF follows from the target's name alone; there is no option for it.
    format.aiff = IsAiffFileName(context.target);
    return format;
}

// Where a stem of the target goes: beside it, its name with the row's after " - ".
std::string StemPath(const std::string& target, const std::string& row)
{
    const std::size_t slash = target.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = target.rfind('.');
    // A dot in a folder's name, as in "my.songs/Verse", or at the start of the file name is no
    // extension. The row's name then goes at the very end.
    if (dot == std::string::npos || dot <= nameStart)
        dot = target.size();
    return target.substr(0, dot) + " - " + ExportNameStem(row) + target.substr(dot);
}

}  // namespace

std::string WavExportProgressText()
{
    return AppText("Exporting to a WAV file...", "WAV ファイルに書き出しています...");
}

std::string DrumRowName(int note)
{
    // Notes outside the table are named by number, such as "NOTE 60", so every note has its own
    // name and stems do not share a path by that name.
    for (const auto& [number, name] : kRowNames)
        if (number == note)
            return name;
    return "NOTE " + std::to_string(note);
}

std::unique_ptr<CPreviewRender> MakePatternRender(const CPattern& pattern, const CDrumKit& kit, std::int32_t tempo,
                                                  double masterLevel, std::string& why, const CListening* listening,
                                                  std::vector<int>* playedNotes, bool click)
{
    // The notes are collected from the snapshot and not from the pattern, so the tone check covers
    // what will really be played. They must be read before the snapshot is moved into the render.
    auto snapshot = MakePatternSnapshot(pattern, listening);
    std::set<int> notes;
    AddNotes(*snapshot, notes);
    auto render = KitRender(kit, notes, masterLevel, why, playedNotes);
    if (render) {
        WithClick(*render, click);
        render->StartPattern(std::move(snapshot), tempo);
    }
    return render;
}

std::unique_ptr<CPreviewRender> MakeArrangeRender(const CArrange& arrange, const CPatterns* presets,
                                                  const CPatterns* song, const CDrumKit& kit, double masterLevel,
                                                  std::string& why, const CListening* listening,
                                                  std::vector<int>* playedNotes, bool click)
{
    // What every export plays of an arrangement: its steps before the closing one
    // (without the rows a listener muted).
    auto snapshot = PlayedArrange(arrange, presets, song, why, listening);
    if (!snapshot)
        return nullptr;
    std::set<int> notes;
    // A step may have no pattern and then adds no notes. The notes of all steps are merged, so one
    // unreadable tone anywhere refuses the whole arrangement.
    for (std::size_t i = 0; i < snapshot->GetStepCount(); ++i)
        if (const IPreviewPattern* pattern = snapshot->GetStepPattern(i))
            AddNotes(*pattern, notes);
    auto render = KitRender(kit, notes, masterLevel, why, playedNotes);
    if (render) {
        WithClick(*render, click);
        // No tempo is passed, unlike for a single pattern, where the caller gives it.
        render->StartArrange(std::move(snapshot));
    }
    return render;
}

// Needs a render that is already started, and one sink per stem, or exactly one for a mix. The
// checks come first, so an item that is refused for its length or its sink count has no writer
// begun.
bool WriteRenderFiles(CPreviewRender& render, std::span<IExportSink* const> sinks, const CRenderFormat& format,
                      const CExportProgress& progress, std::string& why, std::vector<bool>* sounding)
{
    constexpr std::int32_t kChannels = CPreviewRender::kChannels;
    const std::int64_t frameBytes = std::int64_t{format.GetSampleBytes()} * kChannels;
    // The header's sizes are 32-bit, and our reader keeps every offset in a
    // signed one: the longest render must fit there.
    const std::int64_t largest =
        (std::numeric_limits<std::int32_t>::max() - static_cast<std::int64_t>(format.GetHeaderSize())) / frameBytes;
    // How long the sound rings on is not known yet, so the longest tail is assumed. The sum is
    // converted to output frames because another sample rate changes the count.
    if (RenderOutputFrames(format, render.GetItemFrames() + CPreviewRender::kLongestTail) > largest) {
        why = format.aiff ? AppText("the item is too long for an AIFF file", "この項目は AIFF ファイルにするには長すぎます")
                          : AppText("the item is too long for a WAV file", "この項目は WAV ファイルにするには長すぎます");
        return false;
    }
    // A file of no frame is one that libsndfile takes for a broken one.
    if (render.GetItemFrames() <= 0) {
        why = AppText("the item plays no measure", "この項目は 1 小節も演奏しません");
        return false;
    }
    const bool stems = render.GetStemCount() > 0;
    // Stem n goes to sink n, so the counts must agree before the two are paired by index below.
    if (sinks.size() != (stems ? static_cast<std::size_t>(render.GetStemCount()) : 1u)) {
        why = "the item cannot be exported";
        return false;
    }
    std::vector<std::unique_ptr<CRenderFileWriter>> writers;
    for (IExportSink* sink : sinks) {
        writers.push_back(std::make_unique<CRenderFileWriter>(format, kChannels, *sink));
        // Each writer is begun before any frame is rendered, so a converter that cannot be made
        // stops the export early.
        if (!writers.back()->Begin()) {
            why = "the sample rate converter cannot be made";
            return false;
        }
    }
    // A tenth of a second at a time: the progress moves often enough, and a
    // stop is heard at once.
    constexpr std::size_t kChunkFrames = CPreviewRender::kSampleRate / 10;
    const std::size_t chunkValues = kChunkFrames * kChannels;
    // The preview's frames go out as they are; any other file takes the values before they were rounded.
    const bool asPreview = format.IsPreviewFormat() && !stems;
    std::vector<std::int16_t> samples(asPreview ? chunkValues : 0);
    // One buffer holds the mix first and then a block per sink: with two stems the mix starts at
    // 0, stem 0 at chunkValues and stem 1 at twice that. The buffer must not be resized
    // afterwards, as stemValues points into it.
    std::vector<double> values(asPreview ? 0 : chunkValues * (1 + sinks.size()));
    std::vector<double*> stemValues;
    // Without stems the list stays empty, and RenderValues fills the mix alone.
    for (std::size_t s = 0; stems && s < sinks.size(); ++s)
        stemValues.push_back(values.data() + (s + 1) * chunkValues);
    const std::int64_t expected = render.GetItemFrames();
    while (true) {
        // Asked before each chunk, so a cancel takes effect after at most a tenth of a second of
        // sound. An empty progress function means the export cannot be cancelled.
        if (progress && !progress(render.GetFramesMade(), expected)) {
            why = "the export was cancelled";
            return false;
        }
        const std::size_t count = asPreview ? render.Render(samples.data(), kChunkFrames)
                                            : render.RenderValues(values.data(), stemValues, kChunkFrames);
        // A count of zero is the only normal way out of the loop. The last chunk may be shorter,
        // which is why `count` and not the chunk size goes to the writers.
        if (count == 0)
            break;
        for (std::size_t w = 0; w < writers.size(); ++w) {
            const bool put = asPreview ? writers[w]->PutPreviewFrames(samples.data(), count)
                                       : writers[w]->Put(stems ? stemValues[w] : values.data(), count);
            if (!put)
                return false;
        }
    }
    // Finishing waits until every writer has all its frames, and a file counts as written only
    // when this succeeds.
    for (const auto& writer : writers)
        if (!writer->Finish())
            return false;
    // Filled only after all files are finished, in the order of the sinks, so entry n speaks for
    // stem n.
    if (sounding) {
        sounding->clear();
        for (const auto& writer : writers)
            sounding->push_back(writer->HasSound());
    }
    // The answer is ignored this time: the files are complete, and a cancel would come too late.
    if (progress)
        progress(render.GetFramesMade(), expected);
    return true;
}

bool WriteRenderAsWav(CPreviewRender& render, IExportSink& sink, const CExportProgress& progress, std::string& why)
{
    // Writes the mix in the default format. The render must not have been split, as two or more
    // stems would not match the single sink.
    IExportSink* const sinks[] = {&sink};
    return WriteRenderFiles(render, sinks, CRenderFormat(), progress, why, nullptr);
}

const CDrumKit* FindArrangeKit(const CArrange& arrange, const CZTCollection& preset, const CZTCollection* song)
{
    // Group 0 is the built-in collection and 1 the song's. Any other group, a missing song or a
    // collection without kits falls back to the first built-in kit.
    const CZTCollection* collection = arrange.kitGroup == 0 ? &preset : arrange.kitGroup == 1 ? song : nullptr;
    if (!collection || collection->drumKits.empty())
        return FirstKit(preset);
    // A number past the end takes the last kit: 12 among ten kits gives index 9.
    const std::size_t number = std::min<std::size_t>(arrange.kitNumber, collection->drumKits.size() - 1);
    return &collection->drumKits[number];
}

const CDrumKit* FindSongWorkingKit(const CZTCollection& preset, const CZTCollection* song)
{
    // The song's first arrangement decides the kit. The result is null only when the fallback is
    // needed and there are no built-in kits either.
    return song && !song->arranges.empty() ? FindArrangeKit(song->arranges.front(), preset, song) : FirstKit(preset);
}

// The path may be empty; Prepare then loads no waves.
CWavExportVerb::CWavExportVerb(std::string waveDataPath) : m_waveDataPath(std::move(waveDataPath)) {}

std::vector<IExportVerb::COption> CWavExportVerb::GetOptions() const
{
    // The ranges and defaults in the help are built from the constants and lists themselves, so
    // they follow when those change. The options with an empty value text are switches.
    return {{kKitOption, "1-" + std::to_string(CSong::DrumKitCount) + "|preset:1-" + std::to_string(CPreset::DrumKitCount),
             "the kit a pattern plays with, a song's or a built-in one\n"
             "(default: the kit the editor works with after reading the song;\n"
             "built-in kit 1 when no song is read)",
             "an arrangement plays with its own kit"},
            {kRateOption, RenderRateChoices(),
             "the sample rate (default " + std::to_string(RenderRates().front()) + ", the synthesizer's own)", ""},
            {kFormatOption, RenderSampleChoices(), "the samples: " + RenderSampleLabels() + " (default " +
                                                       RenderSampleKinds().front().option + ")", ""},
            {kStemsOption, "",
             "one file per drum row that sounds, beside TARGET and named after it\n"
             "and the row (\"Verse A - KICK.wav\"), in place of the mix",
             "", true},
            {kClickOption, "", "the metronome's click on every beat, mixed in (not in stems)", "", true}};
}

// `why` must be empty on entry, because the answer is simply whether it still is. Only the form of
// a value is judged, and names not tested here, such as the two switches, pass.
bool CWavExportVerb::CheckOption(const std::string& name, const std::string& value, std::string& why) const
{
    bool preset = false;
    int number = 0;
    std::int32_t rate = 0;
    ERenderSamples samples = ERenderSamples::k16;
    if (name == kKitOption && !ParseKit(value, preset, number))
        why = "a kit is a number from 1, or preset: and a number: " + value;
    else if (name == kRateOption && !ParseRenderRate(value, rate))
        why = "the sample rate is one of " + RenderRateChoices() + ": " + value;
    else if (name == kFormatOption && !ParseRenderSamples(value, samples))
        why = "the samples are one of " + RenderSampleChoices() + ": " + value;
    return why.empty();
}

bool CWavExportVerb::NeedsSongForBuiltIn(const std::map<std::string, std::string>& options, bool songNamed) const
{
    const auto kit = options.find(kKitOption);
    // With no kit named, the song's working kit is used if a song is given, so that song must be
    // read. "--kit 2" needs a song in any case, while "preset:2" does not.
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

// Exactly one of `pattern` and `arrange` is expected: a pattern wins, and without one `arrange` is
// dereferenced unchecked. Null is returned with the reason in `why`.
std::unique_ptr<CPreviewRender> CWavExportVerb::MakeRender(const CExportContext& context, const CPattern* pattern,
                                                           const CArrange* arrange, std::vector<int>* notes,
                                                           std::string& why) const
{
    if (pattern) {
        if (!PatternPlays(*pattern, why))
            return nullptr;
        // A kit handed in by the caller is played just as it is, while one looked up here goes
        // through AsSelected first.
        if (context.kit)
            return MakePatternRender(*pattern, *context.kit, context.tempo, context.masterLevel, why, context.listening,
                                     notes, ClickOf(context));
        const CDrumKit* kit = context.preset ? FindPatternKit(context, why) : nullptr;
        if (!kit) {
            // FindPatternKit may already have said what is wrong with "--kit", and that more exact
            // reason is kept.
            if (why.empty())
                why = "the item has no kit to play with";
            return nullptr;
        }
        return MakePatternRender(*pattern, AsSelected(*kit), context.tempo, context.masterLevel, why, context.listening,
                                 notes, ClickOf(context));
    }
    const CPatterns* song = context.song ? &context.song->patterns : nullptr;
    const CPatterns* presets = context.preset ? &context.preset->patterns : nullptr;
    // Called only for its verdict, so that an arrangement that cannot be played is reported before
    // any trouble with its kit. MakeArrangeRender builds the snapshot that is played.
    if (!PlayedArrange(*arrange, presets, song, why))
        return nullptr;
    const CDrumKit* kit = context.kit;
    // Holds the working copy, so that `kit` can point to it until the render is made.
    std::optional<CDrumKit> selected;
    if (!kit && context.preset) {
        if (const CDrumKit* own = FindArrangeKit(*arrange, *context.preset, context.song))
            kit = &selected.emplace(AsSelected(*own));
    }
    if (!kit) {
        why = "the item has no kit to play with";
        return nullptr;
    }
    return MakeArrangeRender(*arrange, presets, song, *kit, context.masterLevel, why, context.listening, notes,
                             ClickOf(context));
}

bool CWavExportVerb::WriteItem(const CExportContext& context, const CPattern* pattern, const CArrange* arrange,
                               IExportSink& sink, std::string& why) const
{
    const std::unique_ptr<CPreviewRender> render = MakeRender(context, pattern, arrange, nullptr, why);
    IExportSink* const sinks[] = {&sink};
    // Without a render nothing is written, and `why` already holds MakeRender's reason.
    return render && WriteRenderFiles(*render, sinks, FormatOf(context), context.progress, why, nullptr);
}

bool CWavExportVerb::WritePattern(const CExportContext& context, const CPattern& pattern, IExportSink& sink,
                                  std::string& why) const
{
    return WriteItem(context, &pattern, nullptr, sink, why);
}

bool CWavExportVerb::WriteArrange(const CExportContext& context, const CArrange& arrange, IExportSink& sink,
                                  std::string& why) const
{
    return WriteItem(context, nullptr, &arrange, sink, why);
}

bool CWavExportVerb::WritesSeveralFiles(const CExportContext& context) const
{
    return context.options.contains(kStemsOption);
}

bool CWavExportVerb::WriteFiles(const CExportContext& context, const CPattern* pattern, const CArrange* arrange,
                                std::vector<std::string>& written, std::string& why) const
{
    std::vector<int> notes;
    const std::unique_ptr<CPreviewRender> render = MakeRender(context, pattern, arrange, &notes, why);
    if (!render)
        return false;
    // One stem per drum row the item plays, in the order of their notes.
    std::vector<std::int32_t> stemOfNote(128, -1);
    std::vector<std::string> paths;
    for (const int note : notes) {
        // A note outside 0 to 127 has no place in the table and gets no stem.
        if (note < 0 || note >= 128)
            continue;
        // The number is taken before the path is added, so it is the index of the path pushed
        // next.
        stemOfNote[static_cast<std::size_t>(note)] = static_cast<std::int32_t>(paths.size());
        paths.push_back(StemPath(context.target, DrumRowName(note)));
    }
    if (paths.empty()) {
        why = "the item plays no note";
        return false;
    }
    // Must come before WriteRenderFiles, which would otherwise see a plain mix and refuse more
    // than one sink.
    render->SplitIntoStems(std::move(stemOfNote), static_cast<std::int32_t>(paths.size()));
    std::vector<std::string> kept;
    // The callback does the rendering into the sinks it is given and reports through `keep` which
    // of the paths are to remain as files.
    const bool done = WriteExportFiles(
        paths,
        [&](std::span<IExportSink* const> sinks, std::vector<bool>& keep, std::string& reason) {
            std::vector<bool> sounding;
            if (!WriteRenderFiles(*render, sinks, FormatOf(context), context.progress, reason, &sounding))
                return false;
            // A row whose notes make no sound (a tone of silence, notes all cut) gets no file.
            keep = sounding;
            // When every row is silent the export fails, so the user gets a reason and not an
            // empty result.
            if (std::find(keep.begin(), keep.end(), true) == keep.end()) {
                reason = "no drum row of the item makes a sound";
                return false;
            }
            for (std::size_t i = 0; i < paths.size(); ++i)
                if (keep[i])
                    kept.push_back(paths[i]);
            return true;
        },
        why);
    // The caller's list is replaced only on success, and it names just the files that were kept.
    if (done)
        written = std::move(kept);
    return done;
}
