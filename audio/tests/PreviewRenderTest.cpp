// A pattern or an arrangement rendered once as the previews play it: the
// item's length, the tail after it, and the frames handed out however the
// caller takes them.

#include "audio/PreviewRender.h"
#include "audio/tests/PlayerFixture.h"
#include "audio/tests/PreviewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace PreviewTest;

// How far after its tick a sound may start: within the generator's block.
constexpr std::int64_t kSlack = 1024;
// The click every note plays: long enough that a tail spans several blocks.
constexpr int kClick = 20000;

class PreviewRender : public ::testing::Test {
protected:
    void SetUp() override { CPreview::SetNoteRoutine(&PlayerTest::PlayClick); }
    void TearDown() override { CPreview::SetNoteRoutine(nullptr); }

    // Every frame of the render, taken `chunk` frames at a time.
    static std::vector<std::int16_t> RenderAll(CPreviewRender& render, std::size_t chunk)
    {
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> buffer(chunk * CPreviewRender::kChannels);
        while (const std::size_t got = render.Render(buffer.data(), chunk))
            all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * CPreviewRender::kChannels));
        EXPECT_EQ(render.Render(buffer.data(), chunk), 0u) << "nothing after the end";
        return all;
    }

    static std::int64_t Frames(std::int64_t ticks, int tempo)
    {
        return static_cast<std::int64_t>(TicksToFrames(static_cast<double>(ticks), 96, static_cast<std::uint32_t>(tempo),
                                                       CPreviewRender::kSampleRate));
    }

    // The first frame that sounds from `from` on; -1 for none.
    static std::int64_t FirstSound(const std::vector<std::int16_t>& samples, std::int64_t from)
    {
        for (auto i = static_cast<std::size_t>(from * 2); i < samples.size(); ++i)
            if (samples[i] != 0)
                return static_cast<std::int64_t>(i / 2);
        return -1;
    }

    PlayerTest::CCachedSound m_click{"preview-click", kClick};
};

// A pattern's render lasts its measures at its tempo, its notes where their
// ticks fall; a sound still going at the end goes on after it and the
// frames end with it. Taken in any chunks, the frames are the same.
TEST_F(PreviewRender, APatternLastsItsMeasuresAndItsLastSound)
{
    const struct {
        std::vector<std::uint32_t> ticks;
        int tempo;
        std::int64_t frames; // -1: the item's own, else past it
    } cases[] = {{{0, 192}, 1200, -1}, {{96, 380}, 1200, Frames(380, 1200) + kClick}, {{0}, 965, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        const auto pattern = MakePatternSnapshot(MakePattern(1, c.ticks));
        std::vector<std::vector<std::int16_t>> takes;
        for (const std::size_t chunk : {std::size_t{7}, std::size_t{4410}, std::size_t{100000}}) {
            CPreviewRender render(MakeKit(), 1.0);
            render.StartPattern(pattern, c.tempo);
            const std::int64_t item = Frames(384, c.tempo);
            EXPECT_EQ(render.GetItemFrames(), item);
            takes.push_back(RenderAll(render, chunk));
            const auto frames = static_cast<std::int64_t>(takes.back().size() / 2);
            EXPECT_GE(render.GetFramesMade(), frames);
            if (c.frames < 0) {
                EXPECT_EQ(frames, item);
            } else {
                EXPECT_GT(frames, item);
                EXPECT_GE(frames, c.frames - kSlack) << "the tail holds the last sound whole";
                EXPECT_LE(frames, c.frames + kSlack) << "the tail ends with the last sound";
                EXPECT_TRUE(takes.back()[takes.back().size() - 1] != 0 || takes.back()[takes.back().size() - 2] != 0);
            }
            std::int64_t at = 0;
            for (const std::uint32_t tick : c.ticks) {
                const std::int64_t sound = FirstSound(takes.back(), at);
                EXPECT_GE(sound, Frames(tick, c.tempo) / 16 * 16) << "from the block holding its frame";
                EXPECT_LT(sound, Frames(tick, c.tempo) + kSlack) << "tick " << tick;
                at = Frames(tick, c.tempo) + kClick + kSlack;
            }
        }
        EXPECT_TRUE(takes[0] == takes[1] && takes[1] == takes[2]);
    }
}

// An arrangement's render lasts its steps at their tempos; a step without
// pattern or of no measure takes no time; the master level scales the sound.
TEST_F(PreviewRender, AnArrangementLastsItsPlayedStepsAtTheirTempos)
{
    CPatterns presets{MakePattern(2, {0}), MakePattern(1, {0})};
    CArrange arrange;
    arrange.steps = {{0, 600, 0, 0, 3}, {3, 1200, 0, 7, 2}, {3, 1200, 0, 1, 0}, {3, 2400, 0, 1, 2}};
    const auto snapshot = MakeArrangeSnapshot(arrange, &presets, nullptr);
    const std::int64_t item = Frames(3 * 384, 600) + Frames(2 * 384, 2400);
    EXPECT_EQ(CPreviewRender::ArrangeFrames(*snapshot), item);
    CPreviewRender full(MakeKit(), 1.0);
    full.StartArrange(snapshot);
    EXPECT_EQ(full.GetItemFrames(), item);
    const std::vector<std::int16_t> loud = RenderAll(full, 4410);
    ASSERT_EQ(static_cast<std::int64_t>(loud.size() / 2), item);
    // The passes of the first step at 0 and 2 measures, then the last step's two.
    std::int64_t at = 0;
    for (const std::int64_t start : {std::int64_t{0}, Frames(768, 600), Frames(1152, 600),
                                     Frames(1152, 600) + Frames(384, 2400)}) {
        const std::int64_t sound = FirstSound(loud, at);
        EXPECT_GE(sound, start / 16 * 16);
        EXPECT_LT(sound, start + kSlack);
        at = start + kClick + kSlack;
    }
    CPreviewRender half(MakeKit(), 0.5);
    half.StartArrange(snapshot);
    const std::vector<std::int16_t> quiet = RenderAll(half, 4410);
    ASSERT_EQ(quiet.size(), loud.size());
    const auto peak = [](const std::vector<std::int16_t>& s) {
        return std::abs(static_cast<int>(*std::max_element(s.begin(), s.end(), [](std::int16_t a, std::int16_t b) {
            return std::abs(static_cast<int>(a)) < std::abs(static_cast<int>(b));
        })));
    };
    EXPECT_NEAR(peak(quiet), peak(loud) / 2, 2);
}

}  // namespace
