#pragma once

#include "Editor/domain/medium/SongFolder.h"
#include "Editor/domain/song/ZTCollection.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CPreset;

// The song read from the device. Its kits may use the preset tones (group 0)
// and its arrangements the preset patterns.
class CSong : public CZTCollection {
public:
    // One entry of the device's song list.
    struct CInfo {
        std::string folder; // ends with "/"
        std::string name;
        bool protect = false;

        // Padded with NUL characters or cut to 8; an empty name stays empty.
        void SetName(std::string_view text);
        // "/" is added unless the path ends with "/" or a backslash.
        void SetFolder(std::string_view path);
        bool operator==(const CInfo&) const = default;
    };

    static constexpr int PatternCount = 100;
    static constexpr int ArrangeCount = 5;
    static constexpr int DrumKitCount = 5;
    static constexpr int ToneCount = 200;

    // An empty song: default patterns, arrangements and tones, kits without notes.
    explicit CSong(CPreset* preset = nullptr);
    // Copies bind the copied kits to the copy's own tone list.
    CSong(const CSong& other);
    CSong& operator=(const CSong& other);

    std::string GetName() const override { return info.name; }
    bool IsLoaded() const { return !info.name.empty(); }

    // Resets every tone no kit note uses and drops its wave from the cache.
    // Tones whose file could not be read stay.
    void ClearUnusedTones();

    // Read from a song folder: the song's files can be written back.
    bool IsRead() const { return !info.folder.empty(); }

    // Reads the song folder's tones, kits, patterns and arrangements. A failed
    // read leaves the song, and the waves its tones play, as they were.
    bool ReadFromFolder(const CInfo& source);
    // Reads the song folder's kits, patterns and arrangements, and its tones'
    // samples into `toneSamples` when given, changing nothing on the medium
    // and nothing the synthesizer plays: for exports. The steps keep the
    // lengths the file gives them.
    bool ReadUnchanged(const CInfo& source, CToneSampleLists* toneSamples = nullptr);
    // Puts the entity into the song and writes the song's file. Nothing
    // changes when the write fails; the file is replaced whole or not at all.
    bool WritePattern(int index, const CPattern& pattern);
    bool WriteArrange(int index, const CArrange& arrange);
    // The kit keeps the slot's name. Tones no kit uses any more are released
    // and their files deleted once the kit file is written, in a protected
    // song too: writing into it is what the user agreed to.
    bool WriteDrumKit(int index, const CDrumKit& kit);
    // Tones no kit uses lose their samples and their slots. With deleteFiles
    // their files go too, except from a write-protected song: its folder
    // changes only after the user's OK, and a release asks nothing.
    bool ReleaseUnusedTones(bool deleteFiles);
    // Whether the medium can hold a tone of that many frames in the slot.
    bool HasRoomForTone(int slot, std::int64_t frames) const;

    CPreset* preset = nullptr;
    CInfo info;

private:
    void BindKits();
    bool ReleaseTones(bool deleteFiles);
    bool HasRoomForFile(std::string_view fileName, std::uint64_t size) const;
    bool WriteSongFile(std::string_view fileName, std::uint64_t size,
                       const std::function<bool(std::ostream&)>& write);
};

class CSongInfos : public std::vector<CSong::CInfo> {
public:
    using std::vector<CSong::CInfo>::vector;
    virtual ~CSongInfos() = default;
};
