#pragma once

#include "platform/Geometry.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

class IFont;

// Which way a popup edit grows when its text is wider than the place it was given.
enum class EPopupAlign { Left, Center, Right };

struct PopupEditRequest {
    // Where the edit covers the control, screen coordinates.
    Rect rect;
    std::string text;
    // The text writer's font; null takes the parent's.
    const IFont* font = nullptr;
    EPopupAlign align = EPopupAlign::Left;
    bool inputMethod = false;
    // The window the control lives in; it is brought to the front first.
    WindowHandle parent = nullptr;
};

struct PopupChoiceRequest {
    Rect rect;
    std::vector<std::string> items;
    std::int32_t current = -1;  // -1: none
    const IFont* font = nullptr;
    WindowHandle parent = nullptr;
};

// Modal popups over a control: an edit box, and a drop-down list. Enter or a
// left press outside accepts, Esc or a right press outside cancels; the press
// outside reaches nothing else. The rest of the program keeps painting.
class IPopupEdit {
public:
    virtual ~IPopupEdit() = default;
    // True when accepted; `text` then holds the edited text and is otherwise unchanged.
    virtual bool Edit(const PopupEditRequest& request, std::string& text) = 0;
    // True when accepted; `current` then holds the selected item (-1: none).
    virtual bool Choose(const PopupChoiceRequest& request, std::int32_t& current) = 0;
};

// Qt popups run in a local event loop. Without a widget application nothing is
// shown and nothing is accepted.
class CQtPopupEdit final : public IPopupEdit {
public:
    bool Edit(const PopupEditRequest& request, std::string& text) override;
    bool Choose(const PopupChoiceRequest& request, std::int32_t& current) override;
};

// Passing null restores the Qt popups.
IPopupEdit& GetPopupEdit();
void InstallPopupEdit(IPopupEdit* popupEdit);

}  // namespace Platform
