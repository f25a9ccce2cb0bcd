// Two roads of sample buffers.
//
// Reading a wave file linearly, through a file-backed buffer and through the
// file sample iterator, beside reading the whole file at once: "reads_per_MiB"
// counts the read system calls (from /proc/self/io) per MiB of samples, which
// must stay far below one per sample; "x_plain" is the time against the plain
// read.
//
// The audio callback's road: a referential buffer laid over the device's
// block and filled by the transformer from a sample iterator, per 256-frame
// stereo 16-bit block, beside a plain int16 copy loop over the same samples.
// "budget_pct" is the share of the block's 5.8 ms of real time that one block
// takes (the budget is 1%).
#include "sound/waves/FileSampleBufferFactory.h"
#include "sound/waves/FileSampleIterator.h"
#include "sound/waves/ReferentialSampleBuffer.h"
#include "sound/waves/SampleTransformer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kFileFrames = 1 << 20; // 4 MiB of stereo 16-bit samples
constexpr std::int32_t kBlockFrames = 256;
constexpr double kBlockSeconds = kBlockFrames / 44100.0;

std::int64_t ReadCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "syscr:")
            return value;
    }
    return 0;
}

// A stereo 16-bit wave file written through the output iterator, once.
const std::string& TestFile()
{
    static const std::string path = [] {
        std::string pattern = std::string(ZTE_BINARY_DIR) + "/filebuffers-bench-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0)
            close(fd);
        std::atexit([] { std::remove(TestFile().c_str()); });
        SL::CFileSampleBufferFactory factory;
        const SL::CSampleAttribute attribute(SL::CBitDepth::INTEGER16, 44100.0, 2, kFileFrames, 1);
        auto out = factory.CreateOutputIterator(pattern, attribute, SL::CWaveFileFormat::WINWAVE);
        auto& typed = dynamic_cast<SL::ITypedOutputSampleIterator<SL::INTEGER16>&>(*out);
        for (std::int32_t i = 0; typed.HasNext(); ++i) {
            typed.Put(static_cast<std::int16_t>(i * 7));
            typed.Next();
        }
        SL::FinishSampleOutput(*out);
        return pattern;
    }();
    return path;
}

std::int64_t PlainRead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::int64_t sum = 0;
    for (std::size_t i = 46; i + 1 < bytes.size(); i += 2) {
        std::int16_t value;
        std::memcpy(&value, &bytes[i], 2);
        sum += value;
    }
    return sum;
}

std::int64_t BufferRead(const std::string& path)
{
    const auto buffer = SL::CFileSampleBufferFactory().CreateInputBuffer(path);
    const auto& typed = dynamic_cast<const SL::ITypedSampleBuffer<SL::INTEGER16>&>(*buffer);
    std::int64_t sum = 0;
    const auto end = typed.EndInput();
    for (auto in = typed.BeginInput(); in != end; ++in)
        sum += *in;
    return sum;
}

std::int64_t IteratorRead(const std::string& path)
{
    const auto iterator = SL::CFileSampleBufferFactory().CreateInputIterator(path);
    auto& typed = dynamic_cast<SL::ITypedInputSampleIterator<SL::INTEGER16>&>(*iterator);
    std::int64_t sum = 0;
    for (; typed.HasNext(); typed.Next())
        sum += typed.Get();
    return sum;
}

void BM_FileRead(benchmark::State& state, std::int64_t (*read)(const std::string&))
{
    const std::string& path = TestFile();
    double plainSeconds = 0.0;
    double readSeconds = 0.0;
    std::int64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(PlainRead(path));
        const auto t1 = Clock::now();
        const std::int64_t before = ReadCalls();
        benchmark::DoNotOptimize(read(path));
        calls += ReadCalls() - before - 1; // the look at /proc/self/io itself
        const auto t2 = Clock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double step = std::chrono::duration<double>(t2 - t1).count();
        readSeconds += step;
        state.SetIterationTime(step);
    }
    const double mebibytes = kFileFrames * 4.0 / (1 << 20) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFileFrames * 4);
    state.counters["reads_per_MiB"] = static_cast<double>(calls) / mebibytes;
    state.counters["x_plain"] = plainSeconds > 0.0 ? readSeconds / plainSeconds : 0.0;
}

BENCHMARK_CAPTURE(BM_FileRead, Buffer, &BufferRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FileRead, Iterator, &IteratorRead)->UseManualTime()->Unit(benchmark::kMillisecond);

// An endless source of 16-bit samples, as the synthesizer is.
class CToneIterator : public SL::ITypedInputSampleIterator<SL::INTEGER16>
{
public:
    bool HasNext() const override { return true; }
    void Next() override { ++phase; }
    std::int16_t Get() const override { return static_cast<std::int16_t>(phase * 13); }
    const SL::CSampleAttribute& GetSampleAttribute() const override { return attribute; }
    void SetLocation(std::int32_t) override {}
    std::int32_t GetLocation() const override { return 0; }

private:
    SL::CSampleAttribute attribute{SL::CBitDepth::INTEGER16, 44100.0, 2, 0, 1};
    std::int32_t phase = 0;
};

void PlainBlock(std::int16_t* block, std::int32_t& phase)
{
    for (std::int32_t i = 0; i < kBlockFrames * 2; ++i)
        block[i] = static_cast<std::int16_t>(phase++ * 13);
}

void BM_CallbackBlock(benchmark::State& state)
{
    std::vector<std::int16_t> device(kBlockFrames * 2);
    auto* bytes = reinterpret_cast<unsigned char*>(device.data());
    SL::CReferentialSampleBuffer<SL::INTEGER16> buffer(nullptr, nullptr, 2, 1);
    const auto transformer = SL::CreateSampleTransformer(SL::CBitDepth::INTEGER16);
    CToneIterator source;
    std::int32_t phase = 0;
    double plainSeconds = 0.0;
    double blockSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PlainBlock(device.data(), phase);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        buffer.SetRange(bytes, bytes + device.size() * 2);
        benchmark::DoNotOptimize(transformer->TransformToBuffer(source, buffer, 1));
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        plainSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double step = std::chrono::duration<double>(t2 - t1).count();
        blockSeconds += step;
        state.SetIterationTime(step);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockFrames);
    state.counters["x_plain"] = plainSeconds > 0.0 ? blockSeconds / plainSeconds : 0.0;
    state.counters["budget_pct"] = iterations > 0.0 ? blockSeconds / iterations / kBlockSeconds * 100.0 : 0.0;
}

BENCHMARK(BM_CallbackBlock)->UseManualTime();

} // namespace
