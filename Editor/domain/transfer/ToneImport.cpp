#include "Editor/domain/transfer/ToneImport.h"

#include "Editor/domain/medium/MediumIo.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/medium/ZtFile.h"
#include "Editor/domain/transfer/SoundFileHeaders.h"
#include "Editor/domain/transfer/ToneDecoder.h"
#include "foundation/gt/FileSystem.h"
#include "sound/formats/Channel.h"
#include "sound/formats/ChannelCollection.h"
#include "sound/waves/Wave.h"
#include "sound/waves/WaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kSongToneGroup = 1;
constexpr int kNoTone = 255;

bool IsToneSampleFormat(const SL::CBitDepth& depth)
{
    // An 8-bit AIFF file is signed, yet its bit depth says INTEGER8 like any
    // 8-bit file.
    return depth == SL::CBitDepth::INTEGER8 || depth == SL::CBitDepth::INTEGER16;
}

bool UsesSongSlot(const CDrumKit::CNote& note, int slot)
{
    return note.toneGroup == kSongToneGroup && note.tone == slot;
}

// Whether a record of the kit other than `except` plays song tone `slot`.
bool KitUsesSlot(const CDrumKit& kit, int slot, const CDrumKit::CNote* except, int exceptNote = -1)
{
    return std::any_of(kit.notes.begin(), kit.notes.end(), [&](const CDrumKit::CNote& note) {
        return &note != except && (exceptNote < 0 || note.note != exceptNote) && UsesSongSlot(note, slot);
    });
}

} // namespace

std::optional<std::vector<double>> LoadWaveAsMono(const std::string& path)
{
    std::uint64_t size = 0;
    if (!GT::GetFileSize(path, size) || size > ToneImport::MaxFileSize)
        return std::nullopt;
    SL::CWaveFile file(true);
    file.SetFormats({SL::CWaveFileFormat::WINWAVE, SL::CWaveFileFormat::AIFF});
    const boost::shared_ptr<SL::IWave> wave = file.Load(path, false, SL::CBitDepth::FLOAT64);
    if (!wave || !IsToneSampleFormat(wave->GetBitDepth()))
        return std::nullopt;
    const double rate = wave->GetSampleRate();
    if (!std::isfinite(rate) || std::lround(rate) != ToneImport::SampleRate)
        return std::nullopt;
    const SL::CChannelCollection* channels = wave->GetChannelCollectionObject();
    if (!channels || channels->empty() || channels->size() > 2)
        return std::nullopt;

    std::vector<const SL::CChannel<SL::FLOAT64>*> typed;
    std::size_t frames = 0;
    for (const auto& channel : *channels) {
        const auto* samples = dynamic_cast<const SL::CChannel<SL::FLOAT64>*>(channel.get());
        if (!samples)
            return std::nullopt;
        // Channels of one file hold the same frames; should one be shorter,
        // the frames all of them hold are taken.
        frames = typed.empty() ? samples->GetSize() : std::min(frames, samples->GetSize());
        typed.push_back(samples);
    }
    std::vector<double> mono(frames, 0.0);
    const double count = static_cast<double>(typed.size());
    for (const auto* channel : typed) {
        const double* values = channel->GetData();
        for (std::size_t i = 0; i < frames; ++i)
            mono[i] += values[i] / count;
    }
    return mono;
}

CToneSource LoadToneSource(const std::string& path)
{
    CToneSource source;
    // Opening a pipe does not wait for its writer; whatever is opened is then
    // read only if it is a regular file, through this descriptor.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return source;
    const std::unique_ptr<const int, void (*)(const int*)> closer(&descriptor, [](const int* d) { ::close(*d); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        source.reason = CToneImportResult::kNotAFile;
        return source;
    }
    // The file opened, not whatever the name may lead to by now.
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    if (std::optional<std::vector<double>> samples = LoadWaveAsMono(opened)) {
        source.reason = CToneImportResult::kImported;
        source.frames = static_cast<std::int64_t>(samples->size());
        source.rate = ToneImport::SampleRate;
        source.samples = std::move(*samples);
        const std::int64_t promised = SoundFileHeaders::PromisedFramesPastEnd(
            SoundFileHeaders::DescriptorReader(descriptor), static_cast<std::uint64_t>(status.st_size));
        if (promised > source.frames)
            source.promised = promised;
        return source;
    }
    CDecodedTone decoded = DecodeToneDescriptor(descriptor, CDrumKit::MaxToneFrames);
    source.rate = decoded.fileRate;
    source.promised = decoded.promised;
    if (decoded.result == CDecodedTone::kUnsupportedRate) {
        source.reason = CToneImportResult::kUnsupportedRate;
    } else if (decoded.result == CDecodedTone::kDamaged) {
        source.reason = CToneImportResult::kDamaged;
        source.frames = decoded.frames;
    } else if (decoded.result == CDecodedTone::kDecoded) {
        source.reason = CToneImportResult::kImported;
        source.frames = decoded.frames;
        source.samples = std::move(decoded.samples);
    }
    return source;
}

CToneImportResult CheckToneFits(const CToneSource& source, const CDrumKit& kit, int note)
{
    CToneImportResult result;
    if (!kit.FindNote(note)) {
        result.reason = CToneImportResult::kNoNote;
    } else if (source.reason != CToneImportResult::kImported) {
        result.reason = source.reason;
        result.rate = source.rate;
        result.frames = source.frames;
        result.promised = source.promised;
    } else if (source.frames < ToneImport::MinFrames) {
        result.reason = CToneImportResult::kTooShort;
        result.frames = source.frames;
    } else if (source.promised > source.frames) {
        result.reason = CToneImportResult::kCutShort;
        result.frames = source.frames;
        result.promised = source.promised;
    } else if (const long long others = kit.GetTotalToneFrames(note); others + source.frames > CDrumKit::MaxToneFrames) {
        // The uncut count is checked: a tone just over the budget is refused even
        // when its cut would fit.
        result.reason = CToneImportResult::kTooLong;
        result.frames = source.frames;
        result.room = std::max<long long>(0, CDrumKit::MaxToneFrames - others);
    }
    return result;
}

void TakePartThatFits(CToneSource& source, std::int64_t room)
{
    const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(room, 0, static_cast<std::int64_t>(source.samples.size())));
    source.samples.resize(kept / ToneImport::FrameGranularity * ToneImport::FrameGranularity);
    source.frames = static_cast<std::int64_t>(source.samples.size());
    // A straight line down to silence at the last frame.
    const std::size_t fade = std::min<std::size_t>(kCutFadeFrames, source.samples.size());
    const std::size_t start = source.samples.size() - fade;
    for (std::size_t i = 0; i < fade; ++i)
        source.samples[start + i] *= static_cast<double>(fade - 1 - i) / static_cast<double>(fade);
}

bool CheckToneLength(std::vector<double>& samples, const CDrumKit& kit, const CDrumKit::CNote& record)
{
    const auto frames = static_cast<long long>(samples.size());
    if (frames < ToneImport::MinFrames)
        return false;
    // The uncut count is checked: a tone just over the budget is refused even
    // when its cut would fit.
    if (kit.GetTotalToneFrames(record.note) + frames > CDrumKit::MaxToneFrames)
        return false;
    samples.resize(samples.size() / ToneImport::FrameGranularity * ToneImport::FrameGranularity);
    return true;
}

int ChooseToneSlot(const CDrumKit::CNote& record, const CSong& song, const CDrumKit& kit, int selectedKit,
                   const std::vector<int>& heldSlots)
{
    const CTones& tones = song.tones;
    const auto held = [&heldSlots](int slot) {
        return std::find(heldSlots.begin(), heldSlots.end(), slot) != heldSlots.end();
    };
    if (record.UsesSongTone()) {
        const int slot = record.tone;
        bool shared = tones[static_cast<std::size_t>(slot)].unreadable || KitUsesSlot(kit, slot, &record) || held(slot);
        for (std::size_t k = 0; !shared && k < song.drumKits.size(); ++k) {
            // The song kit the working kit came from still holds this note's
            // old settings: that record is the one being replaced.
            const int exceptNote = static_cast<int>(k) == selectedKit ? record.note : -1;
            shared = KitUsesSlot(song.drumKits[k], slot, nullptr, exceptNote);
        }
        if (!shared)
            return slot;
    }
    // A new slot: free, and named by no record, so that no kit starts sounding
    // the new tone unasked.
    for (int slot = 0; slot < static_cast<int>(tones.size()) && slot < ToneSlotCount; ++slot) {
        if (!tones[static_cast<std::size_t>(slot)].Id.empty() || tones[static_cast<std::size_t>(slot)].unreadable ||
            held(slot))
            continue;
        if (KitUsesSlot(kit, slot, nullptr) ||
            std::any_of(song.drumKits.begin(), song.drumKits.end(),
                        [slot](const CDrumKit& songKit) { return KitUsesSlot(songKit, slot, nullptr); }))
            continue;
        return slot;
    }
    return -1;
}

CTone MakeToneRecord(int slot, int frames)
{
    CTone tone;
    tone.Id = ToneIdOfSlot(slot);
    tone.waveName = WaveNameOfSlot(slot);
    tone.loopMode = 0;
    tone.loopStart = 0;
    tone.loopValue2 = 0;
    tone.loopValue3 = frames - 1;
    tone.envelope = {{{0, 1.0}, {frames, 1.0}, {0, 0.0}, {0, 0.0}}};
    return tone;
}

CToneImportResult ImportToneFile(const std::string& path, int note, CDrumKit& kit, CSong& song, int selectedKit,
                                 const std::vector<int>& heldSlots)
{
    if (!kit.FindNote(note) || kit.songTones != &song.tones)
        return {CToneImportResult::kNoNote};
    return ImportToneSource(LoadToneSource(path), note, kit, song, selectedKit, heldSlots);
}

CToneImportResult ImportToneSource(CToneSource source, int note, CDrumKit& kit, CSong& song, int selectedKit,
                                   const std::vector<int>& heldSlots)
{
    // The kit must play the song's tones: the new tone goes into the song.
    CDrumKit::CNote* record = kit.FindNote(note);
    if (!record || kit.songTones != &song.tones)
        return {CToneImportResult::kNoNote};
    if (CToneImportResult fits = CheckToneFits(source, kit, note); !fits)
        return fits;
    std::optional<std::vector<double>> samples = std::move(source.samples);
    samples->resize(samples->size() / ToneImport::FrameGranularity * ToneImport::FrameGranularity);
    int slot = ChooseToneSlot(*record, song, kit, selectedKit, heldSlots);
    if (slot < 0 && !heldSlots.empty()) {
        // No slot is free: the song's tones come first, what Undo would play comes second.
        slot = ChooseToneSlot(*record, song, kit, selectedKit);
    }
    if (slot < 0 || static_cast<std::size_t>(slot) >= song.tones.size())
        return {CToneImportResult::kNoSlot};
    const auto frames = static_cast<int>(samples->size());
    if (!song.IsRead() || !IsPlainFolder(song.info.folder))
        return {CToneImportResult::kNotWritten};
    if (!song.HasRoomForTone(slot, frames))
        return {CToneImportResult::kNoRoomOnDevice};
    const CTone tone = MakeToneRecord(slot, frames);
    std::string folder = song.info.folder;
    if (folder.back() != '/')
        folder += '/';
    if (!CToneFile::Write(folder + CToneFile::SlotFileName(slot), tone, *samples))
        return {CToneImportResult::kNotWritten};

    record->toneGroup = kSongToneGroup;
    record->tone = static_cast<std::uint8_t>(slot);
    record->name = FormatNumbered("songVoice.", note);
    record->level = 1.0;
    record->pan = 64;
    record->gain = 32767.0;
    // The hi-hats cut each other off, as on the device.
    record->choke = note == 42 || note == 46;

    song.tones[static_cast<std::size_t>(slot)] = tone;
    // Replaces the slot's old wave in the synthesizer's cache, after the
    // voices that could still be playing it are gone.
    CToneSampleCache::GetInstance().Set(slot, std::make_shared<const std::vector<double>>(std::move(*samples)));
    return {};
}
