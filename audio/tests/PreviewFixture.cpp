/*
 * Drives a preview without a sound device. The harness installs a note routine and a fake output,
 * feeds the preview blocks of 16 frames and logs the voices it starts, while the makers build
 * kits, patterns and arrangements as snapshots. The routine is a static function without a context
 * argument, so it finds its harness through one shared pointer, which allows one harness at a
 * time.
 */
#include "audio/tests/PreviewFixture.h"

#include <stdexcept>

namespace PreviewTest {

CPullHarness* CPullHarness::s_current = nullptr;

CPullHarness::CPullHarness(CPreview& preview, CFakeOutput& output) : m_preview(preview), m_output(output)
{
    // Tested before anything is installed: a constructor that throws gets no destructor call, so
    // the harness already in place keeps its routine and pointer.
    if (s_current)
        throw std::logic_error("one pull harness at a time");
    s_current = this;
    CPreview::SetNoteRoutine(&CPullHarness::Record);
    m_preview.SetOutput(&m_output);
}

CPullHarness::~CPullHarness()
{
    CPreview::SetNoteRoutine(nullptr);
    m_preview.SetOutput(nullptr);
    s_current = nullptr;
}

bool CPullHarness::Record(CSynthesizeGenerator*, const IPreviewKitNote& note, double gain, int mode)
{
    if (mode != 1)
        throw std::logic_error("the preview starts voices in replace mode");
    CPullHarness& self = *s_current;
    const CFakeKitNote& record = KitNote(note);
    // This runs inside OnBlock, before Pull moves `frame` on, so the note is logged with the first
    // frame of its block.
    self.started.push_back({self.frame, self.keepNames ? record.name : std::string(), record.level * gain});
    return true;
}

void CPullHarness::Pull(std::int64_t blocks)
{
    for (std::int64_t i = 0; i < blocks; ++i) {
        m_preview.OnBlock(static_cast<std::int32_t>(m_output.values / 2), 16);
        // If the block reset the position, it counts as the first of the new round and the next
        // one starts at 16; `frame` runs on across resets.
        m_output.values += 32;
        frame += 16;
    }
}

namespace {

class CFakeArrange final : public IPreviewArrange {
public:
    std::size_t GetStepCount() const override { return steps.size(); }
    CPreviewStep GetStep(std::size_t index) const override { return steps.at(index); }
    const IPreviewPattern* GetStepPattern(std::size_t index) const override
    {
        return index < patterns.size() ? patterns[index].get() : nullptr;
    }

    std::vector<CPreviewStep> steps;
    std::vector<std::shared_ptr<const CFakePattern>> patterns;
};

}  // namespace

const IPreviewKitNote* CFakeKit::FindNote(int note) const
{
    // The first match wins. The pointer leads into the vector, so it holds only while the kit
    // lives and `notes` stays unchanged.
    for (const auto& [number, record] : notes)
        if (number == note)
            return &record;
    return nullptr;
}

const CFakeKitNote& KitNote(const IPreviewKitNote& note)
{
    return static_cast<const CFakeKitNote&>(note);
}

std::shared_ptr<const CFakeKit> MakeKit()
{
    auto kit = std::make_shared<CFakeKit>();
    for (auto [number, name] : {std::pair{36, "kick"}, std::pair{38, "snare"}}) {
        CFakeKitNote note;
        note.name = name;
        note.wave = CBufferedWaveSamples::GetInstance().Find("preview-click");
        kit->notes.emplace_back(number, note);
    }
    return kit;
}

CFakePattern MakePattern(int measures, const std::vector<std::uint32_t>& ticks, std::uint8_t note)
{
    CFakePattern pattern;
    pattern.measures = measures;
    for (std::uint32_t tick : ticks)
        pattern.notes.push_back({tick, 24, note, 127});
    return pattern;
}

std::shared_ptr<const IPreviewPattern> MakePatternSnapshot(const CFakePattern& pattern)
{
    return std::make_shared<const CFakePattern>(pattern);
}

std::shared_ptr<const IPreviewArrange> MakeArrangeSnapshot(const CArrange& arrange, const CPatterns* presets,
                                                           const CPatterns* song)
{
    auto result = std::make_shared<CFakeArrange>();
    for (const CArrange::CMap& step : arrange.steps) {
        result->steps.push_back({step.tempo, step.measureCount});
        const CPatterns* bank = step.bank == 1 ? song : presets;
        // A missing bank or a pattern number past its end still adds a null entry, so that steps
        // and patterns share one index.
        result->patterns.push_back(bank && step.pattern < bank->size()
                                       ? std::make_shared<const CFakePattern>((*bank)[step.pattern])
                                       : nullptr);
    }
    return result;
}

}  // namespace PreviewTest
