#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// One entry of a popup menu. Texts follow the menu convention: "&" marks the
// next letter as the mnemonic and "&&" shows one ampersand.
struct MenuEntry {
    enum class EKind { Command, Submenu, Separator };

    EKind kind = EKind::Command;
    std::string text;
    // Commands only: the number Track returns when the entry is chosen.
    std::int32_t command = 0;
    bool enabled = true;
    // Shown with a radio mark.
    bool checked = false;
    std::vector<MenuEntry> children;  // submenus only
};

// A popup menu shown at a screen point and tracked until it closes.
class IPopupMenu {
public:
    virtual ~IPopupMenu() = default;
    // The chosen command, or -1 when the menu was dismissed (Esc, a click
    // outside) or could not be shown. Either mouse button chooses.
    virtual std::int32_t Track(const std::vector<MenuEntry>& entries, Point screenPoint) = 0;
};

// QMenu run by exec. Without a widget application it shows nothing and answers -1.
class CQtPopupMenu final : public IPopupMenu {
public:
    std::int32_t Track(const std::vector<MenuEntry>& entries, Point screenPoint) override;
};

// Passing null restores the Qt menu.
IPopupMenu& GetPopupMenu();
void InstallPopupMenu(IPopupMenu* menu);

}  // namespace Platform
