// Reading a song of 200 tones, beside `cat` of the same folder's files (the
// bytes read and nothing more). The goal is a ratio of at most 2.
#include "Editor/domain/presets/Preset.h"
#include "Editor/domain/medium/Song.h"
#include "Editor/domain/medium/SongFolder.h"
#include "tools/devicegen/DeviceGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so that cat runs with this process's environment.
extern char** environ;

namespace {

// The generated song's folder path. The first call writes the song and later calls return the same
// path, so both benchmarks read the same files and generation stays outside their loops.
const std::string& ToneSong()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/zte-medium-bench-XXXXXX";
        const std::string root = ::mkdtemp(pattern) ? pattern : "/tmp";
        const std::string song = root + "/SONG0200.ZT0/";
        if (!DeviceGen::GenerateToneSong(song))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(ToneSong()).parent_path().parent_path()); });
        return song;
    }();
    return folder;
}

void BM_ReadToneSong_Baseline_Cat(benchmark::State& state)
{
    std::vector<std::string> arguments{"cat"};
    for (const auto& entry : std::filesystem::directory_iterator(ToneSong()))
        arguments.push_back(entry.path().string());
    // These pointers go into the strings of arguments, so they are taken only once that vector is
    // complete: a later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // posix_spawnp finds the end of the argument list by this null.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the child's standard output on /dev/null, so the output costs no terminal or pipe.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // A failed spawn short-circuits the test, so waitpid never sees the initial pid of 0,
        // which would mean any child of the process group. The wait reaps the child and keeps the
        // iteration open until cat has ended.
        if (::posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid)
            state.SkipWithError("cat could not run");
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_ReadToneSong_Baseline_Cat)->Unit(benchmark::kMillisecond);

void BM_ReadToneSong(benchmark::State& state)
{
    CPreset preset;
    CSong song(&preset);
    CSong::CInfo info;
    info.SetFolder(ToneSong());
    for (auto _ : state) {
        if (!song.ReadFromFolder(info))
            state.SkipWithError("the song did not read");
    }
    // The tone cache is a singleton that outlives this song, so its slots are set to null to leave
    // later benchmarks no samples from this run.
    for (int slot = 0; slot < ToneSlotCount; ++slot)
        CToneSampleCache::GetInstance().Set(slot, nullptr);
}
BENCHMARK(BM_ReadToneSong)->Unit(benchmark::kMillisecond);

} // namespace
