#pragma once

#include "foundation/gt/Mutex.h"
#include "sound/formats/Rounding.h"
#include "sound/formats/SampleAttribute.h"
#include "sound/formats/SampleIterator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// A generator that renders blocks of interleaved doubles and hands them out
// one value at a time, as a stream pulls them. Just before a block is
// rendered OnBlock runs, so that events falling into the block can start
// voices. One thread pulls the values: the block is that thread's own.
class ASynthWaveGenerator
{
public:
    // `attribute` is the output's format; blocks hold `blockFrames` frames of
    // its channel count. Everything the stream needs is allocated here.
    ASynthWaveGenerator(const SL::CSampleAttribute& attribute, std::int32_t blockFrames);
    ASynthWaveGenerator(const ASynthWaveGenerator&) = delete;
    ASynthWaveGenerator& operator=(const ASynthWaveGenerator&) = delete;
    virtual ~ASynthWaveGenerator();

    // The next output value; 0.0 for ever when the block has no room. Most
    // values only step through the block: that path is inline, as it runs
    // once per output value.
    double NextSample() { return m_block[TakeIndex()]; }
    // The same value rounded as RoundToInt16 rounds it: the block is rounded
    // whole once it is made, so a stream pulling one value at a time only
    // reads it.
    std::int16_t NextRoundedSample() { return m_rounded[TakeIndex()]; }
    // The next `count` values rounded as the stream's iterator rounds them
    // (RoundToInt16): what `count` calls of NextSample give, taken a run of
    // the block at a time. A bounce pulls them so, many times a second of music.
    void NextSamples(std::int16_t* out, std::size_t count);
    // The same values before they are rounded.
    void NextValues(double* out, std::size_t count);
    // Both at once: what NextValues and NextSamples would give.
    void NextValuesAndSamples(double* values, std::int16_t* samples, std::size_t count);
    // RoundToInt16 of each value, in vector steps.
    static void RoundValues(const double* values, std::int16_t* out, std::size_t count);
    // Fills `block` with `frames` frames of `channels` values.
    virtual void Render(double* block, std::int32_t frames, std::int32_t channels) = 0;
    // `startFrame` is the frame the block starts at, counted like the sample
    // counter.
    virtual void OnBlock(std::int32_t startFrame, std::int32_t frames, std::int32_t channels);

    // True on the thread that pulls values, while it runs the hook and
    // renders a block.
    bool IsMakingBlockOnThisThread() const;

    // The longest time the pulling thread spent making one block, hook and
    // render, since the last reset, while blocks are timed; for benchmarks.
    // Untimed by default: two clock reads a block cost a render of eight
    // voices several percent.
    void SetTimingBlocks(bool timing) { m_timingBlocks.store(timing, std::memory_order_relaxed); }
    std::chrono::nanoseconds GetLongestBlockTime() const
    {
        return std::chrono::nanoseconds(m_longestBlock.load(std::memory_order_relaxed));
    }
    void ResetLongestBlockTime() { m_longestBlock.store(0, std::memory_order_relaxed); }

    const SL::CSampleAttribute& GetAttribute() const { return m_attribute; }
    std::int32_t GetBlockFrames() const { return m_blockFrames; }
    std::int32_t GetChannelCount() const { return m_channels; }

    // Values handed out since construction or the last reset. The player's
    // position reset writes it from any thread: the value waits beside the
    // count until the next value handed out takes it up, so the reading
    // thread never sees the count from before the reset again.
    std::int32_t GetSampleCounter() const
    {
        const std::uint64_t pending = m_pendingCounter.load(std::memory_order_acquire);
        return pending != 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(pending))
                            : m_sampleCounter.load(std::memory_order_relaxed);
    }
    void SetSampleCounter(std::int32_t value)
    {
        m_pendingCounter.store(kPending | static_cast<std::uint32_t>(value), std::memory_order_release);
    }

protected:
    // On the thread making a block: `lock`, taken there, is held until the
    // block is made. The code that runs the block lets go of it once the
    // render returns or the hook or the render throws, so no override of
    // either can keep it longer.
    void KeepLockForBlock(GT::CMutex& lock) { m_blockLock = &lock; }
    bool KeepsLockForBlock(const GT::CMutex& lock) const { return m_blockLock == &lock; }

private:
    // Where the next value lies in the block, stepping past it.
    std::size_t TakeIndex()
    {
        if (m_readIndex == 0 || m_pendingCounter.load(std::memory_order_relaxed) != 0) [[unlikely]]
            return TakeIndexAtEdge();
        const std::size_t index = m_readIndex;
        if (++m_readIndex == m_blockValues)
            m_readIndex = 0;
        m_sampleCounter.store(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(m_sampleCounter.load(std::memory_order_relaxed)) + 1u),
            std::memory_order_relaxed);
        return index;
    }
    // A value that starts a block, or takes up a pending counter reset; the
    // place after the block (which reads 0) when the block has no room.
    std::size_t TakeIndexAtEdge();
    // Renders the block and rounds it.
    void RenderBlock();
    // `count` values, a run of the block at a time, through
    // `putRun(index, blockIndex, take)`.
    template <typename PutRun>
    void PullValues(std::size_t count, PutRun putRun);
    // The hook, then the render.
    void MakeBlock();
    void MakeTimedBlock();

    SL::CSampleAttribute m_attribute;
    std::int32_t m_blockFrames;
    std::int32_t m_channels;
    // The block's values, then one 0 that a block without room reads; the
    // same rounded to 16 bits.
    std::size_t m_blockValues;
    std::vector<double> m_block;
    std::vector<std::int16_t> m_rounded;
    std::size_t m_readIndex = 0;
    // Only the thread that pulls values writes the count: a plain store per
    // value, no read-modify-write.
    std::atomic<std::int32_t> m_sampleCounter{0};
    // kPending with the new count in the low bits, or 0.
    static constexpr std::uint64_t kPending = std::uint64_t{1} << 32;
    std::atomic<std::uint64_t> m_pendingCounter{0};
    // What the block being made keeps locked; the block thread's alone.
    GT::CMutex* m_blockLock = nullptr;
    std::atomic<std::int64_t> m_longestBlock{0};
    std::atomic<bool> m_timingBlocks{false};
};

// The output stream of a generator as a sample iterator: it never ends, and
// each Get pulls the next value. Only 16-bit output exists.
template <SL::SampleFormatCode Code>
class ASynthSampleIterator : public SL::ITypedInputSampleIterator<Code>
{
    static_assert(Code == SL::INTEGER16, "the generators give 16-bit output");

public:
    explicit ASynthSampleIterator(ASynthWaveGenerator& generator) : m_generator(generator) {}

    bool HasNext() const override { return true; }
    // Get itself moves on.
    void Next() override {}
    // Rounds half away from zero and clamps to -32767..32767.
    SL::SampleElement<Code> Get() const override { return m_generator.NextRoundedSample(); }
    // What `count` calls of Get give.
    void GetMany(SL::SampleElement<Code>* out, std::size_t count) const { m_generator.NextSamples(out, count); }
    const SL::CSampleAttribute& GetSampleAttribute() const override { return m_generator.GetAttribute(); }

    ASynthWaveGenerator& GetGenerator() const { return m_generator; }

private:
    ASynthWaveGenerator& m_generator;
};
