#pragma once

#include "framework/script/PimTextOut.h"

#include <memory>
#include <string>

namespace Platform {
class ITextWindow;
}

// A monitor window that collects the text written to it, for diagnostics. It opens
// where it was when it last closed (kept in the profile) and stays until its owner
// destroys it.
class CTextOutputWindow : public CPimTextOut {
public:
    CTextOutputWindow();
    ~CTextOutputWindow() override;

    // The profile entry that keeps the placement; "TextOutputWindow", "Position" by default.
    void SetProfileKeys(const std::string& section, const std::string& entry);
    // Opens the window; false when no window can be made.
    bool Create();
    // Closes the window and records its placement.
    void Destroy();

    // Appends while the window is open and not minimized.
    void Output(std::string_view text) override;

private:
    std::string m_section;
    std::string m_entry;
    std::unique_ptr<Platform::ITextWindow> m_window;
};
