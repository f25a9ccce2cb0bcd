#pragma once

// What Undo and Redo move between: the states the working pattern, arrangement
// and drum kit went through, in the order the user changed them. A state is a
// frozen copy of one working copy, shared by the change that left it and the
// change that started from it, so a history of n changes of a copy holds about
// n + 1 copies of it.

#include "Editor/domain/song/Arrange.h"
#include "Editor/domain/song/DrumKit.h"
#include "Editor/domain/song/Pattern.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <variant>
#include <vector>

// The arrangement with the TEMPO field as it stood: a change of the field
// changes every step's tempo, and its Undo gives both back.
struct CArrangeState {
    CArrange arrange;
    std::int32_t tempo = 0;
};

// One working copy frozen; the alternative says which copy (see EEditedCopy).
using CEditState = std::variant<std::shared_ptr<const CPattern>, std::shared_ptr<const CArrangeState>,
                                std::shared_ptr<const CDrumKit>>;

enum EEditedCopy : int { kEditedPattern = 0, kEditedArrange = 1, kEditedDrumKit = 2, kEditedCopyCount = 3 };

bool IsEmptyState(const CEditState& state);
// Equal as the device file would hold them: names, notes, steps, kit records
// (the tone lists the kits point into are not compared); an arrangement state
// also compares the tempo.
bool SamePattern(const CPattern& a, const CPattern& b);
bool SameArrange(const CArrange& a, const CArrange& b);
bool SameDrumKit(const CDrumKit& a, const CDrumKit& b);
bool SameState(const CEditState& a, const CEditState& b);
// Bytes a state keeps on the heap, with its own object: what the history's bound counts.
std::size_t StateFootprint(const CEditState& state);

class CEditHistory {
public:
    // Changes kept per working copy; older ones go first.
    static constexpr std::size_t kChangesPerCopy = 100;

    // One copy's change within a step.
    struct CChange {
        CEditState before;
        CEditState after;
        int Copy() const { return static_cast<int>(before.index()); }
    };
    // What one user action changed: at most one change per copy, in the order
    // the copies were first changed.
    struct CStep {
        std::uint64_t action = 0;
        std::vector<CChange> changes;
    };

    // A change made by the action: joins the last step when that is the same
    // action's (keeping that step's state before), else becomes a step of its
    // own. Drops what Redo would have given back. A change that leaves its copy
    // as it was before the action leaves no trace: false then.
    bool Record(std::uint64_t action, CEditState before, CEditState after);

    bool CanUndo() const { return !m_undo.empty(); }
    // The action of the step Undo would take back; 0 without one.
    std::uint64_t GetLastAction() const { return m_undo.empty() ? 0 : m_undo.back().action; }
    bool CanRedo() const { return !m_redo.empty(); }
    // The copy the next Undo or Redo changes (the step's last changed one); -1 none.
    int GetUndoCopy() const;
    int GetRedoCopy() const;
    // Moves the last step over to the other list and gives it (null when there is none):
    // Undo puts back each change's `before`, last change first; Redo each `after`.
    const CStep* Undo();
    const CStep* Redo();

    // Forgets every change of the copy, to be undone or redone.
    void End(int copy);
    void Clear();

    std::size_t CountChanges(int copy) const { return m_counts[static_cast<std::size_t>(copy)]; }
    std::size_t CountSteps() const { return m_undo.size() + m_redo.size(); }
    // Calls `visit` with every state both lists hold (a shared one more than once).
    template <typename Visit>
    void ForEachState(Visit&& visit) const
    {
        const auto step = [&visit](const CStep& s) {
            for (const CChange& change : s.changes) {
                visit(change.before);
                visit(change.after);
            }
        };
        for (const CStep& s : m_undo)
            step(s);
        for (const CStep& s : m_redo)
            step(s);
    }
    // Every state both lists hold, each shared one once.
    std::size_t Footprint() const;

private:
    // False when the undo list holds no change of the copy.
    bool DropOldest(int copy);
    void Recount();

    std::deque<CStep> m_undo;
    std::vector<CStep> m_redo;
    std::array<std::size_t, kEditedCopyCount> m_counts{};
};
