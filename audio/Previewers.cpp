/*
 * Turns a pattern or an arrangement into rounds of timed events (tempo, notes, clicks and plain
 * time) in the preview's build list. Start() builds round 0 through Step() before playback begins,
 * and a later Step() builds the next round from the state the last one left. The pattern previewer
 * writes a short slice or the whole pattern per round; the arrangement previewer follows one step
 * at a time with a cursor that can stop and resume. Setters change the settings under the
 * preview's mutex, and later rounds pick them up. Event times are distances from the event before,
 * so the writers keep track of the tick they have reached.
 */
#include "audio/Previewers.h"

#include "audio/StepSchedule.h"

#include <algorithm>
#include <cmath>

namespace {

// A sixteenth note at 96 ticks per quarter: the longest stretch that a pattern slice or a single
// event of an arrangement step covers.
constexpr std::int64_t kSliceTicks = 24;

// Where the metronome clicks in a pattern: every beat from each measure's start.
struct CBeatGrid {
    std::int64_t measure = 384;
    std::int64_t beat = 96;
};

CBeatGrid BeatGridOf(const IPreviewPattern& pattern)
{
    CBeatGrid grid;
    // Both lengths are kept at 1 or more because the beat arithmetic divides by them, and a beat
    // is never longer than its measure.
    grid.measure = std::max<std::int64_t>(pattern.GetMeasureTicks(), 1);
    grid.beat = std::clamp<std::int64_t>(pattern.GetBeatTicks(), 1, grid.measure);
    return grid;
}

// The first beat at or after tick `t` (0 or more).
std::int64_t BeatAtOrAfter(const CBeatGrid& grid, std::int64_t t)
{
    // Beats are counted from the measure's start, and a short last beat is cut off by the next
    // measure. With measure 336 and beat 96, tick 100 gives 192, while tick 300 rounds up to 384
    // and is cut to 336.
    const std::int64_t measureStart = t / grid.measure * grid.measure;
    const std::int64_t beat = measureStart + (t - measureStart + grid.beat - 1) / grid.beat * grid.beat;
    return std::min(beat, measureStart + grid.measure);
}

std::int32_t ClickAt(const CBeatGrid& grid, std::int64_t beat)
{
    return beat % grid.measure == 0 ? CPreview::kAccentClick : CPreview::kBeatClick;
}

}  // namespace

APreviewer::APreviewer(CPreview& preview) : m_preview(preview)
{
}

APreviewer::~APreviewer()
{
    // The preview must not keep a pointer to a previewer that is gone. Another previewer that has
    // become current since is left alone.
    GT::CMutexLock lock(m_preview.GetMutex());
    if (m_preview.m_current == this)
        m_preview.m_current = nullptr;
}

void APreviewer::SetPassLimit(std::int32_t passes)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    m_passLimit = std::max(passes, 0);
}

// Builds a round of clicks only, and returns false when there is none to play, so that the caller
// builds music instead. One measure of 384 ticks with beats of 96 gives clicks at distances 0, 96,
// 96 and 96, then a time event of 96.
bool APreviewer::WriteCountIn(const IPreviewPattern& pattern, std::int32_t tempo, std::int32_t value1,
                              std::int32_t value2)
{
    const std::int64_t measures = m_preview.GetCountInMeasures();
    if (measures <= 0 || pattern.GetMeasureTicks() <= 0)
        return false;
    const CBeatGrid grid = BeatGridOf(pattern);
    const std::int64_t total = measures * grid.measure;
    m_preview.ClearBuild();
    bool written = m_preview.AddTempoEvent(tempo, 0, value1, value2, 0);
    std::int64_t prev = 0;
    for (std::int64_t beat = 0; written && beat < total; beat = BeatAtOrAfter(grid, beat + 1)) {
        written = m_preview.AddClickEvent(ClickAt(grid, beat) | CPreview::kCountInClick,
                                          static_cast<std::int32_t>(beat - prev), value1, value2, -1);
        prev = beat;
    }
    // The last click comes before the end of the measure; this time event fills the rest, so that
    // the music starts on the next measure.
    if (written && total > prev)
        written = m_preview.AddEvent(CPreview::kTimeEvent, static_cast<std::int32_t>(total - prev), value1, value2, -1);
    // A half-written count-in is taken out again, since the caller goes on as if there were none.
    if (!written)
        m_preview.ClearBuild();
    return written;
}

void APreviewer::SetTempo(std::int32_t tempo)
{
    {
        GT::CMutexLock lock(m_preview.GetMutex());
        m_tempo = tempo;
    }
    // The stored tempo only reaches rounds built from now on; a running preview is told
    // separately.
    if (IsRunning())
        m_preview.SetPlayTempo(tempo);
}

// The order matters: whatever plays is stopped first, then round 0 is built, then this previewer
// is marked as running and current, and only then does the preview start.
bool APreviewer::Start(std::int32_t tempo)
{
    if (IsRunning())
        Stop();
    if (APreviewer* current = m_preview.GetCurrentPreviewer(); current && current != this)
        current->Stop();
    m_tempo = tempo;
    // Makes the Step() below build round 0, in which BuildEvents() resets what an earlier playback
    // left behind.
    m_stepCount = 0;
    // Nothing plays now, so the audio thread leaves the build list alone.
    Step();
    {
        GT::CMutexLock lock(m_preview.GetMutex());
        m_running.store(true, std::memory_order_relaxed);
        m_preview.m_current = this;
    }
    m_preview.Start(true);
    return true;
}

bool APreviewer::Stop()
{
    // The preview is stopped before the flag is cleared. The current previewer is only cleared if
    // it is this one, so stopping an idle previewer does not displace another.
    m_preview.Stop();
    GT::CMutexLock lock(m_preview.GetMutex());
    m_running.store(false, std::memory_order_relaxed);
    if (m_preview.m_current == this)
        m_preview.m_current = nullptr;
    return true;
}

void APreviewer::Step()
{
    const std::int32_t step = m_stepCount;
    // Wraps to 1 and not to 0, because round 0 means a fresh start and would bring back the
    // count-in and the start position in the middle of playing.
    m_stepCount = step == INT32_MAX ? 1 : step + 1;
    BuildEvents(step, m_tempo);
}

std::int32_t APreviewer::GetPlayPosition() const
{
    // -1 means not running, while 0 is also the answer when there is no output to ask.
    if (!IsRunning())
        return -1;
    CPreview::IOutput* output = m_preview.GetOutput();
    return output ? output->GetPosition() : 0;
}

std::int32_t APreviewer::GetPlayCursor(std::array<std::int32_t, 3>* values, std::int32_t* frame) const
{
    return m_preview.Locate(GetPlayPosition(), nullptr, nullptr, values, frame);
}

// ---------------------------------------------------------------------------

CPatternPreviewer& CPatternPreviewer::GetInstance()
{
    static CPatternPreviewer previewer(CPreview::GetInstance());
    return previewer;
}

CPatternPreviewer::CPatternPreviewer(CPreview& preview) : APreviewer(preview)
{
}

CPatternPreviewer::~CPatternPreviewer() = default;

void CPatternPreviewer::SetPattern(std::shared_ptr<const IPreviewPattern> pattern)
{
    {
        GT::CMutexLock lock(m_preview.GetMutex());
        // After the swap `pattern` holds the old copy, which goes to the preview for release once
        // the lock is gone.
        std::swap(m_pattern, pattern);
    }
    m_preview.Retire(std::move(pattern));
    m_preview.ReleaseRetired();
}

void CPatternPreviewer::SetSliced(bool sliced)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    m_sliced = sliced;
}

void CPatternPreviewer::SetStartTick(std::int32_t tick)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    m_startTick = tick;
}

void CPatternPreviewer::SetEndTick(std::int32_t tick)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    m_endTick = tick;
}

void CPatternPreviewer::SetLoopRange(std::int32_t start, std::int32_t end)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    // An empty, reversed or negative range is stored as 0 to 0, which the tests for end > start
    // read as no loop.
    if (end <= start || start < 0)
        start = end = 0;
    m_loopStart = start;
    m_loopEnd = end;
}

std::pair<std::int32_t, std::int32_t> CPatternPreviewer::GetLoopRange() const
{
    GT::CMutexLock lock(m_preview.GetMutex());
    return {m_loopStart, m_loopEnd};
}

std::int32_t CPatternPreviewer::GetSliceStart() const
{
    GT::CMutexLock lock(m_preview.GetMutex());
    // The start of the slice built last, which is not necessarily the one being heard.
    return m_sliceStart;
}

void CPatternPreviewer::BeginPass(std::int32_t wholeEnd, bool first)
{
    m_newPass = false;
    // A loop that starts at or after the end is ignored, and one that reaches past it is cut. With
    // a loop of 384 to 768 and a start tick of 480, the first pass plays 480 to 768 and the later
    // ones 384 to 768.
    if (m_loopEnd > m_loopStart && m_loopStart < wholeEnd) {
        m_passLooped = true;
        m_passStart = m_loopStart;
        m_passEnd = std::min(m_loopEnd, wholeEnd);
        // A play-from point inside the range starts the first pass there.
        const bool inside = m_startTick >= m_passStart && m_startTick < m_passEnd;
        m_cursorTick = first && inside ? m_startTick : m_passStart;
        return;
    }
    m_passLooped = false;
    m_passStart = 0;
    m_passEnd = wholeEnd;
    // After the end a pass goes on from tick 0, not from the start tick.
    m_cursorTick = first ? m_startTick : 0;
}

CPatternPreviewer::CPlace CPatternPreviewer::PlaceInRound(double ticks) const
{
    GT::CMutexLock lock(m_preview.GetMutex());
    if (!IsRunning() || !std::isfinite(ticks))
        return {};
    // Ticks from 0 up count from the start of the current round, negative ones back from the end
    // of the round before. With rounds 0 to 24 and 24 to 48, 5 gives tick 29 and -5 gives tick 19.
    const CRound& round = ticks >= 0.0 ? m_round : m_previousRound;
    if (round.countIn || round.from < 0)
        return {};
    // To the nearest tick, from the round's start or back from its end.
    const double offset = std::round(std::clamp(ticks, -double{INT32_MAX}, double{INT32_MAX}));
    // The offset was limited before the cast because converting a double that does not fit the
    // integer is undefined. The clamp here then keeps the place inside its round.
    const std::int64_t at = std::clamp<std::int64_t>(
        (ticks >= 0.0 ? round.from : round.to) + static_cast<std::int64_t>(offset), round.from, round.to);
    // The end of a pass is the start of the next one.
    if (at >= round.passEnd)
        return {round.passStart, round.passStart, round.passEnd};
    return {static_cast<std::int32_t>(at), round.passStart, round.passEnd};
}

void CPatternPreviewer::BuildEvents(std::int32_t step, std::int32_t tempo)
{
    const IPreviewPattern* pattern = m_pattern.get();
    // The round before is kept for PlaceInRound(), which looks there for negative ticks. Round 0
    // has none, so nothing of an earlier playback shows through.
    m_previousRound = step == 0 ? CRound{} : m_round;
    m_round = CRound{};
    if (step == 0) {
        m_passCount = 0;
        m_newPass = true;
        m_sliceStart = m_startTick;
        // The count-in takes round 0 for itself. The new-pass flag and the pass count of 0 stay as
        // they are, so round 1 still begins the first pass at the start tick.
        if (pattern && WriteCountIn(*pattern, tempo, 0, m_startTick)) {
            SetCountingIn(true);
            m_round.countIn = true;
            return;
        }
    }
    SetCountingIn(false);
    if (!pattern || (PlaysOnce() && m_passCount >= GetPassLimit())) {
        // An empty round: the list left from two rounds ago must not play again.
        m_preview.ClearBuild();
        return;
    }
    m_preview.ClearBuild();
    m_preview.AddTempoEvent(tempo, 0, 0, 0, 0);
    const std::int64_t length = std::int64_t{pattern->GetMeasureTicks()} * pattern->GetMeasureCount();
    // An end tick of 0 stands for the pattern's own length; any other value replaces it.
    const std::int32_t wholeEnd =
        m_endTick != 0 ? m_endTick : static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
    // Unsliced, one round holds the whole pattern from tick 0, whatever the start tick, end tick
    // and loop say.
    if (!m_sliced) {
        if (!WriteWholePattern(*pattern)) {
            m_preview.ClearBuild();
        } else {
            ++m_passCount;
            const auto whole = static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
            m_round = {false, 0, whole, 0, whole};
        }
        return;
    }
    // A loop taken away lets the pass under way go on to the pattern's end.
    const auto passEnd = [&] {
        return m_passLooped && m_loopEnd > m_loopStart ? std::min(m_passEnd, wholeEnd) : wholeEnd;
    };
    // A pass also starts anew when the cursor is no longer before the end, as after a change to a
    // shorter pattern. The unsigned comparison makes a negative cursor count as past the end too.
    if (m_newPass)
        BeginPass(wholeEnd, m_passCount == 0);
    else if (static_cast<std::uint32_t>(m_cursorTick) >= static_cast<std::uint32_t>(passEnd()))
        BeginPass(wholeEnd, false);
    // Asked for again here, because BeginPass() may just have changed the range.
    const std::int32_t end = passEnd();
    std::int32_t pos = m_cursorTick;
    m_sliceStart = pos;
    // `pos` moves only on success. After a failure the round stays empty and the cursor stays put,
    // so the next round tries the same slice again.
    if (!WriteSlice(*pattern, pos, end)) {
        m_preview.ClearBuild();
        return;
    }
    // A pass whose loop was taken away goes on to the pattern's end, and round from its start.
    const bool looped = m_passLooped && m_loopEnd > m_loopStart;
    m_round = {false, m_sliceStart, pos, looped ? m_passStart : 0, end};
    // Slices stop at the end of the pass, so a pass is counted exactly when `pos` arrives there;
    // the next round then calls BeginPass().
    if (pos >= end) {
        ++m_passCount;
        m_newPass = true;
    }
    m_cursorTick = pos;
}

// Writes the notes and clicks from `from` up to but not including `to`. `prev` is the tick of the
// last event written, and the caller uses it to fill the time that remains.
bool CPatternPreviewer::WriteHits(const IPreviewPattern& pattern, std::int64_t from, std::int64_t to,
                                  std::int64_t& prev)
{
    const std::span<const CPreviewNote> notes = pattern.GetNotes();
    const auto count = static_cast<std::int32_t>(notes.size());
    const CBeatGrid grid = BeatGridOf(pattern);
    // With the metronome off the beat starts at `to`, so clickUpTo() finds nothing to write.
    std::int64_t beat = m_preview.IsMetronomeOn() && pattern.GetMeasureTicks() > 0 ? BeatAtOrAfter(grid, from) : to;
    const auto clickUpTo = [&](std::int64_t last) {
        for (; beat <= last && beat < to; beat = BeatAtOrAfter(grid, beat + 1)) {
            // A click carries the note count, one past the last note index, where a note event
            // carries its own index.
            if (!m_preview.AddClickEvent(ClickAt(grid, beat), static_cast<std::int32_t>(beat - prev), count,
                                         static_cast<std::int32_t>(beat), -1))
                return false;
            prev = beat;
        }
        return true;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const CPreviewNote& note = notes[static_cast<std::size_t>(i)];
        const std::int64_t t = note.tick;
        if (t < from)
            continue;
        // Leaving the loop here relies on the notes being in ascending tick order.
        if (t >= to)
            break;
        // Includes a beat on the note's own tick, so the click comes before the note.
        if (!clickUpTo(t))
            return false;
        if (!m_preview.AddNoteEvent(note, static_cast<std::int32_t>(t - prev), i, static_cast<std::int32_t>(t), -1))
            return false;
        prev = t;
    }
    // The beats after the last note; one at `to` itself belongs to the next stretch.
    return clickUpTo(to - 1);
}

bool CPatternPreviewer::WriteWholePattern(const IPreviewPattern& pattern)
{
    const std::int64_t total = std::int64_t{pattern.GetMeasureTicks()} * pattern.GetMeasureCount();
    std::int64_t prev = 0;
    if (!WriteHits(pattern, 0, total, prev))
        return false;
    const auto count = static_cast<std::int32_t>(pattern.GetNotes().size());
    // The time after the last event keeps the round as long as the pattern: with 768 ticks and a
    // last note at 672, this adds 96.
    if (total - prev > 0)
        return m_preview.AddEvent(CPreview::kTimeEvent, static_cast<std::int32_t>(total - prev), count,
                                  static_cast<std::int32_t>(total), -1);
    return true;
}

bool CPatternPreviewer::WriteSlice(const IPreviewPattern& pattern, std::int32_t& pos, std::int32_t end)
{
    // Added in 64 bits so that a position near the 32-bit limit does not overflow. From 100 with
    // the end at 110, the slice is 100 to 110; a note at 105 gives distance 5, and a time event
    // adds the other 5.
    const std::int64_t sliceEnd = std::min<std::int64_t>(std::int64_t{pos} + kSliceTicks, end);
    std::int64_t prev = pos;
    if (!WriteHits(pattern, pos, sliceEnd, prev))
        return false;
    const auto count = static_cast<std::int32_t>(pattern.GetNotes().size());
    if (sliceEnd - prev > 0 &&
        !m_preview.AddEvent(CPreview::kTimeEvent, static_cast<std::int32_t>(sliceEnd - prev), count,
                            static_cast<std::int32_t>(sliceEnd), -1))
        return false;
    // If `pos` was already past the end, nothing was written and it falls back to `end`, which
    // finishes the pass.
    pos = static_cast<std::int32_t>(std::min<std::int64_t>(sliceEnd, end));
    return true;
}

// ---------------------------------------------------------------------------

void CArrangePreviewer::CPatternCursor::Reset()
{
    m_owner.reset();
    m_pattern = nullptr;
    // A cursor without a pattern counts as done, so the next round moves on to another step.
    m_done = true;
}

void CArrangePreviewer::CPatternCursor::Init(std::shared_ptr<const IPreviewArrange> owner, std::int32_t stepIndex)
{
    Reset();
    const CStepSchedule schedule = ScheduleStep(*owner, static_cast<std::size_t>(stepIndex));
    if (!schedule.Plays())
        return;
    // The pattern is a bare pointer into the arrangement, so the cursor holds a share of the
    // arrangement for as long as it reads from it.
    m_owner = std::move(owner);
    m_pattern = schedule.pattern;
    m_measureTicks = schedule.measureTicks;
    m_fullPasses = schedule.fullPasses;
    m_restMeasures = schedule.restMeasures;
    m_stepIndex = stepIndex;
    m_tick = 0;
    m_pass = 0;
    m_noteIndex = 0;
    m_passTick = 0;
    m_nextBeat = 0;
    m_done = false;
}

// Writes events from where the last call stopped. True means the step is finished or `limit`
// events were written, and IsDone() tells which; false means there is no pattern or an event was
// refused. A limit of 0 or less is no limit.
bool CArrangePreviewer::CPatternCursor::Advance(CPreview& preview, std::int64_t limit)
{
    if (!m_pattern)
        return false;
    const std::span<const CPreviewNote> notes = m_pattern->GetNotes();
    const std::int64_t passLength = m_measureTicks * m_pattern->GetMeasureCount();
    const bool clicks = preview.IsMetronomeOn();
    const CBeatGrid grid = BeatGridOf(*m_pattern);
    // A metronome switched on meanwhile clicks from here on, not on the beats behind.
    if (m_nextBeat < m_passTick)
        m_nextBeat = BeatAtOrAfter(grid, m_passTick);
    std::int64_t written = 0;
    const auto full = [&] { return limit > 0 && written >= limit; };
    const auto writeTime = [&](std::int64_t ticks) {
        // The one tick counts through the whole step and goes into the events; the other starts
        // again with each pass and is compared with the notes.
        m_tick += ticks;
        m_passTick += ticks;
        ++written;
        return preview.AddEvent(CPreview::kTimeEvent, static_cast<std::int32_t>(ticks), m_stepIndex,
                                static_cast<std::int32_t>(m_tick), -1);
    };
    while (m_pass <= m_fullPasses) {
        // After the full passes comes one cut to the rest measures. Two full passes of 768 ticks
        // and one rest measure of 384 give 768, 768 and 384; with no rest the last pass has length
        // 0 and writes nothing.
        const std::int64_t passEnd = m_pass == m_fullPasses ? m_restMeasures * m_measureTicks : passLength;
        // The notes and the beats in their order; a beat before a note on its tick.
        for (;;) {
            const bool noteLeft = m_noteIndex < notes.size() && notes[m_noteIndex].tick < passEnd;
            const bool beatLeft = clicks && m_nextBeat < passEnd;
            if (!noteLeft && !beatLeft)
                break;
            const bool isBeat = beatLeft && (!noteLeft || m_nextBeat <= notes[m_noteIndex].tick);
            const std::int64_t t = isBeat ? m_nextBeat : std::int64_t{notes[m_noteIndex].tick};
            // No event spans more than a slice, so the play cursor keeps moving.
            while (t - m_passTick > kSliceTicks) {
                if (full())
                    return true;
                if (!writeTime(kSliceTicks))
                    return false;
            }
            // Checked before any state moves, so the note or beat waiting here is the first event
            // of the next call. For a note 60 ticks away, two time events of 24 come first and the
            // note follows at distance 12.
            if (full())
                return true;
            const std::int64_t delta = std::max<std::int64_t>(0, t - m_passTick);
            m_tick += delta;
            m_passTick += delta;
            ++written;
            if (isBeat) {
                if (!preview.AddClickEvent(ClickAt(grid, t), static_cast<std::int32_t>(delta), m_stepIndex,
                                           static_cast<std::int32_t>(m_tick), -1))
                    return false;
                m_nextBeat = BeatAtOrAfter(grid, t + 1);
                continue;
            }
            if (!preview.AddNoteEvent(notes[m_noteIndex], static_cast<std::int32_t>(delta), m_stepIndex,
                                      static_cast<std::int32_t>(m_tick), -1))
                return false;
            ++m_noteIndex;
        }
        // Fills the pass to its end in pieces of at most a slice: 54 ticks left give 24, 24 and 6.
        while (passEnd - m_passTick > 0) {
            if (full())
                return true;
            if (!writeTime(std::min(passEnd - m_passTick, kSliceTicks)))
                return false;
        }
        ++m_pass;
        // Only the places within the pass go back to 0; the step's own tick runs on.
        m_noteIndex = 0;
        m_passTick = 0;
        m_nextBeat = 0;
    }
    m_done = true;
    return true;
}

CArrangePreviewer& CArrangePreviewer::GetInstance()
{
    static CArrangePreviewer previewer(CPreview::GetInstance());
    return previewer;
}

CArrangePreviewer::CArrangePreviewer(CPreview& preview) : APreviewer(preview)
{
}

CArrangePreviewer::~CArrangePreviewer() = default;

void CArrangePreviewer::SetArrange(std::shared_ptr<const IPreviewArrange> arrange)
{
    {
        GT::CMutexLock lock(m_preview.GetMutex());
        // The cursor keeps its own share of the arrangement it was set up with, so swapping this
        // one does not pull the notes from under it.
        std::swap(m_arrange, arrange);
    }
    m_preview.Retire(std::move(arrange));
    m_preview.ReleaseRetired();
}

void CArrangePreviewer::SetStartStep(std::int32_t step)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    m_startStep = step;
}

void CArrangePreviewer::SetLoopSteps(std::int32_t first, std::int32_t last)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    // The last step is part of the loop, so 3 to 3 repeats a single step. No loop is therefore
    // stored as 0 to -1 and not as an empty 0 to 0.
    if (last < first || first < 0)
        first = 0, last = -1;
    m_loopFirst = first;
    m_loopLast = last;
}

std::pair<std::int32_t, std::int32_t> CArrangePreviewer::GetLoopSteps() const
{
    GT::CMutexLock lock(m_preview.GetMutex());
    return {m_loopFirst, m_loopLast};
}

void CArrangePreviewer::BeginPass(bool first)
{
    const auto last = static_cast<std::int32_t>(std::min<std::size_t>(m_arrange->GetStepCount(), INT32_MAX)) - 1;
    // With four steps, a loop of 2 to 5 is cut to 2 to 3. A start step of 3 then plays 3 in the
    // first pass, and 2 and 3 in the later ones.
    if (m_loopLast >= m_loopFirst && m_loopFirst <= last) {
        m_passFirst = m_loopFirst;
        m_passLast = std::min(m_loopLast, last);
        // A start step inside the range starts the first pass there.
        const bool inside = m_startStep >= m_passFirst && m_startStep <= m_passLast;
        m_currentStep = first && inside ? m_startStep : m_passFirst;
        return;
    }
    // First above last marks a pass without a loop, which NextStep() tests.
    m_passFirst = 0;
    m_passLast = -1;
    m_currentStep = first ? m_startStep : std::min(m_currentStep + 1, last);
}

// Chooses the step after the one just finished, or -1 when playing is over. The loop settings are
// read again here, so a change takes effect between steps and not within one.
std::int32_t CArrangePreviewer::NextStep(std::int32_t last)
{
    const bool looping = m_passLast >= m_passFirst;
    const bool loopWanted = m_loopLast >= m_loopFirst && m_loopFirst <= last;
    if (looping && loopWanted) {
        // A pass ends at its last step. BeginPass() then takes the range anew, so a loop moved
        // meanwhile applies from the next pass.
        if (m_currentStep < m_passFirst || m_currentStep >= m_passLast) {
            ++m_passCount;
            if (PlaysOnce() && m_passCount >= GetPassLimit())
                return -1;
            BeginPass(false);
            return m_currentStep;
        }
        return m_currentStep + 1;
    }
    if (loopWanted) {
        // A loop asked for while the steps play on starts after the step under way.
        BeginPass(false);
        return m_currentStep;
    }
    // Without a loop, or after one was taken away, the steps run on from the current one.
    m_passFirst = 0;
    m_passLast = -1;
    if (PlaysOnce() && m_currentStep >= last)
        return -1;
    // When playing does not end by itself, the last step repeats: with last 3, step 3 is followed
    // by 3 again.
    return std::min(m_currentStep + 1, last);
}

std::int32_t CArrangePreviewer::GetCurrentStep() const
{
    GT::CMutexLock lock(m_preview.GetMutex());
    return m_currentStep;
}

// The tempo argument is unused because the steps bring their own. The list is cleared first, so
// every early return leaves an empty round and not old events.
void CArrangePreviewer::BuildEvents(std::int32_t step, std::int32_t)
{
    m_preview.ClearBuild();
    SetCountingIn(false);
    if (!m_arrange)
        return;
    const std::size_t stepCount = m_arrange->GetStepCount();
    if (stepCount == 0)
        return;
    const auto last = static_cast<std::int32_t>(std::min<std::size_t>(stepCount, INT32_MAX)) - 1;
    bool newStep = false;
    if (step == 0) {
        m_cursor.Reset();
        m_passCount = 0;
        m_countInNext = false;
        BeginPass(true);
        newStep = true;
        // The count-in at the first step's tempo and time signature.
        if (m_currentStep >= 0 && m_currentStep <= last) {
            const CStepSchedule first = ScheduleStep(*m_arrange, static_cast<std::size_t>(m_currentStep));
            if (first.Plays() && WriteCountIn(*first.pattern, first.tempo, m_currentStep, 0)) {
                SetCountingIn(true);
                m_countInNext = true;
                return;
            }
        }
    } else if (m_countInNext) {
        // Round 0 already chose the step before the count-in, so this round starts it without
        // asking NextStep().
        m_countInNext = false;
        newStep = true;
    } else if (m_cursor.IsDone()) {
        const std::int32_t next = NextStep(last);
        if (next < 0)
            return;
        m_currentStep = next;
        newStep = true;
    }
    // A start step outside the arrangement gives an empty round.
    if (m_currentStep < 0 || m_currentStep > last)
        return;
    if (newStep) {
        const CPreviewStep map = m_arrange->GetStep(static_cast<std::size_t>(m_currentStep));
        // A new step never goes on with the notes of the one before.
        m_cursor.Init(m_arrange, m_currentStep);
        // A step without a pattern leaves its round empty, without even a tempo event.
        if (!m_arrange->GetStepPattern(static_cast<std::size_t>(m_currentStep)))
            return;
        // Only the round that starts a step sets the tempo; rounds that go on with it add just
        // notes, clicks and time.
        m_preview.AddTempoEvent(map.tempo, 0, m_currentStep, 0, 0);
    }
    if (m_cursor.IsDone())
        return;
    // A step too long for one round goes on in the next from where it stopped.
    const CPatternCursor saved = m_cursor;
    // The room is asked for after the tempo event is in, so the limit is what is left for the
    // step.
    if (!m_cursor.Advance(m_preview, static_cast<std::int64_t>(m_preview.GetBuildRoom()))) {
        // Putting the cursor back keeps it in line with the emptied list, so the next round writes
        // the same events instead of skipping them.
        m_cursor = saved;
        m_preview.ClearBuild();
    }
}
