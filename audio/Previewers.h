#pragma once

#include "audio/Preview.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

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
    void SetPlaysOnce(bool once) { SetPassLimit(once ? 1 : 0); }
    bool PlaysOnce() const { return m_passLimit > 0; }
    // Plays that many passes (of the loop range, or of the whole item), then
    // only empty rounds; 0 goes round until stopped.
    void SetPassLimit(std::int32_t passes);
    std::int32_t GetPassLimit() const { return m_passLimit; }
    // True while the round playing is the count-in before the item.
    bool IsCountingIn() const { return m_countingIn.load(std::memory_order_relaxed); }
    // Frames since the round started, -1 when not running.
    std::int32_t GetPlayPosition() const;
    std::int32_t GetPlayCursor(std::array<std::int32_t, 3>* values, std::int32_t* frame) const;

protected:
    // Writes the count-in the scheduler asks for as the round: its measures
    // of clicks at `tempo` on the beats of `pattern`'s time signature, the
    // first of each measure the higher click; the events carry `value1` and
    // `value2` for the play cursor. False (and nothing written) when no
    // count-in is asked for or the pattern has no measure.
    bool WriteCountIn(const IPreviewPattern& pattern, std::int32_t tempo, std::int32_t value1, std::int32_t value2);
    void SetCountingIn(bool counting) { m_countingIn.store(counting, std::memory_order_relaxed); }

    CPreview& m_preview;

private:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_countingIn{false};
    std::int32_t m_passLimit = 0;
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
    // The loop range: the ticks from `start` up to `end` play round and round;
    // the whole pattern (as today's preview) when `end` is not after `start`.
    // A new range while playing takes effect when the pass under way ends;
    // one taken away lets that pass go on to the pattern's end.
    void SetLoopRange(std::int32_t start, std::int32_t end);
    // The range set last; {0, 0} for none. For whoever plays along with the
    // preview (a recording, the ruler).
    std::pair<std::int32_t, std::int32_t> GetLoopRange() const;
    bool IsSliced() const { return m_sliced; }
    std::int32_t GetStartTick() const { return m_startTick; }
    std::int32_t GetEndTick() const { return m_endTick; }
    // Where the slice being played began; the editors add it to the play position's ticks.
    std::int32_t GetSliceStart() const;

    // Where a note played along with the preview lands: its pattern tick and
    // the range the pass it falls in goes round in. The tick is -1 where
    // nothing of the pattern plays (stopped, the count-in).
    struct CPlace {
        std::int32_t tick = -1;
        std::int32_t passStart = 0;
        std::int32_t passEnd = 0;
    };
    // The place `ticks` after the true start of the round playing; before it
    // (negative), in the round before (CPreview::TicksIntoRound). On the audio
    // thread, or while it makes no blocks.
    CPlace PlaceInRound(double ticks) const;

    void BuildEvents(std::int32_t step, std::int32_t tempo) override;

private:
    bool WriteWholePattern(const IPreviewPattern& pattern);
    // The notes, and with the metronome on its clicks, from `pos` up to the
    // end of the slice; `pos` moves there.
    bool WriteSlice(const IPreviewPattern& pattern, std::int32_t& pos, std::int32_t end);
    // The notes and clicks of ticks `from` .. `to` (not included), the last
    // event written at `prev`; time events only where the caller writes them.
    bool WriteHits(const IPreviewPattern& pattern, std::int64_t from, std::int64_t to, std::int64_t& prev);
    // The range the pass that starts now plays, and where it starts.
    void BeginPass(std::int32_t wholeEnd, bool first);

    std::shared_ptr<const IPreviewPattern> m_pattern;
    bool m_sliced = true;
    std::int32_t m_startTick = 0;
    std::int32_t m_endTick = 0;
    std::int32_t m_loopStart = 0;
    std::int32_t m_loopEnd = 0;
    // The range of the pass under way: taken from the loop range as it begins.
    std::int32_t m_passStart = 0;
    std::int32_t m_passEnd = 0;
    bool m_passLooped = false;
    bool m_newPass = true;
    std::int32_t m_passCount = 0;
    std::int32_t m_cursorTick = 0;
    std::int32_t m_sliceStart = 0;
    // What the round playing and the one before it cover: the pattern's ticks
    // `from` up to `to` (none when `from` is -1) and their pass's range.
    struct CRound {
        bool countIn = false;
        std::int32_t from = -1;
        std::int32_t to = -1;
        std::int32_t passStart = 0;
        std::int32_t passEnd = 0;
    };
    CRound m_round;
    CRound m_previousRound;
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
        // Writes until the step is done or `limit` events (when above 0) were
        // written; with the scheduler's metronome on, a click on every beat too.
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
        // The next beat of the pass to click on.
        std::int64_t m_nextBeat = 0;
        bool m_done = true;
    };

    static CArrangePreviewer& GetInstance();
    explicit CArrangePreviewer(CPreview& preview);
    ~CArrangePreviewer() override;

    void SetArrange(std::shared_ptr<const IPreviewArrange> arrange);
    void SetStartStep(std::int32_t step);
    std::int32_t GetStartStep() const { return m_startStep; }
    // The loop range: the steps `first` .. `last` play round and round, each
    // at its tempo and time signature; none when `last` is before `first`
    // (the steps play on to the last, as today). A new range while playing
    // takes effect when the pass under way ends.
    void SetLoopSteps(std::int32_t first, std::int32_t last);
    std::pair<std::int32_t, std::int32_t> GetLoopSteps() const;
    std::int32_t GetCurrentStep() const;

    void BuildEvents(std::int32_t step, std::int32_t tempo) override;

private:
    std::shared_ptr<const IPreviewArrange> m_arrange;
    // The step after the current one: the loop's first after its last.
    std::int32_t NextStep(std::int32_t last);
    void BeginPass(bool first);

    std::int32_t m_startStep = 0;
    std::int32_t m_currentStep = 0;
    std::int32_t m_loopFirst = 0;
    std::int32_t m_loopLast = -1;
    // The loop of the pass under way; none when m_passLast < m_passFirst.
    std::int32_t m_passFirst = 0;
    std::int32_t m_passLast = -1;
    std::int32_t m_passCount = 0;
    bool m_countInNext = false;
    CPatternCursor m_cursor;
};
