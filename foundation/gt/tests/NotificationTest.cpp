/*
 * Checks a set that refers to its listeners without owning them, and an event that keeps its own
 * copy of its source. In the set tests the local shared pointers are the sole owners, so a reset
 * decides the moment a listener is gone. Names then walks the set with a fresh iterator and turns
 * the order of delivery into strings to compare. Tests that change something in the middle of a
 * walk drive the iterator by hand.
 */
#include "foundation/gt/Event.h"
#include "foundation/gt/SafeReferenceSet.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {

struct CListener {
    explicit CListener(std::string n) : name(std::move(n)) {}
    std::string name;
};

using CSet = GT::CSafeReferenceSet<CListener>;

// HasNext has to come before Next in each round: at the end Next returns null, which would be
// dereferenced here.
std::vector<std::string> Names(const CSet& set) {
    std::vector<std::string> names;
    auto iterator = set.CreateIterator();
    while (iterator->HasNext()) {
        names.push_back(iterator->Next()->name);
    }
    return names;
}

TEST(SafeReferenceSet, OrdersByPriorityThenByAddition) {
    auto a = boost::make_shared<CListener>("a");
    auto b = boost::make_shared<CListener>("b");
    auto c = boost::make_shared<CListener>("c");
    auto d = boost::make_shared<CListener>("d");
    CSet set;
    EXPECT_FALSE(set.HasLiveEntries());
    EXPECT_TRUE(Names(set).empty());
    set.Add(a, 0);
    set.Add(b, 5);
    set.Add(c, 0);
    set.Add(d, 5);
    set.Add(a, 9);  // already there: neither added again nor moved
    EXPECT_TRUE(set.HasLiveEntries());
    // The higher priority comes first, and equal ones keep their order of addition: b and d at 5,
    // then a and c at 0. Had the second Add of a moved it to 9, a would lead.
    EXPECT_EQ(Names(set), (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST(SafeReferenceSet, HoldsNoObjectAliveAndSkipsTheGone) {
    auto a = boost::make_shared<CListener>("a");
    auto b = boost::make_shared<CListener>("b");
    boost::weak_ptr<CListener> watch = b;
    CSet set;
    set.Add(a, 1);
    set.Add(b, 2);
    b.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Names(set), (std::vector<std::string>{"a"}));
    a.reset();
    EXPECT_FALSE(set.HasLiveEntries());

    // A reference that is already gone is not added.
    set.Add(boost::weak_ptr<CListener>(), 3);
    EXPECT_FALSE(set.HasLiveEntries());
}

TEST(SafeReferenceSet, IteratorKeepsWhatItFoundAlive) {
    auto a = boost::make_shared<CListener>("a");
    auto b = boost::make_shared<CListener>("b");
    CSet set;
    set.Add(a, 0);
    set.Add(b, 0);
    auto iterator = set.CreateIterator();
    ASSERT_TRUE(iterator->HasNext());
    a.reset();  // found by HasNext: still delivered
    EXPECT_EQ(iterator->Next()->name, "a");
    b.reset();  // not reached yet: skipped
    EXPECT_FALSE(iterator->HasNext());
    EXPECT_EQ(iterator->Next(), nullptr);
}

TEST(SafeReferenceSet, AddingDuringAWalkDoesNotDisturbIt) {
    auto a = boost::make_shared<CListener>("a");
    auto b = boost::make_shared<CListener>("b");
    CSet set;
    set.Add(a, 0);
    auto iterator = set.CreateIterator();
    // Priority 9 puts b ahead of a, but only for iterators made from now on.
    set.Add(b, 9);
    std::vector<std::string> names;
    while (iterator->HasNext()) {
        names.push_back(iterator->Next()->name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"a"});
    EXPECT_EQ(Names(set), (std::vector<std::string>{"b", "a"}));
}

TEST(Event, KeepsACopyOfItsSource) {
    struct CDeviceEvent : GT::CEvent {
        CDeviceEvent(const boost::any& source, int f) : CEvent(source), frames(f) {}
        int frames;
    };
    // boost::any copies the string when it is built, so the later assignment to source cannot
    // reach the event.
    std::string source = "device";
    const CDeviceEvent event{boost::any(source), 512};
    source = "changed";
    EXPECT_EQ(boost::any_cast<std::string>(event.GetSource()), "device");
    EXPECT_EQ(event.frames, 512);

    const GT::CEvent empty{boost::any()};
    EXPECT_TRUE(empty.GetSource().empty());
}

}  // namespace
