#include "audio/SynthesizeGenerator.h"

#include "audio/AudioThread.h"
#include "audio/SynthKernels.h"
#include "sound/formats/VectorUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// --- scopes ------------------------------------------------------------------

CSynthesizeGenerator::CModifiedMutexLocker::CModifiedMutexLocker(CSynthesizeGenerator& generator, bool lockNow)
    : m_lock(*generator.m_voiceMutex, lockNow)
{
}

CSynthesizeGenerator::CModifiedMutexLocker::~CModifiedMutexLocker() = default;

namespace {

// The innermost open scope on this thread, of any generator.
thread_local CSynthesizeGenerator::CModifier* t_innermostScope = nullptr;

} // namespace

CSynthesizeGenerator::CModifier::CModifier(CSynthesizeGenerator& generator)
    : m_generator(generator)
    , m_outer(t_innermostScope)
    , m_root(this)
    , m_locker(generator, false)
{
    for (CModifier* scope = m_outer; scope; scope = scope->m_outer) {
        if (&scope->m_generator == &generator) {
            m_root = scope->m_root;
            break;
        }
    }
    t_innermostScope = this;
    if (m_root != this)
        return;
    CSynthesizeGenerator& g = m_generator;
    if (g.IsMakingBlockOnThisThread()) {
        // The audio thread never waits: what another thread holds, it
        // leaves for the next block. The voices it gets stay held through
        // the block's render (one lock a block, not two), and the block's
        // end lets them go; so the locker does not.
        if (g.KeepsLockForBlock(*g.m_voiceMutex)) {
        } else if (g.m_voiceMutex->TryLock()) {
            g.KeepLockForBlock(*g.m_voiceMutex);
            g.ApplyWaitingChanges(m_locker);
        } else {
            m_way = EWay::kDefer;
            g.m_deferredScopes.fetch_add(1, std::memory_order_relaxed);
        }
    } else if (g.m_streams.load(std::memory_order_acquire) > 0) {
        m_way = EWay::kHandOver;
        g.m_handOverMutex.lock();
        g.ReclaimChanges();
    } else {
        m_locker.m_lock.Lock();
        // Changes handed over before this scope come first.
        g.ApplyChanges(m_locker);
    }
}

CSynthesizeGenerator::CModifier::~CModifier()
{
    t_innermostScope = m_outer;
    if (m_root != this || m_way != EWay::kHandOver)
        return;
    m_generator.PublishChanges();
    m_generator.m_handOverMutex.unlock();
}

bool CSynthesizeGenerator::CModifier::TakeVoices() const
{
    CModifier& root = *m_root;
    if (root.m_way == EWay::kHold)
        return true;
    if (root.m_way == EWay::kDefer)
        return false;
    // The changes of this scope and the scopes before it go first. The
    // hand-over lock is held until then, so no later scope gets in between.
    m_generator.PublishChanges();
    root.m_locker.m_lock.Lock();
    m_generator.ApplyChanges(root.m_locker);
    m_generator.m_handOverMutex.unlock();
    root.m_way = EWay::kHold;
    return true;
}

bool CSynthesizeGenerator::CModifier::HoldsVoices() const
{
    return TakeVoices();
}

CSynthesizeGenerator::CChange* CSynthesizeGenerator::CModifier::Queue(int kind) const
{
    CSynthesizeGenerator& g = m_generator;
    CChange* change = nullptr;
    if (m_root->m_way == EWay::kHandOver) {
        change = &g.RecordChange();
    } else {
        // Only a tool holding the voices through hundreds of notes gets
        // beyond the room. What is lost there may be a removal, so the block
        // that gets the voices back stops them all: a short silence rather
        // than a voice that sounds on.
        if (g.m_deferredCount == kDeferCapacity) {
            g.m_deferredLost = true;
            g.m_droppedChanges.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        change = &g.m_deferred[g.m_deferredCount++];
    }
    change->kind = static_cast<CChange::EKind>(kind);
    return change;
}

int CSynthesizeGenerator::CModifier::PlayVoice(CVoiceRequest& request, int mode)
{
    if (Holds())
        return m_generator.PlayVoice(Locker(), request, mode);
    if (request.level == 0.0 || !request.name.IsValid() || !request.waveName.IsValid())
        return 0;
    // The voice is made on the audio thread, which neither reads a file nor
    // looks in the cache: the change carries the sound. A wave file not
    // cached yet is read here, on the caller's thread, as CreateVoice would
    // read it for a scope that holds the voices.
    CBufferedWaveSamples::SamplePtr wave = request.wave;
    if (!wave && IsHandingOver())
        wave = m_generator.m_cache.Get(request.waveName.View(), true);
    if (!wave && (IsHandingOver() || CAudioThread::IsCurrent()))
        return 0;
    CChange* change = Queue(CChange::kPlay);
    if (!change)
        return 0;
    change->mode = mode;
    change->request = request;
    change->request.wave = std::move(wave);
    return 1;
}

void CSynthesizeGenerator::CModifier::ClearVoices()
{
    if (Holds())
        m_generator.ClearVoices(Locker());
    else
        Queue(CChange::kClear);
}

std::int32_t CSynthesizeGenerator::CModifier::RemoveVoices(std::span<const std::string_view> names)
{
    if (Holds())
        return m_generator.RemoveVoices(Locker(), names);
    for (const std::string_view name : names)
        if (CChange* change = Queue(CChange::kRemove))
            change->request.name = CName(name);
    return 0;
}

bool CSynthesizeGenerator::CModifier::RemoveVoice(std::string_view name)
{
    const std::string_view names[1] = {name};
    return RemoveVoices(names) == 1;
}

void CSynthesizeGenerator::CModifier::ChokeVoice(std::string_view name)
{
    if (Holds())
        m_generator.ChokeVoice(Locker(), name);
    else if (CChange* change = Queue(CChange::kChoke))
        change->request.name = CName(name);
}

void CSynthesizeGenerator::CModifier::SetMasterLevel(double level)
{
    if (Holds())
        m_generator.SetMasterLevel(Locker(), level);
    else if (CChange* change = Queue(CChange::kMasterLevel))
        change->level = level;
}

void CSynthesizeGenerator::CModifier::RewindVoices()
{
    if (Holds())
        m_generator.RewindVoices(Locker());
    else
        Queue(CChange::kRewind);
}

void CSynthesizeGenerator::CModifier::SetVoiceLimit(std::int32_t limit)
{
    if (Holds())
        m_generator.SetVoiceLimit(Locker(), limit);
    else if (CChange* change = Queue(CChange::kVoiceLimit))
        change->limit = limit;
}

void CSynthesizeGenerator::CModifier::GetVoiceStates(std::vector<std::pair<std::string, CVoiceState>>& out) const
{
    if (TakeVoices())
        m_generator.GetVoiceStates(Locker(), out);
    else
        out.clear();
}

CSynthesizeGenerator::CVoice* CSynthesizeGenerator::CModifier::FindVoice(std::string_view name) const
{
    return TakeVoices() ? m_generator.FindVoice(Locker(), name) : nullptr;
}

CSynthesizeGenerator::CVoiceEntry* CSynthesizeGenerator::CModifier::FindVoiceEntry(std::string_view name) const
{
    return TakeVoices() ? m_generator.FindVoiceEntry(Locker(), name) : nullptr;
}

const CSynthesizeGenerator::CModifiedMutexLocker& CSynthesizeGenerator::CModifier::GetLocker() const
{
    TakeVoices();
    return Locker();
}

CSynthesizeGenerator::CChange& CSynthesizeGenerator::RecordChange()
{
    CChangeChunk& chunk = *m_recordChunk;
    CChange& change = chunk.changes[m_recordIndex];
    if (m_recordIndex + 1 == kChangeChunkSize) {
        // The chunk's last place: the next chunk is linked first, so that an
        // allocation that fails leaves nothing recorded.
        CChangeChunk* next = m_spareChunks;
        if (next) {
            m_spareChunks = next->next;
        } else {
            auto made = std::make_unique<CChangeChunk>();
            m_chunks.push_back(std::move(made));
            next = m_chunks.back().get();
        }
        next->next = nullptr;
        // Published together with this chunk's last change.
        chunk.next = next;
        m_recordChunk = next;
        m_recordIndex = 0;
    } else {
        ++m_recordIndex;
    }
    ++m_changesRecorded;
    return change;
}

void CSynthesizeGenerator::ReclaimChanges()
{
    const std::uint32_t applied = m_changesApplied.load(std::memory_order_acquire);
    for (; m_changesReclaimed != applied; ++m_changesReclaimed) {
        // The last hold on a sound the cache has let go of goes here, not on
        // the audio thread.
        m_reclaimChunk->changes[m_reclaimIndex].request.wave.reset();
        if (++m_reclaimIndex == kChangeChunkSize) {
            // The reader moved on to the next chunk before it counted this
            // one's last change as applied.
            CChangeChunk* done = m_reclaimChunk;
            m_reclaimChunk = done->next;
            m_reclaimIndex = 0;
            done->next = m_spareChunks;
            m_spareChunks = done;
        }
    }
}

void CSynthesizeGenerator::PublishChanges()
{
    m_changesPublished.store(m_changesRecorded, std::memory_order_release);
}

void CSynthesizeGenerator::ApplyChange(const CModifiedMutexLocker& locker, CChange& change)
{
    switch (change.kind) {
    case CChange::kPlay: PlayVoice(locker, change.request, change.mode); break;
    case CChange::kClear: ClearVoices(locker); break;
    case CChange::kRemove: {
        const std::string_view names[1] = {change.request.name.View()};
        RemoveVoices(locker, names);
        break;
    }
    case CChange::kChoke: ChokeVoice(locker, change.request.name.View()); break;
    case CChange::kMasterLevel: SetMasterLevel(locker, change.level); break;
    case CChange::kRewind: RewindVoices(locker); break;
    case CChange::kVoiceLimit: SetVoiceLimit(locker, change.limit); break;
    }
}

void CSynthesizeGenerator::ApplyChanges(const CModifiedMutexLocker& locker)
{
    const std::uint32_t published = m_changesPublished.load(std::memory_order_acquire);
    std::uint32_t applied = m_changesApplied.load(std::memory_order_relaxed);
    if (applied == published)
        return;
    for (; applied != published; ++applied) {
        ApplyChange(locker, m_applyChunk->changes[m_applyIndex]);
        if (++m_applyIndex == kChangeChunkSize) {
            m_applyChunk = m_applyChunk->next;
            m_applyIndex = 0;
        }
    }
    m_changesApplied.store(applied, std::memory_order_release);
}

void CSynthesizeGenerator::ApplyWaitingChanges(const CModifiedMutexLocker& locker)
{
    // The places are filled again on this thread: their sounds are only
    // replaced there, and the cache frees a sound off the audio thread.
    for (std::uint32_t i = 0; i < m_deferredCount; ++i)
        ApplyChange(locker, m_deferred[i]);
    m_deferredCount = 0;
    ApplyChanges(locker);
    if (m_deferredLost) {
        // Whatever the lost changes would have stopped stops now, after the
        // changes of other threads too, which may have started what they
        // meant to remove.
        m_deferredLost = false;
        ClearVoices(locker);
    }
}

CSynthesizeGenerator::CSampleIterator::CSampleIterator(CSynthesizeGenerator& generator)
    : ASynthSampleIterator(generator)
{
    generator.m_streams.fetch_add(1, std::memory_order_acq_rel);
}

CSynthesizeGenerator::CSampleIterator::~CSampleIterator()
{
    static_cast<CSynthesizeGenerator&>(GetGenerator()).m_streams.fetch_sub(1, std::memory_order_acq_rel);
}

void CSynthesizeGenerator::CSampleIterator::SetLocation(std::int32_t location)
{
    if (location != 0)
        return;
    CModifier scope(static_cast<CSynthesizeGenerator&>(GetGenerator()));
    scope.RewindVoices();
}

// --- generator ---------------------------------------------------------------

CSynthesizeGenerator::CSynthesizeGenerator(const SL::CSampleAttribute& attribute, std::int32_t blockFrames,
                                           CBufferedWaveSamples& cache)
    : ASynthWaveGenerator(attribute, blockFrames)
    , m_cache(cache)
    , m_voiceMutex(GT::CMutex::Create())
    , m_masterLevels(static_cast<std::size_t>(std::max(GetBlockFrames(), 1)))
    , m_voiceValues(m_masterLevels.size())
    , m_fades(2 * m_masterLevels.size())
    , m_wide(SL::ProcessorHasAvx2())
    , m_deferred(new CChange[kDeferCapacity])
{
    // Two chunks, so that a short scope after a full chunk allocates nothing.
    for (int i = 0; i < 2; ++i)
        m_chunks.push_back(std::make_unique<CChangeChunk>());
    m_recordChunk = m_reclaimChunk = m_applyChunk = m_chunks[0].get();
    m_spareChunks = m_chunks[1].get();
    m_pool.reserve(kVoicePoolSize);
    for (std::int32_t i = 0; i < kVoicePoolSize; ++i) {
        m_pool.push_back(std::make_unique<CVoice>(GetChannelCount()));
        m_free[static_cast<std::size_t>(i)] = m_pool.back().get();
    }
    m_freeCount = kVoicePoolSize;
}

CSynthesizeGenerator::~CSynthesizeGenerator()
{
    CModifier scope(*this);
    // Nothing renders any more: what was handed over and the voices go now.
    static_cast<void>(scope.GetLocker());
    scope.ClearVoices();
}

CSynthesizeGenerator::CVoice* CSynthesizeGenerator::CreateVoice(const CVoiceRequest& request)
{
    if (m_freeCount == 0)
        return nullptr;
    // A wave file not cached yet is read here; the audio thread only plays
    // what the request carries and never takes the cache's lock.
    CBufferedWaveSamples::SamplePtr wave = request.wave;
    if (!wave && !CAudioThread::IsCurrent())
        wave = m_cache.Get(request.waveName.View(), true);
    if (!wave)
        return nullptr;
    CVoice* voice = m_free[static_cast<std::size_t>(--m_freeCount)];
    voice->Build(std::move(wave), request);
    return voice;
}

void CSynthesizeGenerator::RemoveEntryAt(std::int32_t index)
{
    CVoice* voice = m_entries[static_cast<std::size_t>(index)].voice;
    voice->Recycle();
    m_free[static_cast<std::size_t>(m_freeCount++)] = voice;
    std::move(m_entries.begin() + index + 1, m_entries.begin() + m_entryCount, m_entries.begin() + index);
    m_entries[static_cast<std::size_t>(--m_entryCount)] = CVoiceEntry();
}

CSynthesizeGenerator::CVoiceEntry* CSynthesizeGenerator::FindVoiceEntry(const CModifiedMutexLocker&,
                                                                       std::string_view name) const
{
    for (std::int32_t i = 0; i < m_entryCount; ++i) {
        CVoiceEntry& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.voice->GetName() == name)
            return &entry;
    }
    return nullptr;
}

CSynthesizeGenerator::CVoice* CSynthesizeGenerator::FindVoice(const CModifiedMutexLocker& locker,
                                                              std::string_view name) const
{
    CVoiceEntry* entry = FindVoiceEntry(locker, name);
    return entry ? entry->voice : nullptr;
}

std::int32_t CSynthesizeGenerator::GetVoiceCount(const CModifiedMutexLocker&) const
{
    return m_entryCount;
}

CSynthesizeGenerator::CName CSynthesizeGenerator::MakeUniqueVoiceName(std::string_view name) const
{
    const auto taken = [this](std::string_view candidate) {
        for (std::int32_t i = 0; i < m_entryCount; ++i)
            if (m_entries[static_cast<std::size_t>(i)].voice->GetName() == candidate)
                return true;
        return false;
    };
    if (!taken(name))
        return CName(name);
    char text[CName::kCapacity + 16];
    if (name.size() > CName::kCapacity)
        return CName(name);
    std::copy(name.begin(), name.end(), text);
    // At most one name per voice is taken, so the counter stays small.
    for (std::uint32_t counter = 0;; ++counter) {
        char digits[12];
        std::size_t count = 0;
        for (std::uint32_t rest = counter; rest != 0 || count < 3; rest /= 10)
            digits[count++] = static_cast<char>('0' + rest % 10);
        std::size_t length = name.size();
        text[length++] = '.';
        while (count != 0 && length < sizeof text)
            text[length++] = digits[--count];
        const std::string_view candidate(text, length);
        if (candidate.size() > CName::kCapacity)
            return CName(candidate);
        if (!taken(candidate))
            return CName(candidate);
    }
}

std::int32_t CSynthesizeGenerator::CountSoundingVoices() const
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < m_entryCount; ++i) {
        const CVoiceEntry& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.voice->GetGain() != 0.0 && !entry.state.choked)
            ++count;
    }
    return count;
}

void CSynthesizeGenerator::CutFirstSoundingVoice()
{
    for (std::int32_t i = 0; i < m_entryCount; ++i) {
        CVoiceEntry& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.voice->GetGain() != 0.0 && !entry.state.choked) {
            entry.voice->Cut(entry.state);
            return;
        }
    }
}

int CSynthesizeGenerator::PlayVoice(const CModifiedMutexLocker& locker, CVoiceRequest& request, int mode)
{
    if (request.level == 0.0 || !request.name.IsValid() || !request.waveName.IsValid())
        return 0;
    if (CVoiceEntry* existing = FindVoiceEntry(locker, request.name.View())) {
        if (mode == 0) {
            existing->voice->SetGain(request.gain);
            existing->voice->ApplyPan(request.pan);
            existing->voice->SetLocation(0);
            return 2;
        }
        if (mode == 2) {
            request.name = MakeUniqueVoiceName(request.name.View());
            if (!request.name.IsValid())
                return 0;
        } else {
            const CName renamed = MakeUniqueVoiceName(existing->voice->GetName().View());
            if (renamed.IsValid()) {
                existing->voice->Rename(existing->state, renamed);
            } else {
                // No free name fits: the old voice stops rather than share
                // its name with the new one.
                RemoveEntryAt(static_cast<std::int32_t>(existing - m_entries.data()));
            }
        }
    }
    if (CountSoundingVoices() >= m_voiceLimit)
        CutFirstSoundingVoice();
    CVoice* voice = CreateVoice(request);
    if (!voice)
        return 0;
    if (!voice->IsComplete() || m_entryCount == kVoicePoolSize) {
        voice->Recycle();
        m_free[static_cast<std::size_t>(m_freeCount++)] = voice;
        return 0;
    }
    if (GetChannelCount() == 2)
        voice->ApplyPan(request.pan);
    m_entries[static_cast<std::size_t>(m_entryCount++)] = CVoiceEntry{voice, CVoiceState(), request.group};
    return 1;
}

void CSynthesizeGenerator::ClearVoices(const CModifiedMutexLocker&)
{
    while (m_entryCount != 0)
        RemoveEntryAt(m_entryCount - 1);
}

std::int32_t CSynthesizeGenerator::RemoveVoices(const CModifiedMutexLocker&, std::span<const std::string_view> names)
{
    std::int32_t removed = 0;
    for (std::int32_t i = 0; i < m_entryCount;) {
        const CName& name = m_entries[static_cast<std::size_t>(i)].voice->GetName();
        if (std::any_of(names.begin(), names.end(), [&](std::string_view n) { return name == n; })) {
            RemoveEntryAt(i);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

bool CSynthesizeGenerator::RemoveVoice(const CModifiedMutexLocker& locker, std::string_view name)
{
    const std::string_view names[1] = {name};
    return RemoveVoices(locker, names) == 1;
}

std::int32_t CSynthesizeGenerator::ChokeVoice(const CModifiedMutexLocker&, std::string_view name)
{
    // Per output value: the fade ends after kChokeFadeFrames frames.
    const double step = 1.0 / (static_cast<double>(kChokeFadeFrames) * std::max(GetChannelCount(), 1));
    std::int32_t choked = 0;
    for (std::int32_t i = 0; i < m_entryCount;) {
        CVoiceEntry& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.voice->GetName() != name || entry.state.choked) {
            ++i;
            continue;
        }
        ++choked;
        const CName renamed = MakeUniqueVoiceName(name);
        if (!renamed.IsValid()) {
            RemoveEntryAt(i);
            continue;
        }
        entry.voice->Choke(entry.state, renamed, step);
        ++i;
    }
    return choked;
}

void CSynthesizeGenerator::GetVoiceStates(const CModifiedMutexLocker&,
                                          std::vector<std::pair<std::string, CVoiceState>>& out) const
{
    out.clear();
    for (std::int32_t i = 0; i < m_entryCount; ++i) {
        const CVoiceEntry& entry = m_entries[static_cast<std::size_t>(i)];
        out.emplace_back(entry.voice->GetName().ToString(), entry.state);
    }
}

void CSynthesizeGenerator::SetMasterLevel(const CModifiedMutexLocker&, double level)
{
    m_masterTarget = level;
}

void CSynthesizeGenerator::RewindVoices(const CModifiedMutexLocker&)
{
    for (std::int32_t i = 0; i < m_entryCount; ++i)
        m_entries[static_cast<std::size_t>(i)].voice->SetLocation(0);
}

void CSynthesizeGenerator::SetVoiceLimit(const CModifiedMutexLocker&, std::int32_t limit)
{
    m_voiceLimit = limit;
}

std::int32_t CSynthesizeGenerator::PlayVoices(CSynthesizeGenerator& generator, std::span<CVoiceRequest> requests)
{
    CModifier scope(generator);
    std::int32_t started = 0;
    for (CVoiceRequest& request : requests) {
        const int result = scope.PlayVoice(request, 0);
        if (result == 0)
            return 0;
        if (result == 1)
            ++started;
    }
    return started;
}

// --- mixing ------------------------------------------------------------------

void CSynthesizeGenerator::MixVoice(CVoiceEntry& entry, double* block, std::int32_t frames, std::int32_t channels,
                                    bool first)
{
    CVoice& voice = *entry.voice;
    CDecorator& iterator = voice.GetDecorator();
    const double gain = voice.GetGain();
    const double level = voice.GetLevel();
    const std::int32_t waveChannels = voice.GetChannelCount();
    const std::span<const double> channelGains = voice.GetChannelGains();
    const std::int32_t gainCount = static_cast<std::int32_t>(channelGains.size());
    const bool fewer = channels > waveChannels;
    double fade = entry.state.fade;
    const double fadeStep = entry.state.fadeStep;

    for (std::int32_t f = 0; f < frames; ++f) {
        const double master = m_masterLevels[static_cast<std::size_t>(f)];
        double* out = block + static_cast<std::size_t>(f) * static_cast<std::size_t>(channels);
        // With fewer wave channels than output channels the voice reads one
        // value per frame (Get does not move) and spreads it by its gains.
        double held = fewer ? iterator.Get() : 0.0;
        for (std::int32_t i = 0; i < channels; ++i) {
            double s;
            if (fewer) {
                s = held;
                if (i == channels - 1)
                    for (std::int32_t k = 0; k < waveChannels; ++k)
                        iterator.Next();
                if (i < gainCount)
                    s = s * channelGains[static_cast<std::size_t>(i)];
            } else {
                s = iterator.Get();
                iterator.Next();
            }
            double x = s * gain;
            if (fade != 1.0) {
                fade = fade - fadeStep;
                if (fade < 0.0)
                    fade = 0.0;
                x = x * fade;
            }
            x = x * master * level;
            out[i] = first ? x : out[i] + x;
        }
        for (std::int32_t k = channels; k < waveChannels; ++k)
            iterator.Next();
    }
    entry.state.fade = fade;
}


template <bool kWide>
[[gnu::always_inline]] inline void CSynthesizeGenerator::MixVoiceRuns(CVoiceEntry& entry, double* block,
                                                                     std::int32_t frames, std::int32_t channels,
                                                                     bool first, bool steady)
{
    using SynthKernels::CPair;
    CVoice& voice = *entry.voice;
    // The fade falls once per output value; once below 1 it never returns.
    double fade = entry.state.fade;
    const bool fading = fade != 1.0;
    if (fading) {
        const double fadeStep = entry.state.fadeStep;
        const std::int32_t count = frames * channels;
        for (std::int32_t k = 0; k < count; ++k) {
            fade = fade - fadeStep;
            if (fade < 0.0)
                fade = 0.0;
            m_fades[static_cast<std::size_t>(k)] = fade;
        }
        entry.state.fade = fade;
    }
    const std::span<const double> gains = voice.GetChannelGains();
    SynthKernels::CRunMix mix{block,           m_voiceValues.data(), 1, m_fades.data(), m_masterLevels.data(),
                              voice.GetGain(), voice.GetLevel(),      CPair{0.0, 0.0}, frames};
    if (channels == 2)
        mix.channelGains = CPair{gains[0], gains[1]};
    if (voice.HasEnvelope()) {
        voice.ReadRunsWith<kWide>(m_voiceValues.data(), frames);
        SynthKernels::MixAnyRun(mix, channels, first, fading, steady);
        return;
    }
    // Without envelope the runs of the sound are mixed where they lie.
    for (std::int32_t f = 0; f < frames;) {
        const CWaveInputSampleIterator::CRun run = voice.TakeRun(frames - f);
        const std::size_t at = static_cast<std::size_t>(f);
        mix.block = block + at * static_cast<std::size_t>(channels);
        mix.values = run.from ? run.from : &SynthKernels::kSilence;
        mix.step = run.from ? run.step : 0;
        mix.fades = m_fades.data() + at * static_cast<std::size_t>(channels);
        mix.master = m_masterLevels.data() + at;
        mix.frames = run.count;
        SynthKernels::MixAnyRun(mix, channels, first, fading, steady);
        f += run.count;
    }
}

void CSynthesizeGenerator::SetGroupOutputs(std::vector<std::int32_t> outputOfGroup, std::int32_t outputCount)
{
    const std::size_t blockValues = static_cast<std::size_t>(GetBlockFrames()) * static_cast<std::size_t>(GetChannelCount());
    m_groupOutputs = outputOfGroup.empty() ? 0 : std::max(outputCount, 0);
    m_outputOfGroup = std::move(outputOfGroup);
    m_groupBlocks.assign(blockValues * static_cast<std::size_t>(m_groupOutputs), 0.0);
    m_groupVoice.assign(m_groupOutputs > 0 ? blockValues : 0, 0.0);
}

std::span<const double> CSynthesizeGenerator::GetGroupOutput(std::int32_t output) const
{
    if (output < 0 || output >= m_groupOutputs)
        return {};
    const std::size_t blockValues = m_groupVoice.size();
    return {m_groupBlocks.data() + blockValues * static_cast<std::size_t>(output), blockValues};
}

void CSynthesizeGenerator::AddToGroupOutput(std::int32_t group, double* block, const double* voice, std::size_t at,
                                            std::int32_t count, bool first)
{
    // The same additions, in the same order, as the voice mixed into the block.
    for (std::int32_t i = 0; i < count; ++i)
        block[i] = first ? voice[i] : block[i] + voice[i];
    if (group < 0 || static_cast<std::size_t>(group) >= m_outputOfGroup.size())
        return;
    const std::int32_t output = m_outputOfGroup[static_cast<std::size_t>(group)];
    if (output < 0 || output >= m_groupOutputs)
        return;
    double* share = m_groupBlocks.data() + m_groupVoice.size() * static_cast<std::size_t>(output) + at;
    for (std::int32_t i = 0; i < count; ++i)
        share[i] += voice[i];
}

bool CSynthesizeGenerator::OutputTakesRuns(std::int32_t channels) const
{
    // A one-channel sound on one channel uses no channel gains; on two it
    // spreads by both of them.
    return m_readInRuns && (channels == 1 || (channels == 2 && m_fades.size() >= 2 * m_masterLevels.size()));
}

inline void CSynthesizeGenerator::UpdateState(CVoiceEntry& entry)
{
    CVoice& voice = *entry.voice;
    CVoiceState& state = entry.state;
    state.position = voice.GetLocation();
    state.end = voice.GetEnd();
    state.hasNext = voice.HasNext();
    state.looping = voice.IsLooping();
    state.finished = state.looping ? state.position > state.end : !state.hasNext;
}

template <bool kWide>
[[gnu::always_inline]] inline void CSynthesizeGenerator::MixVoices(double* block, std::int32_t frames,
                                                                  std::int32_t channels)
{
    const std::int32_t chunk = static_cast<std::int32_t>(m_masterLevels.size());
    // Asked once a block: with blocks of 16 frames a call per voice costs.
    const bool runs = OutputTakesRuns(channels);
    // Voice after voice, each over the whole block: the master level takes
    // one step per frame of each voice, so while it moves every voice hears
    // it further on. Mostly it rests at its target, the same for all.
    bool levelsAtRest = false;
    for (std::int32_t v = 0; v < m_entryCount; ++v) {
        CVoiceEntry& entry = m_entries[static_cast<std::size_t>(v)];
        const CVoice& voice = *entry.voice;
        const bool voiceRuns = runs && voice.CanReadRuns() && (channels == 1 || voice.GetChannelGains().size() == 2);
        for (std::int32_t done = 0; done < frames; done += chunk) {
            const std::int32_t count = std::min(chunk, frames - done);
            if (m_masterLevel != m_masterTarget) {
                levelsAtRest = false;
                for (std::int32_t f = 0; f < count; ++f) {
                    if (m_masterLevel != m_masterTarget) {
                        if (m_masterLevel < m_masterTarget)
                            m_masterLevel = std::min(m_masterLevel + 0.0004, m_masterTarget);
                        else
                            m_masterLevel = std::max(m_masterLevel - 0.0004, m_masterTarget);
                    }
                    m_masterLevels[static_cast<std::size_t>(f)] = m_masterLevel;
                }
            } else if (!levelsAtRest) {
                std::fill(m_masterLevels.begin(), m_masterLevels.end(), m_masterLevel);
                levelsAtRest = true;
            }
            const std::size_t at = static_cast<std::size_t>(done) * static_cast<std::size_t>(channels);
            double* part = block + at;
            // With group outputs the voice is mixed alone, then added to the
            // block as the mix adds it and to its group's share.
            double* own = m_groupOutputs > 0 ? m_groupVoice.data() + at : part;
            const bool alone = m_groupOutputs > 0 || v == 0;
            if (voiceRuns)
                MixVoiceRuns<kWide>(entry, own, count, channels, alone, levelsAtRest);
            else
                MixVoice(entry, own, count, channels, alone);
            if (m_groupOutputs > 0)
                AddToGroupOutput(entry.group, part, own, at, count * channels, v == 0);
        }
        UpdateState(entry);
    }
}

void CSynthesizeGenerator::MixVoicesNarrow(double* block, std::int32_t frames, std::int32_t channels)
{
    MixVoices<false>(block, frames, channels);
}

#if defined(SL_AVX2_COPIES)
SL_TARGET_AVX2 void CSynthesizeGenerator::MixVoicesWide(double* block, std::int32_t frames, std::int32_t channels)
{
    MixVoices<true>(block, frames, channels);
}
#endif

void CSynthesizeGenerator::Render(double* block, std::int32_t frames, std::int32_t channels)
{
    if (frames <= 0 || channels <= 0)
        return;
    // The audio thread never waits for another thread. Scopes elsewhere hand
    // their changes over while a stream renders; only one that took the
    // voices (no stream yet, or it asked for the voices themselves) can hold
    // them now: then this block is silent and the voices stay where they
    // are, to go on in the next block.
    // The block hook may have taken the voices for this block already: the
    // block's end lets them go. Otherwise the render takes them itself.
    const bool held = KeepsLockForBlock(*m_voiceMutex);
    if (!held && !m_voiceMutex->TryLock()) {
        m_deferredBlocks.fetch_add(1, std::memory_order_relaxed);
        std::fill(block, block + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0);
        std::fill(m_groupBlocks.begin(), m_groupBlocks.end(), 0.0);
        return;
    }
    struct CUnlock
    {
        GT::CMutex* mutex;
        ~CUnlock()
        {
            if (mutex)
                mutex->Unlock();
        }
    } unlock{held ? nullptr : m_voiceMutex.get()};
    // The voices are held; this locker only stands for it.
    const CModifiedMutexLocker locker(*this, false);
    if (IsMakingBlockOnThisThread())
        ApplyWaitingChanges(locker);
    else
        ApplyChanges(locker);
    std::fill(m_groupBlocks.begin(), m_groupBlocks.end(), 0.0);
    if (m_entryCount == 0) {
        m_masterLevel = m_masterTarget;
        std::fill(block, block + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0);
        return;
    }
#if defined(SL_AVX2_COPIES)
    if (m_wide)
        MixVoicesWide(block, frames, channels);
    else
        MixVoicesNarrow(block, frames, channels);
#else
    MixVoicesNarrow(block, frames, channels);
#endif
    // The voices found finished are removed here, in the scope that found
    // them: a voice started meanwhile under a finished voice's name is safe.
    for (std::int32_t v = 0; v < m_entryCount;) {
        const CVoiceEntry& entry = m_entries[static_cast<std::size_t>(v)];
        if (entry.state.finished || entry.state.fade == 0.0)
            RemoveEntryAt(v);
        else
            ++v;
    }
}
