#include "Editor/domain/medium/SongFolder.h"

#include "Editor/domain/medium/MediumIo.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFiles.h"
#include "Editor/domain/medium/ToneFile.h"
#include "audio/BufferedWaveSamples.h"
#include "foundation/gt/FileSystem.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <fstream>
#include <limits>

namespace {

std::string FolderWithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void RemoveSongWave(int slot)
{
    const std::string name = WaveNameOfSlot(slot);
    while (CBufferedWaveSamples::GetInstance().Remove(name)) {
    }
}

void RegisterSongWave(int slot, const CToneSamples& samples)
{
    if (!samples || samples->empty())
        return;
    const auto count = static_cast<std::uint32_t>(samples->size());
    CBufferedWaveSamples::GetInstance().AddNew()->Assign(
        samples->data(), count,
        SL::CSampleAttribute(SL::CBitDepth::FLOAT64, 44100.0, 1, static_cast<std::int32_t>(count), 1),
        WaveNameOfSlot(slot), samples);
}

bool InSlots(int slot)
{
    return slot >= 0 && slot < ToneSlotCount;
}

// The files a song folder holds and we replace by writing beside them.
bool IsSongFileName(std::string_view name)
{
    if (name == CPatternFile::FileName || name == CArrangeFile::FileName || name == CDrumKitFile::FileName)
        return true;
    for (int slot = 0; slot < ToneSlotCount; ++slot) {
        if (name == CToneFile::SlotFileName(slot))
            return true;
    }
    return false;
}

} // namespace

std::string ToneIdOfSlot(int slot)
{
    return FormatNumbered("songTone.", slot);
}

std::string WaveNameOfSlot(int slot)
{
    return FormatNumbered("songWave.", slot);
}

std::uint64_t RoundUpToRoom(std::uint64_t bytes)
{
    if (bytes > std::numeric_limits<std::uint64_t>::max() - RoomUnit)
        return std::numeric_limits<std::uint64_t>::max();
    return (bytes + RoomUnit - 1) / RoomUnit * RoomUnit;
}

// Tone sample cache ----------------------------------------------------------

CToneSampleCache& CToneSampleCache::GetInstance()
{
    static CToneSampleCache cache;
    return cache;
}

CToneSamples CToneSampleCache::Get(int slot) const
{
    return InSlots(slot) ? m_lists[static_cast<std::size_t>(slot)] : nullptr;
}

void CToneSampleCache::Set(int slot, CToneSamples samples)
{
    if (!InSlots(slot))
        return;
    RemoveSongWave(slot);
    m_lists[static_cast<std::size_t>(slot)] = std::move(samples);
    RegisterSongWave(slot, m_lists[static_cast<std::size_t>(slot)]);
}

void CToneSampleCache::SetAll(const CToneSampleLists& lists)
{
    for (int slot = 0; slot < ToneSlotCount; ++slot) {
        RemoveSongWave(slot);
        m_lists[static_cast<std::size_t>(slot)] = lists[static_cast<std::size_t>(slot)];
        RegisterSongWave(slot, m_lists[static_cast<std::size_t>(slot)]);
    }
}

void CToneSampleCache::Reset(int slot)
{
    if (InSlots(slot))
        m_lists[static_cast<std::size_t>(slot)].reset();
}

// Tones of a folder ------------------------------------------------------------

namespace {

// Reads the slot's file into a fresh tone and its samples.
bool ReadToneSlot(const std::string& path, int slot, CTone& tone, CToneSamples& samples)
{
    CTone read;
    auto values = std::make_shared<std::vector<double>>();
    std::string why;
    read.Id = ToneIdOfSlot(slot);
    if (!CToneFile::Read(path, read, *values, &why)) {
        // The device wrote something we cannot read: keep the slot, so that
        // neither a release nor an import deletes or overwrites it.
        read.unreadable = true;
        read.whyUnreadable = std::move(why);
        tone = std::move(read);
        return false;
    }
    read.waveName = WaveNameOfSlot(slot);
    tone = std::move(read);
    samples = std::move(values);
    return true;
}

}  // namespace

bool ReadSongTones(const std::string& songFolder, CTones& tones, CToneSampleLists& lists)
{
    if (!IsPlainFolder(songFolder))
        return false;
    const std::string folder = FolderWithSlash(songFolder);
    CTones read(ToneSlotCount);
    CToneSampleLists samples;
    for (int slot = 0; slot < ToneSlotCount; ++slot) {
        const std::string path = folder + CToneFile::SlotFileName(slot);
        if (!PathExists(path))
            continue;
        ReadToneSlot(path, slot, read[static_cast<std::size_t>(slot)], samples[static_cast<std::size_t>(slot)]);
    }
    tones = std::move(read);
    lists = std::move(samples);
    return true;
}

bool RetryUnreadableTones(const std::string& songFolder, CTones& tones)
{
    if (!IsPlainFolder(songFolder))
        return false;
    const std::string folder = FolderWithSlash(songFolder);
    bool repaired = false;
    for (int slot = 0; slot < ToneSlotCount && static_cast<std::size_t>(slot) < tones.size(); ++slot) {
        CTone& tone = tones[static_cast<std::size_t>(slot)];
        if (!tone.unreadable)
            continue;
        CToneSamples samples;
        if (!ReadToneSlot(folder + CToneFile::SlotFileName(slot), slot, tone, samples))
            continue;
        CToneSampleCache::GetInstance().Set(slot, std::move(samples));
        repaired = true;
    }
    return repaired;
}

bool LoadSongTones(const std::string& songFolder, CTones& tones)
{
    CToneSampleLists lists;
    if (!ReadSongTones(songFolder, tones, lists))
        return false;
    CToneSampleCache::GetInstance().SetAll(lists);
    return true;
}

bool DeleteUnusedToneFiles(const std::string& songFolder, const CTones& tones)
{
    if (!IsPlainFolder(songFolder))
        return false;
    const std::string folder = FolderWithSlash(songFolder);
    for (int slot = 0; slot < ToneSlotCount && static_cast<std::size_t>(slot) < tones.size(); ++slot) {
        const CTone& tone = tones[static_cast<std::size_t>(slot)];
        if (!tone.Id.empty() || tone.unreadable)
            continue;
        const std::string path = folder + CToneFile::SlotFileName(slot);
        if (!IsPlainFile(path))
            continue;
        if (!GT::MakeAccessibleToAll(path) || !GT::RemoveFile(path))
            return false;
    }
    return true;
}

// The song's folder operations --------------------------------------------------

void CSong::CInfo::SetName(std::string_view text)
{
    name.assign(text.substr(0, 8));
    if (!name.empty())
        name.resize(8, '\0');
}

void CSong::CInfo::SetFolder(std::string_view path)
{
    folder.assign(path);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
}

bool CSong::ReadFromFolder(const CInfo& source)
{
    if (source.folder.empty() || !IsPlainFolder(source.folder))
        return false;
    // Writes cut short by a crash or a pulled medium left their temporaries here.
    Platform::RemoveLeftoverTemporaries(FolderWithSlash(source.folder), IsSongFileName);
    // Everything is read into a song of its own: a failure leaves this one,
    // and the waves the synthesizer plays, as they were.
    CSong read(preset);
    CToneSampleLists lists;
    if (!read.ReadUnchanged(source, &lists))
        return false;
    CToneSampleCache::GetInstance().SetAll(lists);
    *this = read;
    // Step lengths follow the song's patterns, found through the collection
    // reference, which names this song.
    for (CArrange& arrange : arranges)
        arrange.Normalise();
    return true;
}

bool CSong::ReadUnchanged(const CInfo& source, CToneSampleLists* toneSamples)
{
    if (source.folder.empty() || !IsPlainFolder(source.folder))
        return false;
    const std::string folder = FolderWithSlash(source.folder);
    const auto open = [&folder](std::string_view name, std::ifstream& stream) {
        const std::string path = folder + std::string(name);
        if (IsPlainFile(path))
            stream.open(path, std::ios::binary);
        return stream.is_open();
    };
    std::ifstream patternStream;
    std::ifstream arrangeStream;
    std::ifstream kitStream;
    if (!open(CPatternFile::FileName, patternStream) || !open(CArrangeFile::FileName, arrangeStream) ||
        !open(CDrumKitFile::FileName, kitStream))
        return false;
    CSong read(preset);
    if ((toneSamples && !ReadSongTones(folder, read.tones, *toneSamples)) || !ReadDrumKitFile(kitStream, read.drumKits) ||
        !ReadPatternFile(patternStream, read.patterns) || !ReadArrangeFile(arrangeStream, read.arranges))
        return false;
    *this = read;
    info = source;
    return true;
}

bool CSong::HasRoomForFile(std::string_view fileName, std::uint64_t size) const
{
    // The new file is written beside the old one, which goes only once the new
    // one is complete: it needs its whole size (a longer old file's tail is
    // copied too) on top of what the old one takes.
    const std::string path = FolderWithSlash(info.folder) + std::string(fileName);
    std::uint64_t existing = 0;
    if (IsPlainFile(path) && !GT::GetFileSize(path, existing))
        return false;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    return GT::GetDiskSpace(info.folder, total, free) && free >= RoundUpToRoom(std::max(size, existing));
}

bool CSong::HasRoomForTone(int slot, std::int64_t frames) const
{
    if (!IsRead() || !InSlots(slot) || frames < 0)
        return false;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    if (!GT::GetDiskSpace(info.folder, total, free))
        return false;
    // The slot's old file stays until the new one is complete: its space is
    // not free for the new one.
    const std::uint64_t need = RoundUpToRoom(CToneFile::FixedSize + 2 * static_cast<std::uint64_t>(frames));
    return free >= need;
}

bool CSong::WriteSongFile(std::string_view fileName, std::uint64_t size,
                          const std::function<bool(std::ostream&)>& write)
{
    const std::string path = FolderWithSlash(info.folder) + std::string(fileName);
    if (!HasRoomForFile(fileName, size))
        return false;
    // A read-only file is made writable first; a link is never followed.
    if (PathExists(path) && (!IsPlainFile(path) || !GT::MakeAccessibleToAll(path)))
        return false;
    return UpdateFileAtomically(path, size, write);
}

namespace {

// The device stores `stored` entities: an index beyond them (a file may hold
// more) is refused rather than reported as written.
template <typename List>
bool IsWritableIndex(const List& list, int index, int stored)
{
    return index >= 0 && index < std::min<int>(static_cast<int>(list.size()), stored);
}

// Puts the entity at the index, writes the file and puts the old one back when
// the write fails.
template <typename List, typename Write>
bool ReplaceAndWrite(List& list, int index, const typename List::value_type& entity, Write write)
{
    auto& slot = list[static_cast<std::size_t>(index)];
    const typename List::value_type kept = slot;
    slot = entity;
    if (write())
        return true;
    slot = kept;
    return false;
}

} // namespace

bool CSong::WritePattern(int index, const CPattern& pattern)
{
    if (pattern.name.empty() || !IsWritableIndex(patterns, index, CPatternFile::PatternCount) || !IsRead())
        return false;
    return ReplaceAndWrite(patterns, index, pattern, [this] {
        return WriteSongFile(CPatternFile::FileName, CPatternFile::WrittenSize,
                             [this](std::ostream& stream) { return WritePatternFile(stream, patterns); });
    });
}

bool CSong::WriteArrange(int index, const CArrange& arrange)
{
    if (arrange.name.empty() || arrange.steps.empty() || !IsWritableIndex(arranges, index, CArrangeFile::ArrangeCount) ||
        !IsRead())
        return false;
    return ReplaceAndWrite(arranges, index, arrange, [this] {
        return WriteSongFile(CArrangeFile::FileName, CArrangeFile::WrittenSize,
                             [this](std::ostream& stream) { return WriteArrangeFile(stream, arranges); });
    });
}

bool CSong::WriteDrumKit(int index, const CDrumKit& kit)
{
    if (kit.name.empty() || !IsWritableIndex(drumKits, index, CDrumKitFile::DrumKitCount) || !IsRead() ||
        !kit.songTones)
        return false;
    CDrumKit& slot = drumKits[static_cast<std::size_t>(index)];
    const CDrumKit kept = slot;
    const CTones keptTones = tones;
    if (kit.songTones != &tones && *kit.songTones != tones)
        tones = *kit.songTones;
    slot = kit;
    slot.songTones = &tones;
    slot.name = kept.name;

    // The kit file first: the tones it no longer uses are released and their
    // files deleted only once it is written, so a failed write never leaves a
    // kit pointing at deleted tones.
    if (!WriteSongFile(CDrumKitFile::FileName, CDrumKitFile::WrittenSize,
                       [this](std::ostream& stream) { return WriteDrumKitFile(stream, drumKits); })) {
        tones = keptTones;
        slot = kept;
        return false;
    }
    return ReleaseTones(true);
}

bool CSong::ReleaseUnusedTones(bool deleteFiles)
{
    return ReleaseTones(deleteFiles && !info.protect);
}

bool CSong::ReleaseTones(bool deleteFiles)
{
    if (!IsRead())
        return false;
    ClearUnusedTones();
    for (int slot = 0; slot < ToneSlotCount && static_cast<std::size_t>(slot) < tones.size(); ++slot)
        if (tones[static_cast<std::size_t>(slot)].waveName.empty())
            CToneSampleCache::GetInstance().Reset(slot);
    return !deleteFiles || DeleteUnusedToneFiles(info.folder, tones);
}
