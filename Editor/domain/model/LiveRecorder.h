#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

class CModel;

// Puts the notes a controller plays into the working pattern: live, at the
// tick of the pattern preview where each sounded, or step by step at a cell
// that moves on one GRID step per note or chord. On the user-interface thread.
class CLiveRecorder {
public:
    // Frames of the input's clock (44.1 kHz) within which notes are one chord in step input: 30 ms.
    static constexpr std::int64_t kChordFrames = 1323;
    static constexpr std::uint16_t kNoteLength = 10;

    struct CNote {
        std::uint8_t drum = 0;
        std::uint8_t velocity = 0;
        // Live: the pattern tick it sounded at (-1: no pattern played). Step: unused.
        std::int32_t tick = -1;
        // The input's clock, for chords in step input.
        std::int64_t frame = 0;
        // Live: the ticks the preview's pass went round in (its loop range); an
        // end of 0 is the whole pattern.
        std::int32_t passStart = 0;
        std::int32_t passEnd = 0;
    };

    explicit CLiveRecorder(CModel& model);
    CLiveRecorder(const CLiveRecorder&) = delete;
    CLiveRecorder& operator=(const CLiveRecorder&) = delete;
    ~CLiveRecorder();

    // GRID in ticks (above 0); quantize each recorded note to it as it lands.
    void SetGrid(std::int32_t ticks);
    void SetQuantize(bool quantize) { m_quantize = quantize; }
    // Replace clears a row's notes in a measure when the pass first plays that row there
    // (in the part of the measure the preview goes round in); overdub (false) keeps them.
    void SetReplace(bool replace) { m_replace = replace; }
    bool IsQuantizing() const { return m_quantize; }
    bool IsReplacing() const { return m_replace; }

    // A recording pass: every change from Start to Stop is one step of Undo.
    void StartLive();
    void StopLive();
    bool IsLive() const { return m_live; }
    // The notes heard since the last call, in the order heard. False when the
    // pattern filled up: the notes past the limit are left out, message 35 is
    // shown and the pass has ended.
    bool RecordLive(std::span<const CNote> notes);

    // Step input from the cell at `tick`.
    void StartStep(std::int32_t tick);
    void StopStep() { m_step = false; }
    bool IsStepping() const { return m_step; }
    std::int32_t GetStepTick() const { return m_stepTick; }
    void SetStepTick(std::int32_t tick);
    // Notes at the current cell, each chord one step on. False when the pattern is full (message 35).
    bool RecordStep(std::span<const CNote> notes);
    // Backspace: one GRID step back, and the notes of that cell go.
    bool StepBack();

private:
    std::int32_t PatternTicks() const;
    std::int32_t Wrap(std::int64_t tick) const;
    // The nearest line of the grid, within the range the note's pass went round in:
    // past its last line, the range's start (the note was early for the seam).
    std::int32_t Quantized(std::int32_t tick, std::int32_t passStart, std::int32_t passEnd) const;

    CModel& m_model;
    std::int32_t m_grid = 24;
    bool m_quantize = false;
    bool m_replace = false;
    bool m_live = false;
    bool m_step = false;
    std::int32_t m_stepTick = 0;
    // Where the last chord of step input went and when it began.
    std::int32_t m_chordTick = -1;
    std::int64_t m_chordFrame = 0;
    // Rows and measures the pass has replaced: (measure, drum).
    std::set<std::pair<std::int32_t, std::uint8_t>> m_replaced;
};
