#pragma once

#include "platform/Installed.h"
#include "platform/PopupMenu.h"

#include <functional>
#include <vector>

namespace Platform {

// Records each menu it is asked to track and answers as the test scripts it:
// `choice` (default: dismissed), or `answer` when set.
class CFakePopupMenu final : public IPopupMenu {
public:
    std::int32_t Track(const std::vector<MenuEntry>& entries, Point screenPoint) override {
        shown.push_back(entries);
        points.push_back(screenPoint);
        return answer ? answer(entries) : choice;
    }

    std::int32_t choice = -1;
    std::function<std::int32_t(const std::vector<MenuEntry>&)> answer;
    std::vector<std::vector<MenuEntry>> shown;
    std::vector<Point> points;
};

using CPopupMenuScope = CInstallScope<IPopupMenu>;

}  // namespace Platform
