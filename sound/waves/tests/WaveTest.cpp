/*
 * Tests waves through the IWave interface and the typed CWave template, from construction through
 * copying, repair and comparison to selective assignment. The typed suite runs its tests once per
 * sample format; the other tests pick one format and walk tables of cases whose lambdas or
 * selections say what changes. Cases work on a freshly made wave or fixture, so no case sees what
 * an earlier one left behind. The assignment tests share AssignFixture, which holds a source, a
 * target and an unchanged twin of the target, so that both copying and leaving alone can be
 * proved.
 */
#include "sound/waves/TypedWave.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/waves/tests/CountingDomain.h"

namespace {

using SL::CBitDepth;
using SL::CEntityCollection;
using SL::CWaveFormat;
using SL::IWave;

// NaN compares false with everything, so a repair that only asked whether a value is below zero
// would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Typed tests are parameterised by types, not values, so each format code is wrapped in a type.
// The member is constexpr because the tests use it as a template argument, as in
// CWave<TypeParam::value>.
template <SL::SampleFormatCode Code>
struct CodeParam
{
    static constexpr SL::SampleFormatCode value = Code;
};

using WaveCodes = ::testing::Types<CodeParam<SL::INTEGER8>, CodeParam<SL::INTEGER16>, CodeParam<SL::INTEGER24>,
    CodeParam<SL::INTEGER32>, CodeParam<SL::FLOAT32>, CodeParam<SL::FLOAT64>>;

// Holds no state: GoogleTest needs a class template here to instantiate each typed test for every
// entry of WaveCodes.
template <class Param>
class WaveOfEveryCode : public ::testing::Test
{
};
TYPED_TEST_SUITE(WaveOfEveryCode, WaveCodes);

// The wave is const, so this also requires the getters used here, the object getters among them,
// to be callable on a const wave.
TYPED_TEST(WaveOfEveryCode, NewWaveHasTheDefaults)
{
    const SL::CWave<TypeParam::value> wave(CWaveFormat::WAVE);
    EXPECT_EQ(wave.GetSampleFormat().GetCode(), TypeParam::value);
    EXPECT_EQ(wave.GetBitDepth().GetCode(), TypeParam::value);
    EXPECT_TRUE(wave.GetWaveFormat() == CWaveFormat::WAVE);
    EXPECT_EQ(wave.GetSampleRate(), 32000.0);
    EXPECT_EQ(wave.GetKey1(), 60.0);
    EXPECT_EQ(wave.GetKey2(), 60.0);
    EXPECT_EQ(wave.GetKey3(), 60.0);
    EXPECT_EQ(wave.GetAux1(), 120.0);
    EXPECT_EQ(wave.GetAux2(), 120.0);
    EXPECT_EQ(wave.GetAux3(), 120.0);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would otherwise split the macro argument.
    EXPECT_EQ(wave.GetRegion(), (SL::CLocationRange{0, 0}));
    EXPECT_EQ(wave.GetNumber(), 0);
    EXPECT_TRUE(wave.GetLineList().empty());
    EXPECT_TRUE(wave.GetMemo().empty());
    EXPECT_EQ(wave.GetHorizontalSelection(), (SL::CSelectionRange{0, 0}));
    EXPECT_EQ(wave.GetVerticalSelection(), (SL::CSelectionRange{0, 0}));
    // ASSERT rather than EXPECT, because the next line dereferences the pointer and the test must
    // stop here if it is null.
    ASSERT_NE(wave.GetLoopObject(), nullptr);
    EXPECT_TRUE(wave.GetLoopObject()->Equals(SL::CLoop()));
    ASSERT_NE(wave.GetEnvelopeObject(), nullptr);
    // The envelope starts with the format NONE whatever format the wave was given, while the
    // channel collection below takes over the wave's own.
    EXPECT_TRUE(wave.GetEnvelopeObject()->GetWaveFormat() == CWaveFormat::NONE);
    EXPECT_EQ(wave.GetChannelCollectionObject()->size(), 0u);
    EXPECT_TRUE(wave.GetChannelCollectionObject()->GetWaveFormat() == CWaveFormat::WAVE);
    EXPECT_EQ(wave.GetRange(), (SL::CLocationRange{0, 0}));
    EXPECT_FALSE(wave.IsActive());
    EXPECT_TRUE(wave.IsValid());
}

// Tells the two ways of copying apart by writing through the copy and reading the source again:
// after Clone the source keeps its 7, after the sharing copy it shows the 5 written through the
// other wave.
TYPED_TEST(WaveOfEveryCode, CloneCopiesDeeplyAndTheSharingCopySharesSamples)
{
    using Wave = SL::CWave<TypeParam::value>;
    using Element = typename Wave::Channels::Channel::Element;
    Wave source(CWaveFormat::WAVE);
    // Channels come first and the range second, so that channel 1 has a frame 2 to write to in the
    // lines below.
    source.GetTypedChannels().Reset(2);
    source.SetRange({0, 4});
    *source.GetTypedChannels().At(1)->GetAt(2) = Element(7);
    source.SetName("kick");
    source.GetLoopObject()->SetLoopEndFrame(3);

    // Clone hands over a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<IWave> clone(source.Clone());
    EXPECT_TRUE(clone->Equals(source));
    // A cast to a reference throws std::bad_cast when the clone is of another class, which fails
    // the test; no null check is needed.
    auto& cloned = dynamic_cast<Wave&>(*clone);
    *cloned.GetTypedChannels().At(1)->GetAt(2) = Element(9);
    cloned.GetLoopObject()->SetLoopEndFrame(1);
    EXPECT_TRUE(*source.GetTypedChannels().At(1)->GetAt(2) == Element(7));
    EXPECT_EQ(source.GetLoopObject()->GetLoopEndFrame(), 3);

    // With false as second argument the samples are shared, but the collection object and the loop
    // are still separate ones.
    Wave sharing(source, false);
    EXPECT_TRUE(sharing.Equals(source));
    EXPECT_NE(sharing.GetChannelCollectionObject(), source.GetChannelCollectionObject());
    *sharing.GetTypedChannels().At(1)->GetAt(2) = Element(5);
    EXPECT_TRUE(*source.GetTypedChannels().At(1)->GetAt(2) == Element(5));
    // Reducing the copy to one channel must not reach the source, which still counts two: the list
    // of channels is its own even though the samples are common.
    sharing.GetTypedChannels().Reset(1);
    EXPECT_EQ(source.GetChannelCollectionObject()->size(), 2u);
    EXPECT_NE(sharing.GetLoopObject(), source.GetLoopObject());
}

// Six depths have a wave class of their own; the other five, NONE included, fall back to FLOAT64.
// The made wave then reports the depth of its class, not the one asked for.
TEST(WaveFactoryTest, PicksTheWaveBySampleFormat)
{
    struct Row
    {
        // A reference, so the rows point at the CBitDepth constants themselves and copy nothing.
        const CBitDepth& depth;
        SL::SampleFormatCode made;
    };
    const Row rows[] = {
        {CBitDepth::INTEGER8, SL::INTEGER8},
        {CBitDepth::INTEGER16, SL::INTEGER16},
        {CBitDepth::INTEGER24, SL::INTEGER24},
        {CBitDepth::INTEGER32, SL::INTEGER32},
        {CBitDepth::FLOAT32, SL::FLOAT32},
        {CBitDepth::FLOAT64, SL::FLOAT64},
        {CBitDepth::NONE, SL::FLOAT64},
        {CBitDepth::INTEGER8S, SL::FLOAT64},
        {CBitDepth::COMPLEX32, SL::FLOAT64},
        {CBitDepth::COMPLEX64, SL::FLOAT64},
        {CBitDepth::POINT64, SL::FLOAT64},
    };
    for (const Row& row : rows) {
        const std::unique_ptr<IWave> wave = SL::CreateWave(CWaveFormat::GENERAL, row.depth);
        ASSERT_TRUE(wave) << row.depth.ToString();
        EXPECT_EQ(wave->GetSampleFormat().GetCode(), row.made) << row.depth.ToString();
        EXPECT_EQ(wave->GetBitDepth().GetCode(), row.made) << row.depth.ToString();
        EXPECT_TRUE(wave->GetWaveFormat() == CWaveFormat::GENERAL);
    }
    // The codes above are only what the wave reports; the cast proves the concrete class behind
    // the interface. The temporary unique_ptr lives until the end of the full expression, long
    // enough for the cast pointer to be compared.
    EXPECT_NE(dynamic_cast<SL::CWave<SL::INTEGER8>*>(SL::CreateWave(CWaveFormat::WAVE, CBitDepth::INTEGER8).get()),
        nullptr);
}

// Setters store bad values as given, IsValid reports them and Update repairs them. Each case
// checks all three stages, so a setter that corrected its input at once would fail at the first
// IsValid.
TEST(WaveTest, UpdateRepairsWhatIsValidReports)
{
    struct Case
    {
        const char* what;
        // Plain function pointers suffice, since the lambdas capture nothing; kNaN is a constant
        // outside any function and needs no capture.
        void (*spoil)(IWave&);
        bool (*repaired)(const IWave&);
    };
    // Bad numbers become 0, not the defaults: a key of -60 ends as 0 and not as 60. Even -1e-9
    // counts as negative, so there is no tolerance. A loop that starts at 9, after its end, is
    // repaired by moving the end up to 9.
    const Case cases[] = {
        {"negative rate", [](IWave& w) { w.SetSampleRate(-1); }, [](const IWave& w) { return w.GetSampleRate() == 0; }},
        {"NaN key", [](IWave& w) { w.SetKey2(kNaN); }, [](const IWave& w) { return w.GetKey2() == 0; }},
        {"negative key 1", [](IWave& w) { w.SetKey1(-60); }, [](const IWave& w) { return w.GetKey1() == 0; }},
        {"negative key 3", [](IWave& w) { w.SetKey3(-1e-9); }, [](const IWave& w) { return w.GetKey3() == 0; }},
        {"NaN aux", [](IWave& w) { w.SetAux3(kNaN); }, [](const IWave& w) { return w.GetAux3() == 0; }},
        {"negative aux", [](IWave& w) { w.SetAux1(-5); }, [](const IWave& w) { return w.GetAux1() == 0; }},
        {"negative aux 2", [](IWave& w) { w.SetAux2(-5); }, [](const IWave& w) { return w.GetAux2() == 0; }},
        {"negative number", [](IWave& w) { w.SetNumber(-3); }, [](const IWave& w) { return w.GetNumber() == 0; }},
        {"reversed loop", [](IWave& w) { w.GetLoopObject()->SetLoopStartFrame(9); },
            [](const IWave& w) { return w.GetLoopObject()->GetLoopEndFrame() == 9; }},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<IWave> wave = SL::CreateWave(CWaveFormat::WAVE, CBitDepth::INTEGER16);
        c.spoil(*wave);
        EXPECT_FALSE(wave->IsValid()) << c.what;
        wave->Update();
        EXPECT_TRUE(c.repaired(*wave)) << c.what;
        EXPECT_TRUE(wave->IsValid()) << c.what;
    }

    // Zero is allowed, and -0.0 becomes +0.0.
    const std::unique_ptr<IWave> wave = SL::CreateWave(CWaveFormat::WAVE, CBitDepth::FLOAT64);
    wave->SetSampleRate(-0.0);
    EXPECT_TRUE(wave->IsValid());
    wave->Update();
    // The sign bit has to be read directly, because -0.0 == 0.0 is true and a plain comparison
    // could not see the change.
    EXPECT_FALSE(std::signbit(wave->GetSampleRate()));
}

// Counts the calls that reach the domain, then makes single checks fail to see whether the wave
// passes the result on.
TEST(WaveTest, DomainSeesConstructionUpdateAndValidity)
{
    // Must stand before the wave, since the updates made during construction are part of what is
    // counted.
    SL::Testing::CCountingDomainScope domain;
    SL::CWave<SL::FLOAT64> wave(CWaveFormat::WAVE);
    EXPECT_EQ(domain->wave.updates, 1);
    EXPECT_EQ(domain->loop.updates, 2); // made, then updated with the wave
    EXPECT_EQ(domain->envelope.updates, 2);
    wave.Update();
    EXPECT_EQ(domain->wave.updates, 2);
    domain->envelope.valid = false;
    EXPECT_FALSE(wave.IsValid());
    // The envelope is made valid again first, so that the next failure can only come from the
    // wave's own check.
    domain->envelope.valid = true;
    domain->wave.valid = false;
    EXPECT_FALSE(wave.IsValid());
}

// Text is split at each line feed, and a carriage return stays as part of its line. Joining puts a
// line feed after every line, so "one\ntwo" comes back as "one\ntwo\n", while an empty text gives
// no lines at all and "\n" gives one empty line.
TEST(WaveTest, TextLines)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
        std::string back;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"one\r\ntwo\r\n", {"one\r", "two\r"}, "one\r\ntwo\r\n"},
        {"one\ntwo", {"one", "two"}, "one\ntwo\n"},
        {"a\n\nb\n", {"a", "", "b"}, "a\n\nb\n"},
        {"\n", {""}, "\n"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<IWave> wave = SL::CreateWave(CWaveFormat::WAVE, CBitDepth::FLOAT64);
        // Sets other text first, to show that SetLines replaces the list and does not append to
        // it, even when the new text is empty.
        wave->SetLines("old\n");
        wave->SetLines(c.text);
        EXPECT_EQ(wave->GetLineList(), c.lines) << c.text;
        EXPECT_EQ(wave->GetLines(), c.back) << c.text;
    }
}

// First the class and the wave format must match, then every single change in the table must be
// enough to make two waves unequal.
TEST(WaveTest, EqualityLooksAtTypeValuesAndChannels)
{
    EXPECT_TRUE(SL::CWave<SL::FLOAT64>(CWaveFormat::WAVE).Equals(SL::CWave<SL::FLOAT64>(CWaveFormat::WAVE)));
    EXPECT_FALSE(SL::CWave<SL::INTEGER16>(CWaveFormat::WAVE).Equals(SL::CWave<SL::FLOAT64>(CWaveFormat::WAVE)));
    EXPECT_FALSE(SL::CWave<SL::FLOAT64>(CWaveFormat::WAVE).Equals(SL::CWave<SL::FLOAT64>(CWaveFormat::FFT)));
    EXPECT_FALSE(SL::CWave<SL::FLOAT64>(CWaveFormat::WAVE).Equals(SL::CLoop()));

    // Each entry changes one thing on a default wave, so a field that Equals forgot shows up as
    // the failing index. Add an entry here when a wave gains a compared value.
    void (*changes[])(IWave&) = {
        [](IWave& w) { w.SetSampleRate(44100); },
        [](IWave& w) { w.SetBitDepth(CBitDepth::INTEGER24); },
        [](IWave& w) { w.SetKey1(61); },
        [](IWave& w) { w.SetKey2(61); },
        [](IWave& w) { w.SetKey3(61); },
        [](IWave& w) { w.SetAux1(1); },
        [](IWave& w) { w.SetAux2(1); },
        [](IWave& w) { w.SetAux3(1); },
        [](IWave& w) { w.SetRegion({0, 1}); },
        [](IWave& w) { w.SetNumber(1); },
        [](IWave& w) { w.SetLines("x"); },
        [](IWave& w) { w.SetMemo("m"); },
        [](IWave& w) { w.SetHorizontalSelection({0, 1}); },
        [](IWave& w) { w.SetVerticalSelection({1, 0}); },
        [](IWave& w) { w.GetLoopObject()->SetLoopParameter(1); },
        [](IWave& w) { w.GetEnvelopeObject()->SetCurveType(SL::IEnvelope::CCurveType::SPL); },
        [](IWave& w) { w.GetChannelCollectionObject()->Reset(1); },
        [](IWave& w) { w.SetCaption("c"); },
        [](IWave& w) { w.SetSampleRate(kNaN); },
    };
    const SL::CWave<SL::FLOAT64> base(CWaveFormat::WAVE);
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SL::CWave<SL::FLOAT64> changed(CWaveFormat::WAVE);
        changes[i](changed);
        // Compared in both directions, since a comparison that looked only at one side's contents
        // could pass one way and fail the other.
        EXPECT_FALSE(changed.Equals(base)) << "change " << i;
        EXPECT_FALSE(base.Equals(changed)) << "change " << i;
    }
}

// Getting back the same pointers shows that the wave holds the caller's objects and not copies of
// them.
TEST(WaveTest, ChannelsLoopAndEnvelopeAreHeldByTheWave)
{
    SL::CWave<SL::INTEGER16> wave(CWaveFormat::WAVE);
    auto collection = boost::make_shared<SL::CChannelCollection>(CWaveFormat::WAVE);
    // The collection is made outside the wave, so it is given the factory for the matching sample
    // format before Reset asks for two channels.
    collection->SetChannelFactory(&SL::CreateChannel<SL::INTEGER16>);
    collection->Reset(2);
    wave.SetChannelCollection(collection);
    EXPECT_EQ(wave.GetChannelCollection(), collection);
    wave.SetRange({2, 10});
    // Read through the caller's own collection pointer: setting the range on the wave reaches the
    // channels in it.
    EXPECT_EQ((*collection)[1]->GetRange(), (SL::CLocationRange{2, 10}));
    EXPECT_EQ(wave.GetRange(), (SL::CLocationRange{2, 10}));

    auto loop = boost::make_shared<SL::CLoop>();
    wave.SetLoop(loop);
    EXPECT_EQ(wave.GetLoop(), loop);
    auto envelope = boost::make_shared<SL::CEnvelope>(CWaveFormat::AMPLITUDE_ENVELOPE);
    wave.SetEnvelope(envelope);
    EXPECT_EQ(wave.GetEnvelopeObject(), envelope.get());

    // A wave never ends up without channels, loop or envelope.
    wave.SetChannelCollection(nullptr);
    wave.SetLoop(nullptr);
    wave.SetEnvelope(nullptr);
    // The same pointers as before, so null is ignored and does not swap in new default objects.
    EXPECT_EQ(wave.GetChannelCollection(), collection);
    EXPECT_EQ(wave.GetLoop(), loop);
    EXPECT_EQ(wave.GetEnvelope(), envelope);
}

// Two waves that differ in everything an assignment can copy.
struct AssignFixture
{
    SL::CWave<SL::FLOAT64> source{CWaveFormat::WAVE};
    SL::CWave<SL::FLOAT64> target{CWaveFormat::WAVE};
    SL::CWave<SL::FLOAT64> untouched{CWaveFormat::WAVE};

    AssignFixture()
    {
        // Target and untouched are built alike, which lets ChannelKept compare against untouched
        // to see that nothing was written to the target.
        for (SL::CWave<SL::FLOAT64>* wave : {&target, &untouched}) {
            wave->GetTypedChannels().Reset(2);
            wave->SetRange({0, 3});
        }
        // Three channels against the target's two, so that an assignment meets unequal counts.
        source.GetTypedChannels().Reset(3);
        source.SetRange({0, 3});
        // Gives each sample a value of its own: channel 1, frame 2 holds 0.25 * 2 + 2 = 2.5. None
        // is zero and none repeats, so a channel copied to the wrong place is noticed, and
        // quarters are exact in binary.
        for (std::uint32_t c = 0; c < 3; ++c) {
            for (std::int32_t f = 0; f < 3; ++f)
                *source.GetTypedChannels().At(c)->GetAt(f) = 0.25 * (c + 1) + f;
            source.GetTypedChannels().At(c)->SetLevel(0.5);
        }
        source.SetActive(true);
        source.SetName("snare");
        source.SetSampleRate(44100);
        source.SetBitDepth(CBitDepth::INTEGER24);
        source.SetKey1(50);
        source.SetKey2(51);
        source.SetKey3(52);
        source.SetAux1(1);
        source.SetAux2(2);
        source.SetAux3(3);
        source.SetRegion({1, 2});
        source.SetNumber(4);
        source.SetLines("a\nb\n");
        source.SetMemo("memo");
        source.SetHorizontalSelection({1, 2});
        source.SetVerticalSelection({-1, 1});
        source.GetEnvelopeObject()->SetCurveType(SL::IEnvelope::CCurveType::LOG);
        source.GetLoopObject()->SetLoopEndFrame(2);
        source.GetLoopObject()->SetLoopMode(SL::CLoopMode::FWD);
    }

    // Covers the plain values as one group; the two selections are left out because an assignment
    // can copy each of them by itself.
    bool ValuesCopied() const
    {
        return target.IsActive() && target.GetName() == "snare" && target.GetSampleRate() == 44100
            && target.GetBitDepth() == CBitDepth::INTEGER24 && target.GetKey1() == 50 && target.GetKey2() == 51
            && target.GetKey3() == 52 && target.GetAux1() == 1 && target.GetAux2() == 2 && target.GetAux3() == 3
            && target.GetRegion() == SL::CLocationRange{1, 2} && target.GetNumber() == 4
            && target.GetLines() == "a\nb\n" && target.GetMemo() == "memo";
    }
    // Not simply the opposite of ValuesCopied: after a partial copy both can be false, which is
    // how such a copy is caught.
    bool ValuesKept() const
    {
        return !target.IsActive() && target.GetName().empty() && target.GetSampleRate() == 32000
            && target.GetKey2() == 60 && target.GetNumber() == 0 && target.GetLineList().empty();
    }
    bool HorizontalCopied() const { return target.GetHorizontalSelection() == SL::CSelectionRange{1, 2}; }
    bool VerticalCopied() const { return target.GetVerticalSelection() == SL::CSelectionRange{-1, 1}; }
    // The index must be below 2, the number of channels the target has.
    bool ChannelCopied(std::uint32_t c) const
    {
        return target.GetTypedChannels().At(c)->Equals(*source.GetTypedChannels().At(c));
    }
    bool ChannelKept(std::uint32_t c) const
    {
        return target.GetTypedChannels().At(c)->Equals(*untouched.GetTypedChannels().At(c));
    }
    bool EnvelopeCopied() const { return target.GetEnvelopeObject()->Equals(*source.GetEnvelopeObject()); }
    bool LoopCopied() const { return target.GetLoopObject()->Equals(*source.GetLoopObject()); }
};

// Builds a selection of one node with nothing above it. That serves for flags on a wave, and also
// for a channel or loop that lacks its wave.
CEntityCollection<> Node(std::int32_t type, std::int32_t index, std::int32_t flags)
{
    CEntityCollection<> selection;
    selection.Append({type, index, flags});
    return selection;
}

TEST(WaveAssignTest, EmptySelectionCopiesEverything)
{
    AssignFixture f;
    f.target.Assign(f.source, CEntityCollection<>());
    EXPECT_TRUE(f.ValuesCopied());
    EXPECT_TRUE(f.HorizontalCopied());
    EXPECT_TRUE(f.VerticalCopied());
    EXPECT_TRUE(f.ChannelCopied(0));
    EXPECT_TRUE(f.ChannelCopied(1));
    EXPECT_EQ(f.target.GetChannelCollectionObject()->size(), 2u); // up to the smaller count
    EXPECT_TRUE(f.EnvelopeCopied());
    EXPECT_TRUE(f.LoopCopied());
    EXPECT_TRUE(f.target.Equals(f.target));
}

TEST(WaveAssignTest, SelectionsNameWhatIsCopied)
{
    using SL::EntityType;
    CEntityCollection<> channelOne;
    // The channel is appended below the wave node, unlike the lone nodes that Node makes; only
    // with a wave above it does a channel have an effect.
    channelOne.AddWave(-1).AddChannel(1);
    CEntityCollection<> envelope;
    envelope.AddWave(0).AppendEnvelope();
    CEntityCollection<> loop;
    loop.AddWave(-1).AppendLoop().SetAllFlags(SL::LoopChangeFlag::CurrentFrame);
    struct Case
    {
        const char* what;
        CEntityCollection<> selection;
        bool values, horizontal, vertical, channel0, channel1, envelope, loop;
    };
    // The columns follow the order of the bools in Case. On a wave node, flags 0 mean everything,
    // 0x10 and 0x20 only the horizontal or vertical selection, and the other flags tried, 2 and
    // 0x40, all plain values. The indices -1, 0 and 5 make no difference.
    const Case cases[] = {
        {"horizontal selection of any index", Node(EntityType::Wave, 5, 0x10), false, true, false, false, false, false, false},
        {"vertical selection", Node(EntityType::Wave, -1, 0x20), false, false, true, false, false, false, false},
        {"a name flag means all values", Node(EntityType::Wave, -1, 2), true, false, false, false, false, false, false},
        {"unknown wave flags mean all values", Node(EntityType::Wave, 0, 0x40), true, false, false, false, false, false, false},
        {"the whole wave", Node(EntityType::Wave, 0, 0), true, true, true, true, true, true, true},
        {"channels without a wave above", Node(EntityType::Channel, -1, 0), false, false, false, false, false, false, false},
        {"a loop without a wave above", Node(EntityType::Loop, 0, 0), false, false, false, false, false, false, false},
        {"a channel of one index names every channel", channelOne, false, false, false, true, true, false, false},
        {"the envelope", envelope, false, false, false, false, false, true, false},
        {"the loop by one of its flags", loop, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pair for each case, since an assignment changes the target for good.
        AssignFixture f;
        f.target.Assign(f.source, c.selection);
        EXPECT_EQ(f.ValuesCopied(), c.values);
        if (!c.values) {
            EXPECT_TRUE(f.ValuesKept());
        }
        EXPECT_EQ(f.HorizontalCopied(), c.horizontal);
        EXPECT_EQ(f.VerticalCopied(), c.vertical);
        EXPECT_EQ(f.ChannelCopied(0), c.channel0);
        // Copied and kept are both checked, so a channel that was only partly overwritten fails
        // whichever result is expected.
        EXPECT_EQ(f.ChannelKept(0), !c.channel0);
        EXPECT_EQ(f.ChannelCopied(1), c.channel1);
        EXPECT_EQ(f.ChannelKept(1), !c.channel1);
        EXPECT_EQ(f.EnvelopeCopied(), c.envelope);
        EXPECT_EQ(f.LoopCopied(), c.loop);
    }
}

// Assign copies a rate of -5 as it stands and leaves the target invalid; setting it to 0 is left
// to Update.
TEST(WaveAssignTest, NothingIsNormalised)
{
    AssignFixture f;
    f.source.SetSampleRate(-5);
    f.target.Assign(f.source, CEntityCollection<>());
    EXPECT_EQ(f.target.GetSampleRate(), -5);
    EXPECT_FALSE(f.target.IsValid());
}

// Names come out from the lowest bit up: 0x13 is 0x10 + 2 + 1 and gives three names, 0x3C is 0x20
// + 0x10 + 8 + 4 and gives four. Bits without a name add nothing, not even empty brackets.
TEST(WaveTest, ChangeFlagTexts)
{
    EXPECT_EQ(SL::WaveChangeFlagsToString(0x13), "(Activity)(Name)(HorizontalSelection)");
    EXPECT_EQ(SL::WaveChangeFlagsToString(0x3C), "(Caption)(Text)(HorizontalSelection)(VerticalSelection)");
    EXPECT_EQ(SL::WaveChangeFlagsToString(0x40 | 0x100), "");
}

} // namespace
