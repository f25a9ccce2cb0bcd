#pragma once

#include "framework/script/PimGeometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPimPopupMenuItem;

// The items of one menu level, in order; deleting the list deletes its items.
class CPimPopupMenuItems : public std::vector<std::unique_ptr<CPimPopupMenuItem>> {
public:
    // Appends a new enabled item and returns it.
    CPimPopupMenuItem& Append(std::string text);
};

// A menu item: an empty text makes a separator; an item with child items
// is a submenu (or, without text, a separator whose children stay hidden).
class CPimPopupMenuItem {
public:
    CPimPopupMenuItem() = default;
    explicit CPimPopupMenuItem(std::string text, bool enabled = true)
        : m_text(std::move(text)), m_enabled(enabled) {}

    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    bool HasChildren() const { return m_children && !m_children->empty(); }
    // The child list, made on first use.
    CPimPopupMenuItems& GetChildren();
    const CPimPopupMenuItems* FindChildren() const { return m_children.get(); }
    void SetChildren(std::unique_ptr<CPimPopupMenuItems> children) { m_children = std::move(children); }
    std::unique_ptr<CPimPopupMenuItems> TakeChildren() { return std::move(m_children); }

private:
    std::string m_text;
    std::unique_ptr<CPimPopupMenuItems> m_children;
    bool m_enabled = true;
};

// One index per level, from the top level down, naming an item of a tree.
using CPimPopupMenuPath = std::vector<std::int32_t>;

// The path of leaf number `leafIndex`, counting every item without children
// (separators too) depth-first from 0; false when the tree has fewer leaves.
bool PimLeafIndexToPath(const CPimPopupMenuItems& items, std::int32_t leafIndex, CPimPopupMenuPath& path);

// Depth first: an item whose only child has children of its own takes those
// over, so a menu of one division shows its leaves at once.
void PimCollapseSingleSubmenus(CPimPopupMenuItem& item);

// Shows a tree of items as a popup menu and reports the chosen leaf by its
// depth-first number among all leaves (separators count, and are never chosen).
// The root owns the one popup menu of the program.
class CPimPopupMenu {
public:
    virtual ~CPimPopupMenu() = default;
    // Point: none = pointer + (10, 10); relative = pointer + point; otherwise the
    // screen point itself. On entry the path marks an item; a choice replaces it
    // with the chosen leaf's path. -1 when nothing was chosen (path kept). The
    // base shows nothing.
    virtual std::int32_t Track(const CPimPopupMenuItems& items, CPimPopupMenuPath& path,
                               const std::optional<CPimPoint>& point, bool relative);
    // Marks leaf number `leafIndex` (nothing when there is no such leaf).
    virtual std::int32_t TrackIndex(const CPimPopupMenuItems& items, std::int32_t leafIndex,
                                    const std::optional<CPimPoint>& point, bool relative);
};

// The popup menu over the platform's menus.
class CPopupMenu : public CPimPopupMenu {
public:
    std::int32_t Track(const CPimPopupMenuItems& items, CPimPopupMenuPath& path, const std::optional<CPimPoint>& point,
                       bool relative) override;
};
