#pragma once

#include "framework/core/PimManagers.h"

#include "platform/TipWindow.h"

#include <memory>

// The tip bar in a small tool-tip window of its own, owned by the main frame.
class CTipBar final : public CPimTipBar {
public:
    // Makes the hidden window; false when it cannot be made.
    bool Create(Platform::WindowHandle owner);
    // At idle time: when visible and changed, the window takes the lines, sized to
    // the widest line and the sum of the line heights plus the margins, at the
    // position plus the offset; then it is shown or hidden as the visible flag says.
    void Update() override;

private:
    std::unique_ptr<Platform::ITipWindow> m_window;
};
