#include "audio/SynthWaveGenerator.h"

#include <algorithm>
#include <cmath>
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

// RoundToInt16 in a form that compiles to vector code: the value is clamped
// before it is rounded, which gives the same result (a value beyond the range
// rounds to a value beyond it, clamped the same), so its truncation fits 32
// bits. NaN gives the upper bound, as there.
inline std::int16_t RoundClampedToInt16(double x)
{
    double clamped = x < 32767.0 ? x : 32767.0;
    clamped = clamped > -32767.0 ? clamped : -32767.0;
    const auto whole = static_cast<std::int32_t>(std::fabs(clamped) + 0.5);
    return static_cast<std::int16_t>(clamped < 0.0 ? -whole : whole);
}

} // namespace

ASynthWaveGenerator::ASynthWaveGenerator(const SL::CSampleAttribute& attribute, std::int32_t blockFrames)
    : m_attribute(attribute)
    , m_blockFrames(blockFrames > 0 ? blockFrames : 0)
    , m_channels(attribute.GetChannelCount() > 0 ? attribute.GetChannelCount() : 0)
    , m_block(static_cast<std::size_t>(m_blockFrames) * static_cast<std::size_t>(m_channels), 0.0)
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

template <typename Put, typename PutRun>
void ASynthWaveGenerator::PullValues(std::size_t count, Put put, PutRun putRun)
{
    std::size_t done = 0;
    while (done < count) {
        // A block's start and a counter reset take the one-by-one road.
        if (m_readIndex == 0 || m_pendingCounter.load(std::memory_order_relaxed) != 0) {
            put(done++, NextSampleAtEdge());
            continue;
        }
        const std::size_t take = std::min(count - done, m_block.size() - m_readIndex);
        putRun(done, m_block.data() + m_readIndex, take);
        done += take;
        m_readIndex += take;
        if (m_readIndex == m_block.size())
            m_readIndex = 0;
        m_sampleCounter.store(static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                  m_sampleCounter.load(std::memory_order_relaxed)) + static_cast<std::uint32_t>(take)),
                              std::memory_order_relaxed);
    }
}

void ASynthWaveGenerator::NextSamples(std::int16_t* out, std::size_t count)
{
    PullValues(
        count, [out](std::size_t at, double value) { out[at] = RoundToInt16(value); },
        [out](std::size_t at, const double* values, std::size_t take) {
            for (std::size_t i = 0; i < take; ++i)
                out[at + i] = RoundClampedToInt16(values[i]);
        });
}

void ASynthWaveGenerator::NextValues(double* out, std::size_t count)
{
    PullValues(
        count, [out](std::size_t at, double value) { out[at] = value; },
        [out](std::size_t at, const double* values, std::size_t take) { std::copy_n(values, take, out + at); });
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
        Render(m_block.data(), m_blockFrames, m_channels);
        throw;
    }
    Render(m_block.data(), m_blockFrames, m_channels);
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

double ASynthWaveGenerator::NextSampleAtEdge()
{
    // Only the stream's one reader comes here: the block and its read index
    // are that thread's alone and need no lock.
    if (m_block.empty())
        return 0.0;
    if (m_readIndex == 0) {
        if (m_timingBlocks.load(std::memory_order_relaxed)) [[unlikely]]
            MakeTimedBlock();
        else
            MakeBlock();
    }
    const double value = m_block[m_readIndex];
    if (++m_readIndex == m_block.size())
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
    return value;
}
