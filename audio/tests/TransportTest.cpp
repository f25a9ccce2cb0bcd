// The transport through the render path the WAV export takes: loop ranges,
// the metronome's clicks and the count-in, each compared with the frames its
// ticks give. The notes start no voice here, so the sound holds the clicks
// alone: each click's onset is found in it, to the frame.

#include "audio/Metronome.h"
#include "audio/PreviewRender.h"
#include "audio/tests/PreviewFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace PreviewTest;

// A stretch of play: ticks `from` .. `to` of a pattern repeated end to end,
// at a tempo; a count-in's stretch has clicks and no notes.
struct CStretch {
    // Borrowed, not owned: the pattern must outlive the call to Expect.
    const CFakePattern* pattern;
    // In tenths of a beat per minute: 2500 is 250 BPM.
    std::int32_t tempo;
    std::int64_t from;
    // Not played itself: a stretch covers from <= tick < to, so one loop pass can end on the tick
    // where the next begins without counting it twice.
    std::int64_t to;
    bool countIn = false;
};

// One event on the output's time line, counted in stereo frames from the first frame rendered,
// count-in included. Notes leave the accent false.
struct CHit {
    std::int64_t frame;
    bool accent; // clicks: the first beat of a measure
    bool operator<(const CHit& other) const { return frame < other.frame; }
};

struct CExpected {
    std::vector<CHit> notes;
    std::vector<CHit> clicks;
    std::int64_t frames = 0;
};

// Lays the stretches end to end and visits every tick, which gives the hits in time order, as
// Compare needs when it pairs them by index. A count-in clicks even when `clicks` is false.
CExpected Expect(const std::vector<CStretch>& stretches, bool clicks)
{
    CExpected expected;
    // Kept as a double over all stretches and cut to a whole frame only when a hit is stored.
    // Rounding at each seam would let the error grow with the number of passes.
    double base = 0.0;
    // Takes base by reference, so it follows the update at the end of each stretch. At tempo 1200,
    // 96 ticks from the start of a stretch lie half a second after base.
    const auto frameOf = [&](const CStretch& s, std::int64_t tick) {
        return base + TicksToFrames(static_cast<double>(tick - s.from), 96, static_cast<std::uint32_t>(s.tempo),
                                    CPreview::kSampleRate);
    };
    for (const CStretch& s : stretches) {
        // Ticks in one run of the pattern. A stretch may be longer than that: with a pass of 384,
        // a note at tick 96 is due at ticks 96 and 480.
        const std::int64_t pass = std::int64_t{s.pattern->measureTicks} * s.pattern->measures;
        for (std::int64_t t = s.from; t < s.to; ++t) {
            // Counted from the pattern's tick 0, not from the start of the stretch, so a loop that
            // starts at 384 in 4/4 opens with an accent. In 6/8, with 288 and 48 ticks, clicks
            // fall on 0, 48 and so on to 240.
            const std::int64_t inMeasure = t % s.pattern->measureTicks;
            if ((clicks || s.countIn) && inMeasure % s.pattern->beatTicks == 0)
                expected.clicks.push_back({static_cast<std::int64_t>(frameOf(s, t)), inMeasure == 0});
            if (!s.countIn)
                for (const CPreviewNote& note : s.pattern->notes)
                    if (note.tick == t % pass)
                        expected.notes.push_back({static_cast<std::int64_t>(frameOf(s, t)), false});
        }
        // Must come after the ticks of this stretch, since frameOf measures from base. The next
        // stretch, perhaps at another tempo, starts at this exact end.
        base = frameOf(s, s.to);
    }
    expected.frames = static_cast<std::int64_t>(base);
    return expected;
}

// The note routine is a plain function with no object to work on, so the render being heard and
// the notes it starts are kept in static members that Hear resets for each render.
class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_render = nullptr;
        CPreview::SetNoteRoutine(&RecordNote);
    }
    void TearDown() override
    {
        // The routine is set for the whole class CPreview and would outlast the test. RecordNote
        // dereferences s_render, so the routine goes before the pointer is cleared.
        CPreview::SetNoteRoutine(nullptr);
        s_render = nullptr;
    }

    // The note routine: the frame of the block that starts the note.
    static bool RecordNote(CSynthesizeGenerator*, const IPreviewKitNote&, double, int)
    {
        s_notes.push_back({s_render->GetFramesMade(), false});
        return true;
    }

    struct CHeard {
        std::vector<CHit> notes;
        std::vector<CHit> clicks;
        std::int64_t frames = 0;
    };

    // Renders everything and finds the clicks: a sound after at least 5 ms
    // of silence, the accent told by its higher pitch (its sign changes in
    // its first 2.5 ms).
    static CHeard Hear(CPreviewRender& render)
    {
        // Both must be set before the first Render, which is what calls RecordNote. The notes are
        // static and would still hold those of the previous case.
        s_render = &render;
        s_notes.clear();
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> buffer(4096 * 2);
        // Render gives the number of frames made, and 0 ends the loop. The last block may be
        // short, so only got * 2 values are taken from the buffer.
        while (const std::size_t got = render.Render(buffer.data(), 4096))
            all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got * 2));
        CHeard heard;
        heard.notes = s_notes;
        heard.frames = static_cast<std::int64_t>(all.size() / 2);
        // Far above the 220 frames asked for below, so that a click on frame 0, with no silence
        // before it, still counts as an onset.
        std::int64_t quiet = 1 << 20;
        for (std::int64_t f = 0; f < heard.frames; ++f) {
            const std::int16_t value = all[static_cast<std::size_t>(f * 2)];
            EXPECT_EQ(value, all[static_cast<std::size_t>(f * 2 + 1)]) << "a click sounds in the middle";
            if (value == 0) {
                ++quiet;
                continue;
            }
            if (quiet >= 220) {
                int changes = 0;
                // Compares each sample with the one before it, starting at f + 1, and stops at the
                // end of the sound. A tone of P Hz changes sign about P / 200 times in 2.5 ms, so
                // the limit of 7 lies near 1400 Hz.
                for (std::int64_t g = f + 1; g < std::min(heard.frames, f + 110); ++g)
                    changes += (all[static_cast<std::size_t>(g * 2)] < 0) != (all[static_cast<std::size_t>(g * 2 - 2)] < 0);
                heard.clicks.push_back({f, changes > 7});
            }
            // Any sounding sample restarts the count, so a zero crossing within a click, a frame
            // or so of silence, opens no new one.
            quiet = 0;
        }
        return heard;
    }

    static void Compare(const CHeard& heard, const CExpected& expected)
    {
        EXPECT_EQ(heard.frames, expected.frames);
        // The counts are fatal checks because the loops below index both lists by the same i.
        ASSERT_EQ(heard.clicks.size(), expected.clicks.size());
        for (std::size_t i = 0; i < expected.clicks.size(); ++i) {
            SCOPED_TRACE(i);
            // On its frame; the conversion of ticks may round the other way.
            EXPECT_NEAR(heard.clicks[i].frame, expected.clicks[i].frame, 1);
            EXPECT_EQ(heard.clicks[i].accent, expected.clicks[i].accent);
        }
        ASSERT_EQ(heard.notes.size(), expected.notes.size());
        for (std::size_t i = 0; i < expected.notes.size(); ++i) {
            SCOPED_TRACE(i);
            // A note starts with the block its frame falls in.
            const std::int64_t frame = expected.notes[i].frame;
            const std::int64_t heardAt = heard.notes[i].frame;
            // Blocks are 16 frames long and the division rounds down to a block's start. A frame
            // one off matters only at a block's edge: 35 accepts 32 alone, while 32 accepts 32 or
            // 16, as 31 lies in the block before.
            EXPECT_TRUE(heardAt == frame / 16 * 16 || heardAt == (frame + 1) / 16 * 16 ||
                        heardAt == (frame - 1) / 16 * 16)
                << heardAt << " for a note at " << frame;
        }
    }

    // Borrowed from the test that called Hear, and not cleared between cases, so it is good only
    // while that render is running.
    static CPreviewRender* s_render;
    static std::vector<CHit> s_notes;
};

CPreviewRender* Transport::s_render = nullptr;
std::vector<CHit> Transport::s_notes;

TEST_F(Transport, PatternLoopsPlayTheirRangeWithClicksAndCountIn)
{
    // Four measures of 4/4: a note on every measure's first tick and
    // just before each measure's end.
    CFakePattern four = MakePattern(4, {0, 383, 384, 767, 768, 1151, 1152, 1535});
    four.measures = 4;
    CFakePattern twoBars = MakePattern(2, {0, 200, 384, 700});
    CFakePattern sixEight = MakePattern(2, {0, 144, 288});
    sixEight.measureTicks = 288;
    sixEight.beatTicks = 48;
    // A loopEnd not above loopStart means no loop. The loop's bounds are in ticks, the count-in is
    // in measures.
    const struct {
        const char* name;
        const CFakePattern* pattern;
        std::int32_t tempo;
        std::int32_t loopStart;
        std::int32_t loopEnd;
        std::int32_t passes;
        std::int32_t countIn;
        bool click;
    } cases[] = {
        {"the start", &four, 1200, 0, 768, 3, 0, true},
        {"the middle, notes on both seams", &four, 1200, 384, 1152, 3, 0, true},
        {"the end", &four, 1200, 1152, 1536, 3, 0, true},
        {"no loop: the whole pattern", &four, 1200, 0, 0, 2, 0, true},
        {"no click", &four, 1200, 384, 1152, 2, 0, false},
        {"one measure at 250 BPM", &twoBars, 2500, 384, 768, 6, 0, true},
        {"count-in of one measure", &four, 1200, 384, 768, 2, 1, false},
        {"count-in of two measures, with clicks", &twoBars, 2500, 0, 384, 2, 2, true},
        {"6/8 clicks on eighths, count-in of one", &sixEight, 900, 288, 576, 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPreviewRender render(MakeKit(), 1.0);
        CPreviewRender::CTransport transport;
        transport.click = c.click;
        transport.countIn = c.countIn;
        transport.passes = c.passes;
        transport.loopStart = c.loopStart;
        transport.loopEnd = c.loopEnd;
        render.SetTransport(transport);
        render.StartPattern(std::make_shared<const CFakePattern>(*c.pattern), c.tempo);
        const std::int64_t from = c.loopEnd > c.loopStart ? c.loopStart : 0;
        const std::int64_t to =
            c.loopEnd > c.loopStart ? c.loopEnd : std::int64_t{c.pattern->measureTicks} * c.pattern->measures;
        std::vector<CStretch> stretches;
        // Played once, before the first pass, and always from tick 0 whatever the loop's start.
        // One measure of 4/4 adds 384 ticks.
        if (c.countIn > 0)
            stretches.push_back({c.pattern, c.tempo, 0, std::int64_t{c.countIn} * c.pattern->measureTicks, true});
        for (int pass = 0; pass < c.passes; ++pass)
            stretches.push_back({c.pattern, c.tempo, from, to});
        const CExpected expected = Expect(stretches, c.click);
        // Asked before anything is rendered: the announced length has to include the count-in and
        // all passes already.
        EXPECT_EQ(render.GetItemFrames(), expected.frames);
        Compare(Hear(render), expected);
    }
}

// An arrangement's loop plays its steps round, each at its own tempo and
// time signature; the count-in takes the first looped step's.
TEST_F(Transport, ArrangementLoopsKeepEachStepsTempoAndTimeSignature)
{
    CFakePattern fourFour = MakePattern(1, {0, 96, 200});
    CFakePattern threeFour = MakePattern(2, {0, 288, 500});
    threeFour.measureTicks = 288;
    CFakePattern sixEight = MakePattern(1, {0, 144});
    sixEight.measureTicks = 288;
    sixEight.beatTicks = 48;
    CPatterns presets{fourFour, threeFour, sixEight};
    CArrange arrange;
    // The fourth value picks the pattern and the fifth is the length in measures. Steps 1 and 2
    // make 864 ticks at 90 BPM and 576 at 150 BPM, 6 s and 2.4 s, so a pass across them takes 8.4
    // s.
    arrange.steps = {{0, 1200, 0, 0, 2}, {0, 900, 0, 1, 3}, {0, 1500, 0, 2, 2}, {0, 1200, 0, 0, 1}};
    const auto snapshot = MakeArrangeSnapshot(arrange, &presets, nullptr);
    const struct {
        const char* name;
        std::int32_t first;
        // Included in the loop, unlike a pattern's loopEnd: first and last both 2 loop a single
        // step.
        std::int32_t last;
        std::int32_t countIn;
    } cases[] = {
        {"across 3/4 into 6/8", 1, 2, 0},
        {"from 4/4 into 3/4, count-in of two", 0, 1, 2},
        {"one step", 2, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPreviewRender render(MakeKit(), 1.0);
        CPreviewRender::CTransport transport;
        transport.click = true;
        transport.countIn = c.countIn;
        transport.passes = 2;
        transport.loopFirst = c.first;
        transport.loopLast = c.last;
        render.SetTransport(transport);
        render.StartArrange(snapshot);
        std::vector<CStretch> stretches;
        const auto& first = arrange.steps[static_cast<std::size_t>(c.first)];
        if (c.countIn > 0)
            stretches.push_back({&presets[first.pattern], first.tempo, 0,
                                 std::int64_t{c.countIn} * presets[first.pattern].measureTicks, true});
        for (int pass = 0; pass < 2; ++pass)
            for (std::int32_t i = c.first; i <= c.last; ++i) {
                const auto& step = arrange.steps[static_cast<std::size_t>(i)];
                const CFakePattern& pattern = presets[step.pattern];
                // Each step starts its pattern at tick 0 again, in every pass. Its length comes
                // from the step's measure count, not from the pattern's own.
                stretches.push_back({&pattern, step.tempo, 0, std::int64_t{step.measureCount} * pattern.measureTicks});
            }
        const CExpected expected = Expect(stretches, true);
        EXPECT_EQ(render.GetItemFrames(), expected.frames);
        Compare(Hear(render), expected);
    }
}

}  // namespace
