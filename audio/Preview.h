#pragma once

#include "audio/Metronome.h"
#include "audio/PreviewSources.h"
#include "foundation/gt/Mutex.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class APreviewer;
class CSynthesizeGenerator;

// Conversions between ticks and frames; tempo in tenths of a beat per minute.
double TicksToFrames(double ticks, std::int32_t ticksPerQuarter, std::uint32_t tempo, std::int32_t rate);
double FramesToTicks(std::int64_t frames, std::int32_t ticksPerQuarter, std::uint32_t tempo, std::int32_t rate);

// The preview scheduler. A previewer writes a round of events, timed in ticks,
// into the build list; the audio thread plays the other list, starting the
// voices of the notes that fall into each synthesizer block, and at the end of
// a round has the previewer write the next one and swaps the lists.
//
// Both lists are allocated once: a round assigns into events that exist, so
// nothing on the audio thread allocates. The mutex guards the list pointers,
// the play state and the current previewer; a round written at a round's end
// is written under it too, so Start and Stop never meet it half done.
class CPreview {
public:
    static constexpr std::int32_t kSampleRate = 44100;
    static constexpr std::int32_t kTicksPerQuarter = 96;
    static constexpr std::size_t kListCapacity = 8192;

    enum EventType : std::int32_t { kNoEvent = 0, kTempoEvent = 1, kNoteEvent = 2, kTimeEvent = 3, kClickEvent = 4 };
    // What a click event sounds: a beat, the first beat of a measure, and
    // whether it counts in (it sounds whether the metronome is on or not).
    enum ClickKind : std::int32_t { kBeatClick = 1, kAccentClick = 2, kCountInClick = 4 };

    struct CEvent {
        std::int32_t type = kNoEvent;
        std::array<std::int32_t, 3> values{}; // what the play cursor reports
        std::int32_t frame = 0;               // from the round's start, before speed scaling
        const IPreviewKitNote* note = nullptr; // for notes: the kit's record
        double gain = 0.0;                    // for notes: the velocity's gain
        std::int32_t click = 0;               // for clicks: ClickKind flags
    };

    // Told when a preview starts (0) or the previews stop (1), on the thread
    // that starts or stops. Listeners register themselves while they live.
    class IListener {
    public:
        IListener();
        IListener(const IListener&) = delete;
        IListener& operator=(const IListener&) = delete;
        virtual ~IListener();
        virtual void OnPreviewState(int state);
    };

    // What the previews play through: the player's generator and position.
    class IOutput {
    public:
        virtual ~IOutput() = default;
        virtual CSynthesizeGenerator* GetPreviewGenerator() = 0;
        // Called on the audio thread at the end of every round.
        virtual void ResetPosition() = 0;
        virtual int GetPosition() = 0;
        virtual void StopOutput() = 0;
        // The scheduler the output's block hook drives; null detaches it.
        virtual void AttachPreview(CPreview*) {}
    };

    // Starts the voice of a kit note at its level times `gain`; installed by
    // the domain at start-up. Runs on the audio thread.
    using NoteRoutine = bool (*)(CSynthesizeGenerator* generator, const IPreviewKitNote& note, double gain,
                                 int mode);
    static void SetNoteRoutine(NoteRoutine routine);
    static NoteRoutine GetNoteRoutine();

    static CPreview& GetInstance();

    explicit CPreview(IOutput* output = nullptr);
    CPreview(const CPreview&) = delete;
    CPreview& operator=(const CPreview&) = delete;
    virtual ~CPreview();

    // Only while nothing plays.
    void SetOutput(IOutput* output);
    IOutput* GetOutput() const { return m_output; }

    // The kit whose note records later note events copy.
    void SetDrumKit(std::shared_ptr<const IPreviewKit> kit);
    // The kit set last, shared: a holder keeps it alive after it is replaced.
    std::shared_ptr<const IPreviewKit> GetDrumKit() const;

    static double VelocityToGain(int velocity, bool linear);
    // Ticks of a play position at the play tempo and speed, for the play cursor.
    std::int32_t FramesToTicks(std::int32_t frames) const;
    // Ticks from the true start of the round playing to a play position, at
    // the play tempo and speed: a round that follows another within a block
    // begins inside the block the position was reset at, so a position before
    // that start (negative ticks) lies in the round before. Not a number while
    // nothing plays.
    double TicksIntoRound(std::int32_t position) const;

    // Writing a round. Every writer refuses (false) without a build list or
    // when the list is full; the note writer also without a drum kit.
    bool ClearBuild();
    bool AddEvent(std::int32_t type, std::int32_t delta, std::int32_t value1, std::int32_t value2,
                  std::int32_t value3);
    bool AddTempoEvent(std::int32_t tempo, std::int32_t delta, std::int32_t value1, std::int32_t value2,
                       std::int32_t value3);
    bool AddNoteEvent(const CPreviewNote& note, std::int32_t delta, std::int32_t value1, std::int32_t value2,
                      std::int32_t value3);
    // A metronome click (ClickKind flags) `delta` ticks after the event before.
    bool AddClickEvent(std::int32_t click, std::int32_t delta, std::int32_t value1, std::int32_t value2,
                       std::int32_t value3);
    // Events the build list can still take.
    std::size_t GetBuildRoom() const;
    // The round written so far; on the thread that writes it.
    std::span<const CEvent> GetBuildList() const;

    // Plays the build list (swap) or again the round played last.
    void Start(bool swap);
    // Ends playing and empties both lists.
    void Stop();
    void SetPlayTempo(std::int32_t tempo);
    // On the audio thread before each synthesizer block.
    virtual void OnBlock(std::int32_t startFrame, std::int32_t frames);
    // The event at a play position: its type, values and frame.
    std::int32_t Locate(std::int32_t position, std::int32_t* hint, std::int32_t* count,
                        std::array<std::int32_t, 3>* values, std::int32_t* frame);
    void NotifyListeners(int state);
    // A scheduler that renders for a file rather than for the player tells
    // the listeners nothing: the editor's play buttons and cursors follow the
    // player's previews only.
    void SetTellsListeners(bool tells) { m_tellsListeners = tells; }

    // The metronome. While it is on, the previewers write a click on every
    // beat into the rounds they write from then on, and every click written
    // sounds; switched off, no click but the count-in's sounds from the next
    // block on. `level` scales the clicks (1: their full level) as the
    // synthesizer's master level scales the notes. Count-in: the measures of
    // clicks (0, 1 or 2) a preview plays before the item when it starts.
    void SetMetronome(bool on) { m_metronome.store(on, std::memory_order_relaxed); }
    bool IsMetronomeOn() const { return m_metronome.load(std::memory_order_relaxed); }
    void SetClickLevel(double level) { m_clickLevel.store(level, std::memory_order_relaxed); }
    double GetClickLevel() const { return m_clickLevel.load(std::memory_order_relaxed); }
    void SetCountInMeasures(std::int32_t measures) { m_countIn.store(measures, std::memory_order_relaxed); }
    std::int32_t GetCountInMeasures() const { return m_countIn.load(std::memory_order_relaxed); }
    // Adds the clicks of the block just made (the block hook found them) at
    // the click level times `masterLevel`; on the thread that makes blocks.
    void MixClicks(double* block, std::int32_t frames, std::int32_t channels, double masterLevel);

    // Frees the snapshots that nothing plays any more; on the user-interface thread.
    void ReleaseRetired();
    // Keeps a snapshot that has been replaced until the audio thread is done with it.
    void Retire(std::shared_ptr<const void> snapshot);

    GT::IMutex& GetMutex() const { return *m_mutex; }
    APreviewer* GetCurrentPreviewer() const { return m_current; }

private:
    friend class APreviewer;

    struct CList {
        std::vector<CEvent> events;
        std::size_t count = 0;
        // The kit the notes' records point into.
        std::shared_ptr<const IPreviewKit> kit;
        // Exact frame time of the round's end, before speed scaling.
        double end = 0.0;
        // Where the round's time starts on the output's position.
        double start = 0.0;
    };

    CEvent* AppendEvent(std::int32_t type, std::int32_t value1, std::int32_t value2, std::int32_t value3);
    void AdvanceSamples(CEvent& event, std::int32_t delta);
    std::int64_t ScaleToSpeed(std::int64_t frame) const;
    // True when this dispatch passed the round's last event.
    bool Dispatch(std::int32_t startFrame, std::int32_t frames);
    // At most this many rounds end within one block: empty rounds end at once.
    static constexpr int kRoundsPerBlock = 4;
    void Swap();
    void ResetOutputPosition();
    CList* OtherList(CList* list) { return list == &m_listA ? &m_listB : &m_listA; }

    std::unique_ptr<GT::CMutex> m_mutex;
    IOutput* m_output = nullptr;
    CList m_listA;
    CList m_listB;
    CList* m_build = nullptr;
    CList* m_play = nullptr;
    std::shared_ptr<const IPreviewKit> m_kit;
    std::int32_t m_tempo = 1200;
    double m_accumulator = 0.0;
    // Where the next round's time starts, in frames after the start of the
    // block its predecessor ended in: rounds then follow each other exactly,
    // however the blocks fall.
    double m_roundOffset = 0.0;
    std::size_t m_playIndex = 0;
    std::int32_t m_playTempo = 0;
    std::int32_t m_speed = 1000;
    APreviewer* m_current = nullptr;
    bool m_tellsListeners = true;
    std::vector<std::shared_ptr<const void>> m_retired;
    std::atomic<bool> m_metronome{false};
    std::atomic<double> m_clickLevel{0.8};
    std::atomic<std::int32_t> m_countIn{0};
    // The clicks of the block being made; the audio thread's own.
    CMetronome m_clicks;
};
