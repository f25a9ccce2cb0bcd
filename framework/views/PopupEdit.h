#pragma once

#include "framework/script/PimGeometry.h"

#include "platform/WindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

class CPimRootPanel;
class CPimTextWriter;

// Lets the user type a text in a popup edit laid over a control; the call
// returns when the user accepts (Enter, a left press outside) or cancels (Esc,
// a right press outside).
class CPimPopupEdit {
public:
    virtual ~CPimPopupEdit() = default;
    // `rect` is in the root window's client coordinates. True when accepted;
    // `text` then holds the edited text and is otherwise left as it was.
    virtual bool Edit(CPimRootPanel& rootPanel, const CPimRect& rect, std::string& text,
                      const std::string& initialText, const CPimTextWriter* textWriter) = 0;

    bool IsInputMethodAllowed() const { return m_inputMethod; }
    void SetInputMethodAllowed(bool allowed) { m_inputMethod = allowed; }

    // The process-wide CModalPopupEdit.
    static CPimPopupEdit& GetInstance();

private:
    bool m_inputMethod = false;
};

// The popup edit over the platform's popup edit, placed over the control in the
// root panel's window and drawn with the text writer's font.
class CModalPopupEdit final : public CPimPopupEdit {
public:
    bool Edit(CPimRootPanel& rootPanel, const CPimRect& rect, std::string& text, const std::string& initialText,
              const CPimTextWriter* textWriter) override;
};

// A drop-down list over a control, opened at once: the same kind of popup for a
// choice from a list.
class CPopupCombo {
public:
    CPopupCombo(std::vector<std::string> items, std::int32_t current, const CPimTextWriter* textWriter = nullptr)
        : m_items(std::move(items)), m_current(current), m_textWriter(textWriter) {}

    // `rect` in screen coordinates. True when accepted; the current index then
    // holds the selection.
    bool RunModal(const CPimRect& rect, Platform::WindowHandle parent);

    const std::vector<std::string>& GetItems() const { return m_items; }
    std::int32_t GetCurrent() const { return m_current; }

private:
    std::vector<std::string> m_items;
    std::int32_t m_current;
    const CPimTextWriter* m_textWriter;
};
