#include "audio/Previewers.h"

#include "audio/StepSchedule.h"

#include <algorithm>

namespace {

constexpr std::int64_t kSliceTicks = 24;

}  // namespace

APreviewer::APreviewer(CPreview& preview) : m_preview(preview)
{
}

APreviewer::~APreviewer()
{
    GT::CMutexLock lock(m_preview.GetMutex());
    if (m_preview.m_current == this)
        m_preview.m_current = nullptr;
}

void APreviewer::SetPlaysOnce(bool once)
{
    GT::CMutexLock lock(m_preview.GetMutex());
    m_once = once;
}

void APreviewer::SetTempo(std::int32_t tempo)
{
    {
        GT::CMutexLock lock(m_preview.GetMutex());
        m_tempo = tempo;
    }
    if (IsRunning())
        m_preview.SetPlayTempo(tempo);
}

bool APreviewer::Start(std::int32_t tempo)
{
    if (IsRunning())
        Stop();
    if (APreviewer* current = m_preview.GetCurrentPreviewer(); current && current != this)
        current->Stop();
    m_tempo = tempo;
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
    m_stepCount = step == INT32_MAX ? 1 : step + 1;
    BuildEvents(step, m_tempo);
}

std::int32_t APreviewer::GetPlayPosition() const
{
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

std::int32_t CPatternPreviewer::GetSliceStart() const
{
    GT::CMutexLock lock(m_preview.GetMutex());
    return m_sliceStart;
}

void CPatternPreviewer::BuildEvents(std::int32_t step, std::int32_t tempo)
{
    const IPreviewPattern* pattern = m_pattern.get();
    if (step == 0)
        m_passEnded = false;
    if (!pattern || (PlaysOnce() && m_passEnded)) {
        // An empty round: the list left from two rounds ago must not play again.
        m_preview.ClearBuild();
        return;
    }
    m_preview.ClearBuild();
    m_preview.AddTempoEvent(tempo, 0, 0, 0, 0);
    const std::int64_t length = std::int64_t{pattern->GetMeasureTicks()} * pattern->GetMeasureCount();
    const std::int32_t end =
        m_endTick != 0 ? m_endTick : static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
    if (!m_sliced) {
        if (!WriteWholePattern(*pattern))
            m_preview.ClearBuild();
        else
            m_passEnded = true;
        return;
    }
    if (step == 0 || static_cast<std::uint32_t>(m_cursorTick) >= static_cast<std::uint32_t>(end))
        m_cursorTick = m_startTick;
    std::int32_t pos = m_cursorTick;
    m_sliceStart = pos;
    if (!WriteSlice(*pattern, pos, end))
        m_preview.ClearBuild();
    else
        m_passEnded = pos >= end;
    // After the end a pass goes on from tick 0, not from the start tick.
    m_cursorTick = pos < end ? pos : 0;
}

bool CPatternPreviewer::WriteWholePattern(const IPreviewPattern& pattern)
{
    const std::int64_t total = std::int64_t{pattern.GetMeasureTicks()} * pattern.GetMeasureCount();
    std::int64_t prev = 0;
    const std::span<const CPreviewNote> notes = pattern.GetNotes();
    const auto count = static_cast<std::int32_t>(notes.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const CPreviewNote& note = notes[static_cast<std::size_t>(i)];
        const std::int64_t t = note.tick;
        if (t >= total)
            break;
        if (!m_preview.AddNoteEvent(note, static_cast<std::int32_t>(t - prev), i, static_cast<std::int32_t>(t), -1))
            return false;
        prev = t;
    }
    if (total - prev > 0)
        return m_preview.AddEvent(CPreview::kTimeEvent, static_cast<std::int32_t>(total - prev), count,
                                  static_cast<std::int32_t>(total), -1);
    return true;
}

bool CPatternPreviewer::WriteSlice(const IPreviewPattern& pattern, std::int32_t& pos, std::int32_t end)
{
    const std::int64_t sliceEnd = std::min<std::int64_t>(std::int64_t{pos} + kSliceTicks, end);
    std::int64_t prev = pos;
    const std::span<const CPreviewNote> notes = pattern.GetNotes();
    const auto count = static_cast<std::int32_t>(notes.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const CPreviewNote& note = notes[static_cast<std::size_t>(i)];
        const std::int64_t t = note.tick;
        if (t >= end)
            break;
        if (t < pos)
            continue;
        if (t >= sliceEnd)
            break;
        if (!m_preview.AddNoteEvent(note, static_cast<std::int32_t>(t - prev), i, static_cast<std::int32_t>(t), -1))
            return false;
        prev = t;
    }
    if (sliceEnd - prev > 0 &&
        !m_preview.AddEvent(CPreview::kTimeEvent, static_cast<std::int32_t>(sliceEnd - prev), count,
                            static_cast<std::int32_t>(sliceEnd), -1))
        return false;
    pos = static_cast<std::int32_t>(std::min<std::int64_t>(sliceEnd, end));
    return true;
}

// ---------------------------------------------------------------------------

void CArrangePreviewer::CPatternCursor::Reset()
{
    m_owner.reset();
    m_pattern = nullptr;
    m_done = true;
}

void CArrangePreviewer::CPatternCursor::Init(std::shared_ptr<const IPreviewArrange> owner, std::int32_t stepIndex)
{
    Reset();
    const CStepSchedule schedule = ScheduleStep(*owner, static_cast<std::size_t>(stepIndex));
    if (!schedule.Plays())
        return;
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
    m_done = false;
}

bool CArrangePreviewer::CPatternCursor::Advance(CPreview& preview, std::int64_t limit)
{
    if (!m_pattern)
        return false;
    const std::span<const CPreviewNote> notes = m_pattern->GetNotes();
    const std::int64_t passLength = m_measureTicks * m_pattern->GetMeasureCount();
    std::int64_t written = 0;
    const auto full = [&] { return limit > 0 && written >= limit; };
    const auto writeTime = [&](std::int64_t ticks) {
        m_tick += ticks;
        m_passTick += ticks;
        ++written;
        return preview.AddEvent(CPreview::kTimeEvent, static_cast<std::int32_t>(ticks), m_stepIndex,
                                static_cast<std::int32_t>(m_tick), -1);
    };
    while (m_pass <= m_fullPasses) {
        const std::int64_t passEnd = m_pass == m_fullPasses ? m_restMeasures * m_measureTicks : passLength;
        for (; m_noteIndex < notes.size(); ++m_noteIndex) {
            const std::int64_t t = notes[m_noteIndex].tick;
            if (t >= passEnd)
                break;
            // No event spans more than a slice, so the play cursor keeps moving.
            while (t - m_passTick > kSliceTicks) {
                if (full())
                    return true;
                if (!writeTime(kSliceTicks))
                    return false;
            }
            if (full())
                return true;
            const std::int64_t delta = std::max<std::int64_t>(0, t - m_passTick);
            m_tick += delta;
            m_passTick += delta;
            ++written;
            if (!preview.AddNoteEvent(notes[m_noteIndex], static_cast<std::int32_t>(delta), m_stepIndex,
                                      static_cast<std::int32_t>(m_tick), -1))
                return false;
        }
        while (passEnd - m_passTick > 0) {
            if (full())
                return true;
            if (!writeTime(std::min(passEnd - m_passTick, kSliceTicks)))
                return false;
        }
        ++m_pass;
        m_noteIndex = 0;
        m_passTick = 0;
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

std::int32_t CArrangePreviewer::GetCurrentStep() const
{
    GT::CMutexLock lock(m_preview.GetMutex());
    return m_currentStep;
}

void CArrangePreviewer::BuildEvents(std::int32_t step, std::int32_t)
{
    m_preview.ClearBuild();
    if (!m_arrange)
        return;
    const std::size_t stepCount = m_arrange->GetStepCount();
    if (stepCount == 0)
        return;
    const auto last = static_cast<std::int32_t>(std::min<std::size_t>(stepCount, INT32_MAX)) - 1;
    bool newStep = false;
    if (step == 0) {
        m_cursor.Reset();
        m_currentStep = m_startStep;
        newStep = true;
    } else if (m_cursor.IsDone()) {
        if (PlaysOnce() && m_currentStep >= last)
            return;
        m_currentStep = std::min(m_currentStep + 1, last);
        newStep = true;
    }
    if (m_currentStep < 0 || m_currentStep > last)
        return;
    if (newStep) {
        const CPreviewStep map = m_arrange->GetStep(static_cast<std::size_t>(m_currentStep));
        // A new step never goes on with the notes of the one before.
        m_cursor.Init(m_arrange, m_currentStep);
        if (!m_arrange->GetStepPattern(static_cast<std::size_t>(m_currentStep)))
            return;
        m_preview.AddTempoEvent(map.tempo, 0, m_currentStep, 0, 0);
    }
    if (m_cursor.IsDone())
        return;
    // A step too long for one round goes on in the next from where it stopped.
    const CPatternCursor saved = m_cursor;
    if (!m_cursor.Advance(m_preview, static_cast<std::int64_t>(m_preview.GetBuildRoom()))) {
        m_cursor = saved;
        m_preview.ClearBuild();
    }
}
