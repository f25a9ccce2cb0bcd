#pragma once

#include "platform/Installed.h"
#include "platform/PopupEdit.h"

#include <functional>
#include <optional>
#include <vector>

namespace Platform {

// Records each request; an edit is accepted with `typed` when it is set and
// cancelled otherwise, a choice accepted with `chosen` when set.
class CFakePopupEdit final : public IPopupEdit {
public:
    bool Edit(const PopupEditRequest& request, std::string& text) override {
        edits.push_back(request);
        if (!typed) {
            return false;
        }
        text = *typed;
        return true;
    }
    bool Choose(const PopupChoiceRequest& request, std::int32_t& current) override {
        choices.push_back(request);
        if (!chosen) {
            return false;
        }
        current = *chosen;
        return true;
    }

    std::optional<std::string> typed;
    std::optional<std::int32_t> chosen;
    std::vector<PopupEditRequest> edits;
    std::vector<PopupChoiceRequest> choices;
};

using CPopupEditScope = CInstallScope<IPopupEdit>;

}  // namespace Platform
