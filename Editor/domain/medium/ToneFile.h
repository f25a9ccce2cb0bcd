#pragma once

#include "Editor/domain/medium/ZtFile.h"

#include <string>
#include <string_view>
#include <vector>

class CTone;

// A song's own drum sound: envelope, loop region and 16-bit samples.
class CToneFile : public AZtFile {
public:
    static constexpr std::string_view FilePrefix = "SOUND";
    static constexpr std::uint64_t FixedSize = 84;
    // The device refuses shorter sounds.
    static constexpr std::int64_t MinimumSamples = 4400;

    std::string_view GetTypeText() const override { return "RHY TONE Ver1.00"; }
    std::string_view GetModelText() const override { return "ZT-315          "; }

    // On failure the tone and the samples stay as they were, and `why` (when
    // given) says what is wrong with the file, as a clause ("it holds fewer
    // than 4,400 samples").
    static bool Read(const std::string& path, CTone& tone, std::vector<double>& samples, std::string* why = nullptr);
    bool ReadBody(std::istream& stream, CTone& tone, std::vector<double>& samples, std::string* why = nullptr) const;
    // A complete new file: written to a temporary of its own in the
    // temporary folder, then copied over the target, which stays whole if the
    // copy fails. The temporary is removed either way.
    static bool Write(const std::string& path, const CTone& tone, const std::vector<double>& samples);
    bool WriteBody(std::ostream& stream, const CTone& tone, const std::vector<double>& samples) const;

    // Where Write puts its temporary: the user-data folder, set at start-up.
    static void SetTemporaryFolder(std::string folder);
    static const std::string& GetTemporaryFolder();

    // The file name of a tone slot: "SOUND007.ZT0".
    static std::string SlotFileName(int slot);
    // Loop mode code on the medium and the sound library's loop mode id; -1
    // and 0xFF for what the other side lacks.
    static int CodeToLoopMode(int code);
    static int LoopModeToCode(int id);
};
