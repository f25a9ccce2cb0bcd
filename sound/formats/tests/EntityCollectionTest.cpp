/*
 * Checks how trees of type, index and flags nodes select parts of a sound, and how nodes and flags
 * turn into text. Most tests build their trees with Paths, run one operation and compare the
 * result as text from Dump, which shows shape, order and flags at once. Two rules run through the
 * expectations: index -1 stands for any index, and flags 0 on a leaf stand for all flags and,
 * unless strict, for what lies below. Operations that change a tree work in place, so the order of
 * calls within a test matters.
 */
#include "sound/formats/EntityCollection.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Selection = SL::CEntityCollection<>;
using Node = Selection::CNode;
using Path = std::vector<Node>;

// The dumps show these as numbers: wave 0, channel 1, envelope 2, loop 3. The expected sort orders
// below follow those values.
constexpr std::int32_t kWave = SL::EntityType::Wave;
constexpr std::int32_t kChannel = SL::EntityType::Channel;
constexpr std::int32_t kEnvelope = SL::EntityType::Envelope;
constexpr std::int32_t kLoop = SL::EntityType::Loop;

// A selection holding the given root-to-leaf paths, in this order.
Selection Paths(std::initializer_list<Path> paths)
{
    // Each path grows in a selection of its own, because Append continues below the node added
    // last. Appending the nodes of two paths to one selection would hang the second path under the
    // leaf of the first.
    Selection result;
    for (const Path& path : paths) {
        Selection chain;
        for (const Node& node : path)
            chain.Append(node);
        result.AppendPaths(chain);
    }
    return result;
}

// Pre-order text of a tree below the root: "(1,2,80)[(2,0,0)]".
std::string Dump(const Selection::CTreeNode& node)
{
    // The value of the node passed in is left out and brackets appear only around children, so
    // siblings read "(..)(..)" and a chain reads "(..)[(..)]". Flags print in decimal: 0x50 shows
    // as 80.
    std::string text;
    for (const auto& child : node.children) {
        const Node& v = child->value;
        text += "(" + std::to_string(v.type) + "," + std::to_string(v.index) + "," + std::to_string(v.flags) + ")";
        if (!child->children.empty())
            text += "[" + Dump(*child) + "]";
    }
    return text;
}

std::string Dump(const Selection& selection)
{
    return Dump(selection.GetRoot());
}

TEST(EntityCollection, NewSelectionIsTheRootAloneAndMeansEverything)
{
    Selection fresh;
    // The count includes the root, so 1 means that no path is present. Later tests use the same
    // number to show that nothing was kept.
    EXPECT_EQ(fresh.NodeCount(), 1);
    EXPECT_TRUE(fresh.Equals(SL::kAllEntities));
    EXPECT_TRUE(fresh.Equals(Selection()));
    // The root has index -2, which keeps it apart from the wildcard -1.
    EXPECT_EQ(fresh.GetRoot().value, (Node{-1, -2, 0}));
    // Without a leaf it matches nothing, not even itself.
    EXPECT_FALSE(fresh.Matches(Paths({{{kChannel, -1, 0}}})));
    EXPECT_FALSE(fresh.Matches(fresh));
}

TEST(EntityCollection, BuildersChainFromTheSelectedNode)
{
    Selection selection;
    // AddChannel leaves the new channel selected, so the envelope lands below it and not beside
    // it. The builders return the selection itself, which is what makes the chaining work.
    Selection& same = selection.AddChannel(-1).AppendEnvelope();
    EXPECT_EQ(&same, &selection);
    EXPECT_EQ(Dump(selection), "(1,-1,0)[(2,0,0)]");
    ASSERT_EQ(selection.GetSelection().size(), 1u);
    EXPECT_EQ(selection.GetSelection()[0]->value, (Node{kEnvelope, 0, 0}));

    Selection flagged;
    flagged.AddChannel(3).SetAllFlags(0x10);
    EXPECT_EQ(Dump(flagged), "(1,3,16)");

    Selection envelope;
    // In a new selection the root is the selected node, so the first append makes a top-level
    // node.
    EXPECT_EQ(&envelope.AppendEnvelope(), &envelope);
    EXPECT_EQ(Dump(envelope), "(2,0,0)");
}

TEST(EntityCollection, CopyHasItsOwnTreeAndAnEmptySelection)
{
    Selection source;
    source.AddWave(0).AddChannel(1);
    // The selection points at nodes of its own tree. Carried over as it is, it would point into
    // the source's tree, so the copy starts with nothing selected.
    Selection copy(source);
    EXPECT_TRUE(copy.Equals(source));
    EXPECT_TRUE(copy.GetSelection().empty());

    copy.AppendLoop(); // nothing selected: no change
    EXPECT_TRUE(copy.Equals(source));
    // The source still has its channel selected, so here the same call does add a node, and the
    // copy must not show it.
    source.AppendLoop();
    EXPECT_EQ(Dump(copy), "(0,0,0)[(1,1,0)]");
    EXPECT_FALSE(copy.Equals(source));
}

TEST(EntityCollection, EqualsComparesShapeAndEveryNode)
{
    // The braces nest as list of paths, path, node. This is one path of two nodes, while {{{a}},
    // {{b}}} is two paths of one node each.
    const Selection base = Paths({{{kChannel, 1, 0x10}, {kEnvelope, 0, 0}}});
    EXPECT_TRUE(base.Equals(Paths({{{kChannel, 1, 0x10}, {kEnvelope, 0, 0}}})));
    // Inner flags count for Equals.
    EXPECT_FALSE(base.Equals(Paths({{{kChannel, 1, 0x20}, {kEnvelope, 0, 0}}})));
    // Same nodes, other shape: siblings instead of a chain.
    EXPECT_FALSE(base.Equals(Paths({{{kChannel, 1, 0x10}}, {{kEnvelope, 0, 0}}})));
}

// With strict set, a leaf with flags 0 no longer reaches nodes below it. The expected result must
// hold in both directions, so a row needs no mirrored twin.
struct MatchCase
{
    const char* name;
    Selection mine;
    Selection theirs;
    bool strict;
    bool expected;
};

TEST(EntityCollection, MatchesTable)
{
    // One pair of matching paths is enough. Types must be equal, indexes equal or -1 on either
    // side, and the leaf flags must share a bit unless one of them is 0. So 0x10 against 0x30
    // matches through 0x10, 0x10 against 0x40 has nothing in common, and 0x80 against 0x1C0
    // matches through 0x80. In the row on inner flags the channels share no bit, yet the envelopes
    // decide with 0x10 against 0x30.
    const std::vector<MatchCase> cases = {
        {"index wildcard and a shared bit", Paths({{{kChannel, 3, 0x10}}}), Paths({{{kChannel, -1, 0x30}}}), false, true},
        {"no shared bit", Paths({{{kChannel, 3, 0x10}}}), Paths({{{kChannel, -1, 0x40}}}), false, false},
        {"other type", Paths({{{kChannel, 3, 0x10}}}), Paths({{{kEnvelope, -1, 0}}}), false, false},
        {"other index", Paths({{{kChannel, 3, 0x10}}}), Paths({{{kChannel, 4, 0x10}}}), false, false},
        {"leaf with flags 0 matches any group", Paths({{{kChannel, -1, 0}}}), Paths({{{kChannel, 5, 0x40}}}), false, true},
        {"whole channel reaches its envelope", Paths({{{kChannel, -1, 0}}}),
         Paths({{{kChannel, -1, 0}, {kEnvelope, 0, 0x10}}}), false, true},
        {"but not when strict", Paths({{{kChannel, -1, 0}}}), Paths({{{kChannel, -1, 0}, {kEnvelope, 0, 0x10}}}),
         true, false},
        {"a flagged leaf does not reach below", Paths({{{kChannel, -1, 0x40}}}),
         Paths({{{kChannel, -1, 0}, {kEnvelope, 0, 0}}}), false, false},
        {"inner flags are ignored", Paths({{{kChannel, 1, 0x40}, {kEnvelope, 0, 0x10}}}),
         Paths({{{kChannel, -1, 0x10}, {kEnvelope, 0, 0x30}}}), false, true},
        {"any of several leaves", Paths({{{kLoop, 0, 0}}, {{kChannel, 2, 0x80}}}), Paths({{{kChannel, -1, 0x1C0}}}),
         false, true},
        {"paths are matched from the root", Paths({{{kWave, 0, 0}, {kChannel, 1, 0}}}), Paths({{{kChannel, -1, 0}}}),
         false, false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(c.mine.Matches(c.theirs, c.strict), c.expected) << c.name;
        // Matching is symmetric, unlike Includes, where swapping the sides can change the answer.
        EXPECT_EQ(c.theirs.Matches(c.mine, c.strict), c.expected) << c.name << " (swapped)";
    }
}

TEST(EntityCollection, IncludesTable)
{
    struct Case
    {
        const char* name;
        Selection mine;
        Selection theirs;
        bool expected;
    };
    // Each of their paths needs a path of mine that covers it, with every flag bit present: 0x30
    // covers 0x10, but 0x10 lacks the 0x20 in 0x30. Flags 0 ask for everything, so even 0x1FF does
    // not cover them. With two empty selections there is no path left to cover and the answer is
    // true, where Matches gives false.
    const std::vector<Case> cases = {
        {"flags 0 covers any flags", Paths({{{kChannel, -1, 0}}}), Paths({{{kChannel, 7, 0x30}}}), true},
        {"a superset of bits covers", Paths({{{kChannel, -1, 0x30}}}), Paths({{{kChannel, 2, 0x10}}}), true},
        {"a missing bit does not", Paths({{{kChannel, -1, 0x10}}}), Paths({{{kChannel, 2, 0x30}}}), false},
        {"flags 0 is not covered by a flagged leaf", Paths({{{kChannel, -1, 0x1FF}}}), Paths({{{kChannel, 2, 0}}}),
         false},
        {"a whole channel covers its envelope", Paths({{{kChannel, -1, 0}}}),
         Paths({{{kChannel, 1, 0}, {kEnvelope, 0, 0x10}}}), true},
        {"a leaf is never covered by a deeper path", Paths({{{kChannel, -1, 0}, {kEnvelope, 0, 0}}}),
         Paths({{{kChannel, 1, 0}}}), false},
        {"every path must be covered", Paths({{{kChannel, -1, 0}}}), Paths({{{kChannel, 1, 0}}, {{kLoop, 0, 0}}}),
         false},
        {"the empty selection is covered by anything", Selection(), Selection(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mine.Includes(c.theirs), c.expected) << c.name;

    // Strict: a leaf with flags 0 no longer stands for what lies below it.
    EXPECT_FALSE(Paths({{{kChannel, -1, 0}}}).Includes(Paths({{{kChannel, 1, 0}, {kEnvelope, 0, 0}}}), true));
}

TEST(EntityCollection, NormalizeFoldsAndSorts)
{
    Selection merged = Paths({{{kChannel, 2, 0x10}}, {{kChannel, 2, 0x40}}});
    merged.Normalize();
    // The flags are joined bit by bit: 0x10 | 0x40 = 0x50, which is 80.
    EXPECT_EQ(Dump(merged), "(1,2,80)");

    // A leaf with flags 0 means everything: it is not folded with a group.
    Selection kept = Paths({{{kChannel, 2, 0x40}}, {{kChannel, 2, 0}}});
    kept.Normalize();
    // Type and index are equal here, so the flags decide the order and 0 moves ahead of 64.
    EXPECT_EQ(Dump(kept), "(1,2,0)(1,2,64)");

    Selection sorted = Paths({{{kLoop, 0, 0}}, {{kChannel, 1, 0}}, {{kChannel, 0, 0}}});
    sorted.Normalize();
    // Order goes by type first and index second: both channels (type 1) come before the loop (type
    // 3), and channel 0 before channel 1.
    EXPECT_EQ(Dump(sorted), "(1,0,0)(1,1,0)(3,0,0)");

    // Inner nodes join their children, which are then folded in turn.
    Selection inner = Paths({{{kWave, 0, 0}, {kChannel, 1, 0x10}},
                             {{kWave, 0, 0}, {kLoop, 0, 0}},
                             {{kWave, 0, 0}, {kChannel, 1, 0x20}},
                             {{kWave, 0, 0}}});
    // The three waves with children become one wave holding channel 0x10, loop and channel 0x20.
    // Folding that level gives one channel with 0x30 = 48, sorted before the loop. The fourth wave
    // is a leaf and stays separate: joining it would lose either its meaning of the whole wave or
    // the narrower paths.
    inner.Normalize();
    // A leaf and an inner node never fold; equal nodes keep their order.
    EXPECT_EQ(Dump(inner), "(0,0,0)[(1,1,48)(3,0,0)](0,0,0)");
}

TEST(EntityCollection, LeafPathCopiesOneChain)
{
    const Selection tree = Paths({{{kWave, 0, 1}, {kChannel, 2, 0x10}}, {{kLoop, 0, 0x40}}});
    const auto leaves = tree.Leaves();
    ASSERT_EQ(leaves.size(), 2u);
    // Only the leaf is passed in, yet the wave above it comes back too, with its own flags 1. The
    // loop path beside it is left out, and the copied leaf ends up selected, so further builder
    // calls would go on from it.
    const Selection first = Selection::LeafPath(leaves[0]);
    EXPECT_EQ(Dump(first), "(0,0,1)[(1,2,16)]");
    ASSERT_EQ(first.GetSelection().size(), 1u);
    EXPECT_EQ(first.GetSelection()[0]->value, (Node{kChannel, 2, 0x10}));
    EXPECT_EQ(Dump(Selection::LeafPath(leaves[1])), "(3,0,64)");
    EXPECT_EQ(tree.Leaves(kLoop).size(), 1u);
    // The root does not count as a leaf even when it has no children.
    EXPECT_TRUE(Selection().Leaves().empty());
}

TEST(EntityCollection, RestrictKeepsThePathsThePatternIncludes)
{
    const Selection channels = Paths({{{kChannel, -1, 0}}});

    const Selection mixed = Paths({{{kChannel, 1, 0x40}}, {{kLoop, 0, 0}}, {{kChannel, 1, 0x10}}});
    // Both channel paths pass and the loop is dropped. The result is also normalised: 0x40 | 0x10
    // = 0x50, shown as 80.
    EXPECT_EQ(Dump(mixed.Restrict(channels)), "(1,1,80)");

    // Not searched for below the root.
    const Selection underWave = Paths({{{kWave, 0, 0}, {kChannel, 1, 0}}});
    // Only the root is left. The pattern starts at a channel and this path starts at a wave, so
    // the two differ at the first node.
    EXPECT_EQ(underWave.Restrict(channels).NodeCount(), 1);

    // The selection's own flags survive, not the pattern's.
    const Selection envelope = Paths({{{kChannel, -1, 0x40}, {kEnvelope, 0, 0x10}}});
    const Selection envelopes = Paths({{{kChannel, -1, 0}, {kEnvelope, 0, 0}}});
    EXPECT_EQ(Dump(envelope.Restrict(envelopes)), "(1,-1,64)[(2,0,16)]");
    // A pattern leaf does not include a shorter path of the selection.
    EXPECT_EQ(Paths({{{kChannel, -1, 0}}}).Restrict(envelopes).NodeCount(), 1);
}

TEST(EntityCollection, SelectTypeReRootsNodesOfOneType)
{
    Selection selection = Paths({{{kChannel, -1, 0}, {kEnvelope, 0, 0x10}}});
    // Nodes of the type move up to the root and their former ancestors go, so the channel is no
    // longer in the dump.
    selection.SelectType(kEnvelope);
    EXPECT_EQ(Dump(selection), "(2,0,16)");

    // Paths without the type stay, normalised.
    Selection without = Paths({{{kLoop, 0, 0}}, {{kChannel, 1, 0x10}}, {{kChannel, 1, 0x20}}});
    without.SelectType(kEnvelope);
    // The channels fold to 0x10 | 0x20 = 0x30 = 48 and sort before the loop.
    EXPECT_EQ(Dump(without), "(1,1,48)(3,0,0)");

    // A node of the type keeps what lies below it.
    Selection wave = Paths({{{kWave, 0, 0}, {kChannel, 1, 0}, {kEnvelope, 0, 0}}});
    wave.SelectType(kChannel);
    EXPECT_EQ(Dump(wave), "(1,1,0)[(2,0,0)]");
    // Re-rooting drops nodes, so a selected pointer to an old one could dangle. Only the root may
    // still be selected; the loop also passes when nothing is.
    for (auto* selected : wave.GetSelection())
        EXPECT_EQ(selected, &wave.GetRoot());
}

TEST(EntityCollection, IsWellFormedFollowsTheNesting)
{
    // A channel may sit below a wave and an envelope below a channel, and a loop may stand at the
    // top. The cases that follow reverse an order, put a loop below a channel and use an unknown
    // type.
    EXPECT_TRUE(Paths({{{kWave, 0, 0}, {kChannel, 1, 0}, {kEnvelope, 0, 0}}, {{kLoop, 0, 0}}}).IsWellFormed());
    EXPECT_FALSE(Paths({{{kChannel, 0, 0}, {kWave, 0, 0}}}).IsWellFormed());
    EXPECT_FALSE(Paths({{{kChannel, 0, 0}, {kLoop, 0, 0}}}).IsWellFormed());
    EXPECT_FALSE(Paths({{{7, 0, 0}}}).IsWellFormed());
}

TEST(EntityCollection, ConstraintFlagRules)
{
    using C = SL::CEntityIdConstraint;
    EXPECT_TRUE(C::CanMergeFlags(0x10, 0x40));
    // 0 stands for everything, so joining it by bits with 0x40 would give 0x40 and narrow the
    // selection.
    EXPECT_FALSE(C::CanMergeFlags(0, 0x40));
    EXPECT_EQ(C::MergeFlags(0x10, 0x40), 0x50);
    EXPECT_TRUE(C::FlagsInclude(0, 0x10));
    EXPECT_TRUE(C::FlagsInclude(0x30, 0x10));
    // 0x50 contains 0x40, which 0x30 lacks. One shared bit is enough to match but not to include.
    EXPECT_FALSE(C::FlagsInclude(0x30, 0x50));
    EXPECT_FALSE(C::FlagsInclude(0x30, 0));
}

TEST(EntityTexts, NamesAndFlagTexts)
{
    EXPECT_EQ(SL::EntityTypeName(kChannel), "Channel");
    EXPECT_EQ(SL::EntityTypeName(-1), "Invalid");
    // An unknown type gives an empty text, whereas -1, the type of the root, has a name of its
    // own.
    EXPECT_EQ(SL::EntityTypeName(7), "");
    EXPECT_EQ(SL::EntityChangeFlagsToText(0), "");
    // 5 is 1 + 4, so two texts appear. Bits without a name add nothing: the eight bits of 0xFF
    // give four texts.
    EXPECT_EQ(SL::EntityChangeFlagsToText(5), "(Activity)(Caption)");
    EXPECT_EQ(SL::EntityChangeFlagsToText(0xFF), "(Activity)(Name)(Caption)(Text)");
}

// A string buffer that counts how often it is flushed.
class CountingBuffer : public std::stringbuf
{
public:
    int syncs = 0;

protected:
    // Flushing an ostream calls sync on its buffer, so the count equals the number of flushes that
    // reach it. The base call keeps the normal behaviour.
    int sync() override
    {
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST(EntityTexts, NodeDiagnosticTextIsOneFlushedLine)
{
    // The default node has the same values as a root. Flags print as signed decimals, so 0x140
    // reads 320 and -49 keeps its sign, and type 7 has no name, which leaves the line starting
    // with its comma.
    const std::vector<std::pair<Node, std::string>> cases = {
        {Node{}, "Invalid, -2, 0\n"},
        {Node{kChannel, 3, 16}, "Channel, 3, 16\n"},
        {Node{kEnvelope, -1, -49}, "Envelope, -1, -49\n"},
        {Node{kLoop, 0, 0x140}, "Loop, 0, 320\n"},
        {Node{7, 2, 1}, ", 2, 1\n"},
    };
    for (const auto& [node, text] : cases) {
        // A new buffer for each node starts the count at 0, so 1 means exactly one flush for that
        // line.
        CountingBuffer buffer;
        std::ostream stream(&buffer);
        stream << node;
        EXPECT_EQ(buffer.str(), text);
        EXPECT_EQ(buffer.syncs, 1) << text;
    }
}

} // namespace
