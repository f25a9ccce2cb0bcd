/*
 * Turns a tree of menu items into the platform's menu entries, shows them and translates the
 * chosen command back into a leaf. Both directions rest on one rule: leaves are numbered depth
 * first from 0, while the entries are built and again when a number is searched for in the tree. A
 * change to what counts as a leaf has to be made on both sides, or a choice reports the wrong
 * item. The path handed in marks an item, and only a valid choice replaces it.
 */
#include "framework/core/PimPopupMenu.h"

#include "platform/Cursor.h"
#include "platform/PopupMenu.h"

namespace {

// First command number of a menu; a leaf's command is this plus its leaf number.
constexpr std::int32_t kFirstCommand = 1000;

// Counts `remaining` down at each leaf and stops at the one that finds it at 0. With A, B (holding
// C and D) and E, number 2 passes A and C and stops at D with the path {1, 1}. On failure the path
// is as it was on entry, while `remaining` stays reduced so that the next sibling goes on
// counting.
bool FindLeaf(const CPimPopupMenuItems& items, std::int32_t& remaining, CPimPopupMenuPath& path) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CPimPopupMenuItem& item = *items[i];
        path.push_back(static_cast<std::int32_t>(i));
        if (item.HasChildren()) {
            if (FindLeaf(*item.FindChildren(), remaining, path)) {
                return true;
            }
        } else if (remaining-- == 0) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

// "&" marks a mnemonic in menu texts: doubled, it shows as written.
std::string Literal(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '&') {
            out += '&';
        }
    }
    return out;
}

// Every leaf takes the next number, separators included, so that a chosen
// command and the leaf numbering of the paths always agree.
std::vector<Platform::MenuEntry> BuildEntries(const CPimPopupMenuItems& items, const std::int32_t* mark,
                                              std::size_t markLength, std::int32_t& nextLeaf) {
    using Platform::MenuEntry;
    std::vector<MenuEntry> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CPimPopupMenuItem& item = *items[i];
        // Only the branch that has matched so far passes the rest of the mark down, so an equal
        // index in another branch stays unchecked. Submenus along the path are checked as well as
        // the leaf.
        const bool marked = markLength > 0 && mark[0] == static_cast<std::int32_t>(i);
        MenuEntry entry;
        entry.enabled = item.IsEnabled();
        entry.checked = marked;
        if (item.HasChildren()) {
            // Runs even for a textless item whose entries are dropped below: the recursion
            // advances `nextLeaf` past the hidden leaves, which FindLeaf counts too.
            entry.children = BuildEntries(*item.FindChildren(), marked ? mark + 1 : nullptr,
                                          marked ? markLength - 1 : 0, nextLeaf);
            if (item.GetText().empty()) {
                entry.kind = MenuEntry::EKind::Separator;
                entry.children.clear();
            } else {
                entry.kind = MenuEntry::EKind::Submenu;
                entry.text = Literal(item.GetText());
            }
        } else {
            const std::int32_t leaf = nextLeaf++;
            if (item.GetText().empty()) {
                entry.kind = MenuEntry::EKind::Separator;
            } else {
                entry.kind = MenuEntry::EKind::Command;
                entry.text = Literal(item.GetText());
                entry.command = kFirstCommand + leaf;
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

CPimPopupMenuItem& CPimPopupMenuItems::Append(std::string text) {
    push_back(std::make_unique<CPimPopupMenuItem>(std::move(text)));
    return *back();
}

CPimPopupMenuItems& CPimPopupMenuItem::GetChildren() {
    if (!m_children) {
        m_children = std::make_unique<CPimPopupMenuItems>();
    }
    return *m_children;
}

bool PimLeafIndexToPath(const CPimPopupMenuItems& items, std::int32_t leafIndex, CPimPopupMenuPath& path) {
    if (leafIndex < 0) {
        return false;
    }
    // Collected apart, so a failed search leaves the caller's path alone.
    CPimPopupMenuPath found;
    if (!FindLeaf(items, leafIndex, found)) {
        return false;
    }
    path = std::move(found);
    return true;
}

void PimCollapseSingleSubmenus(CPimPopupMenuItem& item) {
    if (!item.HasChildren()) {
        return;
    }
    // Children go first, so a chain folds from the bottom: with A > B > C > leaves, B takes the
    // leaves from C, then A takes them from B.
    for (auto& child : item.GetChildren()) {
        PimCollapseSingleSubmenus(*child);
    }
    CPimPopupMenuItems& children = item.GetChildren();
    if (children.size() == 1 && children.front()->HasChildren()) {
        // Moved out of the list first, because SetChildren deletes the list that `children` refers
        // to. The item keeps its own text; the single child's text is lost.
        std::unique_ptr<CPimPopupMenuItem> single = std::move(children.front());
        item.SetChildren(single->TakeChildren());
    }
}

std::int32_t CPimPopupMenu::Track(const CPimPopupMenuItems&, CPimPopupMenuPath&, const std::optional<CPimPoint>&,
                                  bool) {
    return -1;
}

std::int32_t CPimPopupMenu::TrackIndex(const CPimPopupMenuItems& items, std::int32_t leafIndex,
                                       const std::optional<CPimPoint>& point, bool relative) {
    CPimPopupMenuPath path;
    // The result can be ignored: without such a leaf the path stays empty and nothing is marked.
    PimLeafIndexToPath(items, leafIndex, path);
    return Track(items, path, point, relative);
}

std::int32_t CPopupMenu::Track(const CPimPopupMenuItems& items, CPimPopupMenuPath& path,
                               const std::optional<CPimPoint>& point, bool relative) {
    std::int32_t nextLeaf = 0;
    const std::vector<Platform::MenuEntry> entries = BuildEntries(items, path.data(), path.size(), nextLeaf);

    Platform::Point at;
    if (point && !relative) {
        at = {point->x, point->y};
    } else {
        const Platform::Point pointer = Platform::GetCursor().GetPosition().value_or(Platform::Point{});
        const CPimPoint offset = point.value_or(CPimPoint{10, 10});
        // Far-off points wrap instead of overflowing.
        at = {static_cast<std::int32_t>(static_cast<std::uint32_t>(pointer.x) + static_cast<std::uint32_t>(offset.x)),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(pointer.y) + static_cast<std::uint32_t>(offset.y))};
    }

    const std::int32_t command = Platform::GetPopupMenu().Track(entries, at);
    // With 5 leaves only 1000 to 1004 count as a choice.
    if (command < kFirstCommand || command - kFirstCommand >= nextLeaf) {
        return -1;
    }
    const std::int32_t leaf = command - kFirstCommand;
    PimLeafIndexToPath(items, leaf, path);
    return leaf;
}
