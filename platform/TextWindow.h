#pragma once

#include "platform/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace Platform {

// A monitor window that shows text appended to it, for diagnostics. Texts are UTF-8.
class ITextWindow {
public:
    virtual ~ITextWindow() = default;
    virtual void Append(const std::string& text) = 0;
    virtual bool IsMinimized() const = 0;
    // The window's rectangle when it is neither minimized nor maximized.
    virtual Rect GetNormalRect() const = 0;
};

class ITextWindowFactory {
public:
    virtual ~ITextWindowFactory() = default;
    // Shows a new window at `rect` (the system's choice when none), minimized when
    // asked. Null when no window can be made.
    virtual std::unique_ptr<ITextWindow> Create(const std::optional<Rect>& rect, bool minimized) = 0;
};

// Qt windows with a fixed-pitch text area that cannot be closed by the user.
// Makes nothing without a widget application.
class CQtTextWindowFactory final : public ITextWindowFactory {
public:
    std::unique_ptr<ITextWindow> Create(const std::optional<Rect>& rect, bool minimized) override;
};

// Passing null restores the Qt factory.
ITextWindowFactory& GetTextWindowFactory();
void InstallTextWindowFactory(ITextWindowFactory* factory);

}  // namespace Platform
