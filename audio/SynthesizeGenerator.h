#pragma once

#include "audio/BufferedWaveSamples.h"
#include "audio/InlineText.h"
#include "audio/SampleIteratorEnvelopeDecorator.h"
#include "audio/SynthWaveGenerator.h"
#include "audio/WaveInputSampleIterator.h"
#include "sound/formats/Envelope.h"
#include "sound/formats/VectorUnits.h"
#include "sound/waves/Loop.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The drum synthesizer: mixes its voices, each a cached sound played through a
// loop and an amplitude envelope, into blocks of the output format.
//
// Voices change only inside a CModifier scope; every changing operation of
// the generator takes the scope's locker, proof that the voice lock is held.
// The audio thread renders and, through OnBlock, starts voices: so nothing
// here allocates or frees there. Voices come from a pool made with the
// generator, names are inline texts, and a voice holds the cached sound it
// plays, so its samples stay valid whatever the cache does meanwhile.
//
// While a stream pulls the generator (a CSampleIterator over it exists), a
// scope opened on any other thread does not touch the voices: it hands its
// changes over, with the sounds they play, and the audio thread applies them
// all together before its next block, just where a scope holding the lock
// would have left them. So the audio thread never waits for such a scope,
// however long it stays open, however many changes it makes, or however long
// its thread is kept from running, and never renders a block without the
// voices. Scopes opened while the generator makes a block (the block hook)
// change the voices at once when they can take them without waiting, and
// otherwise leave their changes for the next block. A scope opened inside
// another one of the same generator on the same thread goes the outer
// scope's way, so that the changes of both are applied in the order made.
class CSynthesizeGenerator : public ASynthWaveGenerator
{
public:
    // Voice names and wave names. A longer name makes no voice.
    using CName = CInlineText<48>;
    static constexpr std::int32_t kVoicePoolSize = 128;
    // A released voice fades by this much per output value (about 0.11 s on
    // two channels).
    static constexpr double kReleaseStep = 0.0001;
    // A choked voice fades out over this many frames (5.8 ms at 44.1 kHz)
    // rather than stopping mid-waveform, which would click.
    static constexpr std::int32_t kChokeFadeFrames = 256;

    // What a voice plays: times and positions are frames of the cached sound.
    struct CVoiceRequest
    {
        CName name;
        double gain = 1.0;          // 0 sounds silent
        std::uint8_t pan = 64;      // 0 left .. 127 right; the low 7 bits count
        double level = 32767.0;     // output scale; 0 makes no voice
        CName waveName;             // the cached sound
        // The cached sound itself, when the caller has it (a sample the cache
        // handed out: the cache frees it off the audio thread once nothing
        // holds it). Without it the voice looks the name up, except on the
        // audio thread, where it makes no voice.
        CBufferedWaveSamples::SamplePtr wave;
        std::int32_t loopModeId = 0;
        std::int32_t loopStart = 0;
        std::int32_t start = 0;
        std::int32_t loopEnd = -1;  // -1: the sound's last frame
        std::int32_t attackTime = 0;
        double attackLevel = 1.0;
        std::int32_t decayTime = 0;
        double decayLevel = 1.0;
        std::int32_t secondDecayTime = 0;
        double sustainLevel = 1.0;
        std::int32_t releaseTime = 0;
        double releaseLevel = -1.0; // negative: the sustain level
        // What the voice belongs to (a drum note's number), for a generator
        // that hands out each group's share of the block; -1 none.
        std::int32_t group = -1;
    };

    // A voice's state after the last block it was mixed in.
    struct CVoiceState
    {
        std::int32_t position = 0;  // the voice's location
        std::int32_t end = 0;       // the envelope's last frame, or the largest int32 without envelope
        bool hasNext = false;
        bool finished = false;
        bool looping = false;
        double fade = 1.0;          // 1 sounding; falls after a release; 0 silent
        // How far the fade falls per output value: a release's, or a choke's.
        double fadeStep = kReleaseStep;
        bool choked = false;        // fading out after a choke
    };

    using CDecorator = SL::CSampleIteratorEnvelopeDecorator<SL::FLOAT64>;

    // One sounding drum hit.
    class CVoice
    {
    public:
        // A voice of the pool, for an output of `outputChannels` channels.
        explicit CVoice(std::int32_t outputChannels);
        CVoice(const CVoice&) = delete;
        CVoice& operator=(const CVoice&) = delete;
        virtual ~CVoice();

        // Makes the voice play `wave` as the request says. False leaves it
        // incomplete (no name): the loop mode id names no mode.
        bool Build(CBufferedWaveSamples::SamplePtr wave, const CVoiceRequest& request);
        // Back to the pool: lets go of the sound.
        void Recycle();
        bool IsComplete() const { return !m_name.IsEmpty(); }

        const CName& GetName() const { return m_name; }
        const CName& GetWaveName() const { return m_waveName; }

        void ApplyPan(std::uint8_t pan);
        // Starts the fade-out; false when it already fades.
        bool Release(CVoiceState& state);
        // Silent at once.
        void Cut(CVoiceState& state);
        // Fades out over kChokeFadeFrames under another name, so that a new
        // voice can take this one's; `step` is the fade's per output value.
        void Choke(CVoiceState& state, const CName& name, double step);
        // Releases the voice and gives it another name.
        void Rename(CVoiceState& state, const CName& name);

        void SetGain(double gain) { m_gain = gain; }
        double GetGain() const { return m_gain; }
        double GetLevel() const { return m_level; }
        bool IsLooping() const { return m_looping; }
        std::span<const double> GetChannelGains() const { return {m_channelGains.data(), m_channelGainCount}; }
        std::int32_t GetChannelCount() const { return m_channelCount; }
        std::int32_t GetFrameCount() const { return m_frameCount; }
        const SL::CLoop& GetLoop() const { return m_loop; }
        const SL::CEnvelope& GetEnvelope() const { return m_envelope; }

        // The head of the sample chain.
        SL::IInputSampleIterator& GetIterator() const { return *m_decorator; }
        CDecorator& GetDecorator() const { return *m_decorator; }
        double GetCurrentSample() const { return m_decorator->Get(); }
        void SetLocation(std::int32_t location) { m_decorator->SetLocation(location); }
        // The decorator answers these from the wave iterator.
        std::int32_t GetLocation() const { return m_wave->GetLocation(); }
        bool HasNext() const { return m_wave->HasNext(); }
        // The envelope's last frame, or the largest int32 without envelope.
        std::int32_t GetEnd() const { return m_end; }
        void Next() { m_decorator->Next(); }

        // True when ReadRunsWith may stand in for Get and Next: a one-channel
        // sound, without envelope or with a straight-line one.
        bool CanReadRuns() const { return m_runs; }
        // The next `count` values with their envelope, as `count` pairs of
        // Get and Next would give them, stepping past them (audio/SynthKernels.h).
        // `kWide`: inlined into a function compiled for AVX2 (same values,
        // wider steps).
        template <bool kWide>
        void ReadRunsWith(double* out, std::int32_t count);
        // Without envelope the values are the sound's own, run by run.
        bool HasEnvelope() const { return m_decorator->IsEnabled(); }
        CWaveInputSampleIterator::CRun TakeRun(std::int32_t most) { return m_wave->TakeRun(most); }

    private:
        void BuildEnvelope(const CVoiceRequest& request);

        CName m_name;
        CName m_waveName;
        SL::CLoop m_loop;
        SL::ALoop m_defaultLoop;
        SL::CEnvelope m_envelope;
        std::shared_ptr<CWaveInputSampleIterator> m_wave;
        std::shared_ptr<CDecorator> m_decorator;
        std::int32_t m_frameCount = 0;
        std::int32_t m_channelCount = 1;
        bool m_looping = false;
        double m_gain = 0.0;
        std::vector<double> m_channelGains;
        std::size_t m_channelGainCount = 0;
        double m_level = 0.0;
        bool m_runs = false;
        std::int32_t m_end = 2147483647;
    };

    struct CVoiceEntry
    {
        CVoice* voice = nullptr;
        CVoiceState state;
        std::int32_t group = -1;
    };

    class CModifier;

private:
    // One change handed over by a scope.
    struct CChange;

public:
    // Proof that the voice lock is held: only a modifier scope makes one, and
    // hands it out only while it holds the lock.
    class CModifiedMutexLocker
    {
    public:
        virtual ~CModifiedMutexLocker();
        CModifiedMutexLocker(const CModifiedMutexLocker&) = delete;
        CModifiedMutexLocker& operator=(const CModifiedMutexLocker&) = delete;

    private:
        friend class CModifier;
        friend class CSynthesizeGenerator;
        // Without `lockNow` it holds nothing until locked: a scope that hands
        // over, or the render, which holds the lock itself.
        CModifiedMutexLocker(CSynthesizeGenerator& generator, bool lockNow);

        GT::CMutexLock m_lock;
    };

    // A change to the voices as one scope asks for it; several such scopes
    // are applied on the audio thread in the order they closed.
    class CModifier
    {
    public:
        explicit CModifier(CSynthesizeGenerator& generator);
        CModifier(const CModifier&) = delete;
        CModifier& operator=(const CModifier&) = delete;
        virtual ~CModifier();

        // When handing over, the result only says whether the request can
        // start a voice at all (1) or not (0): whether it retriggers a voice
        // of the same name, and what name a layer gets, is found out when it
        // is applied.
        int PlayVoice(CVoiceRequest& request, int mode);
        void ClearVoices();
        // When handing over, which voices have the names is found out when
        // it is applied: the count is 0 then, and RemoveVoice false.
        std::int32_t RemoveVoices(std::span<const std::string_view> names);
        bool RemoveVoice(std::string_view name);
        // Fades the voices with the name out quickly (ChokeVoice below).
        void ChokeVoice(std::string_view name);
        void SetMasterLevel(double level);
        void RewindVoices();
        void SetVoiceLimit(std::int32_t limit);

        // What needs the voices themselves takes the voice lock for the rest
        // of the scope, once what was handed over is applied; a block that
        // meets it stays silent. Meant for tests and tools, not for editing.
        // A scope that defers (below) cannot take them: it sees no voices.
        void GetVoiceStates(std::vector<std::pair<std::string, CVoiceState>>& out) const;
        CVoice* FindVoice(std::string_view name) const;
        CVoiceEntry* FindVoiceEntry(std::string_view name) const;
        // Only for a scope that holds the voices once asked (HoldsVoices).
        const CModifiedMutexLocker& GetLocker() const;
        // Takes the voices where the scope may wait for them; true when it
        // holds them.
        bool HoldsVoices() const;

        CSynthesizeGenerator& GetGenerator() const { return m_generator; }
        // True while the scope hands its changes over rather than holding
        // the voices.
        bool IsHandingOver() const { return m_root->m_way == EWay::kHandOver; }
        // True for a scope of the block hook that found the voices held by
        // another thread: its changes wait for the next block.
        bool IsDeferring() const { return m_root->m_way == EWay::kDefer; }

    private:
        enum class EWay : std::uint8_t { kHold, kHandOver, kDefer };

        // Ends handing over: applies what waits and holds the voice lock.
        // False for a deferring scope, which never waits.
        bool TakeVoices() const;
        // The next change of the given kind to fill in, when the scope does
        // not hold the voices; none when a deferring scope has no room left.
        CChange* Queue(int kind) const;
        bool Holds() const { return m_root->m_way == EWay::kHold; }
        const CModifiedMutexLocker& Locker() const { return m_root->m_locker; }

        CSynthesizeGenerator& m_generator;
        // The scope opened before this one on this thread, of any generator.
        CModifier* m_outer;
        // The outermost open scope of this generator on this thread: every
        // scope inside it goes its way and uses its lock.
        CModifier* m_root;
        mutable EWay m_way = EWay::kHold;
        mutable CModifiedMutexLocker m_locker;
    };

    // The generator's output as a 16-bit sample iterator.
    class CSampleIterator final : public ASynthSampleIterator<SL::INTEGER16>
    {
    public:
        // While it exists, scopes on other threads hand their changes over.
        explicit CSampleIterator(CSynthesizeGenerator& generator);
        ~CSampleIterator() override;

        // 0 rewinds every voice; other locations do nothing.
        void SetLocation(std::int32_t location) override;
        std::int32_t GetLocation() const override { return 0; }
        std::int32_t GetOffsetLocation(std::int32_t) const override { return 0; }
    };

    // Sounds are looked up in `cache`; one it lacks is read from the wave file
    // the name gives, except on the audio thread (which makes voices too),
    // where it makes no voice. Callers load ahead, outside their scope, so
    // that no file is read while the voices are locked.
    CSynthesizeGenerator(const SL::CSampleAttribute& attribute, std::int32_t blockFrames,
                         CBufferedWaveSamples& cache = CBufferedWaveSamples::GetInstance());
    ~CSynthesizeGenerator() override;

    void Render(double* block, std::int32_t frames, std::int32_t channels) override;
    // The master level the last block ended at; on the thread that makes blocks.
    double GetMasterLevel() const { return m_masterLevel; }

    // Besides the block, each render then also fills one block per output
    // with the share of the voices whose group `outputOfGroup` maps to it
    // (index: the request's group; value: the output, or -1 for none); the
    // outputs add up to the block. Set before anything pulls the generator:
    // it allocates. An empty map ends it.
    void SetGroupOutputs(std::vector<std::int32_t> outputOfGroup, std::int32_t outputCount);
    // The last rendered block's share of one output.
    std::span<const double> GetGroupOutput(std::int32_t output) const;

    // Mode 0 retriggers a voice of the same name (result 2), mode 2 layers a
    // new voice beside it under a unique name (written back to the request),
    // any other mode fades the old one out under a unique name and starts a
    // new one. Result 1 for a new voice, 0 when nothing started.
    int PlayVoice(const CModifiedMutexLocker& locker, CVoiceRequest& request, int mode);
    void ClearVoices(const CModifiedMutexLocker& locker);
    // Removes every voice with one of the names; the count removed.
    std::int32_t RemoveVoices(const CModifiedMutexLocker& locker, std::span<const std::string_view> names);
    // True when exactly one voice had the name.
    bool RemoveVoice(const CModifiedMutexLocker& locker, std::string_view name);
    // Fades every voice with the name out over kChokeFadeFrames under a name
    // of its own, so the name is free at once; the count choked. A choked
    // voice takes no place under the voice limit. One whose name cannot be
    // made unique is removed.
    std::int32_t ChokeVoice(const CModifiedMutexLocker& locker, std::string_view name);
    void GetVoiceStates(const CModifiedMutexLocker& locker,
                        std::vector<std::pair<std::string, CVoiceState>>& out) const;
    // The level moves there by 0.0004 per frame while voices sound.
    void SetMasterLevel(const CModifiedMutexLocker& locker, double level);
    void RewindVoices(const CModifiedMutexLocker& locker);
    // PlayVoice cuts the oldest sounding voice when this many sound.
    void SetVoiceLimit(const CModifiedMutexLocker& locker, std::int32_t limit);
    CVoice* FindVoice(const CModifiedMutexLocker& locker, std::string_view name) const;
    CVoiceEntry* FindVoiceEntry(const CModifiedMutexLocker& locker, std::string_view name) const;
    std::int32_t GetVoiceCount(const CModifiedMutexLocker& locker) const;

    // Plays each request with mode 0 in one scope: how many new voices
    // started, or 0 as soon as one request starts nothing.
    static std::int32_t PlayVoices(CSynthesizeGenerator& generator, std::span<CVoiceRequest> requests);

    // Pan 0..127 to the gains of the left and right channel.
    static void PanToChannelGains(std::uint8_t pan, double& left, double& right);

    // Voices that allow it are read in runs of frames; false reads every
    // voice value by value through its iterators. Both give the same output,
    // so this only serves to compare them.
    void SetReadInRuns(bool runs) { m_readInRuns = runs; }
    // Runs are mixed with AVX2 where the processor has it; false keeps to
    // the build's own vector width. Both give the same output, so this too
    // only serves to compare them.
    void SetWideVectors(bool wide) { m_wide = wide && SL::ProcessorHasAvx2(); }
    // Blocks rendered silent because a modifier scope held the voices.
    std::int64_t GetDeferredBlockCount() const { return m_deferredBlocks.load(std::memory_order_relaxed); }
    // Scopes of the block hook that found the voices held and deferred.
    std::int64_t GetDeferredScopeCount() const { return m_deferredScopes.load(std::memory_order_relaxed); }
    // Changes handed over that the audio thread has applied so far.
    std::uint32_t GetAppliedChangeCount() const { return m_changesApplied.load(std::memory_order_acquire); }
    // Handed-over changes are kept in pieces of this many; a scope that fills
    // one gets another, allocated on its own thread.
    static constexpr std::uint32_t kChangeChunkSize = 256;
    // How many changes the block hook can leave for later blocks while
    // another thread holds the voices. Later ones are lost and counted, and
    // the first block that gets the voices back applies what was kept, then
    // stops every voice, so a lost removal never leaves a voice sounding.
    static constexpr std::uint32_t kDeferCapacity = 256;
    // Changes of the block hook lost that way.
    std::int64_t GetDroppedChangeCount() const { return m_droppedChanges.load(std::memory_order_relaxed); }

private:
    struct CChange
    {
        enum EKind : std::uint8_t { kPlay, kClear, kRemove, kChoke, kMasterLevel, kRewind, kVoiceLimit };
        EKind kind = kClear;
        int mode = 0;
        double level = 0.0;
        std::int32_t limit = 0;
        CVoiceRequest request; // kPlay, with its sound; kRemove and kChoke use its name
    };

    struct CChangeChunk
    {
        std::array<CChange, kChangeChunkSize> changes;
        // Linked as soon as this chunk's last place is taken, so the reader
        // never waits for it.
        CChangeChunk* next = nullptr;
    };

    // Applies one change, on whichever thread holds the voices.
    void ApplyChange(const CModifiedMutexLocker& locker, CChange& change);
    // Applies the changes handed over so far, in order.
    void ApplyChanges(const CModifiedMutexLocker& locker);
    // On the thread making a block: what the block hook left for it, then
    // what was handed over; every voice stops when the hook lost changes.
    void ApplyWaitingChanges(const CModifiedMutexLocker& locker);
    // Under the hand-over lock: the next place to record a change in.
    CChange& RecordChange();
    // Under the hand-over lock: lets go of the sounds of the changes applied
    // since, and keeps the chunks the reader has left for reuse.
    void ReclaimChanges();
    // Makes the changes recorded so far visible to the audio thread.
    void PublishChanges();
    // The name itself when no voice has it, else the first free "name.000",
    // "name.001", ...; an invalid name when that does not fit.
    CName MakeUniqueVoiceName(std::string_view name) const;
    std::int32_t CountSoundingVoices() const;
    void CutFirstSoundingVoice();
    CVoice* CreateVoice(const CVoiceRequest& request);
    void RemoveEntryAt(std::int32_t index);
    void MixVoice(CVoiceEntry& entry, double* block, std::int32_t frames, std::int32_t channels, bool first);
    // The same for a voice that reads in runs, on one or two channels;
    // `steady`: the block's master levels are all the same.
    template <bool kWide>
    void MixVoiceRuns(CVoiceEntry& entry, double* block, std::int32_t frames, std::int32_t channels, bool first,
                      bool steady);
    // Mixes every voice into the block and updates its state: in the build's
    // vector width and with AVX2, each copy with a voice's whole block inline.
    template <bool kWide>
    void MixVoices(double* block, std::int32_t frames, std::int32_t channels);
    void MixVoicesNarrow(double* block, std::int32_t frames, std::int32_t channels);
    void MixVoicesWide(double* block, std::int32_t frames, std::int32_t channels);
    void UpdateState(CVoiceEntry& entry);
    // Adds one voice's values, mixed alone, to the block and to its group's share.
    void AddToGroupOutput(std::int32_t group, double* block, const double* voice, std::size_t at, std::int32_t count,
                          bool first);
    // Whether voices that allow it are read in runs on this output.
    bool OutputTakesRuns(std::int32_t channels) const;

    CBufferedWaveSamples& m_cache;
    std::unique_ptr<GT::CMutex> m_voiceMutex;
    std::vector<std::unique_ptr<CVoice>> m_pool;
    std::array<CVoice*, kVoicePoolSize> m_free{};
    std::int32_t m_freeCount = 0;
    mutable std::array<CVoiceEntry, kVoicePoolSize> m_entries{};
    std::int32_t m_entryCount = 0;
    // The master level of each frame of the block being mixed.
    std::vector<double> m_masterLevels;
    // A voice's values and release fades for one chunk of the block.
    std::vector<double> m_voiceValues;
    std::vector<double> m_fades;
    // The group outputs: their blocks one after the other, and one voice's
    // values for a block.
    std::vector<std::int32_t> m_outputOfGroup;
    std::vector<double> m_groupBlocks;
    std::vector<double> m_groupVoice;
    std::int32_t m_groupOutputs = 0;
    double m_masterLevel = 1.0;
    double m_masterTarget = 1.0;
    std::int32_t m_voiceLimit = 2147483647;
    bool m_readInRuns = true;
    bool m_wide = false;
    std::atomic<std::int64_t> m_deferredBlocks{0};
    std::atomic<std::int64_t> m_deferredScopes{0};

    // Changes handed over: scopes on other threads record them under the
    // hand-over lock, in a list of chunks that grows on their thread as
    // needed, and publish them when the outermost scope closes; whoever holds
    // the voice lock applies what was published. The counters run freely.
    // A change keeps its sound until a later scope lets go of it on its own
    // thread: the audio thread only takes another hold on it.
    std::mutex m_handOverMutex;
    std::vector<std::unique_ptr<CChangeChunk>> m_chunks; // owns them all
    CChangeChunk* m_recordChunk = nullptr;              // under the hand-over lock
    std::uint32_t m_recordIndex = 0;                     // under the hand-over lock
    std::uint32_t m_changesRecorded = 0;                 // under the hand-over lock
    CChangeChunk* m_reclaimChunk = nullptr;             // under the hand-over lock
    std::uint32_t m_reclaimIndex = 0;                    // under the hand-over lock
    std::uint32_t m_changesReclaimed = 0;                // under the hand-over lock
    CChangeChunk* m_spareChunks = nullptr;              // under the hand-over lock
    CChangeChunk* m_applyChunk = nullptr;               // under the voice lock
    std::uint32_t m_applyIndex = 0;                      // under the voice lock
    std::atomic<std::uint32_t> m_changesPublished{0};
    std::atomic<std::uint32_t> m_changesApplied{0};
    // What the block hook leaves for the next block; its thread's alone.
    std::unique_ptr<CChange[]> m_deferred;
    std::uint32_t m_deferredCount = 0;
    bool m_deferredLost = false;
    std::atomic<std::int64_t> m_droppedChanges{0};
    // Stream iterators over the generator.
    std::atomic<std::int32_t> m_streams{0};
};
