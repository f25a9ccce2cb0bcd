#pragma once

#include "platform/Geometry.h"
#include "platform/WindowSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform {

// One line of a tip and where it starts in the tip's client area.
struct TipLine {
    std::string text;
    Point origin;
};

// A small borderless window with a few lines of text, shown near the pointer
// without taking the activation from the program's windows.
class ITipWindow {
public:
    virtual ~ITipWindow() = default;
    // Extent of one line in the tip's font (the default user-interface font):
    // advance width and line height.
    virtual Size MeasureLine(const std::string& text) const = 0;
    // Moves and sizes the window (screen coordinates, frame included), keeps it
    // above the other windows without activating it, and repaints the lines.
    virtual void SetContent(const Rect& screenRect, const std::vector<TipLine>& lines) = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsShown() const = 0;
};

class ITipWindowFactory {
public:
    virtual ~ITipWindowFactory() = default;
    // A hidden tip window owned by the given window (or none); null when no window can be made.
    virtual std::unique_ptr<ITipWindow> Create(WindowHandle owner) = 0;
};

// Qt tool-tip windows in the tool-tip palette. Makes nothing without a widget application.
class CQtTipWindowFactory final : public ITipWindowFactory {
public:
    std::unique_ptr<ITipWindow> Create(WindowHandle owner) override;
};

// Passing null restores the Qt factory.
ITipWindowFactory& GetTipWindowFactory();
void InstallTipWindowFactory(ITipWindowFactory* factory);

}  // namespace Platform
