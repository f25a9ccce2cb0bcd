#pragma once

#include <cstdint>
#include <limits>

#include "sound/waves/LoopMode.h"

namespace SL {

// Turns a voice's play position, which counts up by one per output frame,
// into the frame of the wave it plays, following a loop mode.
//
// Map answers for any position at once (one division); Next and Prev step one
// position with additions and comparisons only, which is what the audio
// thread uses. After every step Frame, Direction and Sign are what Map gives
// for the new Position.
//
// The loop repeats the frames after LoopStart up to LoopEnd. EntrySide says
// which positions play straight through: +1 those up to LoopEnd (the loop is
// entered from before it), -1 those above LoopStart (entered from after it),
// 0 only those above LoopStart and up to LoopEnd.
//
// Every mode steps; nothing here throws or divides by zero. Reverse modes step
// as their forward counterparts. A loop of zero (or negative) length plays
// straight: Map is the identity and steps move Frame with Position.
class CLoopFrameIterator
{
public:
    CLoopFrameIterator();
    CLoopFrameIterator(std::int32_t startPosition, const CLoopMode& mode, std::int32_t loopStart,
        std::int32_t loopEnd, std::int32_t entrySide);
    CLoopFrameIterator(const CLoopFrameIterator& other);
    CLoopFrameIterator& operator=(CLoopFrameIterator other) noexcept;
    void swap(CLoopFrameIterator& other) noexcept;

    // The frame for a position, leaving Position alone. In the alternating
    // modes it also sets Direction and Sign for that position.
    std::int32_t Map(std::int32_t position) { return (this->*m_map)(position); }

    void Next()
    {
        if (m_position == std::numeric_limits<std::int32_t>::max()) [[unlikely]]
            SetPosition(std::numeric_limits<std::int32_t>::min());
        else
            (this->*m_next)();
    }

    void Prev()
    {
        if (m_position == std::numeric_limits<std::int32_t>::min()) [[unlikely]]
            SetPosition(std::numeric_limits<std::int32_t>::max());
        else
            (this->*m_prev)();
    }

    void SetPosition(std::int32_t position)
    {
        m_position = position;
        m_frame = Map(position);
    }

    std::int32_t GetPosition() const { return m_position; }
    std::int32_t GetFrame() const { return m_frame; }
    std::int32_t GetDirection() const { return m_direction; }
    std::int32_t GetSign() const { return m_sign; }
    const CLoopMode& GetLoopMode() const { return m_mode; }
    std::int32_t GetLoopStart() const { return m_loopStart; }
    std::int32_t GetLoopEnd() const { return m_loopEnd; }
    std::int32_t GetEntrySide() const { return m_entrySide; }

    bool IsValid() const;

private:
    using MapFunction = std::int32_t (CLoopFrameIterator::*)(std::int32_t);
    using StepFunction = void (CLoopFrameIterator::*)();

    void Bind();

    bool InWrapZone(std::int64_t position) const
    {
        return (m_entrySide >= 0 && position > m_loopEnd) || (m_entrySide <= 0 && position <= m_loopStart);
    }

    // The zone test of a forward step looks one position further below the
    // loop: the step from LoopStart to LoopStart + 1 must still wrap when the
    // loop was entered from after it.
    bool InStepZone(std::int64_t position) const
    {
        return (m_entrySide >= 0 && position > m_loopEnd)
            || (m_entrySide <= 0 && position <= std::int64_t{m_loopStart} + 1);
    }

    std::int32_t MapIdentity(std::int32_t position);
    std::int32_t MapForward(std::int32_t position);
    template <bool kSigned>
    std::int32_t MapAlternating(std::int32_t position);

    void NextIdentity();
    void PrevIdentity();
    void NextForward();
    template <bool kSigned>
    void NextAlternating();
    void PrevMapped();

    CLoopMode m_mode;
    std::int32_t m_loopStart = 0;
    std::int32_t m_loopEnd = 0;
    std::int32_t m_entrySide = 0;
    MapFunction m_map = nullptr;
    StepFunction m_next = nullptr;
    StepFunction m_prev = nullptr;
    std::int32_t m_position = 0;
    std::int32_t m_frame = 0;
    std::int32_t m_direction = 1;
    std::int32_t m_sign = 1;
};

// Puts a mirror at MirrorPoint in front of a loop frame iterator: positions
// below the mirror play the frames above it backwards, positions at or above
// it go to the loop iterator unchanged. In "1SHOT" the position just below
// the mirror has no frame (the lowest int32) and a mirror direction of 0.
class CMirrorFrameIterator
{
public:
    static constexpr std::int32_t kNoFrame = std::numeric_limits<std::int32_t>::min();

    CMirrorFrameIterator();
    CMirrorFrameIterator(std::int32_t startPosition, std::int32_t mirrorPoint, const CLoopMode& mode,
        std::int32_t loopStart, std::int32_t loopEnd);
    CMirrorFrameIterator(const CMirrorFrameIterator& other);
    CMirrorFrameIterator& operator=(CMirrorFrameIterator other) noexcept;
    void swap(CMirrorFrameIterator& other) noexcept;

    // The position handed to the loop iterator for a play position; sets the
    // mirror direction (-1 mirrored, 0 no frame, +1 straight).
    std::int32_t Mirror(std::int32_t position) { return (this->*m_mirror)(position); }

    void SetPosition(std::int32_t position);
    void Next();
    void Prev();

    std::int32_t GetPosition() const { return m_position; }
    std::int32_t GetFrame() const { return m_loop.GetFrame(); }
    std::int32_t GetMirrorPoint() const { return m_mirrorPoint; }
    std::int32_t GetMirrorDirection() const { return m_mirrorDirection; }
    const CLoopFrameIterator& GetLoopIterator() const { return m_loop; }

    bool IsValid() const;

private:
    using MirrorFunction = std::int32_t (CMirrorFrameIterator::*)(std::int32_t);

    void Bind();
    std::int32_t MirrorOneShot(std::int32_t position);
    std::int32_t MirrorLooped(std::int32_t position);

    CLoopMode m_mode;
    std::int32_t m_mirrorPoint = 0;
    MirrorFunction m_mirror = nullptr;
    CLoopFrameIterator m_loop;
    std::int32_t m_position = 0;
    std::int32_t m_mirrorDirection = 1;
};

} // namespace SL
