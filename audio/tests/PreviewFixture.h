#pragma once

#include "audio/BufferedWaveSamples.h"
#include "audio/Preview.h"
#include "audio/PreviewSources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PreviewTest {

// Stands in for the player: counts the values its stream hands out, two per
// frame, from the last position reset, the way the generator reports the
// start frame of each block.
class CFakeOutput : public CPreview::IOutput {
public:
    CSynthesizeGenerator* GetPreviewGenerator() override { return nullptr; }
    void ResetPosition() override
    {
        values = 0;
        ++resets;
    }
    int GetPosition() override { return static_cast<int>(values / 2); }
    void StopOutput() override { ++stops; }

    std::int64_t values = 0;
    int resets = 0;
    int stops = 0;
};

// A note started by the dispatch, with the absolute frame of its block.
struct CStartedNote {
    std::int64_t frame;
    std::string name;
    double level;
};

// Installs a note routine that records what it is asked to start, and pulls
// blocks of 16 frames through a scheduler like the player's generator.
class CPullHarness {
public:
    CPullHarness(CPreview& preview, CFakeOutput& output);
    ~CPullHarness();

    // Runs `blocks` blocks.
    void Pull(std::int64_t blocks);
    void PullFrames(std::int64_t frames) { Pull((frames + 15) / 16); }

    std::int64_t frame = 0; // absolute frame of the next block
    std::vector<CStartedNote> started;
    bool keepNames = true;

private:
    static bool Record(CSynthesizeGenerator*, const IPreviewKitNote& note, double gain, int mode);
    static CPullHarness* s_current;

    CPreview& m_preview;
    CFakeOutput& m_output;
};

// Stand-ins for what the editor hands the previews.
struct CFakeKitNote final : IPreviewKitNote {
    std::string name;
    double level = 1.0;
    std::uint8_t pan = 64;
    double gain = 32767.0;
    // The cached "preview-click" when the kit was made, as the domain's kit
    // copies carry their sounds to the audio thread.
    CBufferedWaveSamples::SamplePtr wave;
};

class CFakeKit final : public IPreviewKit {
public:
    const IPreviewKitNote* FindNote(int note) const override;
    std::vector<std::pair<int, CFakeKitNote>> notes;
};

// The record a note event carries, as the fixture's kits make them.
const CFakeKitNote& KitNote(const IPreviewKitNote& note);

class CFakePattern final : public IPreviewPattern {
public:
    std::span<const CPreviewNote> GetNotes() const override { return notes; }
    std::int32_t GetMeasureTicks() const override { return measureTicks; }
    std::int32_t GetMeasureCount() const override { return measures; }
    std::int32_t GetBeatTicks() const override { return beatTicks; }

    std::vector<CPreviewNote> notes;
    std::int32_t measureTicks = 384;
    std::int32_t measures = 1;
    std::int32_t beatTicks = 96;
};
using CPatterns = std::vector<CFakePattern>;

// Steps as the editor's arrangements hold them: bank 0 or 1, pattern number.
struct CArrange {
    struct CMap {
        std::uint16_t start;
        std::uint16_t tempo;
        std::uint8_t bank;
        std::uint16_t pattern;
        int measureCount;
    };
    std::vector<CMap> steps;
};

// A kit of two notes: 36 "kick" and 38 "snare", level 1.0.
std::shared_ptr<const CFakeKit> MakeKit();

// A 4/4 pattern of `measures` measures with notes of velocity 127 at the ticks given.
CFakePattern MakePattern(int measures, const std::vector<std::uint32_t>& ticks, std::uint8_t note = 36);
std::shared_ptr<const IPreviewPattern> MakePatternSnapshot(const CFakePattern& pattern);
std::shared_ptr<const IPreviewArrange> MakeArrangeSnapshot(const CArrange& arrange, const CPatterns* presets,
                                                           const CPatterns* song);

}  // namespace PreviewTest
