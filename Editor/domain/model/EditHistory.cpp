/*
 * Keeps the undo and redo lists of edit steps and decides when two states count as equal. Record
 * puts a change into the undo list, merging it into the last step when the action number matches,
 * and Undo and Redo carry whole steps between the two lists. The per-copy counts cover both lists
 * and are rebuilt after changes are added, merged or dropped, while a step that only crosses over
 * leaves them as they are. States are shared by pointer, so comparing and measuring them both
 * start from their addresses.
 */
#include "Editor/domain/model/EditHistory.h"

#include <algorithm>
#include <unordered_set>

namespace {

bool SameKitNote(const CDrumKit::CNote& a, const CDrumKit::CNote& b)
{
    return a.note == b.note && a.choke == b.choke && a.toneGroup == b.toneGroup && a.tone == b.tone &&
           a.name == b.name && a.level == b.level && a.pan == b.pan && a.gain == b.gain;
}

// Heap bytes of a string beyond its own object (short strings live inside it).
std::size_t StringHeap(const std::string& text)
{
    // A capacity above that of an empty string means the text has its own buffer; the extra byte
    // is the terminator. Where short strings hold 15 characters, a capacity of 31 counts as 32
    // bytes and one of 15 as 0.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

const void* StateAddress(const CEditState& state)
{
    return std::visit([](const auto& pointer) -> const void* { return pointer.get(); }, state);
}

}  // namespace

bool IsEmptyState(const CEditState& state)
{
    return StateAddress(state) == nullptr;
}

bool SamePattern(const CPattern& a, const CPattern& b)
{
    return a.name == b.name && a.timeSignature == b.timeSignature && a.length == b.length && a.notes == b.notes;
}

bool SameArrange(const CArrange& a, const CArrange& b)
{
    return a.name == b.name && a.kitGroup == b.kitGroup && a.kitNumber == b.kitNumber && a.steps == b.steps;
}

bool SameDrumKit(const CDrumKit& a, const CDrumKit& b)
{
    return a.name == b.name &&
           std::equal(a.notes.begin(), a.notes.end(), b.notes.begin(), b.notes.end(), SameKitNote);
}

bool SameState(const CEditState& a, const CEditState& b)
{
    // An empty state equals nothing, not even another empty one, which also keeps the dereferences
    // below away from null.
    if (a.index() != b.index() || IsEmptyState(a) || IsEmptyState(b))
        return false;
    // Neighbouring changes can share one frozen object, so equal addresses spare the deep
    // comparison.
    if (StateAddress(a) == StateAddress(b))
        return true;
    switch (a.index()) {
    case kEditedPattern:
        return SamePattern(*std::get<kEditedPattern>(a), *std::get<kEditedPattern>(b));
    case kEditedArrange: {
        const CArrangeState& x = *std::get<kEditedArrange>(a);
        const CArrangeState& y = *std::get<kEditedArrange>(b);
        return x.tempo == y.tempo && SameArrange(x.arrange, y.arrange);
    }
    default:
        return SameDrumKit(*std::get<kEditedDrumKit>(a), *std::get<kEditedDrumKit>(b));
    }
}

std::size_t StateFootprint(const CEditState& state)
{
    if (IsEmptyState(state))
        return 0;
    switch (state.index()) {
    case kEditedPattern: {
        const CPattern& pattern = *std::get<kEditedPattern>(state);
        return sizeof(CPattern) + pattern.notes.capacity() * sizeof(CPattern::CNote) + StringHeap(pattern.name);
    }
    case kEditedArrange: {
        const CArrangeState& arrange = *std::get<kEditedArrange>(state);
        return sizeof(CArrangeState) + arrange.arrange.steps.capacity() * sizeof(CArrange::CMap) +
               StringHeap(arrange.arrange.name);
    }
    default: {
        const CDrumKit& kit = *std::get<kEditedDrumKit>(state);
        // The capacity term already holds each note's string object, so the loop adds just the
        // buffers of long names.
        std::size_t bytes = sizeof(CDrumKit) + kit.notes.capacity() * sizeof(CDrumKit::CNote) + StringHeap(kit.name);
        for (const CDrumKit::CNote& note : kit.notes)
            bytes += StringHeap(note.name);
        return bytes;
    }
    }
}

bool CEditHistory::Record(std::uint64_t action, CEditState before, CEditState after)
{
    // Taken first because `before` may be moved from by the time the limit below needs the copy.
    const int copy = static_cast<int>(before.index());
    // Happens even when the change turns out to leave no trace and false is returned.
    m_redo.clear();
    bool kept = true;
    CChange* change = nullptr;
    if (!m_undo.empty() && m_undo.back().action == action) {
        for (CChange& existing : m_undo.back().changes)
            if (existing.Copy() == copy)
                change = &existing;
    }
    if (change) {
        // The state in between is dropped: A to B, then B to C in one action, is kept as A to C.
        // If C equals A, the change goes altogether.
        change->after = std::move(after);
        if (SameState(change->before, change->after)) {
            // The action brought the copy back to where it started.
            std::vector<CChange>& changes = m_undo.back().changes;
            changes.erase(changes.begin() + (change - changes.data()));
            // No step may stay without changes, since GetUndoCopy and GetRedoCopy take the last
            // change unchecked.
            if (changes.empty())
                m_undo.pop_back();
            kept = false;
        }
    } else if (!SameState(before, after)) {
        if (m_undo.empty() || m_undo.back().action != action)
            m_undo.push_back({action, {}});
        m_undo.back().changes.push_back({std::move(before), std::move(after)});
    } else {
        kept = false;
    }
    // Must come before the loop, which reads the counts. A copy's 101st change makes DropOldest
    // remove its first one, back to 100; a false from DropOldest ends the loop.
    Recount();
    while (CountChanges(copy) > kChangesPerCopy && DropOldest(copy)) {
    }
    return kept;
}

int CEditHistory::GetUndoCopy() const
{
    return m_undo.empty() ? -1 : m_undo.back().changes.back().Copy();
}

int CEditHistory::GetRedoCopy() const
{
    return m_redo.empty() ? -1 : m_redo.back().changes.back().Copy();
}

const CEditHistory::CStep* CEditHistory::Undo()
{
    if (m_undo.empty())
        return nullptr;
    // The counts need no update, as they sum both lists. The pointer returned leads into the
    // receiving list, so it holds until that list next changes.
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    return &m_redo.back();
}

const CEditHistory::CStep* CEditHistory::Redo()
{
    if (m_redo.empty())
        return nullptr;
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    return &m_undo.back();
}

// A step that also changed other copies stays, with their changes in the old order; a step left
// empty goes.
void CEditHistory::End(int copy)
{
    const auto forget = [copy](CStep& step) {
        std::erase_if(step.changes, [copy](const CChange& change) { return change.Copy() == copy; });
        return step.changes.empty();
    };
    std::erase_if(m_undo, forget);
    std::erase_if(m_redo, forget);
    Recount();
}

void CEditHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    Recount();
}

bool CEditHistory::DropOldest(int copy)
{
    // The front is the oldest step. A step has at most one change per copy, so one find per step
    // is enough.
    for (auto step = m_undo.begin(); step != m_undo.end(); ++step) {
        auto found = std::find_if(step->changes.begin(), step->changes.end(),
                                  [copy](const CChange& change) { return change.Copy() == copy; });
        if (found == step->changes.end())
            continue;
        step->changes.erase(found);
        // Erasing the step makes the iterator invalid, which is why the function returns without
        // going on with the loop.
        if (step->changes.empty())
            m_undo.erase(step);
        Recount();
        return true;
    }
    return false;
}

void CEditHistory::Recount()
{
    m_counts = {};
    const auto count = [this](const CStep& step) {
        for (const CChange& change : step.changes)
            ++m_counts[static_cast<std::size_t>(change.Copy())];
    };
    std::for_each(m_undo.begin(), m_undo.end(), count);
    std::for_each(m_redo.begin(), m_redo.end(), count);
}

std::size_t CEditHistory::Footprint() const
{
    std::unordered_set<const void*> seen;
    std::size_t bytes = 0;
    // For A to B and B to C with B shared, B's address is already known the second time, so three
    // states are counted for two changes. An empty state adds 0.
    const auto add = [&](const CEditState& state) {
        if (seen.insert(StateAddress(state)).second)
            bytes += StateFootprint(state);
    };
    const auto addStep = [&](const CStep& step) {
        bytes += sizeof(CStep) + step.changes.capacity() * sizeof(CChange);
        for (const CChange& change : step.changes) {
            add(change.before);
            add(change.after);
        }
    };
    std::for_each(m_undo.begin(), m_undo.end(), addStep);
    std::for_each(m_redo.begin(), m_redo.end(), addStep);
    return bytes;
}
