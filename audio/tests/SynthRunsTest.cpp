#include "SynthFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AudioTest;
using CModifier = CSynthesizeGenerator::CModifier;
using CState = CSynthesizeGenerator::CVoiceState;

// One way a voice is shaped: its loop and its envelope.
struct CShape
{
    const char* what;
    int loopModeId;
    int start;
    int loopStart;
    int loopEnd;
    int attack;
    int decay;
    double decayLevel;
    int secondDecay;
    double sustain;
    int release;
    double releaseLevel;
};

const CShape kShapes[] = {
    {"one shot", 0, 0, 0, -1, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"one shot, enveloped to silence", 0, 0, 0, -1, 30, 200, 0.6, 400, 0.0, 0, 0.0},
    {"one shot, sustained", 0, 0, 0, -1, 1, 50, 0.5, 50, 0.5, 100, -1.0},
    {"forward loop entered from its start", 1, 0, 300, 700, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"forward loop with a late start", 1, 500, 100, 900, 13, 77, 0.3, 2000, 0.2, 50, -1.0},
    {"forward loop of one frame", 1, 0, 400, 401, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"forward loop past the sound's end", 1, 900, 950, 1300, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"forward loop starting past the end", 1, 1500, 100, 200, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"loop whose ends are swapped", 1, 0, 800, 200, 5, 5, 0.9, 5, 0.8, 5, -1.0},
    {"alternating loop", 3, 0, 200, 333, 40, 600, 0.6, 2500, 0.0, 0, 0.0},
    {"alternating loop of two frames", 3, 0, 500, 502, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"signed alternating loop", 7, 10, 40, 63, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"alternating loop ending past the sound", 3, 0, 600, 1200, 7, 9, 0.4, 11, 0.3, 13, -1.0},
    {"reverse one shot", 8, 0, 0, -1, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"reverse forward loop", 9, 20, 100, 600, 3, 300, 0.5, 300, 0.25, 0, -1.0},
    {"reverse alternating loops", 11, 0, 100, 170, 0, 0, 1.0, 0, 1.0, 0, -1.0},
    {"signed reverse alternating loop", 15, 0, 50, 90, 100, 0, 1.0, 0, 1.0, 0, -1.0},
};

// Plays one shape from the block hook: started, retriggered, replaced while
// the old voice fades, under a moving master level.
class CShapePlayer : public CSynthesizeGenerator
{
public:
    CShapePlayer(const CShape& shape, int channels, CBufferedWaveSamples& cache)
        : CSynthesizeGenerator(OutputFormat(channels), 16, cache), m_shape(shape)
    {
    }

    void OnBlock(std::int32_t start, std::int32_t frames, std::int32_t) override
    {
        CModifier scope(*this);
        const auto at = [&](std::int32_t frame) { return frame >= start && frame < start + frames; };
        if (at(0))
            Start(scope, 0, 30);
        if (at(720))
            Start(scope, 0, 64); // retrigger
        if (at(1504))
            Start(scope, 1, 100); // replace: the old voice fades
        if (at(2000))
            scope.SetMasterLevel(0.3);
        if (at(2600))
            Start(scope, 2, 127); // a layer beside it
        if (at(3200)) {
            scope.ChokeVoice("v"); // a quick fade under another name
            Start(scope, 0, 40);
        }
    }

private:
    void Start(CModifier& scope, int mode, std::uint8_t pan)
    {
        CRequest request = Request("v", "sound", 9000.0);
        request.gain = 0.8;
        request.pan = pan;
        request.loopModeId = m_shape.loopModeId;
        request.start = m_shape.start;
        request.loopStart = m_shape.loopStart;
        request.loopEnd = m_shape.loopEnd;
        request.attackTime = m_shape.attack;
        request.decayTime = m_shape.decay;
        request.decayLevel = m_shape.decayLevel;
        request.secondDecayTime = m_shape.secondDecay;
        request.sustainLevel = m_shape.sustain;
        request.releaseTime = m_shape.release;
        request.releaseLevel = m_shape.releaseLevel;
        scope.PlayVoice(request, mode);
    }

    const CShape& m_shape;
};

struct CRender
{
    std::vector<double> values;
    std::vector<std::pair<std::string, CState>> states;
    std::vector<double> envelopeValues;
};

CRender Render(const CShape& shape, int channels, bool runs, bool wide, CBufferedWaveSamples& cache)
{
    CShapePlayer player(shape, channels, cache);
    player.SetReadInRuns(runs);
    player.SetWideVectors(wide);
    CRender render;
    render.values = Pull(player, 4000);
    CModifier scope(player);
    scope.GetVoiceStates(render.states);
    for (const auto& [name, state] : render.states)
        render.envelopeValues.push_back(scope.FindVoice(name)->GetDecorator().GetLastEnvelopeValue());
    return render;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Reading a voice in runs is only a faster way of reading it value by value:
// every value, state and envelope value must agree to the bit, for every loop
// mode, loops that reach past the sound, envelopes of every stage, retriggers,
// fades, chokes and a moving master level, on one and on two output channels, with
// the build's own vectors and with the wider ones the processor may have.
TEST(SynthRunsTest, RunsGiveTheValuesOfTheIterators)
{
    CSounds sounds;
    std::vector<double> values(1000);
    for (std::size_t f = 0; f < values.size(); ++f)
        values[f] = static_cast<double>(f % 97) / 48.5 - 1.0 + static_cast<double>(f) * 1e-4;
    sounds.Add("sound", values);
    for (const CShape& shape : kShapes) {
        for (const int channels : {1, 2}) {
            const CRender iterators = Render(shape, channels, false, false, sounds.cache);
            for (const bool wide : {false, true}) {
                SCOPED_TRACE(std::string(shape.what) + ", channels " + std::to_string(channels)
                             + (wide ? ", wide vectors" : ""));
                const CRender runs = Render(shape, channels, true, wide, sounds.cache);
                EXPECT_TRUE(SameBits(runs.values, iterators.values));
                ASSERT_EQ(runs.states.size(), iterators.states.size());
                for (std::size_t i = 0; i < runs.states.size(); ++i) {
                    const CState& a = runs.states[i].second;
                    const CState& b = iterators.states[i].second;
                    EXPECT_EQ(runs.states[i].first, iterators.states[i].first);
                    EXPECT_EQ(a.position, b.position);
                    EXPECT_EQ(a.end, b.end);
                    EXPECT_EQ(a.hasNext, b.hasNext);
                    EXPECT_EQ(a.finished, b.finished);
                    EXPECT_EQ(a.fade, b.fade);
                }
                EXPECT_TRUE(SameBits(runs.envelopeValues, iterators.envelopeValues));
            }
        }
    }
}

// The audio thread does not wait for a modifier scope that holds the voices
// (no stream over the generator, so the scope took the lock): that block
// comes out silent and the voices go on from where they were.
TEST(SynthRunsTest, ABlockMeetingAModifierScopeIsSilentAndDeferred)
{
    CSounds sounds;
    sounds.AddRamp("ramp", 200);
    CSynthesizeGenerator held(OutputFormat(2), 16, sounds.cache);
    CSynthesizeGenerator free(OutputFormat(2), 16, sounds.cache);
    Play(held, Request("r", "ramp", 1.0));
    Play(free, Request("r", "ramp", 1.0));
    const std::vector<double> expected = Pull(free, 32);

    std::vector<double> first;
    {
        CModifier scope(held);
        std::thread([&] { first = Pull(held, 16); }).join();
    }
    EXPECT_EQ(first, std::vector<double>(32, 0.0));
    EXPECT_EQ(held.GetDeferredBlockCount(), 1);
    std::vector<double> rest = Pull(held, 32);
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(held.GetSampleCounter(), 96);
}

// A scope that hands its changes over is heard exactly as one that changes
// the voices under the lock: from the next block on, whatever it asked for
// at once, whether it came at a block's edge or inside one.
TEST(SynthRunsTest, HandedOverChangesSoundAsChangesUnderTheLock)
{
    struct CStep
    {
        std::function<void(CModifier&)> change;
        int frames; // pulled after the change
    };
    const auto play = [](const char* name, int mode, std::uint8_t pan = 64) {
        return [=](CModifier& scope) {
            CRequest request = Request(name, "ramp", 1.0);
            request.pan = pan;
            scope.PlayVoice(request, mode);
        };
    };
    const std::vector<CStep> steps = {
        {play("a", 1), 5},
        {play("b", 1, 0), 20},
        {play("a", 0), 3},
        {play("a", 1), 40},
        {play("b", 2, 127), 16},
        {[](CModifier& scope) { scope.SetMasterLevel(0.5); }, 7},
        {[](CModifier& scope) { scope.RemoveVoice("b"); }, 30},
        {[&](CModifier& scope) {
             scope.ChokeVoice("a");
             play("a", 0)(scope);
         },
         300},
        {[&](CModifier& scope) {
             scope.SetVoiceLimit(2);
             play("c", 1)(scope);
             play("d", 1)(scope);
         },
         50},
        {[](CModifier& scope) { scope.RewindVoices(); }, 9},
        {[&](CModifier& scope) {
             scope.ClearVoices();
             play("e", 1)(scope);
         },
         33},
    };
    CSounds sounds;
    sounds.AddRamp("ramp", 300);
    CSynthesizeGenerator locked(OutputFormat(2), 16, sounds.cache);
    CSynthesizeGenerator handing(OutputFormat(2), 16, sounds.cache);
    // With a stream over it, this thread's scopes hand over: it is not the
    // one making blocks while it opens them.
    const CSynthesizeGenerator::CSampleIterator stream(handing);
    std::vector<double> heardLocked;
    std::vector<double> heardHanding;
    for (const CStep& step : steps) {
        for (CSynthesizeGenerator* generator : {&locked, &handing}) {
            CModifier scope(*generator);
            EXPECT_EQ(scope.IsHandingOver(), generator == &handing);
            step.change(scope);
        }
        const std::vector<double> a = Pull(locked, step.frames);
        const std::vector<double> b = Pull(handing, step.frames);
        heardLocked.insert(heardLocked.end(), a.begin(), a.end());
        heardHanding.insert(heardHanding.end(), b.begin(), b.end());
    }
    EXPECT_EQ(heardHanding, heardLocked);
    EXPECT_EQ(VoiceNames(handing), VoiceNames(locked));
    EXPECT_EQ(handing.GetDeferredBlockCount(), 0);
}

// A reset of the count from another thread waits until the next value is
// handed out, and is what every reader sees meanwhile.
TEST(SynthRunsTest, TheSampleCounterTakesUpAResetAtTheNextValue)
{
    CSounds sounds;
    CSynthesizeGenerator generator(OutputFormat(2), 16, sounds.cache);
    Pull(generator, 5);
    EXPECT_EQ(generator.GetSampleCounter(), 10);
    std::thread([&] { generator.SetSampleCounter(-3); }).join();
    EXPECT_EQ(generator.GetSampleCounter(), -3);
    Pull(generator, 2);
    EXPECT_EQ(generator.GetSampleCounter(), 1);
    generator.SetSampleCounter(2147483647);
    generator.NextSample();
    EXPECT_EQ(generator.GetSampleCounter(), -2147483647 - 1);
}

} // namespace
