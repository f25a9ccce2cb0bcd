/*
 * Freezes kits, patterns and arrangements into copies for the previews, and turns a kit note into
 * a synthesizer voice. The kit copy loads its notes' waves while it is built, so playing them
 * later needs no file. A record found by FindNote comes back through PlayPreviewNote with its
 * wave, while LoadKitNoteVoice passes a bare note; both end in StartKitNoteVoice. An arrangement
 * copy holds pattern copies, shared between the steps that repeat them.
 */
#include "Editor/domain/transfer/PreviewSnapshots.h"

#include "audio/AudioThread.h"
#include "audio/SynthesizeGenerator.h"

#include <map>
#include <utility>

CDrumKitSnapshot::CDrumKitSnapshot(const CDrumKit& kit)
    : m_presetTones(kit.presetTones ? *kit.presetTones : CTones())
    , m_songTones(kit.songTones ? *kit.songTones : CTones())
    , m_kit(kit)
{
    // Aimed at this object's own copies before the loop, since GetTone looks the tones up through
    // these pointers. A list the source lacks stays null rather than becoming an empty one.
    m_kit.presetTones = kit.presetTones ? &m_presetTones : nullptr;
    m_kit.songTones = kit.songTones ? &m_songTones : nullptr;
    m_records.reserve(m_kit.notes.size());
    for (const CDrumKit::CNote& note : m_kit.notes) {
        // The previews start their voices on the audio thread, which reads no
        // file: a wave the cache lacks is read now, and the note keeps it.
        const CTone* tone = m_kit.GetTone(note);
        // A note without a tone still gets a record, with a null wave: skipping it would shift the
        // later records away from the positions FindNote computes.
        m_records.emplace_back(note, tone ? tone->LoadWave() : nullptr);
    }
}

const IPreviewKitNote* CDrumKitSnapshot::FindNote(int note) const
{
    const CDrumKit::CNote* found = m_kit.FindNote(note);
    if (!found)
        return nullptr;
    // The found note's offset in m_kit.notes is its index here: the sixth note gives 5 and so
    // m_records[5]. This holds while neither list changes after construction.
    return &m_records[static_cast<std::size_t>(found - m_kit.notes.data())];
}

CPatternSnapshot::CPatternSnapshot(const CPattern& pattern, const CListening* listening)
    : m_measureTicks(pattern.GetMeasureTicks())
    , m_measures(pattern.length)
    , m_name(pattern.name)
    , m_timeSignature(pattern.timeSignature)
{
    // Zero matches none of the denominators accepted below, so it can never become a divisor.
    int numerator = 0;
    int denominator = 0;
    pattern.GetTimeSignature(&numerator, &denominator);
    // A code outside the device's signatures keeps the quarter-note beat.
    if (denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8)
        m_beatTicks = CPattern::TicksPerWhole / denominator;
    m_notes.reserve(pattern.notes.size());
    // The filter is asked once, at copying; a later change to what is listened to needs a new
    // snapshot.
    for (const CPattern::CNote& note : pattern.notes)
        if (!listening || listening->Sounds(note.note))
            m_notes.push_back({note.tick, note.length, note.note, note.velocity});
}

CArrangeSnapshot::CArrangeSnapshot(const CArrange& arrange, const CPatterns* presets, const CPatterns* song,
                                   const CListening* listening)
{
    // Steps often repeat a pattern: each distinct one is copied once.
    std::map<std::pair<int, int>, std::shared_ptr<const CPatternSnapshot>> copies;
    m_steps.reserve(arrange.steps.size());
    m_stepPatterns.reserve(arrange.steps.size());
    for (const CArrange::CMap& step : arrange.steps) {
        m_steps.push_back({step.tempo, step.measureCount});
        const CPatterns* bank = step.bank == 1 ? song : presets;
        std::shared_ptr<const CPatternSnapshot> pattern;
        if (bank && step.pattern < bank->size()) {
            // Any bank but 1 counts as the presets, in the key as in the choice of list. Steps
            // naming preset 3, song 3 and preset 3 again make two copies, the first and last step
            // sharing one. A new key starts as a null pointer, which is what asks for the copy.
            auto& copy = copies[{step.bank == 1 ? 1 : 0, step.pattern}];
            if (!copy)
                copy = std::make_shared<const CPatternSnapshot>((*bank)[step.pattern], listening);
            pattern = copy;
        }
        // Pushed even when null, so that one index fits both m_steps and m_stepPatterns.
        m_stepPatterns.push_back(std::move(pattern));
    }
}

CPreviewStep CArrangeSnapshot::GetStep(std::size_t index) const
{
    return index < m_steps.size() ? m_steps[index] : CPreviewStep{};
}

const IPreviewPattern* CArrangeSnapshot::GetStepPattern(std::size_t index) const
{
    return GetStepSnapshot(index);
}

const CPatternSnapshot* CArrangeSnapshot::GetStepSnapshot(std::size_t index) const
{
    // The pointer is borrowed: it is good for as long as this snapshot lives.
    return index < m_stepPatterns.size() ? m_stepPatterns[index].get() : nullptr;
}

std::shared_ptr<const CDrumKitSnapshot> MakeDrumKitSnapshot(const CDrumKit& kit)
{
    // Built in place, as the snapshot cannot be copied: its kit points into the object itself.
    return std::make_shared<const CDrumKitSnapshot>(kit);
}

std::shared_ptr<const CPatternSnapshot> MakePatternSnapshot(const CPattern& pattern, const CListening* listening)
{
    return std::make_shared<const CPatternSnapshot>(pattern, listening);
}

std::shared_ptr<const CArrangeSnapshot> MakeArrangeSnapshot(const CArrange& arrange, const CPatterns* presets,
                                                            const CPatterns* song, const CListening* listening)
{
    return std::make_shared<const CArrangeSnapshot>(arrange, presets, song, listening);
}

namespace {

// The note's level is scaled by `levelScale`: the previews pass the velocity's gain,
// and the sound their kit copy holds.
bool StartKitNoteVoice(CSynthesizeGenerator* synthesizer, const CDrumKit::CNote& note, double levelScale, int mode,
                       CBufferedWaveSamples::SamplePtr wave = nullptr)
{
    if (!synthesizer || !note.kit)
        return false;
    const CTone* tone = note.kit->GetTone(note);
    if (!tone || tone->waveName.empty())
        return false;
    // A wave file is read before the voices are locked, never while, and the
    // voice carries the sound. The audio thread, whose previews loaded theirs
    // ahead, neither reads nor looks in the cache.
    if (!wave && !CAudioThread::IsCurrent())
        wave = tone->LoadWave();
    // Held to the end of the function, so the chokes and the new voice belong to one modification.
    // The returns above come before it and leave the voices untouched.
    CSynthesizeGenerator::CModifier scope(*synthesizer);
    // Done before PlayVoice, because the note's own name is normally among those choked and the
    // new voice would be faded too.
    if (note.choke) {
        // Faded out over a few milliseconds: a voice stopped mid-waveform clicks.
        for (const CDrumKit::CNote& record : note.kit->notes)
            if (record.choke)
                scope.ChokeVoice(record.name);
    }
    CSynthesizeGenerator::CVoiceRequest request;
    request.name = note.name;
    request.gain = note.level * levelScale;
    request.pan = note.pan;
    request.level = note.gain;
    request.waveName = tone->waveName;
    request.loopModeId = tone->loopMode;
    request.loopStart = tone->loopStart;
    request.start = tone->loopValue2;
    request.loopEnd = tone->loopValue3;
    request.attackTime = tone->envelope[0].frame;
    request.attackLevel = tone->envelope[0].level;
    request.decayTime = tone->envelope[1].frame;
    request.decayLevel = tone->envelope[1].level;
    request.secondDecayTime = tone->envelope[2].frame;
    request.sustainLevel = tone->envelope[2].level;
    request.releaseTime = tone->envelope[3].frame;
    request.releaseLevel = tone->envelope[3].level;
    request.group = note.note;
    // May still be null, after a failed load or on the audio thread; the request then goes out
    // with the wave's name alone.
    request.wave = std::move(wave);
    const int result = scope.PlayVoice(request, mode);
    return result == 1 || result == 2;
}

}  // namespace

bool PlayPreviewNote(CSynthesizeGenerator* synthesizer, const IPreviewKitNote& note, double gain, int mode)
{
    // The cast is unchecked: the note must be a CPreviewKitNote, as those from
    // CDrumKitSnapshot::FindNote are.
    const CPreviewKitNote& kitNote = static_cast<const CPreviewKitNote&>(note);
    return StartKitNoteVoice(synthesizer, kitNote.record, gain, mode, kitNote.wave);
}

bool LoadKitNoteVoice(CSynthesizeGenerator* synthesizer, const CDrumKit::CNote& note, int mode)
{
    return StartKitNoteVoice(synthesizer, note, 1.0, mode);
}
