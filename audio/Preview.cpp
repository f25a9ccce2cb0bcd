/*
 * Schedules notes and metronome clicks in rounds, building one event list while the other plays.
 * ClearBuild opens a round, the Add methods turn tick deltas into frame numbers, and Start swaps
 * the finished list into play. From then on OnBlock dispatches the events due in each audio block;
 * when a list runs out, it has the current previewer step and swaps in the next round. A mutex
 * guards the play state between the audio thread and its controllers, and listeners are told after
 * it is released. A replaced kit is parked until no list holds it.
 */
#include "audio/Preview.h"

#include "audio/ListenerRegistry.h"
#include "audio/Player.h"
#include "audio/Previewers.h"
#include "audio/SynthesizeGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Atomic because the audio thread loads it in Dispatch while another thread may set it.
std::atomic<CPreview::NoteRoutine> g_noteRoutine{nullptr};

// Velocity to gain in 256ths: quadratic, never below 2 for a sounding velocity.
constexpr std::array<std::int32_t, 128> MakeVelocityCurve()
{
    std::array<std::int32_t, 128> curve{};
    curve[0] = 1;
    for (std::int32_t v = 1; v < 128; ++v)
        curve[v] = std::max<std::int32_t>(2, (v + 1) * (v + 1) / 64);
    return curve;
}

constexpr std::array<std::int32_t, 128> kVelocityCurve = MakeVelocityCurve();

std::int32_t ClampToInt32(double value)
{
    // Written as a negation so that NaN also ends up as 0; converting NaN to an integer is
    // undefined.
    if (!(value > 0.0))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Tempo counts tenths of a beat per minute, so 600 / tempo is the seconds in a quarter: 480 ticks
// at 480 per quarter, tempo 1200 and rate 44100 make 0.5 s, or 22050 frames. Tempo must not be 0.
double TicksToFrames(double ticks, std::int32_t ticksPerQuarter, std::uint32_t tempo, std::int32_t rate)
{
    return ticks / ticksPerQuarter * (600.0 / tempo) * rate;
}

double FramesToTicks(std::int64_t frames, std::int32_t ticksPerQuarter, std::uint32_t tempo, std::int32_t rate)
{
    return static_cast<double>(frames * ticksPerQuarter) / (600.0 / tempo * rate);
}

using PreviewListeners = CListenerRegistry<CPreview::IListener>;

CPreview::IListener::IListener()
{
    PreviewListeners::Add(this);
}

CPreview::IListener::~IListener()
{
    PreviewListeners::Remove(this);
}

// Does nothing unless overridden; Start sends 0 and Stop sends 1.
void CPreview::IListener::OnPreviewState(int)
{
}

void CPreview::SetNoteRoutine(NoteRoutine routine)
{
    g_noteRoutine.store(routine);
}

CPreview::NoteRoutine CPreview::GetNoteRoutine()
{
    return g_noteRoutine.load();
}

// The downcast is unchecked, so the player instance must really be a CPlayer.
CPreview& CPreview::GetInstance()
{
    // The player is made first, so it outlives the scheduler.
    static CPreview preview(&static_cast<CPlayer&>(APlayer::GetInstance()));
    return preview;
}

CPreview::CPreview(IOutput* output)
    : m_mutex(GT::CMutex::Create())
    , m_output(output)
{
    if (m_output) {
        if (CSynthesizeGenerator* generator = m_output->GetPreviewGenerator()) {
            CSynthesizeGenerator::CModifier scope(*generator);
            scope.SetVoiceLimit(8);
        }
    }
    // Both lists get their full size here, so AppendEvent only fills slots and never allocates,
    // even when a round is built on the audio thread.
    for (CList* list : {&m_listA, &m_listB})
        list->events.resize(kListCapacity);
    // Attached last: from here on the output may call in, and the lists must be ready.
    if (m_output)
        m_output->AttachPreview(this);
}

CPreview::~CPreview()
{
    if (m_output) {
        // The output is stopped while the preview is still attached, and only then is the pointer
        // to this object withdrawn.
        m_output->StopOutput();
        m_output->AttachPreview(nullptr);
    }
}

void CPreview::SetOutput(IOutput* output)
{
    if (m_output)
        m_output->AttachPreview(nullptr);
    {
        GT::CMutexLock lock(*m_mutex);
        m_output = output;
    }
    if (m_output)
        m_output->AttachPreview(this);
}

std::shared_ptr<const IPreviewKit> CPreview::GetDrumKit() const
{
    GT::CMutexLock lock(*m_mutex);
    return m_kit;
}

void CPreview::SetDrumKit(std::shared_ptr<const IPreviewKit> kit)
{
    {
        GT::CMutexLock lock(*m_mutex);
        // Swapping leaves the old kit in the parameter, so it is not destroyed under the mutex. A
        // list already built keeps its own kit; the new one is taken up at the next ClearBuild.
        std::swap(m_kit, kit);
    }
    Retire(std::move(kit));
    ReleaseRetired();
}

void CPreview::Retire(std::shared_ptr<const void> snapshot)
{
    if (snapshot)
        m_retired.push_back(std::move(snapshot));
}

void CPreview::ReleaseRetired()
{
    // Declared outside the lock's block, so the snapshots are destroyed after the mutex is
    // released and the audio thread never waits for their destructors.
    std::vector<std::shared_ptr<const void>> released;
    {
        // Whatever the audio thread holds it gives up under the mutex, so a
        // count of one seen here stays one.
        GT::CMutexLock lock(*m_mutex);
        // Snapshots still held elsewhere move to the front and stay; those with a count of one,
        // held by m_retired alone, form the tail that is taken out.
        auto unused = std::stable_partition(m_retired.begin(), m_retired.end(),
                                            [](const auto& snapshot) { return snapshot.use_count() > 1; });
        released.assign(std::make_move_iterator(unused), std::make_move_iterator(m_retired.end()));
        m_retired.erase(unused, m_retired.end());
    }
}

double CPreview::VelocityToGain(int velocity, bool linear)
{
    if (linear)
        return velocity / 127.0;
    // The mask keeps the index inside the table: 128 wraps to 0 and -1 to 127.
    return kVelocityCurve[static_cast<std::size_t>(velocity) & 127] / 256.0;
}

std::int32_t CPreview::FramesToTicks(std::int32_t frames) const
{
    std::int32_t playTempo = 0;
    std::int32_t speed = 1000;
    {
        GT::CMutexLock lock(*m_mutex);
        playTempo = m_playTempo;
        speed = m_speed;
    }
    const double ticks = ::FramesToTicks(frames, kTicksPerQuarter, static_cast<std::uint32_t>(playTempo), kSampleRate);
    const auto x = static_cast<std::int64_t>(std::isfinite(ticks) ? std::trunc(ticks) : 0.0);
    if (speed == 1000)
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
    // Speed is in thousandths, so 960 ticks at 1500 become 1440. The product is formed in 64 bits
    // and clamped afterwards.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(x * speed / 1000, INT32_MIN, INT32_MAX));
}

double CPreview::TicksIntoRound(std::int32_t position) const
{
    GT::CMutexLock lock(*m_mutex);
    if (!m_play)
        return std::numeric_limits<double>::quiet_NaN();
    // The round's own frames, before speed scaling, as its events count them.
    const double frames = static_cast<double>(position) * m_speed / 1000.0 - m_play->start;
    return frames * kTicksPerQuarter / (600.0 / static_cast<std::uint32_t>(std::max(m_playTempo, 1)) * kSampleRate);
}

bool CPreview::ClearBuild()
{
    if (!m_build) {
        m_build = &m_listA;
    } else {
        m_build->count = 0;
    }
    // The list shares ownership of the kit because its events keep bare pointers to the kit's
    // notes.
    m_build->kit = m_kit;
    m_build->start = m_roundOffset;
    // Events count on from the round's offset, so a round that starts inside a block has that
    // shift in every frame number.
    m_accumulator = m_roundOffset;
    return true;
}

std::size_t CPreview::GetBuildRoom() const
{
    return m_build ? kListCapacity - m_build->count : 0;
}

std::span<const CPreview::CEvent> CPreview::GetBuildList() const
{
    if (!m_build)
        return {};
    return {m_build->events.data(), m_build->count};
}

CPreview::CEvent* CPreview::AppendEvent(std::int32_t type, std::int32_t value1, std::int32_t value2,
                                        std::int32_t value3)
{
    // A full list refuses the event, and the callers then return before advancing time.
    if (!m_build || m_build->count >= kListCapacity)
        return nullptr;
    CEvent& event = m_build->events[m_build->count++];
    // Slots are reused from round to round, so each field is overwritten to leave nothing of the
    // old event.
    event.type = type;
    event.values = {value1, value2, value3};
    event.frame = 0;
    event.note = nullptr;
    event.gain = 0.0;
    event.click = 0;
    return &event;
}

void CPreview::AdvanceSamples(CEvent& event, std::int32_t delta)
{
    // The sum stays fractional and only the event's frame is truncated, so rounding does not build
    // up: three deltas of 100.5 frames from 0 land on 100, 201 and 301.
    m_accumulator += TicksToFrames(delta, kTicksPerQuarter, static_cast<std::uint32_t>(m_tempo), kSampleRate);
    event.frame = ClampToInt32(m_accumulator);
}

bool CPreview::AddEvent(std::int32_t type, std::int32_t delta, std::int32_t value1, std::int32_t value2,
                        std::int32_t value3)
{
    CEvent* event = AppendEvent(type, value1, value2, value3);
    if (!event)
        return false;
    AdvanceSamples(*event, delta);
    return true;
}

bool CPreview::AddTempoEvent(std::int32_t tempo, std::int32_t delta, std::int32_t value1, std::int32_t value2,
                             std::int32_t value3)
{
    if (!m_build)
        return false;
    if (tempo == 0) {
        // Later conversions divide by the tempo, so 0 becomes 1. No event is stored and the delta
        // is not added.
        m_tempo = 1;
        return true;
    }
    CEvent* event = AppendEvent(kTempoEvent, value1, value2, value3);
    if (!event)
        return false;
    // The event's own delta already runs at the new tempo.
    m_tempo = tempo;
    AdvanceSamples(*event, delta);
    return true;
}

bool CPreview::AddNoteEvent(const CPreviewNote& note, std::int32_t delta, std::int32_t value1,
                            std::int32_t value2, std::int32_t value3)
{
    if (!m_build || !m_build->kit)
        return false;
    CEvent* event = AppendEvent(kNoteEvent, value1, value2, value3);
    if (!event)
        return false;
    // The note is looked up while building, which spares Dispatch the search.
    const IPreviewKitNote* record = m_build->kit->FindNote(note.note);
    if (!record) {
        // Nothing sounds, but the time still passes.
        event->type = kNoEvent;
    } else {
        event->note = record;
        event->gain = VelocityToGain(note.velocity, false);
    }
    AdvanceSamples(*event, delta);
    return true;
}

bool CPreview::AddClickEvent(std::int32_t click, std::int32_t delta, std::int32_t value1, std::int32_t value2,
                             std::int32_t value3)
{
    CEvent* event = AppendEvent(kClickEvent, value1, value2, value3);
    if (!event)
        return false;
    event->click = click;
    AdvanceSamples(*event, delta);
    return true;
}

void CPreview::MixClicks(double* block, std::int32_t frames, std::int32_t channels, double masterLevel)
{
    m_clicks.Mix(block, frames, channels, GetClickLevel() * masterLevel);
}

void CPreview::ResetOutputPosition()
{
    if (m_output)
        m_output->ResetPosition();
}

// Needs a build list and the mutex held. The tempo in force at the end of the build becomes the
// reference for SetPlayTempo, and the speed returns to normal. The other list keeps its old events
// until ClearBuild empties it.
void CPreview::Swap()
{
    m_build->end = m_accumulator;
    m_play = m_build;
    m_build = OtherList(m_build);
    m_accumulator = 0.0;
    m_speed = 1000;
    m_playTempo = m_tempo;
}

void CPreview::Start(bool swap)
{
    {
        GT::CMutexLock lock(*m_mutex);
        if (!m_build)
            return;
        if (swap)
            Swap();
        else
            m_play = OtherList(m_build);
        m_playIndex = 0;
        // Reset under the mutex, so OnBlock cannot dispatch the new list before the position has
        // been reset.
        ResetOutputPosition();
    }
    if (m_tellsListeners)
        NotifyListeners(0);
}

void CPreview::Stop()
{
    {
        GT::CMutexLock lock(*m_mutex);
        m_play = nullptr;
        m_playIndex = 0;
        m_roundOffset = 0.0;
        for (CList* list : {&m_listA, &m_listB}) {
            list->count = 0;
            list->end = 0.0;
            list->start = 0.0;
            // Dropping the lists' kits first lets the ReleaseRetired below free those that were
            // replaced.
            list->kit.reset();
        }
    }
    if (m_tellsListeners)
        NotifyListeners(1);
    ReleaseRetired();
}

void CPreview::SetPlayTempo(std::int32_t tempo)
{
    if (tempo == 0)
        tempo = 1;
    GT::CMutexLock lock(*m_mutex);
    if (tempo == m_playTempo || m_playTempo == 0)
        return;
    // The ratio to the round's own tempo in thousandths: 1800 over 1200 gives 1500, half as fast
    // again.
    const std::uint64_t speed =
        std::uint64_t{static_cast<std::uint32_t>(tempo)} * 1000 / static_cast<std::uint32_t>(m_playTempo);
    // A speed of 0 would stop time and divide by zero in the dispatch.
    m_speed = static_cast<std::int32_t>(std::clamp<std::uint64_t>(speed, 1, INT32_MAX));
}

std::int64_t CPreview::ScaleToSpeed(std::int64_t frame) const
{
    if (m_speed == 1000)
        return frame;
    // Converts a round's own frame to an output frame: at speed 1500, frame 3000 is due at 2000.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(frame) * 1000 / static_cast<std::uint32_t>(m_speed));
}

bool CPreview::Dispatch(std::int32_t startFrame, std::int32_t frames)
{
    if (!m_play)
        return false;
    // The block's last frame, inclusive: 512 frames from 1024 end at 1535, so an event at 1536
    // waits for the next block.
    const std::int64_t last = std::int64_t{startFrame} + frames - 1;
    const NoteRoutine routine = g_noteRoutine.load();
    CSynthesizeGenerator* generator = m_output ? m_output->GetPreviewGenerator() : nullptr;
    const bool metronome = IsMetronomeOn();
    for (std::size_t i = m_playIndex; i < m_play->count; ++i) {
        const CEvent& event = m_play->events[i];
        const std::int64_t frame = ScaleToSpeed(event.frame);
        if (frame > last) {
            // The next block resumes at this event, which relies on the list being in frame order.
            m_playIndex = i;
            return false;
        }
        if (event.type == kNoteEvent && event.note && routine)
            routine(generator, *event.note, event.gain, 1);
        else if (event.type == kClickEvent && (metronome || (event.click & kCountInClick) != 0))
            m_clicks.Start(static_cast<std::int32_t>(frame - startFrame), (event.click & kAccentClick) != 0);
    }
    // Every event has been handed out, so the round is over and the position restarts; an empty
    // list gets here at once.
    m_playIndex = 0;
    ResetOutputPosition();
    m_play = nullptr;
    return true;
}

void CPreview::OnBlock(std::int32_t startFrame, std::int32_t frames)
{
    GT::CMutexLock lock(*m_mutex);
    // Kept because Dispatch clears m_play when the round ends, while the list's end is still
    // needed below.
    CList* played = m_play;
    if (!played || !Dispatch(startFrame, frames))
        return;
    for (int round = 1;; ++round) {
        if (!m_current || !m_current->IsRunning())
            return;
        // The position reset made this block the start of the next round; its
        // events follow on from where the last one really ended.
        const double end = m_speed == 1000 ? played->end : played->end * 1000.0 / m_speed;
        m_roundOffset = std::max(0.0, end - startFrame);
        m_current->Step();
        Swap();
        // Cleared again so that a round built later for Start begins at frame 0.
        m_roundOffset = 0.0;
        // What of the new round falls into this block sounds in it, on its
        // frame: a loop's seam and a slice's start are neither late nor early.
        played = m_play;
        startFrame = 0;
        // The cap bounds the loop when rounds are shorter than a block or have no length; the
        // round just swapped in then waits for the next block.
        if (round == kRoundsPerBlock || !Dispatch(startFrame, frames))
            return;
    }
}

// Finds the last event at or before the position and returns its type; each out pointer may be
// null. With events at 0, 100 and 200, position 150 gives index 1, while 200 and beyond count as
// past the end: type 0, hint -1 and frame -1.
std::int32_t CPreview::Locate(std::int32_t position, std::int32_t* hint, std::int32_t* count,
                              std::array<std::int32_t, 3>* values, std::int32_t* frame)
{
    if (hint)
        *hint = -1;
    if (count)
        *count = 0;
    GT::CMutexLock lock(*m_mutex);
    if (!m_play) {
        if (values)
            *values = {-1, -1, -1};
        if (frame)
            *frame = -1;
        return 0;
    }
    // Unsigned, so a small negative position becomes a huge one and lands past the end.
    std::uint32_t p = static_cast<std::uint32_t>(position);
    if (m_speed != 1000)
        p = static_cast<std::uint32_t>(static_cast<std::int64_t>(static_cast<double>(position) * m_speed / 1000.0));
    std::size_t i = 0;
    while (i < m_play->count && static_cast<std::uint32_t>(m_play->events[i].frame) <= p)
        ++i;
    if (count)
        *count = static_cast<std::int32_t>(m_play->count);
    if (i == 0) {
        if (hint)
            *hint = 0;
        if (values)
            *values = {-1, -1, -1};
        if (frame)
            *frame = 0;
        return 0;
    }
    if (i == m_play->count) {
        if (values)
            *values = {-1, -1, -1};
        if (frame)
            *frame = -1;
        return 0;
    }
    const CEvent& event = m_play->events[i - 1];
    if (hint)
        *hint = static_cast<std::int32_t>(i - 1);
    if (values)
        *values = event.values;
    if (frame)
        *frame = event.frame;
    return event.type;
}

// Called without the mutex held, so a listener may call back into the preview.
void CPreview::NotifyListeners(int state)
{
    PreviewListeners::Notify([state](IListener& listener) { listener.OnPreviewState(state); });
}
