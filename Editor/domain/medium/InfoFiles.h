#pragma once

// The device folder's disk information (which song is current) and each song
// folder's song information (name, write protection), and the song list built
// from them. Both files are only read.

#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/ZtFile.h"

#include <string>
#include <string_view>

class CDiskInfoFile : public AZtFile {
public:
    static constexpr std::string_view FileName = "DISKINF2.ZT0";

    std::string_view GetTypeText() const override { return "DISKINFO Ver2.00"; }
    std::string_view GetModelText() const override { return "ZT-315          "; }
    // The 4-character id of the current song folder.
    static bool Read(const std::string& path, std::string& id);
    static bool ReadBody(std::istream& stream, std::string& id);
};

class CSongInfoFile : public AZtFile {
public:
    static constexpr std::string_view FileName = "SONGINF2.ZT0";

    std::string_view GetTypeText() const override { return "SONGINFO Ver2.00"; }
    std::string_view GetModelText() const override { return "ZT-315          "; }
    // Fills the name and the protection flag.
    static bool Read(const std::string& path, CSong::CInfo& info);
    static bool ReadBody(std::istream& stream, CSong::CInfo& info);
};

// Lists the song folders ("SONG" + 4-character id + ".ZT0") of the device
// folder whose song information reads, sorted by name, and names the current
// song's folder: the disk information's, else the first readable one. False
// without a readable song folder.
bool BuildSongList(const std::string& deviceFolder, CSongInfos& songs, std::string& currentSongFolder);
