#include "audio/tests/PreviewFixture.h"

#include <stdexcept>

namespace PreviewTest {

CPullHarness* CPullHarness::s_current = nullptr;

CPullHarness::CPullHarness(CPreview& preview, CFakeOutput& output) : m_preview(preview), m_output(output)
{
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

bool CPullHarness::Record(CSynthesizeGenerator*, const CDrumKit::CNote& note, int mode)
{
    if (mode != 1)
        throw std::logic_error("the preview starts voices in replace mode");
    CPullHarness& self = *s_current;
    self.started.push_back({self.frame, self.keepNames ? note.name : std::string(), note.level});
    return true;
}

void CPullHarness::Pull(std::int64_t blocks)
{
    for (std::int64_t i = 0; i < blocks; ++i) {
        m_preview.OnBlock(static_cast<std::int32_t>(m_output.values / 2), 16);
        m_output.values += 32;
        frame += 16;
    }
}

std::shared_ptr<const CDrumKitSnapshot> MakeKit()
{
    CDrumKit kit;
    for (auto [number, name] : {std::pair{36, "kick"}, std::pair{38, "snare"}}) {
        CDrumKit::CNote note;
        note.note = number;
        note.name = name;
        note.toneGroup = 0;
        note.tone = 0;
        kit.notes.push_back(note);
    }
    return MakeDrumKitSnapshot(kit);
}

CPattern MakePattern(int measures, const std::vector<std::uint32_t>& ticks, std::uint8_t note)
{
    CPattern pattern;
    pattern.length = measures;
    for (std::uint32_t tick : ticks)
        pattern.notes.push_back({tick, 24, note, 127});
    return pattern;
}

}  // namespace PreviewTest
