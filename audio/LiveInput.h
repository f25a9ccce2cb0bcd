#pragma once

#include "audio/Previewers.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

class CPreview;
class CSynthesizeGenerator;

// A queue between one producer thread and one consumer thread, of a fixed size
// allocated with it: neither side allocates, locks or waits. Full, it refuses.
template <typename T, std::size_t N>
class CSpscRing {
    static_assert((N & (N - 1)) == 0, "a power of two");
    static_assert(std::is_trivially_copyable_v<T>);

public:
    bool Push(const T& value)
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) >= N)
            return false;
        m_items[head & (N - 1)] = value;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }
    bool Pop(T& value)
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return false;
        value = m_items[tail & (N - 1)];
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    bool IsEmpty() const
    {
        return m_tail.load(std::memory_order_acquire) == m_head.load(std::memory_order_acquire);
    }

private:
    std::array<T, N> m_items{};
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

// The notes a controller plays, from the MIDI library's threads to the audio
// callback and on to the user-interface thread.
//
// Each input (the program's own ports, the chosen port) delivers on a thread of
// its own into a queue of its own (Receive). At the start of every synthesizer
// block the audio callback takes what the queues hold (OnBlock): the channel
// filter and the note map choose the drum, the drum sounds at once through the
// previews' kit and note routine (LEVEL and CHOKE as the previews play them; a
// muted or unsoloed row stays silent), and what was heard goes with the audio
// position on into a queue the user-interface thread empties (Take) to light the
// pads and record. The settings are atomics the user-interface thread writes.
class CLiveInput {
public:
    static constexpr int kSources = 4;
    static constexpr std::size_t kQueueSize = 4096;
    static constexpr int kAnyChannel = 0;

    struct CIncoming {
        std::uint8_t channel = 0;
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
    };

    struct CHeard {
        enum EKind : std::uint8_t { kPlayed, kUnmapped, kLost };
        EKind kind = kPlayed;
        // The drum (kPlayed) or the incoming note (kUnmapped).
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
        // Tick of the pattern preview where it sounded, -1 while no pattern plays
        // (or its count-in does).
        std::int32_t tick = -1;
        // Frames of the input's own clock, counted by the blocks, where it sounded.
        std::int64_t frame = 0;
        // The ticks the preview's pass went round in then (the loop range or the
        // whole pattern); both 0 without a tick.
        std::int32_t passStart = 0;
        std::int32_t passEnd = 0;
    };

    // The note map a General MIDI drum kit plays into the pads.
    static const std::array<std::uint8_t, 128>& GeneralMidiMap();

    CLiveInput();
    CLiveInput(const CLiveInput&) = delete;
    CLiveInput& operator=(const CLiveInput&) = delete;

    // On the MIDI library's thread of input `source` (0 to kSources - 1): one
    // message as delivered. Anything but a whole note-on is dropped here.
    void Receive(int source, std::span<const std::uint8_t> message);

    // 0 any channel, else 1 to 16.
    void SetChannel(int channel);
    int GetChannel() const { return m_channel.load(std::memory_order_relaxed); }
    // The drum note an incoming note plays; 0 none.
    void SetMapping(int incoming, int drum);
    int GetMapping(int incoming) const;
    void SetMap(const std::array<std::uint8_t, 128>& map);
    // Whether a drum sounds (mute and solo); every drum does at first.
    void SetSounds(int drum, bool sounds);

    // On the audio thread at the start of each block of `frames`.
    void OnBlock(CSynthesizeGenerator* generator, CPreview* preview, std::int32_t frames);

    // On the user-interface thread: the next note heard, false when none is left.
    bool Take(CHeard& heard);

    // Where a note that sounds now lands in the pattern: the one place where what
    // a recording loops over is read. The tick follows the looped position of the
    // pattern preview, at the start of the block; -1 while the preview is not
    // playing or plays its count-in (also for a note in the count-in's last moments).
    static CPatternPreviewer::CPlace RecordingTick(CPreview& preview);

private:
    std::array<CSpscRing<CIncoming, kQueueSize>, kSources> m_incoming;
    CSpscRing<CHeard, kQueueSize> m_heard;
    std::array<std::atomic<std::uint8_t>, 128> m_map{};
    std::array<std::atomic<bool>, 128> m_sounds{};
    std::atomic<int> m_channel{10};
    std::atomic<bool> m_lost{false};
    std::int64_t m_frames = 0;
};
