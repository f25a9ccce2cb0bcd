/*
 * Tests channels with samples, their attribute record and the null channel. The typed suite runs
 * the basic life cycle for the listed sample formats; the other tests use mostly INTEGER16. Ramp
 * and Decorate prepare a source whose samples and attributes differ from the target's, so that
 * after Assign a value tells which side it came from. The selection passed to Assign decides
 * whether range, samples, attributes or envelope are taken over. Setters store what they are
 * given, IsValid judges it and Update brings it into range.
 */
#include "sound/formats/Channel.h"
#include "sound/formats/NullChannel.h"
#include "sound/formats/tests/SampleFormatTestTypes.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Channel16 = SL::CChannel<SL::INTEGER16>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fixture holds no state. It only gives the typed suite a parameter, whose value member is the
// sample format code.
template <class Format>
class ChannelOfEveryFormat : public ::testing::Test
{
};
TYPED_TEST_SUITE(ChannelOfEveryFormat, SLTest::AllSampleFormats);

TYPED_TEST(ChannelOfEveryFormat, NewChannelCloneAndCopy)
{
    using Channel = SL::CChannel<TypeParam::value>;
    using T = typename Channel::Element;
    Channel channel(SL::CWaveFormat::WAVE);
    EXPECT_EQ(channel.GetLevel(), 1.0);
    EXPECT_EQ(channel.GetPan(), 0.0);
    EXPECT_EQ(channel.GetPeakLevel(), 1.0);
    EXPECT_NE(channel.GetEnvelopeObject(), nullptr);
    EXPECT_EQ(channel.GetRange(), (SL::CLocationRange{0, 0}));
    EXPECT_EQ(channel.GetWaveFormat().GetValue(), SL::CWaveFormat::WAVE.GetValue());
    EXPECT_FALSE(channel.IsNull());
    EXPECT_TRUE(channel.IsValid());

    channel.SetRange({3, 6});
    *channel.GetAt(4) = SLTest::MakeSample<T>(5);
    channel.SetName("left");
    std::unique_ptr<Channel> clone(channel.Clone());
    EXPECT_TRUE(clone->Equals(channel));
    // Clone copies the envelope object too. With a shared one, renaming the clone's envelope would
    // change the original.
    EXPECT_NE(clone->GetEnvelopeObject(), channel.GetEnvelopeObject());
    *clone->GetAt(4) = SLTest::MakeSample<T>(6);
    EXPECT_TRUE(*channel.GetAt(4) == SLTest::MakeSample<T>(5));
    EXPECT_FALSE(clone->Equals(channel));

    // The inherited Clone answers the same kind of copy.
    std::unique_ptr<SL::IChannel> base(static_cast<const SL::IChannel&>(channel).Clone());
    EXPECT_TRUE(base->Equals(channel));

    // Passing false leaves out the samples but keeps the attributes and the start, so the range
    // {3, 6} shrinks to the empty range {3, 3}.
    const Channel withoutSamples(channel, false);
    EXPECT_EQ(withoutSamples.GetRange(), (SL::CLocationRange{3, 3}));
    EXPECT_EQ(withoutSamples.GetName(), "left");

    // Assigning everything copies the range and all samples.
    Channel target(SL::CWaveFormat::WAVE);
    // The target starts with another start and length, so the equality below holds only if the
    // range was taken over together with the samples.
    target.SetRange({5, 50});
    target.Assign(channel, SL::kAllEntities);
    EXPECT_TRUE(target.Equals(channel));
}

TEST(Channel, EqualsNeedsTheSameCodeStartAndSamples)
{
    const SL::CChannel<SL::INTEGER24> i24(SL::CWaveFormat::WAVE);
    const SL::CChannel<SL::INTEGER32> i32(SL::CWaveFormat::WAVE);
    // Both channels are empty with default attributes, so only the format code can make them
    // unequal.
    EXPECT_FALSE(i24.Equals(i32));
    EXPECT_FALSE(SL::CChannel<SL::INTEGER8S>(SL::CWaveFormat::WAVE).Equals(Channel16(SL::CWaveFormat::WAVE)));

    Channel16 a(SL::CWaveFormat::WAVE);
    Channel16 b(SL::CWaveFormat::WAVE);
    a.SetRange({0, 4});
    // Same length, samples not yet written and only the start differing: equality covers where the
    // samples lie, not just their values.
    b.SetRange({1, 5});
    EXPECT_FALSE(a.Equals(b));
    b.SetRange({0, 4});
    EXPECT_TRUE(a.Equals(b));
    b.SetLevel(0.5);
    EXPECT_FALSE(a.Equals(b));

    SL::CChannel<SL::FLOAT32> nan(SL::CWaveFormat::WAVE);
    nan.SetRange({0, 1});
    *nan.GetData() = std::numeric_limits<float>::quiet_NaN();
    std::unique_ptr<SL::CChannel<SL::FLOAT32>> clone(nan.Clone());
    // NaN is unequal to itself, so a channel holding one differs even from its own clone. A
    // bytewise comparison of the samples would answer true here.
    EXPECT_FALSE(nan.Equals(*clone));
}

TEST(Channel, PanIsStoredAsGivenValidatedAndClampedByUpdate)
{
    struct Case
    {
        double pan;
        bool valid;
        double updated;
    };
    // The limits -1 and 1 are themselves valid, and a value just past one, such as -1.0000001, is
    // not. Update moves a pan to the nearer limit; NaN has no nearer one and becomes 1.0.
    const std::vector<Case> cases = {
        {1.5, false, 1.0}, {-3.0, false, -1.0}, {5.0, false, 1.0},      {0.25, true, 0.25},
        {1.0, true, 1.0},  {-1.0, true, -1.0},  {-1.0000001, false, -1.0}, {kNaN, false, 1.0},
    };
    for (const Case& c : cases) {
        Channel16 channel(SL::CWaveFormat::WAVE);
        channel.SetPan(c.pan);
        // NaN fails the == comparison even when it was stored unchanged, hence the second
        // condition.
        EXPECT_TRUE(channel.GetPan() == c.pan || std::isnan(c.pan)) << c.pan;
        EXPECT_EQ(channel.IsValid(), c.valid) << c.pan;
        channel.Update();
        EXPECT_EQ(channel.GetPan(), c.updated) << c.pan;
        EXPECT_TRUE(channel.IsValid()) << c.pan;
    }
}

TEST(ChannelAttributes, RecordsCompareExactlyAndCopyTheirEnvelope)
{
    // A record made on its own has no wave format yet, but it already owns an envelope and is
    // valid.
    SL::AChannel record;
    EXPECT_EQ(record.GetWaveFormat().GetValue(), SL::CWaveFormat::NONE.GetValue());
    EXPECT_TRUE(record.HasEnvelope());
    EXPECT_TRUE(record.IsValid());

    SL::AChannel peak(record);
    EXPECT_TRUE(peak.Equals(record));
    peak.SetPeakLevel(0.5);
    EXPECT_FALSE(peak.Equals(record));

    SL::AChannel nan;
    nan.SetLevel(kNaN);
    // The level is compared with ==, so a record with a NaN level is unequal to its own copy.
    EXPECT_FALSE(nan.Equals(SL::AChannel(nan)));

    SL::AChannel copy(record);
    EXPECT_NE(copy.GetEnvelopeObject(), record.GetEnvelopeObject());
    copy.GetEnvelopeObject()->SetName("changed");
    EXPECT_EQ(record.GetEnvelopeObject()->GetName(), "");
    EXPECT_FALSE(copy.Equals(record));

    // The envelope is never empty, whatever is set.
    copy.SetEnvelope(nullptr);
    EXPECT_TRUE(copy.HasEnvelope());
    EXPECT_TRUE(copy.IsValid());
}

TEST(ChannelAttributes, FlagText)
{
    // Each set bit yields one bracketed name: 0x1B0 has four bits set and gives four names, 0x42
    // has two and gives two, and 0 gives an empty text.
    EXPECT_EQ(SL::ChannelChangeFlagsToText(0x1B0), "(Sample)(Location)(Pan)(PeakLevel)");
    EXPECT_EQ(SL::ChannelChangeFlagsToText(0x42), "(Name)(Level)");
    EXPECT_EQ(SL::ChannelChangeFlagsToText(0), "");
}

// A channel of INTEGER16 over range whose sample at frame f is base + f.
boost::shared_ptr<Channel16> Ramp(SL::CLocationRange range, short base)
{
    auto channel = boost::make_shared<Channel16>(SL::CWaveFormat::WAVE);
    channel->SetRange(range);
    for (std::int32_t frame = range.start; frame < range.end; ++frame)
        *channel->GetAt(frame) = static_cast<short>(base + frame);
    return channel;
}

// With flags 0 the selection holds a channel node without any flag set, which Assign treats as a
// selection of everything.
SL::CEntityCollection<> ChannelSelection(std::int32_t flags)
{
    SL::CEntityCollection<> selection;
    selection.AddChannel(-1).SetAllFlags(flags);
    return selection;
}

void Decorate(SL::IChannel& channel, const char* name, double level)
{
    channel.SetActive(true);
    channel.SetName(name);
    channel.SetCaption(name);
    channel.SetText(name);
    channel.SetLevel(level);
    channel.SetPan(level - 1.0);
    channel.SetPeakLevel(level);
    channel.GetEnvelopeObject()->SetName(name);
}

TEST(Channel, AssignFollowsTheSelection)
{
    // The flags attributes and envelope say whether the target must end up with the source's
    // values. When one is false, the target must have kept its own.
    struct Case
    {
        const char* name;
        SL::CEntityCollection<> selection;
        SL::CLocationRange sourceRange;
        SL::CLocationRange targetRange;
        bool attributes;
        bool envelope;
        SL::CLocationRange expectedRange;
        std::vector<std::pair<std::int32_t, short>> samples; // frame, expected value
    };
    // An envelope node below the channel node narrows the selection. Although the Level flag is
    // set, the attributes stay and only the envelope is copied.
    SL::CEntityCollection<> envelopeUnderLevel = ChannelSelection(SL::ChannelChangeFlag::Level);
    envelopeUnderLevel.AppendEnvelope();
    // Source samples are 1000 + frame and target samples are the frame itself. For {0, 100} onto
    // {50, 150} the common frames are 50 to 99, so frame 50 becomes 1050 and frame 100 stays 100.
    // With Location alone, {10, 20} becomes {0, 4} and values keep their index: frame 0 now holds
    // the 10 that was at frame 10, and frame 3 holds 13.
    const std::vector<Case> cases = {
        {"everything", SL::kAllEntities, {0, 10}, {5, 50}, true, true, {0, 10}, {{0, 1000}, {9, 1009}}},
        {"a whole channel node is everything", ChannelSelection(0), {0, 10}, {5, 50}, true, true, {0, 10},
         {{0, 1000}, {9, 1009}}},
        {"samples of the common frames only", ChannelSelection(SL::ChannelChangeFlag::Sample), {0, 100}, {50, 150},
         false, false, {50, 150}, {{50, 1050}, {99, 1099}, {100, 100}, {149, 149}}},
        {"location keeps the values by index", ChannelSelection(SL::ChannelChangeFlag::Location), {0, 4}, {10, 20},
         false, false, {0, 4}, {{0, 10}, {3, 13}}},
        {"one attribute bit copies the group", ChannelSelection(SL::ChannelChangeFlag::Level), {0, 10}, {5, 15}, true,
         false, {5, 15}, {{5, 5}, {14, 14}}},
        {"an envelope below the channel node", envelopeUnderLevel, {0, 10}, {5, 15}, false, true, {5, 15},
         {{5, 5}}},
        {"touching ranges copy no sample", ChannelSelection(SL::ChannelChangeFlag::Sample), {0, 10}, {10, 20}, false,
         false, {10, 20}, {{10, 10}}},
        {"a loop selection copies nothing", [] {
             SL::CEntityCollection<> loop;
             loop.AppendLoop();
             return loop;
         }(),
         {0, 10}, {5, 15}, false, false, {5, 15}, {{5, 5}}},
    };
    for (const Case& c : cases) {
        const auto source = Ramp(c.sourceRange, 1000);
        Decorate(*source, "src", 0.5);
        const auto target = Ramp(c.targetRange, 0);
        target->Assign(*source, c.selection);
        // Comparing the outcome with the flag checks both directions: the value arrived when it
        // was selected, and did not when it was not.
        EXPECT_EQ(target->GetName() == "src", c.attributes) << c.name;
        EXPECT_EQ(target->IsActive(), c.attributes) << c.name;
        EXPECT_EQ(target->GetText() == "src", c.attributes) << c.name;
        EXPECT_EQ(target->GetLevel() == 0.5, c.attributes) << c.name;
        EXPECT_EQ(target->GetPan() == -0.5, c.attributes) << c.name;
        EXPECT_EQ(target->GetPeakLevel() == 0.5, c.attributes) << c.name;
        EXPECT_EQ(target->GetEnvelopeObject()->GetName() == "src", c.envelope) << c.name;
        EXPECT_EQ(target->GetRange(), c.expectedRange) << c.name;
        for (const auto& [frame, value] : c.samples)
            EXPECT_EQ(*target->GetAt(frame), value) << c.name << " frame " << frame;
    }
}

TEST(Channel, AssignAcrossCodesAndFromTheNullChannelLeavesSamples)
{
    const auto target = Ramp({0, 4}, 7);
    SL::CChannel<SL::INTEGER32> other(SL::CWaveFormat::WAVE);
    other.SetRange({0, 4});
    Decorate(other, "other", 0.25);
    // Samples are copied only between channels of the same code. The attributes arrive, while
    // frame 3 keeps the ramp's 7 + 3 = 10.
    target->Assign(other, SL::kAllEntities);
    EXPECT_EQ(target->GetName(), "other");
    EXPECT_EQ(*target->GetAt(3), 10);

    SL::CNullChannel null(SL::CWaveFormat::WAVE);
    // The target grows from four frames to six. Frame 2 is index 0 and keeps the 7; frame 7 is
    // index 5, beyond the old samples, and reads 0.
    null.SetRange({2, 8});
    Decorate(null, "null", 0.75);
    target->Assign(null, SL::kAllEntities);
    EXPECT_EQ(target->GetName(), "null");
    EXPECT_EQ(target->GetEnvelopeObject()->GetName(), "null");
    EXPECT_EQ(target->GetRange(), (SL::CLocationRange{2, 8}));
    EXPECT_EQ(*target->GetAt(2), 7); // resized by index, values kept
    EXPECT_EQ(*target->GetAt(7), 0);

    // A null channel may hold a range that ends before it starts; a buffer
    // refuses it before anything is copied.
    null.SetRange({8, 2});
    Decorate(null, "inverted", 0.125);
    // The range has to be applied before any attribute. In another order the name and level would
    // already be the source's when the exception leaves Assign, and the target would be half
    // changed.
    EXPECT_THROW(target->Assign(null, SL::kAllEntities), std::length_error);
    EXPECT_EQ(target->GetName(), "null");
    EXPECT_EQ(target->GetLevel(), 0.75);
    EXPECT_EQ(target->GetEnvelopeObject()->GetName(), "null");
    EXPECT_EQ(target->GetRange(), (SL::CLocationRange{2, 8}));
    EXPECT_EQ(*target->GetAt(2), 7);
}

TEST(Channel, AssignFromItself)
{
    const auto channel = Ramp({0, 4}, 3);
    // Source and target buffer are the same here, so resizing or copying must not lose the
    // samples: frame 3 still holds 3 + 3 = 6.
    channel->Assign(*channel, SL::kAllEntities);
    EXPECT_EQ(*channel->GetAt(3), 6);
}

TEST(NullChannel, HoldsEverythingButSamples)
{
    SL::CNullChannel null(SL::CWaveFormat::FFT);
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetRange(), (SL::CLocationRange{0, 0}));
    EXPECT_FALSE(null.IsActive());
    EXPECT_EQ(null.GetName(), "");
    EXPECT_EQ(null.GetWaveFormat().GetValue(), SL::CWaveFormat::FFT.GetValue());
    // With no buffer to size, the null channel stores an inverted range as given, where a channel
    // with samples throws.
    null.SetRange({10, 5});
    EXPECT_EQ(null.GetRange(), (SL::CLocationRange{10, 5}));

    SL::CNullChannel a(SL::CWaveFormat::WAVE);
    SL::CNullChannel b(SL::CWaveFormat::WAVE);
    EXPECT_TRUE(a.Equals(b));
    b.SetRange({0, 10});
    EXPECT_FALSE(a.Equals(b));
    std::unique_ptr<SL::CNullChannel> clone(b.Clone());
    EXPECT_TRUE(clone->Equals(b));
    // Both sides have default attributes and an empty range, yet they differ, and the answer must
    // be the same whichever side is asked.
    EXPECT_FALSE(a.Equals(Channel16(SL::CWaveFormat::WAVE)));
    EXPECT_FALSE(Channel16(SL::CWaveFormat::WAVE).Equals(a));

    const auto source = Ramp({0, 4}, 1);
    Decorate(*source, "src", 0.5);
    // The null channel takes the range and attributes of a channel with samples; the samples
    // themselves have nowhere to go.
    a.Assign(*source, SL::kAllEntities);
    EXPECT_EQ(a.GetName(), "src");
    EXPECT_EQ(a.GetRange(), (SL::CLocationRange{0, 4}));
    EXPECT_EQ(a.GetLevel(), 0.5);
}

} // namespace
