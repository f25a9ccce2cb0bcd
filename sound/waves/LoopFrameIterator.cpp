/*
 * Works out which wave frame belongs to a play position when a loop repeats or alternates. Bind
 * picks one map and two step functions from the mode and the loop length, and each constructor
 * runs it before anything calls through those pointers. SetPosition computes the frame from
 * scratch, while forward steps carry on from the last frame and have to land on the same result.
 * The mirror iterator folds positions below its mirror point upward and hands the result to a loop
 * iterator it owns.
 */
#include "sound/waves/LoopFrameIterator.h"

#include <algorithm>
#include <utility>

namespace SL {

namespace {

// Remainder in [0, divisor) also for negative values; divisor > 0.
std::int64_t FloorMod(std::int64_t value, std::int64_t divisor)
{
    // The remainder takes the sign of the dividend: -1 % 4 is -1 and becomes 3.
    const std::int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    // Division truncates toward zero, so -1 / 4 gives 0 and is lowered to -1, while -4 / 4 is
    // exact and stays -1.
    const std::int64_t q = value / divisor;
    return (value % divisor < 0) ? q - 1 : q;
}

// Mirroring a very low position can leave the int32 range; such a result sticks at the limit
// instead of wrapping.
std::int32_t SaturateToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CLoopFrameIterator::CLoopFrameIterator()
{
    Bind();
}

CLoopFrameIterator::CLoopFrameIterator(std::int32_t startPosition, const CLoopMode& mode, std::int32_t loopStart,
    std::int32_t loopEnd, std::int32_t entrySide)
    : m_mode(mode), m_loopStart(loopStart), m_loopEnd(loopEnd), m_entrySide(entrySide)
{
    Bind();
    SetPosition(startPosition);
}

CLoopFrameIterator::CLoopFrameIterator(const CLoopFrameIterator& other)
    : m_mode(other.m_mode), m_loopStart(other.m_loopStart), m_loopEnd(other.m_loopEnd),
      m_entrySide(other.m_entrySide)
{
    // Frame, direction and sign are not copied but computed again from the position, which needs
    // the map function in place first.
    Bind();
    SetPosition(other.m_position);
}

CLoopFrameIterator& CLoopFrameIterator::operator=(CLoopFrameIterator other) noexcept
{
    swap(other);
    return *this;
}

void CLoopFrameIterator::swap(CLoopFrameIterator& other) noexcept
{
    // The step functions are members, not closures over an address, so
    // exchanging them keeps each object bound to itself.
    std::swap(m_mode, other.m_mode);
    std::swap(m_loopStart, other.m_loopStart);
    std::swap(m_loopEnd, other.m_loopEnd);
    std::swap(m_entrySide, other.m_entrySide);
    std::swap(m_map, other.m_map);
    std::swap(m_next, other.m_next);
    std::swap(m_prev, other.m_prev);
    std::swap(m_position, other.m_position);
    std::swap(m_frame, other.m_frame);
    std::swap(m_direction, other.m_direction);
    std::swap(m_sign, other.m_sign);
}

bool CLoopFrameIterator::IsValid() const
{
    return (m_direction == 1 || m_direction == -1) && (m_sign == 1 || m_sign == -1);
}

void CLoopFrameIterator::Bind()
{
    m_direction = 1;
    m_sign = 1;
    // A loop without length has nothing to repeat; its ends would otherwise
    // divide by zero in Map and hold the frame past the end in Next.
    if (std::int64_t{m_loopEnd} - m_loopStart <= 0) {
        m_map = &CLoopFrameIterator::MapIdentity;
        m_next = &CLoopFrameIterator::NextIdentity;
        m_prev = &CLoopFrameIterator::PrevIdentity;
        return;
    }
    // Reverse ids select the functions of their forward ids; 1SHOT and unknown ids end in the
    // identity.
    switch (m_mode.GetForward().GetId()) {
    case CLoopMode::ID_FWD:
        m_map = &CLoopFrameIterator::MapForward;
        m_next = &CLoopFrameIterator::NextForward;
        m_prev = &CLoopFrameIterator::PrevMapped;
        break;
    case CLoopMode::ID_ALT_PLUS_PLUS:
        m_map = &CLoopFrameIterator::MapAlternating<false>;
        m_next = &CLoopFrameIterator::NextAlternating<false>;
        m_prev = &CLoopFrameIterator::PrevMapped;
        break;
    case CLoopMode::ID_ALT_PLUS_MINUS:
        m_map = &CLoopFrameIterator::MapAlternating<true>;
        m_next = &CLoopFrameIterator::NextAlternating<true>;
        m_prev = &CLoopFrameIterator::PrevMapped;
        break;
    default:
        m_map = &CLoopFrameIterator::MapIdentity;
        m_next = &CLoopFrameIterator::NextIdentity;
        m_prev = &CLoopFrameIterator::PrevIdentity;
        break;
    }
}

std::int32_t CLoopFrameIterator::MapIdentity(std::int32_t position)
{
    return position;
}

std::int32_t CLoopFrameIterator::MapForward(std::int32_t position)
{
    if (!InWrapZone(position))
        return position;
    // After LoopEnd comes LoopStart + 1.
    const std::int64_t length = std::int64_t{m_loopEnd} - m_loopStart;
    // With a loop from 10 to 14, position 15 gives 11 + (4 mod 4) = 11. Entered from after the
    // loop, position 10 gives 11 + (-1 mod 4) = 14.
    return static_cast<std::int32_t>(
        std::int64_t{m_loopStart} + 1 + FloorMod(std::int64_t{position} - m_loopStart - 1, length));
}

template <bool kSigned>
std::int32_t CLoopFrameIterator::MapAlternating(std::int32_t position)
{
    if (!InWrapZone(position)) {
        m_direction = 1;
        m_sign = 1;
        return position;
    }
    // One period is 2L positions: LoopStart up to LoopEnd and back down to
    // LoopStart + 1. At a turning point Direction still shows the direction
    // of arrival.
    const std::int64_t length = std::int64_t{m_loopEnd} - m_loopStart;
    const std::int64_t offset = std::int64_t{position} - m_loopStart;
    // With a loop from 10 to 14, position 15 has offset 5, so one turn and rest 1: frame 13,
    // direction -1. Position 18 has two turns and rest 0: frame 10, still direction -1. Floor
    // division keeps rest in [0, length) for positions before the loop too.
    const std::int64_t turns = FloorDiv(offset, length);
    const std::int64_t rest = offset - turns * length;
    std::int64_t frame;
    if (turns % 2 == 0) {
        frame = m_loopStart + rest;
        m_direction = rest > 0 ? 1 : -1;
    } else {
        frame = m_loopEnd - rest;
        m_direction = rest > 0 ? -1 : 1;
    }
    m_sign = kSigned ? m_direction : 1;
    return static_cast<std::int32_t>(frame);
}

void CLoopFrameIterator::NextIdentity()
{
    // Next sends the highest position through SetPosition, so this increment cannot overflow.
    ++m_position;
    m_frame = m_position;
}

void CLoopFrameIterator::PrevIdentity()
{
    --m_position;
    m_frame = m_position;
}

void CLoopFrameIterator::NextForward()
{
    ++m_position;
    // Outside the step zone the frame runs straight on, even past LoopEnd. Inside it, a loop from
    // 10 to 14 entered from after it goes from position 10, frame 14, to position 11, frame 11.
    std::int64_t frame = std::int64_t{m_frame} + 1;
    if (frame > m_loopEnd && InStepZone(m_position))
        frame = std::int64_t{m_loopStart} + 1;
    m_frame = static_cast<std::int32_t>(frame);
}

template <bool kSigned>
void CLoopFrameIterator::NextAlternating()
{
    // The old direction moves the frame first, and an overshoot is then reflected: after frame 14
    // at LoopEnd 14 comes 15, which turns into 13. A loop from 10 to 11 bounces 11, 10, 11.
    std::int64_t frame = std::int64_t{m_frame} + m_direction;
    ++m_position;
    if (InStepZone(m_position)) {
        if (frame < m_loopStart) {
            frame = std::int64_t{m_loopStart} + 1;
            m_direction = 1;
        } else if (frame > m_loopEnd) {
            frame = std::int64_t{m_loopEnd} - 1;
            m_direction = -1;
        }
    }
    if constexpr (kSigned)
        m_sign = m_direction;
    m_frame = static_cast<std::int32_t>(frame);
}

// Goes back by mapping the new position afresh, which also sets direction and sign again in the
// alternating modes.
void CLoopFrameIterator::PrevMapped()
{
    --m_position;
    m_frame = Map(m_position);
}

// ---------------------------------------------------------------------------

CMirrorFrameIterator::CMirrorFrameIterator()
{
    Bind();
}

CMirrorFrameIterator::CMirrorFrameIterator(std::int32_t startPosition, std::int32_t mirrorPoint,
    const CLoopMode& mode, std::int32_t loopStart, std::int32_t loopEnd)
    : m_mode(mode), m_mirrorPoint(mirrorPoint), m_loop(startPosition, mode, loopStart, loopEnd, 1)
{
    Bind();
    // Replaces the raw start position given to the loop iterator above with the mirrored one.
    SetPosition(startPosition);
}

CMirrorFrameIterator::CMirrorFrameIterator(const CMirrorFrameIterator& other)
    : m_mode(other.m_mode), m_mirrorPoint(other.m_mirrorPoint), m_loop(other.m_loop)
{
    Bind();
    SetPosition(other.m_position);
}

CMirrorFrameIterator& CMirrorFrameIterator::operator=(CMirrorFrameIterator other) noexcept
{
    swap(other);
    return *this;
}

void CMirrorFrameIterator::swap(CMirrorFrameIterator& other) noexcept
{
    std::swap(m_mode, other.m_mode);
    std::swap(m_mirrorPoint, other.m_mirrorPoint);
    std::swap(m_mirror, other.m_mirror);
    m_loop.swap(other.m_loop);
    std::swap(m_position, other.m_position);
    std::swap(m_mirrorDirection, other.m_mirrorDirection);
}

bool CMirrorFrameIterator::IsValid() const
{
    return m_mirrorDirection >= -1 && m_mirrorDirection <= 1;
}

void CMirrorFrameIterator::Bind()
{
    m_mirrorDirection = 1;
    if (m_mode.GetForward().GetId() == CLoopMode::ID_1SHOT)
        m_mirror = &CMirrorFrameIterator::MirrorOneShot;
    else
        m_mirror = &CMirrorFrameIterator::MirrorLooped;
}

void CMirrorFrameIterator::SetPosition(std::int32_t position)
{
    m_position = position;
    // Below the mirror a rising play position moves the loop iterator down, so Next and Prev both
    // come through here instead of stepping it.
    m_loop.SetPosition(Mirror(position));
}

void CMirrorFrameIterator::Next()
{
    SetPosition(m_position == std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::min()
                                                                        : m_position + 1);
}

void CMirrorFrameIterator::Prev()
{
    SetPosition(m_position == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                        : m_position - 1);
}

// With the mirror at 10, positions 7, 8, 9 and 10 give 11, 10, no frame and 10. The loop iterator
// is an identity in this mode, so kNoFrame reaches GetFrame unchanged.
std::int32_t CMirrorFrameIterator::MirrorOneShot(std::int32_t position)
{
    const std::int64_t mirror = m_mirrorPoint;
    if (position < mirror - 1) {
        m_mirrorDirection = -1;
        return SaturateToInt32(2 * mirror - position - 2);
    }
    if (position == mirror - 1) {
        m_mirrorDirection = 0;
        return kNoFrame;
    }
    m_mirrorDirection = 1;
    return position;
}

// With the mirror at 10, positions 8, 9 and 10 give 11, 10 and 10, so the position at the mirror
// is handed on twice in a row.
std::int32_t CMirrorFrameIterator::MirrorLooped(std::int32_t position)
{
    const std::int64_t mirror = m_mirrorPoint;
    if (position < mirror) {
        m_mirrorDirection = -1;
        return SaturateToInt32(2 * mirror - 1 - position);
    }
    m_mirrorDirection = 1;
    return position;
}

} // namespace SL
