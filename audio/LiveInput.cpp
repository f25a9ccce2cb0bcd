#include "audio/LiveInput.h"

#include "audio/Preview.h"
#include "audio/Previewers.h"
#include "foundation/ml/LiveMessage.h"

#include <memory>

namespace {

// General MIDI drum numbers to the twelve drums of a kit.
constexpr std::array<std::uint8_t, 128> MakeGeneralMidiMap()
{
    std::array<std::uint8_t, 128> map{};
    const std::pair<int, int> pairs[] = {
        {35, 36}, {36, 36},                       // bass drums: KICK
        {37, 31},                                 // side stick: CROSS STICK
        {38, 38}, {40, 38},                       // snares: SNARE
        {42, 42}, {44, 42},                       // closed and pedal hi-hat: CLOSED HIHAT
        {46, 46},                                 // open hi-hat: OPEN HIHAT
        {41, 41}, {43, 41},                       // floor toms: TOM4
        {45, 45}, {47, 45},                       // low toms: TOM3
        {48, 48},                                 // high-mid tom: TOM2
        {50, 50},                                 // high tom: TOM1
        {49, 49}, {52, 49}, {55, 49}, {57, 49},   // crash, Chinese and splash cymbals: CRASH CYMBAL
        {51, 51}, {53, 51}, {59, 51},             // rides and the bell: RIDE CYMBAL
        {56, 56},                                 // cowbell: COWBELL
    };
    for (const auto& [incoming, drum] : pairs)
        map[static_cast<std::size_t>(incoming)] = static_cast<std::uint8_t>(drum);
    return map;
}

constexpr std::array<std::uint8_t, 128> kGeneralMidiMap = MakeGeneralMidiMap();

}  // namespace

const std::array<std::uint8_t, 128>& CLiveInput::GeneralMidiMap()
{
    return kGeneralMidiMap;
}

CLiveInput::CLiveInput()
{
    SetMap(kGeneralMidiMap);
    for (auto& sounds : m_sounds)
        sounds.store(true, std::memory_order_relaxed);
}

void CLiveInput::Receive(int source, std::span<const std::uint8_t> message)
{
    if (source < 0 || source >= kSources)
        return;
    const std::optional<ML::CLiveNoteOn> note = ML::ReadLiveNoteOn(message);
    if (!note)
        return;
    // A queue that is full loses the note rather than make the library's thread wait.
    if (!m_incoming[static_cast<std::size_t>(source)].Push({note->channel, note->note, note->velocity}))
        m_lost.store(true, std::memory_order_relaxed);
}

void CLiveInput::SetChannel(int channel)
{
    m_channel.store(channel >= 1 && channel <= 16 ? channel : kAnyChannel, std::memory_order_relaxed);
}

void CLiveInput::SetMapping(int incoming, int drum)
{
    if (incoming < 0 || incoming > 127)
        return;
    m_map[static_cast<std::size_t>(incoming)].store(drum > 0 && drum < 128 ? static_cast<std::uint8_t>(drum) : 0,
                                                    std::memory_order_relaxed);
}

int CLiveInput::GetMapping(int incoming) const
{
    if (incoming < 0 || incoming > 127)
        return 0;
    return m_map[static_cast<std::size_t>(incoming)].load(std::memory_order_relaxed);
}

void CLiveInput::SetMap(const std::array<std::uint8_t, 128>& map)
{
    for (std::size_t i = 0; i < map.size(); ++i)
        SetMapping(static_cast<int>(i), map[i]);
}

void CLiveInput::SetSounds(int drum, bool sounds)
{
    if (drum >= 0 && drum < 128)
        m_sounds[static_cast<std::size_t>(drum)].store(sounds, std::memory_order_relaxed);
}

CPatternPreviewer::CPlace CLiveInput::RecordingTick(CPreview& preview)
{
    const CPatternPreviewer* pattern = nullptr;
    {
        GT::CMutexLock lock(preview.GetMutex());
        pattern = dynamic_cast<const CPatternPreviewer*>(preview.GetCurrentPreviewer());
        if (!pattern || !pattern->IsRunning())
            return {};
    }
    const std::int32_t position = pattern->GetPlayPosition();
    if (position < 0)
        return {};
    // The round playing knows its slice of the pattern and the pass it belongs to.
    return pattern->PlaceInRound(preview.TicksIntoRound(position));
}

void CLiveInput::OnBlock(CSynthesizeGenerator* generator, CPreview* preview, std::int32_t frames)
{
    const std::int64_t now = m_frames;
    m_frames += frames;
    if (m_lost.exchange(false, std::memory_order_relaxed))
        m_heard.Push({CHeard::kLost, 0, 0, -1, now, 0, 0});
    bool any = false;
    for (const auto& queue : m_incoming)
        any = any || !queue.IsEmpty();
    if (!any)
        return;
    // The kit stays alive while held here: a replaced kit waits among the
    // preview's retired snapshots until nothing holds it.
    const std::shared_ptr<const IPreviewKit> kit = preview ? preview->GetDrumKit() : nullptr;
    const CPreview::NoteRoutine routine = CPreview::GetNoteRoutine();
    const CPatternPreviewer::CPlace place = preview ? RecordingTick(*preview) : CPatternPreviewer::CPlace{};
    const std::int32_t tick = place.tick;
    const int channel = m_channel.load(std::memory_order_relaxed);
    for (auto& queue : m_incoming) {
        CIncoming incoming;
        while (queue.Pop(incoming)) {
            if (channel != kAnyChannel && incoming.channel + 1 != channel)
                continue;
            const std::uint8_t drum = m_map[incoming.note].load(std::memory_order_relaxed);
            if (drum == 0) {
                m_heard.Push({CHeard::kUnmapped, incoming.note, incoming.velocity, tick, now, 0, 0});
                continue;
            }
            if (m_sounds[drum].load(std::memory_order_relaxed) && kit && routine) {
                if (const IPreviewKitNote* note = kit->FindNote(drum))
                    routine(generator, *note, CPreview::VelocityToGain(incoming.velocity, false), 1);
            }
            m_heard.Push({CHeard::kPlayed, drum, incoming.velocity, tick, now, tick < 0 ? 0 : place.passStart,
                          tick < 0 ? 0 : place.passEnd});
        }
    }
}

bool CLiveInput::Take(CHeard& heard)
{
    return m_heard.Pop(heard);
}
