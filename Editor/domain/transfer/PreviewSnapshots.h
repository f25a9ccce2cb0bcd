#pragma once

#include "Editor/domain/transfer/Listening.h"

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/song/Pattern.h"
#include "Editor/domain/song/Tone.h"
#include "audio/PreviewSources.h"

#include <memory>
#include <string>
#include <vector>

// What the previews play are frozen copies of the model's entities, handed
// over whenever an edit ends. The audio thread only ever reads them, and only
// the user-interface thread frees them.

// A kit note as the previews carry it to the note routine, with the sound
// its tone plays: the audio thread neither reads a file nor looks in the cache.
class CPreviewKitNote final : public IPreviewKitNote {
public:
    CPreviewKitNote(const CDrumKit::CNote& record, std::shared_ptr<CBufferedWaveSample<double>> wave)
        : record(record), wave(std::move(wave))
    {
    }
    const CDrumKit::CNote record;
    // None when the tone names no sound, or a file that cannot be read.
    const std::shared_ptr<CBufferedWaveSample<double>> wave;
};

// A drum kit with copies of the tone lists its notes name; the kit's tone
// pointers and its notes' owner point into this object.
class CDrumKitSnapshot final : public IPreviewKit {
public:
    explicit CDrumKitSnapshot(const CDrumKit& kit);
    CDrumKitSnapshot(const CDrumKitSnapshot&) = delete;
    CDrumKitSnapshot& operator=(const CDrumKitSnapshot&) = delete;

    const CDrumKit& GetKit() const { return m_kit; }
    const IPreviewKitNote* FindNote(int note) const override;

private:
    CTones m_presetTones;
    CTones m_songTones;
    CDrumKit m_kit;
    // One per kit record, in the kit's order; each names m_kit as its owner.
    std::vector<CPreviewKitNote> m_records;
};

class CPatternSnapshot final : public IPreviewPattern {
public:
    // Without the notes `listening` keeps silent, when one is given.
    explicit CPatternSnapshot(const CPattern& pattern, const CListening* listening = nullptr);

    std::span<const CPreviewNote> GetNotes() const override { return m_notes; }
    std::int32_t GetMeasureTicks() const override { return m_measureTicks; }
    std::int32_t GetMeasureCount() const override { return m_measures; }
    std::int32_t GetBeatTicks() const override { return m_beatTicks; }
    // What a file of the pattern names besides its notes.
    const std::string& GetName() const { return m_name; }
    int GetTimeSignature() const { return m_timeSignature; }

private:
    std::vector<CPreviewNote> m_notes;
    std::int32_t m_measureTicks;
    std::int32_t m_measures;
    std::int32_t m_beatTicks = 96;
    std::string m_name;
    int m_timeSignature;
};

// An arrangement with the pattern each of its steps plays (none where the
// step names a pattern that does not exist).
class CArrangeSnapshot final : public IPreviewArrange {
public:
    // `presets` and `song` are the lists banks 0 and 1 refer to; either may be null.
    CArrangeSnapshot(const CArrange& arrange, const CPatterns* presets, const CPatterns* song,
                     const CListening* listening = nullptr);
    CArrangeSnapshot(const CArrangeSnapshot&) = delete;
    CArrangeSnapshot& operator=(const CArrangeSnapshot&) = delete;

    std::size_t GetStepCount() const override { return m_steps.size(); }
    CPreviewStep GetStep(std::size_t index) const override;
    const IPreviewPattern* GetStepPattern(std::size_t index) const override;
    const CPatternSnapshot* GetStepSnapshot(std::size_t index) const;

private:
    std::vector<CPreviewStep> m_steps;
    std::vector<std::shared_ptr<const CPatternSnapshot>> m_stepPatterns;
};

std::shared_ptr<const CDrumKitSnapshot> MakeDrumKitSnapshot(const CDrumKit& kit);
std::shared_ptr<const CPatternSnapshot> MakePatternSnapshot(const CPattern& pattern,
                                                            const CListening* listening = nullptr);
std::shared_ptr<const CArrangeSnapshot> MakeArrangeSnapshot(const CArrange& arrange, const CPatterns* presets,
                                                            const CPatterns* song,
                                                            const CListening* listening = nullptr);

class CSynthesizeGenerator;

// Starts the synthesizer voice of a kit note: with the note's tone, its level
// as the voice's gain and its gain as the voice's level; a choke note first
// fades the kit's choke notes out (CSynthesizeGenerator::ChokeVoice). `mode` is PlayVoice's. False when the note
// has no tone with a wave, and then the synthesizer is left alone. Runs on the
// audio thread for the previews too, so it allocates nothing.
bool LoadKitNoteVoice(CSynthesizeGenerator* synthesizer, const CDrumKit::CNote& note, int mode);
// The note routine of the previews and the bounces (CPreview::SetNoteRoutine),
// whose kit records are the snapshots' (CPreviewKitNote): the model installs
// it, and so does a program that bounces without one.
bool PlayPreviewNote(CSynthesizeGenerator* synthesizer, const IPreviewKitNote& note, double gain, int mode);
