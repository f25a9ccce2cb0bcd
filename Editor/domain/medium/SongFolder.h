#pragma once

// A song folder on the medium: its tones and the samples the synthesizer
// plays them from. CSong's reading and writing of the folder live in
// SongFolder.cpp beside these.

#include "Editor/domain/song/Tone.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int ToneSlotCount = 200;
// The medium allocates space in units of this many bytes.
constexpr std::uint64_t RoomUnit = 16384;

std::string ToneIdOfSlot(int slot);   // "songTone.007"
std::string WaveNameOfSlot(int slot); // "songWave.007"

// Samples are shared read-only with the buffered-wave cache, so a voice still
// playing a replaced tone keeps valid samples.
using CToneSamples = std::shared_ptr<const std::vector<double>>;
using CToneSampleLists = std::array<CToneSamples, ToneSlotCount>;

// The samples of the song's tones, one list per slot.
class CToneSampleCache {
public:
    static CToneSampleCache& GetInstance();

    // None for a slot without samples or outside the cache.
    CToneSamples Get(int slot) const;
    // Puts a slot's samples in place and into the buffered wave samples under
    // the slot's wave name, replacing what the slot had.
    void Set(int slot, CToneSamples samples);
    // Every slot at once, as a song read puts them in.
    void SetAll(const CToneSampleLists& lists);
    void Reset(int slot);

private:
    CToneSampleLists m_lists;
};

// Reads every tone file of the folder into tones and sample lists without
// touching the cache. A slot whose file exists but does not read is marked
// unreadable and stays taken.
bool ReadSongTones(const std::string& songFolder, CTones& tones, CToneSampleLists& lists);
// Reads the folder's tones into the collection and the cache.
bool LoadSongTones(const std::string& songFolder, CTones& tones);
// Reads again the files of the slots marked unreadable: a file that reads now
// gives its tone and its samples (into the cache); one that still does not
// keeps the mark with what is wrong now. True when any tone now reads.
bool RetryUnreadableTones(const std::string& songFolder, CTones& tones);
// Deletes the files of the slots whose tone is free; unreadable slots and
// anything that is not a plain file are left alone.
bool DeleteUnusedToneFiles(const std::string& songFolder, const CTones& tones);

// The bytes a file of that size takes on the medium.
std::uint64_t RoundUpToRoom(std::uint64_t bytes);
