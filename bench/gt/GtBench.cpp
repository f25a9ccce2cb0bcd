// The audio thread takes a CMutex for every block it renders and converts
// 24-bit samples one by one; each is measured beside a baseline of the same
// work done by the standard library, so that the ratio is what counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/gt/Endianed.h"
#include "foundation/gt/Mutex.h"

namespace {

void BM_LockUnlock_Baseline_StdMutex(benchmark::State& state) {
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(BM_LockUnlock_Baseline_StdMutex);

void BM_LockUnlock_CMutexLock(benchmark::State& state) {
    GT::CMutex mutex;
    for (auto _ : state) {
        GT::CMutexLock lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LockUnlock_CMutexLock);

constexpr std::size_t kFrames = 4096;

void BM_Int24_Baseline_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> bytes(kFrames * 3, 0x5A);
    std::vector<unsigned char> copy(kFrames * 3);
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Int24_Baseline_Memcpy);

void BM_Int24_ReadWrite(benchmark::State& state) {
    const GT::CEndianed order(static_cast<int>(state.range(0)));
    std::vector<unsigned char> bytes(kFrames * 3, 0x5A);
    std::vector<unsigned char> copy(kFrames * 3);
    for (auto _ : state) {
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            order.WriteInt24(order.ReadInt24(&bytes[i]), &copy[i]);
        }
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Int24_ReadWrite)->Arg(0)->Arg(1);

}  // namespace
