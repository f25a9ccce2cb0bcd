/*
 * Checks a single voice outside any generator. The voice tests put a small sound in the cache,
 * adjust a request, build a CVoice from the two and inspect it or step it by hand with
 * GetCurrentSample and Next. Build has to succeed before samples mean anything, so the tests that
 * read them assert its answer first. The values are chosen so that gains and samples can be
 * compared exactly. The last test covers CName, the fixed-size text type.
 */
#include "SynthFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace AudioTest;
using CVoice = CSynthesizeGenerator::CVoice;

// The times t1 to t4 and the levels l1 to l3 and r are copied into the request in stage order. The
// points are (frame, gain) pairs, and an empty list also requires the decorator to be disabled.
struct EnvelopeCase
{
    const char* label;
    std::int32_t t1, t2, t3, t4;
    double l1, l2, l3, r;
    std::vector<std::pair<double, double>> points;
};

class SynthVoiceTest : public ::testing::Test
{
protected:
    // Frames a voice plays, read as the mixer reads a mono voice.
    static std::vector<double> Play(CVoice& voice, int frames)
    {
        // One read and one Next make a whole frame only for a mono sound. For a stereo sound the
        // count means single channel values.
        std::vector<double> values;
        for (int f = 0; f < frames; ++f) {
            values.push_back(voice.GetCurrentSample());
            voice.Next();
        }
        return values;
    }

    CSounds sounds;
};

TEST_F(SynthVoiceTest, EnvelopePointsFollowTheFourStages)
{
    // Times add up to frame positions: 100, 200 and 300 give points at 100, 300 and 600. With a
    // sounding sustain the release is laid against the largest 32-bit frame, so a release of 400
    // starts at 2147483647 - 400, and a release level of -1 keeps the sustain's 0.5 there. With a
    // silent sustain the release follows one frame after the second decay: 600, 601, then 601 + 50
    // = 651.
    const std::vector<EnvelopeCase> cases = {
        {"hold until released", 100, 200, 300, 400, 1.0, 0.5, 0.5, -1.0,
         {{0, 0}, {100, 1.0}, {300, 0.5}, {600, 0.5}, {2147483647.0 - 400, 0.5}, {2147483647.0, 0}}},
        {"silent sustain ends after the second decay", 100, 200, 300, 50, 1.0, 0.5, 0.0, 0.0,
         {{0, 0}, {100, 1.0}, {300, 0.5}, {600, 0}, {601, 0}, {651, 0}}},
        {"zero times count one frame", 0, 0, 0, 0, 0.8, 0.6, 0.4, 0.2,
         {{0, 1.0}, {1, 0.8}, {2, 0.6}, {3, 0.4}, {2147483646.0, 0.2}, {2147483647.0, 0}}},
        {"largest times do not overflow", 2147483647, 2147483647, 2147483647, 2147483647, 1.0, 1.0, 0.0, 0.0,
         {{0, 0},
          {2147483647.0, 1.0},
          {4294967294.0, 1.0},
          {6442450941.0, 0},
          {6442450942.0, 0},
          {8589934589.0, 0}}},
        {"points that meet leave no envelope", 100, 200, 300, 2147483647 - 600, 1.0, 0.5, 0.5, 0.5, {}},
        {"no shaping leaves no envelope", 0, 0, 0, 0, 1.0, 1.0, 1.0, -1.0, {}},
    };
    sounds.Add("w", {1.0});
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.label);
        CRequest request = Request("v", "w");
        request.attackTime = c.t1;
        request.decayTime = c.t2;
        request.secondDecayTime = c.t3;
        request.releaseTime = c.t4;
        request.attackLevel = c.l1;
        request.decayLevel = c.l2;
        request.sustainLevel = c.l3;
        request.releaseLevel = c.r;
        CVoice voice(2);
        ASSERT_TRUE(voice.Build(sounds.cache.Find("w"), request));
        std::vector<std::pair<double, double>> points;
        for (const SL::CEnvelopePoint& point : voice.GetEnvelope())
            points.emplace_back(point.x, point.y);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(voice.GetDecorator().IsEnabled(), !c.points.empty());
    }
}

TEST_F(SynthVoiceTest, WithoutEnvelopeSamplesPassUnchanged)
{
    sounds.Add("w", {0.25, -0.5, 0.75});
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("w"), Request("v", "w")));
    // The fourth read lies past the last sample and must give 0.0 instead of repeating 0.75.
    EXPECT_EQ(Play(voice, 4), (std::vector<double>{0.25, -0.5, 0.75, 0.0}));
    EXPECT_EQ(voice.GetDecorator().GetLastEnvelopeValue(), 1.0);
}

TEST_F(SynthVoiceTest, TheEnvelopeShapesTheSamplesFrameByFrame)
{
    sounds.Add("w", std::vector<double>(20, 1.0));
    CRequest request = Request("v", "w");
    request.attackTime = 4;
    request.decayTime = 4;
    request.decayLevel = 0.5;
    request.secondDecayTime = 2;
    request.sustainLevel = 0.5;
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("w"), request));
    // The attack climbs 1/4 a frame from 0.0 to 1.0 at frame 4, and the decay then falls (1.0 -
    // 0.5) / 4 = 0.125 a frame to 0.5 at frame 8. The second decay runs from 0.5 to 0.5, so the
    // level holds from there on.
    EXPECT_EQ(Play(voice, 12),
              (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0, 0.875, 0.75, 0.625, 0.5, 0.5, 0.5, 0.5}));
}

TEST_F(SynthVoiceTest, AStereoSoundsEnvelopeMovesOncePerFrame)
{
    // Left 1.0, right -1.0 in every frame.
    std::vector<double> values;
    for (int f = 0; f < 10; ++f) {
        values.push_back(1.0);
        values.push_back(-1.0);
    }
    sounds.Add("w", values, 2);
    CRequest request = Request("v", "w");
    request.attackTime = 4;
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("w"), request));
    std::vector<double> heard;
    for (int f = 0; f < 5; ++f) {
        for (int c = 0; c < 2; ++c) {
            heard.push_back(voice.GetCurrentSample());
            voice.Next();
        }
    }
    // Both channels of a frame share one gain, so the attack of 4 frames rises 0.25 per pair of
    // values. Ten calls of Next therefore make a location of 5. The comparison treats -0.0 and 0.0
    // as equal.
    EXPECT_EQ(heard, (std::vector<double>{0.0, -0.0, 0.25, -0.25, 0.5, -0.5, 0.75, -0.75, 1.0, -1.0}));
    EXPECT_EQ(voice.GetLocation(), 5);
}

TEST_F(SynthVoiceTest, LoopModeIdsWithoutAModeLeaveTheVoiceIncomplete)
{
    sounds.AddRamp("w", 10);
    for (const std::int32_t id : {2, 4, 5, 6, 10, 12, 13, 14, 16, -1}) {
        SCOPED_TRACE(id);
        CRequest request = Request("v", "w");
        request.loopModeId = id;
        CVoice voice(2);
        EXPECT_FALSE(voice.Build(sounds.cache.Find("w"), request));
        EXPECT_FALSE(voice.IsComplete());
    }
    // The accepted ids are 0, 1, 3 and 7, and the same four with 8 added. Of these, 0 and 8 build
    // a voice that does not loop.
    for (const std::int32_t id : {0, 1, 3, 7, 8, 9, 11, 15}) {
        SCOPED_TRACE(id);
        CRequest request = Request("v", "w");
        request.loopModeId = id;
        CVoice voice(2);
        EXPECT_TRUE(voice.Build(sounds.cache.Find("w"), request));
        EXPECT_EQ(voice.GetName(), "v");
        EXPECT_EQ(voice.IsLooping(), id != 0 && id != 8);
    }
}

TEST_F(SynthVoiceTest, LoopEndMinusOneIsTheLastFrame)
{
    sounds.AddRamp("w", 1000);
    CRequest request = Request("v", "w");
    request.loopModeId = 1;
    request.loopStart = 100;
    request.loopEnd = -1;
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("w"), request));
    // Frames count from 0, so the last of 1000 is 999.
    EXPECT_EQ(voice.GetLoop().GetLoopEndFrame(), 999.0);
    EXPECT_EQ(voice.GetLoop().GetLoopStartFrame(), 100.0);
}

TEST_F(SynthVoiceTest, LoopedVoicesBeginAtTheStartFrame)
{
    struct Case
    {
        std::int32_t mode;
        std::vector<double> frames;
    };
    // Mode 1 jumps from frame 7 to 5, not 4: the end frame takes the place of the start frame, and
    // the loop is 7 - 4 = 3 frames long. Mode 3 turns round at 7 and at 4 without playing either
    // twice in a row.
    const std::vector<Case> cases = {
        {1, {2, 3, 4, 5, 6, 7, 5, 6, 7, 5, 6, 7}},
        {3, {2, 3, 4, 5, 6, 7, 6, 5, 4, 5, 6, 7}},
    };
    sounds.AddRamp("ramp", 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CRequest request = Request("v", "ramp");
        request.loopModeId = c.mode;
        request.start = 2;
        request.loopStart = 4;
        request.loopEnd = 7;
        CVoice voice(2);
        ASSERT_TRUE(voice.Build(sounds.cache.Find("ramp"), request));
        // The location counts frames played, not frames of the sound: it is 0 while the voice
        // reads frame 2, and it grows to 12 in a sound of 10 frames.
        EXPECT_EQ(voice.GetLocation(), 0);
        EXPECT_EQ(Play(voice, 12), c.frames);
        EXPECT_EQ(voice.GetLocation(), 12);
        // A rewind goes back to the start frame, not to frame 0.
        voice.SetLocation(0);
        EXPECT_EQ(Play(voice, 3), std::vector<double>(c.frames.begin(), c.frames.begin() + 3));
    }
}

TEST_F(SynthVoiceTest, ALoopedStereoSoundReadsBothChannelsOfEachFrame)
{
    // Frame f holds (f, -f).
    std::vector<double> values;
    for (int f = 0; f < 6; ++f) {
        values.push_back(f);
        values.push_back(-f);
    }
    sounds.Add("st", values, 2);
    CRequest request = Request("v", "st");
    request.loopModeId = 1;
    request.start = 1;
    request.loopStart = 2;
    request.loopEnd = 4;
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("st"), request));
    std::vector<double> heard;
    for (int i = 0; i < 12; ++i) {
        heard.push_back(voice.GetCurrentSample());
        voice.Next();
    }
    // After frame 4 comes frame 3, because the loop is 4 - 2 = 2 frames long. The jump must move
    // whole frames, or left and right would change places.
    EXPECT_EQ(heard, (std::vector<double>{1, -1, 2, -2, 3, -3, 4, -4, 3, -3, 4, -4}));
}

TEST_F(SynthVoiceTest, AStereoSoundWithoutLoopStepsOneSamplePerNext)
{
    sounds.Add("st", {1, 2, 3, 4}, 2);
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("st"), Request("v", "st")));
    EXPECT_EQ(Play(voice, 2), (std::vector<double>{1, 2}));
    EXPECT_EQ(voice.GetLocation(), 1);
    // Setting the location lands on the left value of that frame: frame 1 of {1, 2, 3, 4} begins
    // with 3.
    voice.SetLocation(1);
    EXPECT_EQ(voice.GetCurrentSample(), 3.0);
}

TEST_F(SynthVoiceTest, ASoundWithoutSamplesEndsAtOnce)
{
    sounds.Add("none", {});
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("none"), Request("v", "none")));
    EXPECT_FALSE(voice.HasNext());
    EXPECT_EQ(voice.GetCurrentSample(), 0.0);
    voice.Next();
    EXPECT_EQ(voice.GetCurrentSample(), 0.0);
}

TEST_F(SynthVoiceTest, ChannelGainsFollowThePan)
{
    sounds.Add("w", {1.0});
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("w"), Request("v", "w")));
    EXPECT_EQ(std::vector<double>(voice.GetChannelGains().begin(), voice.GetChannelGains().end()),
              (std::vector<double>{0.5, 0.5}));
    struct Case
    {
        std::uint8_t pan;
        double left, right;
    };
    // Pans p and 127 - p mirror each other: 35 gives the left side 1.0 and the right 98 / 255, and
    // 92 gives the reverse. The two middle values 63 and 64 sound alike, and 128 + 64 gives the
    // same gains as 64.
    for (const Case& c : {Case{0, 1.0, 0.0}, Case{63, 178 / 255.0, 178 / 255.0}, Case{64, 178 / 255.0, 178 / 255.0},
                          Case{127, 0.0, 1.0}, Case{92, 98 / 255.0, 1.0}, Case{35, 1.0, 98 / 255.0}, Case{128 + 64, 178 / 255.0, 178 / 255.0},
                          Case{1, 1.0, 2 / 255.0}}) {
        SCOPED_TRACE(static_cast<int>(c.pan));
        voice.ApplyPan(c.pan);
        EXPECT_EQ(voice.GetChannelGains()[0], c.left);
        EXPECT_EQ(voice.GetChannelGains()[1], c.right);
    }
    // Only a two-channel output takes a pan.
    CVoice mono(1);
    ASSERT_TRUE(mono.Build(sounds.cache.Find("w"), Request("v", "w")));
    mono.ApplyPan(0);
    EXPECT_EQ(mono.GetChannelGains()[0], 1.0);
}

TEST_F(SynthVoiceTest, ReleaseFadesOnlyOnce)
{
    sounds.Add("w", {1.0});
    CVoice voice(2);
    ASSERT_TRUE(voice.Build(sounds.cache.Find("w"), Request("v", "w")));
    CSynthesizeGenerator::CVoiceState state;
    EXPECT_TRUE(voice.Release(state));
    EXPECT_EQ(state.fade, 0.99);
    // The fade is set by hand to a value Release would not write, so a second release that started
    // the fade again would show.
    state.fade = 0.5;
    EXPECT_FALSE(voice.Release(state));
    EXPECT_EQ(state.fade, 0.5);
    voice.Rename(state, "v.000");
    EXPECT_EQ(voice.GetName(), "v.000");
    voice.Cut(state);
    EXPECT_EQ(state.fade, 0.0);
    EXPECT_EQ(voice.GetGain(), 0.0);
}

TEST(InlineTextTest, KeepsTextsUpToItsCapacity)
{
    using CName = CSynthesizeGenerator::CName;
    static_assert(sizeof(CName) == 48);
    const std::string longest(CName::kCapacity, 'x');
    EXPECT_TRUE(CName(longest).IsValid());
    EXPECT_EQ(CName(longest).View(), longest);
    const CName tooLong(longest + "x");
    EXPECT_FALSE(tooLong.IsValid());
    EXPECT_EQ(tooLong.View(), "");
    // A text that did not fit views as empty but equals no empty text, so a failed name cannot be
    // taken for one.
    EXPECT_FALSE(tooLong == "");
    EXPECT_EQ(CName("presetWave.hiq.wav            /").View(), "presetWave.hiq.wav            /");
}

} // namespace
