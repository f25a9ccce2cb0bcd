#pragma once

#include "sound/formats/Entity.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace SL {

// How entity types nest in a selection and how flag words combine.
struct CEntityIdConstraint
{
    // A wave only at the top; a channel or loop at the top or under a wave; an
    // envelope at the top, under a wave or under a channel.
    static bool CanNest(std::int32_t parentType, std::int32_t childType)
    {
        switch (childType) {
        case EntityType::Wave: return parentType == EntityType::Invalid;
        case EntityType::Channel:
        case EntityType::Loop: return parentType == EntityType::Invalid || parentType == EntityType::Wave;
        case EntityType::Envelope:
            return parentType == EntityType::Invalid || parentType == EntityType::Wave ||
                   parentType == EntityType::Channel;
        default: return false;
        }
    }

    // A word of 0 means "everything", so it is never folded with another.
    static bool CanMergeFlags(std::int32_t a, std::int32_t b) { return a != 0 && b != 0; }
    static std::int32_t MergeFlags(std::int32_t a, std::int32_t b) { return a | b; }
    static bool FlagsInclude(std::int32_t a, std::int32_t f) { return a == 0 || (f != 0 && (f & ~a) == 0); }
};

// An entity selection: which sub-entities of the receiver an Assign touches and
// which attribute groups of each. Every path from the root down to a leaf names
// one entity relative to the receiver (root -> Channel 3 -> Envelope names the
// envelope of channel 3); the leaf's flags name the groups, 0 meaning all.
//
// Builders (Append, AddChannel, SetAllFlags, ...) extend the nodes of the
// current selection list and chain; a copy starts with an empty list, so
// builders on a copy do nothing.
template <class Index = std::int32_t, class Constraint = CEntityIdConstraint>
class CEntityCollection
{
public:
    struct CNode
    {
        std::int32_t type = EntityType::Invalid;
        Index index = -2;
        std::int32_t flags = 0;

        friend bool operator==(const CNode&, const CNode&) = default;

        // Diagnostic text: the type's name, the index and the flag word in
        // decimal ("Channel, 3, 16"), a line feed, then the stream is flushed.
        friend std::ostream& operator<<(std::ostream& stream, const CNode& node)
        {
            return stream << EntityTypeName(node.type) << ", " << node.index << ", " << node.flags << '\n'
                          << std::flush;
        }
    };

    struct CTreeNode
    {
        CNode value;
        CTreeNode* parent = nullptr;
        std::vector<std::unique_ptr<CTreeNode>> children;

        bool IsLeaf() const { return children.empty(); }
    };

    using Position = CTreeNode*;

    CEntityCollection() : m_tree(new CTreeNode), m_selection{m_tree.get()} {}

    CEntityCollection(const CEntityCollection& other) : m_tree(CopySubtree(*other.m_tree, nullptr).release()) {}

    CEntityCollection& operator=(const CEntityCollection& other)
    {
        CEntityCollection copy(other);
        m_tree.swap(copy.m_tree);
        m_selection.swap(copy.m_selection);
        return *this;
    }

    const CTreeNode& GetRoot() const { return *m_tree; }
    const std::vector<Position>& GetSelection() const { return m_selection; }

    // Appends a copy of node under every selected node and moves the selection
    // onto the new nodes; answers the last node appended (null when the
    // selection is empty).
    Position Append(const CNode& node)
    {
        Position last = nullptr;
        for (Position& selected : m_selection) {
            auto child = std::make_unique<CTreeNode>();
            child->value = node;
            child->parent = selected;
            last = child.get();
            selected->children.push_back(std::move(child));
            selected = last;
        }
        return last;
    }

    CEntityCollection& AddWave(Index index) { return AppendNode(EntityType::Wave, index); }
    CEntityCollection& AddChannel(Index index) { return AppendNode(EntityType::Channel, index); }
    CEntityCollection& AddEnvelope(Index index) { return AppendNode(EntityType::Envelope, index); }
    CEntityCollection& AddLoop(Index index) { return AppendNode(EntityType::Loop, index); }
    CEntityCollection& AppendEnvelope() { return AppendNode(EntityType::Envelope, 0); }
    CEntityCollection& AppendLoop() { return AppendNode(EntityType::Loop, 0); }

    CEntityCollection& SetAllFlags(std::int32_t flags)
    {
        for (Position selected : m_selection)
            selected->value.flags = flags;
        return *this;
    }

    // Root included: 1 for a selection with nothing in it.
    int NodeCount() const { return CountNodes(*m_tree); }

    // Same shape with equal nodes, inner flags included.
    bool Equals(const CEntityCollection& other) const { return SameTree(*m_tree, *other.m_tree); }

    // Whether some leaf path of this selection overlaps some leaf path of
    // other. Flags of inner nodes play no part; a leaf with flags 0 stands for
    // the whole entity, sub-entities included (unless strict).
    bool Matches(const CEntityCollection& other, bool strict = false) const
    {
        return MatchLevel(*m_tree, *other.m_tree, strict);
    }

    // Whether every leaf path of other is covered by a leaf path of this one.
    bool Includes(const CEntityCollection& other, bool strict = false) const
    {
        return CoverLevel(*m_tree, *other.m_tree, strict);
    }

    bool IsWellFormed() const { return WellFormedBelow(*m_tree); }

    // The leaves in pre-order, optionally of one type only (-1: every type).
    std::vector<Position> Leaves(std::int32_t typeFilter = EntityType::Invalid) const
    {
        std::vector<Position> leaves;
        CollectLeaves(*m_tree, typeFilter, leaves);
        return leaves;
    }

    // A new selection holding only the path from the root to leaf (copies,
    // flags included); its selection list is the copied leaf.
    static CEntityCollection LeafPath(Position leaf)
    {
        std::vector<const CTreeNode*> path;
        for (const CTreeNode* node = leaf; node != nullptr && node->parent != nullptr; node = node->parent)
            path.push_back(node);
        CEntityCollection result;
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            result.Append((*it)->value);
        return result;
    }

    // The leaf paths of this selection that pattern includes, matched from the
    // root (a pattern of channels does not find channels under a wave). Nodes
    // keep this selection's flags.
    CEntityCollection Restrict(const CEntityCollection& pattern) const
    {
        CEntityCollection result;
        const std::vector<Position> patternLeaves = pattern.Leaves();
        for (Position leaf : Leaves()) {
            const CEntityCollection leafPath = LeafPath(leaf);
            for (Position patternLeaf : patternLeaves) {
                if (!LeafPath(patternLeaf).Includes(leafPath))
                    continue;
                result.AppendPaths(leafPath);
                result.Normalize();
            }
        }
        return result;
    }

    // Copies every path of other under this root, after the paths already
    // here; a selection of several entities is built this way. Nothing is
    // folded until Normalize.
    void AppendPaths(const CEntityCollection& other)
    {
        std::vector<std::unique_ptr<CTreeNode>> copies;
        for (const auto& child : other.m_tree->children)
            copies.push_back(CopySubtree(*child, m_tree.get()));
        for (auto& copy : copies)
            m_tree->children.push_back(std::move(copy));
    }

    // Folds siblings of the same type and index (leaves by merging their
    // flags, inner nodes by joining their children), then sorts every level by
    // (type, index, flags).
    void Normalize()
    {
        MergeBelow(*m_tree);
        SortBelow(*m_tree);
        DropLostSelections();
    }

    // Moves every node of one type, with what lies below it, directly under
    // the root; paths that hold no node of the type stay as they are.
    void SelectType(std::int32_t type)
    {
        auto tree = std::make_unique<CTreeNode>();
        for (Position leaf : Leaves()) {
            bool hasType = false;
            for (const CTreeNode* node = leaf; node->parent != nullptr; node = node->parent)
                hasType = hasType || node->value.type == type;
            if (!hasType)
                AppendChain(*tree, leaf);
        }
        for (const auto& child : m_tree->children)
            CollectOfType(*child, type, *tree);
        m_tree.reset(tree.release());
        m_selection.assign(1, m_tree.get());
        Normalize();
    }

private:
    CEntityCollection& AppendNode(std::int32_t type, Index index)
    {
        Append(CNode{type, index, 0});
        return *this;
    }

    static bool TypeAndIndexMatch(const CNode& a, const CNode& b)
    {
        return a.type == b.type && (a.index == b.index || a.index == -1 || b.index == -1);
    }

    static std::unique_ptr<CTreeNode> CopySubtree(const CTreeNode& source, CTreeNode* parent)
    {
        auto copy = std::make_unique<CTreeNode>();
        copy->value = source.value;
        copy->parent = parent;
        for (const auto& child : source.children)
            copy->children.push_back(CopySubtree(*child, copy.get()));
        return copy;
    }

    static int CountNodes(const CTreeNode& node)
    {
        int count = 1;
        for (const auto& child : node.children)
            count += CountNodes(*child);
        return count;
    }

    static bool SameTree(const CTreeNode& a, const CTreeNode& b)
    {
        if (!(a.value == b.value) || a.children.size() != b.children.size())
            return false;
        for (std::size_t i = 0; i < a.children.size(); ++i) {
            if (!SameTree(*a.children[i], *b.children[i]))
                return false;
        }
        return true;
    }

    static bool MatchLevel(const CTreeNode& mine, const CTreeNode& theirs, bool strict)
    {
        for (const auto& p : mine.children) {
            for (const auto& s : theirs.children) {
                if (!TypeAndIndexMatch(p->value, s->value))
                    continue;
                if (!p->IsLeaf() && !s->IsLeaf()) {
                    if (MatchLevel(*p, *s, strict))
                        return true;
                } else if (p->IsLeaf() && s->IsLeaf()) {
                    if (p->value.flags == 0 || s->value.flags == 0 || (p->value.flags & s->value.flags) != 0)
                        return true;
                } else if (!strict) {
                    const CTreeNode& leaf = p->IsLeaf() ? *p : *s;
                    if (leaf.value.flags == 0)
                        return true;
                }
            }
        }
        return false;
    }

    static bool Covers(const CTreeNode& s, const CTreeNode& q, bool strict)
    {
        if (!TypeAndIndexMatch(s.value, q.value))
            return false;
        if (s.IsLeaf() && q.IsLeaf())
            return Constraint::FlagsInclude(s.value.flags, q.value.flags);
        if (!s.IsLeaf() && !q.IsLeaf())
            return CoverLevel(s, q, strict);
        return !strict && s.IsLeaf() && s.value.flags == 0;
    }

    static bool CoverLevel(const CTreeNode& mine, const CTreeNode& theirs, bool strict)
    {
        for (const auto& q : theirs.children) {
            const bool covered = std::any_of(mine.children.begin(), mine.children.end(),
                                             [&](const auto& s) { return Covers(*s, *q, strict); });
            if (!covered)
                return false;
        }
        return true;
    }

    static bool WellFormedBelow(const CTreeNode& node)
    {
        for (const auto& child : node.children) {
            if (!Constraint::CanNest(node.value.type, child->value.type) || !WellFormedBelow(*child))
                return false;
        }
        return true;
    }

    static void CollectLeaves(const CTreeNode& node, std::int32_t typeFilter, std::vector<Position>& leaves)
    {
        for (const auto& child : node.children) {
            if (child->IsLeaf()) {
                if (typeFilter == EntityType::Invalid || child->value.type == typeFilter)
                    leaves.push_back(child.get());
            } else {
                CollectLeaves(*child, typeFilter, leaves);
            }
        }
    }

    // Copies the path from below the root down to leaf as a chain under root.
    static void AppendChain(CTreeNode& root, const CTreeNode* leaf)
    {
        std::vector<const CTreeNode*> path;
        for (const CTreeNode* node = leaf; node->parent != nullptr; node = node->parent)
            path.push_back(node);
        CTreeNode* parent = &root;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            auto copy = std::make_unique<CTreeNode>();
            copy->value = (*it)->value;
            copy->parent = parent;
            CTreeNode* next = copy.get();
            parent->children.push_back(std::move(copy));
            parent = next;
        }
    }

    // Pre-order: a node of the type is taken whole and not searched further.
    static void CollectOfType(const CTreeNode& node, std::int32_t type, CTreeNode& root)
    {
        if (node.value.type == type) {
            root.children.push_back(CopySubtree(node, &root));
            return;
        }
        for (const auto& child : node.children)
            CollectOfType(*child, type, root);
    }

    static void MergeBelow(CTreeNode& node)
    {
        auto& children = node.children;
        for (std::size_t i = 0; i < children.size(); ++i) {
            CTreeNode& p = *children[i];
            for (std::size_t j = i + 1; j < children.size();) {
                CTreeNode& q = *children[j];
                bool folded = false;
                if (p.value.type == q.value.type && p.value.index == q.value.index) {
                    if (p.IsLeaf() && q.IsLeaf() && Constraint::CanMergeFlags(p.value.flags, q.value.flags)) {
                        p.value.flags = Constraint::MergeFlags(p.value.flags, q.value.flags);
                        folded = true;
                    } else if (!p.IsLeaf() && !q.IsLeaf()) {
                        for (auto& grandchild : q.children) {
                            grandchild->parent = &p;
                            p.children.push_back(std::move(grandchild));
                        }
                        folded = true;
                    }
                }
                if (folded)
                    children.erase(children.begin() + static_cast<std::ptrdiff_t>(j));
                else
                    ++j;
            }
            MergeBelow(p);
        }
    }

    static void SortBelow(CTreeNode& node)
    {
        std::stable_sort(node.children.begin(), node.children.end(), [](const auto& a, const auto& b) {
            const CNode& x = a->value;
            const CNode& y = b->value;
            if (x.type != y.type)
                return x.type < y.type;
            if (x.index != y.index)
                return x.index < y.index;
            return x.flags < y.flags;
        });
        for (auto& child : node.children)
            SortBelow(*child);
    }

    static bool Contains(const CTreeNode& node, const CTreeNode* wanted)
    {
        if (&node == wanted)
            return true;
        return std::any_of(node.children.begin(), node.children.end(),
                           [&](const auto& child) { return Contains(*child, wanted); });
    }

    // Folding can remove a node the selection list names; such entries go.
    void DropLostSelections()
    {
        std::erase_if(m_selection, [&](Position p) { return !Contains(*m_tree, p); });
    }

    boost::shared_ptr<CTreeNode> m_tree;
    std::vector<Position> m_selection;
};

// The selection that means "everything": the root alone.
inline const CEntityCollection<> kAllEntities;

} // namespace SL
