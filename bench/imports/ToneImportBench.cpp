// Importing a 13-second 96 kHz / 24-bit stereo WAV file as a tone (decoding,
// mixing to mono, converting to 44,100 Hz with libsoxr's very-high-quality
// recipe, and writing the tone file), beside sox converting the same file the
// same way in the same run: `sox IN -r 44100 -c 1 -b 16 OUT`. "vs_sox" is the
// import's time over sox's (goal: at most 2).

#include "Editor/domain/medium/ToneFile.h"
#include "Editor/domain/transfer/ToneImport.h"
#include "Editor/domain/tests/RunProgram.h"
#include "bench/SecondsPerIteration.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Run(const std::vector<std::string>& arguments)
{
    return RunProgram(arguments) == 0;
}

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("zte-tone-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        std::atexit([] { fs::remove_all(Folder()); });
        return path;
    }();
    return folder;
}

// Drums and a sweep, so that the converter works on every band.
const std::string& Input()
{
    static const std::string path = [] {
        const std::string file = Folder() / "in-96k-24.wav";
        Run({"sox", "-n", "-r", "96000", "-c", "2", "-b", "24", file, "synth", "13", "sine", "20-40000", "pinknoise",
             "vol", "0.5"});
        return file;
    }();
    return path;
}

double g_soxSeconds = 0;

void BM_Sox(benchmark::State& state)
{
    const std::string out = Folder() / "sox-out.wav";
    g_soxSeconds = SecondsPerIteration(state, [&] {
        if (!Run({"sox", Input(), "-r", "44100", "-c", "1", "-b", "16", out}))
            state.SkipWithError("sox failed");
    });
}
BENCHMARK(BM_Sox)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ToneImport(benchmark::State& state)
{
    const std::string out = Folder() / "SOUND000.ZT0";
    // The tone file goes through a temporary, as on the device.
    CToneFile::SetTemporaryFolder(Folder());
    std::size_t frames = 0;
    const double seconds = SecondsPerIteration(state, [&] {
        CToneSource source = LoadToneSource(Input());
        frames = source.samples.size();
        if (source.reason != CToneImportResult::kImported ||
            !CToneFile::Write(out, MakeToneRecord(0, static_cast<int>(frames)), source.samples))
            state.SkipWithError("the import failed");
    });
    state.counters["frames"] = static_cast<double>(frames);
    if (g_soxSeconds > 0)
        state.counters["vs_sox"] = seconds / g_soxSeconds;
}
BENCHMARK(BM_ToneImport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
