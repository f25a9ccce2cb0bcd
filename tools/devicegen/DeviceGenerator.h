#pragma once

// Writes device folders ("QUORIX/ZT0/" below a root) for tests, benchmarks and
// trying the editor without a device: the development test songs and variants
// that stress the readers (foreign header texts, pads that are not zero, a
// protected song, a song of 200 tones).

#include <string>
#include <vector>

namespace DeviceGen {

struct CSongSpec {
    std::string folder;  // "SONG0001.ZT0"
    std::string name;    // the song name in its information file
    bool protect = false;
};

// The songs GenerateDevice writes, in folder order.
std::vector<CSongSpec> ListSongs();

// Creates root + "/QUORIX/ZT0/" with its disk information and every song
// folder. With a wave data file the cloned-preset song also gets the preset
// kits. False when a file cannot be written.
bool GenerateDevice(const std::string& root, const std::string& waveDataPath = {});

// One song of 200 tones (slot i holds 4,400 + 64 × i frames) in the given
// folder, with its three song files and information.
bool GenerateToneSong(const std::string& songFolder);

} // namespace DeviceGen
