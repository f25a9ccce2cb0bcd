#include "audio/SynthWaveGenerator.h"

#include "sound/formats/VectorUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The generator whose block this thread is making, while it makes it.
thread_local const ASynthWaveGenerator* t_generatorMakingBlock = nullptr;

// Marks the thread as making a generator's block for the scope's life.
class CBlockMakingMark
{
public:
    explicit CBlockMakingMark(const ASynthWaveGenerator* generator) : m_outer(t_generatorMakingBlock)
    {
        t_generatorMakingBlock = generator;
    }
    ~CBlockMakingMark() { t_generatorMakingBlock = m_outer; }
    CBlockMakingMark(const CBlockMakingMark&) = delete;
    CBlockMakingMark& operator=(const CBlockMakingMark&) = delete;

private:
    const ASynthWaveGenerator* m_outer;
};

// Four values at a time: lanes of doubles, of their 64-bit comparisons, of
// 32-bit and of 16-bit integers.
using CRoundQuad = double __attribute__((vector_size(32)));
using CRoundMask = std::int64_t __attribute__((vector_size(32)));
using CRoundWhole = std::int32_t __attribute__((vector_size(16)));
using CRoundShort = std::int16_t __attribute__((vector_size(8)));

// RoundToInt16 of four values, in vector steps: each value is clamped before
// it is rounded, which gives the same result (a value beyond the range
// rounds to a value beyond it, clamped the same), so its truncation fits 32
// bits. NaN gives the upper bound, as there.
[[gnu::always_inline]] inline void RoundQuadToInt16(const double* from, std::int16_t* to)
{
    CRoundQuad x;
    std::memcpy(&x, from, sizeof x);
    const CRoundQuad high = {32767.0, 32767.0, 32767.0, 32767.0};
    const CRoundQuad low = -high;
    CRoundQuad clamped = x < high ? x : high;
    clamped = clamped > low ? clamped : low;
    const CRoundQuad half = {0.5, 0.5, 0.5, 0.5};
    const CRoundQuad magnitude = clamped < 0.0 ? -clamped : clamped;
    const CRoundWhole whole = __builtin_convertvector(magnitude + half, CRoundWhole);
    const CRoundWhole negative = __builtin_convertvector(clamped < 0.0, CRoundWhole);
    const CRoundShort rounded = __builtin_convertvector(negative ? -whole : whole, CRoundShort);
    std::memcpy(to, &rounded, sizeof rounded);
}

template <bool kWide>
[[gnu::always_inline]] inline void RoundValuesBody(const double* values, std::int16_t* out, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        RoundQuadToInt16(values + i, out + i);
    for (; i < count; ++i)
        out[i] = RoundToInt16(values[i]);
}

void RoundValuesNarrow(const double* values, std::int16_t* out, std::size_t count)
{
    RoundValuesBody<false>(values, out, count);
}

#if defined(SL_AVX2_COPIES)
SL_TARGET_AVX2 void RoundValuesWide(const double* values, std::int16_t* out, std::size_t count)
{
    RoundValuesBody<true>(values, out, count);
}
#endif

} // namespace

ASynthWaveGenerator::ASynthWaveGenerator(const SL::CSampleAttribute& attribute, std::int32_t blockFrames)
    : m_attribute(attribute)
    , m_blockFrames(blockFrames > 0 ? blockFrames : 0)
    , m_channels(attribute.GetChannelCount() > 0 ? attribute.GetChannelCount() : 0)
    , m_blockValues(static_cast<std::size_t>(m_blockFrames) * static_cast<std::size_t>(m_channels))
    , m_block(m_blockValues + 1, 0.0)
    , m_rounded(m_blockValues + 1, 0)
{
}

ASynthWaveGenerator::~ASynthWaveGenerator() = default;

void ASynthWaveGenerator::OnBlock(std::int32_t, std::int32_t, std::int32_t)
{
}

bool ASynthWaveGenerator::IsMakingBlockOnThisThread() const
{
    return t_generatorMakingBlock == this;
}

template <typename PutRun>
void ASynthWaveGenerator::PullValues(std::size_t count, PutRun putRun)
{
    std::size_t done = 0;
    while (done < count) {
        // A block's start and a counter reset take the one-by-one road.
        if (m_readIndex == 0 || m_pendingCounter.load(std::memory_order_relaxed) != 0) {
            putRun(done++, TakeIndexAtEdge(), 1);
            continue;
        }
        const std::size_t take = std::min(count - done, m_blockValues - m_readIndex);
        putRun(done, m_readIndex, take);
        done += take;
        m_readIndex += take;
        if (m_readIndex == m_blockValues)
            m_readIndex = 0;
        m_sampleCounter.store(static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                  m_sampleCounter.load(std::memory_order_relaxed)) + static_cast<std::uint32_t>(take)),
                              std::memory_order_relaxed);
    }
}

void ASynthWaveGenerator::NextSamples(std::int16_t* out, std::size_t count)
{
    PullValues(count, [this, out](std::size_t at, std::size_t from, std::size_t take) {
        std::copy_n(m_rounded.data() + from, take, out + at);
    });
}

void ASynthWaveGenerator::NextValues(double* out, std::size_t count)
{
    PullValues(count, [this, out](std::size_t at, std::size_t from, std::size_t take) {
        std::copy_n(m_block.data() + from, take, out + at);
    });
}

void ASynthWaveGenerator::NextValuesAndSamples(double* values, std::int16_t* samples, std::size_t count)
{
    PullValues(count, [this, values, samples](std::size_t at, std::size_t from, std::size_t take) {
        std::copy_n(m_block.data() + from, take, values + at);
        std::copy_n(m_rounded.data() + from, take, samples + at);
    });
}

void ASynthWaveGenerator::RoundValues(const double* values, std::int16_t* out, std::size_t count)
{
#if defined(SL_AVX2_COPIES)
    if (SL::ProcessorHasAvx2()) {
        RoundValuesWide(values, out, count);
        return;
    }
#endif
    RoundValuesNarrow(values, out, count);
}

void ASynthWaveGenerator::RenderBlock()
{
    Render(m_block.data(), m_blockFrames, m_channels);
    RoundValues(m_block.data(), m_rounded.data(), m_blockValues);
}

void ASynthWaveGenerator::MakeBlock()
{
    // The hook may start voices, which takes the voice lock.
    const CBlockMakingMark mark(this);
    struct CEnd
    {
        GT::CMutex*& lock;
        ~CEnd()
        {
            if (GT::CMutex* kept = std::exchange(lock, nullptr))
                kept->Unlock();
        }
    } end{m_blockLock};
    try {
        OnBlock(GetSampleCounter() / m_channels, m_blockFrames, m_channels);
    } catch (...) {
        // What the hook did before it threw is rendered, as if it had
        // returned; the exception goes on to the stream's caller.
        RenderBlock();
        throw;
    }
    RenderBlock();
}

void ASynthWaveGenerator::MakeTimedBlock()
{
    const auto start = std::chrono::steady_clock::now();
    MakeBlock();
    const std::int64_t took =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    if (took > m_longestBlock.load(std::memory_order_relaxed))
        m_longestBlock.store(took, std::memory_order_relaxed);
}

std::size_t ASynthWaveGenerator::TakeIndexAtEdge()
{
    // Only the stream's one reader comes here: the block and its read index
    // are that thread's alone and need no lock.
    if (m_blockValues == 0)
        return 0;
    if (m_readIndex == 0) {
        if (m_timingBlocks.load(std::memory_order_relaxed)) [[unlikely]]
            MakeTimedBlock();
        else
            MakeBlock();
    }
    const std::size_t index = m_readIndex;
    if (++m_readIndex == m_blockValues)
        m_readIndex = 0;
    std::int32_t count = m_sampleCounter.load(std::memory_order_relaxed);
    std::uint64_t pending = m_pendingCounter.load(std::memory_order_relaxed);
    if (pending != 0) [[unlikely]] {
        pending = m_pendingCounter.load(std::memory_order_acquire);
        count = static_cast<std::int32_t>(static_cast<std::uint32_t>(pending));
    }
    m_sampleCounter.store(static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u),
                          std::memory_order_relaxed);
    // A reset that came meanwhile stays pending for the next value.
    if (pending != 0) [[unlikely]]
        m_pendingCounter.compare_exchange_strong(pending, 0, std::memory_order_acq_rel);
    return index;
}
