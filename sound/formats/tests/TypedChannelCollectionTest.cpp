/*
 * Exercises the typed view of a channel collection and the iterators it hands out. The typed tests
 * repeat for the ten sample formats; the later ones fix a code and go into vector operations,
 * errors, foreign elements, equality and iterators. A view works on a collection reached through
 * GetChannelCollection, so a change made on one side shows on the other. Iterators are handles
 * that own an implementation, which reads the vector by index when it is dereferenced. Many tests
 * carry one view through a series of changes, so the order of their statements matters.
 */
#include "sound/formats/NullChannel.h"
#include "sound/formats/TypedChannelCollection.h"
#include "sound/formats/tests/SampleFormatTestTypes.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// The test bodies reach these members through TestFixture, because the base class depends on the
// template parameter and its names are not found unqualified.
template <class Format>
class TypedChannelCollectionOfEveryFormat : public ::testing::Test
{
protected:
    static constexpr SL::SampleFormatCode kCode = Format::value;
    using View = SL::CTypedChannelCollection<kCode>;
    using Channel = SL::CChannel<kCode>;
    using T = typename Channel::Element;

    static boost::shared_ptr<Channel> NewChannel() { return boost::make_shared<Channel>(SL::CWaveFormat::WAVE); }
};
TYPED_TEST_SUITE(TypedChannelCollectionOfEveryFormat, SLTest::AllSampleFormats);

TYPED_TEST(TypedChannelCollectionOfEveryFormat, NewViewAndReset)
{
    typename TestFixture::View view(SL::CWaveFormat::WAVE);
    EXPECT_EQ(view.Size(), 0u);
    EXPECT_TRUE(view.Empty());
    EXPECT_EQ(view.Capacity(), 0u);
    // 536870911 is 0x1FFFFFFF; the tests of length errors use 0x20000000 as the first count beyond
    // it.
    EXPECT_EQ(view.MaxSize(), 536870911u);
    EXPECT_EQ(view.GetRange(), (SL::CLocationRange{0, 0}));
    EXPECT_TRUE(view.IsConsistent());

    // Reset makes new channels, a separate one for each position, and gives them the view's wave
    // format.
    view.Reset(2);
    ASSERT_EQ(view.Size(), 2u);
    ASSERT_NE(view[0], nullptr);
    EXPECT_NE(view[0], view[1]);
    EXPECT_EQ(view[0]->GetWaveFormat().GetValue(), SL::CWaveFormat::WAVE.GetValue());
    const auto collection = view.GetChannelCollection();
    EXPECT_EQ(collection->size(), 2u);
    EXPECT_EQ(collection->at(1).get(), static_cast<SL::IChannel*>(view[1]));

    // Samples written through the view are the collection's.
    view.SetRange({0, 3});
    *view[1]->GetAt(2) = SLTest::MakeSample<typename TestFixture::T>(4);
    EXPECT_EQ(collection->GetRange(), (SL::CLocationRange{0, 3}));
    EXPECT_TRUE(view.IsConsistent());

    view.PushBack(TestFixture::NewChannel());
    EXPECT_EQ(collection->size(), 3u);
    EXPECT_FALSE(view.IsConsistent()); // the new channel's range is (0, 0)
    // Emptying the collection directly empties the view as well, which shows that the view keeps
    // no element list of its own.
    collection->Reset(0);
    EXPECT_TRUE(view.Empty());
    // The count of Reset is signed, and a negative one empties the view like zero. Resize takes an
    // unsigned count, where the same -1 is a huge number and throws.
    for (std::int32_t count : {0, -1}) {
        view.Reset(count);
        EXPECT_TRUE(view.Empty());
    }
}

TYPED_TEST(TypedChannelCollectionOfEveryFormat, CloneCopiesAndSharingViews)
{
    typename TestFixture::View view(SL::CWaveFormat::WAVE);
    view.Reset(2);
    view.SetRange({0, 2});
    *view[0]->GetAt(1) = SLTest::MakeSample<typename TestFixture::T>(3);

    // Clone returns a plain pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<typename TestFixture::View> clone(view.Clone());
    EXPECT_TRUE(clone->Equals(view));
    EXPECT_TRUE(*clone == view);
    // The clone has channels of its own, so the sample written through it next leaves the original
    // at 3 and makes the two unequal.
    EXPECT_NE((*clone)[0], view[0]);
    *(*clone)[0]->GetAt(1) = SLTest::MakeSample<typename TestFixture::T>(5);
    EXPECT_TRUE(*view[0]->GetAt(1) == SLTest::MakeSample<typename TestFixture::T>(3));
    EXPECT_FALSE(clone->Equals(view));
    clone->Reset(3); // a clone has its own collection and factory
    EXPECT_NE(clone->At(2), nullptr);
    EXPECT_EQ(view.Size(), 2u);

    // A view made from a collection has its own vector but shares channels.
    const auto source = view.GetChannelCollection();
    const auto made = SL::MakeTypedChannelCollection<TestFixture::kCode>(*source);
    made->PushBack(TestFixture::NewChannel());
    EXPECT_EQ(source->size(), 2u);
    *made->At(1)->GetAt(0) = SLTest::MakeSample<typename TestFixture::T>(9);
    EXPECT_TRUE(*view[1]->GetAt(0) == SLTest::MakeSample<typename TestFixture::T>(9));
    made->Clear();
    EXPECT_EQ(source->size(), 2u);

    // The conversion returns the view's own collection, not a copy, and passes a null view on as
    // null.
    EXPECT_EQ(SL::ToChannelCollection<TestFixture::kCode>(made), made->GetChannelCollection());
    EXPECT_EQ(SL::ToChannelCollection<TestFixture::kCode>(nullptr), nullptr);

    // Constructing from the shared pointer shares the whole collection, whereas
    // MakeTypedChannelCollection above shares only the channels.
    const typename TestFixture::View sharing(source);
    EXPECT_EQ(sharing.GetChannelCollection(), source);
}

TYPED_TEST(TypedChannelCollectionOfEveryFormat, IteratorsWalkTheChannels)
{
    typename TestFixture::View view(SL::CWaveFormat::WAVE);
    EXPECT_TRUE(view.Begin() == view.End());
    // Both handles of an empty view stand at index 0, so they are equal, zero apart, and neither
    // is less than the other.
    EXPECT_EQ(view.Begin().GetImplement()->Distance(*view.End().GetImplement()), 0);
    EXPECT_FALSE(view.Begin().IsLess(view.End()));

    view.Reset(3);
    const auto& constView = view;
    std::vector<const typename TestFixture::Channel*> walked;
    for (auto it = constView.Begin(); it != constView.End(); ++it)
        walked.push_back(it.operator->());
    EXPECT_EQ(walked, (std::vector<const typename TestFixture::Channel*>{view[0], view[1], view[2]}));
    // a.Distance(b) is the position of a minus that of b, so the end measured from the beginning
    // of three channels is +3.
    EXPECT_EQ(view.End().GetImplement()->Distance(*view.Begin().GetImplement()), 3);
    EXPECT_TRUE(view.Begin().IsLess(view.End()));
    EXPECT_FALSE(view.End().IsLess(view.Begin()));
    // The argument counts from the iterator's own position; it equals the vector index here only
    // because the iterator stands at the beginning.
    EXPECT_EQ(view.Begin().GetImplement()->ElementAt(2), view[2]);
    (*view.Begin()).SetLevel(0.5);
    EXPECT_EQ(view[0]->GetLevel(), 0.5);
    // Reverse handles come back without an implementation, so code that goes through GetImplement
    // on them has to test for null first.
    EXPECT_EQ(view.RBegin().GetImplement(), nullptr);
    EXPECT_EQ(constView.REnd().GetImplement(), nullptr);
}

TEST(TypedChannelCollection, VectorOperations)
{
    using View = SL::CTypedChannelCollection<SL::INTEGER16>;
    using Channel = SL::CChannel<SL::INTEGER16>;
    View view(SL::CWaveFormat::WAVE);
    const auto channel = boost::make_shared<Channel>(SL::CWaveFormat::WAVE);

    // Assign stores the same pointer three times and copies no channel. A level set through
    // position 0 therefore shows at position 2, and Front equals Back.
    view.Assign(3, channel);
    ASSERT_EQ(view.Size(), 3u);
    view[0]->SetLevel(0.25);
    EXPECT_EQ(view[2]->GetLevel(), 0.25);
    EXPECT_EQ(view.Front(), view.Back());

    // Without a value the new positions hold null pointers, and a view with such elements is not
    // consistent.
    view.Resize(5);
    EXPECT_EQ(view.Size(), 5u);
    EXPECT_EQ(view[4], nullptr);
    EXPECT_EQ(view.GetAt(4), nullptr);
    EXPECT_FALSE(view.IsConsistent());
    view.Resize(1);
    EXPECT_EQ(view.Size(), 1u);
    view.Resize(2, channel);
    EXPECT_EQ(view.GetAt(1), channel);

    const auto other = boost::make_shared<Channel>(SL::CWaveFormat::WAVE);
    view.SetAt(0, other);
    // At answers a plain pointer and GetAt the shared one; both throw when the index is outside
    // the vector.
    EXPECT_EQ(view.At(0), other.get());
    view.PopBack();
    EXPECT_EQ(view.Size(), 1u);
    view.Clear();
    view.PopBack(); // nothing on an empty vector
    EXPECT_TRUE(view.Empty());
    // On an empty view erasing at the beginning removes nothing and does not throw, although that
    // position is also the end. With elements present, erasing at the end throws out_of_range.
    EXPECT_TRUE(view.Erase(view.Begin()) == view.Begin());
    EXPECT_TRUE(view.Erase(View::Iterator()) == view.Begin()); // an empty handle is fine here
    EXPECT_TRUE(view.Erase(view.Begin(), view.End()) == view.Begin());

    // Insert answers a handle at the new channel, even after the storage moved.
    auto inserted = view.Insert(view.Begin(), channel);
    EXPECT_TRUE(inserted == view.Begin());
    // Inserting at the end appends, so the view now holds channel and then other, and the returned
    // handle stands at index 1.
    inserted = view.Insert(view.End(), other);
    EXPECT_EQ(inserted.operator->(), other.get());
    EXPECT_EQ(inserted.GetImplement()->Distance(*view.Begin().GetImplement()), 1);
    // Both copies go in front, which gives other, other, channel, other; hence index 1 is other
    // and index 2 is channel.
    view.Insert(view.Begin(), 2, other);
    ASSERT_EQ(view.Size(), 4u);
    EXPECT_EQ(view[1], other.get());
    EXPECT_EQ(view[2], channel.get());

    // Erase answers the element that followed.
    auto next = view.Erase(view.Begin());
    EXPECT_TRUE(next == view.Begin());
    auto last = view.Begin();
    // After the first erase three elements remain, so two steps from the beginning reach the last
    // one, and erasing it answers the end.
    last.GetImplement()->Advance(2);
    next = view.Erase(last);
    EXPECT_TRUE(next == view.End());
    auto first = view.Begin();
    // An empty range removes nothing and answers its own position, so the size stays at 2.
    next = view.Erase(first, first);
    EXPECT_TRUE(next == view.Begin());
    EXPECT_EQ(view.Size(), 2u);
    next = view.Erase(view.Begin(), view.End());
    EXPECT_TRUE(view.Empty());
    EXPECT_TRUE(next == view.End());
}

TEST(TypedChannelCollection, CountsAndIndexesAreChecked)
{
    using View = SL::CTypedChannelCollection<SL::FLOAT32>;
    View view(SL::CWaveFormat::WAVE);
    view.Reset(2);
    const View::Value none;

    // The calls are wrapped in functions so that they run inside EXPECT_THROW and not while the
    // table is built. They share one view by reference, and each row relies on the earlier ones
    // having left its two channels in place.
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // As an unsigned count -1 is 4294967295. The last row tests the sum of old and new: the view
    // holds 2 elements, and 2 + 0x1FFFFFFE is 0x20000000, one more than MaxSize.
    const std::vector<Case> lengthErrors = {
        {"Resize(-1)", [&] { view.Resize(static_cast<std::uint32_t>(-1)); }},
        {"Resize(MaxSize + 1)", [&] { view.Resize(0x20000000u, none); }},
        {"Reserve(-1)", [&] { view.Reserve(static_cast<std::uint32_t>(-1)); }},
        {"Insert(-1)", [&] { view.Insert(view.Begin(), static_cast<std::uint32_t>(-1), none); }},
        {"Insert past MaxSize", [&] { view.Insert(view.End(), 0x1FFFFFFEu, none); }},
    };
    for (const Case& c : lengthErrors) {
        EXPECT_THROW(c.call(), std::length_error) << c.name;
        EXPECT_EQ(view.Size(), 2u) << c.name << " changed the view";
    }

    // A bad position gives out_of_range, where a bad count gives length_error, so callers can tell
    // the two apart.
    const std::vector<Case> rangeErrors = {
        {"At(Size)", [&] { view.At(2); }},
        {"At(-1)", [&] { view.At(static_cast<std::uint32_t>(-1)); }},
        {"GetAt(Size)", [&] { view.GetAt(2); }},
        {"SetAt(Size)", [&] { view.SetAt(2, none); }},
        {"Insert at an empty handle", [&] { view.Insert(View::Iterator(), none); }},
        {"Erase at the end", [&] { view.Erase(view.End()); }},
        {"Erase a reversed range", [&] { view.Erase(view.End(), view.Begin()); }},
    };
    for (const Case& c : rangeErrors) {
        EXPECT_THROW(c.call(), std::out_of_range) << c.name;
        EXPECT_EQ(view.Size(), 2u) << c.name << " changed the view";
    }

    // Assign lets the old elements go before it looks at the count.
    const View::Value kept = view.GetAt(0);
    View assigned(SL::CWaveFormat::WAVE);
    assigned.Reset(2);
    EXPECT_THROW(assigned.Assign(static_cast<std::uint32_t>(-1), kept), std::length_error);
    EXPECT_EQ(assigned.Size(), 0u);
    assigned.PushBack(kept);
    // The value comes out of the vector that is being replaced, so it has to outlive the release
    // of the old element for all three new positions to hold it.
    assigned.Assign(3, assigned.GetAt(0));
    EXPECT_EQ(assigned.Size(), 3u);
    EXPECT_EQ(assigned[2], kept.get());

    // The accessors without an error give null outside the vector.
    EXPECT_EQ(view[2], nullptr);
    EXPECT_EQ(view[static_cast<std::uint32_t>(-1)], nullptr);
    View empty(SL::CWaveFormat::WAVE);
    EXPECT_EQ(empty.Front(), nullptr);
    EXPECT_EQ(empty.Back(), nullptr);

    // A handle of another view is refused.
    View stranger(SL::CWaveFormat::WAVE);
    stranger.Reset(1);
    // The stranger's handle stands at index 0, which is also a valid index in this view. Only a
    // check of the vector it belongs to can refuse it.
    EXPECT_THROW(view.Erase(stranger.Begin()), std::out_of_range);
    // A view cannot exist without a collection, so a null pointer is rejected on construction and
    // not at the first use.
    EXPECT_THROW(SL::CTypedChannelCollection<SL::FLOAT32>(boost::shared_ptr<SL::CChannelCollection>()),
                 std::invalid_argument);
}

TEST(TypedChannelCollection, ElementsOfAnotherKind)
{
    // An untyped collection still makes null channels.
    const auto collection = boost::make_shared<SL::CChannelCollection>(SL::CWaveFormat::WAVE);
    collection->Reset(1);
    // The view accepts a collection whose element is no INTEGER16 channel and answers null
    // wherever the element is not of its own kind.
    SL::CTypedChannelCollection<SL::INTEGER16> view(collection);
    EXPECT_EQ(view.GetAt(0), nullptr);
    EXPECT_EQ(view[0], nullptr);
    EXPECT_EQ(view.Begin().operator->(), nullptr);
    // A null read through the view does not by itself mean an inconsistent collection: this one
    // passes, while the positions that Resize filled with null pointers in VectorOperations do
    // not.
    EXPECT_TRUE(view.IsConsistent());

    view.PushBack(boost::make_shared<SL::CChannel<SL::INTEGER16>>(SL::CWaveFormat::WAVE));
    EXPECT_TRUE(view.IsConsistent());
    // A channel of a different sample format does break consistency. It is counted in the
    // collection and keeps its index, but the view reads null at index 2.
    collection->push_back(boost::make_shared<SL::CChannel<SL::INTEGER8S>>(SL::CWaveFormat::WAVE));
    EXPECT_FALSE(view.IsConsistent());
    EXPECT_EQ(view[2], nullptr);
}

TEST(TypedChannelCollection, EqualityNeedsTheSameCodeAndEqualChannels)
{
    SL::CTypedChannelCollection<SL::INTEGER16> a(SL::CWaveFormat::WAVE);
    SL::CTypedChannelCollection<SL::INTEGER16> b(SL::CWaveFormat::WAVE);
    a.Reset(2);
    b.Reset(2);
    // The two views have separate channels, so equality goes by content. It covers channel
    // settings too: a different pan on one channel is enough to break it.
    EXPECT_TRUE(a.Equals(b));
    b[1]->SetPan(1.0);
    EXPECT_FALSE(a.Equals(b));

    // Over the very same channels, views of different codes and an untyped
    // collection are still unequal, in either direction.
    const SL::CTypedChannelCollection<SL::INTEGER8S> other(a.GetChannelCollection());
    EXPECT_FALSE(a.Equals(other));
    EXPECT_FALSE(other.Equals(a));
    EXPECT_FALSE(a.Equals(*a.GetChannelCollection()));
    EXPECT_FALSE(a.GetChannelCollection()->Equals(a));
}

// Works on both layers of an iterator: the implementation classes, which hold a position in a
// vector, and the handles wrapped around them. The vector is built by hand with an empty element
// in the middle, so that standing on an element and having a channel to read can be told apart.
TEST(ChannelIterator, HandlesOwnTheirImplementation)
{
    using Channel = SL::CChannel<SL::INTEGER16>;
    using Policy = SL::CSharedPtrContainerIteratorPolicyTyper<std::vector<boost::shared_ptr<SL::IChannel>>>;
    using Random = SL::CRandomAccessIteratorImplement<false, Channel, Policy, SL::IRandomAccessIterator>;
    using ConstRandom = SL::CRandomAccessIteratorImplement<true, Channel, Policy, SL::IRandomAccessIterator>;
    using ForwardLevel = SL::CForwardIteratorImplement<false, Channel, Policy, SL::IRandomAccessIterator>;
    // The forward level leaves the higher operations open.
    struct Forward : ForwardLevel
    {
        using ForwardLevel::ForwardLevel;
        // These bodies only make the class concrete so that an object of it can be created; the
        // checks below do not rely on what they return.
        IBidirectionalIterator& Decrement() override { return *this; }
        IRandomAccessIterator& Advance(std::int32_t) override { return *this; }
        IRandomAccessIterator& Retreat(std::int32_t) override { return *this; }
        std::int32_t Distance(const IRandomAccessIterator&) const override { return 0; }
        Pointer ElementAt(std::int32_t) const override { return nullptr; }
        bool IsLess(const IRandomAccessIterator&) const override { return false; }
    };

    std::vector<boost::shared_ptr<SL::IChannel>> channels = {boost::make_shared<Channel>(SL::CWaveFormat::WAVE),
                                                             nullptr,
                                                             boost::make_shared<Channel>(SL::CWaveFormat::WAVE)};
    Random at0(channels, 0);

    // Copies and assignments clone: each handle deletes its own (ASan would
    // catch a double delete).
    SL::CRandomAccessIterator<false, Channel> handle(at0);
    SL::CRandomAccessIterator<false, Channel> copy = handle;
    ++copy;
    EXPECT_FALSE(copy == handle);
    EXPECT_EQ(copy.operator->(), nullptr); // an empty element
    handle = copy;
    EXPECT_TRUE(handle == copy);
    // The handle stays at index 1 and still reads the empty element while the copy goes on to
    // index 2. With a shared implementation both would have moved.
    ++copy;
    EXPECT_EQ(copy.operator->(), channels[2].get());
    EXPECT_EQ(handle.operator->(), nullptr);
    SL::CRandomAccessIterator<false, Channel> moved = std::move(copy);
    EXPECT_EQ(moved.operator->(), channels[2].get());

    // Advance with a negative count moves back like Retreat.
    Random a(channels, 2);
    Random b(channels, 2);
    // Both start at index 2 and end at index 1.
    a.Advance(-1);
    b.Retreat(1);
    EXPECT_TRUE(a.Equals(b));
    a.Increment();
    a.Decrement();
    EXPECT_TRUE(a.Equals(b));
    // The position is 1 after the moves, so an offset of 1 reads index 2.
    EXPECT_EQ(a.ElementAt(1), channels[2].get());

    // A const and a mutable iterator are different kinds.
    const ConstRandom constAt0(channels, 0);
    EXPECT_FALSE(at0.Equals(constAt0));
    EXPECT_FALSE(constAt0.Equals(at0));

    // Positions in two vectors are neither equal, nor ordered, nor apart.
    const std::vector<boost::shared_ptr<SL::IChannel>> others(3);
    const Random otherAt2(others, 2);
    EXPECT_FALSE(at0.Equals(Random(others, 0)));
    EXPECT_FALSE(at0.IsLess(otherAt2));
    // A distance of 0 does not prove two iterators equal: these stand at index 2 and index 0 of
    // different vectors and still answer 0. Equals has to be asked first.
    EXPECT_EQ(otherAt2.Distance(at0), 0);
    EXPECT_EQ(Random(channels, 2).Distance(at0), 2);

    // Lower levels compare against their own class and do not copy.
    const Forward forward(channels, 0);
    // Equality between levels depends on which side is asked. The forward level finds its own
    // class in the random access iterator and compares positions, while the random access level
    // does not find its class in the forward one and says no.
    EXPECT_TRUE(forward.Equals(at0));
    EXPECT_FALSE(at0.Equals(forward));
    EXPECT_EQ(at0.Distance(forward), 0);
    EXPECT_FALSE(Random(channels, 0).IsLess(forward));
    // The handle cannot clone this forward implementation and is left empty. Its arrow operator
    // then answers null and does not follow the missing pointer.
    const SL::CForwardIterator<false, Channel> fromForward(forward);
    EXPECT_EQ(fromForward.GetImplement(), nullptr);
    EXPECT_EQ(fromForward.operator->(), nullptr);
}

// Reading through an iterator where the vector has no element gives no
// channel: at the end, before the first element, n places past the last, and
// at an index the vector has shrunk below since. Unchecked, each would read
// outside the vector. An index within the vector reads the element there now,
// also after the vector has moved its storage.
TEST(ChannelIterator, ReadsOutsideTheVectorGiveNoChannel)
{
    using View = SL::CTypedChannelCollection<SL::INTEGER16>;
    using Channel = SL::CChannel<SL::INTEGER16>;
    View view(SL::CWaveFormat::WAVE);
    view.Reset(2);
    const View& constView = view;
    // Plain pointers that own nothing and serve only for comparison. In the second table no row
    // from the shrinking one onward expects either of them, since the view may by then have let
    // those channels go.
    const Channel* const first = view[0];
    const Channel* const second = view[1];

    struct Case
    {
        const char* name;
        std::int32_t from;    // elements after Begin
        std::int32_t n;       // ElementAt(n)
        const Channel* at;    // what the iterator itself reads
        const Channel* atN;   // what ElementAt(n) reads
    };
    // The check applies to the index that is finally read, not to the position itself. In the row
    // far past the end the iterator stands at 5 and reads nothing, but ElementAt(-5) comes to
    // index 0 and gives the first channel.
    const std::vector<Case> cases = {
        {"first element", 0, 1, first, second},
        {"first element, n past the last", 0, 2, first, nullptr},
        {"first element, n before it", 0, -1, first, nullptr},
        {"end", 2, -1, nullptr, second},
        {"end, n = 0", 2, 0, nullptr, nullptr},
        {"before the first", -1, 1, nullptr, first},
        {"far past the end", 5, -5, nullptr, first},
        {"far before the first", -7, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto it = view.Begin();
        // Moving outside the vector is allowed and is not clamped: the position is kept as it is,
        // and only a read looks at the bounds.
        it.GetImplement()->Advance(c.from);
        auto constIt = constView.Begin();
        constIt.GetImplement()->Advance(c.from);
        EXPECT_EQ(it.operator->(), c.at) << c.name;
        EXPECT_EQ(it.GetImplement()->Dereference(), c.at) << c.name;
        EXPECT_EQ(constIt.operator->(), c.at) << c.name;
        EXPECT_EQ(it.GetImplement()->ElementAt(c.n), c.atN) << c.name;
        EXPECT_EQ(constIt.GetImplement()->ElementAt(c.n), c.atN) << c.name;
        // The arrow operator, Dereference and ElementAt can answer a null pointer, but the star
        // operator returns a reference and has no such value, so it throws.
        if (c.at == nullptr) {
            EXPECT_THROW(*it, std::out_of_range) << c.name;
            EXPECT_THROW(*constIt, std::out_of_range) << c.name;
        } else {
            EXPECT_EQ(&*it, c.at) << c.name;
        }
    }

    // Handles taken at the second channel and at the end, then the vector
    // changed under them, each row after the one before.
    auto atSecond = view.Begin();
    ++atSecond;
    // The handle keeps index 2 and does not follow the end of the vector. Once a third channel is
    // added it reads that channel, and ElementAt(-1) still means index 1.
    const auto constEnd = constView.End();
    // The test holds these three channels itself, so the plain pointers in the table stay valid
    // when the view drops them.
    const auto third = boost::make_shared<Channel>(SL::CWaveFormat::WAVE);
    const auto other0 = boost::make_shared<Channel>(SL::CWaveFormat::WAVE);
    const auto other1 = boost::make_shared<Channel>(SL::CWaveFormat::WAVE);
    struct Change
    {
        const char* name;
        std::function<void()> change;
        const Channel* atSecond;  // what the handle at index 1 reads
        const Channel* atEnd;     // what the handle at index 2 reads
        const Channel* beforeEnd; // its ElementAt(-1)
    };
    // The view has 2, 3, 1, 0 and again 2 channels after the successive rows. The handles at 1 and
    // 2 are not renewed in between, so in the last row index 1 reads the newly set channel without
    // having been touched.
    const Change changes[] = {
        {"storage moved", [&] { view.Reserve(view.Capacity() + 64); }, second, nullptr, second},
        {"a third channel", [&] { view.PushBack(third); }, second, third.get(), second},
        {"shrunk to one channel", [&] { view.Resize(1); }, nullptr, nullptr, nullptr},
        {"emptied, storage moved",
         [&] {
             view.Clear();
             view.Reserve(view.Capacity() + 64);
         },
         nullptr, nullptr, nullptr},
        {"other channels in",
         [&] {
             view.Assign(2, other0);
             view.SetAt(1, other1);
         },
         other1.get(), nullptr, other1.get()},
    };
    for (const Change& c : changes) {
        c.change();
        EXPECT_EQ(atSecond.operator->(), c.atSecond) << c.name;
        EXPECT_EQ(constEnd.operator->(), c.atEnd) << c.name;
        EXPECT_EQ(constEnd.GetImplement()->ElementAt(-1), c.beforeEnd) << c.name;
        if (c.atSecond == nullptr)
            EXPECT_THROW(*atSecond, std::out_of_range) << c.name;
        else
            EXPECT_EQ(&*atSecond, c.atSecond) << c.name;
    }

    // In an empty view the beginning and the end are the same index 0, which holds no element, so
    // reads through a pointer give null and the star operator throws.
    const View empty(SL::CWaveFormat::WAVE);
    EXPECT_EQ(empty.Begin().operator->(), nullptr);
    EXPECT_EQ(empty.End().GetImplement()->ElementAt(0), nullptr);
    EXPECT_THROW(*empty.Begin(), std::out_of_range);
}

} // namespace
