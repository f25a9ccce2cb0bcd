/*
 * Tests how a channel collection makes, compares, copies and assigns the channels it holds. A test
 * builds a collection for one wave format, fills it through Reset, push_back or assign, and then
 * checks both the collection's own answers and the channels reached through it. The elements are
 * shared pointers, so several checks turn on whether two collections hold the same channel objects
 * or clones of them. The Channel helper supplies INTEGER16 channels with a chosen range, pan and
 * format, and null channels come from the default factory.
 */
#include "sound/formats/ChannelCollection.h"
#include "sound/formats/NullChannel.h"
#include "sound/formats/TypedChannelCollection.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Channel16 = SL::CChannel<SL::INTEGER16>;

// The pan goes to SetPan as given, with no clamping, so a test can ask for 2.0 and get an invalid
// channel until Update runs.
boost::shared_ptr<SL::IChannel> Channel(SL::CLocationRange range, double pan = 0.0,
                                        const SL::CWaveFormat& format = SL::CWaveFormat::WAVE)
{
    auto channel = boost::make_shared<Channel16>(format);
    channel->SetRange(range);
    channel->SetPan(pan);
    return channel;
}

TEST(ChannelCollection, ResetMakesDistinctChannelsThroughTheFactory)
{
    SL::CChannelCollection collection(SL::CWaveFormat::FFT);
    // Counts of zero and below must all give an empty collection. The smallest int32 is among them
    // because it would turn into a huge size if it were converted to unsigned without a check.
    for (std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        collection.Reset(count);
        EXPECT_TRUE(collection.empty()) << count;
    }

    collection.Reset(3);
    ASSERT_EQ(collection.size(), 3u);
    EXPECT_NE(collection[0], collection[1]);
    EXPECT_NE(collection[1], collection[2]);
    for (const auto& channel : collection) {
        EXPECT_TRUE(channel->IsNull());
        EXPECT_EQ(channel->GetWaveFormat().GetValue(), SL::CWaveFormat::FFT.GetValue());
    }

    // Channels held elsewhere survive a reset here.
    const auto kept = collection[0];
    // Setting a factory affects only channels made later; the next Reset is what calls it.
    collection.SetChannelFactory(&SL::CreateChannel<SL::INTEGER16>);
    EXPECT_TRUE(collection[1]->IsNull()); // the channels present stay
    collection.Reset(2);
    // A count of 1 shows that Reset dropped the collection's own reference and that kept is now
    // the sole owner of the old channel.
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_NE(dynamic_cast<Channel16*>(collection[0].get()), nullptr);
    EXPECT_NE(collection[0], collection[1]);
}

TEST(ChannelCollection, RangeIsTheFirstChannelsAndSetOnAll)
{
    SL::CChannelCollection collection(SL::CWaveFormat::WAVE);
    EXPECT_EQ(collection.GetRange(), (SL::CLocationRange{0, 0}));
    collection.SetRange({1, 2}); // nothing to do
    EXPECT_TRUE(collection.empty());

    collection.push_back(Channel({0, 0}));
    // A null channel has a range but no samples, so mixing it with a sample channel shows that
    // SetRange works through the common interface.
    collection.push_back(boost::make_shared<SL::CNullChannel>(SL::CWaveFormat::WAVE));
    collection.SetRange({10, 20});
    EXPECT_EQ(collection[0]->GetRange(), (SL::CLocationRange{10, 20}));
    EXPECT_EQ(collection[1]->GetRange(), (SL::CLocationRange{10, 20}));
    EXPECT_EQ(collection.GetRange(), (SL::CLocationRange{10, 20}));
}

TEST(ChannelCollection, ConsistencyTable)
{
    struct Case
    {
        const char* name;
        std::vector<boost::shared_ptr<SL::IChannel>> channels;
        bool expected;
    };
    // Format, start and end all have to agree. {0, 8} and {1, 9} are equally long and still
    // inconsistent, because the start differs. An empty pointer makes the collection inconsistent
    // in first place as well as later.
    const std::vector<Case> cases = {
        {"no channels", {}, true},
        {"same format and range", {Channel({0, 8}), Channel({0, 8})}, true},
        {"another format", {Channel({0, 8}), Channel({0, 8}, 0.0, SL::CWaveFormat::FFT)}, false},
        {"another end", {Channel({0, 8}), Channel({0, 9})}, false},
        {"another start", {Channel({0, 8}), Channel({1, 9})}, false},
        {"an empty element", {Channel({0, 8}), nullptr}, false},
        {"an empty first element", {nullptr, Channel({0, 8})}, false},
    };
    for (const Case& c : cases) {
        SL::CChannelCollection collection(SL::CWaveFormat::WAVE);
        collection.assign(c.channels.begin(), c.channels.end());
        EXPECT_EQ(collection.IsConsistent(), c.expected) << c.name;
        // The other operations pass over empty elements.
        collection.Update();
        EXPECT_TRUE(collection.IsValid()) << c.name;
    }
}

TEST(ChannelCollection, StereoIsExactlyLeftThenRight)
{
    struct Case
    {
        std::vector<double> pans;
        bool expected;
    };
    // The pans are compared exactly, so 0.99 or -0.999 is not close enough. Order and number count
    // too: right before left fails, and so does one channel or three.
    const std::vector<Case> cases = {
        {{-1.0, 1.0}, true}, {{1.0, -1.0}, false}, {{-1.0, 0.99}, false},
        {{-0.999, 1.0}, false}, {{-1.0}, false},   {{-1.0, 1.0, 1.0}, false},
    };
    for (const Case& c : cases) {
        SL::CChannelCollection collection(SL::CWaveFormat::WAVE);
        for (double pan : c.pans)
            collection.push_back(Channel({0, 1}, pan));
        EXPECT_EQ(collection.IsStereo(), c.expected);
    }
}

TEST(ChannelCollection, ValidityEqualityAndCopies)
{
    SL::CChannelCollection collection(SL::CWaveFormat::WAVE);
    EXPECT_TRUE(collection.IsValid());
    collection.push_back(Channel({0, 4}));
    // A pan of 2.0 is above the limit of 1.0, and one invalid channel makes the whole collection
    // invalid. Update repairs it by passing the update on to the channels.
    collection.push_back(Channel({0, 4}, 2.0));
    EXPECT_FALSE(collection.IsValid());
    collection.Update();
    EXPECT_TRUE(collection.IsValid());
    EXPECT_TRUE(collection.IsEqual(collection));

    // The second argument chooses between sharing the pointers (false) and cloning the channels
    // (true). The clones are other objects and still equal, so Equals compares what the channels
    // hold, not their addresses.
    const SL::CChannelCollection shared(collection, false);
    EXPECT_EQ(shared[0], collection[0]);
    const SL::CChannelCollection cloned(collection, true);
    EXPECT_NE(cloned[0], collection[0]);
    EXPECT_TRUE(cloned.Equals(collection));
    std::unique_ptr<SL::CChannelCollection> clone(collection.Clone());
    EXPECT_TRUE(clone->Equals(collection));

    // A channel change shows through a sharing copy; a reset of the copy
    // leaves the source's channels alone.
    SL::CChannelCollection sharing(collection, false);
    sharing[0]->SetLevel(0.5);
    EXPECT_EQ(collection[0]->GetLevel(), 0.5);
    // The clones were taken before SetLevel, so they keep the level 1.0 while the source now has
    // 0.5.
    EXPECT_FALSE(cloned.Equals(collection));
    sharing.Reset(0);
    EXPECT_EQ(collection.size(), 2u);

    SL::CChannelCollection other(SL::CWaveFormat::FFT);
    // Both collections are empty here, so the wave format alone makes them unequal. The assignment
    // below must therefore carry the format over as well as clone the channels.
    EXPECT_FALSE(SL::CChannelCollection(SL::CWaveFormat::WAVE).IsEqual(other));
    other = collection;
    EXPECT_TRUE(other.IsEqual(collection));
    EXPECT_NE(other[0], collection[0]);
    other.pop_back();
    EXPECT_FALSE(other.IsEqual(collection));

    // A typed view over the very same collection is not an untyped collection.
    SL::CTypedChannelCollection<SL::INTEGER16> view(boost::make_shared<SL::CChannelCollection>(collection, false));
    EXPECT_FALSE(collection.Equals(view));
}

TEST(ChannelCollection, AssignChannelsPairsByIndex)
{
    SL::CChannelCollection source(SL::CWaveFormat::WAVE);
    for (int i = 0; i < 3; ++i) {
        source.push_back(Channel({0, 2}));
        source.back()->SetName("source " + std::to_string(i));
    }
    SL::CChannelCollection target(SL::CWaveFormat::WAVE);
    target.push_back(Channel({0, 2}));
    target.push_back(Channel({0, 2}));
    // The source has three channels and the target two. Index 2 has no partner, so it is passed
    // over and the target does not grow.
    target.AssignChannels(source, SL::kAllEntities);
    ASSERT_EQ(target.size(), 2u);
    EXPECT_EQ(target[0]->GetName(), "source 0");
    EXPECT_EQ(target[1]->GetName(), "source 1");
}

} // namespace
