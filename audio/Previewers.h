#pragma once

#include "audio/Preview.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Decides what the scheduler plays: writes one round of events at a time
// into its build list. At most one previewer runs; starting one stops the
// other. The first round is written on the user-interface thread, every later
// one on the audio thread under the scheduler's mutex, so the setters below
// take that mutex too.
class APreviewer {
public:
    explicit APreviewer(CPreview& preview);
    APreviewer(const APreviewer&) = delete;
    APreviewer& operator=(const APreviewer&) = delete;
    virtual ~APreviewer();

    // Tempo in tenths of a beat per minute; a running preview changes speed at once.
    virtual void SetTempo(std::int32_t tempo);
    virtual void BuildEvents(std::int32_t step, std::int32_t tempo) = 0;

    bool Start(std::int32_t tempo);
    bool Stop();
    // Writes the next round; the scheduler calls it at each round's end.
    void Step();

    bool IsRunning() const { return m_running.load(std::memory_order_relaxed); }
    std::int32_t GetTempo() const { return m_tempo; }
    // Plays the item through once: once it has been written to its end,
    // every later round is empty. For rendering to a file; the editor's
    // previews go round until they are stopped.
    void SetPlaysOnce(bool once);
    bool PlaysOnce() const { return m_once; }
    // Frames since the round started, -1 when not running.
    std::int32_t GetPlayPosition() const;
    std::int32_t GetPlayCursor(std::array<std::int32_t, 3>* values, std::int32_t* frame) const;

protected:
    CPreview& m_preview;

private:
    std::atomic<bool> m_running{false};
    bool m_once = false;
    std::int32_t m_tempo = 1200;
    std::int32_t m_stepCount = 0;
};

// Plays the edited pattern from a chosen tick, in slices of 24 ticks or
// whole, over and over.
class CPatternPreviewer : public APreviewer {
public:
    static CPatternPreviewer& GetInstance();
    explicit CPatternPreviewer(CPreview& preview);
    ~CPatternPreviewer() override;

    void SetPattern(std::shared_ptr<const IPreviewPattern> pattern);
    void SetSliced(bool sliced);
    void SetStartTick(std::int32_t tick);
    void SetEndTick(std::int32_t tick);
    bool IsSliced() const { return m_sliced; }
    std::int32_t GetStartTick() const { return m_startTick; }
    std::int32_t GetEndTick() const { return m_endTick; }
    // Where the slice being played began; the editors add it to the play position's ticks.
    std::int32_t GetSliceStart() const;

    void BuildEvents(std::int32_t step, std::int32_t tempo) override;

private:
    bool WriteWholePattern(const IPreviewPattern& pattern);
    bool WriteSlice(const IPreviewPattern& pattern, std::int32_t& pos, std::int32_t end);

    std::shared_ptr<const IPreviewPattern> m_pattern;
    bool m_sliced = true;
    std::int32_t m_startTick = 0;
    std::int32_t m_endTick = 0;
    std::int32_t m_cursorTick = 0;
    std::int32_t m_sliceStart = 0;
    // The last round written reached the end of the pass.
    bool m_passEnded = false;
};

// Plays the steps of the edited arrangement one after another, each step's
// pattern repeated over the step's measures at the step's tempo.
class CArrangePreviewer : public APreviewer {
public:
    // Where the writing of the current step stands. A step longer than one
    // round's room is written over several rounds.
    class CPatternCursor {
    public:
        // The step as ScheduleStep plays it; for a step that plays nothing
        // the cursor is reset: it holds nothing and is done.
        void Init(std::shared_ptr<const IPreviewArrange> owner, std::int32_t stepIndex);
        void Reset();
        // Writes until the step is done or `limit` events (when above 0) were written.
        bool Advance(CPreview& preview, std::int64_t limit);
        bool IsDone() const { return m_done; }
        bool HasPattern() const { return m_pattern != nullptr; }

    private:
        std::shared_ptr<const IPreviewArrange> m_owner; // keeps m_pattern alive
        const IPreviewPattern* m_pattern = nullptr;
        std::int64_t m_measureTicks = 0;
        std::int64_t m_fullPasses = 0;
        std::int64_t m_restMeasures = 0;
        std::int64_t m_tick = 0;
        std::int32_t m_stepIndex = 0;
        std::int64_t m_pass = 0;
        std::size_t m_noteIndex = 0;
        // How far the current pass is written.
        std::int64_t m_passTick = 0;
        bool m_done = true;
    };

    static CArrangePreviewer& GetInstance();
    explicit CArrangePreviewer(CPreview& preview);
    ~CArrangePreviewer() override;

    void SetArrange(std::shared_ptr<const IPreviewArrange> arrange);
    void SetStartStep(std::int32_t step);
    std::int32_t GetStartStep() const { return m_startStep; }
    std::int32_t GetCurrentStep() const;

    void BuildEvents(std::int32_t step, std::int32_t tempo) override;

private:
    std::shared_ptr<const IPreviewArrange> m_arrange;
    std::int32_t m_startStep = 0;
    std::int32_t m_currentStep = 0;
    CPatternCursor m_cursor;
};
