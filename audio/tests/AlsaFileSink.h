#pragma once

// A HOME whose .asoundrc sends ALSA's default device to a raw file, so that what
// PortAudio plays can be read back. HOME must be the sink's folder when PortAudio
// starts: ALSA reads its configuration once per process.

#include "platform/fakes/EnvironmentScope.h"
#include "platform/fakes/Eventually.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace AudioTest {

class CAlsaFileSink {
public:
    // The folder, made HOME through the test's environment scope, which puts HOME
    // back (an unset one unset) when the test ends.
    CAlsaFileSink(const std::string& name, Platform::CEnvironmentVariablesScope& environment) : CAlsaFileSink(name)
    {
        UseAsHome(environment);
    }
    // The folder alone, for a sink that outlives one test: each test makes it HOME
    // through its own scope before PortAudio starts.
    explicit CAlsaFileSink(const std::string& name)
        : folder(std::filesystem::path(ZTE_BINARY_DIR) / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder);
        sink = folder / "out.raw";
        std::ofstream(folder / ".asoundrc") << "pcm.!default { type file slave.pcm \"null\" file \"" << sink.string()
                                            << "\" format \"raw\" }\n";
    }
    ~CAlsaFileSink()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    CAlsaFileSink(const CAlsaFileSink&) = delete;
    CAlsaFileSink& operator=(const CAlsaFileSink&) = delete;

    void UseAsHome(Platform::CEnvironmentVariablesScope& environment) const
    {
        environment.Set("HOME", folder.string());
    }

    std::uintmax_t SinkSize() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(sink, error);
        return error ? 0 : size;
    }

    // The 16-bit samples written so far.
    std::vector<std::int16_t> SinkSamples() const
    {
        std::ifstream in(sink, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    // Whether a sample other than silence has reached the file, from byte `from` on.
    bool HasSound(std::uintmax_t from = 0) const
    {
        std::ifstream in(sink, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from - from % 2));
        std::int16_t value = 0;
        while (in.read(reinterpret_cast<char*>(&value), sizeof value))
            if (value != 0)
                return true;
        return false;
    }

    // Waits until a sample other than silence reaches the file after byte `from`, reading
    // only what is new at each look. The sink is not paced and a preview's notes fall at
    // sample positions, so once `bound` bytes of silence have passed (six minutes of
    // stereo sound) none is coming, however busy the machine; a stream that stops writing
    // ends the wait at the shared test ceiling.
    bool WaitForSound(std::uintmax_t from = 0, std::uintmax_t bound = std::uintmax_t{360} * 44100 * 2 * 2) const
    {
        std::uintmax_t looked = from;
        bool heard = false;
        Platform::Eventually([&] {
            const std::uintmax_t size = SinkSize();
            heard = HasSound(looked);
            looked = size;
            return heard || looked >= from + bound;
        });
        return heard;
    }

    std::filesystem::path folder;
    std::filesystem::path sink;
};

} // namespace AudioTest
