/*
 * Drives the generator that mixes voices into blocks of 16 frames, and at the end its base class
 * ASynthWaveGenerator. Voices are started, looked up and removed through a CModifier, while
 * pulling output renders the blocks that move voices on and remove the ended ones. Many tests
 * therefore alternate between the two and close the modifier's scope before they pull. The play
 * mode decides what happens to a voice of the same name: 0 restarts it, 1 fades it out under a new
 * name, 2 adds another beside it. The answer is 1 for a new voice, 2 for a restarted one and 0
 * when nothing starts.
 */
#include "SynthFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace AudioTest;
using CModifier = CSynthesizeGenerator::CModifier;

class SynthesizeGeneratorTest : public ::testing::Test
{
protected:
    // The generators are built on this cache, so it must stay declared before them: members are
    // constructed in this order and destroyed in reverse, which lets the cache outlive both.
    CSounds sounds;
    CSynthesizeGenerator stereo{OutputFormat(2), 16, sounds.cache};
    CSynthesizeGenerator mono{OutputFormat(1), 16, sounds.cache};
};

std::vector<std::string> ModifierNames(CSynthesizeGenerator& generator)
{
    // The names keep the order in which the generator lists its voices. Tests compare that order
    // too, so the list must not be sorted here.
    CModifier scope(generator);
    std::vector<std::pair<std::string, CSynthesizeGenerator::CVoiceState>> states;
    scope.GetVoiceStates(states);
    std::vector<std::string> names;
    for (const auto& state : states)
        names.push_back(state.first);
    return names;
}

CSynthesizeGenerator::CVoiceState State(CSynthesizeGenerator& generator, const std::string& name)
{
    CModifier scope(generator);
    const CSynthesizeGenerator::CVoiceEntry* entry = scope.FindVoiceEntry(name);
    // The state is copied out, so it can be read after the scope has ended. An unknown name gives
    // a default state, not a failure.
    return entry ? entry->state : CSynthesizeGenerator::CVoiceState();
}

// The count is in single values, not frames: 6 values from a stereo generator are 3 frames.
std::vector<std::int16_t> PullShorts(CSynthesizeGenerator& generator, int count)
{
    CSynthesizeGenerator::CSampleIterator stream(generator);
    std::vector<std::int16_t> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(stream.Get());
        stream.Next();
    }
    return values;
}

TEST_F(SynthesizeGeneratorTest, AFullScaleImpulseLandsOnThePannedSides)
{
    struct Case
    {
        std::uint8_t pan;
        std::int16_t left, right;
    };
    sounds.Add("impulse", {1.0, 0.0, 0.0});
    // In the middle both sides get 32767 * 178 / 255 = 22872.65, which rounds to 22873.
    for (const Case& c : {Case{0, 32767, 0}, Case{64, 22873, 22873}, Case{127, 0, 32767}}) {
        SCOPED_TRACE(static_cast<int>(c.pan));
        CSynthesizeGenerator generator(OutputFormat(2), 16, sounds.cache);
        CRequest request = Request("hit", "impulse", 32767.0);
        request.pan = c.pan;
        ASSERT_EQ(Play(generator, request), 1);
        const std::vector<std::int16_t> out = PullShorts(generator, 6);
        EXPECT_EQ(out, (std::vector<std::int16_t>{c.left, c.right, 0, 0, 0, 0}));
    }
}

TEST_F(SynthesizeGeneratorTest, ValuesBeyondSixteenBitsAreClamped)
{
    sounds.Add("w", {1.0, -1.0, 0.5});
    ASSERT_EQ(Play(mono, Request("v", "w", 40000.0)), 1);
    // The lower bound is -32767, not -32768, so both directions clip at the same size. The value
    // 0.5 * 40000 = 20000 is in range and passes unchanged.
    EXPECT_EQ(PullShorts(mono, 4), (std::vector<std::int16_t>{32767, -32767, 20000, 0}));
}

TEST_F(SynthesizeGeneratorTest, WithoutVoicesTheOutputIsSilentAndTheMasterLevelJumps)
{
    sounds.Add("dc", std::vector<double>(64, 1.0));
    for (const double value : Pull(stereo, 16))
        EXPECT_EQ(value, 0.0);
    {
        CModifier scope(mono);
        scope.SetMasterLevel(0.5);
    }
    // This block has no voice to hear a change, so the level may go to 0.5 at once. Stepping by
    // 0.0004 over its 16 frames would only have brought it to 0.9936.
    Pull(mono, 16);
    ASSERT_EQ(Play(mono, Request("v", "dc")), 1);
    EXPECT_EQ(Pull(mono, 2), (std::vector<double>{0.5, 0.5}));
}

TEST_F(SynthesizeGeneratorTest, TheMasterLevelStepsOncePerFrameOfEachVoice)
{
    sounds.Add("dc", std::vector<double>(4000, 1.0));
    for (const int voices : {1, 3}) {
        SCOPED_TRACE(voices);
        CSynthesizeGenerator generator(OutputFormat(2), 16, sounds.cache);
        for (int v = 0; v < voices; ++v) {
            CRequest request = Request("v" + std::to_string(v), "dc");
            // Full left gives a gain of 1.0 on that side, so the even output values are the bare
            // sum of the levels.
            request.pan = 0;
            ASSERT_EQ(Play(generator, request), 1);
        }
        {
            CModifier scope(generator);
            scope.SetMasterLevel(0.0);
        }
        const int frames = 2600;
        const std::vector<double> out = Pull(generator, frames);
        // Block by block, each voice in turn hears the level step once for
        // each of its frames.
        std::vector<double> expected(frames, 0.0);
        // The level is shared by all voices and carries on from one voice to the next, and so from
        // block to block.
        double level = 1.0;
        for (int block = 0; block < frames; block += 16)
            for (int v = 0; v < voices; ++v)
                for (int f = block; f < block + 16; ++f) {
                    // The steps are subtracted one at a time, since 1.0 - n * 0.0004 would round
                    // differently and the outputs are compared exactly.
                    level = level - 0.0004 < 0.0 ? 0.0 : level - 0.0004;
                    // 2600 is not a multiple of 16, so the last block reaches past the compared
                    // frames. The level still steps there, but nothing is stored.
                    if (f < frames)
                        expected[static_cast<std::size_t>(f)] += level;
                }
        for (int f = 0; f < frames; ++f)
            ASSERT_EQ(out[static_cast<std::size_t>(2 * f)], expected[static_cast<std::size_t>(f)]) << "frame " << f;
        if (voices == 1) {
            // On paper 2500 steps of 0.0004 reach zero. Repeated subtraction leaves a tiny rest
            // after the 2500th, at frame 2499, and the next step clamps it to 0.
            EXPECT_EQ(out[0], 0.9996);
            EXPECT_GT(out[2 * 2499], 0.0);
            EXPECT_EQ(out[2 * 2500], 0.0) << "silent after 2501 frames";
        } else {
            // The first voice uses 16 steps in its block, so the second starts at the 17th, 1 - 17
            // * 0.0004 = 0.9932, and the third at the 33rd, 0.9868.
            EXPECT_NEAR(out[0], 0.9996 + 0.9932 + 0.9868, 1e-12) << "the later voices hear it further down";
            // Before frame 832, 52 blocks of 3 * 16 steps make 2496. The first voice takes the
            // 2500th step at frame 835 and the 2501st at frame 836.
            EXPECT_GT(out[2 * 835], 0.0);
            EXPECT_EQ(out[2 * 836], 0.0) << "three voices bring it down three times as fast";
        }
    }
}

TEST_F(SynthesizeGeneratorTest, RetriggerRestartsTheVoiceEvenAtTheLimit)
{
    sounds.AddRamp("ramp", 100);
    {
        CModifier scope(stereo);
        scope.SetVoiceLimit(8);
    }
    for (int v = 0; v < 8; ++v)
        ASSERT_EQ(Play(stereo, Request("v" + std::to_string(v), "ramp")), 1);
    Pull(stereo, 32);
    CRequest again = Request("v3", "ramp");
    again.gain = 0.5;
    again.pan = 0;
    // Mode 0 reuses the voice that already has the name, so it needs no free place under the limit
    // of 8. The checks below require the new gain and pan to be applied and no other voice to be
    // cut.
    EXPECT_EQ(Play(stereo, again, 0), 2);
    CModifier scope(stereo);
    EXPECT_EQ(stereo.GetVoiceCount(scope.GetLocker()), 8);
    const CSynthesizeGenerator::CVoice* voice = scope.FindVoice("v3");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetLocation(), 0);
    EXPECT_EQ(voice->GetGain(), 0.5);
    EXPECT_EQ(voice->GetChannelGains()[1], 0.0);
    for (int v = 0; v < 8; ++v)
        EXPECT_NE(scope.FindVoice("v" + std::to_string(v))->GetGain(), 0.0);
}

TEST_F(SynthesizeGeneratorTest, ReplaceFadesTheOldVoiceUnderANewName)
{
    sounds.Add("dc", std::vector<double>(10000, 1.0));
    ASSERT_EQ(Play(stereo, Request("kick", "dc")), 1);
    Pull(stereo, 16);
    ASSERT_EQ(Play(stereo, Request("kick", "dc")), 1);
    EXPECT_EQ(ModifierNames(stereo), (std::vector<std::string>{"kick.000", "kick"}));
    EXPECT_EQ(State(stereo, "kick.000").fade, 0.99);
    EXPECT_EQ(State(stereo, "kick").fade, 1.0);
    ASSERT_EQ(Play(stereo, Request("kick", "dc")), 1);
    // A fading voice keeps its place in the list and its name, so the next one replaced finds
    // "kick.000" taken and becomes "kick.001".
    EXPECT_EQ(ModifierNames(stereo), (std::vector<std::string>{"kick.000", "kick.001", "kick"}));
    EXPECT_EQ(State(stereo, "kick.001").fade, 0.99);
}

TEST_F(SynthesizeGeneratorTest, LayerAddsAVoiceUnderAUniqueName)
{
    sounds.Add("dc", std::vector<double>(100, 1.0));
    ASSERT_EQ(Play(stereo, Request("snare", "dc")), 1);
    CRequest layer = Request("snare", "dc");
    {
        CModifier scope(stereo);
        // PlayVoice writes the unique name back into the request, which is how the caller learns
        // what to look the layer up by.
        EXPECT_EQ(scope.PlayVoice(layer, 2), 1);
    }
    EXPECT_EQ(layer.name, "snare.000");
    EXPECT_EQ(ModifierNames(stereo), (std::vector<std::string>{"snare", "snare.000"}));
    EXPECT_EQ(State(stereo, "snare").fade, 1.0);
}

TEST_F(SynthesizeGeneratorTest, TheLimitCutsTheOldestSoundingVoice)
{
    sounds.Add("dc", std::vector<double>(1000, 1.0));
    {
        CModifier scope(stereo);
        scope.SetVoiceLimit(8);
    }
    for (int v = 0; v < 8; ++v)
        ASSERT_EQ(Play(stereo, Request("v" + std::to_string(v), "dc")), 1);
    ASSERT_EQ(Play(stereo, Request("v8", "dc")), 1);
    {
        CModifier scope(stereo);
        EXPECT_EQ(scope.FindVoice("v0")->GetGain(), 0.0);
        EXPECT_EQ(scope.FindVoiceEntry("v0")->state.fade, 0.0);
        EXPECT_NE(scope.FindVoice("v1")->GetGain(), 0.0);
    }
    // A voice already cut does not count: the next start cuts the next one.
    ASSERT_EQ(Play(stereo, Request("v9", "dc")), 1);
    {
        CModifier scope(stereo);
        EXPECT_EQ(scope.FindVoice("v1")->GetGain(), 0.0);
        EXPECT_NE(scope.FindVoice("v2")->GetGain(), 0.0);
    }
    // A cut voice stays listed with gain 0 until a block has been rendered. Of the ten voices
    // started, v0 and v1 go here, which leaves the limit of 8.
    Pull(stereo, 16);
    EXPECT_EQ(VoiceCount(stereo), 8);
    EXPECT_EQ(ModifierNames(stereo).front(), "v2");
}

TEST_F(SynthesizeGeneratorTest, AReleasedVoiceFallsSilentWithinItsFourThousandNineHundredFiftyFirstFrame)
{
    sounds.Add("dc", std::vector<double>(20000, 1.0));
    sounds.Add("quiet", std::vector<double>(20000, 0.0));
    CRequest loud = Request("tom", "dc");
    loud.pan = 0;
    ASSERT_EQ(Play(stereo, loud), 1);
    Pull(stereo, 16);
    // The new voice is silent, so only the fading one is heard.
    ASSERT_EQ(Play(stereo, Request("tom", "quiet")), 1);
    const std::vector<double> out = Pull(stereo, 4960);
    // The numbers fit a fade that starts at 0.99 and loses 0.0001 with each output value, so twice
    // per stereo frame. The left value of frame f then has 2f + 1 steps behind it: 0.9899 at frame
    // 0, 0.0001 at frame 4949 and nothing left at frame 4950.
    EXPECT_EQ(out[0], 0.9899);
    EXPECT_GT(out[2 * 4949], 0.0);
    EXPECT_EQ(out[2 * 4950], 0.0);
    // Removed at the end of the block holding that frame (4950 / 16 = 309).
    EXPECT_EQ(ModifierNames(stereo), (std::vector<std::string>{"tom"}));
    CSynthesizeGenerator fresh(OutputFormat(2), 16, sounds.cache);
    ASSERT_EQ(Play(fresh, loud), 1);
    Pull(fresh, 16);
    ASSERT_EQ(Play(fresh, Request("tom", "quiet")), 1);
    // These 309 blocks cover frames 0 to 4943, so the old voice is still fading and listed. The
    // next block, 4944 to 4959, holds its last audible frame.
    Pull(fresh, 309 * 16);
    EXPECT_EQ(ModifierNames(fresh), (std::vector<std::string>{"tom.000", "tom"}));
    Pull(fresh, 16);
    EXPECT_EQ(ModifierNames(fresh), (std::vector<std::string>{"tom"}));
}

TEST_F(SynthesizeGeneratorTest, VoicesAreRemovedAfterTheBlockTheyEndIn)
{
    sounds.AddRamp("short", 20);
    sounds.Add("none", {});
    ASSERT_EQ(Play(stereo, Request("a", "short")), 1);
    ASSERT_EQ(Play(stereo, Request("b", "none")), 1);
    Pull(stereo, 16);
    EXPECT_EQ(ModifierNames(stereo), (std::vector<std::string>{"a"}));
    // The ramp has 20 frames: the first block plays 16 of them, and the second plays the last 4
    // and then removes the voice.
    EXPECT_EQ(State(stereo, "a").position, 16);
    EXPECT_TRUE(State(stereo, "a").hasNext);
    Pull(stereo, 16);
    EXPECT_TRUE(ModifierNames(stereo).empty());
}

TEST_F(SynthesizeGeneratorTest, ASoundClaimingNoChannelsPlaysAsMonoAndEnds)
{
    sounds.Add("claims none", {0.25, 0.5, 0.75}, 0);
    for (CSynthesizeGenerator* generator : {&mono, &stereo}) {
        const int channels = generator->GetChannelCount();
        SCOPED_TRACE(channels);
        CRequest request = Request("v", "claims none");
        request.pan = 0;
        ASSERT_EQ(Play(*generator, request), 1);
        const std::vector<double> out = Pull(*generator, 16);
        std::vector<double> left;
        // The fourth frame lies past the three samples, so its 0.0 shows that the sound ended and
        // did not repeat.
        for (int f = 0; f < 4; ++f)
            left.push_back(out[static_cast<std::size_t>(f * channels)]);
        EXPECT_EQ(left, (std::vector<double>{0.25, 0.5, 0.75, 0.0})) << "one value a frame";
        EXPECT_TRUE(ModifierNames(*generator).empty()) << "gone after the block it ended in";
    }
}

TEST_F(SynthesizeGeneratorTest, ALoopedVoiceWithALateStartPlaysItsWholeEnvelope)
{
    sounds.Add("dc", std::vector<double>(200, 1.0));
    CRequest request = Request("pad", "dc");
    request.loopModeId = 1;
    // The start lies close to the envelope's end at 32. If the envelope were measured by the
    // sound's own frames, the voice would be over after 2 frames.
    request.start = 30;
    request.loopStart = 40;
    request.loopEnd = 60;
    request.attackTime = 10;
    request.decayTime = 10;
    request.secondDecayTime = 10;
    request.sustainLevel = 0.0;
    request.releaseLevel = 0.0;
    // Envelope: ends at frame 30 + 1 + 1 = 32.
    ASSERT_EQ(Play(mono, request), 1);
    Pull(mono, 32);
    EXPECT_EQ(State(mono, "pad").end, 32);
    EXPECT_EQ(State(mono, "pad").position, 32);
    // Having played up to the end frame does not yet finish the voice; the following block does,
    // and removes it.
    EXPECT_FALSE(State(mono, "pad").finished);
    Pull(mono, 16);
    EXPECT_TRUE(ModifierNames(mono).empty());
}

TEST_F(SynthesizeGeneratorTest, ModifierScopesRemoveAndClearVoices)
{
    sounds.Add("dc", std::vector<double>(100, 1.0));
    for (const char* name : {"a", "b", "a", "c"}) {
        CRequest request = Request(name, "dc");
        CModifier scope(stereo);
        scope.PlayVoice(request, 2);
    }
    EXPECT_EQ(ModifierNames(stereo), (std::vector<std::string>{"a", "b", "a.000", "c"}));
    CModifier scope(stereo);
    EXPECT_TRUE(scope.RemoveVoice("b"));
    EXPECT_FALSE(scope.RemoveVoice("b"));
    const std::string_view names[] = {"a", "c", "x"};
    // Only names that were found count, so "x" adds nothing. Names must match in full: removing
    // "a" leaves "a.000" alone.
    EXPECT_EQ(scope.RemoveVoices(names), 2);
    EXPECT_EQ(scope.FindVoice("a"), nullptr);
    EXPECT_NE(scope.FindVoice("a.000"), nullptr);
    scope.ClearVoices();
    EXPECT_EQ(stereo.GetVoiceCount(scope.GetLocker()), 0);
}

TEST_F(SynthesizeGeneratorTest, RequestsThatCannotSoundStartNothing)
{
    sounds.Add("w", {1.0});
    struct Case
    {
        const char* label;
        std::function<void(CRequest&)> change;
    };
    const std::vector<Case> cases = {
        {"level 0", [](CRequest& r) { r.level = 0.0; }},
        {"unknown sound", [](CRequest& r) { r.waveName = "nothing"; }},
        {"loop mode without a mode", [](CRequest& r) { r.loopModeId = 2; }},
        {"name too long", [](CRequest& r) { r.name = std::string(48, 'n'); }},
        {"wave name too long", [](CRequest& r) { r.waveName = std::string(48, 'w'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CRequest request = Request("v", "w");
        c.change(request);
        EXPECT_EQ(Play(stereo, request), 0);
        EXPECT_EQ(VoiceCount(stereo), 0);
    }
    // Every failed start gave its voice back: the pool is still full.
    for (int v = 0; v < CSynthesizeGenerator::kVoicePoolSize; ++v)
        ASSERT_EQ(Play(stereo, Request("v" + std::to_string(v), "w")), 1);
    // With the pool empty a new name gets no voice. The same holds in mode 0 when no voice of that
    // name exists to be restarted. Removing v0 frees a voice at once, without a block in between,
    // and also shows that 47 bytes still fit a name.
    EXPECT_EQ(Play(stereo, Request("more", "w")), 0);
    EXPECT_EQ(Play(stereo, Request(std::string(47, 'n'), "w"), 0), 0);
    {
        CModifier scope(stereo);
        scope.RemoveVoice("v0");
    }
    EXPECT_EQ(Play(stereo, Request(std::string(47, 'n'), "w")), 1);
}

// A layer, or a voice replaced while it still sounds, takes the unique form
// "name.000" for one of the two voices that share a name. Where that form does
// not fit a name's 47 bytes, no two voices share the name: the layer starts
// nothing, and the replaced voice goes at once instead of fading under the new.
TEST_F(SynthesizeGeneratorTest, WhereAUniqueNameDoesNotFitNoTwoVoicesShareOne)
{
    sounds.Add("w", std::vector<double>(100, 1.0));
    struct Case
    {
        std::size_t length;
        int mode;
        int answer;
        std::int32_t voices;
    };
    const Case cases[] = {
        {43, 2, 1, 2},  // "name.000" takes 47 bytes: a layer
        {43, 1, 1, 2},  // the old voice fades under its unique name
        {44, 2, 0, 1},  // 48 bytes: no layer
        {44, 1, 1, 1},  // the old voice is gone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, mode " << c.mode);
        {
            CModifier scope(stereo);
            // The cases share one generator, so voices left from the case before would add to the
            // count.
            scope.ClearVoices();
        }
        const std::string name(c.length, 'n');
        ASSERT_EQ(Play(stereo, Request(name, "w")), 1);
        EXPECT_EQ(Play(stereo, Request(name, "w"), c.mode), c.answer);
        EXPECT_EQ(VoiceCount(stereo), c.voices);
    }
}

TEST_F(SynthesizeGeneratorTest, PlayVoicesCountsNewVoices)
{
    sounds.Add("w", std::vector<double>(100, 1.0));
    std::vector<CRequest> requests = {Request("a", "w"), Request("b", "w"), Request("a", "w")};
    // The second "a" restarts the first and is not counted; replacing it would have left an
    // "a.000" in the list below. A request that fails ends the run with 0, so "e" never starts,
    // while "c", started before the failure, plays on.
    EXPECT_EQ(CSynthesizeGenerator::PlayVoices(stereo, requests), 2);
    std::vector<CRequest> failing = {Request("c", "w"), Request("d", "missing"), Request("e", "w")};
    EXPECT_EQ(CSynthesizeGenerator::PlayVoices(stereo, failing), 0);
    EXPECT_EQ(ModifierNames(stereo), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SynthesizeGeneratorTest, TheStreamRewindsVoicesOnlyAtLocationZero)
{
    sounds.AddRamp("ramp", 100);
    ASSERT_EQ(Play(mono, Request("r", "ramp", 1.0)), 1);
    CSynthesizeGenerator::CSampleIterator stream(mono);
    for (int i = 0; i < 5; ++i)
        stream.Get();
    // A location other than 0 is ignored: the stream still reports 0 and the voice stays where it
    // was. That is frame 16 and not 5, because the reads rendered a whole block.
    stream.SetLocation(5);
    EXPECT_EQ(stream.GetLocation(), 0);
    EXPECT_TRUE(stream.HasNext());
    {
        CModifier scope(mono);
        EXPECT_EQ(scope.FindVoice("r")->GetLocation(), 16);
    }
    stream.SetLocation(0);
    CModifier scope(mono);
    EXPECT_EQ(scope.FindVoice("r")->GetLocation(), 0);
}

TEST_F(SynthesizeGeneratorTest, AVoiceStartedInTheBlockHookSurvivesTheEndOfItsNamesake)
{
    // Each block the hook replaces "hat", whose sound ends within the block.
    class CHooked : public CSynthesizeGenerator
    {
    public:
        using CSynthesizeGenerator::CSynthesizeGenerator;
        // The hook runs before its block is rendered, so the new "hat" is heard from that block's
        // first frame. Ending the old voice must not take the new one of the same name with it.
        void OnBlock(std::int32_t, std::int32_t, std::int32_t) override { Play(*this, Request("hat", "tick")); }
    };
    sounds.Add("tick", std::vector<double>(4, 1.0));
    CHooked generator(OutputFormat(1), 16, sounds.cache);
    for (int block = 0; block < 4; ++block) {
        const std::vector<double> out = Pull(generator, 16);
        EXPECT_EQ(out[0], 1.0) << "block " << block;
        EXPECT_EQ(out[4], 0.0);
    }
}

TEST_F(SynthesizeGeneratorTest, AVoiceKeepsPlayingASoundTheCacheRemoved)
{
    sounds.Add("gone", std::vector<double>(64, 0.25));
    ASSERT_EQ(Play(mono, Request("v", "gone")), 1);
    EXPECT_TRUE(sounds.cache.Remove("gone"));
    EXPECT_EQ(sounds.cache.GetRetiredCount(), 1u);
    // Adding a sound while the voice still plays must not release the removed one.
    sounds.AddRamp("other", 4);
    // The retired samples are still there for the voice (ASan would object).
    for (const double value : Pull(mono, 32))
        EXPECT_EQ(value, 0.25);
    {
        CModifier scope(mono);
        scope.ClearVoices();
    }
    // Once no voice holds the removed sound, it must be gone from the retired list by the time
    // another has been added.
    sounds.AddRamp("third", 4);
    EXPECT_EQ(sounds.cache.GetRetiredCount(), 0u);
}

} // namespace

namespace {

// A generator whose blocks hold the values of a table in turn, and which
// notes the start frame its hook is given; its hook resets the counter once.
class CTableGenerator final : public ASynthWaveGenerator
{
public:
    // A block is 4 frames of 2 channels, so each Render call takes 8 values from the table. The
    // position carries over between blocks and wraps at the table's end.
    explicit CTableGenerator(std::vector<double> table)
        : ASynthWaveGenerator(AudioTest::OutputFormat(2), 4), m_table(std::move(table))
    {
    }
    void Render(double* block, std::int32_t frames, std::int32_t channels) override
    {
        for (std::int32_t i = 0; i < frames * channels; ++i)
            block[i] = m_table[m_next++ % m_table.size()];
    }
    void OnBlock(std::int32_t startFrame, std::int32_t, std::int32_t) override
    {
        starts.push_back(startFrame);
        // The counter is moved while a block is being started, so each way of taking values has to
        // go on from the changed counter and not from a copy of its own.
        if (starts.size() == 3)
            SetSampleCounter(2);
    }
    std::vector<std::int32_t> starts;

private:
    std::vector<double> m_table;
    std::size_t m_next = 0;
};

}  // namespace

// A bounce takes the stream's values a run at a time: they are the values the
// stream's Get hands out one by one, rounded and clamped alike whatever they
// are, and the hook sees the same counter.
TEST(SynthWaveGeneratorTest, ValuesTakenAtOnceAreTheValuesTakenOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and cutting off the fraction
    // would wrongly give 1. The halves test ties, and the large, infinite and NaN entries test the
    // clamp. With 25 entries and 8 values a block, an entry meets different places in the block on
    // each pass.
    const std::vector<double> table = {0.0, -0.0, 0.49999999999999994, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 32766.5,
                                       -32766.5, 32767.4, -32767.6, 32767.5, 40000.0, -40000.0, 1e300, -1e300, inf,
                                       -inf, nan, 123.456, -7.5, 2147483648.0, -4294967296.5};
    CTableGenerator one(table);
    CTableGenerator many(table);
    // The stream's Get reads the block rounded whole, in vector steps.
    CTableGenerator rounded(table);
    std::vector<std::int16_t> expected;
    std::vector<std::int16_t> taken;
    std::vector<std::int16_t> got;
    // The runs take 82 values in all. Some stay within a block, some stop in the middle of one,
    // and the run of 31 spans several, so starts and ends fall at varied offsets.
    for (const std::size_t run : {1, 3, 8, 5, 7, 16, 2, 31, 9}) {
        for (std::size_t i = 0; i < run; ++i) {
            expected.push_back(RoundToInt16(one.NextSample()));
            got.push_back(rounded.NextRoundedSample());
        }
        // The vector grows first, and the run is then written into its new tail, which begins at
        // the old size.
        taken.resize(taken.size() + run);
        many.NextSamples(taken.data() + taken.size() - run, run);
        EXPECT_EQ(many.GetSampleCounter(), one.GetSampleCounter());
        EXPECT_EQ(rounded.GetSampleCounter(), one.GetSampleCounter());
    }
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(got, expected);
    // Equal start frames, including those after the reset in the third hook call, show that both
    // ways begin their blocks at the same counter values.
    EXPECT_EQ(many.starts, one.starts);
    EXPECT_GT(one.starts.size(), 3u);
}
