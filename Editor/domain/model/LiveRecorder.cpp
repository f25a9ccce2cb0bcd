/*
 * Writes played drum hits into the working pattern, either live, at the tick where each was heard,
 * or step by step, at a cursor that moves one grid cell per chord. StartLive opens a user action
 * that StopLive closes, so the RecordLive calls between them belong to one action, while
 * RecordStep and StepBack open their own. Positions are wrapped into the pattern's current length.
 * A hit the pattern refuses ends the call with a message, and in live mode ends the recording too.
 */
#include "Editor/domain/model/LiveRecorder.h"

#include "Editor/domain/messages/AppMessages.h"
#include "Editor/domain/model/Model.h"

#include <algorithm>

namespace {
constexpr int kTooManyDrumSounds = 35;
}

CLiveRecorder::CLiveRecorder(CModel& model) : m_model(model)
{
}

CLiveRecorder::~CLiveRecorder()
{
    // Closes a user action still open, so the model must outlive the recorder.
    StopLive();
}

void CLiveRecorder::SetGrid(std::int32_t ticks)
{
    // At least 1, because Quantized divides by the grid.
    m_grid = std::max<std::int32_t>(1, ticks);
}

std::int32_t CLiveRecorder::PatternTicks() const
{
    const CPattern& pattern = m_model.GetWorkingPattern();
    // Never below 1, so the modulo in Wrap is defined even for an empty pattern.
    return std::max(1, pattern.GetMeasureTicks() * std::max(1, pattern.length));
}

std::int32_t CLiveRecorder::Wrap(std::int64_t tick) const
{
    const std::int64_t length = PatternTicks();
    // The remainder of a negative tick is negative, hence the second step: with a length of 384,
    // -24 gives 360 and 400 gives 16.
    return static_cast<std::int32_t>(((tick % length) + length) % length);
}

std::int32_t CLiveRecorder::Quantized(std::int32_t tick, std::int32_t passStart, std::int32_t passEnd) const
{
    if (!m_quantize)
        return tick;
    // Rounds to the nearest line, halves upward: on a grid of 24, tick 35 goes to 24 and tick 36
    // to 48.
    const std::int64_t line = (std::int64_t{tick} + m_grid / 2) / m_grid * m_grid;
    // A hit just before the end belongs to the first beat of the next round, so it lands on the
    // pass's start.
    if (line >= passEnd)
        return passStart;
    return static_cast<std::int32_t>(std::max<std::int64_t>(line, passStart));
}

void CLiveRecorder::StartLive()
{
    // A second start must not open another user action, as StopLive closes just one.
    if (m_live)
        return;
    m_live = true;
    m_replaced.clear();
    m_model.BeginUserAction();
}

void CLiveRecorder::StopLive()
{
    if (!m_live)
        return;
    m_live = false;
    m_model.EndUserAction();
}

bool CLiveRecorder::RecordLive(std::span<const CNote> notes)
{
    if (!m_live)
        return true;
    bool full = false;
    {
        // The inner block ends this modifier before StopLive closes the user action and before the
        // message appears.
        CModel::CPatternModifier scope(m_model);
        CPattern& pattern = *scope.GetTarget();
        const std::int32_t measure = std::max(1, pattern.GetMeasureTicks());
        bool changed = false;
        const std::int32_t length = PatternTicks();
        for (const CNote& heard : notes) {
            if (heard.tick < 0 || heard.drum > 127 || heard.velocity == 0 || heard.velocity > 127)
                continue;
            // The pass's range as the pattern is now (it may have been shortened meanwhile).
            const bool ranged = heard.passEnd > heard.passStart && heard.passStart >= 0 && heard.passStart < length;
            // A pass that no longer fits the pattern is taken as the whole pattern.
            const std::int32_t passStart = ranged ? heard.passStart : 0;
            const std::int32_t passEnd = ranged ? std::min(heard.passEnd, length) : length;
            std::int32_t tick = Wrap(heard.tick);
            if (tick < passStart || tick >= passEnd)
                tick = passStart;
            tick = Quantized(tick, passStart, passEnd);
            // emplace succeeds once per measure and drum, so old notes are cleared at the first
            // hit and the ones recorded since stay.
            if (m_replace && m_replaced.emplace(tick / measure, heard.drum).second) {
                // Only what the pass plays of the measure.
                const auto from = static_cast<std::uint32_t>(std::max(tick / measure * measure, passStart));
                // With measures of 384, a pass from 480 to 768 and a hit at 500, the range cleared
                // is 480 to 768, not 384 to 768.
                const auto to = static_cast<std::uint32_t>(
                    std::min<std::int64_t>(std::int64_t{tick} / measure * measure + measure, passEnd));
                const auto before = pattern.notes.size();
                std::erase_if(pattern.notes, [&](const CPattern::CNote& note) {
                    return note.note == heard.drum && note.tick >= from && note.tick < to;
                });
                changed = changed || pattern.notes.size() != before;
            }
            // Starts nonzero, so a note counts as added only if AddNote returns true and also sets
            // 0.
            int code = 1;
            const CPattern::CNote note{static_cast<std::uint32_t>(tick), kNoteLength, heard.drum, heard.velocity};
            if (!pattern.AddNote(note, code) || code != 0) {
                full = true;
                break;
            }
            changed = true;
        }
        scope.SetChanged(changed);
    }
    if (full) {
        StopLive();
        ShowAppMessage(kTooManyDrumSounds);
        return false;
    }
    return true;
}

void CLiveRecorder::StartStep(std::int32_t tick)
{
    m_step = true;
    // -1 means no chord is open, so the next hit starts one at the cursor.
    m_chordTick = -1;
    SetStepTick(tick);
}

void CLiveRecorder::SetStepTick(std::int32_t tick)
{
    m_stepTick = Wrap(tick);
}

bool CLiveRecorder::RecordStep(std::span<const CNote> notes)
{
    if (!m_step)
        return true;
    bool full = false;
    // Declared before the modifier, so it is destroyed after it and the change falls inside the
    // action.
    CModel::CUserAction action(m_model);
    CModel::CPatternModifier scope(m_model);
    CPattern& pattern = *scope.GetTarget();
    bool changed = false;
    for (const CNote& heard : notes) {
        if (heard.drum > 127 || heard.velocity == 0 || heard.velocity > 127)
            continue;
        // A note within 30 ms of the chord's first joins it at its cell.
        if (m_chordTick < 0 || heard.frame - m_chordFrame > kChordFrames || heard.frame < m_chordFrame) {
            // The window runs from the chord's first hit. The cursor moves on at once: on a grid
            // of 24 with the cursor at 48, the chord stays at 48 and the cursor shows 72.
            m_chordTick = m_stepTick;
            m_chordFrame = heard.frame;
            m_stepTick = Wrap(std::int64_t{m_stepTick} + m_grid);
        }
        const bool taken = std::any_of(pattern.notes.begin(), pattern.notes.end(), [&](const CPattern::CNote& note) {
            return note.note == heard.drum && note.tick == static_cast<std::uint32_t>(m_chordTick);
        });
        // The note already there keeps its velocity, and this is no failure.
        if (taken)
            continue;
        int code = 1;
        const CPattern::CNote note{static_cast<std::uint32_t>(m_chordTick), kNoteLength, heard.drum, heard.velocity};
        if (!pattern.AddNote(note, code) || code != 0) {
            full = true;
            break;
        }
        changed = true;
    }
    scope.SetChanged(changed);
    if (full)
        ShowAppMessage(kTooManyDrumSounds);
    return !full;
}

bool CLiveRecorder::StepBack()
{
    if (!m_step)
        return false;
    m_chordTick = -1;
    // From tick 0 this wraps to the last cell: 360 for a length of 384 and a grid of 24.
    m_stepTick = Wrap(std::int64_t{m_stepTick} - m_grid);
    const auto from = static_cast<std::uint32_t>(m_stepTick);
    const auto to = from + static_cast<std::uint32_t>(m_grid);
    CModel::CUserAction action(m_model);
    CModel::CPatternModifier scope(m_model);
    CPattern& pattern = *scope.GetTarget();
    const auto before = pattern.notes.size();
    // Clears the cell for all drums, the end tick excluded.
    std::erase_if(pattern.notes,
                  [&](const CPattern::CNote& note) { return note.tick >= from && note.tick < to; });
    scope.SetChanged(pattern.notes.size() != before);
    // True even if the cell was empty, since the cursor has moved.
    return true;
}
